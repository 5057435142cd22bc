// The legacy I/O list of a configured unit: the points its unit class adds,
// and the lookups the configured-unit base asks of them (by register, I/O
// name or address; a digital I/O pin answers with its output half).
#pragma once

#include "devices/units/UnitClass.h"
#include "legacy/io/InputOutputs.h"

class TUnitClassInputOutputs : public TInputOutputs, public IUnitClassIOList
{
public:
    using TInputOutputs::TInputOutputs;

    bool FindIOByRegister(int reg, TUnitClassIO& io) const override;
    bool FindIOByName(const QString& name, TUnitClassIO& io) const override;
    bool FindIOByAddress(int address, bool inputsToo, TUnitClassIO& io) const override;
};
