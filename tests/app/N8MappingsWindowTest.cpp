// The mapping page of the fixture N8 project through the running main
// window: a Write Block added in the mapping dialog shows in the page and in
// Config.Dat, editing it changes its row in place, and it is in the project
// when it is opened again; an edited mesh Write mapping of the N8M keeps its
// kind; an unknown mapping reconnected through the linker stays linked to
// its sender across a reopen; leaving the page after a mapping change names
// the units to program again.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

class N8MappingsWindow : public TProgramServicesTest
{
protected:
    void Open()
    {
        Folder = Scratch.filePath(QStringLiteral("n8"));
        if (!QDir(Folder).exists()) {
            ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        }
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_NE(Window->Session->Units(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    // The mapping page of the unit, selected in the tree.
    TFrame_ViewMappingsEdit* MappingsPage(const QString& unit)
    {
        auto* tree = Window->findChild<QTreeView*>();
        if (!tree)
            return nullptr;
        const QAbstractItemModel* model = tree->model();
        const QModelIndexList units =
            model->match(model->index(0, 0), Qt::DisplayRole, unit, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (units.isEmpty())
            return nullptr;
        for (int row = 0; row < model->rowCount(units.first()); ++row) {
            const QModelIndex child = model->index(row, 0, units.first());
            if (child.data().toString() == QStringLiteral("Mappings")) {
                tree->setCurrentIndex(child);
                QCoreApplication::processEvents();
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
            }
        }
        return nullptr;
    }
    template <class TUnitClass> TUnitClass* Unit(const QString& name) const
    {
        return dynamic_cast<TUnitClass*>(Window->Session->Units()->FindByName(name));
    }
    QString ConfigDat() const
    {
        QFile file(QDir(Folder).filePath(QStringLiteral("Config.Dat")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        QStringDecoder decode(QStringConverter::Utf16);
        return decode(bytes);
    }

    QString Folder;
};

TEST_F(N8MappingsWindow, AWriteBlockAddedInTheDialogIsInThePageAndTheProject)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    const int before = page->Frame_Table->Model()->RowCount();
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
            form.SelectKind(mk2BlockWrite);
            form.ComboBox_Destination->setCurrentIndex(-1);
            form.ComboBox_Destination->setEditText(QStringLiteral("3"));
            form.Edit_MappingName->setText(QStringLiteral("Tank Fill"));
            TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem();
            ASSERT_NE(block, nullptr);
            block->SetLocalFromEditor(0, 10001);
            block->SetRemoteFromEditor(0, 1);
            form.SpinEdit_IOCount->setValue(4);
            form.Frame_UpdateTime->SetSeconds(3725);
            ASSERT_TRUE(form.Validate());
            form.BitBtn_OK->click();
        });
        page->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    TObjectTableModel* model = page->Frame_Table->Model();
    ASSERT_EQ(model->RowCount(), before + 1);
    auto* row = dynamic_cast<TListViewMappingData*>(model->RowAt(before));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetDataText(before, mfdName), QStringLiteral("Tank Fill"));
    EXPECT_EQ(row->GetDataText(before, mfdDestination), QStringLiteral("#3"));
    EXPECT_EQ(row->GetDataText(before, mfdUpdateTime), QStringLiteral("01:02:05"));
    EXPECT_EQ(row->GetDataText(before, mfdRegCount), QStringLiteral("4"));
    EXPECT_TRUE(ConfigDat().contains(QStringLiteral("Tank Fill")));

    // Edited through the page: the same row shows the new values.
    page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(before), 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
            EXPECT_EQ(form.SelectedKind(), mk2BlockWrite);
            EXPECT_EQ(form.SpinEdit_IOCount->value(), 4);
            form.Edit_MappingName->setText(QStringLiteral("Tank Drain"));
            form.Frame_UpdateTime->SetSeconds(60);
            form.BitBtn_OK->click();
        });
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    ASSERT_EQ(model->RowCount(), before + 1);
    EXPECT_EQ(model->RowAt(before), row);
    EXPECT_EQ(row->GetDataText(before, mfdName), QStringLiteral("Tank Drain"));
    EXPECT_EQ(row->GetDataText(before, mfdUpdateTime), QStringLiteral("00:01:00"));

    // Opened again: the mapping comes from the project's files.
    Window->Projects->CloseProject();
    EXPECT_TRUE(ConfigDat().contains(QStringLiteral("Tank Drain")));
    ASSERT_NO_FATAL_FAILURE(Open());
    TMappingsBlockWrite* writes = Unit<TUnitN8>(QStringLiteral("North Field"))->GetMappings()->GetBlockWrite();
    ASSERT_GE(writes->GetCount(), 1);
    auto* mapping = dynamic_cast<TMappingBlockWrite*>(writes->Mapping(writes->GetCount() - 1));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Tank Drain"));
    EXPECT_EQ(mapping->GetRegLocal(), 10001);
    EXPECT_EQ(mapping->GetRegRemote(), 1);
    EXPECT_EQ(mapping->GetCount(), 4);
    EXPECT_EQ(mapping->GetUpdatePeriod(), 60);
    // The typed address names the unit at address 3, as a reference or by
    // its ID once the route is resolved.
    const QString destination = mapping->GetDestinationText();
    EXPECT_TRUE(destination == QStringLiteral("#3") ||
                destination == Unit<TUnit>(QStringLiteral("Mesh Relay"))->GetUnitID())
        << destination.toStdString();
    Window->Projects->CloseProject();
}

TEST_F(N8MappingsWindow, AnEditedMeshWriteKeepsItsKindAndApplies)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* mesh = Unit<TUnitN8M>(QStringLiteral("Mesh Relay"));
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_TRUE(mesh && north);
    TMappingEditorValues values;
    values.DeviceDestination.UnitID = north->GetUnitID();
    values.RegLocal = 10001;
    values.RegRemote = 1;
    values.Name = QStringLiteral("Relay");
    TMappingBlockWriteMesh* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    ASSERT_NE(mapping, nullptr);
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("Mesh Relay"));
    ASSERT_NE(page, nullptr);
    TObjectTableModel* model = page->Frame_Table->Model();
    const int index = model->IndexOfViewForObject(mapping);
    ASSERT_GT(index, 0);
    page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) {
            EXPECT_EQ(form.ComboBox_MappingType->currentText(), QStringLiteral("Write"));
            form.Edit_MappingName->setText(QStringLiteral("Relay 2"));
            EXPECT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(mapping->GetKind(), mk2BlockWriteMesh);
    EXPECT_EQ(mapping->GetName(), QStringLiteral("Relay 2"));
    EXPECT_EQ(model->RowAt(index)->GetDataText(index, mfdType), QStringLiteral("Write"));
    Window->Projects->CloseProject();
}

// Two 360 units at address 5 tell themselves apart by their secondary
// address; a value from the second arrives at the N8 unit under legacy
// registers 8..15. Its incoming mapping names the first unit and no sender
// keeps it: the page shows it as unknown, Reconnect links it to the second
// unit, and so it stays when the project is opened again.
TEST_F(N8MappingsWindow, AReconnectedUnknownMappingNamesItsSenderAfterAReopen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TUnits* units = Window->Session->Units();
    const auto add = [&](const QString& name) {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 5;
        TestPrompt().Answer(mrYes);
        TUnit* unit = units->AddUnit(units->GetCount(), QStringLiteral("360-1"), 0xFFFF);
        if (unit) {
            unit->SetUnitName(name);
            unit->SaveUnitRow();
        }
        return unit;
    };
    TUnit* first = add(QStringLiteral("Tank A"));
    TUnit* second = add(QStringLiteral("Tank B"));
    ASSERT_TRUE(first && second) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(second->GetAddress(), 5);
    ASSERT_EQ(second->GetSecondaryAddress(), 1);
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    TMappingV1InputRecord record;
    record.DestinationName = north->GetUnitID();
    record.DestinationRef = QStringLiteral("#") + north->GetAddressText();
    record.SourceUnitName = second->GetUnitID();
    record.SourceUnit = second;
    record.NumberingFlag = 1;
    QString registerText;
    QString virtualAddressText;
    north->CreateIncomingMapping(record, 40020, QString(), registerText, virtualAddressText);
    TMappingsV1Incoming* incoming = north->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1);
    TMappingV1Incoming* mapping = incoming->Incoming(0);
    ASSERT_EQ(mapping->GetIReg(), 8) << "the second unit's window";
    mapping->SetSourceText(first->GetUnitID());
    mapping->ApplyChangeSaveIf(false, true, true, nullptr);

    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->DataRowCount(), 1);
    EXPECT_FALSE(page->Panel_Bottom->isHidden());
    unknown->Frame_Table->DrawGrid->setCurrentIndex(
        unknown->Frame_Table->Model()->index(TObjectTableModel::ModelRowOfListIndex(1), 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewInputMappingLinker>([&](TForm_ViewInputMappingLinker& form) {
            // The register's block of eight names the sender.
            EXPECT_EQ(form.ChosenUnit(), second);
            ASSERT_GT(form.ListView_SourceInput->count(), 0);
            form.ListView_SourceInput->setCurrentRow(0);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        TestPrompt().Clear();
        unknown->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(unknown->DataRowCount(), 0);
    EXPECT_TRUE(page->Panel_Bottom->isHidden());
    EXPECT_EQ(mapping->GetSourceText(), second->GetUnitID());
    EXPECT_TRUE(mapping->IsLinkedToSource());

    const QString northID = north->GetUnitID();
    const QString secondID = second->GetUnitID();
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* reopened = dynamic_cast<TUnitN8*>(Window->Session->Units()->FindByID(northID));
    ASSERT_NE(reopened, nullptr);
    TMappingsV1Incoming* again = reopened->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(again->GetCount(), 1);
    EXPECT_EQ(again->Incoming(0)->GetSourceText(), secondID);
    EXPECT_EQ(again->Incoming(0)->GetIReg(), 8);
    EXPECT_TRUE(again->Incoming(0)->IsLinkedToSource());
    page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Panel_Bottom->isHidden());
    Window->Projects->CloseProject();
}

TEST_F(N8MappingsWindow, LeavingThePageAfterAMappingChangeNamesTheUnitsToProgramOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    QTreeView* tree = Window->Tree->Navigator()->TreeView;
    // The window is active again once a dialog closed.
    const auto focus = [this](QWidget* control) {
        Window->activateWindow();
        control->setFocus();
        return WaitUntil([control] { return control->hasFocus(); });
    };
    ASSERT_TRUE(focus(page->BitBtn_Add));
    // What the mapping model reports when a mapping change must be written
    // into both units, here twice.
    TUnit* north = Unit<TUnit>(QStringLiteral("North Field"));
    TUnit* mesh = Unit<TUnit>(QStringLiteral("Mesh Relay"));
    AddUnitsToReprogram(north, mesh);
    AddUnitsToReprogram(mesh, north);
    TestPrompt().Clear();

    // A dialog opened from the page does not leave it.
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) { form.BitBtn_Cancel->click(); });
        page->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(TestPrompt().Texts(), QStringList());

    // The focus going to the tree leaves the page: the warning, each unit once.
    ASSERT_TRUE(focus(page->BitBtn_Add));
    ASSERT_TRUE(focus(tree));
    EXPECT_TRUE(WaitUntil([] { return !TestPrompt().Texts().isEmpty(); }));
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The following units MUST be reprogrammed for the new mappings to take "
                                         "effect: \r\rNorth Field, Mesh Relay")});
    // Given once: leaving again says nothing.
    TestPrompt().Clear();
    ASSERT_TRUE(focus(page->BitBtn_Add));
    ASSERT_TRUE(focus(tree));
    QCoreApplication::processEvents();
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
}

} // namespace
} // namespace tarvix::test
