// A project unit as the Communications Log and the radio decoders ask it.
#pragma once

#include "comms/radio/RadioUnit.h"

class TUnit;

class TCommsLogUnit final : public ICommsLogUnit
{
public:
    // The unit stays the caller's and must outlive the adapter.
    explicit TCommsLogUnit(TUnit& unit);

    TUnit& Unit() const { return FUnit; }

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
    TUnit& FUnit;
};
