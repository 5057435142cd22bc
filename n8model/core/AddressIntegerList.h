// The register usage list of an N8 unit: per register in use two counts of
// what uses it (what the two kinds mean is the owner's choice). An entry
// lives while the sum of its counts is above zero; the counts themselves are
// not kept from going below zero.
//
// A unit may carry a couple of hundred thousand marks (block mappings of
// 1024 registers from many units), so the entries sit in an ordered map and
// a range of marks walks it from one insertion point onwards.
#pragma once

#include <QtGlobal>

#include <map>

class TAddressIntegerList
{
public:
    struct TCounts
    {
        qint32 Count0 = 0;
        qint32 Count1 = 0;
        qint32 Total() const { return Count0 + Count1; }
    };
    using TEntries = std::map<qint32, TCounts>;

    // Kind 0 or 1 (anything else changes nothing): that count of the
    // address rises by one, its entry made when it has none.
    void AddUsage(qint32 address, int kind);
    void AddUsageRange(qint32 first, qint32 count, int kind);
    // Kind 0 or 1 of an address that has an entry: that count falls by one;
    // the entry goes when the sum of its counts is then zero or less.
    void RemoveUsage(qint32 address, int kind);
    void RemoveUsageRange(qint32 first, qint32 count, int kind);

    bool Contains(qint32 address) const { return FEntries.count(address) != 0; }
    // The count of the kind; -1 for an address without entry or a kind other
    // than 0 and 1.
    qint32 GetUsage(qint32 address, int kind) const;
    // The sum of both counts; -1 for an address without entry.
    qint32 GetUsageTotal(qint32 address) const;
    // The first address from start to last without an entry; -1 when every
    // one has an entry.
    qint32 FindFreeAddress(qint32 start, qint32 last) const;

    int Count() const { return int(FEntries.size()); }
    const TEntries& Entries() const { return FEntries; }
    void Clear() { FEntries.clear(); }

private:
    static bool IsKind(int kind) { return kind == 0 || kind == 1; }
    // Raises the count at the address, starting the search at `hint`; the
    // entry's place.
    TEntries::iterator Add(TEntries::iterator hint, qint32 address, int kind);
    // Lowers the count of the entry; the place after it.
    TEntries::iterator Remove(TEntries::iterator entry, int kind);

    TEntries FEntries;
};
