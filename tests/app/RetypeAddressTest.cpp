// Change Unit Type and the unit's identity, through the running main window
// on a copy of the stored "linking" project: the address block a new type
// of two addresses needs, a mapping of the unit to its own output that the
// new type lacks, an address picked by hand for the new unit; a repeater
// chosen in the mapping dialog among units of one name; and the names the
// unit page refuses. Each as stored, after the project is opened again.
#include "RetypeWindowSupport.h"

#include "app/legacy/MappingConfigForm.h"
#include "app/legacy/MappingDialogControls.h"
#include "app/pages/NodeKinds.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/mappings/Maps.h"
#include "n8model/mappings/V1Mappings.h"
#include "views/frames/FormBubbleHint.h"
#include "views/n8/mappings/MappingsFrame.h"

#include <QLabel>

namespace tarvix::test {
namespace {

class RetypeAddress : public TRetypeWindowTest
{
protected:
    void SetUp() override
    {
        TRetypeWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
    }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    // The names of the units holding the address, sorted.
    QStringList Holders(int address) const
    {
        QStringList names;
        for (const TUnit* unit : Units().ListUnitsContainingAddress(address))
            names.append(unit->GetUnitName());
        names.sort();
        return names;
    }
    bool SelectUnit(const QString& name) { return Tree().SelectNode(Tree().FindNodeOfUnit(Named(name))); }
    // The unit's mappings: "source > destination unit name:I/O via repeaters".
    QStringList MappingsOf(const QString& name) const
    {
        QStringList rows;
        const TMaps* maps = ::MapsOf(Named(name));
        for (int i = 0; maps && i < maps->Count(); ++i) {
            const TMap* mapping = maps->Item(i);
            const TUnit* destination = Units().FindByID(mapping->GetDestinationUnitRef());
            rows.append(mapping->GetSourceIOName() + QStringLiteral(" > ") +
                        (destination ? destination->GetUnitName() : mapping->GetDestinationUnitRef()) + u':' +
                        mapping->GetDestinationIOName());
        }
        return rows;
    }
};

// A type of two addresses takes the whole block from the old unit's
// address, as the address picker gives it: a block another unit holds part
// of, or one that starts on an odd address, is refused and nothing changes;
// a free block is taken, also after a reopen.
TEST_F(RetypeAddress, ATypeOfTwoAddressesTakesTheWholeBlockOrNothing)
{
    for (int address : {60, 61, 63, 70})
        ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-3"), address));
    struct TCase
    {
        QString Unit;
        QString Refusal; // empty: taken
    };
    const std::vector<TCase> cases = {
        {QStringLiteral("240-3#60"), QStringLiteral("address 61 is used by 240-3#61")},
        {QStringLiteral("240-3#63"), QStringLiteral("The unit address must start on an even address")},
        {QStringLiteral("240-3#70"), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit.toStdString());
        ASSERT_TRUE(SelectUnit(c.Unit));
        TestPrompt().Clear();
        ChangeSelectedType(QStringLiteral("240-4"));
        const QString texts = TestPrompt().Texts().join(u'\n');
        EXPECT_EQ(Named(c.Unit)->GetStoredTypeName(),
                  c.Refusal.isEmpty() ? QStringLiteral("240-4") : QStringLiteral("240-3"));
        if (!c.Refusal.isEmpty()) {
            EXPECT_TRUE(texts.contains(c.Refusal)) << texts.toStdString();
        }
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Holders(60), QStringList{QStringLiteral("240-3#60")});
    EXPECT_EQ(Holders(61), QStringList{QStringLiteral("240-3#61")});
    EXPECT_EQ(Holders(63), QStringList{QStringLiteral("240-3#63")});
    EXPECT_EQ(Holders(64), QStringList());
    EXPECT_EQ(Holders(70), QStringList{QStringLiteral("240-3#70")});
    EXPECT_EQ(Holders(71), QStringList{QStringLiteral("240-3#70")});
    EXPECT_EQ(Named(QStringLiteral("240-3#70"))->GetStoredTypeName(), QStringLiteral("240-4"));
    EXPECT_EQ(Named(QStringLiteral("240-3#60"))->GetStoredTypeName(), QStringLiteral("240-3"));
}

// A mapping of the unit's own input to its own output that the new type
// lacks is named in the question like any other: No keeps everything, Yes
// deletes it.
TEST_F(RetypeAddress, AMappingToTheUnitsOwnOutputThatTheNewTypeLacksIsNamedFirst)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 62));
    TUnit* unit = Named(QStringLiteral("240-1#62"));
    ASSERT_NE(unit, nullptr);
    ::MapsOf(unit)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, unit->GetUnitID(),
                                         QStringLiteral("DOT1"), false, false);
    const QStringList own = {QStringLiteral("DIN1 > 240-1#62:DOT1")};
    ASSERT_EQ(MappingsOf(QStringLiteral("240-1#62")), own);

    ASSERT_TRUE(SelectUnit(QStringLiteral("240-1#62")));
    TestPrompt().Clear();
    ChangeSelectedType(QStringLiteral("240-2"), {mrNo});
    const QStringList asked = TestPrompt().Texts();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Changing the Unit Type of '240-1#62' to 240-2")))
        << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.last().contains(QStringLiteral("240-1#62: "))) << asked.last().toStdString();
    EXPECT_EQ(Named(QStringLiteral("240-1#62"))->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(MappingsOf(QStringLiteral("240-1#62")), own);

    ASSERT_TRUE(SelectUnit(QStringLiteral("240-1#62")));
    ChangeSelectedType(QStringLiteral("240-2"), {mrYes});
    EXPECT_EQ(Named(QStringLiteral("240-1#62"))->GetStoredTypeName(), QStringLiteral("240-2"));
    EXPECT_EQ(MappingsOf(QStringLiteral("240-1#62")), QStringList());
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Named(QStringLiteral("240-1#62"))->GetStoredTypeName(), QStringLiteral("240-2"));
    EXPECT_EQ(MappingsOf(QStringLiteral("240-1#62")), QStringList());
}

// The address picked by hand in the new unit's address question is the
// address the unit ends at.
TEST_F(RetypeAddress, AnAddressPickedForTheNewUnitIsWhereItEnds)
{
    ASSERT_TRUE(SelectUnit(QStringLiteral("Tank Valves")));
    ASSERT_EQ(Named(QStringLiteral("Tank Valves"))->GetLowestAddress(), 20);
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 64;
    TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-1")));
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    TUnit* tank = Named(QStringLiteral("Tank Valves"));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(tank->GetLowestAddress(), 64);
    EXPECT_EQ(ShownUnitName(), QStringLiteral("Tank Valves"));
    ASSERT_NO_FATAL_FAILURE(Reopen());
    tank = Named(QStringLiteral("Tank Valves"));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(tank->GetLowestAddress(), 64);
    EXPECT_EQ(Holders(20), QStringList());
}

// A legacy unit that maps into an N8 unit changes to another legacy type:
// the N8's incoming mapping names the new unit at once (no unknown mapping
// on its page), and after a reopen.
TEST_F(RetypeAddress, AnN8sIncomingMappingFollowsTheRetypedSender)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 66));
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 62));
    auto* n8 = dynamic_cast<TUnitN8*>(Named(QStringLiteral("N8#66")));
    TUnit* sender = Named(QStringLiteral("240-1#62"));
    ASSERT_TRUE(n8 && sender);
    // "New IO mapping" of the sender's Digital Input 1 into the N8's first
    // output register.
    ASSERT_TRUE(Tree().SelectNode(Tree().FindUnitChildNode(sender, NodeKinds::Mappings)));
    auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    {
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            TLegacyRowsList& inputs = *form.OrigIO_ListView;
            for (int row = 0; row < inputs.Count(); ++row)
                if (inputs.Caption(row) == QStringLiteral("Digital Input 1"))
                    inputs.AddToSelection(row);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(n8));
            form.DestIO_Edit->setText(n8->GetOutputName());
            form.OK_BitBtn->click();
        });
        page->NewIOMapping_BitBtn->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    TMappingsV1Incoming* incoming = n8->GetMappings()->GetLegacyIncoming();
    ASSERT_EQ(incoming->GetCount(), 1) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_TRUE(incoming->Incoming(0)->IsLinkedToSource());

    const auto unknownOnPage = [&]() -> int {
        TTreeNode* unit = Tree().FindNodeOfUnit(Named(QStringLiteral("N8#66")));
        TTreeNode* mappings = nullptr;
        for (int index = 0; unit && index < unit->GetCount(); ++index)
            if (unit->GetChild(index)->GetText() == QStringLiteral("Mappings"))
                mappings = unit->GetChild(index);
        if (!mappings || !Tree().SelectNode(mappings))
            return -1;
        QCoreApplication::processEvents();
        for (auto* edit : Window->findChildren<TFrame_ViewMappingsEdit*>())
            if (edit->isVisible() && edit->Frame_InputMappings)
                return edit->Frame_InputMappings->DataRowCount();
        return -2;
    };
    // The N8's page shown before the change, as a user has it.
    ASSERT_EQ(unknownOnPage(), 0);
    ASSERT_TRUE(SelectUnit(QStringLiteral("240-1#62")));
    ChangeSelectedType(QStringLiteral("240-2"), {mrYes});
    sender = Named(QStringLiteral("240-1#62"));
    ASSERT_EQ(sender->GetStoredTypeName(), QStringLiteral("240-2")) << TestPrompt().Texts().join(u'\n').toStdString();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        n8 = dynamic_cast<TUnitN8*>(Named(QStringLiteral("N8#66")));
        ASSERT_NE(n8, nullptr);
        incoming = n8->GetMappings()->GetLegacyIncoming();
        ASSERT_EQ(incoming->GetCount(), 1);
        EXPECT_EQ(incoming->Incoming(0)->FindSourceUnit(), Named(QStringLiteral("240-1#62")));
        EXPECT_TRUE(incoming->Incoming(0)->IsLinkedToSource());
        EXPECT_EQ(unknownOnPage(), 0);
    };
    check("retyped");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    check("reopened");
}

// A repeater is the unit whose entry was chosen, also when another unit
// bears its name (as a project written before names were checked may hold).
TEST_F(RetypeAddress, ARepeaterChosenInTheMappingDialogIsTheUnitOfItsEntry)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 62));
    TUnit* namesake = Named(QStringLiteral("240-1#62"));
    ASSERT_NE(namesake, nullptr);
    namesake->SetUnitName(QStringLiteral("Tank Valves"));
    namesake->SaveUnitRow();
    TUnit* tank = nullptr;
    for (TUnit* unit : Units().Units())
        if (unit != namesake && unit->GetUnitName() == QStringLiteral("Tank Valves"))
            tank = unit;
    ASSERT_NE(tank, nullptr);
    TUnit* pump = Named(QStringLiteral("Pump House"));
    TUnit* well = Named(QStringLiteral("Well Pump"));

    // Each "Tank Valves" entry of repeater 1 in turn: the second of the two
    // names the unit the first does not.
    for (int which : {1, 0}) {
        SCOPED_TRACE(which);
        ASSERT_TRUE(Tree().SelectNode(Tree().FindUnitChildNode(pump, NodeKinds::Mappings)));
        auto* page = qobject_cast<TMappingsPage*>(Window->Pages->CurrentPage());
        ASSERT_NE(page, nullptr);
        const int before = ::MapsOf(pump)->Count();
        const TUnitBase* chosen = nullptr;
        TScriptedModal modal;
        modal.Expect<TMappingConfig_Form>([&](TMappingConfig_Form& form) {
            TLegacyRowsList& inputs = *form.OrigIO_ListView;
            const QString number = QString::number(2 - which);
            for (int row = 0; row < inputs.Count(); ++row)
                if (inputs.Caption(row) == QStringLiteral("Digital Input ") + number)
                    inputs.AddToSelection(row);
            form.DestUnit_ListView->SelectRow(form.DestUnit_ListView->RowOfUnit(well));
            TLegacyRowsList& outputs = *form.DestIO_ListView;
            for (int row = 0; row < outputs.Count(); ++row)
                if (outputs.Caption(row) == QStringLiteral("Digital Output ") + number)
                    outputs.SelectOnly(row);
            TRepeaterComboBox& box = *form.SandF_ComboBox[0];
            QList<int> entries;
            for (int index = 0; index < box.count(); ++index)
                if (box.itemText(index) == QStringLiteral("Tank Valves"))
                    entries.append(index);
            ASSERT_EQ(entries.size(), 2);
            box.setCurrentIndex(entries.at(which));
            chosen = static_cast<TUnitBase*>(box.itemData(entries.at(which)).value<void*>());
            form.OK_BitBtn->click();
        });
        page->NewIOMapping_BitBtn->click();
        ASSERT_TRUE(modal.ScriptUsedUp()) << TestPrompt().Texts().join(u'\n').toStdString();
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(::MapsOf(pump)->Count(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(::MapsOf(pump)->Item(before)->GetRepeater(1), chosen->GetUnitID());
    }
    const QString namesakeID = namesake->GetUnitID();
    const QString tankID = tank->GetUnitID();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    pump = Named(QStringLiteral("Pump House"));
    QStringList repeaters;
    for (int i = 0; i < ::MapsOf(pump)->Count(); ++i)
        repeaters.append(::MapsOf(pump)->Item(i)->GetRepeater(1));
    EXPECT_TRUE(repeaters.contains(namesakeID)) << repeaters.join(u',').toStdString();
    EXPECT_TRUE(repeaters.contains(tankID)) << repeaters.join(u',').toStdString();
}

// The unit page's name edit refuses an empty name and another unit's name
// with the reason beside the edit; the unit keeps its name, which the edit
// shows again once it is left.
TEST_F(RetypeAddress, TheUnitPageRefusesAnEmptyNameAndAnotherUnitsName)
{
    ASSERT_TRUE(SelectUnit(QStringLiteral("Pump House")));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    QLineEdit* edit = page->UnitName_Edit;
    struct TCase
    {
        QString Typed;
        QString Reason;
    };
    for (const TCase& c :
         {TCase{QString(), QStringLiteral("Unit name is too short")},
          TCase{QStringLiteral("   "), QStringLiteral("Unit name is too short")},
          TCase{QStringLiteral("Well Pump"), QStringLiteral("There is already a unit with this name!")}}) {
        SCOPED_TRACE(c.Typed.toStdString());
        // The text as a paste puts it in, over the whole name.
        edit->setFocus();
        edit->selectAll();
        if (c.Typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            edit->insert(c.Typed);
        EXPECT_NE(Named(QStringLiteral("Pump House")), nullptr);
        ASSERT_NE(BubbleHint(), nullptr);
        EXPECT_TRUE(BubbleHint()->Label_Hint->text().startsWith(c.Reason))
            << BubbleHint()->Label_Hint->text().toStdString();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QStringLiteral("Pump House"));
        EXPECT_EQ(page->Unit_Label->text(), QStringLiteral("Pump House"));
    }
    // A name of its own is taken.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Pump House North"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_NE(Named(QStringLiteral("Pump House North")), nullptr);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_NE(Named(QStringLiteral("Pump House North")), nullptr);
    EXPECT_EQ(Units().FindByName(QString()), nullptr);
    QStringList names;
    for (const TUnit* unit : Units().Units())
        names.append(unit->GetUnitName());
    EXPECT_EQ(names.count(QStringLiteral("Well Pump")), 1);
}

} // namespace
} // namespace tarvix::test
