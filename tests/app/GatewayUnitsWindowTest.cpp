// The 240-C and 240-G gateways through the running main window over the
// stored projects: the 240-G's unit details listed, edited and kept with the
// project; the gateways' Unit Summary and Mapping Summary as the report
// engine lays them out; the Communications Log's decode of a command to a
// 240-C; the end of writing a 240-C into the simulated module; and the Unit
// Summary of a driver-library unit, each setting once.
#include "FixtureProjects.h"

#include "app/legacy/UnitDetailForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitDetailsPage.h"
#include "app/pages/UnitPage.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ReportEngine.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Maps240c.h"
#include "peers/ModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace tarvix::test {
namespace {

constexpr int ModulePort = 65;

class GatewayUnitsWindow : public TProgramServicesTest
{
protected:
    void TearDown() override
    {
        DeletePreviewWindows();
        TProgramServicesTest::TearDown();
    }

    // A copy of the stored project opened through the window.
    QString Open(const QString& fixture)
    {
        const QString folder = Scratch.filePath(fixture);
        EXPECT_TRUE(CopyFixtureProject(fixture, folder));
        OpenProjectThroughWindow(*Window, folder);
        EXPECT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
        return folder;
    }
    void Reopen(const QString& folder)
    {
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
    }

    TUnit* UnitNamed(const QString& name) const
    {
        return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name));
    }
    static TTreeNode* Child(TTreeNode* node, const QString& caption)
    {
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == caption)
                return node->GetChild(index);
        return nullptr;
    }
    TUnitPage* ShowUnitPage(const QString& name)
    {
        TUnit* unit = UnitNamed(name);
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }
    TUnitDetailsPage* ShowDetailsPage(const QString& name)
    {
        TUnit* unit = UnitNamed(name);
        TTreeNode* node = unit ? Child(Window->Tree->FindNodeOfUnit(unit), QStringLiteral("Unit Details")) : nullptr;
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return Window->Pages->PageAs<TUnitDetailsPage>(NodeKinds::UnitDetails);
    }
    // Each row of the details page: caption, value and units.
    static QStringList Rows(TUnitDetailsPage& page)
    {
        QStringList rows;
        TRowListModel* model = page.Model();
        for (int row = 0; row < model->Count(); ++row)
            rows.append(model->Caption(row) + u'|' + model->SubItem(row, 0) + u'|' + model->SubItem(row, 1));
        return rows;
    }

    static QString Join(const QStringList& texts) { return texts.join(u'\n'); }
};

// ---- The 240-G's unit details -------------------------------------------------------------------------------------

TEST_F(GatewayUnitsWindow, TheGatewayDetailsAreListedEditedAndKeptWithTheProject)
{
    const QString folder = Open(QStringLiteral("gateway"));
    TUnitDetailsPage* page = ShowDetailsPage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), (QStringList{QStringLiteral("Number of Transmissions Retries|4|"),
                                        QStringLiteral("Number of Tx Only Transmissions|3|"),
                                        QStringLiteral("Reset On Buffer Empty|No|")}));

    // Retries: 5 is refused with the message and the form stays open; 1 is
    // taken.
    page->Model()->SelectAndShow(0);
    {
        TScriptedModal modal;
        modal.Expect<TForm_UnitDetail>([](TForm_UnitDetail& form) {
            EXPECT_EQ(form.Label_Param->text(), QStringLiteral("Number of Transmissions Retries"));
            EXPECT_EQ(form.Label_MinValue->text() + u'-' + form.Label_MaxValue->text(), QStringLiteral("0-4"));
            EXPECT_EQ(form.Edit_Value->text(), QStringLiteral("4"));
            form.Edit_Value->setText(QStringLiteral("5"));
            form.OK_BitBtn->click();
            EXPECT_TRUE(form.isVisible());
            form.Edit_Value->setText(QStringLiteral(" 1 "));
            form.OK_BitBtn->click();
        });
        page->UnitWide_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Please enter the maximum number of Tx retries\r\n\r\n"
                                                               "Valid range: 0 to 4")});
    // The transmit-only count: 6 is refused, 5 taken; the reset: ticked.
    TestPrompt().Clear();
    page->Model()->SelectAndShow(1);
    {
        TScriptedModal modal;
        modal.Expect<TForm_UnitDetail>([](TForm_UnitDetail& form) {
            form.Edit_Value->setText(QStringLiteral("6"));
            form.OK_BitBtn->click();
            form.Edit_Value->setText(QStringLiteral("5"));
            form.OK_BitBtn->click();
        });
        page->UnitWide_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Please enter the number of transmissions required for Non-Acknowledged "
                                         "messages\r\n\r\nValid range: 1 to 5")});
    page->Model()->SelectAndShow(2);
    {
        TScriptedModal modal;
        modal.Expect<TForm_UnitDetail>([](TForm_UnitDetail& form) {
            EXPECT_EQ(form.CheckBox->text(), QStringLiteral("Reset On Buffer Empty"));
            EXPECT_FALSE(form.CheckBox->isChecked());
            form.CheckBox->setChecked(true);
            form.OK_BitBtn->click();
        });
        page->UnitWide_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    const QStringList edited = {QStringLiteral("Number of Transmissions Retries|1|"),
                                QStringLiteral("Number of Tx Only Transmissions|5|"),
                                QStringLiteral("Reset On Buffer Empty|Yes|")};
    EXPECT_EQ(Rows(*page), edited);

    // Cancel changes nothing.
    page->Model()->SelectAndShow(0);
    {
        TScriptedModal modal;
        modal.Expect<TForm_UnitDetail>([](TForm_UnitDetail& form) {
            form.Edit_Value->setText(QStringLiteral("3"));
            form.Cancel_BitBtn->click();
        });
        page->UnitWide_BitBtn->click();
    }
    EXPECT_EQ(Rows(*page), edited);

    // Kept with the project; the other gateways keep theirs.
    ASSERT_NO_FATAL_FAILURE(Reopen(folder));
    page = ShowDetailsPage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page), edited);
    page = ShowDetailsPage(QStringLiteral("Profibus Slave"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page).value(0), QStringLiteral("Number of Transmissions Retries|4|"));
}

// Escape, Cancel and the close box of the unit detail dialog store nothing
// and leave the page as it was: its rows, and the row chosen, which "Edit
// Parameter" edits again at once.
TEST_F(GatewayUnitsWindow, LeavingTheUnitDetailDialogKeepsTheChosenRow)
{
    struct TCase
    {
        const char* Fixture;
        const char* Unit;
    };
    const TCase cases[] = {{"gateway", "Ethernet"}, {"legacy", "Reservoir"}};
    const std::vector<std::pair<const char*, std::function<void(TForm_UnitDetail&)>>> leaves = {
        {"Escape", [](TForm_UnitDetail& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"Cancel", [](TForm_UnitDetail& form) { form.Cancel_BitBtn->click(); }},
        {"close box", [](TForm_UnitDetail& form) { form.close(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        if (ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        Open(QLatin1String(c.Fixture));
        TUnitDetailsPage* page = ShowDetailsPage(QLatin1String(c.Unit));
        ASSERT_NE(page, nullptr);
        const QStringList rows = Rows(*page);
        ASSERT_GE(rows.size(), 1);
        const int row = int(rows.size()) - 1;
        page->Model()->SelectAndShow(row);
        for (const auto& [how, leave] : leaves) {
            SCOPED_TRACE(how);
            QString edited;
            TScriptedModal modal;
            modal.Expect<TForm_UnitDetail>([&, leave = leave](TForm_UnitDetail& form) {
                edited = form.CheckBox->isVisible() ? form.CheckBox->text() : form.Label_Param->text();
                if (form.Edit_Value->isVisible())
                    form.Edit_Value->setText(QStringLiteral("1"));
                if (form.CheckBox->isVisible())
                    form.CheckBox->toggle();
                leave(form);
            });
            page->UnitWide_BitBtn->click();
            EXPECT_TRUE(modal.ScriptUsedUp());
            EXPECT_EQ(edited, rows[row].section(u'|', 0, 0));
            EXPECT_EQ(Rows(*page), rows);
            EXPECT_EQ(page->Model()->SelectedRows(), QList<int>{row});
        }
    }
}

// Each time the unit detail dialog opens, the value box has the focus with
// the old value selected: what the user types replaces it and Return keeps
// it. The dialog lives for the program, so its second showing counts.
TEST_F(GatewayUnitsWindow, TheUnitDetailTakesWhatIsTypedEachTimeItOpens)
{
    Open(QStringLiteral("gateway"));
    TUnitDetailsPage* page = ShowDetailsPage(QStringLiteral("Ethernet"));
    ASSERT_NE(page, nullptr);
    for (const QString& typed : {QStringLiteral("2"), QStringLiteral("3")}) {
        SCOPED_TRACE(typed.toStdString());
        page->Model()->SelectAndShow(0);
        TScriptedModal modal;
        modal.Expect<TForm_UnitDetail>([&](TForm_UnitDetail& form) {
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == form.Edit_Value; }, 2000))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            EXPECT_EQ(form.Edit_Value->selectedText(), form.Edit_Value->text());
            // Typed where the keyboard is, as the user types.
            QTest::keyClicks(nullptr, typed);
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        });
        page->UnitWide_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_EQ(Rows(*page).value(0).section(u'|', 1, 1), typed) << Join(TestPrompt().Texts()).toStdString();
    }
}

// ---- The gateways' reports ------------------------------------------------------------------------------------------

// A 240-G without mappings: its details among the detail rows, "None" in
// the Mapping Summary, and the register sections' titles with the seven
// other sections not available.
TEST_F(GatewayUnitsWindow, TheSummariesOfAGatewayWithoutMappings)
{
    Open(QStringLiteral("gateway"));
    TUnitPage* page = ShowUnitPage(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    const QStringList summary = Printed([&] { page->UnitSummary_BitBtn->click(); });
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << Join(TestPrompt().Texts()).toStdString();
    const QStringList details = summary.filter(QRegularExpression(QStringLiteral("^Detail(Name|Value)_AlField=")));
    EXPECT_EQ(details.mid(details.indexOf(QStringLiteral("DetailName_AlField=Unit Address")) + 2),
              (QStringList{QStringLiteral("DetailName_AlField=Number of Transmissions Retries"),
                           QStringLiteral("DetailValue_AlField=4"),
                           QStringLiteral("DetailName_AlField=Number of Tx Only Transmissions"),
                           QStringLiteral("DetailValue_AlField=3"),
                           QStringLiteral("DetailName_AlField=Reset On Buffer Empty"),
                           QStringLiteral("DetailValue_AlField=No")}))
        << Join(summary).toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("AiUpDetails_AlField=I/O Register (Input) Details")));
    EXPECT_TRUE(summary.contains(QStringLiteral("AoUpDetails_AlField=I/O Register (Output) Details")));
    for (const char* field : {"DinName_AlField", "DotName_AlField", "DIOName_AlField", "PinCntName_AlField",
                              "PinRateName_AlField", "PotName_AlField", "SetName_AlField"})
        EXPECT_EQ(summary.count(QLatin1String(field) + u'=' + NotAvailableForUnitType), 1) << field;

    const QStringList mappings = Printed([&] { page->MappingSummary_BitBtn->click(); });
    EXPECT_EQ(mappings.filter(QRegularExpression(QStringLiteral("^(Type|Orig|Dest|DestIO|Inv|SF1)_AlField="))),
              (QStringList{QStringLiteral("Type_AlField=None"), QStringLiteral("Orig_AlField= "),
                           QStringLiteral("Inv_AlField= "), QStringLiteral("Dest_AlField= "),
                           QStringLiteral("DestIO_AlField= "), QStringLiteral("SF1_AlField= ")}))
        << Join(mappings).toStdString();
}

// The 240-C with the input mappings of three remotes and one output
// mapping: the update time of the output and the drop times of the inputs
// in the register sections, the output in the Mapping Summary.
TEST_F(GatewayUnitsWindow, TheSummariesOfAGatewayWithMappings)
{
    Open(QStringLiteral("linking"));
    TUnit* gateway = UnitNamed(QStringLiteral("Control Room"));
    TUnit* well = UnitNamed(QStringLiteral("Well Pump"));
    ASSERT_TRUE(gateway && well);
    ASSERT_NE(TMaps240c::Of(gateway)->AddMappingFromValues(TMappingKind::OP, QStringLiteral("#40"), {}, {},
                                                           well->GetUnitID(), QStringLiteral("DOT1"), false, true),
              nullptr);
    TUnitPage* page = ShowUnitPage(QStringLiteral("Control Room"));
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    const QStringList summary = Printed([&] { page->UnitSummary_BitBtn->click(); });
    EXPECT_EQ(summary.filter(QRegularExpression(QStringLiteral("^Ain(Name|Update)_AlField="))),
              (QStringList{QStringLiteral("AinName_AlField=I/O Reg 40  (To Well Pump)"),
                           QStringLiteral("AinUpdate_AlField=00:00:10:00")}))
        << Join(summary).toStdString();
    const QStringList drops = summary.filter(QRegularExpression(QStringLiteral("^Aot(Name|Drop)_AlField=")));
    EXPECT_EQ(drops.size(), 6) << Join(summary).toStdString();
    EXPECT_TRUE(drops.contains(QStringLiteral("AotName_AlField=I/O Reg 20  (From Well Pump)")));
    EXPECT_TRUE(drops.contains(QStringLiteral("AotName_AlField=I/O Reg 22  (From Unknown Unit #44)")));
    EXPECT_EQ(drops.count(QStringLiteral("AotDrop_AlField=Not Set")), 3);
    EXPECT_EQ(summary.count(QStringLiteral("SetName_AlField=") + NotAvailableForUnitType), 1);

    // The output, and the comms-fail poll each of the three remotes holds.
    const QStringList mappings = Printed([&] { page->MappingSummary_BitBtn->click(); });
    const QStringList rows = mappings.filter(QRegularExpression(QStringLiteral("^(Type|Orig|Dest|DestIO)_AlField=")));
    EXPECT_EQ(rows.mid(rows.indexOf(QStringLiteral("Type_AlField=IO")), 4),
              (QStringList{QStringLiteral("Type_AlField=IO"), QStringLiteral("Orig_AlField=I/O Reg 40"),
                           QStringLiteral("Dest_AlField=Well Pump"), QStringLiteral("DestIO_AlField=DOT1")}))
        << Join(mappings).toStdString();
    EXPECT_EQ(rows.count(QStringLiteral("Type_AlField=Comms Fail")), 3);
    EXPECT_EQ(rows.count(QStringLiteral("DestIO_AlField=All")), 3);
    EXPECT_TRUE(rows.contains(QStringLiteral("Dest_AlField=#44")));
}

// A driver-library unit's settings are printed once, in the summary's own
// rows (the details of its page add none), with the unit its sample time
// is kept in.
TEST_F(GatewayUnitsWindow, ADriverUnitsSummaryPrintsEachSettingOnce)
{
    ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                            ProgramFolder() + QStringLiteral("/Drivers")));
    Open(QStringLiteral("legacy"));
    TUnits* units = Window->Session->Units();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 20;
    TUnit* repeater = units->AddUnit(units->GetCount(), QStringLiteral("360-2"), 0xFFFF);
    ASSERT_NE(repeater, nullptr);
    repeater->SetUnitName(QStringLiteral("Repeater"));
    repeater->SetSampleTime(QStringLiteral("15"));
    Window->Tree->BuildProjectTree(*Window->Session->Project(), true);
    TUnitPage* page = ShowUnitPage(QStringLiteral("Repeater"));
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    const QStringList summary = Printed([&] { page->UnitSummary_BitBtn->click(); });
    const QStringList names = summary.filter(QRegularExpression(QStringLiteral("^DetailName_AlField=")));
    EXPECT_EQ(names, (QStringList{QStringLiteral("DetailName_AlField=Type"),
                                  QStringLiteral("DetailName_AlField=System Address"),
                                  QStringLiteral("DetailName_AlField=Unit Address"),
                                  QStringLiteral("DetailName_AlField=Secondary Address"),
                                  QStringLiteral("DetailName_AlField=Number of Tx"),
                                  QStringLiteral("DetailName_AlField=Digital Paralysis"),
                                  QStringLiteral("DetailName_AlField=Pulsed Paralysis"),
                                  QStringLiteral("DetailName_AlField=Analogue Warmup Time"),
                                  QStringLiteral("DetailName_AlField=Analogue Sample Time")}))
        << Join(summary).toStdString();
    // The 360-2 keeps its sample time in minutes, as its details page says.
    const QStringList values = summary.filter(QRegularExpression(QStringLiteral("^DetailValue_AlField=")));
    EXPECT_EQ(values.value(names.size() - 1), QStringLiteral("DetailValue_AlField=15 min"))
        << Join(summary).toStdString();
    EXPECT_EQ(values.value(names.size() - 2), QStringLiteral("DetailValue_AlField=10 sec"));
}

// ---- The Communications Log -------------------------------------------------------------------------------------

// A command from the remote at 44 to the 240-C at 3 on its channel 1 (output
// 0 of the message) names the image location the gateway's input mapping
// of that remote holds.
TEST_F(GatewayUnitsWindow, TheLogDecodesACommandToTheGatewayAsItsImageLocation)
{
    Open(QStringLiteral("linking"));
    TUnitPage* page = ShowUnitPage(QStringLiteral("Well Pump"));
    ASSERT_NE(page, nullptr);
    page->Diagnostics_BitBtn->click();
    TTheComms_Form* log = TheComms_Form();
    ASSERT_TRUE(log && log->isVisible());
    const QString file = Scratch.filePath(QStringLiteral("gateway.txt"));
    WriteFileBytes(file, "Rx: 00 05 2C 03 00 80 00 00 05  -70\r\n"
                         "Rx: 00 05 2C 03 00 80 01 00 06  -70\r\n"
                         "Rx: 00 05 08 03 00 80 00 00 07  -70\r\n");
    TestPrompt().AnswerText(file);
    log->findChild<QPushButton*>(QStringLiteral("OpenLogFile_Button"))->click();
    ASSERT_EQ(log->Engine().List().RowCount(), 3) << Join(TestPrompt().Texts()).toStdString();
    const auto decodeOf = [log](int row) {
        log->CaptureList()->setCurrentIndex(log->CaptureList()->model()->index(row, 0));
        log->ShowSelectedDecode();
        return log->DecodeText().section(u'|', -1);
    };
    EXPECT_EQ(decodeOf(0), QStringLiteral("{I/O Reg 22 = 0x0005}"));
    // Channel 2 of that remote and a remote on another route have none.
    EXPECT_EQ(decodeOf(1), QStringLiteral("{Ouput #1 = 0x0006}"));
    EXPECT_EQ(decodeOf(2), QStringLiteral("{I/O Reg 20 = 0x0007}"));
    log->EndAndClose();
}

// ---- Writing a 240-C
// -------------------------------------------------------------------------------------------------

// The module's own end of programming is the last word: no power-down
// message of a driver-library unit after it.
TEST_F(GatewayUnitsWindow, WritingTheGatewayEndsWithTheModulesMessageAlone)
{
    peers::TModuleSimulator module;
    // The fieldbus image and the block mappings ("e", "u"), then the
    // mappings ("E", "U").
    module.AddCommand("e", "O");
    module.AddUploadCommand("u", "O");
    module.AddCommand("E", "O");
    module.AddUploadCommand("U", "O");
    RegisterComPort(ModulePort, QString::fromStdString(module.SlavePath()));
    Open(QStringLiteral("legacy"));
    ChooseComPortFromMenu(*Window, ModulePort);
    ASSERT_EQ(Window->Session->Project()->GetCommPort(), ModulePort);
    TUnitPage* page = ShowUnitPage(QStringLiteral("Control Room"));
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes).Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    UnregisterComPort(ModulePort);
    const QStringList texts = TestPrompt().Texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral("Write Configuration To Unit?"));
    EXPECT_EQ(texts.last(), QStringLiteral("Programming Complete. Module has been reset."))
        << Join(texts).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Programming Complete. Please power down the unit to complete "
                                               "programming.")))
        << Join(texts).toStdString();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && module.ResetCount() < 1)
        QThread::msleep(10);
    EXPECT_EQ(module.ResetCount(), 1);
    EXPECT_TRUE(Window->isEnabled());
}

} // namespace
} // namespace tarvix::test
