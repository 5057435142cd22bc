/*
 * Presents a project unit to the communications log. Each question is passed on to the unit while
 * FUnit still refers to one; without a unit the answer is a neutral value such as -1, 0, false or
 * an empty string, so callers need no test of their own. OnUnitGone tells the owner when the unit
 * goes.
 */
#include "views/commslog/CommsLogUnit.h"

#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

TCommsLogUnit::TCommsLogUnit(TUnit& unit) : FUnit(&unit)
{
    // Other notices are ignored; OnUnitGone may be left empty.
    FUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice& notice) {
        if (notice.UnitGoes() && OnUnitGone)
            OnUnitGone();
    };
}

int TCommsLogUnit::GetAddress() const
{
    return FUnit ? FUnit->GetAddress() : -1;
}

quint32 TCommsLogUnit::GetSystemAddress() const
{
    return FUnit ? quint32(FUnit->GetSystemAddress()) : 0;
}

// Returns false, with both outputs untouched, when there is no unit or it has no interface of the
// name searched for.
bool TCommsLogUnit::GetRadioInterface(quint32& address, quint32& network) const
{
    const IUnitNetworkInformation* interfaces = FUnit ? FUnit->GetNetworkInformation() : nullptr;
    const IUnitNetwork* radio = interfaces ? interfaces->FindByName(QStringLiteral("IPRadio0")) : nullptr;
    if (!radio)
        return false;
    address = radio->GetIPAddress();
    const IUnitList* units = FUnit->GetUnitList();
    // Without a unit list the mask keeps the upper 24 bits: a last byte of 17 becomes 0 in the
    // network.
    network = address & (units ? units->GetDefRadIPNetMask() : 0xFFFFFF00u);
    return true;
}

QString TCommsLogUnit::DescribeOutput(int command, int outputNumber, int destination, const QList<int>& repeaters,
                                      int source) const
{
    // The search needs the full TUnits, not the interface. The output is described by the unit
    // found for the destination, which need not be this one; if none is found the text is empty.
    const auto* units = FUnit ? dynamic_cast<const TUnits*>(FUnit->GetUnitList()) : nullptr;
    const TUnit* owner = units ? units->FindDestinationUnit(source, repeaters, destination) : nullptr;
    return owner ? owner->DescribeIO(command, destination, outputNumber, source, repeaters) : QString();
}

QString TCommsLogUnit::GetTypeName() const
{
    return FUnit ? FUnit->GetTypeName() : QString();
}

QString TCommsLogUnit::GetUnitName() const
{
    return FUnit ? FUnit->GetUnitName() : QString();
}

bool TCommsLogUnit::Is240G() const
{
    return FUnit && FUnit->Is240G();
}

bool TCommsLogUnit::SupportsSensitivity() const
{
    return FUnit && FUnit->SupportsSensitivity();
}

bool TCommsLogUnit::SupportsCommsFailTimes() const
{
    return FUnit && FUnit->SupportsCommsFailTimes();
}

bool TCommsLogUnit::AcceptCapturePort(int comPort) const
{
    // The port is offered to the unit as decimal text, so 3 becomes "3".
    return FUnit && FUnit->AcceptModelText(QString::number(comPort));
}

int TCommsLogUnit::GetCommsCaptureKind() const
{
    return FUnit ? FUnit->GetCommsCaptureKind() : 0;
}

QList<QStringList> TCommsLogUnit::GetTerminalSubstitutions() const
{
    return FUnit ? FUnit->GetUnitSubSections() : QList<QStringList>();
}
