// What the unit asks of its mapping list: a new IO mapping, routes and
// paths to a destination, and the rows of the unit's mapping report.
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "project/images/UserConfigObject.h"

TMapping* TMaps::AddIOMapping(const QString& sourceIOName, const QStringList& repeaters, const QString& destinationRef,
                              const QString& destinationIOName, bool invert)
{
    return AddMappingFromValues(TMappingKind::IO, sourceIOName, repeaters, QString(), destinationRef, destinationIOName,
                                invert, false);
}

// The route is compared as five fixed positions, so the given repeaters are first padded with
// "-1": {"7", "9"} becomes 7, 9, -1, -1, -1. Repeaters after the fifth are ignored.
bool TMaps::HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                              const QStringList& repeaters) const
{
    std::array<QString, 5> route;
    for (std::size_t i = 0; i < route.size(); ++i)
        route[i] = int(i) < repeaters.size() ? repeaters.at(int(i)) : QStringLiteral("-1");
    // The search starts at the head of the list. The index must be a variable for the call, but
    // its value is dropped afterwards, as only a hit or a miss matters here.
    int index = 0;
    return FindByRouteFrom(destinationRef, destinationIOName, route, index) != nullptr;
}

// On failure the caller's path is left as it was, not cleared, so the result must be checked
// before the path is used.
bool TMaps::GetRepeaterPathTo(const QString& destinationRef, QStringList& path) const
{
    const TMap* mapping = FindByDestination(destinationRef);
    if (!mapping)
        return false;
    path = mapping->GetRepeaterPath();
    return true;
}

void TMaps::AddToReport(IUnitReport& report) const
{
    // A report that does not implement the legacy interface makes the cast null and gets no rows,
    // without an error.
    if (auto* rows = dynamic_cast<ILegacyMappingReport*>(&report))
        AddToReport(*rows);
}

// Usage is released in two places, the unit's own mapping list and its 240C image; a unit with
// neither passes through unchanged.
void ReleaseMappingListUsage(TUnit& unit)
{
    if (TMaps* maps = MapsOf(&unit))
        maps->ReleaseOutputsInUse();
    TMaps240c* image = TMaps240c::Of(&unit);
    if (!image)
        return;
    for (TMap240c* mapping : image->AllMappings())
        if (mapping->IsOutputMapping240c())
            mapping->SetOutputInUse(false);
    if (I240cOwnedImage* blocks = image->GetBlockMappings()) {
        TUserConfig& entries = blocks->GetImage();
        for (int i = 0; i < entries.GetCount(); ++i)
            if (TUserConfigEntry* entry = entries.GetEntry(i))
                entry->UnmarkUsage();
    }
}
