/*
 * Keeps an item at most once in the list, by removing it before prepending, so the last entry is
 * the stalest.
 */
#include "views/tree/FrameCache.h"

void TFrameCache::MoveToFront(TTreeViewItem* item)
{
    if (!item)
        return;
    FItems.removeAll(item);
    FItems.prepend(item);
}

bool TFrameCache::Remove(TTreeViewItem* item)
{
    return FItems.removeAll(item) > 0;
}

bool TFrameCache::Contains(const TTreeViewItem* item) const
{
    return FItems.contains(item);
}

TTreeViewItem* TFrameCache::Overflow() const
{
    return FItems.size() > FLimit ? FItems.last() : nullptr;
}
