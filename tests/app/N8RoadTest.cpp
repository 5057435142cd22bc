// The N8 road through the real main window: the N8 fixture project opened
// with "&Open Project", the N8 unit's page shown by its tree node, "Program
// Unit" writing the configuration to the telnet and FTP peers through the
// program window, "Load Unit" reading it back; the reset countdown on the
// page after the unit was programmed and reset, and none when the unit was
// lost before the reset could be sent; the Terminal chord reaching
// the page through the window; the broadcast selector the page opens.
#include "FixtureProjects.h"
#include "N8WindowSupport.h"
#include "RegisterMarkCheck.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "comms/N8TestSupport.h"
#include "comms/n8/CommsThreadN8.h"
#include "comms/n8/ConnectionHistory.h"
#include "n8model/core/AddressIntegerList.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace tarvix::test {
namespace {

using tarvix::peers::TFtpPeer;
using tarvix::peers::TN8PeerScript;
using tarvix::peers::TN8TelnetPeer;

const QString NorthField = QStringLiteral("North Field");

class TN8RoadTest : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(QStringLiteral("n8"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
        OpenProjectThroughWindow(*Window, folder);
        QCoreApplication::processEvents();
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        Navigator = Window->Tree->Navigator();
        ASSERT_NE(Navigator, nullptr);
        TN8Ports ports;
        ports.Telnet = Telnet.Port();
        ports.Ftp = Ftp.Port();
        ports.Timeouts = TestTimeouts();
        FPorts.emplace(N8PortsSeam(), ports);
        TUnit* unit = Unit(NorthField);
        ASSERT_NE(unit, nullptr);
        const int system = Window->Session->Project()->GetSystemAddress();
        const std::string address = std::to_string(unit->GetAddress());
        Telnet.UpdateScript([system, address](TN8PeerScript& script) {
            script.Config["N8Config.Configuration.Version_minor"] = "1";
            script.Config["N8Config.KAVROProtocol.UnitAddress"] = address;
            script.Config["N8Config.KAVROProtocol.SystemAddress"] = std::to_string(system);
        });
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        FPorts.reset();
        TProgramServicesTest::TearDown();
    }

    TUnit* Unit(const QString& name) const
    {
        TUnits* units = TUnits::AsUnits(Window->Session->Project()->GetUnits());
        return units ? dynamic_cast<TUnit*>(units->FindByName(name)) : nullptr;
    }
    // The unit on the peer holds the configuration the project holds for it.
    void PeerHoldsTheProjectsConfiguration(TUnit* unit)
    {
        ASSERT_NE(unit, nullptr);
        QByteArray current;
        ASSERT_TRUE(unit->WriteUnitConfigurationToStream(nullptr, current, unit->GetConfigVersion()));
        Ftp.WriteFile("/mnt/fat/config.conf", current.toStdString());
    }
    // Clicks the unit's tree node; the page the navigator then shows.
    template <class TPage> TPage* SelectUnitNode(const QString& name)
    {
        TTreeNode* node = Navigator->FindNodeOfUnit(nullptr, Unit(name));
        if (!node)
            return nullptr;
        QTreeView* tree = Navigator->TreeView;
        const QModelIndex index = Navigator->Tree()->IndexOf(node);
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
        QCoreApplication::processEvents();
        return dynamic_cast<TPage*>(Navigator->CurrentFrame());
    }
    // The unit's configuration as written to a unit, without the time of
    // writing it stamps in.
    static QString ConfigurationOf(TUnitBase& unit)
    {
        QByteArray bytes;
        unit.WriteUnitConfigurationToStream(nullptr, bytes, unit.GetConfigVersion());
        QString text = QString::fromUtf8(bytes);
        text.replace(QRegularExpression(QStringLiteral("<item name=\"CfgVersion\"><val>[^<]*</val>")),
                     QStringLiteral("<item name=\"CfgVersion\"><val>(stamp)</val>"));
        return text;
    }
    // Ethernet to the peers from the window's own controls, then OK.
    static void RunOnPeer(TForm_ViewUnitLoad& form)
    {
        form.FrameConnection->rbEthernet->click();
        form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        form.BitBtn_OK->click();
    }

    TN8TelnetPeer Telnet;
    TFtpPeer Ftp;
    TFrame_ViewConfigNavigator* Navigator = nullptr;

private:
    std::optional<TScopedInstall<TN8Ports>> FPorts;
};

// The status texts without what follows " - ", repeats dropped.
QStringList Steps(const QStringList& lines)
{
    QStringList steps;
    for (const QString& line : lines) {
        const QString step = line.section(QStringLiteral(" - "), 0, 0);
        if (steps.isEmpty() || steps.last() != step)
            steps.append(step);
    }
    return steps;
}

TEST_F(TN8RoadTest, ProgramUnitThenLoadUnitFromThePageGivesTheWrittenConfiguration)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    TUnit* unit = Unit(NorthField);
    ASSERT_NO_FATAL_FAILURE(PeerHoldsTheProjectsConfiguration(unit));
    TFieldString* location = TUnitN8Base::AsUnitN8Base(unit)->FieldOf(QStringLiteral("Location"));
    ASSERT_NE(location, nullptr);
    location->SetValue(QStringLiteral("Valve pit 4"));
    // An empty block table reads back as the two default blocks: start with them.
    TUnitN8Base::AsUnitN8Base(unit)->ResetSensitivityBlocks();
    const QString written = ConfigurationOf(*unit);

    QStringList lines;
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitProgram>([&lines](TForm_ViewUnitProgram& form) {
        QObject::connect(&form, &TForm_ViewUnitLoad::StatusLineChanged,
                         [&lines](const QString& text) { lines.append(text); });
        RunOnPeer(form);
    });
    page->Button_ProgramUnit->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    const QStringList expected = {"Login",
                                  "Querying device",
                                  "Read configuration file",
                                  "Updating configuration file",
                                  "Uploading configuration file",
                                  "Upload Complete",
                                  "Module Reset",
                                  "Finished"};
    EXPECT_EQ(Steps(lines), expected) << lines.join(u'|').toStdString() << "\n"
                                      << TestPrompt().Texts().join(u'|').toStdString();
    EXPECT_EQ(ConnectionHistoryOf(unit)->GetOpProgLast(), QStringLiteral("asEthernet"));
    EXPECT_TRUE(QString::fromStdString(Ftp.ReadFile("/mnt/fat/config.conf")).contains("Valve pit 4"));

    // The project's copy changes before the read replaces it.
    location->SetValue(QStringLiteral("elsewhere"));
    int loads = 0;
    modal.Expect<TForm_ViewUnitLoad>([&loads](TForm_ViewUnitLoad& form) {
        ++loads;
        RunOnPeer(form);
    });
    page->Button_LoadUnit->click();
    EXPECT_EQ(loads, 0) << "the load runs after the click";
    EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp() && Unit(NorthField) != unit; }, 60000))
        << TestPrompt().Texts().join(u'|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 1);
    TUnit* loaded = Unit(NorthField);
    ASSERT_NE(loaded, nullptr);
    const QStringList theirs = ConfigurationOf(*loaded).split(u'\n');
    const QStringList ours = written.split(u'\n');
    EXPECT_EQ(theirs.size(), ours.size());
    for (int i = 0; i < qMin(theirs.size(), ours.size()); ++i)
        EXPECT_EQ(theirs[i].toStdString(), ours[i].toStdString()) << "line " << i;
}

// Load Unit replaces North Field with what the unit holds: the registers
// that Mesh Relay's mesh write names at North Field, and those North Field's
// own read block fills, stay marked at the unit read, once each, as a fresh
// count of the project's mappings gives them.
TEST_F(TN8RoadTest, LoadUnitKeepsTheMarksOfTheMappingsThatWriteIntoTheUnit)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    auto* north = TUnitN8::AsUnitN8(Unit(NorthField));
    auto* mesh = TUnitN8M::AsUnitN8M(Unit(QStringLiteral("Mesh Relay")));
    ASSERT_TRUE(north && mesh);
    TMappingEditorValues values;
    values.DeviceDestination.UnitID = north->GetUnitID();
    values.Name = QStringLiteral("Relay");
    values.RegLocal = 10001;
    values.RegRemote = 40501;
    ASSERT_NE(mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values), nullptr);
    values = {};
    values.Destination = mesh->GetUnitID();
    values.Name = QStringLiteral("In");
    values.RegLocal = 40601;
    values.RegRemote = 40001;
    ASSERT_NE(north->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values), nullptr);
    ASSERT_NO_FATAL_FAILURE(PeerHoldsTheProjectsConfiguration(north));

    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitLoad>([](TForm_ViewUnitLoad& form) { RunOnPeer(form); });
    page->Button_LoadUnit->click();
    EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp() && Unit(NorthField) != north; }, 60000))
        << TestPrompt().Texts().join(u'|').toStdString();
    QCoreApplication::processEvents();
    const auto* loaded = dynamic_cast<const TUnitN8Class*>(Unit(NorthField));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, north);
    const auto marks = [loaded](int reg) { return qMax(0, loaded->GetIOs()->GetUsage()->GetUsage(reg, 1)); };
    EXPECT_EQ((QList<int>{marks(40501), marks(40502), marks(40601), marks(40602)}), (QList<int>{1, 0, 1, 0}));
    EXPECT_EQ(RegisterMarkDifferencesOf(Window->Session->Project()).join(u'\n').toStdString(), "");
}

// A Write Block added in the mapping dialog of the mapping page is written
// to the unit and read back equal.
TEST_F(TN8RoadTest, AWriteBlockFromTheMappingDialogGoesToTheUnitAndBack)
{
    TTreeNode* unitNode = Navigator->FindNodeOfUnit(nullptr, Unit(NorthField));
    ASSERT_NE(unitNode, nullptr);
    const QModelIndex unitIndex = Navigator->Tree()->IndexOf(unitNode);
    QModelIndex mappingsIndex;
    for (int row = 0; row < Navigator->Tree()->rowCount(unitIndex); ++row)
        if (Navigator->Tree()->index(row, 0, unitIndex).data().toString() == QStringLiteral("Mappings"))
            mappingsIndex = Navigator->Tree()->index(row, 0, unitIndex);
    ASSERT_TRUE(mappingsIndex.isValid());
    Navigator->TreeView->setCurrentIndex(mappingsIndex);
    QCoreApplication::processEvents();
    auto* mappingsPage = dynamic_cast<TFrame_ViewMappingsEdit*>(Navigator->CurrentFrame());
    ASSERT_NE(mappingsPage, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) { FillWriteBlock(form, QStringLiteral("Tank Fill")); });
    mappingsPage->BitBtn_Add->click();
    ASSERT_TRUE(modal.ScriptUsedUp());

    TUnit* unit = Unit(NorthField);
    ASSERT_NO_FATAL_FAILURE(PeerHoldsTheProjectsConfiguration(unit));
    TUnitN8Base::AsUnitN8Base(unit)->ResetSensitivityBlocks();
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    modal.Expect<TForm_ViewUnitProgram>([](TForm_ViewUnitProgram& form) { RunOnPeer(form); });
    page->Button_ProgramUnit->click();
    ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'|').toStdString();
    EXPECT_TRUE(QString::fromStdString(Ftp.ReadFile("/mnt/fat/config.conf")).contains("Tank Fill"));

    modal.Expect<TForm_ViewUnitLoad>([](TForm_ViewUnitLoad& form) { RunOnPeer(form); });
    page->Button_LoadUnit->click();
    EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp() && Unit(NorthField) != unit; }, 60000))
        << TestPrompt().Texts().join(u'|').toStdString();
    QCoreApplication::processEvents();
    auto* loaded = dynamic_cast<TUnitN8*>(Unit(NorthField));
    ASSERT_NE(loaded, nullptr);
    TMappingsBlockWrite* writes = loaded->GetMappings()->GetBlockWrite();
    ASSERT_EQ(writes->GetCount(), 1);
    auto* mapping = dynamic_cast<TMappingBlockWrite*>(writes->Mapping(0));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Tank Fill"));
    EXPECT_EQ(mapping->GetRegLocal(), 10001);
    EXPECT_EQ(mapping->GetRegRemote(), 1);
    EXPECT_EQ(mapping->GetCount(), 4);
    EXPECT_EQ(mapping->GetUpdatePeriod(), 600);
    // The typed address names the unit at address 3, as a reference or by
    // its ID once the route is resolved.
    const QString destination = mapping->GetDestinationText();
    EXPECT_TRUE(destination == QStringLiteral("#3") || destination == Unit(QStringLiteral("Mesh Relay"))->GetUnitID())
        << destination.toStdString();
}

TEST_F(TN8RoadTest, AfterTheUnitIsProgrammedAndResetItsPageCountsDownTheReset)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Label_ResetCountdown->isHidden());
    TUnit* unit = Unit(NorthField);
    ASSERT_NO_FATAL_FAILURE(PeerHoldsTheProjectsConfiguration(unit));
    QStringList lines;
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitProgram>([&lines](TForm_ViewUnitProgram& form) {
        QObject::connect(&form, &TForm_ViewUnitLoad::StatusLineChanged,
                         [&lines](const QString& text) { lines.append(text); });
        RunOnPeer(form);
    });
    page->Button_ProgramUnit->click();
    ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'|').toStdString();
    ASSERT_TRUE(Steps(lines).contains(QStringLiteral("Module Reset"))) << lines.join(u'|').toStdString();

    // The unit takes up to 90 seconds to come back.
    EXPECT_EQ(unit->GetExpiryStart().secsTo(unit->GetExpiryEnd()), 90);
    ASSERT_EQ(Navigator->CurrentFrame(), page);
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("^Reset countdown: (\\d+)s$")).match(page->Label_ResetCountdown->text());
    ASSERT_TRUE(shown.hasMatch()) << page->Label_ResetCountdown->text().toStdString();
    EXPECT_GT(shown.captured(1).toInt(), 0);
    EXPECT_LE(shown.captured(1).toInt(), 90);
    EXPECT_TRUE(page->Label_ResetCountdown->isVisible());
    EXPECT_TRUE(page->Timer_ResetCountdown->isActive());
}

// The unit lost while the program asks whether to reset it: Yes sends no
// reset, so the program says the reset failed, and the page starts no reset
// countdown, as the unit does not restart.
TEST_F(TN8RoadTest, AResetAnsweredAfterTheUnitWasLostStartsNoCountdown)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    TUnit* unit = Unit(NorthField);
    ASSERT_NO_FATAL_FAILURE(PeerHoldsTheProjectsConfiguration(unit));
    QStringList lines;
    TScriptedModal modal;
    modal.WatchdogMs = 60000;
    modal.Expect<TForm_ViewUnitProgram>([&](TForm_ViewUnitProgram& form) {
        QObject::connect(&form, &TForm_ViewUnitLoad::StatusLineChanged,
                         [&lines](const QString& text) { lines.append(text); });
        // The unit is lost while the program asks whether to reset it; Yes.
        TestPrompt().WhileAsking(QStringLiteral("Do you want to Reset the Device now?"), [&] {
            Telnet.Kill();
            // The program hears the line drop while its question shows.
            EXPECT_TRUE(WaitUntil([&form] { return !form.Worker()->TelnetConnected(); }, 10000));
        });
        RunOnPeer(form);
        ASSERT_TRUE(WaitUntil([&form] { return form.Worker() && form.Worker()->isFinished(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.Worker()->GetResetSent());
        form.BitBtn_Cancel->click();
    });
    page->Button_ProgramUnit->click();
    ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'|').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Module Reset - Failed"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Module Reset - Failed")))
        << TestPrompt().Texts().join(u'|').toStdString();

    EXPECT_FALSE(unit->GetExpiryStart().isValid());
    ASSERT_EQ(Navigator->CurrentFrame(), page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->Label_ResetCountdown->isHidden()) << page->Label_ResetCountdown->text().toStdString();
    EXPECT_FALSE(page->Timer_ResetCountdown->isActive());
}

TEST_F(TN8RoadTest, TheTerminalChordReachesThePageThroughTheWindow)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Button_Terminal->isHidden());
    // The tree has the focus: the window hands the key to the page.
    Navigator->TreeView->setFocus();
    const struct
    {
        Qt::KeyboardModifiers Modifiers;
        bool Shown;
    } presses[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::ShiftModifier, true},
        {Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto& press : presses) {
        QTest::keyClick(Navigator->TreeView, Qt::Key_F8, press.Modifiers);
        EXPECT_EQ(!page->Button_Terminal->isHidden(), press.Shown) << int(press.Modifiers);
    }
    // A key pressed in the page itself toggles once.
    QTest::keyClick(page->Edit_UnitName, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page->Button_Terminal->isHidden());
}

// "Load into New" of the Unit Options menu: an N8 unit is made for the
// connected unit and its configuration read into it through the load
// window; the unit stays in the project with what was read, also after
// the project is opened again.
TEST_F(TN8RoadTest, LoadIntoNewAddsAnN8UnitHoldingWhatTheConnectedUnitHolds)
{
    // The connected unit: North Field's configuration under another name,
    // at another address, with another location.
    TUnit* north = Unit(NorthField);
    TFieldString* location = TUnitN8Base::AsUnitN8Base(north)->FieldOf(QStringLiteral("Location"));
    ASSERT_NE(location, nullptr);
    location->SetValue(QStringLiteral("Creek crossing"));
    QByteArray bytes;
    ASSERT_TRUE(north->WriteUnitConfigurationToStream(nullptr, bytes, north->GetConfigVersion()));
    location->SetValue(QString());
    QString file = QString::fromUtf8(bytes);
    const auto replaceItem = [&file](const QString& item, const QString& from, const QString& to) {
        const QString old = QStringLiteral("<item name=\"%1\"><val>%2</val>").arg(item, from);
        ASSERT_TRUE(file.contains(old)) << old.toStdString() << "\n" << file.toStdString();
        file.replace(old, QStringLiteral("<item name=\"%1\"><val>%2</val>").arg(item, to));
    };
    replaceItem(QStringLiteral("DeviceName"), NorthField, QStringLiteral("Pump Station"));
    replaceItem(QStringLiteral("UnitAddress"), north->GetAddressText(), QStringLiteral("51"));
    Ftp.WriteFile("/mnt/fat/config.conf", file.toStdString());
    Telnet.UpdateScript([](TN8PeerScript& script) { script.Config["N8Config.KAVROProtocol.UnitAddress"] = "51"; });

    TUnits* units = TUnits::AsUnits(Window->Session->Project()->GetUnits());
    const int before = units->GetCount();
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(
            form.UnitTypes_ComboBox->findText(QStringLiteral("N8"), Qt::MatchFixedString));
        form.OK_BitBtn->click();
    });
    modal.Expect<TForm_ViewUnitLoad>([](TForm_ViewUnitLoad& form) { RunOnPeer(form); });
    // "Do you wish to manually select the address?": the unit takes the
    // address it reads.
    TestPrompt().Answer(mrNo);
    Window->UnitOptions_LoadNew->trigger();
    const QString said = TestPrompt().Texts().join(u'|');
    EXPECT_TRUE(modal.ScriptUsedUp()) << said.toStdString();
    ASSERT_EQ(units->GetCount(), before + 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Loading Complete."))) << said.toStdString();
    const auto check = [this](const QString& when) {
        auto* read = TUnitN8::AsUnitN8(Unit(QStringLiteral("Pump Station")));
        ASSERT_NE(read, nullptr) << when.toStdString();
        EXPECT_EQ(read->GetAddressText(), QStringLiteral("51")) << when.toStdString();
        EXPECT_EQ(read->FieldOf(QStringLiteral("Location"))->GetValue(), QStringLiteral("Creek crossing"))
            << when.toStdString();
        EXPECT_NE(Window->Tree->FindNodeOfUnit(read), nullptr) << when.toStdString();
    };
    check(QStringLiteral("after the load"));

    const QString folder = Window->Session->Project()->GetFolder();
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    check(QStringLiteral("after the project was opened again"));
}

// North Field's configuration with a write block to Mesh Relay's 40001..40003
// and a read block into its own 40101..40102, loaded into a new unit: the
// new unit's mappings mark each of those registers once (Mesh Relay's then
// count 2 with North Field's, the new unit's own 1), as a fresh count of the
// project's mappings gives them, also once the project is opened again.
TEST_F(TN8RoadTest, LoadIntoNewMarksTheRegistersOfTheLoadedMappingsOnce)
{
    auto* north = TUnitN8::AsUnitN8(Unit(NorthField));
    TUnit* mesh = Unit(QStringLiteral("Mesh Relay"));
    ASSERT_TRUE(north && mesh);
    TMappingEditorValues values;
    values.Destination = mesh->GetUnitID();
    values.Name = QStringLiteral("Out");
    values.RegLocal = 10001;
    values.RegRemote = 40001;
    values.Count = 3;
    ASSERT_NE(north->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values), nullptr);
    values.Name = QStringLiteral("In");
    values.RegLocal = 40101;
    values.Count = 2;
    ASSERT_NE(north->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values), nullptr);
    QByteArray bytes;
    ASSERT_TRUE(north->WriteUnitConfigurationToStream(nullptr, bytes, north->GetConfigVersion()));
    QString file = QString::fromUtf8(bytes);
    for (const auto& [item, from, to] :
         {std::tuple{QStringLiteral("DeviceName"), NorthField, QStringLiteral("Pump Station")},
          std::tuple{QStringLiteral("UnitAddress"), north->GetAddressText(), QStringLiteral("51")}}) {
        const QString old = QStringLiteral("<item name=\"") + item + QStringLiteral("\"><val>") + from;
        ASSERT_TRUE(file.contains(old)) << old.toStdString();
        file.replace(old, QStringLiteral("<item name=\"") + item + QStringLiteral("\"><val>") + to);
    }
    Ftp.WriteFile("/mnt/fat/config.conf", file.toStdString());
    Telnet.UpdateScript([](TN8PeerScript& script) { script.Config["N8Config.KAVROProtocol.UnitAddress"] = "51"; });

    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(
            form.UnitTypes_ComboBox->findText(QStringLiteral("N8"), Qt::MatchFixedString));
        form.OK_BitBtn->click();
    });
    modal.Expect<TForm_ViewUnitLoad>([](TForm_ViewUnitLoad& form) { RunOnPeer(form); });
    TestPrompt().Answer(mrNo);
    Window->UnitOptions_LoadNew->trigger();
    const QString said = TestPrompt().Texts().join(u'|');
    EXPECT_TRUE(modal.ScriptUsedUp()) << said.toStdString();
    ASSERT_TRUE(said.contains(QStringLiteral("Loading Complete."))) << said.toStdString();

    const auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        const auto* read = TUnitN8::AsUnitN8(Unit(QStringLiteral("Pump Station")));
        const auto* relay = dynamic_cast<const TUnitN8Class*>(Unit(QStringLiteral("Mesh Relay")));
        ASSERT_TRUE(read && relay);
        ASSERT_EQ(read->GetMappings()->GetBlockRead()->GetCount(), 1);
        const auto marks = [](const TUnitN8Class* unit, int reg) {
            return qMax(0, unit->GetIOs()->GetUsage()->GetUsage(reg, 1));
        };
        EXPECT_EQ((QList<int>{marks(read, 40101), marks(read, 40102), marks(read, 40103)}), (QList<int>{1, 1, 0}));
        EXPECT_EQ((QList<int>{marks(relay, 40001), marks(relay, 40003), marks(relay, 40004)}), (QList<int>{2, 2, 0}));
        EXPECT_EQ(RegisterMarkDifferencesOf(Window->Session->Project()).join(u'\n').toStdString(), "");
    };
    check("after the load");
    const QString folder = Window->Session->Project()->GetFolder();
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    check("after the project was opened again");
}

// "Load into New" of a broadcast group, which no module is: the unit made
// for it goes again, and the user is told why.
TEST_F(TN8RoadTest, LoadIntoNewOfABroadcastGroupSaysItCannotBeRead)
{
    TUnits* units = TUnits::AsUnits(Window->Session->Project()->GetUnits());
    const int before = units->GetCount();
    TScriptedModal modal;
    modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
        form.UnitTypes_ComboBox->setCurrentIndex(
            form.UnitTypes_ComboBox->findText(QStringLiteral("N8B"), Qt::MatchFixedString));
        form.OK_BitBtn->click();
    });
    TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
    Window->UnitOptions_LoadNew->trigger();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(units->GetCount(), before);
    EXPECT_EQ(TestPrompt().Texts().value(1),
              QStringLiteral("A unit of the type 'N8B' cannot be read from a connected module."))
        << TestPrompt().Texts().join(u'|').toStdString();
}

// The mesh unit's configuration saved to a file with "Program Unit" and
// read back with "Load Unit" through the file page of the two windows: the
// unit holds what the file holds. A file that is no configuration is
// refused with a message and leaves the unit as it was.
TEST_F(TN8RoadTest, AMeshUnitIsSavedToAFileAndLoadedBackFromIt)
{
    const QString mesh = QStringLiteral("Mesh Relay");
    auto* page = SelectUnitNode<TFrame_ViewUnitN8M>(mesh);
    ASSERT_NE(page, nullptr);
    TUnit* unit = Unit(mesh);
    TFieldString* location = TUnitN8Base::AsUnitN8Base(unit)->FieldOf(QStringLiteral("Location"));
    ASSERT_NE(location, nullptr);
    location->SetValue(QStringLiteral("Hilltop"));
    // The unit was read from a module of configuration version 1.1 (a mesh
    // unit writes the version it holds).
    for (const char* item : {"ConfigVerMajor", "ConfigVerMinor"}) {
        auto* version = dynamic_cast<TFieldInteger*>(unit->GetFieldList()->FieldByName(QLatin1String(item)));
        ASSERT_NE(version, nullptr);
        version->SetValue(1);
    }
    const QString file = Scratch.filePath(QStringLiteral("mesh.xml"));
    const auto onFile = [](const QString& path) {
        return [path](TForm_ViewUnitLoad& form) {
            form.FrameConnection->rbFile->click();
            form.FrameConnection->edEthernetFileName->setText(path);
            form.BitBtn_OK->click();
        };
    };
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitProgram>(onFile(file));
        page->Button_ProgramUnit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Configuration saved to file")});
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(file)).contains(QStringLiteral("Hilltop")));

    // Read back in place of the unit, which has changed meanwhile.
    location->SetValue(QStringLiteral("elsewhere"));
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes); // "Are you sure you want to replace this ... configuration ...?"
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitLoad>(onFile(file));
        page->Button_LoadUnit->click();
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp() && Unit(mesh) != unit; }, 30000))
            << TestPrompt().Texts().join(u'|').toStdString();
    }
    QCoreApplication::processEvents();
    TUnit* loaded = Unit(mesh);
    ASSERT_TRUE(TUnitN8M::AsUnitN8M(loaded));
    EXPECT_EQ(TUnitN8Base::AsUnitN8Base(loaded)->FieldOf(QStringLiteral("Location"))->GetValue(),
              QStringLiteral("Hilltop"));
    // It keeps the address of the unit it replaced (a mesh unit's file
    // names none).
    EXPECT_EQ(loaded->GetAddressText(), QStringLiteral("3"));
    ASSERT_NE(loaded->GetAddresses(), nullptr);
    EXPECT_EQ(loaded->GetAddresses()->Count(), 1);
    EXPECT_EQ(loaded->GetLowestAddress(), 3);

    // A file that is no configuration: the window says why and stays open.
    const QString garbage = Scratch.filePath(QStringLiteral("garbage.xml"));
    WriteFileBytes(garbage, "not a configuration");
    page = SelectUnitNode<TFrame_ViewUnitN8M>(mesh);
    ASSERT_NE(page, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitLoad>([&](TForm_ViewUnitLoad& form) {
            onFile(garbage)(form);
            EXPECT_TRUE(form.isVisible());
            form.BitBtn_Cancel->click();
        });
        page->Button_LoadUnit->click();
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 30000));
    }
    QCoreApplication::processEvents();
    const QStringList said = TestPrompt().Texts();
    EXPECT_EQ(said.size(), 2) << said.join(u'|').toStdString();
    EXPECT_EQ(Unit(mesh), loaded);
    EXPECT_EQ(TUnitN8Base::AsUnitN8Base(loaded)->FieldOf(QStringLiteral("Location"))->GetValue(),
              QStringLiteral("Hilltop"));

    // What was read is in the project.
    const QString folder = Window->Session->Project()->GetFolder();
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    TUnit* reopened = Unit(mesh);
    ASSERT_TRUE(TUnitN8M::AsUnitN8M(reopened));
    EXPECT_EQ(TUnitN8Base::AsUnitN8Base(reopened)->FieldOf(QStringLiteral("Location"))->GetValue(),
              QStringLiteral("Hilltop"));
    EXPECT_EQ(reopened->GetLowestAddress(), 3);
}

// A configuration whose device name holds a letter the Units table cannot
// hold is refused as a name typed on the page is: Load Unit from the file
// says why, and the unit keeps its name and its configuration, in the
// window and in the project opened again.
TEST_F(TN8RoadTest, AConfigurationWhoseDeviceNameTheTablesCannotHoldIsRefused)
{
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    TUnit* unit = Unit(NorthField);
    const QString configuration = ConfigurationOf(*unit);
    const QString file = Scratch.filePath(QStringLiteral("north.xml"));
    const auto onFile = [](const QString& path) {
        return [path](TForm_ViewUnitLoad& form) {
            form.FrameConnection->rbFile->click();
            form.FrameConnection->edEthernetFileName->setText(path);
            form.BitBtn_OK->click();
        };
    };
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitProgram>(onFile(file));
        page->Button_ProgramUnit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Configuration saved to file")});
    QString text = QString::fromUtf8(ReadFileBytes(file));
    const QString named = QStringLiteral(">") + NorthField + QStringLiteral("<");
    ASSERT_EQ(text.count(named), 1) << text.toStdString();
    text.replace(named, QStringLiteral(">") + NorthField + QStringLiteral(" \u0416<"));
    WriteFileBytes(file, text.toUtf8());

    TestPrompt().Clear();
    TestPrompt().Answer(mrYes); // "Are you sure you want to replace this ... configuration ...?"
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitLoad>([&](TForm_ViewUnitLoad& form) {
            onFile(file)(form);
            if (form.isVisible())
                form.BitBtn_Cancel->click();
        });
        page->Button_LoadUnit->click();
        EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 30000));
    }
    QCoreApplication::processEvents();
    const QString refusal = QStringLiteral("A unit name cannot hold the character \"\u0416\": the project's tables and "
                                           "project file keep Western European (Windows-1252) text.");
    const QStringList said = TestPrompt().Texts();
    EXPECT_EQ(said.filter(refusal).size(), 1) << said.join(u'|').toStdString();
    EXPECT_EQ(Unit(NorthField), unit);
    EXPECT_EQ(unit->GetUnitName(), NorthField);
    EXPECT_EQ(ConfigurationOf(*unit), configuration);
    page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Edit_UnitName->text(), NorthField);

    const QString folder = Window->Session->Project()->GetFolder();
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    ASSERT_NE(Unit(NorthField), nullptr);
    EXPECT_EQ(ConfigurationOf(*Unit(NorthField)), configuration);
}

TEST_F(TN8RoadTest, TheBroadcastButtonOpensTheSelectorOfTheWindow)
{
    // The window's own dialogs answer the units, the selector among them.
    TServiceScope windowDialogs;
    RegisterMainFormServices(windowDialogs);
    auto* page = SelectUnitNode<TFrame_ViewUnitN8>(NorthField);
    ASSERT_NE(page, nullptr);
    TUnit* unit = Unit(NorthField);
    TUnit* group = Unit(QStringLiteral("All Valves"));
    ASSERT_NE(group, nullptr);
    unit->SetBroadcastAddressRef(QString());
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
        ASSERT_EQ(form.ListView_Units->Model()->Count(), 1);
        EXPECT_FALSE(form.Button_OK->isEnabled());
        form.ListView_Units->selectionModel()->setCurrentIndex(
            form.ListView_Units->Model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form.Button_OK->click();
    });
    page->Button_BroadcastAddress->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(unit->GetBroadcastAddressRef(), group->GetUnitID());
    EXPECT_EQ(page->Label_BroadcastAddress->text(), group->GetUnitName());
}

} // namespace
} // namespace tarvix::test
