// Scripts, chains, timers, mapping records and table conversions of the
// 720R-MT configuration.
#include "devices/r720/Scripts720RMT.h"

#include "ByteTestSupport.h"

#include <gtest/gtest.h>

using tarvix::test::Bytes;

namespace {

TEST(Scripts720RMT, OpcodeClasses)
{
    struct
    {
        int Byte;
        int Class;
    } const cases[] = {{0, 0},     {1, 1},     {2, -1},    {0x0F, -1}, {0x10, 16},  {0x1F, 16},  {0x20, 32}, {0x3B, 32},
                       {0x3C, 60}, {0x3F, 60}, {0x40, 64}, {0x7F, 64}, {0x80, 128}, {0xFF, 128}, {-1, -1},   {256, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(OpcodeClass(c.Byte), c.Class) << c.Byte;
    EXPECT_EQ(EncodeOpcode(64, 29), 0x5D);
    EXPECT_EQ(EncodeOpcode(60, 13), 0x3D);
    EXPECT_EQ(EncodeOpcode(128, 5, 0x1F), 0xDF);
    EXPECT_EQ(EncodeOpcode(1, 0), 1);
    EXPECT_EQ(EncodeOpcode(300, 0), -1);
    EXPECT_EQ(DecodeOpcode(0xDF, 128), 5);
    EXPECT_EQ(DecodeOpcode(0x5D, 64), 29);
}

TEST(Scripts720RMT, SetPointScriptsEncodeAndClassify)
{
    struct
    {
        int Register;
        int Code;
        QByteArray Bytes;
        TScriptType Type;
    } const cases[] = {
        {13, 29, Bytes({0x5C, 0x5D, 0x3D, 0x01}), TScriptType::TST_SPThermoCoupleRotary},
        {12, 17, Bytes({0x50, 0x51, 0x3C, 0x01}), TScriptType::TST_SPAnalogue},
        {12, 31, Bytes({0x5E, 0x5F, 0x3C, 0x01}), TScriptType::TST_SPAnalogueRotary},
        {13, 19, Bytes({0x52, 0x53, 0x3D, 0x01}), TScriptType::TST_SPThermoCouple},
        {14, 21, Bytes({0x54, 0x55, 0x3E, 0x01}), TScriptType::TST_SPUnitTemp},
        {15, 23, Bytes({0x56, 0x57, 0x3F, 0x01}), TScriptType::TST_SPBattery},
    };
    for (const auto& c : cases) {
        TScriptSimpleSetPoint script(c.Register, quint8(c.Code - 1), quint8(c.Code), quint8(c.Register & 3));
        script.Encode();
        EXPECT_EQ(script.GetBytes(), c.Bytes) << c.Code;
        EXPECT_EQ(ClassifyScript(c.Bytes), c.Type) << c.Code;
    }
    EXPECT_EQ(ClassifyScript(Bytes({0x56, 0x57, 0x3E, 0x01})), TScriptType::TST_UserDefined);
    EXPECT_EQ(ClassifyScript(Bytes({0x56, 0x57, 0x3F})), TScriptType::TST_UserDefined);
}

TEST(Scripts720RMT, TablesParse)
{
    T720RMTScripts scripts;
    EXPECT_TRUE(scripts.Parse(Bytes({0x56, 0x57, 0x3F, 0x01, 0x00})));
    ASSERT_EQ(scripts.GetTypes().size(), 1);
    EXPECT_EQ(scripts.GetTypes().first(), TScriptType::TST_SPBattery);
    EXPECT_FALSE(scripts.Parse(Bytes({0x10, 0x11, 0x3C, 0x01, 0x00})));
    EXPECT_TRUE(scripts.Parse(Bytes({0x00})));
    EXPECT_TRUE(scripts.GetPieces().isEmpty());
    EXPECT_TRUE(scripts.Parse(QByteArray()));
    // Two scripts, then the end.
    EXPECT_TRUE(scripts.Parse(Bytes({0x50, 0x51, 0x3C, 0x01, 0x54, 0x55, 0x3E, 0x01, 0x00, 0x99})));
    EXPECT_EQ(scripts.GetPieces().size(), 2);

    scripts.ClearScripts();
    scripts.Add(std::make_unique<TScriptSimpleSetPoint>(15, 22, 23, 3));
    scripts.Add(std::make_unique<T720RMTScript>(4));
    scripts.Build();
    EXPECT_EQ(scripts.GetTable(), Bytes({0x56, 0x57, 0x3F, 0x01, 0x01, 0x00}));
    EXPECT_EQ(scripts.FindByRegister(4), 1);
    EXPECT_EQ(scripts.FindByRegister(5), -1);
}

TEST(Chains720RMT, SplitAndBuild)
{
    TChains chains;
    EXPECT_TRUE(chains.Split(Bytes({0x85, 0x0C, 0x0C, 0x00})));
    ASSERT_EQ(chains.Count(), 2);
    EXPECT_EQ(chains.Path(0), Bytes({0x85, 0x0C}));
    EXPECT_EQ(chains.Path(1), Bytes({0x0C}));
    chains.Build();
    EXPECT_EQ(chains.GetTable(), Bytes({0x85, 0x0C, 0x0C, 0x00}));
    EXPECT_THROW(chains.Path(2), E720RMTDecompile);

    chains.Clear();
    EXPECT_FALSE(chains.Split(Bytes({0x85, 0x0C})));
    EXPECT_EQ(chains.Count(), 0);
    EXPECT_TRUE(chains.Split(QByteArray()));
    EXPECT_TRUE(chains.Split(Bytes({0x00})));
    EXPECT_FALSE(chains.Split(Bytes({0x05})));
    // Five repeaters and the destination fit; six repeaters do not.
    EXPECT_TRUE(chains.Split(Bytes({0x81, 0x82, 0x83, 0x84, 0x85, 0x06, 0x00})));
    EXPECT_FALSE(chains.Split(Bytes({0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x07, 0x00})));
    // Equal paths are kept once.
    chains.Clear();
    EXPECT_EQ(chains.FindOrAdd(Bytes({0x0C})), 0);
    EXPECT_EQ(chains.FindOrAdd(Bytes({0x85, 0x0C})), 1);
    EXPECT_EQ(chains.FindOrAdd(Bytes({0x0C})), 0);
}

TEST(Chains720RMT, CompareByteArrays)
{
    EXPECT_EQ(CompareByteArrays(Bytes({1, 2}), Bytes({1, 2})), 0);
    EXPECT_EQ(CompareByteArrays(Bytes({1}), Bytes({1, 2})), -1);
    EXPECT_EQ(CompareByteArrays(Bytes({0x85}), Bytes({0x05})), 1); // unsigned
    EXPECT_EQ(CompareByteArrays(QByteArray(), QByteArray()), 0);
}

TEST(MappingRecords720RMT, ParseRecords)
{
    // A single-register record: trigger 0x85, chain 0x21, timer 0x41, delay
    // 5, paralysis 0x8002, destination 0x0010, count byte 0x85 (register 5).
    const QByteArray single = Bytes({0x85, 0x21, 0x41, 0x05, 0x80, 0x02, 0x00, 0x10, 0x85});
    T720RMTMappingList list;
    ASSERT_TRUE(list.Parse(single + Bytes({0xFF, 0xFF})));
    ASSERT_EQ(list.Count(), 1);
    const T720RMTMapping& record = list.Get(0);
    EXPECT_EQ(record.Form(), T720RMTMapping::SingleRegister);
    EXPECT_EQ(record.Sources(), Bytes({0x05}));
    EXPECT_EQ(record.ChainIndex(), 1);
    EXPECT_EQ(record.TransmitBits(), 2);
    EXPECT_EQ(record.TimerNumber(), 1);
    EXPECT_TRUE(record.TimerFlag(64));
    EXPECT_EQ(record.Paralysis(), 0x8002);
    EXPECT_EQ(record.DestinationRegister(), 0x0010);
    EXPECT_THROW(list.Get(1), E720RMTDecompile);
    EXPECT_TRUE(list.HasUnusedTriggers());

    // A block of three sources, then a single record, then the end marker.
    const QByteArray block = Bytes({0x80, 0x81, 0x00, 0x00, 0x00, 0, 0, 0x01, 0x00, 0x03, 0xC0, 0x81, 0x80});
    ASSERT_TRUE(list.Parse(block + single + Bytes({0xFF, 0xFF, 0x12})));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0).Form(), T720RMTMapping::Block);
    EXPECT_EQ(list.Get(0).Sources(), Bytes({0xC0, 0x81, 0x80}));
    EXPECT_EQ(list.Get(0).SourceRegister(0), 0);
    EXPECT_EQ(list.Get(0).FindTriggerByRegister(1), 1);
    EXPECT_EQ(list.Get(0).FindTriggerByRegister(2), -1);

    EXPECT_TRUE(list.Parse(Bytes({0xFF, 0xFF})));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Parse(QByteArray()));
    // Too short, a count that does not fit, a block without sources.
    EXPECT_FALSE(list.Parse(single.left(8) + Bytes({0xFF})));
    EXPECT_FALSE(list.Parse(Bytes({0x80, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x01, 0x00, 0x05, 0x01, 0xFF, 0xFF})));
    EXPECT_FALSE(list.Parse(Bytes({0x80, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x01, 0x00, 0x00, 0xFF, 0xFF})));
    // 64 trigger bytes in a row.
    QByteArray triggers;
    for (int i = 0; i < 70; ++i)
        triggers.append(char(0x80 + i));
    EXPECT_FALSE(list.Parse(triggers));
}

TEST(TableConversions720RMT, MilliampsAndPercent)
{
    EXPECT_EQ(MilliampsToRaw(4), 16384);
    EXPECT_EQ(MilliampsToRaw(20), 49152);
    EXPECT_EQ(MilliampsToRaw(30), 65535);
    EXPECT_EQ(MilliampsToRaw(-10), 0);
    EXPECT_EQ(MilliampsToRaw(4.1), 16589);
    EXPECT_DOUBLE_EQ(RawToMilliamps(0), -4.0);
    EXPECT_NEAR(RawToMilliamps(16384), 4.0, 1e-3);
    EXPECT_NEAR(RawToMilliamps(49152), 20.0, 1e-3);
    EXPECT_EQ(PercentToRaw(100), 32767);
    EXPECT_EQ(PercentToRaw(0), 0);
    EXPECT_EQ(PercentToRaw(-100), 0x8001);
    EXPECT_DOUBLE_EQ(RawToPercent(qint16(0x8001)), -100.0);
    EXPECT_NEAR(RawToPercent(qint16(0x8000)), -100.003, 1e-3);
    const quint16 source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    quint16 target[10] = {};
    CopyTenWords(source, target);
    EXPECT_EQ(target[9], 10);
}

} // namespace
