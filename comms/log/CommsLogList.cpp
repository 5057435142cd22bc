/*
 * Keeps messages and rows in two queues, where a row names its message by serial number and not by
 * position. Append numbers a message FFirstSerial plus its place in the queue, and EntryOf turns
 * the number back into a place, so dropping the oldest message leaves the other rows valid. Row
 * changes run between Qt's begin and end calls, which attached views need to stay in step.
 */
#include "comms/log/CommsLogList.h"

#include <algorithm>

TCommsLogList::TCommsLogList(int capacity) : FCapacity(std::max(1, capacity)) {}

TCommsLogList::~TCommsLogList() = default;

int TCommsLogList::Append(std::unique_ptr<TCommsBuffer> buffer, const QTime& time, bool withTimeStamp,
                          const QString& fileText)
{
    // Rows stand in rising serial order, so only the front row can show the oldest message; after
    // a filter it may not be listed at all. With capacity 3 and serials 5, 6 and 7 held, 5 goes
    // and the new message becomes 8.
    if (int(FEntries.size()) >= FCapacity) {
        if (!FRows.empty() && FRows.front().Serial == FFirstSerial) {
            beginRemoveRows(QModelIndex(), 0, 0);
            FRows.pop_front();
            endRemoveRows();
        }
        FEntries.pop_front();
        ++FFirstSerial;
    }
    const quint64 serial = FFirstSerial + FEntries.size();
    FEntries.push_back({std::move(buffer), time, fileText});
    const int row = int(FRows.size());
    beginInsertRows(QModelIndex(), row, row);
    FRows.push_back({serial, withTimeStamp});
    endInsertRows();
    return row;
}

void TCommsLogList::Clear()
{
    beginResetModel();
    FRows.clear();
    // Numbering goes on instead of restarting at 0, so a new message can't take the serial of a
    // freed one.
    FFirstSerial += FEntries.size();
    FEntries.clear();
    endResetModel();
}

void TCommsLogList::Filter(const std::function<bool(const TCommsBuffer&)>& keep)
{
    beginResetModel();
    FRows.clear();
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (keep(*FEntries[i].Buffer))
            FRows.push_back({FFirstSerial + i, false});
    endResetModel();
}

const TCommsLogList::TEntry* TCommsLogList::EntryOf(const TRow& row) const
{
    if (row.Serial < FFirstSerial || row.Serial - FFirstSerial >= FEntries.size())
        return nullptr;
    return &FEntries[std::size_t(row.Serial - FFirstSerial)];
}

const TCommsBuffer* TCommsLogList::BufferAt(int row) const
{
    if (row < 0 || row >= int(FRows.size()))
        return nullptr;
    const TEntry* entry = EntryOf(FRows[std::size_t(row)]);
    return entry ? entry->Buffer.get() : nullptr;
}

QString TCommsLogList::RowText(int row) const
{
    if (row < 0 || row >= int(FRows.size()))
        return QString();
    const TRow& r = FRows[std::size_t(row)];
    const TEntry* entry = EntryOf(r);
    if (!entry)
        return QString();
    // Null, the default in Append, means no file text; an empty string that isn't null is shown as
    // it is.
    if (!entry->FileText.isNull())
        return entry->FileText;
    return entry->Buffer->LineText(r.WithTimeStamp, entry->Time);
}

int TCommsLogList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

QVariant TCommsLogList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return RowText(index.row());
}
