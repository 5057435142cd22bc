/*
 * Ties each 260S model text to a function that makes its unit object, so the class follows from
 * the model.
 */
#include "devices/units260s/Unit260SServices.h"

#include "devices/units260s/Unit260S.h"
#include "foundation/services/Seam.h"
#include "project/units/UnitHooks.h"

namespace {

// Instantiated per unit class with one shared signature; the owner argument is ignored.
template <class T> std::unique_ptr<TUnitBase> MakeUnit(IObjectInterface* /*owner*/)
{
    return std::make_unique<T>();
}

} // namespace

void RegisterUnit260SClasses(TServiceScope& services)
{
    services.Register(UnitClasses(), QStringLiteral("260S-11*"), {&MakeUnit<TUnit260S11>, 23});
    services.Register(UnitClasses(), QStringLiteral("260S-12*"), {&MakeUnit<TUnit260S12>, 24});
    services.Register(UnitClasses(), QStringLiteral("260S-13*"), {&MakeUnit<TUnit260S13>, 25});
    services.Register(UnitClasses(), QStringLiteral("260S-14*"), {&MakeUnit<TUnit260S14>, 26});
}
