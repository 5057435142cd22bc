/*
 * Turns register numbers into single-byte transfers with a unit, and builds the shared operations
 * of loading and programming on top of them. Words, texts and arrays are broken down until they
 * reach ReadByteRegister or WriteByteRegister, which add the current read or write space. The Step
 * functions wrap these silent primitives with a progress text and an error message.
 * CheckMemoryState chooses the read space, so a load has to run it before reading its settings.
 * Writing addresses is enclosed by marking the configuration invalid before and valid after.
 */
#include "devices/r720/Unit720RM.h"

#include "devices/r720/Codes720RM.h"
#include "devices/r720/R720Forms.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "legacy/mappings/Maps.h"
#include "project/units/UnitInterfaces.h"

using namespace R720;

TUnit720RM::TUnit720RM()
{
    SetVersionCommand(QStringLiteral("RV"));
}

TUnit720RM::~TUnit720RM() = default;

std::unique_ptr<IUnitMapList> TUnit720RM::CreateMaps()
{
    return std::make_unique<TMapsNone>(*this);
}

// The static is built on the first call and shared by every caller, so forms installed through one
// call are seen by the next.
TSeam<T720RMForms>& R720FormsSeam()
{
    static TSeam<T720RMForms> seam;
    return seam;
}

void TUnit720RM::ShortBeep()
{
    // The beep is optional: when no handler is installed, nothing happens.
    if (const auto& beep = UnitFormsSeam().Get().Beep)
        beep(39, 25);
}

// ---- Primitives -------------------------------------------------------------------------------------

bool TUnit720RM::ReadByteRegister(int reg, int& value)
{
    return ReadByteSpace(reg, value, FReadSpace);
}

// The high byte sits in the lower register: bytes 1 and 44 give 1 * 256 + 44 = 300. Both bytes go
// into locals first, so value keeps its old content when either read fails.
bool TUnit720RM::ReadWordRegister(int reg, int& value)
{
    int high = 0;
    int low = 0;
    if (!ReadByteRegister(reg, high) || !ReadByteRegister(reg + 1, low))
        return false;
    value = high * 256 + low;
    return true;
}

bool TUnit720RM::ReadWordRegister16(int reg, quint16& value)
{
    int word = 0;
    if (!ReadWordRegister(reg, word))
        return false;
    value = quint16(word);
    return true;
}

bool TUnit720RM::ReadWordArray(int start, QList<quint16>& words, int count)
{
    // The list is sized up front because the loop assigns by index; a negative count gives an
    // empty list and success. After a failed read the list holds the words read so far, followed
    // by zeros.
    words = QList<quint16>(qMax(0, count), 0);
    for (int i = 0; i < count; ++i)
        if (!ReadWordRegister16(start + 2 * i, words[i]))
            return false;
    return true;
}

bool TUnit720RM::WriteByteRegister(int reg, quint8 value)
{
    return WriteByteSpace(reg, value, FWriteSpace);
}

bool TUnit720RM::WriteWordRegister(int reg, quint16 value)
{
    return WriteByteRegister(reg, quint8((value >> 8) & 0xFF)) && WriteByteRegister(reg + 1, quint8(value & 0xFF));
}

bool TUnit720RM::WriteTextBytes(int start, int count, const QByteArray& text)
{
    // Exactly count registers are written. A shorter text is filled up with zeros, so no
    // characters of an earlier, longer one remain, and a longer text is cut: "ABC" with count 8
    // sends three characters and five zeros.
    for (int i = 0; i < count; ++i)
        if (!WriteByteRegister(start + i, i < text.size() ? quint8(text.at(i)) : quint8(0)))
            return false;
    return true;
}

bool TUnit720RM::WriteByteArray(int start, const QByteArray& bytes)
{
    // An empty array sends nothing and counts as success.
    for (int i = 0; i < bytes.size(); ++i)
        if (!WriteByteRegister(start + i, quint8(bytes.at(i))))
            return false;
    return true;
}

bool TUnit720RM::WriteWordArray(int start, const QList<quint16>& words)
{
    for (int i = 0; i < words.size(); ++i)
        if (!WriteWordRegister(start + 2 * i, words.at(i)))
            return false;
    return true;
}

// ---- Reporting wrappers -----------------------------------------------------------------------------

template <class Read> bool TUnit720RM::ReportRead(const QString& error, const QString& step, Read read)
{
    // The step text is set before the transfer so that the display names the read while it runs.
    // The callable returns its success as a bool, and the error is shown only when that is false.
    StepText(step);
    if (read())
        return true;
    ShowError(error);
    return false;
}

bool TUnit720RM::ReadByteStep(int reg, int& value, const QString& error, const QString& step)
{
    return ReportRead(error, step, [&] { return ReadByteRegister(reg, value); });
}

bool TUnit720RM::ReadByteStepToByte(int reg, quint8& value, const QString& error, const QString& step)
{
    // The read needs an int to fill; going through a local also leaves value unchanged on failure.
    int read = 0;
    if (!ReadByteStep(reg, read, error, step))
        return false;
    value = quint8(read & 0xFF);
    return true;
}

bool TUnit720RM::ReadWordStep(int reg, int& value, const QString& error, const QString& step)
{
    return ReportRead(error, step, [&] { return ReadWordRegister(reg, value); });
}

bool TUnit720RM::ReadWordStepTo16(int reg, quint16& value, const QString& error, const QString& step)
{
    return ReportRead(error, step, [&] { return ReadWordRegister16(reg, value); });
}

bool TUnit720RM::ReadWordArrayStep(int start, QList<quint16>& words, const QString& error, const QString& step,
                                   int count)
{
    return ReportRead(error, step, [&] { return ReadWordArray(start, words, count); });
}

bool TUnit720RM::WriteByteStep(int reg, quint8 value, const QString& error, const QString& step)
{
    return RunStep(step, error, [&] { return WriteByteRegister(reg, value); });
}

bool TUnit720RM::WriteWordStep(int reg, quint16 value, const QString& error, const QString& step)
{
    return RunStep(step, error, [&] { return WriteWordRegister(reg, value); });
}

bool TUnit720RM::WriteByteArrayStep(int start, const QByteArray& bytes, const QString& error, const QString& step)
{
    return RunStep(step, error, [&] { return WriteByteArray(start, bytes); });
}

bool TUnit720RM::WriteWordArrayStep(int start, const QList<quint16>& words, const QString& error, const QString& step)
{
    return RunStep(step, error, [&] { return WriteWordArray(start, words); });
}

// ---- Unit operations --------------------------------------------------------------------------------

bool TUnit720RM::SetConfigurationValid(bool valid, bool reset)
{
    // The reset argument has no effect when invalidating.
    if (!valid)
        return WriteByteStep(RegConfigState, ConfigInvalid, QStringLiteral("Error invalidating existing configuration"),
                             QStringLiteral("Invalidating existing configuration"));
    if (!WriteByteStep(RegConfigState, ConfigValid, QStringLiteral("Error validating new configuration"),
                       QStringLiteral("Validating new configuration")))
        return false;
    // The reset comes only after the valid mark has been written, and its result becomes the
    // result of the call.
    return !reset || ResetUnit();
}

bool TUnit720RM::ReadConfigurationValid(bool& valid)
{
    int value = 0;
    if (!ReadByteStep(RegConfigState, value, QStringLiteral("Error checking user configuration"),
                      QStringLiteral("Checking user configuration is valid")))
        return false;
    // Any value other than 62 means "not valid", which is still a successful read; false is
    // returned only when the register could not be read.
    valid = value == ConfigValid;
    return true;
}

bool TUnit720RM::SendValidateCommand()
{
    return WriteByteStep(RegValidateCommand, ValidateCommand, QStringLiteral("Error validating configuration"),
                         QStringLiteral("Validating configuration"));
}

bool TUnit720RM::WriteEncryption()
{
    StepText(QStringLiteral("Setting Encryption"));
    QByteArray code;
    const IUnitList* list = GetUnitList();
    bool ok = false;
    // The code is written before encryption is switched on, and a failure there skips the switch,
    // so encryption is not enabled on a partly written code. Without a unit list or a security
    // code, encryption is switched off.
    if (list && list->GetModuleSecurityCode(code))
        ok = WriteTextBytes(RegSecurityCode, 8, code) && WriteByteRegister(RegEncryption, EncryptionOn);
    else
        ok = WriteByteRegister(RegEncryption, EncryptionOff);
    if (!ok)
        ShowError(QStringLiteral("Error writing encryption setting"));
    return ok;
}

bool TUnit720RM::ReadAddresses(int& systemAddress, int& unitAddress)
{
    return ReadWordRegister(RegSystemAddress, systemAddress) && ReadByteRegister(RegUnitAddress, unitAddress);
}

bool TUnit720RM::WriteAddresses(int systemAddress, int unitAddress, int /*secondaryAddress*/)
{
    // The configuration is marked invalid first. If an address write then fails, the early return
    // leaves that mark in place, so half-written addresses do not count as a valid configuration.
    if (!SetConfigurationValid(false, false))
        return false;
    if (!WriteWordRegister(RegSystemAddress, quint16(systemAddress)))
        return false;
    if (!WriteByteRegister(RegUnitAddress, quint8(unitAddress)))
        return false;
    // A program sequence validates once at its own end.
    return FProgramming || SetConfigurationValid(true, true);
}

bool TUnit720RM::ReadEepromState(QString& state)
{
    QString reply;
    if (!ReadReply(QStringLiteral("RS\r"), QStringLiteral("RS"), reply))
        return false;
    state = reply.trimmed();
    return true;
}

bool TUnit720RM::ReadStatusWords(QStringList& words)
{
    QString reply;
    if (!ReadReply(QStringLiteral("RW\r"), QStringLiteral("RW"), reply))
        return false;
    words = SplitOnChar(reply, QLatin1Char(' '));
    for (QString& word : words)
        word = word.trimmed();
    return true;
}

bool ParseVersionReply(const QString& reply, QString& firmware, quint16& hardware)
{
    qint32 revision = 0;
    // The length test protects at(9); mid() accepts a start beyond the end and returns a shorter
    // or empty text. Both outputs are assigned only after all checks have passed.
    if (reply.size() < 10 || !reply.at(9).isDigit() || reply.at(9).digitValue() < 0 ||
        !TryTextToInt(reply.mid(12, 2), revision))
        return false;
    firmware = reply.mid(2, 6);
    // A 2 at index 9 and "07" at index 12 give 2 * 256 + 7 = 519.
    hardware = quint16(reply.at(9).digitValue() * 256 + revision);
    return true;
}

bool TUnit720RM::ParseFirmwareVersion()
{
    // Works on the stored version reply and sends nothing, so the reply must have been read
    // before.
    return ParseVersionReply(GetVersionReply(), FFirmwareVersion, FHardwareWord);
}

bool TUnit720RM::IsExpectedModel(const QString& expected)
{
    const QString& reply = GetIdentifiedModel();
    // The equal lengths and the minimum of two make at(0) valid on both sides. For names of two to
    // four characters mid(4) is empty on both, so length and first character alone decide.
    return reply.size() == expected.size() && reply.size() >= 2 && reply.at(0) == expected.at(0) &&
           reply.mid(4) == expected.mid(4);
}

bool TUnit720RM::GetUpdateTimeValue(QString& time, quint8 /*ioType*/, bool /*allInputs*/, QString& maximum,
                                    QString& minimum)
{
    time = TimeCodeToWholeText(TextToTimeCode(time));
    minimum = QStringLiteral("00:00:00:01");
    maximum = TimeCodeToWholeText(TimeCodeMinutesBase);
    return true;
}

bool TUnit720RM::CheckMemoryState(bool stateOFails)
{
    const QString unrecoverable = QStringLiteral("This unit has an unrecoverable EEPROM error\r\n\r\nPlease consult "
                                                 "your supplier for repairs");
    // Results of an earlier load are cleared first, so an early return does not leave them behind.
    FMemoryState = T720RMMemoryState::NotRead;
    FFactoryDefault = false;
    bool retried = false;
    // Runs at most twice: only a "U" or "F" state repeats the loop, and a second one ends it with
    // an error.
    for (;;) {
        bool valid = false;
        if (!ReadConfigurationValid(valid))
            return false;
        if (valid) {
            FMemoryState = T720RMMemoryState::ValidOrFactory;
            break;
        }
        QString state;
        // An empty reply is refused here because the switch below takes its first character.
        if (!ReadEepromState(state) || state.isEmpty()) {
            ShowError(QStringLiteral("Communications Error"));
            return false;
        }
        switch (state.at(0).toLatin1()) {
        case '=':
            FMemoryState = T720RMMemoryState::ValidOrFactory;
            FFactoryDefault = true;
            break;
        case 'O':
            FMemoryState = T720RMMemoryState::StateO;
            if (stateOFails) {
                ShowError(unrecoverable);
                return false;
            }
            break;
        case 'U':
        case 'F':
            FMemoryState = state.at(0) == QLatin1Char('U') ? T720RMMemoryState::StateU : T720RMMemoryState::StateF;
            if (retried) {
                ShowError(unrecoverable);
                return false;
            }
            if (!ResetUnit()) {
                ShowError(QStringLiteral("Serial communications error"));
                return false;
            }
            retried = true;
            // Continues the for loop, not the switch, so the valid register is read again after
            // the reset.
            continue;
        default:
            FMemoryState = T720RMMemoryState::NotRead;
            ShowError(QStringLiteral("Communications Error"));
            return false;
        }
        // The break inside a case leaves only the switch; this one ends the loop for the accepted
        // states.
        break;
    }
    // Reached only on success, so a failed check keeps the previous read space. Only "=" selects
    // "RC"; a valid configuration and an accepted "O" both select "RE".
    FReadSpace = FFactoryDefault ? QStringLiteral("RC") : QStringLiteral("RE");
    return true;
}
