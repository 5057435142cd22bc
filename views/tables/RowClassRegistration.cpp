/*
 * Swaps a row class into a slot of N8ViewClasses() and leaves the scope a closure restoring the
 * earlier pointer.
 */
#include "views/tables/RowClassRegistration.h"

void InstallN8RowClass(TServiceScope& services, TN8RowClassSlot slot, const TListViewItemClass* rowClass)
{
    const TListViewItemClass* previous = N8ViewClasses().*slot;
    N8ViewClasses().*slot = rowClass;
    services.AtEnd([slot, previous] { N8ViewClasses().*slot = previous; });
}
