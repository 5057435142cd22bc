/*
 * Answers a project unit's questions about timings, limits and output registers from its type's
 * driver library, and compares, loads or programs the addresses of the connected unit. The library
 * questions all run through WithLibrary, which decides which loaded library serves the call. I/O
 * references are translated between names and a register with a unit address, where registers of
 * the second address can be written as 8 and up on the first. For the connected unit,
 * ReadUnitDetails has the shared connected-unit record filled and checked first, through steps the
 * 240 classes override, and only then changes the project or the unit.
 */
#include "devices/units/UnitDLL.h"

#include "devices/dll/DllObject.h"
#include "devices/dll/DriverErrorTexts.h"
#include "devices/units/TextDetail.h"
#include "devices/units/UnitClass.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/LegacyServices.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/IOCommon.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "platform/wirelane/Wirelane.h"
#include "project/unitlist/UnitsObject.h"

namespace {

const QString NoTime = QStringLiteral("00:00:00:00");

// The unit's address text as a number, or -1 when the text is no number.
int OwnAddress(const TUnit& unit)
{
    return TextToIntDef(unit.GetAddressText().trimmed(), -1);
}

} // namespace

QString MappingIOTypeText(int mappingIOType, int number)
{
    // The position in this table is the mapping type's code, so the order must not change: type 3
    // with number 2 gives "DOT2". Code 20 lies past the end and is handled on its own below; other
    // codes give "NONE" without a number.
    static const char* const names[] = {"DIN",         "DINOFF",      "DININV",   "DOT",       "AIN",
                                        "AOT",         "PINCOUNT",    "POT",      "PINRATE",   "LOWVOLTS",
                                        "LOWVOLTSOFF", "MAINS",       "MAINSOFF", "BATTVS",    "SOLAR",
                                        "SETPOINT",    "SETPOINTOFF", "DIOINPUT", "DIOOUTPUT", ""};
    QString text;
    if (mappingIOType >= 0 && mappingIOType < int(std::size(names)))
        text = QString::fromLatin1(names[mappingIOType]);
    else if (mappingIOType == 20)
        text = QStringLiteral("PINCOUNTHI");
    else
        return QStringLiteral("NONE");
    return text + QString::number(number);
}

// ---- TUnitDLL ------------------------------------------------------------------------------------------

TUnitDLL::TUnitDLL() = default;

TUnitDLL::~TUnitDLL() = default;

TUnitDLL* TUnitDLL::AsUnitDLL(TObjectBasic* object)
{
    return dynamic_cast<TUnitDLL*>(object);
}

void TUnitDLL::LoadTypeCapabilities()
{
    TUnit::LoadTypeCapabilities();
    // Cleared after the base call, so that it holds whatever the base loaded for this flag.
    MutableCapabilities().Is240C = false;
}

bool TUnitDLL::CreateIOAndMaps(bool newUnit)
{
    // Keeps one driver library loaded while the lists are made, so that the many questions asked
    // on the way do not each load and unload it. The destructor ends this on every way out, an
    // exception included, and clears the remembered load failure so that a later question tries
    // the file again.
    struct TKeep
    {
        TUnitDLL& Unit;
        explicit TKeep(TUnitDLL& unit) : Unit(unit) { Unit.FKeepLibrary = true; }
        ~TKeep()
        {
            Unit.FKeepLibrary = false;
            Unit.FKeptLoadFailed = false;
            if (Unit.FListLibrary)
                Unit.FListLibrary->Unload();
            Unit.FListLibrary.reset();
        }
    } keep(*this);
    return TUnit::CreateIOAndMaps(newUnit);
}

std::unique_ptr<ILegacyIOList> TUnitDLL::CreateInputOutputs(bool newUnit)
{
    return CreateLegacyIOList(*this, newUnit);
}

std::unique_ptr<IUnitMapList> TUnitDLL::CreateMaps()
{
    return CreateLegacyMapList(*this);
}

bool TUnitDLL::HasUnitDetails() const
{
    // Ain_Sleep and the two paralysis flags have no test of their own in BuildDetails; its
    // paralysis rows come from the I/O list instead.
    const TUnitTypeCapabilities& c = Capabilities();
    return c.Ain_Sleep || c.Number_Tx || c.Din_Paralysis || c.Pin_Paralysis || c.Warm_Time || c.Sample_Time ||
           c.Output_Offset;
}

QString TUnitDLL::TimeUnitText() const
{
    return QStringLiteral("Minutes");
}

QString TUnitDLL::SampleTimeUnitText() const
{
    // Depends on the exact word TimeUnitText returns; any other text there turns the short form
    // into "sec".
    return TimeUnitText() == QLatin1String("Minutes") ? QStringLiteral("min") : QStringLiteral("sec");
}

// Runs the call on the unit's running driver if that is loaded, else on the library kept by
// CreateIOAndMaps, else on one loaded for this call alone. False means that no library could be
// had or that the call itself failed. The call must not keep a reference to the library, which may
// be unloaded as soon as it returns.
bool TUnitDLL::WithLibrary(const std::function<bool(TDllObject&)>& call) const
{
    if (auto* running = dynamic_cast<TDllObject*>(GetDriver()); running && running->IsLoaded())
        return call(*running);
    // A type without a driver was reported when its capabilities were read.
    const QString& fileName = Capabilities().Driver;
    if (fileName.isEmpty())
        return false;
    if (FKeepLibrary) {
        // A failed load is remembered, so that the remaining questions of the same list creation
        // fail at once instead of trying the file again.
        if (!FListLibrary && !FKeptLoadFailed) {
            FListLibrary = LoadDriverLibrary(fileName);
            FKeptLoadFailed = !FListLibrary;
        }
        return FListLibrary && call(*FListLibrary);
    }
    const std::unique_ptr<TDllObject> library = LoadDriverLibrary(fileName);
    if (!library)
        return false;
    const bool result = call(*library);
    library->Unload();
    return result;
}

bool TUnitDLL::GetUpdateTimeValue(QString& time, quint8 ioType, bool allInputs, QString& maximum, QString& minimum)
{
    const TIOType type = IOTypeOfByte(ioType);
    // This test comes before allInputs is looked at, so a type of NONE fails even when all inputs
    // are asked for. Only the time is set here; maximum and minimum keep the caller's values.
    if (type == TIOType::NONE) {
        time = NoTime;
        return false;
    }
    // -1 asks for every input kind at once; a type without a code of its
    // own (the high pulse count word) must not be taken for that.
    const int code = allInputs ? -1 : IOTypeToUpdateTimeDriverCode(type);
    // Here the limits are set and the time keeps the caller's value, the reverse of the case
    // above.
    if (!allInputs && code <= 0) {
        maximum = NoTime;
        minimum = NoTime;
        return false;
    }
    return WithLibrary(
        [&](TDllObject& library) { return library.ReturnUpdateTimeValue(time, code, maximum, minimum); });
}

bool TUnitDLL::GetDinDebounceValue(QString& value, QString& maximum, QString& minimum)
{
    return WithLibrary([&](TDllObject& library) { return library.GetDinDebounce(value, maximum, minimum); });
}

bool TUnitDLL::GetAinDebounceValue(QString& value, QString& maximum, QString& minimum)
{
    return WithLibrary([&](TDllObject& library) { return library.GetAinDebounce(value, maximum, minimum); });
}

bool TUnitDLL::GetSensitivityValue(QString& value, QString& maximum, QString& minimum, int kind)
{
    return WithLibrary([&](TDllObject& library) { return library.GetSensitivityValue(value, maximum, minimum, kind); });
}

bool TUnitDLL::GetSetpointValue(QString& value, QString& maximum, QString& minimum)
{
    return WithLibrary([&](TDllObject& library) { return library.GetSetpointValue(value, maximum, minimum); });
}

bool TUnitDLL::GetPulsedRateValue(QString& value, QString& maximum, QString& minimum, int number)
{
    return WithLibrary(
        [&](TDllObject& library) { return library.GetPulsedRateValue(value, maximum, minimum, number); });
}

// ---- Output registers and I/O names -------------------------------------------------------------------------

bool TUnitDLL::GetOutputAddressAndType(int& registerIndex, int number, int kind, int& address) const
{
    return WithLibrary([&](TDllObject& library) {
        int offset = 0;
        if (!library.ReturnOutputNumber(registerIndex, number, kind, offset))
            return false;
        // The library counts addresses from 1: with a lowest address of 20, offset 1 is address 20
        // and offset 2 is address 21.
        address = GetLowestAddress() + offset - 1;
        return true;
    });
}

bool TUnitDLL::GetIOAddressAndType(int& registerIndex, int& number, int& kind, int address) const
{
    int offset = address - GetLowestAddress() + 1;
    // Undoes the folding of the second address into registers 8 and up. With a lowest address of
    // 20, register 11 at address 20 is asked for as register 3 at offset 2, which is address 21. A
    // register already given with address 21 has offset 2 and is left alone.
    if (offset == 1 && registerIndex > 7) {
        registerIndex -= 8;
        offset = 2;
    }
    return WithLibrary(
        [&](TDllObject& library) { return library.ReturnOutputAddressandType(registerIndex, number, kind, offset); });
}

QString TUnitDLL::IONumberTextAt(int number, int address) const
{
    // A copy, because the lookup changes the register it is given; the "#" text below must show
    // the number as it was passed in.
    int registerIndex = number;
    int ioNumber = 0;
    int kind = 0;
    if (!GetIOAddressAndType(registerIndex, ioNumber, kind, address))
        return QLatin1Char('#') + QString::number(number);
    return MappingIOTypeText(int(OutputKindToMappingIOType(kind)), ioNumber);
}

QString TUnitDLL::GetIONumberText(int number) const
{
    return IONumberTextAt(number, GetLowestAddress());
}

QString TUnitDLL::GetIONumberTextByKind(int number, int address) const
{
    // A number above 7 is already in folded form, which GetIOAddressAndType only unfolds at the
    // lowest address, so the address passed in is ignored for it.
    return IONumberTextAt(number, number > 7 ? GetLowestAddress() : address);
}

bool TUnitDLL::ResolveIOReference(const QString& ioText, bool keepSecondAddress, int& unitAddress, int& ioNumber) const
{
    unitAddress = OwnAddress(*this);
    // A "#" reference carries the register number itself: it is taken as it stands with the unit's
    // own address, and neither the I/O list nor the library is asked whether such a point exists.
    if (IsHashRef(ioText)) {
        const int number = HashRefToAddress(ioText);
        if (number < 0)
            return false;
        ioNumber = number;
        return true;
    }
    const TInputOutputs* list = InputOutputsOf(this);
    const TInputOutput* io = list ? list->FindIOByName(ioText) : nullptr;
    if (!io)
        return false;
    int registerIndex = 0;
    int address = unitAddress;
    if (!GetOutputAddressAndType(registerIndex, io->GetNumber(),
                                 MappingIOTypeToOutputKind(IOTypeToMappingIOType(io->GetIOType())), address))
        return false;
    unitAddress = address;
    ioNumber = registerIndex;
    // Folds a point on the second address back to the first unless the caller wants the real one.
    // With a lowest address of 20, register 3 at address 21 becomes register 11 at address 20;
    // with keepSecondAddress it stays 3 at 21.
    if (!keepSecondAddress && address != GetLowestAddress()) {
        ioNumber += 8;
        unitAddress = GetLowestAddress();
    }
    return true;
}

bool TUnitDLL::GetIOAddress(quint8 ioType, int number, bool keepAddress, int& unitAddress, int& address) const
{
    int registerIndex = 0;
    int decoded = 0;
    const int kind = MappingIOTypeToOutputKind(IOTypeToMappingIOType(IOTypeOfByte(ioType)));
    if (!GetOutputAddressAndType(registerIndex, number, kind, decoded))
        return false;
    // Despite its name, address receives the register; the unit address goes to unitAddress.
    // Folding works as in ResolveIOReference, but is measured against the unit's own address text
    // rather than the lowest address.
    address = registerIndex;
    unitAddress = decoded;
    const int own = OwnAddress(*this);
    if (!keepAddress && decoded != own) {
        address = registerIndex + 8;
        unitAddress = own;
    }
    return true;
}

// ---- Unit details -----------------------------------------------------------------------------------------------

void TUnitDLL::BuildDetails()
{
    // Starts from an empty list, since AddUnitDetails builds the details anew each time and would
    // otherwise repeat the rows.
    FDetails.Clear();
    const TUnitTypeCapabilities& c = Capabilities();
    // A detail holds no value of its own: it reads and writes the unit through the two member
    // functions given here. The lambdas capture the unit, so the details must not outlive it.
    const auto add = [this](int image, const QString& name, const QString& units, const QString& (TUnit::*read)() const,
                            void (TUnit::*write)(const QString&)) {
        auto detail = std::make_unique<TTextDetail>(
            image, name, units, [this, read] { return (this->*read)(); },
            [this, write](const QString& text) { (this->*write)(text); });
        detail->SetUnit(this);
        FDetails.Add(std::move(detail));
    };
    if (c.Number_Tx)
        add(19, QStringLiteral("Number of Transmissions"), QString(), &TUnit::GetNumTx, &TUnit::SetNumTx);
    if (c.Output_Offset)
        add(18, QStringLiteral("Output Offset"), QString(), &TUnit::GetOutputOffsetText, &TUnit::SetOutputOffset);
    if (c.Sample_Time)
        add(10, QStringLiteral("Sample Time"), TimeUnitText(), &TUnit::GetSampleTime, &TUnit::SetSampleTime);
    if (c.Warm_Time)
        add(10, QStringLiteral("Warmup Time"), QStringLiteral("Seconds"), &TUnit::GetWarmUpTime, &TUnit::SetWarmUpTime);
    if (const TInputOutputs* list = InputOutputsOf(this)) {
        TLegacyListRows rows;
        list->FillParalysisView(rows);
        for (int row = 0; row < rows.Count(); ++row)
            if (auto* paralysis = dynamic_cast<TParalysis*>(rows.RowData(row))) {
                // This detail works directly on the I/O list's paralysis object through a plain
                // pointer, so it may only be used while that object exists; the details have to be
                // built again after the list is replaced.
                auto detail = std::make_unique<TTextDetail>(
                    rows.ImageIndex(row), paralysis->GetName(), QStringLiteral("Seconds"),
                    [paralysis] { return paralysis->GetValue(); },
                    [paralysis](const QString& text) { paralysis->SetValue(text); });
                detail->SetUnit(this);
                FDetails.Add(std::move(detail));
            }
    }
}

void TUnitDLL::AddUnitDetails(IUnitDetailListView& view)
{
    BuildDetails();
    FDetails.AddToList(view);
}

bool TUnitDLL::EditUnitDetail(TUnitDetail* detail)
{
    if (!detail)
        return false;
    // The output offset is recognised by its name alone. Renaming that detail in BuildDetails
    // would silently drop both the mapping check and the question below.
    if (detail->GetName().contains(QLatin1String("Offset"))) {
        if (GetMaps() && GetMaps()->Count() > 0) {
            MessageDlg(QStringLiteral("You must delete all mappings from this unit to alter the Output Offset."),
                       TMsgDlgType::mtInformation, mbOK);
            return false;
        }
        if (MessageDlg(QStringLiteral("Output Offsets are normally generated automatically. Are you sure you want to "
                                      "change this value?"),
                       TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
            return false;
    }
    detail->SetUnit(this);
    // The unit-wide texts are edited in the unit details dialog with the
    // range and rounding of their name.
    auto* text = dynamic_cast<TTextDetail*>(detail);
    const TUnitDetailsDialog& dialog = UnitDetailsDialogSeam().Get();
    // Without an installed dialog, or for a detail that is not a text, the detail edits itself.
    if (text && dialog)
        return dialog(*this, *text);
    return detail->Edit();
}

// ---- The connected unit ---------------------------------------------------------------------------------------

bool TUnitDLL::ReadConnectedUnitDetails(bool loading, bool newUnit)
{
    TheProgress().StepSubText(QStringLiteral("Reading Unit Details"));
    IUnitDriver* driver = GetDriver();
    QString addressText;
    QString systemText;
    if (!driver || !driver->ReadUnitAddresses(addressText, systemText))
        return false;
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    // Unreadable address text becomes -1. The word passes through ConnectedUnitAddressOf because a
    // class may carry more than the address in it, as the 240B units do.
    connected.UnitAddress = ConnectedUnitAddressOf(TextToIntDef(addressText.trimmed(), -1));
    connected.SystemAddress = TextToIntDef(systemText.trimmed(), -1);
    if (HasLimitedAddresses()) {
        // The order matters: the broadcast check judges the firmware version read just before it.
        // Any failure or refusal ends the read before addresses are compared.
        if (!ReadFirmwareVersion() || !CheckBroadcastSupport(loading) || !ReadAddressRegisters())
            return false;
        // From here on -1 stands for no secondary address, whether the unit does not support one
        // or its register reads 255.
        if (!connected.SecondarySupported || connected.SecondaryAddress == 255)
            connected.SecondaryAddress = -1;
    }
    const bool unitDiffers = connected.UnitAddress != GetLowestAddress();
    const bool systemDiffers = connected.SystemAddress != GetSystemAddress();
    // Loading takes the unit into the project, so its address must suit the node and pass the
    // address check first. When programming, the project's addresses are the ones that count and
    // these checks are left out, but a differing secondary address is reported too.
    if (loading) {
        if (!CanLoadIntoNode(connected.UnitAddress) ||
            !CheckConnectedAddresses(QString::number(connected.UnitAddress), connected.SecondaryAddress, newUnit,
                                     false))
            return false;
        return ConfirmConnectedAddresses(true, newUnit, unitDiffers, systemDiffers, false, connected.SystemAddress);
    }
    const bool secondaryDiffers = connected.SecondaryAddress != -1 && HasLimitedAddresses() &&
                                  connected.SecondarySupported && GetSecondaryAddress() != connected.SecondaryAddress;
    return ConfirmConnectedAddresses(false, newUnit, unitDiffers, systemDiffers, secondaryDiffers,
                                     connected.SystemAddress);
}

// ---- TUnitLimitedAddr ------------------------------------------------------------------------------------------

void TUnitLimitedAddr::Create(const TUnitCreateParams& params)
{
    FAddressClass = quint8(params.AddressMode);
    TUnitDLL::Create(params);
    // An address mode given by the caller is final. Mode 0 is worked out from the unit: 2
    // (virtual) with a parent or a virtual address, else 1 (radio) with a radio address. If
    // neither fits it stays 0, and the two questions below go on to the base class.
    if (FAddressClass != 0)
        return;
    if (!GetParentUnitID().isEmpty() || TUnit::HasVirtualAddress())
        FAddressClass = 2;
    else if (TUnit::HasRadioAddress())
        FAddressClass = 1;
}

bool TUnitLimitedAddr::HasRadioAddress() const
{
    return FAddressClass == 0 ? TUnitDLL::HasRadioAddress() : FAddressClass == 1;
}

bool TUnitLimitedAddr::HasVirtualAddress() const
{
    return FAddressClass == 0 ? TUnitDLL::HasVirtualAddress() : FAddressClass == 2;
}

bool TUnitLimitedAddr::WriteRegister(int address, int value)
{
    const QByteArray addressText = QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    // The value is cut to one byte: 300 goes out as "2C" and -1 as "FF", which a later read turns
    // back into -1 for the secondary address.
    const QByteArray valueText = QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper().toLatin1();
    return ::WriteChar(addressText.constData(), valueText.constData()) != 0;
}

bool TUnitLimitedAddr::ReadRegister(int address, int& value)
{
    const QByteArray addressText = QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    char reply[WIRELANE_TEXT_BUFFER] = {};
    if (!::ReadChar(addressText.constData(), reply, sizeof reply))
        return false;
    return ParseRegisterReply(QString::fromLatin1(reply), value);
}

bool TUnitLimitedAddr::ReadFirmwareVersion()
{
    int value = 0;
    if (!ReadRegister(0xD001, value))
        return false;
    FFirmwareVersion = value;
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    connected.FirmwareVersion = FirmwareVersionText(value);
    connected.FirmwareVersionRead = true;
    // These are the answers for a plain 240 unit. The 240B class calls this method first and then
    // sets the broadcast flags itself, so its changes must come afterwards.
    connected.SecondarySupported = true;
    connected.BroadcastCapableType = false;
    connected.BroadcastSupported = false;
    return true;
}

bool TUnitLimitedAddr::ReadAddressRegisters()
{
    int value = 0;
    if (!ReadRegister(0xB7FE, value))
        return false;
    // Stored as read; ReadConnectedUnitDetails turns 255 into -1 afterwards.
    MutableConnectedUnit().SecondaryAddress = value;
    return true;
}

bool TUnitLimitedAddr::WriteAddressRegisters()
{
    IUnitDriver* driver = GetDriver();
    // The secondary address is written only once the driver has programmed the unit and system
    // addresses.
    return driver && driver->ProgramUnitInfo(GetAddressText(), QString::number(GetSystemAddress())) &&
           WriteRegister(0xB7FE, GetSecondaryAddress());
}

bool TUnitLimitedAddr::CheckBroadcastSupport(bool)
{
    return true;
}

quint8 TUnitLimitedAddr::ReadUnitDetails(bool loading, bool newUnit)
{
    bool result = ReadConnectedUnitDetails(loading, newUnit);
    // The output offset goes into the unit as its secondary address
    // register; a read takes it back from there.
    const int secondary = ConnectedUnit().SecondaryAddress;
    if (result && loading && Capabilities().Output_Offset && secondary >= 0)
        SetOutputOffset(QString::number(SecondaryAddressToOffset(secondary)));
    // Programming starts only after the addresses were read and confirmed, so a refused question
    // leaves the unit's registers unwritten. A failed write is shown, recorded and stops the run.
    if (result && !loading) {
        result = WriteAddressRegisters();
        if (!result) {
            ShowError(QStringLiteral("Error Programming UnitDetails"));
            AddUnitDetailsFailure();
        }
    }
    return result ? GoOnRun : StopRun;
}

bool TUnitLimitedAddr::CanLoadIntoNode(int connectedAddress)
{
    const QString start = QStringLiteral("The attached unit has an address of ") + QString::number(connectedAddress);
    // The node's own kind picks the range: 96 to 127 for a serial node, 1 to 95 for a radio node.
    // An address of 0, or the -1 of an unreadable one, suits neither and is refused with a
    // message.
    if (HasVirtualAddress()) {
        if (connectedAddress >= 96 && connectedAddress <= 127)
            return true;
        ShowError(start + QStringLiteral(" and is not configured as a serial unit.") + CRLF +
                  QStringLiteral("Can not load into a serial unit node"));
        return false;
    }
    if (connectedAddress >= 1 && connectedAddress <= 95)
        return true;
    ShowError(start + QStringLiteral(" and is not configured as a radio unit.") + CRLF +
              QStringLiteral("Can not load into a radio unit node"));
    return false;
}

QString TUnitLimitedAddr::GetIONumberText(int number) const
{
    // Number 11 is looked up as register 3 on the second address. If the library does not know it,
    // the text is "#3", not "#11", because the reduced number is passed on.
    if (number > 7)
        return IONumberTextAt(number - 8, GetLowestAddress() + 1);
    return IONumberTextAt(number, GetLowestAddress());
}

// ---- The 240 family ---------------------------------------------------------------------------------------------

void TUnit2401234::AfterLoad()
{
    TrimAddresses();
}

void TUnit2401234B::AfterLoad()
{
    TrimAddresses();
}

int TUnit2401234B::BroadcastAddressRegister() const
{
    return 0xB632;
}

bool TUnit2401234B::ReadFirmwareVersion()
{
    if (!TUnitLimitedAddr::ReadFirmwareVersion())
        return false;
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    connected.BroadcastCapableType = true;
    // Firmware from 0x40 on supports a broadcast address; 0x3F does not. The base read has to
    // succeed first, as it supplies the version.
    connected.BroadcastSupported = GetFirmwareVersionValue() >= 0x40;
    return true;
}

bool TUnit2401234B::ReadAddressRegisters()
{
    int broadcast = 0;
    if (!ReadRegister(BroadcastAddressRegister(), broadcast))
        return false;
    MutableConnectedUnit().BroadcastAddress = broadcast;
    return TUnitLimitedAddr::ReadAddressRegisters();
}

bool TUnit2401234B::WriteAddressRegisters()
{
    // The unit and system addresses go first, as for the other 240 units:
    // the broadcast registers alone would leave the unit at its old address.
    IUnitDriver* driver = GetDriver();
    if (!driver || !driver->ProgramUnitInfo(GetAddressText(), QString::number(GetSystemAddress())))
        return false;
    const TUnit* parent = GetParentUnit();
    // The writes stop at the first that fails. The last register takes the parent's secondary
    // address for a virtual unit with a parent, and 0 for any other, which clears an earlier
    // value.
    return WriteRegister(BroadcastAddressRegister(), GetBroadcastAddress()) &&
           WriteRegister(0xB7FE, GetSecondaryAddress()) &&
           WriteRegister(0xB7FF, HasVirtualAddress() && parent ? parent->GetSecondaryAddress() : 0);
}

int TUnit2401234B::ConnectedUnitAddressOf(int word) const
{
    // Only the low byte is the address: 0x0314 gives 0x14, which is 20. A negative word is passed
    // through, since masking would turn the -1 of a failed read into 255.
    return word < 0 ? word : word & 0xFF;
}

quint8 TUnit2401234B::ReadUnitDetails(bool loading, bool newUnit)
{
    const quint8 result = TUnitLimitedAddr::ReadUnitDetails(loading, newUnit);
    if (result == GoOnRun && loading) {
        const int broadcast = ConnectedUnit().BroadcastAddress;
        // A broadcast address outside 1 to 95 is kept in the project as 0, which
        // CheckBroadcastSupport treats as none; a register reading 255 therefore gives 0.
        SetBroadcastAddress(broadcast >= 1 && broadcast <= 95 ? broadcast : 0);
    }
    return result;
}

bool TUnit2401234B::CheckBroadcastSupport(bool loading)
{
    // The question is needed only when a broadcast address is about to be programmed into firmware
    // that cannot use it. Any answer but Yes makes ReadConnectedUnitDetails fail, so nothing is
    // written.
    if (SupportsBroadcastByFirmware() || loading || GetBroadcastAddress() == 0)
        return true;
    return MessageDlg(QStringLiteral("This units firmware version (") + ConnectedUnit().FirmwareVersion +
                          QStringLiteral(") does not support a Broadcast Address!") + CRLF + CRLF +
                          QStringLiteral("Continue?"),
                      TMsgDlgType::mtWarning, mbYesNoCancel) == mrYes;
}
