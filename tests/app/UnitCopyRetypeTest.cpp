// Copy Unit and Change Unit Type from the tree's menu of the running main
// window on the stored "linking" project (a 240-C gateway "Control Room"
// with routes from the 240-1 "Well Pump" at 8, the 360-Ks at 30 and an
// unknown unit at 44; "Well Pump" hosts the serial unit "Flow Meter"). The
// tree, the pages, the unit list and the project's tables agree after each
// command and after the project is opened again.
#include "N8WindowSupport.h"
#include "RetypeWindowSupport.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "legacy/mappings/Maps.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/dialogs/UnitViewList.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <initializer_list>
#include <map>

namespace tarvix::test {
namespace {

const QString UnknownSourcesWarning =
    QStringLiteral("The Unit Control Room has mappings to it from unknown source inputs.\n\rTo specify the source "
                   "inputs read the configuration from the source unit, or use the Link Mapping option.");

// A new type at 30 that the gateway's routes to 30 need more outputs of.
const QString ChannelRefusal =
    QStringLiteral("The address: 30 is used in mappings at the unit: Control Room\r\nbut these mappings require "
                   "more Output Channels than are supported by the unit type you are adding.\r\nEither try a "
                   "different address or delete the mappings from unit: Control Room");

class UnitCopyRetype : public TRetypeWindowTest
{};

// ---- Copy Unit ---------------------------------------------------------------------------------------------

// The node a copy is asked from: what it is, its path, the kind of its
// page, and the address picked for the copy.
struct TCopyFrom
{
    const char* What;
    QString Path;
    int Kind;
    int Address;
};

// A copy whose name sorts before every unit: the project node and then the
// node selected before are selected, and that node's page shows.
TEST_F(UnitCopyRetype, ACopySortedFirstLeavesTheCopiedNodeSelectedWithItsPage)
{
    const TCopyFrom cases[] = {
        {"a unit's node", QStringLiteral("Units/Pump House"), NodeKinds::Unit, 40},
        {"a setting group of a unit", QStringLiteral("Units/Pump House/Debounce"), NodeKinds::Debounce, 41},
    };
    for (const TCopyFrom& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(c.Path));
        const int before = Units().GetCount();
        CopySelected(c.Address);
        ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        // The copy's name sorts ahead of every name the project had.
        const QString copy = Units().UnitItem(before)->GetUnitName();
        EXPECT_TRUE(copy.startsWith(QStringLiteral("240-2#"))) << copy.toStdString();
        EXPECT_LT(Captions(QStringLiteral("Units")).indexOf(copy),
                  Captions(QStringLiteral("Units")).indexOf(QStringLiteral("Control Room")));
        EXPECT_EQ(SelectedPath(), c.Path);
        ExpectSelectionShown(c.Kind);
    }
    ASSERT_TRUE(Click(QStringLiteral("Units/Pump House")));
    EXPECT_EQ(ShownUnitName(), QStringLiteral("Pump House"));
}

// The gateway's Mappings node, shown once (which adds "UnKnown Mappings"),
// shows its own page again after a Copy Unit made the unit nodes sort anew.
TEST_F(UnitCopyRetype, TheGatewaysMappingsNodeShowsItsOwnPageAfterACopy)
{
    TestPrompt().Clear();
    const QStringList sources = {QStringLiteral("Well Pump"), QStringLiteral("Pond North"), QStringLiteral("#44")};
    ASSERT_EQ(GatewayMappingSources(), sources);
    ASSERT_TRUE(TestPrompt().Texts().contains(UnknownSourcesWarning));
    ASSERT_NE(NodeAt(QStringLiteral("Units/Control Room/UnKnown Mappings")), nullptr);

    ASSERT_TRUE(Click(QStringLiteral("Units/Pump House")));
    CopySelected(40);
    ASSERT_EQ(Units().GetCount(), 9) << TestPrompt().Texts().join(u'\n').toStdString();

    EXPECT_EQ(GatewayMappingSources(), sources);
    EXPECT_EQ(SelectedPath(), QStringLiteral("Units/Control Room/Mappings"));
    ExpectSelectionShown(NodeKinds::Mappings);
    // The link node is still there to reach the unknown sources.
    EXPECT_NE(NodeAt(QStringLiteral("Units/Control Room/UnKnown Mappings")), nullptr);
}

// The copy's node shows the name the copy keeps: a 360-K copied with its
// output offset is renamed after its secondary address.
TEST_F(UnitCopyRetype, TheCopysNodeCarriesItsStoredName)
{
    ASSERT_TRUE(Click(QStringLiteral("Units/Pond South")));
    CopySelected(1);
    ASSERT_EQ(Units().GetCount(), 9) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* copy = Units().UnitItem(8);
    EXPECT_EQ(copy->GetUnitName(), QStringLiteral("360-K#1_1"));
    TTreeNode* node = Tree().FindNodeOfUnit(copy);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetText(), copy->GetUnitName());
    EXPECT_EQ(Captions(QStringLiteral("Units")).first(), copy->GetUnitName());

    const QString id = copy->GetUnitID();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(StoredUnits()[id].NAME, QStringLiteral("360-K#1_1"));
    EXPECT_EQ(Captions(QStringLiteral("Units")).first(), QStringLiteral("360-K#1_1"));
}

// A copy asked from a serial unit under a host, from its own node or from a
// setting group of it, is a serial unit of the same host: its node stands
// under the host's "Serial Units" node in the order of the sort, the node
// asked from stays selected with its page, and the project opened again
// has it there.
TEST_F(UnitCopyRetype, ACopyOfAHostedSerialUnitJoinsItsHostsSerialUnits)
{
    const TCopyFrom cases[] = {
        {"the serial unit's node", QStringLiteral("Units/Well Pump/Serial Units/Flow Meter"), NodeKinds::Unit, 101},
        {"its debounce node", QStringLiteral("Units/Well Pump/Serial Units/Flow Meter/Debounce"), NodeKinds::Debounce,
         102},
    };
    const QString host = Named(QStringLiteral("Well Pump"))->GetUnitID();
    QStringList copies;
    for (const TCopyFrom& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(c.Path))
            << Captions(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")).join(u',').toStdString();
        const int before = Units().GetCount();
        TestPrompt().Clear();
        CopySelected(c.Address);
        ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        TUnit* copy = Units().UnitItem(before);
        EXPECT_EQ(copy->GetStoredTypeName(), QStringLiteral("240-1"));
        EXPECT_EQ(copy->GetParentUnitID(), host);
        EXPECT_EQ(copy->GetAddressText(), QString::number(c.Address));
        copies.append(copy->GetUnitName());
        // The copies' names sort before "Flow Meter".
        QStringList expected = copies;
        expected.append(QStringLiteral("Flow Meter"));
        EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), expected);
        EXPECT_EQ(Captions(QStringLiteral("Units")).count(copy->GetUnitName()), 0);
        EXPECT_EQ(NodeAt(QStringLiteral("Unassociated Serial Units")), nullptr);
        EXPECT_EQ(SelectedPath(), c.Path);
        ExpectSelectionShown(c.Kind);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    QStringList expected = copies;
    expected.append(QStringLiteral("Flow Meter"));
    EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), expected);
    for (const QString& name : copies) {
        ASSERT_NE(Named(name), nullptr) << name.toStdString();
        EXPECT_EQ(Named(name)->GetParentUnitID(), host);
    }
}

// ---- Rename ---------------------------------------------------------------------------------------------

// A unit renamed on its page takes its place in the order the View menu
// names at once, a serial unit among its host's serial units too; its node
// stays selected with the page being typed in, and the order holds once the
// project is opened again.
TEST_F(UnitCopyRetype, ARenamedUnitsNodeTakesItsPlaceInTheSortedTree)
{
    struct TCase
    {
        const char* What;
        QAction* Sort;
        QString Path;
        QString Name;
        QString Parent;
        QStringList Order;
    } cases[] = {
        {"by name",
         Window->SortbyName_Menu,
         QStringLiteral("Units/Pond North"),
         QStringLiteral("Aqueduct"),
         QStringLiteral("Units"),
         {"Aqueduct", "Control Room", "Pond South", "Pump House", "Reservoir", "Tank Valves", "Well Pump"}},
        {"by address: the place stays",
         Window->SortbyAddress_Menu,
         QStringLiteral("Units/Pond South"),
         QStringLiteral("Abbey Pond"),
         QStringLiteral("Units"),
         {"Control Room", "Pump House", "Well Pump", "Reservoir", "Tank Valves", "Aqueduct", "Abbey Pond"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Sort->trigger();
        ASSERT_TRUE(Click(c.Path));
        ASSERT_NO_FATAL_FAILURE(TypeUnitName(c.Name));
        EXPECT_EQ(Named(c.Name) ? Named(c.Name)->GetUnitName() : QString(), c.Name);
        EXPECT_EQ(Captions(c.Parent), c.Order);
        EXPECT_EQ(SelectedPath(), c.Parent + u'/' + c.Name);
        ExpectSelectionShown(NodeKinds::Unit);
        EXPECT_EQ(ShownUnitName(), c.Name);
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Unit_Label->text(), c.Name);
        EXPECT_EQ(page->UnitName_Edit->cursorPosition(), c.Name.size());
    }

    // A serial unit among the serial units of its host.
    Window->SortbyName_Menu->trigger();
    ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
    CopySelected(101);
    const QString copy = Units().UnitItem(Units().GetCount() - 1)->GetUnitName();
    ASSERT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")),
              (QStringList{copy, QStringLiteral("Flow Meter")}));
    ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/") + copy));
    ASSERT_NO_FATAL_FAILURE(TypeUnitName(QStringLiteral("Outflow")));
    EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")),
              (QStringList{QStringLiteral("Flow Meter"), QStringLiteral("Outflow")}));
    EXPECT_EQ(SelectedPath(), QStringLiteral("Units/Well Pump/Serial Units/Outflow"));
    ExpectSelectionShown(NodeKinds::Unit);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Captions(QStringLiteral("Units")), (QStringList{"Abbey Pond", "Aqueduct", "Control Room", "Pump House",
                                                              "Reservoir", "Tank Valves", "Well Pump"}));
    EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")),
              (QStringList{QStringLiteral("Flow Meter"), QStringLiteral("Outflow")}));
}

// ---- Change Unit Type -------------------------------------------------------------------------------------

// A unit retyped takes the old unit's place everywhere: the gateway's route
// from its address names the new unit, the Mappings page shows it as the
// source, and so do the stored tables once the project is opened again.
TEST_F(UnitCopyRetype, ARetypedUnitTakesTheOldUnitsPlaceInTheGatewaysRoutes)
{
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type;
        QString Route;
        QString Address;
        int Row; // on the gateway's Mappings page
    } cases[] = {
        {"a 360-K sharing its address", QStringLiteral("Pond North"), QStringLiteral("240-1"), QStringLiteral("RL2"),
         QStringLiteral("30"), 1},
        {"a 240-1 that hosted a serial unit", QStringLiteral("Well Pump"), QStringLiteral("240-3"),
         QStringLiteral("RL1"), QStringLiteral("8"), 0},
    };
    const QStringList sources = {QStringLiteral("Well Pump"), QStringLiteral("Pond North"), QStringLiteral("#44")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The host's serial unit goes first, as Delete Unit asks.
        if (c.Unit == QStringLiteral("Well Pump")) {
            ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
            TestPrompt().Answer(mrYes);
            Tree().Context_Delete->trigger();
            ASSERT_EQ(Named(QStringLiteral("Flow Meter")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        }
        ASSERT_EQ(GatewayMappingSources(), sources);
        const QString oldID = Named(c.Unit)->GetUnitID();
        const int count = Units().GetCount();
        ASSERT_TRUE(Click(QStringLiteral("Units/") + c.Unit));
        TestPrompt().Clear();
        ChangeSelectedType(c.Type);
        ASSERT_EQ(Units().GetCount(), count) << TestPrompt().Texts().join(u'\n').toStdString();
        TUnit* retyped = Named(c.Unit);
        ASSERT_NE(retyped, nullptr);
        EXPECT_EQ(retyped->GetStoredTypeName(), c.Type) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(retyped->GetAddressText(), c.Address);
        const QString newID = retyped->GetUnitID();
        EXPECT_NE(newID, oldID);
        EXPECT_EQ(Units().FindByID(oldID), nullptr);
        EXPECT_EQ(GatewayMappingSources(), sources);
        EXPECT_EQ(StoredRoutes()[c.Route].REMOTEADDR, newID);

        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(GatewayMappingSources(), sources);
        EXPECT_EQ(StoredRoutes()[c.Route].REMOTEADDR, newID);
        const std::map<QString, TUnitsRecord> stored = StoredUnits();
        EXPECT_EQ(stored.count(oldID), 0u);
        ASSERT_EQ(stored.count(newID), 1u);
        EXPECT_EQ(stored.at(newID).NAME, c.Unit);
        EXPECT_EQ(stored.at(newID).TYPE, c.Type);
        EXPECT_EQ(stored.at(newID).ADDRESS, c.Address);
        EXPECT_EQ(Captions(QStringLiteral("Units")).count(c.Unit), 1);
    }
}

// A change the project cannot take is refused before anything changes: a
// host of serial units as Delete Unit refuses it, a transmit-only type
// because the gateway's route from the address uses an output channel. The project, the
// tree and the tables are as they were, also after the project is opened
// again.
TEST_F(UnitCopyRetype, ARefusedTypeChangeChangesNothing)
{
    const QString hostRefusal =
        QStringLiteral("The unit configuration 'Well Pump' contains a number of serial unit configurations\r\n"
                       "The serial unit configurations it contains must be removed (moved or deleted) first before "
                       "the unit configuration can be deleted");
    struct TCase
    {
        const char* What;
        QString Path;
        QString Type; // empty: no type is asked for
        QString Message;
    } cases[] = {
        {"the host of a serial unit", QStringLiteral("Units/Well Pump"), QString(), hostRefusal},
        {"a type without the route's channel", QStringLiteral("Units/Pond North"), QStringLiteral("240-2"),
         ChannelRefusal},
    };
    const auto unitsAsStored = [] {
        QStringList rows;
        for (const auto& [id, row] : StoredUnits())
            rows.append(id + u' ' + row.NAME + u' ' + row.TYPE + u' ' + row.ADDRESS + u' ' + row.OUTPUTOFFS + u' ' +
                        row.PARENT_UNIT_ID);
        return rows;
    };
    const QStringList before = unitsAsStored();
    const QStringList hosted = {QStringLiteral("Flow Meter")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(c.Path));
        TestPrompt().Clear();
        if (!c.Type.isEmpty()) {
            ChangeSelectedType(c.Type);
        } else {
            TScriptedModal modal; // no type is asked for
            Tree().CopyTo_MenuItem->trigger();
        }
        EXPECT_TRUE(TestPrompt().Texts().contains(c.Message)) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(unitsAsStored(), before);
        EXPECT_EQ(Units().GetCount(), 8);
        EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), hosted);
        EXPECT_EQ(SelectedPath(), c.Path);
        ExpectSelectionShown(NodeKinds::Unit);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(unitsAsStored(), before);
    EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), hosted);
    EXPECT_EQ(NodeAt(QStringLiteral("Unassociated Serial Units")), nullptr);
}

// Asking whether the gateway's route from the address can take the new
// type's output channels changes nothing: a refused change of type leaves
// the route's channel count, the stored routes and the gateway's Mappings
// page as they were, whichever rule refused it, also after the project is
// opened again.
TEST_F(UnitCopyRetype, ARefusedTypeChangeLeavesTheGatewaysRoutesAsTheyWere)
{
    const QString tankRefusal = QStringLiteral(
        "This address (30) is used by Pond South, which is not the same type of unit!\n\rUnits sharing a common unit "
        "address must be of the same type.");
    struct TCase
    {
        const char* What;
        QString Type;
        QString Message;
    } cases[] = {
        {"fewer channels than the route's, refused by another rule", QStringLiteral("360-1"), tankRefusal},
        {"more channels than the route's, refused by another rule", QStringLiteral("360-K2"), tankRefusal},
        {"too few channels", QStringLiteral("240-2"), ChannelRefusal},
    };
    const auto channels = [this] {
        TMaps240c* image = TMaps240c::Of(Named(QStringLiteral("Control Room")));
        const TRmt240c* remote = image ? image->FindRemoteByAddress(QStringLiteral("#30")) : nullptr;
        return remote ? remote->GetChannelCount() : -1;
    };
    const QStringList rows = GatewayMappingRows();
    ASSERT_EQ(rows.size(), 3);
    const int count = channels();
    ASSERT_EQ(count, 24) << "the 360-K's output channels";
    const QByteArray routes = StoredFile(QStringLiteral("Rmts240c.DBF"));
    const QByteArray images = StoredFile(QStringLiteral("Maps240c.DBF"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(QStringLiteral("Units/Pond North")));
        TestPrompt().Clear();
        ChangeSelectedType(c.Type);
        EXPECT_TRUE(TestPrompt().Texts().contains(c.Message)) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(Named(QStringLiteral("Pond North"))->GetStoredTypeName(), QStringLiteral("360-K"));
        EXPECT_EQ(channels(), count);
        EXPECT_EQ(StoredFile(QStringLiteral("Rmts240c.DBF")), routes);
        EXPECT_EQ(StoredFile(QStringLiteral("Maps240c.DBF")), images);
        EXPECT_EQ(GatewayMappingRows(), rows);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(channels(), count);
    EXPECT_EQ(StoredFile(QStringLiteral("Rmts240c.DBF")), routes);
    EXPECT_EQ(GatewayMappingRows(), rows);
}

// The retyped unit's node takes its place in the order the View menu names
// once it has the old unit's name, and is selected with its page.
// A serial unit retyped stays where it was: under its host's "Serial
// Units", at its address and secondary address, as its page shows it and as
// the project stores it (the same after a reopen); the host link is kept.
TEST_F(UnitCopyRetype, ARetypedSerialUnitStaysWithItsHost)
{
    TUnit* meter = Named(QStringLiteral("Flow Meter"));
    TUnit* host = Named(QStringLiteral("Well Pump"));
    ASSERT_TRUE(meter && host);
    const QString hostID = host->GetUnitID();
    const QString address = meter->GetAddressText();
    const QString secondary = QString::number(meter->GetSecondaryAddress());
    const QString path = QStringLiteral("Units/Well Pump/Serial Units/Flow Meter");
    ASSERT_TRUE(Click(path));
    ChangeSelectedType(QStringLiteral("240-2"));
    const auto expectWithItsHost = [&](const char* when) {
        SCOPED_TRACE(when);
        TUnit* retyped = Named(QStringLiteral("Flow Meter"));
        ASSERT_NE(retyped, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(retyped->GetStoredTypeName(), QStringLiteral("240-2"));
        EXPECT_EQ(retyped->GetParentUnitID(), hostID);
        EXPECT_EQ(retyped->GetAddressText(), address);
        EXPECT_EQ(QString::number(retyped->GetSecondaryAddress()), secondary);
        EXPECT_EQ(Captions(QStringLiteral("Units/Well Pump/Serial Units")), QStringList{QStringLiteral("Flow Meter")});
        EXPECT_FALSE(Captions(QStringLiteral("Units")).contains(QStringLiteral("Flow Meter")));
        EXPECT_EQ(NodeAt(QStringLiteral("Unassociated Serial Units")), nullptr);
        ASSERT_TRUE(Click(path));
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UnitType_Label->text(), QStringLiteral("240-2"));
        EXPECT_EQ(page->UnitAddress_Label->text(), address);
        EXPECT_EQ(page->SecAddrVal_Label->text(), secondary);
    };
    expectWithItsHost("after the change");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectWithItsHost("after a reopen");
}

// A serial unit whose host is gone, retyped: the type dialog lists the
// serial unit types, and the new unit stays a serial unit without a host at
// the old address, under "Unassociated Serial Units" and nowhere else, as
// its page shows it, as the project stores it and as the project opened
// again has it.
TEST_F(UnitCopyRetype, ARetypedSerialUnitWithoutItsHostStaysUnassociated)
{
    TUnit* meter = Named(QStringLiteral("Flow Meter"));
    ASSERT_NE(meter, nullptr);
    const QString address = meter->GetAddressText();
    meter->SetParentUnitID(QStringLiteral("99GONE"));
    meter->SaveUnitRow();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QString group = QStringLiteral("Unassociated Serial Units");
    const QString path = group + QStringLiteral("/Flow Meter");
    ASSERT_TRUE(Click(path)) << Captions(group).join(u',').toStdString();

    QStringList listed;
    Dialogs.PickAnswer = false;
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo); // the new unit's first address chosen by the program
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([&listed](TTheUnitType_Form& form) {
            for (int index = 0; index < form.UnitTypes_ComboBox->count(); ++index)
                listed.append(form.UnitTypes_ComboBox->itemText(index));
            form.UnitTypes_ComboBox->setCurrentIndex(
                form.UnitTypes_ComboBox->findText(QStringLiteral("240-2"), Qt::MatchFixedString));
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_EQ(listed, Units().GetSerialModels());
    EXPECT_NE(listed, Units().GetRadioModels());

    QString secondary;
    const auto expectUnassociated = [&](const char* when) {
        SCOPED_TRACE(when);
        TUnit* retyped = Named(QStringLiteral("Flow Meter"));
        ASSERT_NE(retyped, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(retyped->GetStoredTypeName(), QStringLiteral("240-2"));
        EXPECT_EQ(retyped->GetAddressText(), address);
        EXPECT_TRUE(retyped->HasVirtualAddress());
        EXPECT_EQ(Units().FindByID(retyped->GetParentUnitID()), nullptr);
        const TUnitsRecord row = StoredUnits()[retyped->GetUnitID()];
        EXPECT_EQ(row.TYPE, QStringLiteral("240-2"));
        EXPECT_EQ(row.ADDRESS, address);
        EXPECT_EQ(Captions(group), QStringList{QStringLiteral("Flow Meter")});
        EXPECT_FALSE(Captions(QStringLiteral("Units")).contains(QStringLiteral("Flow Meter")));
        EXPECT_FALSE(Captions(QStringLiteral("Units/Well Pump/Serial Units")).contains(QStringLiteral("Flow Meter")));
        ASSERT_TRUE(Click(path));
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->UnitType_Label->text(), QStringLiteral("240-2"));
        EXPECT_EQ(page->UnitAddress_Label->text(), address);
        if (secondary.isNull())
            secondary = page->SecAddrVal_Label->text();
        EXPECT_EQ(page->SecAddrVal_Label->text(), secondary);
    };
    expectUnassociated("after the change");
    EXPECT_EQ(Units().GetCount(), 8);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectUnassociated("after a reopen");
    EXPECT_EQ(Units().GetCount(), 8);
}

TEST_F(UnitCopyRetype, TheRetypedUnitsNodeTakesItsPlaceInTheSortedTree)
{
    struct TCase
    {
        const char* What;
        QAction* Sort;
        QStringList Order;
    } cases[] = {
        {"by name",
         Window->SortbyName_Menu,
         {"Control Room", "Pond North", "Pond South", "Pump House", "Reservoir", "Tank Valves", "Well Pump"}},
        {"by address",
         Window->SortbyAddress_Menu,
         {"Control Room", "Pump House", "Well Pump", "Reservoir", "Tank Valves", "Pond North", "Pond South"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Sort->trigger();
        ASSERT_TRUE(c.Sort->isChecked());
        ASSERT_EQ(Captions(QStringLiteral("Units")), c.Order);
        ASSERT_TRUE(Click(QStringLiteral("Units/Pond North")));
        ChangeSelectedType(QStringLiteral("240-1"));
        ASSERT_EQ(Named(QStringLiteral("Pond North"))->GetStoredTypeName(), QStringLiteral("240-1"))
            << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(c.Sort->isChecked());
        EXPECT_EQ(Captions(QStringLiteral("Units")), c.Order);
        EXPECT_EQ(SelectedPath(), QStringLiteral("Units/Pond North"));
        ExpectSelectionShown(NodeKinds::Unit);
        EXPECT_EQ(ShownUnitName(), QStringLiteral("Pond North"));
    }
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// An N8 unit added to the "linking" project sends a register to an output
// of "Well Pump" through "Tank Valves" as its repeater (an IO mapping made in
// the N8's mapping dialog): the mapping names both legacy units by their
// IDs.
class RetypedUnitN8Mappings : public UnitCopyRetype
{
protected:
    void SetUp() override
    {
        UnitCopyRetype::SetUp();
        ASSERT_NO_FATAL_FAILURE(AddN8());
        ASSERT_NO_FATAL_FAILURE(MapN8ToWellPump());
    }

    TUnitN8* N8() const
    {
        for (TUnit* unit : Units().Units())
            if (TUnitN8* n8 = TUnitN8::AsUnitN8(unit))
                return n8;
        return nullptr;
    }
    TMappingV1Write* Write() const
    {
        TUnitN8* n8 = N8();
        TMappingsV1Write* writes = n8 ? n8->GetMappings()->GetLegacyWrite() : nullptr;
        return writes && writes->GetCount() == 1 ? TMappingV1Write::AsMappingV1Write(writes->Mapping(0)) : nullptr;
    }
    QString ConfigDat() const
    {
        const QByteArray bytes = StoredFile(QStringLiteral("Config.Dat"));
        QStringDecoder decode(QStringConverter::Utf16);
        return decode(bytes);
    }

    // "&New Unit" of the Unit Options menu: an N8 at address 40.
    void AddN8()
    {
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        ASSERT_NE(N8(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    // The N8's "Mappings" node shown; its page.
    TFrame_ViewMappingsEdit* N8MappingsPage()
    {
        TTreeNode* unit = Tree().FindNodeOfUnit(N8());
        for (int index = 0; unit && index < unit->GetCount(); ++index)
            if (unit->GetChild(index)->GetText() == QStringLiteral("Mappings")) {
                Tree().SelectNode(unit->GetChild(index));
                QCoreApplication::processEvents();
                for (auto* page : Window->findChildren<TFrame_ViewMappingsEdit*>())
                    if (page->isVisible())
                        return page;
            }
        return nullptr;
    }

    // "Add" on the N8's mapping page: an IO mapping of register 10001 to
    // "Digital Output 1" of "Well Pump" by way of "Tank Valves".
    void MapN8ToWellPump()
    {
        TFrame_ViewMappingsEdit* page = N8MappingsPage();
        ASSERT_NE(page, nullptr);
        TUnit* well = Named(QStringLiteral("Well Pump"));
        TUnit* tank = Named(QStringLiteral("Tank Valves"));
        TScriptedModal modal;
        modal.Expect<TForm_ViewMapping>([&](TForm_ViewMapping& form) {
            form.SelectKind(mk2LegacyWrite);
            form.ComboBox_Destination->setCurrentIndex(
                TUnitViewList::IndexOfUnitName(form.ComboBox_Destination, well->GetUnitID()));
            ASSERT_EQ(form.DestinationUnit(), well);
            form.ComboBox_Repeater[0]->setCurrentIndex(
                TUnitViewList::IndexOfUnitName(form.ComboBox_Repeater[0], tank->GetUnitID()));
            ASSERT_NE(form.Frame_IOAssociation->SingleItem(), nullptr);
            form.Frame_IOAssociation->SingleItem()->SetLocalFromEditor(0, 10001);
            // "Digital Output 1" of the remote I/O list, by the name of the
            // legacy output the list shows.
            auto* dropDown = OpenRemoteIODropDown(form);
            ASSERT_NE(dropDown, nullptr);
            const int entry = dropDown->findText(QStringLiteral("Digital Output 1"));
            ASSERT_GE(entry, 0);
            dropDown->setCurrentIndex(entry);
            form.Frame_IOAssociation->SingleItem()->SetRemoteReferenceFromEditor(0, IODropDownText(*dropDown));
            ASSERT_TRUE(form.BitBtn_OK->isEnabled());
            form.BitBtn_OK->click();
        });
        page->BitBtn_Add->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NE(Write(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_EQ(Write()->GetDestinationText(), well->GetUnitID());
        ASSERT_EQ(Write()->GetRepeaterPath(), QStringList{tank->GetUnitID()});
    }
};

// Both legacy units change type: the N8's mapping names the new units by
// their IDs, in memory, in Config.Dat and once the project is opened again,
// and the new destination counts the output the mapping writes.
TEST_F(RetypedUnitN8Mappings, TheN8sMappingNamesTheRetypedUnits)
{
    const QString remoteIO = Write()->GetRegRemoteText();
    ASSERT_EQ(remoteIO, QStringLiteral("DOT1"));
    // "Well Pump" hosts "Flow Meter": it goes first, as Delete Unit asks.
    ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
    TestPrompt().Answer(mrYes);
    Tree().Context_Delete->trigger();
    ASSERT_EQ(Named(QStringLiteral("Flow Meter")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type;
    } cases[] = {
        {"the destination", QStringLiteral("Well Pump"), QStringLiteral("240-3")},
        {"the repeater", QStringLiteral("Tank Valves"), QStringLiteral("240-1")},
    };
    QStringList oldIDs;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        oldIDs.append(Named(c.Unit)->GetUnitID());
        ASSERT_TRUE(Click(QStringLiteral("Units/") + c.Unit));
        ChangeSelectedType(c.Type);
        ASSERT_EQ(Named(c.Unit)->GetStoredTypeName(), c.Type) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    TUnit* well = Named(QStringLiteral("Well Pump"));
    TUnit* tank = Named(QStringLiteral("Tank Valves"));
    ASSERT_NE(Write(), nullptr);
    EXPECT_EQ(Write()->GetDestinationText(), well->GetUnitID());
    EXPECT_EQ(Write()->GetRepeaterPath(), QStringList{tank->GetUnitID()});
    EXPECT_EQ(Write()->GetRegRemoteText(), remoteIO);
    EXPECT_EQ(Write()->GetDestinationUnit(), well);
    EXPECT_TRUE(N8()->GetMappings()->UsesUnit(well));
    EXPECT_TRUE(N8()->GetMappings()->UsesUnit(tank));
    EXPECT_TRUE(well->IsOutputInUse(remoteIO));
    const QString stored = ConfigDat();
    for (const QString& id : oldIDs)
        EXPECT_FALSE(stored.contains(id)) << id.toStdString();
    EXPECT_TRUE(stored.contains(well->GetUnitID()));
    EXPECT_TRUE(stored.contains(tank->GetUnitID()));

    const QString wellID = well->GetUnitID();
    const QString tankID = tank->GetUnitID();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_NE(Write(), nullptr);
    EXPECT_EQ(Write()->GetDestinationText(), wellID);
    EXPECT_EQ(Write()->GetRepeaterPath(), QStringList{tankID});
    EXPECT_EQ(Write()->GetDestinationUnit(), Named(QStringLiteral("Well Pump")));
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// ---- Change Unit Type: the new unit's pages ---------------------------------------------------------------

// The paths of every node below the node at the path, depth first.
QStringList PathsBelow(const TTreeNode* node, const QString& path)
{
    QStringList paths;
    for (int index = 0; node && index < node->GetCount(); ++index) {
        const QString child = path + u'/' + node->GetChild(index)->GetText();
        paths.append(child);
        paths.append(PathsBelow(node->GetChild(index), child));
    }
    return paths;
}

class RetypedUnitPages : public UnitCopyRetype
{
protected:
    // What the shown unit page says, the N8 unit page or the main window's:
    // title, name, unit address.
    QStringList UnitPageShows() const
    {
        if (auto* page = qobject_cast<TFrame_ViewUnitN8*>(Tree().Navigator()->CurrentFrame());
            page && page->isVisible())
            return {page->Label_Title->text(), page->Edit_UnitName->text(), page->Label_UnitAddress->text()};
        if (auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage()); page && page->isVisible())
            return {page->Unit_Label->text(), page->UnitName_Edit->text(), page->UnitAddress_Label->text()};
        return {QStringLiteral("(no unit page)")};
    }
    // The name edit of the shown unit page.
    QLineEdit* ShownNameEdit() const
    {
        if (auto* page = qobject_cast<TFrame_ViewUnitN8*>(Tree().Navigator()->CurrentFrame());
            page && page->isVisible())
            return page->Edit_UnitName;
        auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
        return page ? page->UnitName_Edit : nullptr;
    }
    // The texts of the window's labels and edits that show.
    QStringList ShownTexts() const
    {
        QStringList texts;
        for (QLabel* label : Window->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        for (QLineEdit* edit : Window->findChildren<QLineEdit*>())
            if (edit->isVisible() && !edit->text().isEmpty())
                texts.append(edit->text());
        return texts;
    }
};

// A unit changed to another type with its address left to the program: the
// new unit is made at a free address under a name of its own (the type, "#"
// and that address), then takes the old unit's name and address. Its unit
// page shows the name and address it keeps, also after the selection left
// it and came back and once the project is opened again; no page of the
// unit shows the name it was made with; a Tab through the name box writes
// nothing.
TEST_F(RetypedUnitPages, ARetypedUnitShowsTheNameAndAddressItTookOnEveryPage)
{
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type;
        QString Address;
    } cases[] = {
        {"a 240-3 to an N8", QStringLiteral("Tank Valves"), QStringLiteral("N8"), QStringLiteral("20")},
        {"a 360-K to a 240-1", QStringLiteral("Pond North"), QStringLiteral("240-1"), QStringLiteral("30")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = QStringLiteral("Units/") + c.Unit;
        const std::string kept = QStringList{c.Unit, c.Unit, c.Address}.join(u'|').toStdString();
        ASSERT_TRUE(Click(path));
        ChangeSelectedType(c.Type);
        TUnit* retyped = Named(c.Unit);
        ASSERT_NE(retyped, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_EQ(retyped->GetStoredTypeName(), c.Type);
        ASSERT_EQ(retyped->GetAddressText(), c.Address);
        EXPECT_EQ(SelectedPath(), path);
        EXPECT_EQ(UnitPageShows().join(u'|').toStdString(), kept);

        ASSERT_TRUE(Click(QStringLiteral("Units/Pump House")));
        ASSERT_TRUE(Click(path));
        EXPECT_EQ(UnitPageShows().join(u'|').toStdString(), kept);

        // Through the name box and on without typing: nothing is written.
        const QByteArray project = StoredFile(QStringLiteral("Config.Dat"));
        const QByteArray rows = StoredFile(QStringLiteral("Units.DBF"));
        QLineEdit* name = ShownNameEdit();
        ASSERT_NE(name, nullptr);
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        name->setFocus();
        ASSERT_TRUE(WaitUntil([name] { return name->hasFocus(); }));
        QTest::keyClick(name, Qt::Key_Tab);
        EXPECT_EQ(retyped->GetUnitName().toStdString(), c.Unit.toStdString());
        EXPECT_TRUE(StoredFile(QStringLiteral("Config.Dat")) == project);
        EXPECT_TRUE(StoredFile(QStringLiteral("Units.DBF")) == rows);

        for (const QString& below : PathsBelow(NodeAt(path), path)) {
            SCOPED_TRACE(below.toStdString());
            ASSERT_TRUE(Click(below));
            for (const QString& text : ShownTexts())
                EXPECT_FALSE(text.contains(c.Type + u'#')) << text.toStdString();
        }
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Click(QStringLiteral("Units/") + c.Unit));
        EXPECT_EQ(UnitPageShows().join(u'|').toStdString(),
                  QStringList({c.Unit, c.Unit, c.Address}).join(u'|').toStdString());
    }
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// ---- Change Unit Type: the mappings that name the unit ----------------------------------------------------

// The "linking" project with the mappings that name "Well Pump" (a 240-1 at
// 8, its serial unit deleted first) and "Tank Valves" (a 240-3 at 20), made
// as the mapping dialogs make them and read back from the project's files:
// the mappings of each to the other and their CommsFail mappings of each
// other; Well Pump's mappings to the gateway "Control Room" and to an N8 at
// 40 (each linked there); mappings of "Pump House" (a 240-2) and output
// mappings of the gateway to outputs of both; legacy writes of the N8 to
// outputs of both.
class RetypedUnitMappings : public UnitCopyRetype
{
protected:
    void SetUp() override
    {
        UnitCopyRetype::SetUp();
        // The units' driver libraries are found: a new unit asks nothing
        // about them.
        ASSERT_TRUE(QFile::link(TestBinDir() + QStringLiteral("/Drivers"), FilePath(QStringLiteral("Drivers"))));
        ASSERT_TRUE(Click(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
        TestPrompt().Answer(mrYes);
        Tree().Context_Delete->trigger();
        ASSERT_EQ(Named(QStringLiteral("Flow Meter")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
        TUnit* well = Named(QStringLiteral("Well Pump"));
        TUnit* tank = Named(QStringLiteral("Tank Valves"));
        TUnit* pump = Named(QStringLiteral("Pump House"));
        TUnit* gateway = Named(QStringLiteral("Control Room"));
        TUnitN8* n8 = TUnitN8::AsUnitN8(Named(QStringLiteral("N8#40")));
        ASSERT_TRUE(well && tank && pump && gateway && n8);
        const auto io = [](TUnit* from, const char* input, TUnit* to, const char* output, TMappingKind kind) {
            return MapsOf(from)->AddMappingFromValues(kind, QLatin1String(input), {}, {}, to->GetUnitID(),
                                                      QLatin1String(output), false, false);
        };
        // Linked at the location as the I/O mapping dialog links a mapping
        // to a unit of the 240-C kind.
        const auto linked = [&](const char* input, TUnit* to, const char* location) {
            TMap* mapping = io(well, input, to, "None", TMappingKind::IO);
            QString destinationIO;
            ASSERT_TRUE(to->FindIncomingMapping(mapping, QLatin1String(location), destinationIO));
            mapping->SetDestinationIO(destinationIO);
        };
        ASSERT_NO_FATAL_FAILURE(linked("MAINS1", gateway, "30"));
        ASSERT_NO_FATAL_FAILURE(linked("DIN1", gateway, "31"));
        ASSERT_NO_FATAL_FAILURE(linked("LOWVOLTS1", n8, "40001"));
        ASSERT_NO_FATAL_FAILURE(linked("DIN2", n8, "40002"));
        io(well, "None", tank, "DOT3", TMappingKind::CommsFail);
        io(well, "DIN3", tank, "DOT1", TMappingKind::IO);
        io(tank, "MAINS1", well, "DOT3", TMappingKind::IO);
        io(tank, "None", well, "DOT2", TMappingKind::CommsFail);
        io(tank, "None", well, "AOT1", TMappingKind::CommsFail);
        io(pump, "DIN1", well, "DOT2", TMappingKind::IO);
        io(pump, "AIN1", tank, "AOT1", TMappingKind::IO);
        io(pump, "DIN2", tank, "DOT4", TMappingKind::IO);
        const struct
        {
            const char* Location;
            TUnit* To;
            const char* Output;
        } outputs[] = {{"#40", well, "DOT1"}, {"#41", tank, "AOT2"}, {"#42", tank, "DOT3"}};
        for (const auto& output : outputs)
            ASSERT_NE(TMaps240c::Of(gateway)->AddMappingFromValues(TMappingKind::OP, QLatin1String(output.Location), {},
                                                                   {}, output.To->GetUnitID(),
                                                                   QLatin1String(output.Output), false, true),
                      nullptr);
        const struct
        {
            TUnit* To;
            const char* Output;
            int Register;
        } writes[] = {{well, "DOT4", 40010}, {tank, "POT1", 40011}};
        for (const auto& write : writes) {
            TMappingEditorValues values;
            values.Destination = write.To->GetUnitID();
            values.RemoteRegister = QLatin1String(write.Output);
            values.RegLocal = write.Register;
            ASSERT_NE(n8->GetMappings()->GetLegacyWrite()->CreateFromEditor(nullptr, values), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(Reopen());
        TestPrompt().Clear();
    }

    // Every mapping of the project, by the names of the units it names (a
    // reference to no unit shows as it stands): the legacy units' mappings
    // (to a unit of the 240-C kind with the location of their link there),
    // the gateway's input and output mappings, the N8's legacy incoming and
    // write mappings. Sorted.
    QStringList ProjectMappings() const
    {
        const auto name = [this](const QString& reference) {
            const TUnit* unit = Units().FindByID(reference);
            return unit ? unit->GetUnitName() : reference;
        };
        QStringList rows;
        for (TUnit* unit : Units().Units()) {
            const QString owner = unit->GetUnitName() + QStringLiteral(": ");
            if (TMaps* maps = MapsOf(unit))
                for (int i = 0; i < maps->Count(); ++i) {
                    TMap* m = maps->Item(i);
                    TUnit* to = Units().FindByRef(m->GetDestinationUnitRef());
                    const QString io = to && to->IsType240C() ? QStringLiteral("link ") + to->GetIncomingMappingText(m)
                                                              : m->GetDestinationIOName();
                    rows << owner + m->GetKindText() + u' ' + m->GetSourceIOName() + QStringLiteral(" > ") +
                                name(m->GetDestinationUnitRef()) + u' ' + io;
                }
            if (TMaps240c* image = TMaps240c::Of(unit))
                for (TMap240c* m : image->AllMappings()) {
                    if (m->IsInputMapping())
                        rows << owner + QStringLiteral("IP from ") + name(m->GetSourceUnitRef()) +
                                    QStringLiteral(" at ") + m->GetImageLocationText();
                    else if (m->IsOutputMapping240c())
                        rows << owner + QStringLiteral("OP ") + m->GetImageLocationText() + QStringLiteral(" > ") +
                                    name(m->RemoteRef()) + u' ' + m->GetDestinationIOName();
                }
            if (TUnitN8* n8 = TUnitN8::AsUnitN8(unit)) {
                const TMappingsV1Incoming* incoming = n8->GetMappings()->GetLegacyIncoming();
                for (int i = 0; i < incoming->GetCount(); ++i)
                    rows << owner + QStringLiteral("in from ") + name(incoming->Incoming(i)->GetSourceText()) +
                                QStringLiteral(" to ") + QString::number(incoming->Incoming(i)->GetIMReg());
                const TMappingsV1Write* writes = n8->GetMappings()->GetLegacyWrite();
                for (int i = 0; i < writes->GetCount(); ++i)
                    rows << owner + QStringLiteral("write ") + QString::number(writes->Write(i)->GetRegLocal()) +
                                QStringLiteral(" > ") + name(writes->Write(i)->GetDestinationText()) + u' ' +
                                writes->Write(i)->GetRegRemoteText();
            }
        }
        rows.sort();
        return rows;
    }
    // The tables of the legacy mappings, the gateway's routes and image.
    QList<QByteArray> MappingTables() const
    {
        QList<QByteArray> files;
        for (const char* file : {"Mapping.DBF", "Rmts240c.DBF", "Maps240c.DBF"})
            files << StoredFile(QLatin1String(file));
        return files;
    }
    // Every unit reference of the mapping and route tables' live rows, and
    // the project file.
    QString StoredReferences() const
    {
        QStringList references;
        for (const auto& [id, row] : StoredRows<TMappingsRecord>(MappingsDB()))
            references << row.FRMADDR << row.TOADDR << row.SANDF1 << row.SANDF2 << row.SANDF3 << row.SANDF4
                       << row.SANDF5;
        for (const auto& [id, row] : StoredRoutes())
            references << row.LOCALADDR << row.T240CADDR << row.REMOTEADDR << row.SANDF1 << row.SANDF2 << row.SANDF3
                       << row.SANDF4;
        QStringDecoder project(QStringConverter::Utf16);
        references << project(StoredFile(QStringLiteral("Config.Dat")));
        return references.join(u'\n');
    }
};

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// A unit changed to a type without every I/O point that mappings name on
// it: before anything changes the mappings that cannot be kept are named
// (with the CommsFail mappings that go with the last mapping to their
// unit), and No leaves the project as it was. Yes deletes them with the
// links they had at the gateway and the N8; every other mapping that named
// the unit stays, its links too, now naming the new unit, whose Mappings
// page lists the ones it took over and which counts the outputs written to
// as used; no table row or project file keeps the old unit's ID, also once
// the project is opened again. The cases run one after another on the same
// project.
TEST_F(RetypedUnitMappings, ARetypedUnitKeepsEveryMappingWhoseIOTheNewTypeHas)
{
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type;
        QStringList Named; // in the question
        QStringList Gone;  // of ProjectMappings
        QString Written;   // an output of the unit a mapping kept writes to (a legacy unit's)
        QStringList Page;  // the legacy unit's Mappings page
    } cases[] = {
        {"outputs written to: a 240-3 to a 240-1",
         QStringLiteral("Tank Valves"),
         QStringLiteral("240-1"),
         {"Tank Valves: Comms Fail to Well Pump Analogue Output 1",
          "Pump House: Analogue Input 1 to Tank Valves Analogue Output 1",
          "Control Room: I/O Reg 41 to Tank Valves Analogue Output 2",
          "N8#40: Register 40011 to Tank Valves Pulsed Output 1"},
         {"Tank Valves: CommsFail None > Well Pump AOT1", "Pump House: IO AIN1 > Tank Valves AOT1",
          "Control Room: OP 41 > Tank Valves AOT2", "N8#40: write 40011 > Tank Valves POT1"},
         QStringLiteral("DOT4"),
         {"|N|MAINS1|Well Pump|Digital Output 3| | | | | ", "|N|Comms Fail|Well Pump|Digital Output 2| | | | | "}},
        {"inputs sent: a 240-1 to a 240-3",
         QStringLiteral("Well Pump"),
         QStringLiteral("240-3"),
         // The CommsFail mapping of Tank Valves goes with the last mapping
         // to it.
         {"Well Pump: Digital Input 1 to Control Room I/O Reg 31", "Well Pump: Digital Input 2 to N8#40 AO2",
          "Well Pump: Comms Fail to Tank Valves Digital Output 3",
          "Well Pump: Digital Input 3 to Tank Valves Digital Output 1"},
         {"Well Pump: IO DIN1 > Control Room link 31", "Control Room: IP from Well Pump at 31",
          "Well Pump: IO DIN2 > N8#40 link 40002", "N8#40: in from Well Pump to 40002",
          "Well Pump: CommsFail None > Tank Valves DOT3", "Well Pump: IO DIN3 > Tank Valves DOT1"},
         QStringLiteral("DOT2"),
         {"|N|MAINS1|Control Room|I/O Reg 30| | | | | ", "|N|LOWVOLTS1|N8#40|AO1| | | | | "}},
        // An N8 keeps no legacy mapping list and has no legacy outputs:
        // nothing that names the unit by an I/O point stays.
        {"no legacy mapping list: a 240-3 to an N8",
         QStringLiteral("Well Pump"),
         QStringLiteral("N8"),
         {"Well Pump: Mains Fail to Control Room I/O Reg 30", "Well Pump: Low Battery to N8#40 AO1",
          "Pump House: Digital Input 1 to Well Pump Digital Output 2",
          "Control Room: I/O Reg 40 to Well Pump Digital Output 1",
          "Tank Valves: Mains Fail to Well Pump Digital Output 3",
          "Tank Valves: Comms Fail to Well Pump Digital Output 2",
          "N8#40: Register 40010 to Well Pump Digital Output 4"},
         {"Well Pump: IO MAINS1 > Control Room link 30", "Control Room: IP from Well Pump at 30",
          "Well Pump: IO LOWVOLTS1 > N8#40 link 40001", "N8#40: in from Well Pump to 40001",
          "Pump House: IO DIN1 > Well Pump DOT2", "Control Room: OP 40 > Well Pump DOT1",
          "Tank Valves: IO MAINS1 > Well Pump DOT3", "Tank Valves: CommsFail None > Well Pump DOT2",
          "N8#40: write 40010 > Well Pump DOT4"},
         {},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = QStringLiteral("Units/") + c.Unit;
        const QString oldID = Named(c.Unit)->GetUnitID();
        const QString oldType = Named(c.Unit)->GetStoredTypeName();
        const QStringList before = ProjectMappings();
        for (const QString& gone : c.Gone)
            ASSERT_TRUE(before.contains(gone)) << gone.toStdString() << "\n" << Lines(before);
        const QList<QByteArray> tables = MappingTables();
        const std::map<QString, TUnitsRecord> units = StoredUnits();

        ASSERT_TRUE(Click(path));
        TestPrompt().Clear();
        ChangeSelectedType(c.Type, {mrNo});
        EXPECT_EQ(Lines(NamedInQuestion()), Lines(c.Named));
        EXPECT_EQ(Named(c.Unit)->GetUnitID(), oldID);
        EXPECT_EQ(Named(c.Unit)->GetStoredTypeName(), oldType);
        EXPECT_EQ(Lines(ProjectMappings()), Lines(before));
        EXPECT_TRUE(MappingTables() == tables);
        EXPECT_EQ(StoredUnits().size(), units.size());
        EXPECT_EQ(SelectedPath(), path);

        ASSERT_TRUE(Click(path));
        TestPrompt().Clear();
        ChangeSelectedType(c.Type, {mrYes});
        ASSERT_EQ(Named(c.Unit)->GetStoredTypeName(), c.Type) << Lines(TestPrompt().Texts());
        EXPECT_EQ(Lines(NamedInQuestion()), Lines(c.Named));
        QStringList kept = before;
        for (const QString& gone : c.Gone)
            kept.removeOne(gone);
        EXPECT_EQ(Lines(ProjectMappings()), Lines(kept));
        EXPECT_FALSE(StoredReferences().contains(oldID));
        const bool legacy = !c.Written.isEmpty();
        EXPECT_TRUE(!legacy || Named(c.Unit)->IsOutputInUse(c.Written));
        if (legacy) {
            EXPECT_EQ(Lines(MappingsPageRows(c.Unit)), Lines(c.Page));
        }

        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Lines(ProjectMappings()), Lines(kept));
        EXPECT_TRUE(!legacy || Named(c.Unit)->IsOutputInUse(c.Written));
        if (legacy) {
            EXPECT_EQ(Lines(MappingsPageRows(c.Unit)), Lines(c.Page));
        }
    }
}

// Mappings read again from the tables (Change Unit Type has every unit's
// mappings read again once the tables name the new unit) count the outputs
// they write as the project opened again counts them, each once: also the
// mappings of the units the change does not concern, whose counts then
// follow them when they go. Here an N8 block write to the outputs of a
// 720R-MR is among them.
TEST_F(RetypedUnitMappings, ReloadedMappingsCountTheirOutputsAsAReopenDoes)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("720R-MR"), 50));
    TUnit* bank = Named(QStringLiteral("720R-MR#50"));
    ASSERT_NE(bank, nullptr) << Lines(TestPrompt().Texts());
    TMappingEditorValues values;
    values.Destination = bank->GetUnitID();
    values.RegLocal = 40001;
    values.RegRemote = 0;
    values.Count = 2;
    ASSERT_NE(TUnitN8::AsUnitN8(Named(QStringLiteral("N8#40")))
                  ->GetMappings()
                  ->GetBlockWrite()
                  ->CreateFromEditor(nullptr, values),
              nullptr);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const QStringList opened = OutputsCountedInUse(Units());
    ASSERT_EQ(opened.filter(QStringLiteral("720R-MR#50 ")).size(), 2) << Lines(opened);

    // The mappings are read again: each counts once.
    ASSERT_TRUE(Click(QStringLiteral("Units/Pond North")));
    ChangeSelectedType(QStringLiteral("240-1"));
    ASSERT_EQ(Named(QStringLiteral("Pond North"))->GetStoredTypeName(), QStringLiteral("240-1"))
        << Lines(TestPrompt().Texts());
    EXPECT_EQ(Lines(OutputsCountedInUse(Units())), Lines(opened));

    // A mapping read again goes with its count: Pump House's to Digital
    // Output 2 of Well Pump, deleted on Pump House's Mappings page.
    const QStringList rows = MappingsPageRows(QStringLiteral("Pump House"));
    const int row = rows.indexOf(QStringLiteral("|N|DIN1|Well Pump|Digital Output 2| | | | | "));
    ASSERT_GE(row, 0) << Lines(rows);
    auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    TRowListView* list = page->MappingConfig_ListView;
    const QModelIndex index = list->Model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    TestPrompt().Answer(mrYes);
    page->DeleteMapping_BitBtn->click();
    ASSERT_EQ(MappingsPageRows(QStringLiteral("Pump House")).size(), rows.size() - 1);
    const QStringList deleted = OutputsCountedInUse(Units());
    EXPECT_EQ(deleted.filter(QStringLiteral("Well Pump DOT2 ")).size(), 0) << Lines(deleted);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(OutputsCountedInUse(Units())), Lines(deleted));
}

// A Change Unit Type that ends without a change leaves every file of the
// project folder as it was, byte for byte, whichever answer or rule ended
// it: also when the new unit had been made (its rows, its element of
// Config.Dat) before it went again. The old unit stays selected with its
// type, and the project opened again holds what it held.
TEST_F(RetypedUnitMappings, ARefusedTypeChangeLeavesEveryProjectFileAsItWas)
{
    struct TCase
    {
        const char* What;
        QString Unit;
        QString Type; // empty: the type dialog's Cancel
        std::initializer_list<int> Answers;
        int AddressAnswer;
        QString Message; // shown, when not empty
    } cases[] = {
        {"No to the mappings a 240-1 cannot keep",
         QStringLiteral("Tank Valves"),
         QStringLiteral("240-1"),
         {mrNo},
         mrNo,
         QString()},
        {"No to the mappings an N8 cannot keep",
         QStringLiteral("Well Pump"),
         QStringLiteral("N8"),
         {mrNo},
         mrNo,
         QString()},
        {"a gateway type",
         QStringLiteral("Tank Valves"),
         QStringLiteral("240-C"),
         {},
         mrNo,
         QStringLiteral("Error: The gateway unit type is not allowed for this operation.")},
        {"an address the gateway's route cannot take",
         QStringLiteral("Pond North"),
         QStringLiteral("240-2"),
         {},
         mrNo,
         ChannelRefusal},
        {"Cancel to picking the address",
         QStringLiteral("Tank Valves"),
         QStringLiteral("240-1"),
         {},
         mrCancel,
         QString()},
        {"the type dialog cancelled", QStringLiteral("Tank Valves"), QString(), {}, mrNo, QString()},
    };
    const QStringList mappings = ProjectMappings();
    const int count = Units().GetCount();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = QStringLiteral("Units/") + c.Unit;
        const QString id = Named(c.Unit)->GetUnitID();
        const QString type = Named(c.Unit)->GetStoredTypeName();
        ASSERT_TRUE(Click(path));
        const QMap<QString, QByteArray> before = FolderFiles();
        TestPrompt().Clear();
        ChangeSelectedType(c.Type, c.Answers, c.AddressAnswer);
        if (!c.Message.isEmpty()) {
            EXPECT_TRUE(TestPrompt().Texts().contains(c.Message)) << Lines(TestPrompt().Texts());
        }
        EXPECT_EQ(Lines(ChangedFiles(before, FolderFiles())), "");
        EXPECT_EQ(Units().GetCount(), count);
        ASSERT_NE(Named(c.Unit), nullptr);
        EXPECT_EQ(Named(c.Unit)->GetUnitID(), id);
        EXPECT_EQ(Named(c.Unit)->GetStoredTypeName(), type);
        EXPECT_EQ(Lines(ProjectMappings()), Lines(mappings));
        EXPECT_EQ(SelectedPath(), path);
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Units().GetCount(), count);
    EXPECT_EQ(Lines(ProjectMappings()), Lines(mappings));
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// An N8 unit changed to another type: a new N8 keeps every mapping of the
// old one, its incoming entries with the legacy mappings linked there, and
// asks nothing; a type whose mappings are of another kind (an N8M, a
// legacy unit) names them and the legacy mappings linked to it first, No
// leaving every file as it was, Yes deleting them and nothing else. Each
// as stored once the project is opened again.
TEST_F(RetypedUnitMappings, ARetypedN8KeepsItsMappingsOrNamesThem)
{
    const QString n8 = QStringLiteral("N8#40");
    const QStringList before = ProjectMappings();
    const QStringList wellRows = MappingsPageRows(QStringLiteral("Well Pump"));
    ASSERT_EQ(before.filter(n8 + QStringLiteral(": ")).size(), 4) << Lines(before);
    const QStringList countedBefore = OutputsCountedInUse(Units());

    // To an N8: everything stays, linked as a reopened project links it.
    ASSERT_TRUE(Click(QStringLiteral("Units/") + n8));
    ChangeSelectedType(QStringLiteral("N8"));
    ASSERT_EQ(NamedInQuestion(), QStringList()) << Lines(TestPrompt().Texts());
    ASSERT_NE(Named(n8), nullptr);
    EXPECT_EQ(Lines(ProjectMappings()), Lines(before));
    EXPECT_EQ(Lines(MappingsPageRows(QStringLiteral("Well Pump"))), Lines(wellRows));
    // The outputs counted are those of the opened project, where the N8's
    // writes count the outputs they link to as when the mapping dialog makes
    // them: once each, not again for the new unit.
    const QStringList counted = OutputsCountedInUse(Units());
    EXPECT_EQ(Lines(counted), Lines(countedBefore));
    EXPECT_TRUE(counted.contains(QStringLiteral("Tank Valves POT1 1"))) << Lines(counted);
    EXPECT_TRUE(counted.contains(QStringLiteral("Well Pump DOT4 1"))) << Lines(counted);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(ProjectMappings()), Lines(before));
    EXPECT_EQ(Lines(OutputsCountedInUse(Units())), Lines(counted));

    // To an N8M: its writes and the legacy mappings linked to it are named;
    // No changes nothing.
    const QStringList named = {
        QStringLiteral("Well Pump: Low Battery to N8#40 AO1"),
        QStringLiteral("Well Pump: Digital Input 2 to N8#40 AO2"),
        QStringLiteral("N8#40: IO to Well Pump"),
        QStringLiteral("N8#40: IO to Tank Valves"),
    };
    const QMap<QString, QByteArray> files = FolderFiles();
    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/") + n8));
    ChangeSelectedType(QStringLiteral("N8M"), {mrNo});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
    EXPECT_EQ(Named(n8)->GetStoredTypeName(), QStringLiteral("N8"));
    EXPECT_EQ(Lines(ChangedFiles(files, FolderFiles())), "");
    EXPECT_EQ(Lines(ProjectMappings()), Lines(before));

    // Yes: those go, every other mapping stays.
    QStringList kept = before;
    kept.removeIf([&](const QString& row) {
        return row.startsWith(n8 + QStringLiteral(": ")) || row.contains(QStringLiteral(" > ") + n8);
    });
    TestPrompt().Clear();
    ASSERT_TRUE(Click(QStringLiteral("Units/") + n8));
    ChangeSelectedType(QStringLiteral("N8M"), {mrYes});
    EXPECT_EQ(Lines(NamedInQuestion()), Lines(named));
    ASSERT_EQ(Named(n8)->GetStoredTypeName(), QStringLiteral("N8M"));
    EXPECT_EQ(Lines(ProjectMappings()), Lines(kept));
    EXPECT_EQ(MappingsPageRows(QStringLiteral("Well Pump")).filter(n8).size(), 0);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Lines(ProjectMappings()), Lines(kept));
    EXPECT_EQ(MappingsPageRows(QStringLiteral("Well Pump")).filter(n8).size(), 0);
}

} // namespace
} // namespace tarvix::test
