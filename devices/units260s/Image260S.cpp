/*
 * Keeps a 260S module's configuration registers in memory and converts between the project's texts
 * and the register codes. TImage maps a register number to one of three arrays; reads and writes
 * go through At, which raises for a number outside them. The code functions work apart from the
 * image, and callers store or fetch the words themselves. Update times are cut to whole ticks, so
 * a text read back can be slightly shorter than the one written. A mapping slot goes from four
 * words through DecodeSlot to bytes, then through DecodeSlotMapping to the mapping model's names.
 */
#include "devices/units260s/Image260S.h"

#include "devices/rbx/RBXCodes.h"
#include "devices/units/Rounding.h"
#include "foundation/core/Exceptions.h"
#include "foundation/text/FixedFormats.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/UpdateTime.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectTables.h"
#include "project/units/UnitListInterface.h"

#include <algorithm>
#include <cmath>

namespace s260 {

namespace {

constexpr double Tick = 0.032;

// The characters the units table keeps of a debounce time (DINDEB, AINDEB).
int DebounceColumnWidth()
{
    // Looked up on the first call and kept from then on, so a later change to the field table is
    // not noticed.
    static const int width = TDataBaseModule::UnitsFields().at(std::size_t(TUnitsDB::fAINDEB)).Length;
    return width;
}

} // namespace

// ---- TImage ------------------------------------------------------------------------------------

void TImage::Clear()
{
    std::fill(FImage.begin(), FImage.end(), 0);
    // This must follow the fill with 0, which covers the slots too. The slots start at index 378 -
    // 301 = 77, and a word of 0xFFFF gives a slot the source byte EndOfSlots.
    std::fill(FImage.begin() + (FirstSlot - CommandRegister), FImage.end(), 0xFFFF);
    std::fill(FSecurity.begin(), FSecurity.end(), 0);
    FSecurity.back() = SecurityOff;
    std::fill(FPulse.begin(), FPulse.end(), 0);
}

bool TImage::Holds(int reg)
{
    // These ranges must stay the same as those in At, or Holds would accept a register that At
    // refuses.
    return (reg >= CommandRegister && reg <= LastImageRegister) ||
           (reg >= SecurityRegister && reg <= SecuritySwitchRegister) || (reg >= 101 && reg <= 116);
}

quint16& TImage::At(int reg)
{
    if (reg >= CommandRegister && reg <= LastImageRegister)
        return FImage[std::size_t(reg - CommandRegister)];
    if (reg >= SecurityRegister && reg <= SecuritySwitchRegister)
        return FSecurity[std::size_t(reg - SecurityRegister)];
    if (reg >= 101 && reg <= 116)
        return FPulse[std::size_t(reg - 101)];
    throw Exception(QStringLiteral("Register %1 is not part of the module image").arg(reg));
}

quint16 TImage::Get(int reg) const
{
    // At has only a non-const form. The cast changes nothing, because the word is copied out and
    // the reference is dropped.
    return const_cast<TImage*>(this)->At(reg);
}

void TImage::Set(int reg, quint16 value)
{
    At(reg) = value;
}

QVector<quint16> TImage::Words(int first, int count) const
{
    QVector<quint16> words;
    for (int reg = first; reg < first + count; ++reg)
        words.append(Get(reg));
    return words;
}

void TImage::SetWords(int first, const QVector<quint16>& words)
{
    // Words are stored one by one, so a run that leaves the image raises with its first part
    // already written: three words from 760 fill 760 and 761, then fail at 762.
    for (int i = 0; i < words.size(); ++i)
        Set(first + i, words.at(i));
}

// ---- Codes -------------------------------------------------------------------------------------

quint16 UpdateTimeTicks(const QString& text)
{
    // Ten seconds make 312.5 ticks, cut to 312, which reads back as 9.984 s.
    const double ticks = std::trunc(UpdateTimeTextToSeconds(text) / Tick);
    // Written as a negated test so that a NaN also ends as 0, along with zero and negative times.
    if (!(ticks > 0))
        return 0;
    return ticks >= 65536 ? 0xFFFF : static_cast<quint16>(ticks);
}

QString UpdateTimeText(quint16 ticks)
{
    return SecondsToUpdateTimeText(ticks * Tick);
}

quint16 NormalisedUpdateTicks(double seconds)
{
    const double ticks = std::trunc(seconds / Tick);
    if (!(ticks > 0))
        return 0;
    // The limit is applied before the cast, since converting a double too large for quint16 is
    // undefined.
    return static_cast<quint16>(std::min(ticks, 65535.0));
}

quint16 DebounceTicks(const QString& text)
{
    // Rounding, unlike truncation, brings a text made by DebounceText back to its own ticks even
    // if the division falls just below a whole number.
    const qint64 ticks = RoundHalfEven64(StoredTextToFloat(text) / Tick);
    return static_cast<quint16>(std::clamp<qint64>(ticks, 0, 65535));
}

QString DebounceText(quint16 ticks)
{
    return QString::number(ticks * Tick, 'f', 3);
}

quint16 StorableDebounceTicks(quint16 ticks)
{
    // Steps down until the text fits the column; the test for 0 ends the loop and keeps the
    // unsigned count from wrapping.
    while (ticks > 0 && FloatToStoredText(ticks * Tick).size() > DebounceColumnWidth())
        --ticks;
    return ticks;
}

bool NormaliseDebounce(QString& value, QString& maximum, QString& minimum)
{
    double seconds = 0;
    // A refused text returns before any of the three strings is assigned. NaN must stop here,
    // because clamp would not bring it into range for the cast.
    if (!TryStoredTextToFloat(value, seconds) || !std::isfinite(seconds))
        return false;
    // "0.5" is 15.625 ticks, cut to 15, and becomes "0.480". "20" is 625 ticks, limited to 313,
    // then lowered to 312 for the column: "9.984".
    const auto ticks = static_cast<quint16>(std::clamp(std::trunc(seconds / Tick), 3.0, 313.0));
    value = DebounceText(StorableDebounceTicks(ticks));
    minimum = DebounceText(3);
    maximum = DebounceText(StorableDebounceTicks(313));
    return true;
}

quint16 SetpointCode(const QString& percentText)
{
    // A raw code of 0 is stored as 0x4000, so the 0 left by Clear does not stand for a raw 0.
    return static_cast<quint16>(0x4000 + SensitivityPercentTextToRaw(percentText));
}

QString SetpointText(quint16 code)
{
    return SensitivityRawToPercentText(static_cast<quint16>(code - 0x4000));
}

quint16 PulseRateCode(const QString& rateScaleText, bool divideBy10)
{
    double rate = 0;
    if (!TryStoredTextToFloat(rateScaleText, rate))
        rate = 100;
    return rbx::PulseRateCode(rate, divideBy10);
}

QString PulseRateScaleText(quint16 code, bool& divideBy10)
{
    // Exactly 60000 is still an undivided rate, "1000.00"; 60001 is a divided rate of "1".
    divideBy10 = code > 60000;
    if (divideBy10)
        return QString::number(code - 60000);
    return QString::number(code / 60.0, 'f', 2);
}

QString FirmwareVersionText(quint16 word)
{
    // Each byte is shown as a plain number, and the padding keeps 0x0105 as 1.05 rather than 1.5;
    // 0x010A gives 1.10.
    return QString::number(word >> 8) + QLatin1Char('.') +
           QString::number(word & 0xFF).rightJustified(2, QLatin1Char('0'));
}

// ---- Mapping slots -----------------------------------------------------------------------------

std::array<quint16, 4> EncodeSlot(const TSlot& slot)
{
    const auto word = [](quint8 high, quint8 low) { return static_cast<quint16>((high << 8) | low); };
    // The eight bytes go high byte first. Source 3, repeaters 1 and 2, destination I/O 4 and unit
    // 5 give 0x0301, 0x0200, 0x0000, 0x0405. DecodeSlot must keep the same order.
    return {word(slot.Source, slot.Repeaters[0]), word(slot.Repeaters[1], slot.Repeaters[2]),
            word(slot.Repeaters[3], slot.Repeaters[4]), word(slot.DestinationIO, slot.DestinationAddress)};
}

TSlot DecodeSlot(const std::array<quint16, 4>& words)
{
    const auto high = [](quint16 word) { return static_cast<quint8>(word >> 8); };
    const auto low = [](quint16 word) { return static_cast<quint8>(word & 0xFF); };
    TSlot slot;
    slot.Source = high(words[0]);
    slot.Repeaters = {low(words[0]), high(words[1]), low(words[1]), high(words[2]), low(words[2])};
    slot.DestinationIO = high(words[3]);
    slot.DestinationAddress = low(words[3]);
    return slot;
}

bool DecodeSlotMapping(const TSlot& slot, TDecodedSlot& decoded)
{
    // An unused slot has source 0xFF and stops here, with decoded left untouched.
    if (slot.Source > CommsFailSource)
        return false;
    // Clears what an earlier slot left in decoded, since the branches below do not fill every
    // field.
    decoded = TDecodedSlot();
    decoded.DestinationUnit =
        slot.DestinationAddress == 0 ? QStringLiteral("0") : IUnitList::UnitAddressToHashRef(slot.DestinationAddress);
    const QString destinationIO = QLatin1Char('#') + QString::number(slot.DestinationIO + 1);
    const auto repeater = [](quint8 byte) {
        // The zero test sees the whole byte, but the number drops the top bit: 0x85 gives "#5".
        return byte == 0 ? QStringLiteral("-1") : QLatin1Char('#') + QString::number(byte & 0x7F);
    };
    // 65 and 64 must be handled before the bits are split, or 65 would pass for source address 1.
    if (slot.Source == CommsFailSource) {
        decoded.Kind = TDecodedSlot::TKind::CommsFail;
        decoded.DestinationIO = destinationIO;
        decoded.Repeaters.fill(QStringLiteral("-1"));
        return true;
    }
    for (std::size_t i = 0; i < 5; ++i)
        decoded.Repeaters[i] = repeater(slot.Repeaters[i]);
    if (slot.Source == StartupSource) {
        decoded.Kind = TDecodedSlot::TKind::Startup;
        return true;
    }
    decoded.Kind = TDecodedSlot::TKind::IO;
    // Sources 0 to 63 remain here: 35 is 0x23, the inverted source address 3.
    decoded.Invert = (slot.Source & InvertFlag) != 0;
    decoded.SourceAddress = slot.Source & 0x1F;
    decoded.DestinationIO = destinationIO;
    return true;
}

} // namespace s260
