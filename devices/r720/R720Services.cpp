/*
 * Registers the unit classes under their model names, so that the 240R and 720R models of a kind
 * share one class and differ only in name and number.
 */
#include "devices/r720/R720Services.h"

#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Seam.h"
#include "project/units/UnitHooks.h"

namespace {

template <class T> std::unique_ptr<TUnitBase> MakeUnit(IObjectInterface* /*owner*/)
{
    // The owner is not passed on to the unit.
    return std::make_unique<T>();
}

} // namespace

void RegisterR720UnitClasses(TServiceScope& services)
{
    services.Register(UnitClasses(), QStringLiteral("240R-MT"), {&MakeUnit<TUnit720RMT>, 9});
    services.Register(UnitClasses(), QStringLiteral("240R-MR"), {&MakeUnit<TUnit720RMR>, 10});
    services.Register(UnitClasses(), QStringLiteral("720R-MT"), {&MakeUnit<TUnit720RMT>, 11});
    services.Register(UnitClasses(), QStringLiteral("720R-MR"), {&MakeUnit<TUnit720RMR>, 12});
}
