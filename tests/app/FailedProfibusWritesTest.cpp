// The Profibus network editor's work, opened from the gateway's network node
// and driven as the user drives it, with each of its project writes failing
// in turn (FailedCommandWrites.h): a slave dropped onto the bus, a module
// dropped onto a slot, a slave deleted from the station list's menu, a
// module's properties applied with OK, and the master's properties stored
// as the editor closes. And the window after the editor's failed save: the
// gateway's node selected with its page shown, one message.
#include "FailedCommandWrites.h"
#include "ProfibusWindowSupport.h"

#include "app/pages/UnitPage.h"
#include "gateways/profibus/ProfibusModules.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusPropertiesForm.h"

#include <QSpinBox>

namespace tarvix::test {
namespace {

const QString ProfibusDummyModel = QStringLiteral("PYPROFIBUS DUMMY");

class FailedProfibusWrites : public FailedCommandWrites
{
protected:
    void SetUp() override
    {
        FailedCommandWrites::SetUp();
        if (HasFatalFailure())
            return;
        // The program's GSD folder holds the project's slave file, the
        // user's folder a small modular device.
        const QString program = Scratch.filePath(QStringLiteral("program/GSD"));
        const QString user = Scratch.filePath(QStringLiteral("user/GSD"));
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QDir().mkpath(user));
        ASSERT_TRUE(QFile::copy(GSDFixture(ModularStationFile), QDir(program).filePath(ModularStationFile)));
        ASSERT_TRUE(QFile::copy(GSDFixture(SmallModularFile), QDir(user).filePath(SmallModularFile)));
        FLibrary.emplace(program, user);
        Services->Install(GSDLibrarySeam(), &*FLibrary);
    }

    TUnit* Gateway() const { return Named(PlantGatewayName); }
    TProfibusDatabase* Database() const
    {
        const TMaps240c* maps = TMaps240c::Of(Gateway());
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        auto* master = config ? dynamic_cast<TProfibusMstrConfig*>(&config->GetImage()) : nullptr;
        return master ? &master->Database() : nullptr;
    }
    TTreeNode* NetworkNode() const
    {
        TTreeNode* unitNode = Window->Tree->FindNodeOfUnit(Gateway());
        for (int index = 0; unitNode && index < unitNode->GetCount(); ++index)
            if (unitNode->GetChild(index)->GetText() == TProfibusMstrConfig::NetworkNodeCaption)
                return unitNode->GetChild(index);
        return nullptr;
    }

    // A click on the gateway's network node: the editor opens, `step` runs
    // in it (with `dialogs` answering the dialogs it opens), then the editor
    // is closed, unless a failed write closed it already. Returns once the
    // editor's command has ended.
    void InEditor(const std::function<void(TTheProfiMstr_Form&)>& step,
                  const std::function<void(TScriptedModal&)>& dialogs = {})
    {
        TTreeNode* network = NetworkNode();
        ASSERT_NE(network, nullptr);
        TScriptedModal modal;
        modal.Expect<TTheProfiMstr_Form>([&step](TTheProfiMstr_Form& form) {
            step(form);
            if (form.isVisible())
                form.reject();
        });
        if (dialogs)
            dialogs(modal);
        ASSERT_TRUE(Click(network));
        ASSERT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000));
        ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    }

    // The modular device added to the network with "Add to Network", its
    // panel selected and a Universal Module dropped onto its first slot.
    void AddModularSlave()
    {
        InEditor([](TTheProfiMstr_Form& form) {
            PopupOnDevice(form, ProfibusDummyModel, QStringLiteral("Add to Network"));
            ASSERT_EQ(form.PanelCount(), 3);
            QTest::mouseClick(form.Panel(2), Qt::LeftButton);
            ASSERT_TRUE(
                DragNodeOntoRow(form, ModuleNode(form, ProfibusDummyModel, TGSDModule::UniversalName), 0).Dropped);
        });
    }

    // A right click on the catalogue's node of the device, then the popup
    // menu's command chosen as a user does.
    static void PopupOnDevice(TTheProfiMstr_Form& form, const QString& device, const QString& command)
    {
        QTreeWidgetItem* node = DeviceNode(form, device);
        ASSERT_NE(node, nullptr) << device.toStdString();
        PopupCommandOn(form.Catalogue(), node, command);
    }

    std::optional<TGSDLibraryHost> FLibrary;
};

constexpr int ProfibusCommandCount = 5;

class FailedProfibusWritesEach : public FailedProfibusWrites, public ::testing::WithParamInterface<int>
{};

TEST_P(FailedProfibusWritesEach, EditorWorkIsWholeOrNotAtAll)
{
    // The project's own slave, at its station address.
    int slaveAddress = -1;
    const auto findSlave = [&] {
        TProfibusDatabase* database = Database();
        ASSERT_NE(database, nullptr);
        ASSERT_EQ(database->SlaveCount(), 1);
        slaveAddress = database->GetSlave(0)->NodeAddress();
    };
    const std::vector<TCommandRow> rows = {
        {"a slave dropped onto the bus", "profibus", nullptr,
         [&] {
             InEditor([](TTheProfiMstr_Form& form) {
                 EXPECT_TRUE(DragNodeOntoBus(form, DeviceNode(form, RepeaterModel)).Dropped);
             });
         },
         [&] {
             ASSERT_NE(Database(), nullptr);
             EXPECT_EQ(Database()->SlaveCount(), 2);
         }},
        {"a module dropped onto a slot", "profibus", [&] { AddModularSlave(); },
         [&] {
             InEditor([](TTheProfiMstr_Form& form) {
                 QTest::mouseClick(form.Panel(2), Qt::LeftButton);
                 ASSERT_EQ(form.SelectedPanel(), 2);
                 EXPECT_TRUE(
                     DragNodeOntoRow(form, ModuleNode(form, ProfibusDummyModel, TGSDModule::UniversalName), 1).Dropped);
             });
         },
         [&] {
             ASSERT_NE(Database(), nullptr);
             ASSERT_EQ(Database()->SlaveCount(), 2);
             int modules = 0;
             InEditor([&](TTheProfiMstr_Form& form) {
                 QTest::mouseClick(form.Panel(2), Qt::LeftButton);
                 for (int row = 0; row < form.StationList()->topLevelItemCount(); ++row)
                     if (std::holds_alternative<TModule*>(form.StationList()->RowData(row)))
                         ++modules;
             });
             EXPECT_EQ(modules, 2);
         }},
        {"a slave deleted from the station list's menu", "profibus", findSlave,
         [&] {
             InEditor([&](TTheProfiMstr_Form& form) {
                 TestPrompt().Answer(mrYes); // "Delete the selected Profibus Slave?"
                 PopupCommandOn(form.StationList(), StationRow(form, slaveAddress), QStringLiteral("Delete"));
             });
         },
         [&] {
             ASSERT_NE(Database(), nullptr);
             EXPECT_EQ(Database()->SlaveCount(), 0);
         }},
        {"a module's properties applied with OK", "profibus", [&] { AddModularSlave(); },
         [&] {
             InEditor(
                 [](TTheProfiMstr_Form& form) {
                     QTest::mouseClick(form.Panel(2), Qt::LeftButton);
                     DoubleClickRow(form, 0);
                 },
                 [](TScriptedModal& modal) {
                     modal.Expect<TTheProfiModuleProperties_Form>([](TTheProfiModuleProperties_Form& form) {
                         form.IOTypeList()->setCurrentIndex(1);
                         form.InputLengthEdit()->setValue(4);
                         ClickButton(form, QDialogButtonBox::Ok);
                     });
                 });
         },
         [&] {
             int length = -1;
             InEditor(
                 [](TTheProfiMstr_Form& form) {
                     QTest::mouseClick(form.Panel(2), Qt::LeftButton);
                     DoubleClickRow(form, 0);
                 },
                 [&length](TScriptedModal& modal) {
                     modal.Expect<TTheProfiModuleProperties_Form>([&length](TTheProfiModuleProperties_Form& form) {
                         length = form.InputLengthEdit()->value();
                         ClickButton(form, QDialogButtonBox::Cancel);
                     });
                 });
             EXPECT_EQ(length, 4);
         }},
        {"the master's properties stored as the editor closes", "profibus", nullptr,
         [&] {
             InEditor([](TTheProfiMstr_Form& form) { QTest::mouseDClick(form.Panel(0), Qt::LeftButton); },
                      [](TScriptedModal& modal) {
                          modal.Expect<TTheProfiMstrProperties_Form>([](TTheProfiMstrProperties_Form& form) {
                              ClickListRow(form.NodeAddressList(), QStringLiteral("2"));
                              ClickButton(form, QDialogButtonBox::Ok);
                          });
                      });
         },
         [&] {
             ASSERT_NE(Database(), nullptr);
             EXPECT_EQ(Database()->GetMasterByte(ProfibusMaster::FDLAdd), 2);
         }},
    };
    ASSERT_EQ(rows.size(), std::size_t(ProfibusCommandCount));
    RunCommandRow(rows[std::size_t(GetParam())]);
}

INSTANTIATE_TEST_SUITE_P(ProfibusEditor, FailedProfibusWritesEach, ::testing::Range(0, ProfibusCommandCount));

// The editor's save fails as it closes: one message giving the system's
// reason, the project's files as they were, and the gateway's node selected
// with the gateway's own page shown (not the project node, not an empty
// page); the editor does not open again by itself.
TEST_F(FailedProfibusWrites, AFailedSaveLeavesTheGatewaysNodeSelectedWithItsPage)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(QStringLiteral("profibus")));
    const QMap<QString, QByteArray> before = FolderFiles();
    const QString gatewayPath = [&] {
        QStringList path;
        for (const TTreeNode* node = Window->Tree->FindNodeOfUnit(Gateway()); node; node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
    }();
    int editors = 0;
    TestPrompt().Clear();
    {
        TScopedWriteFailure failure(1);
        InEditor(
            [&editors](TTheProfiMstr_Form& form) {
                ++editors;
                QTest::mouseDClick(form.Panel(0), Qt::LeftButton);
            },
            [](TScriptedModal& modal) {
                modal.Expect<TTheProfiMstrProperties_Form>([](TTheProfiMstrProperties_Form& form) {
                    ClickListRow(form.NodeAddressList(), QStringLiteral("2"));
                    ClickButton(form, QDialogButtonBox::Ok);
                });
            });
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(qt_error_string(ENOSPC)))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(SelectedPath(), gatewayPath);
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->ScrollBox()->isVisible());
    EXPECT_EQ(page->Node(), Window->Tree->Selected());
    // The master as the files hold it.
    ASSERT_NE(Database(), nullptr);
    EXPECT_EQ(Database()->GetMasterByte(ProfibusMaster::FDLAdd), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace tarvix::test
