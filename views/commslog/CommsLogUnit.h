// A project unit as the Communications Log and the radio decoders ask it.
// The adapter lets go of the unit when the unit list tells that it goes
// (deleted, replaced by a unit of another type, closed with its project):
// from then on it answers as for no unit, and `OnUnitGone` is told once.
#pragma once

#include "comms/radio/RadioUnit.h"
#include "project/unitlist/UnitGoing.h"

#include <functional>

class TUnit;

class TCommsLogUnit final : public ICommsLogUnit
{
public:
    explicit TCommsLogUnit(TUnit& unit);

    // The unit, nil once it has gone.
    TUnit* Unit() const { return FUnit.Get(); }
    std::function<void()> OnUnitGone;

    int GetAddress() const override;
    quint32 GetSystemAddress() const override;
    bool GetRadioInterface(quint32& address, quint32& network) const override;
    QString DescribeOutput(int command, int outputNumber, int destination, const QList<int>& repeaters,
                           int source) const override;
    QString GetTypeName() const override;
    QString GetUnitName() const override;
    bool Is240G() const override;
    bool SupportsSensitivity() const override;
    bool SupportsCommsFailTimes() const override;
    bool AcceptCapturePort(int comPort) const override;
    int GetCommsCaptureKind() const override;
    QList<QStringList> GetTerminalSubstitutions() const override;

private:
    TUnitPointer<TUnit> FUnit;
};
