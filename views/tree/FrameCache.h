// The navigator's most recently shown tree items, whose frames stay alive
// for a quick return: most recent first, at most a limit of them once a
// change is complete. The cache only orders items; the navigator makes and
// frees their frames.
#pragma once

#include <QList>

class TTreeViewItem;

class TFrameCache
{
public:
    static constexpr int DefaultLimit = 10;

    explicit TFrameCache(int limit = DefaultLimit) : FLimit(limit) {}

    // Puts the item first (adding it when absent); nothing for nil.
    void MoveToFront(TTreeViewItem* item);
    // Takes the item out; false when it was not there.
    bool Remove(TTreeViewItem* item);
    bool Contains(const TTreeViewItem* item) const;
    // The least recently shown item while the cache holds more than its
    // limit; nil otherwise.
    TTreeViewItem* Overflow() const;
    int Count() const { return int(FItems.size()); }
    int Limit() const { return FLimit; }
    // Most recent first.
    const QList<TTreeViewItem*>& Items() const { return FItems; }
    void Clear() { FItems.clear(); }

private:
    int FLimit;
    QList<TTreeViewItem*> FItems;
};
