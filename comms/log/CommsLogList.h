// The lines of the Communications Log: every captured radio message, in a
// ring that keeps the newest `Capacity` of them (the oldest go first), and
// the rows the log's list shows of them.
//
// Messages are kept as their buffers; a row's text and a message's decode
// are made only when asked for, so appending stays cheap however long a
// capture runs. A filter shows the messages whose decode passes it, without
// time stamps; lines appended after it show as usual.
#pragma once

#include "comms/radio/CommsBuffer.h"

#include <QAbstractListModel>
#include <QTime>

#include <deque>
#include <functional>
#include <memory>

class TCommsLogList : public QAbstractListModel
{
public:
    // About a day of radio traffic.
    static constexpr int DefaultCapacity = 100000;

    explicit TCommsLogList(int capacity = DefaultCapacity);
    ~TCommsLogList() override;

    int Capacity() const { return FCapacity; }
    // Messages held (listed or not).
    int MessageCount() const { return int(FEntries.size()); }
    int RowCount() const { return int(FRows.size()); }

    // Adds a message received at `time` as a new last row, shown with its
    // time stamp or not, or with `fileText` when it came from a log file.
    // The row's index.
    int Append(std::unique_ptr<TCommsBuffer> buffer, const QTime& time, bool withTimeStamp,
               const QString& fileText = QString());
    // Frees every message and empties the list.
    void Clear();
    // Lists only the messages that `keep` passes, without time stamps.
    void Filter(const std::function<bool(const TCommsBuffer&)>& keep);

    const TCommsBuffer* BufferAt(int row) const;
    QString RowText(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct TEntry
    {
        std::unique_ptr<TCommsBuffer> Buffer;
        QTime Time;
        QString FileText;
    };
    struct TRow
    {
        quint64 Serial;
        bool WithTimeStamp;
    };
    const TEntry* EntryOf(const TRow& row) const;

    int FCapacity;
    std::deque<TEntry> FEntries;
    quint64 FFirstSerial = 0; // serial of FEntries.front()
    std::deque<TRow> FRows;
};
