/*
 * Builds, lists, programs and reports the analogue inputs of a unit, with the I/O type deciding
 * caption, picture and sensitivity. A constructed input is not complete until Create or
 * CreateWithAddress has run; both do the base set-up and then attach the sensitivity. Program and
 * Load handle the update time through the base class first and the sensitivity second.
 * Register-programmed inputs follow the same path but take a percentage sensitivity and a fixed
 * picture in place of the ones chosen by type.
 */
#include "legacy/io/AnalogueInput.h"

#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedRate.h"
#include "project/units/UnitObject.h"

TAnalogueInput::TAnalogueInput(TInputOutputs* list, TIOType type, int number) : TInputOutput(list, type, number) {}

TAnalogueInput::~TAnalogueInput() = default;

std::unique_ptr<TAnalogueInput> TAnalogueInput::New(TInputOutputs* list, TIOType type, int number, bool newUnit)
{
    auto input = std::make_unique<TAnalogueInput>(list, type, number);
    input->Create(newUnit);
    return input;
}

void TAnalogueInput::Create(bool newUnit)
{
    CreateBase(newUnit);
    switch (GetIOType()) {
    case TIOType::AIN:
        ReadCaption(NameWithNumber(u"AIN_", GetNumber()));
        break;
    case TIOType::BATTVS:
        ReadCaption(QStringLiteral("Batt_Volts"));
        break;
    case TIOType::SOLAR:
        ReadCaption(QStringLiteral("Solar"));
        break;
    // A type that is not analogue still yields an object, marked by its caption and the
    // row-missing flag instead of an exception.
    default:
        SetCaption(QStringLiteral("Error"));
        SetRowMissing(true);
        break;
    }
    CreateSensitivity(newUnit);
}

void TAnalogueInput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    CreateSensitivity(args.NewUnit);
}

void TAnalogueInput::CreateSensitivity(bool newUnit)
{
    // The owner unit may be null. BATTVS and SOLAR then get no sensitivity, while AIN gets one
    // without asking the unit.
    const TUnit* unit = GetOwnerUnit();
    bool has = false;
    switch (GetIOType()) {
    case TIOType::AIN:
        has = true;
        break;
    case TIOType::BATTVS:
        has = unit && unit->Capabilities().Batt_COS;
        break;
    case TIOType::SOLAR:
        has = unit && unit->Capabilities().Solar_COS;
        break;
    default:
        break;
    }
    if (has)
        SetSensitivity(std::make_unique<TSensitivity>(newUnit, GetNumber(), GetIOType(), GetUnitID(), this));
}

void TAnalogueInput::CreatePercentageSensitivity(bool newUnit)
{
    SetSensitivity(std::make_unique<TSenitivityPerentage>(newUnit, GetNumber(), GetIOType(), GetUnitID(), this));
}

int TAnalogueInput::AddListItemBase(ILegacyListView& view)
{
    return view.AddRow(this, GetCaption(), GetImageIndex());
}

void TAnalogueInput::AddToListView(ILegacyListView& view)
{
    // The row is first added with the stored image index, which the picture for the type then
    // replaces.
    const int row = AddListItemBase(view);
    switch (GetIOType()) {
    case TIOType::BATTVS:
        view.SetImageIndex(row, 9);
        break;
    case TIOType::SOLAR:
        view.SetImageIndex(row, 7);
        break;
    default:
        view.SetImageIndex(row, 10);
        break;
    }
}

bool TAnalogueInput::Program(ILegacyDriver* driver)
{
    // Both results are held in locals so that && cannot skip the second step: when the update time
    // fails, the sensitivity is still programmed and the method returns false.
    const bool time = TInputOutput::Program(driver);
    const bool sensitivity = ProgramSensitivity(driver);
    return time && sensitivity;
}

bool TAnalogueInput::Load(ILegacyDriver* driver)
{
    const bool time = TInputOutput::Load(driver);
    const bool sensitivity = LoadSensitivity(driver);
    return time && sensitivity;
}

TIOStageTexts TAnalogueInput::StageTexts() const
{
    return {QStringLiteral("Programming Analogue Inputs"), QStringLiteral("Error Programming Analogue Input "),
            QStringLiteral("Loading Analogue Inputs"), QStringLiteral("Error Loading Analogue Input ")};
}

void TAnalogueInput::AddToStaticReport(ILegacyStaticReport& report)
{
    report.SetAinRow(GetCaption(), UpdateTimeReportText(), SensitivityReportText());
}

void TAnalogueInput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    // Cleared first, so that a type outside the three leaves an empty caption and picture 0.
    caption.clear();
    image = 0;
    switch (GetIOType()) {
    case TIOType::AIN:
        image = 10;
        break;
    case TIOType::BATTVS:
        image = 9;
        break;
    case TIOType::SOLAR:
        image = 7;
        break;
    default:
        return;
    }
    caption = GetCaption();
}

// ---- Register-programmed inputs ------------------------------------------------------------------

TPercentageAnalogueInput::TPercentageAnalogueInput(TInputOutputs* list, TIOType type, int number, int imageIndex)
    : TAnalogueInput(list, type, number), FClassImage(imageIndex)
{}

void TPercentageAnalogueInput::CreateWithAddress(const TIOAddressArgs& args)
{
    CreateBaseWithAddress(args);
    SetImageIndex(FClassImage);
    CreatePercentageSensitivity(args.NewUnit);
}

// Bypasses the choice by type in the base method: an input constructed with picture 24 shows 24,
// not 9, 7 or 10.
void TPercentageAnalogueInput::AddToListView(ILegacyListView& view)
{
    const int row = AddListItemBase(view);
    view.SetImageIndex(row, FClassImage);
}
