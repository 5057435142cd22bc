#include "devices/r720/Retype720RMT.h"

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <typeinfo>

namespace {

TBlockMaps720RMT* ImageOf(const TUnit* unit)
{
    const auto* rmt = dynamic_cast<const TUnit720RMT*>(unit);
    return rmt ? rmt->GetBlockMaps() : nullptr;
}

// "<owner>: <mapping name> to <destination unit> <output>", as the owner's
// mappings table lists the mapping.
QString DescribeEntry(const TUnits& units, const TUnit& owner, const TBlockMapEntry720RMT& entry)
{
    const QString name = entry.GetName().isEmpty() ? QStringLiteral("Mapping ") + QString::number(entry.GetIndex() + 1)
                                                   : entry.GetName();
    QString text = owner.GetUnitName() + QStringLiteral(": ") + name + QStringLiteral(" to ") +
                   units.GetNameByRef(entry.GetDestinationRef());
    const QString output = entry.DestinationIODisplayName();
    if (!output.isEmpty())
        text += u' ' + output;
    return text;
}

// The entry that writes to `old` stays on `retyped`.
bool DestinationKept(const TBlockMapEntry720RMT& entry, const TUnit& old, const TUnit& retyped)
{
    if (typeid(old) == typeid(retyped))
        return true;
    // A block mapping writes a run of the unit's own register numbers, and a
    // unit of the 240-C kind keeps a link for the entry: another class takes
    // neither over.
    if (entry.IsBlockMapping() || old.IsType240C() || retyped.IsType240C())
        return false;
    return retyped.SupportsIOMappings() && !retyped.HasNoOutputs() &&
           RetypedUnitHasIO(old, retyped, entry.GetDestinationIO(), false);
}

// The entry that `old` repeats is repeated by `retyped`.
bool RepeaterKept(const TBlockMapEntry720RMT& entry, const TUnit& old, const TUnit& retyped)
{
    if (typeid(old) == typeid(retyped))
        return true;
    return CanRelayLegacyMappings(retyped) && (!entry.IsBlockMapping() || retyped.SupportsBlockMappings());
}

// Deletes the entry of the unit's image (found again: a deletion before it
// may have moved it) with what it holds at its destination, and writes the
// image.
void DeleteEntryOf(const TUnits& units, const QString& ownerID, const TBlockMapEntry720RMT* entry)
{
    TBlockMaps720RMT* image = ImageOf(units.FindByID(ownerID));
    if (!image)
        return;
    for (int i = 0; i < image->GetCount(); ++i)
        if (image->Entry(i) == entry) {
            image->DeleteEntryObject(image->Entry(i));
            image->SetModified(true);
            image->SaveToFile();
            return;
        }
}

} // namespace

QList<TRetypeLoss> BlockMappingsLostByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped)
{
    QList<TRetypeLoss> losses;
    const TUnits* list = &units;
    const auto lose = [&](const TUnit& owner, const TBlockMapEntry720RMT* entry) {
        losses.append({DescribeEntry(units, owner, *entry),
                       [list, id = owner.GetUnitID(), entry] { DeleteEntryOf(*list, id, entry); }});
    };
    if (const TBlockMaps720RMT* own = ImageOf(&old); own && !TakesOverBlockMappings(old, retyped))
        for (int i = 0; i < own->GetCount(); ++i)
            lose(old, own->Entry(i));
    const QString id = old.GetUnitID();
    for (TUnit* unit : units.Units()) {
        const TBlockMaps720RMT* image = unit != &old ? ImageOf(unit) : nullptr;
        for (int i = 0; image && i < image->GetCount(); ++i) {
            const TBlockMapEntry720RMT* entry = image->Entry(i);
            const bool kept = (entry->GetDestinationRef() != id || DestinationKept(*entry, old, retyped)) &&
                              (!entry->GetRepeaterRefs().contains(id) || RepeaterKept(*entry, old, retyped));
            if (!kept)
                lose(*unit, entry);
        }
    }
    return losses;
}

bool TakesOverBlockMappings(const TUnit& old, const TUnit& retyped)
{
    return ImageOf(&old) && ImageOf(&retyped);
}

void TakeOverBlockMappings(TUnit& retyped, const TUnit& old)
{
    TBlockMaps720RMT* image = ImageOf(&retyped);
    const TBlockMaps720RMT* own = ImageOf(&old);
    if (!image || !own)
        return;
    image->DiscardAllEntries();
    image->CopyFrom(*own);
}

void SettleRetypedBlockMappings(const TUnits& units, TUnit& retyped)
{
    if (TBlockMaps720RMT* image = ImageOf(&retyped)) {
        // The record goes from the key the new unit was made with to the
        // one it now has.
        retyped.MoveAddressKeyedRecords();
        image->SetModified(true);
        image->SaveToFile();
        image->StoreAllEntries();
        image->ClaimAllDestinationRefs();
    }
    // The mappings that write to the new unit count its outputs as they did
    // the old unit's: a block by its registers, a single register by name.
    for (TUnit* unit : units.Units())
        if (const TBlockMaps720RMT* image = unit != &retyped ? ImageOf(unit) : nullptr)
            for (int i = 0; i < image->GetCount(); ++i)
                if (image->Entry(i)->DestinationUnit() == &retyped) {
                    image->Entry(i)->MarkUsage();
                    image->Entry(i)->ClaimDestinationRefs();
                }
}
