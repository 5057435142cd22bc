// The 720R-MT configuration compiler and decompiler as pure steps:
// entries to tables and back.
#include "devices/r720/Config720RMT.h"

#include "ByteTestSupport.h"

#include <gtest/gtest.h>

using tarvix::test::Bytes;

namespace {

// A source the mapping dialog makes for an input register: option bit 7
// set, and the set-point trigger of registers 12..15.
T720RMTSource Input(int reg, bool invert = false)
{
    T720RMTSource source;
    source.RegItem = quint8(0x80 | (invert ? 0x40 : 0) | reg);
    source.SetPointKind = reg == 12 || reg == 13 ? 2 : (reg == 14 || reg == 15 ? 1 : 0);
    source.SetPointTrigger = source.SetPointKind != 0;
    return source;
}

T720RMTCompileEntry Mapping(QList<T720RMTSource> sources, QList<int> repeaters, int destination, int reg,
                            bool block = false)
{
    T720RMTCompileEntry entry;
    entry.Name = QStringLiteral("map");
    entry.Sources = std::move(sources);
    entry.Repeaters = std::move(repeaters);
    entry.DestinationResolved = true;
    entry.DestinationAddress = destination;
    entry.DestinationRegister = reg;
    entry.Block = block;
    entry.ChainByte = 0x20; // three transmissions
    entry.TimerFlags = 0x80;
    return entry;
}

QString CompileError(const QList<T720RMTCompileEntry>& entries)
{
    try {
        CompileBlockMappings(entries);
    } catch (const E720RMTCompile& e) {
        return e.Message();
    }
    return QString();
}

TEST(Compiler720RMT, EmptyImage)
{
    const T720RMTTables tables = CompileBlockMappings({});
    EXPECT_EQ(tables.Chains, Bytes({0x00}));
    EXPECT_EQ(tables.Mappings, Bytes({0xFF, 0xFF}));
    EXPECT_EQ(tables.Scripts, Bytes({0x00}));
    EXPECT_EQ(tables.ChainsPointer, 418);
    EXPECT_EQ(tables.MappingsPointer, 419);
    EXPECT_EQ(tables.ScriptsPointer, 421);
    EXPECT_TRUE(tables.Timers.isEmpty());
}

TEST(Compiler720RMT, PathsAreSharedAndRecordsLaidOut)
{
    T720RMTCompileEntry first = Mapping({Input(12), Input(12), Input(0)}, {5, 9}, 12, 0x10, true);
    first.Timer = 0x800A;
    first.Delay = 5;
    first.Paralysis = 0x4002;
    const T720RMTCompileEntry second = Mapping({Input(1, true)}, {5, 9}, 12, 3);
    const T720RMTCompileEntry third = Mapping({Input(14)}, {}, 20, 7);
    QList<int> chains;
    const T720RMTTables tables = CompileBlockMappings({first, second, third}, &chains);
    EXPECT_EQ(tables.Chains, Bytes({0x85, 0x89, 0x0C, 0x14, 0x00}));
    EXPECT_EQ(chains, (QList<int>{0, 0, 1}));
    // Register 12 twice gives one trigger 0x8C and one script.
    EXPECT_EQ(tables.Mappings,
              Bytes({0x8C, 0x80, 0x20, 0x81, 0x05, 0x40, 0x02, 0x00, 0x10, 0x03, 0x8C, 0x8C, 0x80, // block
                     0x81, 0x20, 0x80, 0x00, 0x00, 0x00, 0x00, 0x03, 0xC1,                         // single
                     0x8E, 0x21, 0x80, 0x00, 0x00, 0x00, 0x00, 0x07, 0x8E,                         // single
                     0xFF, 0xFF}));
    EXPECT_EQ(tables.Scripts, Bytes({0x5E, 0x5F, 0x3C, 0x01, 0x54, 0x55, 0x3E, 0x01, 0x00}));
    EXPECT_EQ(tables.Timers, QList<quint16>{0x800A});
    EXPECT_EQ(tables.MappingsPointer, 418 + 5);
    EXPECT_EQ(tables.ScriptsPointer, 423 + int(tables.Mappings.size()));
}

TEST(Compiler720RMT, Failures)
{
    T720RMTCompileEntry gap = Mapping({Input(0)}, {5, -1}, 12, 0);
    EXPECT_EQ(CompileError({gap}), QStringLiteral("Missing repeater in mapping 1 : 'map'\r\n\r\nPlease correct this "
                                                  "mapping"));
    // A destination of 128 or more would never end its path.
    for (const int address : {128, 200, 0, -1}) {
        T720RMTCompileEntry far = Mapping({Input(0)}, {}, address, 0);
        EXPECT_EQ(CompileError({far}),
                  QStringLiteral("Error accessing destination Unit information for mapping 1 : 'map'"))
            << address;
    }
    T720RMTCompileEntry unresolved = Mapping({Input(0)}, {}, 12, 0);
    unresolved.DestinationResolved = false;
    EXPECT_FALSE(CompileError({unresolved}).isEmpty());
    EXPECT_FALSE(CompileError({Mapping({}, {}, 12, 0)}).isEmpty());

    // Fifteen timers fit; the sixteenth timed mapping does not, untimed ones
    // do not count.
    QList<T720RMTCompileEntry> timed;
    for (int i = 0; i < 15; ++i) {
        T720RMTCompileEntry entry = Mapping({Input(0)}, {}, 12, i);
        entry.Timer = quint16(0x8000 + i + 1);
        timed.append(entry);
    }
    timed.append(Mapping({Input(0)}, {}, 12, 99));
    EXPECT_TRUE(CompileError(timed).isEmpty());
    timed.append(timed.first());
    EXPECT_EQ(CompileError(timed), QStringLiteral("Error only 15 timers available\r\n\r\nIt will be necessary to "
                                                  "reduce the timed mappings to less than 16"));

    // Sixteen paths fit the chain index; a seventeenth is refused.
    QList<T720RMTCompileEntry> paths;
    for (int i = 1; i <= 16; ++i)
        paths.append(Mapping({Input(0)}, {}, i, 0));
    EXPECT_TRUE(CompileError(paths).isEmpty());
    paths.append(Mapping({Input(0)}, {}, 17, 0));
    EXPECT_TRUE(CompileError(paths).startsWith(QStringLiteral("Error only 16 repeater paths available")));

    // A set point of a kind that has no script.
    T720RMTSource odd = Input(14);
    odd.SetPointKind = 2;
    EXPECT_THROW(CompileBlockMappings({Mapping({odd}, {}, 12, 0)}), Exception);
    T720RMTSource other = Input(5);
    other.SetPointTrigger = true;
    other.SetPointKind = 1;
    EXPECT_THROW(CompileBlockMappings({Mapping({other}, {}, 12, 0)}), Exception);
}

// Block mappings of n sources grow the mapping bytes until the script table
// would end past register 927.
TEST(Compiler720RMT, SizeLimitIsRegister927)
{
    // Empty: chains 1 byte, mappings 2, scripts 1: the scripts end at 421.
    // Each block record of 64 sources of register 0 adds 1 + 8 + 64 = 73
    // bytes and one chain byte pair; fill with a last record sized to end
    // exactly at 927.
    QList<T720RMTSource> sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour.append(Input(0));
    QList<T720RMTCompileEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.append(Mapping(sixtyFour, {}, 12, 0, true));
    // 418 + 2 (chain) + 6 × 73 + 2 (end) = 860; the scripts' 0 at 860.
    T720RMTTables tables = CompileBlockMappings(entries);
    EXPECT_EQ(tables.ScriptsPointer + tables.Scripts.size() - 1, 860);
    // 67 more bytes end at 927: a block of 58 sources (1 + 8 + 58).
    QList<T720RMTSource> rest;
    for (int i = 0; i < 58; ++i)
        rest.append(Input(0));
    entries.append(Mapping(rest, {}, 12, 0, true));
    tables = CompileBlockMappings(entries);
    EXPECT_EQ(tables.ScriptsPointer + tables.Scripts.size() - 1, 927);
    rest.append(Input(0));
    entries.last() = Mapping(rest, {}, 12, 0, true);
    EXPECT_EQ(CompileError(entries), QStringLiteral("Configuration is too large for available configuration space"));
}

TEST(Compiler720RMT, Pointers)
{
    struct
    {
        int Mappings;
        int Scripts;
        bool Valid;
        int MappingsAfter;
        int ScriptsAfter;
    } const cases[] = {
        {419, 421, true, 419, 421}, {418, 421, true, -1, 421},   {0, 0, true, -1, -1},     {926, 0, false, 926, -1},
        {925, 0, true, 925, -1},    {0, 926, true, -1, 926},     {0, 927, false, -1, 927}, {500, 501, false, 500, 501},
        {500, 502, true, 500, 502}, {500, 927, false, 500, 927},
    };
    for (const auto& c : cases) {
        T720RMTTables tables;
        EXPECT_EQ(CheckTablePointers(c.Mappings, c.Scripts, tables), c.Valid) << c.Mappings << " " << c.Scripts;
        EXPECT_EQ(tables.MappingsPointer, c.MappingsAfter);
        EXPECT_EQ(tables.ScriptsPointer, c.ScriptsAfter);
        EXPECT_EQ(tables.ChainsPointer, 418);
    }
}

QList<T720RMTDecompiledEntry> Decompile(const T720RMTTables& tables, bool& unused)
{
    TChains chains;
    EXPECT_TRUE(chains.Split(tables.Chains));
    T720RMTMappingList list;
    EXPECT_TRUE(list.Parse(tables.Mappings));
    return DecompileRecords(chains, list, tables.Timers, unused);
}

// compile -> decompile -> compile gives the same bytes.
TEST(Compiler720RMT, RoundTripsOverATableOfConfigurations)
{
    T720RMTCompileEntry timed = Mapping({Input(8)}, {3}, 40, 2);
    timed.Timer = 0x8005;
    timed.Delay = 141;
    timed.Paralysis = 0x4010;
    timed.ChainByte = 0x70; // eight transmissions: all three bits
    T720RMTCompileEntry quiet = Mapping({Input(9)}, {}, 41, 6);
    quiet.TimerFlags = 0x40;
    QList<T720RMTSource> many;
    for (int reg : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        many.append(Input(reg, reg % 2 == 1));
    const QList<QList<T720RMTCompileEntry>> configurations = {
        {},
        {Mapping({Input(0)}, {}, 1, 0)},
        {Mapping({Input(12), Input(13)}, {5, 9}, 12, 100, true), Mapping({Input(1)}, {5, 9}, 12, 3)},
        {Mapping(many, {1, 2, 3, 4, 5}, 127, 1000, true), timed, quiet},
        {Mapping({Input(14)}, {}, 20, 7), Mapping({Input(15)}, {}, 21, 8), Mapping({Input(13)}, {}, 22, 9)},
    };
    for (int c = 0; c < configurations.size(); ++c) {
        const T720RMTTables first = CompileBlockMappings(configurations.at(c));
        bool unused = true;
        const QList<T720RMTDecompiledEntry> records = Decompile(first, unused);
        EXPECT_FALSE(unused) << c;
        ASSERT_EQ(records.size(), configurations.at(c).size()) << c;
        QList<T720RMTCompileEntry> again;
        for (const T720RMTDecompiledEntry& record : records)
            again.append(CompileEntryOf(record));
        EXPECT_EQ(CompileBlockMappings(again), first) << c;
    }
}

TEST(Compiler720RMT, DecompileChecksRecords)
{
    bool unused = false;
    // A record of register 3, and one of register 20, with clear timer flags.
    for (const int reg : {3, 20, 2}) {
        T720RMTCompileEntry entry = Mapping({Input(0)}, {}, 12, 0);
        entry.TimerFlags = 0;
        T720RMTTables tables = CompileBlockMappings({entry});
        tables.Mappings[1 + 7] = char(0x80 | reg); // the single source byte
        tables.Mappings[0] = char(0x80 | (reg & 0x0F));
        EXPECT_THROW(Decompile(tables, unused), E720RMTDecompileNotsupported) << reg;
    }
    // A source whose trigger is missing.
    T720RMTCompileEntry entry = Mapping({Input(4)}, {}, 12, 0);
    entry.TimerFlags = 0;
    T720RMTTables tables = CompileBlockMappings({entry});
    tables.Mappings[0] = char(0x85);
    EXPECT_THROW(Decompile(tables, unused), E720RMTDecompileNotsupported);
    // A trigger that no source uses is reported.
    tables = CompileBlockMappings({entry});
    tables.Mappings.insert(0, char(0x86));
    Decompile(tables, unused);
    EXPECT_TRUE(unused);
    // A chain index equal to the number of chains is an error, not a path.
    tables = CompileBlockMappings({entry});
    tables.Mappings[1] = char(0x21);
    EXPECT_THROW(Decompile(tables, unused), E720RMTDecompile);
}

TEST(Compiler720RMT, SensitivityText)
{
    EXPECT_EQ(SensitivityRawToText(0x4000), QStringLiteral("50.00"));
    EXPECT_EQ(SensitivityRawToText(0x8000), QStringLiteral("100.00"));
    EXPECT_EQ(SensitivityRawToText(0xFFFF), QStringLiteral("100.00"));
    EXPECT_EQ(SensitivityRawToText(0), QStringLiteral("0.00"));
}

} // namespace
