#include "views/commslog/CommsLogUnit.h"

#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

TCommsLogUnit::TCommsLogUnit(TUnit& unit) : FUnit(unit) {}

int TCommsLogUnit::GetAddress() const
{
    return FUnit.GetAddress();
}

quint32 TCommsLogUnit::GetSystemAddress() const
{
    return quint32(FUnit.GetSystemAddress());
}

bool TCommsLogUnit::GetRadioInterface(quint32& address, quint32& network) const
{
    const IUnitNetworkInformation* interfaces = FUnit.GetNetworkInformation();
    const IUnitNetwork* radio = interfaces ? interfaces->FindByName(QStringLiteral("IPRadio0")) : nullptr;
    if (!radio)
        return false;
    address = radio->GetIPAddress();
    const IUnitList* units = FUnit.GetUnitList();
    network = address & (units ? units->GetDefRadIPNetMask() : 0xFFFFFF00u);
    return true;
}

QString TCommsLogUnit::DescribeOutput(int command, int outputNumber, int destination, const QList<int>& repeaters,
                                      int source) const
{
    const auto* units = dynamic_cast<const TUnits*>(FUnit.GetUnitList());
    const TUnit* owner = units ? units->FindDestinationUnit(source, repeaters, destination) : nullptr;
    return owner ? owner->DescribeIO(command, destination, outputNumber, repeaters, source) : QString();
}

QString TCommsLogUnit::GetTypeName() const
{
    return FUnit.GetTypeName();
}

QString TCommsLogUnit::GetUnitName() const
{
    return FUnit.GetUnitName();
}

bool TCommsLogUnit::Is240G() const
{
    return FUnit.Is240G();
}

bool TCommsLogUnit::SupportsSensitivity() const
{
    return FUnit.SupportsSensitivity();
}

bool TCommsLogUnit::SupportsCommsFailTimes() const
{
    return FUnit.SupportsCommsFailTimes();
}

bool TCommsLogUnit::AcceptCapturePort(int comPort) const
{
    return FUnit.AcceptModelText(QString::number(comPort));
}

int TCommsLogUnit::GetCommsCaptureKind() const
{
    return FUnit.GetCommsCaptureKind();
}

QList<QStringList> TCommsLogUnit::GetTerminalSubstitutions() const
{
    return FUnit.GetUnitSubSections();
}
