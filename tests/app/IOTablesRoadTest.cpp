// The legacy I/O tables of the project folder as the main window's unit
// commands leave them: the stored legacy project opened with "&Open
// Project", a 260S expansion module added under the "Well Pump" host's
// "Serial Units", copied and deleted from the tree's menu, a radio unit's
// type changed; the tables read after each command and after the project is
// opened again, and the pages as a reopen shows them.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitsSerial.h"
#include "legacy/LegacyTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace tarvix::test {
namespace {

// The live rows of a unit in each legacy I/O table, counted by table.
std::map<QString, int> RowCountsOf(const QString& unitID)
{
    std::map<QString, int> counts;
    for (const QString& row : AllLegacyIORowsOf(unitID))
        ++counts[row.section(u':', 0, 0)];
    return counts;
}

// Those rows as one text, a line each (as the failures show them).
std::string RowsOf(const QString& unitID)
{
    return AllLegacyIORowsOf(unitID).join(u'\n').toStdString();
}

class IOTablesRoad : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy"), &Folder));
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        if (Window && ProgramValues().ProjectOpen)
            Window->Projects->CloseProject();
        TProgramServicesTest::TearDown();
    }
    void Reopen()
    {
        Window->Projects->CloseProject();
        ASSERT_FALSE(ProgramValues().ProjectOpen);
        TestPrompt().Clear();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << Messages();
    }
    std::string Messages() const { return TestPrompt().Texts().join(u'\n').toStdString(); }
    // What the program said of rows it could not find.
    QStringList MissingRowMessages() const
    {
        QStringList texts = TestPrompt().Texts();
        texts.removeIf([](const QString& text) { return !text.contains(QLatin1String("ocate")); });
        return texts;
    }
    TUnits& Units() const { return *Window->Session->Units(); }
    TUnit* Named(const QString& name) const { return dynamic_cast<TUnit*>(Units().FindByName(name)); }
    TUnit* WithID(const QString& id) const { return Units().FindByID(id); }
    bool Select(const QString& path)
    {
        TTreeNode* node = NodeAt(path);
        return node && Window->Tree->SelectNode(node) && Window->Tree->Selected() == node;
    }
    // "Add a New Serial Unit" of the host's "Serial Units" node: the type
    // chosen in the unit type dialog, the address picked by hand.
    TUnit* AddSerialUnit(const QString& host, const QString& type, int address)
    {
        if (!Select(QStringLiteral("Units/") + host + QStringLiteral("/Serial Units")))
            return nullptr;
        auto* frame = Window->findChild<TFrame_UnitsSerial*>();
        if (!frame || !frame->AddSerialUnit_BitBtn->isEnabled())
            return nullptr;
        const int before = Units().GetCount();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes); // "Do you wish to manually select the address?"
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            form.OK_BitBtn->click();
        });
        frame->AddSerialUnit_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        return Units().GetCount() == before + 1 ? Units().UnitItem(before) : nullptr;
    }
    // "&Copy Unit" of the tree's menu on the unit's node; the copy's address
    // picked by hand.
    TUnit* CopyUnit(const QString& path, int address)
    {
        if (!Select(path))
            return nullptr;
        const int before = Units().GetCount();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        Window->Tree->Context_Copy->trigger();
        return Units().GetCount() == before + 1 ? Units().UnitItem(before) : nullptr;
    }
    // "&Delete Unit" of the tree's menu on the unit's node, each question
    // answered as given.
    void DeleteUnit(const QString& path, std::initializer_list<int> answers)
    {
        ASSERT_TRUE(Select(path)) << path.toStdString();
        for (int answer : answers)
            TestPrompt().Answer(answer);
        Window->Tree->Context_Delete->trigger();
    }
    // "Change Unit Type" of the tree's menu on the unit's node: the type
    // chosen in the unit type dialog, the new unit's address chosen by the
    // program.
    void ChangeType(const QString& path, const QString& type)
    {
        ASSERT_TRUE(Select(path)) << path.toStdString();
        Dialogs.PickAnswer = false;
        TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            if (form.ProtocolTypes_ComboBox->count() > 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->Tree->CopyTo_MenuItem->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    QString Folder;
};

// The unit's Pulsedou rows as "POTADDR|ENABLE", sorted.
QStringList PulsedOutputRowsOf(const QString& unitID)
{
    return LiveRowsOfUnit(*PulsedOutputsDB(), unitID, TPulsedOutputsDB::fUNIT);
}

// A module's eight pulsed outputs, each keyed by its number.
QStringList NumberedPulsedOutputRows()
{
    QStringList rows;
    for (int n = 1; n <= 8; ++n)
        rows.append(QString::number(n) + QStringLiteral("|true"));
    return rows;
}

template <class T> T* PointOf(TUnit* unit, const QString& name)
{
    TInputOutputs* list = unit ? InputOutputsOf(unit) : nullptr;
    return list ? dynamic_cast<T*>(list->FindByIOName(name)) : nullptr;
}

// ---- Copy Unit and Delete Unit of a 260S module ------------------------------------------------------

// A 260S-11 module whose settings were changed is copied: the copy's rows
// are the original's, one row for each point (a count's two words keep one
// pulse-input row and one update time); a mapping from the original to the
// copy, and Delete Unit on the copy takes every row of the copy with it,
// also after the project is opened again.
TEST_F(IOTablesRoad, ACopiedModuleHoldsTheOriginalsRowsAndTakesThemAllWhenDeleted)
{
    TUnit* module = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-11 (DIO)"), 104);
    ASSERT_NE(module, nullptr) << Messages();
    const QString moduleID = module->GetUnitID();
    const QString modulePath = QStringLiteral("Units/Well Pump/Serial Units/") + module->GetUnitName();
    // Settings of its own: a count's sensitivity and update time, a rate
    // scale, a pin's update time.
    auto* count = PointOf<TPulsedInputCount>(module, QStringLiteral("PINCOUNT2"));
    auto* rate = PointOf<TPulsedInputRate>(module, QStringLiteral("PINRATE3"));
    ASSERT_TRUE(count && rate);
    count->SetSensitivity(QStringLiteral("250"));
    count->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:05:00"));
    rate->SetRateScale(QStringLiteral("40"));
    auto* pin = dynamic_cast<TDigitalInputOutput*>(InputOutputsOf(module)->FindByIOName(QStringLiteral("DIOINPUT4")));
    ASSERT_NE(pin, nullptr);
    pin->GetInput()->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:20:00"));
    const std::string original = RowsOf(moduleID);
    const std::map<QString, int> counts = RowCountsOf(moduleID);
    EXPECT_EQ(counts.at(QStringLiteral("PulsedIn")), 4);
    EXPECT_EQ(counts.at(QStringLiteral("UpdateTi")), 50);
    EXPECT_EQ(PulsedOutputRowsOf(moduleID), NumberedPulsedOutputRows());
    // The two words of count 2 read one update time: both show what it holds.
    EXPECT_EQ(PointOf<TPulsedInputCount>(module, QStringLiteral("PINCOUNTHI2"))->GetUpdateTime()->GetUpdateTime(),
              QStringLiteral("00:00:05:00"));

    TUnit* copy = CopyUnit(modulePath, 101);
    ASSERT_NE(copy, nullptr) << Messages();
    const QString copyID = copy->GetUnitID();
    const QString copyPath = QStringLiteral("Units/Well Pump/Serial Units/") + copy->GetUnitName();
    EXPECT_EQ(RowsOf(copyID), original);
    EXPECT_EQ(RowCountsOf(copyID), counts);

    // The original maps an input to the copy's first output.
    ASSERT_TRUE(MapsOf(module)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIOINPUT1"), {}, {}, copyID,
                                                     QStringLiteral("DIOOUTPUT1"), false, false));

    // Yes to the deletion, OK to deleting the mappings to it, Yes to the
    // reprogramming.
    DeleteUnit(copyPath, {mrYes, mrOk, mrYes});
    ASSERT_EQ(WithID(copyID), nullptr) << Messages();
    EXPECT_EQ(RowsOf(copyID), "");
    EXPECT_EQ(RowsOf(moduleID), original);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(WithID(copyID), nullptr);
    EXPECT_EQ(RowsOf(copyID), "");
    EXPECT_EQ(RowsOf(moduleID), original);
}

// Each pulsed output of a module keeps a row of its own, keyed by its
// number: opened again, each output reads its own row, and Delete Unit on a
// module that was never copied takes all eight.
TEST_F(IOTablesRoad, EachPulsedOutputOfAModuleKeepsItsOwnRowFoundByItsNumber)
{
    TUnit* module = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-12 (AIN)"), 104);
    ASSERT_NE(module, nullptr) << Messages();
    const QString id = module->GetUnitID();
    const QString path = QStringLiteral("Units/Well Pump/Serial Units/") + module->GetUnitName();
    EXPECT_EQ(PulsedOutputRowsOf(id), NumberedPulsedOutputRows());
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(MissingRowMessages(), QStringList()) << Messages();
    EXPECT_EQ(PulsedOutputRowsOf(id), NumberedPulsedOutputRows());
    QSet<QString> rowIDs;
    for (int n = 1; n <= 8; ++n) {
        auto* output = PointOf<TPulsedOutput>(WithID(id), QStringLiteral("POT") + QString::number(n));
        ASSERT_NE(output, nullptr) << n;
        EXPECT_EQ(output->GetNumberText(), QString::number(n));
        rowIDs.insert(output->GetRowID());
    }
    EXPECT_EQ(rowIDs.size(), 8);

    DeleteUnit(path, {mrYes});
    ASSERT_EQ(WithID(id), nullptr) << Messages();
    EXPECT_EQ(RowsOf(id), "");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(RowsOf(id), "");
}

// A project that an older program wrote: its module's pulsed outputs keyed by
// the unit alone (an empty POTADDR), and a second row of each pulse count and
// of its update time, as an older Copy Unit left them. It opens without a
// message: each output takes one of the unit's unkeyed rows as its own and
// keys it by its number, each count reads one of its rows; a copy writes one
// row for each point, and Delete Unit takes every row of the unit.
TEST_F(IOTablesRoad, AnOlderProjectsUnkeyedAndDoubledRowsOpenAndGoWithTheirUnit)
{
    TUnit* module = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-11 (DIO)"), 104);
    ASSERT_NE(module, nullptr) << Messages();
    const QString id = module->GetUnitID();
    const QString path = QStringLiteral("Units/Well Pump/Serial Units/") + module->GetUnitName();
    PointOf<TPulsedInputCount>(module, QStringLiteral("PINCOUNT1"))->SetSensitivity(QStringLiteral("250"));
    const std::string rows = RowsOf(id);
    // The tables as the older program left them.
    TPulsedOutputsDB& outputs = *PulsedOutputsDB();
    for (int n = 1; n <= 8; ++n) {
        TPulsedOutputRow row;
        ASSERT_TRUE(outputs.FindByUnitAndNumber(id, QString::number(n), row));
        row.POTADDR.clear();
        outputs.WriteRow(row);
    }
    TPulsedInputsDB& counts = *PulsedInputsDB();
    TUpdateTimesDB& times = *UpdateTimesDB();
    for (int p = 1; p <= 4; ++p) {
        TPulsedInputRow count;
        ASSERT_TRUE(counts.FindByUnitAndNumber(id, QString::number(p), count));
        AppendRowCopy(&counts, count);
        TUpdateTimesRecord time;
        ASSERT_TRUE(times.FindRecord(id, QStringLiteral("PINCOUNT") + QString::number(p), time));
        time.ID = MakeUniqueID(99);
        times.AppendWithID(time.ID);
        times.WriteRecord(time);
    }
    EXPECT_EQ(RowCountsOf(id).at(QStringLiteral("PulsedIn")), 8);
    ASSERT_EQ(PulsedOutputRowsOf(id), QStringList(8, QStringLiteral("|true")));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(MissingRowMessages(), QStringList()) << Messages();
    module = WithID(id);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(PulsedOutputRowsOf(id), NumberedPulsedOutputRows());
    EXPECT_EQ(PointOf<TPulsedInputCount>(module, QStringLiteral("PINCOUNT1"))->GetSensitivity(), QStringLiteral("250"));
    EXPECT_EQ(PointOf<TPulsedInputCount>(module, QStringLiteral("PINCOUNTHI1"))->GetSensitivity(),
              QStringLiteral("250"));

    TUnit* copy = CopyUnit(path, 101);
    ASSERT_NE(copy, nullptr) << Messages();
    EXPECT_EQ(RowsOf(copy->GetUnitID()), rows);

    DeleteUnit(path, {mrYes});
    ASSERT_EQ(WithID(id), nullptr) << Messages();
    EXPECT_EQ(RowsOf(id), "");
    EXPECT_EQ(RowsOf(copy->GetUnitID()), rows);
}

// ---- Change Unit Type ------------------------------------------------------------------------------------

// A 240-2 changed to a 360-K, and that to a 360-K again: the new unit has
// one Setpoint row for each set point, as Add Unit makes them (the off half
// of a set point writes none), holding the old unit's values, also after
// the project is opened again; its pulse rate shows the rate scale it took.
TEST_F(IOTablesRoad, ChangingTheTypeWritesOneSetpointRowForEachSetPoint)
{
    TUnit* pump = Named(QStringLiteral("Pump House"));
    ASSERT_NE(pump, nullptr);
    TInputOutputs* io = InputOutputsOf(pump);
    io->FindSetpointByNumber(1)->SetHighSetpoint(QStringLiteral("80"));
    io->FindSetpointByNumber(2)->SetLowSetpoint(QStringLiteral("12.5"));
    PointOf<TPulsedInputRate>(pump, QStringLiteral("PINRATE1"))->SetRateScale(QStringLiteral("40"));
    const QStringList expected = {QStringLiteral("1|80|30"), QStringLiteral("2|70|12.5")};
    QString id = pump->GetUnitID();
    for (int change = 1; change <= 2; ++change) {
        SCOPED_TRACE(change);
        ChangeType(QStringLiteral("Units/Pump House"), QStringLiteral("360-K"));
        TUnit* retyped = Named(QStringLiteral("Pump House"));
        ASSERT_TRUE(retyped && retyped->GetUnitID() != id) << Messages();
        EXPECT_EQ(retyped->GetStoredTypeName(), QStringLiteral("360-K"));
        id = retyped->GetUnitID();
        EXPECT_EQ(LiveRowsOfUnit(*SetpointsDB(), id, TSetpointsDB::fUNIT), expected);
        EXPECT_EQ(PointOf<TPulsedInputRate>(retyped, QStringLiteral("PINRATE1"))->GetRateScale(),
                  QStringLiteral("40.00"));
    }
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(LiveRowsOfUnit(*SetpointsDB(), id, TSetpointsDB::fUNIT), expected);
    TInputOutputs* retyped = InputOutputsOf(Named(QStringLiteral("Pump House")));
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(retyped->FindSetpointByNumber(1)->GetHighSetpoint(), QStringLiteral("80.00"));
    EXPECT_EQ(retyped->FindSetpointByNumber(2)->GetLowSetpoint(), QStringLiteral("12.50"));
    EXPECT_EQ(
        PointOf<TPulsedInputRate>(Named(QStringLiteral("Pump House")), QStringLiteral("PINRATE1"))->GetRateScale(),
        QStringLiteral("40.00"));
}

} // namespace
} // namespace tarvix::test
