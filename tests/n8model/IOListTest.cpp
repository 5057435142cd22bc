// The I/O list of an N8 unit: its fixed points, register descriptions,
// register usage and free registers, and its configuration group "IO".
#include "n8model/io/IOsN8.h"

#include "N8TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// Writes the list below a fresh N8Config root. The const_cast is needed because
// WriteToConfiguration is not const. With deep set to false the tables are written without their
// rows.
QByteArray WriteIOGroup(const TIOsN8& list, bool deep)
{
    TXMLBase document;
    const TXMLNode root = document.SetDocumentElement("group");
    TXMLBase::SetAttribute(root, "name", true, "N8Config");
    TXMLNode own;
    const_cast<TIOsN8&>(list).WriteToConfiguration(&document, root, deep, N8V257, own);
    // Must be set before saving, as the golden file is compared byte for byte.
    document.SetAutoIndent();
    return document.SaveToBytes();
}

TEST(IOList, ThirtyEightFixedPoints)
{
    TIOsN8 list(nullptr);
    ASSERT_EQ(list.GetCount(), TIOsN8::PointCount);
    // The class counts add up to 42 for 38 points: a point that belongs to more than one of these
    // classes is counted under each.
    EXPECT_EQ(list.GetItemsOfClass<TIOAin>().size(), 16);
    EXPECT_EQ(list.GetItemsOfClass<TIOPin>().size(), 4);
    EXPECT_EQ(list.GetItemsOfClass<TIOAot>().size(), 2);
    EXPECT_EQ(list.GetItemsOfClass<TIODin>().size(), 8);
    EXPECT_EQ(list.GetItemsOfClass<TIODot>().size(), 8);
    EXPECT_EQ(list.GetItemsOfClass<TIOPot>().size(), 4);
    EXPECT_EQ(list.Point(0)->GetName(), "Ain1");
    EXPECT_EQ(list.Point(6)->GetName(), "VBatt1");
    EXPECT_EQ(list.Point(37)->GetName(), "Pot4");
    // The four points of this kind take two registers each, so the fourth starts at 46001 + 3 * 2
    // = 46007.
    EXPECT_EQ(list.Point(37)->GetAddress(), 46007);
    // The caption is written without a space, unlike the name that the register descriptions give
    // for the same point.
    EXPECT_EQ(list.Point(10)->GetCaption(), "AI3(0-5V)");
}

TEST(IOList, TheWrittenGroupMatchesTheGoldenFile)
{
    TIOsN8 list(nullptr);
    ExpectGolden(WriteIOGroup(list, true), "n8model/IOGroup.xml");
    // Without items the five tables stay, empty.
    const QByteArray shallow = WriteIOGroup(list, false);
    EXPECT_EQ(shallow.count("<table "), 5);
    EXPECT_EQ(shallow.count("<tr"), 0);
}

TEST(IOList, ATableIsReadOnlyWithOneRowPerPoint)
{
    TIOsN8 written(nullptr);
    for (int n = 1; n <= 8; ++n)
        written.FindByAddress(n)->SetUserName("Valve " + QString::number(n));
    written.FindByAddress(30001)->SetUserName("Level");
    TXMLBase document;
    document.LoadFromBytes(WriteIOGroup(written, true));
    // One analogue input row short: that table is left alone.
    TXMLNode analogue = FindPath(document.DocumentElement(), {"group=IO", "table=AIn"});
    // The node refers into the document, so removing the row here changes what is read below.
    analogue.remove_child(analogue.last_child());

    TIOsN8 read(nullptr);
    read.ReadConfiguration(&document, document.DocumentElement(), true, N8V257);
    EXPECT_EQ(read.FindByAddress(8)->GetDisplayName(), "Valve 8");
    // The whole table is passed over: even the first row, which is present and says "Level", is
    // not applied. The other tables are still read.
    EXPECT_EQ(read.FindByAddress(30001)->GetDisplayName(), "AI1 (0-20mA)");
    // Every name read from a file is a user name (the file carries them all).
    EXPECT_EQ(read.FindByAddress(10001)->GetUserName(), "DI1");
}

TEST(IOList, NamesAndUsageInTheDescriptions)
{
    TIOsN8 list(nullptr);
    list.FindByAddress(30002)->SetUserName("Flow");
    EXPECT_EQ(list.GetRegisterName(30002), "Flow");
    EXPECT_EQ(list.GetDefaultRegisterName(30002), "AI2 (0-20mA)");
    // A counter takes two registers and its LO part is the even one, so counter n is at 36000 +
    // 2n: 36002 for the first, 36016 for the eighth.
    EXPECT_EQ(list.GetRegisterName(36002), "PinCount1 LO");
    EXPECT_EQ(list.GetRegisterName(36016), "PinCount8 LO");
    EXPECT_EQ(list.GetRegisterName(38002), "AI1 (0-20mA) Float");
    EXPECT_EQ(list.GetRegisterName(48003), "AO2 Float");

    // The two kinds of use are counted separately and GetRegisterCount adds them up. 40002 is
    // covered by both calls and gets 2, its neighbours get 1.
    list.MarkRegistersUsedBy(40001, 3);
    list.MarkRegistersUsedAs(40002, 1);
    EXPECT_EQ(list.GetRegisterCount(40001), 1);
    EXPECT_EQ(list.GetRegisterCount(40002), 2);
    EXPECT_EQ(list.GetRegisterCount(40003), 1);
    EXPECT_FALSE(list.IsRegisterFree(40002));
    list.UnmarkRegistersUsedBy(40001, 3);
    // Free although its count is still 1: only use of the first kind occupies a register.
    EXPECT_TRUE(list.IsRegisterFree(40002));
    EXPECT_EQ(list.GetRegisterCount(40002), 1);

    // A release without its mark cannot take another kind's use away.
    list.UnmarkRegistersUsedBy(40002, 1);
    EXPECT_EQ(list.GetRegisterCount(40002), 1);

    // Starts as false, so the check also fails when register 30002 is absent from the list.
    bool sawFlow = false;
    for (const TIORegisterDescription& d : list.GetRegisterDescriptionsOfKind(TIOTypeBroad::tIOB_AnalogueIn, false))
        if (d.Register == 30002)
            sawFlow = d.Name == "Flow";
    EXPECT_TRUE(sawFlow);
    const TIORegisterDescription d = list.GetRegisterDescription(40002);
    EXPECT_EQ(d.Name, "AO2");
    EXPECT_EQ(d.UsageCount, 1);
    EXPECT_EQ(list.GetRegisterDescription(40002).IOType, 6);
}

TEST(IOList, RegistersOutsideTheDescriptionsComeFromTheMap)
{
    TIOsN8 list(nullptr);
    // This address has no description of its own. Its type follows from the address area, and the
    // name stays empty.
    TIORegisterDescription d = list.GetRegisterDescription(40100);
    EXPECT_EQ(d.IOType, 6);
    EXPECT_TRUE(d.Name.isEmpty());
    d = list.GetRegisterDescription(46010);
    EXPECT_EQ(d.RegistersPerValue, 2);
    EXPECT_EQ(d.UpperWord, 1u);
    // An address in no area at all gives the type for none and image 0 instead of an exception.
    d = list.GetRegisterDescription(20000);
    EXPECT_EQ(d.IOType, IOTypeNone);
    EXPECT_TRUE(d.Name.isEmpty());
    EXPECT_EQ(list.GetRegisterImageIndex(20000), 0);
    EXPECT_EQ(list.GetRegisterImageIndex(1), 2);

    TIOAddressRestrictionRange range;
    EXPECT_TRUE(list.FindAddressRange(38040, range));
    EXPECT_EQ(range.DataType, ioDataFloat);
    EXPECT_FALSE(list.FindAddressRange(3001, range));
    EXPECT_EQ(list.GetAddressRanges(IORegisterListFull).size(), 8);
    EXPECT_EQ(list.GetAddressRanges(IORegisterListSecond).size(), 6);
}

TEST(IOList, FreeRegistersAreOnlyOutputs)
{
    TIOsN8 list(nullptr);
    // The search starts among the inputs and moves up to the first output area.
    EXPECT_EQ(list.FindFreeRegister(0, 30001), 40001);
    // Fills the whole first output area, 1 to 3000. Each following step fills the next one, 40001
    // to 42500 and 46001 to 46040, and the search moves on to the area behind it.
    list.MarkRegistersUsedBy(1, 3000);
    EXPECT_EQ(list.FindFreeRegister(0, 1), 40001);
    list.MarkRegistersUsedBy(40001, 2500);
    EXPECT_EQ(list.FindFreeRegister(0, 1), 46001);
    list.MarkRegistersUsedBy(46001, 40);
    EXPECT_EQ(list.FindFreeRegister(0, 1), 48001);
    // The second record has no floating-point area.
    EXPECT_EQ(list.FindFreeRegister(1, 1), -1);
    // The first argument selects the register record. With 7 the floating-point area is searched
    // as with 0, unlike with 1.
    EXPECT_EQ(list.FindFreeRegister(7, 48010), 48010);
    // Looks only within the given limits, where every register is marked by now, and so returns -1
    // rather than going on to 48001.
    EXPECT_EQ(list.FindFreeAddress(40001, 42500), -1);
}

} // namespace
