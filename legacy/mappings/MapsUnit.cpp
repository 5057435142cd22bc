// What the unit asks of its mapping list: a new IO mapping, routes and
// paths to a destination, and the rows of the unit's mapping report.
#include "legacy/display/LegacyDisplay.h"
#include "legacy/mappings/Maps.h"

TMapping* TMaps::AddIOMapping(const QString& sourceIOName, const QStringList& repeaters, const QString& destinationRef,
                              const QString& destinationIOName, bool invert)
{
    return AddMappingFromValues(TMappingKind::IO, sourceIOName, repeaters, QString(), destinationRef, destinationIOName,
                                invert, false);
}

bool TMaps::HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                              const QStringList& repeaters) const
{
    std::array<QString, 5> route;
    for (std::size_t i = 0; i < route.size(); ++i)
        route[i] = int(i) < repeaters.size() ? repeaters.at(int(i)) : QStringLiteral("-1");
    int index = 0;
    return FindByRouteFrom(destinationRef, destinationIOName, route, index) != nullptr;
}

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
    if (auto* rows = dynamic_cast<ILegacyMappingReport*>(&report))
        AddToReport(*rows);
}
