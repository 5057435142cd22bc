// A legacy unit written into a simulated unit and read back into a new unit
// through the running main window: the stored legacy project opened with
// "&Open Project", the COM port of the simulated unit chosen in "Serial Port
// Setup", the unit selected in the tree, "&Program Unit" answered Yes, then
// "&Load into New" of the same type. The program's own services, shipped
// settings and driver libraries; the unit on a pseudo-terminal.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "devices/ModelFactory.h"
#include "devices/units/UnitDLL.h"
#include "foundation/services/Progress.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/LegacyTestSupport.h"
#include "peers/LegacyUnitSimulator.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace tarvix::test {
namespace {

constexpr int RoadPort = 64;

// The progress display as the runs drive it: every main text in the order
// it was shown (a text shown again in a row counts once).
class TStageProgress : public TProgress
{
public:
    QStringList Texts;

protected:
    void DoUpdate() override
    {
        if (!MainText().isEmpty() && (Texts.isEmpty() || Texts.last() != MainText()))
            Texts.append(MainText());
    }
};

// Whether the program runs with the development switch BroadCast on (the
// 240-2 then is the broadcast unit).
class UnitRoad : public TProgramServicesTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        // The driver libraries and Wirelane beside the program.
        ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                FilePath(QStringLiteral("Drivers"))));
        RegisterComPort(RoadPort, QString::fromStdString(Line.SlavePath()));
        Line.ActAs240Unit("240 02");
        // The development switch chooses the unit classes as they are
        // registered: registered again with it.
        DevIni()->BroadCast = GetParam();
        RegisterModelClasses(*Services);
        Services->Install(ProgressSeam(), static_cast<TProgress*>(&Progress));
    }
    void TearDown() override
    {
        UnregisterComPort(RoadPort);
        TProgramServicesTest::TearDown();
    }

    TUnits& Units() const { return *Window->Session->Units(); }

    // The stored legacy project opened, and the simulated unit's port chosen
    // in "Serial Port Setup".
    void OpenOnSimulatedPort()
    {
        const QString folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        emit Window->Utilities_Menu->aboutToShow();
        QAction* portItem = nullptr;
        for (QAction* item : Window->SerialPortSetup_Menu->actions())
            if (item->isVisible() && item->data().toInt() == RoadPort)
                portItem = item;
        ASSERT_NE(portItem, nullptr);
        EXPECT_EQ(portItem->text(), QStringLiteral("COM64"));
        portItem->trigger();
        EXPECT_EQ(Window->Session->Project()->GetCommPort(), RoadPort);
    }
    // The unit's node selected; its unit page.
    TUnitPage* SelectUnit(TUnit* unit)
    {
        if (!Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }

    // What the unit holds, in terms that do not name its project: every
    // legacy I/O row and its mappings with the addresses of the units they
    // name.
    QStringList Holdings(const TUnit& unit) const
    {
        QStringList rows = AllLegacyIORowsOf(unit.GetUnitID());
        const auto address = [this](const QString& ref) {
            const TUnit* named = Units().FindByID(ref);
            return named ? named->GetAddressText() : ref;
        };
        const TMaps& maps = *MapsOf(&unit);
        for (int i = 0; i < maps.Count(); ++i) {
            const TMap* m = maps.Item(i);
            QStringList path;
            for (int position = 1; position <= TMapping::RepeaterCount; ++position)
                path.append(address(m->GetRepeater(position)));
            rows.append(QStringLiteral("map %1 %2>%3:%4 via %5")
                            .arg(m->GetKindText(), m->GetSourceIOName(), address(m->GetDestinationUnitRef()),
                                 m->GetDestinationIOName(), path.join(QLatin1Char(','))));
        }
        return rows;
    }

    peers::TLegacyUnitSimulator Line;
    TStageProgress Progress;
};

TEST_P(UnitRoad, AUnitProgrammedFromTheWindowIsReadBackIntoANewUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulatedPort());

    auto* pump = dynamic_cast<TUnit*>(Units().FindByName(QStringLiteral("Pump House")));
    auto* well = dynamic_cast<TUnit*>(Units().FindByName(QStringLiteral("Well Pump")));
    ASSERT_TRUE(pump && well);
    EXPECT_EQ(dynamic_cast<TUnit2402B*>(pump) != nullptr, GetParam());
    // Something of its own to write: an update time, the transmissions and
    // a mapping to the well pump's first output.
    TInputOutputs* io = InputOutputsOf(pump);
    auto* din = dynamic_cast<TInputOutput*>(io->FindByIOName(QStringLiteral("DIN2")));
    ASSERT_TRUE(din && din->GetUpdateTime());
    din->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:15:00"));
    if (pump->Capabilities().Number_Tx)
        pump->SetNumTx(QStringLiteral("3"));
    // Sensitivities as the unit's dialogs take them: rounded by the
    // library's conversion to what the unit holds.
    for (int i = 0; i < io->Count(); ++i) {
        auto* point = dynamic_cast<TInputOutput*>(io->Item(i));
        TSensitivity* sensitivity = point ? point->GetSensitivity() : nullptr;
        const int kind = !sensitivity                                   ? 0
                         : sensitivity->GetIOType() == TIOType::AIN     ? 1
                         : sensitivity->GetIOType() == TIOType::PINRATE ? 2
                                                                        : 0;
        if (kind == 0)
            continue;
        QString value = sensitivity->GetValue(), maximum, minimum;
        ASSERT_TRUE(pump->GetSensitivityValue(value, maximum, minimum, kind));
        sensitivity->SetValue(value);
    }
    MapsOf(pump)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, well->GetUnitID(),
                                       QStringLiteral("DOT1"), false, false);
    const QStringList written = Holdings(*pump);
    ASSERT_FALSE(written.isEmpty());

    TUnitPage* page = SelectUnit(pump);
    ASSERT_NE(page, nullptr);
    Progress.SetMainText(QString());
    Progress.Texts.clear();
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Write Configuration To Unit?"));
    EXPECT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(Progress.Texts, (QStringList{"Opening Serial Port", "Logging Onto Unit", "Programming Analogue Inputs",
                                           "Programming Digital Inputs", "Programming Setpoints",
                                           "Programming Pulsed Input Counts", "Programming Pulsed Input Rates",
                                           "Programming Mappings", "Closing Serial Port", "Unloading Driver"}))
        << Progress.Texts.join(u'|').toStdString();
    EXPECT_TRUE(Window->isEnabled());
    EXPECT_FALSE(Progress.IsShowing());

    // "&Load into New" of the same type: a new unit holding what was written.
    const int before = Units().GetCount();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 20;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-2")));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
    }
    ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* read = Units().UnitItem(before);
    EXPECT_EQ(read->GetStoredTypeName(), pump->GetStoredTypeName());
    EXPECT_EQ(Window->Units->SelectedUnit(), read);
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(Holdings(*read), written);
    EXPECT_TRUE(Window->isEnabled());
}

TEST_P(UnitRoad, LoadIntoNewKeepsTheReadAddressAndGivesTheUnitAUniqueName)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnSimulatedPort());
    // A 240-2 added at 2 and written into the simulated unit.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 2;
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-2")));
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_NewUnit->trigger();
    }
    TUnit* written = Units().UnitItem(Units().GetCount() - 1);
    ASSERT_EQ(written->GetLowestAddress(), 2);
    TUnitPage* page = SelectUnit(written);
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->ProgramUnit_BitBtn->click();
    ASSERT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Programming Complete. Please power down the unit to complete programming.")))
        << TestPrompt().Texts().join(u'\n').toStdString();

    // Every unit's name once; the tree's caption and the page say what the
    // unit says.
    const auto expectUnique = [this](const char* when) {
        SCOPED_TRACE(when);
        QStringList names;
        for (int i = 0; i < Units().GetCount(); ++i) {
            TUnit* unit = Units().UnitItem(i);
            EXPECT_FALSE(names.contains(unit->GetUnitName())) << unit->GetUnitName().toStdString();
            names.append(unit->GetUnitName());
            TTreeNode* node = Window->Tree->FindNodeOfUnit(unit);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetText(), unit->GetUnitName());
        }
    };
    // Read back into new units made at 4, each loaded although the written
    // unit holds address 2: each stays at 2, the address the unit answers
    // at, under a name of its own ("240-2#2" is the written unit's).
    const int before = Units().GetCount();
    Dialogs.PickedAddress = 4;
    for (const QString& name : {QStringLiteral("240-2#2 (1)"), QStringLiteral("240-2#2 (2)")}) {
        SCOPED_TRACE(name.toStdString());
        const int count = Units().GetCount();
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-2")));
                form.OK_BitBtn->click();
            });
            Window->UnitOptions_LoadNew->trigger();
        }
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("Continue load anyway?")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_EQ(Units().GetCount(), count + 1);
        TUnit* read = Units().UnitItem(count);
        EXPECT_EQ(Window->Units->SelectedUnit(), read);
        EXPECT_EQ(read->GetLowestAddress(), 2);
        EXPECT_EQ(read->GetUnitName(), name);
        TUnitPage* readPage = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
        ASSERT_NE(readPage, nullptr);
        EXPECT_EQ(readPage->UnitName_Edit->text(), name);
        EXPECT_EQ(readPage->UnitAddress_Label->text(), QStringLiteral("2"));
        EXPECT_EQ(Window->Tree->Selected()->GetText(), name);
        expectUnique("read");
    }

    // Closed and opened again through the window.
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    TestPrompt().Answer(mrNo);
    Window->Projects->CloseProjectAsked();
    ASSERT_EQ(Window->Session->Project(), nullptr);
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr);
    ASSERT_EQ(Units().GetCount(), before + 2);
    expectUnique("reopened");
}

// The stored legacy project with the program's own unit classes.
class LegacyUnitCommands : public TProgramServicesTest
{};

TEST_F(LegacyUnitCommands, ASerialUnitGivenARadioAddressIsReportedAndNotAdded)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    // A refused unit leaves the project as its files hold it: it is read
    // again, so the units and the node are looked up anew each time.
    const auto serialUnitsNode = [this]() -> TTreeNode* {
        auto* well = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Well Pump")));
        return well ? Window->Tree->FindUnitChildNode(well, TTreeController::HostSerialUnitsKind) : nullptr;
    };
    ASSERT_NE(serialUnitsNode(), nullptr);
    const int before = Window->Session->Units()->GetCount();
    const int children = serialUnitsNode()->GetCount();
    struct TCase
    {
        int Address;
        bool Added;
    };
    for (const TCase& c : {TCase{50, false}, TCase{101, true}}) {
        SCOPED_TRACE(c.Address);
        ASSERT_TRUE(Window->Tree->SelectNode(serialUnitsNode()));
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = c.Address;
        TestPrompt().Clear();
        TUnit* added = Window->Units->AddSerialUnitUnderSelected(QStringLiteral("240-1"), -1);
        EXPECT_EQ(added != nullptr, c.Added) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(Window->Session->Units()->GetCount(), before + (c.Added ? 1 : 0));
        ASSERT_NE(serialUnitsNode(), nullptr);
        EXPECT_EQ(serialUnitsNode()->GetCount(), children + (c.Added ? 1 : 0));
        if (!c.Added) {
            EXPECT_TRUE(TestPrompt().Texts().contains(
                QStringLiteral("The unit address for this unit type must be within the range 96 and 127")));
        }
    }
}

// The program's own address picker for the units the window adds; the other
// unit dialogs as scripted.
class TPickerDialogs : public TFakeUnitDialogs
{
public:
    bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) override
    {
        return PickUnitAddressWithPicker(unit, mode, count, newUnit, address);
    }
};

// "New Unit" of the type in the window, its address given in the
// program's own picker by `pick`.
void NewUnitThroughThePicker(TTheMainForm& window, const QString& type,
                             const std::function<void(TAddressPicker_Form&)>& pick)
{
    TPickerDialogs picker;
    TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &picker);
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type));
        form.OK_BitBtn->click();
    });
    modal.Expect<TAddressPicker_Form>(pick);
    window.UnitOptions_NewUnit->trigger();
}

// A click on the address's row of the picker's list, as a user gives it.
void ClickAddress(QTreeView& list, int address)
{
    const QModelIndex index = list.model()->index(address - 1, 0);
    ASSERT_EQ(index.data().toString(), QString::number(address));
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

TEST_F(LegacyUnitCommands, AMouseClickOnAnAddressOfThePickerChecksAndPicksIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));
    TUnits& units = *Window->Session->Units();
    const int before = units.GetCount();
    NewUnitThroughThePicker(*Window, QStringLiteral("240-1"), [](TAddressPicker_Form& form) {
        EXPECT_FALSE(form.OK_BitBtn->isEnabled());
        EXPECT_EQ(form.Memo_Error->toPlainText(), QStringLiteral("Please make a selection."));
        // The address of "Pump House": refused with the reason.
        ClickAddress(*form.Address_ListView, 5);
        EXPECT_FALSE(form.OK_BitBtn->isEnabled());
        EXPECT_EQ(form.Memo_Error->toPlainText(),
                  QStringLiteral("Address already used.  Please select a free address."));
        // A free one: one click picks it.
        ClickAddress(*form.Address_ListView, 40);
        EXPECT_TRUE(form.OK_BitBtn->isEnabled()) << form.Memo_Error->toPlainText().toStdString();
        EXPECT_TRUE(form.Memo_Error->isHidden());
        EXPECT_EQ(form.Address, 40);
        form.OK_BitBtn->click();
    });
    ASSERT_EQ(units.GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(units.UnitItem(before)->GetLowestAddress(), 40);
}

// A new 380-K on the address the two 360-K units share: the reason reads
// whole in the message area, with one line break where the check breaks its
// text.
TEST_F(LegacyUnitCommands, ARefusedAddressShowsItsWholeReasonInThePicker)
{
    ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("linking")));
    TUnits& units = *Window->Session->Units();
    const int before = units.GetCount();
    NewUnitThroughThePicker(*Window, QStringLiteral("380-K"), [](TAddressPicker_Form& form) {
        ASSERT_NO_FATAL_FAILURE(ClickAddress(*form.Address_ListView, 30));
        EXPECT_FALSE(form.OK_BitBtn->isEnabled());
        const QString holder = QStringLiteral("Pond North");
        EXPECT_EQ(form.Memo_Error->toPlainText(),
                  QStringLiteral("This address (30) is used by %1, which is not the same type of unit!\n"
                                 "Units sharing a common unit address must be of the same type.")
                      .arg(holder));
        // Every line shows: nothing left to scroll to.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.Memo_Error->isVisible());
        EXPECT_EQ(form.Memo_Error->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(form.Memo_Error->document()->blockCount(), 2);
        form.Cancel_BitBtn->click();
    });
    EXPECT_EQ(units.GetCount(), before);
}

INSTANTIATE_TEST_SUITE_P(PlainAndBroadcast, UnitRoad, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Broadcast") : std::string("Plain");
                         });

} // namespace
} // namespace tarvix::test
