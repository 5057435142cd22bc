// What the radio message decoders and the Communications Log ask of the
// unit they are bound to. The unit classes come from later subsystems; the
// views hand the decoders an adapter over the project's unit.
#pragma once

#include "comms/radio/RadioCommand.h"

#include <QString>
#include <QStringList>

class IRadioUnit
{
public:
    virtual ~IRadioUnit();

    // The unit's own address; -1 when it is no number.
    virtual int GetAddress() const = 0;
    // The project's system address for a unit of a project.
    virtual quint32 GetSystemAddress() const = 0;
    // The unit's radio interface "IPRadio0": its IP address and its network
    // address (address AND mask); false when it has none.
    virtual bool GetRadioInterface(quint32& address, quint32& network) const = 0;
    // The description of the output that a command message sets, found
    // through the project's unit list; empty when nobody can tell.
    virtual QString DescribeOutput(int command, int outputNumber, int destination, const QList<int>& repeaters,
                                   int source) const = 0;

    // The namer of the decoders for this unit.
    TRadioOutputNamer OutputNamer() const;
};

// What the Communications Log window asks beyond that.
class ICommsLogUnit : public IRadioUnit
{
public:
    virtual QString GetTypeName() const = 0;
    virtual QString GetUnitName() const = 0;
    virtual bool Is240G() const = 0;
    // Start Comms is offered when the unit supports sensitivities.
    virtual bool SupportsSensitivity() const = 0;
    // The decode panel's Wrap box is shown and ticked for these units.
    virtual bool SupportsCommsFailTimes() const = 0;
    // Asked with the COM port number before a serial capture.
    virtual bool AcceptCapturePort(int comPort) const = 0;
    // A configured unit names its own capture kind (0 none, 4 the 720R-MR
    // monitor); -1 for every other unit, whose kind the Connection choice
    // decides.
    virtual int GetCommsCaptureKind() const = 0;
    // The terminal substitutions of the unit's type: one list per pattern,
    // element 0 the text to find, element 1 its replacement.
    virtual QList<QStringList> GetTerminalSubstitutions() const = 0;
};
