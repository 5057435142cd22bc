/*
 * Holds what the I/O points of a unit have in common: a name made from type and number, an
 * address, a caption, and an optional update time and sensitivity that the point owns. The
 * constructor sets only the identity; CreateBase then makes the update time and asks the driver
 * for the address. Programming, loading, copying and deleting are passed on to the two owned
 * objects, and a missing one is simply skipped. The owner unit answers questions about
 * capabilities and use as a mapping destination. The free functions at the end accept a general
 * object and sort out whether it is such a point or a digital pin with an input and an output
 * side.
 */
#include "legacy/io/InputOutput.h"

#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/AnalogueInput.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

QString DriverErrorText(ILegacyDriver* driver)
{
    return driver ? driver->ErrorText() : QStringLiteral("Driver ERROR");
}

// Hands ok back unchanged, so a driver call can be wrapped in a return statement. The driver's
// error text is fetched only on failure, after the call that produced ok has finished.
bool ReportDriverFailure(bool ok, const QString& text, ILegacyDriver* driver)
{
    if (!ok)
        ShowError(text + DriverErrorText(driver));
    return ok;
}

// ---- TInputOutput -------------------------------------------------------------------------

TInputOutput::TInputOutput(TInputOutputs* list, TIOType type, int number)
    : FNumber(number), FIOType(type), FOwnerList(list), FOwnerUnit(list ? &list->GetUnit() : nullptr)
{
    // Type DIN with number 3 gives "DIN3". The name is the key for the in-use queries to the unit,
    // so type and number must be right at construction.
    FIOName = NameWithNumber(IOTypeName(type), number);
}

TInputOutput::~TInputOutput()
{
    // Released in the destructor body, while the other members, the update time included, still
    // exist.
    FSensitivity.reset();
}

TInputOutput* TInputOutput::AsInputOutput(TObjectBasic* object)
{
    return dynamic_cast<TInputOutput*>(object);
}

QString TInputOutput::GetUnitID() const
{
    return FOwnerUnit ? FOwnerUnit->GetUnitID() : QString();
}

// The owner unit must already be known, since its ID goes into the update time. Register and
// address are set to -1 before the driver is asked, because SetAddressFromDriver leaves the
// address alone when it gets no answer; -1 then marks it as unknown.
void TInputOutput::CreateBase(bool newUnit, bool notApplicable)
{
    FRegister = -1;
    FAddress = -1;
    FRowMissing = false;
    FSensitivityRowMissing = false;
    if (HasUpdateTime())
        FUpdateTime = std::make_unique<TUpdateTime>(this, newUnit, notApplicable, GetUnitID(), FNumber, FIOType);
    SetAddressFromDriver();
}

void TInputOutput::CreateBaseWithAddress(const TIOAddressArgs& args)
{
    // Has to come first: CreateBase resets register and address and may take an address from the
    // driver, and the given values must replace those.
    CreateBase(args.NewUnit);
    FCaption = args.Caption;
    SetAddressValues(args.Address, args.Register, args.WordAddress, args.BitValue);
}

void TInputOutput::SetAddressValues(int address, int reg, int wordAddress, int bitValue)
{
    FAddress = address;
    FRegister = reg;
    FWordAddress = wordAddress;
    FBitValue = bitValue;
}

void TInputOutput::SetAddressFromDriver()
{
    // Without a unit that uses the driver library nothing is touched, not even the picture index.
    if (!FOwnerUnit || !FOwnerUnit->UsesDriverLibrary())
        return;
    int unitAddress = 0;
    // The driver fills a copy, so a failed call cannot leave a half-set address in the point.
    int address = FAddress;
    if (FOwnerUnit->GetIOAddress(IOTypeByte(FIOType), FNumber, false, unitAddress, address))
        FAddress = address;
    if (FAddress > 7) {
        FWordAddress = FAddress / 8;
        FBitValue = FAddress + FAddress % 8;
    }
    // Stores the picture of a free output. Whether an output is in use is looked up afresh when
    // its row is added, in AddOutputRow.
    FImageIndex = IOTypeImageIndex(FIOType, false);
}

// Turns a failed lookup into false for exceptions derived from std::exception. The assignment
// happens only after the lookup returns, so value keeps its old content whenever the result is
// false.
bool TInputOutput::ReadTypeText(const QString& key, QString& value) const
{
    if (!FOwnerUnit || FOwnerUnit->GetModelCode().isEmpty())
        return false;
    try {
        value = ReadRequiredTypeText(key, FOwnerUnit->GetModelCode());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Call it after CreateBase, which clears FRowMissing and would wipe the mark set here.
void TInputOutput::ReadCaption(const QString& key)
{
    if (!ReadTypeText(key, FCaption)) {
        FCaption = QStringLiteral("ERROR");
        FRowMissing = true;
    }
}

// The leading blank lets the suffix be appended directly to a caption; units without Off_Update
// get an empty text.
QString TInputOutput::OnSuffixForUnit() const
{
    return FOwnerUnit && FOwnerUnit->Capabilities().Off_Update ? QStringLiteral(" On") : QString();
}

int TInputOutput::AddOutputRow(ILegacyListView& view, int freeImage, int inUseImage)
{
    const bool inUse = FOwnerUnit && FOwnerUnit->IsOutputInUse(GetIOName());
    return view.AddRow(this, FCaption, inUse ? inUseImage : freeImage);
}

int TInputOutput::AddOutputSelectionRow(ILegacyListView& view, int flags, int freeImage, int inUseImage)
{
    // Bit 1 decides about the row itself and bit 4 about its address column: 5 adds a row with
    // address, 1 a row without, and 4 alone adds nothing and gives -1. An unknown, negative
    // address leaves the column blank.
    if (!(flags & 1))
        return -1;
    const int row = AddOutputRow(view, freeImage, inUseImage);
    if (flags & 4)
        view.AddSubItem(row, GetAddress() < 0 ? QString() : QString::number(GetAddress()));
    return row;
}

QString TInputOutput::OnOffReportSuffix() const
{
    if (!FOwnerUnit || !FOwnerUnit->Capabilities().Off_Update)
        return {};
    // The name is taken from the update time when there is one, otherwise from the point. The test
    // looks for "ON" inside it: "DINON" gives " On", "DINOFF" gives " Off".
    QString stored;
    if (FUpdateTime)
        FUpdateTime->GetStoredName(GetIOType(), stored);
    else
        stored = GetStoredName(GetIOType());
    return stored.contains(QLatin1String("ON")) ? QStringLiteral(" On") : QStringLiteral(" Off");
}

// Throws when no sensitivity is attached, so callers must ask only points that have one.
bool TInputOutput::GetSensitivityValue(QString& value, QString& maximum, QString& minimum)
{
    if (FSensitivity)
        return FSensitivity->CheckValue(value, maximum, minimum);
    throw Exception(QStringLiteral("Application Error: GetSensitivityValue"));
}

bool TInputOutput::GetSetPointValue(QString&, QString&, QString&)
{
    // There is no value to hand out here, and the exception keeps the caller from going on with
    // three unset texts.
    throw Exception(QStringLiteral("Application Error: GetSetPointValue"));
}

bool TInputOutput::GetPulsedRateValue(QString&, QString&, QString&)
{
    throw Exception(QStringLiteral("Application Error: GetPulsedRateValue"));
}

int TInputOutput::AddOutputListItem(ILegacyListView&, int)
{
    return -1;
}

void TInputOutput::AddUpdateTimeListItem(ILegacyListView& view)
{
    if (FUpdateTime)
        FUpdateTime->AddListItem(view);
}

// Asks both objects to delete their records but keeps the objects themselves attached to the
// point.
void TInputOutput::DeleteRecords()
{
    if (FSensitivity)
        FSensitivity->DeleteRecord();
    if (FUpdateTime)
        FUpdateTime->DeleteRecord();
}

void TInputOutput::AddSensitivityListItem(ILegacyListView& view)
{
    if (FSensitivity)
        FSensitivity->AddListItem(view);
}

void TInputOutput::CopyToUnit(const QString& unitID)
{
    // The row is claimed only if the object exists, and the copy is made only if the claim
    // succeeds. Update time and sensitivity are claimed separately, so refusing one does not stop
    // the other.
    if (FUpdateTime && ClaimRowCopy(FUpdateTime->GetRowID()))
        FUpdateTime->CopyToUnit(unitID);
    if (FSensitivity && ClaimRowCopy(FSensitivity->GetRowID()))
        FSensitivity->CopyToUnit(unitID);
}

bool TInputOutput::ClaimRowCopy(const QString& rowID) const
{
    // A point without a list has nobody to ask and may always copy.
    return !FOwnerList || FOwnerList->ClaimRowCopy(rowID);
}

void TInputOutput::CopyFromUnit(const QString& unitID)
{
    if (FUpdateTime)
        FUpdateTime->CopyFromUnit(unitID);
    if (FSensitivity)
        FSensitivity->CopyFromUnit(unitID);
}

// Takes ownership; a sensitivity set earlier is destroyed, and a null pointer leaves the point
// without one.
void TInputOutput::SetSensitivity(std::unique_ptr<TSensitivity> sensitivity)
{
    FSensitivity = std::move(sensitivity);
}

// Having no sensitivity counts as success, so a point without one does not make a programming run
// fail. LoadSensitivity, Program and Load follow the same rule.
bool TInputOutput::ProgramSensitivity(ILegacyDriver* driver)
{
    return !FSensitivity || FSensitivity->Program(driver);
}

bool TInputOutput::LoadSensitivity(ILegacyDriver* driver)
{
    return !FSensitivity || FSensitivity->Load(driver);
}

QString TInputOutput::SensitivityReportText() const
{
    return FSensitivity ? FSensitivity->GetValue() : QStringLiteral("na");
}

// Copies the update time only, and only when both points have one; address, caption and
// sensitivity stay as they are.
void TInputOutput::AssignFrom(TInputOutput* other)
{
    if (other && FUpdateTime && other->FUpdateTime)
        FUpdateTime->Assign(*other->FUpdateTime);
}

bool TInputOutput::Program(ILegacyDriver* driver)
{
    return !FUpdateTime || FUpdateTime->Program(driver);
}

bool TInputOutput::Load(ILegacyDriver* driver)
{
    return !FUpdateTime || FUpdateTime->Load(driver);
}

TIOStageTexts TInputOutput::StageTexts() const
{
    return {};
}

void TInputOutput::AddToStaticReport(ILegacyStaticReport&) {}

void TInputOutput::CheckCompile() {}

void TInputOutput::GetUpdateTimeRowLook(QString& caption, int& image) const
{
    caption = QStringLiteral("ERROR");
    image = 0;
}

QString TInputOutput::UpdateTimeReportText() const
{
    return FUpdateTime ? FUpdateTime->ReportText() : QStringLiteral("na");
}

TIORegisterDescription TInputOutput::DescribeRegister() const
{
    TIORegisterDescription d;
    // The address, not FRegister, goes in as the register, and the block register is -1.
    d.Register = GetAddress();
    d.BlockRegister = -1;
    d.Name = FCaption;
    d.IOType = IOTypeByte(GetIOType());
    d.RegistersPerValue = 1;
    d.UpperWord = 0;
    // The cast is needed because this method is const while the owner field takes a pointer to a
    // changeable point.
    d.Owner = const_cast<TInputOutput*>(this);
    // Counted at this moment; later mapping changes do not reach a description already handed out.
    d.UsageCount = MappingCount();
    return d;
}

int TInputOutput::MappingCount() const
{
    return FOwnerUnit ? FOwnerUnit->GetOutputInUseCount(GetIOName()) : 0;
}

// ---- Points of either family ----------------------------------------------------------------

int InputOutputAddress(TObjectBasic* object)
{
    if (TInputOutput* io = TInputOutput::AsInputOutput(object))
        return io->GetAddress();
    // A pin has two sides, and its input side supplies the address here, as it does the name and
    // caption in the next two functions.
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(object))
        return pin->GetInput()->GetAddress();
    return -1;
}

QString InputOutputIOName(TObjectBasic* object)
{
    if (TInputOutput* io = TInputOutput::AsInputOutput(object))
        return io->GetIOName();
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(object))
        return pin->GetInput()->GetIOName();
    return {};
}

QString InputOutputCaption(TObjectBasic* object)
{
    if (TInputOutput* io = TInputOutput::AsInputOutput(object))
        return io->GetCaption();
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(object))
        return pin->GetInput()->GetCaption();
    return {};
}

TInputOutput* InputOutputOrDioInput(TObjectBasic* object)
{
    if (TInputOutput* io = TInputOutput::AsInputOutput(object))
        return io;
    if (TDigitalInputOutput* pin = TDigitalInputOutput::AsDigitalInputOutput(object))
        return pin->GetOutput();
    return nullptr;
}

bool AddInputRowOf(TObjectBasic* object, ILegacyListView& view)
{
    if (auto* input = dynamic_cast<TAnalogueInput*>(object)) {
        input->AddToListView(view);
    } else if (auto* digital = dynamic_cast<TDigitalInput*>(object)) {
        const TIOType type = digital->GetIOType();
        // The OFF types get no row but still lead to true, because the result says that the object
        // was recognised as an input, not that a row was added.
        if (type != TIOType::DINOFF && type != TIOType::MAINSOFF && type != TIOType::LOWVOLTSOFF)
            digital->AddToListView(view);
    } else if (auto* count = dynamic_cast<TPulsedInputCount*>(object)) {
        count->AddToListView(view, 0);
    } else if (auto* rate = dynamic_cast<TPulsedInputRate*>(object)) {
        rate->AddToListView(view, 0);
    } else if (auto* setpoint = dynamic_cast<TSetpoint*>(object)) {
        if (setpoint->GetIOType() != TIOType::SETPOINTOFF)
            setpoint->AddToListView(view, 0);
    } else {
        return false;
    }
    return true;
}

void AddInputListItemOf(TObjectBasic* object, ILegacyListView& view)
{
    // Stops at a recognised input, including an OFF type without a row, so the output kinds below
    // are tried only for other objects. An object of no kind listed here adds nothing.
    if (AddInputRowOf(object, view))
        return;
    if (auto* analogueOutput = dynamic_cast<TAnalogueOutput*>(object))
        analogueOutput->AddToListView(view);
    else if (auto* digitalOutput = dynamic_cast<TDigitalOutput*>(object))
        digitalOutput->AddToListView(view);
    else if (auto* pulsedOutput = dynamic_cast<TPulsedOutput*>(object))
        pulsedOutput->AddToListView(view, 0);
    else if (auto* pin = TDigitalInputOutput::AsDigitalInputOutput(object))
        pin->GetOutput()->AddToListView(view);
}
