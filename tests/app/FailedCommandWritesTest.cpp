// The commands that change a project, each run on a copy of a fixture
// project with each of its project writes failing in turn (the first, the
// second, ... until the command ends before its failing write), and once on
// a disk that takes nothing: the N8 unit page's own Delete Unit, Unit
// Address and broadcast group, Delete Unit from the navigator's menu of a
// unit another unit's mapping writes to, the 720R-MT's block mappings New,
// Edit and Delete, Delete Unit and Change Unit Type of a 720R-MT, Delete
// Unit of a serial unit a block mapping writes to, a 260S serial unit added
// under its host, New Unit and Copy Unit of a unit with pulse rates, a
// mapping linked into a 240-C gateway's register, Link Mapping on a
// gateway's link mappings page, a rename, New Unit, Change Unit Type,
// Change Address, a gateway's protocol change, a new mapping from the
// mapping dialog and two rows edited together. Each failed run must leave
// every file of the project as it was, byte for byte, memory and the tree as
// the files hold them (mappings of other units included), show exactly one
// error, giving the system's reason, and no success, write nothing outside a
// command, and open again as before; with every write allowed each stores
// its change.
//
// Config.Dat made read-only while the project is open is a case of its own.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsSerial.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/R720Pages.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/core/WriteDoor.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Mapping.h"
#include "legacy/mappings/Maps.h"
#include "n8model/N8UnitTestSupport.h"
#include "n8model/mappings/Mapping2.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitN8Class.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvix::test {
namespace {

// The file may be read but not written, renamed over or removed while the
// object lives, whoever the user (root too): it is made immutable.
class TImmutableFile
{
public:
    explicit TImmutableFile(const QString& path) : FPath(QFile::encodeName(path)) { FActive = SetImmutable(true); }
    ~TImmutableFile()
    {
        if (FActive)
            SetImmutable(false);
    }
    TImmutableFile(const TImmutableFile&) = delete;
    TImmutableFile& operator=(const TImmutableFile&) = delete;
    bool Active() const { return FActive; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(FPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray FPath;
    bool FActive = false;
};

class FailedCommandWrites : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        if (!HasFatalFailure()) {
            ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        }
    }
    // A fresh copy of the fixture, opened.
    void OpenFresh(const QString& fixture)
    {
        if (ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        ++FCopies;
        Folder = Scratch.filePath(fixture + QString::number(FCopies));
        ASSERT_TRUE(CopyFixtureProject(fixture, Folder));
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
    }

    // What the program holds: each unit with its type, address and
    // protocol and the mappings it holds (their destinations as shown),
    // and every caption of the tree.
    std::string Held() const
    {
        QStringList held;
        for (TUnit* unit : Units().Units()) {
            QString line = QStringLiteral("unit %1 | %2 | %3 | %4")
                               .arg(unit->GetUnitName(), unit->GetTypeName(), unit->GetAddressText(),
                                    QString::number(unit->GetProtocolTypeIndex()));
            if (const auto* maps = dynamic_cast<const TMappings*>(unit->GetMaps()))
                for (int index = 0; index < maps->Count(); ++index)
                    if (const TMapping* mapping = maps->MappingAt(index))
                        line += QStringLiteral(" | map %1 -> %2 %3")
                                    .arg(mapping->GetName(), mapping->GetDestinationUnitRef(),
                                         mapping->GetDestinationIOName());
            if (auto* rmt = dynamic_cast<TUnit720RMT*>(unit); rmt && rmt->GetBlockMaps())
                for (int index = 0; index < rmt->GetBlockMaps()->GetCount(); ++index) {
                    const TBlockMapEntry720RMT* entry = rmt->GetBlockMaps()->Entry(index);
                    line += QStringLiteral(" | block %1 -> %2 %3")
                                .arg(entry->GetName(), entry->GetDestinationRef(), entry->GetDestinationIO());
                }
            if (const TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(unit); n8 && n8->GetMappings()) {
                const TMappingsV1Write* writes = n8->GetMappings()->GetLegacyWrite();
                line += QStringLiteral(" | n8 mappings %1").arg(n8->GetMappings()->GetCount());
                for (int index = 0; writes && index < writes->GetCount(); ++index)
                    line += QStringLiteral(" | write %1 -> %2")
                                .arg(writes->Write(index)->GetName(), writes->Write(index)->GetDestinationText());
            }
            held << line;
        }
        held.sort();
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes())
            held << QStringLiteral("node ") + node->GetText();
        return held.join(u'\n').toStdString();
    }

    // The captions from the project node down to the selected node.
    QString SelectedPath() const
    {
        QStringList path;
        for (const TTreeNode* node = Window->Tree->Selected(); node; node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
    }

    TTreeNode* UnitNode(const QString& name) const { return Window->Tree->FindNodeOfUnit(Named(name)); }

    // The shown N8 unit page of the unit, after a click on its node.
    TFrame_ViewUnitBase* N8PageOf(const QString& name)
    {
        TUnit* unit = Named(name);
        if (!Click(UnitNode(name)))
            return nullptr;
        for (TFrame_ViewUnitBase* page : Window->findChildren<TFrame_ViewUnitBase*>())
            if (page->isVisibleTo(Window) && page->GetUnit() == unit)
                return page;
        return nullptr;
    }

    // Delete Unit from the navigator's menu on the unit's node, answered Yes.
    void DeleteFromNavigator(const QString& name)
    {
        TTreeNode* node = UnitNode(name);
        ASSERT_NE(node, nullptr);
        TFrame_ViewConfigNavigator& navigator = *Window->Tree->Navigator();
        QTreeView* view = Window->Tree->TreeView();
        const QModelIndex index = Window->Tree->TreeModel()->IndexOf(node);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
        ASSERT_TRUE(navigator.Pum_DeleteUnit->isVisible());
        navigator.PopupMenu->hide();
        TestPrompt().Answer(mrYes);
        navigator.Pum_DeleteUnit->trigger();
    }

    // Reservoir's block mappings table, shown by a click on its node.
    TFrame_720RMTMappingsTable* ReservoirTable()
    {
        TUnit* reservoir = Named(QStringLiteral("Reservoir"));
        if (!reservoir || !Click(Window->Tree->FindUnitChildNode(reservoir, NodeKinds::Mappings720RMT)))
            return nullptr;
        TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(*Window->Tree->GeneralPage());
        return frame && frame->isVisible() && frame->Unit() == reservoir ? frame : nullptr;
    }
    // New Mapping on Reservoir's table: its input to the unit, to a
    // register (a 240-C) or to the named output.
    void NewBlockMapping(const QString& name, const QString& destination, const QString& output,
                         const QString& input = QStringLiteral("Analogue Input"))
    {
        TFrame_720RMTMappingsTable* table = ReservoirTable();
        ASSERT_NE(table, nullptr);
        TScriptedModal modal;
        modal.Expect<TForm_720RMTMapping>([&](TForm_720RMTMapping& form) {
            form.SelectDestinationUnit(Named(destination));
            const QList<QTreeWidgetItem*> found = form.ListView_OrigIO->findItems(input, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            ASSERT_TRUE(form.AddAvailableInput(found.first()));
            if (form.DestListMode() == 0) {
                TRowListModel* rows = form.DestIOModel();
                int row = rows->Count() - 1;
                while (row >= 0 && rows->Caption(row) != output)
                    --row;
                ASSERT_GE(row, 0) << output.toStdString();
                rows->SelectAndShow(row);
            } else {
                form.Edit_DestIO->setText(output);
            }
            form.Edit_MappingName->setText(name);
            form.OK_BitBtn->click();
            if (form.isVisible())
                form.Cancel_BitBtn->click();
        });
        table->BitBtn_New->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    // Control Room's link mappings page, the unknown inputs found.
    TLinkMappingsPage* LinkPage()
    {
        TUnit* gateway = Named(QStringLiteral("Control Room"));
        TTreeNode* mappings = Window->Tree->FindUnitChildNode(gateway, NodeKinds::Mappings);
        if (!mappings || !Window->Tree->SelectNode(mappings))
            return nullptr;
        TTreeNode* link = Window->Tree->FindUnitChildNode(gateway, NodeKinds::LinkMappings);
        if (!link || !Window->Tree->SelectNode(link))
            return nullptr;
        return qobject_cast<TLinkMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::LinkMappings));
    }

    // The unit's Mappings page, shown by a click on its node.
    TMappingsPage* MappingsPageOf(const QString& name)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(Named(name), NodeKinds::Mappings);
        if (!node || !Click(node))
            return nullptr;
        return qobject_cast<TMappingsPage*>(Window->Pages->MadePageOfKind(NodeKinds::Mappings));
    }
    // Change Unit Type of the unit's node to the type, the address kept.
    void ChangeTypeOf(const QString& name, const QString& type)
    {
        ASSERT_TRUE(Click(UnitNode(name)));
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
        Window->Tree->CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    // The information boxes shown, but for the note a unit being made
    // gives of its secondary address on its way (before the command's
    // writes are done): none of them may come from a command that failed.
    static int SuccessNotices()
    {
        int notices = TestPrompt().CountOf(TMsgDlgType::mtInformation);
        for (const QString& text : TestPrompt().Texts())
            if (text.startsWith(QLatin1String("Unit created with Secondary Address")))
                --notices;
        return notices;
    }

    // Runs the command while the project's writes fail; every file stays as
    // it was, memory and the tree hold what they held, one error is shown
    // and nothing else, and the project opened again is the one before.
    void ExpectNothingKept(const std::function<void()>& command)
    {
        const QMap<QString, QByteArray> before = FolderFiles();
        const std::string held = Held();
        TestPrompt().Clear();
        {
            TScopedFileSizeLimit disk(0);
            ASSERT_TRUE(disk.Active());
            command();
            // What was queued runs (a deferred delete, a project read again).
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        }
        EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
        EXPECT_EQ(Held(), held);
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(SuccessNotices(), 0) << TestPrompt().Texts().join(u'\n').toStdString();
        // The error gives the system's reason.
        EXPECT_FALSE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("Unknown error")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Held(), held);
    }

    // Runs the command with its nth project write failing, for n = 1, 2, ...
    // until the command ends before its nth write: each failed run leaves
    // every file as it was, memory and the tree as they were, one error and
    // nothing else, and the same project after a reopen; no run writes a
    // project file outside a command. The last run, which every write
    // passed, ends without an error. Answers the command's count of writes.
    int ExpectWholeForEveryWrite(const std::function<void()>& command)
    {
        QStringList outside;
        const TWriteOutsideCommandHandler previous =
            SetWriteOutsideCommandHandler([&outside](const QString& path) { outside << path; });
        const auto restore = qScopeGuard([&] { SetWriteOutsideCommandHandler(previous); });
        for (int nth = 1; nth < 500; ++nth) {
            SCOPED_TRACE("write " + std::to_string(nth) + " fails");
            const QMap<QString, QByteArray> before = FolderFiles();
            const std::string held = Held();
            TestPrompt().Clear();
            outside.clear();
            const int passed = ProjectWritesPassed();
            {
                TScopedWriteFailure failure(nth);
                command();
                for (int turn = 0; turn < 5; ++turn)
                    QCoreApplication::processEvents();
            }
            const int writes = ProjectWritesPassed() - passed;
            EXPECT_EQ(outside.join(u' ').toStdString(), "");
            if (writes < nth) {
                // Every write passed: the command went through.
                EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0)
                    << TestPrompt().Texts().join(u'\n').toStdString();
                return nth - 1;
            }
            EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
            EXPECT_EQ(Held(), held);
            EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
            EXPECT_EQ(SuccessNotices(), 0) << TestPrompt().Texts().join(u'\n').toStdString();
            // The error gives the system's reason.
            EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(qt_error_string(ENOSPC)))
                << TestPrompt().Texts().join(u'\n').toStdString();
            TestPrompt().Clear();
            if (HasFailure())
                return -1;
            Reopen();
            if (HasFatalFailure())
                return -1;
            EXPECT_EQ(Held(), held);
        }
        ADD_FAILURE() << "the command never ended before its failing write";
        return -1;
    }

    int FCopies = 0;
};

// The unit dialogs with the program's own broadcast group selector.
class TBroadcastSelectorDialogs : public TFakeUnitDialogs
{
public:
    int ShowBroadcastUnitSelector(QObject* owner, TUnitBase* unit) override
    {
        auto* parent = qobject_cast<QWidget*>(owner);
        TForm_ViewUnitBroadcastUnitSelector form(parent ? parent->window() : nullptr, unit);
        return form.ShowModal();
    }
};

struct TCommandRow
{
    const char* Name;
    const char* Fixture;
    // Run before the failure: what the command needs (and, like the
    // command, run again after each reopen).
    std::function<void()> Prepare;
    std::function<void()> Command;
    // With every write allowed, the project opened again holds the change.
    std::function<void()> Stored;
};

// One test for each command of the table below.
constexpr int CommandCount = 22;

class FailedCommandWritesEach : public FailedCommandWrites, public ::testing::WithParamInterface<int>
{};

TEST_P(FailedCommandWritesEach, CommandIsWholeOrNotAtAll)
{
    const auto answerYes = [] { TestPrompt().Answer(mrYes); };
    // A second N8 at 20, into which North Field's mapping "Valve Run"
    // sends its register 10001 (to the new unit's output #3).
    const QString second = QStringLiteral("N8#20");
    const auto mapIntoSecondN8 = [&] {
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 20));
        auto* north = TUnitN8Class::AsUnitN8Class(Named(QStringLiteral("North Field")));
        TUnit* target = Named(second);
        ASSERT_NE(north, nullptr);
        ASSERT_NE(target, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        TMappingEditorValues values;
        values.Destination = target->GetUnitID();
        values.Name = QStringLiteral("Valve Run");
        values.RegLocal = 10001;
        values.RemoteRegister = QStringLiteral("#3");
        ASSERT_NE(north->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values), nullptr);
    };
    const auto mappingCount = [this](const QString& name) {
        const TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(Named(name));
        return n8 && n8->GetMappings() ? n8->GetMappings()->GetLegacyWrite()->GetCount() : -1;
    };
    int northMappings = -1;
    const std::vector<TCommandRow> rows = {
        {"the N8 unit page's Delete Unit", "n8", nullptr,
         [&] {
             TFrame_ViewUnitBase* page = N8PageOf(QStringLiteral("Mesh Relay"));
             ASSERT_NE(page, nullptr);
             answerYes();
             page->Button_DeleteUnit->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Mesh Relay")), nullptr); }},
        {"Delete Unit from the navigator's menu of a unit another unit's mapping writes to", "n8",
         [&] {
             mapIntoSecondN8();
             northMappings = mappingCount(QStringLiteral("North Field"));
         },
         [&] { DeleteFromNavigator(second); },
         [&] {
             EXPECT_EQ(Named(second), nullptr);
             EXPECT_EQ(mappingCount(QStringLiteral("North Field")), northMappings - 1);
         }},
        {"the N8 unit page's Unit Address", "n8", nullptr,
         [&] {
             TFrame_ViewUnitBase* page = N8PageOf(QStringLiteral("North Field"));
             ASSERT_NE(page, nullptr);
             auto* unitPage = dynamic_cast<TFrame_ViewUnit*>(page);
             ASSERT_NE(unitPage, nullptr);
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 15;
             unitPage->Button_UnitAddress->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("North Field"))->GetAddressText(), QStringLiteral("15")); }},
        {"the N8 unit page's broadcast group", "n8", nullptr,
         [&] {
             TBroadcastSelectorDialogs dialogs;
             const TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &dialogs);
             auto* page = dynamic_cast<TFrame_ViewUnit*>(N8PageOf(QStringLiteral("North Field")));
             ASSERT_NE(page, nullptr);
             ASSERT_TRUE(Named(QStringLiteral("North Field"))->GetBroadcastAddressRef().isEmpty());
             TScriptedModal modal;
             modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
                 ASSERT_EQ(form.ListView_Units->Model()->Count(), 1);
                 form.ListView_Units->selectionModel()->setCurrentIndex(form.ListView_Units->Model()->index(0, 0),
                                                                        QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
                 form.Button_OK->click();
             });
             page->Button_BroadcastAddress->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             EXPECT_EQ(Named(QStringLiteral("North Field"))->GetBroadcastAddressRef(),
                       Named(QStringLiteral("All Valves"))->GetUnitID());
         }},
        {"New block mapping of a 720R-MT to a 240-C register", "legacy", nullptr,
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             ASSERT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetBlockMaps()->Entry(0)->GetName(), QStringLiteral("Level"));
         }},
        {"Edit of a 720R-MT's block mapping", "legacy",
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             TFrame_720RMTMappingsTable* table = ReservoirTable();
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->Model()->Count(), 1);
             table->Model()->SelectAndShow(0);
             TScriptedModal modal;
             modal.Expect<TForm_720RMTMapping>([](TForm_720RMTMapping& form) {
                 form.Edit_MappingName->setText(QStringLiteral("Tank Level"));
                 form.OK_BitBtn->click();
                 if (form.isVisible())
                     form.Cancel_BitBtn->click();
             });
             table->BitBtn_Edit->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             ASSERT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetBlockMaps()->Entry(0)->GetName(), QStringLiteral("Tank Level"));
         }},
        {"Delete of a 720R-MT's block mapping", "legacy",
         [&] { NewBlockMapping(QStringLiteral("Level"), QStringLiteral("Control Room"), QStringLiteral("100")); },
         [&] {
             TFrame_720RMTMappingsTable* table = ReservoirTable();
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->Model()->Count(), 1);
             table->Model()->SelectAndShow(0);
             answerYes();
             table->BitBtn_Delete->click();
         },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 0);
         }},
        {"Delete Unit of a 720R-MT", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Reservoir"))));
             answerYes();
             Window->Tree->Context_Delete->trigger();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Reservoir")), nullptr); }},
        {"Delete Unit of a serial unit a block mapping writes to", "legacy",
         [&] {
             NewBlockMapping(QStringLiteral("Flow"), QStringLiteral("Flow Meter"), QStringLiteral("Digital Output 1"),
                             QStringLiteral("Digital Input 1"));
         },
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Flow Meter"))));
             answerYes();
             Window->Tree->Context_Delete->trigger();
             // Refused, the unit stays selected.
             if (Named(QStringLiteral("Flow Meter"))) {
                 EXPECT_EQ(SelectedPath(), QStringLiteral("Waterworks/Units/Well Pump/Serial Units/Flow Meter"));
             }
         },
         [&] {
             EXPECT_EQ(Named(QStringLiteral("Flow Meter")), nullptr);
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 0);
         }},
        {"Change Unit Type of a 720R-MT with a block mapping", "legacy",
         [&] {
             NewBlockMapping(QStringLiteral("Flow"), QStringLiteral("Well Pump"), QStringLiteral("Digital Output 1"),
                             QStringLiteral("Digital Input 1"));
         },
         [&] { ChangeTypeOf(QStringLiteral("Reservoir"), QStringLiteral("720R-MT")); },
         [&] {
             auto* reservoir = dynamic_cast<TUnit720RMT*>(Named(QStringLiteral("Reservoir")));
             ASSERT_NE(reservoir, nullptr);
             EXPECT_EQ(reservoir->GetBlockMaps()->GetCount(), 1);
             EXPECT_EQ(reservoir->GetLowestAddress(), 12);
         }},
        {"a new 260S serial unit under its host", "legacy", nullptr,
         [&] {
             TTreeNode* serial = NodeAt(QStringLiteral("Units/Well Pump/Serial Units"));
             ASSERT_TRUE(Click(serial));
             auto* frame = Window->findChild<TFrame_UnitsSerial*>();
             ASSERT_TRUE(frame && frame->AddSerialUnit_BitBtn->isEnabled());
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 104;
             TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
             TScriptedModal modal;
             modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                 form.UnitTypes_ComboBox->setCurrentIndex(
                     form.UnitTypes_ComboBox->findText(QStringLiteral("260S-11 (DIO)"), Qt::MatchFixedString));
                 form.OK_BitBtn->click();
             });
             frame->AddSerialUnit_BitBtn->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] { EXPECT_EQ(Units().GetCount(), 6); }},
        {"New Unit of a 240-2 (pulse rates)", "legacy", nullptr, [&] { NewUnitAt(QStringLiteral("240-2"), 20); },
         [&] { EXPECT_NE(Named(QStringLiteral("240-2#20")), nullptr); }},
        {"Copy Unit of a 240-2 (pulse rates)", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 40;
             Window->Tree->Context_Copy->trigger();
         },
         [&] { EXPECT_NE(Units().FindByAddress(40), nullptr); }},
        {"New IO mapping into a 240-C gateway's register", "legacy", nullptr,
         [&] {
             TMappingsPage* page = MappingsPageOf(QStringLiteral("Well Pump"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                 TLegacyRowsList& list = *form.OrigIO_ListView;
                 for (int row = 0; row < list.Count(); ++row)
                     if (list.Caption(row) == QLatin1String("Digital Input 2"))
                         list.SelectOnly(row);
                 form.DestUnit_ListView->SelectRow(
                     form.DestUnit_ListView->RowOfUnit(Named(QStringLiteral("Control Room"))));
                 form.DestIO_Edit->setText(QStringLiteral("10"));
                 form.SandF_ComboBox[0]->ShowText(QStringLiteral("Flow Meter"));
                 form.OK_BitBtn->click();
             });
             page->NewIOMapping_BitBtn->click();
             // A write that fails before the dialog shows ends the command.
             modal.DropUnusedSteps();
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Well Pump"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"Link Mapping of a gateway's mapping from an unknown input", "linking", nullptr,
         [&] {
             TLinkMappingsPage* page = LinkPage();
             ASSERT_NE(page, nullptr);
             TRowListModel& model = *page->Mapping240C_ListView->Model();
             int row = model.Count() - 1;
             while (row >= 0 && !(dynamic_cast<TMap240c*>(model.RowData(row)) &&
                                  dynamic_cast<TMap240c*>(model.RowData(row))->GetID() == QLatin1String("RL1M")))
                 --row;
             ASSERT_GE(row, 0);
             page->Mapping240C_ListView->clearSelection();
             page->Mapping240C_ListView->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select |
                                                                                           QItemSelectionModel::Rows);
             TScriptedModal modal;
             modal.Expect<TLinkMapping_Form>([](TLinkMapping_Form& form) {
                 TRowListModel& inputs = *form.SourceInput_ListView->Model();
                 ASSERT_GT(inputs.Count(), 0);
                 inputs.SelectAndShow(0);
                 form.SourceInput_ListViewClick(0);
                 form.OK_BitBtn->click();
             });
             page->Link240CMap_BitBtn->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Well Pump"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"a unit renamed on its page", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             page->UnitName_Edit->setFocus();
             page->UnitName_Edit->end(false);
             QTest::keyClicks(page->UnitName_Edit, QStringLiteral(" X"));
             QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
         },
         [&] { EXPECT_NE(Named(QStringLiteral("Pump House X")), nullptr); }},
        {"New Unit of a 240-1", "legacy", nullptr, [&] { NewUnitAt(QStringLiteral("240-1"), 20); },
         [&] { EXPECT_NE(Named(QStringLiteral("240-1#20")), nullptr); }},
        {"Change Unit Type of a 240-2 to a 240-3", "legacy", nullptr,
         [&] { ChangeTypeOf(QStringLiteral("Pump House"), QStringLiteral("240-3")); },
         [&] {
             TUnit* retyped = Named(QStringLiteral("Pump House"));
             ASSERT_NE(retyped, nullptr);
             EXPECT_TRUE(retyped->GetTypeName().startsWith(QStringLiteral("240-3")));
         }},
        {"Change Address on a unit's page", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             Dialogs.PickAnswer = true;
             Dialogs.PickedAddress = 15;
             page->ChangeAddr_BitBtn->click();
         },
         [&] { EXPECT_EQ(Named(QStringLiteral("Pump House"))->GetLowestAddress(), 15); }},
        {"a gateway's protocol changed", "legacy", nullptr,
         [&] {
             ASSERT_TRUE(Click(UnitNode(QStringLiteral("Control Room"))));
             auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
                 QComboBox* protocols = form.ProtocolTypes_ComboBox;
                 protocols->setCurrentIndex(protocols->currentIndex() == 0 ? 1 : 0);
                 form.OK_BitBtn->click();
             });
             TestPrompt().Answer(mrOk); // "Are you sure you want to change the Protocol Type ..."
             page->ChangeProtocol_Button->click();
             EXPECT_TRUE(modal.ScriptUsedUp());
         },
         [&] { EXPECT_NE(Named(QStringLiteral("Control Room"))->GetProtocolTypeIndex(), 11); }},
        {"a new mapping from the mapping dialog", "legacy", nullptr,
         [&] {
             TMappingsPage* page = MappingsPageOf(QStringLiteral("Pump House"));
             ASSERT_NE(page, nullptr);
             TScriptedModal modal;
             modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
                 TLegacyRowsList& list = *form.OrigIO_ListView;
                 for (int row = 0; row < list.Count(); ++row)
                     if (list.Caption(row) == QLatin1String("Digital Input 1"))
                         list.SelectOnly(row);
                 form.DestUnit_ListView->SelectRow(
                     form.DestUnit_ListView->RowOfUnit(Named(QStringLiteral("Well Pump"))));
                 TLegacyRowsList& outputs = *form.DestIO_ListView;
                 for (int row = 0; row < outputs.Count(); ++row)
                     if (outputs.Caption(row) == QLatin1String("Digital Output 1"))
                         outputs.SelectOnly(row);
                 form.OK_BitBtn->click();
             });
             page->NewIOMapping_BitBtn->click();
             modal.DropUnusedSteps();
         },
         [&] {
             const auto* maps = dynamic_cast<const TMappings*>(Named(QStringLiteral("Pump House"))->GetMaps());
             ASSERT_NE(maps, nullptr);
             EXPECT_EQ(maps->Count(), 1);
         }},
        {"update times of two rows edited together", "legacy", nullptr,
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Pump House")), NodeKinds::UpdateTimes);
             ASSERT_TRUE(node && Click(node));
             auto* page = qobject_cast<TUpdateTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::UpdateTimes));
             ASSERT_NE(page, nullptr);
             TRowListView& list = *page->UpdateTimes_ListView;
             ASSERT_GE(list.Model()->Count(), 3);
             list.clearSelection();
             for (int row : {1, 2})
                 list.selectionModel()->select(list.Model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
             TScriptedModal modal;
             modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
                 form.Days_Edit->setText(QStringLiteral("00"));
                 form.Hours_Edit->setText(QStringLiteral("00"));
                 form.Mins_Edit->setText(QStringLiteral("07"));
                 form.Secs_Edit->setText(QStringLiteral("00"));
                 form.OK_BitBtn->click();
             });
             page->EditUpdateTime_BitBtn->click();
             modal.DropUnusedSteps();
         },
         [&] {
             TTreeNode* node =
                 Window->Tree->FindUnitChildNode(Named(QStringLiteral("Pump House")), NodeKinds::UpdateTimes);
             ASSERT_TRUE(node && Click(node));
             auto* page = qobject_cast<TUpdateTimesPage*>(Window->Pages->MadePageOfKind(NodeKinds::UpdateTimes));
             ASSERT_NE(page, nullptr);
             const TRowListModel& model = *page->UpdateTimes_ListView->Model();
             for (int row : {1, 2}) {
                 QStringList cells{model.Caption(row)};
                 for (int index = 0; index < model.SubItemCount(row); ++index)
                     cells << model.SubItem(row, index);
                 EXPECT_TRUE(cells.join(u'|').contains(QStringLiteral("00:00:07:00")))
                     << cells.join(u'|').toStdString();
             }
         }},
    };
    ASSERT_EQ(rows.size(), std::size_t(CommandCount));
    const TCommandRow& row = rows.at(std::size_t(GetParam()));
    SCOPED_TRACE(row.Name);
    ASSERT_NO_FATAL_FAILURE(OpenFresh(QString::fromLatin1(row.Fixture)));
    if (row.Prepare) {
        ASSERT_NO_FATAL_FAILURE(row.Prepare());
        ASSERT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(Reopen());
    }
    // A disk that takes nothing, then each write in turn refused.
    ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(row.Command));
    const int writes = ExpectWholeForEveryWrite(row.Command);
    ASSERT_FALSE(HasFailure()) << "stopped at the first failing write";
    EXPECT_GT(writes, 0);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    row.Stored();
}

INSTANTIATE_TEST_SUITE_P(Commands, FailedCommandWritesEach, ::testing::Range(0, CommandCount));

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// Config.Dat made read-only while the project is open, then Pump House
// renamed: one error that names the file and why, and the project stays
// open as its files hold it (the old name); once the file may be written
// again the rename is stored.
TEST_F(FailedCommandWrites, AConfigDatMadeReadOnlyWhileOpenKeepsTheProjectOpenAsStored)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(QStringLiteral("legacy")));
    const auto rename = [this] {
        TTreeNode* node = UnitNode(QStringLiteral("Pump House"));
        ASSERT_TRUE(Click(node));
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        page->UnitName_Edit->setFocus();
        page->UnitName_Edit->end(false);
        QTest::keyClicks(page->UnitName_Edit, QStringLiteral(" X"));
        QTest::keyClick(page->UnitName_Edit, Qt::Key_Return);
    };
    // Opened and closed once, the copy holds what each open and close leaves.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QMap<QString, QByteArray> before = FolderFiles();
    const std::string held = Held();
    {
        TImmutableFile locked(QDir(Folder).filePath(QStringLiteral("Config.Dat")));
        if (!locked.Active())
            GTEST_SKIP() << "the file system here keeps no immutable files";
        TestPrompt().Clear();
        rename();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(TestPrompt().Texts().join(u'\n').contains(QStringLiteral("Config.Dat")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(ProgramValues().ProjectOpen);
        ASSERT_NE(Window->Session->Project(), nullptr);
        EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
        EXPECT_EQ(Held(), held);
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UnitName_Edit->text(), QStringLiteral("Pump House"));
        // Closed while the file is still read-only: nothing more to say.
        TestPrompt().Clear();
        Window->Projects->CloseProject();
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(ChangedFiles(before).join(u' ').toStdString(), "");
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    EXPECT_EQ(Held(), held);
    TestPrompt().Clear();
    rename();
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_NE(Named(QStringLiteral("Pump House X")), nullptr);
}

} // namespace
} // namespace tarvix::test
