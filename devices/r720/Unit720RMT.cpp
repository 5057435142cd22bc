// The 720R-MT unit: construction, I/O, details, mappings and the program
// sequence. The load sequence and input readings are in Unit720RMTLoad.cpp.
#include "devices/r720/Unit720RMT.h"

#include "devices/r720/Codes720RM.h"
#include "devices/r720/Details720RMT.h"
#include "devices/r720/R720Forms.h"
#include "devices/units/EditValuesDialog.h"
#include "devices/units/Rounding.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <cmath>

using namespace R720;

// ---- Image key ------------------------------------------------------------------------------------------

quint16 T720RMImageKey::GetAddressWord() const
{
    return FUnit.GetAddressWord();
}

QString T720RMImageKey::GetTypeSection() const
{
    return FUnit.GetModelCode();
}

QString T720RMImageKey::GetProjectFolder() const
{
    // A unit without a project gives an empty folder.
    const TProject* project = FUnit.GetProject();
    return project ? project->GetFolder() : QString();
}

// ---- Construction ------------------------------------------------------------------------------------------

const std::array<int, 14> TUnit720RMT::InputRegisters = {0, 1, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// The key is bound to a unit still under construction. Its getters ask the unit when called, and
// the image that uses them is made later, in Create.
TUnit720RMT::TUnit720RMT() : FImageKey(*this)
{
    TUnitTypeCapabilities& c = MutableCapabilities();
    // The counts have to match the points of CreateInputOutputs: four analogue inputs, two digital
    // inputs, four pulse points (a low and a high word for two inputs) and four set points, 14 in
    // all, as many as InputRegisters lists.
    c.Num_Ain = 4;
    c.AinDebounce = false;
    c.Num_Din = 2;
    c.DinDebounce = false;
    c.Num_Pin = 4;
    c.Pin_Sensitivities = true;
    c.NumbSetPoints = 4;
    c.Num_OPChannels = 256;
    c.Numb_Addr = 1;
    SetExpectedModel(QStringLiteral("T720R-MT"));
    TUnitCommands& commands = MutableCommands();
    commands.FirmwareVersion = true;
    commands.ReadInputs = true;
    commands.UnitSummary = true;
    commands.MappingSummary = true;
    commands.ToneReversals = false;
    commands.Frequency = false;
    commands.TxPower = false;
    commands.AinCalibration = false;
    commands.Copy = false;
}

TUnit720RMT::~TUnit720RMT()
{
    // The details were built on the image, so they are dropped before the image is destroyed.
    GetUnitDetails().Clear();
    FBlockMaps.reset();
}

void TUnit720RMT::Create(const TUnitCreateParams& params)
{
    // The base class comes first, because the image below needs the address word it sets up. Until
    // this method has run FBlockMaps is null, which is why many methods here test it.
    TUnit720RM::Create(params);
    // The image is keyed by the unit's address word, known from here on;
    // the unit list has it load its record once every unit is there.
    FBlockMaps = std::make_unique<TBlockMaps720RMT>(*this, FImageKey, true);
    // Dereferences the image, so it cannot move above the line that creates it.
    CreateDetails();
}

void TUnit720RMT::CreateDetails()
{
    TBlockMaps720RMT& image = *FBlockMaps;
    TUnitDetails& details = GetUnitDetails();
    using P = TBlockMaps720RMT;
    // Gives the detail its unit before ownership passes to the details list; after the move the
    // local pointer is empty.
    const auto add = [&details, this](std::unique_ptr<TUnitDetail> detail) {
        detail->SetUnit(this);
        details.Add(std::move(detail));
    };
    // Debounce is built from the sample period and the change count together. The period is the
    // same image value that the sample period detail below uses, so a change to one concerns the
    // other.
    add(std::make_unique<TUnitDetailDebounce720RMT>(QStringLiteral("Thermocouple Debounce"), image,
                                                    P::ThermocoupleSample, P::ThermocoupleCount));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Thermocouple Sample Period"), image,
                                                P::ThermocoupleSample, true));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Thermocouple Warm Up Time"), image,
                                                P::ThermocoupleWarmUp, false));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Unit Temp Sample Period"), image, P::UnitTempSample,
                                                true));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Unit Temp Warm Up Time"), image, P::UnitTempWarmUp,
                                                false));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Battery Sample Period"), image, P::SupplySample, true));
    add(std::make_unique<TUnitDetailDebounce720RMT>(QStringLiteral("Ain1 Debounce"), image, P::Ain1Sample,
                                                    P::Ain1Count));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Ain1 Sample Period"), image, P::Ain1Sample, true));
    add(std::make_unique<TUnitDetailTime720RMT>(QStringLiteral("Ain1 Warm Up Time"), image, P::Ain1WarmUp, false));
    // The last argument is the digital input's number, the same numbering ProgramUnitStep uses
    // when it asks the image for the debounce.
    add(std::make_unique<TUnitDetailDebounceTime720RMT>(QStringLiteral("Din1 Debounce"), image, 1));
    add(std::make_unique<TUnitDetailDebounceTime720RMT>(QStringLiteral("Din2 Debounce"), image, 2));
}

std::unique_ptr<ILegacyIOList> TUnit720RMT::CreateInputOutputs(bool newUnit)
{
    auto list = std::make_unique<T720RMIOList>(*this);
    // The helpers below capture this plain pointer; it stays valid because the list lives until it
    // is returned.
    T720RMIOList* l = list.get();
    const auto point = [l, newUnit](auto created, const char* caption, int address) {
        l->AddPoint(std::move(created), newUnit, QString::fromLatin1(caption), address);
    };
    const auto count = [l, newUnit](auto created, const char* caption, int address, bool highWord) {
        l->AddPulseCount(std::move(created), newUnit, QString::fromLatin1(caption), address, highWord);
    };
    // A set point also carries a script index, which is why it cannot go through the point helper.
    const auto setPoint = [l, newUnit](auto created, const char* caption, int address, quint8 scriptIndex) {
        l->AddSetPoint(std::move(created), newUnit, QString::fromLatin1(caption), address, scriptIndex);
    };
    // Number, then the input register as the point's address.
    point(std::make_unique<TInputCurrentLoopRMT>(l, TIOType::AIN, 9), "Analogue Input", 8);
    point(std::make_unique<TInputBatteryVoltageRMT>(l, TIOType::AIN, 12), "Battery Voltage", 11);
    point(std::make_unique<TInputThermocoupleRMT>(l, TIOType::AIN, 10), "Thermocouple", 9);
    point(std::make_unique<TInputUnitTemperatureRMT>(l, TIOType::AIN, 11), "Temperature", 10);
    point(std::make_unique<TDigitalInputRMT>(l, TIOType::DIN, 1), "Digital Input 1", 0);
    point(std::make_unique<TDigitalInputRMT>(l, TIOType::DIN, 2), "Digital Input 2", 1);
    // The high word of a pulse count lies one address below its low word: input 1 has low at 5 and
    // high at 4, input 2 has low at 7 and high at 6. GetPulseInput looks for the low words at 5
    // and 7.
    count(std::make_unique<TPulsedInputCountLow16RMT>(l, 5), "Pulse Input 1", 5, false);
    count(std::make_unique<TPulsedInputCountHigh16RMT>(l, 6), "Pulse Input 1 High", 4, true);
    count(std::make_unique<TPulsedInputCountLow16RMT>(l, 7), "Pulse Input 2", 7, false);
    count(std::make_unique<TPulsedInputCountHigh16RMT>(l, 8), "Pulse Input 2 High", 6, true);
    setPoint(std::make_unique<TSetPointCurrentLoopRotarySwitchRMT>(l, TIOType::SETPOINT, 14), "Analogue Setpoint", 12,
             2);
    setPoint(std::make_unique<TSetPointThermocoupleRotarySwitchRMT>(l, TIOType::SETPOINT, 16), "Thermocouple Setpoint",
             13, 2);
    setPoint(std::make_unique<TSetPointUnitTempRMT>(l, TIOType::SETPOINT, 17), "Temperature Setpoint", 14, 1);
    setPoint(std::make_unique<TSetPointBatteryLowRMT>(l, TIOType::SETPOINT, 18), "Battery Setpoint", 15, 1);
    return list;
}

T720RMIOList* TUnit720RMT::GetIOList() const
{
    // Gives null both without a list and for a list of another class.
    return dynamic_cast<T720RMIOList*>(GetInputOutputs());
}

// Finds a point by address and then checks its class, so a wrong address gives null instead of a
// pointer of the wrong type. The addresses in the getters below must follow any change in
// CreateInputOutputs.
template <class T> T* TUnit720RMT::Point(int address) const
{
    const T720RMIOList* list = GetIOList();
    return list ? dynamic_cast<T*>(list->FindByAddress(address)) : nullptr;
}

TInputCurrentLoopRMT* TUnit720RMT::GetAnalogueInput() const
{
    return Point<TInputCurrentLoopRMT>(8);
}

TInputBatteryVoltageRMT* TUnit720RMT::GetBatteryInput() const
{
    return Point<TInputBatteryVoltageRMT>(11);
}

TInputThermocoupleRMT* TUnit720RMT::GetThermocoupleInput() const
{
    return Point<TInputThermocoupleRMT>(9);
}

TInputUnitTemperatureRMT* TUnit720RMT::GetUnitTemperatureInput() const
{
    return Point<TInputUnitTemperatureRMT>(10);
}

TPulsedInputCountLow16RMT* TUnit720RMT::GetPulseInput(int n) const
{
    // Any n other than 1 selects pulse input 2. The result is the low-word point, which also
    // carries the sensitivity written when programming.
    return Point<TPulsedInputCountLow16RMT>(n == 1 ? 5 : 7);
}

TSetPointUnitTempRMT* TUnit720RMT::GetUnitTempSetPoint() const
{
    return Point<TSetPointUnitTempRMT>(14);
}

TSetPointBatteryLowRMT* TUnit720RMT::GetBatterySetPoint() const
{
    return Point<TSetPointBatteryLowRMT>(15);
}

// ---- Overrides -----------------------------------------------------------------------------------------------

void TUnit720RMT::CollectAddressKeyedImages(QList<TUserConfig*>& images) const
{
    TUnit720RM::CollectAddressKeyedImages(images);
    // The image stays owned by the unit; the list receives a plain pointer that is valid as long
    // as the unit is.
    if (FBlockMaps)
        images.append(FBlockMaps.get());
}

void TUnit720RMT::LoadUserConfigs()
{
    if (FBlockMaps)
        FBlockMaps->LoadFromFile();
}

void TUnit720RMT::MarkMappedOutputs()
{
    TUnit720RM::MarkMappedOutputs();
    // The block mappings counted their registers as the image was read; the
    // single-register ones count the output they write now that every unit
    // they may name is there.
    if (FBlockMaps)
        FBlockMaps->ClaimAllDestinationRefs();
}

void TUnit720RMT::LoadMappings()
{
    if (FBlockMaps)
        FBlockMaps->StoreAllEntries();
}

void TUnit720RMT::ResolveMappingRefs()
{
    if (FBlockMaps)
        FBlockMaps->UpdateAllEntryRefs();
}

void TUnit720RMT::ReplaceMappingUnit(TUnit* oldUnit, const QString& oldReference, const QString& newReference)
{
    TUnit720RM::ReplaceMappingUnit(oldUnit, oldReference, newReference);
    // References come in two kinds. A unit ID is compared entry by entry below, while any other
    // text is left to the image's own renaming, which also saves.
    if (!FBlockMaps || !IsUnitIDRef(oldReference)) {
        RenameMappingDestinations(oldReference, newReference);
        return;
    }
    bool renamed = false;
    for (int i = 0; i < FBlockMaps->GetCount(); ++i) {
        TBlockMapEntry720RMT* entry = FBlockMaps->Entry(i);
        // One index covers both kinds of reference: values below the repeater count are repeaters,
        // and DestinationRef is the destination. With two repeaters the indexes 0, 1 and
        // DestinationRef are compared, and the unused slots between them are skipped.
        for (int r = 0; r <= TBlockMapEntry720RMT::DestinationRef; ++r)
            if ((r == TBlockMapEntry720RMT::DestinationRef || r < entry->GetRepeaterCount()) &&
                entry->GetRepeaterRef(r) == oldReference) {
                entry->SetRepeaterRef(r, newReference);
                renamed = true;
            }
    }
    // Without a match the image is neither marked nor written.
    if (!renamed)
        return;
    FBlockMaps->SetModified(true);
    FBlockMaps->SaveToFile();
}

namespace {

// A unit counts as named when it is the destination or one of the repeaters on the way.
// HasMappingsTo and DeleteMappingsTo share this test, so what the first reports is what the second
// removes from the image.
bool EntryNamesUnit(const TBlockMapEntry720RMT& entry, const QString& id)
{
    return entry.GetDestinationRef() == id || entry.GetRepeaterRefs().contains(id);
}

} // namespace

bool TUnit720RMT::HasMappingsTo(TUnit* unit) const
{
    if (TUnit720RM::HasMappingsTo(unit))
        return true;
    // The image is not searched for the unit itself, and DeleteMappingsTo makes the same
    // exception.
    if (!FBlockMaps || !unit || unit == this)
        return false;
    for (int i = 0; i < FBlockMaps->GetCount(); ++i)
        if (EntryNamesUnit(*FBlockMaps->Entry(i), unit->GetUnitID()))
            return true;
    return false;
}

void TUnit720RMT::DeleteMappingsTo(TUnit* unit)
{
    TUnit720RM::DeleteMappingsTo(unit);
    if (!FBlockMaps || !unit || unit == this)
        return;
    bool deleted = false;
    // Runs from the end because a deletion moves the later entries down: after deleting entry 2
    // the former entry 3 would take its place and a forward loop would skip it.
    for (int i = FBlockMaps->GetCount() - 1; i >= 0; --i)
        if (EntryNamesUnit(*FBlockMaps->Entry(i), unit->GetUnitID())) {
            FBlockMaps->DeleteEntryObject(FBlockMaps->Entry(i));
            deleted = true;
        }
    // Nothing was removed from the image, so the file is left alone.
    if (!deleted)
        return;
    FBlockMaps->SetModified(true);
    // The deletion of the unit goes on; its command fails all the same.
    try {
        FBlockMaps->SaveToFile();
    } catch (const Exception& e) {
        NoteProjectWriteFailure(e.Message());
    }
}

void TUnit720RMT::RenameMappingDestinations(const QString& oldText, const QString& newText)
{
    if (!FBlockMaps)
        return;
    // The image does not report here whether a reference changed, so it is marked and saved either
    // way. A failed write raises to the caller, unlike in the two deletion methods.
    FBlockMaps->RenameDestinationRefs(this, oldText, newText);
    FBlockMaps->SetModified(true);
    FBlockMaps->SaveToFile();
}

void TUnit720RMT::DeleteRecords()
{
    if (FBlockMaps) {
        // The entries go first and both flags are set before the save, so the save works on the
        // emptied, erased image.
        FBlockMaps->DiscardAllEntries();
        FBlockMaps->SetErased(true);
        FBlockMaps->SetModified(true);
        // The unit's other records go all the same; the command fails.
        try {
            FBlockMaps->SaveToFile();
        } catch (const Exception& e) {
            NoteProjectWriteFailure(e.Message());
        }
    }
    // Reached after a failed image write as well, since the exception is caught and noted above.
    TUnit720RM::DeleteRecords();
}

bool TUnit720RMT::HasMappings() const
{
    // Counts the entries of the image; before Create there is no image and so no mapping.
    return FBlockMaps && FBlockMaps->GetCount() > 0;
}

TMapping* TUnit720RMT::ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                             const QString& destinationIO, const QString& destinationRef,
                                             bool /*invert*/)
{
    if (!FBlockMaps)
        return nullptr;
    // The source as the image names it: an address ("#" and a number) is
    // the name of the unit's I/O there.
    QString source = ToUnitIONumbering(sourceIOName, oneBased);
    TUnitClassIO io;
    // When no I/O has that address the source keeps its "#" form.
    if (const IUnitClassIOList* list = IOList();
        list && IsHashRef(source) && list->FindIOByAddress(HashRefToAddress(source), true, io))
        source = io.Name;
    QStringList path;
    // The path ends at the first empty slot: with a repeater, a none reference and another
    // repeater, just the first one is kept.
    for (const QString& repeater : repeaters) {
        if (IsNoneUnitRef(repeater))
            break;
        path.append(repeater);
    }
    // The destination I/O stays as the destination names it, as the
    // block-mapping dialog keeps it: the compile has the destination unit
    // resolve it (an N8 unit's legacy register, a gateway's channel).
    FBlockMaps->AddSingleMapping(source, path, destinationRef, destinationRef, destinationIO);
    FBlockMaps->SetModified(true);
    // Saved at once, so an added mapping does not wait for a later save. A write failure raises to
    // the caller.
    FBlockMaps->SaveToFile();
    // The mapping is kept as an entry of the image, so there is no TMapping object to hand back.
    return nullptr;
}

bool TUnit720RMT::HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                                   const QStringList& repeaterPath) const
{
    QStringList repeaters;
    for (const QString& repeater : repeaterPath) {
        // As when a mapping is added, the path stops at the first unused slot, here an empty text
        // or "-1".
        if (repeater.isEmpty() || repeater == QLatin1String("-1"))
            break;
        repeaters.append(repeater);
    }
    // The searches return an index with a negative value for not found, so entry 0 counts as a
    // hit. The destination is first brought to the numbering the unit uses.
    return FBlockMaps &&
           FBlockMaps->FindByDestinationIO(destinationRef, repeaters, ToUnitIONumbering(destinationIO, oneBased)) >= 0;
}

bool TUnit720RMT::HasMappingOnRoute(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                                    const QStringList& repeaters) const
{
    // Unlike HasMappingOnPath this passes the repeaters on as they are, without cutting the list
    // at an unused slot.
    return FBlockMaps &&
           FBlockMaps->FindByRoute(destinationRef, ToUnitIONumbering(destinationIO, oneBased), repeaters) >= 0;
}

bool TUnit720RMT::FindMappingByName(const QString& name) const
{
    return FBlockMaps && FBlockMaps->FindByName(name) >= 0;
}

void TUnit720RMT::ClearBlockMaps()
{
    // Discards the entries without marking or saving the image, in contrast to DeleteRecords.
    if (FBlockMaps)
        FBlockMaps->DiscardAllEntries();
}

void TUnit720RMT::FillMappingReport(IMappingBlockReport& report, bool withRepeaters) const
{
    if (FBlockMaps)
        FBlockMaps->FillMappingReport(report, withRepeaters);
}

void TUnit720RMT::PrintMappingReport()
{
    // The report window comes from the forms seam. A missing factory, a null report and a failed
    // Prepare all raise the same exception.
    const auto& create = R720FormsSeam().Get().CreateMappingReport;
    const std::unique_ptr<I720RMTMappingReport> report = create ? create() : nullptr;
    if (!report || !report->Prepare())
        throw Exception(QStringLiteral("Report template not found"));
    const TProject* project = GetProject();
    report->SetProjectAndUnit(project ? project->GetProjectName() : QString(), GetUnitName());
    // Prepare has succeeded by now, so the report can say whether repeaters are wanted. The image
    // must exist at this point, as it is used without a test.
    FBlockMaps->FillMappingReport(*report, report->WithRepeaters());
    report->Show();
}

bool TUnit720RMT::EditUnitDetail(TUnitDetail* detail)
{
    // The base class carries out the edit. The details work on the image, so an accepted edit is
    // followed by a save, while a refused one leaves the file alone.
    if (!TUnit720RM::EditUnitDetail(detail))
        return false;
    FBlockMaps->SetModified(true);
    FBlockMaps->SaveToFile();
    return true;
}

bool TUnit720RMT::LogOn()
{
    // The steps are chained, so firmware and addresses are read only from a unit that identified
    // itself as the expected model.
    return IdentifyUnit(GetExpectedModel()) && ReadFirmwareVersion() && ReadAddressRegisters();
}

bool TUnit720RMT::ReadFirmwareVersion()
{
    // Kept to compare with the new reply: a version text that cannot be parsed is reported when it
    // differs from the last one, not again at each log-on to the same unit.
    const QString old = GetVersionReply();
    StepText(QStringLiteral("Loading Firmware version"));
    QString text;
    const bool read = ReadVersionText(text);
    if (read) {
        SetVersionReply(text.trimmed());
        if (!ParseFirmwareVersion() && GetVersionReply() != old)
            ShowError(QStringLiteral("Error processing firmware version text"));
    } else {
        // The old version is dropped, so that it is not taken for that of the unit now connected.
        SetVersionReply(QString());
        ShowError(QStringLiteral("Error loading firmware version"));
    }
    // Firmware read, no broadcast type, no broadcast by firmware, a
    // secondary address register.
    FFirmwareVersionRead = true;
    // These settings are made after a failed read too; the return value is what tells the caller
    // about the failure. A text that was read but could not be parsed still counts as read.
    MutableConnectedUnit().BroadcastSupported = false;
    MutableConnectedUnit().SecondarySupported = true;
    SetHasSecondaryAddressRegister(true);
    return read;
}

bool TUnit720RMT::ReadAddressRegisters()
{
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    int systemAddress = 0;
    int unitAddress = 0;
    int secondary = 0;
    // Reads into locals first, so a failure in any of the three leaves the connected unit's
    // details unchanged.
    if (!ReadWordRegister(RegSystemAddress, systemAddress) || !ReadByteRegister(RegUnitAddress, unitAddress) ||
        !ReadByteStep(RegSecondaryAddress, secondary, QStringLiteral("Error Loading Secondary Address"),
                      QStringLiteral("Secondary Address")))
        return false;
    connected.SystemAddress = systemAddress;
    connected.UnitAddress = unitAddress;
    bool result = true;
    // The register holds 255 for no secondary address, which the program keeps as -1.
    // WriteAddresses turns it back.
    if (secondary == 255) {
        secondary = -1;
    } else if (secondary > GetMaxSecondaryAddress()) {
        // The user may go on with an out-of-range value, but it is not kept: both answers store
        // -1, and anything except OK makes the log-on fail.
        result = MessageDlg(QStringLiteral("Invalid Secondary address encounted\r\nCotinue?"), TMsgDlgType::mtError,
                            mbOKCancel) == mrOk;
        secondary = -1;
    }
    connected.SecondaryAddress = secondary;
    return result;
}

bool TUnit720RMT::WriteAddresses(int systemAddress, int unitAddress, int secondaryAddress)
{
    // The configuration is marked not valid before the first address is written, so an interrupted
    // change does not leave half-written addresses under a valid mark.
    if (!SetConfigurationValid(false, false))
        return false;
    if (!WriteWordRegister(RegSystemAddress, quint16(systemAddress)) ||
        !WriteByteRegister(RegUnitAddress, quint8(unitAddress)) ||
        !WriteByteRegister(RegSecondaryAddress, quint8(secondaryAddress < 0 ? 255 : secondaryAddress)))
        return false;
    // While programming, the mark stays off here because ProgramUnitStep sets it after its last
    // write. For an address change alone it is restored at once.
    return IsProgramming() || SetConfigurationValid(true, true);
}

// ---- Program sequence --------------------------------------------------------------------------------------

bool TUnit720RMT::ProgramUnit()
{
    SetReadSpace(QStringLiteral("RE"));
    TFlagGuard programming(ProgrammingFlag());
    TProgress& progress = TheProgress();
    progress.SetMainText(QStringLiteral("Program Unit"));
    StepText(QStringLiteral("Compiling configuration"));
    // Compiled before the unit is contacted, so a configuration that does not compile leaves the
    // unit untouched. The resulting tables stay in FConfiguration, where ProgramUnitStep picks
    // them up.
    if (!FConfiguration.Compile(*FBlockMaps))
        return false;
    // The count covers a unit with a valid configuration. A rotary set point mapping and
    // thermocouple type 5 add one step each, so both together give 45; ProgramUnitStep adds 7 more
    // for a unit without a valid configuration.
    int steps = 43;
    if (FBlockMaps->HasRotarySetPointMapping())
        ++steps;
    if (FBlockMaps->GetThermocoupleType() == 5)
        ++steps;
    if (!RunOperation(true, steps, [this] { return ProgramUnitStep(); }))
        return false;
    ShortBeep();
    return true;
}

bool TUnit720RMT::DisableTransmissions()
{
    // The text is set when a progress window is up, so the method can also run without one.
    if (TheProgress().IsShowing())
        TheProgress().SetSubText(QStringLiteral("Disabling Transmissions"));
    if (WriteCommand(QStringLiteral("O8\r"), QString()))
        return true;
    ShowError(QStringLiteral("Error disabling Transmissions"));
    return false;
}

bool TUnit720RMT::CopyFactoryCalibration()
{
    // Copies six words, registers 18 to 28, to the registers 62 higher: 18 goes to 80 and 28 to
    // 90. Each word is written right after it is read, so a failure leaves the earlier ones
    // copied.
    for (int reg = 18; reg <= 28; reg += 2) {
        int word = 0;
        if (!ReadWordRegister(reg, word) || !WriteWordRegister(reg + 62, quint16(word)))
            return false;
        // One step a word, which uses six of the seven steps ProgramUnitStep adds for this path.
        TheProgress().StepIt();
    }
    return true;
}

bool TUnit720RMT::ProgramUnitStep()
{
    try {
        if (!ReadConnectedUnitDetails(false, false))
            return false;
        bool valid = false;
        if (!ReadConfigurationValid(valid))
            return false;
        // A valid configuration means the calibration in use is kept. Otherwise the factory values
        // are copied over it, after the addresses are written and the transmissions are off.
        if (valid) {
            if (!ProgramUnitAddresses() || !DisableTransmissions())
                return false;
        } else {
            TheProgress().SetStepCount(TheProgress().StepCount() + 7);
            StepText(QStringLiteral("Copying factory calibration"));
            if (!ProgramUnitAddresses() || !DisableTransmissions())
                return false;
            if (!CopyFactoryCalibration()) {
                ShowError(QStringLiteral("Error copying factory calibrations"));
                return false;
            }
        }
        const TBlockMaps720RMT& image = *FBlockMaps;
        // The three short helpers turn the plain texts into strings and return the success of the
        // step, so the writes can be chained in one condition below. The error text comes before
        // the step text.
        const auto byte = [this](int reg, quint8 value, const char* error, const char* step) {
            return WriteByteStep(reg, value, QString::fromLatin1(error), QString::fromLatin1(step));
        };
        const auto word = [this](int reg, quint16 value, const char* error, const char* step) {
            return WriteWordStep(reg, value, QString::fromLatin1(error), QString::fromLatin1(step));
        };
        const auto sensitivity = [](const TInputOutput* input) { return SensitivityWordOf(input); };
        // A missing pulse input gives sensitivity 0 and the programming goes on, whereas a missing
        // set point below makes its step fail.
        const auto pulse = [this](int n) {
            const TPulsedInputCountLow16RMT* input = GetPulseInput(n);
            return input ? input->SensitivityWord() : quint16(0);
        };
        const auto setPoint = [this](TSetPointScripted* point, const char* error, const char* step) {
            return RunStep(QString::fromLatin1(step), QString::fromLatin1(error),
                           [point] { return point && point->Program(nullptr); });
        };
        using P = TBlockMaps720RMT;
        // The writes run in the order listed and the first failure skips the rest. Registers
        // appear in decimal and in hexadecimal: 0x69 is 105 and 0x73 is 115, which fall among
        // their decimal neighbours. The change counts for unit temperature and supply are fixed at
        // 0, as these two have no debounce detail.
        if (!byte(RegSetPointInversion, 252, "Error setting setpoint inversion", "Set point inversion") ||
            !byte(RegThermocoupleType, image.GetSettingsByte(), "Error setting thermocouple type",
                  "Thermocouple Type") ||
            !word(96, sensitivity(GetAnalogueInput()), "Error setting analogue sensitivty", "Sensitivty: analogue") ||
            !word(103, sensitivity(GetThermocoupleInput()), "Error setting thermocouple sensitivty",
                  "Sensitivty: thermocouple") ||
            !word(110, sensitivity(GetUnitTemperatureInput()), "Error setting unit temperature sensitivty",
                  "Sensitivty: unit temperature") ||
            !word(0x73, sensitivity(GetBatteryInput()), "Error setting battery sensitivty", "Sensitivty: battery") ||
            !word(118, pulse(1), "Error setting pulsed input 1 sensitivity", "Sensitivity: Pin1") ||
            !word(120, pulse(2), "Error setting pulsed input 2 sensitivity", "Sensitivity: Pin2") ||
            !setPoint(GetUnitTempSetPoint(), "Error setting Unit Temp set points", "Set Point: Unit Temp") ||
            !setPoint(GetBatterySetPoint(), "Error setting Battery set points", "Set Point: Battery") ||
            !byte(126, image.GetDinDebounce(1), "Error setting Din1 debounce", "Debounce: Din1") ||
            !byte(127, image.GetDinDebounce(2), "Error setting Din2 debounce", "Debounce: Din2") ||
            !word(92, image.GetPeriod(P::Ain1Sample), "Error setting Ain1 sample rate", "Sample Rate: Ain1") ||
            !word(99, image.GetPeriod(P::ThermocoupleSample), "Error setting Thermo-couple sample rate",
                  "Sample Rate: Thermo-couple") ||
            !word(106, image.GetPeriod(P::UnitTempSample), "Error setting Unit Temperature sample rate",
                  "Sample Rate: Unit Temperature") ||
            !word(113, image.GetPeriod(P::SupplySample), "Error setting Supply sample rate",
                  "Sample Rate: Battery/Supply") ||
            !word(101, image.GetPeriod(P::ThermocoupleWarmUp), "Error setting Thermo-couple warm up period",
                  "Warm up Period: Thermo-couple") ||
            !word(108, image.GetPeriod(P::UnitTempWarmUp), "Error setting Unit Temperature warm up period",
                  "Warm up Period: Unit Temperature") ||
            !word(94, image.GetPeriod(P::Ain1WarmUp), "Error setting Ain1 warm up period", "Warm up Period: Ain1") ||
            !byte(98, image.GetChangeCount(P::Ain1Count), "Error setting Ain1 change count", "Change Count: Ain1") ||
            !byte(0x69, image.GetChangeCount(P::ThermocoupleCount), "Error setting Thermo-couple change count",
                  "Change Count: Thermo-couple") ||
            !byte(112, 0, "Error setting Unit Temperature change count", "Change Count: Unit Temperature") ||
            !byte(117, 0, "Error setting supply change count", "Change Count: Battery/Supply") ||
            !word(122, quint16(image.GetPostLinOffsetRaw()), "Error setting Post-linearisation offset",
                  "Post-linearisation: offset") ||
            !word(124, image.GetPostLinSlopeRaw(), "Error setting Post-linearisation slope",
                  "Post-linearisation: slope"))
            return false;
        // Tables 0 and 1 are the analogue pair, 2 and 3 the thermocouple pair, the same order the
        // table editors use.
        for (int table = 0; table < 4; ++table) {
            const QList<quint16> words = image.GetRotaryTable(table);
            if (!RunStep(QStringLiteral("Rotary switch table"), QStringLiteral("Error programming Rotary Switch Table"),
                         [this, table, &words] {
                             // The four tables are interleaved: words of the same index lie next
                             // to each other, 2 registers apart, and the next index follows 8
                             // registers on. Word 2 of table 1 goes to RegRotaryTables + 2 + 16.
                             for (int i = 0; i < words.size(); ++i)
                                 if (!WriteWordRegister(RegRotaryTables + 2 * table + 8 * i, words.at(i)))
                                     return false;
                             return true;
                         }))
                return false;
        }
        // Only type 5 takes its cold junction and linearisation tables from the image; for the
        // other types these registers are not written. ProgramUnit makes the same test when
        // counting steps, so the two must agree.
        if (image.GetThermocoupleType() == 5) {
            if (!WriteWordArrayStep(184, image.GetColdJunctionTable(),
                                    QStringLiteral("Error programming cold junction table"),
                                    QStringLiteral("Cold Junction Table")) ||
                !WriteWordArrayStep(210, image.GetLinearisationTable(1),
                                    QStringLiteral("Error programming linearisation table"),
                                    QStringLiteral("Linearisation Table")) ||
                !WriteWordArrayStep(312, image.GetLinearisationTable(2),
                                    QStringLiteral("Error programming linearisation table"),
                                    QStringLiteral("Linearisation Table")))
                return false;
        }
        // These tables are the result of the Compile call in ProgramUnit, so this step must not
        // run without it.
        const T720RMTTables& tables = FConfiguration.Tables;
        if (!word(RegMappingsPointer, quint16(tables.MappingsPointer), "Error programming mapping location",
                  "Start of mappings") ||
            !word(RegScriptsPointer, quint16(tables.ScriptsPointer), "Error programming script location",
                  "Start of scripts"))
            return false;
        // An empty table is skipped, while the mapping and script pointers above are written in
        // any case.
        if (!tables.Chains.isEmpty() &&
            !WriteByteArrayStep(tables.ChainsPointer, tables.Chains, QStringLiteral("Error programming chains"),
                                QStringLiteral("Chains")))
            return false;
        if (!tables.Mappings.isEmpty() &&
            !WriteByteArrayStep(tables.MappingsPointer, tables.Mappings, QStringLiteral("Error programming mappings"),
                                QStringLiteral("Mappings")))
            return false;
        if (!tables.Scripts.isEmpty() &&
            !WriteByteArrayStep(tables.ScriptsPointer, tables.Scripts, QStringLiteral("Error programming scripts"),
                                QStringLiteral("Scripts")))
            return false;
        // Timers have a fixed place. Chains, mappings and scripts go where the compiled pointers
        // say.
        if (!tables.Timers.isEmpty() &&
            !WriteWordArrayStep(RegTimers, tables.Timers, QStringLiteral("Error programming timers"),
                                QStringLiteral("Timers")))
            return false;
        if (!WriteEncryption())
            return false;
        // The valid mark is the last write, so any failure or cancellation before this point ends
        // without setting it.
        return SetConfigurationValid(true, false);
    } catch (const ECancelProgress&) {
        // Cancelling is the user's own choice and ends without a message. This handler stands
        // before the general one, which would show an error.
        return false;
    } catch (const Exception&) {
        ShowError(QStringLiteral("Error programing unit"));
        return false;
    }
}

// ---- Table editors -------------------------------------------------------------------------------------------

void TUnit720RMT::CopyRotaryTablesToFrame(bool analogue, QList<quint16>& low, QList<quint16>& high) const
{
    // The flag picks a pair of image tables: 0 and 1 for analogue, 2 and 3 for thermocouple, low
    // before high. CopyRotaryTablesFromFrame has to use the same pairs, or an edit would land in
    // the wrong table.
    low = FBlockMaps->GetRotaryTable(analogue ? 0 : 2);
    high = FBlockMaps->GetRotaryTable(analogue ? 1 : 3);
}

int TUnit720RMT::ShowAnalogueRotaryDialog()
{
    const auto& edit = R720FormsSeam().Get().EditRotaryTables;
    // True stands for the analogue pair, as in the copy methods. Without an installed editor the
    // answer is Cancel.
    return edit ? edit(*this, true) : mrCancel;
}

int TUnit720RMT::ShowThermocoupleRotaryDialog()
{
    const auto& edit = R720FormsSeam().Get().EditRotaryTables;
    return edit ? edit(*this, false) : mrCancel;
}

void TUnit720RMT::CopyRotaryTablesFromFrame(bool analogue, const QList<quint16>& low, const QList<quint16>& high)
{
    // Puts the tables into the image without marking or saving it here.
    FBlockMaps->SetRotaryTable(analogue ? 0 : 2, low);
    FBlockMaps->SetRotaryTable(analogue ? 1 : 3, high);
}

bool TUnit720RMT::EditPostLinearisation()
{
    IEditValuesDialog* dialog = EditValuesDialog();
    if (!dialog)
        return false;
    TBlockMaps720RMT& image = *FBlockMaps;
    // A non-zero format is edited as offset and slope (mode 1), zero as a low and a high
    // temperature (mode 2). The mode stays set while the dialog runs and goes back to 0
    // afterwards.
    FPostLinEditMode = image.GetPostLinFormat() != 0 ? 1 : 2;
    TEditValuesRequest request;
    request.Caption = QStringLiteral("Post-linearisation");
    request.Label = QStringLiteral("Unit");
    // Declared outside the validation functions, which fill them by reference; the code after the
    // dialog stores what the last accepted validation left here.
    double slope = 0;
    double rawOffset = 0;
    if (FPostLinEditMode == 1) {
        request.Name1 = QStringLiteral("Offset");
        request.Range1 = QStringLiteral("(-32767 to 32768)");
        request.Value1 = QString::number(image.GetPostLinOffset());
        request.Name2 = QStringLiteral("Slope");
        request.Range2 = QStringLiteral("(0 to ") + FloatToGeneralText(MaxFixed4_12) + QLatin1Char(')');
        request.Value2 = FloatToGeneralText(image.GetPostLinSlope());
        // Holds references to locals of this method, so the dialog must not keep the request after
        // Run returns.
        request.Validate = [&](const QString& offsetText, const QString& slopeText) {
            qint32 offset = 0;
            if (!TryTextToInt(offsetText.trimmed(), offset)) {
                ShowError(QStringLiteral("Invalid postlinearization offset value"));
                return false;
            }
            // Both limits are accepted: -32767 and 32768 pass, -32768 does not.
            if (offset < -32767 || offset > 32768) {
                ShowError(QStringLiteral("Postlinearization offset value is outside valid range"));
                return false;
            }
            // Parses straight into the outer slope, so a rejected entry may overwrite it. That
            // does no harm, since it is stored only after the dialog ends with OK.
            if (!TryGeneralTextToFloat(slopeText, slope)) {
                ShowError(QStringLiteral("Invalid postlinearization slope value"));
                return false;
            }
            if (slope < 0 || slope > MaxFixed4_12) {
                ShowError(QStringLiteral("Postlinearization slope value is outside valid range"));
                return false;
            }
            // The parsed offset is local to this function, so it is handed over through the
            // member.
            FPostLinOffset = offset;
            return true;
        };
    } else {
        request.Name1 = QStringLiteral("Low");
        request.Range1 = QStringLiteral("Default: ") + FloatToGeneralText(image.GetDefaultLowTemperature());
        request.Value1 = FloatToGeneralText(image.GetPostLinLowTemperature());
        request.Name2 = QStringLiteral("High");
        request.Range2 = QStringLiteral("Default: ") + FloatToGeneralText(image.GetDefaultHighTemperature());
        request.Value2 = FloatToGeneralText(image.GetPostLinHighTemperature());
        request.Validate = [&](const QString& lowText, const QString& highText) {
            double low = 0;
            double high = 0;
            if (!TryGeneralTextToFloat(lowText, low)) {
                ShowError(QStringLiteral("Invalid low value"));
                return false;
            }
            if (!TryGeneralTextToFloat(highText, high)) {
                ShowError(QStringLiteral("Invalid high value"));
                return false;
            }
            // Written as a negation so that equal values are refused, and also a value that is not
            // a number.
            if (!(low < high)) {
                ShowError(QStringLiteral("low value must be smaller than high value"));
                return false;
            }
            // The two temperatures are turned into the slope and raw offset the unit works with,
            // and it is these results that are checked against the register limits.
            slope = image.PostLinSlopeForRange(high, low);
            rawOffset = image.PostLinOffsetForRange(high, low);
            // A range so narrow that the slope exceeds the fixed-point maximum cannot be stored.
            // The negated form also catches a result that is not a number.
            if (!(slope <= MaxFixed4_12)) {
                ShowError(QStringLiteral("Post linearisation temperature range is to narrow!"));
                return false;
            }
            // The raw offset is a signed 16-bit register value.
            const double rounded = double(RoundHalfEven64(rawOffset));
            // The limits apply to the rounded value, with halves going to the even neighbour:
            // -32768.5 becomes -32768 and passes, while 32767.5 becomes 32768 and is refused
            // below.
            if (rounded < -32768) {
                ShowError(QStringLiteral("Requested temperature range is to low"));
                return false;
            }
            if (rounded > 32767) {
                ShowError(QStringLiteral("Requested temperature range is to High"));
                return false;
            }
            return true;
        };
    }
    // The dialog gets copies of the start texts to work on. They are not read afterwards, because
    // validation has already parsed the numbers.
    QString value1 = request.Value1;
    QString value2 = request.Value2;
    const bool ok = dialog->Run(request, value1, value2);
    if (ok) {
        // Mode 1 stores the typed offset, mode 2 the calculated raw one. The latter is rounded
        // just as in validation, so an accepted range is not altered by the clamping.
        if (FPostLinEditMode == 1)
            image.SetPostLinOffset(FPostLinOffset);
        else
            image.SetPostLinOffsetRawClamped(int(RoundHalfEven64(rawOffset)));
        // Both modes end in a slope, typed or calculated, so it is stored in common before the
        // image is saved.
        image.SetPostLinSlope(slope);
        image.SetModified(true);
        image.SaveToFile();
    }
    // Reset after Cancel as well, so the mode does not outlast the dialog.
    FPostLinEditMode = 0;
    return ok;
}
