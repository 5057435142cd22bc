/*
 * Serves the configured-unit base's lookups by finding a point in the inherited I/O list and
 * copying its fields into a plain record, so the base never handles the point itself. A lookup
 * that finds nothing returns false and leaves the caller's record as it was.
 */
#include "devices/units/UnitClassInputOutputs.h"

#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutput.h"

namespace {

void FillIO(const TInputOutput* point, TUnitClassIO& io)
{
    io.Name = point->GetIOName();
    io.Caption = point->GetCaption();
    io.Type = IOTypeByte(point->GetIOType());
    io.Number = point->GetNumber();
    io.Address = point->GetAddress();
    io.Register = point->GetRegister();
    io.WordAddress = point->GetWordAddress();
    io.BitOffset = point->GetBitOffset();
}

// The point itself, or a pin's output half.
const TInputOutput* PointOrOutputHalf(TObjectBasic* found)
{
    if (const auto* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        return pin->GetOutput();
    return TInputOutput::AsInputOutput(found);
}

} // namespace

bool TUnitClassInputOutputs::FindIOByRegister(int reg, TUnitClassIO& io) const
{
    const TInputOutput* point = PointOrOutputHalf(FindByRegister(reg));
    if (!point)
        return false;
    FillIO(point, io);
    return true;
}

bool TUnitClassInputOutputs::FindIOByName(const QString& name, TUnitClassIO& io) const
{
    // The class name is needed here: this override hides the inherited lookup that takes only a
    // name.
    const TInputOutput* point = TInputOutputs::FindIOByName(name);
    if (!point)
        return false;
    FillIO(point, io);
    return true;
}

bool TUnitClassInputOutputs::FindIOByAddress(int address, bool inputsToo, TUnitClassIO& io) const
{
    const TInputOutput* point = PointOrOutputHalf(FindByAddress(address));
    // An input found while inputsToo is false ends the lookup as not found; no further point at
    // that address is tried.
    if (!point || (!inputsToo && !point->IsNonInput()))
        return false;
    FillIO(point, io);
    return true;
}
