// The registers an N8 unit keeps marked as written by mappings (what its
// register selectors read to refuse a register that another mapping writes)
// are what a fresh count of the project's mappings gives, after each command
// given through the window on a copy of the stored N8 project: a write block
// typed to an address where no unit stands, the unit then added there, an
// address change of the writing unit, mesh writes resolved with "Resolve
// Destination IP Addresses" and deleted, a mesh write resolved when a unit's
// interface takes the address it names. Resolving moves only the mesh
// mappings still without their unit: one that names its unit keeps it,
// whichever unit the user picks for its address.
#include "FixtureProjects.h"
#include "N8WindowSupport.h"
#include "RegisterMarkCheck.h"
#include "views/DeviceSelectionSupport.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "n8model/core/AddressIntegerList.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsObject.h"
#include "views/dialogs/UnitViewList.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/tables/CanvasFunctions.h"
#include "views/tables/ObjectTableModel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <functional>
#include <vector>

namespace tarvix::test {
namespace {

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

class N8RegisterMarks : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("n8")));
        North = TUnitN8::AsUnitN8(Named(QStringLiteral("North Field")));
        Mesh = TUnitN8M::AsUnitN8M(Named(QStringLiteral("Mesh Relay")));
        ASSERT_TRUE(North && Mesh);
        const TIPAddressInformation* networks =
            TIPAddressInformation::AsIPAddressInformation(North->GetNetworkInformation());
        ASSERT_NE(networks, nullptr);
        const TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0);
        ASSERT_NE(ethernet, nullptr);
        NorthAddress = ethernet->GetIPAddress();
    }

    // The unit's marks of kind 1 (registers written into) at the register.
    static int Marks(const TUnit* unit, int reg)
    {
        const auto* n8 = dynamic_cast<const TUnitN8Class*>(unit);
        const TAddressIntegerList* usage = n8 && n8->GetIOs() ? n8->GetIOs()->GetUsage() : nullptr;
        return usage ? qMax(0, usage->GetUsage(reg, 1)) : -1;
    }
    QStringList Differences() const { return RegisterMarkDifferencesOf(Window->Session->Project()); }

    // The unit's mapping page, selected in the tree.
    TFrame_ViewMappingsEdit* MappingsPage(const TUnit* unit)
    {
        TTreeNode* node = Window->Tree->FindNodeOfUnit(unit);
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == QStringLiteral("Mappings") && Click(node->GetChild(index)))
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
        return nullptr;
    }
    // "Add" on the unit's mapping page: a block of `count` registers of the
    // kind, the destination typed (`typed`) or chosen by its unit.
    void AddBlock(const TUnit* unit, int kind, const QString& typed, const TUnit* destination, int local, int remote,
                  int count)
    {
        TFrame_ViewMappingsEdit* page = MappingsPage(unit);
        ASSERT_NE(page, nullptr);
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            form.SelectKind(kind);
            if (destination) {
                form.ComboBox_Destination->setCurrentIndex(
                    TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, destination->GetUnitID()));
            } else {
                form.ComboBox_Destination->setCurrentIndex(-1);
                form.ComboBox_Destination->setEditText(typed);
            }
            form.Edit_MappingName->setText(QStringLiteral("Block"));
            TIOAssociationBlockView* block = form.Frame_IOAssociation->BlockItem();
            ASSERT_NE(block, nullptr);
            block->SetLocalFromEditor(0, local);
            block->SetRemoteFromEditor(0, remote);
            form.SpinEdit_IOCount->setValue(count);
            ASSERT_TRUE(form.Validate()) << Lines(TestPrompt().Texts());
            form.BitBtn_OK->click();
        });
        page->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << Lines(TestPrompt().Texts());
    }
    // A mesh write of Mesh Relay of one register to `remote`: to the unit
    // when one is given, else typed to North Field's Ethernet address (no
    // unit named), as the mapping dialog makes it.
    TMappingBlockWriteMesh* AddMeshWrite(const TUnit* unit, int remote)
    {
        TMappingEditorValues values;
        values.DeviceDestination.IPAddress = NorthAddress;
        if (unit)
            values.DeviceDestination.UnitID = unit->GetUnitID();
        values.RegLocal = 10001;
        values.RegRemote = remote;
        values.Name = QStringLiteral("Mesh");
        return Mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    }
    // "Resolve Destination IP Addresses" on Mesh Relay's page, the unit
    // whose entry starts with `pick` (any other than North Field's when
    // empty) chosen for North Field's address; the unit chosen.
    QString Resolve(const QString& pick)
    {
        TFrame_ViewMappingsEdit* page = MappingsPage(Mesh);
        if (!page || !page->BitBtn_GuessDestinationUnits->isVisible())
            return QStringLiteral("(no resolve button)");
        QString chosen;
        TScriptedModal modal;
        modal.Expect<TForm_ViewIPDeviceSelection>([&](TForm_ViewIPDeviceSelection& form) {
            chosen = ChooseDeviceEntry(
                form, pick.isEmpty() ? AnotherThan(QStringLiteral("North Field"))
                                     : [pick](const QString& text) { return text.startsWith(pick); });
            ASSERT_FALSE(chosen.isEmpty());
            form.BitBtn_OK->click();
        });
        page->BitBtn_GuessDestinationUnits->click();
        EXPECT_TRUE(modal.ScriptUsedUp()) << Lines(TestPrompt().Texts());
        return chosen;
    }
    // Delete on the unit's mapping page for the mapping, answered OK.
    void DeleteOnPage(const TUnit* unit, const TMapping2* mapping)
    {
        TFrame_ViewMappingsEdit* page = MappingsPage(unit);
        ASSERT_NE(page, nullptr);
        TObjectTableModel* model = page->Frame_Table->Model();
        const int index = model->IndexOfViewForObject(const_cast<TMapping2*>(mapping));
        ASSERT_GT(index, 0);
        page->Frame_Table->DrawGrid->setCurrentIndex(model->index(TObjectTableModel::ModelRowOfListIndex(index), 0));
        TestPrompt().Answer(mrOk);
        page->BitBtn_Delete->click();
        ASSERT_LT(model->IndexOfViewForObject(const_cast<TMapping2*>(mapping)), 0);
    }
    // The unit's address changed on its page to `address`, as picked.
    void ChangeAddress(const TUnit* unit, int address)
    {
        ASSERT_TRUE(Click(Window->Tree->FindNodeOfUnit(unit)));
        TFrame_ViewUnit* page = nullptr;
        for (auto* shown : Window->findChildren<TFrame_ViewUnit*>())
            if (shown->isVisible())
                page = shown;
        ASSERT_NE(page, nullptr);
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        page->Button_UnitAddress->click();
        ASSERT_EQ(unit->GetAddress(), address) << Lines(TestPrompt().Texts());
    }

    TUnitN8* North = nullptr;
    TUnitN8M* Mesh = nullptr;
    quint32 NorthAddress = 0;
};

// One command after another, each followed by the counts it must leave at
// a few registers and by the fresh count of the whole project.
TEST_F(N8RegisterMarks, TheMarksAreAFreshCountOfTheMappingsAfterEachCommand)
{
    TUnit* south = nullptr;
    TMappingBlockWriteMesh* typed = nullptr;
    struct TMark
    {
        std::function<const TUnit*()> Unit;
        int Register;
        int Count;
    };
    const auto north = [this]() -> const TUnit* { return North; };
    const auto southUnit = [&south]() -> const TUnit* { return south; };
    struct TStep
    {
        const char* What;
        std::function<void()> Command;
        std::vector<TMark> Marks;
    } steps[] = {
        {"North Field writes 40001..40004 to address 4, where no unit stands, and reads into its own 40101..40102",
         [&] {
             ASSERT_NO_FATAL_FAILURE(AddBlock(North, mk2BlockWrite, QStringLiteral("4"), nullptr, 10001, 40001, 4));
             ASSERT_NO_FATAL_FAILURE(AddBlock(North, mk2BlockRead, QString(), Mesh, 40101, 40001, 2));
         },
         {{north, 40101, 1}, {north, 40102, 1}, {north, 40103, 0}}},
        {"a unit added at 4 with New Unit takes the marks of the write typed to it",
         [&] {
             ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 4));
             south = Units().FindByAddress(4);
             ASSERT_NE(south, nullptr) << Lines(TestPrompt().Texts());
         },
         {{southUnit, 40001, 1}, {southUnit, 40004, 1}, {southUnit, 40005, 0}, {north, 40101, 1}}},
        {"North Field's address changed on its page",
         [&] { ASSERT_NO_FATAL_FAILURE(ChangeAddress(North, 5)); },
         {{southUnit, 40001, 1}, {southUnit, 40004, 1}, {north, 40101, 1}, {north, 40102, 1}}},
        {"a mesh write of Mesh Relay to North Field's 40201 by its unit, and one typed to its address, resolved there",
         [&] {
             ASSERT_NE(AddMeshWrite(North, 40201), nullptr);
             typed = AddMeshWrite(nullptr, 40201);
             ASSERT_NE(typed, nullptr);
             ASSERT_TRUE(typed->GetDestinationText().isEmpty());
             EXPECT_TRUE(Resolve(QStringLiteral("North Field")).startsWith(QStringLiteral("North Field")));
             ASSERT_EQ(typed->GetDestinationText(), North->GetUnitID());
         },
         {{north, 40201, 2}}},
        {"the resolved mesh write deleted on Mesh Relay's page",
         [&] { ASSERT_NO_FATAL_FAILURE(DeleteOnPage(Mesh, typed)); },
         {{north, 40201, 1}, {southUnit, 40001, 1}}},
        {"a mesh write typed to an address no interface has, which North Field's Ethernet then takes",
         [&] {
             NorthAddress = 0x0A090807u;
             typed = AddMeshWrite(nullptr, 40401);
             ASSERT_NE(typed, nullptr);
             // As the Ethernet page stores a typed address.
             North->GetEthernet()->ChangeIPAddress(nullptr, NorthAddress);
             ASSERT_EQ(typed->GetDestinationText(), North->GetUnitID());
         },
         {{north, 40401, 1}, {north, 40201, 1}}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        ASSERT_NO_FATAL_FAILURE(step.Command());
        for (const TMark& mark : step.Marks)
            EXPECT_EQ(Marks(mark.Unit(), mark.Register), mark.Count)
                << mark.Unit()->GetUnitName().toStdString() << " " << mark.Register;
        EXPECT_EQ(Lines(Differences()), "");
    }
    // What the project holds gives the same marks once it is opened again.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    North = TUnitN8::AsUnitN8(Named(QStringLiteral("North Field")));
    south = Units().FindByAddress(4);
    ASSERT_TRUE(North && south);
    EXPECT_EQ(Marks(North, 40201), 1);
    EXPECT_EQ(Marks(North, 40401), 1);
    EXPECT_EQ(Marks(south, 40001), 1);
    EXPECT_EQ(Lines(Differences()), "");
}

// North Field and another unit answer the same address. A mesh write named
// to North Field and one typed to the address alone: the unit picked for
// the address takes the typed one only, as the page, the marks and the
// reopened project show.
TEST_F(N8RegisterMarks, ResolvingMovesOnlyTheMeshMappingsStillWithoutTheirUnit)
{
    TMappingBlockWriteMesh* named = AddMeshWrite(North, 40301);
    TMappingBlockWriteMesh* typed = AddMeshWrite(nullptr, 40302);
    ASSERT_TRUE(named && typed);
    const QString chosen = Resolve(QString());
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_FALSE(typed->GetDestinationText().isEmpty());
    const TUnit* picked = Units().FindByID(typed->GetDestinationText());
    ASSERT_NE(picked, nullptr);
    EXPECT_NE(picked, North) << chosen.toStdString();
    EXPECT_EQ(named->GetDestinationText().toStdString(), North->GetUnitID().toStdString());

    TFrame_ViewMappingsEdit* page = MappingsPage(Mesh);
    ASSERT_NE(page, nullptr);
    TObjectTableModel* model = page->Frame_Table->Model();
    const int row = model->IndexOfViewForObject(named);
    ASSERT_GT(row, 0);
    EXPECT_EQ(model->RowAt(row)->GetDataText(row, mfdDestination).toStdString(), "North Field");
    EXPECT_EQ(Marks(North, 40301), 1);
    EXPECT_EQ(Marks(picked, 40301), 0);
    EXPECT_EQ(Marks(picked, 40302), 1);
    EXPECT_EQ(Lines(Differences()), "");

    const QString pickedID = picked->GetUnitID();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    TUnitN8M* mesh = TUnitN8M::AsUnitN8M(Named(QStringLiteral("Mesh Relay")));
    ASSERT_NE(mesh, nullptr);
    const TMappingList* writes = mesh->GetMappings()->GetBlockWriteMesh();
    QStringList destinations;
    for (int i = 0; i < writes->GetCount(); ++i)
        destinations << writes->Mapping(i)->GetDestinationText();
    EXPECT_EQ(Lines(destinations), Lines({Named(QStringLiteral("North Field"))->GetUnitID(), pickedID}));
    EXPECT_EQ(Lines(Differences()), "");
}

} // namespace
} // namespace tarvix::test
