/*
 * Answers questions about I/O type codes from one constant table whose row number is the code, so
 * name, direction, broad kind, picture and driver code of a type stay side by side. Those queries
 * go through Info, which folds codes past the table onto one row, and the name queries pass the
 * result on to NameOrNone. A second constant array turns mapping I/O types into keywords and back,
 * while small switches translate output and sensitivity kinds. The last part filters, extends and
 * searches register lists and joins names with numbers. No call depends on an earlier one.
 */
#include "legacy/io/IOCommon.h"

#include <array>
#include <charconv>

namespace {

using B = TIOTypeBroad;
using M = TMappingIOType;

// A row does not carry its code: its position in IOTypes is the code. Inserting or reordering rows
// would therefore renumber the types behind them.
struct TIOTypeInfo
{
    // A null name and the text "NONE" are different things: code 30 is null and reports nameless,
    // code 31 spells "NONE" and does not.
    const char* Name; // nullptr: no name
    const char* StoredName;
    int Direction;
    TIOTypeBroad Broad;
    // Kept apart from Broad because the two can differ: SOLAR (19) has the digital input kind but
    // is not one bit.
    bool OneBit;
    bool TwoRegisters;
    TMappingIOType Mapping;
    int UpdateTimeCode; // -1 none
    int Image;
    // Differs from Image for outputs such as DOT (2 free, 23 in use). Input rows repeat the same
    // number, so a caller may pass either flag for them.
    int ImageInUse;
};

// Codes 0..31; from 32 on every column is that of code 30 but the picture.
constexpr std::array<TIOTypeInfo, 32> IOTypes = {{
    {"DIN", "DINON", ioInput, B::tIOB_DigIn, true, false, M::DIN, 1, 1, 1},
    {"DINOFF", "DINOFF", ioInput, B::tIOB_DigIn, true, false, M::DINOFF, 2, 1, 1},
    {"DININV", "DININV", ioInput, B::tIOB_DigIn, true, false, M::DININV, 3, 1, 1},
    {"DOT", "DOT", ioOutput, B::tIOB_DigOut, true, false, M::DOT, 4, 2, 23},
    {"AIN", "AIN", ioInput, B::tIOB_AnalogueIn, false, false, M::AIN, 5, 10, 10},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, true, M::NONE, -1, 10, 10},
    {"AOT", "AOT", ioOutput, B::tIOB_AnalogueOut, false, false, M::AOT, 6, 11, 21},
    {nullptr, nullptr, ioOutput, B::tIOB_AnalogueOut, false, true, M::NONE, -1, 11, 21},
    {"PINCOUNT", "PINCOUNT", ioInput, B::tIOB_AnalogueIn, false, false, M::PINCOUNT, 7, 3, 3},
    {"PINCOUNTHI", "PINCOUNTHI", ioInput, B::tIOB_AnalogueIn, false, false, M::PINCOUNTHI, -1, 3, 3},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, false, M::NONE, -1, 3, 3},
    {"PINRATE", "PINRATE", ioInput, B::tIOB_AnalogueIn, false, false, M::PINRATE, 8, 4, 4},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, true, M::NONE, -1, 4, 4},
    {"POT", "POT", ioOutput, B::tIOB_AnalogueOut, false, false, M::POT, 9, 12, 22},
    {"LOWVOLTS", "LOWVOLTSON", ioInput, B::tIOB_DigIn, true, false, M::LOWVOLTS, 10, 9, 9},
    {"LOWVOLTSOFF", "LOWVOLTSOFF", ioInput, B::tIOB_DigIn, true, false, M::LOWVOLTSOFF, 11, 9, 9},
    {"MAINS", "MAINSON", ioInput, B::tIOB_DigIn, true, false, M::MAINS, 12, 6, 6},
    {"MAINSOFF", "MAINSOFF", ioInput, B::tIOB_DigIn, true, false, M::MAINSOFF, 13, 6, 6},
    {"BATTVS", "BATTVS", ioInput, B::tIOB_AnalogueIn, false, false, M::BATTVS, 14, 9, 9},
    {"SOLAR", "SOLAR", ioInput, B::tIOB_DigIn, false, false, M::SOLAR, 15, 7, 7},
    {"SETPOINT", "SETPOINTON", ioInput, B::tIOB_DigIn, true, false, M::SETPOINT, 16, 5, 5},
    {"SETPOINTOFF", "SETPOINTOFF", ioInput, B::tIOB_DigIn, true, false, M::SETPOINTOFF, 17, 5, 5},
    {"DIOINPUT", "DIOINPUT", ioInput, B::tIOB_DigIn, true, false, M::DIOINPUT, 18, 16, 16},
    {"DIOOUTPUT", "DIOOUTPUT", ioOutput, B::tIOB_DigOut, true, false, M::DIOOUTPUT, 19, 16, 16},
    {nullptr, nullptr, ioInput, B::tIOB_DigIn, true, false, M::NONE, -1, 1, 1},
    {nullptr, nullptr, ioInput, B::tIOB_DigIn, false, false, M::NONE, -1, 1, 1},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, false, M::NONE, -1, 10, 10},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, false, M::NONE, -1, 10, 10},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, false, M::NONE, -1, 10, 10},
    {nullptr, nullptr, ioInput, B::tIOB_AnalogueIn, false, false, M::NONE, -1, 10, 10},
    {nullptr, nullptr, ioUndefined, B::tIOB_NotDefined, false, false, M::NONE, -1, 28, 29},
    {"NONE", "NONE", ioUndefined, B::tIOB_NotDefined, false, false, M::NONE, -1, 0, 0},
}};

// Must stay a valid row number, because Info indexes the table with it without a further test.
constexpr int UndefinedCode = 30;

const TIOTypeInfo& Info(TIOType type)
{
    // Code 31 still reads its own row, while code 32 or 200 reads row 30, so the index never
    // leaves the table.
    const int code = IOTypeByte(type);
    return IOTypes[code < int(IOTypes.size()) ? code : UndefinedCode];
}

// The keywords of the mapping I/O types 0..21.
constexpr std::array<const char*, 22> MappingKeywords = {
    "DIN",         "DINOFF",   "DININV",      "DOT",   "AIN",        "AOT",    "PINCOUNT", "POT",
    "PINRATE",     "LOWVOLTS", "LOWVOLTSOFF", "MAINS", "MAINSOFF",   "BATTVS", "SOLAR",    "SETPOINT",
    "SETPOINTOFF", "DIOINPUT", "DIOOUTPUT",   "",      "PINCOUNTHI", "NONE",
};

// Sets nameless on both paths, so the caller's earlier value does not matter. The flag is what
// separates a missing name from the real name "NONE", since the returned text is the same.
QString NameOrNone(const char* name, bool& nameless)
{
    nameless = name == nullptr;
    return nameless ? QStringLiteral("NONE") : QString::fromLatin1(name);
}

} // namespace

// ---- Names and codes --------------------------------------------------------------------

QString IOTypeNameChecked(TIOType type, bool& nameless)
{
    return NameOrNone(Info(type).Name, nameless);
}

// Drops the flag, so codes 30 and 31 both read "NONE" here. A caller that must tell them apart
// needs the checked form.
QString IOTypeName(TIOType type)
{
    bool nameless = false;
    return IOTypeNameChecked(type, nameless);
}

QString IOTypeStoredNameChecked(TIOType type, bool& nameless)
{
    return NameOrNone(Info(type).StoredName, nameless);
}

QString IOTypeStoredName(TIOType type)
{
    bool nameless = false;
    return IOTypeStoredNameChecked(type, nameless);
}

TIOType StoredNameToIOType(const QString& text)
{
    for (int code = 0; code < int(IOTypes.size()); ++code) {
        // The null test also decides a result: without it an empty text would equal the null name
        // of code 5, and that code would come back instead of NONE.
        const char* stored = IOTypes[code].StoredName;
        if (stored && text == QLatin1String(stored))
            return IOTypeOfByte(quint8(code));
    }
    return TIOType::NONE;
}

TMappingIOType IOTypeToMappingIOType(TIOType type)
{
    // The unnamed codes share M::NONE, so the original code cannot be recovered from the result.
    return Info(type).Mapping;
}

int MappingIOTypeToOutputKind(TMappingIOType type)
{
    switch (type) {
    case M::DOT:
        return 1;
    case M::POT:
        return 2;
    case M::AOT:
        return 3;
    // Both sides of a digital pin share kind 4, so the way back is not exact: DIOINPUT gives 4,
    // and OutputKindToMappingIOType(4) gives DIOOUTPUT.
    case M::DIOINPUT:
    case M::DIOOUTPUT:
        return 4;
    default:
        return -1;
    }
}

TMappingIOType OutputKindToMappingIOType(int kind)
{
    switch (kind) {
    case 1:
        return M::DOT;
    case 2:
        return M::POT;
    case 3:
        return M::AOT;
    case 4:
        return M::DIOOUTPUT;
    default:
        return M::NONE;
    }
}

int IOTypeToSensitivityKind(TIOType type)
{
    switch (type) {
    case TIOType::AIN:
        return 1;
    case TIOType::PINRATE:
        return 2;
    case TIOType::BATTVS:
        return 5;
    default:
        return -1;
    }
}

int IOTypeToUpdateTimeDriverCode(TIOType type)
{
    // A result of -1 does not imply a nameless type: PINCOUNTHI has a name but no code here.
    return Info(type).UpdateTimeCode;
}

int IOTypeImageIndex(TIOType type, bool inUse)
{
    // Tested before Info is asked, because Info would answer code 32 with the row of code 30 and
    // so with picture 28 or 29.
    if (IOTypeByte(type) >= IOTypes.size())
        return -1;
    return inUse ? Info(type).ImageInUse : Info(type).Image;
}

QString MappingIOTypeKeyword(TMappingIOType type)
{
    // A cast can put a number above 21 into the enumeration, so the index is checked before the
    // array is read.
    const int code = static_cast<int>(type);
    return QString::fromLatin1(code < int(MappingKeywords.size()) ? MappingKeywords[code] : "NONE");
}

TMappingIOType KeywordToMappingIOType(QStringView keyword)
{
    // Register is skipped because its keyword is empty: an empty text would otherwise be taken for
    // Register instead of NONE.
    for (int code = 0; code < int(MappingKeywords.size()); ++code)
        if (code != static_cast<int>(M::Register) && keyword == QLatin1String(MappingKeywords[code]))
            return static_cast<TMappingIOType>(code);
    return M::NONE;
}

// ---- Classifiers ----------------------------------------------------------------------------

int IOTypeDirection(TIOType type)
{
    return Info(type).Direction;
}

bool IsNonInputIOType(TIOType type)
{
    // Compares with ioInput instead of testing for ioOutput, so that code 40, undefined through
    // row 30, counts as non-input too.
    return IOTypeDirection(type) != ioInput;
}

TIOTypeBroad IOTypeToBroadType(TIOType type)
{
    return Info(type).Broad;
}

bool IOTypeHasBroadType(TIOType type, const TIOTypeBroadArray& kinds)
{
    // An undefined code has the kind tIOB_NotDefined. The five ready-made lists below leave that
    // kind out, so such a code matches none of them.
    return kinds.contains(IOTypeToBroadType(type));
}

bool IsBitIOType(TIOType type)
{
    return Info(type).OneBit;
}

bool IsTwoRegisterIOType(TIOType type)
{
    return Info(type).TwoRegisters;
}

const TIOTypeBroadArray& AllBroadKindsInputsFirst()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The same holds for the four lists that follow.
    static const TIOTypeBroadArray kinds = {B::tIOB_DigIn, B::tIOB_AnalogueIn, B::tIOB_DigOut, B::tIOB_AnalogueOut};
    return kinds;
}

const TIOTypeBroadArray& AllBroadKindsOutputsFirst()
{
    static const TIOTypeBroadArray kinds = {B::tIOB_DigOut, B::tIOB_AnalogueOut, B::tIOB_DigIn, B::tIOB_AnalogueIn};
    return kinds;
}

const TIOTypeBroadArray& OutputBroadKinds()
{
    static const TIOTypeBroadArray kinds = {B::tIOB_DigOut, B::tIOB_AnalogueOut};
    return kinds;
}

const TIOTypeBroadArray& DigitalBroadKinds()
{
    static const TIOTypeBroadArray kinds = {B::tIOB_DigIn, B::tIOB_DigOut};
    return kinds;
}

const TIOTypeBroadArray& AnalogueBroadKinds()
{
    static const TIOTypeBroadArray kinds = {B::tIOB_AnalogueIn, B::tIOB_AnalogueOut};
    return kinds;
}

// ---- Register descriptions --------------------------------------------------------------------

void ClearIORegisterDescription(TIORegisterDescription& description)
{
    // Replaces the whole object, so a field added to the type later is reset as well.
    description = TIORegisterDescription();
}

void AppendRegBlockDescriptions(TIODescListsRecord& lists, const TRegBlockDescriptionArray& blocks)
{
    lists.AllBlocks.append(blocks);
}

void AddIORegisterDescription(TIORegisterDescriptionArray& descriptions, const TIORegisterDescription& description)
{
    descriptions.append(description);
}

void AppendIORegisterDescriptions(TIORegisterDescriptionArray& descriptions, const TIORegisterDescriptionArray& more)
{
    descriptions.append(more);
}

TIORegisterDescriptionArray RemoveUpperWordRegisters(const TIORegisterDescriptionArray& descriptions)
{
    TIORegisterDescriptionArray kept;
    for (const TIORegisterDescription& d : descriptions)
        if (d.UpperWord == 0)
            kept.append(d);
    return kept;
}

TIORegisterDescriptionArray RemoveUpperWordsOfTwoRegisterTypes(const TIORegisterDescriptionArray& descriptions)
{
    TIORegisterDescriptionArray kept;
    // A row goes only when it is an upper word and its type spans two registers: an upper word of
    // code 5 is dropped, one of AIN (4) stays.
    for (const TIORegisterDescription& d : descriptions)
        if (d.UpperWord == 0 || !IsTwoRegisterIOType(IOTypeOfByte(d.IOType)))
            kept.append(d);
    return kept;
}

int FindAddressRangeIndex(const TIOAddressRestrictionRangeArray& ranges, qint32 reg)
{
    // Both ends belong to a range, and where ranges overlap the lower index wins: with 0..9 and
    // 5..20, register 7 gives index 0.
    for (int i = 0; i < ranges.size(); ++i)
        if (ranges.at(i).First <= reg && reg <= ranges.at(i).Last)
            return i;
    return -1;
}

void DescribeRegisterFromRestrictions(const TIOAddressRestrictionRangeArray& ranges, qint32 reg,
                                      TIORegisterDescription& description)
{
    // Picks the overload with two arguments, so this is no recursion. The result overwrites
    // everything the caller had in the description.
    description = DescribeRegisterFromRestrictions(ranges, reg);
}

QString NameWithNumber(QStringView name, int number)
{
    // Sixteen characters hold any 32-bit int, the longest being the 11 of "-2147483648", so the
    // conversion cannot run out of room and its error code is not examined.
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
    const qsizetype count = written.ptr - digits;
    // The characters start out uninitialized, so the two copies below must fill every place: "DIN"
    // and 12 make five characters, three from the name and two digits. to_chars writes no
    // terminator, hence the count from its end pointer.
    QString text(name.size() + count, Qt::Uninitialized);
    QChar* out = text.data();
    std::copy(name.begin(), name.end(), out);
    for (qsizetype i = 0; i < count; ++i)
        out[name.size() + i] = QLatin1Char(digits[i]);
    return text;
}
