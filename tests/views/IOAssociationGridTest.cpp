// The I/O association grid over N8 units: the block's register count limit,
// the range checks with their colours and hints, the upper-word start, the
// random rows, the placeholders and the popup without a destination, the
// in-place editors and the register selector, and a block whose first
// register the unit does not describe kept through the mapping model, a
// save and a reopen.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"
#include "app/ColumnTexts.h"

#include "common/ScriptedModal.h"
#include "n8model/io/IOList.h"
#include "n8model/io/IOPoints.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/n8/registers/UnitIOSelectorForm.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tarvix::test;

namespace {

// Grid columns.
constexpr int LocalName = 1;
constexpr int LocalNumber = 2;
// Columns 0 and 3 hold images, hence the gap before the remote side.
constexpr int RemoteName = 4;
constexpr int RemoteNumber = 5;

// The tests below expect blue on a cell that still asks for a choice, red on a wrong start or
// random register, and light red on a later block row that runs out of the start's range.
const QColor Blue(Qt::blue);
const QColor Red(Qt::red);
const QColor LightRed(255, 160, 160);

// Local comes first in each pair. The order is kept, so a comparison with RegisterPairs() checks
// the order of the pairs as well as their values.
TIORegs Pairs(std::initializer_list<std::pair<int, int>> pairs)
{
    TIORegs result;
    for (const auto& [local, remote] : pairs)
        result.append({local, remote});
    return result;
}

// Puts two N8 units into a project and the grid frame into a host window. The tests drive the view
// items directly or through widget events and read the result from the grid model and from the
// association.
class IOAssociationGrid : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The scope with the view classes is opened before the project is set up and reset after
        // the project is torn down, so the registrations cover the project's whole life.
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Local = AddN8(12);
        Remote = AddN8(20);
        // A failure here ends SetUp with Grid still null. TearDown runs all the same, and its
        // delete does nothing on a null pointer.
        ASSERT_TRUE(Local && Remote);
        Grid = new TFrame_ViewIOAssociation(&Host);
        Host.Layout->addWidget(Grid);
        Host.resize(700, 300);
    }
    void TearDown() override
    {
        // Host owns the frame as its Qt parent but is a fixture member and dies only after
        // TearDown. Deleting the frame here keeps it from outliving the units it shows.
        delete Grid;
        Grid = nullptr;
        TN8ProjectTest::TearDown();
        FViews.reset();
    }

    // The index is made anew on each call, so the helpers below stay right after rows were added,
    // removed or folded.
    QModelIndex Cell(int row, int column) const { return Grid->GridModel()->index(row, column); }
    QString Text(int row, int column) const { return Cell(row, column).data().toString(); }
    QString Hint(int row, int column) const { return Cell(row, column).data(Qt::ToolTipRole).toString(); }
    // Returns an invalid QColor when the model gives no foreground, which equals none of the
    // colours the tests name.
    QColor Colour(int row, int column) const
    {
        const QVariant brush = Cell(row, column).data(Qt::ForegroundRole);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    }
    // A block of the kind from the local to the remote unit, shown.
    TIOAssociationBlockView* ShowBlock(TIOAssociationBlock& block, int kind = 3, bool withRemote = true)
    {
        // Units and kind are set before the frame sees the block, so the first display already
        // knows both sides. The frame gets a pointer to the caller's block, not a copy.
        block.SetLocalUnit(Local);
        block.SetRemoteUnit(withRemote ? Remote : nullptr);
        block.SetMappingKind(kind);
        Grid->ShowAssociation(&block);
        return Grid->BlockItem();
    }

    THostWindow Host;
    TFrame_ViewIOAssociation* Grid = nullptr;
    TUnitN8* Local = nullptr;
    TUnitN8* Remote = nullptr;

private:
    // Optional, so that the scope begins in SetUp and ends in TearDown instead of living as long
    // as the fixture.
    std::optional<TServiceScope> FViews;
};

TEST_F(IOAssociationGrid, ABlockTakesUpTo1024BitsOr64Words)
{
    // Rows counts grid rows, that is values and not registers. A start of -1 means that no start
    // is chosen.
    struct TCase
    {
        const char* Name;
        int Local;
        int Remote;
        int Rows;
        bool Allowed;
    };
    // The word limit applies to registers: 20 rows from 36001 take 40 registers and pass, 33 rows
    // take 66 and exceed 64. Without a start the 64-word limit does not apply yet, so 1024 rows
    // pass.
    const TCase cases[] = {
        {"1024 digital inputs", 10001, 1, 1024, true},
        {"64 words", 30001, 40001, 64, true},
        {"65 words", 30001, 40001, 65, false},
        {"no start yet", -1, -1, 1024, true},
        {"20 values of two registers", 36001, 46001, 20, true},
        {"33 values of two registers", 36001, 46001, 33, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOAssociationBlock block;
        TIOAssociationBlockView* item = ShowBlock(block);
        ASSERT_NE(item, nullptr);
        // With -1 the editors are not called at all, which leaves the block as it is before a user
        // has chosen anything.
        if (c.Local > 0) {
            item->SetLocalFromEditor(0, c.Local);
            item->SetRemoteFromEditor(0, c.Remote);
        }
        Grid->SetRowCount(c.Rows);
        EXPECT_EQ(Grid->IsRegisterCountAllowed(), c.Allowed) << block.GetCount();
        // The case without a start is left out here: its count is allowed, but that alone says
        // nothing about the association being valid.
        if (c.Local > 0 && c.Allowed) {
            EXPECT_TRUE(Grid->IsAssociationValid());
            EXPECT_EQ(Grid->GridModel()->rowCount(), c.Rows);
        }
        // Detaches the block before it goes out of scope at the end of the pass.
        Grid->ShowAssociation(nullptr);
    }
}

TEST_F(IOAssociationGrid, ABlockRowOutsideTheFirstRegistersRangeIsLightRedWithItsError)
{
    TIOAssociationBlock block;
    TIOAssociationBlockView* item = ShowBlock(block);
    // 12500 is the last digital input of the N8.
    item->SetLocalFromEditor(0, 12500);
    item->SetRemoteFromEditor(0, 1);
    // The second row follows from the start: 12500 + 1 = 12501, one past the last digital input.
    Grid->SetRowCount(2);
    ASSERT_EQ(Grid->GridModel()->rowCount(), 2);
    EXPECT_EQ(Text(1, LocalNumber), "12501");
    EXPECT_FALSE(Grid->IsAssociationValid());
    EXPECT_TRUE(block.IsValid()) << "the association alone knows no ranges";
    EXPECT_EQ(Colour(1, LocalNumber), LightRed);
    // Hints are compared whole, with the prefix and its three spaces, so a new wording in the view
    // needs the same change here.
    EXPECT_EQ(Hint(1, LocalNumber), "Error:   This address may not be included in this mapping");
    EXPECT_EQ(Colour(1, RemoteNumber), QColor(Qt::gray)) << "a derived row without error is grey";
    EXPECT_EQ(Hint(1, RemoteNumber), "");
    EXPECT_EQ(Hint(0, LocalNumber), "");

    // A start that no range holds.
    item->SetLocalFromEditor(0, 50000);
    EXPECT_FALSE(Grid->IsAssociationValid());
    EXPECT_EQ(Hint(0, LocalNumber), "Error:   Invalid addresss");
    EXPECT_EQ(Colour(0, LocalNumber), Red);
    EXPECT_EQ(Hint(1, LocalNumber), "Error:   Invalid start addresss");
    EXPECT_EQ(Hint(0, LocalName), "Error:   Invalid addresss") << "every cell of the side";

    // A good start clears the error in the same item, without showing the block again.
    item->SetLocalFromEditor(0, 10001);
    EXPECT_TRUE(Grid->IsAssociationValid());
}

TEST_F(IOAssociationGrid, AnUpperWordStartMovesDownByTheBlocksRules)
{
    // Start and Count are what the block must hold after Chosen was entered with Rows rows already
    // set.
    struct TCase
    {
        const char* Name;
        int Rows;
        int Chosen;
        int Start;
        int Count;
    };
    // Two rows chosen at 36002 move down to 36001 and take 2 x 2 = 4 registers. One row at 36002
    // stays there as a single register, while one row at 38002 moves to 38001 and takes both.
    // Three rows from 36003 take 6 registers, three from 30002 take 3.
    const TCase cases[] = {
        {"a 32-bit upper word in a block of two", 2, 36002, 36001, 4},
        {"a 32-bit upper word alone", 1, 36002, 36002, 1},
        {"a floating-point upper word alone", 1, 38002, 38001, 2},
        {"a lower word", 3, 36003, 36003, 6},
        {"a word", 3, 30002, 30002, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOAssociationBlock block;
        TIOAssociationBlockView* item = ShowBlock(block);
        item->SetRemoteFromEditor(0, 40001);
        // The row count goes in before the local start, because the rule depends on it: 36002
        // moves down with two rows and stays with one.
        Grid->SetRowCount(c.Rows);
        item->SetLocalFromEditor(0, c.Chosen);
        EXPECT_EQ(block.GetLocalStart(), c.Start);
        EXPECT_EQ(block.GetCount(), c.Count);
        Grid->ShowAssociation(nullptr);
    }

    // Values of two registers step by two; an upper-word remote start of a
    // two-register value moves down to its lower word.
    TIOAssociationBlock block;
    TIOAssociationBlockView* item = ShowBlock(block);
    item->SetLocalFromEditor(0, 38001);
    item->SetRemoteFromEditor(0, 48002);
    Grid->SetRowCount(3);
    EXPECT_EQ(block.GetRemoteStart(), 48001);
    EXPECT_EQ(block.GetCount(), 6);
    // The third row lies two values past the start: 38001 + 2 x 2 = 38005, and likewise 48005 on
    // the remote side.
    EXPECT_EQ(Text(2, LocalNumber), "38005");
    EXPECT_EQ(Text(2, RemoteNumber), "48005");
}

TEST_F(IOAssociationGrid, WithoutADestinationTheRemoteCellsAskForOneAndTheNameColumnHasNoPopup)
{
    TIOAssociationBlock block;
    ShowBlock(block, 3, false);
    EXPECT_EQ(Text(0, RemoteNumber), "Please Select ...");
    EXPECT_EQ(Colour(0, RemoteNumber), Blue);
    EXPECT_EQ(Text(0, LocalNumber), "...");
    EXPECT_EQ(Colour(0, LocalNumber), Blue);
    EXPECT_EQ(Text(0, LocalName), "Please Select ...");
    EXPECT_EQ(Text(0, RemoteName), "") << "no destination to choose from";
    // Register names come from the destination, so the popup is refused only on the name cell; the
    // number cell still accepts it.
    EXPECT_FALSE(Grid->PopupAppliesTo(Cell(0, RemoteName)));
    EXPECT_TRUE(Grid->PopupAppliesTo(Cell(0, RemoteNumber)));

    // The window has to be on screen, since the clicks go to a cell's real rectangle and the
    // menu's visibility is asked.
    Host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
    const QRect nameCell = Grid->DrawGrid->visualRect(Cell(0, RemoteName));
    QTest::mouseClick(Grid->DrawGrid->viewport(), Qt::RightButton, {}, nameCell.center());
    EXPECT_FALSE(Grid->PopupMenu_DrawGrid->isVisible());

    Grid->SetRemoteUnit(Remote);
    EXPECT_EQ(block.GetRemoteUnit(), Remote);
    EXPECT_EQ(Text(0, RemoteNumber), "...");
    EXPECT_EQ(Text(0, RemoteName), "Please Select ...");
    QTest::mouseClick(Grid->DrawGrid->viewport(), Qt::RightButton, {}, nameCell.center());
    EXPECT_TRUE(Grid->PopupMenu_DrawGrid->isVisible());
    // A block has one start and its other rows follow from it, so there is no row to add or
    // delete, only the start to edit.
    EXPECT_FALSE(Grid->Popup_Add->isVisible());
    EXPECT_FALSE(Grid->Popup_Delete->isVisible());
    EXPECT_TRUE(Grid->Popup_Edit->isVisible());
    Grid->PopupMenu_DrawGrid->close();

    // The remote side is checked once there is a destination.
    Grid->SetRemoteUnit(nullptr);
    // The wrong start 50000 goes in while there is no destination. The empty hint therefore shows
    // that the remote check is off, and the same values fail as soon as Remote is back.
    block.SetLocalStart(10001);
    block.SetRemoteStart(50000);
    block.SetCount(2);
    EXPECT_EQ(Hint(0, RemoteNumber), "");
    Grid->SetRemoteUnit(Remote);
    EXPECT_EQ(Hint(0, RemoteNumber), "Error:   Invalid addresss");
    EXPECT_EQ(Hint(1, RemoteNumber), "Error:   Invalid start addresss");
    EXPECT_FALSE(Grid->IsAssociationValid());
}

TEST_F(IOAssociationGrid, TheSingleItemShowsItsReference)
{
    // A single association keeps its local side as a register number and its remote side as a text
    // reference such as "#40001". A local value of 0 counts as not chosen.
    TIOAssociationSingle single;
    single.SetLocalUnit(Local);
    single.SetLocalRegisterValue(0);
    Grid->ShowAssociation(&single);
    ASSERT_NE(Grid->SingleItem(), nullptr);
    ASSERT_EQ(Grid->GridModel()->rowCount(), 1);
    EXPECT_EQ(Text(0, LocalNumber), "...");
    EXPECT_EQ(Colour(0, LocalNumber), Blue);
    EXPECT_EQ(Text(0, LocalName), "Please Select ...");
    EXPECT_EQ(Text(0, RemoteNumber), "...");
    EXPECT_EQ(Text(0, RemoteName), "") << "no destination";
    EXPECT_FALSE(Grid->IsAssociationValid());

    // The expected name is read from the unit's own description, so the test does not depend on
    // the wording of the register list.
    const struct
    {
        const char* Name;
        QString Reference;
        QString Number;
        QString RemoteName;
        bool Red;
    } cases[] = {
        {"a register the destination describes", QStringLiteral("#40001"), QStringLiteral("40001"),
         Remote->GetIORegisterDescription(40001).Name, false},
        {"a register it does not", QStringLiteral("#70000"), QStringLiteral("70000"), QString(), true},
    };
    Grid->SetRemoteUnit(Remote);
    single.SetLocalRegisterValue(30001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        single.SetRemoteReference(c.Reference);
        EXPECT_EQ(Text(0, LocalNumber), "30001");
        EXPECT_EQ(Text(0, RemoteNumber), c.Number);
        EXPECT_EQ(Text(0, RemoteName), c.RemoteName);
        // The bare Red is the colour constant, c.Red the flag of the case.
        EXPECT_EQ(Colour(0, RemoteNumber) == Red, c.Red);
        // A remote register that the destination does not describe is only coloured; unlike a
        // block's bad start, it does not make the association invalid.
        EXPECT_TRUE(Grid->IsAssociationValid());
    }

    // Without a 240-C capable destination the remote number is a spin editor
    // of 0..255 that makes a reference.
    TUnit* radio = Add(QStringLiteral("RADIO"), 30);
    ASSERT_NE(radio, nullptr);
    Grid->SetRemoteUnit(radio);
    single.SetRemoteReference(QStringLiteral("#7"));
    Host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
    Grid->DrawGrid->setCurrentIndex(Cell(0, RemoteNumber));
    Grid->DrawGrid->edit(Cell(0, RemoteNumber));
    auto* spin = Grid->DrawGrid->findChild<TSpinEditTemp*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 255);
    EXPECT_EQ(spin->value(), 7);
    // The value is written back as soon as it changes, without closing the editor: 12 becomes
    // "#12".
    spin->setValue(12);
    EXPECT_EQ(single.GetRemoteReference(), "#12");
    EXPECT_TRUE(Grid->PopupAppliesTo(Cell(0, LocalName)));
    EXPECT_FALSE(Grid->Popup_Add->isVisible());
}

TEST_F(IOAssociationGrid, TheLocalUnitGivenLaterDescribesTheRows)
{
    TIOAssociationRandom random;
    // The pairs are given while the association has no unit, so 38001 and 38002 stay separate rows
    // at first.
    random.SetRegisterPairs(Pairs({{38001, 48001}, {38002, 48002}, {30001, 40001}}));
    Grid->ShowAssociation(&random);
    EXPECT_EQ(Grid->GridModel()->rowCount(), 3) << "without a unit no value is known to take two registers";
    EXPECT_EQ(Text(0, LocalName), "");
    Grid->SetLocalUnit(Local);
    EXPECT_EQ(random.GetLocalUnit(), Local);
    // The unit tells that 38001 takes two registers, so its two pairs fold into row 0 and 30001
    // moves up from row 2 to row 1.
    ASSERT_EQ(Grid->GridModel()->rowCount(), 2);
    EXPECT_EQ(Text(0, LocalName), Local->GetIORegisterDescription(38001).Name);
    EXPECT_EQ(Text(1, LocalNumber), "30001");
}

// Points with names as long as a name may be: the name columns widen for
// them beyond their 170 pixels, the image columns keep their width.
TEST_F(IOAssociationGrid, TheNameColumnsShowLongNamesWholeAndTheImageColumnsKeepTheirWidth)
{
    // The names are changed in the units' own I/O points, which is where the grid's name columns
    // get their texts.
    Local->GetIOs()->FindByAddress(30001)->GetNameField()->SetValue(QStringLiteral("North Reservoir Level Sensor 1"));
    Remote->GetIOs()->FindByAddress(40001)->GetNameField()->SetValue(QStringLiteral("MAIN WATERWORKS VALVE POSITION"));
    Host.show();
    TIOAssociationBlock block;
    TIOAssociationBlockView* item = ShowBlock(block);
    ASSERT_NE(item, nullptr);
    item->SetLocalFromEditor(0, 30001);
    item->SetRemoteFromEditor(0, 40001);
    Grid->SetRowCount(2);
    ASSERT_EQ(Text(0, LocalName), QStringLiteral("North Reservoir Level Sensor 1"));
    ASSERT_EQ(Text(0, RemoteName), QStringLiteral("MAIN WATERWORKS VALVE POSITION"));
    ExpectColumnTextsWhole(*Grid->DrawGrid, {LocalName, LocalNumber, RemoteName, RemoteNumber});
    const QHeaderView& header = *Grid->DrawGrid->horizontalHeader();
    // (No column is narrower than the header's least width.)
    const int image = std::max(24, header.minimumSectionSize());
    EXPECT_EQ(header.sectionSize(0), image);
    EXPECT_EQ(header.sectionSize(3), image);
    EXPECT_GE(header.sectionSize(LocalNumber), 80);
}

TEST_F(IOAssociationGrid, ThePopupAppliesByItemRowAndColumn)
{
    TIOAssociationBlock block;
    TIOAssociationBlockView* item = ShowBlock(block);
    item->SetLocalFromEditor(0, 10001);
    item->SetRemoteFromEditor(0, 1);
    // Three rows, so that row 1 exists as a derived row for the table below.
    Grid->SetRowCount(3);
    TIOAssociationRandom random;
    random.SetLocalUnit(Local);
    random.SetRemoteUnit(Remote);
    random.SetRegisterPairs(Pairs({{10001, 1}, {10002, 2}}));
    // Only the first row of a block can be edited, and not on its image. In a random association
    // each row is a pair of its own, so the menu applies even on an image, but without Edit.
    const struct
    {
        const char* Name;
        TIOAssociationBase* Association;
        int Row;
        int Column;
        bool Applies;
        bool Edit;
    } cases[] = {
        {"block, first row, a name", &block, 0, LocalName, true, true},
        {"block, first row, an image", &block, 0, 0, false, false},
        {"block, a derived row", &block, 1, LocalNumber, false, false},
        {"random, a derived row", &random, 1, RemoteNumber, true, true},
        {"random, an image", &random, 0, 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->ShowAssociation(c.Association);
        // PopupAppliesTo also sets which menu actions are visible for the cell. The checks below
        // read that state without opening the menu, so they have to come after this call.
        EXPECT_EQ(Grid->PopupAppliesTo(Cell(c.Row, c.Column)), c.Applies);
        if (c.Applies) {
            EXPECT_EQ(Grid->Popup_Edit->isVisible(), c.Edit);
            EXPECT_EQ(Grid->Popup_Add->isVisible(), c.Association == &random);
        }
    }
}

TEST_F(IOAssociationGrid, RandomRowsCheckTheirRegistersAndFoldTwoRegisterValues)
{
    TIOAssociationRandom random;
    random.SetLocalUnit(Local);
    random.SetRemoteUnit(Remote);
    // Three kinds of pair: a local register not yet chosen, a two-register value given without its
    // upper pair, and a local register outside every range.
    random.SetRegisterPairs(Pairs({{0, 40001}, {38001, 48001}, {50000, 40002}}));
    Grid->ShowAssociation(&random);
    TIOAssociationRandomView* item = Grid->RandomItem();
    ASSERT_NE(item, nullptr);
    // The floating-point value got its upper pair and shows as one row.
    EXPECT_EQ(random.RegisterPairs(), Pairs({{0, 40001}, {38001, 48001}, {38002, 48002}, {50000, 40002}}));
    ASSERT_EQ(Grid->GridModel()->rowCount(), 3);
    EXPECT_EQ(item->RegistersPerRow(1), 2);

    // Local register 0 is not checked and asks for a register.
    EXPECT_EQ(Text(0, LocalNumber), "...");
    EXPECT_EQ(Colour(0, LocalNumber), Blue);
    EXPECT_EQ(Hint(0, LocalNumber), "");
    EXPECT_EQ(Text(0, RemoteNumber), "40001");
    // A register outside every range.
    EXPECT_EQ(Hint(2, LocalNumber), "Error:   Invalid address");
    EXPECT_EQ(Colour(2, LocalNumber), Red);
    EXPECT_FALSE(Grid->IsAssociationValid());

    // The editors take a grid row, not a pair index. Row 1 covers two pairs, so row 2 is the
    // fourth pair, at index 3.
    item->SetLocalFromEditor(2, 30001);
    item->SetLocalFromEditor(0, 10001);
    EXPECT_TRUE(Grid->IsAssociationValid());
    EXPECT_EQ(random.RegisterPairs(), Pairs({{10001, 40001}, {38001, 48001}, {38002, 48002}, {30001, 40002}}));

    // Insert adds a row, Delete removes the current one, Apply drops the
    // empty pairs.
    Host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
    Grid->DrawGrid->setFocus();
    // This row stays current after Insert: the new pair {-1, -1} goes to the end, and Delete then
    // removes {10001, 40001} from row 0.
    Grid->DrawGrid->setCurrentIndex(Cell(0, LocalNumber));
    QTest::keyClick(Grid->DrawGrid, Qt::Key_Insert);
    EXPECT_EQ(Grid->GridModel()->rowCount(), 4);
    EXPECT_EQ(random.GetCount(), 5);
    QTest::keyClick(Grid->DrawGrid, Qt::Key_Delete);
    EXPECT_EQ(Grid->GridModel()->rowCount(), 3);
    EXPECT_EQ(random.RegisterPairs(), Pairs({{38001, 48001}, {38002, 48002}, {30001, 40002}, {-1, -1}}));
    Grid->RemoveEmptyRows();
    // Three pairs remain but only two rows, as 38001 and 38002 share one.
    EXPECT_EQ(random.GetCount(), 3);
    EXPECT_EQ(Grid->GridModel()->rowCount(), 2);
}

TEST_F(IOAssociationGrid, EditorsWriteTheChosenRegistersBack)
{
    TIOAssociationBlock block;
    TIOAssociationBlockView* item = ShowBlock(block);
    // The remote start is set early because the spin editor further down must open with it.
    item->SetRemoteFromEditor(0, 40001);
    Host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));

    // The local number opens the unit's register selector.
    {
        // The script is registered before the edit that opens the modal form, and its scope lasts
        // until the chosen register has arrived in the block.
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitIOSelector>([](TForm_ViewUnitIOSelector& form) {
            form.Edit_Address->setFocus();
            form.Edit_Address->setText(QStringLiteral("30005"));
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        Grid->DrawGrid->setCurrentIndex(Cell(0, LocalNumber));
        Grid->DrawGrid->edit(Cell(0, LocalNumber));
        // Waits for up to five seconds, as the selector need not have finished when edit()
        // returns.
        ASSERT_TRUE(WaitUntil([&] { return block.GetLocalStart() == 30005; }, 5000));
    }
    EXPECT_EQ(Text(0, LocalNumber), "30005");

    // The local name: a drop-down of the unit's registers.
    Grid->DrawGrid->setCurrentIndex(Cell(0, LocalName));
    Grid->DrawGrid->edit(Cell(0, LocalName));
    auto* dropDown = Grid->DrawGrid->findChild<TComboBoxIODropDown*>();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->maxVisibleItems(), 30);
    // The entry is looked up by the name the unit gives register 30002, so the list's order does
    // not matter.
    const int index = dropDown->findText(Local->GetIORegisterDescription(30002).Name);
    ASSERT_GE(index, 0);
    dropDown->setCurrentIndex(index);
    EXPECT_EQ(block.GetLocalStart(), 30002);
    // Closes the drop-down and lets pending events run before another cell is edited.
    QTest::keyClick(dropDown, Qt::Key_Escape);
    QCoreApplication::processEvents();

    // Without a 240-C capable destination the remote number is a spin
    // editor.
    TUnit* radio = Add(QStringLiteral("RADIO"), 30);
    ASSERT_NE(radio, nullptr);
    // The spin editor depends on this property of the destination, so the test stops if the unit
    // does not meet it.
    ASSERT_FALSE(radio->IsType240C());
    Grid->SetRemoteUnit(radio);
    Grid->DrawGrid->setCurrentIndex(Cell(0, RemoteNumber));
    Grid->DrawGrid->edit(Cell(0, RemoteNumber));
    auto* spin = Grid->DrawGrid->findChild<TSpinEditTemp*>();
    ASSERT_NE(spin, nullptr);
    // A block's remote number goes up to 65535, while the single reference above stops at 255.
    EXPECT_EQ(spin->maximum(), 65535);
    // The start entered for the N8 unit is kept when the destination changes.
    EXPECT_EQ(spin->value(), 40001);
    spin->setValue(40007);
    EXPECT_EQ(block.GetRemoteStart(), 40007);
}

TEST_F(IOAssociationGrid, AnUndescribedStartRegisterKeepsItsCountThroughTheMappingASaveAndAReopen)
{
    // A unit without a register list describes no register: registers per
    // value read 0 there.
    TUnit* plain = Add(QStringLiteral("RADIO"), 30);
    ASSERT_NE(plain, nullptr);
    // This 0 is what the test is about: rows times registers per value would give 4 x 0 = 0. An
    // undescribed register has to count as one, so that four rows stay four registers.
    ASSERT_EQ(plain->GetIORegisterDescription(100).RegistersPerValue, 0);
    // The IDs are taken now because the units are looked up afresh after Reopen; the old pointers
    // are not used from there on.
    const QString localID = Local->GetUnitID(), remoteID = Remote->GetUnitID(), plainID = plain->GetUnitID();

    TIOAssociationBlock block;
    block.SetLocalUnit(plain);
    block.SetRemoteUnit(Remote);
    block.SetMappingKind(3);
    Grid->ShowAssociation(&block);
    TIOAssociationBlockView* item = Grid->BlockItem();
    ASSERT_NE(item, nullptr);
    item->SetLocalFromEditor(0, 100);
    item->SetRemoteFromEditor(0, 40001);
    Grid->SetRowCount(4);
    // Without a description the rows step by one register from the start.
    const QStringList expected = {"100", "101", "102", "103"};
    QStringList shown;
    for (int row = 0; row < Grid->GridModel()->rowCount(); ++row)
        shown << Text(row, LocalNumber);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(block.GetCount(), 4);

    // Apply: the registers go to the mapping model; then save and reopen.
    Grid->RemoveEmptyRows();
    TMappingEditorValues values;
    // Destination and name are filled in by hand, the registers come from the block through
    // AssignToEditorValues.
    values.Destination = remoteID;
    values.Name = QStringLiteral("Block");
    block.AssignToEditorValues(values);
    ASSERT_NE(Local->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values), nullptr);
    Local->SaveToDatabase(true);
    // The frame lets go of the block and is deleted before Reopen, so it does not hold on to units
    // of the closed project. TearDown deletes the one created later.
    Grid->ShowAssociation(nullptr);
    delete Grid;
    Grid = nullptr;
    Reopen();

    auto* reopened = dynamic_cast<TUnitN8*>(Units->FindByID(localID));
    TUnit* reopenedPlain = Units->FindByID(plainID);
    ASSERT_TRUE(reopened && reopenedPlain);
    ASSERT_EQ(reopened->GetMappings()->GetBlockWrite()->GetCount(), 1);
    TMapping2* mapping = reopened->GetMappings()->GetBlockWrite()->Mapping(0);

    // Loaded again, the dialog shows the same four registers and keeps the
    // count.
    Grid = new TFrame_ViewIOAssociation(&Host);
    TIOAssociationBlock loaded;
    // Both units are set before the mapping is loaded, so the loading meets the undescribed
    // register just as the dialog would.
    loaded.SetLocalUnit(reopenedPlain);
    loaded.SetRemoteUnit(Units->FindByID(remoteID));
    loaded.LoadFromMapping(mapping);
    EXPECT_EQ(loaded.GetCount(), 4);
    Grid->ShowAssociation(&loaded);
    shown.clear();
    for (int row = 0; row < Grid->GridModel()->rowCount(); ++row)
        shown << Text(row, LocalNumber);
    EXPECT_EQ(shown, expected);
    // Writing the rows back is a second place where the count could turn into 0, so it is checked
    // again after the save.
    Grid->BlockItem()->SaveToAssociation();
    EXPECT_EQ(loaded.GetCount(), 4);
}

} // namespace
