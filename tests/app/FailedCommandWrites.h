// A table of the commands that change a project, each run on a copy of a
// fixture project with each of its project writes failing in turn (the
// first, the second, ... until the command ends before its failing write),
// and once on a disk that takes nothing. Each failed run must leave every
// file of the project as it was, byte for byte, memory and the tree as the
// files hold them (mappings of other units included), show exactly one
// error, giving the system's reason, and no success, write nothing outside a
// command, and open again as before; with every write allowed each stores
// its change.
#pragma once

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

namespace tarvix::test {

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

    // Opens a fresh copy of the row's fixture, prepares it, then runs the
    // command on a disk that takes nothing and with each of its writes
    // failing in turn; with every write allowed the change is stored.
    void RunCommandRow(const TCommandRow& row)
    {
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

} // namespace tarvix::test
