/*
 * Implements a ring buffer of owned messages and a variant that guards it with a mutex. Pushes
 * build a record and pass it to DoPush, which asks MakeRoom for a slot; pops move the oldest
 * record out and reset its slot. Equal read and write indices mean empty, which is why one slot
 * must stay free. The Do... bodies take no lock and call no virtual method, so the locking class
 * can run them while holding its non-recursive mutex.
 */
#include "comms/threads/MessageQueue.h"

#include <algorithm>

namespace {

TMessageQueueRec MakeRecord(int msg, std::unique_ptr<QByteArray> block, const QString& text,
                            std::unique_ptr<QObject> obj, int param)
{
    TMessageQueueRec record;
    record.Msg = msg;
    record.Block = std::move(block);
    record.Obj = std::move(obj);
    record.Param = param;
    record.Text = text;
    return record;
}

} // namespace

// ---- TCircularMessageQueue -------------------------------------------------------------

TCircularMessageQueue::TCircularMessageQueue() : FItems(InitialCapacity) {}

TCircularMessageQueue::~TCircularMessageQueue()
{
    // Clear is virtual, so the destructor uses the unlocked body directly. For the locking class
    // the ring is normally empty by now, its own destructor having run first.
    DoClear();
}

bool TCircularMessageQueue::Push(int msg, std::unique_ptr<QByteArray> block, const QString& text,
                                 std::unique_ptr<QObject> obj, int param)
{
    return DoPush(MakeRecord(msg, std::move(block), text, std::move(obj), param));
}

bool TCircularMessageQueue::PushBlock(int msg, std::unique_ptr<QByteArray> block, int param)
{
    // Goes through the virtual Push, so the locking class needs no override of the shorthand
    // forms.
    return Push(msg, std::move(block), QString(), nullptr, param);
}

bool TCircularMessageQueue::PushObject(int msg, std::unique_ptr<QObject> obj)
{
    return Push(msg, nullptr, QString(), std::move(obj), -1);
}

bool TCircularMessageQueue::PushText(int msg, const QString& text)
{
    return Push(msg, nullptr, text, nullptr, -1);
}

bool TCircularMessageQueue::Pop(TMessageQueueRec& record)
{
    return DoPop(record);
}

int TCircularMessageQueue::Count() const
{
    return DoCount();
}

int TCircularMessageQueue::Capacity() const
{
    return int(FItems.size());
}

void TCircularMessageQueue::Clear()
{
    DoClear();
}

bool TCircularMessageQueue::DoPush(TMessageQueueRec&& record)
{
    if (!MakeRoom())
        return false; // the record and what it owns go with it
    FItems[FWriteIndex] = std::move(record);
    FWriteIndex = (FWriteIndex + 1) % int(FItems.size());
    return true;
}

bool TCircularMessageQueue::DoPop(TMessageQueueRec& record)
{
    if (FReadIndex == FWriteIndex)
        return false;
    // The assignment also frees whatever block or object the caller's record still held.
    record = std::move(FItems[FReadIndex]);
    // A move leaves Msg and Param behind, so the slot is reset explicitly.
    FItems[FReadIndex] = TMessageQueueRec();
    FReadIndex = (FReadIndex + 1) % int(FItems.size());
    return true;
}

int TCircularMessageQueue::DoCount() const
{
    if (FWriteIndex >= FReadIndex)
        return FWriteIndex - FReadIndex;
    // The write index has wrapped: with 4 slots, read 3 and write 1, the count is 4 + 1 - 3 = 2.
    return int(FItems.size()) + FWriteIndex - FReadIndex;
}

void TCircularMessageQueue::DoClear()
{
    // Frees the records one at a time and leaves the two indices equal; the ring keeps its grown
    // capacity.
    TMessageQueueRec record;
    while (DoPop(record))
        record = TMessageQueueRec();
}

bool TCircularMessageQueue::MakeRoom()
{
    const int capacity = int(FItems.size());
    // The 2 stands for the new record and the slot that must stay free. With 2 slots and 1 record,
    // 3 exceeds 2 and the ring grows.
    if (DoCount() + 2 <= capacity)
        return true;
    if (capacity < FMaxCapacity) {
        // Capacities run 2, 4, 8 and so on to 8192, then 10000 under the default maximum.
        Grow(std::min(FMaxCapacity, std::max(capacity * 2, capacity + 1)));
        return true;
    }
    if (!FOverwrite || capacity < 2)
        return false;
    TMessageQueueRec oldest;
    DoPop(oldest);
    return true;
}

void TCircularMessageQueue::Grow(int newCapacity)
{
    const int oldCapacity = int(FItems.size());
    const int added = newCapacity - oldCapacity;
    FItems.resize(newCapacity);
    // The records lie in one run, so the added slots simply extend the free space behind them.
    if (FWriteIndex >= FReadIndex)
        return;
    // The ring has wrapped: the records from the read index to the old end
    // move up to the new end, so that the gap opens just before the oldest.
    std::move_backward(FItems.begin() + FReadIndex, FItems.begin() + oldCapacity, FItems.end());
    // Resets the slots of the gap. Growing from 4 to 8 with read 3 and write 2, the record in slot
    // 3 moves to slot 7, slots 3 to 6 are cleared and the read index becomes 7.
    for (int i = FReadIndex; i < FReadIndex + added && i < newCapacity; ++i)
        FItems[i] = TMessageQueueRec();
    FReadIndex += added;
}

// ---- TCircularMessageQueueCS -----------------------------------------------------------

TCircularMessageQueueCS::TCircularMessageQueueCS() = default;

TCircularMessageQueueCS::~TCircularMessageQueueCS()
{
    // The guard is local, so it releases the mutex before the mutex itself is destroyed.
    std::lock_guard lock(FLock);
    try {
        DoClear();
    } catch (...) {
        // Freeing records never stops the queue from going.
    }
}

bool TCircularMessageQueueCS::Push(int msg, std::unique_ptr<QByteArray> block, const QString& text,
                                   std::unique_ptr<QObject> obj, int param)
{
    // Built before locking to keep the critical section short. Being declared before the guard, a
    // refused record is also freed after the mutex is released.
    TMessageQueueRec record = MakeRecord(msg, std::move(block), text, std::move(obj), param);
    std::lock_guard lock(FLock);
    return DoPush(std::move(record));
}

bool TCircularMessageQueueCS::Pop(TMessageQueueRec& record)
{
    std::lock_guard lock(FLock);
    return DoPop(record);
}

int TCircularMessageQueueCS::Count() const
{
    // The result is a snapshot; the other thread may change it as soon as the lock is released.
    std::lock_guard lock(FLock);
    return DoCount();
}

int TCircularMessageQueueCS::Capacity() const
{
    std::lock_guard lock(FLock);
    // The qualified call is essential: a plain Capacity() would come back to this override and
    // lock the mutex again.
    return TCircularMessageQueue::Capacity();
}

void TCircularMessageQueueCS::Clear()
{
    std::lock_guard lock(FLock);
    try {
        DoClear();
    } catch (...) {
        // Errors while clearing are ignored.
    }
}
