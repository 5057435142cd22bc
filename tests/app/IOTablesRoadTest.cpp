// The legacy I/O tables of the project folder as the main window's unit
// commands leave them: the stored legacy project opened with "&Open
// Project", a 260S expansion module added under the "Well Pump" host's
// "Serial Units", copied and deleted from the tree's menu, a radio unit's
// type changed; the tables read after each command and after the project is
// opened again, and the pages as a reopen shows them.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/DebouncePage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsSerial.h"
#include "legacy/LegacyTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tables/RowListModel.h"

#include <QItemSelectionModel>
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

class IOTablesRoad : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        TestPrompt().Clear();
    }
    // Opened again, with only what the program says on the way.
    void Reopen()
    {
        TestPrompt().Clear();
        ASSERT_NO_FATAL_FAILURE(TProjectCopyTest::Reopen());
    }
    std::string Messages() const { return TestPrompt().Texts().join(u'\n').toStdString(); }
    // What the program said of rows it could not find.
    QStringList MissingRowMessages() const
    {
        QStringList texts = TestPrompt().Texts();
        texts.removeIf([](const QString& text) { return !text.contains(QLatin1String("ocate")); });
        return texts;
    }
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
    // The captions from the project node down to the unit's node.
    QString PathOf(TUnit* unit) const
    {
        QStringList path;
        for (const TTreeNode* node = Window->Tree->FindNodeOfUnit(unit); node && node->GetParent();
             node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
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

// Each kind of legacy unit copied with Copy Unit (after a setting of it was
// changed): the copy holds the original's rows, one for each point, and
// Delete Unit on the copy takes every row of it.
TEST_F(IOTablesRoad, ACopyOfEachKindOfUnitHoldsTheOriginalsRowsAndGoesWithThem)
{
    struct TCase
    {
        const char* Model; // a new unit of the model at the address (a serial
                           // one under "Well Pump"); none: the unit named
        const char* Name;
        int Address;
        int CopyAddress;
    };
    const TCase cases[] = {
        {nullptr, "Pump House", 0, 40},       // 240-2
        {nullptr, "Flow Meter", 0, 101},      // 240-1, serial
        {"360-K", nullptr, 30, 44},           // set points with off halves
        {"730-K", nullptr, 32, 46},           // two addresses
        {"240-3", nullptr, 34, 49},           // pulsed outputs of a driver unit
        {"720R-MR", nullptr, 36, 51},         // outputs of a register-programmed unit
        {"260S-12 (AIN)", nullptr, 104, 110}, // set points of a module
        {"260S-13 (AOT)", nullptr, 113, 116}, // analogue outputs
        {"260S-14 (IAO)", nullptr, 119, 122},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Model ? c.Model : c.Name);
        TUnit* unit = nullptr;
        const QString model = QString::fromLatin1(c.Model);
        if (!c.Model) {
            unit = Named(QString::fromLatin1(c.Name));
        } else if (model.startsWith(QLatin1String("260S"))) {
            unit = AddSerialUnit(QStringLiteral("Well Pump"), model, c.Address);
        } else {
            const int before = Units().GetCount();
            NewUnitAt(model, c.Address);
            unit = Units().GetCount() == before + 1 ? Units().UnitItem(before) : nullptr;
        }
        ASSERT_NE(unit, nullptr) << Messages();
        const QString id = unit->GetUnitID();
        // A setting of its own: the first update time.
        for (int i = 0; i < InputOutputsOf(unit)->Count(); ++i)
            if (auto* point = dynamic_cast<TInputOutput*>(InputOutputsOf(unit)->Item(i));
                point && point->GetUpdateTime() && !point->GetUpdateTime()->IsNotApplicable()) {
                point->GetUpdateTime()->SetUpdateTime(QStringLiteral("00:00:07:00"));
                break;
            }
        const std::string rows = RowsOf(id);
        TUnit* copy = CopyUnit(PathOf(unit), c.CopyAddress);
        ASSERT_NE(copy, nullptr) << Messages();
        const QString copyID = copy->GetUnitID();
        EXPECT_EQ(RowsOf(copyID), rows);
        DeleteUnit(PathOf(copy), {mrYes});
        ASSERT_EQ(WithID(copyID), nullptr) << Messages();
        EXPECT_EQ(RowsOf(copyID), "");
        EXPECT_EQ(RowsOf(id), rows);
    }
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

// ---- A module's debounce -----------------------------------------------------------------------------------

// A debounce of 20 s is more than the module holds, and its nearest step,
// 10.016 s, is more than the units table keeps: the debounce page shows and
// stores the nearest step the table keeps whole, 9.984 s, and the page and
// the Unit Summary show it again after the project is opened again.
TEST_F(IOTablesRoad, AModulesDebounceIsStoredAsAStepTheTableKeeps)
{
    TUnit* module = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-12 (AIN)"), 104);
    ASSERT_NE(module, nullptr) << Messages();
    const QString id = module->GetUnitID();
    const QString path = QStringLiteral("Units/Well Pump/Serial Units/") + module->GetUnitName();
    const auto page = [this, &path] {
        return Select(path + QStringLiteral("/Debounce")) ? Window->Pages->PageAs<TDebouncePage>(NodeKinds::Debounce)
                                                          : nullptr;
    };
    TDebouncePage* debounce = page();
    ASSERT_NE(debounce, nullptr);
    for (QLineEdit* edit : {debounce->DebounceDigital_Edit, debounce->DebounceAnalogue_Edit}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("20"));
    }
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk).Answer(mrOk);
    debounce->DinDebOK_SpeedButton->click();
    debounce->DebAinOK_SpeedButton->click();
    const QString rescaled = QStringLiteral(" debounce has been rescaled/adjusted (Max = 9.984 Min = 0.096)");
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("The digital") + rescaled, QStringLiteral("The analogue") + rescaled}));
    EXPECT_EQ(debounce->DebounceDigital_Edit->text(), QStringLiteral("9.984"));
    EXPECT_EQ(debounce->DebounceAnalogue_Edit->text(), QStringLiteral("9.984"));
    // Units.DBF keeps the texts whole.
    TUnitsDB& units = *UnitsDB();
    ASSERT_TRUE(units.LocateByID(id, false));
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fDINDEB), QStringLiteral("9.984"));
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fAINDEB), QStringLiteral("9.984"));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    debounce = page();
    ASSERT_NE(debounce, nullptr);
    EXPECT_EQ(debounce->DebounceDigital_Edit->text(), QStringLiteral("9.984"));
    EXPECT_EQ(debounce->DebounceAnalogue_Edit->text(), QStringLiteral("9.984"));
    ASSERT_TRUE(Select(path));
    auto* unitPage = Window->Pages->PageAs<TUnitPage>(NodeKinds::Unit);
    ASSERT_NE(unitPage, nullptr);
    const QStringList printed = Printed([&] { unitPage->UnitSummary_BitBtn->click(); });
    DeletePreviewWindows();
    QStringList details;
    for (const QString& text : printed)
        if (text.startsWith(QStringLiteral("DetailName_AlField=")) ||
            text.startsWith(QStringLiteral("DetailValue_AlField=")))
            details.append(text.section(u'=', 1));
    EXPECT_TRUE(details.join(u'|').contains(QStringLiteral("Digital Debounce|9.984|Analogue Debounce|9.984")))
        << details.join(u'|').toStdString();
}

// ---- What the pages show -----------------------------------------------------------------------------------

// Values edited on a module's pages show as a reopen shows them: a rate
// scale and set points the tables' five characters cannot keep whole are
// stored and shown as the nearest values they keep, and the update time of
// one word of a pulse count, which the two words read from one row, shows
// on both.
TEST_F(IOTablesRoad, ValuesEditedOnAModulesPagesShowAsAReopenShowsThem)
{
    TUnit* counter = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-11 (DIO)"), 104);
    TUnit* tank = AddSerialUnit(QStringLiteral("Well Pump"), QStringLiteral("260S-12 (AIN)"), 110);
    ASSERT_TRUE(counter && tank) << Messages();
    const QString counterID = counter->GetUnitID();
    const QString tankID = tank->GetUnitID();
    // Each edit through the page's own dialog on the row of the caption.
    const auto selectRow = [](TRowListView& list, const QString& caption) {
        TRowListModel& model = *list.Model();
        list.clearSelection();
        for (int row = 0; row < model.Count(); ++row)
            if (model.Caption(row) == caption) {
                list.selectionModel()->select(model.index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
                return true;
            }
        return false;
    };
    const auto page = [this](const QString& id, int kind) {
        TTreeNode* node = Window->Tree->FindUnitChildNode(WithID(id), kind);
        return node && Window->Tree->SelectNode(node) ? Window->Pages->MadePageOfKind(kind) : nullptr;
    };
    // The texts of each row of a page's list.
    const auto shown = [](TRowListView& list) {
        QStringList texts;
        const TRowListModel& model = *list.Model();
        for (int row = 0; row < model.Count(); ++row) {
            QStringList row_texts = {model.Caption(row)};
            for (int column = 1; column < model.columnCount(); ++column)
                row_texts.append(model.SubItem(row, column - 1));
            while (row_texts.last().isEmpty())
                row_texts.removeLast();
            texts.append(row_texts.join(u'|'));
        }
        return texts;
    };
    const auto rates = [&] {
        auto* pulses = qobject_cast<TPulsedInputsPage*>(page(counterID, NodeKinds::PulsedInputs));
        return pulses ? shown(*pulses->PulsedInputsRate_ListView) : QStringList{QStringLiteral("(no page)")};
    };
    const auto setpoints = [&] {
        auto* points = qobject_cast<TSetpointsPage*>(page(tankID, NodeKinds::SetPoints));
        return points ? shown(*points->Setpoints_ListView) : QStringList{QStringLiteral("(no page)")};
    };
    const auto times = [&] {
        auto* updates = qobject_cast<TUpdateTimesPage*>(page(counterID, NodeKinds::UpdateTimes));
        return updates ? shown(*updates->UpdateTimes_ListView) : QStringList{QStringLiteral("(no page)")};
    };

    // As added, the module's set points show in the form they keep after
    // a reopen.
    const QStringList added = setpoints();
    EXPECT_EQ(added.value(0), QStringLiteral("Setpoint 1|30.00 %|70.00 %"));

    auto* pulses = qobject_cast<TPulsedInputsPage*>(page(counterID, NodeKinds::PulsedInputs));
    ASSERT_TRUE(pulses && selectRow(*pulses->PulsedInputsRate_ListView, QStringLiteral("Pulse Rate2")));
    {
        TScriptedModal modal;
        modal.Expect<TThePulsedInputRate_Form>([](TThePulsedInputRate_Form& form) {
            form.Rate_Edit->setText(QStringLiteral("123.45"));
            form.OK_BitBtn->click();
        });
        pulses->EditPulsedRated_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    auto* points = qobject_cast<TSetpointsPage*>(page(tankID, NodeKinds::SetPoints));
    ASSERT_TRUE(points && selectRow(*points->Setpoints_ListView, QStringLiteral("Setpoint 3")));
    {
        TScriptedModal modal;
        modal.Expect<TTheSetPointConfig_Form>([](TTheSetPointConfig_Form& form) {
            form.High_Edit->setText(QStringLiteral("80"));
            form.Low_Edit->setText(QStringLiteral("33.333"));
            form.OK_BitBtn->click();
        });
        points->EditSetpoint_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    auto* updates = qobject_cast<TUpdateTimesPage*>(page(counterID, NodeKinds::UpdateTimes));
    ASSERT_TRUE(updates && selectRow(*updates->UpdateTimes_ListView, QStringLiteral("Pulse Count High3")));
    {
        TScriptedModal modal;
        modal.Expect<TTheUpdatetimesForm>([](TTheUpdatetimesForm& form) {
            form.Days_Edit->setText(QStringLiteral("00"));
            form.Hours_Edit->setText(QStringLiteral("00"));
            form.Mins_Edit->setText(QStringLiteral("05"));
            form.Secs_Edit->setText(QStringLiteral("00"));
            form.OK_BitBtn->click();
        });
        updates->EditUpdateTime_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }

    // The rows edited, and that of the other word of the count.
    const auto edited = [&] {
        QStringList rows = rates() + setpoints() + times();
        rows.removeIf([](const QString& row) {
            const QString caption = row.section(u'|', 0, 0);
            return row.startsWith(QLatin1String("Pulse Rate2|00:")) ||
                   !QStringList{"Pulse Rate2", "Setpoint 3", "Pulse Count3", "Pulse Count High3"}.contains(caption);
        });
        return rows.join(u'\n').toStdString();
    };
    const std::string applied = edited();
    EXPECT_EQ(applied, "Pulse Rate2|123.50\nSetpoint 3|33.33 %|80.00 %\nPulse Count High3|00:00:05:00\n"
                       "Pulse Count3|00:00:05:00");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(edited(), applied);
    const QStringList reopened = setpoints();
    EXPECT_EQ(reopened.value(0), added.value(0));
    EXPECT_EQ(reopened.mid(3), added.mid(3));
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
