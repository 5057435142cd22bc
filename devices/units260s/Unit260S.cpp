/*
 * Programs and loads a family of Modbus I/O modules and builds the I/O list of each model.
 * Programming logs on, compares addresses, compiles settings, I/O and mappings into FImage, erases
 * the module and writes the image out; loading fills FImage from the module and decodes it in the
 * same order. LogOn must come first in both, because the firmware word it stores decides what is
 * supported and whether security registers are written. The models at the end set the expected
 * module type and override hooks for their own I/O, with extra registers and checks for
 * TUnit260S11.
 */
#include "devices/units260s/Unit260S.h"

#include "comms/VVComm2.h"
#include "devices/rbx/RBXWindow.h"
#include "devices/units260s/IO260S.h"
#include "devices/units260s/Maps260S.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/io/UpdateTime.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/units/UnitListInterface.h"

namespace {

// CheckModuleType shows this after the communication error when the module does not answer; a
// module that answers with the wrong type gets a shorter message without it.
const QString LogOnNote = QStringLiteral(
    "\r\n\r\nNote: The rotary switches on the unit should be set to zero which selects modbus address 100."
    "\r\n\r\nRequired module communications settings:\r\n"
    "Binary modbus using address 100. 9600 baud rate, 8 data bits, 1 stop bit, no parity."
    "\r\n\r\nCommuication setting changes only take effect after the module is reset. (i.e. Cycle the power)");

void SubText(const QString& text)
{
    TheProgress().SetSubText(text);
}

template <class T> T* AddPoint(TInputOutputs& list, std::unique_ptr<T> point)
{
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. The list owns
    // the point from then on, so the returned pointer must not be deleted or used after the point
    // leaves the list.
    T* added = point.get();
    list.Add(std::move(point));
    return added;
}

// The last four parameters are plain ints in a fixed order, so the compiler will not notice two of
// them swapped at a call.
TIOAddressArgs Args(bool newUnit, const QString& caption, int bitField, int wordAddress, int reg, int address)
{
    TIOAddressArgs args;
    args.NewUnit = newUnit;
    args.Caption = caption;
    args.BitValue = bitField;
    args.WordAddress = wordAddress;
    args.Register = reg;
    args.Address = address;
    return args;
}

// Digital I/O pins first..last: word number - firstWord, register number,
// address number - 1.
void CreateDigitalIO(TInputOutputs& list, bool newUnit, int first, int last, int bitField, int firstWord)
{
    // Words restart at 0 for each group while registers and addresses run on: pin 9 with firstWord
    // 9 gets word 0, register 9 and address 8.
    for (int n = first; n <= last; ++n)
        list.Add(TDigitalInputOutputRBX::NewWithAddress(
            &list, n,
            Args(newUnit, QStringLiteral("Digital Input/Output ") + QString::number(n), bitField, n - firstWord, n,
                 n - 1)));
}

// Analogue outputs 1..count.
template <class T> void CreateAnalogueOutputs(TInputOutputs& list, bool newUnit, int count)
{
    SubText(QStringLiteral("Creating Analogue Ouputs"));
    // Outputs follow the eight base pins, which hold addresses 0 to 7: output 1 gets word 0,
    // register 9 and address 8.
    for (int n = 1; n <= count; ++n) {
        auto output = std::make_unique<T>(&list, n);
        output->CreateWithAddress(
            Args(newUnit, QStringLiteral("Analogue Output") + QString::number(n), 1, n - 1, n + 8, n + 7));
        list.Add(std::move(output));
    }
}

} // namespace

// ---- TUnit260SBase -------------------------------------------------------------------------------------

TUnit260SBase::TUnit260SBase()
{
    // These settings are common to the models. The I/O counts are left to CreateModuleIO and
    // CreateModelIO, and the expected module type to the model constructors.
    TUnitTypeCapabilities& c = MutableCapabilities();
    c.Num_OPChannels = 256;
    c.Numb_Addr = 3;
    c.Pots_Always_Enabled = true;
    c.AinDebounce = true;
    c.DinDebounce = true;
    c.Allow_Invert_Map = true;
    TUnitCommands& commands = MutableCommands();
    commands.LoadUnit = true;
    commands.FirmwareVersion = true;
    commands.ReadInputs = true;
    commands.UnitSummary = true;
    commands.MappingSummary = true;
    commands.Copy = true;
    SetExpectedModel(QStringLiteral("NOT"));
}

TUnit260SBase::~TUnit260SBase() = default;

void TUnit260SBase::Create(const TUnitCreateParams& params)
{
    // The address picker offers serial addresses.
    TUnitCreateParams serial = params;
    serial.AddressMode = 2;
    TUnitClass::Create(serial);
}

void TUnit260SBase::CreateNew(const TUnitCreateParams& params)
{
    TUnitClass::CreateNew(params);
    // A new unit starts with the same debounce time for digital and analogue inputs, kept as text
    // in the stored number format.
    const QString debounce = FloatToStoredText(0.512);
    SetDinDebounce(debounce);
    SetAinDebounce(debounce);
}

std::unique_ptr<ILegacyIOList> TUnit260SBase::CreateInputOutputs(bool newUnit)
{
    return std::make_unique<TUnit260SBaseInputOutputs>(newUnit, *this);
}

std::unique_ptr<IUnitMapList> TUnit260SBase::CreateMaps()
{
    return std::make_unique<TMapsRBX>(*this);
}

void TUnit260SBase::CreateModuleIO(bool newUnit, TInputOutputs& list)
{
    // The base counts are set before CreateModelIO runs, because the models then overwrite some of
    // them: TUnit260S11 raises Num_Dio from 8 to 16 and TUnit260S13 sets Num_Aot to 8. Resetting
    // them afterwards would lose the model's values.
    TUnitTypeCapabilities& c = MutableCapabilities();
    c.Num_Dio = 8;
    c.Num_Aot = 0;
    c.Num_Ain = 0;
    c.Num_Dot = 0;
    c.Num_Pot = 8;
    c.Batt_COS = true;
    SubText(QStringLiteral("Creating Digital"));
    CreateDigitalIO(list, newUnit, 1, 8, 0, 1);
    CreateModelIO(newUnit, list);
    SubText(QStringLiteral("Creating Pulse out Targets"));
    // Pulsed output 1 gets word 0, register 1 and address 16, and output 8 gets address 23.
    // TUnit260S11 also gives addresses 16 to 23 to its pulse count inputs, so there an address
    // alone does not tell an input from an output.
    for (int n = 1; n <= 8; ++n) {
        auto output = std::make_unique<TPulsedOutputRBX>(&list, n);
        output->CreateWithAddress(
            Args(newUnit, QStringLiteral("Pulsed output ") + QString::number(n), 2, n - 1, n, n + 15));
        list.Add(std::move(output));
    }
    SubText(QStringLiteral("Creating supply voltage inputs"));
    // The two supply points sit at addresses 30 and 31, the top of the 0 to 31 range that a
    // mapping accepts as its source address.
    auto supply = std::make_unique<TInputBatteryVoltageRBX>(&list, TIOType::BATTVS, 1);
    supply->CreateWithAddress(Args(newUnit, QStringLiteral("Supply Voltage"), 0, 30, 31, 30));
    list.Add(std::move(supply));
    auto low = std::make_unique<TBatteryLowRBX>(&list, TIOType::LOWVOLTS, 1);
    low->CreateWithAddress(Args(newUnit, QStringLiteral("Supply Voltage Low"), 0, 31, 32, 31));
    list.Add(std::move(low));
}

// Finds a pulse count by its I/O name, such as "PINCOUNT1". The result is null when there is no
// list, no point of that name or a point of another type, so callers must test it.
TPulsedInputCount* TUnit260SBase::FindCount(int number) const
{
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    return list ? dynamic_cast<TPulsedInputCount*>(
                      list->FindIOByName(QStringLiteral("PINCOUNT") + QString::number(number)))
                : nullptr;
}

// ---- Register access -----------------------------------------------------------------------------------

TModbusProgress TUnit260SBase::ProgressCallback() const
{
    // The callback moves the shared progress display on by a fixed step and captures nothing, so
    // it does not depend on the unit staying alive.
    return [] { TheProgress().StepBy(ProgressStep); };
}

// The error text is handed back and not shown here, so a caller can add its own heading through
// Fail or stay silent as ReadAddresses does. Without progress an empty callback is passed.
bool TUnit260SBase::ReadHolding(int reg, int count, TRBXWords& words, QString& error, bool progress)
{
    return ModuleReadHoldingRegisters(*GetSerialComponent(), ModbusDeviceAddress, reg, error,
                                      progress ? ProgressCallback() : TModbusProgress(), words, count);
}

bool TUnit260SBase::WriteWords(int reg, const TRBXWords& words, QString& error, bool progress)
{
    return ModuleWriteRegisters(*GetSerialComponent(), ModbusDeviceAddress, reg, error,
                                progress ? ProgressCallback() : TModbusProgress(), words, int(words.size()));
}

bool TUnit260SBase::Fail(const QString& text, const QString& error)
{
    // The result is false so that callers can report and leave in one statement.
    ShowError(text + error);
    return false;
}

// ---- Log-on and identification --------------------------------------------------------------------------

bool TUnit260SBase::CheckModuleType()
{
    QString error;
    TRBXWords type;
    // A successful answer is what makes the type.first() below valid, since first() needs a list
    // that is not empty. The same holds for the version word in LogOn.
    if (!ModuleReadInputRegisters(*GetSerialComponent(), ModbusDeviceAddress, s260::ModuleTypeRegister, error,
                                  ProgressCallback(), type, 1))
        return Fail(QStringLiteral("Error logging on\r\n") + error, LogOnNote);
    // The expected type comes from the model's constructor, so a module of another model in the
    // family is refused here before anything is read from or written to its configuration.
    if (type.first() != FExpectedModuleType) {
        ShowError(QStringLiteral("Incorrect hardware connected"));
        return false;
    }
    return true;
}

// Checks the hardware type first and then reads the firmware word. If either step fails,
// FFirmwareWord and FSecuritySupported keep their earlier values, so callers must stop on false.
bool TUnit260SBase::LogOn()
{
    if (!CheckModuleType())
        return false;
    SubText(QStringLiteral("Reading firmware version"));
    QString error;
    TRBXWords version;
    if (!ModuleReadInputRegisters(*GetSerialComponent(), ModbusDeviceAddress, s260::FirmwareRegister, error, {},
                                  version, 1)) {
        ShowError(QStringLiteral("Error reading firmware version"));
        return false;
    }
    FFirmwareWord = version.first();
    MutableConnectedUnit().FirmwareVersion = s260::FirmwareVersionText(FFirmwareWord);
    // The limit is the same as in CheckFirmwareSupport: word 260 has no security registers to
    // write, 261 has them.
    FSecuritySupported = FFirmwareWord > 260;
    return true;
}

bool TUnit260SBase::ReadFirmwareVersionText(QString& text)
{
    if (!SetupCommPort(GetProjectCommPort()))
        return false;
    // The text is filled even when the log-on fails, with whatever version the connected unit
    // details hold, so the return value has to be checked as well.
    const bool loggedOn = LogOn();
    text = ConnectedUnit().FirmwareVersion;
    return loggedOn;
}

bool TUnit260SBase::CheckFirmwareSupport(bool programming)
{
    // Loading passes with any firmware. Programming a module with word 260 or lower asks the user;
    // after Yes the work goes on and WriteImageToModule leaves out the security registers.
    if (!programming || FFirmwareWord > 260)
        return true;
    return MessageDlg(QStringLiteral("The connected units firmware version (") + ConnectedUnit().FirmwareVersion +
                          QStringLiteral(") does not support:\r\n  Encryption\r\n  Pulse Count Sensitivities\r\n\r\n"
                                         "Do you wish to continue?"),
                      TMsgDlgType::mtWarning, mbYesNo) == mrYes;
}

bool TUnit260SBase::ReadAddresses(int& systemAddress, int& unitAddress)
{
    QString error;
    TRBXWords word;
    if (!ReadHolding(s260::AddressRegister, 1, word, error))
        return false;
    // The system address comes from this unit's own settings; just the unit address is read from
    // the module, as the low byte of the register.
    systemAddress = GetSystemAddress();
    unitAddress = word.first() & 0xFF;
    return true;
}

bool TUnit260SBase::WriteAddresses(int /*systemAddress*/, int /*unitAddress*/, int /*secondaryAddress*/)
{
    // Reports failure without contacting the module. ProgramUnit sends the address register as
    // part of the whole image.
    return false;
}

bool TUnit260SBase::ReadConnectedUnitDetails(bool loading, bool newUnit)
{
    QString error;
    TRBXWords word;
    if (!ReadHolding(s260::AddressRegister, 1, word, error))
        return Fail(QStringLiteral("Error loading address\r\n"), error);
    // One register holds both addresses, the unit's in the low byte and the secondary in the high
    // byte: 0x0605 means address 5 and secondary 6. A blank module reads 0xFFFF, so both come out
    // as 255.
    const int address = word.first() & 0xFF;
    const int secondary = word.first() >> 8;
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    connected.UnitAddress = address;
    connected.SecondaryAddress = secondary;
    const bool matches = GetLowestAddress() == address && GetSecondaryAddress() == secondary;
    const bool blank = address == 255 && secondary == 255;
    // Built before the branches because loading and programming both show it, each with its own
    // last line.
    const QString mismatch = QStringLiteral("The attached unit has a different address to that in the database\r\n\r\n"
                                            "       Database: Address = ") +
                             QString::number(GetLowestAddress()) + QStringLiteral(", Secondary Address =") +
                             QString::number(GetSecondaryAddress()) +
                             QStringLiteral("\r\n Connected Unit: Address = ") + QString::number(address) +
                             QStringLiteral(", Secondary Address =") + QString::number(secondary) +
                             QStringLiteral("\r\n");
    // Loading is the stricter case: a mismatch ends it, while programming lets the user go on and
    // overwrite the module's address. A new unit may load from a module with another address,
    // since LoadFromUnit takes over the connected address at the end.
    if (loading) {
        if (!CheckConnectedAddresses(QString::number(address), secondary, false, newUnit))
            return false;
        if (newUnit || matches || blank)
            return true;
        ShowError(mismatch + QStringLiteral("Can not load into this Unit"));
        return false;
    }
    if (matches || blank)
        return true;
    return MessageDlg(mismatch + QStringLiteral("Continue to Program?"), TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
}

// ---- Compile ---------------------------------------------------------------------------------------------

void TUnit260SBase::CompileAddressRegister()
{
    FImage.Set(s260::AddressRegister, GetAddressWord());
}

void TUnit260SBase::CompileDebounceRegisters()
{
    // Without the capability the register is left as CompileImage cleared it, and
    // ExtractDebounceRegisters then leaves the unit's own time alone.
    if (Capabilities().DinDebounce)
        FImage.Set(s260::DinDebounceRegister, s260::DebounceTicks(GetDinDebounce()));
    if (Capabilities().AinDebounce)
        FImage.Set(s260::AinDebounceRegister, s260::DebounceTicks(GetAinDebounce()));
}

void TUnit260SBase::ExtractDebounceRegisters()
{
    // A time the units table cannot keep whole is taken as the nearest
    // shorter one it keeps (and programmed so).
    const auto text = [this](int reg) { return s260::DebounceText(s260::StorableDebounceTicks(FImage.Get(reg))); };
    if (Capabilities().DinDebounce)
        SetDinDebounce(text(s260::DinDebounceRegister));
    if (Capabilities().AinDebounce)
        SetAinDebounce(text(s260::AinDebounceRegister));
}

// The project's module security code when it is switched on: the
// characters set, of which the module takes eight.
static bool ProjectSecurityCode(const TUnitBase& unit, QByteArray& code)
{
    // False when the unit has no project, the project has no security settings or they are
    // switched off; the code is then left untouched.
    const TProject* project = unit.GetProject();
    const TEncryptConfig* security = project ? project->GetEncryptConfig() : nullptr;
    if (!security || !security->GetEnabled())
        return false;
    // Latin-1 gives one byte per character, so the size tested in CompileSecurityCode is the
    // number of characters.
    code = security->GetValue().toLatin1();
    return true;
}

void TUnit260SBase::CompileSecurityCode()
{
    QByteArray code;
    if (!ProjectSecurityCode(*this, code))
        return;
    // The loop below reads bytes 0 to 7, so a shorter code has to stop here; in a longer one the
    // rest is ignored. The exception leaves ProgramUnit before the erase, so the module keeps its
    // configuration.
    if (code.size() < 8)
        throw Exception(QStringLiteral("Encryption String Error"));
    // Two characters go in each register, the first in the high byte: "AB" becomes 0x4142. The
    // quint8 casts keep characters above 127 from being sign-extended and spoiling the other byte.
    for (int i = 0; i < 4; ++i)
        FImage.Set(s260::SecurityRegister + i,
                   static_cast<quint16>((quint8(code[2 * i]) << 8) | quint8(code[2 * i + 1])));
    FImage.Set(s260::SecuritySwitchRegister, s260::SecurityOn);
}

bool TUnit260SBase::CompileImage()
{
    // The image also serves loading, so without this, values of an earlier load or compile could
    // be programmed again, such as slots beyond the last mapping.
    FImage.Clear();
    CompileAddressRegister();
    CompileDebounceRegisters();
    CompileSecurityCode();
    TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    if (!list || !list->WriteAllToRegisterImage())
        return false;
    auto* maps = dynamic_cast<TMapsRBX*>(GetMaps());
    // False here means the unit has no mapping list of this type; a mapping that cannot be encoded
    // leaves by exception instead.
    return maps && maps->WriteToRegisterImage();
}

// ---- Program ---------------------------------------------------------------------------------------------

bool TUnit260SBase::ProgramUnit()
{
    if (!SetupCommPort(GetProjectCommPort()))
        return false;
    TheProgress().SetTexts(QStringLiteral("Program unit: ") + GetUnitName(), QStringLiteral("Logging On"));
    // LogOn stands on the left because CheckFirmwareSupport judges the firmware word that LogOn
    // has just stored.
    if (!LogOn() || !CheckFirmwareSupport(true))
        return false;
    SubText(QStringLiteral("Checking Station ID"));
    if (!ReadConnectedUnitDetails(false, false))
        return false;
    SubText(QStringLiteral("Compiling the configuration"));
    // Compiling comes before the erase on purpose of order: an I/O point or mapping that cannot be
    // compiled ends the job while the module still has its old configuration.
    if (!CompileImage())
        return false;
    SubText(QStringLiteral("Erasing previous configuration"));
    QString error;
    // From here on the module's previous configuration is gone, so a failure in the activation or
    // in the writes that follow leaves it without a complete one until it is programmed again.
    if (!ModuleGuardedCommand(*GetSerialComponent(), ModbusDeviceAddress, s260::CommandRegister, error, rbx::EraseWord,
                              0, rbx::UnlockWord))
        return Fail(QStringLiteral("Error erasing flash\r\n"), error);
    if (!ModuleGuardedCommand(*GetSerialComponent(), ModbusDeviceAddress, s260::CommandRegister, error,
                              rbx::ActivateWord, rbx::ActivateWord, rbx::UnlockWord))
        return Fail(QStringLiteral("Error activating configuration\r\n"), error);
    SubText(QStringLiteral("Programming new configuration"));
    return WriteImageToModule();
}

bool TUnit260SBase::WriteImageToModule()
{
    QString error;
    // Both ends belong to the run, hence the + 1. It covers the registers from the address to the
    // last mapping slot in one call.
    const int count = s260::LastImageRegister - s260::AddressRegister + 1;
    bool ok = WriteWords(s260::AddressRegister, FImage.Words(s260::AddressRegister, count), error);
    // The code registers are sent only when the project has a code switched on, but the switch
    // register goes out in both cases, so an earlier setting in the module is overwritten too.
    if (ok && FSecuritySupported) {
        QByteArray code;
        if (ProjectSecurityCode(*this, code))
            ok = WriteWords(s260::SecurityRegister, FImage.Words(s260::SecurityRegister, 4), error);
        if (ok)
            ok = WriteWords(s260::SecuritySwitchRegister, FImage.Words(s260::SecuritySwitchRegister, 1), error);
    }
    // Reports a failure of any of the writes above; after the first failure the later ones are
    // skipped, so error still holds its text.
    if (!ok)
        return Fail(QStringLiteral("Error programming configuration data\r\n"), error);
    if (!WriteWords(s260::PulsedOutputTimeRegister, FImage.Words(s260::PulsedOutputTimeRegister, 8), error))
        return Fail(QStringLiteral("Error programming pulsed output update times\r\n"), error);
    // The pulsed output times need this store command after their registers are written, so the
    // order of the two calls matters.
    if (!ModuleSaveCommand(*GetSerialComponent(), ModbusDeviceAddress, s260::UpdateTimeStore, error))
        return Fail(QStringLiteral("Error saving pulsed output update times\r\n"), error);
    return true;
}

void TUnit260SBase::AfterProgramming()
{
    MessageDlg(QStringLiteral("Programming Complete. Please power down the unit to complete programming."),
               TMsgDlgType::mtInformation, mbOK);
}

// ---- Load ---------------------------------------------------------------------------------------------

bool TUnit260SBase::LoadFromUnit(bool newUnit)
{
    if (!SetupCommPort(GetProjectCommPort()))
        return false;
    TheProgress().SetTexts(QStringLiteral("Load unit: ") + GetUnitName(), QStringLiteral("Logging On"));
    if (!LogOn() || !CheckFirmwareSupport(false))
        return false;
    SubText(QStringLiteral("Checking Station ID"));
    if (!ReadConnectedUnitDetails(true, newUnit))
        return false;
    // Registers that are not read below must not keep values from an earlier compile or load,
    // because the decoding takes its values from this image.
    FImage.Clear();
    SubText(QStringLiteral("Loading Registers"));
    if (!ReadImageFromModule())
        return false;
    SubText(QStringLiteral("Decompiling configuration"));
    ExtractDebounceRegisters();
    TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    auto* maps = dynamic_cast<TMapsRBX*>(GetMaps());
    // The || order matters: the I/O points are read before the mappings, which look up their
    // source names in that I/O list.
    if (!list || !list->ReadAllFromRegisterImage() || !maps || !maps->ReadFromRegisterImage())
        return false;
    // A blank module has no address to give the unit (255 is none).
    const TConnectedUnitDetails& connected = ConnectedUnit();
    // Either address other than 255 is enough: address 255 with secondary 6 is still adopted, in
    // line with the blank test in ReadConnectedUnitDetails.
    if (connected.UnitAddress != 255 || connected.SecondaryAddress != 255)
        AdoptConnectedAddress(newUnit);
    return true;
}

bool TUnit260SBase::ReadImageFromModule()
{
    QString error;
    TRBXWords words;
    // The same run that WriteImageToModule sends, followed by the pulsed output times. The
    // security registers have no read of their own here, so the project's code is not changed by
    // loading.
    const int count = s260::LastImageRegister - s260::AddressRegister + 1;
    if (!ReadHolding(s260::AddressRegister, count, words, error))
        return Fail(QStringLiteral("Error loading configuration data\r\n"), error);
    FImage.SetWords(s260::AddressRegister, words);
    if (!ReadHolding(s260::PulsedOutputTimeRegister, 8, words, error))
        return Fail(QStringLiteral("Error reading pulsed output update times\r\n"), error);
    FImage.SetWords(s260::PulsedOutputTimeRegister, words);
    return true;
}

// ---- Main window services ---------------------------------------------------------------------------------

void TUnit260SBase::ShowReadInputs()
{
    ShowRBXWindow(false, FExpectedModuleType, GetProjectCommPort());
}

bool TUnit260SBase::GetDinDebounceValue(QString& value, QString& maximum, QString& minimum)
{
    return s260::NormaliseDebounce(value, maximum, minimum);
}

bool TUnit260SBase::GetAinDebounceValue(QString& value, QString& maximum, QString& minimum)
{
    return s260::NormaliseDebounce(value, maximum, minimum);
}

bool TUnit260SBase::GetUpdateTimeValue(QString& time, quint8 /*ioType*/, bool /*allInputs*/, QString& maximum,
                                       QString& minimum)
{
    // The text goes to seconds, then to ticks the module can hold, and back to text, so the caller
    // gets the time that will really be used. I/O type and direction are ignored: the limits are
    // one second and 0xFFFF ticks throughout.
    time = s260::UpdateTimeText(s260::NormalisedUpdateTicks(UpdateTimeTextToSeconds(time)));
    minimum = SecondsToUpdateTimeText(1);
    maximum = s260::UpdateTimeText(0xFFFF);
    return true;
}

QString TUnit260SBase::GetIONumberTextByKind(int number, int address) const
{
    // Without a direction the lookup is for outputs.
    return GetIONumberTextByKind(number, address, false);
}

QString TUnit260SBase::GetIONumberTextByKind(int number, int address, bool inputs) const
{
    const int base = GetLowestAddress();
    // Numbers below 8 are counted within one of three consecutive addresses, eight to an address:
    // number 3 at base + 1 becomes 11. An address outside those three gives an empty text. Numbers
    // from 8 up are taken as I/O addresses directly and the address argument is ignored.
    if (number < 8) {
        if (address < base || address > base + 2)
            return {};
        number += 8 * (address - base);
    }
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    return list ? list->GetIONameAtAddress(number, inputs) : QString();
}

TObjectBasic* TUnit260SBase::GetInputOutputByKind(int number, int address) const
{
    const int base = GetLowestAddress();
    // Folds number and address as GetIONumberTextByKind does, so number 7 at base + 2 is I/O
    // address 23; an address outside the three gives null.
    if (number < 8) {
        if (address < base || address > base + 2)
            return nullptr;
        number += 8 * (address - base);
    }
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    return list ? list->FindByAddress(number) : nullptr;
}

// ---- The models ---------------------------------------------------------------------------------------

TUnit260S11::TUnit260S11()
{
    SetExpectedModuleType(rbx::ModuleTypeDIO);
    MutableCommands().PulseDebounceLabel = true;
}

void TUnit260S11::CreateModelIO(bool newUnit, TInputOutputs& list)
{
    TUnitTypeCapabilities& c = MutableCapabilities();
    c.Num_Dio = 16;
    c.Num_Pin = 4;
    c.Pin_Sensitivities = true;
    // Pins 9 to 16 form a second group with bit field 1, so their words start again at 0 while
    // their addresses go on from 8 to 15.
    CreateDigitalIO(list, newUnit, 9, 16, 1, 9);
    SubText(QStringLiteral("Creating Pulse Count Inputs"));
    // Kept for the second loop, where each pulse rate needs the row of its count. The list owns
    // the points, so these pointers stay good while it holds them.
    std::array<TPulsedInputCountLow16RBX_DIO*, 4> lows{};
    for (int p = 1; p <= 4; ++p) {
        // The two words of a count keep one PulsedIn row (unit and number):
        // the low word makes or finds it, the high word then finds it.
        auto low = std::make_unique<TPulsedInputCountLow16RBX_DIO>(&list, p);
        low->CreateWithAddress(
            Args(newUnit, QStringLiteral("Pulse Count") + QString::number(p), 0, p + 15, p + 16, p + 15), false);
        // The high word is created after the low one, as it relies on that row, yet it is added to
        // the list first. It passes false for a new unit so that it does not ask for a row of its
        // own.
        auto high = std::make_unique<TPulsedInputCountHigh16RBX_DIO>(&list, p);
        high->CreateWithAddress(
            Args(false, QStringLiteral("Pulse Count High") + QString::number(p), 0, p + 19, p + 20, p + 19), true);
        list.Add(std::move(high));
        lows[std::size_t(p - 1)] = AddPoint(list, std::move(low));
    }
    SubText(QStringLiteral("Creating Pulse Rate Inputs"));
    for (int p = 1; p <= 4; ++p) {
        auto rate = std::make_unique<TPulsedInputRateRBX_DIO>(&list, p);
        // Rate 1 gets register 25 and address 24, right after the counts at 16 to 23, and shares
        // the row of the low word of count 1.
        rate->CreateWithAddress(Args(newUnit, QStringLiteral("Pulse Rate") + QString::number(p), 0, 0, p + 24, p + 23),
                                lows[std::size_t(p - 1)]->GetRowID());
        list.Add(std::move(rate));
    }
}

bool TUnit260S11::ReadImageFromModule()
{
    // The base call fills the common registers first; the maximum pulse rates lie in a block of
    // their own and need a second read before the I/O points are decoded.
    if (!TUnit260SBase::ReadImageFromModule())
        return false;
    QString error;
    TRBXWords rates;
    if (!ReadHolding(s260::PulseRateRegister, 4, rates, error))
        return Fail(QStringLiteral("Error loading pulse rate data\r\n"), error);
    Image().SetWords(s260::PulseRateRegister, rates);
    return true;
}

bool TUnit260S11::WriteImageToModule()
{
    if (!TUnit260SBase::WriteImageToModule())
        return false;
    QString error;
    // The || stops at the first failure, so the store command is sent only after the rates were
    // written, and error belongs to the step that failed.
    if (!WriteWords(s260::PulseRateRegister, Image().Words(s260::PulseRateRegister, 4), error) ||
        !ModuleSaveCommand(*GetSerialComponent(), ModbusDeviceAddress, s260::PulseRateStore, error))
        return Fail(QStringLiteral("Error programming maximum pulse rates\r\n"), error);
    return true;
}

bool TUnit260S11::CheckFirmwareSupport(bool programming)
{
    // Divide by 10 needs word 262, which is 0x106 and so the 1.06 of the message. Word 261 passes
    // the base check but is refused here if a count uses the feature. This refusal cannot be
    // overridden, so it comes before the base class puts its question to the user.
    if (programming && GetFirmwareWord() <= 261) {
        for (int p = 1; p <= 4; ++p) {
            const TPulsedInputCount* count = FindCount(p);
            if (count && count->GetDivideBy10()) {
                ShowError(QStringLiteral("The connected devices firmware does not support the divide by 10 feature "
                                         "on pulse input counts\r\nTurn off this feature or use a unit with firmware "
                                         "version 1.06 or greater"));
                return false;
            }
        }
    }
    return TUnit260SBase::CheckFirmwareSupport(programming);
}

TUnit260S12::TUnit260S12()
{
    SetExpectedModuleType(rbx::ModuleTypeAIN);
    MutableCapabilities().NumbSetPoints = 8;
}

void TUnit260S12::CreateModelIO(bool newUnit, TInputOutputs& list)
{
    MutableCapabilities().Num_Ain = 8;
    SubText(QStringLiteral("Creating Analogue Inputs"));
    // Input 1 gets word 8, register 9 and address 8, so unlike the analogue outputs its word
    // number does not start at 0.
    for (int n = 1; n <= 8; ++n) {
        auto input = std::make_unique<TAnalogueInputRBX_AIN>(&list, TIOType::AIN, n);
        input->CreateWithAddress(
            Args(newUnit, QStringLiteral("Analogue Input") + QString::number(n), 0, n + 7, n + 8, n + 7));
        list.Add(std::move(input));
    }
    SubText(QStringLiteral("Creating Analogue Setpoints"));
    // Setpoints follow the inputs at addresses 16 to 23, registers 17 to 24, and share word 0.
    for (int n = 1; n <= 8; ++n) {
        auto setpoint = std::make_unique<TSetpointRBX_AIN>(&list, TIOType::SETPOINT, n);
        setpoint->CreateWithAddress(
            Args(newUnit, QStringLiteral("Setpoint ") + QString::number(n), 0, 0, n + 16, n + 15));
        list.Add(std::move(setpoint));
    }
}

TUnit260S13::TUnit260S13()
{
    SetExpectedModuleType(rbx::ModuleTypeAOT);
}

void TUnit260S13::CreateModelIO(bool newUnit, TInputOutputs& list)
{
    // This has to replace the 0 that CreateModuleIO set just before; the count passed below must
    // agree with it.
    MutableCapabilities().Num_Aot = 8;
    CreateAnalogueOutputs<TAnalogueOutputRBX_AOT>(list, newUnit, 8);
}

TUnit260S14::TUnit260S14()
{
    SetExpectedModuleType(rbx::ModuleTypeIAO);
}

void TUnit260S14::CreateModelIO(bool newUnit, TInputOutputs& list)
{
    // Four outputs instead of eight, at addresses 8 to 11, with a point class of their own; the
    // numbering is the same as for TUnit260S13.
    MutableCapabilities().Num_Aot = 4;
    CreateAnalogueOutputs<TAnalogueOutputRBX_IOT>(list, newUnit, 4);
}
