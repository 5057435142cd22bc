/*
 * Converts between the byte tables of a 720R-MT configuration and lists of scripts, repeater
 * chains, timers and mapping records, and scales milliamps and percentages to register words. For
 * writing, scripts and chains are collected first and Build then joins them into a table closed by
 * a zero byte. For reading, Parse and Split cut a table into pieces and answer false on bytes they
 * cannot take. They fill their lists as they go, so after false a list may hold part of the table.
 */
#include "devices/r720/Scripts720RMT.h"

#include "devices/units/Rounding.h"

#include <algorithm>

// ---- Script codes -------------------------------------------------------------------------------------

int OpcodeClass(int byte)
{
    // A class is named by the first byte of its range: 0x25 gives 32 and 0x3D gives 60. The bytes
    // 2 to 15 belong to no class.
    if (byte < 0 || byte > 255)
        return -1;
    if (byte == 0 || byte == 1)
        return byte;
    if (byte < 0x10)
        return -1;
    if (byte < 0x20)
        return 16;
    if (byte < 0x3C)
        return 32;
    if (byte < 0x40)
        return 60;
    if (byte < 0x80)
        return 64;
    return 128;
}

int EncodeOpcode(int opcodeClass, int operand, int extra)
{
    // Operands are masked to the bits of their class, so one too large loses its high bits instead
    // of changing the class marker. Operand 16 in class 64 gives 80.
    switch (opcodeClass) {
    case 16:
        return 16 + (operand & 15);
    case 32:
        return 32 + (operand & 31);
    case 60:
        return 60 + (operand & 3);
    case 64:
        return 64 + (operand & 63);
    case 128:
        // Operand 3 with extra 5 gives 128 + 48 + 5 = 181.
        return 128 + (operand & 7) * 16 + (extra & 15);
    default:
        // The classes 0 and 1 carry no operand and are their own byte.
        return opcodeClass >= 0 && opcodeClass <= 255 ? opcodeClass : -1;
    }
}

int DecodeOpcode(int byte, int opcodeClass)
{
    switch (opcodeClass) {
    case 16:
        return byte & 15;
    case 32:
        return byte & 31;
    case 60:
        return byte & 3;
    case 64:
        return byte & 63;
    case 128:
        // Only the operand comes back, 3 for the byte 181; the extra in the low four bits is not
        // returned.
        return (byte >> 4) & 7;
    default:
        return 0;
    }
}

TScriptType ClassifyScript(const QByteArray& piece)
{
    if (piece.size() < 4)
        return TScriptType::TST_UserDefined;
    const int b0 = quint8(piece.at(0));
    const int b1 = quint8(piece.at(1));
    const int b2 = quint8(piece.at(2));
    const int b3 = quint8(piece.at(3));
    // A known set point is two bytes of class 64, one of class 60 and an end byte. The bytes 80,
    // 81, 60, 1 give a = 16, b = 17 and r = 0, an analogue set point.
    if ((OpcodeClass(b3) != 0 && OpcodeClass(b3) != 1) || OpcodeClass(b0) != 64 || OpcodeClass(b1) != 64 ||
        OpcodeClass(b2) != 60)
        return TScriptType::TST_UserDefined;
    const int a = DecodeOpcode(b0, 64);
    const int b = DecodeOpcode(b1, 64);
    const int r = DecodeOpcode(b2, 60);
    const auto is = [a, b](int first, int second) { return a == first && b == second; };
    // The pair counts only together with its own r: 16 and 17 with r = 1 is user defined.
    switch (r) {
    case 0:
        if (is(16, 17))
            return TScriptType::TST_SPAnalogue;
        if (is(30, 31))
            return TScriptType::TST_SPAnalogueRotary;
        break;
    case 1:
        if (is(18, 19))
            return TScriptType::TST_SPThermoCouple;
        if (is(28, 29))
            return TScriptType::TST_SPThermoCoupleRotary;
        break;
    case 2:
        if (is(20, 21))
            return TScriptType::TST_SPUnitTemp;
        break;
    case 3:
        if (is(22, 23))
            return TScriptType::TST_SPBattery;
        break;
    default:
        break;
    }
    return TScriptType::TST_UserDefined;
}

// ---- Scripts --------------------------------------------------------------------------------------------

T720RMTScript::~T720RMTScript() = default;

void T720RMTScript::Encode()
{
    // A script without content is still one end byte, so it keeps its place as a piece in the
    // table.
    FBytes = QByteArray(1, '\x01');
}

TScriptSimpleSetPoint::TScriptSimpleSetPoint(int registerNumber, quint8 first, quint8 second, quint8 setPointRegister)
    : T720RMTScript(registerNumber), FFirst(first), FSecond(second), FSetPointRegister(setPointRegister)
{}

void TScriptSimpleSetPoint::Encode()
{
    // Build encodes on every call, so the old bytes must go or they would be doubled.
    FBytes.clear();
    FBytes.append(char(EncodeOpcode(64, FFirst)));
    FBytes.append(char(EncodeOpcode(64, FSecond)));
    FBytes.append(char(EncodeOpcode(60, FSetPointRegister)));
    FBytes.append('\x01');
}

T720RMTScripts::T720RMTScripts() = default;
T720RMTScripts::~T720RMTScripts() = default;

int T720RMTScripts::Add(std::unique_ptr<T720RMTScript> script)
{
    FScripts.push_back(std::move(script));
    return Count() - 1;
}

int T720RMTScripts::FindByRegister(int registerNumber) const
{
    for (int i = 0; i < Count(); ++i)
        if (FScripts[std::size_t(i)]->GetRegister() == registerNumber)
            return i;
    return -1;
}

void T720RMTScripts::ClearScripts()
{
    FScripts.clear();
    FTable.clear();
    FPieces.clear();
    FTypes.clear();
}

void T720RMTScripts::Build()
{
    FTable.clear();
    for (const auto& script : FScripts) {
        script->Encode();
        FTable.append(script->GetBytes());
    }
    // Follows the last script's own end byte, so that Parse meets a zero at the start of a piece
    // and stops.
    FTable.append('\0');
}

bool T720RMTScripts::Parse(const QByteArray& table)
{
    FPieces.clear();
    FTypes.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const quint8 byte = quint8(table.at(i));
        if (byte >= 2)
            continue;
        // A zero at the start of a piece ends the table, while a zero further on only ends its
        // piece. Bytes after the last end byte form no piece.
        if (byte == 0 && i == start)
            break;
        FPieces.append(table.mid(start, i - start + 1));
        start = i + 1;
    }
    for (const QByteArray& piece : FPieces) {
        const TScriptType type = ClassifyScript(piece);
        FTypes.append(type);
        // Stops at the first unknown script, which leaves fewer types than pieces.
        if (type == TScriptType::TST_UserDefined)
            return false;
    }
    return true;
}

// ---- Chains ---------------------------------------------------------------------------------------------

int CompareByteArrays(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Compared as unsigned bytes, since with a signed char 0x80 would sort before 0x01.
        const quint8 x = quint8(a.at(i));
        const quint8 y = quint8(b.at(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int TChains::FindOrAdd(const QByteArray& path)
{
    // Equal paths share one index, so a repeated path is stored once.
    for (int i = 0; i < Count(); ++i)
        if (FChains[std::size_t(i)].Compare(path) == 0)
            return i;
    FChains.emplace_back(path);
    return Count() - 1;
}

const QByteArray& TChains::Path(int index) const
{
    if (index < 0 || index >= Count())
        throw E720RMTDecompile(QStringLiteral("Configuration decompile: chain index out of range"));
    return FChains[std::size_t(index)].GetPath();
}

void TChains::Build()
{
    FTable.clear();
    for (const TChain& chain : FChains)
        FTable.append(chain.GetPath());
    // The paths stand without separators; Split finds their ends by the high bit.
    FTable.append('\0');
}

bool TChains::Split(const QByteArray& table)
{
    if (table.isEmpty())
        return true;
    // A lone zero is what Build makes of no chains.
    if (table.size() == 1)
        return table.at(0) == '\0';
    if (table.back() != '\0')
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < table.size(); ++i) {
        // The high bit says that the path goes on, so 83 05 07 00 (hexadecimal) holds the paths 83
        // 05 and 07 if the length limit allows two bytes. The loop leaves out the closing zero,
        // and the paths join those already held.
        if ((quint8(table.at(i)) & 0x80) != 0)
            continue;
        // More repeaters than a mapping holds would be lost silently.
        if (i - start + 1 > MaxPathBytes)
            return false;
        FindOrAdd(table.mid(start, i - start + 1));
        start = i + 1;
    }
    return true;
}

void TChains::Clear()
{
    FChains.clear();
    FTable.clear();
}

// ---- Timers ---------------------------------------------------------------------------------------------

int TTimers::Add(quint16 timeCode)
{
    FWords.append(timeCode);
    // Counting starts at 1 for the first timer, unlike the indexes of scripts and chains, and
    // equal codes are not merged.
    return Count();
}

// ---- Mapping records ------------------------------------------------------------------------------------

bool T720RMTMapping::Parse(const QByteArray& bytes, int& length)
{
    const int total = int(std::min<qsizetype>(bytes.size(), 1 << 20));
    if (total < 10)
        return false;
    const auto at = [&bytes](int p) { return quint8(bytes.at(p)); };
    int p = 0;
    Triggers.clear();
    // Triggers are the leading bytes with the high bit set, at most 63; the first byte without it
    // is the chain byte.
    while ((at(p) & 0x80) != 0) {
        Triggers.append(char(at(p)));
        ++p;
        if (p >= total || p >= 64)
            return false;
    }
    // The flags match the triggers by position and start as unused, which is what
    // HasUnusedTriggers looks for.
    Used = QList<bool>(Triggers.size(), false);
    if (p + 8 >= total)
        return false;
    FChainByte = at(p);
    FTimerByte = at(p + 1);
    FDelayByte = at(p + 2);
    // The high byte comes first: 01 2C (hexadecimal) is 300.
    FParalysis = quint16(at(p + 3) << 8 | at(p + 4));
    FDestinationRegister = quint16(at(p + 5) << 8 | at(p + 6));
    const quint8 count = at(p + 7);
    p += 8;
    FSources.clear();
    // With the high bit set the byte is itself the one source, so 0x85 means source 5. Otherwise
    // it is the number of source bytes that follow.
    if ((count & 0x80) != 0) {
        FForm = SingleRegister;
        FSources.append(char(count & 0x7F));
    } else {
        // A block of no sources cannot be shown or written again.
        if (count == 0 || count > 64 || p + count > total)
            return false;
        FForm = Block;
        FSources = bytes.mid(p, count);
        p += count;
    }
    // Two triggers and a block of four sources take 2 + 8 + 4 = 14 bytes. The list moves on by
    // this length, which is set only on success.
    length = p;
    return true;
}

int T720RMTMapping::FindTriggerByRegister(int registerNumber) const
{
    for (int i = 0; i < Triggers.size(); ++i) {
        const quint8 trigger = quint8(Triggers.at(i));
        // Only the low four bits hold the register, so a number above 15 is never found. Bit 6 is
        // ignored: 0x83 and 0xC3 both match register 3.
        if ((trigger & 0x30) == 0 && (trigger & 0x0F) == registerNumber)
            return i;
    }
    return -1;
}

bool T720RMTMappingList::Parse(const QByteArray& bytes)
{
    FItems.clear();
    qsizetype offset = 0;
    // Two equal bytes where a record would start end the list, as does a rest shorter than two
    // bytes.
    while (bytes.size() - offset >= 2 && bytes.at(offset) != bytes.at(offset + 1)) {
        T720RMTMapping record;
        int length = 0;
        if (!record.Parse(bytes.mid(offset), length))
            return false;
        FItems.push_back(record);
        offset += length;
    }
    return true;
}

bool T720RMTMappingList::HasUnusedTriggers() const
{
    for (const T720RMTMapping& record : FItems)
        for (const bool used : record.Used)
            if (!used)
                return true;
    return false;
}

T720RMTMapping& T720RMTMappingList::Get(int index)
{
    if (index < 0 || index >= Count())
        throw E720RMTDecompile(QStringLiteral("TMappingList: mapping index out of bounds"));
    return FItems[std::size_t(index)];
}

const T720RMTMapping& T720RMTMappingList::Get(int index) const
{
    // Shares the range check; the other Get changes nothing, so the cast is harmless to a const
    // list.
    return const_cast<T720RMTMappingList*>(this)->Get(index);
}

// ---- Conversions ----------------------------------------------------------------------------------------

quint16 MilliampsToRaw(double milliamps)
{
    const double clamped = std::clamp(milliamps, -4.0, 27.99951171875);
    // The span of -4 to 27.99951171875 mA fills the word: 4 mA gives 16384 and 20 mA gives 49152.
    return quint16(RoundHalfEven64((clamped + 4.0) / 31.99951171875 * 65535.0));
}

double RawToMilliamps(quint16 raw)
{
    return raw / 65535.0 * 31.99951171875 - 4.0;
}

quint16 PercentToRaw(double percent)
{
    // 50 % is 16383.5 and rounds to 16384. 100 % already gives 32767, so the second clamp holds
    // larger percentages there.
    const qint64 raw = RoundHalfEven64(std::clamp(percent, -200.0, 200.0) * 32767.0 / 100.0);
    // Negative values are stored in two's complement: -50 % becomes 49152, which must be read as a
    // signed word again for RawToPercent.
    return quint16(qint16(std::clamp<qint64>(raw, -32768, 32767)));
}

double RawToPercent(qint16 raw)
{
    return raw * 100.0 / 32767.0;
}

void CopyTenWords(const quint16* source, quint16* target)
{
    // Both sides must have room for ten words, and the target must not start inside the source.
    std::copy(source, source + 10, target);
}
