/*
 * Programs, loads and exercises a unit with one analogue and three digital outputs over the serial
 * line. The I/O list holds the outputs at addresses 0 to 3, and the mapping checks, the selection
 * dialogs and the reset time transfer rely on that numbering. Programming and loading each run a
 * step method inside a progress operation, where the first failed register access ends the
 * sequence. The diagnostics open the port themselves, exchange text commands and close it again,
 * also when a malformed reply raises an exception.
 */
#include "devices/r720/Unit720RMR.h"

#include "comms/VVComm2.h"
#include "devices/r720/Codes720RM.h"
#include "devices/r720/R720Forms.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"

using namespace R720;

namespace {

// The reset-time registers of digital outputs 1..3.
constexpr int DigitalResetTimeRegisters[3] = {98, 100, 102};
constexpr int AnalogueResetTimeRegister = 96;

// A mapping's registers run past the unit's last output.
QString UnknownOutputsMessage()
{
    return QStringLiteral("One or more of the input registers maps to unkown destination output register(s)");
}

// An output's reset time: its update time ("DD:HH:MM:SS").
QString ResetTimeOf(const TInputOutput* output)
{
    // A missing output and an output without an update time both give a null string, which
    // SetResetTime then ignores.
    const TUpdateTime* time = output ? output->GetUpdateTime() : nullptr;
    return time ? time->GetUpdateTime() : QString();
}

// Leaves the output as it is when it is null, has no update time or the text is empty, so copying
// from an output without a reset time does not wipe the target's own.
void SetResetTime(TInputOutput* output, const QString& text)
{
    if (TUpdateTime* time = output ? output->GetUpdateTime() : nullptr; time && !text.isEmpty())
        time->SetUpdateTime(text);
}

} // namespace

TUnit720RMR::TUnit720RMR()
{
    TUnitTypeCapabilities& c = MutableCapabilities();
    // These counts have to match the points CreateInputOutputs makes: one AOT and three DOT.
    c.Num_Aot = 1;
    c.Num_Dot = 3;
    c.Numb_Addr = 1;
    SetExpectedModel(QStringLiteral("T720R-MR"));
    TUnitCommands& commands = MutableCommands();
    commands.FirmwareVersion = true;
    commands.ReadInputs = true;
    commands.UnitSummary = true;
    // No mapping starts from this unit, so there is nothing to summarise.
    commands.MappingSummary = false;
    commands.Copy = true;
    SetCaptureKind(4);
}

TUnit720RMR::~TUnit720RMR() = default;

// The points get a plain pointer to the list that owns them, so they must not outlive it. The
// caller receives the list and with it the points.
std::unique_ptr<ILegacyIOList> TUnit720RMR::CreateInputOutputs(bool newUnit)
{
    auto list = std::make_unique<T720RMIOList>(*this);
    // Address and word address the output index, register one above.
    list->AddPoint(std::make_unique<TAnalogueOutput>(list.get(), 1), newUnit, QStringLiteral("Analogue Output 1"), 0);
    // The loop number serves as output number and as address, so Digital Output 2 lies at address
    // 2. The range 0 to 3 used by the mapping checks depends on this.
    for (int n = 1; n <= 3; ++n)
        list->AddPoint(std::make_unique<TDigitalOutput>(list.get(), TIOType::DOT, n), newUnit,
                       QStringLiteral("Digital Output ") + QString::number(n), n);
    return list;
}

// Looks the output up on each call and gives null without a list or without a match, so callers
// have to test the result.
TAnalogueOutput* TUnit720RMR::GetAnalogueOutput() const
{
    const TInputOutputs* list = InputOutputsOf(this);
    return list ? list->FindAnalogueOutput(TIOType::AOT, 1) : nullptr;
}

// A number outside 1 to 3 finds no point made by CreateInputOutputs and gives null, like a missing
// list.
TDigitalOutput* TUnit720RMR::GetDigitalOutput(int n) const
{
    const TInputOutputs* list = InputOutputsOf(this);
    return list ? list->FindDigitalOutput(TIOType::DOT, n) : nullptr;
}

// The register asked for plays no part: one range covers the analogue output at 0 and the digital
// outputs at 1 to 3. IsValidMappingRegister takes its limits from here.
bool TUnit720RMR::GetIORegisterRange(int /*reg*/, TIOAddressRestrictionRange& range) const
{
    range = TIOAddressRestrictionRange();
    range.First = 0;
    range.Last = 3;
    range.Name = QStringLiteral("Outputs");
    return true;
}

bool TUnit720RMR::IsValidMappingRegister(int start, int count, bool block, QString& message) const
{
    message.clear();
    // A single register passes without a range check, with the message already emptied.
    if (!block)
        return true;
    TIOAddressRestrictionRange outputs;
    GetIORegisterRange(0, outputs);
    // The last register is start + count - 1: start 2 with count 2 ends at 3 and fits, while count
    // 3 ends at 4 and is refused.
    if (start >= outputs.First && start + count - 1 <= outputs.Last)
        return true;
    message = UnknownOutputsMessage();
    return false;
}

void TUnit720RMR::MarkRegistersUsed(int firstRegister, int count)
{
    // Same call as in MarkRegistersFree, with the flag reversed.
    UpdateOutputsInUse(firstRegister, count, true);
}

void TUnit720RMR::MarkRegistersFree(int firstRegister, int count)
{
    UpdateOutputsInUse(firstRegister, count, false);
}

void TUnit720RMR::CopyFrom(TUnit* other)
{
    // The cast gives null for a null pointer as well as for a unit of another class, and the copy
    // then changes nothing.
    const auto* source = dynamic_cast<const TUnit720RMR*>(other);
    if (!source)
        return;
    // Reset times are what is copied here; names, addresses and mappings are not touched.
    SetResetTime(GetAnalogueOutput(), ResetTimeOf(source->GetAnalogueOutput()));
    for (int n = 1; n <= 3; ++n)
        SetResetTime(GetDigitalOutput(n), ResetTimeOf(source->GetDigitalOutput(n)));
}

// ---- Output selection ------------------------------------------------------------------------------------

int TUnit720RMR::SelectOutputs(const IDestinationField* field, int count, TInputOutput*& first, int& number)
{
    // The dialog is supplied from outside through the forms seam. With none installed the answer
    // is Cancel, and first and number keep the caller's values.
    const auto& select = R720FormsSeam().Get().SelectOutputs;
    if (!select)
        return mrCancel;
    const TInputOutputs* list = InputOutputsOf(this);
    const QString chosen = field ? field->ChosenOutput() : QString();
    // Replaces whatever the caller put in first, so the preset depends on the field alone. It is
    // null for a missing field, an empty choice or a name the list does not hold.
    first = list && !chosen.isEmpty() ? list->FindIOByName(chosen) : nullptr;
    return select(*this, count, first, number);
}

int TUnit720RMR::FillMappingForm(QObject* /*owner*/, IDestinationField& field, int /*kind*/, int count)
{
    // Preset with the output the field holds.
    const TInputOutputs* list = InputOutputsOf(this);
    TInputOutput* first = list && !field.ChosenOutput().isEmpty() ? list->FindIOByName(field.ChosenOutput()) : nullptr;
    // No start number is offered for a mapping field; what the dialog returns here is not used, as
    // the output itself carries the address.
    int number = -1;
    const int result = SelectOutputs(&field, count, first, number);
    // An OK without an output leaves the field unchanged, yet the caller still gets OK.
    if (result == mrOk && first)
        field.ChooseOutput(first->GetIOName(), first->GetAddress());
    return result;
}

int TUnit720RMR::ShowUserConfigEntryForm(QObject* /*owner*/, int& value, IPickerEdit& control, int /*kind*/, int count)
{
    // The control may be a plain picker. The cast then gives null, the dialog has no output to
    // preset and the start number is its only hint.
    auto* field = dynamic_cast<IDestinationField*>(&control);
    TInputOutput* first = nullptr;
    int number = value;
    const int result = SelectOutputs(field, count, first, number);
    if (result != mrOk)
        return result;
    // An output shows its caption; without one the bare number is shown, so number 7 gives the
    // text "7".
    control.SetText(first ? first->GetCaption() : QString::number(number));
    if (field)
        field->ChooseOutput(first ? first->GetIOName() : QString(), number);
    // Written after OK alone, so cancelling leaves the caller's number as it was.
    value = number;
    return result;
}

bool TUnit720RMR::LogOn()
{
    return IdentifyUnit(GetExpectedModel());
}

bool TUnit720RMR::CheckMappingDestinations(const QString& ioName, int count)
{
    const TInputOutputs* list = InputOutputsOf(this);
    const TInputOutput* output = list ? list->FindIOByName(ioName) : nullptr;
    // A missing list, an unknown name and an input point are refused with the same message.
    if (!output || !output->IsNonInput()) {
        ShowError(QStringLiteral("Invalid destination IO"));
        return false;
    }
    // From the output at address 1, count 3 ends at 3 and passes, while count 4 ends at 4 and is
    // refused.
    if (output->GetAddress() + count - 1 > 3) {
        ShowError(UnknownOutputsMessage());
        return false;
    }
    return true;
}

// ---- Program ---------------------------------------------------------------------------------------------

bool TUnit720RMR::ProgramUnit()
{
    SetReadSpace(QStringLiteral("RE"));
    TFlagGuard programming(ProgrammingFlag());
    TheProgress().SetMainText(QStringLiteral("Program Unit"));
    // 11 steps suit a unit with a valid configuration; ProgramUnitStep raises the count when it
    // finds none.
    if (!RunOperation(true, 11, [this] { return ProgramUnitStep(); }))
        return false;
    ShortBeep();
    return true;
}

// Writes in a fixed order: addresses, default settings, calibration, reset times, encryption,
// validate command and finally the valid mark. The first failure returns false, so the later parts
// are not sent.
bool TUnit720RMR::ProgramUnitStep()
{
    bool valid = false;
    if (!ReadConnectedUnitDetails(false, false) || !ReadConfigurationValid(valid))
        return false;
    // Without a valid configuration the progress runs to 17 steps instead of 11.
    if (!valid)
        TheProgress().SetStepCount(TheProgress().StepCount() + 6);
    // The valid flag decides how calibration is treated: a configured unit keeps its values or the
    // user is asked, an unconfigured one gets the factory values without a question.
    if (!ProgramUnitAddresses() || !WriteDefaultOutputs() || !CheckCalibration(valid))
        return false;
    const TAnalogueOutput* analogue = GetAnalogueOutput();
    if (!analogue)
        return false;
    StepText(QStringLiteral("Setting Reset Time: Aot1"));
    if (!WriteWordRegister(AnalogueResetTimeRegister, TextToTimeCode(ResetTimeOf(analogue)))) {
        ShowError(QStringLiteral("Error setting AOT1 reset time"));
        return false;
    }
    for (int n = 1; n <= 3; ++n) {
        const TDigitalOutput* digital = GetDigitalOutput(n);
        if (!digital)
            return false;
        StepText(QStringLiteral("Setting Reset Time: Dot") + QString::number(n));
        // The register table counts from 0 and the outputs from 1, so Dot2 takes entry 1, register
        // 100.
        if (!WriteWordRegister(DigitalResetTimeRegisters[n - 1], TextToTimeCode(ResetTimeOf(digital)))) {
            ShowError(QStringLiteral("Error setting DOT") + QString::number(n) + QStringLiteral(" reset time"));
            return false;
        }
    }
    StepText(QStringLiteral("Setting default output settings"));
    if (!WriteEncryption() || !SendValidateCommand())
        return false;
    Pause(300);
    // The valid mark comes last, so a sequence that stopped on an earlier error does not reach it.
    if (!SetConfigurationValid(true, false))
        return false;
    WaitSteps(800, 2);
    return true;
}

bool TUnit720RMR::WriteDefaultOutputs()
{
    // The conditions short-circuit, so the first failed write skips the rest of the four.
    if (!WriteByteRegister(78, 217) || !WriteByteRegister(79, 229) || !WriteByteRegister(84, 15) ||
        !WriteByteRegister(85, 0)) {
        ShowError(QStringLiteral("Error setting default output settings"));
        return false;
    }
    bool ok = true;
    // A word fills two byte registers, hence the step of 2: i = 3 writes the value 3 to register
    // 150. Testing ok in the condition ends the loop at the first failure, and the loops after it
    // are then not entered.
    for (int i = 0; i < 6 && ok; ++i)
        ok = WriteWordRegister(144 + 2 * i, quint16(i));
    for (int i = 0; i < 6 && ok; ++i)
        ok = WriteWordRegister(112 + 2 * i, 0);
    for (int i = 0; i < 6 && ok; ++i)
        ok = WriteWordRegister(128 + 2 * i, 0);
    ok = ok && WriteWordRegister(104, 0) && WriteWordRegister(106, 0);
    if (!ok)
        ShowError(QStringLiteral("Error setting default output settings:"));
    return ok;
}

// Reads the calibration in use before choosing a path, so unreadable registers fail both. With ask
// false the factory values are copied at once; with ask true the user is consulted if the values
// look unset.
bool TUnit720RMR::CheckCalibration(bool ask)
{
    int offset = 0;
    int span = 0;
    if (!ReadWordRegister(80, offset) || !ReadWordRegister(82, span)) {
        ShowError(QStringLiteral("Error read factory calibration values"));
        return false;
    }
    if (!ask)
        return CopyUserCalibration();
    // Offset 0 together with span 4096 counts as not calibrated; a difference in either one is
    // taken as a real calibration and kept.
    if (offset != 0 || span != 4096)
        return true;
    // OK copies the factory values, Ignore goes on with the present ones, and any other answer
    // returns false, which stops the programming.
    switch (MessageDlg(QStringLiteral("The analogue calibration does not appear to be set!") + CRLF +
                           QStringLiteral("Set to factory calibration values?"),
                       TMsgDlgType::mtWarning, mbOK | mbCancel | mbIgnore)) {
    case mrOk:
        return CopyUserCalibration();
    case mrIgnore:
        return true;
    default:
        return false;
    }
}

bool TUnit720RMR::CopyUserCalibration()
{
    int offset = 0;
    int span = 0;
    // Both factory words are read before the first write, so a failed read leaves the calibration
    // in use untouched. A failure of the second write leaves the new offset with the old span.
    if (ReadWordRegister(18, offset) && ReadWordRegister(20, span) && WriteWordRegister(80, quint16(offset)) &&
        WriteWordRegister(82, quint16(span)))
        return true;
    ShowError(QStringLiteral("Error setting user calibration values"));
    return false;
}

// ---- Load ------------------------------------------------------------------------------------------------

bool TUnit720RMR::LoadFromUnit(bool newUnit)
{
    SetReadSpace(QStringLiteral("RE"));
    TheProgress().SetMainText(QStringLiteral("Load Unit"));
    // The new-unit flag travels through the operation as a number and LoadUnitStep turns it back
    // with argument != 0.
    if (!RunOperationWithParam(
            quint8(newUnit), true, [this](quint8 argument) { return LoadUnitStep(argument); }, 6))
        return false;
    // An address the unit cannot take ends the load: what was read is not
    // the unit's to keep, and nothing says the load succeeded.
    try {
        AdoptConnectedAddress(newUnit);
        ShortBeep();
    } catch (const EAddressError& e) {
        // An address error shows its own message; other exceptions get the general text below.
        ShowError(e.Message());
        return false;
    } catch (const Exception&) {
        ShowError(QStringLiteral("Invalid read of unit address."));
        return false;
    }
    return true;
}

bool TUnit720RMR::LoadUnitStep(quint8 argument)
{
    if (!CheckMemoryState(true))
        return false;
    if (!ReadConnectedUnitDetails(true, argument != 0))
        return false;
    TAnalogueOutput* analogue = GetAnalogueOutput();
    if (!analogue)
        return false;
    StepText(QStringLiteral("Loading Reset Time: Aot1"));
    int word = 0;
    if (!ReadWordRegister(AnalogueResetTimeRegister, word)) {
        ShowError(QStringLiteral("Error loading AOT1 reset time"));
        return false;
    }
    // Stored as soon as it is read: if Dot2 fails later, Aot1 and Dot1 already hold the times from
    // the unit.
    SetResetTime(analogue, TimeCodeToWholeText(quint16(word)));
    for (int n = 1; n <= 3; ++n) {
        TDigitalOutput* digital = GetDigitalOutput(n);
        if (!digital)
            return false;
        StepText(QStringLiteral("Loading Reset Time: Dot") + QString::number(n));
        if (!ReadWordRegister(DigitalResetTimeRegisters[n - 1], word)) {
            ShowError(QStringLiteral("Error loading DOT") + QString::number(n) + QStringLiteral(" reset time"));
            return false;
        }
        SetResetTime(digital, TimeCodeToWholeText(quint16(word)));
    }
    return true;
}

// ---- Diagnostics -----------------------------------------------------------------------------------------

bool ParseOutputsReply(const QString& reply, T720RMRDiagnostics& record)
{
    QStringList entries = SplitOnChar(reply, QLatin1Char(' '));
    for (QString& entry : entries)
        entry = entry.trimmed();
    // Six entries are required although the first four are the ones used here.
    if (entries.size() < 6)
        return false;
    int analogue = 0;
    if (!ParseRegisterReply(entries.at(0), analogue))
        throw Exception(QStringLiteral("Read Ouputs: Invalid analogue value '") + entries.at(0) + QLatin1Char('\''));
    record.Analogue = analogue;
    for (int n = 1; n <= 3; ++n) {
        const QString& entry = entries.at(n);
        // The comparison is exact, so "ffff" or "1" raises just like any other text. Digitals
        // before the bad one are already stored in the record by then.
        if (entry == QLatin1String("FFFF"))
            record.Digital[n - 1] = 1;
        else if (entry == QLatin1String("0000"))
            record.Digital[n - 1] = 0;
        else
            throw Exception(QStringLiteral("Read Output: Invalid digital. 'Dot") + QString::number(n) +
                            QStringLiteral("='") + entry + QLatin1Char('\''));
    }
    return true;
}

int ParseRssiReply(const QString& reply)
{
    qint32 rssi = 0;
    // Blanks around the number are accepted; the message quotes the reply untrimmed.
    if (!TryTextToInt(reply.trimmed(), rssi))
        throw Exception(QStringLiteral("Read RSSI: Invalid RSSI '") + reply + QLatin1Char('\''));
    return rssi;
}

void TUnit720RMR::ClearReadings(T720RMRDiagnostics& record)
{
    record = T720RMRDiagnostics();
    // A fresh record holds 0 for the digitals, which would read as off, so they are set to -1 for
    // not read.
    record.Digital = {-1, -1, -1};
}

bool TUnit720RMR::ReadOutputs(T720RMRDiagnostics& record, const std::function<void()>& progress)
{
    // Cleared before the port is opened, so a failed log-on leaves no readings of an earlier call.
    ClearReadings(record);
    if (!OpenAndLogOn(GetProjectCommPort()))
        return false;
    // The callback may be empty, and calling an empty std::function would throw.
    const auto step = [&progress] {
        if (progress)
            progress();
    };
    bool ok = false;
    try {
        QString reply;
        // Each read is made only after the one before succeeded. Status words and RSSI that were
        // read stay in the record when a later read fails.
        if (ReadStatusWords(record.Status)) {
            step();
            if (ReadReply(QStringLiteral("RR\r"), QStringLiteral("RR"), reply)) {
                record.Rssi = ParseRssiReply(reply);
                step();
                if (ReadReply(QStringLiteral("RO\r"), QStringLiteral("RO"), reply)) {
                    // Parsed into a record of its own, because the parser fills it piece by piece
                    // and may raise halfway. The caller's output values change after a complete
                    // parse.
                    T720RMRDiagnostics outputs;
                    if (ParseOutputsReply(reply, outputs)) {
                        step();
                        record.Analogue = outputs.Analogue;
                        record.Digital = outputs.Digital;
                        ok = true;
                    }
                }
            }
        }
    } catch (...) {
        // Malformed replies and exceptions from the callback come through here, so the port is
        // released before they reach the caller.
        CloseConnection();
        throw;
    }
    CloseConnection();
    if (!ok)
        ShowError(QStringLiteral("Serial communications interupted!"));
    return ok;
}

// Sends three parts in turn: the command and the number must each come back as an echo, then the
// value must be answered by valueReply. Switching output 2 on sends "WD", "2" and "1" and waits
// for ">".
bool TUnit720RMR::WriteOnSerialComponent(const QByteArray& command, int number, const QByteArray& value,
                                         const QByteArray& valueReply)
{
    if (!SetupCommPort(GetProjectCommPort()))
        return false;
    TVVComm2& serial = *GetSerialComponent();
    try {
        serial.Open();
    } catch (const Exception&) {
        // The port did not open, so there is nothing to close.
        return false;
    }
    bool ok = false;
    try {
        if (!IdentifyOnCommPort()) {
            ShowLogOnFailure();
        } else {
            const QByteArray numberText = QByteArray::number(number);
            if (serial.SendAndWaitReply(command, command, 1000) &&
                serial.SendAndWaitReply(numberText, numberText, 1000)) {
                // Drops what has been received up to the number's echo before the value goes out.
                ClearReceivedText();
                ok = serial.SendAndWaitReply(value, valueReply, 1000);
            }
        }
    } catch (...) {
        serial.Close();
        throw;
    }
    serial.Close();
    return ok;
}

bool TUnit720RMR::WriteDigitalOutput(int number, bool on)
{
    return WriteOnSerialComponent("WD", number, on ? "1" : "0", ">");
}

bool TUnit720RMR::WriteAnalogueOutput(int number, quint16 value)
{
    // The value goes out as four upper-case hexadecimal digits with leading zeros, so 1000 is sent
    // as "03E8".
    return WriteOnSerialComponent("WA", number,
                                  QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper().toLatin1(), ">");
}
