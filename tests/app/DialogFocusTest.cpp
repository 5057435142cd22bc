// The keys a user types as a dialog opens land in the control the dialog
// asks for, replacing what it shows, each time the dialog opens: the
// dialogs opened from the pages of the running window (the 720R-MT's set
// points and mappings, a unit's details, the project password, an N8 unit's
// I/O and mappings).
#include "R720WindowSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitDetailsPage.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/units/UnitN8Base.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/io/RBXDescriptionViews.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/FrameDrawGrid.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace tarvix::test {
namespace {

// One dialog: the user's command that opens it, what the user does in it
// first, the control it must give the keys to, the keys typed at once and
// what the control shows afterwards.
struct TKeysCase
{
    // Names the case in the failure trace, since the cases fail inside the same shared code of
    // ExpectKeysLand.
    const char* Name;
    // Called twice for each case, so it must work again from whatever page and selection the first
    // call left. The results are compared as soon as it returns, so the dialog has to be opened
    // and closed within the call.
    std::function<void()> Open;
    // May be empty, as in the cases that pass nullptr. It runs before the wait for the focus, so
    // it may move the focus itself.
    std::function<void(TForm_Base& form)> First;
    // The widget's objectName. It can belong to a grid and not to a text box, as Table_Rotary
    // does.
    QString Control;
    QString Keys;
    // The text of the edit that has the focus after typing. It equals Keys in these cases: old
    // text left in place would show up beside the typed keys.
    QString Shows;
};

// Used as the result when no text box has the focus after typing, so that the failure message
// tells which widget had it.
QString NameOf(const QWidget* widget)
{
    return widget ? widget->objectName() + u'(' + QString::fromLatin1(widget->metaObject()->className()) + u')'
                  : QStringLiteral("(none)");
}

// The text box of the control: itself, or an editable list's.
QLineEdit* EditOf(QWidget* control)
{
    // Null for a list that is not editable, so callers test the result.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    // A null control passes through both casts and comes out as null, so a missing focus widget
    // needs no check before the call.
    return qobject_cast<QLineEdit*>(control);
}

// The dialog opened twice; each time the control takes the focus with its
// whole text selected and the keys land in it.
void ExpectKeysLand(const TKeysCase& c)
{
    SCOPED_TRACE(c.Name);
    for (const int showing : {1, 2}) {
        SCOPED_TRACE(showing);
        // Filled while the dialog is open and compared after Open has returned, when the form may
        // already be destroyed. With the focus on a grid, shown and selected both stay empty and
        // the selection check holds.
        QString focused;
        QString shown;
        QString selected;
        QString shows;
        // Has to be scripted before Open is called: the dialog is closed by this script, so code
        // after Open comes too late to type into it.
        TScriptedModal modal;
        modal.Expect<TForm_Base>([&](TForm_Base& form) {
            if (c.First)
                c.First(form);
            // The focus may arrive only once events have been processed, so it is polled for up to
            // 2000 ms. A timeout is not reported here: the comparison after Open then names the
            // control that had the focus instead.
            WaitUntil(
                [&] {
                    const QWidget* focus = QApplication::focusWidget();
                    // The window is compared too, because a page behind the dialog could hold a
                    // widget of the same name.
                    return focus && focus->window() == &form && focus->objectName() == c.Control;
                },
                2000);
            // Recorded before typing, since the keys replace the selected text and may move the
            // focus to a cell editor.
            QWidget* focus = QApplication::focusWidget();
            focused = focus ? focus->objectName() : QString();
            if (QLineEdit* edit = EditOf(focus)) {
                shown = edit->text();
                selected = edit->selectedText();
            }
            // Without a widget given, QTest sends each key to whatever has the focus at that
            // moment. Naming the control would hide a wrong focus, and would keep later keys from
            // a cell editor opened by the first.
            QTest::keyClicks(nullptr, c.Keys);
            // A grid's cell editor takes the keys from the grid.
            QLineEdit* edit = EditOf(QApplication::focusWidget());
            shows = edit ? edit->text() : NameOf(QApplication::focusWidget());
            // Reached even when the focus is wrong, because the steps above only record. Rejecting
            // leaves the data as it was for the second showing and the cases that follow.
            form.reject();
        });
        c.Open();
        // Fails when Open gave up before its dialog appeared, for example because its page was not
        // found.
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(focused.toStdString(), c.Control.toStdString());
        EXPECT_EQ(selected.toStdString(), shown.toStdString()) << "not selected whole";
        EXPECT_EQ(shows.toStdString(), c.Shows.toStdString());
    }
}

// ---- Dialogs of legacy units and of the project ----

class DialogFocus : public TLegacyWith720RMRTest
{
protected:
    // Null both when the path cannot be clicked and when the page shown is of another class, so
    // callers assert on it before use.
    template <class TPageClass> TPageClass* Show(const QString& path)
    {
        return Click(path) ? qobject_cast<TPageClass*>(Window->Pages->CurrentPage()) : nullptr;
    }
};

TEST_F(DialogFocus, TheKeysTypedAsADialogOpensLandInTheControlItAsksFor)
{
    // A mapping to edit.
    ASSERT_NO_FATAL_FAILURE(Run720RMTDialog(Bank, QStringLiteral("Alarm"), {QStringLiteral("Digital Input 1")},
                                            QStringLiteral("Analogue Output 1")));
    // The editing case selects row 0 and the checks at the end expect this one entry, so exactly
    // one mapping must exist before the dialogs open.
    ASSERT_EQ(Image()->GetCount(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    // The thermocouple's set points are one pair for all positions.
    Image()->SetRotaryTableFlag(2, true);
    TestPrompt().Clear();

    // The caption also decides which control is expected: the analogue row leads to Table_Rotary,
    // the thermocouple row with its single pair to Edit_LowSP.
    const auto setpoint = [this](const QString& caption) {
        auto* page = Show<TSetpointsPage>(QStringLiteral("Units/Reservoir/Setpoints"));
        // A failed ASSERT leaves only this lambda, not the test. ExpectKeysLand then reports the
        // dialog that never came.
        ASSERT_NE(page, nullptr);
        TRowListModel& rows = *page->Setpoints_ListView->Model();
        for (int row = 0; row < rows.Count(); ++row)
            if (rows.Caption(row) == caption)
                rows.SelectAndShow(row);
        page->EditSetpoint_BitBtn->click();
    };
    const auto mapping = [this](bool edit) {
        TFrame_720RMTMappingsTable* table = ShowMappings();
        ASSERT_NE(table, nullptr);
        if (edit)
            table->Model()->SelectAndShow(0);
        (edit ? table->BitBtn_Edit : table->BitBtn_New)->click();
    };
    const auto offset = [this] {
        auto* page = Show<TUnitDetailsPage>(QStringLiteral("Units/Pump House/Unit Details"));
        ASSERT_NE(page, nullptr);
        // Relies on the output offset being the first row of this unit's details.
        page->Model()->SelectAndShow(0);
        // Queued before the click, which raises the question. Each opening queues its own answer,
        // so the second showing gets one too.
        TestPrompt().Answer(mrOk); // "Output Offsets are normally generated automatically. ..."
        page->UnitWide_BitBtn->click();
    };
    const auto password = [this] {
        auto* page = Show<TProjectPage>(QString());
        ASSERT_NE(page, nullptr);
        page->BitBtn1->click();
    };
    // The entries capture the helpers above by reference, so the table must not outlive this test.
    const TKeysCase cases[] = {
        {"rotary set points, table", [&] { setpoint(QStringLiteral("Analogue Setpoint")); }, nullptr,
         QStringLiteral("Table_Rotary"), QStringLiteral("12"), QStringLiteral("12")},
        {"rotary set points, single", [&] { setpoint(QStringLiteral("Thermocouple Setpoint")); }, nullptr,
         QStringLiteral("Edit_LowSP"), QStringLiteral("12"), QStringLiteral("12")},
        {"new block mapping", [&] { mapping(false); }, nullptr, QStringLiteral("Edit_MappingName"),
         QStringLiteral("Tank"), QStringLiteral("Tank")},
        {"block mapping edited", [&] { mapping(true); }, nullptr, QStringLiteral("Edit_MappingName"),
         QStringLiteral("Tank"), QStringLiteral("Tank")},
        {"output offset", offset, nullptr, QStringLiteral("Edit_Value"), QStringLiteral("16"), QStringLiteral("16")},
        {"project password ticked", password,
         [](TForm_Base& form) {
             auto* enable = form.findChild<QCheckBox*>(QStringLiteral("EnableSecurity_CheckBox"));
             ASSERT_NE(enable, nullptr);
             // On the second showing this also proves that the tick made in the first was dropped
             // with the rejected dialog.
             ASSERT_FALSE(enable->isChecked());
             // Aimed near the left edge at half height, where the box is drawn: the middle of a
             // wide check box can lie beyond its caption, where a click does nothing.
             QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(8, enable->height() / 2));
             ASSERT_TRUE(enable->isChecked());
         },
         QStringLiteral("SecurityCode_MaskEdit"), QStringLiteral("secret"), QStringLiteral("secret")},
    };
    // The cases share one window and one project. ExpectKeysLand checks with EXPECT, so a failing
    // case does not stop the later ones.
    for (const TKeysCase& c : cases)
        ExpectKeysLand(c);
    // Nothing typed was kept.
    EXPECT_EQ(Image()->GetCount(), 1);
    // Tank was typed over this name in both showings of the editing case.
    EXPECT_EQ(Image()->Entry(0)->GetName(), QStringLiteral("Alarm"));
    EXPECT_FALSE(Window->Session->Project()->GetPasswordConfig()->GetEnabled());
}

// ---- Dialogs of N8 units ----

class N8DialogFocus : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        // A fatal failure in the base class returns only from its own SetUp, so it is tested here
        // before the project is opened.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("n8")));
        TestPrompt().Clear();
    }
    template <class TFrameClass> TFrameClass* Show(const QString& path)
    {
        return Click(path) ? dynamic_cast<TFrameClass*>(Window->Tree->Navigator()->CurrentFrame()) : nullptr;
    }
};

TEST_F(N8DialogFocus, TheKeysTypedAsADialogOpensLandInTheControlItAsksFor)
{
    const auto ioEdit = [this] {
        auto* page = Show<QWidget>(QStringLiteral("Units/North Field/IO/Analogue Inputs"));
        ASSERT_NE(page, nullptr);
        auto* grid = page->findChild<TDrawGrid*>();
        ASSERT_NE(grid, nullptr);
        // F2 acts on the current cell of the grid. The grid holds the focus just before the dialog
        // opens, so the dialog has to take it over.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_F2);
    };
    const auto newMapping = [this] {
        auto* page = Show<TFrame_ViewMappingsEdit>(QStringLiteral("Units/North Field/Mappings"));
        ASSERT_NE(page, nullptr);
        page->BitBtn_Add->click();
    };
    auto* north = TUnitN8Base::AsUnitN8Base(Named(QStringLiteral("North Field")));
    ASSERT_NE(north, nullptr);
    // A sensitivity block to edit.
    north->GetSensitivityBlocks()->AddBlockWithNode(nullptr, 30001, 12, 1000);
    const auto blocks = [this](const QString& caption, bool edit) {
        auto* page = Show<TFrame_ViewTableManager>(QStringLiteral("Units/North Field/") + caption);
        ASSERT_NE(page, nullptr);
        // Editing needs a current cell, and row 0 is the block added above. Adding needs none.
        if (edit) {
            QTableView* grid = page->Frame_Table->DrawGrid;
            grid->setCurrentIndex(grid->model()->index(0, 1));
        }
        (edit ? page->BitBtn_Edit : page->BitBtn_Add)->click();
    };
    const auto modbusMapping = [this] {
        auto* page = Show<TFrame_ViewModbusTCP>(QStringLiteral("Units/North Field/Modbus"));
        ASSERT_NE(page, nullptr);
        // A click toggles the box, so it is made only while unticked: a second one on the next
        // showing could switch the master off again.
        if (!page->CheckBox_ModbusMaster->isChecked())
            page->CheckBox_ModbusMaster->click();
        ASSERT_NE(page->MappingsFrame, nullptr);
        page->MappingsFrame->BitBtn_Add->click();
    };
    const auto radio = [this] {
        auto* page = Show<TFrame_ViewUnitN8M>(QStringLiteral("Units/Mesh Relay"));
        ASSERT_NE(page, nullptr);
        TestPrompt().Answer(mrOk); // "Radio IP Addresses are automatically assigned. ..."
        page->Button_RadioEdit->click();
    };
    const auto expansionModule = [north] {
        auto* list = dynamic_cast<TRBXDeviceDescriptionList*>(north->GetRBXDescriptionList());
        ASSERT_NE(list, nullptr);
        // Built directly, without a page. The form lives on the stack and is destroyed when this
        // returns, so the script must copy out what it reads.
        TForm_ViewRBXDecriptionEdit form(nullptr, list, nullptr);
        form.ShowModal();
    };
    // The ComboBox entries are editable lists, whose text EditOf reads through their inner line
    // edit.
    const TKeysCase cases[] = {
        {"I/O edit", ioEdit, nullptr, QStringLiteral("Edit_Name"), QStringLiteral("Tank"), QStringLiteral("Tank")},
        // A space first: the name, not the Enable Mapping box, takes it.
        {"new mapping", newMapping, nullptr, QStringLiteral("Edit_MappingName"), QStringLiteral(" Tank"),
         QStringLiteral(" Tank")},
        {"sensitivity block edited", [&] { blocks(QStringLiteral("Sensitivity Blocks"), true); }, nullptr,
         QStringLiteral("ComboBox_IOSelector"), QStringLiteral("40001"), QStringLiteral("40001")},
        {"new fail-safe block", [&] { blocks(QStringLiteral("Fail Safe Blocks"), false); }, nullptr,
         QStringLiteral("ComboBox_IOSelector"), QStringLiteral("40001"), QStringLiteral("40001")},
        {"Modbus TCP mapping", modbusMapping, nullptr, QStringLiteral("ComboBox_LocalReg"), QStringLiteral("40001"),
         QStringLiteral("40001")},
        {"radio IP configuration", radio, nullptr, QStringLiteral("Edit_Octet3"), QStringLiteral("10"),
         QStringLiteral("10")},
        {"expansion module", expansionModule, nullptr, QStringLiteral("Edit_Name"), QStringLiteral("Pumps"),
         QStringLiteral("Pumps")},
        {"I/O selector",
         [north] {
             // A new form for each opening, so the second showing tests a fresh selector and not
             // one shown again.
             TForm_ViewUnitIOSelector form(nullptr, north);
             form.ShowModal();
         },
         nullptr, QStringLiteral("Edit_Address"), QStringLiteral("40001"), QStringLiteral("40001")},
    };
    for (const TKeysCase& c : cases)
        ExpectKeysLand(c);
}

} // namespace
} // namespace tarvix::test
