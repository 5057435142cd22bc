// The N8 unit's block pages in the program's window over the stored N8
// project: the sensitivity blocks of "North Field" listed, added (and
// written to the project file), edited and deleted through the page.

#include "FixtureProjects.h"
#include "N8WindowSupport.h"
#include "ProgramTestSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/FrameDrawGrid.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Drives the sensitivity and fail-safe block pages through the program's window and checks what
// the table, the model and Config.Dat hold afterwards. A page is reached by selecting its node in
// the project tree; a handler for the dialog is then queued in TScriptedModal before the button
// that opens the dialog is clicked. The handler fills in the form and presses OK or Cancel while
// that click is still running, so results can be compared on the next line. Page and block
// pointers belong to the open project, so the tests fetch them again once the project has been
// reopened or read again.
class N8BlockPages : public TN8WindowTest
{
protected:
    // The page of a node of "North Field", selected in the tree.
    template <class TFrame> TFrame* ShowNodeOfNorthField(const QString& caption)
    {
        return ShowNodeOf<TFrame>(QStringLiteral("North Field"), caption);
    }
    // The page of a node of the unit, selected in the tree.
    template <class TFrame> TFrame* ShowNodeOf(const QString& unitName, const QString& caption)
    {
        // The walk goes from the project node through "Units" to the unit and then to the caption,
        // starting from the tree on each call, so the helper also works on a project that has just
        // been reopened.
        TTreeNode* unit = Child(Child(Window->Tree->ProjectNode(), QStringLiteral("Units")), unitName);
        TTreeNode* node = Child(unit, caption);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        // Lets events queued by the selection run before the frames are looked at.
        QCoreApplication::processEvents();
        // findChildren also returns hidden frames, so the visible one is picked. With none visible
        // the result is nullptr, as for a node that is missing or cannot be selected, which is why
        // callers assert on it.
        for (TFrame* frame : Window->findChildren<TFrame*>())
            if (frame->isVisible())
                return frame;
        return nullptr;
    }
    // Reads the cells from the grid's model, not from the painted table, and joins each row with
    // '|'. A whole table can then be compared in one expectation, for example "1|...|12|1000" for
    // number, register, count and sensitivity.
    static QStringList Rows(const TFrame_ViewTableManager& frame)
    {
        QStringList rows;
        const QAbstractItemModel* model = frame.Frame_Table->DrawGrid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->data(model->index(r, c)).toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
    // Reads the file from disk on each call, so it shows what was really saved and not what the
    // model holds. The bytes are decoded as UTF-16; a file that cannot be opened gives an empty
    // string, in which no tag is found.
    QString ProjectFileText() const
    {
        QFile file(Folder + QStringLiteral("/Config.Dat"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QStringDecoder decode(QStringDecoder::Utf16);
        return decode(file.readAll());
    }
};

// The steps build on each other: two blocks put into the model, a third added in the dialog, a
// refused edit of block 2, then the deletion of block 1. Changing an early step shifts the row
// numbers and texts expected later.
TEST_F(N8BlockPages, SensitivityBlocksAreListedAddedEditedAndDeletedThroughTheWindow)
{
    auto* page = ShowNodeOfNorthField<TFrame_ViewSensitivityBlocks>(QStringLiteral("Sensitivity Blocks"));
    ASSERT_NE(page, nullptr);
    TSensitivityBlocks* blocks = page->Blocks();
    ASSERT_NE(blocks, nullptr);
    // The stored unit was never read from a device: no blocks yet. The
    // defaults a configuration read leaves are added by the model; the page
    // follows.
    EXPECT_TRUE(Rows(*page).isEmpty());
    ASSERT_EQ(blocks->GetCount(), 0);
    // The first block takes 12 registers from 30001, that is 30001 to 30012. The overlap step
    // further down relies on this range.
    blocks->AddBlockWithNode(nullptr, 30001, 12, 1000);
    blocks->AddBlockWithNode(nullptr, 38001, 24, 0.5);
    // The register text is taken from IORegisterCell instead of being written out here, so the
    // expected rows do not depend on how a register is worded.
    const QString ain1 = IORegisterCell(blocks, 30001, false).Text;
    const QString aif1 = IORegisterCell(blocks, 38001, false).Text;
    EXPECT_EQ(Rows(*page), QStringList({"1|" + ain1 + "|12|1000", "2|" + aif1 + "|24|0.5"}));
    // Shows that the tag is absent before the add, so finding it afterwards proves that the add
    // wrote it.
    EXPECT_FALSE(ProjectFileText().contains(QStringLiteral("<FirstRegister>40001</FirstRegister>")));

    TScriptedModal modal;
    // Must be queued before the click on Add, because the handler runs inside that click.
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        form.Selector->lineEdit()->setText(QStringLiteral("40001"));
        // Setting the text from code emits neither textEdited nor editingFinished in Qt, so the
        // selector is told explicitly to take the register.
        form.Selector->AcceptText();
        form.SpinEdit_Count->setValue(2);
        form.Edit_Sensitivity->setText(QStringLiteral("4"));
        form.BitBtn_OK->click();
    });
    page->BitBtn_Add->click();
    const QString aot1 = IORegisterCell(blocks, 40001, false).Text;
    EXPECT_EQ(Rows(*page).value(2), "3|" + aot1 + "|2|4");
    EXPECT_TRUE(ProjectFileText().contains(QStringLiteral("<FirstRegister>40001</FirstRegister>")));

    // Block 2 over block 1: the message names block 1, nothing changes.
    TDrawGrid* grid = page->Frame_Table->DrawGrid;
    // Model rows count from 0, so row 1 is the block shown as number 2. The current row decides
    // which block Edit opens.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        // With a count of 2 this asks for 30011 and 30012, both inside block 1's 30001 to 30012.
        form.Selector->lineEdit()->setText(QStringLiteral("30011"));
        form.Selector->AcceptText();
        form.SpinEdit_Count->setValue(2);
        form.BitBtn_OK->click();
        // The refused OK leaves the dialog open; Cancel closes it so that the click on Edit can
        // return.
        form.BitBtn_Cancel->click();
    });
    page->BitBtn_Edit->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("This Sensitivity block overlaps with block number 1")));
    EXPECT_EQ(Rows(*page).value(1), "2|" + aif1 + "|24|0.5");

    grid->setCurrentIndex(grid->model()->index(0, 1));
    // The answer is laid ready first, since the prompt comes up during the click on Delete.
    TestPrompt().Answer(mrOk);
    page->BitBtn_Delete->click();
    // The remaining blocks move up and are numbered again: former block 2 is now 1 and former
    // block 3 is now 2.
    EXPECT_EQ(Rows(*page), QStringList({"1|" + aif1 + "|24|0.5", "2|" + aot1 + "|2|4"}));
}

// A sensitivity the project would not read back (it keeps 0..100000) is
// refused on Apply: the message, the dialog still open, Config.Dat and the
// page unchanged. 100000 is kept, also after a reopen; an edit to an
// outside value is refused the same.
TEST_F(N8BlockPages, ASensitivityTheProjectWouldNotKeepIsRefusedOnApply)
{
    // The values lie far outside the range, just past each end (100000.5 and -0.001), or are no
    // ordinary number. "nan" matters on its own: it compares false with both limits, so a check
    // that only asks whether a value is below 0 or above 100000 would let it pass.
    const struct
    {
        const char* Unit;
        const char* Text;
    } refused[] = {
        {"North Field", "99999999"}, {"Mesh Relay", "-5"},   {"North Field", "100000.5"},
        {"Mesh Relay", "-0.001"},    {"North Field", "nan"}, {"North Field", "inf"},
    };
    const QString message = QStringLiteral("Invalid 'Sensitivity Value' value");
    TScriptedModal modal;
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.Unit) + " " + c.Text);
        auto* page =
            ShowNodeOf<TFrame_ViewSensitivityBlocks>(QString::fromLatin1(c.Unit), QStringLiteral("Sensitivity Blocks"));
        ASSERT_NE(page, nullptr);
        // Taken after the page is shown and just before the add, so a difference later can only
        // come from this case. The prompts are cleared for the same reason: exactly one message is
        // expected.
        const QByteArray before = ReadFileBytes(Folder + QStringLiteral("/Config.Dat"));
        const QStringList rows = Rows(*page);
        TestPrompt().Clear();
        bool applyEnabled = false;
        bool stayedOpen = false;
        modal.Expect<TForm_ViewSensitivityBlock>([&](TForm_ViewSensitivityBlock& form) {
            form.Selector->lineEdit()->setText(QStringLiteral("30001"));
            form.Selector->AcceptText();
            form.SpinEdit_Count->setValue(2);
            form.Edit_Sensitivity->setText(QString::fromLatin1(c.Text));
            // Read before the click to show that the button was available, so the refusal comes
            // from pressing it and not from a disabled button.
            applyEnabled = form.BitBtn_OK->isEnabled();
            form.BitBtn_OK->click();
            // Only between OK and Cancel can it be seen whether the dialog stayed open, so the
            // state is kept in a variable and checked after the click on Add.
            stayedOpen = form.isVisible();
            form.BitBtn_Cancel->click();
        });
        page->BitBtn_Add->click();
        EXPECT_TRUE(applyEnabled);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(TestPrompt().Texts(), QStringList{message});
        EXPECT_EQ(Rows(*page), rows);
        // Zero holds for both units in each round, because neither starts with blocks and no case
        // may leave one behind.
        EXPECT_EQ(page->Blocks()->GetCount(), 0);
        EXPECT_EQ(ReadFileBytes(Folder + QStringLiteral("/Config.Dat")), before);
    }

    // The top of the range is kept.
    auto* page =
        ShowNodeOf<TFrame_ViewSensitivityBlocks>(QStringLiteral("Mesh Relay"), QStringLiteral("Sensitivity Blocks"));
    ASSERT_NE(page, nullptr);
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        form.Selector->lineEdit()->setText(QStringLiteral("30001"));
        form.Selector->AcceptText();
        form.SpinEdit_Count->setValue(2);
        // The upper limit itself is valid, and is expected in the table and the file as plain
        // 100000, without an exponent.
        form.Edit_Sensitivity->setText(QStringLiteral("100000"));
        form.BitBtn_OK->click();
    });
    page->BitBtn_Add->click();
    ASSERT_EQ(page->Blocks()->GetCount(), 1);
    const QString ain1 = IORegisterCell(page->Blocks(), 30001, false).Text;
    EXPECT_EQ(Rows(*page), QStringList{"1|" + ain1 + "|2|100000"});
    EXPECT_TRUE(ProjectFileText().contains(QStringLiteral("<Sensitivity>100000</Sensitivity>")));

    // Edited to an outside value: refused, the block keeps its value.
    const QByteArray before = ReadFileBytes(Folder + QStringLiteral("/Config.Dat"));
    // The last refused case left its message in the list; without clearing it the exact comparison
    // below would find two.
    TestPrompt().Clear();
    TDrawGrid* grid = page->Frame_Table->DrawGrid;
    grid->setCurrentIndex(grid->model()->index(0, 1));
    modal.Expect<TForm_ViewSensitivityBlock>([](TForm_ViewSensitivityBlock& form) {
        // Only the sensitivity is changed. Register and count stay as the dialog loaded them, so
        // the message can only be about the value.
        form.Edit_Sensitivity->setText(QStringLiteral("100001"));
        form.BitBtn_OK->click();
        form.BitBtn_Cancel->click();
    });
    page->BitBtn_Edit->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{message});
    EXPECT_EQ(page->Blocks()->Block(0)->GetSensitivity(), 100000);
    EXPECT_EQ(ReadFileBytes(Folder + QStringLiteral("/Config.Dat")), before);

    // Reopening makes the project come from Config.Dat again, so the row below proves the stored
    // value. The old page pointer must not be used after this and is fetched anew.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    page = ShowNodeOf<TFrame_ViewSensitivityBlocks>(QStringLiteral("Mesh Relay"), QStringLiteral("Sensitivity Blocks"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), QStringList{"1|" + ain1 + "|2|100000"});
    EXPECT_TRUE(modal.ScriptUsedUp());
}

// A block edited or added while the project file cannot be written: the
// dialog closes at OK, the project is put back and read again, and the one
// message tells why; the page, the model and Config.Dat keep what they
// held, and a block added afterwards is the only one the project holds when
// it is opened again.
TEST_F(N8BlockPages, ABlockWhoseSaveFailsLeavesThePageAsConfigDatHoldsIt)
{
    // The pages and their blocks are reached through lambdas, not kept pointers, because a failed
    // save has the project read again and earlier pointers may then be stale. Each call also
    // selects the node, so it changes which page is showing.
    const auto sensitivityPage = [this] {
        return ShowNodeOfNorthField<TFrame_ViewSensitivityBlocks>(QStringLiteral("Sensitivity Blocks"));
    };
    const auto failSafePage = [this] {
        return ShowNodeOfNorthField<TFrame_ViewUpdateFailures>(QStringLiteral("Fail Safe Blocks"));
    };
    const auto sensitivityBlocks = [&] {
        TFrame_ViewSensitivityBlocks* page = sensitivityPage();
        return page ? page->Blocks() : nullptr;
    };
    const auto failSafeBlocks = [&] {
        TFrame_ViewUpdateFailures* page = failSafePage();
        return page ? dynamic_cast<TUpdateFailures*>(page->BoundObject) : nullptr;
    };
    ASSERT_NE(sensitivityBlocks(), nullptr);
    // One block per page gives the edit cases a row to open, and fixes the values, sensitivity
    // 1000 and fail state 5, that a refused edit must leave alone.
    sensitivityBlocks()->AddBlockWithNode(nullptr, 30001, 12, 1000);
    ASSERT_NE(failSafeBlocks(), nullptr);
    failSafeBlocks()->AddFailure(nullptr, 40001, 1, 10, 5, 0, false, false);
    ASSERT_EQ(failSafeBlocks()->GetCount(), 1);

    // The return type is spelled out as std::function because the helper below deduces its form
    // type from it, which a bare lambda would not allow. The form is only filled in; pressing OK
    // is left to the caller.
    const auto sensitivityForm = [](int count, const char* value) -> std::function<void(TForm_ViewSensitivityBlock&)> {
        return [count, value](TForm_ViewSensitivityBlock& form) {
            form.Selector->lineEdit()->setText(QStringLiteral("40001"));
            form.Selector->AcceptText();
            form.SpinEdit_Count->setValue(count);
            form.Edit_Sensitivity->setText(QLatin1String(value));
        };
    };
    const auto failSafeForm = [](const char* value) -> std::function<void(TForm_ViewUpdateFailure&)> {
        return [value](TForm_ViewUpdateFailure& form) {
            // Differs from the 40001 of the existing block, so a refused edit would have changed
            // the address as well as the value, and both are checked.
            form.Selector->lineEdit()->setText(QStringLiteral("40002"));
            form.Selector->AcceptText();
            form.Edit_FailValue->setText(QLatin1String(value));
        };
    };
    // OK with the file full: the dialog closes, one message, and the page
    // (made again) and the file as before.
    const auto refused = [&]<class TForm>(const std::function<TFrame_ViewTableManager*()>& showPage, bool add,
                                          const std::function<void(TForm&)>& fill) {
        TFrame_ViewTableManager* page = showPage();
        ASSERT_NE(page, nullptr);
        TDrawGrid* grid = page->Frame_Table->DrawGrid;
        grid->setCurrentIndex(grid->model()->index(0, 1));
        // Rows and file text are copies, so they outlast the page, which may be replaced during
        // the click.
        const QStringList rows = Rows(*page);
        const QString stored = ProjectFileText();
        bool closed = false;
        TScriptedModal modal;
        modal.Expect<TForm>([&](TForm& form) {
            fill(form);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.BitBtn_OK, closed));
            // If the dialog is still open, Cancel ends it so that the click on Add or Edit returns
            // and the expectation on closed can report the failure.
            if (!closed)
                form.BitBtn_Cancel->click();
        });
        (add ? page->BitBtn_Add : page->BitBtn_Edit)->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(closed);
        ExpectTheCommandsOneError();
        // Shown anew before comparing, since the page from before the click may no longer exist.
        page = showPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Rows(*page), rows);
        EXPECT_EQ(ProjectFileText(), stored);
    };

    {
        SCOPED_TRACE("sensitivity block edited");
        refused(sensitivityPage, false, sensitivityForm(2, "4"));
        EXPECT_EQ(sensitivityBlocks()->Block(0)->GetSensitivity(), 1000);
    }
    {
        SCOPED_TRACE("sensitivity block added");
        refused(sensitivityPage, true, sensitivityForm(2, "4"));
        EXPECT_EQ(sensitivityBlocks()->GetCount(), 1);
    }
    {
        SCOPED_TRACE("fail-safe block edited");
        refused(failSafePage, false, failSafeForm("7"));
        EXPECT_EQ(failSafeBlocks()->Failure(0)->GetAddress(), 40001);
        EXPECT_EQ(failSafeBlocks()->Failure(0)->GetStateFail(), 5);
    }
    {
        SCOPED_TRACE("fail-safe block added");
        refused(failSafePage, true, failSafeForm("7"));
        EXPECT_EQ(failSafeBlocks()->GetCount(), 1);
    }

    // Added once the file takes it: the project holds the blocks the pages
    // showed, and those alone.
    {
        // The same entries that were refused above are used again with a plain click on OK, so the
        // only difference is that the file can now be written.
        TFrame_ViewSensitivityBlocks* sensitivity = sensitivityPage();
        ASSERT_NE(sensitivity, nullptr);
        TScriptedModal modal;
        modal.Expect<TForm_ViewSensitivityBlock>([&](TForm_ViewSensitivityBlock& form) {
            sensitivityForm(2, "4")(form);
            form.BitBtn_OK->click();
        });
        sensitivity->BitBtn_Add->click();
        TFrame_ViewUpdateFailures* failSafe = failSafePage();
        ASSERT_NE(failSafe, nullptr);
        modal.Expect<TForm_ViewUpdateFailure>([&](TForm_ViewUpdateFailure& form) {
            failSafeForm("7")(form);
            form.BitBtn_OK->click();
        });
        failSafe->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    const QStringList sensitivityRows = Rows(*sensitivityPage());
    const QStringList failSafeRows = Rows(*failSafePage());
    // Two rows are the block from the start plus the one just added. A block left over from a
    // refused add would make it three.
    ASSERT_EQ(sensitivityRows.size(), 2);
    ASSERT_EQ(failSafeRows.size(), 2);
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TFrame_ViewSensitivityBlocks* sensitivity = sensitivityPage();
    ASSERT_NE(sensitivity, nullptr);
    EXPECT_EQ(Rows(*sensitivity), sensitivityRows);
    TFrame_ViewUpdateFailures* failSafe = failSafePage();
    ASSERT_NE(failSafe, nullptr);
    EXPECT_EQ(Rows(*failSafe), failSafeRows);
}

// Columns count from 0, so section 7 is the last of the eight.
TEST_F(N8BlockPages, TheFailSafeNodeOpensItsTable)
{
    auto* page = ShowNodeOfNorthField<TFrame_ViewUpdateFailures>(QStringLiteral("Fail Safe Blocks"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Frame_Table->DrawGrid->model()->columnCount(), 8);
    EXPECT_EQ(page->Frame_Table->DrawGrid->model()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Timeout State"));
}

// A fail-safe block on a word register, added with a fail value and a
// preset, shows both again when it is edited, and an Apply without a change
// keeps them: in the table, the model and Config.Dat, also after the
// project is opened again.
TEST_F(N8BlockPages, AnEditedFailSafeBlockKeepsItsFailValueAndPreset)
{
    auto* page = ShowNodeOfNorthField<TFrame_ViewUpdateFailures>(QStringLiteral("Fail Safe Blocks"));
    ASSERT_NE(page, nullptr);
    // Types by key events, as a user would: unlike setText, these go through the field's validator
    // and emit textEdited. The old text is selected and deleted first, so the new digits replace
    // it instead of joining it.
    const auto retype = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    TScriptedModal modal;
    modal.Expect<TForm_ViewUpdateFailure>([&](TForm_ViewUpdateFailure& form) {
        form.Selector->lineEdit()->setText(QStringLiteral("40001"));
        form.Selector->AcceptText();
        EXPECT_TRUE(form.Edit_FailValue->isVisible()) << "a word register takes numbers";
        retype(form.Edit_FailValue, QStringLiteral("9999.5"));
        form.CheckBox_InitialiseAtStartUp->click();
        retype(form.Edit_StartValue, QStringLiteral("123.25"));
        EXPECT_TRUE(form.BitBtn_OK->isEnabled());
        form.BitBtn_OK->click();
    });
    page->BitBtn_Add->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(page->Frame_Table->DrawGrid->model()->rowCount(), 1);
    const QString row = Rows(*page).value(0);
    // Checks the last four of the eight cells: ON with the preset 123.25, then OFF with the fail
    // value 9999.5.
    EXPECT_TRUE(row.endsWith(QStringLiteral("|ON|123.25|OFF|9999.5"))) << row.toStdString();

    // Edited without a change: the dialog shows what the block holds, and
    // Apply keeps it.
    const auto editUnchanged = [&](bool apply) {
        // The page is captured by reference, so after the project is reopened and page is assigned
        // again, this lambda works on the new one.
        TDrawGrid* grid = page->Frame_Table->DrawGrid;
        grid->setCurrentIndex(grid->model()->index(0, 1));
        modal.Expect<TForm_ViewUpdateFailure>([apply](TForm_ViewUpdateFailure& form) {
            EXPECT_EQ(form.Edit_FailValue->text(), QStringLiteral("9999.5"));
            EXPECT_EQ(form.Edit_StartValue->text(), QStringLiteral("123.25"));
            EXPECT_TRUE(form.CheckBox_InitialiseAtStartUp->isChecked());
            EXPECT_FALSE(form.CheckBox_InvalidateOnFail->isChecked());
            EXPECT_TRUE(form.BitBtn_OK->isEnabled());
            (apply ? form.BitBtn_OK : form.BitBtn_Cancel)->click();
        });
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    };
    editUnchanged(true);
    EXPECT_EQ(Rows(*page).value(0), row);
    const auto* failures = dynamic_cast<TUpdateFailures*>(page->BoundObject);
    ASSERT_NE(failures, nullptr);
    ASSERT_EQ(failures->GetCount(), 1);
    // Comparing for equality is sound here, since 9999.5 and 123.25 have exact binary
    // representations.
    EXPECT_EQ(failures->Failure(0)->GetStateFail(), 9999.5);
    EXPECT_EQ(failures->Failure(0)->GetStateStartup(), 123.25);
    EXPECT_TRUE(ProjectFileText().contains(QStringLiteral("<StateFail>9999.5</StateFail>")));
    EXPECT_TRUE(ProjectFileText().contains(QStringLiteral("<StateStartup>123.25</StateStartup>")));

    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    page = ShowNodeOfNorthField<TFrame_ViewUpdateFailures>(QStringLiteral("Fail Safe Blocks"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), QStringList{row});
    // Cancel is enough this time: only what the dialog shows after reopening is of interest.
    editUnchanged(false);
}

} // namespace
} // namespace tarvix::test
