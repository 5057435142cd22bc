/*
 * Moves the settings of a 260S unit's I/O points between the points and the register image of the
 * unit that owns them. WriteToRegisterImage turns a point's texts into codes and puts them in the
 * image; ReadFromRegisterImage decodes the same registers and hands the texts to the point's
 * setters. Apart from the supply's fixed sensitivity register, a register is a base plus the
 * point's address, number or register, and only that keeps points apart in the shared image. The
 * helpers look up the unit on each call, so a point needs its 260S owner before either method
 * runs.
 */
#include "devices/units260s/IO260S.h"

#include "devices/units260s/Image260S.h"
#include "devices/units260s/Unit260S.h"
#include "foundation/text/TextConversions.h"
#include "legacy/io/UpdateTime.h"

namespace {

TUnit260SBase& UnitOf(const TInputOutput* io)
{
    // The cast gives null both for a point without an owner and for one owned by another kind of
    // unit, so the check below raises in either case.
    auto* unit = dynamic_cast<TUnit260SBase*>(io->GetOwnerUnit());
    if (!unit)
        throw Exception(QStringLiteral("A 260S I/O point without its unit"));
    return *unit;
}

s260::TImage& ImageOf(const TInputOutput* io)
{
    // The reference leads into the unit's own image, so a Set through it changes the unit even
    // though the point is const here.
    return UnitOf(io).Image();
}

// The point's update time at the register, and back.
void WriteUpdateTime(const TInputOutput* io, int reg)
{
    // A point without an update time leaves its register as it was; after TImage::Clear that is 0.
    if (const TUpdateTime* time = io->GetUpdateTime())
        ImageOf(io).Set(reg, s260::UpdateTimeTicks(time->GetUpdateTime()));
}

void ReadUpdateTime(const TInputOutput* io, int reg)
{
    if (TUpdateTime* time = io->GetUpdateTime())
        time->SetUpdateTime(s260::UpdateTimeText(ImageOf(io).Get(reg)));
}

// The point's sensitivity as a sensitivity code, and back.
void WriteSensitivity(const TInputOutput* io, int reg)
{
    if (const TSensitivity* sensitivity = io->GetSensitivity())
        ImageOf(io).Set(reg, SensitivityPercentTextToRaw(sensitivity->GetValue()));
}

void ReadSensitivity(const TInputOutput* io, int reg)
{
    if (TSensitivity* sensitivity = io->GetSensitivity())
        sensitivity->SetValue(SensitivityRawToPercentText(ImageOf(io).Get(reg)));
}

} // namespace

// ---- Digital I/O pins ------------------------------------------------------------------------------------

std::unique_ptr<TDigitalInputOutputRBX> TDigitalInputOutputRBX::NewWithAddress(TInputOutputs* list, int number,
                                                                               const TIOAddressArgs& args)
{
    // The constructor is private, which std::make_unique could not reach. The pointer owns the pin
    // before CreateWithAddress runs, so an exception there frees it.
    std::unique_ptr<TDigitalInputOutputRBX> pin(new TDigitalInputOutputRBX(list, number));
    pin->CreateWithAddress(args);
    return pin;
}

// The two halves have separate addresses and separate blocks: input address 3 goes to 317, output
// address 3 to 349. The result is true for every point here; a failure travels as an exception.
bool TDigitalInputOutputRBX::WriteToRegisterImage()
{
    WriteUpdateTime(GetInput(), s260::InputUpdateTimeBase + GetInput()->GetAddress());
    WriteUpdateTime(GetOutput(), s260::OutputUpdateTimeBase + GetOutput()->GetAddress());
    return true;
}

bool TDigitalInputOutputRBX::ReadFromRegisterImage()
{
    ReadUpdateTime(GetInput(), s260::InputUpdateTimeBase + GetInput()->GetAddress());
    ReadUpdateTime(GetOutput(), s260::OutputUpdateTimeBase + GetOutput()->GetAddress());
    return true;
}

// ---- Pulsed outputs and the supply -------------------------------------------------------------------------

bool TPulsedOutputRBX::WriteToRegisterImage()
{
    // Register 1 lands at 109 and register 8 at 116, the last pulse word the image holds; 9 would
    // give 117, and the image would raise.
    WriteUpdateTime(this, 108 + GetRegister());
    return true;
}

bool TPulsedOutputRBX::ReadFromRegisterImage()
{
    ReadUpdateTime(this, 108 + GetRegister());
    return true;
}

bool TInputBatteryVoltageRBX::WriteToRegisterImage()
{
    // The supply has register 305 to itself. Rates and analogue inputs use 305 plus their number,
    // which must therefore start at 1.
    WriteSensitivity(this, s260::SupplySensitivityRegister);
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TInputBatteryVoltageRBX::ReadFromRegisterImage()
{
    ReadSensitivity(this, s260::SupplySensitivityRegister);
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TBatteryLowRBX::WriteToRegisterImage()
{
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TBatteryLowRBX::ReadFromRegisterImage()
{
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

// ---- Pulse counts and rates --------------------------------------------------------------------------------

TPulsedInputCountLow16RBX_DIO::TPulsedInputCountLow16RBX_DIO(TInputOutputs* list, int number)
    : TPulsedInputCountLow16(list, number)
{
    SetOffers(true, false, false);
}

bool TPulsedInputCountLow16RBX_DIO::WriteToRegisterImage()
{
    // The sensitivity is a number of counts the module keeps in a word; a
    // text that is none, or a number the word cannot hold, stops the compile.
    const qint32 counts = TextToInt(GetSensitivity());
    // The check comes before the cast because a quint16 would wrap, turning 65536 into 0. It also
    // comes before the first Set, so a refused text leaves this point's registers unchanged.
    if (counts < 0 || counts > 0xFFFF)
        throw EConvertError(
            QStringLiteral("'%1' is not a valid pulse count sensitivity (0 to 65535)").arg(GetSensitivity()));
    // Numbers 1 to 4 give 310 to 313. A number 5 would land on 314, the update time of input
    // address 0.
    ImageOf(this).Set(309 + GetNumber(), static_cast<quint16>(counts));
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TPulsedInputCountLow16RBX_DIO::ReadFromRegisterImage()
{
    // The word is a plain count, so it is shown as a whole number and not as a percentage like the
    // other sensitivities.
    SetSensitivity(QString::number(ImageOf(this).Get(309 + GetNumber())));
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TPulsedInputCountHigh16RBX_DIO::WriteToRegisterImage()
{
    // The high word writes no sensitivity; the one for the count is written by the low word's
    // point.
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TPulsedInputCountHigh16RBX_DIO::ReadFromRegisterImage()
{
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TPulsedInputRateRBX_DIO::WriteToRegisterImage()
{
    TUnit260SBase& unit = UnitOf(this);
    const TPulsedInputCount* count = unit.FindCount(GetNumber());
    // The flag belongs to the count with the same number, not to the rate, and a missing count
    // means no division. Word 262 is 0x0106, which FirmwareVersionText shows as 1.06, the first
    // version that divides.
    const bool divideBy10 = count && count->GetDivideBy10() && unit.GetFirmwareWord() > 261;
    unit.Image().Set(100 + GetNumber(), s260::PulseRateCode(GetRateScale(), divideBy10));
    WriteSensitivity(this, 305 + GetNumber());
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TPulsedInputRateRBX_DIO::ReadFromRegisterImage()
{
    TUnit260SBase& unit = UnitOf(this);
    bool divideBy10 = false;
    // PulseRateScaleText also fills divideBy10, so this call must come before the flag is used
    // below. Code 6000 gives "100.00" without division; code 60500 gives "500" with it.
    SetRateScale(s260::PulseRateScaleText(unit.Image().Get(100 + GetNumber()), divideBy10));
    // Reading a rate also changes its count: the flag is set or cleared to match the code. The
    // limit is the same as in writing, since above 261 and at least 262 agree for whole numbers.
    if (TPulsedInputCount* count = unit.FindCount(GetNumber()))
        count->SetDivideBy10(divideBy10 && unit.GetFirmwareWord() >= 262);
    ReadSensitivity(this, 305 + GetNumber());
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

// ---- Analogue points ---------------------------------------------------------------------------------------

bool TAnalogueInputRBX_AIN::WriteToRegisterImage()
{
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    // Numbers 1 to 4 use 306 to 309; number 5 would meet 310, where a pulse count with number 1
    // keeps its sensitivity.
    WriteSensitivity(this, 305 + GetNumber());
    return true;
}

bool TAnalogueInputRBX_AIN::ReadFromRegisterImage()
{
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    ReadSensitivity(this, 305 + GetNumber());
    return true;
}

bool TAnalogueOutputRBX_AOT::WriteToRegisterImage()
{
    // Outputs count from their own base, so address 0 here is register 346 and does not meet input
    // address 0 at 314.
    WriteUpdateTime(this, s260::OutputUpdateTimeBase + GetAddress());
    return true;
}

bool TAnalogueOutputRBX_AOT::ReadFromRegisterImage()
{
    ReadUpdateTime(this, s260::OutputUpdateTimeBase + GetAddress());
    return true;
}

TSetpointRBX_AIN::TSetpointRBX_AIN(TInputOutputs* list, TIOType type, int number) : TSetpoint(list, type, number)
{
    SetIOName(QStringLiteral("SETPOINT") + QString::number(number));
}

bool TSetpointRBX_AIN::WriteToRegisterImage()
{
    s260::TImage& image = ImageOf(this);
    // Low codes fill 362 to 369 and high codes 370 to 377 for numbers 1 to 8. Number 9 would put
    // its low code on set point 1's high one and its high code on 378, the first mapping slot.
    image.Set(s260::LowSetpointBase + GetNumber(), s260::SetpointCode(GetLowSetpoint()));
    image.Set(s260::HighSetpointBase + GetNumber(), s260::SetpointCode(GetHighSetpoint()));
    WriteUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

bool TSetpointRBX_AIN::ReadFromRegisterImage()
{
    const s260::TImage& image = ImageOf(this);
    SetLowSetpoint(s260::SetpointText(image.Get(s260::LowSetpointBase + GetNumber())));
    SetHighSetpoint(s260::SetpointText(image.Get(s260::HighSetpointBase + GetNumber())));
    ReadUpdateTime(this, s260::InputUpdateTimeBase + GetAddress());
    return true;
}

// ---- The list ---------------------------------------------------------------------------------------------

TUnit260SBaseInputOutputs::TUnit260SBaseInputOutputs(bool newUnit, TUnit260SBase& unit) : TUnitClassInputOutputs(unit)
{
    // The base list is fully built when this body runs, so the unit can add points to it. The list
    // passes itself as an argument and hands newUnit on unchanged.
    unit.CreateModuleIO(newUnit, *this);
}
