// The mapping page of the fixture N8 project through the running main
// window: a Write Block added in the mapping dialog shows in the page and in
// Config.Dat, editing it changes its row in place, and it is in the project
// when it is opened again; an edited mesh Write mapping of the N8M keeps its
// kind; an unknown mapping reconnected through the linker stays linked to
// its sender across a reopen; an IO mapping opened with Edit shows its own
// remote I/O and Apply without a change leaves the project's files as they
// were, while the unknown mappings list none that the unit sends itself;
// leaving the page after a mapping change names the units to program again.
#include "FixtureProjects.h"
#include "N8WindowSupport.h"
#include "views/DeviceSelectionSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "views/FormBase.h"
#include "views/dialogs/UnitViewList.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/mappings/TimeHMSFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/CanvasFunctions.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStyle>
#include <QTableView>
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

    // An N8 "South Field" at address 4 added to the project, as Add Unit
    // adds it.
    TUnit* AddSouthField()
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 4;
        TestPrompt().Answer(mrYes);
        TUnits* units = Window->Session->Units();
        TUnit* unit = units->AddUnit(units->GetCount(), QStringLiteral("N8"), 0xFFFF);
        if (unit) {
            unit->SetUnitName(QStringLiteral("South Field"));
            unit->SaveUnitRow();
        }
        return unit;
    }
    // In the dialog: a new IO mapping from register 10001 to the unit, the
    // "Remote I/O" drop-down of the I/O grid open on its entry `entry`.
    static TComboBoxIODropDown* NewIOMappingTo(TForm_ViewMapping& form, const TUnit* unit, int entry)
    {
        form.SelectKind(mk2LegacyWrite);
        form.ComboBox_Destination->setCurrentIndex(
            TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, unit->GetUnitID()));
        if (form.DestinationUnit() != unit || !form.Frame_IOAssociation->SingleItem())
            return nullptr;
        form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, 10001);
        auto* dropDown = OpenRemoteIODropDown(form);
        if (dropDown && entry < dropDown->count())
            dropDown->setCurrentIndex(entry);
        return dropDown;
    }

    // Every file of the project folder by name, with a digest of its bytes;
    // Config.Dat without the time of its last save (its root's Date).
    QMap<QString, QByteArray> FolderDigests() const
    {
        QMap<QString, QByteArray> digests;
        const QDir folder(Folder);
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = file.readAll();
            if (name == QStringLiteral("Config.Dat")) {
                QString text = QStringDecoder(QStringConverter::Utf16)(bytes);
                text.replace(QRegularExpression(QStringLiteral("^(<\\?xml[^>]*>\\s*<[^>]* Date=\")[^\"]*")),
                             QStringLiteral("\\1"));
                bytes = text.toUtf8();
            }
            digests.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        }
        return digests;
    }
    // In the dialog: the "Remote I/O" drop-down of the I/O grid opened and
    // set on the register of that name; false when it has none.
    static bool ChooseRemoteIO(TForm_ViewMapping& form, const QString& name)
    {
        auto* dropDown = OpenRemoteIODropDown(form);
        if (!dropDown)
            return false;
        for (int i = 0; i < dropDown->Descriptions.size(); ++i)
            if (dropDown->Descriptions.at(i).Name == name) {
                dropDown->setCurrentIndex(i);
                return true;
            }
        return false;
    }
    // "Add" on the page: an IO mapping of the unit to itself, from the
    // register `local` to the register named `remote`, applied.
    static void AddIOMappingToItself(TFrame_ViewMappingsEdit& page, TUnit* unit, int local, const QString& remote)
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            form.SelectKind(mk2LegacyWrite);
            form.ComboBox_Destination->setCurrentIndex(
                TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, unit->GetUnitID()));
            ASSERT_EQ(form.DestinationUnit(), unit);
            ASSERT_NE(form.Frame_IOAssociation->SingleItem(), nullptr);
            form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, local);
            ASSERT_TRUE(ChooseRemoteIO(form, remote)) << remote.toStdString();
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        page.BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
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
        modal.Expect<TForm_ViewMapping>(
            [](TForm_ViewMapping& form) { FillWriteBlock(form, QStringLiteral("Tank Fill"), 3725); });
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

// A mesh Write of the N8M addressed to North Field's Ethernet address,
// resolved with "Resolve Destination IP Addresses" to the unit and its
// interface; opened with Edit it shows North Field and the interface's
// address, and Apply without a change leaves the project's files as they
// were (the interface stays named).
TEST_F(N8MappingsWindow, AResolvedMeshMappingAppliedWithoutAChangeStaysAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* mesh = Unit<TUnitN8M>(QStringLiteral("Mesh Relay"));
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_TRUE(mesh && north);
    const TIPAddressInformation* networks =
        TIPAddressInformation::AsIPAddressInformation(north->GetNetworkInformation());
    ASSERT_NE(networks, nullptr);
    const TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0);
    ASSERT_NE(ethernet, nullptr);
    const QString device = ethernet->GetName();
    const quint32 address = ethernet->GetIPAddress();
    ASSERT_FALSE(device.isEmpty());
    TMappingEditorValues values;
    values.DeviceDestination.IPAddress = address;
    values.RegLocal = 10001;
    values.RegRemote = 1;
    values.Name = QStringLiteral("Relay");
    TMappingBlockWriteMesh* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    ASSERT_NE(mapping, nullptr);
    ASSERT_TRUE(mapping->GetDestinationText().isEmpty());

    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("Mesh Relay"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->BitBtn_GuessDestinationUnits->isVisible());
    TestPrompt().Clear();
    {
        // Where other interfaces answer the address as well, the user
        // picks North Field's.
        TScriptedModal modal;
        modal.Expect<TForm_ViewIPDeviceSelection>([](TForm_ViewIPDeviceSelection& form) {
            ASSERT_FALSE(ChooseDeviceEntry(form, [](const QString& text) {
                             return text.startsWith(QStringLiteral("North Field"));
                         }).isEmpty());
            form.BitBtn_OK->click();
        });
        page->BitBtn_GuessDestinationUnits->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    ASSERT_EQ(mapping->GetDestinationText(), north->GetUnitID());
    ASSERT_EQ(mapping->GetDestinationIPDeviceID(), device);
    EXPECT_TRUE(ConfigDat().contains(QStringLiteral("<IPDeviceID>") + device + QStringLiteral("</IPDeviceID>")));

    TObjectTableModel* model = page->Frame_Table->Model();
    const int index = model->IndexOfViewForObject(mapping);
    ASSERT_GT(index, 0);
    EXPECT_EQ(model->RowAt(index)->GetDataText(index, mfdDestination), QStringLiteral("North Field"));
    const QMap<QString, QByteArray> before = FolderDigests();
    page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            EXPECT_EQ(form.ComboBox_MappingType->currentText(), QStringLiteral("Write"));
            EXPECT_EQ(form.ComboBox_Destination->currentText(), QStringLiteral("North Field"));
            EXPECT_EQ(form.DestinationUnit(), north);
            EXPECT_TRUE(form.Frame_IPAddress->isVisible());
            EXPECT_EQ(form.Frame_IPAddress->GetAddress(), address);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(mapping->GetDestinationText(), north->GetUnitID());
    EXPECT_EQ(mapping->GetDestinationIPDeviceID(), device);
    EXPECT_EQ(mapping->GetDestinationIP(), address);
    EXPECT_EQ(model->RowAt(index)->GetDataText(index, mfdDestination), QStringLiteral("North Field"));
    const QMap<QString, QByteArray> after = FolderDigests();
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString& name : before.keys())
        EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    Window->Projects->CloseProject();
}

// A Write Block and a Read Block of North Field to South Field opened with
// Edit: an address typed over the destination turns the "Destination" label
// red with its hint (and keeps Apply disabled) when it is no address 1..127,
// blue without a hint when it is one, as in a new mapping.
TEST_F(N8MappingsWindow, AnAddressTypedOverAnEditedMappingsDestinationIsChecked)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    TUnit* south = AddSouthField();
    ASSERT_NE(south, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TMappingEditorValues values;
    values.Destination = south->GetUnitID();
    values.RegLocal = 10001;
    values.RegRemote = 1;
    TMapping2* write = north->GetMappings()->GetBlockWrite()->CreateFromEditor(nullptr, values);
    values.RegLocal = 1;
    values.RegRemote = 10001;
    TMapping2* read = north->GetMappings()->GetBlockRead()->CreateFromEditor(nullptr, values);
    ASSERT_TRUE(write && read);
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TObjectTableModel* model = page->Frame_Table->Model();
    const QString hint = QStringLiteral("Please select a destination unit or enter a valid destination address");
    for (TMapping2* mapping : {write, read}) {
        SCOPED_TRACE(MappingKindText(mapping->GetKind()).toStdString());
        const int index = model->IndexOfViewForObject(mapping);
        ASSERT_GT(index, 0);
        page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            const QColor text = form.palette().color(QPalette::WindowText);
            const auto colour = [&form] { return form.Label_Destination->palette().color(QPalette::WindowText); };
            ASSERT_EQ(form.ComboBox_Destination->currentText(), QStringLiteral("South Field"));
            EXPECT_EQ(colour(), text);
            QLineEdit* edit = form.ComboBox_Destination->lineEdit();
            ASSERT_NE(edit, nullptr);
            const auto type = [edit](const char* typed) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QLatin1String(typed));
            };
            type("128");
            EXPECT_EQ(form.ComboBox_Destination->currentText(), QStringLiteral("128"));
            EXPECT_EQ(colour(), QColor(Qt::red));
            EXPECT_EQ(form.Label_Destination->toolTip(), hint);
            EXPECT_FALSE(form.BitBtn_OK->isEnabled());
            type("127");
            EXPECT_EQ(colour(), QColor(Qt::blue));
            EXPECT_EQ(form.Label_Destination->toolTip(), QString());
            EXPECT_EQ(form.DestinationUnit(), nullptr);
            form.BitBtn_Cancel->click();
        });
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(mapping->GetDestinationText(), south->GetUnitID());
    }
    Window->Projects->CloseProject();
}

// A Write Block to South Field edited, and another added, while the project
// file cannot be written: the dialog closes at OK, the project is put back
// and read again, and the one message tells why; the page's row, the
// mapping, the registers it marks at South Field and every file keep what
// they held.
TEST_F(N8MappingsWindow, AMappingWhoseSaveFailsLeavesThePageAsConfigDatHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(AddSouthField(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    // What a failed command reads again is looked up anew.
    const auto south = [this] { return Unit<TUnitN8>(QStringLiteral("South Field")); };
    const auto page = [this] { return MappingsPage(QStringLiteral("North Field")); };
    const auto writes = [this] { return Unit<TUnitN8>(QStringLiteral("North Field"))->GetMappings()->GetBlockWrite(); };
    ASSERT_NE(south(), nullptr);
    ASSERT_NE(page(), nullptr);
    const auto fill = [&](TForm_ViewMapping& form) {
        form.SelectKind(mk2BlockWrite);
        form.ComboBox_Destination->setCurrentIndex(
            TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, south()->GetUnitID()));
        TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem();
        ASSERT_NE(block, nullptr);
        block->SetLocalFromEditor(0, 10001);
        block->SetRemoteFromEditor(0, 1);
        form.SpinEdit_IOCount->setValue(4);
    };
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            fill(form);
            form.Edit_MappingName->setText(QStringLiteral("Valves"));
            ASSERT_TRUE(form.Validate());
            form.BitBtn_OK->click();
        });
        page()->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    ASSERT_EQ(writes()->GetCount(), 1);
    const auto index = [&] { return page()->Frame_Table->Model()->IndexOfViewForObject(writes()->Mapping(0)); };
    ASSERT_GT(index(), 0);
    const auto row = [&] {
        QStringList texts;
        TObjectTableModel* model = page()->Frame_Table->Model();
        const int at = model->IndexOfViewForObject(writes()->Mapping(0));
        for (const int field : {mfdName, mfdDestination, mfdUpdateTime, mfdRegCount})
            texts.append(model->RowAt(at)->GetDataText(at, field));
        return texts;
    };
    const auto marks = [&] {
        QList<int> counts;
        for (int reg = 1; reg <= 6; ++reg)
            counts.append(south()->GetIOs()->GetRegisterCount(reg));
        return counts;
    };
    const QStringList shown = row();
    const QList<int> marked = marks();
    ASSERT_EQ(marked.value(0), 1);
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "added" : "edited");
        const QMap<QString, QByteArray> before = FolderDigests();
        TFrame_ViewMappingsEdit* shownPage = page();
        shownPage->Frame_Table->DrawGrid->setCurrentIndex(
            shownPage->Frame_Table->Model()->index(TObjectTableModel::ModelRowOfListIndex(index()), 0));
        bool closed = false;
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            if (add)
                fill(form);
            form.Edit_MappingName->setText(QStringLiteral("Unsaved"));
            form.Frame_UpdateTime->SetSeconds(60);
            form.SpinEdit_IOCount->setValue(6);
            ASSERT_TRUE(form.Validate());
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.BitBtn_OK, closed));
            if (!closed)
                form.BitBtn_Cancel->click();
        });
        (add ? shownPage->BitBtn_Add : shownPage->BitBtn_Edit)->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(closed);
        ExpectTheCommandsOneError();
        ASSERT_NE(page(), nullptr);
        ASSERT_EQ(writes()->GetCount(), 1);
        EXPECT_EQ(row(), shown);
        EXPECT_EQ(writes()->Mapping(0)->GetName(), QStringLiteral("Valves"));
        EXPECT_EQ(marks(), marked);
        const QMap<QString, QByteArray> after = FolderDigests();
        for (const QString& name : before.keys())
            EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    }
    Window->Projects->CloseProject();
}

// A legacy write to another N8 unit that the disk refuses: a new one leaves
// no incoming mapping at the destination, an edited one keeps its values and
// its destination's incoming mapping, the dialog closes with one message,
// the page and the files stay as they were, and a later save and a reopen
// show the mapping as it was stored.
TEST_F(N8MappingsWindow, ALegacyWriteTheDiskRefusesLeavesTheMappingAndItsDestinationAsStored)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(dynamic_cast<TUnitN8*>(AddSouthField()), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    // What a failed command reads again is looked up anew.
    const auto south = [this] { return Unit<TUnitN8>(QStringLiteral("South Field")); };
    const auto page = [this] { return MappingsPage(QStringLiteral("North Field")); };
    const auto writes = [this] {
        return Unit<TUnitN8>(QStringLiteral("North Field"))->GetMappings()->GetLegacyWrite();
    };
    const auto model = [&] { return page()->Frame_Table->Model(); };
    ASSERT_NE(page(), nullptr);
    // The destination's incoming mappings: register, legacy register and
    // virtual address of each.
    const auto atDestination = [&] {
        const TMappingsV1Incoming* incoming = south()->GetMappings()->GetLegacyIncoming();
        QStringList rows;
        for (int i = 0; i < incoming->GetCount(); ++i)
            rows << QString::number(incoming->Incoming(i)->GetIMReg()) + u'/' +
                        QString::number(incoming->Incoming(i)->GetIReg()) + u'/' +
                        incoming->Incoming(i)->GetVirtualAddressText();
        return rows;
    };
    // A new mapping to the destination's free entry `entry`.
    const auto refusedNew = [&](int entry) {
        const QMap<QString, QByteArray> files = FolderDigests();
        const QStringList held = atDestination();
        const int count = writes()->GetCount();
        const int rows = model()->RowCount();
        bool closed = false;
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            ASSERT_NE(NewIOMappingTo(form, south(), entry), nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.BitBtn_OK, closed));
            if (!closed)
                form.BitBtn_Cancel->click();
        });
        page()->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(closed);
        ExpectTheCommandsOneError();
        EXPECT_EQ(writes()->GetCount(), count);
        EXPECT_EQ(model()->RowCount(), rows);
        EXPECT_EQ(atDestination(), held);
        EXPECT_EQ(FolderDigests(), files);
    };
    ASSERT_NO_FATAL_FAILURE(refusedNew(0));

    // Made with room, then an edit to another register refused.
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            ASSERT_NE(NewIOMappingTo(form, south(), 0), nullptr);
            form.BitBtn_OK->click();
        });
        page()->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    ASSERT_EQ(writes()->GetCount(), 1);
    const auto mapping = [&] { return TMappingV1Write::AsMappingV1Write(writes()->Mapping(0)); };
    ASSERT_NE(mapping(), nullptr);
    const auto index = [&] { return model()->IndexOfViewForObject(mapping()); };
    ASSERT_GT(index(), 0);
    const auto values = [&] {
        QStringList texts{QString::number(mapping()->GetRegLocal()), mapping()->GetRegRemoteText(),
                          mapping()->GetDestinationText()};
        const int at = index();
        for (const int field : {mfdDestination, mfdFirstLocalReg, mfdFirstRemoteReg})
            texts << model()->RowAt(at)->GetDataText(at, field);
        return texts;
    };
    const QStringList stored = values();
    const QStringList linked = atDestination();
    ASSERT_EQ(linked.size(), 1);
    const QMap<QString, QByteArray> files = FolderDigests();
    {
        bool closed = false;
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, 10002);
            auto* dropDown = OpenRemoteIODropDown(form);
            ASSERT_NE(dropDown, nullptr);
            ASSERT_GT(dropDown->count(), 1);
            dropDown->setCurrentIndex(1);
            ASSERT_NO_FATAL_FAILURE(ClickWhileDiskFull(form, *form.BitBtn_OK, closed));
            if (!closed)
                form.BitBtn_Cancel->click();
        });
        TFrame_ViewMappingsEdit* shownPage = page();
        shownPage->Frame_Table->DrawGrid->setCurrentIndex(
            model()->index(TObjectTableModel::ModelRowOfListIndex(index()), 0));
        shownPage->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(closed);
        ExpectTheCommandsOneError();
    }
    EXPECT_EQ(values(), stored);
    EXPECT_EQ(atDestination(), linked);
    EXPECT_EQ(FolderDigests(), files);
    ASSERT_NO_FATAL_FAILURE(refusedNew(1));

    // A later save of another mapping writes the legacy write as it was.
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([](TForm_ViewMapping& form) { FillWriteBlock(form, QStringLiteral("Later")); });
        page()->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    const QString regRemote = mapping()->GetRegRemoteText();
    const int regLocal = mapping()->GetRegLocal();
    Window->Projects->CloseProject();
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* reopened = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->GetMappings()->GetLegacyWrite()->GetCount(), 1);
    const TMappingV1Write* again = reopened->GetMappings()->GetLegacyWrite()->Write(0);
    EXPECT_EQ(again->GetRegLocal(), regLocal);
    EXPECT_EQ(again->GetRegRemoteText(), regRemote);
    EXPECT_EQ(Unit<TUnitN8>(QStringLiteral("South Field"))->GetMappings()->GetLegacyIncoming()->GetCount(), 1);
    Window->Projects->CloseProject();
}

// The registers a block write, a gather/scatter mapping and a block read
// mark as used follow an edit of their registers in the mapping dialog: the
// old registers count as free again and the new ones as used (the
// destination's for the two that write, the own unit's for the read); an
// edit cancelled leaves them as they were.
TEST_F(N8MappingsWindow, ARegisterEditInTheMappingDialogMovesTheRegistersMarkedUsed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    auto* south = dynamic_cast<TUnitN8*>(AddSouthField());
    ASSERT_NE(south, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TObjectTableModel* model = page->Frame_Table->Model();

    struct TCase
    {
        int Kind;
        // The unit whose registers the mapping marks, and the registers:
        // the one it starts at and the one it is edited to.
        TUnitN8* Marked;
        int From;
        int To;
    };
    const std::vector<TCase> cases = {
        {mk2BlockWrite, south, 2, 7}, {mk2GatherScatter, south, 3, 9}, {mk2BlockRead, north, 40002, 40007}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        const auto marks = [&c] {
            return QList<int>{c.Marked->GetIOs()->GetRegisterCount(c.From), c.Marked->GetIOs()->GetRegisterCount(c.To)};
        };
        const QList<int> unmarked = marks();
        // The dialog's registers: the marked side at `marked`.
        const auto setRegisters = [&c](TForm_ViewMapping& form, int marked) {
            const int local = c.Kind == mk2BlockRead ? marked : 10001;
            const int remote = c.Kind == mk2BlockRead ? 1 : marked;
            if (c.Kind == mk2GatherScatter) {
                form.RandomAssociation()->SetRegisterPairs({{local, remote}});
            } else {
                TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem();
                ASSERT_NE(block, nullptr);
                block->SetLocalFromEditor(0, local);
                block->SetRemoteFromEditor(0, remote);
                form.SpinEdit_IOCount->setValue(1);
            }
        };
        const int count = model->RowCount();
        {
            TScriptedModal modal;
            modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
                form.SelectKind(c.Kind);
                form.ComboBox_Destination->setCurrentIndex(
                    TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, south->GetUnitID()));
                form.Edit_MappingName->setText(QStringLiteral("Marks"));
                ASSERT_NO_FATAL_FAILURE(setRegisters(form, c.From));
                ASSERT_TRUE(form.Validate()) << TestPrompt().Texts().join(u'\n').toStdString();
                form.BitBtn_OK->click();
            });
            page->BitBtn_Add->click();
            ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ASSERT_EQ(model->RowCount(), count + 1);
        EXPECT_EQ(marks(), (QList<int>{unmarked.at(0) + 1, unmarked.at(1)}));

        // Edited to the other register: cancelled, then applied.
        page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(count), 0));
        for (const bool apply : {false, true}) {
            SCOPED_TRACE(apply ? "applied" : "cancelled");
            TScriptedModal modal;
            modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
                EXPECT_EQ(form.SelectedKind(), c.Kind);
                ASSERT_NO_FATAL_FAILURE(setRegisters(form, c.To));
                ASSERT_TRUE(form.Validate());
                (apply ? form.BitBtn_OK : form.BitBtn_Cancel)->click();
            });
            page->BitBtn_Edit->click();
            ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
            const QList<int> expected =
                apply ? QList<int>{unmarked.at(0), unmarked.at(1) + 1} : QList<int>{unmarked.at(0) + 1, unmarked.at(1)};
            EXPECT_EQ(marks(), expected);
        }
    }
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

// The unknown mappings of North Field sorted by a click on a heading: the
// legacy register by its number (12 before 100), the source by its text;
// a second click reverses the order.
TEST_F(N8MappingsWindow, TheUnknownMappingsSortByTheClickedHeading)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    TMappingsV1Incoming* list = north->GetMappings()->GetLegacyIncoming();
    // No unit of the project has these addresses: none of them links.
    const struct
    {
        const char* Source;
        qint32 IReg;
    } made[] = {{"#44", 12}, {"#9", 100}, {"#61", 7}};
    for (const auto& m : made) {
        auto mapping = std::make_unique<TMappingV1Incoming>(list);
        TMappingV1Incoming* incoming = mapping.get();
        list->Add(std::move(mapping));
        incoming->Assign(QLatin1String(m.Source), {}, 40001, m.IReg, 0);
    }
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->DataRowCount(), 3);
    ASSERT_TRUE(unknown->isVisible());
    QCoreApplication::processEvents();
    const auto column = [&](int field) {
        QStringList texts;
        TObjectTableModel* model = unknown->Frame_Table->Model();
        for (int row = 1; row < model->RowCount(); ++row)
            texts.append(model->RowAt(row)->GetDataText(row, field));
        return texts;
    };
    ASSERT_EQ(column(mfdV1Reg), QStringList({"12", "100", "7"}));
    QHeaderView& header = *unknown->Frame_Table->DrawGrid->horizontalHeader();
    const auto click = [&](int field) {
        int section = -1;
        TObjectTableModel* model = unknown->Frame_Table->Model();
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == MappingColumnCaption(field))
                section = i;
        ASSERT_GE(section, 0) << field;
        const QPoint centre(header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
                            header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    };
    struct TStep
    {
        int Field;
        QStringList Texts;
    };
    const TStep steps[] = {
        {mfdV1Reg, {"7", "12", "100"}},
        {mfdV1Reg, {"100", "12", "7"}},
        {mfdSource, {"#44", "#61", "#9"}},
        {mfdSource, {"#9", "#61", "#44"}},
    };
    for (const TStep& step : steps) {
        ASSERT_NO_FATAL_FAILURE(click(step.Field));
        EXPECT_EQ(column(step.Field), step.Texts) << step.Field;
    }
    Window->Projects->CloseProject();
}

// The linker's register choice opens the source unit's own selector: for
// the N8 "South Field" its I/O selector, from the "Select I/O Register"
// entry (Cancel leaves nothing chosen) and from "..." (the register picked
// is the source of the mapping the linker makes); for a 240-C gateway its
// image-location picker.
TEST_F(N8MappingsWindow, TheLinkerChoosesTheSourceRegisterInTheSourcesSelector)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    auto* south = dynamic_cast<TUnitN8*>(AddSouthField());
    ASSERT_NE(south, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 40;
    TestPrompt().Answer(mrYes);
    TUnits* units = Window->Session->Units();
    TUnit* gateway = units->AddUnit(units->GetCount(), QStringLiteral("240-C"), 0xFFFF);
    ASSERT_NE(gateway, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(gateway->GetAddress(), 40);
    gateway->SetUnitName(QStringLiteral("Control Room"));
    gateway->SaveUnitRow();
    const TIORegisterDescriptionArray registers =
        south->GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                             TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_AnalogueOut});
    ASSERT_GE(registers.size(), 3);
    const TIORegisterDescription picked = registers.at(2);

    // Two unknown mappings, from South Field and from the gateway (neither
    // keeps a mapping that sends to North Field).
    TMappingsV1Incoming* list = north->GetMappings()->GetLegacyIncoming();
    QList<TMappingV1Incoming*> made;
    for (const TUnit* source : {static_cast<TUnit*>(south), gateway}) {
        auto mapping = std::make_unique<TMappingV1Incoming>(list);
        made.append(mapping.get());
        list->Add(std::move(mapping));
        made.last()->Assign(source->GetUnitID(), {}, 40001, 5, 0);
        // Its register marked, as the program marks a mapping it makes.
        made.last()->AddUsage();
    }
    TMappingV1Incoming* fromSouth = made.at(0);
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->DataRowCount(), 2);
    const auto reconnect = [&](const TMappingV1Incoming* mapping) {
        TObjectTableModel* model = unknown->Frame_Table->Model();
        const int index = model->IndexOfViewForObject(const_cast<TMappingV1Incoming*>(mapping));
        ASSERT_GT(index, 0);
        unknown->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
        unknown->BitBtn_Edit->click();
    };

    const int writes = south->GetMappings()->GetLegacyWrite()->GetCount();
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewInputMappingLinker>([&](TForm_ViewInputMappingLinker& form) {
            ASSERT_EQ(form.ChosenUnit(), south);
            ASSERT_GT(form.ListView_SourceInput->count(), 0);
            EXPECT_EQ(form.ListView_SourceInput->item(0)->text(), QStringLiteral("Select I/O Register"));
            EXPECT_TRUE(form.OrigImage_SpeedButton->isEnabled());
            // The entry opens the selector; cancelled, nothing is chosen.
            form.ListView_SourceInput->setCurrentRow(0);
            EXPECT_TRUE(form.SourceInput_Edit->text().isEmpty());
            EXPECT_FALSE(form.BitBtn_OK->isEnabled());
            // "..." opens it again; the register picked is the source.
            form.OrigImage_SpeedButton->click();
            EXPECT_EQ(form.SourceInput_Edit->text(),
                      picked.Name.isEmpty() ? QString::number(picked.Register) : picked.Name);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        modal.Expect<TForm_ViewUnitIOSelector>(
            [](TForm_ViewUnitIOSelector& selector) { selector.BitBtn_Cancel->click(); });
        modal.Expect<TForm_ViewUnitIOSelector>([&](TForm_ViewUnitIOSelector& selector) {
            selector.Edit_Address->setText(QString::number(picked.Register));
            ASSERT_TRUE(selector.BitBtn_OK->isEnabled());
            selector.BitBtn_OK->click();
        });
        TestPrompt().Clear();
        ASSERT_NO_FATAL_FAILURE(reconnect(fromSouth));
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    TMappingsV1Write* legacyWrites = south->GetMappings()->GetLegacyWrite();
    ASSERT_EQ(legacyWrites->GetCount(), writes + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    auto* write = TMappingV1Write::AsMappingV1Write(legacyWrites->Mapping(writes));
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->GetRegLocal(), picked.Register);
    EXPECT_EQ(fromSouth->GetSourceText(), south->GetUnitID());
    ASSERT_EQ(unknown->DataRowCount(), 1);

    // The gateway: "..." opens its image-location picker.
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewInputMappingLinker>([&](TForm_ViewInputMappingLinker& form) {
            ASSERT_EQ(form.ChosenUnit(), gateway);
            EXPECT_TRUE(form.OrigImage_SpeedButton->isEnabled());
            form.OrigImage_SpeedButton->click();
            EXPECT_EQ(form.SourceInput_Edit->text(), QStringLiteral("240"));
            EXPECT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_Cancel->click();
        });
        modal.Expect<TImageLcn_Form>([](TImageLcn_Form& picker) {
            picker.GoToLocation(240);
            picker.OKButton()->click();
        });
        TestPrompt().Clear();
        ASSERT_NO_FATAL_FAILURE(reconnect(made.at(1)));
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    EXPECT_EQ(unknown->DataRowCount(), 1);
    Window->Projects->CloseProject();
}

// Apply pressed while the "Remote I/O" drop-down of the I/O grid is open
// takes the entry its list highlights, not the one chosen before; the
// mapping keeps that register at South Field, which holds one incoming
// mapping for it.
TEST_F(N8MappingsWindow, ApplyTakesTheEntryTheOpenRemoteDropDownHighlights)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    auto* south = dynamic_cast<TUnitN8*>(AddSouthField());
    ASSERT_NE(south, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TMappingsV1Write* writes = north->GetMappings()->GetLegacyWrite();
    const int before = writes->GetCount();
    TIORegisterDescription chosen;
    TIORegisterDescription highlighted;
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            TComboBoxIODropDown* dropDown = NewIOMappingTo(form, south, 1);
            ASSERT_NE(dropDown, nullptr);
            ASSERT_GE(dropDown->count(), 4);
            chosen = dropDown->Descriptions.at(1);
            highlighted = dropDown->Descriptions.at(3);
            ASSERT_EQ(form.SingleAssociation()->GetRemoteReference(),
                      QStringLiteral("#") + QString::number(chosen.Register));
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            dropDown->showPopup();
            ASSERT_TRUE(dropDown->view()->isVisible());
            dropDown->view()->setCurrentIndex(dropDown->model()->index(3, 0));
            form.BitBtn_OK->click();
        });
        page->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    ASSERT_EQ(writes->GetCount(), before + 1);
    auto* made = TMappingV1Write::AsMappingV1Write(writes->Mapping(before));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRemoteRegisterText(0), QStringLiteral("#") + QString::number(highlighted.Register));
    TMappingsV1Incoming* incoming = south->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1);
    EXPECT_EQ(incoming->Incoming(0)->GetIMReg(), highlighted.Register);
    TObjectTableModel* model = page->Frame_Table->Model();
    const int index = model->IndexOfViewForObject(made);
    ASSERT_GT(index, 0);
    EXPECT_EQ(model->RowAt(index)->GetDataText(index, mfdFirstRemoteReg), highlighted.Name);
    Window->Projects->CloseProject();
}

// A register drop-down opened in the I/O grid drops its list down by itself
// once it is in place, as a user who clicked the cell expects.
TEST_F(N8MappingsWindow, ARegisterDropDownOpensItsListByItself)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TUnit* south = AddSouthField();
    ASSERT_NE(south, nullptr);
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
        TComboBoxIODropDown* dropDown = NewIOMappingTo(form, south, 1);
        ASSERT_NE(dropDown, nullptr);
        EXPECT_TRUE(WaitUntil([dropDown] { return dropDown->view()->isVisible(); }, 5000));
        dropDown->hidePopup();
        form.BitBtn_Cancel->click();
    });
    page->BitBtn_Add->click();
    EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    Window->Projects->CloseProject();
}

// The N8M keeps no legacy incoming mappings: an IO mapping to "Mesh Relay"
// is refused when Apply is pressed, the dialog stays open and no mapping
// without a remote register ("ERROR" in the page) is saved.
TEST_F(N8MappingsWindow, AnIOMappingToTheMeshUnitIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    auto* mesh = Unit<TUnitN8M>(QStringLiteral("Mesh Relay"));
    ASSERT_TRUE(north && mesh);
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TMappingsV1Write* writes = north->GetMappings()->GetLegacyWrite();
    const int before = writes->GetCount();
    const int rows = page->Frame_Table->Model()->RowCount();
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            TComboBoxIODropDown* dropDown = NewIOMappingTo(form, mesh, 1);
            ASSERT_NE(dropDown, nullptr);
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            TestPrompt().Clear();
            form.BitBtn_OK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Destination register is not available")});
            form.BitBtn_Cancel->click();
        });
        page->BitBtn_Add->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(writes->GetCount(), before);
    EXPECT_EQ(page->Frame_Table->Model()->RowCount(), rows);
    Window->Projects->CloseProject();
}

// North Field's IO mappings to itself, DI1 to DO3 and DI2 to DO5: North
// Field keeps them as incoming mappings into registers 3 and 5 and sends
// them itself, so the unknown mappings list only the mapping no unit sends
// (from address 44), whatever is added or deleted. Each IO mapping opened
// with Edit shows its own remote I/O, and Apply without a change leaves
// every file of the project as it was.
TEST_F(N8MappingsWindow, AnIOMappingEditedWithoutAChangeStaysAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* north = Unit<TUnitN8>(QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    TMappingsV1Incoming* incoming = north->GetMappings()->GetLegacyIncoming();
    {
        auto mapping = std::make_unique<TMappingV1Incoming>(incoming);
        TMappingV1Incoming* unknown = mapping.get();
        incoming->Add(std::move(mapping));
        unknown->Assign(QStringLiteral("#44"), {}, 40001, 12, 0);
        // Its register marked, as the program marks a mapping it makes.
        unknown->AddUsage();
    }
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TFrame_ViewInputMappingManage* unknown = page->Frame_InputMappings;
    ASSERT_NE(unknown, nullptr);
    const auto unknownSources = [&] {
        QCoreApplication::processEvents();
        QStringList sources;
        TObjectTableModel* model = unknown->Frame_Table->Model();
        for (int row = 1; row < model->RowCount(); ++row)
            sources.append(model->RowAt(row)->GetDataText(row, mfdSource));
        return sources;
    };
    ASSERT_EQ(unknownSources(), QStringList{QStringLiteral("#44")});

    const struct
    {
        int Local;
        const char* Remote;
        qint32 Register;
    } made[] = {{10001, "DO3", 3}, {10002, "DO5", 5}};
    for (const auto& m : made) {
        ASSERT_NO_FATAL_FAILURE(AddIOMappingToItself(*page, north, m.Local, QLatin1String(m.Remote)));
        EXPECT_EQ(unknownSources(), QStringList{QStringLiteral("#44")}) << m.Remote;
        EXPECT_FALSE(page->Panel_Bottom->isHidden());
    }
    TMappingsV1Write* writes = north->GetMappings()->GetLegacyWrite();
    ASSERT_EQ(writes->GetCount(), 2);
    const auto incomingRegisters = [&] {
        QList<qint32> registers;
        for (int i = 0; i < incoming->GetCount(); ++i)
            registers.append(incoming->Incoming(i)->GetIMReg());
        return registers;
    };
    ASSERT_EQ(incomingRegisters(), QList<qint32>({40001, 3, 5}));

    TObjectTableModel* model = page->Frame_Table->Model();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(made[i].Remote);
        const QMap<QString, QByteArray> before = FolderDigests();
        TMappingV1Write* mapping = writes->Write(i);
        const int index = model->IndexOfViewForObject(mapping);
        ASSERT_GT(index, 0);
        const QString remote = model->RowAt(index)->GetDataText(index, mfdFirstRemoteReg);
        EXPECT_EQ(remote, QLatin1String(made[i].Remote));
        page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            EXPECT_EQ(form.SingleAssociation()->GetRemoteReference(),
                      QStringLiteral("#") + QString::number(made[i].Register));
            TGridItemModel* grid = form.Frame_IOAssociation->GridModel();
            EXPECT_EQ(grid->index(0, 4).data().toString(), QLatin1String(made[i].Remote));
            EXPECT_EQ(grid->index(0, 5).data().toString(), QString::number(made[i].Register));
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        TestPrompt().Clear();
        page->BitBtn_Edit->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(model->RowAt(index)->GetDataText(index, mfdFirstRemoteReg), remote);
        EXPECT_EQ(incomingRegisters(), QList<qint32>({40001, 3, 5}));
        EXPECT_EQ(unknownSources(), QStringList{QStringLiteral("#44")});
        const QMap<QString, QByteArray> after = FolderDigests();
        EXPECT_EQ(after.keys(), before.keys());
        for (const QString& name : before.keys())
            EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    }

    // Deleted, the first mapping takes its incoming mapping with it.
    page->Frame_Table->DrawGrid->setCurrentIndex(
        model->index(TObjectTableModel::ModelRowOfListIndex(model->IndexOfViewForObject(writes->Write(0))), 0));
    TestPrompt().Answer(mrOk);
    page->BitBtn_Delete->click();
    ASSERT_EQ(writes->GetCount(), 1);
    EXPECT_EQ(incomingRegisters(), QList<qint32>({40001, 5}));
    EXPECT_EQ(unknownSources(), QStringList{QStringLiteral("#44")});
    Window->Projects->CloseProject();
}

// Every heading of the mapping table shows its whole caption, the narrow
// check box columns "Enabled" and "Inv" included.
TEST_F(N8MappingsWindow, TheMappingTableHeadingsShowTheirCaptions)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    QHeaderView* header = page->Frame_Table->DrawGrid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    ASSERT_GT(header->count(), 10);
    for (int section = 0; section < header->count(); ++section) {
        const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(section), header->fontMetrics().horizontalAdvance(caption) + 2 * margin)
            << caption.toStdString();
    }
    Window->Projects->CloseProject();
}

// The mapping dialog widens for the I/O grid when a kind is chosen; on a
// 1280 x 800 screen, opened at x = 350, it moves left so that its right
// edge, Cancel and the repeaters stay on the screen.
TEST_F(N8MappingsWindow, TheMappingDialogStaysOnTheScreenWhenItGrows)
{
    const QRect screen(0, 0, 1280, 800);
    TScopedInstall<TScreenWorkArea> area(ScreenWorkAreaSeam(), [screen](const QWidget*) { return screen; });
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrame_ViewMappingsEdit* page = MappingsPage(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
        form.move(350, 100);
        QCoreApplication::processEvents();
        const QRect before = form.frameGeometry();
        ASSERT_EQ(before.left(), 350);
        ASSERT_TRUE(screen.contains(before));
        for (const int kind : {int(mk2LegacyWrite), int(mk2GatherScatter), int(mk2Poll), int(mk2BlockWrite)}) {
            SCOPED_TRACE(kind);
            form.SelectKind(kind);
            QCoreApplication::processEvents();
            EXPECT_TRUE(screen.contains(form.frameGeometry()))
                << form.frameGeometry().x() << " " << form.frameGeometry().width();
            for (const QWidget* widget : std::initializer_list<const QWidget*>{
                     form.BitBtn_Cancel, form.BitBtn_OK, form.ComboBox_Repeater[0], form.ComboBox_Repeater[4]})
                EXPECT_TRUE(screen.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())))
                    << widget->objectName().toStdString();
        }
        EXPECT_GT(form.frameGeometry().width(), before.width()) << "the dialog grew";
        // A dialog that fits stays where it is.
        EXPECT_EQ(form.frameGeometry().top(), before.top());
        form.BitBtn_Cancel->click();
    });
    page->BitBtn_Add->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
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
