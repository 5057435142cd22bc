// The destination rows, the unit list's destination frame, destination
// combo boxes, the unit sorts, the address and mask pair, and the
// destination device selection dialog.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"
#include "views/DeviceSelectionSupport.h"

#include "common/ScriptedModal.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/dialogs/DestinationRows.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
#include "views/dialogs/UnitViewList.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/FrameIPAddressAndSubnet.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/tables/CanvasFunctions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

// Drives the destination rows, combo boxes, sorts and dialogs over units added to a test project,
// and checks them by what a table, a combo box or the model gives back. A typical test adds units,
// wraps them in rows, puts the rows in a list and reads the result. The lists take plain row
// pointers, so the fixture's Rows must keep those rows alive for the whole test. The registered
// view classes outlive the project: they come before it in SetUp and go after it in TearDown,
// while the rows go before the project whose units they point at.
class TDestinationListsTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
    }
    void TearDown() override
    {
        Rows.clear();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // A unit row of the kind "unit", owned by the test.
    TListViewDestination* UnitRow(TUnitBase* unit)
    {
        // Creation and storage use different owning pointers, so ownership moves by release(). The
        // plain pointer is taken first, because row.get() is null once release() has run.
        auto row = TListViewItem::CreateUnindexed<TListViewUnit>(nullptr, unit);
        row->SetDestinationKind(dkUnit);
        TListViewDestination* made = row.get();
        Rows.push_back(TListViewItemPtr(row.release()));
        return made;
    }
    // The rows of the frame's table per unit, by unit name.
    static QMap<QString, int> RowsPerUnit(TFrame_ViewUnitDestinationList& frame)
    {
        QMap<QString, int> counts;
        TObjectTableModel* model = frame.Frame_Table->Model();
        // Counting starts at 1 because row 0 of the table model is no destination: a table with
        // five destinations has a RowCount of 6. Field 2 holds the unit's name, so a unit with two
        // interfaces is counted twice under one name.
        for (int index = 1; index < model->RowCount(); ++index)
            if (auto* row = dynamic_cast<TListViewDestination*>(model->RowAt(index)))
                ++counts[row->GetDataText(index, 2)];
        return counts;
    }

    // Owns the rows made by UnitRow. It stores pointers, so the vector can grow without moving a
    // row that a list or combo box already refers to.
    std::vector<TListViewItemPtr> Rows;

private:
    // Optional, so that the scope opens and closes at chosen points in SetUp and TearDown and not
    // with the fixture object itself.
    std::optional<TServiceScope> FViews;
};

// ---- The unit list's destination frame ------------------------------------------------------------

TEST_F(TDestinationListsTest, DestinationFrameHasARowPerInterfaceAndFollowsTheUnitList)
{
    TUnitN8* plain = AddN8(12);
    TUnitN8M* mesh = AddN8M(13);
    ASSERT_TRUE(plain && mesh);
    plain->SetUnitName(QStringLiteral("Plain"));
    mesh->SetUnitName(QStringLiteral("Mesh"));
    QWidget host;
    // Declared after host and so destroyed before it. The widget then leaves its parent's child
    // list in time, and host does not delete it a second time.
    std::unique_ptr<QWidget> made(Units->CreateListView(&host));
    auto* frame = dynamic_cast<TFrame_ViewUnitDestinationList*>(made.get());
    ASSERT_NE(frame, nullptr);
    frame->AttachToModel();
    EXPECT_EQ(frame->Frame_Table->DrawGrid->model()->columnCount(), 5);
    QMap<QString, int> expected{{QStringLiteral("Plain"), 1}, {QStringLiteral("Mesh"), 2}};
    EXPECT_EQ(RowsPerUnit(*frame), expected);

    // Added: its rows at the end, at once.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 14;
    // The address pick and the confirmation are asked for inside the call that follows, so their
    // answers have to be in place beforehand.
    TestPrompt().Answer(mrYes);
    auto* added =
        dynamic_cast<TUnitN8M*>(Units->AddUnitToProject(true, QStringLiteral("N8M"), QString(), 1, false, 0xFFFF));
    ASSERT_NE(added, nullptr);
    TObjectTableModel* model = frame->Frame_Table->Model();
    // Row 0, three rows from before (one for Plain, two for Mesh) and two for the new N8M unit,
    // which therefore sit at 4 and 5.
    ASSERT_EQ(model->RowCount(), 1 + 5);
    for (int index : {4, 5})
        EXPECT_EQ(static_cast<TListViewDestination*>(model->RowAt(index))->GetUnit(), added);

    // Deleted: both its rows go; the others stay.
    TestPrompt().Answer(mrYes);
    // The unit is gone after this call, so the checks below look for its name and do not touch the
    // mesh pointer again.
    ASSERT_TRUE(mesh->ConfirmAndDelete());
    EXPECT_EQ(model->RowCount(), 1 + 3);
    EXPECT_FALSE(RowsPerUnit(*frame).contains(QStringLiteral("Mesh")));
    // The rows left still draw.
    QAbstractItemModel* grid = frame->Frame_Table->DrawGrid->model();
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_FALSE(grid->index(row, 0).data().toString().isEmpty());
}

// Compares single fields of an Ethernet row, a radio row and a unit row that all belong to one
// mesh unit, so that differences come from the kind of row alone.
TEST_F(TDestinationListsTest, RowTextsOfUnitsAndInterfaces)
{
    TUnitN8M* mesh = AddN8M(13);
    ASSERT_NE(mesh, nullptr);
    mesh->SetUnitName(QStringLiteral("Mesh"));
    auto* networks = TIPAddressInformation::AsIPAddressInformation(mesh->GetNetworkInformation());
    ASSERT_NE(networks, nullptr);
    TNetwork* radio = networks->FindByKind(TNetwork::nkRadio, 0);
    TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0);
    ASSERT_TRUE(radio && ethernet);
    // The two interface rows belong to these locals and are freed when the test body ends, while
    // the unit row stays in the fixture's Rows until TearDown.
    auto radioRow = TListViewItem::CreateUnindexed<TListViewNetworkDevice>(nullptr, radio);
    auto ethernetRow = TListViewItem::CreateUnindexed<TListViewNetworkDevice>(nullptr, ethernet);
    TListViewDestination* unitRow = UnitRow(mesh);
    const QString radioIP = IPAddressToText(radio->GetIPAddress());
    const QString ethernetIP = IPAddressToText(ethernet->GetIPAddress());
    struct TCase
    {
        TListViewDestination* Row;
        int Field;
        QString Text;
    };
    // A field number can mean different things for different kinds of row. Field 3 is the IP
    // address on an interface row but the unit address, 13, on a unit row. The unit row gives its
    // radio and Ethernet addresses in fields 8 and 11, and the Ethernet row gives the unit address
    // in field 7.
    const TCase cases[] = {
        {radioRow.get(), 1, QStringLiteral("Mesh - Radio IP")},
        {ethernetRow.get(), 0, QStringLiteral("Mesh  (Ethernet - ") + ethernetIP + QStringLiteral(")")},
        {ethernetRow.get(), 3, ethernetIP},
        {ethernetRow.get(), 7, QStringLiteral("13")},
        {unitRow, 1, QStringLiteral("Mesh")},
        {unitRow, 3, QStringLiteral("13")},
        {unitRow, 6, QStringLiteral("Address")},
        {unitRow, 8, radioIP},
        {unitRow, 11, ethernetIP},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Field);
        EXPECT_EQ(step.Row->GetDataText(1, step.Field), step.Text);
    }
    EXPECT_EQ(radioRow->GetDestinationKind(), dkRadioInterface);
    EXPECT_EQ(ethernetRow->GetDestinationKind(), dkEthernetInterface);
    EXPECT_EQ(ethernetRow->GetUnit(), mesh);
    // The row's GetUnitName answers the unit's ID. The displayed name, "Mesh", comes from field 1.
    EXPECT_EQ(unitRow->GetUnitName(), mesh->GetUnitID());
}

// ---- Destination combo boxes ------------------------------------------------------------------------

TEST_F(TDestinationListsTest, ComboRefillKeepsTheChoiceWhileItIsOffered)
{
    TUnitN8* a = AddN8(12);
    TUnitN8* b = AddN8(13);
    ASSERT_TRUE(a && b);
    a->SetUnitName(QStringLiteral("Alpha"));
    b->SetUnitName(QStringLiteral("Bravo"));
    TUnitViewList list;
    list.Add(UnitRow(a));
    list.Add(UnitRow(b));
    QComboBox combo;
    combo.setEditable(true);
    list.OwnCombo = &combo;

    struct TStep
    {
        bool IncludeEmpty;
        const TUnit* Excluded;
        QStringList Items;
        QString Selected; // "" none
    };
    // The steps build on each other: each refill starts from the choice the previous one left.
    // Bravo begins at index 1, moves to 2 when the empty item comes in front, and is still chosen,
    // so the choice cannot be carried over as an index.
    const TStep steps[] = {
        {false, nullptr, {QStringLiteral("Alpha"), QStringLiteral("Bravo")}, QStringLiteral("Bravo")},
        // Refilled with an empty first item: Bravo stays chosen.
        {true, nullptr, {QString(), QStringLiteral("Alpha"), QStringLiteral("Bravo")}, QStringLiteral("Bravo")},
        // Bravo filtered out: nothing chosen.
        {true, b, {QString(), QStringLiteral("Alpha")}, QString()},
    };
    list.FillOwnCombo();
    combo.setCurrentIndex(1);
    for (const TStep& step : steps) {
        list.IncludeEmpty = step.IncludeEmpty;
        list.ExcludedUnit = step.Excluded;
        list.FillOwnCombo();
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items.append(combo.itemText(i));
        EXPECT_EQ(items, step.Items);
        // The index is asked first because an editable combo box can hold text in its edit line
        // while no item is selected.
        EXPECT_EQ(combo.currentIndex() < 0 ? QString() : combo.currentText(), step.Selected);
    }
    EXPECT_EQ(TListViewDestination::OfComboItem(&combo, 0), nullptr) << "the empty item has no row";
}

// Unit references are turned into a selection and back. The combo box must be editable, since an
// address without an item can only be shown as text in the edit line.
TEST_F(TDestinationListsTest, UnitReferencesAndTheSelectedUnit)
{
    TUnitN8* a = AddN8(12);
    ASSERT_NE(a, nullptr);
    TUnitViewList list;
    list.Add(UnitRow(a));
    QComboBox combo;
    combo.setEditable(true);
    list.FillCombo(&combo);

    struct TCase
    {
        QString Reference;
        int Index;
        QString EditText;
    };
    // A unit ID selects the unit's item. "#12" is taken as a bare address: it selects nothing,
    // although the unit at address 12 is in the list, and leaves "12" as text. An unknown ID
    // clears both the selection and the text.
    const TCase cases[] = {
        {a->GetUnitID(), 0, a->GetUnitName()},
        {QStringLiteral("#12"), -1, QStringLiteral("12")},
        {QStringLiteral("NoSuchUnit"), -1, QString()},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Reference.toStdString());
        // Each case starts with the unit selected, so an index of -1 afterwards is the work of the
        // call and not a leftover.
        combo.setCurrentIndex(0);
        TUnitViewList::SelectUnitReference(&combo, step.Reference);
        EXPECT_EQ(combo.currentIndex(), step.Index);
        EXPECT_EQ(combo.currentText(), step.EditText);
    }
    // "#" and no number changes nothing.
    combo.setCurrentIndex(0);
    TUnitViewList::SelectUnitReference(&combo, QStringLiteral("#x"));
    EXPECT_EQ(combo.currentIndex(), 0);

    EXPECT_EQ(SelectedDestinationUnit(&combo), a);
    // Setting the edit text leaves currentIndex at 0, so the null answer below shows that the text
    // counts and not just the index.
    combo.setEditText(QStringLiteral("typed"));
    EXPECT_EQ(SelectedDestinationUnit(&combo), nullptr) << "text that matches no item";
    EXPECT_EQ(FindDestinationItem(&combo, a->GetUnitID(), true, QString()), 0);
    // The list holds only a unit row, so the unit is found when the unit itself is asked for, but
    // not when its interface "eth0" is.
    EXPECT_EQ(FindDestinationItem(&combo, a->GetUnitID(), false, QStringLiteral("eth0")), -1);
}

// Names and addresses both contain duplicates, so each sort has ties in which the original order
// of the list must survive.
TEST_F(TDestinationListsTest, SortsKeepEqualKeysInListOrder)
{
    struct TUnitSpec
    {
        QString Name;
        int Address;
    };
    const TUnitSpec specs[] = {
        {QStringLiteral("b"), 20}, {QStringLiteral("B"), 10}, {QStringLiteral("a"), 20}, {QStringLiteral("b"), 10}};
    QList<TUnitBase*> units;
    int next = 30;
    for (const TUnitSpec& spec : specs) {
        // The units are added at the distinct addresses 30 to 33. The duplicates 20 and 10 are
        // only set afterwards, as address text.
        TUnitN8* unit = AddN8(next++);
        ASSERT_NE(unit, nullptr);
        unit->SetUnitName(spec.Name);
        unit->SetAddressText(QString::number(spec.Address));
        units.append(unit);
    }
    // Upper case sorts before lower case, which gives "B", "a", "b", "b", or units 1, 2, 0, 3.
    // Units 0 and 3 share the name "b" and keep their order.
    QList<TUnitBase*> byName = units;
    SortUnitsByName(byName);
    EXPECT_EQ(byName, (QList<TUnitBase*>{units[1], units[2], units[0], units[3]})) << "case-sensitive, stable";
    // Address 10 belongs to units 1 and 3 and address 20 to units 0 and 2, so the result is 1, 3,
    // 0, 2. It starts from the unsorted list again, so the name sort cannot affect the ties.
    QList<TUnitBase*> byAddress = units;
    SortUnitsByAddress(byAddress);
    EXPECT_EQ(byAddress, (QList<TUnitBase*>{units[1], units[3], units[0], units[2]}));
}

// ---- Address and mask pair ------------------------------------------------------------------------

TEST_F(TDestinationListsTest, AddressAndSubnetValidateTogether)
{
    TFrame_IPAddressAndSubnet frame;
    EXPECT_EQ(frame.Frame_IPAddress->GetMaskFrame(), frame.Frame_IPNetworkMask);
    EXPECT_EQ(frame.Frame_IPNetworkMask->GetAddressKind(), TFrame_IPAddress::NetworkMask);
    frame.Frame_IPAddress->SetAddress(0xC0A80105);
    frame.Frame_IPNetworkMask->SetAddress(0xFFFFFF00);
    EXPECT_TRUE(frame.ValidateBoth());
    EXPECT_FALSE(frame.Frame_IPAddress->HasError());
    // The network's own address: the address editor shows the refusal; the
    // answer is the mask's.
    frame.Frame_IPAddress->SetAddress(0xC0A80100);
    EXPECT_TRUE(frame.ValidateBoth());
    EXPECT_TRUE(frame.Frame_IPAddress->HasError());
    EXPECT_EQ(frame.Frame_IPAddress->CrossCheckMessage(), QStringLiteral("Not a valid IP Address"));
    // A mask octet out of range.
    frame.Frame_IPNetworkMask->OctetEdit(1)->setText(QStringLiteral("300"));
    EXPECT_FALSE(frame.ValidateBoth());
}

// ---- Destination device selection ---------------------------------------------------------------

TEST_F(TDestinationListsTest, DeviceSelectionShowsEachAddressAndStoresTheChoice)
{
    TUnitN8M* mesh = AddN8M(13);
    ASSERT_NE(mesh, nullptr);
    mesh->SetUnitName(QStringLiteral("Mesh"));
    auto* networks = TIPAddressInformation::AsIPAddressInformation(mesh->GetNetworkInformation());
    TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0);
    ethernet->SetIPAddress(0x0A000001);
    // An interface no unit holds any more.
    TIPAddressInformation orphans(nullptr);
    // This interface's list was made without a unit, so there is no unit name to show and its
    // entry reads "xxx" in that place.
    TNetwork orphan(&orphans, QStringLiteral("eth0"));
    orphan.SetIPAddress(0x0A000002);

    TIPAddressToNetworkDeviceTranslation translation;
    translation.AddAddresses({0x0A000001, 0x0A000002, 0x0A000003});
    translation.AddDevices({ethernet, &orphan});
    TForm_ViewIPDeviceSelection form(nullptr, translation);
    form.show();
    EXPECT_EQ(form.Label_Instruction->text(), QStringLiteral("Select Destination Device for each listed IP address"));
    QAbstractItemModel* grid = form.Frame_Selection->Frame_Table->DrawGrid->model();
    ASSERT_EQ(grid->rowCount(), 3);
    // An address with a single candidate still waits for a choice; nothing is selected on the
    // user's behalf.
    const QStringList texts[] = {
        {QStringLiteral("10.0.0.1"), QStringLiteral("Please Select ...")},
        {QStringLiteral("10.0.0.2"), QStringLiteral("Please Select ...")},
        {QStringLiteral("10.0.0.3"), QStringLiteral("No available device")},
    };
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ((QStringList{grid->index(row, 0).data().toString(), grid->index(row, 1).data().toString()}),
                  texts[row]);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Selected Destination"));

    // The drop-downs: the orphan reads "xxx - Ethernet", the third is empty.
    TListViewIPDeviceSelection* item = form.Frame_Selection->Item();
    QTableView* table = form.Frame_Selection->Frame_Table->DrawGrid;
    // Opens the drop-down of column 1 for a grid row and hands the editor to the caller, who
    // deletes it. Grid rows count from 0 but the item's rows from 1, hence row + 1.
    const auto editCell = [&](int row) {
        TCellEditContext context;
        context.Parent = table->viewport();
        context.Grid = table;
        context.CellRect = table->visualRect(grid->index(row, 1));
        item->EditCell(context, row + 1, TDisplayProperties(), 1, 0);
        return AsComboBoxTemp(context.Editor);
    };
    TComboBoxTemp* second = editCell(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->itemText(0), QStringLiteral("xxx - Ethernet"));
    second->setCurrentIndex(0);
    // The stored selection is an index into this address's own candidates. The orphan was the
    // second device added, yet it is entry 0 here.
    EXPECT_EQ(translation.GetSelection(1), 0);
    // Read while the editor is still open: the choice is stored when the index changes, not when
    // the editor closes.
    EXPECT_EQ(grid->index(1, 1).data().toString(), QStringLiteral("xxx - Ethernet"));
    delete second;
    TComboBoxTemp* third = editCell(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->count(), 0);
    delete third;
    TComboBoxTemp* first = editCell(0);
    ASSERT_NE(first, nullptr);
    first->setCurrentIndex(0);
    EXPECT_EQ(translation.GetSelectedDevice(0), ethernet);
    EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral("Mesh - Ethernet"));
    delete first;
}

// Follows an ambiguous address from the unresolved mapping through the user's choice to the
// reopened project, where the chosen unit must still be the destination.
TEST_F(TDestinationListsTest, AChosenDeviceResolvesAMeshMappingAfterReopening)
{
    TUnitN8M* mesh = AddN8M(14);
    TUnitN8M* first = AddN8M(15);
    TUnitN8M* second = AddN8M(16);
    ASSERT_TRUE(mesh && first && second);
    // The IDs are kept as text because reopening the project makes new unit objects; the pointers
    // above are of no use after that.
    const QString meshID = mesh->GetUnitID();
    const QString secondID = second->GetUnitID();
    // Two interfaces carry the address: the mapping cannot tell which.
    first->GetEthernet()->SetIPAddress(0x0A000007);
    second->GetEthernet()->SetIPAddress(0x0A000007);
    TMappingEditorValues values;
    values.Name = QStringLiteral("Block");
    values.RegLocal = 40001;
    values.RegRemote = 40010;
    values.Count = 1;
    // The mapping gets only an IP address as its destination. Finding the unit behind it is left
    // to the update from the project below.
    values.DeviceDestination.IPAddress = 0x0A000007;
    TMapping2* mapping = mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
    ASSERT_NE(mapping, nullptr);
    mesh->GetMappings()->UpdateMeshDestinationsFromProject();
    ASSERT_FALSE(mapping->HasDestinationID());

    TScriptedModal modal;
    // The script is set up before the call that opens the dialog, because a modal dialog holds up
    // that call until it closes.
    modal.Expect<TForm_ViewIPDeviceSelection>([](TForm_ViewIPDeviceSelection& form) {
        // The predicate counts its own calls: it refuses entry 0 and takes entry 1, which is the
        // interface of the third unit. count must be 2, one entry for each interface with the
        // address.
        int count = 0;
        // The second of its two entries.
        EXPECT_FALSE(ChooseDeviceEntry(
                         form, [entry = 0](const QString&) mutable { return entry++ == 1; }, &count)
                         .isEmpty());
        EXPECT_EQ(count, 2);
        form.BitBtn_OK->click();
    });
    EXPECT_EQ(mesh->GetMappings()->SelectDestinationDevices(nullptr), 1);
    // Shows that the dialog really opened. Had it not, the checks inside the script would not have
    // run and could not have failed.
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(mapping->HasDestinationID());
    EXPECT_EQ(mapping->GetDestinationText(), secondID);

    // Saved: the project opened again knows the destination.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    auto* again = dynamic_cast<TUnitN8M*>(Units->FindByID(meshID));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMappings()->GetBlockWriteMesh()->GetCount(), 1);
    const TMapping2* kept = again->GetMappings()->GetBlockWriteMesh()->Mapping(0);
    EXPECT_TRUE(kept->HasDestinationID());
    EXPECT_EQ(kept->GetDestinationText(), secondID);
    EXPECT_EQ(again->GetMappings()->CountUnresolvedDestinations(), 0);
}

} // namespace
