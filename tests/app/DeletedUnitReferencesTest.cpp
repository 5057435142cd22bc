// Delete Unit and Copy Unit of the running main window leave no reference
// to a unit that is gone: a gateway's routes and the image mappings on
// them, the mappings that led through it, an N8's incoming mappings; and a
// copied unit's mappings into a unit that keeps incoming mappings are
// linked there. Checked in the model, in the stored tables and on the
// pages, also after the project is opened again through the window.
#include "FixtureProjects.h"
#include "NewIOMappingScript.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/NodeKinds.h"
#include "app/pages/PageHost.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/RegisterSelection.h"
#include "legacy/image240c/Rmt240c.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/tables/RowListModel.h"

#include <QLineEdit>
#include <QPushButton>

#include <map>

namespace tarvix::test {
namespace {

// The live rows of the open project's route table, keyed by ID.
std::map<QString, TRmts240cRecord> StoredRoutes()
{
    std::map<QString, TRmts240cRecord> rows;
    TRmts240cDB* table = Rmts240cDB();
    for (int row = 0; table && row < table->GetLiveCount(); ++row)
        if (TRmts240cRecord record; table->ReadRecord(row, record))
            rows[record.ID] = record;
    return rows;
}

// The stored routes that name the unit ID anywhere, as "ID: field".
QStringList RoutesNaming(const QString& id)
{
    QStringList found;
    for (const auto& [key, row] : StoredRoutes()) {
        const std::pair<const char*, QString> fields[] = {{"LOCALADDR", row.LOCALADDR},   {"T240CADDR", row.T240CADDR},
                                                          {"REMOTEADDR", row.REMOTEADDR}, {"SANDF1", row.SANDF1},
                                                          {"SANDF2", row.SANDF2},         {"SANDF3", row.SANDF3},
                                                          {"SANDF4", row.SANDF4}};
        for (const auto& [name, value] : fields)
            if (value == id)
                found.append(key + QStringLiteral(": ") + QLatin1String(name));
    }
    return found;
}

class DeletedUnitReferences : public TProjectCopyTest
{
protected:
    TUnit* Gateway() const { return Named(QStringLiteral("Control Room")); }

    // The unit's setting-group node of the kind selected; its page.
    template <class TPageClass> TPageClass* ShowPage(TUnit* unit, int kind)
    {
        TTreeNode* node = Window->Tree->FindUnitChildNode(unit, kind);
        if (!node || !Window->Tree->SelectNode(node))
            return nullptr;
        return qobject_cast<TPageClass*>(Window->Pages->MadePageOfKind(kind));
    }

    // "New IO mapping" on the unit's mappings page: the input (a gateway's
    // register typed) to the destination's register or output typed,
    // through the repeaters named.
    void NewIOMapping(TUnit* source, const QString& input, TUnit* destination, const QString& output,
                      const QStringList& repeaters = {})
    {
        auto* page = ShowPage<TMappingsPage>(source, NodeKinds::Mappings);
        ASSERT_NE(page, nullptr);
        ScriptNewIOMapping(*page, source, input, destination, output, repeaters);
    }

    // Delete Unit from the tree's menu on the node, every question answered
    // Yes (OK).
    void DeleteUnitAt(const QString& path)
    {
        ASSERT_TRUE(Window->Tree->SelectNode(NodeAt(path))) << path.toStdString();
        TestPrompt().Clear();
        Window->Tree->Context_Delete->trigger();
    }

    // The rows of the list page of the unit's setting group, caption first.
    template <class TPageClass> QStringList PageRows(TUnit* unit, int kind, TRowListView* TPageClass::*list)
    {
        TPageClass* page = ShowPage<TPageClass>(unit, kind);
        if (!page)
            return {QStringLiteral("(no page)")};
        QStringList rows;
        const TRowListModel& model = *(page->*list)->Model();
        for (int row = 0; row < model.Count(); ++row) {
            QStringList texts = {model.Caption(row)};
            for (int column = 1; column < model.columnCount(); ++column)
                texts.append(model.SubItem(row, column - 1));
            rows.append(texts.join(u'|'));
        }
        return rows;
    }

    // The rows of the unit's Mappings page, each "caption|column|...".
    QStringList MappingRows(TUnit* unit)
    {
        return PageRows(unit, NodeKinds::Mappings, &TMappingsPage::MappingConfig_ListView);
    }

    // The n8 fixture with a 240-1 at 1 whose Digital Input 1 is mapped
    // through a 240-1 at 5 into North Field's first free register.
    struct TRelayedIntoN8
    {
        TUnit* Source = nullptr;
        TUnit* Relay = nullptr;
        TUnit* N8 = nullptr;
        QString Linked; // the register of North Field the mapping writes
    };
    void OpenWithMappingRelayedIntoN8(TRelayedIntoN8& made)
    {
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("n8")));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 1));
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 5));
        made.Source = Named(QStringLiteral("240-1#1"));
        made.Relay = Named(QStringLiteral("240-1#5"));
        made.N8 = Named(QStringLiteral("North Field"));
        ASSERT_TRUE(made.Source && made.Relay && made.N8) << TestPrompt().Texts().join(u'\n').toStdString();
        made.Linked = made.N8->GetOutputName();
        ASSERT_FALSE(made.Linked.isEmpty());
        ASSERT_NO_FATAL_FAILURE(NewIOMapping(made.Source, QStringLiteral("Digital Input 1"), made.N8, made.Linked,
                                             {QStringLiteral("240-1#5")}));
        ASSERT_EQ(MapsOf(made.Source)->Count(), 1);
        ASSERT_EQ(made.N8->GetIncomingMappingText(MapsOf(made.Source)->Item(0)), made.Linked);
    }

    // The legacy incoming mappings the N8 unit keeps.
    static int IncomingCount(TUnit* n8)
    {
        const TUnitN8* unit = TUnitN8::AsUnitN8(n8);
        return unit ? unit->GetMappings()->GetLegacyIncoming()->GetCount() : -1;
    }
};

// Mappings into a gateway through a repeater that is deleted, of a unit and
// of another gateway: each mapping drops the repeater, and the receiving
// gateway's route of it follows, so that the route is the mapping's path;
// no stored route names the deleted unit, and each link stays at its
// register, also after a reopen.
TEST_F(DeletedUnitReferences, ADeletedRepeaterLeavesTheGatewaysRouteWithItsMapping)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-C"), 30, QStringLiteral("Comli")));
    TUnit* meter = Named(QStringLiteral("Flow Meter"));
    ASSERT_TRUE(meter && Gateway() && Named(QStringLiteral("240-C#30")));
    struct TCase
    {
        const char* What;
        QString Source;
        QString Input;
        QString Destination;
        QString Register;
    } cases[] = {
        {"a unit's mapping", QStringLiteral("Well Pump"), QStringLiteral("Digital Input 2"),
         QStringLiteral("Control Room"), QStringLiteral("10")},
        {"a gateway's mapping", QStringLiteral("Control Room"), QStringLiteral("30"), QStringLiteral("240-C#30"),
         QStringLiteral("40")},
    };
    // The mapping of the source to the destination, and the one mapping of
    // the source's list.
    const auto mappingOf = [this](const TCase& c) -> TMapping* {
        TUnit* source = Named(c.Source);
        if (TMaps240c* image = TMaps240c::Of(source)) {
            const QList<TMap240c*> all = image->AllMappings();
            for (TMap240c* mapping : all)
                if (mapping->IsOutputMapping240c())
                    return mapping;
            return nullptr;
        }
        const TMaps* maps = MapsOf(source);
        return maps && maps->Count() == 1 ? maps->Item(0) : nullptr;
    };
    for (const TCase& c : cases)
        ASSERT_NO_FATAL_FAILURE(
            NewIOMapping(Named(c.Source), c.Input, Named(c.Destination), c.Register, {QStringLiteral("Flow Meter")}));
    const QString meterID = meter->GetUnitID();
    ASSERT_EQ(RoutesNaming(meterID).size(), 3) << "the routes of both mappings at both ends";
    for (const TCase& c : cases) {
        ASSERT_NE(mappingOf(c), nullptr) << c.What;
        ASSERT_EQ(Named(c.Destination)->GetIncomingMappingText(mappingOf(c)), c.Register) << c.What;
    }

    ASSERT_NO_FATAL_FAILURE(DeleteUnitAt(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter")));
    ASSERT_EQ(Named(QStringLiteral("Flow Meter")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    const auto expectLinkedWithoutRepeater = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(RoutesNaming(meterID), QStringList());
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.What);
            TMapping* mapping = mappingOf(c);
            ASSERT_NE(mapping, nullptr);
            EXPECT_EQ(mapping->GetRepeaterPath(), QStringList());
            EXPECT_EQ(Named(c.Destination)->GetIncomingMappingText(mapping), c.Register);
            // The receiving gateway's input mapping, on the route of the
            // mapping's path.
            const QList<TMap240c*> all = TMaps240c::Of(Named(c.Destination))->AllMappings();
            QStringList inputs;
            for (const TMap240c* input : all)
                if (input->IsInputMapping())
                    inputs.append(input->GetImageLocationText() + u':' + input->GetRemote()->GetPath().join(u','));
            EXPECT_EQ(inputs, QStringList{c.Register + u':'});
        }
    };
    expectLinkedWithoutRepeater("after the delete");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectLinkedWithoutRepeater("after a reopen");
}

// A unit deleted that a gateway's route names as its remote unit: the
// route names it by its address from then on, as a route from a unit the
// project does not hold; no stored route names the deleted unit and the
// gateway's Comm's Fail Times page names no unit "#-1" (the route from 30
// is the other unit's at 30), also after a reopen.
TEST_F(DeletedUnitReferences, ADeletedSourceOfAGatewaysRouteIsNamedByItsAddress)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("linking")));
    TUnit* pond = Named(QStringLiteral("Pond North"));
    ASSERT_TRUE(pond && Gateway());
    const QString pondID = pond->GetUnitID();
    ASSERT_EQ(RoutesNaming(pondID), QStringList{QStringLiteral("RL2: REMOTEADDR")});
    const auto dropTimes = [this] {
        return PageRows(Gateway(), NodeKinds::ResetTimes, &TResetTimesPage::DropTime_ListView);
    };
    const QStringList before = dropTimes();
    ASSERT_EQ(before.size(), 3) << before.join(u'\n').toStdString();

    ASSERT_NO_FATAL_FAILURE(DeleteUnitAt(QStringLiteral("Units/Pond North")));
    ASSERT_EQ(Named(QStringLiteral("Pond North")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(RoutesNaming(pondID), QStringList());
    EXPECT_EQ(StoredRoutes()[QStringLiteral("RL2")].REMOTEADDR, QStringLiteral("#30"));
    const auto expectNoUnknownUnit = [&](const char* when) {
        SCOPED_TRACE(when);
        // The route from 30 is the one unit at 30's now.
        EXPECT_EQ(dropTimes(), (QStringList{QStringLiteral("I/O Reg 20  (From Well Pump)|Not Set||||||"),
                                            QStringLiteral("I/O Reg 21  (From Pond South)|Not Set||||||"),
                                            QStringLiteral("I/O Reg 22  (From Unknown Unit #44)|Not Set||||||")}));
        EXPECT_EQ(RoutesNaming(pondID), QStringList());
    };
    expectNoUnknownUnit("after the delete");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectNoUnknownUnit("after a reopen");
}

// An N8 unit keeps legacy incoming mappings through and from a unit that
// is deleted, and a poll of it: the poll goes with the question; the
// incoming mapping of another unit's mapping through the deleted unit moves
// with that mapping, linked at its register; the one no sender holds (as a
// read-back leaves it) names the deleted unit by its address. Nothing names
// the deleted unit, also after a reopen.
TEST_F(DeletedUnitReferences, AnN8sIncomingMappingsFollowTheirSendersOrNameTheAddress)
{
    TRelayedIntoN8 made;
    ASSERT_NO_FATAL_FAILURE(OpenWithMappingRelayedIntoN8(made));
    TUnit* relay = made.Relay;
    TUnitN8* n8 = TUnitN8::AsUnitN8(made.N8);
    ASSERT_NE(n8, nullptr);
    const QString relayID = relay->GetUnitID();
    const QString linked = made.Linked;
    // What the relay's own mapping into the N8 left when it was read back
    // from the N8: an incoming mapping from the relay that no mapping of the
    // project holds.
    TMappingV1InputRecord record;
    record.DestinationName = n8->GetUnitID();
    record.DestinationRef = QStringLiteral("#") + n8->GetAddressText();
    record.SourceUnitName = relayID;
    record.SourceUnit = relay;
    record.NumberingFlag = 1;
    QString registerText, virtualAddress;
    n8->CreateIncomingMapping(record, n8->GetOutputName().toInt() + 2, QString(), registerText, virtualAddress);
    TMappingEditorValues poll;
    poll.Destination = relayID;
    ASSERT_NE(n8->GetMappings()->GetPoll()->CreateFromEditor(nullptr, poll), nullptr);
    const auto incoming = [](const TUnitN8* unit) {
        QStringList rows;
        const TMappingsV1Incoming* list = unit->GetMappings()->GetLegacyIncoming();
        for (int i = 0; i < list->GetCount(); ++i)
            rows.append(QString::number(list->Incoming(i)->GetIMReg()) + QStringLiteral(" from ") +
                        list->Incoming(i)->GetSourceText() + QStringLiteral(" via ") +
                        list->Incoming(i)->GetRepeaterPath().join(u','));
        return rows;
    };
    ASSERT_EQ(incoming(n8).size(), 2);

    ASSERT_NO_FATAL_FAILURE(DeleteUnitAt(QStringLiteral("Units/240-1#5")));
    ASSERT_EQ(Named(QStringLiteral("240-1#5")), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    const auto expectFollowed = [&](const char* when) {
        SCOPED_TRACE(when);
        const TUnitN8* field = TUnitN8::AsUnitN8(Named(QStringLiteral("North Field")));
        const TMaps* maps = MapsOf(Named(QStringLiteral("240-1#1")));
        ASSERT_EQ(maps->Count(), 1);
        EXPECT_EQ(maps->Item(0)->GetRepeaterPath(), QStringList());
        EXPECT_EQ(Named(QStringLiteral("North Field"))->GetIncomingMappingText(maps->Item(0)), linked);
        EXPECT_EQ(field->GetMappings()->GetPoll()->GetCount(), 0);
        const QStringList rows = incoming(field);
        EXPECT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
        EXPECT_FALSE(rows.join(u'\n').contains(relayID)) << rows.join(u'\n').toStdString();
        EXPECT_EQ(rows.filter(QStringLiteral(" from #5 via ")).size(), 1) << rows.join(u'\n').toStdString();
    };
    expectFollowed("after the delete");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectFollowed("after a reopen");
}

// Copy Unit of a unit whose mapping goes through a repeater into an N8
// unit: the starting register at the N8 is asked once per copy and the
// copy's mapping is linked there (the N8's first free register when the
// choice is cancelled); the N8 keeps an incoming mapping for each copy and
// each copy's Mappings page names the register, also after a reopen.
TEST_F(DeletedUnitReferences, ACopysMappingIntoAnN8IsLinkedAtTheRegisterChosen)
{
    TRelayedIntoN8 made;
    ASSERT_NO_FATAL_FAILURE(OpenWithMappingRelayedIntoN8(made));
    TUnit* n8 = made.N8;
    const QString first = made.Linked;
    const QString chosen = QString::number(first.toInt() + 4);

    struct TCase
    {
        const char* What;
        bool Choose; // OK in the register selector (else Cancel)
        int Address;
        QString Register;
    } cases[] = {
        {"a register chosen", true, 2, chosen},
        {"the choice cancelled", false, 3, QString()},
    };
    QStringList copies;
    QStringList registers;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The first free register is the next after those taken.
        const QString expected = c.Choose ? c.Register : n8->GetOutputName();
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(Named(QStringLiteral("240-1#1")))));
        const int count = Units().GetCount();
        TestPrompt().Clear();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = c.Address;
        TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitIOSelector>([&](TForm_ViewUnitIOSelector& selector) {
            if (c.Choose) {
                selector.Edit_Address->setText(c.Register);
                selector.BitBtn_OK->click();
            } else {
                selector.BitBtn_Cancel->click();
            }
        });
        Window->Tree->Context_Copy->trigger();
        ASSERT_TRUE(modal.ScriptUsedUp());
        ASSERT_EQ(Units().GetCount(), count + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(
            TestPrompt().Texts().contains(QStringLiteral("Select the starting location for mappings to North Field")))
            << TestPrompt().Texts().join(u'\n').toStdString();
        TUnit* copy = Units().UnitItem(count);
        ASSERT_EQ(MapsOf(copy)->Count(), 1);
        EXPECT_EQ(n8->GetIncomingMappingText(MapsOf(copy)->Item(0)), expected);
        copies.append(copy->GetUnitName());
        registers.append(expected);
    }
    const auto expectLinked = [&](const char* when) {
        SCOPED_TRACE(when);
        TUnit* field = Named(QStringLiteral("North Field"));
        EXPECT_EQ(IncomingCount(field), 3);
        for (int i = 0; i < copies.size(); ++i) {
            TUnit* copy = Named(copies.at(i));
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(MapsOf(copy)->Count(), 1);
            EXPECT_EQ(field->GetIncomingMappingText(MapsOf(copy)->Item(0)), registers.at(i));
            const QStringList rows = MappingRows(copy);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(rows.first().contains(QStringLiteral("North Field|")) && !rows.first().contains(u"ERROR"))
                << rows.first().toStdString();
        }
    };
    expectLinked("after the copies");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectLinked("after a reopen");
}

// Copy Unit of a unit with two mappings into the gateway when the gateway
// has one free register left: the copy cannot be whole, so there is none;
// the message says why, the copied unit's mappings keep their registers,
// the gateway keeps only their links and the Mapping table only their
// rows, also after a reopen.
TEST_F(DeletedUnitReferences, ACopyThatCannotLinkEveryMappingLeavesNoCopy)
{
    ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
    TUnit* well = Named(QStringLiteral("Well Pump"));
    ASSERT_TRUE(well && Gateway());
    ASSERT_NO_FATAL_FAILURE(NewIOMapping(well, QStringLiteral("Digital Input 1"), Gateway(), QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(NewIOMapping(well, QStringLiteral("Digital Input 2"), Gateway(), QStringLiteral("11")));
    ASSERT_EQ(MapsOf(well)->Count(), 2);
    // Every register of the image but 12 is taken.
    TMaps240c* image = TMaps240c::Of(Gateway());
    for (int n = 0; n < TMaps240c::LocationCount; ++n)
        if (n != 12 && image->IsLocationFree(n))
            image->UseImageLocation(QString::number(n), false);
    const auto stored = [this] {
        QStringList rows;
        TMappingsDB* table = MappingsDB();
        for (int row = 0; table && row < table->GetLiveCount(); ++row)
            if (TMappingsRecord record; table->ReadRecord(row, record))
                rows.append(record.ID + u' ' + record.FRMADDR + u' ' + record.TOIO);
        rows.sort();
        return rows;
    };
    const QStringList rowsBefore = stored();
    ASSERT_EQ(rowsBefore.size(), 2);
    const auto registersOfWell = [this] {
        QStringList registers;
        const TMaps* maps = MapsOf(Named(QStringLiteral("Well Pump")));
        for (int i = 0; i < maps->Count(); ++i)
            registers.append(Gateway()->GetIncomingMappingText(maps->Item(i)));
        return registers;
    };
    ASSERT_EQ(registersOfWell(), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));

    const int count = Units().GetCount();
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(well)));
    TestPrompt().Clear();
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 40;
    TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
    // No register is chosen at the gateway: its first free one is taken.
    TScopedInstall<IRegisterSelectionDialog*> noChoice(RegisterSelectionDialogSeam(), nullptr);
    Window->Tree->Context_Copy->trigger();
    EXPECT_TRUE(TestPrompt().Texts().contains(EOutOfImageLcns().Message()))
        << TestPrompt().Texts().join(u'\n').toStdString();
    const auto expectNoCopy = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Units().GetCount(), count);
        EXPECT_EQ(NodeAt(QStringLiteral("Units")) ? NodeAt(QStringLiteral("Units"))->GetCount() : -1, count - 1);
        EXPECT_EQ(registersOfWell(), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
        EXPECT_EQ(TMaps240c::Of(Gateway())->AllMappings().size(), 2);
        EXPECT_EQ(stored(), rowsBefore);
    };
    expectNoCopy("after the copy");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    expectNoCopy("after a reopen");
}

} // namespace
} // namespace tarvix::test
