/*
 * Carries out the register conversations behind the configuration window, each made of several
 * separate requests through FLink. Connect comes first: it creates the port and keeps the module's
 * type word in FConnectedModuleType. Most page operations then call CheckModuleType, which reads
 * that word again, so that a lost or exchanged module stops them before they touch their own
 * registers. Saves write the working registers first and then send the save command to the
 * matching store register. ReadModuleInfo, ReadHardwareAndScales and the two calibration methods
 * run without that check, so their callers have to know what is connected.
 */
#include "devices/rbx/RBXSession.h"

#include "devices/rbx/RBXCodes.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "project/units/UnitListInterface.h"

#include <algorithm>

namespace {

// Register 101 has two meanings: pulse rates for the pulse pages and scale codes for analogue
// modules. The number cannot tell them apart, so the caller must choose the method that fits the
// connected type.
constexpr int PulseRateRegister = 101;
constexpr int ScaleRegister = 101;
constexpr int UpdateTimeRegister = 109;
constexpr int OffsetRegister = 117;
constexpr int SpanRegister = 125;
constexpr int HardwareRegister = 133;
constexpr int SwitchRegister = 141;
// The store registers take the save command, not data. Each one belongs to a group of working
// registers, and 191 serves the pulse rates as well as the scales.
constexpr int ScaleStore = 191;
constexpr int CalibrationStore = 192;
constexpr int HardwareStore = 193;
constexpr int UpdateTimeStore = 194;
constexpr int BaudRegister = 202;
constexpr int ParityStopRegister = 203;
constexpr int TimeoutRegister = 204;
constexpr int IdentityRegister = 801;

// The model text as the open project's serial translation names it.
QString TranslatedModel(const QString& model)
{
    // With no unit list there is nothing to translate with, and the model text is used unchanged.
    IUnitList* units = TheUnitList();
    return units ? units->TranslateTypeName(model, false) : model;
}

TRBXWords ToWords(const TRBXEight& values)
{
    return TRBXWords(values.begin(), values.end());
}

// Accepts a buffer of any length: missing words become 0 and words after the eighth are ignored.
// Three words 5, 6, 7 give 5, 6, 7, 0, 0, 0, 0, 0.
TRBXEight ToEight(const TRBXWords& words)
{
    TRBXEight values{};
    std::copy_n(words.constBegin(), std::min<qsizetype>(words.size(), 8), values.begin());
    return values;
}

} // namespace

IRBXStatusView::~IRBXStatusView() = default;

TRBXSession::TRBXSession() = default;

// The view is optional, so a session without one still runs its operations.
void TRBXSession::ClearPanel()
{
    if (FView)
        FView->ClearModuleInfo();
}

bool TRBXSession::Connect(int commPort, TBaudRate baudRate, TParity parity, TStopBits stopBits, quint8 deviceAddress)
{
    THourglass hourglass;
    FLink.SetUpPort(commPort, baudRate, parity, stopBits);
    FLink.SetDeviceAddress(deviceAddress);
    // Forgets the previous module before the read, so that a failed connection leaves NoModule
    // behind and ReadModuleInfo then reports that nothing was detected.
    FConnectedModuleType = NoModule;
    TRBXWords type;
    if (!FLink.RBXReadInputRegisters(rbx::ModuleTypeRegister, 1, type)) {
        ShowMessage(QStringLiteral("Error connecting to module! Check slave address and Modbus connection. "));
        return false;
    }
    FConnectedModuleType = type.first();
    return true;
}

// Compares only; FConnectedModuleType keeps its value whatever the module answers. `showMessages`
// governs the message boxes alone: the status text and the panel are updated either way.
bool TRBXSession::CheckModuleType(bool showMessages)
{
    // Removes a "Wrong module type!" left by an earlier check, since this one may succeed.
    if (FView)
        FView->ShowModuleTypeStatus(QString());
    TRBXWords type;
    if (!FLink.RBXReadInputRegisters(rbx::ModuleTypeRegister, 1, type)) {
        if (showMessages)
            ShowMessage(QStringLiteral("Modbus communications lost!"));
        // The panel is emptied only when the module does not answer. A module of another type
        // leaves the panel as it is and sets the status text instead.
        ClearPanel();
        return false;
    }
    if (type.first() == FConnectedModuleType)
        return true;
    if (FView)
        FView->ShowModuleTypeStatus(QStringLiteral("Wrong module type!"));
    if (showMessages)
        ShowMessage(QStringLiteral("Wrong module type."));
    return false;
}

bool TRBXSession::ReadModuleInfo(TRBXModuleInfo& info)
{
    THourglass hourglass;
    info = TRBXModuleInfo();
    const quint16 type = FConnectedModuleType;
    // Only these three types have a panel. ModuleTypeIAO (1025) is turned away here just like
    // NoModule.
    if (type != rbx::ModuleTypeDIO && type != rbx::ModuleTypeAIN && type != rbx::ModuleTypeAOT) {
        ClearPanel();
        info.Kind = QStringLiteral("Error: Module not detected");
        return false;
    }
    info.Model = TranslatedModel(rbx::ModuleModelText(type));
    info.Kind = rbx::ModuleKindText(type);
    TRBXWords identity;
    // One request fetches registers 801 to 804: firmware, board revision, then the two words that
    // together make the serial number.
    FLink.RBXReadInputRegisters(IdentityRegister, 4, identity);
    info.Firmware = rbx::FirmwareText(identity[0]);
    info.PcbRevision = rbx::PcbRevisionText(identity[1]);
    info.SerialNumber = rbx::SerialNumberText(identity[2], identity[3]);
    // A digital module ends here, with Hardware and Channels still empty from the reset above.
    if (type == rbx::ModuleTypeDIO)
        return true;
    TRBXWords hardware;
    TRBXWords scales;
    FLink.RBXReadInputRegisters(HardwareRegister, 1, hardware);
    FLink.RBXReadInputRegisters(ScaleRegister, 8, scales);
    const bool input = type == rbx::ModuleTypeAIN;
    // The suffixes are divided between the two analogue kinds: inputs get theirs from the hardware
    // code, outputs get one per channel from the scale code.
    info.Hardware = rbx::HardwareText(hardware[0]) + (input ? rbx::HardwareSuffix(hardware[0]) : QString());
    for (int n = 1; n <= 8; ++n) {
        const quint16 code = scales[n - 1];
        info.Channels << (input ? QStringLiteral("AIN") : QStringLiteral("AOT")) + QString::number(n) +
                             QStringLiteral(": ") + rbx::ScaleRangeText(code) +
                             (input ? QString() : rbx::ScaleSuffix(code));
    }
    return true;
}

void TRBXSession::SetModuleComms(const QTime& timeout, const QString& baudText, int parityIndex,
                                 const QString& stopBitsText)
{
    THourglass hourglass;
    // CheckModuleType(true) has already told the user why it failed, so this and the other callers
    // return without a second message.
    if (!CheckModuleType(true))
        return;
    FLink.RBXWriteRegister(TimeoutRegister, rbx::TimeToCount(timeout));
    FLink.RBXWriteRegister(BaudRegister, rbx::BaudRegisterValue(baudText));
    if (FLink.RBXWriteRegister(ParityStopRegister, rbx::ParityStopWord(parityIndex, stopBitsText))) {
        ShowMessage(QStringLiteral("Module comms set. \r\nYou must reset the module for the new settings to take "
                                   "effect."));
    } else {
        ShowMessage(QStringLiteral("Modbus communications lost!"));
        ClearPanel();
    }
}

bool TRBXSession::ReadPulseRates(std::array<quint16, 4>& codes)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    TRBXWords words;
    FLink.RBXReadInputRegisters(PulseRateRegister, 4, words);
    std::copy_n(words.constBegin(), 4, codes.begin());
    return true;
}

bool TRBXSession::SavePulseRates(const std::array<quint16, 4>& codes)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    FLink.RBXWriteRegisters(PulseRateRegister, 4, TRBXWords(codes.begin(), codes.end()));
    FLink.RBXSaveCommand(ScaleStore);
    return true;
}

bool TRBXSession::ReadUpdateTimes(TRBXEight& counts)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    TRBXWords words;
    // Update times are read as holding registers; the other reads in this class use input
    // registers.
    FLink.RBXReadHoldingRegisters(UpdateTimeRegister, 8, words);
    counts = ToEight(words);
    return true;
}

bool TRBXSession::SaveUpdateTimes(const TRBXEight& counts)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    FLink.RBXWriteRegisters(UpdateTimeRegister, 8, ToWords(counts));
    // Until this command succeeds the new times are only in the working registers, which is why a
    // failure here fails the whole save.
    if (!FLink.RBXSaveCommand(UpdateTimeStore)) {
        ShowMessage(QStringLiteral("Error saving update times"));
        return false;
    }
    return true;
}

// The two reads are independent: a failed hardware read does not keep the scales from being
// fetched, and each part falls back to its own default.
TRBXHardwareAndScales TRBXSession::ReadHardwareAndScales()
{
    THourglass hourglass;
    TRBXHardwareAndScales result;
    TRBXWords hardware;
    // One code is reported only if all eight channels agree. Seven registers with 2 and one with 3
    // leave Hardware at 0.
    if (FLink.RBXReadInputRegisters(HardwareRegister, 8, hardware) &&
        std::all_of(hardware.constBegin(), hardware.constEnd(), [&](quint16 code) { return code == hardware[0]; }))
        result.Hardware = hardware[0];
    TRBXWords scales;
    if (FLink.RBXReadInputRegisters(ScaleRegister, 8, scales))
        result.Scales = ToEight(scales);
    else
        result.Scales.fill(rbx::NoCode);
    return result;
}

// True means that the module check passed, not that the scales were read. Callers recognise a
// failed read by NoCode in every entry.
bool TRBXSession::ReadScaleCodes(TRBXEight& codes)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    TRBXWords words;
    if (FLink.RBXReadInputRegisters(ScaleRegister, 8, words))
        codes = ToEight(words);
    else
        codes.fill(rbx::NoCode);
    return true;
}

// Stops at the first step that fails, so an error in the hardware write leaves the switch words
// already in the working registers but not stored.
bool TRBXSession::SaveHardwareAndSwitches(const QList<quint16>& switchWords, quint16 hardware)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    // The list's length sets the number of registers written: eight words would fill 141 to 148.
    if (!FLink.RBXWriteRegisters(SwitchRegister, int(switchWords.size()), switchWords)) {
        ShowMessage(QStringLiteral("Error writing switch configuration"));
        return false;
    }
    // Writes the one code to all eight channels, which is the state ReadHardwareAndScales needs to
    // report a common value.
    if (!FLink.RBXWriteRegisters(HardwareRegister, 8, TRBXWords(8, hardware))) {
        ShowMessage(QStringLiteral("Error writing hardware configuration"));
        return false;
    }
    if (!FLink.RBXSaveCommand(HardwareStore)) {
        ShowMessage(QStringLiteral("Error saving hardware and switch configuration"));
        return false;
    }
    return true;
}

bool TRBXSession::SaveScaleCodes(const TRBXEight& codes)
{
    THourglass hourglass;
    if (!CheckModuleType(true))
        return false;
    // A refusal here ends the save before the store command, so the permanent scales stay as they
    // were.
    if (!FLink.RBXWriteRegisters(ScaleRegister, 8, ToWords(codes))) {
        ShowMessage(QStringLiteral("Error writing scales!\r\nCheck DIP switches.\r\nClick Save Configuration.\r\n"
                                   "Check scales are valid."));
        return false;
    }
    if (!FLink.RBXSaveCommand(ScaleStore)) {
        ShowMessage(QStringLiteral("Error saving scales"));
        return false;
    }
    return true;
}

void TRBXSession::ReadCalibration(TRBXEight& spans, TRBXEight& offsets)
{
    THourglass hourglass;
    TRBXWords words;
    FLink.RBXReadInputRegisters(SpanRegister, 8, words);
    spans = ToEight(words);
    FLink.RBXReadInputRegisters(OffsetRegister, 8, words);
    offsets = ToEight(words);
}

// Converts every text before the first write, so that one bad entry in either list leaves the
// module untouched. The writes then run in the order span, offset, store, and the first failure
// ends them.
bool TRBXSession::SaveCalibration(const QStringList& spans, const QStringList& offsets, bool outputModule)
{
    THourglass hourglass;
    TRBXWords spanWords;
    TRBXWords offsetWords;
    for (const QString& text : spans) {
        qint64 value = 0;
        // Spans are unsigned words, so 65535 is accepted and -1 is not.
        if (!rbx::TryReadValue(text, value) || value < 0 || value > 65535) {
            ShowMessage(QStringLiteral("Span data invalid. Nothing written to module"));
            return false;
        }
        spanWords << static_cast<quint16>(value);
    }
    for (const QString& text : offsets) {
        qint64 value = 0;
        // Offsets are signed, unlike spans: 40000 is refused although it would fit a register.
        if (!rbx::TryReadValue(text, value) || value < -32768 || value > 32767) {
            ShowMessage(QStringLiteral("Offset data invalid. Nothing written to module"));
            return false;
        }
        // A negative offset travels as its two's complement word, so -1 is sent as 65535 and
        // -32768 as 32768.
        offsetWords << static_cast<quint16>(value);
    }
    const QString where = outputModule ? QStringLiteral("RBX") : QStringLiteral("module");
    if (!FLink.RBXWriteRegisters(SpanRegister, int(spanWords.size()), spanWords)) {
        ShowMessage(QStringLiteral("Error writing span to module"));
        return false;
    }
    if (!FLink.RBXWriteRegisters(OffsetRegister, int(offsetWords.size()), offsetWords)) {
        ShowMessage(QStringLiteral("Error writing offset to ") + where);
        return false;
    }
    if (!FLink.RBXSaveCommand(CalibrationStore)) {
        ShowMessage(QStringLiteral("Error saving calibration data to ") + where);
        return false;
    }
    return true;
}
