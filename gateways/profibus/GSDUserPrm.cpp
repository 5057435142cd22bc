/*
 * Parses the type lines of parameter definitions and converts between values and parameter bytes.
 * ParseLine settles type, size, mask and bit range, then hands the rest of the line to ParseValues
 * for the default and the range or list. WriteDefault, ReadValue and WriteValue work from these
 * fields, so the definition's lines have to be parsed before them. TExtUserPrmDataList owns the
 * definitions and looks them up by reference number.
 */
#include "gateways/profibus/GSDUserPrm.h"

#include "gateways/profibus/GSDScanner.h"

#include <algorithm>

namespace {

// A bit number of the file as a shift that stays defined.
int BitNumber(qint64 value)
{
    // FirstBit becomes a shift count on 64-bit values, where a negative count or one above 63 is
    // undefined.
    return static_cast<int>(std::clamp<qint64>(value, 0, 63));
}

// The numbers in the parentheses that follow a type word ("(0-3)" of
// BitArea(0-3)) and the text after them. Without a closing parenthesis the
// numbers are the first of the rest of the line.
std::string_view SplitBits(std::string_view rest, std::string_view& values)
{
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) {
        values = {};
        return rest;
    }
    // For "(0-3) 2 0-7" this gives "(0-3)" as the bits and " 2 0-7" as the values.
    values = rest.substr(close + 1);
    return rest.substr(0, close + 1);
}

constexpr std::size_t MaxAllowedValues = 256;

// Size 2 gives 0xFFFF. Size 8 needs its own branch, since shifting a 64-bit number by 64 is
// undefined.
quint64 SizeMask(int size)
{
    return size >= 8 ? ~quint64(0) : (quint64(1) << (8 * size)) - 1;
}

} // namespace

IUserPrmBytes::~IUserPrmBytes() = default;

int TPrmText::IndexOf(qint64 value) const
{
    // When several items share a value, the first one wins.
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].Value == value)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Definition lines ----

void TExtUserPrmData::ParseLine(std::string_view line, std::string_view keyword)
{
    qint64 number = 0;
    if (GSDContains(keyword, "PRM_TEXT_REF")) {
        if (ParseGSDNumber(line, number))
            PrmTextRef = number;
        return;
    }
    std::string_view values;
    // BITAREA is tried before BIT, because a search for "BIT" would find it too.
    std::size_t at = line.find("BITAREA");
    if (at != std::string_view::npos) {
        TypeName = QStringLiteral("BITAREA");
        BitType = true;
        Size = 1;
        std::string_view bits = SplitBits(line.substr(at + 7), values);
        qint64 first = 0;
        qint64 last = 0;
        ParseGSDNumber(bits, first);
        ParseGSDNumber(bits, last);
        // Nothing was split off, so the values are whatever the bit numbers left of the text.
        if (values.empty())
            values = bits;
        FirstBit = BitNumber(first);
        LastBit = BitNumber(last);
        Mask = 0;
        // Bits 0-3 give the mask 0x0F. Bits above 7 lie outside the single byte and are left out.
        for (int bit = FirstBit; bit <= std::min(LastBit, 7); ++bit)
            Mask = static_cast<quint8>(Mask | (1 << bit));
    } else if ((at = line.find("BIT")) != std::string_view::npos) {
        TypeName = QStringLiteral("BIT");
        BitType = true;
        Size = 1;
        std::string_view bits = SplitBits(line.substr(at + 3), values);
        qint64 bit = 0;
        ParseGSDNumber(bits, bit);
        if (values.empty())
            values = bits;
        FirstBit = LastBit = BitNumber(bit);
        // With a mask of 0, writing leaves the byte as it is and reading gives 0.
        Mask = FirstBit < 8 ? static_cast<quint8>(1 << FirstBit) : 0;
    } else if (GSDContains(line, "SIGNED")) {
        Mask = 0xFF;
        const std::string_view token = GSDFirstToken(line);
        if (!GSDContains(token, "SIGNED"))
            return;
        TypeName = GSDText(token);
        // "UNSIGNED" contains "SIGNED", so the longer word decides.
        Signed = !GSDContains(token, "UNSIGNED");
        Size = GSDContains(token, "16") ? 2 : GSDContains(token, "32") ? 4 : 1;
        // The token is a view into `line`, so the pointer difference is the position just behind
        // it.
        values = line.substr(static_cast<std::size_t>(token.data() + token.size() - line.data()));
    } else {
        return;
    }
    ParseValues(values);
}

void TExtUserPrmData::ParseValues(std::string_view values)
{
    // Each number by its own prefix: "0x4802 0-0xffff" is the range 0..65535.
    qint64 number = 0;
    // Parsing stops at the first number that is missing, and the fields after it keep the values
    // they had.
    if (!ParseGSDPrefixedNumber(values, number, Signed))
        return;
    Default = number;
    if (!ParseGSDPrefixedNumber(values, number, Signed))
        return;
    Minimum = number;
    // What follows the second number decides: "-10" left of "0-10" is a range, ",2,5" left of
    // "1,2,5" is a list. A lone number becomes a list of one, with minimum and maximum both equal
    // to it.
    if (!GSDContains(values, "-") || GSDContains(values, ",")) {
        AllowedValues.push_back(number);
        // The first MaxAllowedValues of a longer list.
        while (AllowedValues.size() < MaxAllowedValues && ParseGSDPrefixedNumber(values, number, Signed))
            AllowedValues.push_back(number);
        Minimum = *std::min_element(AllowedValues.begin(), AllowedValues.end());
        Maximum = *std::max_element(AllowedValues.begin(), AllowedValues.end());
        return;
    }
    // The text is cut behind the hyphen because a signed type would read it as a minus: "-5-10"
    // means -5 to 10.
    std::string_view maximum = values.substr(values.find('-') + 1);
    if (ParseGSDPrefixedNumber(maximum, number, Signed))
        Maximum = number;
}

// ---- Values ----

void TExtUserPrmData::WriteDefault(QByteArray& bytes, int offset) const
{
    const quint64 value = BitType ? (static_cast<quint64>(Default) << FirstBit) & Mask : static_cast<quint64>(Default);
    for (int k = 0; k < Size; ++k) {
        // Computed in 64 bits so that a large offset cannot overflow int.
        const qint64 position = qint64(offset) + k;
        if (position < 0 || position >= bytes.size())
            continue;
        // The highest byte comes first: with Size 2, k = 0 takes bits 8 to 15.
        const auto part = static_cast<quint8>(value >> (8 * (Size - 1 - k)));
        const auto old = static_cast<quint8>(bytes[position]);
        bytes[position] = static_cast<char>((old & ~Mask) | (part & Mask));
    }
}

qint64 TExtUserPrmData::ReadValue(const IUserPrmBytes& bytes, int offset) const
{
    quint64 value = 0;
    for (int k = 0; k < Size; ++k)
        value = (value << 8) | bytes.GetPrmByte(offset + k);
    if (BitType)
        return static_cast<qint64>((value & Mask) >> FirstBit);
    if (Signed && Size < 8) {
        // A one-byte 0xFE has the sign bit 0x80 set, so all higher bits are filled with ones and
        // the result is -2.
        const quint64 sign = quint64(1) << (8 * Size - 1);
        if ((value & sign) != 0)
            value |= ~SizeMask(Size);
    }
    return static_cast<qint64>(value);
}

qint64 TExtUserPrmData::WriteValue(IUserPrmBytes& bytes, int offset, qint64 value) const
{
    if (value > Maximum)
        value = Maximum;
    else if (value < Minimum)
        value = Minimum;
    quint64 bits = static_cast<quint64>(value);
    if (BitType)
        bits = (bits << FirstBit) & Mask;
    else if (Signed)
        bits &= SizeMask(Size);
    for (int k = 0; k < Size; ++k) {
        const auto part = static_cast<quint8>(bits >> (8 * (Size - 1 - k)));
        const quint8 old = bytes.GetPrmByte(offset + k);
        bytes.SetPrmByte(offset + k, static_cast<quint8>((old & ~Mask) | (part & Mask)));
    }
    return value;
}

QString TExtUserPrmData::ValueText(qint64 value) const
{
    // A value below the minimum is still looked up in the table; only one above the maximum goes
    // straight to the number.
    if (PrmText != nullptr && !PrmText->Items.empty() && value <= Maximum) {
        const int index = PrmText->IndexOf(value);
        return index >= 0 ? PrmText->Items[static_cast<std::size_t>(index)].Text : UnknownValueText;
    }
    return QString::number(value);
}

int TExtUserPrmData::ValueIndex(qint64 value) const
{
    return PrmText != nullptr ? PrmText->IndexOf(value) : -1;
}

// ---- The list ----

TExtUserPrmData& TExtUserPrmDataList::Add(std::unique_ptr<TExtUserPrmData> definition)
{
    FItems.push_back(std::move(definition));
    // try_emplace keeps an existing entry, so the first definition of a number stays the one
    // found. The plain pointers stay valid when FItems grows, because it moves the unique_ptrs and
    // not the definitions.
    FFirst.try_emplace(FItems.back()->Reference, FItems.back().get());
    return *FItems.back();
}

TExtUserPrmData* TExtUserPrmDataList::FindByReference(qint64 reference) const
{
    const auto found = FFirst.find(reference);
    return found != FFirst.end() ? found->second : nullptr;
}
