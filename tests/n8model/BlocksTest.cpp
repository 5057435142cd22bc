// Sensitivity blocks and fail-safe blocks: overlaps, defaults, their tables
// in the unit configuration file and their project elements.
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"

#include "N8TestSupport.h"
#include "common/ScriptedPrompt.h"
#include "foundation/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// RegisterBlocksOverlap takes two blocks as first register and count. 30001 with 12 covers 30001
// to 30012, so a block at 30013 is clear of it and one at 30012 is not. The answer does not depend
// on which block comes first, and an empty block overlaps nothing, even at a register inside the
// other one.
TEST(RegisterBlocks, Overlaps)
{
    const struct
    {
        qint32 B, N, A, C;
        bool Overlap;
    } cases[] = {
        {30001, 12, 30013, 1, false}, {30001, 12, 30012, 1, true}, {1, 8, 9, 8, false}, {1, 8, 8, 8, true},
        {9, 8, 1, 8, false},          {8, 8, 1, 8, true},          {5, 0, 5, 3, false}, {5, 3, 5, 0, false},
        {5, 1, 5, 1, true},           {10, 5, 1, 100, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegisterBlocksOverlap(c.B, c.N, c.A, c.C), c.Overlap)
            << c.B << "/" << c.N << " " << c.A << "/" << c.C;
}

// Replaces whatever the document held with an N8Config root and one empty group of the given name,
// and returns the same object. No Sensitivity table is in it, which is what makes a list fall back
// to its defaults.
TXMLBase& ConfigDocument(TXMLBase& document, const char* protocolGroup)
{
    document.LoadFromBytes(QByteArray("<group name=\"N8Config\"><group name=\"") + protocolGroup + "\"/></group>");
    return document;
}

TEST(SensitivityBlocks, DefaultsOnlyWhenTheReadLeavesTheListEmpty)
{
    TXMLBase document;
    ConfigDocument(document, "KAVROProtocol");
    TSensitivityBlocks blocks;
    // The description names the group below the root in which the list looks for its table. It has
    // to match the group in the document, otherwise the second half of this test could not find
    // its rows.
    blocks.AddXMLConfigParentNodeDesc("group", "name", "KAVROProtocol");
    TXMLNode own;
    blocks.LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    // The empty group yields no row, so both blocks are defaults: 30001 to 30012 and 38001 to
    // 38024.
    ASSERT_EQ(blocks.GetCount(), 2);
    EXPECT_EQ(blocks.Block(0)->GetRegLocal(), 30001);
    EXPECT_EQ(blocks.Block(0)->GetCount(), 12);
    EXPECT_EQ(blocks.Block(0)->GetSensitivity(), 1000);
    EXPECT_EQ(blocks.Block(1)->GetRegLocal(), 38001);
    EXPECT_EQ(blocks.Block(1)->GetCount(), 24);
    EXPECT_EQ(blocks.Block(1)->GetSensitivity(), 0.5);

    // Each row needs three cells, in the order first register, count and sensitivity. The first
    // row has them, the second stops after two.
    document.LoadFromBytes(R"(<group name="N8Config"><group name="KAVROProtocol"><table name="Sensitivity">
        <tr><val>40001</val><val>2</val><val>5</val></tr><tr><val>1</val><val>2</val></tr></table></group></group>)");
    TSensitivityBlocks read;
    read.AddXMLConfigParentNodeDesc("group", "name", "KAVROProtocol");
    read.LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    // One row that could be read is enough to keep the defaults out: the count is 1, neither 3 nor
    // 2.
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.Block(0)->GetRegLocal(), 40001);
    // The short row was left out, with one warning.
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtWarning), 1);
    EXPECT_EQ(TestPrompt().Records().back().Text, SkippedRowsMessage("Sensitivity", 1));
}

TEST(SensitivityBlocks, OverlapsAreRefusedWithTheBlockNumber)
{
    TSensitivityBlocks blocks;
    blocks.AddDefaultBlocks();
    // Kept across the refused AddBlock below, since the same block is moved afterwards.
    TSensitivityBlock* second = blocks.Block(1);
    try {
        // 38010 lies within the second default block, 38001 to 38024. The message counts blocks
        // from 1, so Block(1) is reported as number 2.
        blocks.AddBlock(38010, 1, 1);
        FAIL();
    } catch (const ESensOverlap& e) {
        EXPECT_EQ(e.Message(), "This Sensitivity block overlaps with block number 2");
    }
    // The refused block must not stay behind in the list.
    EXPECT_EQ(blocks.GetCount(), 2);
    // A block keeps its own range; moving onto the first refuses.
    second->Assign(nullptr, 38001, 24, 2.5);
    EXPECT_EQ(second->GetSensitivity(), 2.5);
    // 30012 is the last register of the first block (30001 + 12 - 1), so a single register there
    // already collides.
    EXPECT_THROW(second->Assign(nullptr, 30012, 1, 1), ESensOverlap);
    // A refused Assign leaves the block with the range it had before.
    EXPECT_EQ(second->GetRegLocal(), 38001);
    // Defaults on top of overlapping blocks refuse as well.
    EXPECT_THROW(blocks.AddDefaultBlocks(), ESensOverlap);

    // A block outside any list is never compared.
    TSensitivityBlock loose;
    // The range equals the first default block and still raises nothing. Without a list the
    // register also stays at 0, although 30001 was passed.
    loose.Assign(nullptr, 30001, 12, 3);
    EXPECT_EQ(loose.GetRegLocal(), 0);
}

TEST(SensitivityBlocks, WrittenTableAndTheLimitOfFifty)
{
    TXMLBase document;
    ConfigDocument(document, "KAVROMesh");
    TSensitivityBlocks blocks;
    blocks.AddXMLConfigParentNodeDesc("group", "name", "KAVROMesh");
    TXMLNode table;
    // An empty list still writes its table element with all attributes, only without rows.
    blocks.WriteToConfiguration(&document, document.DocumentElement(), true, N8V257, table);
    EXPECT_EQ(RawXML(table), QString("<table name=\"Sensitivity\" lock=\"replace\" ncols=\"3\" maxrows=\"50\"/>"));
    blocks.AddBlock(40001, 2, 5.5);
    // The negative register is accepted here and appears in the written row as 0.
    blocks.AddBlock(-3, 1, 1);
    blocks.WriteToConfiguration(&document, document.DocumentElement(), true, N8V257, table);
    const TXMLNodeArray rows = TXMLBase::FindChildElements(table, "tr", true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(CellTexts(rows[0]), (QStringList{"40001", "2", "5.5"}));
    EXPECT_EQ(CellTexts(rows[1]), (QStringList{"0", "1", "1"}));

    // Fills the list up to the limit with single registers counted up from 1. They have to stay
    // clear of each other and of the blocks at 40001 and 0, or AddBlock would refuse them before
    // the limit is reached.
    for (int i = 0; blocks.GetCount() < TSensitivityBlocks::MaxBlocks; ++i)
        blocks.AddBlock(1 + i, 1, 1);
    try {
        // Neither a parent nor an edit function is given: the limit has to be checked before the
        // form would be needed.
        blocks.AddWithEditForm(nullptr, {});
        FAIL();
    } catch (const ESensBLimit& e) {
        EXPECT_EQ(e.Message(), "No more than '50' Sensitivity Blocks maybe created");
    }
}

TEST(SensitivityBlocks, ProjectElementsFallBackToTheDefaults)
{
    TN8CountingDocument document;
    const TXMLNode element = TXMLBase::AddElement(document.DocumentElement(), "SensitivityBlocks");
    TSensitivityBlocks blocks;
    // From here on, added blocks are also written below this element.
    blocks.BindDatabaseNode(&document, element);
    TRecordingView view;
    blocks.AddObserver(&view);
    // The view is passed as the sender of its own change and is not told about it. Only the second
    // add, which has no sender, reaches it, hence one notification for two blocks.
    blocks.AddBlockWithNode(&view, 30001, 4, 250);
    blocks.AddBlockWithNode(nullptr, 40001, 2, 7);
    EXPECT_EQ(view.CountOf(omItemAdded), 1);
    // Each add saves the document once.
    EXPECT_EQ(document.Saves, 2);
    EXPECT_EQ(RawXML(element), "<SensitivityBlocks><tr><FirstRegister>30001</FirstRegister><Count>4</Count>"
                               "<Sensitivity>250</Sensitivity></tr><tr><FirstRegister>40001</FirstRegister>"
                               "<Count>2</Count><Sensitivity>7</Sensitivity></tr></SensitivityBlocks>");
    // One value out of range and one that is no number, both in the first block. On loading, each
    // falls back to 0 by itself; the block stays in the list and the second one is read as usual.
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(element.first_child(), "Sensitivity", true), "100001");
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(element.first_child(), "Count", true), "many");
    TSensitivityBlocks loaded;
    loaded.BindDatabaseNode(&document, element);
    loaded.LoadFromDatabase(true);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.Block(0)->GetSensitivity(), 0);
    EXPECT_EQ(loaded.Block(0)->GetCount(), 0);
    EXPECT_EQ(loaded.Block(1)->GetRegLocal(), 40001);
}

TEST(UpdateFailures, TableRowsAndSkippedRows)
{
    TXMLBase document;
    document.LoadFromBytes("<group name=\"N8Config\"/>");
    TUpdateFailures failures;
    failures.AddFailure(nullptr, 1, 8, 30, 0, 1, true, false);
    // The arguments and the written cells differ in order. Here -5.5 is the state on failure and
    // 2.25 the initial state; the row holds address, count, time-out, initialise flag, initial
    // state, invalidate flag and failure state, so -5.5 ends up last.
    failures.AddFailure(nullptr, 40001, 2, 600, -5.5, 2.25, false, true);
    TXMLNode group;
    failures.WriteToConfiguration(&document, document.DocumentElement(), true, N8V257, group);
    const TXMLNode table = FindPath(group, {"table=ConfigTable"});
    EXPECT_EQ(TXMLBase::FindAttribute(table, "ncols", true).value(), std::string("7"));
    EXPECT_EQ(TXMLBase::FindAttribute(table, "maxrows", true).value(), std::string("50"));
    const TXMLNodeArray rows = TXMLBase::FindChildElements(table, "tr", true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(CellTexts(rows[0]), (QStringList{"1", "8", "30", "0", "1", "1", "0"}));
    EXPECT_EQ(CellTexts(rows[1]), (QStringList{"40001", "2", "600", "1", "2.25", "0", "-5.5"}));

    // A row of six cells is left out instead of becoming a block of zeros.
    TXMLNode shortRow = TXMLBase::AddElement(table, "tr");
    // One cell short of the seven that a row needs.
    for (int i = 0; i < 6; ++i)
        TXMLBase::SetNodeText(TXMLBase::AddElement(shortRow, "val"), "1");
    TUpdateFailures read;
    TXMLNode own;
    read.LoadConfiguration(&document, document.DocumentElement(), own, true, N8V257);
    // The two complete rows are read and the third is skipped, with a single warning for it.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.Failure(1)->GetStateFail(), -5.5);
    EXPECT_TRUE(read.Failure(1)->GetInitialiseAtStartup());
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtWarning), 1);
}

TEST(UpdateFailures, OverlapsBitBlocksAndProjectDefaults)
{
    TUpdateFailures failures;
    failures.AddFailure(nullptr, 1, 8, 600, 0, 0, false, false);
    // The first block covers 1 to 8, so one that starts at 9 just touches it and is allowed.
    EXPECT_NO_THROW(failures.AddFailure(nullptr, 9, 8, 600, 0, 0, false, false));
    try {
        // 8 to 15 collides with both blocks, at 8 with the first and from 9 on with the second.
        // The message names the first one found.
        failures.AddFailure(nullptr, 8, 8, 600, 0, 0, false, false);
        FAIL();
    } catch (const EUFOverlap& e) {
        EXPECT_EQ(e.Message(), "This Update Failure block overlaps with block number 1");
    }
    EXPECT_EQ(failures.GetCount(), 2);
    // A block may be given its own range again. The time-out changes from 600 to 10 here, which
    // matters for the check after loading.
    failures.Failure(0)->Assign(1, 8, 10, 0, 0, false, false);

    const struct
    {
        qint32 Address;
        bool Bit;
    } cases[] = {{1, true}, {10001, true}, {40001, false}, {10000, false}};
    for (const auto& c : cases) {
        TUpdateFailure block;
        block.Assign(c.Address, 1, 1, 0, 0, false, false);
        EXPECT_EQ(block.IsBitBlock(), c.Bit) << c.Address;
    }

    TN8CountingDocument document;
    const TXMLNode element = TXMLBase::AddElement(document.DocumentElement(), "UpdateFailures");
    failures.BindDatabaseNode(&document, element);
    // The blocks were added before an element was bound, so this call has to write both of them.
    failures.SaveToDatabase(true);
    TXMLNode first = TXMLBase::FindChildElement(element, "tr", true);
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(first, "InvalidateOnFail", true)), "0");
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(first, "TimeOut", true), "200000");
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(first, "StateFail", true), "-20000");
    TUpdateFailures loaded;
    loaded.BindDatabaseNode(&document, element);
    loaded.LoadFromDatabase(true);
    ASSERT_EQ(loaded.GetCount(), 2);
    // The saved time-out was 10, so 600 can only be the default that replaces the value out of
    // range. The failure state falls back to 0 in the same way.
    EXPECT_EQ(loaded.Failure(0)->GetTimeOut(), 600);
    EXPECT_EQ(loaded.Failure(0)->GetStateFail(), 0);
    EXPECT_EQ(loaded.Failure(1)->GetAddress(), 9);
}

} // namespace
