/*
 * Carries out the serial conversations with a configured unit: opening the port, logging on,
 * identifying the unit, reading and writing its registers, and reconciling its addresses with the
 * project. RunOnUnit frames a whole operation, from opening the port to closing it and the
 * progress window, while the smaller read and write calls expect a port that is already open. Most
 * traffic goes through Wirelane's global functions; ExchangeOnCommPort borrows the same port for
 * FSerial and hands it back. What was learnt about the attached unit stays in the connected-unit
 * details and FCorrectHardware, which later checks and messages use.
 */
#include "devices/units/UnitClass.h"

#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/DigitalIO.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/Setpoint.h"

#include "comms/SerialDllObject.h"
#include "comms/VVComm2.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "platform/wirelane/Wirelane.h"
#include "project/folder/ProjectObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitInterfaces.h"

#include <QThread>

namespace {

// SetupCommPort sets the same speed through its own constant (br9600); change both together, as
// both talk to the unit on the same port.
constexpr int SessionBaud = 9600;

const QString OpenPortFailure =
    QStringLiteral("Error opening serial communications port\r\n\r\nAnother application may be using it");

// The result is a temporary: its constData() is valid only until the end of the calling
// expression, which is why it is used directly inside the calls below.
QByteArray Latin1(const QString& text)
{
    return text.toLatin1();
}

void DefaultPause(int milliseconds)
{
    // In slices, so that a Cancel pressed meanwhile is seen at once.
    for (int left = milliseconds; left > 0; left -= 50) {
        // The last slice is the remainder: 120 ms is waited as 50, 50 and 20.
        QThread::msleep(ulong(qMin(left, 50)));
        if (TheProgress().IsShowing())
            TheProgress().CheckCancel();
    }
}

// Before each exchange with the unit: Cancel ends the session there.
void CheckCancelBeforeExchange()
{
    if (TheProgress().IsShowing())
        TheProgress().CheckCancel();
}

} // namespace

IUnitClassIOList::~IUnitClassIOList() = default;

// Takes the text between "RI" and the first '>': "RIAB>" gives "AB". "RI>" is refused because
// nothing stands between them. The model is left unchanged on failure.
bool ParseIdentificationReply(const QByteArray& reply, QString& model)
{
    if (!reply.startsWith("RI"))
        return false;
    const qsizetype prompt = reply.indexOf('>');
    // The prompt stands at position 4 or later (counted from 1).
    if (prompt < 3)
        return false;
    model = QString::fromLatin1(reply.mid(2, prompt - 2)).trimmed();
    return true;
}

// Reads one to eight hexadecimal digits in either case: "1F" is 1 * 16 + 15 = 31. Eight digits are
// the most that fit 32 bits, and from "80000000" up the int comes out negative. The value is set
// only on success.
bool ParseRegisterReply(const QString& reply, int& value)
{
    const QString text = reply.trimmed();
    if (text.isEmpty() || text.size() > 8)
        return false;
    quint32 number = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return false;
        number = number * 16 + quint32(digit);
    }
    value = int(number);
    return true;
}

// At least three upper-case hexadecimal digits: 10 gives "00A". A larger register is not cut, so
// 4660 gives "1234".
QString RegisterText(int reg)
{
    return QStringLiteral("%1").arg(reg, 3, 16, QLatin1Char('0')).toUpper();
}

// ---- Construction ---------------------------------------------------------------------------------

TUnitClass::TUnitClass() : FSerial(std::make_unique<TVVComm2>())
{
    MutableCommands().ProgramUnit = true;
    MutableCommands().LoadUnit = true;
    MutableCapabilities().Is240C = false;
}

TUnitClass::~TUnitClass() = default;

// CreateIOAndMaps records in FIOCreationFailed whether the I/O list is missing. When creation then
// fails with a unit exception, the flag decides between the specific I/O error and the original
// exception. It is cleared first so that an earlier attempt cannot influence the choice.
void TUnitClass::CreateNew(const TUnitCreateParams& params)
{
    // Kept for AdoptConnectedAddress, which adds a new unit's address at this row.
    FRowIndex = params.RowIndex;
    FIOCreationFailed = false;
    try {
        TUnit::CreateNew(params);
    } catch (const EUnitException&) {
        if (FIOCreationFailed)
            throw TUnitClassCreateObjectException(QStringLiteral("Error creating configuration: IO"));
        throw;
    }
    // The paralysis texts of a configured unit are single times.
    SetDinParalysis(QStringLiteral("0.5"));
    SetPinParalysis(QStringLiteral("0.5"));
}

void TUnitClass::LoadFromRow(const TUnitCreateParams& params)
{
    FRowIndex = params.RowIndex;
    TUnit::LoadFromRow(params);
}

// Success is judged by whether an I/O list exists after the base class has done its work.
bool TUnitClass::CreateIOAndMaps(bool newUnit)
{
    TUnit::CreateIOAndMaps(newUnit);
    FIOCreationFailed = GetInputOutputs() == nullptr;
    return !FIOCreationFailed;
}

// Null both when there is no list and when the list does not offer this interface; the lookups
// below treat the two alike, as nothing found.
const IUnitClassIOList* TUnitClass::IOList() const
{
    return dynamic_cast<const IUnitClassIOList*>(GetInputOutputs());
}

// Without a project the port is 0, which SetupCommPort refuses.
int TUnitClass::GetProjectCommPort() const
{
    const TProject* project = GetProject();
    return project ? project->GetCommPort() : 0;
}

// ---- Pauses and steps -----------------------------------------------------------------------------

TSeam<std::function<void(int milliseconds)>>& SessionPauseSeam()
{
    static TSeam<std::function<void(int milliseconds)>> seam;
    return seam;
}

// An installed pause replaces DefaultPause completely, including its checks for Cancel. Zero and
// negative times return before either is called.
void TUnitClass::Pause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (const auto& pause = SessionPauseSeam().Get())
        pause(milliseconds);
    else
        DefaultPause(milliseconds);
}

void TUnitClass::StepText(const QString& text)
{
    if (TheProgress().IsShowing())
        TheProgress().StepSubText(text);
}

// Each wait is followed by one progress step. A negative time skips the steps as well, while zero
// still takes them, only without waiting.
void TUnitClass::WaitSteps(int milliseconds, int count)
{
    if (milliseconds < 0)
        return;
    for (int i = 0; i < count; ++i) {
        Pause(milliseconds);
        TheProgress().StepIt();
    }
}

// Shows the error itself, so a caller only has to pass the false on. An exception from the action
// goes through without this message.
bool TUnitClass::RunStep(const QString& stepText, const QString& errorText, const std::function<bool()>& action)
{
    StepText(stepText);
    if (action())
        return true;
    ShowError(errorText);
    return false;
}

// ---- Wirelane -------------------------------------------------------------------------------------

bool TUnitClass::OpenWirelanePort()
{
    const int port = GetProjectCommPort();
    PublishComPortToWirelane(port);
    CheckCancelBeforeExchange();
    return ::OpenPort(port, SessionBaud) != 0;
}

// The reply is assigned only on success, so a failed exchange leaves the caller's text as it was.
bool TUnitClass::ReadReply(const QString& command, const QString& expected, QString& reply)
{
    CheckCancelBeforeExchange();
    char buffer[WIRELANE_TEXT_BUFFER] = {};
    if (!::Read(Latin1(command).constData(), Latin1(expected).constData(), buffer, sizeof buffer))
        return false;
    reply = QString::fromLatin1(buffer);
    return true;
}

bool TUnitClass::WriteCommand(const QString& command, const QString& second)
{
    CheckCancelBeforeExchange();
    return ::Write(Latin1(command).constData(), Latin1(second).constData()) != 0;
}

// A negative register, a failed exchange and a reply that is not hexadecimal all give false with
// the value unchanged.
bool TUnitClass::ReadByteSpace(int reg, int& value, const QString& space)
{
    CheckCancelBeforeExchange();
    char buffer[WIRELANE_TEXT_BUFFER] = {};
    if (reg < 0 ||
        !::ReadCharSpace(Latin1(RegisterText(reg)).constData(), buffer, sizeof buffer, Latin1(space).constData()))
        return false;
    return ParseRegisterReply(QString::fromLatin1(buffer), value);
}

bool TUnitClass::ReadWordSpace(int reg, int& value, const QString& space)
{
    int high = 0;
    int low = 0;
    ReadByteSpace(reg, high, space);
    const bool ok = ReadByteSpace(reg + 1, low, space);
    value = high * 256 + low;
    return ok;
}

// Differs from ReadByteSpace only in the library call. The leading :: is essential there: this
// method has the same name and would otherwise hide the library function.
bool TUnitClass::ReadIntSpace(int reg, int& value, const QString& space)
{
    CheckCancelBeforeExchange();
    char buffer[WIRELANE_TEXT_BUFFER] = {};
    if (reg < 0 ||
        !::ReadIntSpace(Latin1(RegisterText(reg)).constData(), buffer, sizeof buffer, Latin1(space).constData()))
        return false;
    return ParseRegisterReply(QString::fromLatin1(buffer), value);
}

bool TUnitClass::WriteByteSpace(int reg, quint8 value, const QString& space)
{
    CheckCancelBeforeExchange();
    if (reg < 0)
        return false;
    // Two upper-case hexadecimal digits, so 10 is sent as "0A".
    const QByteArray valueText = QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper().toLatin1();
    return ::WriteCharSpace(Latin1(RegisterText(reg)).constData(), valueText.constData(), Latin1(space).constData()) !=
           0;
}

// The high byte goes to the register itself and the low byte to the next: 0x1234 writes 12, then
// 34. If the first write fails the second is not tried; if the second fails, the high byte has
// already been written.
bool TUnitClass::WriteWordSpace(int reg, quint16 value, const QString& space)
{
    return WriteByteSpace(reg, quint8(value >> 8), space) && WriteByteSpace(reg + 1, quint8(value & 0xFF), space);
}

// ---- Log-on and identification --------------------------------------------------------------------

bool TUnitClass::LogOn()
{
    CheckCancelBeforeExchange();
    return ::LoggOn() != 0;
}

bool TUnitClass::ReadVersionText(QString& text)
{
    return ReadReply(FVersionCommand, FVersionCommand, text);
}

// The whole text must match, including case.
bool TUnitClass::IsExpectedModel(const QString& expected)
{
    return FIdentifiedModel == expected;
}

// Two exchanges: a carriage return that must bring the prompt, then the identification request,
// whose reply overwrites the first. A unit that does not answer counts as incorrect hardware too,
// which later selects the message in ShowLogOnFailure.
bool TUnitClass::IdentifyUnit(const QString& expected)
{
    FCorrectHardware = true;
    QString reply;
    if (!ReadReply(QStringLiteral("\r"), QStringLiteral(">"), reply) ||
        !ReadReply(QStringLiteral("ri"), QStringLiteral("ri "), reply)) {
        FCorrectHardware = false;
        return false;
    }
    SetIdentifiedModel(reply);
    FCorrectHardware = IsExpectedModel(expected);
    return FCorrectHardware;
}

// Prepares FSerial without opening it. The range check comes first because the port is converted
// to an unsigned number, which would turn a negative one into a huge one.
bool TUnitClass::SetupCommPort(int port)
{
    if (port < 1 || port > 65535) {
        ShowError(QStringLiteral("The Specified Com Port was unable to be opened."));
        return false;
    }
    FSerial->SetCommPort(quint32(port));
    FSerial->SetBaudRate(br9600);
    FSerial->SetParity(paNone);
    FSerial->SetDataBits(db8);
    FSerial->SetStopBits(sbOne);
    // Each received text replaces the one before; IdentifyOnCommPort reads it from FReceivedText,
    // so this setup has to precede it.
    FSerial->SetOnReceiveData([this](const QByteArray& text, quint16) { FReceivedText = text; });
    return true;
}

// The counterpart of IdentifyUnit over FSerial, comparing with FExpectedModel. The model text
// comes from what the receive handler stored, not from SendAndWaitReply's result.
bool TUnitClass::IdentifyOnCommPort()
{
    if (!FSerial->SendAndWaitReply("\r", ">", 1000))
        return false;
    // Drops what the first exchange brought, so that only the answer to "RI" can be parsed.
    FReceivedText.clear();
    if (!FSerial->SendAndWaitReply("RI", ">", 1000))
        return false;
    QString model;
    if (!ParseIdentificationReply(FReceivedText, model))
        return false;
    SetIdentifiedModel(model);
    FCorrectHardware = IsExpectedModel(FExpectedModel);
    return FCorrectHardware;
}

// FCorrectHardware is what the last identification left behind, so the message fits only directly
// after a failed log-on.
void TUnitClass::ShowLogOnFailure() const
{
    ShowError(FCorrectHardware ? QStringLiteral("Error logging on") : QStringLiteral("Incorrect hardware attached"));
}

// Sends one command over FSerial in the middle of a Wirelane session. A serial port can be held by
// one side at a time, so Wirelane's port is closed first and opened again afterwards. True means
// that a reply was read.
bool TUnitClass::ExchangeOnCommPort(const QByteArray& command, const QByteArray& expected, int waitMs,
                                    QByteArray& reply, int readMs, int retries)
{
    const int port = GetProjectCommPort();
    if (!SetupCommPort(port))
        return false;
    ::ClosePort();
    try {
        FSerial->Open();
    } catch (const Exception&) {
        return false;
    }
    bool result = false;
    // Run on both ways out once FSerial is open. FSerial must close first, or Wirelane could not
    // get the port back.
    const auto reopenWirelane = [this, port] {
        FSerial->Close();
        PublishComPortToWirelane(port);
        ::OpenPort(port, SessionBaud);
    };
    try {
        FSerial->ApplyTimeouts();
        // Negative times are raised to 0, since the unsigned conversion would make -1 a wait of
        // over four billion milliseconds.
        if (FSerial->SendAndWaitReply(command, expected, quint32(qMax(0, waitMs)))) {
            int steps = 0;
            // The first read is not counted as a retry: with retries 2 there are up to three
            // reads, ending at the first that succeeds.
            for (int attempt = 0; attempt <= retries && !result; ++attempt) {
                result = FSerial->ReadText(reply, quint32(qMax(0, readMs)));
                ++steps;
                TheProgress().StepIt();
            }
            // Makes up the steps an early success saved: with retries 3 and a reply at the first
            // read, one step is taken above and two here.
            for (; steps < retries; ++steps)
                TheProgress().StepIt();
        }
    } catch (...) {
        reopenWirelane();
        throw;
    }
    reopenWirelane();
    return result;
}

// ---- Sessions -------------------------------------------------------------------------------------

bool TUnitClass::RunOnUnit(const TOperation& operation)
{
    // Failures on the way (port, log-on, operation, reset) give false, whereas exceptions are
    // passed on after cleaning up. Port and progress window are released at separate levels
    // because the window has to close even when the port was never opened.
    TProgress& progress = TheProgress();
    // Adds two steps for the session around the operation and one for the reset: Steps 5 with a
    // reset asks for 8. With Steps 0 the progress window keeps the count it has.
    if (operation.Steps > 0)
        progress.ResetSteps(operation.Steps + 2 + (operation.ResetAfter ? 1 : 0));
    bool result = false;
    try {
        StepText(QStringLiteral("Opening Serial Port"));
        if (!OpenWirelanePort()) {
            ShowError(OpenPortFailure);
        } else {
            try {
                StepText(QStringLiteral("Logging On"));
                if (!LogOn()) {
                    ShowLogOnFailure();
                } else {
                    // Kind selects which of the two functions is called, so it must match the one
                    // that was filled in; RunOperation and RunOperationWithParam see to that.
                    result = operation.Kind == 1 ? operation.RunWithParam(operation.Param) : operation.Run();
                    // The unit is reset only after a successful operation, and a failed reset
                    // makes the whole session fail.
                    if (result && operation.ResetAfter)
                        result = ResetUnit();
                }
            } catch (...) {
                ::ClosePort();
                // Only the port is released here; the outer handler closes the progress window and
                // passes the exception on.
                throw;
            }
            StepText(QStringLiteral("Closing serial port"));
            ::ClosePort();
        }
    } catch (...) {
        progress.CloseIfShowing();
        throw;
    }
    progress.CloseIfShowing();
    return result;
}

// Wraps a function without a parameter as a Kind 0 record for RunOnUnit.
bool TUnitClass::RunOperation(bool resetAfter, int steps, std::function<bool()> operation)
{
    TOperation record;
    record.Kind = 0;
    record.ResetAfter = resetAfter;
    record.Steps = steps;
    record.Run = std::move(operation);
    return RunOnUnit(record);
}

// The same with Kind 1: the parameter is stored in the record and handed to the function once
// logged on.
bool TUnitClass::RunOperationWithParam(quint8 param, bool resetAfter, std::function<bool(quint8)> operation, int steps)
{
    TOperation record;
    record.Kind = 1;
    record.ResetAfter = resetAfter;
    record.Steps = steps;
    record.RunWithParam = std::move(operation);
    record.Param = param;
    return RunOnUnit(record);
}

// On true the port stays open and the caller must end with CloseConnection. On false, or when an
// exception leaves, it is closed already and must not be closed by the caller.
bool TUnitClass::OpenAndLogOn(int port)
{
    PublishComPortToWirelane(port);
    CheckCancelBeforeExchange();
    if (!::OpenPort(port, SessionBaud)) {
        ShowError(OpenPortFailure);
        return false;
    }
    try {
        StepText(QStringLiteral("Logging On"));
        if (LogOn())
            return true;
    } catch (...) {
        ::ClosePort();
        throw;
    }
    ::ClosePort();
    // Shown after the port is closed, so that the port is not held while the message is on screen.
    ShowLogOnFailure();
    return false;
}

void TUnitClass::CloseConnection()
{
    StepText(QStringLiteral("Closing serial port"));
    ::ClosePort();
}

// The text is taken as a port number, and the answer is whether a unit could be logged on to
// there. Text that is not a number becomes port 0.
bool TUnitClass::AcceptModelText(const QString& portText) const
{
    // Logging on changes the session state, not the unit's data.
    auto* self = const_cast<TUnitClass*>(this);
    if (!self->OpenAndLogOn(TextToIntDef(portText.trimmed(), 0)))
        return false;
    self->CloseConnection();
    return true;
}

namespace {

// Opens the project's port, logs on and runs `read` after a successful
// log-on; the port is closed on every way out.
bool LoggedOnRead(TUnitClass& unit, const std::function<bool()>& read)
{
    PublishComPortToWirelane(unit.GetProjectCommPort());
    if (TheProgress().IsShowing())
        TheProgress().CheckCancel();
    if (!::OpenPort(unit.GetProjectCommPort(), SessionBaud)) {
        ShowError(OpenPortFailure);
        return false;
    }
    bool result = false;
    try {
        TUnitClass::StepText(QStringLiteral("Logging On"));
        if (unit.LogOn())
            result = read();
        else
            ShowError(unit.GetCorrectHardware() ? QStringLiteral("Error logging on")
                                                : QStringLiteral("Incorrect hardware attached"));
    } catch (...) {
        ::ClosePort();
        throw;
    }
    TUnitClass::StepText(QStringLiteral("Closing serial port"));
    ::ClosePort();
    return result;
}

} // namespace

// Asks the unit for its version once logged on; LogOnAndGetVersionText instead makes no exchange
// beyond the log-on.
bool TUnitClass::ReadFirmwareVersionText(QString& text)
{
    return LoggedOnRead(*this, [this, &text] { return ReadVersionText(text); });
}

bool TUnitClass::LogOnAndGetVersionText(QString& text)
{
    return LoggedOnRead(*this, [this, &text] {
        // Takes the version as the connected-unit details hold it after the log-on.
        text = ConnectedUnit().FirmwareVersion;
        return true;
    });
}

// Waits 200 ms before sending the reset command. The error is shown here, which is why RunOnUnit
// adds no message of its own when the reset fails.
bool TUnitClass::ResetUnit()
{
    StepText(QStringLiteral("Resetting Unit"));
    Pause(200);
    if (WriteCommand(QStringLiteral("OZ\r"), QString()))
        return true;
    ShowError(QStringLiteral("Error resetting unit"));
    return false;
}

bool TUnitClass::ProgramUnitAddresses()
{
    StepText(QStringLiteral("Programming Unit Details"));
    if (WriteAddresses(GetSystemAddress(), GetLowestAddress(), GetSecondaryAddress()))
        return true;
    ShowError(QStringLiteral("Error Programming Unit"));
    return false;
}

// Does nothing and reports success whatever is passed, so an operation that calls it carries on.
bool TUnitClass::SetConfigurationValid(bool /*valid*/, bool /*reset*/)
{
    return true;
}

// ---- Addresses ------------------------------------------------------------------------------------

bool TUnitClass::ReadAddressDetails()
{
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    if (!HasLimitedAddresses()) {
        // Read into locals first, so that a failed read cannot leave half a result in the
        // connected-unit details.
        int systemAddress = -1;
        int unitAddress = -1;
        if (!ReadAddresses(systemAddress, unitAddress))
            return false;
        connected.SystemAddress = systemAddress;
        connected.UnitAddress = unitAddress;
        return true;
    }
    // The firmware version is read before the registers, and if that fails the registers are not
    // read.
    return ReadFirmwareVersion() && ReadAddressRegisters();
}

// Reads the attached unit's addresses, compares them with the project's unit and leaves the
// decision on a difference to ConfirmConnectedAddresses. False means the reading failed, the
// addresses clash or the difference was not accepted.
bool TUnitClass::ReadConnectedUnitDetails(bool loading, bool quiet)
{
    TConnectedUnitDetails& connected = MutableConnectedUnit();
    // -1 marks an address as not read, so values from a previously attached unit cannot pass for
    // this one's.
    connected.SystemAddress = -1;
    connected.UnitAddress = -1;
    connected.SecondaryAddress = -1;
    StepText(QStringLiteral("Reading Unit Details"));
    if (!ReadAddressDetails())
        return false;

    const bool withSecondary = HasSecondaryAddress() && HasSecondaryAddressRegister();
    bool match = GetLowestAddress() == connected.UnitAddress;
    // While loading, a secondary address that was not read (-1) is left out of the comparison;
    // otherwise it would count as a difference.
    if (match && withSecondary && !(loading && connected.SecondaryAddress == -1))
        match = GetSecondaryAddress() == connected.SecondaryAddress;
    if (loading && !CheckConnectedAddresses(QString::number(connected.UnitAddress),
                                            withSecondary ? connected.SecondaryAddress : -1, quiet, false))
        return false;
    return ConfirmConnectedAddresses(loading, quiet, !match, GetSystemAddress() != connected.SystemAddress, false,
                                     connected.SystemAddress);
}

// True means the addresses may be used: nothing else has them, or the user confirmed. Without a
// unit list, or with an address that is not a number of 0 or more, there is nothing to compare and
// the answer is true as well.
bool TUnitClass::CheckAddressClash(const QString& firstAddress, int secondaryAddress, bool newUnit)
{
    const IUnitList* list = GetUnitList();
    const int first = TextToIntDef(firstAddress.trimmed(), -1);
    if (!list || first < 0)
        return true;
    const int secondary = HasSecondaryAddress() ? secondaryAddress : 0;
    // A unit can occupy several addresses in a row: first 10 with Numb_Addr 3 tests 10, 11 and 12.
    // The first one used by another unit decides the answer.
    for (int i = 0; i < Capabilities().Numb_Addr; ++i) {
        const QString address = QString::number(first + i);
        TUnit* other = list->FindByAddressAndSecondary(address, secondary);
        if (!other || other == this)
            continue;
        // With secondary address 0 or 255 a shared address is refused outright, unless neither
        // unit has outputs. In the remaining cases the user may accept it.
        if ((secondaryAddress == 0 || secondaryAddress == 255) && !(HasNoOutputs() && other->HasNoOutputs())) {
            ShowError(QStringLiteral("The connected module has a unit address of ") + address +
                      QStringLiteral(", but this address is already used by ") + other->GetUnitName() +
                      QStringLiteral(". Cannot load the unit into this address."));
            return false;
        }
        const QString advice = newUnit
                                   ? QStringLiteral("Please confirm this unit is not allready part of the project!!")
                                   : QStringLiteral("Please make sure you have connected the correct unit!!");
        return MessageDlg(QStringLiteral("The connected module has a unit address of ") + address + CRLF +
                              QStringLiteral(" and this unit address is used by other units ") + CRLF + CRLF + CRLF +
                              advice,
                          TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
    }
    return true;
}

// Moves the project's unit to the address read from the attached one, so ReadConnectedUnitDetails
// must have succeeded before. A new unit gets fresh address rows and a name made from type and
// address, such as the type name followed by "#12"; an existing unit keeps its name and is changed
// only if the address differs.
void TUnitClass::AdoptConnectedAddress(bool newUnit)
{
    const TConnectedUnitDetails& connected = ConnectedUnit();
    const int address = connected.UnitAddress;
    IUnitAddresses* addresses = GetAddresses();
    if (newUnit) {
        if (addresses) {
            // The old addresses must go first, or the unit would hold them along with the new one.
            addresses->DeleteAll();
            addresses->AddAddressesAt(FRowIndex, address);
        }
        SetAddressText(QString::number(address));
        SetUnitName(GetTypeName() + QLatin1Char('#') + QString::number(address));
        if (HasSecondaryAddress()) {
            AssignSecondaryAddress(address, false);
            GetSecondaryAddressText(true);
        }
    } else if (address != GetLowestAddress()) {
        if (addresses)
            addresses->SetBaseAddress(address);
        SetAddressText(QString::number(address));
        // A secondary address of -1 was never read and must not be turned into an offset.
        if (HasSecondaryAddress() && connected.SecondaryAddress >= 0)
            SetOffsetFromSecondaryAddress(connected.SecondaryAddress);
    }
    // Done last, so that the secondary label shows the text that results from the changes above.
    if (IUnitAddressLabels* labels = UnitAddressLabelsSeam().Get()) {
        labels->ShowUnitAddress(QString::number(address));
        if (HasSecondaryAddress())
            labels->ShowSecondaryAddress(GetSecondaryAddressText(false));
    }
}

// ---- I/O lookups ----------------------------------------------------------------------------------

bool TUnitClass::FindClassIOByName(const QString& name, TUnitClassIO& io) const
{
    const IUnitClassIOList* list = IOList();
    return list && list->FindIOByName(name, io);
}

QString TUnitClass::IOName(int reg) const
{
    TUnitClassIO io;
    const IUnitClassIOList* list = IOList();
    if (list && list->FindIOByRegister(reg, io))
        return io.Name;
    return QLatin1Char('#') + QString::number(reg);
}

int TUnitClass::IOTypeByNumber(int reg) const
{
    TUnitClassIO io;
    const IUnitClassIOList* list = IOList();
    return list && list->FindIOByRegister(reg, io) ? io.Type : IOTypeNone;
}

int TUnitClass::IOTypeByName(const QString& name) const
{
    TUnitClassIO io;
    return FindClassIOByName(name, io) ? io.Type : IOTypeNone;
}

QString TUnitClass::GetIONumberText(int number) const
{
    TUnitClassIO io;
    const IUnitClassIOList* list = IOList();
    return list && list->FindIOByAddress(number, false, io) ? io.Name : QString();
}

// -1 when the name is unknown, so callers must test for it before using the result as an address.
int TUnitClass::IndexOfIOName(const QString& name) const
{
    TUnitClassIO io;
    return FindClassIOByName(name, io) ? io.Address : -1;
}

TObjectBasic* TUnitClass::GetInputOutput(int number) const
{
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    return list ? list->FindByAddress(number) : nullptr;
}

// The kind makes no difference here; the number alone finds the point.
TObjectBasic* TUnitClass::GetInputOutputByKind(int number, int /*kind*/) const
{
    return GetInputOutput(number);
}

TObjectBasic* TUnitClass::GetIOAtRegister(int reg) const
{
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(GetInputOutputs());
    return list ? list->FindByRegister(reg) : nullptr;
}

// The register is only read, although it is passed by reference. Number and kind are set only when
// an output is found.
bool TUnitClass::GetIOAddressAndType(int& registerIndex, int& number, int& kind, int /*address*/) const
{
    TObjectBasic* found = GetIOAtRegister(registerIndex);
    const TInputOutput* point = TInputOutput::AsInputOutput(found);
    // A digital pin that can be input or output is represented by its output part; if it has none,
    // the answer is false.
    if (const auto* pin = TDigitalInputOutput::AsDigitalInputOutput(found))
        point = pin->GetOutput();
    if (!point)
        return false;
    number = point->GetNumber();
    kind = MappingIOTypeToOutputKind(IOTypeToMappingIOType(point->GetIOType()));
    return true;
}

// Accepts "#12", meaning number 12 at the unit's lowest address, or the name of a point. Neither
// output is changed when the text cannot be resolved.
bool TUnitClass::ResolveIOReference(const QString& ioText, bool keepSecondAddress, int& unitAddress,
                                    int& ioNumber) const
{
    if (ioText.startsWith(QLatin1Char('#'))) {
        qint32 number = 0;
        if (!TryTextToInt(ioText.mid(1), number))
            return false;
        unitAddress = GetLowestAddress();
        ioNumber = number;
        return true;
    }
    TUnitClassIO io;
    if (!FindClassIOByName(ioText, io))
        return false;
    // A point with a bit offset belongs to a following address: with lowest address 5 and offset 1
    // the reference becomes unit 6 with the point's WordAddress. Without keepSecondAddress the
    // same point is given as its plain Address at unit 5.
    if (io.BitOffset != 0 && keepSecondAddress) {
        ioNumber = io.WordAddress;
        unitAddress = GetLowestAddress() + io.BitOffset;
    } else {
        ioNumber = io.Address;
        unitAddress = GetLowestAddress();
    }
    return true;
}

// ---- Unit details ---------------------------------------------------------------------------------

void TUnitClass::AddUnitDetails(IUnitDetailListView& view)
{
    FUnitDetails.AddToList(view);
}

bool TUnitClass::EditUnitDetail(TUnitDetail* detail)
{
    if (!detail)
        return false;
    // The detail is tied to this unit before editing starts, since the list it came from need not
    // have done so.
    detail->SetUnit(this);
    return detail->Edit();
}

void TUnitClass::AddUnitDetailsToReport(IUnitReport& report)
{
    FUnitDetails.AddToUnitReport(report);
}

// Rows are filled only if the view is also a legacy list view and the unit's list is a
// TInputOutputs; otherwise just the multiple selection is switched off.
void TUnitClass::FillIOListView(IUnitIOListView& view)
{
    view.SetMultiSelect(false);
    auto* rows = dynamic_cast<ILegacyListView*>(&view);
    if (const auto* io = dynamic_cast<const TInputOutputs*>(GetInputOutputs()); io && rows)
        io->FillSetpointsView(*rows);
}

int TUnitClass::EditSelectedIO(IUnitIOListView& view)
{
    const QList<int> selected = view.SelectedRows();
    auto* rows = dynamic_cast<ILegacyListView*>(&view);
    // Only the first selected row is edited. No selection, another kind of view or a row that
    // holds no setpoint all end in a null point.
    auto* point = selected.isEmpty() || !rows ? nullptr : dynamic_cast<TSetpoint*>(rows->RowData(selected.first()));
    if (!point)
        return mrCancel;
    point->EditDialog(selected.size() > 1);
    // Filling the view again can lose the selection, so the edited row is selected and brought
    // into view afterwards.
    FillIOListView(view);
    view.SelectAndShow(selected.first());
    return mrCancel;
}
