/*
 * Registers three N8 unit classes under the n8model subsystem, each name paired with a factory
 * that builds the unit for a given owner and with its type code.
 */
#include "n8model/N8ModelServices.h"

#include "n8model/units/UnitsN8.h"
#include "project/units/UnitHooks.h"

void RegisterN8ModelServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("n8model"));
    // The factories capture nothing and build a unit only when called, so registering creates
    // none.
    services.Register(
        UnitClasses(), QStringLiteral("N8"),
        {[](IObjectInterface* owner) { return TUnitBase::CreateWithOwner<TUnitN8>(owner); }, N8UnitTypeCode});
    services.Register(UnitClasses(), QStringLiteral("N8B"),
                      {[](IObjectInterface* owner) { return TUnitBase::CreateWithOwner<TUnitN8BroadcastGroup>(owner); },
                       N8BroadcastGroupTypeCode});
    services.Register(
        UnitClasses(), QStringLiteral("N8M"),
        {[](IObjectInterface* owner) { return TUnitBase::CreateWithOwner<TUnitN8M>(owner); }, N8MUnitTypeCode});
}
