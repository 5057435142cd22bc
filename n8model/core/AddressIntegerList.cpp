/*
 * Counts, per register address, how often each of two kinds uses it. The public calls that change
 * counts ignore an unknown kind and then go through Add or Remove, whose returned iterators let a
 * range be walked after a single lookup.
 */
#include "n8model/core/AddressIntegerList.h"

TAddressIntegerList::TEntries::iterator TAddressIntegerList::Add(TEntries::iterator hint, qint32 address, int kind)
{
    auto entry = FEntries.try_emplace(hint, address);
    (kind == 0 ? entry->second.Count0 : entry->second.Count1) += 1;
    return entry;
}

TAddressIntegerList::TEntries::iterator TAddressIntegerList::Remove(TEntries::iterator entry, int kind)
{
    (kind == 0 ? entry->second.Count0 : entry->second.Count1) -= 1;
    // Erasing invalidates the iterator, so a range walk has to go on from the place returned.
    if (entry->second.Total() <= 0)
        return FEntries.erase(entry);
    return std::next(entry);
}

void TAddressIntegerList::AddUsage(qint32 address, int kind)
{
    if (IsKind(kind))
        Add(FEntries.lower_bound(address), address, kind);
}

void TAddressIntegerList::AddUsageRange(qint32 first, qint32 count, int kind)
{
    if (!IsKind(kind) || count <= 0)
        return;
    auto hint = FEntries.lower_bound(first);
    // The place after the entry just raised is the right hint for the next address, which spares a
    // search per register.
    for (qint64 address = first; address < qint64(first) + count; ++address)
        hint = std::next(Add(hint, qint32(address), kind));
}

void TAddressIntegerList::RemoveUsage(qint32 address, int kind)
{
    if (!IsKind(kind))
        return;
    auto entry = FEntries.find(address);
    if (entry != FEntries.end())
        Remove(entry, kind);
}

void TAddressIntegerList::RemoveUsageRange(qint32 first, qint32 count, int kind)
{
    if (!IsKind(kind) || count <= 0)
        return;
    const qint64 end = qint64(first) + count;
    auto entry = FEntries.lower_bound(first);
    // Addresses without an entry are passed over; none is made for them.
    while (entry != FEntries.end() && entry->first < end)
        entry = Remove(entry, kind);
}

qint32 TAddressIntegerList::GetUsage(qint32 address, int kind) const
{
    auto entry = FEntries.find(address);
    if (entry == FEntries.end() || !IsKind(kind))
        return -1;
    return kind == 0 ? entry->second.Count0 : entry->second.Count1;
}

qint32 TAddressIntegerList::GetUsageTotal(qint32 address) const
{
    auto entry = FEntries.find(address);
    return entry == FEntries.end() ? -1 : entry->second.Total();
}

qint32 TAddressIntegerList::FindFreeAddress(qint32 start, qint32 last) const
{
    qint64 candidate = start;
    // Entries come in address order, so the first one that differs from candidate reveals a gap:
    // with 5, 6 and 8 in use and start 5, the answer is 7.
    for (auto entry = FEntries.lower_bound(start); entry != FEntries.end() && candidate <= last; ++entry) {
        if (entry->first != candidate)
            return qint32(candidate);
        ++candidate;
    }
    return candidate <= last ? qint32(candidate) : -1;
}
