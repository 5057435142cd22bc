/*
 * Wraps a unit's virtual DescribeOutput in the callable that the message decoder accepts.
 */
#include "comms/radio/RadioUnit.h"

IRadioUnit::~IRadioUnit() = default;

TRadioOutputNamer IRadioUnit::OutputNamer() const
{
    // Captures the bare pointer, so the unit must outlive the namer.
    return [this](int command, int outputNumber, int destination, const QList<int>& repeaters, int source) {
        return DescribeOutput(command, outputNumber, destination, repeaters, source);
    };
}
