// A growable ring of messages through which one thread hands data (telnet
// text) to another.
//
// `TCircularMessageQueue` keeps one slot free, so a ring of capacity c holds
// at most c - 1 records. It starts with two slots and grows when a push finds
// it full, doubling up to `MaxCapacity` (10000); a push that would pass that
// is refused, unless `Overwrite` is set, in which case the oldest record is
// dropped. Records own their memory block and object; a popped record hands
// them to the caller. `TCircularMessageQueueCS` makes each operation atomic
// with a mutex: one thread pushes, the other pops.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// Telnet data: the text of one received chunk.
constexpr int MessageTelnetData = 5000;

// One queued message. The block and the object belong to the record.
struct TMessageQueueRec
{
    int Msg = 0;
    std::unique_ptr<QByteArray> Block;
    std::unique_ptr<QObject> Obj;
    int Param = -1;
    QString Text;
};

class TCircularMessageQueue
{
public:
    static constexpr int InitialCapacity = 2;
    static constexpr int DefaultMaxCapacity = 10000;

    TCircularMessageQueue();
    virtual ~TCircularMessageQueue();
    TCircularMessageQueue(const TCircularMessageQueue&) = delete;
    TCircularMessageQueue& operator=(const TCircularMessageQueue&) = delete;

    // Stores a record behind the newest; false (nothing stored, the block and
    // object freed) when the ring is at its maximum and Overwrite is off.
    virtual bool Push(int msg, std::unique_ptr<QByteArray> block, const QString& text, std::unique_ptr<QObject> obj,
                      int param);
    bool PushBlock(int msg, std::unique_ptr<QByteArray> block, int param);
    bool PushObject(int msg, std::unique_ptr<QObject> obj);
    bool PushText(int msg, const QString& text);

    // Takes the oldest record out; false (the record untouched) when empty.
    // The slot reads back as message 0, no block, no object, -1, no text.
    virtual bool Pop(TMessageQueueRec& record);
    bool PopRecord(TMessageQueueRec& record) { return Pop(record); }

    virtual int Count() const;
    virtual int Capacity() const;
    // Pops and frees every record.
    virtual void Clear();

    bool GetOverwrite() const { return FOverwrite; }
    void SetOverwrite(bool overwrite) { FOverwrite = overwrite; }
    int GetMaxCapacity() const { return FMaxCapacity; }
    void SetMaxCapacity(int maxCapacity) { FMaxCapacity = maxCapacity; }

protected:
    // The unlocked bodies.
    bool DoPush(TMessageQueueRec&& record);
    bool DoPop(TMessageQueueRec& record);
    int DoCount() const;
    void DoClear();

private:
    // Makes room for at least one more record: grows the ring (moving the
    // wrapped part so the order holds) or, at the maximum, drops the oldest
    // when Overwrite is set. False when there is no room.
    bool MakeRoom();
    void Grow(int newCapacity);

    std::vector<TMessageQueueRec> FItems;
    int FReadIndex = 0;
    int FWriteIndex = 0;
    bool FOverwrite = false;
    int FMaxCapacity = DefaultMaxCapacity;
};

class TCircularMessageQueueCS : public TCircularMessageQueue
{
public:
    TCircularMessageQueueCS();
    ~TCircularMessageQueueCS() override;

    bool Push(int msg, std::unique_ptr<QByteArray> block, const QString& text, std::unique_ptr<QObject> obj,
              int param) override;
    bool Pop(TMessageQueueRec& record) override;
    int Count() const override;
    int Capacity() const override;
    void Clear() override;

private:
    mutable std::mutex FLock;
};
