// Rows of the legacy I/O tables: finding by unit and I/O key, writing by ID,
// the rate-scale write and the copy of an older PulsedIn table.
#include "legacy/LegacyIOTables.h"
#include "project/folder/DatabaseModuleObject.h"

#include "common/TestSupport.h"
#include "foundation/QtPrinters.h"
#include "foundation/text/TextConversions.h"
#include "project/TableTestSupport.h"

#include <gtest/gtest.h>

namespace {

using tarvix::test::ReadFileBytes;

class LegacyIOTablesTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return FFolder.Path(name); }

    // Declared before FModule so that it is destroyed after it: the module's tables are gone
    // before the folder holding their files.
    tarvix::test::TTableFolder FFolder;
    TDataBaseModule FModule;
};

// Each wrapper's columns are held against the field list the module has for that table. A column
// added or changed on one side alone fails here, before it can shift what a row read or write
// touches.
TEST_F(LegacyIOTablesTest, EveryWrapperIsATableOfItsColumns)
{
    using tarvix::test::ExpectColumnsCoverTheTable;
    ExpectColumnsCoverTheTable(TSensitivitysDB::Columns(), TDataBaseModule::SensitivityFields());
    ExpectColumnsCoverTheTable(TPulsedInputsDB::Columns(), TDataBaseModule::PulsedInFields());
    ExpectColumnsCoverTheTable(TSetpointsDB::Columns(), TDataBaseModule::SetpointsFields());
    ExpectColumnsCoverTheTable(TDigitalInputOutputDB::Columns(), TDataBaseModule::DioFields());
    ExpectColumnsCoverTheTable(TPulsedOutputsDB::Columns(), TDataBaseModule::PulsedOutFields());
}

TEST_F(LegacyIOTablesTest, RowsAreWrittenAsTheGoldenFiles)
{
    {
        // The wrapper lives in a block of its own, so it is destroyed before the file is compared
        // with the golden one.
        TPulsedInputsDB pulsed(FModule.Pulsedin_Table, true, Path(QStringLiteral("PulsedIn.DBF")));
        pulsed.WriteRow({QStringLiteral("99P1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("2.5"),
                         QStringLiteral("10"), true, false, QStringLiteral("3")});
        pulsed.WriteRow({QStringLiteral("99P2"), QStringLiteral("U1"), QStringLiteral("2"), QString(),
                         QStringLiteral("10"), false, true, QString()});
        // A count row leaves the rate scale; the rate scale goes on its own.
        pulsed.WriteCountRow({QStringLiteral("99P1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("9"),
                              QStringLiteral("1"), true, false, QStringLiteral("4")});
        pulsed.WriteRateScale(QStringLiteral("U1"), QStringLiteral("2"), QStringLiteral("7.25"));
    }
    tarvix::test::ExpectGoldenTable(Path(QStringLiteral("PulsedIn.DBF")), QStringLiteral("WrittenPulsedIn.DBF"));

    {
        TSetpointsDB setpoints(FModule.Setpoints_Table, true, Path(QStringLiteral("Setpoint.DBF")));
        setpoints.WriteRow({QStringLiteral("99S1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("10.5"),
                            QStringLiteral("2")});
        setpoints.WriteRow({QStringLiteral("99S2"), QStringLiteral("U2"), QStringLiteral("1"), QString(), QString()});
        // This repeats the ID 99S1, so it changes the first row from 10.5 to 11 and the table
        // still has two rows.
        setpoints.WriteRow({QStringLiteral("99S1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("11"),
                            QStringLiteral("2")});
    }
    tarvix::test::ExpectGoldenTable(Path(QStringLiteral("Setpoint.DBF")), QStringLiteral("WrittenSetpoint.DBF"));
}

TEST_F(LegacyIOTablesTest, FindsGoRoundFromTheLastHit)
{
    TSetpointsDB setpoints(FModule.Setpoints_Table, true, Path(QStringLiteral("Setpoint.DBF")));
    for (int i = 1; i <= 4; ++i) {
        setpoints.WriteRow({QStringLiteral("99S%1").arg(i), QStringLiteral("U1"), QString::number(i),
                            QString::number(i * 10), QString::number(i)});
    }
    setpoints.WriteRow({QStringLiteral("99S9"), QStringLiteral("U2"), QStringLiteral("1"), QStringLiteral("1.5"),
                        QStringLiteral("0.5")});
    // The deletion leaves a gap between 99S2 and 99S4 that the search has to pass without
    // reporting the dead row.
    setpoints.DeleteByID(QStringLiteral("99S3"));

    struct Step
    {
        QString unit, number;
        bool found;
        QString id;
    };
    // The order of the steps is part of the test, since each search starts where the previous hit
    // left the table. After U2/1, the last row written, U1/2 can be found only by going round to
    // the top. The lower-case "u1" finds nothing, so units are compared with their case.
    const std::vector<Step> steps = {
        {"U1", "1", true, "99S1"}, {"U1", "2", true, "99S2"}, // consecutive rows in table order
        {"U1", "4", true, "99S4"}, {"U2", "1", true, "99S9"},
        {"U1", "2", true, "99S2"}, // before the last hit: from the top again
        {"U1", "3", false, {}},    // its row is deleted
        {"U3", "1", false, {}},    {"u1", "1", false, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE((s.unit + '/' + s.number).toStdString());
        TSetpointRow row;
        // The marker shows that a miss leaves the caller's row as it was. Callers must go by the
        // returned bool, because an old row would still look valid.
        row.ID = QStringLiteral("unchanged");
        EXPECT_EQ(setpoints.FindByUnitAndNumber(s.unit, s.number, row), s.found);
        EXPECT_EQ(row.ID, s.found ? s.id : QStringLiteral("unchanged"));
    }
    TSetpointRow row;
    ASSERT_TRUE(setpoints.FindByUnitAndNumber(QStringLiteral("U2"), QStringLiteral("1"), row));
    // Row lookups give decimals with two places, so 1.5 reads "1.50" and 0.5 reads "0.50".
    EXPECT_EQ(row.HIGHSETPOI, "1.50");
    EXPECT_EQ(row.LOWSETPOIN, "0.50");
}

TEST_F(LegacyIOTablesTest, EveryTableWritesAndFindsItsRows)
{
    // A write of an unknown ID appends a live row; a second write of the ID
    // changes that row in place.
    {
        TSensitivitysDB table(FModule.Sensitivity_Table, true, Path(QStringLiteral("sensitiv.DBF")));
        table.WriteRow({QStringLiteral("99A"), QStringLiteral("U1"), QStringLiteral("AIN1"), QString()});
        TSensitivityRow row;
        ASSERT_TRUE(table.FindByUnitAndIO(QStringLiteral("U1"), QStringLiteral("AIN1"), row));
        // The same stored value has two text forms: the row gives "-1.00" and the field text "-1".
        // The field can be read directly because a successful find leaves the table on the row it
        // hit.
        EXPECT_EQ(row.SENSITIVIT, "-1.00");
        EXPECT_EQ(table.GetFieldText(TSensitivitysDB::fSENSITIVIT), "-1"); // an empty text is stored as -1
        table.WriteRow({QStringLiteral("99A"), QStringLiteral("U1"), QStringLiteral("AIN1"), QStringLiteral("2.5")});
        ASSERT_TRUE(table.FindByUnitAndIO(QStringLiteral("U1"), QStringLiteral("AIN1"), row));
        EXPECT_EQ(row.SENSITIVIT, "2.50");
        // Still one record after two writes of 99A, so the second write did not append.
        EXPECT_EQ(table.Table().RecordCount(), 1);
        EXPECT_FALSE(table.GetFieldBool(TCustomDB::FieldDeleted));
    }
    {
        TDigitalInputOutputDB table(FModule.Dio_Table, true, Path(QStringLiteral("Dio.DBF")));
        table.WriteRow({QStringLiteral("99D1"), QStringLiteral("U1"), QStringLiteral("3"), true});
        table.WriteRow({QStringLiteral("99D2"), QStringLiteral("U1"), QStringLiteral("4"), false});
        TDigitalInputOutputRow row;
        ASSERT_TRUE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("3"), row));
        EXPECT_TRUE(row.INPUT);
        // The same row variable is filled again, so the ID and the flag must both change from
        // those of number 3.
        ASSERT_TRUE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("4"), row));
        EXPECT_EQ(row.ID, "99D2");
        EXPECT_FALSE(row.INPUT);
    }
    {
        TPulsedOutputsDB table(FModule.PulsedOut_Table, true, Path(QStringLiteral("Pulsedou.DBF")));
        table.WriteRow({QStringLiteral("99O1"), QStringLiteral("U1"), QStringLiteral("1"), true});
        TPulsedOutputRow row;
        ASSERT_TRUE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
        EXPECT_EQ(row.POTADDR, "1");
        EXPECT_TRUE(row.ENABLE);
        EXPECT_FALSE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("2"), row));
    }
}

TEST_F(LegacyIOTablesTest, PulsedInputRowsKeepOrSetTheirRateScale)
{
    TPulsedInputsDB table(FModule.Pulsedin_Table, true, Path(QStringLiteral("PulsedIn.DBF")));
    table.WriteRow({QStringLiteral("99P1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("2.5"),
                    QStringLiteral("10"), true, false, QStringLiteral("3")});
    TPulsedInputRow row;
    ASSERT_TRUE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
    EXPECT_EQ(row.RATESCALE, "2.50");
    // DIV10 is the divisor as text, "10" or "1", and not a flag.
    EXPECT_EQ(row.DIV10, "10");
    EXPECT_TRUE(row.FASTPIN);
    EXPECT_FALSE(row.SHAFTENC);
    EXPECT_EQ(row.SENSITIVIT, "3"); // plain text here

    // The count row leaves the rate scale alone.
    table.WriteCountRow({QStringLiteral("99P1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("ignored"),
                         QStringLiteral("1"), false, true, QStringLiteral("4")});
    ASSERT_TRUE(table.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
    EXPECT_EQ(row.RATESCALE, "2.50");
    EXPECT_EQ(row.DIV10, "1");
    EXPECT_TRUE(row.SHAFTENC);

    // The rate scale goes to the first live row of the unit and number.
    table.WriteRow({QStringLiteral("99P2"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("7"),
                    QStringLiteral("1"), false, false, QString()});
    table.WriteRateScale(QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("0.25"));
    ASSERT_TRUE(table.LocateByID(QStringLiteral("99P1"), false));
    EXPECT_EQ(table.GetFieldText(TPulsedInputsDB::fRATESCALE), "0.25");
    ASSERT_TRUE(table.LocateByID(QStringLiteral("99P2"), false));
    EXPECT_EQ(table.GetFieldText(TPulsedInputsDB::fRATESCALE), "7");

    // No row for that unit and number: nothing happens, whatever the value.
    const QByteArray before = ReadFileBytes(table.FileName());
    table.WriteRateScale(QStringLiteral("U1"), QStringLiteral("9"), QStringLiteral("0.5"));
    // The text is no number, yet nothing is thrown, because the row is looked for before the value
    // is converted. The "x" below does throw, since its row exists. The order is find, convert,
    // write.
    table.WriteRateScale(QStringLiteral("U9"), QStringLiteral("1"), QStringLiteral("not a number"));
    EXPECT_EQ(ReadFileBytes(table.FileName()), before);
    // A bad value for a row that exists is refused before the row is touched.
    EXPECT_THROW(table.WriteRateScale(QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("x")), EConvertError);
    EXPECT_EQ(ReadFileBytes(table.FileName()), before);
}

TEST_F(LegacyIOTablesTest, ABadDecimalLeavesTheTableUntouched)
{
    TSetpointsDB setpoints(FModule.Setpoints_Table, true, Path(QStringLiteral("Setpoint.DBF")));
    setpoints.WriteRow(
        {QStringLiteral("99S1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1")});
    TPulsedInputsDB pulsed(FModule.Pulsedin_Table, true, Path(QStringLiteral("PulsedIn.DBF")));
    TSensitivitysDB sensitivities(FModule.Sensitivity_Table, true, Path(QStringLiteral("sensitiv.DBF")));
    const QByteArray setpointsBefore = ReadFileBytes(setpoints.FileName());

    struct Case
    {
        const char* what;
        std::function<void()> write;
    };
    // In the first case the ID exists and all but the last value are good. If fields were stored
    // one by one, the row would already have moved to unit U9 with a high set point of 6 when
    // "low" is refused. All decimals therefore have to be converted before the first field is set.
    // In the other cases the ID is new, so a late refusal would leave a half-filled row behind.
    const std::vector<Case> cases = {
        {"low set point of a known row",
         [&] {
             setpoints.WriteRow({QStringLiteral("99S1"), QStringLiteral("U9"), QStringLiteral("9"), QStringLiteral("6"),
                                 QStringLiteral("low")});
         }},
        {"high set point of a new row",
         [&] {
             setpoints.WriteRow({QStringLiteral("99S2"), QStringLiteral("U1"), QStringLiteral("2"),
                                 QStringLiteral("1..2"), QStringLiteral("1")});
         }},
        {"rate scale",
         [&] {
             pulsed.WriteRow({QStringLiteral("99P1"), QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("?"),
                              QStringLiteral("1"), false, false, QString()});
         }},
        {"sensitivity",
         [&] {
             sensitivities.WriteRow(
                 {QStringLiteral("99A"), QStringLiteral("U1"), QStringLiteral("AIN1"), QStringLiteral("1 2")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.write(), EConvertError);
    }
    EXPECT_EQ(ReadFileBytes(setpoints.FileName()), setpointsBefore);
    // A count of zero shows that the refusal comes before a record is appended.
    EXPECT_EQ(pulsed.Table().RecordCount(), 0);
    EXPECT_EQ(sensitivities.Table().RecordCount(), 0);
    TSetpointRow row;
    ASSERT_TRUE(setpoints.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
    EXPECT_EQ(row.HIGHSETPOI, "5.00");
}

TEST_F(LegacyIOTablesTest, OldPulsedInputTableWithLogicalDiv10Converts)
{
    // The fixture is copied into the test's folder, so the original stays as it is. The old table
    // uses Dummy_Table because Pulsedin_Table is needed for the new one at the same time.
    TPulsedInputsDB old(FModule.Dummy_Table, false, FFolder.CopyFixture(QStringLiteral("PulsedInOld.DBF")));
    // This makes sure that the fixture has the old layout; with a text DIV10 the copy would have
    // nothing to convert.
    EXPECT_EQ(old.Table().Field(TPulsedInputsDB::fDIV10).Type, dbf::ftLogical);
    TPulsedInputsDB upgraded(FModule.Pulsedin_Table, true, Path(QStringLiteral("NewTable.DBF")));
    upgraded.CopyRecordsFrom(old, FFolder.Folder());

    struct Case
    {
        QString unit, number, id, div10, rateScale;
        bool fastPin, shaftEnc;
        QString sensitivity;
    };
    // The logical DIV10 has to arrive as the text "10" or "1", the form WriteRow() stores. The row
    // of U2 shows that a blank DIV10 is not taken for "1", while its rate scale reads "0.00".
    const std::vector<Case> cases = {
        {"U1", "1", "99P1", "10", "2.50", true, false, "3"},
        {"U1", "2", "99P2", "1", "1.00", false, true, "4"},
        {"U2", "1", "99P4", "", "0.00", false, false, ""}, // a blank DIV10 stays blank
    };
    EXPECT_EQ(upgraded.GetLiveCount(), 3); // the dead row is not carried over
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        TPulsedInputRow row;
        ASSERT_TRUE(upgraded.FindByUnitAndNumber(c.unit, c.number, row));
        EXPECT_EQ(row.ID, c.id);
        EXPECT_EQ(row.DIV10, c.div10);
        EXPECT_EQ(row.RATESCALE, c.rateScale);
        EXPECT_EQ(row.FASTPIN, c.fastPin);
        EXPECT_EQ(row.SHAFTENC, c.shaftEnc);
        EXPECT_EQ(row.SENSITIVIT, c.sensitivity);
    }
    TPulsedInputRow row;
    EXPECT_FALSE(upgraded.FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("3"), row));
}

} // namespace
