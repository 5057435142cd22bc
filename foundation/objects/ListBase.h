// List bases of the object framework.
//
// `TListBase<Entry>` is an ordered list whose entries are either owned
// (`Entry` = std::unique_ptr<T>: removing an entry frees it unless it is
// handed back with Extract) or plain references (`Entry` = T*: the list
// never frees them). `TObjectBaseList` never holds an entry twice,
// `TErrorListObject` owns the exception objects of a model object, and
// `TObjectList` is a most-recent-first list of references with a limit.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/text/Utilities.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TObjectBase;

// An index outside the list: "List index out of bounds (<index>)".
class EListError : public Exception
{
public:
    explicit EListError(qsizetype index);
};

namespace listbase_detail {

template <class Entry> struct TEntryTraits;

template <class T> struct TEntryTraits<std::unique_ptr<T>>
{
    using Item = T;
    static constexpr bool Owning = true;
    static T* Raw(const std::unique_ptr<T>& entry) { return entry.get(); }
};

template <class T> struct TEntryTraits<T*>
{
    using Item = T;
    static constexpr bool Owning = false;
    static T* Raw(T* entry) { return entry; }
};

} // namespace listbase_detail

// The allocator of a list whose entries may lie in room that someone else
// keeps as long as the list (UseRoom, before the first entry): the entries
// take that room first and go to the heap only when they outgrow it. Without
// room given it is std::allocator.
template <class T> class TEntryRoomAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    TEntryRoomAllocator() noexcept = default;
    TEntryRoomAllocator(T* room, std::uint32_t count) noexcept : FRoom(room), FRoomCount(count) {}
    // A copy (a list copied, or an allocator rebound) never shares the room.
    template <class U> TEntryRoomAllocator(const TEntryRoomAllocator<U>&) noexcept {}
    TEntryRoomAllocator select_on_container_copy_construction() const noexcept { return {}; }

    T* allocate(std::size_t count)
    {
        if (FRoom && !FRoomTaken && count <= FRoomCount) {
            FRoomTaken = true;
            return FRoom;
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* entries, std::size_t count) noexcept
    {
        if (entries == FRoom && FRoom) {
            FRoomTaken = false;
            return;
        }
        std::allocator<T>().deallocate(entries, count);
    }
    // Equal when either may free what the other allocated.
    friend bool operator==(const TEntryRoomAllocator& a, const TEntryRoomAllocator& b) noexcept
    {
        return a.FRoom == b.FRoom;
    }

private:
    T* FRoom = nullptr;
    std::uint32_t FRoomCount = 0;
    bool FRoomTaken = false;
};

template <class Entry, class Allocator = std::allocator<Entry>> class TListBase
{
    using Traits = listbase_detail::TEntryTraits<Entry>;

public:
    using TItem = typename Traits::Item;
    static constexpr bool Owning = Traits::Owning;
    // Compare(a, b, column): negative, 0 or positive.
    using TCompare = std::function<int(TItem* a, TItem* b, int column)>;

    explicit TListBase(TObjectBase* owner = nullptr) : FOwner(owner) {}
    TListBase(const TListBase&) = delete;
    TListBase& operator=(const TListBase&) = delete;
    virtual ~TListBase() = default;

    TObjectBase* Owner() const { return FOwner; }
    // The list's maximum number of entries (0 at creation); kept for the
    // lists built on it, which decide what it means.
    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int maxCount) { FMaxCount = maxCount; }

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }
    // Room for that many entries without growing (the entries stay).
    int Capacity() const { return static_cast<int>(FEntries.capacity()); }
    void Reserve(int count) { FEntries.reserve(static_cast<std::size_t>(std::max(count, 0))); }
    // The entries lie in that room, kept by someone else as long as the list,
    // until they outgrow it; only before the list has held any entry.
    void UseRoom(Entry* room, int count) requires std::is_same_v<Allocator, TEntryRoomAllocator<Entry>>
    {
        if (FEntries.capacity() != 0 || count <= 0)
            return;
        FEntries = std::vector<Entry, Allocator>(Allocator(room, static_cast<std::uint32_t>(count)));
        FEntries.reserve(static_cast<std::size_t>(count));
    }
    // The entry at an index; EListError outside 0 .. Count - 1.
    TItem* Items(int index) const { return Traits::Raw(FEntries[CheckedIndex(index)]); }
    TItem* operator[](int index) const { return Items(index); }
    const std::vector<Entry, Allocator>& Entries() const { return FEntries; }
    int IndexOf(const TItem* item) const
    {
        for (std::size_t i = 0; i < FEntries.size(); ++i) {
            if (Traits::Raw(FEntries[i]) == item)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Inserts at the index, or appends when the index is outside
    // 0 .. Count - 1; answers the entry's index.
    virtual int Insert(int index, Entry item)
    {
        if (index < 0 || index >= Count()) {
            FEntries.push_back(std::move(item));
            return Count() - 1;
        }
        FEntries.insert(FEntries.begin() + index, std::move(item));
        return index;
    }
    int Add(Entry item) { return Insert(Count(), std::move(item)); }
    // Appends the entry as Add does where Insert keeps its meaning here (a
    // list that is exactly this class); its index.
    int Append(Entry item)
    {
        FEntries.push_back(std::move(item));
        return Count() - 1;
    }

    // Removes the entry and hands it back (an owned one is not freed);
    // EListError outside the list.
    Entry Extract(int index)
    {
        const std::size_t i = CheckedIndex(index);
        Entry entry = std::move(FEntries[i]);
        FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
        return entry;
    }
    // Puts an entry in place of the one at the index and hands the old one
    // back; EListError outside the list.
    Entry SetItem(int index, Entry item)
    {
        Entry old = std::move(FEntries[CheckedIndex(index)]);
        FEntries[static_cast<std::size_t>(index)] = std::move(item);
        return old;
    }
    // Removes the entry; an owned one is freed. EListError outside the list.
    void Delete(int index) { Extract(index); }
    // Removes every entry; owned ones are freed.
    void Clear() { FEntries.clear(); }

    // Within the list: an entry of class C is freed, any other entry is
    // removed and handed back (the caller now owns it). Outside the list:
    // nothing.
    template <class C> Entry DeleteAndFreeIfClass(int index) requires Owning
    {
        if (index < 0 || index >= Count())
            return nullptr;
        Entry entry = Extract(index);
        if (entry && dynamic_cast<C*>(entry.get()) != nullptr)
            entry.reset();
        return entry;
    }
    // Frees the entry at the index; nothing outside the list.
    void DeleteAndFree(int index) requires Owning
    {
        if (index >= 0 && index < Count())
            Extract(index);
    }
    // Empties the list: entries of class C are freed, the others handed
    // back in their order.
    template <class C> std::vector<Entry> FreeAllOfClass() requires Owning
    {
        std::vector<Entry> kept;
        while (!IsEmpty()) {
            Entry entry = DeleteAndFreeIfClass<C>(0);
            if (entry)
                kept.push_back(std::move(entry));
        }
        return kept;
    }
    void FreeAll() requires Owning { Clear(); }

    // The entries from `first` on while the index is below Count and below
    // first + count.
    QList<TItem*> GetRange(int first, int count) const
    {
        QList<TItem*> range;
        const qsizetype end = std::min<qsizetype>(Count(), static_cast<qsizetype>(first) + count);
        for (qsizetype i = std::max(first, 0); i < end; ++i)
            range.append(Traits::Raw(FEntries[static_cast<std::size_t>(i)]));
        return range;
    }

    // Orders the entries of GetRange(first, count) by `compare` (natural
    // merge sort: equal entries keep their order unless they stand in a
    // falling run) and writes them back from `first` on.
    void SortRange(int first, int count, const TCompare& compare, bool ascending, int column = 0)
    {
        const int begin = std::max(first, 0);
        const int end = static_cast<int>(std::min<qint64>(Count(), qint64(first) + count));
        if (end - begin < 2)
            return;
        const TLongIntArray order = SortIndexes(end - begin, ascending, [&](int a, int b) {
            return compare(Traits::Raw(FEntries[static_cast<std::size_t>(begin + a)]),
                           Traits::Raw(FEntries[static_cast<std::size_t>(begin + b)]), column);
        });
        std::vector<Entry> sorted;
        sorted.reserve(order.size());
        for (int i : order)
            sorted.push_back(std::move(FEntries[static_cast<std::size_t>(begin + i)]));
        std::move(sorted.begin(), sorted.end(), FEntries.begin() + begin);
    }
    // Sorts every entry from `first` (below 0 taken as 0) to the end; with
    // first = 1 a heading row stays in front.
    void Sort(int first, const TCompare& compare, bool ascending, int column = 0)
    {
        if (Count() <= 1)
            return;
        first = std::max(first, 0);
        SortRange(first, Count() - first, compare, ascending, column);
    }

protected:
    std::size_t CheckedIndex(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
        return static_cast<std::size_t>(index);
    }

    std::vector<Entry, Allocator> FEntries;

private:
    TObjectBase* FOwner = nullptr;
    int FMaxCount = 0;
};

// A list that never holds an entry twice.
template <class Entry> class TObjectBaseList : public TListBase<Entry>
{
    using Base = TListBase<Entry>;

public:
    using Base::Base;

    // An entry already listed keeps its place and its index is answered
    // (an owned duplicate is the same object, so it is not freed twice).
    int Insert(int index, Entry item) override
    {
        const int present = this->IndexOf(listbase_detail::TEntryTraits<Entry>::Raw(item));
        if (present >= 0) {
            if constexpr (Base::Owning)
                (void)item.release();
            return present;
        }
        return Base::Insert(index, std::move(item));
    }
};

// The exception objects of a model object; freed, last first, on Clear and
// with the list.
class TErrorListObject
{
public:
    explicit TErrorListObject(TObjectBase* owner = nullptr) : FOwner(owner) {}
    TErrorListObject(const TErrorListObject&) = delete;
    TErrorListObject& operator=(const TErrorListObject&) = delete;
    ~TErrorListObject() { Clear(); }

    TObjectBase* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FEntries.size()); }
    Exception* Items(int index) const;
    int Add(std::unique_ptr<Exception> error);
    void Clear();

private:
    TObjectBase* FOwner = nullptr;
    std::vector<std::unique_ptr<Exception>> FEntries;
};

// A most-recent-first list of references with a limit (10 at creation); it
// never frees its entries. Entries used again move to the front; a user
// that trims the list removes Last while IsOverLimit.
template <class T> class TObjectList
{
public:
    int Limit() const { return FLimit; }
    void SetLimit(int limit) { FLimit = limit; }
    int Count() const { return static_cast<int>(FEntries.size()); }
    // EListError outside 0 .. Count - 1.
    T* Items(int index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
        return FEntries.at(index);
    }
    int IndexOf(const T* entry) const { return static_cast<int>(FEntries.indexOf(const_cast<T*>(entry))); }
    int Add(T* entry)
    {
        FEntries.append(entry);
        return Count() - 1;
    }
    // An index outside 0 .. Count appends.
    void Insert(int index, T* entry)
    {
        if (index < 0 || index > Count())
            index = Count();
        FEntries.insert(index, entry);
    }
    // EListError outside the list.
    void Delete(int index)
    {
        Items(index);
        FEntries.removeAt(index);
    }
    void Clear() { FEntries.clear(); }
    // The last entry, or nullptr when empty.
    T* Last() const { return FEntries.isEmpty() ? nullptr : FEntries.last(); }
    QList<T*> ToArray() const { return GetRange(0, Count()); }
    // Exactly `count` slots (none for count <= 0), filled with the entries
    // from `first` on while the index stays below Count and first + count;
    // slots left over stay nullptr.
    QList<T*> GetRange(int first, int count) const
    {
        if (count <= 0)
            return {};
        QList<T*> range(count, nullptr);
        for (int i = std::max(first, 0); i < Count() && i < first + count; ++i)
            range[i - first] = FEntries.at(i);
        return range;
    }
    // Removes every occurrence of the entry, then puts it at position 0.
    void MoveToFront(T* entry)
    {
        RemoveAll(entry);
        FEntries.prepend(entry);
    }
    bool IsOverLimit() const { return FLimit > 0 && Count() > FLimit; }
    void RemoveAll(T* entry) { FEntries.removeAll(entry); }

private:
    QList<T*> FEntries;
    int FLimit = 10;
};
