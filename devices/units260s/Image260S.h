// The configuration image of a 260S expansion module and its codes, as
// pure functions.
//
// A module holds its whole configuration in 16-bit registers: the image of
// registers 301..761 (the address word, the debounce times, sensitivities,
// update times, set points and 96 mapping slots), the security code at
// 770..773 with its switch word at 774, and the pulse words at 101..116
// (maximum pulse rates of a 260S-11 at 101..104, update times of the
// pulsed outputs at 109..116). Times count ticks of 32 ms.
#pragma once

#include <QString>
#include <QVector>

#include <array>

namespace s260 {

// ---- Registers ----------------------------------------------------------------------------------

constexpr int ModuleTypeRegister = 195;
constexpr int FirmwareRegister = 801;
constexpr int CommandRegister = 301; // erase and activate
constexpr int AddressRegister = 302;
constexpr int DinDebounceRegister = 303;
constexpr int AinDebounceRegister = 304;
constexpr int SupplySensitivityRegister = 305;
constexpr int InputUpdateTimeBase = 314;  // + input address 0..31
constexpr int OutputUpdateTimeBase = 346; // + output address 0..15
constexpr int LowSetpointBase = 361;      // + set point number 1..8
constexpr int HighSetpointBase = 369;
constexpr int FirstSlot = 378;
constexpr int LastImageRegister = 761;
constexpr int SlotCount = 96;
constexpr int SecurityRegister = 770; // 4 words
constexpr int SecuritySwitchRegister = 774;
constexpr int PulseRateRegister = 101;        // + 0..3
constexpr int PulsedOutputTimeRegister = 109; // + 0..7
constexpr int PulseRateStore = 191;
constexpr int UpdateTimeStore = 194;

constexpr quint16 SecurityOn = 0xEEEE;
constexpr quint16 SecurityOff = 0xFFFF;

// The registers a module keeps for its configuration, addressed by their
// numbers.
class TImage
{
public:
    TImage() { Clear(); }

    // 301..377 0, the mapping slots 0xFFFF, the security code 0 and its
    // switch 0xFFFF; the pulse words 0.
    void Clear();
    // A register of the image, the security words or the pulse words; any
    // other number raises an Exception (a fault of the program).
    quint16 Get(int reg) const;
    void Set(int reg, quint16 value);
    QVector<quint16> Words(int first, int count) const;
    void SetWords(int first, const QVector<quint16>& words);
    static bool Holds(int reg);

private:
    quint16& At(int reg);

    std::array<quint16, LastImageRegister - CommandRegister + 1> FImage{};
    std::array<quint16, SecuritySwitchRegister - SecurityRegister + 1> FSecurity{};
    std::array<quint16, 16> FPulse{};
};

// ---- Codes ---------------------------------------------------------------------------------------

// An update time text "DD:HH:MM:SS": its seconds / 0.032 truncated;
// 0xFFFF from 65536 ticks on.
quint16 UpdateTimeTicks(const QString& text);
// Ticks x 0.032 seconds as "DD:HH:MM:SS".
QString UpdateTimeText(quint16 ticks);
// The ticks a normalised update time holds (at most 65535) and its text.
quint16 NormalisedUpdateTicks(double seconds);

// A debounce text's seconds / 0.032, rounded; raises the number reader's
// EConvertError for a text that is no number.
quint16 DebounceTicks(const QString& text);
// Ticks x 0.032 with three decimals ("0.512").
QString DebounceText(quint16 ticks);
// The ticks, or the nearest fewer, whose time the units table keeps whole
// (its debounce columns hold five characters: 313 ticks, 10.016 s, would be
// cut; 312, 9.984 s, is kept).
quint16 StorableDebounceTicks(quint16 ticks);
// A debounce typed in: ticks = seconds / 0.032 truncated, kept in 3..313
// and to what the units table keeps; the value and the limits with three
// decimals, as the project shows them when opened again. False for a text
// that is no number.
bool NormaliseDebounce(QString& value, QString& maximum, QString& minimum);

// 0x4000 + the sensitivity code of the percent text, and back.
quint16 SetpointCode(const QString& percentText);
QString SetpointText(quint16 code);

// The maximum pulse rate code of a 260S-11 from a rate scale text (100 when
// it is no number); and back: a code above 60000 gives the rate with
// divide-by-10, any other code / 60 with two decimals.
quint16 PulseRateCode(const QString& rateScaleText, bool divideBy10);
QString PulseRateScaleText(quint16 code, bool& divideBy10);

// "1.05" for 0x0105.
QString FirmwareVersionText(quint16 word);

// ---- Mapping slots ---------------------------------------------------------------------------------

constexpr quint8 CommsFailSource = 65;
constexpr quint8 StartupSource = 64;
constexpr quint8 InvertFlag = 0x20;
constexpr quint8 EndOfSlots = 0xFF;

// One mapping slot as bytes: the source code, five repeater addresses (0
// none), the destination I/O byte and the destination unit address.
struct TSlot
{
    quint8 Source = EndOfSlots;
    std::array<quint8, 5> Repeaters{};
    quint8 DestinationIO = 0;
    quint8 DestinationAddress = 0;

    bool operator==(const TSlot&) const = default;
};

std::array<quint16, 4> EncodeSlot(const TSlot& slot);
TSlot DecodeSlot(const std::array<quint16, 4>& words);

// What a slot says, as the mapping model names it.
struct TDecodedSlot
{
    enum class TKind
    {
        IO,
        Startup,
        CommsFail,
    };
    TKind Kind = TKind::IO;
    bool Invert = false;
    // The source I/O address of an IO mapping (0..31).
    int SourceAddress = 0;
    // "#" and the address for 1..127, "0" for 0 (other bytes: "#" and the
    // byte's number, which the unit list then resolves to nothing).
    QString DestinationUnit;
    // "#" and the byte + 1; "-1" for a Startup mapping.
    QString DestinationIO;
    // "#" and the byte's low seven bits, "-1" for 0 ("-1" throughout for a
    // CommsFail mapping).
    std::array<QString, 5> Repeaters;
};

// The slot read back; false for a source code above 65 (no mapping kind).
bool DecodeSlotMapping(const TSlot& slot, TDecodedSlot& decoded);

} // namespace s260
