// The commands of the configured units (the 720R-M family and the 260S
// modules) from the running main window over a copy of the stored legacy
// project: the 720R-MT's Unit Summary as the report engine prints it, the
// update-time dialog of a 720R-MR and of a 260S with the range and the time
// the unit holds (the 260S then programmed into a simulated module), the
// Diagnostics window's capture of each, and what the window says after a
// 720R-M unit was programmed.
#include "FixtureProjects.h"

#include "app/TarvixStartup.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitDetailsPage.h"
#include "app/pages/UnitPage.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ProgramPrinter.h"
#include "common/ScriptedModal.h"
#include "devices/r720/Unit720RMR.h"
#include "devices/r720/Unit720RMT.h"
#include "devices/units260s/Image260S.h"
#include "devices/units260s/Unit260S.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/io/UpdateTime.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "peers/R720UnitSimulator.h"
#include "peers/RBXModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <QToolButton>
#include <memory>

namespace tarvix::test {
namespace {

constexpr int CommandsPort = 67;

// Runs `action` once `condition` holds (or after `timeoutMs`), from the
// event loop a capture runs; nothing runs once `owner` is gone.
void RunOnceWhen(QObject& owner, std::function<bool()> condition, std::function<void()> action, int timeoutMs = 10000)
{
    auto* timer = new QTimer(&owner);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (condition() || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start(5);
}

class ConfiguredUnitCommands : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        Services->Install(SessionPauseSeam(), [](int) {});
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    void TearDown() override
    {
        if (TTheComms_Form* log = ExistingComms_Form()) {
            log->hide();
            log->SetUnit(nullptr);
        }
        DeletePreviewWindows();
        UnregisterComPort(CommandsPort);
        TProgramServicesTest::TearDown();
    }

    void Open()
    {
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    // The line on the port, chosen in "Serial CommandsPort Setup".
    bool UsePort(const std::string& path)
    {
        RegisterComPort(CommandsPort, QString::fromStdString(path));
        emit Window->Utilities_Menu->aboutToShow();
        for (QAction* item : Window->SerialPortSetup_Menu->actions())
            if (item->isVisible() && item->data().toInt() == CommandsPort) {
                item->trigger();
                return Window->Session->Project()->GetCommPort() == CommandsPort;
            }
        return false;
    }

    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    // A unit added as Add Unit adds it, at the address (under the host when
    // given), its node in the tree.
    TUnit* AddUnit(const QString& model, int address, const QString& name, TUnit* host = nullptr)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TUnit* unit = host ? Units().AddUnitUnder(Units().GetCount(), model, host, 0xFFFF)
                           : Units().AddUnit(Units().GetCount(), model, 0xFFFF);
        if (!unit)
            return nullptr;
        unit->SetUnitName(name);
        unit->SaveUnitRow();
        Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
        return unit;
    }
    TUnitPage* ShowUnitPage(TUnit* unit)
    {
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }
    template <class TPageClass> TPageClass* ShowPage(TUnit* unit, int kind)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(unit, kind);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }
    static int RowOfCaption(const TRowListModel& model, const QString& caption)
    {
        for (int row = 0; row < model.Count(); ++row)
            if (model.Caption(row) == caption)
                return row;
        return -1;
    }
    static void SelectRow(TRowListView& list, int row)
    {
        list.clearSelection();
        list.selectionModel()->select(list.Model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The update-time dialog on the row: what it showed and the range, then
    // the time typed and OK.
    struct TDialogSeen
    {
        QStringList Boxes;
        QString Maximum;
        QString Minimum;
    };
    TDialogSeen EditTime(QPushButton* edit, const QStringList& typed)
    {
        TDialogSeen seen;
        TScriptedModal modal;
        modal.Expect<TTheUpdatetimesForm>([&](TTheUpdatetimesForm& form) {
            seen.Boxes = {form.Days_Edit->text(), form.Hours_Edit->text(), form.Mins_Edit->text(),
                          form.Secs_Edit->text()};
            seen.Maximum = form.MaxValue_Label->text();
            seen.Minimum = form.MinValue_Label->text();
            form.Days_Edit->setText(typed.value(0));
            form.Hours_Edit->setText(typed.value(1));
            form.Mins_Edit->setText(typed.value(2));
            form.Secs_Edit->setText(typed.value(3));
            form.OK_BitBtn->click();
        });
        edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        return seen;
    }
    // The unit page's Diagnostics: the Communications Log bound to the unit,
    // on the project's port.
    TTheComms_Form* OpenDiagnostics(TUnit* unit)
    {
        TUnitPage* page = ShowUnitPage(unit);
        if (!page || !page->Diagnostics_BitBtn->isEnabled())
            return nullptr;
        page->Diagnostics_BitBtn->click();
        TTheComms_Form* log = ExistingComms_Form();
        if (!log || !log->isVisible())
            return nullptr;
        log->PortBox()->setCurrentIndex(log->PortBox()->findText(ComPortName(CommandsPort)));
        return log;
    }

    QString Folder;
};

// ---- Unit Summary ----

// The 720R-MT's summary prints its eleven unit details after the unit-wide
// rows, with the values and units its Unit Details page shows.
TEST_F(ConfiguredUnitCommands, The720RMTUnitSummaryPrintsItsUnitDetails)
{
    auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
    ASSERT_NE(reservoir, nullptr);
    TUnitPage* page = ShowUnitPage(reservoir);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->UnitSummary_BitBtn->isEnabled());
    TestPrompt().Clear();
    const QStringList printed = Printed([&] { page->UnitSummary_BitBtn->click(); });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_TRUE(printed.contains(QStringLiteral("ReportTitle_AlField=Reservoir Configuration Report")))
        << printed.join(u'\n').toStdString();

    QStringList names;
    QStringList values;
    for (const QString& text : printed) {
        if (text.startsWith(QStringLiteral("DetailName_AlField=")))
            names << text.section(u'=', 1);
        else if (text.startsWith(QStringLiteral("DetailValue_AlField=")))
            values << text.section(u'=', 1);
    }
    const QStringList details = {QStringLiteral("Thermocouple Debounce"),
                                 QStringLiteral("Thermocouple Sample Period"),
                                 QStringLiteral("Thermocouple Warm Up Time"),
                                 QStringLiteral("Unit Temp Sample Period"),
                                 QStringLiteral("Unit Temp Warm Up Time"),
                                 QStringLiteral("Battery Sample Period"),
                                 QStringLiteral("Ain1 Debounce"),
                                 QStringLiteral("Ain1 Sample Period"),
                                 QStringLiteral("Ain1 Warm Up Time"),
                                 QStringLiteral("Din1 Debounce"),
                                 QStringLiteral("Din2 Debounce")};
    ASSERT_EQ(names.size(), values.size());
    EXPECT_EQ(names.mid(0, 4), (QStringList{QStringLiteral("Type"), QStringLiteral("System Address"),
                                            QStringLiteral("Unit Address"), QStringLiteral("Secondary Address")}))
        << names.join(u'\n').toStdString();
    EXPECT_EQ(names.mid(4), details) << names.join(u'\n').toStdString();

    // The same values as the rows of the unit's Unit Details page.
    auto* detailsPage = ShowPage<TUnitDetailsPage>(reservoir, NodeKinds::UnitDetails);
    ASSERT_NE(detailsPage, nullptr);
    const TRowListModel& rows = *detailsPage->Model();
    ASSERT_EQ(rows.Count(), details.size());
    for (int row = 0; row < rows.Count(); ++row) {
        EXPECT_EQ(rows.Caption(row), details.at(row));
        const QString units = rows.SubItem(row, 1).trimmed();
        const QString value = rows.SubItem(row, 0) + (units.isEmpty() ? QString() : " (" + units + ")");
        EXPECT_EQ(values.value(4 + row), value) << details.at(row).toStdString();
    }
}

// ---- Update times ----

// A 720R-MR's output reset time: the dialog shows the range the unit holds
// and keeps a typed time as the unit holds it (whole minutes above 16384
// seconds), in the page and after the project is opened again.
TEST_F(ConfiguredUnitCommands, The720RMRResetTimeDialogShowsTheRangeAndKeepsWhatTheUnitHolds)
{
    TUnit* outputs = AddUnit(QStringLiteral("720R-MR"), 40, QStringLiteral("Sluice Gate"));
    ASSERT_NE(outputs, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    auto* page = ShowPage<TResetTimesPage>(outputs, NodeKinds::ResetTimes);
    ASSERT_NE(page, nullptr);
    TRowListModel& model = *page->DropTime_ListView->Model();
    const int row = RowOfCaption(model, QStringLiteral("Digital Output 2"));
    ASSERT_GE(row, 0);
    SelectRow(*page->DropTime_ListView, row);
    TestPrompt().Clear();
    const TDialogSeen seen = EditTime(page->EditDropTime_BitBtn, {QStringLiteral("00"), QStringLiteral("05"),
                                                                  QStringLiteral("00"), QStringLiteral("45")});
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(seen.Maximum, QStringLiteral("22:18:08:00"));
    EXPECT_EQ(seen.Minimum, QStringLiteral("00:00:00:01"));
    // 18045 s are 300.75 minutes: the unit holds 301.
    const int shown = RowOfCaption(model, QStringLiteral("Digital Output 2"));
    ASSERT_GE(shown, 0);
    EXPECT_EQ(model.SubItem(shown, 0), QStringLiteral("00:05:01:00"));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    TUnit* reopened = Named(QStringLiteral("Sluice Gate"));
    ASSERT_NE(reopened, nullptr);
    const TInputOutputs* list = TInputOutputs::AsInputOutputs(reopened->GetInputOutputs());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FindIOByName(QStringLiteral("DOT2"))->GetUpdateTime()->GetUpdateTime(),
              QStringLiteral("00:05:01:00"));
}

// A 260S update time of one hour is more than the module holds (65535
// ticks of 0.032 s): the dialog shows the range and the time as the module
// holds it, and the module is programmed with that time.
TEST_F(ConfiguredUnitCommands, A260SUpdateTimeIsShownAndProgrammedAsTheModuleHoldsIt)
{
    TUnit* host = Named(QStringLiteral("Well Pump"));
    ASSERT_NE(host, nullptr);
    auto* module = dynamic_cast<TUnit260SBase*>(
        AddUnit(QStringLiteral("260S-12 (AIN)"), 110, QStringLiteral("Tank Module"), host));
    ASSERT_NE(module, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    auto* page = ShowPage<TUpdateTimesPage>(module, NodeKinds::UpdateTimes);
    ASSERT_NE(page, nullptr);
    TRowListModel& model = *page->UpdateTimes_ListView->Model();
    const int row = RowOfCaption(model, QStringLiteral("Analogue Input3"));
    ASSERT_GE(row, 0) << model.Caption(0).toStdString();
    SelectRow(*page->UpdateTimes_ListView, row);
    TestPrompt().Clear();
    const TDialogSeen seen = EditTime(page->EditUpdateTime_BitBtn, {QStringLiteral("00"), QStringLiteral("01"),
                                                                    QStringLiteral("00"), QStringLiteral("00")});
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(seen.Maximum, QStringLiteral("00:00:34:57"));
    EXPECT_EQ(seen.Minimum, QStringLiteral("00:00:00:01"));
    const TInputOutput* input =
        TInputOutputs::AsInputOutputs(module->GetInputOutputs())->FindIOByName(QStringLiteral("AIN3"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetUpdateTime()->GetUpdateTime(), QStringLiteral("00:00:34:57"));
    EXPECT_EQ(model.SubItem(RowOfCaption(model, QStringLiteral("Analogue Input3")), 0), QStringLiteral("00:00:34:57"));

    // "&Program Unit": the module holds the time shown.
    peers::TRBXModuleSimulator line(module->GetExpectedModuleType());
    line.SetInput(s260::FirmwareRegister, 0x0106);
    line.SetHolding(s260::AddressRegister, module->GetAddressWord());
    ASSERT_TRUE(UsePort(line.SlavePath()));
    TUnitPage* unitPage = ShowUnitPage(module);
    ASSERT_NE(unitPage, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    unitPage->ProgramUnit_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    // 2097 s are 65531 ticks: the module's time is the one shown.
    const quint16 held = line.Holding(s260::InputUpdateTimeBase + input->GetAddress());
    EXPECT_EQ(held, 65531);
    EXPECT_EQ(s260::UpdateTimeText(held), QStringLiteral("00:00:34:57"));
}

// ---- Communications Log ----

// The 720R-MR's Diagnostics run the unit's own capture: its radio monitor
// ("o7") and the lines it reports, decoded as the 720R-MR sends them.
TEST_F(ConfiguredUnitCommands, The720RMRDiagnosticsRunTheUnitsOwnMonitor)
{
    peers::TR720UnitSimulator line("T720R-MR");
    ASSERT_TRUE(UsePort(line.SlavePath()));
    TUnit* outputs = AddUnit(QStringLiteral("720R-MR"), 40, QStringLiteral("Sluice Gate"));
    ASSERT_NE(outputs, nullptr);
    TTheComms_Form* log = OpenDiagnostics(outputs);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->StartButton()->isEnabled());
    TestPrompt().Clear();
    bool reported = false;
    QObject scope;
    RunOnceWhen(
        scope, [&] { return line.IsMonitoring(); },
        [&] { reported = line.ReportRadioLine("-71 (T9): 00 05 83 01 00 FE 00"); });
    RunOnceWhen(
        scope, [&] { return log->Engine().List().RowCount() > 0; }, [&] { log->StopClick(); });
    log->StartButton()->click();
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(reported);
    EXPECT_EQ(line.MonitorStarts(), 1);
    EXPECT_FALSE(line.IsMonitoring()) << "the monitor is left at the end";
    ASSERT_EQ(log->Engine().List().RowCount(), 1);
    EXPECT_TRUE(log->Engine().List().RowText(0).endsWith(QStringLiteral(" Rx 00 05 83 01 00 FE 00   --71")))
        << log->Engine().List().RowText(0).toStdString();
    EXPECT_EQ(log->StatusText(0), QStringLiteral("Monitor Comms Disabled."));
}

// A 720R-MT has no capture of its own: Monitor Comms starts nothing, asks
// nothing and sends nothing.
TEST_F(ConfiguredUnitCommands, The720RMTStartsNoCapture)
{
    peers::TR720UnitSimulator line("T720R-MT");
    ASSERT_TRUE(UsePort(line.SlavePath()));
    TTheComms_Form* log = OpenDiagnostics(Named(QStringLiteral("Reservoir")));
    ASSERT_NE(log, nullptr);
    auto* monitor = log->findChild<QToolButton*>();
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(monitor->text(), QStringLiteral("Monitor Comms"));
    TestPrompt().Clear();
    // A capture that started anyway is stopped after a while.
    QObject scope;
    RunOnceWhen(
        scope, [&] { return log->Engine().IsCapturing(); }, [&] { log->StopClick(); }, 3000);
    monitor->click();
    EXPECT_FALSE(monitor->isChecked());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(line.Requests().empty());
    EXPECT_FALSE(log->Engine().IsActive());
    EXPECT_EQ(log->Engine().List().RowCount(), 0);
}

// ---- After programming ----

// Programming a 720R-MT or a 720R-MR from the unit page ends without the
// power-down message of other units: the program sequence resets the unit
// itself.
TEST_F(ConfiguredUnitCommands, A720RMUnitProgrammedFromTheUnitPageIsNotToBePoweredDown)
{
    TUnit* outputs = AddUnit(QStringLiteral("720R-MR"), 40, QStringLiteral("Sluice Gate"));
    ASSERT_NE(outputs, nullptr);
    const quint16 system = quint16(Window->Session->Project()->GetSystemAddress());
    for (TUnit* unit : {Named(QStringLiteral("Reservoir")), outputs}) {
        SCOPED_TRACE(unit->GetUnitName().toStdString());
        peers::TR720UnitSimulator line(dynamic_cast<TUnit720RMT*>(unit) ? "T720R-MT" : "T720R-MR");
        line.SetWord(74, system);
        line.SetByte(76, quint8(unit->GetLowestAddress()));
        line.SetByte(927, quint8(unit->GetSecondaryAddress() < 0 ? 255 : unit->GetSecondaryAddress()));
        ASSERT_TRUE(UsePort(line.SlavePath()));
        TUnitPage* page = ShowUnitPage(unit);
        ASSERT_NE(page, nullptr);
        TestPrompt().Clear();
        TestPrompt().Answer(mrYes);
        page->ProgramUnit_BitBtn->click();
        const QStringList texts = TestPrompt().Texts();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Write Configuration To Unit?")})
            << texts.join(u'\n').toStdString();
        // Programmed: the configuration validated and the unit reset.
        EXPECT_EQ(line.Byte(64), 62);
        EXPECT_GE(line.Resets(), 1);
        EXPECT_TRUE(Window->isEnabled());
    }
}

// ---- The 720R-MT as the sender of a mapping ----

class ConfiguredUnitLinks : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        Folder = Scratch.filePath(QStringLiteral("n8"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    void Open()
    {
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    // The unit's "Mappings" node selected; its mapping page.
    TFrame_ViewMappingsEdit* MappingsPage(TUnit* unit)
    {
        TTreeNode* node = Window->Tree->FindNodeOfUnit(unit);
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == QStringLiteral("Mappings") &&
                Window->Tree->SelectNode(node->GetChild(index)))
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
        return nullptr;
    }

    QString Folder;
};

// An N8 unit's incoming mapping from a 720R-MT that does not send it is
// shown as unknown; reconnected in the linker to the 720R-MT's analogue
// input, the 720R-MT's block-mapping image sends that input to the N8
// unit's register, and so it stays when the project is opened again.
TEST_F(ConfiguredUnitLinks, AnUnknownMappingReconnectedToA720RMTIsSentByIt)
{
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 20;
    TestPrompt().Answer(mrYes);
    auto* sensor = dynamic_cast<TUnit720RMT*>(Units().AddUnit(Units().GetCount(), QStringLiteral("720R-MT"), 0xFFFF));
    ASSERT_NE(sensor, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    sensor->SetUnitName(QStringLiteral("Tank Sensor"));
    sensor->SaveUnitRow();
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
    auto* north = dynamic_cast<TUnitN8*>(Named(QStringLiteral("North Field")));
    ASSERT_NE(north, nullptr);

    // The N8 unit knows of a value from the 720R-MT's address.
    TMappingV1InputRecord record;
    record.DestinationName = north->GetUnitID();
    record.DestinationRef = QStringLiteral("#") + north->GetAddressText();
    record.SourceUnitName = sensor->GetUnitID();
    record.SourceUnit = sensor;
    record.NumberingFlag = 1;
    QString registerText;
    QString virtualAddressText;
    north->CreateIncomingMapping(record, 40020, QString(), registerText, virtualAddressText);
    TMappingsV1Incoming* incoming = north->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1);
    TMappingV1Incoming* mapping = incoming->Incoming(0);
    ASSERT_FALSE(mapping->IsLinkedToSource());
    ASSERT_EQ(sensor->GetBlockMaps()->GetCount(), 0);

    TFrame_ViewMappingsEdit* page = MappingsPage(north);
    ASSERT_NE(page, nullptr);
    TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->DataRowCount(), 1);
    unknown->Frame_Table->DrawGrid->setCurrentIndex(
        unknown->Frame_Table->Model()->index(TObjectTableModel::ModelRowOfListIndex(1), 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewInputMappingLinker>([&](TForm_ViewInputMappingLinker& form) {
            EXPECT_EQ(form.ChosenUnit(), sensor);
            const QList<QListWidgetItem*> rows =
                form.ListView_SourceInput->findItems(QStringLiteral("Analogue Input"), Qt::MatchStartsWith);
            ASSERT_FALSE(rows.isEmpty());
            form.ListView_SourceInput->setCurrentItem(rows.first());
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        TestPrompt().Clear();
        unknown->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    // The 720R-MT sends its analogue input (input register 8) to the N8 unit.
    TBlockMaps720RMT& image = *sensor->GetBlockMaps();
    ASSERT_EQ(image.GetCount(), 1);
    EXPECT_EQ(image.Entry(0)->GetSourceCount(), 1);
    EXPECT_EQ(image.Entry(0)->GetSourceRegister(0), 8);
    EXPECT_EQ(image.Entry(0)->GetDestinationRef(), north->GetUnitID());
    EXPECT_EQ(image.Entry(0)->GetDestinationIO(), QStringLiteral("#") + QString::number(mapping->GetIReg()));
    EXPECT_TRUE(mapping->IsLinkedToSource());
    EXPECT_EQ(unknown->DataRowCount(), 0);

    const QString northID = north->GetUnitID();
    const QString sensorID = sensor->GetUnitID();
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* reopened = dynamic_cast<TUnit720RMT*>(Units().FindByID(sensorID));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->GetBlockMaps()->GetCount(), 1);
    EXPECT_EQ(reopened->GetBlockMaps()->Entry(0)->GetDestinationRef(), northID);
    auto* again = dynamic_cast<TUnitN8*>(Units().FindByID(northID));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMappings()->GetLegacyIncoming()->GetCount(), 1);
    EXPECT_TRUE(again->GetMappings()->GetLegacyIncoming()->Incoming(0)->IsLinkedToSource());
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
