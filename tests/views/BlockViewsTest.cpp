// The sensitivity block and fail-safe block views of an N8 unit: the table
// pages the unit's nodes open, their rows, and the two dialogs with their
// register, value and limit checks.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "common/ScriptedModal.h"
#include "foundation/text/FixedFormats.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/FrameDrawGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

class BlockViews : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The view classes are registered before the base fixture and the unit are set up, and
        // TearDown releases them last, so they are there for as long as the project is.
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
        Blocks = Unit->GetSensitivityBlocks();
        Failures = Unit->GetUpdateFailures();
        ASSERT_NE(Blocks, nullptr);
        ASSERT_NE(Failures, nullptr);
        // The unit's default blocks, stored as a read configuration leaves
        // them.
        if (Blocks->GetCount() == 0) {
            // Two known blocks are needed when the unit starts with none: the tests count on
            // exactly these, at 30001 with count 12 and at 38001 with count 24, as rows 1 and 2.
            Blocks->AddBlockWithNode(nullptr, 30001, 12, 1000);
            Blocks->AddBlockWithNode(nullptr, 38001, 24, 0.5);
        }
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window with its page goes while the lists it shows still
        // exist, then the project, then the view services.
        Host.reset();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // The list's page as the navigator makes it, shown.
    template <class TFrame> TFrame* ShowPage(TObjectListBase* list)
    {
        // Replacing the host destroys the previous window and its page. The frame returned belongs
        // to this window, so the pointer is good until the next ShowPage or TearDown. It is null
        // when the list makes a view of another type, which is why callers assert on it.
        Host = std::make_unique<THostWindow>();
        auto* frame = dynamic_cast<TFrame*>(list->CreateListView(Host.get()));
        if (!frame)
            return nullptr;
        frame->AttachToModel();
        Host->Layout->addWidget(frame);
        Host->resize(800, 400);
        Host->ShowActive();
        return frame;
    }
    // The texts of the table's rows, cells joined by "|".
    static QStringList Rows(const TFrame_ViewTableManager& frame)
    {
        // Reads the grid's model and not the painted cells, so rows scrolled out of view count as
        // well.
        QStringList rows;
        const QAbstractItemModel* model = frame.Frame_Table->DrawGrid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->data(model->index(r, c)).toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }
    static QStringList Headings(const TFrame_ViewTableManager& frame)
    {
        QStringList headings;
        const QAbstractItemModel* model = frame.Frame_Table->DrawGrid->model();
        for (int c = 0; c < model->columnCount(); ++c)
            headings.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return headings;
    }
    // Takes the expected text from the function that formats register cells, so the row checks
    // prove which register is shown but do not fix how its name is written.
    QString RegisterName(int reg) const { return IORegisterCell(Unit, reg, false).Text; }
    static void TypeRegister(TComboBox_IOSelector* selector, const QString& text)
    {
        // Cleared first, or the digits would be added to the address already shown when a block is
        // edited. Real key presses are sent so that the selector's own input handling runs, and
        // Return commits the address.
        selector->lineEdit()->clear();
        QTest::keyClicks(selector, text);
        QTest::keyClick(selector, Qt::Key_Return);
    }
    static void SelectRow(TFrame_ViewTableManager& frame, int row)
    {
        // The row counts from 0 while the "#" column and the overlap messages count from 1: row 1
        // is block number 2.
        TDrawGrid* grid = frame.Frame_Table->DrawGrid;
        grid->setCurrentIndex(grid->model()->index(row, 1));
    }

    // These three point into the open project and own nothing. Reopen frees the unit, so a test
    // must look everything up again after it.
    TUnitN8* Unit = nullptr;
    TSensitivityBlocks* Blocks = nullptr;
    TUpdateFailures* Failures = nullptr;
    std::unique_ptr<THostWindow> Host;

private:
    std::optional<TServiceScope> FViews;
};

// ---- Sensitivity blocks -------------------------------------------------------------------------

TEST_F(BlockViews, TheSensitivityPageListsAddsEditsAndDeletesBlocks)
{
    auto* page = ShowPage<TFrame_ViewSensitivityBlocks>(Blocks);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Headings(*page), QStringList({"#", "First Register", "Count", "Value"}));
    EXPECT_EQ(Rows(*page),
              QStringList({"1|" + RegisterName(30001) + "|12|1000", "2|" + RegisterName(38001) + "|24|0.5"}))
        << "the unit's default blocks";

    // Add: a row at the end, stored in the project.
    TScriptedModal modal;
    // The script has to be in place before the click on Add, because that click does not return
    // until the modal dialog has closed.
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Create New Sensitivity Block"));
        TypeRegister(form.Selector, QStringLiteral("40001"));
        form.SpinEdit_Count->setValue(3);
        form.Edit_Sensitivity->setText(QStringLiteral("2.5"));
        ASSERT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
    });
    page->BitBtn_Add->click();
    ASSERT_EQ(Blocks->GetCount(), 3);
    EXPECT_EQ(Rows(*page).value(2), "3|" + RegisterName(40001) + "|3|2.5");
    // Reopening frees the unit: find its successor by name.
    const QString unitName = Unit->GetUnitName();
    Reopen();
    auto* reopened = dynamic_cast<TUnitN8*>(ByName(unitName));
    ASSERT_NE(reopened, nullptr);
    TSensitivityBlocks* stored = reopened->GetSensitivityBlocks();
    ASSERT_EQ(stored->GetCount(), 3);
    // Block counts from 0, so index 2 is the third block, the one shown as row 3 before the
    // project was reopened.
    EXPECT_EQ(stored->Block(2)->GetRegLocal(), 40001);
    EXPECT_EQ(stored->Block(2)->GetSensitivity(), 2.5);
}

TEST_F(BlockViews, DeletingASensitivityBlockRemovesExactlyItsRow)
{
    Blocks->AddBlockWithNode(nullptr, 40001, 2, 7);
    auto* page = ShowPage<TFrame_ViewSensitivityBlocks>(Blocks);
    ASSERT_NE(page, nullptr);
    SelectRow(*page, 0);
    // The answer is queued before the click, since the confirmation is asked and answered inside
    // it.
    TestPrompt().Answer(mrOk);
    page->BitBtn_Delete->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Delete the selected item?")));
    EXPECT_EQ(Rows(*page), QStringList({"1|" + RegisterName(38001) + "|24|0.5", "2|" + RegisterName(40001) + "|2|7"}))
        << "the later rows take their new numbers";
}

TEST_F(BlockViews, EditingASensitivityBlockOverAnotherKeepsTheDialogOpen)
{
    auto* page = ShowPage<TFrame_ViewSensitivityBlocks>(Blocks);
    ASSERT_NE(page, nullptr);
    SelectRow(*page, 1);
    TScriptedModal modal;
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Sensitivity Block"));
        EXPECT_EQ(form.Selector->GetAddress(), 38001);
        EXPECT_EQ(form.SpinEdit_Count->value(), 24);
        EXPECT_EQ(form.Edit_Sensitivity->text(), QStringLiteral("0.5"));
        // 30005 lies inside block 1, which starts at 30001 with count 12. It is an odd address, so
        // OK stays enabled; the overlap is found when OK is clicked, not while typing.
        TypeRegister(form.Selector, QStringLiteral("30005"));
        form.SpinEdit_Count->setValue(4);
        ASSERT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
        EXPECT_TRUE(form.isVisible()) << "the overlap keeps the dialog open";
        form.BitBtn_Cancel->click();
    });
    page->BitBtn_Edit->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("This Sensitivity block overlaps with block number 1")));
    // Cancel after the refused OK must leave the block as it was, with neither the new register
    // nor the new count written to it.
    EXPECT_EQ(Blocks->Block(1)->GetRegLocal(), 38001);
    EXPECT_EQ(Blocks->Block(1)->GetCount(), 24);
}

TEST_F(BlockViews, TheSensitivityDialogRefusesWhatItCannotStore)
{
    // A null block means a new one. The form is made directly and shown without a modal loop, so
    // the test can check it between steps.
    TForm_ViewSensitivityBlock form(nullptr, Blocks, nullptr);
    form.show();
    EXPECT_EQ(form.SpinEdit_Count->value(), 1);
    EXPECT_EQ(form.Edit_Sensitivity->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.Selector->IsNone());
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    // A count change with no register chosen: still nothing to apply.
    form.SpinEdit_Count->setValue(2);
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    EXPECT_EQ(form.Label_FirstRegister->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // An even address is refused here and an odd one accepted: 36002 keeps OK disabled and shows
    // the hint, 36001 enables OK and hides it.
    TypeRegister(form.Selector, QStringLiteral("36002"));
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    EXPECT_EQ(form.Label_AddressDescription->text(), QStringLiteral("Odd Start Address Required"));
    TypeRegister(form.Selector, QStringLiteral("36001"));
    EXPECT_TRUE(form.BitBtn_OK->isEnabled());
    EXPECT_TRUE(form.Label_AddressDescription->isHidden());

    form.Edit_Sensitivity->setText(QStringLiteral("abc"));
    // Unlike the register, the value is checked on OK and not while typing. The message proves the
    // button was enabled, as a click on a disabled button does nothing.
    form.BitBtn_OK->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Invalid 'Sensitivity Value' value")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Blocks->GetCount(), 2) << "nothing was added";
}

TEST_F(BlockViews, AFullSensitivityListOpensNoDialog)
{
    // Counts up from the fixture's two blocks: i runs from 0 to 47 and adds 48, the last at 40001
    // + 94 = 40095. The step of 2 keeps the start addresses odd and the blocks apart.
    for (int i = 0; Blocks->GetCount() < TSensitivityBlocks::MaxBlocks; ++i)
        Blocks->AddBlock(40001 + 2 * i, 1, 1);
    auto* page = ShowPage<TFrame_ViewSensitivityBlocks>(Blocks);
    ASSERT_NE(page, nullptr);
    // No dialog is scripted, since the limit has to be reported before one would open.
    TScriptedModal modal;
    page->BitBtn_Add->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("No more than '50' Sensitivity Blocks maybe created")));
    EXPECT_EQ(Blocks->GetCount(), 50);
    EXPECT_EQ(Rows(*page).size(), 50);
}

// ---- Fail-safe blocks ---------------------------------------------------------------------------

TEST_F(BlockViews, TheFailSafePageShowsTheBlocksStates)
{
    // After the count come time-out, fail value, start-up value, invalidate and initialise. The
    // table orders them differently: 600, 12.5, 3, false, true reads 600, ON, 3, OFF, 12.5.
    Failures->AddFailure(nullptr, 40001, 2, 600, 12.5, 3, false, true);
    Failures->AddFailure(nullptr, 1, 4, 30, 1, 0, true, false);
    auto* page = ShowPage<TFrame_ViewUpdateFailures>(Failures);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Headings(*page), QStringList({"#", "First Register", "Count", "Update Time", "Initialise At Startup",
                                            "Initial State", "Invalidate", "Timeout State"}));
    EXPECT_EQ(Rows(*page), QStringList({"1|" + RegisterName(40001) + "|2|600|ON|3|OFF|12.5",
                                        "2|" + RegisterName(1) + "|4|30|OFF|N/A|ON|Invalidated"}));

    TScriptedModal modal;
    modal.Expect<TForm_ViewUpdateFailure>([](TForm_ViewUpdateFailure& form) {
        // Moves block 1 to register 2, inside block 2, which covers registers 1 to 4.
        TypeRegister(form.Selector, QStringLiteral("2"));
        form.BitBtn_OK->click();
        EXPECT_TRUE(form.isVisible()) << "the overlap keeps the dialog open";
        form.BitBtn_Cancel->click();
    });
    SelectRow(*page, 0);
    page->BitBtn_Edit->click();
    EXPECT_TRUE(
        TestPrompt().Texts().contains(QStringLiteral("This Update Failure block overlaps with block number 2")));
    EXPECT_EQ(Failures->Failure(0)->GetAddress(), 40001);

    // A new block through the page: a row at the end.
    modal.Expect<TForm_ViewUpdateFailure>([](TForm_ViewUpdateFailure& form) {
        TypeRegister(form.Selector, QStringLiteral("40011"));
        form.SpinEdit_TimeOut->setValue(90);
        form.BitBtn_OK->click();
    });
    page->BitBtn_Add->click();
    ASSERT_EQ(Failures->GetCount(), 3);
    // What the script left alone shows the defaults of a new block: count 1, both switches OFF, no
    // initial state and a fail value of 0.
    EXPECT_EQ(Rows(*page).value(2), "3|" + RegisterName(40011) + "|1|90|OFF|N/A|OFF|0");
}

TEST_F(BlockViews, ANewFailSafeBlockOpensEmptyAndNeedsARegister)
{
    TForm_ViewUpdateFailure form(nullptr, Failures, nullptr);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Fail Safe Block"));
    EXPECT_EQ(form.SpinEdit_TimeOut->value(), 0);
    EXPECT_EQ(form.SpinEdit_Count->value(), 1);
    EXPECT_FALSE(form.CheckBox_InitialiseAtStartUp->isChecked());
    EXPECT_FALSE(form.CheckBox_InvalidateOnFail->isChecked());
    EXPECT_EQ(form.Edit_FailValue->text(), QStringLiteral("0"));
    // The text and the value behind it are separate: the edit reads N/A while StartValue already
    // holds 0, which appears once the box is ticked.
    EXPECT_EQ(form.Edit_StartValue->text(), QStringLiteral("N/A")) << "no start-up value without the box";
    EXPECT_EQ(form.StartValue, 0);
    EXPECT_EQ(form.FailValue, 0);
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    form.SpinEdit_Count->setValue(3);
    EXPECT_FALSE(form.BitBtn_OK->isEnabled()) << "a count alone chooses no register";

    // Time-outs beyond two days cannot be entered.
    form.SpinEdit_TimeOut->setValue(172801);
    // The spin box cuts the entry to its range: 2 x 24 x 3600 = 172800 seconds is the largest, and
    // -1 becomes 0.
    EXPECT_EQ(form.SpinEdit_TimeOut->value(), 172800);
    form.SpinEdit_TimeOut->setValue(-1);
    EXPECT_EQ(form.SpinEdit_TimeOut->value(), 0);
}

TEST_F(BlockViews, TheFailSafeValueControlsFollowTheRegistersKind)
{
    TForm_ViewUpdateFailure form(nullptr, Failures, nullptr);
    // The form must be shown first, because isVisible is false for any child of a hidden window.
    form.show();
    // Bit and word registers alternate, so each step after the first has to swap the controls:
    // combo boxes for the bits 1 and 9, edits for the words 40001 and 46001.
    const struct
    {
        const char* Register;
        bool Bit;
    } kinds[] = {{"1", true}, {"40001", false}, {"9", true}, {"46001", false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Register);
        TypeRegister(form.Selector, QString::fromLatin1(kind.Register));
        EXPECT_EQ(form.ComboBox_FailValue->isVisible(), kind.Bit);
        EXPECT_EQ(form.ComboBox_StartValue->isVisible(), kind.Bit);
        EXPECT_EQ(form.Edit_FailValue->isVisible(), !kind.Bit);
        EXPECT_EQ(form.Edit_StartValue->isVisible(), !kind.Bit);
    }
}

TEST_F(BlockViews, AWordBlocksValuesLieStrictlyInsideTheirBounds)
{
    TForm_ViewUpdateFailure form(nullptr, Failures, nullptr);
    form.show();
    TypeRegister(form.Selector, QStringLiteral("40001"));
    ASSERT_TRUE(form.BitBtn_OK->isEnabled());
    const struct
    {
        // The bounds themselves are refused, 10000 as well as -10000, and half a unit inside them
        // is accepted. The valid 0 after "abc" shows that a refused text does not leave OK
        // disabled or the text red.
        const char* Text;
        bool Accepted;
    } cases[] = {{"10000", false}, {"-10000", false}, {"9999.5", true}, {"-9999.5", true}, {"abc", false}, {"0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        form.Edit_FailValue->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(form.BitBtn_OK->isEnabled(), c.Accepted);
        EXPECT_EQ(form.Edit_FailValue->palette().color(QPalette::Text) == QColor(255, 0, 0), !c.Accepted);
    }
    form.Edit_FailValue->setText(QStringLiteral("9999.5"));
    // The field follows the edit as it is typed, before OK. This is the value that must survive
    // the invalidate switch below.
    EXPECT_EQ(form.FailValue, 9999.5);

    // Invalidated: the fail value is not used and any text goes.
    form.CheckBox_InvalidateOnFail->click();
    EXPECT_EQ(form.Edit_FailValue->text(), QStringLiteral("Invalidated"));
    EXPECT_FALSE(form.Edit_FailValue->isEnabled());
    // setText still works on a disabled edit, so this puts in a text that would be refused if it
    // were read. OK stays enabled, and FailValue keeps 9999.5 for when the box is cleared.
    form.Edit_FailValue->setText(QStringLiteral("xyz"));
    EXPECT_TRUE(form.BitBtn_OK->isEnabled());
    form.CheckBox_InvalidateOnFail->click();
    EXPECT_EQ(form.Edit_FailValue->text(), QStringLiteral("9999.5")) << "the working value comes back";

    // The start-up value counts once the block initialises at start-up.
    form.CheckBox_InitialiseAtStartUp->click();
    EXPECT_EQ(form.Edit_StartValue->text(), QStringLiteral("0"));
    // With the box ticked the start-up value has to keep the same bounds: 12000 blocks OK and
    // -3.25 releases it.
    form.Edit_StartValue->setText(QStringLiteral("12000"));
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    form.Edit_StartValue->setText(QStringLiteral("-3.25"));
    ASSERT_TRUE(form.BitBtn_OK->isEnabled());
    form.SpinEdit_TimeOut->setValue(45);
    form.BitBtn_OK->click();
    ASSERT_EQ(Failures->GetCount(), 1);
    const TUpdateFailure* stored = Failures->Failure(0);
    EXPECT_EQ(stored->GetAddress(), 40001);
    EXPECT_EQ(stored->GetTimeOut(), 45);
    EXPECT_EQ(stored->GetStateFail(), 9999.5);
    EXPECT_EQ(stored->GetStateStartup(), -3.25);
    EXPECT_TRUE(stored->GetInitialiseAtStartup());
    EXPECT_FALSE(stored->GetInvalidate());
}

// A block edited without a change shows its values and stores them again,
// whichever of them are in use.
TEST_F(BlockViews, AFailSafeBlockEditedUnchangedKeepsBothValues)
{
    // The cases cover both values in use, each one out of use, and a bit block. A value out of use
    // shows N/A or Invalidated in place of its number, so the dialog must not store from that
    // text: the 7 of 40011 and the 42 of 40002 have to come back.
    const struct
    {
        int Register;
        double Fail;
        double Start;
        bool Invalidate;
        bool Initialise;
        const char* FailShown;
        const char* StartShown;
    } cases[] = {
        {40001, 9999.5, 123.25, false, true, "9999.5", "123.25"},
        {40011, -9999.5, 7, false, false, "-9999.5", "N/A"},
        {40002, 42, -0.5, true, true, "Invalidated", "-0.5"},
        {1, 1, 1, false, true, "ON", "ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Register);
        // The blocks gather in one list over the loop, so their registers must differ; with a
        // count of 1, even the neighbours 40001 and 40002 do not overlap.
        TUpdateFailure* block =
            Failures->AddFailure(nullptr, c.Register, 1, 60, c.Fail, c.Start, c.Invalidate, c.Initialise);
        TForm_ViewUpdateFailure form(nullptr, block);
        form.show();
        // The register's kind decides which pair of controls is in use, so the texts are read from
        // the visible one.
        const bool bit = form.ComboBox_FailValue->isVisible();
        EXPECT_EQ((bit ? form.ComboBox_FailValue->currentText() : form.Edit_FailValue->text()),
                  QString::fromLatin1(c.FailShown));
        EXPECT_EQ((bit ? form.ComboBox_StartValue->currentText() : form.Edit_StartValue->text()),
                  QString::fromLatin1(c.StartShown));
        ASSERT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
        // Exact comparison is sound here because the fractions used, such as .5 and .25, are exact
        // in binary; a digit lost on the way through the text would show.
        EXPECT_EQ(block->GetStateFail(), c.Fail);
        EXPECT_EQ(block->GetStateStartup(), c.Start);
    }
}

TEST_F(BlockViews, EditingAFailSafeBlockKeepsAValueItDoesNotUse)
{
    TUpdateFailure* block = Failures->AddFailure(nullptr, 1, 2, 60, 1, 1, false, false);
    TForm_ViewUpdateFailure form(nullptr, block);
    form.show();
    EXPECT_TRUE(form.ComboBox_FailValue->isVisible()) << "a bit block";
    EXPECT_EQ(form.ComboBox_FailValue->currentText(), QStringLiteral("ON"));
    EXPECT_EQ(form.ComboBox_StartValue->currentText(), QStringLiteral("N/A"));
    // Index 0 is the off state: the block starts with a fail value of 1, shown as ON, and must be
    // stored with 0.
    form.ComboBox_FailValue->setCurrentIndex(0);
    ASSERT_TRUE(form.BitBtn_OK->isEnabled());
    form.BitBtn_OK->click();
    EXPECT_EQ(block->GetStateFail(), 0);
    EXPECT_EQ(block->GetStateStartup(), 1) << "the start-up value was not in use and stays";
}

} // namespace
