// The legacy pages of the running main window on the stored legacy project:
// update times of several rows edited by one dialog and written into a
// simulated unit, then read back into a new unit; the mappings page's
// commands, its popup and the reprogram warning when the page is left.
#include "ColumnTexts.h"
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/AddressMapPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/shell/UnitsToReprogram.h"
#include "foundation/core/Rescale.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "legacy/io/UpdateTime.h"
#include "peers/LegacyUnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace tarvix::test {
namespace {

// Works the legacy pages by pressing the buttons and menu actions of the real main window, then
// compares the unit's objects, the page's list model and the recorded prompts. Most tests open a
// scratch copy of a stored project, show a page by selecting its tree node, select rows and start
// a command. A dialog's script is registered before the command, because the command comes back
// after the dialog has closed. Recorded prompts pile up until they are cleared, so a step that
// compares messages clears them first. The mapping tests share a fixture that opens the project
// and holds two of its units.
constexpr int PagesPort = 66;

// Adds the driver libraries, a registered port and a simulated unit to the program's services.
// gtest makes a new fixture object for each test, so the simulator and the registered port do not
// carry over. The project is not opened here, because one test needs the window while no project
// is open.
class LegacyPagesWindow : public TProgramServicesTest
{
protected:
    // A fatal failure in here makes gtest skip the test body, yet TearDown still runs. The base
    // comes first; the scratch path, the port and the simulator build on it.
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        // The driver libraries and Wirelane beside the program.
        ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                FilePath(QStringLiteral("Drivers"))));
        // Ties port number 66 to the simulator's end of the line, so that choosing 66 in the
        // window's menu leads the program to the simulated unit.
        RegisterComPort(PagesPort, QString::fromStdString(Line.SlavePath()));
        Line.ActAs240Unit("240 02");
    }
    // Undoes SetUp in reverse: the port is withdrawn before the base takes its services down.
    void TearDown() override
    {
        UnregisterComPort(PagesPort);
        TProgramServicesTest::TearDown();
    }

    // Works on a copy in the scratch folder, so edits never reach the stored project and the copy
    // can be closed and opened again. A failed ASSERT returns from this function alone; callers
    // therefore wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well. Tests that do not
    // talk to a unit pass false and leave the port as the project has it.
    void Open(bool choosePort)
    {
        const QString folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        if (!choosePort)
            return;
        ChooseComPortFromMenu(*Window, PagesPort);
        // Checks that the choice made in the menu has reached the project, before a test relies on
        // it to program a unit.
        ASSERT_EQ(Window->Session->Project()->GetCommPort(), PagesPort);
    }
    // Asked of the session at each call, so that after a project is closed and opened again it
    // gives the units of the newly opened one.
    TUnits& Units() const { return *Window->Session->Units(); }
    // Gives nullptr when no unit has the name or what is found is not a TUnit, so callers assert
    // the result. The pointer belongs to the open project and has to be fetched again after a
    // reopening.
    TUnit* Named(const char* name) const { return dynamic_cast<TUnit*>(Units().FindByName(QLatin1String(name))); }
    // The unit's setting-group node of the kind selected; its page.
    template <class TPageClass> TPageClass* ShowPage(TUnit* unit, int kind)
    {
        // Selecting the node is what brings the page up for this unit; the page is then taken from
        // the host by its kind. The answer is nullptr when the unit has no such node, when the
        // selection does not succeed or when the page is of another class. Selecting also leaves
        // the page shown before, which on the mappings page can raise the reprogram warning.
        TTreeNode* node = Window->Tree->FindUnitChildNode(unit, kind);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }
    static void SelectRows(TRowListView& list, const QList<int>& rows)
    {
        // The Select flag adds to what is selected, so the old selection has to be cleared first.
        // The Rows flag widens the index in column 0 to the whole row. An empty list of rows
        // leaves nothing selected.
        list.clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.Model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The caption and texts of the unit's update-time rows.
    static QStringList UpdateTimeRows(const TUnit& unit)
    {
        // Reads the rows from the unit's own inputs and outputs and not from a page, so the edited
        // unit and the one read back can be compared without showing either.
        TLegacyListRows rows;
        InputOutputsOf(&unit)->FillInputUpdateTimesView(rows);
        QStringList texts;
        for (int row = 0; row < rows.Count(); ++row)
            texts.append(rows.RowText(row));
        return texts;
    }

    // The simulated unit at the other end of the port; it has to outlive the registration made
    // with its path, which TearDown ends.
    peers::TLegacyUnitSimulator Line;
};

// A time the dialog cannot read is told, the dialog stays open, and what
// the user leaves it with decides: Cancel stores nothing, a readable time
// is stored.
TEST_F(LegacyPagesWindow, AnUpdateTimeThatIsNoNumberIsToldAndTheDialogStaysOpen)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    TUnit* pump = Named("Pump House");
    ASSERT_NE(pump, nullptr);
    auto* page = ShowPage<TUpdateTimesPage>(pump, NodeKinds::UpdateTimes);
    ASSERT_NE(page, nullptr);
    TRowListModel& model = *page->UpdateTimes_ListView->Model();
    ASSERT_GE(model.Count(), 1);
    // The object behind the row is kept to read the stored value directly, so the checks do not
    // depend on what the list happens to show.
    auto* time = dynamic_cast<TUpdateTime*>(model.RowData(0));
    ASSERT_NE(time, nullptr);
    const QString stored = time->GetUpdateTime();
    const QString integer = QStringLiteral("Please ensure that all edit boxes have an integer value entered");
    struct TCase
    {
        const char* Days;
        const char* Minutes;
        const char* Seconds;
    };
    // Each case spoils one box and leaves the others readable: letters, a letter in the days, a
    // negative number, and a number with a letter after it. The last shows that "1s" must not be
    // read as 1. The hours are "00" throughout.
    const TCase unreadable[] = {{"00", "ab", "00"}, {"x", "01", "00"}, {"00", "-1", "00"}, {"00", "01", "1s"}};
    for (const TCase& c : unreadable) {
        SCOPED_TRACE(c.Minutes);
        SelectRows(*page->UpdateTimes_ListView, {0});
        TestPrompt().Clear();
        // Noted inside the script, because the form can no longer be asked once the click that
        // opened it has returned.
        bool open = false;
        TScriptedModal modal;
        modal.Expect<TTheUpdatetimesForm>([&](TTheUpdatetimesForm& form) {
            form.Days_Edit->setText(QLatin1String(c.Days));
            form.Hours_Edit->setText(QStringLiteral("00"));
            form.Mins_Edit->setText(QLatin1String(c.Minutes));
            form.Secs_Edit->setText(QLatin1String(c.Seconds));
            form.OK_BitBtn->click();
            // Asked right after OK and before Escape, since Escape closes the dialog in any case.
            // Without Escape the refused dialog would stay open and the click on the page's button
            // would not return.
            open = form.isVisible();
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        page->EditUpdateTime_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(open);
        // Compares the whole list, so a second message for the same OK would fail as well as a
        // missing one.
        EXPECT_EQ(TestPrompt().Texts(), QStringList{integer});
        EXPECT_EQ(time->GetUpdateTime(), stored);
    }
    // Mended while the dialog is still open: stored.
    SelectRows(*page->UpdateTimes_ListView, {0});
    TestPrompt().Clear();
    TScriptedModal modal;
    // Presses OK twice in one dialog: with "ab" in the minutes it is told and stays, with "07" it
    // is accepted. The script does nothing more, so the second OK itself has to close the dialog.
    // One message is expected from the two presses.
    modal.Expect<TTheUpdatetimesForm>([&](TTheUpdatetimesForm& form) {
        form.Days_Edit->setText(QStringLiteral("00"));
        form.Hours_Edit->setText(QStringLiteral("00"));
        form.Mins_Edit->setText(QStringLiteral("ab"));
        form.Secs_Edit->setText(QStringLiteral("00"));
        form.OK_BitBtn->click();
        form.Mins_Edit->setText(QStringLiteral("07"));
        form.OK_BitBtn->click();
    });
    page->EditUpdateTime_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{integer});
    // Compared with the old value and not with a fixed text. This proves a change only as long as
    // the project's first update time is not already seven minutes.
    EXPECT_NE(time->GetUpdateTime(), stored);
    EXPECT_FALSE(time->GetUpdateTime().contains(QStringLiteral("ab"))) << time->GetUpdateTime().toStdString();
}

TEST_F(LegacyPagesWindow, ThreeUpdateTimesEditedTogetherAreWrittenAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    TUnit* pump = Named("Pump House");
    ASSERT_NE(pump, nullptr);
    auto* page = ShowPage<TUpdateTimesPage>(pump, NodeKinds::UpdateTimes);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->UPdtUnitType_Label->text(), pump->GetTypeName());
    TRowListModel& model = *page->UpdateTimes_ListView->Model();
    // Row 0 serves as the control that must not change and rows 1 to 3 are edited, hence at least
    // four rows.
    ASSERT_GE(model.Count(), 4);
    QList<TUpdateTime*> times;
    for (int row : {1, 2, 3}) {
        times.append(dynamic_cast<TUpdateTime*>(model.RowData(row)));
        ASSERT_NE(times.last(), nullptr);
    }
    // Taken before the edit, to show later that the row outside the selection kept its time.
    const QString untouched = dynamic_cast<TUpdateTime*>(model.RowData(0))->GetUpdateTime();

    SelectRows(*page->UpdateTimes_ListView, {1, 2, 3});
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
            // With several rows selected the dialog has no single type or address to name, so both
            // labels read "Multiple".
            EXPECT_EQ(form.Type_Label->text(), QStringLiteral("Multiple"));
            EXPECT_EQ(form.Address_Label->text(), QStringLiteral("Multiple"));
            form.Days_Edit->setText(QStringLiteral("00"));
            form.Hours_Edit->setText(QStringLiteral("00"));
            form.Mins_Edit->setText(QStringLiteral("20"));
            form.Secs_Edit->setText(QStringLiteral("00"));
            form.OK_BitBtn->click();
        });
        page->EditUpdateTime_BitBtn->click();
    }
    // No message may have come up; the texts are printed on failure to show which one did.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // The dialog showed once; the time, as the unit holds it, went to all
    // three rows; the first of them is selected again after the refill.
    const QString edited = times.first()->GetUpdateTime();
    EXPECT_NE(edited, TUpdateTime::NotSet);
    for (TUpdateTime* time : times)
        EXPECT_EQ(time->GetUpdateTime(), edited);
    EXPECT_EQ(dynamic_cast<TUpdateTime*>(model.RowData(0))->GetUpdateTime(), untouched);
    EXPECT_EQ(model.SelectedRows(), QList<int>{1});
    EXPECT_TRUE(model.SubItem(2, 0).contains(edited) || model.SubItem(2, 0) == edited)
        << model.SubItem(2, 0).toStdString();
    // Taken before the unit is programmed, so the rows read back are measured against the edit
    // itself and not against something the transfer might have changed.
    const QStringList written = UpdateTimeRows(*pump);

    // "&Program Unit" on the unit page, then "&Load into New" of its type.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(pump)));
    auto* unitPage = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(unitPage, nullptr);
    TestPrompt().Clear();
    // The answer is laid ready before the click, because the question comes up while the click is
    // still being handled.
    TestPrompt().Answer(mrYes);
    unitPage->ProgramUnit_BitBtn->click();
    // Looks for the closing message among the texts, since the question that was answered is
    // recorded there too.
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << TestPrompt().Texts().join(u'\n').toStdString();

    // The new unit is expected at the end of the list, so the count before loading is also its
    // index afterwards: with 5 units before, it is item 5 and the count becomes 6.
    const int before = Units().GetCount();
    Dialogs.PickAnswer = true;
    // Answers the choice of an address for the new unit with 20, so that no script is needed for
    // it.
    Dialogs.PickedAddress = 20;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            // The type has to be the one that was programmed. A text missing from the box gives
            // index -1, which leaves nothing chosen.
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-2")));
            // The protocol box may be empty for a type; its first entry is chosen only when there
            // is one.
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
    }
    ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    // Compares captions and times of the whole list, so the rows that were not edited must survive
    // the way out and back as well.
    EXPECT_EQ(UpdateTimeRows(*Units().UnitItem(before)), written);
}

TEST_F(LegacyPagesWindow, TheAddressMapListsTheUnitsOfEachAddress)
{
    TestPrompt().Clear();
    // Has to come before the project is opened: without a project the command tells the user and
    // stops.
    Window->AddressMap_Menu->trigger();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No Project is selected.")});

    ASSERT_NO_FATAL_FAILURE(Open(false));
    Window->AddressMap_Menu->trigger();
    TAddressMapPage* page = AddressMapPageOf(*Window->Pages);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Window->Pages->PageControl()->currentWidget(), page);
    TAddressMapModel& rows = *page->Model();
    // One row for each address from 1 to 127, whether a unit has it or not. The row number is the
    // address less one: row 4 is address 5 and row 5 is address 6.
    ASSERT_EQ(rows.RowCount(), 127);
    EXPECT_EQ(rows.Caption(4), QStringLiteral("5"));
    EXPECT_EQ(rows.SubItem(4, 0), QStringLiteral("Pump House"));
    EXPECT_EQ(rows.SubItemCount(5), 0) << "address 6 holds no unit";
    ExpectColumnTextsWhole(*page->AddressMap_ListView, {1});

    // "&Details" on a row without units shows nothing; on address 5 the
    // units list titled "Unit Details".
    page->AddressMap_ListView->setCurrentIndex(rows.index(5, 0));
    // No script is waiting at this point, so nothing is ready to serve a dialog for the empty
    // address. The script is registered after this, for the row of address 5.
    page->Context_AddressMapDetails->trigger();
    page->AddressMap_ListView->setCurrentIndex(rows.index(4, 0));
    TScriptedModal modal;
    modal.Expect<TForm_UnitsList>([](TForm_UnitsList& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Unit Details"));
        EXPECT_EQ(form.ListView_Units->Model()->Count(), 1);
        EXPECT_EQ(form.ListView_Units->Model()->Caption(0), QStringLiteral("Pump House"));
        // The addresses and their headings whole, "Secondary Address" too,
        // in a form wide enough for every column.
        ExpectColumnTextsWhole(*form.ListView_Units, {1, 2});
        const QScrollBar* across = form.ListView_Units->horizontalScrollBar();
        // A maximum of 0 means that there is nothing to scroll sideways, so the columns fit. It is
        // waited for, because the bar's range settles with the form's layout.
        EXPECT_TRUE(WaitUntil([across] { return across->maximum() == 0; }, 1000)) << across->maximum();
        form.Cancel_BitBtn->click();
    });
    page->Context_AddressMapDetails->trigger();
}

// Edits two set points in one dialog and checks that both take the typed pair, while the dialog
// names them "Multiple" and no message comes up.
TEST_F(LegacyPagesWindow, SelectedSetpointsTakeTheValuesOfOneDialog)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    TUnit* pump = Named("Pump House");
    ASSERT_NE(pump, nullptr);
    auto* page = ShowPage<TSetpointsPage>(pump, NodeKinds::SetPoints);
    ASSERT_NE(page, nullptr);
    TRowListModel& model = *page->Setpoints_ListView->Model();
    ASSERT_GE(model.Count(), 3);
    auto* first = dynamic_cast<TSetpoint*>(model.RowData(1));
    auto* second = dynamic_cast<TSetpoint*>(model.RowData(2));
    ASSERT_TRUE(first && second);
    SelectRows(*page->Setpoints_ListView, {1, 2});
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheSetPointConfig_Form>([](TTheSetPointConfig_Form& form) {
            EXPECT_EQ(form.Name_Label->text(), QStringLiteral("Multiple"));
            form.High_Edit->setText(QStringLiteral("80"));
            form.Low_Edit->setText(QStringLiteral("20"));
            form.OK_BitBtn->click();
        });
        page->EditSetpoint_BitBtn->click();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // The unit holds the value as text, which may be written in another way than it was typed, so
    // it is compared as a number. The second set point is then compared with the first as text,
    // since both went through the same storing.
    EXPECT_EQ(first->GetHighSetpoint().toDouble(), 80.0);
    EXPECT_EQ(first->GetLowSetpoint().toDouble(), 20.0);
    EXPECT_EQ(second->GetHighSetpoint(), first->GetHighSetpoint());
    EXPECT_EQ(second->GetLowSetpoint(), first->GetLowSetpoint());
    // After the list is filled again only the first of the edited rows is selected, as on the
    // update times page.
    EXPECT_EQ(model.SelectedRows(), QList<int>{1});
}

// A set point edited on the set points page: the list, filled again with
// the values as the unit holds them, shows them whole (a 260S-12 module's
// values typed with decimals; a 380-K's kept by an OK that changed nothing,
// as its driver writes them).
TEST_F(LegacyPagesWindow, ASetpointListFilledAgainShowsItsValuesWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // The parent for the serial module, which is added under a unit and not directly to the
    // project.
    TUnit* host = Named("Well Pump");
    ASSERT_NE(host, nullptr);
    struct TCase
    {
        // One unit type to add and the values to type. Serial decides whether the unit goes under
        // the host or stands on its own; a null High also means that Low is not used.
        const char* Type;
        int Address;
        bool Serial;
        const char* High; // nullptr: left as shown
        const char* Low;
    };
    const TCase cases[] = {
        {"260S-12 (AIN)", 110, true, "90.5", "10.25"},
        {"380-K", 40, false, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = c.Address;
        const QString type = QString::fromLatin1(c.Type);
        TUnit* unit = c.Serial ? Units().AddUnitUnder(Units().GetCount(), type, host, 0xFFFF)
                               : Units().AddUnit(Units().GetCount(), type, 0xFFFF);
        ASSERT_NE(unit, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        // The unit was added through the project's list and not by a command of the window, so the
        // tree is built again to give ShowPage a node to find.
        Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
        auto* page = ShowPage<TSetpointsPage>(unit, NodeKinds::SetPoints);
        ASSERT_NE(page, nullptr);
        TRowListView& list = *page->Setpoints_ListView;
        ASSERT_GE(list.Model()->Count(), 1);
        // Measured before the edit and again after it, so that columns too narrow from the start
        // are told apart from columns that went wrong when the list was filled again.
        ExpectColumnTextsWhole(list, {1, 2});
        SelectRows(list, {0});
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TTheSetPointConfig_Form>([&c](TTheSetPointConfig_Form& form) {
                if (c.High) {
                    form.High_Edit->setText(QString::fromLatin1(c.High));
                    form.Low_Edit->setText(QString::fromLatin1(c.Low));
                }
                form.OK_BitBtn->click();
            });
            page->EditSetpoint_BitBtn->click();
        }
        EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
        // Fetched from row 0 after the edit, because the page has filled its list again by then.
        auto* point = dynamic_cast<TSetpoint*>(list.Model()->RowData(0));
        ASSERT_NE(point, nullptr);
        if (c.High) {
            // These numbers repeat the texts of the first case. A further case with typed values
            // would need its own expected numbers here.
            EXPECT_EQ(point->GetHighSetpoint().toDouble(), 90.5);
            EXPECT_EQ(point->GetLowSetpoint().toDouble(), 10.25);
        }
        // The text of this column begins with the low value, so it is compared with the start of
        // the text and must show the value in full, decimals included.
        EXPECT_TRUE(list.Model()->SubItem(0, 0).startsWith(point->GetLowSetpoint()))
            << list.Model()->SubItem(0, 0).toStdString();
        ExpectColumnTextsWhole(list, {1, 2});
    }
}

TEST_F(LegacyPagesWindow, TheDriverChecksABatterySensitivityAsABatteryOne)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    TUnit* pump = Named("Pump House");
    ASSERT_NE(pump, nullptr);
    auto* page = ShowPage<TSensitivitiesPage>(pump, NodeKinds::Sensitivities);
    ASSERT_NE(page, nullptr);
    TRowListModel& model = *page->Sens_ListView->Model();
    // Finds the first row whose object is a sensitivity of the wanted type, or -1 when there is
    // none. It reads the model at each call, so it can be used again after the page has been
    // refilled.
    const auto rowOf = [&model](TIOType type) {
        for (int row = 0; row < model.Count(); ++row)
            if (auto* sensitivity = dynamic_cast<TSensitivity*>(model.RowData(row));
                sensitivity && sensitivity->GetIOType() == type)
                return row;
        return -1;
    };
    // The 240-2's driver library rounds an analogue sensitivity (kind 1) to
    // its steps and has no battery sensitivity (kind 5) to take.
    struct TCase
    {
        TIOType Type;
        const char* Shown;
        bool Taken;
    };
    // The battery input's type is shown in the dialog as "NONE" and its value is refused, while
    // the analogue one is taken. Both get the same 10, so the difference comes from the type and
    // not from the number.
    const TCase cases[] = {{TIOType::BATTVS, "NONE", false}, {TIOType::AIN, "AIN", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        const int row = rowOf(c.Type);
        ASSERT_GE(row, 0);
        auto* sensitivity = dynamic_cast<TSensitivity*>(model.RowData(row));
        // Kept to show that a refused value leaves the stored one unchanged.
        const QString before = sensitivity->GetValue();
        SelectRows(*page->Sens_ListView, {row});
        QString type;
        QString maximum;
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TTheSensConfig_Form>([&](TTheSensConfig_Form& form) {
                type = form.IOType_Label->text();
                maximum = form.MaxValue_Label->text();
                form.Sensitivity_Edit->setText(QStringLiteral("10"));
                form.OK_BitBtn->click();
                // A value the unit refuses is told and the dialog stays open.
                EXPECT_EQ(form.isVisible(), !c.Taken);
                if (form.isVisible())
                    form.Cancel_BitBtn->click();
            });
            page->EditSens_BitBtn->click();
        }
        EXPECT_EQ(type, QLatin1String(c.Shown));
        EXPECT_FALSE(maximum.isEmpty());
        // Refreshed, the page lists the object again.
        sensitivity = dynamic_cast<TSensitivity*>(model.RowData(rowOf(c.Type)));
        // A row that was no longer found would give -1; the cast result is checked before it is
        // used.
        ASSERT_NE(sensitivity, nullptr);
        if (c.Taken) {
            EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
            // The two checks belong together: the value must lie within 0.5 of the typed 10 and
            // yet not be 10. A result of 9.8 would pass, while 10.0 would mean that the driver had
            // not rounded it.
            EXPECT_NEAR(sensitivity->GetValue().toDouble(), 10.0, 0.5);
            EXPECT_NE(sensitivity->GetValue().toDouble(), 10.0) << "rounded to the driver's step";
        } else {
            EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Sensitivity is outside specified range")});
            EXPECT_EQ(sensitivity->GetValue(), before);
        }
    }
}

// A 240-C's comms-fail time that is not set shows so in the list and in
// its dialog (four empty boxes and "Not Set"), never as a day count of -1;
// a time typed there is stored.
class GatewayTimesPage : public TProgramServicesTest
{
protected:
    // Brings up the reset times page of "Control Room". Each step depends on the one before, so a
    // missing unit, a missing node or a failed selection gives nullptr. It is called again after
    // the project is reopened, because it looks the unit up anew.
    TResetTimesPage* ShowTimes()
    {
        TUnit* gateway = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Control Room")));
        TTreeNode* node = gateway ? Window->Tree->FindUnitChildNode(gateway, NodeKinds::ResetTimes) : nullptr;
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TResetTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::ResetTimes));
    }
};

TEST_F(GatewayTimesPage, ACommsFailTimeNotSetShowsNotSetAndTakesATypedTime)
{
    const QString folder = Scratch.filePath(QStringLiteral("linking"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("linking"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    TResetTimesPage* page = ShowTimes();
    ASSERT_NE(page, nullptr);
    // A pointer and not a reference, because it is set to the new page's model after the project
    // has been opened again.
    TRowListModel* model = page->DropTime_ListView->Model();
    ASSERT_GE(model->Count(), 1);
    EXPECT_EQ(model->SubItem(0, 0), QStringLiteral("Not Set"));
    // The row is remembered by its caption, so the later steps do not depend on it keeping its
    // place when the list is filled again.
    const QString caption = model->Caption(0);
    // Holds the model by reference, so after the reopening it reads the model then assigned. When
    // no row has the caption it returns an empty text, which fails the comparisons.
    const auto timeOf = [&model](const QString& caption) {
        for (int row = 0; row < model->Count(); ++row)
            if (model->Caption(row) == caption)
                return model->SubItem(row, 0);
        return QString();
    };

    // Shown not set; OK without a time stores nothing.
    const auto shownNotSet = [](TTheUpdatetimesForm& form) {
        // Run in both dialogs: after the refused OK and Cancel, the second one must still open as
        // not set. A time that is not set must also not appear as a disabled one.
        EXPECT_TRUE(form.NotSet_Label->isVisible());
        EXPECT_EQ(form.NotSet_Label->text(), QStringLiteral("Not Set"));
        for (QLineEdit* box : {form.Days_Edit, form.Hours_Edit, form.Mins_Edit, form.Secs_Edit})
            EXPECT_EQ(box->text(), QString()) << box->objectName().toStdString();
        EXPECT_FALSE(form.Disable_CheckBox->isChecked());
    };
    TScriptedModal modal;
    modal.Expect<TTheUpdatetimesForm>([&](TTheUpdatetimesForm& form) {
        shownNotSet(form);
        // Cleared here, so that the message counted afterwards is the one OK gives.
        TestPrompt().Clear();
        form.OK_BitBtn->click();
        EXPECT_TRUE(form.isVisible()) << "told, and left open";
        form.Cancel_BitBtn->click();
    });
    model->SelectAndShow(0);
    page->EditDropTime_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Please ensure that all edit boxes have an integer value entered")});
    EXPECT_EQ(timeOf(caption), QStringLiteral("Not Set"));

    // A time typed: the note goes, the time is stored.
    modal.Expect<TTheUpdatetimesForm>([&](TTheUpdatetimesForm& form) {
        shownNotSet(form);
        // Typed as key presses, because setText does not send the textEdited signal that typing
        // does. The note has to vanish with this first character, before the other boxes are
        // filled.
        QTest::keyClicks(form.Days_Edit, QStringLiteral("0"));
        EXPECT_FALSE(form.NotSet_Label->isVisible());
        form.Hours_Edit->setText(QStringLiteral("0"));
        form.Mins_Edit->setText(QStringLiteral("5"));
        form.Secs_Edit->setText(QStringLiteral("0"));
        form.OK_BitBtn->click();
    });
    for (int row = 0; row < model->Count(); ++row)
        if (model->Caption(row) == caption)
            model->SelectAndShow(row);
    page->EditDropTime_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    // The text gives days, hours, minutes and seconds: the boxes 0, 0, 5 and 0 read "00:00:05:00".
    EXPECT_EQ(timeOf(caption), QStringLiteral("00:00:05:00"));

    // Closing ends the life of the project's units, so the page and the model are fetched again
    // below. Finding the same time there shows that it was stored with the project and not just
    // kept in memory.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    page = ShowTimes();
    ASSERT_NE(page, nullptr);
    model = page->DropTime_ListView->Model();
    EXPECT_EQ(timeOf(caption), QStringLiteral("00:00:05:00"));
}

// Opens the project in SetUp without choosing a port, as the mapping tests work on the project and
// do not talk to a unit. Pump and Well are good while this project is open; a test that reopens it
// must look its units up again.
class LegacyMappingsPage : public LegacyPagesWindow
{
protected:
    void SetUp() override
    {
        LegacyPagesWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open(false));
        Pump = Named("Pump House");
        Well = Named("Well Pump");
        ASSERT_TRUE(Pump && Well);
    }
    TMappingsPage* ShowMappings()
    {
        TMappingsPage* page = ShowPage<TMappingsPage>(Pump, NodeKinds::Mappings);
        // Replaces the showing of the popup with nothing. A real menu would wait for the user;
        // with this the tests trigger its actions directly.
        if (page)
            page->PopupAt = [](QMenu*, const QPoint&) {};
        return page;
    }
    int RowOf(TMappingsPage& page, const TMapping* mapping) const
    {
        // Asks the list model for the row, because a mapping's place in the unit's list need not
        // be its row on the page. Callers take a result below 0 as not listed.
        return TMappings::FindListItem(*page.ListModel(), mapping);
    }

    TUnit* Pump = nullptr;
    TUnit* Well = nullptr;
};

// One dialog with two inputs selected makes two mappings: the first gets the register chosen in
// the picker, the second the next free one after it.
TEST_F(LegacyMappingsPage, TwoInputsAddedToTheGatewayTakeThePickedRegisterAndTheNextFree)
{
    TUnit* gateway = Named("Control Room");
    ASSERT_NE(gateway, nullptr);
    TMaps240c* image = TMaps240c::Of(gateway);
    ASSERT_NE(image, nullptr);
    // The picked register has to be free at the start, or the test would say nothing about taking
    // it.
    ASSERT_TRUE(image->IsLocationFree(25));
    // Asked before the mappings are made, while the answer is still free. The search starts at 26,
    // just after the picked 25, so if 26 were in use it would give a later one.
    const QString next = image->FindFreeImageLocation(26);
    // The 240-1 sends to the gateway on channels of its own.
    auto* page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    TMaps* maps = MapsOf(Well);
    const int count = maps->Count();
    const int rows = page->ListModel()->Count();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->AddToSelection(0);
        form.OrigIO_ListView->AddToSelection(1);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
        // Opens the register picker on top of this dialog, where the second script serves it. The
        // click returns when the picker has closed, so the box can be checked on the next line.
        form.DestImage_SpeedButton->click();
        EXPECT_EQ(form.DestIO_Edit->text(), QStringLiteral("25"));
        form.OK_BitBtn->click();
    });
    modal.Expect<TImageLcn_Form>([](TImageLcn_Form& picker) {
        // Row 2 and column 5 of the grid, both counted from 0, are register 25.
        picker.ClickCell(2, 5);
        picker.OKButton()->click();
    });
    page->AddIOMapping_PopupMenuItem->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(maps->Count(), count + 2);
    EXPECT_EQ(page->ListModel()->Count(), rows + 2);
    // New mappings are appended, so the old count is the index of the first one.
    TMapping* first = maps->Item(count);
    TMapping* second = maps->Item(count + 1);
    EXPECT_EQ(gateway->GetIncomingMappingText(first), QStringLiteral("25"));
    EXPECT_EQ(gateway->GetIncomingMappingText(second), next);
    // The two must come from different inputs and not be the same input sent twice.
    EXPECT_NE(first->GetSourceIOName(), second->GetSourceIOName());
}

// A gateway that moves to a spare address during the dialog makes every
// unit's mapping list anew; the page then shows the new list and touches
// nothing of the old one.
TEST_F(LegacyMappingsPage, MappingListsMadeAnewDuringTheDialogAreShownAsTheyAre)
{
    TMap* mapping = MapsOf(Pump)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {},
                                                       Well->GetUnitID(), QStringLiteral("DOT1"), false, false);
    // Kept as text, because the mapping object itself goes when the lists are made anew.
    const QString id = mapping->GetID();
    TMappingsPage* page = ShowMappings();
    ASSERT_NE(page, nullptr);
    const int stored = MapsOf(Pump)->Count();
    // Edit: the dialog answers OK after the reload.
    page->Dialogs.EditIOMapping = [](TUnit&, TMappings&, TMapping&, const QList<TMapping*>&) {
        // Stands for the gateway's move: the unit's lists are replaced while the page is still
        // waiting for the answer. The references handed to the dialog belong to the old lists, so
        // nothing may use them after this call.
        ProjectHost().ReloadMappings();
        return true;
    };
    SelectRows(*page->MappingConfig_ListView, {RowOf(*page, mapping)});
    page->EditMapping_BitBtn->click();
    // Asked for again, since the list known before the dialog has been replaced.
    TMaps* reloaded = MapsOf(Pump);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Count(), stored);
    ASSERT_NE(reloaded->FindByID(id), nullptr);
    page = ShowMappings();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ListModel()->Count(), stored);

    // New: the dialog deletes its new mapping, reloads and cancels; the
    // stored mappings all stay.
    page->Dialogs.EditIOMapping = [](TUnit&, TMappings& mappings, TMapping& added, const QList<TMapping*>&) {
        // The ID is read and the mapping deleted before the reload, while both still exist. The
        // cast gives the unit's own kind of list, and nothing is deleted if it is not one.
        if (TMaps* maps = TMaps::AsMaps(&mappings))
            maps->DeleteMappingByID(added.GetID());
        ProjectHost().ReloadMappings();
        // A cancel normally makes the page remove the mapping it has just added. Here it is gone
        // already, so the count must come back to the stored number and not to one less.
        return false;
    };
    page->AddIOMapping_PopupMenuItem->trigger();
    reloaded = MapsOf(Pump);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Count(), stored);
    EXPECT_NE(reloaded->FindByID(id), nullptr);
    page = ShowMappings();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ListModel()->Count(), stored);
}

// A new mapping to a gateway that must move to a spare address: the real
// dialog asks, the gateway moves, the page shows the lists loaded again, and
// the project opened again holds the move and the mappings as they were.
TEST_F(LegacyMappingsPage, AGatewayMovingForANewMappingIsStoredWithTheMappingsItHad)
{
    // A gateway at the top radio address, every channel of the 240-1's route
    // to it in use.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 95;
    TestPrompt().Answer(mrYes);
    TUnit* gateway = Units().AddUnit(Units().GetCount(), QStringLiteral("240-C"), 0xFFFF);
    ASSERT_NE(gateway, nullptr);
    gateway->SetUnitName(QStringLiteral("Far Gateway"));
    // Saves the new name with the project; the end of the test looks for the unit under it after
    // the reopening.
    gateway->SaveUnitRow();
    TMaps240c* image = TMaps240c::Of(gateway);
    ASSERT_NE(image, nullptr);
    TMaps* maps = MapsOf(Well);
    // The number of output channels the 240-1's type offers. One mapping is made for each, so that
    // the next one finds no channel free on the present route.
    const int channels = Well->Capabilities().Num_OPChannels;
    ASSERT_GT(channels, 0);
    for (int i = 0; i < channels; ++i) {
        TMap* mapping = maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {},
                                                   gateway->GetUnitID(), QStringLiteral("-1"), false, false);
        QString io;
        // The mapping starts with a destination of "-1"; the gateway then works out the output
        // that reaches the first free register, and that is stored in the mapping. Storing it
        // before the next round matters, as the next search must find this register and channel in
        // use.
        ASSERT_TRUE(gateway->FindIncomingMapping(mapping, image->FirstFreeImageLocation(), io));
        mapping->SetDestinationIO(io);
    }
    // What each of the 240-1's mappings is, by its ID; the gateway's old
    // address stays one of its addresses, so the mappings to it still reach
    // it.
    const auto describe = [](TUnits& units, TUnit& source) {
        // Keyed by ID, so that two descriptions are equal whatever order the lists have after
        // loading. A unit without a mapping list gives an empty map. The units are passed in,
        // which lets the same function describe the reopened project.
        QMap<QString, QString> described;
        TMaps* list = MapsOf(&source);
        for (int i = 0; list && i < list->Count(); ++i) {
            TMapping* mapping = list->Item(i);
            // By ID, or by an address that a unit holds.
            TUnit* destination = units.FindByRef(mapping->GetDestinationUnitRef());
            described.insert(mapping->GetID(),
                             QStringLiteral("%1 > %2 %3 at %4")
                                 .arg(mapping->GetSourceIOName(), destination ? destination->GetUnitName() : QString(),
                                      mapping->GetDestinationIOName(),
                                      destination ? destination->GetIncomingMappingText(mapping) : QString()));
        }
        return described;
    };
    const QMap<QString, QString> before = describe(Units(), *Well);
    // At least as many as were added, since the unit may have had mappings already; those are
    // compared too.
    ASSERT_GE(before.size(), channels);
    // A mapping whose register the gateway cannot tell would end in " at " with nothing after it.
    // Such lines would compare equal before and after and prove nothing, so they are ruled out
    // first.
    for (const QString& line : before)
        EXPECT_FALSE(line.endsWith(QLatin1String(" at "))) << "each with its register";

    auto* page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            form.OrigIO_ListView->SelectOnly(1);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
            // Choosing the gateway can already bring up the question and end the dialog, so OK is
            // pressed only if the form is still there.
            if (form.isVisible())
                form.OK_BitBtn->click();
        });
        page->AddIOMapping_PopupMenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    // The question, and, the route having changed, the units to reprogram;
    // no error.
    const QStringList texts = TestPrompt().Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts.at(1), QStringLiteral("The following units MUST be reprogrammed for the new mappings to take "
                                          "effect: \r\rWell Pump, Far Gateway"));
    EXPECT_TRUE(texts.first().startsWith(
        QStringLiteral("The Unit Address for Far Gateway must be changed to allow virtual addresses to be added.")));
    // The gateway is the same object as before, since the move replaces the mapping lists and not
    // the units. The new address is remembered for the check after the reopening and is not fixed
    // to a number, only to being other than 95.
    const QString moved = gateway->GetAddressText();
    EXPECT_NE(moved, QStringLiteral("95"));
    // The new mapping is gone; the page lists the lists loaded again.
    EXPECT_EQ(describe(Units(), *Well), before);
    page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ListModel()->Count(), MapsOf(Well)->Count());
    // Each row of the page must belong to the unit's present list; a row left from the old one
    // would carry an ID or an object that is no longer there.
    for (int row = 0; row < page->ListModel()->Count(); ++row)
        EXPECT_NE(MapsOf(Well)->FindByID(dynamic_cast<TMapping*>(page->ListModel()->RowData(row))->GetID()), nullptr);

    // Stored: the project opened again through the window.
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    // From here the pointers to the gateway, its image and the fixture's units are no longer used;
    // the units are looked up again by name.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* reopened = Named("Far Gateway");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetAddressText(), moved);
    TUnit* well = Named("Well Pump");
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(describe(Units(), *well), before);
}

// Edits one mapping through the popup's action and follows the list of units to reprogram from the
// dialog to the warning given when the page is left.
TEST_F(LegacyMappingsPage, AnEditFromThePopupWarnsOnceWhenThePageIsLeft)
{
    TMap* mapping = MapsOf(Pump)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {},
                                                       Well->GetUnitID(), QStringLiteral("DOT1"), false, false);
    TMappingsPage* page = ShowMappings();
    ASSERT_NE(page, nullptr);
    const int row = RowOf(*page, mapping);
    ASSERT_GE(row, 0);
    int shown = 0;
    // Takes the place of the real dialog. With a single row selected the page hands over that
    // mapping and an empty set, the set being for several mappings edited together.
    page->Dialogs.EditIOMapping = [&](TUnit& unit, TMappings&, TMapping& edited, const QList<TMapping*>& set) {
        ++shown;
        EXPECT_EQ(&edited, mapping);
        EXPECT_TRUE(set.isEmpty());
        // The dialog finds the page's list; the model names both ends of
        // the changed link, as often as it changes it.
        EXPECT_EQ(LegacyHost().MainMappingListView(), static_cast<ILegacyListView*>(page->ListModel()));
        // The same pair is reported twice on purpose: the warning must still name each unit once.
        LegacyHost().AddUnitsToReprogram(&unit, Well);
        LegacyHost().AddUnitsToReprogram(&unit, Well);
        return true;
    };
    SelectRows(*page->MappingConfig_ListView, {row});
    // Called directly in place of a right click, so that the page prepares its popup for the
    // selected row before the action is triggered.
    page->MappingConfig_ListViewContextMenu(QPoint(5, 5));
    page->Edit_PopupMenuItem->trigger();
    EXPECT_EQ(shown, 1);
    // The row is looked up again, because the list has been filled anew since the edit.
    EXPECT_EQ(page->ListModel()->SelectedRows(), QList<int>{RowOf(*page, mapping)});

    TestPrompt().Clear();
    // Selecting another unit's node leaves the mappings page, and that is when the warning is
    // given.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Well)));
    const QString warning = QStringLiteral("The following units MUST be reprogrammed for the new mappings to take "
                                           "effect: \r\rPump House, Well Pump");
    EXPECT_EQ(TestPrompt().Texts(), QStringList{warning});
    // Back and away again without a change: no second warning.
    ASSERT_NE(ShowMappings(), nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Well)));
    // The texts were not cleared in between, so the list still holds the first warning and a
    // second one would make it longer.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{warning});
}

// A click as the user makes it on a row of a dialog's list.
void ClickRow(QListWidget& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QListWidgetItem* item = list.item(row);
    ASSERT_NE(item, nullptr);
    // The row has to be in view first: its rectangle is in the coordinates of the viewport, and a
    // click outside the visible part would not reach it.
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(item).center());
}

// In the I/O lists of the mapping dialog a plain click selects that row
// alone and shows it in the box below; Ctrl and Shift add to the selection,
// the box keeping the first selected row.
TEST_F(LegacyMappingsPage, APlainClickSelectsOneRowAndCtrlOrShiftExtend)
{
    auto* page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    const int count = MapsOf(Well)->Count();
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        TLegacyRowsList& inputs = *form.OrigIO_ListView;
        // The clicks below go as far as row 4, so five inputs are needed.
        ASSERT_GE(inputs.Count(), 5);
        ClickRow(inputs, 1);
        ClickRow(inputs, 3);
        EXPECT_EQ(inputs.SelectedRows(), QList<int>{3});
        EXPECT_EQ(form.OrigIO_Edit->text(), inputs.Caption(3));
        ClickRow(inputs, 4, Qt::ControlModifier);
        EXPECT_EQ(inputs.SelectedRows(), (QList<int>{3, 4}));
        EXPECT_EQ(form.OrigIO_Edit->text(), inputs.Caption(3));
        // The range runs from the row clicked last, row 4, back to row 1. It therefore takes in
        // row 2, which had not been clicked, and gives rows 1 to 4.
        ClickRow(inputs, 1, Qt::ShiftModifier);
        EXPECT_EQ(inputs.SelectedRows(), (QList<int>{1, 2, 3, 4}));
        ClickRow(inputs, 2);
        EXPECT_EQ(inputs.SelectedRows(), QList<int>{2});
        EXPECT_EQ(form.OrigIO_Edit->text(), inputs.Caption(2));

        // The outputs of an ordinary destination (here the unit itself)
        // likewise.
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(Well));
        TLegacyRowsList& outputs = *form.DestIO_ListView;
        ASSERT_GE(outputs.Count(), 2);
        ClickRow(outputs, 0);
        ClickRow(outputs, 1);
        EXPECT_EQ(outputs.SelectedRows(), QList<int>{1});
        EXPECT_EQ(form.DestIO_Edit->text(), outputs.Caption(1));
        ClickRow(outputs, 0, Qt::ControlModifier);
        EXPECT_EQ(outputs.SelectedRows(), (QList<int>{0, 1}));
        // The mapping made for this dialog is dropped again by the cancel, which the count at the
        // end confirms.
        form.Cancel_BitBtn->click();
    });
    page->NewIOMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(MapsOf(Well)->Count(), count);
}

// An N8 destination lists each of its output registers once: a value over
// two registers (a float) by its first register only.
TEST_F(LegacyMappingsPage, AnN8DestinationListsEachOutputOnce)
{
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 40;
    // Answers Yes to a question that may come up while the unit is added.
    TestPrompt().Answer(mrYes);
    TUnit* n8 = Units().AddUnit(Units().GetCount(), QStringLiteral("N8"), 0xFFFF);
    ASSERT_NE(n8, nullptr);
    auto* page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    QStringList captions;
    QList<int> floatRegisters;
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(n8));
        // Starts at 1, leaving out the list's first row. An index in the captions is therefore one
        // less than its row in the list.
        for (int row = 1; row < form.DestIO_ListView->Count(); ++row)
            captions.append(form.DestIO_ListView->Caption(row));
        // Choosing a float row shows its first register.
        const int row = captions.indexOf(QStringLiteral("AO2 Float")) + 1;
        // A caption that is not found gives -1, which the added 1 turns into row 0; the check for
        // more than 0 catches that.
        ASSERT_GT(row, 0);
        ClickRow(*form.DestIO_ListView, row);
        floatRegisters.append(form.DestIO_Edit->text().toInt());
        form.Cancel_BitBtn->click();
    });
    page->NewIOMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(captions.count(QStringLiteral("AO1 Float")), 1) << captions.join(u'|').toStdString();
    EXPECT_EQ(captions.count(QStringLiteral("AO2 Float")), 1);
    // A set keeps equal captions once, so equal sizes mean that no caption was listed twice.
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), captions.size())
        << captions.join(u'|').toStdString();
    // Also fails if the script stopped before the click, since the list would then be empty.
    EXPECT_EQ(floatRegisters, QList<int>{48003});
    // The 16-bit outputs and the pulsed outputs' low words stay.
    EXPECT_TRUE(captions.contains(QStringLiteral("AO1")));
    EXPECT_TRUE(captions.contains(QStringLiteral("PO1 LO")));
}

// On a screen of another resolution the gateway's register picker, opened
// from the mapping dialog, scales its grid's cells with the grid: all of
// its hundred registers show, none cut off at the dialog's edge.
TEST_F(LegacyMappingsPage, TheRegisterPickerShowsItsWholeGridOnAScreenOfLowerResolution)
{
    TUnit* gateway = Named("Control Room");
    ASSERT_NE(gateway, nullptr);
    auto* page = ShowPage<TMappingsPage>(Well, NodeKinds::Mappings);
    ASSERT_NE(page, nullptr);
    // The dialogs are made from here on, for a screen of 72 pixels per inch.
    InitDpiScale(72);
    QStringList cut;
    TScriptedModal modal;
    modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
        form.OrigIO_ListView->SelectOnly(1);
        form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
        form.DestImage_SpeedButton->click();
        form.Cancel_BitBtn->click();
    });
    modal.Expect<TImageLcn_Form>([&](TImageLcn_Form& picker) {
        QTableWidget& grid = *picker.Grid();
        // Cell rectangles are given in the viewport's coordinates, so they can be compared with
        // its rectangle directly. A cell that is partly outside is counted as cut, and its text
        // names it in the failure message.
        const QRect shown = grid.viewport()->rect();
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int column = 0; column < grid.columnCount(); ++column)
                if (!shown.contains(grid.visualRect(grid.model()->index(row, column))))
                    cut.append(grid.item(row, column)->text());
        // The grid's corner is carried over into the picker's coordinates, because a grid that
        // shows its cells in full could itself reach past the dialog's edge.
        EXPECT_TRUE(picker.rect().contains(QRect(grid.mapTo(&picker, QPoint(0, 0)), grid.size())));
        picker.reject();
    });
    page->NewIOMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
}

TEST_F(LegacyMappingsPage, RefusalsLeaveTheMappingsAsTheyWere)
{
    TMaps& maps = *MapsOf(Pump);
    TMap* first = maps.AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, Well->GetUnitID(),
                                            QStringLiteral("DOT1"), false, false);
    TMap* elsewhere = maps.AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN2"), {}, {},
                                                Named("Reservoir")->GetUnitID(), QStringLiteral("DOT1"), false, false);
    TMap* startup = maps.AddMappingFromValues(TMappingKind::Startup, QStringLiteral("None"), {}, {}, Well->GetUnitID(),
                                              QStringLiteral("DOT2"), false, false);
    TMappingsPage* page = ShowMappings();
    ASSERT_NE(page, nullptr);
    int shown = 0;
    // Counts the call and answers as if OK had been pressed. The comma makes the answer true
    // whatever the count; the count has to stay 0 while the refusals are tested.
    page->Dialogs.EditIOMapping = [&](TUnit&, TMappings&, TMapping&, const QList<TMapping*>&) { return ++shown, true; };
    const int count = maps.Count();

    struct TCase
    {
        // Two mappings to select together and the warning expected. The first is an ordinary I/O
        // mapping in both cases; the second differs in its destination or in its kind.
        TMapping* First;
        TMapping* Second;
        QString Warning;
    };
    const TCase cases[] = {
        {first, elsewhere,
         QStringLiteral("Multiple Mappings can only be edited for mappings with the same Destination Address.")},
        {first, startup, QStringLiteral("Multiple Mappings can only be edited for I/O mappings.")},
    };
    for (const TCase& c : cases) {
        const int a = RowOf(*page, c.First);
        const int b = RowOf(*page, c.Second);
        ASSERT_GE(a, 0);
        // The cases are written for the I/O mapping being the upper of the two rows, so the order
        // is checked before the rows are selected.
        ASSERT_LT(a, b) << "the second mapping must follow the first in the list";
        SelectRows(*page->MappingConfig_ListView, {a, b});
        TestPrompt().Clear();
        page->EditMapping_BitBtn->click();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{c.Warning});
    }
    EXPECT_EQ(shown, 0);

    // A start-up mapping for a unit without outputs is refused before one
    // is added.
    ASSERT_TRUE(Pump->HasNoOutputs());
    TestPrompt().Clear();
    // The count afterwards shows that the refusal came without a start-up mapping being left
    // behind.
    page->NewPollMapping_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No Startup Poll allowed for this unit type.")});
    EXPECT_EQ(maps.Count(), count);

    // A new I/O mapping whose dialog is cancelled goes again.
    page->Dialogs.EditIOMapping = [](TUnit&, TMappings&, TMapping&, const QList<TMapping*>&) { return false; };
    page->NewIOMapping_BitBtn->click();
    EXPECT_EQ(maps.Count(), count);
    EXPECT_EQ(page->ListModel()->Count(), count);

    // Delete asks first; Yes removes the selected mappings.
    SelectRows(*page->MappingConfig_ListView, {RowOf(*page, elsewhere)});
    TestPrompt().Clear();
    // No first, then Yes, with the same selection: the refused deletion must leave both the
    // mappings and the selected row, as the second click selects nothing itself.
    TestPrompt().Answer(mrNo);
    page->DeleteMapping_BitBtn->click();
    EXPECT_EQ(maps.Count(), count);
    TestPrompt().Answer(mrYes);
    page->DeleteMapping_BitBtn->click();
    // The question was recorded twice, once for each click, so the first text is looked at.
    // value() gives an empty text if there is none, which fails the comparison without stopping
    // the program.
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Delete the selected Mappings?"));
    EXPECT_EQ(maps.Count(), count - 1);
    EXPECT_EQ(page->ListModel()->Count(), count - 1);
}

// A new mapping into the 240-C "Control Room" at register 10: the 240-2
// offers its routes no channel, so the gateway refuses it with its message
// and nothing is saved: no mapping, no route, no extra gateway address and
// no units to reprogram when the page is left. The 240-1 has channels: its
// mapping is saved and both ends are to be reprogrammed.
TEST_F(LegacyMappingsPage, OnlyASavedMappingToTheGatewayAsksForReprogramming)
{
    TUnit* gateway = Named("Control Room");
    ASSERT_NE(gateway, nullptr);
    TMaps240c* image = TMaps240c::Of(gateway);
    ASSERT_NE(image, nullptr);
    // Gives the addresses as texts in their order, so that two states can be compared as a whole;
    // a unit without an address list gives an empty one.
    const auto addressesOf = [](TUnit* unit) {
        QStringList texts;
        const IUnitAddresses* addresses = unit->GetAddresses();
        for (int i = 0; addresses && i < addresses->Count(); ++i)
            texts.append(addresses->AddressText(i));
        return texts;
    };
    struct TCase
    {
        const char* Source;
        const char* Input;
        bool Saved;
    };
    // The refused case comes first and has to leave register 10 free, since the saved case then
    // takes it. In the other order the check that the register is free would fail.
    const TCase cases[] = {
        {"Pump House", "Analogue Input 1", false},
        {"Well Pump", "Digital Input 1", true},
    };
    // The 240-2's type offers a gateway remote no output channel, and the
    // unit uses no output offset that would give it one.
    ASSERT_EQ(Pump->Capabilities().Num_OPChannels, 0);
    // Both conditions are checked up front: if the 240-2 had a channel by either way, the gateway
    // would have no reason to refuse and the first case would test something else.
    ASSERT_FALSE(Pump->UsesOutputOffset());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source);
        TUnit* source = Named(c.Source);
        ASSERT_NE(source, nullptr);
        TMaps* maps = MapsOf(source);
        ASSERT_NE(maps, nullptr);
        // The mappings, the gateway's remotes and its addresses are noted before the dialog,
        // because a refusal must leave all three as they were.
        const int count = maps->Count();
        const int remotes = image->RemoteCount();
        const QStringList addresses = addressesOf(gateway);
        ASSERT_TRUE(image->IsLocationFree(10));
        auto* page = ShowPage<TMappingsPage>(source, NodeKinds::Mappings);
        ASSERT_NE(page, nullptr);
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                TLegacyRowsList& inputs = *form.OrigIO_ListView;
                int row = -1;
                for (int i = 0; i < inputs.Count() && row < 0; ++i)
                    if (inputs.Caption(i) == QLatin1String(c.Input))
                        row = i;
                ASSERT_GE(row, 0);
                inputs.SelectOnly(row);
                form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(gateway));
                // The register is typed into the box here and not taken from the picker, so the
                // gateway checks it when OK is pressed.
                form.DestIO_Edit->setText(QStringLiteral("10"));
                form.OK_BitBtn->click();
            });
            page->NewIOMapping_BitBtn->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
        }
        const QStringList texts = TestPrompt().Texts();
        if (c.Saved) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'\n').toStdString();
            ASSERT_EQ(maps->Count(), count + 1);
            EXPECT_EQ(gateway->GetIncomingMappingText(maps->Item(count)), QStringLiteral("10"));
            // Read before the page is left, while the units are still waiting to be named in the
            // warning.
            EXPECT_EQ(UnitsToReprogramText(), QStringLiteral("Well Pump, Control Room"));
        } else {
            ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(texts.first().startsWith(
                QStringLiteral("There are no free virtual addresses that are suitable for the unit Control Room.")));
            EXPECT_EQ(maps->Count(), count);
            EXPECT_EQ(page->ListModel()->Count(), count);
            EXPECT_EQ(image->RemoteCount(), remotes);
            EXPECT_EQ(addressesOf(gateway), addresses);
            EXPECT_TRUE(image->IsLocationFree(10));
            EXPECT_EQ(UnitsToReprogramText(), QString());
        }
        // Leaving the page warns only for the saved mapping.
        TestPrompt().Clear();
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(gateway)));
        const QStringList warnings = TestPrompt().Texts();
        if (c.Saved)
            EXPECT_EQ(warnings, QStringList{QStringLiteral("The following units MUST be reprogrammed for the new "
                                                           "mappings to take effect: \r\rWell Pump, Control Room")});
        else
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace tarvix::test
