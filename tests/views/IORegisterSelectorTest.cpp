// The register selector combo, the register cells and the "I/O Selector"
// dialog over an N8 unit: the checks of a chosen block against the unit's
// ranges, typing and accepting, the even-count stepping of the count edit,
// the dialog's pages, statuses, messages and address edit, and the dialog
// opened through the unit model.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "common/ScriptedModal.h"
#include "common/TestSupport.h"
#include "foundation/text/StringDef.h"
#include "legacy/io/InputOutput.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/core/IOAddressRestrictions.h"
#include "n8model/io/IOList.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/FrameDrawGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

// Builds an address range whose First and Last both belong to it. EvenStart and Direction have no
// parameter and keep their defaults, so a test that needs one of them sets it afterwards.
TIOAddressRestrictionRange Range(int first, int last, quint8 type, bool oddStart, bool evenCount,
                                 const QString& name = QString())
{
    TIOAddressRestrictionRange range;
    range.First = first;
    range.Last = last;
    range.DataType = type;
    range.OddStart = oddStart;
    range.EvenCount = evenCount;
    range.Name = name;
    return range;
}

// Builds a register entry without setting an Owner; a test that wants a legacy point behind the
// register assigns it afterwards.
TIORegisterDescription Description(int reg, const QString& name)
{
    TIORegisterDescription description;
    description.Register = reg;
    description.Name = name;
    description.IOType = 3;
    return description;
}

// ---- The selector combo ------------------------------------------------------------------------

TEST(IOSelectorCombo, ValidateChecksTheBlockAgainstTheRanges)
{
    struct TCase
    {
        const char* Name;
        TIOAddressRestrictionRangeArray Ranges;
        int Address;
        int Count;
        bool Valid;
        QString Error;
    };
    const TIOAddressRestrictionRange word = Range(30001, 30010, ioDataWord, false, false);
    const TIOAddressRestrictionRange pairs = Range(36001, 36040, ioData32Bit, true, true);
    const TIOAddressRestrictionRange evenStart = Range(100, 110, ioDataWord, false, false);
    // The helper cannot set the even-start rule, so the flag goes onto a copy. Address 101 lies
    // inside 100..110 and fails for its odd start alone.
    TIOAddressRestrictionRange evenStartRange = evenStart;
    evenStartRange.EvenStart = true;
    // A block ends at address + count - 1. Address 30009 with count 2 ends on 30010 and just fits;
    // address 9 with count 3 reaches 11 and fails, although the next range begins there, because a
    // block may not span two ranges. Breaking both the start and the count rule gives both
    // messages, one per line. Running past the end is reported alone: count 3 in 36001..36002 is
    // odd as well, but only the end is named.
    const TCase cases[] = {
        {"a pair at an odd start", {word, pairs}, 36001, 2, true, QString()},
        {"an even start", {word, pairs}, 36002, 2, false, QStringLiteral("Odd Start Address Required")},
        {"an odd count", {word, pairs}, 36001, 3, false, QStringLiteral("Even Count Required")},
        {"both rules",
         {word, pairs},
         36002,
         3,
         false,
         QStringLiteral("Odd Start Address Required\nEven Count Required")},
        {"past the range's end",
         {Range(36001, 36002, ioData32Bit, true, true)},
         36001,
         3,
         false,
         QStringLiteral("Past end of block")},
        {"into the next range",
         {Range(1, 10, ioDataBit, false, false), Range(11, 20, ioDataBit, false, false)},
         9,
         3,
         false,
         QStringLiteral("Past end of block")},
        {"outside every range", {word, pairs}, 29000, 1, false, QStringLiteral("Invalid selection")},
        {"no ranges", {}, 30001, 1, false, QStringLiteral("Invalid selection")},
        {"an unreadable entry", {word}, -1, 1, false, QStringLiteral("Invalid selection")},
        {"an even-start rule", {evenStartRange}, 101, 1, false, QStringLiteral("Even Start Address Required")},
        {"a word block", {word, pairs}, 30009, 2, true, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new selector for each row, so no address or error text carries over. The error text is
        // read after Validate, which judges the ranges, count and address set before it.
        TComboBox_IOSelector selector;
        selector.SetRanges(c.Ranges);
        selector.SetCount(c.Count);
        selector.SetAddress(c.Address);
        EXPECT_EQ(selector.Validate(), c.Valid);
        EXPECT_EQ(selector.GetErrorText(), c.Error);
    }
}

TEST(IOSelectorCombo, TheCountEditStepsOverOddCountsInAnEvenCountRange)
{
    TComboBox_IOSelector selector;
    QSpinBox count;
    count.setRange(1, 5000);
    // The two objects are linked both ways: the selector can correct the edit through this
    // pointer, and the connection below reports each change of the edit back through SetCount.
    selector.CountEdit = &count;
    QObject::connect(&count, &QSpinBox::valueChanged, &selector, [&](int value) { selector.SetCount(value); });
    selector.SetRanges({Range(30001, 30010, ioDataWord, false, false), Range(36001, 36040, ioData32Bit, true, true)});
    selector.SetAddress(36001);
    // Evening 1 downwards, as 3 becomes 2 at the end of this test, would give 0, which is below
    // the edit's range.
    EXPECT_EQ(count.value(), 1) << "the edit keeps its minimum of 1";

    count.setValue(2);
    // Each row is a step direction and the count expected after it. An odd count is passed over in
    // the direction of travel: up from 2 goes by 3 to 4, down from 4 goes by 3 to 2. Down from 2
    // has no smaller even count within the range and ends at 2 again.
    const int steps[][2] = {{+1, 4}, {-1, 2}, {-1, 2}, {+1, 4}, {+1, 6}};
    for (const auto& step : steps) {
        if (step[0] > 0)
            count.stepUp();
        else
            count.stepDown();
        EXPECT_EQ(count.value(), step[1]);
        EXPECT_EQ(selector.GetCount(), step[1]);
    }

    // While the user types into the count edit, an odd count is taken.
    selector.CountTyping = true;
    count.setValue(5);
    EXPECT_EQ(selector.GetCount(), 5);
    selector.CountTyping = false;

    // A word range takes any count; choosing a pair range evens the edit.
    selector.SetAddress(30001);
    count.setValue(3);
    EXPECT_EQ(selector.GetCount(), 3);
    // The change of address alone triggers the correction, without a step in the edit: the 3 left
    // from the word range is rounded down to 2.
    selector.SetAddress(36003);
    EXPECT_EQ(count.value(), 2);
}

TEST(IOSelectorCombo, TypedTextIsAcceptedAfterThePauseOrOnEnter)
{
    QWidget host;
    // The host is the parent and deletes the selector, so the plain new needs no matching delete.
    auto* selector = new TComboBox_IOSelector(&host);
    selector->SetRanges({Range(30001, 30020, ioDataWord, false, false)});
    selector->SetDescriptions(
        {Description(30001, QStringLiteral("AIN1")), Description(30010, QStringLiteral("AIN10"))});
    // A shorter pause keeps the test quick; the wait at the end is measured against these 50 ms.
    selector->AcceptTimer->setInterval(50);
    int accepted = 0;
    selector->OnAccepted = [&] { ++accepted; };
    host.show();

    QTest::keyClicks(selector, QStringLiteral("30010"));
    EXPECT_TRUE(selector->Typing);
    EXPECT_EQ(accepted, 0) << "nothing is accepted while typing";
    // The wait lets the event loop run until the timer has fired, for at most 3 seconds. It is an
    // ASSERT because the acceptance counts further down build on this first one.
    ASSERT_TRUE(WaitUntil([&] { return accepted == 1; }, 3000));
    EXPECT_FALSE(selector->Typing);
    EXPECT_EQ(selector->GetAddress(), 30010);
    // 30010 is the second description, hence index 1.
    EXPECT_EQ(selector->currentIndex(), 1) << "a listed register selects its item";
    EXPECT_TRUE(selector->Validate());

    // A number that is not listed stays as typed text.
    selector->lineEdit()->clear();
    QTest::keyClicks(selector, QStringLiteral("30015"));
    QTest::keyClick(selector, Qt::Key_Return);
    // Enter accepts at once, so the count rises without any waiting.
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(selector->GetAddress(), 30015);
    EXPECT_EQ(selector->currentIndex(), -1);
    EXPECT_EQ(selector->currentText(), QStringLiteral("30015"));

    selector->lineEdit()->clear();
    QTest::keyClicks(selector, QStringLiteral("abc"));
    QTest::keyClick(selector, Qt::Key_Return);
    // Text that is no number is accepted too: OnAccepted reports that an entry was finished, not
    // that it is valid. The address becomes -1 and Validate then rejects it.
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(selector->GetAddress(), -1);
    EXPECT_TRUE(selector->IsNone());
    EXPECT_FALSE(selector->Validate());
    EXPECT_EQ(selector->GetErrorText(), QStringLiteral("Invalid selection"));
    // 120 ms is more than twice the timer's interval, so a timer still running would have raised
    // the count to 4 by now.
    QTest::qWait(120);
    EXPECT_EQ(accepted, 3) << "Enter stopped the pause timer";
}

TEST(IOSelectorCombo, NewDescriptionsKeepTheChosenRegister)
{
    TComboBox_IOSelector selector;
    selector.SetRanges({Range(30001, 30020, ioDataWord, false, false)});
    selector.SetDescriptions({Description(30001, QStringLiteral("AIN1")), Description(30002, QStringLiteral("AIN2"))});
    selector.SetAddress(30002);
    ASSERT_EQ(selector.currentText(), QStringLiteral("AIN2"));
    // Register 30002 moves from the second place to the first and gets a new name. The choice
    // follows the register number, not the index or the old text.
    selector.SetDescriptions({Description(30002, QStringLiteral("Level")), Description(30003, QStringLiteral("AIN3"))});
    EXPECT_EQ(selector.GetAddress(), 30002);
    EXPECT_EQ(selector.currentText(), QStringLiteral("Level"));
    // Now no item carries 30002, so the number itself is shown in place of a name.
    selector.SetDescriptions({Description(30003, QStringLiteral("AIN3"))});
    EXPECT_EQ(selector.GetAddress(), 30002) << "an unlisted register stays chosen as a number";
    EXPECT_EQ(selector.currentText(), QStringLiteral("30002"));
}

// A legacy point of a unit's I/O list, named by its type and number.
class TLegacyPoint : public TInputOutput
{
public:
    TLegacyPoint(TIOType type, int number) : TInputOutput(nullptr, type, number) {}
};

TEST(IODropDown, TextSelectsTheRegisterItNames)
{
    // The descriptions below keep plain pointers to these points. Declared before the drop-down,
    // they are destroyed after it.
    TLegacyPoint output(TIOType::DOT, 3);
    TLegacyPoint input(TIOType::DIN, 1);
    TComboBoxIODropDown dropDown;
    TIORegisterDescription named = Description(7, QStringLiteral("Valve"));
    named.Owner = &output;
    TIORegisterDescription namedInput = Description(9, QStringLiteral("Float switch"));
    namedInput.Owner = &input;
    // The order fixes the indexes used in the table: 0 for register 5, 1 for 12, 2 for 7 and 3 for
    // 9.
    FillIODropDown(dropDown, {Description(5, QStringLiteral("DOT5")), Description(12, QStringLiteral("DOT12")), named,
                              namedInput});
    ASSERT_EQ(output.GetIOName(), QStringLiteral("DOT3"));
    // Text with a leading # is looked up by register number; other text is compared, with case, to
    // the I/O name of the item's owner. So "DOT3" finds the item labelled Valve, "dot3" finds
    // nothing, and "DOT12" finds nothing because that item has no owner. Text that matches no item
    // clears the selection.
    const struct
    {
        const char* Text;
        int Index;
    } cases[] = {
        {"#12", 1},  {"#5", 0},   {"#99", -1},  {"#x", -1}, {"D", -1}, {"DOT12", -1} /* an item's text is no name */,
        {"DOT3", 2}, {"DIN1", 3}, {"dot3", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        dropDown.setCurrentIndex(0);
        SelectIODropDownByText(dropDown, QString::fromLatin1(c.Text));
        EXPECT_EQ(dropDown.currentIndex(), c.Index);
    }
    SelectIODropDownByText(dropDown, QStringLiteral("#12"));
    EXPECT_EQ(IODropDownText(dropDown), QStringLiteral("#12"));
    EXPECT_EQ(GetIODropDownAddress(dropDown), 12);
    // A register with an owner can still be found by its number, but is written back by name: "#7"
    // goes in and "DOT3" comes out.
    SelectIODropDownByText(dropDown, QStringLiteral("#7"));
    EXPECT_EQ(IODropDownText(dropDown), QStringLiteral("DOT3")) << "a legacy point is named by its name";
    // Register 40 is not listed, so no item is selected and the text is empty, yet the address is
    // remembered and returned.
    SetIODropDownAddress(dropDown, 40);
    EXPECT_EQ(dropDown.currentIndex(), -1);
    EXPECT_EQ(GetIODropDownAddress(dropDown), 40);
    EXPECT_EQ(IODropDownText(dropDown), QString());
    // Refilling keeps the register.
    SetIODropDownAddress(dropDown, 5);
    // Register 5 moves from index 0 to index 1 and is now called Pump. The selection is restored
    // by register, so the text shows the new name.
    FillIODropDown(dropDown, {Description(7, QStringLiteral("DOT7")), Description(5, QStringLiteral("Pump"))});
    EXPECT_EQ(dropDown.currentText(), QStringLiteral("Pump"));
}

// ---- Over an N8 unit ----------------------------------------------------------------------------

class IORegisterSelector : public TN8ProjectTest
{
protected:
    // The view classes are registered before the project is set up. The assertions stop a test
    // before its body if the unit or its register list is unavailable, so the bodies use both
    // pointers unchecked.
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
        IOs = dynamic_cast<TIOs*>(Unit->GetN8IORegisters());
        ASSERT_NE(IOs, nullptr);
    }
    // Undoes SetUp in reverse order: the project goes first, while the view services still exist,
    // and the services follow.
    void TearDown() override
    {
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    TUnitN8* Unit = nullptr;
    TIOs* IOs = nullptr;

private:
    // Optional, so that SetUp and TearDown decide when the scope begins and ends; a plain member
    // would span the fixture's whole lifetime.
    std::optional<TServiceScope> FViews;
};

TEST_F(IORegisterSelector, RegisterCellsNameTheUnitsRegisters)
{
    TSensitivityBlocks* blocks = Unit->GetSensitivityBlocks();
    blocks->EnsureDefaultBlocks();
    ASSERT_GT(blocks->GetCount(), 0);
    TObjectBasic* block = blocks->GetItem(0);
    // The expected name is read from the unit instead of being written out. The check that it is
    // not empty keeps the comparisons below from passing on two empty texts.
    const QString name = Unit->GetIORegisterDescription(30001).Name;
    ASSERT_FALSE(name.isEmpty());
    // The cell finds the same name through a block of the unit as through the unit itself. Address
    // 0 reads as disabled only where that is asked for; elsewhere it is an unknown register, shown
    // as "#0" with an error. Without a unit the number is shown with no error, as there is nothing
    // to judge it by.
    const struct
    {
        const char* Case;
        TObjectBasic* Object;
        int Address;
        bool ShowDisabled;
        QString Text;
        bool Error;
    } cases[] = {
        {"0 where disabled is shown", block, 0, true, AppStrings().Disabled, false},
        {"0 elsewhere", block, 0, false, QStringLiteral("#0"), true},
        {"a known register", block, 30001, true, name, false},
        {"the unit itself", Unit, 30001, false, name, false},
        {"a register the unit does not know", block, 65000, false, QStringLiteral("#65000"), true},
        {"no unit", nullptr, 30001, false, QStringLiteral("#30001"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const TIORegisterCell cell = IORegisterCell(c.Object, c.Address, c.ShowDisabled);
        EXPECT_EQ(cell.Text, c.Text);
        EXPECT_EQ(cell.Error, c.Error);
    }
}

TEST_F(IORegisterSelector, APageJudgesItsSelectionByStatusAndFlags)
{
    // Register 30003 is written by a mapping.
    IOs->MarkRegistersUsedAs(30003, 1);
    const QString none = QStringLiteral("Please select a register.");
    const QString pastEnd = QStringLiteral("There are not enough free registers starting at this address location");
    const QString inUse = QStringLiteral("One or more selected registers are already in use.");
    // The status describes the block, while the flags only decide whether use counts against it:
    // 30002 with count 2 covers the used 30003 and reports ioSelInUse in each of its rows, even
    // where the selection is valid. Being the current block lifts the objection only if the start
    // matches, so 30002 passes and 30001 does not. No flag excuses a block past the end: 30003
    // with count 9 reaches 30011, carries both status bits and shows the message about the end.
    const struct
    {
        const char* Case;
        int Address;
        int Count;
        bool AllowUsed;
        bool IgnoreUsed;
        int Current;
        int Status;
        bool Valid;
        QString Message;
    } cases[] = {
        {"a free block", 30005, 2, false, false, -1, 0, true, QString()},
        {"in use", 30002, 2, false, false, -1, ioSelInUse, false, inUse},
        {"in use, allowed", 30002, 2, true, false, -1, ioSelInUse, true, QString()},
        {"in use, ignored", 30002, 2, false, true, -1, ioSelInUse, true, QString()},
        {"in use, the current block", 30002, 2, false, false, 30002, ioSelInUse, true, QString()},
        {"in use, another current block", 30002, 2, false, false, 30001, ioSelInUse, false, inUse},
        {"past the end", 30009, 3, true, true, -1, ioSelPastEnd, false, pastEnd},
        {"past the end and in use", 30003, 9, true, false, -1, ioSelPastEnd | ioSelInUse, false, pastEnd},
        {"outside the range", 29000, 1, true, true, -1, ioSelNone, false, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Each case gets its own window and page, so no selection or flag is left from the case
        // before; the window, as parent, deletes the page.
        THostWindow host;
        auto* page = new TFrame_ViewUnitIOSelector(&host, Unit);
        host.Layout->addWidget(page);
        // The flags are set before an address is selected, so they are in place when the selection
        // is judged.
        page->AllowUsed = c.AllowUsed;
        page->SetIgnoreUsed(c.IgnoreUsed);
        page->CurrentAddress = c.Current;
        page->SetRange(30001, 30010);
        ASSERT_EQ(page->Frame_DrawGrid->DrawGrid->model()->rowCount(), 10);
        page->SelectAddressWithCount(c.Address, c.Count);
        EXPECT_EQ(page->Selection()->Status, c.Status);
        EXPECT_EQ(page->IsSelectionValid(), c.Valid);
        // A hidden label counts as no message, whatever text it may still hold.
        EXPECT_EQ(page->Label_ErrorMsg->isHidden() ? QString() : page->Label_ErrorMsg->text(), c.Message);
    }
}

TEST_F(IORegisterSelector, ABlockRunningPastTheEndMarksTheRowsItHas)
{
    THostWindow host;
    auto* page = new TFrame_ViewUnitIOSelector(&host, Unit);
    host.Layout->addWidget(page);
    page->SetRange(30001, 30010);
    // The block would cover 30009 to 30011, but the range ends at 30010, so only two of its three
    // registers have a row.
    page->SelectAddressWithCount(30009, 3);
    TGridViewUnitIOSelection* selection = page->Selection();
    // Row i stands for register First + i, which turns the marked rows back into addresses.
    QList<int> marked;
    for (int i = 0; i < selection->ItemCount(); ++i)
        if (selection->IsSelected(i))
            marked.append(selection->First + i);
    EXPECT_EQ(marked, QList<int>({30009, 30010}));
    // The start address stays readable although the block itself is not valid.
    EXPECT_EQ(page->SelectedAddress(), 30009);
    EXPECT_EQ(page->Label_ErrorMsg->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // A click on a row selects the block from there; the heading is no row.
    TDrawGrid* grid = page->Frame_DrawGrid->DrawGrid;
    // Making a cell current stands in for the click. Rows count from 0, so row 2 is 30001 + 2 =
    // 30003. The status returns to 0, which shows that the earlier past-end state does not linger.
    grid->setCurrentIndex(grid->model()->index(2, 1));
    EXPECT_EQ(page->SelectedAddress(), 30003);
    EXPECT_EQ(selection->Status, 0);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 2)).toString(), QStringLiteral("30003"));
}

// The dialog as the unit model shows it for two ranges.
class IOSelectorDialog : public IORegisterSelector
{
protected:
    // Two ranges of twelve registers each; their names become the tab texts of the dialog's pages.
    TIOAddressRestrictionRangeArray Ranges() const
    {
        return {Range(30001, 30012, ioDataWord, false, false, QStringLiteral("Analogue Inputs")),
                Range(40001, 40012, ioDataWord, false, false, QStringLiteral("Analogue Outputs"))};
    }
};

TEST_F(IOSelectorDialog, TypingAnAddressSelectsItOnItsPageAndApplyAnswersIt)
{
    // The dialog opens at 40003 with count 2, which covers 40003 and 40004, so the first selection
    // already includes a used register.
    IOs->MarkRegistersUsedAs(40004, 1);
    TScriptedModal modal;
    // Registers what to do with the dialog before it is opened. The call to SelectRegisterInRanges
    // further down blocks while the dialog is up; these steps run during that time and must end
    // with a button click so that it can return.
    modal.Expect<TForm_ViewUnitIOSelector>([](TForm_ViewUnitIOSelector& form) {
        TFrame_ViewUnitIOSelectors* pages = form.Selectors;
        ASSERT_EQ(pages->PageCount(), 2);
        EXPECT_EQ(pages->PageControl->tabText(1), QStringLiteral("Analogue Outputs"));
        EXPECT_EQ(pages->PageControl->currentIndex(), 1) << "the current register's page";
        EXPECT_EQ(form.Edit_Address->text(), QStringLiteral("40003"));
        EXPECT_TRUE(form.BitBtn_OK->isEnabled()) << "registers in use are allowed";

        form.Edit_Address->setFocus();
        // Setting the text is enough: the dialog finds the range holding 30005 and switches to its
        // page without Enter.
        form.Edit_Address->setText(QStringLiteral("30005"));
        EXPECT_EQ(pages->PageControl->currentIndex(), 0);
        EXPECT_EQ(form.SelectedAddress(), 30005);
        EXPECT_TRUE(form.BitBtn_OK->isEnabled());

        form.Edit_Address->setText(QStringLiteral("30x"));
        EXPECT_EQ(form.Edit_Address->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(form.SelectedAddress(), 30005) << "an unreadable text changes nothing";

        // A block past the end disables Apply; switching the tab re-evaluates.
        form.Edit_Address->setText(QStringLiteral("30012"));
        EXPECT_FALSE(form.BitBtn_OK->isEnabled());
        pages->PageControl->setCurrentIndex(1);
        // The second page no longer holds the 40003 it opened with, so after the switch there is
        // no selected address and Apply stays off.
        EXPECT_EQ(form.SelectedAddress(), -1);
        EXPECT_FALSE(form.BitBtn_OK->isEnabled());
        TDrawGrid* grid = pages->Page(1)->Frame_DrawGrid->DrawGrid;
        // The focus leaves the address edit before a row is chosen, as it does when a user turns
        // from typing to the grid.
        form.BitBtn_OK->setFocus();
        // Row 6 of the range starting at 40001 is 40007; with count 2 the block ends at 40008,
        // inside the range and clear of the used 40004.
        grid->setCurrentIndex(grid->model()->index(6, 1));
        EXPECT_EQ(form.SelectedAddress(), 40007);
        EXPECT_EQ(form.Edit_Address->text(), QStringLiteral("40007")) << "the edit follows a click";
        EXPECT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
    });
    // The result comes back through this variable. It starts at -1, so the 40007 checked below
    // must have been written by the dialog's OK.
    int reg = -1;
    EXPECT_EQ(Unit->SelectRegisterInRanges(nullptr, 40003, Ranges(), reg, 2), mrOk);
    EXPECT_EQ(reg, 40007);
}

TEST_F(IOSelectorDialog, CancelLeavesTheRegisterAndAnAddressOutsideClearsEveryPage)
{
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitIOSelector>([](TForm_ViewUnitIOSelector& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("I/O Selector"));
        EXPECT_EQ(form.SelectedAddress(), -1);
        EXPECT_FALSE(form.BitBtn_OK->isEnabled());
        const QLabel* message = form.Selectors->CurrentPage()->Label_ErrorMsg;
        EXPECT_EQ(message->text(), QStringLiteral("Please select a register."));
        // The prompt to choose a register is blue, unlike the red used for a block that runs past
        // the end.
        EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        form.BitBtn_Cancel->click();
    });
    // 17 is an arbitrary start value that lies in neither range, so finding it unchanged shows
    // that Cancel writes nothing. 50000 lies outside both ranges too, which is why the dialog
    // opens without a selection.
    int reg = 17;
    EXPECT_EQ(Unit->SelectRegisterInRanges(nullptr, 50000, Ranges(), reg, 1), mrCancel);
    EXPECT_EQ(reg, 17);
}

TEST_F(IOSelectorDialog, SelectIOShowsTheUnitsRangesOfTheKind)
{
    TScriptedModal modal;
    // Filled while the dialog is open and compared after SelectIO has returned, since the form is
    // only at hand inside the callback.
    QStringList tabs;
    modal.Expect<TForm_ViewUnitIOSelector>([&tabs](TForm_ViewUnitIOSelector& form) {
        for (int i = 0; i < form.Selectors->PageCount(); ++i)
            tabs.append(form.Selectors->PageControl->tabText(i));
        EXPECT_EQ(form.SelectedAddress(), 1);
        form.BitBtn_OK->click();
    });
    int reg = -1;
    // Register 1 is passed as the current one, so the dialog opens with a valid selection and OK
    // can be clicked straight away.
    EXPECT_EQ(Unit->SelectIO(nullptr, 1, ioDirectionOutput, BitDataTypes(), IORegisterListFull, reg, 1), mrOk);
    EXPECT_EQ(reg, 1);
    // Guards against a hollow pass: with no tabs and no expected ranges the comparison below would
    // succeed without checking anything.
    EXPECT_FALSE(tabs.isEmpty());
    // The expected ranges are filtered from the unit's own list by data type and direction, so the
    // test follows the unit and not a fixed set of names. Their order must match the order of the
    // tabs.
    TIOAddressRestrictionRangeArray expected;
    for (const TIOAddressRestrictionRange& range : IOs->GetAddressRanges(IORegisterListFull))
        if (range.DataType == ioDataBit && DirectionMatches(range.Direction, ioDirectionOutput))
            expected.append(range);
    // The sizes have to agree before the loop, because it indexes both lists with the same i and
    // at() does not allow an index past the end.
    ASSERT_EQ(tabs.size(), expected.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(tabs.at(i), expected.at(i).Name);
}

} // namespace
