// The values of the RBX configuration window as pure functions: module
// texts, hardware and scale codes, the display format, times in 32 ms
// counts, pulse rate codes, the module's serial settings words and the
// calibration arithmetic.
#pragma once

#include <QString>
#include <QTime>

namespace rbx {

// ---- Module types --------------------------------------------------------------------------

// "260S-11 (DIO)", "260S-12 (AIN)", "260S-13 (AOT)"; empty for another type.
QString ModuleModelText(quint16 moduleType);
// "Digital I/O module", "Analog input module", "Analog output module".
QString ModuleKindText(quint16 moduleType);

// ---- Hardware configuration and scale codes -----------------------------------------------------

constexpr quint16 HardwareCurrentSingle = 0x0101;
constexpr quint16 HardwareCurrentDifferential = 0x0102;
constexpr quint16 HardwareVoltageSingle = 0x1101;
constexpr quint16 HardwareVoltageDifferential = 0x1102;
constexpr quint16 NoCode = 0xFFFF;

// "Current", "Voltage" or "Hardware configuration not set."
QString HardwareText(quint16 code);
// ", single-ended", ", differential" or empty.
QString HardwareSuffix(quint16 code);
// "0 to 10mA" ... "1 to 5V", or "Scale not set".
QString ScaleRangeText(quint16 code);
// ", source", ", sink" or empty.
QString ScaleSuffix(quint16 code);
// The range column 1..3 a scale code ticks; 0 for none (0, 0xFFFF, or low
// bits 0).
int ScaleColumn(quint16 code);
// 1 source, 2 sink, 0 neither (also for 0 and 0xFFFF).
int SourceSink(quint16 code);
// The code of an analogue output's current range: sink 0x02, else source
// 0x01 in the high byte, the column in the low byte; 0xFFFF without a
// column.
quint16 CurrentOutputCode(int column, bool sink);
// The code of an analogue input's range column on a voltage page (0x1101..)
// or a current page (0x0201..); 0xFFFF without a column.
quint16 InputScaleCode(int column, bool current);

// ---- Display format --------------------------------------------------------------------------

enum class TValueKind
{
    Unsigned16,
    Signed16,
    Count32,
};
// Decimal, or "$" and at least four upper-case hexadecimal digits (eight
// for counts; a negative value shows its 32-bit two's complement).
QString ValueText(qint64 value, TValueKind kind, bool hex);
// The integer a text spells ("$" before hexadecimal digits); false when it
// is none.
bool TryReadValue(const QString& text, qint64& value);
// The same, 0 when the text is no number.
qint64 ReadValue(const QString& text);

// ---- Module identification ---------------------------------------------------------------------

// "01.05" for 0x0105.
QString FirmwareText(quint16 word);
// "2.1A" for 0x2141.
QString PcbRevisionText(quint16 word);
// "00123456" for 0x0012 and 0x3456.
QString SerialNumberText(quint16 high, quint16 low);

// ---- Times in 32 ms counts ------------------------------------------------------------------------

// The latest time a picker may show.
QTime MaxUpdateTime();
QTime LimitUpdateTime(const QTime& time);
// round(round(seconds) x 1000 / 32), 65535 at most.
quint16 TimeToCount(const QTime& time);
QTime CountToTime(quint16 count);

// ---- Polling and serial settings ----------------------------------------------------------------------

// round(3000 / baud x 1000) milliseconds, at least 1000.
int PollIntervalMs(int baud);
// The baud text without its last two characters ("19200" gives 192).
quint16 BaudRegisterValue(const QString& baudText);
// Hexadecimal digits P P S S: the parity index twice, the stop bits twice.
quint16 ParityStopWord(int parityIndex, const QString& stopBitsText);

// ---- Pulse rates --------------------------------------------------------------------------------

// The maximum pulse rate code of a rate (clamped to 0..1000; with
// divide-by-10 at least 1): rate + 60000 with divide-by-10, else rate x 60,
// rounded halves to even.
quint16 PulseRateCode(double rate, bool divideBy10);
// The window's rate box and "Div 10" for a code: 60001.. the rate with the
// box ticked, 60000 "1000", else code / 60 with two decimals.
QString PulseRateText(quint16 code, bool& divideBy10);
// The code for the rate box's text (1000 when it is no number).
quint16 PulseRateCodeOfText(const QString& text, bool divideBy10);

// ---- Calibration ---------------------------------------------------------------------------------

constexpr quint16 NoSpan = 0xFFFF;

struct TCalibrationRow
{
    // The grid's four texts; a text that is no number becomes "0".
    QString RawLow;
    QString ReadingLow;
    QString RawHigh;
    QString ReadingHigh;
};

struct TCalibration
{
    bool Accepted = false;
    qint64 Span = NoSpan;
    qint64 Offset = 0;
};

// Span and offset of the line raw = span x reading + offset through the
// grid's two points (raws -32768..32767, readings -128..127): equal
// readings give the span 65535; a negative span is stored as its absolute
// value, the offset keeping the signed one's. Rows out of range: span
// 65535, offset 0, not accepted.
TCalibration CalculateCalibration(TCalibrationRow& row);
// Halves the span for a 0..0xFFFF scale (halves to even) and moves the
// offset by 12 new spans; a span outside 0..65535 or an offset outside
// -32768..32767 counts as 0.
void ConvertFullScale(qint64& span, qint64& offset);

} // namespace rbx
