// The project's table files and the row operations of the units, address,
// update-time, mapping and 240C tables.
#include "project/folder/ProjectTables.h"
#include "project/folder/DatabaseModuleObject.h"

#include "TableTestSupport.h"
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

using tarvix::test::FixturePath;
using tarvix::test::ReadFileBytes;
using tarvix::test::TTableFolder;

// Creates tables in a scratch folder or opens copies of fixture files, writes rows from plain
// records, and reads them back as stored text, display text or raw file bytes. A wrapper is built
// over one of the module's table objects with a flag, create (true) or open (false), and a path.
// WriteRecord finds its row by ID and changes it or adds one, while ReadRecord takes a position
// counted over live rows, so a deletion moves later rows down. The tests share no state, because
// gtest builds a new folder and module for each.
class ProjectTablesTest : public ::testing::Test
{
protected:
    TTableFolder FFolder;
    // Declared after the folder and so destroyed before it. The wrappers that refer to its tables
    // are locals of the test bodies and are gone before either.
    TDataBaseModule FModule;
};

TEST_F(ProjectTablesTest, CreatedUnitsTableMatchesTheGoldenFile)
{
    const QString path = FFolder.Path(QStringLiteral("Units.DBF"));
    {
        // The inner scope ends the wrapper before the bytes are read, so the comparison sees the
        // file as it stands once the table is finished with.
        TUnitsDB units(FModule.Units_Table, true, path);
    }
    QByteArray created = ReadFileBytes(path);
    const QByteArray golden = ReadFileBytes(FixturePath(QStringLiteral("dbase/Units.DBF")));
    // Must stop the test on a mismatch, because the lines below index and replace bytes 1 to 3.
    ASSERT_EQ(created.size(), golden.size());
    const QDate today = QDate::currentDate();
    // The dBASE header keeps the year in one byte as an offset from 1900, so 2025 is 125. The cast
    // matters from 2028 on, when the offset reaches 128 and a signed char would read as negative.
    EXPECT_EQ(quint8(created[1]), today.year() - 1900);
    EXPECT_EQ(quint8(created[2]), today.month());
    EXPECT_EQ(quint8(created[3]), today.day());
    created.replace(1, 3, golden.mid(1, 3)); // the date of the last update is the only difference
    EXPECT_EQ(created.toHex(' '), golden.toHex(' '));
}

// Structure of every table as "NAME type length", in field order.
QStringList Structure(const TDbf& table)
{
    QStringList fields;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TDbfFieldDef& field = table.Field(i);
        // Type and length are joined without a space, so a 50-character text field called NAME
        // gives "NAME C50", the form used in the expected lists.
        fields << QStringLiteral("%1 %2%3").arg(field.Name).arg(QChar::fromLatin1(field.Type)).arg(field.Length);
    }
    return fields;
}

TEST_F(ProjectTablesTest, EveryTableIsCreatedWithItsFieldsInOrder)
{
    // The two columns that stand first in each of these tables. With the trailing comma it is put
    // before a case's own fields, so Address.DBF is expected as "ID C25,DELETED L1,UNIT
    // C25,ADDRESS C10".
    const QString key = QStringLiteral("ID C25,DELETED L1,");
    struct Case
    {
        QString file;
        TDbf* table;
        QString fields;
    };
    const std::vector<Case> cases = {
        {"Units.DBF", &FModule.Units_Table,
         "NAME C50,ADDRESS C5,TYPE C50,DINDEB C5,AINDEB C5,AINSLEEP C5,NUMTX C5,DINPARALYS C30,PINPARALYS C30,"
         "SAMPLETIME C10,WARMUPTIME C10,OUTPUTOFFS C5,BROADCAST_ADDRESS I4,PARENT_UNIT_ID C25"},
        {"Address.DBF", &FModule.Address_Table, "UNIT C25,ADDRESS C10"},
        {"UpdateTi.DBF", &FModule.UpdateTime_Table, "UNIT C25,IOTYPE C50,UPDATETIME C15"},
        {"PulsedIn.DBF", &FModule.Pulsedin_Table,
         "UNIT C25,PINADDR C5,RATESCALE C5,DIV10 C5,FASTPIN L1,SHAFTENC L1,SENSITIVIT C5"},
        {"Pulsedou.DBF", &FModule.PulsedOut_Table, "UNIT C25,POTADDR C5,ENABLE L1"},
        {"sensitiv.DBF", &FModule.Sensitivity_Table, "UNIT C25,IOTYPE C10,SENSITIVIT C5"},
        {"Setpoint.DBF", &FModule.Setpoints_Table, "UNIT C25,SEPOINTNUM C5,HIGHSETPOI C5,LOWSETPOIN C5"},
        {"Dio.DBF", &FModule.Dio_Table, "UNIT C25,IOTYPE C50,INPUT L1"},
        {"Mapping.DBF", &FModule.Mapping_Table,
         "NAME C25,TYPE C25,FRMADDR C25,FRMIO C25,INVERSEFRM L1,TOADDR C25,TOIO C25,SANDF1 C25,SANDF2 C25,"
         "SANDF3 C25,SANDF4 C25,SANDF5 C25"},
        {"Rmts240c.DBF", &FModule.Rmts240C_Table,
         "LOCALADDR C25,T240CADDR C25,REMOTEADDR C25,SANDF1 C25,SANDF2 C25,SANDF3 C25,SANDF4 C25,POLLSTART L1,"
         "SENDCOMMS L1,NO_ACK L1"},
        {"Maps240c.DBF", &FModule.Maps240C_Table, "NAME C25,TYPE C25,REMOTE C25,REMOTEIO C25,IMAGELCN C10,TIMER C15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = FFolder.Path(c.file);
        {
            // Kept in its own scope so that this wrapper is gone before the same path is opened
            // again below.
            TCustomDB created(*c.table, true, path);
        }
        // Opened through a different table object from the one that created it, so the structure
        // compared can't be left over from the creating object's definitions.
        TCustomDB reopened(FModule.Dummy_Table, false, path); // the file's own structure
        EXPECT_EQ(Structure(reopened.Table()).join(','), key + c.fields);
        EXPECT_EQ(reopened.Table().LanguageID(), 3);
        EXPECT_EQ(reopened.GetLiveCount(), 0);
    }
}

TEST_F(ProjectTablesTest, UnitsRowsReadInTheirDisplayForms)
{
    TUnitsDB units(FModule.Units_Table, false, FFolder.CopyFixture(QStringLiteral("UnitsRows.DBF")));
    ASSERT_EQ(units.GetLiveCount(), 2);

    TUnitsRecord first;
    ASSERT_TRUE(units.ReadRecord(0, first));
    EXPECT_EQ(first.ID, "990001");
    EXPECT_EQ(first.NAME, "Pump");
    EXPECT_EQ(first.TYPE, "240-1 RADIO");
    // Reading reformats the stored text: DINDEB and AINDEB come back with three decimals,
    // AINSLEEP, WARMUPTIME and the items of both PARALYS lists with two.
    EXPECT_EQ(first.DINDEB, "12.500"); // stored with a comma
    EXPECT_EQ(first.AINDEB, "0.250");
    // The leading number that can be read, 1.2, is used and the rest of the malformed text is
    // dropped without an error. Writing is stricter and throws on such text.
    EXPECT_EQ(first.AINSLEEP, "1.20"); // "1.2.3"
    EXPECT_EQ(first.NUMTX, "3");
    EXPECT_EQ(first.DINPARALYS, "0.50;-1.00;2.00");
    // A semicolon at the end is kept and adds no further item to the list.
    EXPECT_EQ(first.PINPARALYS, "1.00;");
    EXPECT_EQ(first.SAMPLETIME, "10.5"); // as stored
    EXPECT_EQ(first.WARMUPTIME, "0.00");
    EXPECT_EQ(first.OUTPUTOFFS, "8");
    EXPECT_EQ(first.BROADCAST_ADDRESS, 0); // null
    EXPECT_EQ(first.PARENT_UNIT_ID, "");   // null

    TUnitsRecord second; // the dead row between is skipped
    ASSERT_TRUE(units.ReadRecord(1, second));
    EXPECT_EQ(second.ID, "990003");
    EXPECT_EQ(second.DINDEB, "-3.250");
    EXPECT_EQ(second.AINDEB, "0.000");
    EXPECT_EQ(second.BROADCAST_ADDRESS, 17);
    EXPECT_EQ(second.PARENT_UNIT_ID, "990001");

    TUnitsRecord untouched;
    // A marker that would be lost if a read past the last live row cleared or filled the record
    // before returning false.
    untouched.NAME = QStringLiteral("keep");
    EXPECT_FALSE(units.ReadRecord(2, untouched));
    EXPECT_EQ(untouched.NAME, "keep");
}

// A valid unit whose values each meet a different rule on writing: "0.50" loses its trailing zero,
// the empty AINSLEEP becomes "-1", and the gap in "1;;2" becomes "-1" as well. Tests change single
// members of the result, so a value altered here also alters what they and the golden file expect.
TUnitsRecord SampleUnit(const QString& id)
{
    TUnitsRecord unit;
    unit.ID = id;
    unit.NAME = QStringLiteral("Tank");
    unit.ADDRESS = QStringLiteral("12");
    unit.TYPE = QStringLiteral("360-K");
    unit.DINDEB = QStringLiteral("0.50");
    unit.AINDEB = QStringLiteral("1");
    unit.AINSLEEP = QString();
    unit.NUMTX = QStringLiteral("2");
    unit.DINPARALYS = QStringLiteral("1;;2");
    unit.PINPARALYS = QStringLiteral("0.5;");
    unit.SAMPLETIME = QStringLiteral("10");
    unit.WARMUPTIME = QStringLiteral("2.5");
    unit.OUTPUTOFFS = QStringLiteral("16");
    unit.BROADCAST_ADDRESS = 12;
    unit.PARENT_UNIT_ID = QStringLiteral("990009");
    return unit;
}

TEST_F(ProjectTablesTest, UnitsAreStoredInvariantAndReadBack)
{
    TUnitsDB units(FModule.Units_Table, true, FFolder.Path(QStringLiteral("Units.DBF")));
    units.WriteRecord(SampleUnit(QStringLiteral("99X")));
    ASSERT_TRUE(units.LocateByID(QStringLiteral("99X"), false));
    EXPECT_FALSE(units.GetFieldBool(TUnitsDB::fDELETED));
    // GetFieldText gives the column as stored, while ReadRecord formats it. The same value goes in
    // as "0.50", is stored as "0.5" and is shown as "0.500".
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fDINDEB), "0.5");
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fAINSLEEP), "-1");
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fDINPARALYS), "1;-1;2");
    // Only a gap between two semicolons is filled with -1; the nothing after the last semicolon is
    // left alone, unlike the middle of "1;;2".
    EXPECT_EQ(units.GetFieldText(TUnitsDB::fPINPARALYS), "0.5;");
    EXPECT_EQ(units.GetFieldInteger(TUnitsDB::fBROADCAST_ADDRESS), 12);

    TUnitsRecord back;
    ASSERT_TRUE(units.ReadRecord(0, back));
    EXPECT_EQ(back.DINDEB, "0.500");
    EXPECT_EQ(back.AINDEB, "1.000");
    EXPECT_EQ(back.AINSLEEP, "-1.00");
    EXPECT_EQ(back.WARMUPTIME, "2.50");
    EXPECT_EQ(back.DINPARALYS, "1.00;-1.00;2.00");
    // SAMPLETIME passes through unformatted in both directions, so "10" does not turn into "10.00"
    // as a WARMUPTIME would.
    EXPECT_EQ(back.SAMPLETIME, "10");
    EXPECT_EQ(back.PARENT_UNIT_ID, "990009");

    // A second write of the ID changes the row in place.
    TUnitsRecord renamed = SampleUnit(QStringLiteral("99X"));
    renamed.NAME = QStringLiteral("Renamed");
    units.WriteRecord(renamed);
    // Counts the rows of the table itself. The live count would also be 1 if the update had killed
    // the old row and added a new one.
    EXPECT_EQ(units.Table().RecordCount(), 1);
    ASSERT_TRUE(units.ReadRecord(0, back));
    EXPECT_EQ(back.NAME, "Renamed");
}

TEST_F(ProjectTablesTest, EveryWrapperIsATableOfItsColumns)
{
    using tarvix::test::ExpectColumnsCoverTheTable;
    // A wrapper's column list and the field list its table is created from are kept separately, so
    // a field added to one has to be added to the other as well.
    ExpectColumnsCoverTheTable(TUnitsDB::Columns(), TDataBaseModule::UnitsFields());
    ExpectColumnsCoverTheTable(TAddressDB::Columns(), TDataBaseModule::AddressFields());
    ExpectColumnsCoverTheTable(TUpdateTimesDB::Columns(), TDataBaseModule::UpdateTimeFields());
    ExpectColumnsCoverTheTable(TMappingsDB::Columns(), TDataBaseModule::MappingFields());
    ExpectColumnsCoverTheTable(TRmts240cDB::Columns(), TDataBaseModule::Rmts240cFields());
    ExpectColumnsCoverTheTable(TMaps240cDB::Columns(), TDataBaseModule::Maps240cFields());
}

TEST_F(ProjectTablesTest, RowsAreWrittenAsTheGoldenFiles)
{
    const QString unitsPath = FFolder.Path(QStringLiteral("Units.DBF"));
    {
        TUnitsDB units(FModule.Units_Table, true, unitsPath);
        units.WriteRecord(SampleUnit(QStringLiteral("99A")));
        // Leaves several members at their defaults, so the golden file also fixes what is stored
        // for a value that was not given.
        TUnitsRecord spare;
        spare.ID = QStringLiteral("99B");
        spare.NAME = QStringLiteral("Spare");
        spare.ADDRESS = QStringLiteral("96");
        spare.TYPE = QStringLiteral("240-1 RADIO");
        spare.AINDEB = QStringLiteral("0.25");
        spare.AINSLEEP = QStringLiteral("3");
        spare.NUMTX = QStringLiteral("1");
        spare.OUTPUTOFFS = QStringLiteral("0");
        units.WriteRecord(spare);
        // Written after 99B was added, so the update has to go back to the earlier row by its ID.
        // Changing the current or last row would put the new name on 99B.
        TUnitsRecord renamed = SampleUnit(QStringLiteral("99A"));
        renamed.NAME = QStringLiteral("Renamed");
        units.WriteRecord(renamed);
    }
    tarvix::test::ExpectGoldenTable(unitsPath, QStringLiteral("WrittenUnits.DBF"));

    const QString mappingPath = FFolder.Path(QStringLiteral("Mapping.DBF"));
    {
        TMappingsDB mappings(FModule.Mapping_Table, true, mappingPath);
        const QString none = QStringLiteral("-1");
        // The values are matched to the record's members by position: ID, NAME, TYPE, FRMADDR,
        // FRMIO, INVERSEFRM, TOADDR, TOIO, then SANDF1 to SANDF5. Swapping two text members in the
        // record would still compile and put the values in the wrong columns.
        TMappingsRecord first{QStringLiteral("99M1"),
                              QStringLiteral("M1"),
                              QStringLiteral("IO"),
                              QStringLiteral("U1"),
                              QStringLiteral("DIN1"),
                              true,
                              QStringLiteral("#5"),
                              QStringLiteral("DOT1"),
                              QStringLiteral("#3"),
                              none,
                              none,
                              none,
                              none};
        mappings.WriteRecord(first);
        mappings.WriteRecord({QStringLiteral("99M2"), QStringLiteral("M2"), QStringLiteral("IO"), QStringLiteral("U2"),
                              QStringLiteral("AIN1"), false, QStringLiteral("U1"), QStringLiteral("AOT1"), none, none,
                              none, none, none});
        first.TOADDR = QStringLiteral("#6");
        mappings.WriteRecord(first);
    }
    tarvix::test::ExpectGoldenTable(mappingPath, QStringLiteral("WrittenMapping.DBF"));
}

TEST_F(ProjectTablesTest, AWriteWithABadDecimalTouchesNothing)
{
    const QString path = FFolder.Path(QStringLiteral("Units.DBF"));
    TUnitsDB units(FModule.Units_Table, true, path);
    units.WriteRecord(SampleUnit(QStringLiteral("99X")));
    // Taken after one good write, so the comparison at the end covers the header and the row
    // together.
    const QByteArray before = ReadFileBytes(path);

    // Each bad value comes after columns a careless write would already have set.
    const std::vector<std::function<void(TUnitsRecord&)>> spoilers = {
        [](TUnitsRecord& u) { u.WARMUPTIME = QStringLiteral("2.5s"); },
        [](TUnitsRecord& u) { u.PINPARALYS = QStringLiteral("0.5;x"); },
        [](TUnitsRecord& u) { u.DINDEB = QStringLiteral("fast"); },
    };
    for (const auto& spoil : spoilers) {
        // The known ID takes the path that changes a row and the new one the path that adds a row.
        // With three bad values that makes six refused writes on one table.
        for (const QString& id : {QStringLiteral("99X"), QStringLiteral("99NEW")}) {
            TUnitsRecord unit = SampleUnit(id);
            // A valid change beside the bad value. If columns were set as they were converted, row
            // 99X would end up with this name in place of "Tank".
            unit.NAME = QStringLiteral("Half-written");
            spoil(unit);
            EXPECT_THROW(units.WriteRecord(unit), EConvertError);
            // WriteRecord has to convert its values before it opens a row for editing; otherwise
            // the exception would leave a half-filled row pending for a later Post.
            EXPECT_FALSE(units.IsEditing());
        }
    }
    EXPECT_EQ(units.GetLiveCount(), 1);
    EXPECT_FALSE(units.LocateByID(QStringLiteral("99NEW"), false));
    TUnitsRecord back;
    ASSERT_TRUE(units.ReadRecord(0, back));
    EXPECT_EQ(back.NAME, "Tank");
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(ProjectTablesTest, AddressRowsRoundTrip)
{
    TAddressDB addresses(FModule.Address_Table, true, FFolder.Path(QStringLiteral("Address.DBF")));
    addresses.WriteRecord({QStringLiteral("99A1"), QStringLiteral("99U1"), QStringLiteral("96")});
    addresses.WriteRecord({QStringLiteral("99A2"), QStringLiteral("99U1"), QStringLiteral("97")});
    addresses.DeleteByID(QStringLiteral("99A1"));
    TAddressRecord row;
    // 99A2 was at live position 1 until 99A1 was deleted and is now at 0. A caller that deletes
    // while stepping through positions must allow for this shift.
    ASSERT_TRUE(addresses.ReadRecord(0, row));
    EXPECT_EQ(row.ID, "99A2");
    EXPECT_EQ(row.UNIT, "99U1");
    EXPECT_EQ(row.ADDRESS, "97");
    EXPECT_FALSE(addresses.ReadRecord(1, row));
    EXPECT_EQ(row.ID, "99A2"); // unchanged
}

// Brings the base's LastHit into public reach and inherits its constructors, so the saved search
// position can be checked without changing the table class.
class TUpdateTimesProbe : public TUpdateTimesDB
{
public:
    using TUpdateTimesDB::LastHit;
    using TUpdateTimesDB::TUpdateTimesDB;
};

TEST_F(ProjectTablesTest, UpdateTimesAreFoundRoundFromTheLastHit)
{
    TUpdateTimesProbe times(FModule.UpdateTime_Table, false, FFolder.CopyFixture(QStringLiteral("UpdateTi.DBF")));
    TUpdateTimesRecord found;
    // Live rows: 0 U1/DIN1, 1 U1/DIN4, 2 U2/DIN1, 3 U2/AIN1, 4 U2/DOT1.
    struct Step
    {
        QString unit, io;
        bool found;
        QString id;
        int lastHit;
    };
    // The order matters, because each search starts from the position the one before it left. The
    // last step, for example, begins with row 4 saved and has to pass the end of the table to
    // reach row 1.
    const std::vector<Step> steps = {
        {"U1", "DIN1", true, "99T1", 0}, {"U1", "DIN4", true, "99T4", 1}, // a row the layer deleted
        {"U2", "DIN1", true, "99T5", 2}, {"U2", "AIN1", true, "99T6", 3}, // the live one of the two
        {"U1", "DIN1", true, "99T1", 0}, {"U1", "DIN2", false, {}, 0},    // dead row
        {"U1", "DIN3", false, {}, 0},    {"u1", "DIN1", false, {}, 0},    // case counts
        {"U2", "DOT1", true, "99T8", 4}, {"U1", "DIN4", true, "99T4", 1}, // wraps round
    };
    for (const Step& s : steps) {
        SCOPED_TRACE((s.unit + '/' + s.io).toStdString());
        EXPECT_EQ(times.FindRecord(s.unit, s.io, found), s.found);
        // After a miss the record is not looked at, since it may still hold the row of an earlier
        // hit.
        if (s.found) {
            EXPECT_EQ(found.ID, s.id);
            EXPECT_EQ(found.UNIT, s.unit);
            EXPECT_EQ(found.IOTYPE, s.io);
        }
        // A miss must not move the saved position: the three misses that follow the hit on row 0
        // leave it at 0.
        EXPECT_EQ(times.LastHit(), s.lastHit);
    }

    // A duplicate further on is found from a last hit past the first copy.
    times.WriteRecord({QStringLiteral("99T9"), QStringLiteral("U1"), QStringLiteral("DIN1"), QStringLiteral("x")});
    // Saves row 4 as the last hit. The next search then meets the new row 5 before it wraps round
    // to 99T1 at row 0, so it returns the later duplicate.
    ASSERT_TRUE(times.FindRecord(QStringLiteral("U2"), QStringLiteral("DOT1"), found));
    ASSERT_TRUE(times.FindRecord(QStringLiteral("U1"), QStringLiteral("DIN1"), found));
    EXPECT_EQ(found.ID, "99T9");
    EXPECT_EQ(times.LastHit(), 5);

    // After rows are removed the saved position lies past the end and the
    // search starts again at the first row. (Deleting 99T6 hits its first,
    // already dead row; the live copy stays.)
    for (const char* id : {"99T5", "99T6", "99T8", "99T9"})
        times.DeleteByID(QString::fromLatin1(id));
    // Six rows were live, and the four calls remove three of them, leaving 99T1, 99T4 and the live
    // 99T6. The saved position 5 is now outside the table.
    ASSERT_EQ(times.GetLiveCount(), 3);
    ASSERT_TRUE(times.FindRecord(QStringLiteral("U1"), QStringLiteral("DIN1"), found));
    EXPECT_EQ(found.ID, "99T1");
    EXPECT_EQ(times.LastHit(), 0);
}

TMappingsRecord Mapping(const QString& id, const QString& from, const QString& to, const QString& repeater)
{
    TMappingsRecord m;
    m.ID = id;
    m.NAME = id;
    m.TYPE = QStringLiteral("IO");
    m.FRMADDR = from;
    m.FRMIO = QStringLiteral("DIN1");
    m.INVERSEFRM = true;
    m.TOADDR = to;
    m.TOIO = QStringLiteral("DOT1");
    // The repeater goes into both the first and the last SANDF column, so a rename that stops
    // short of the fifth is noticed.
    m.SANDF1 = repeater;
    m.SANDF2 = m.SANDF3 = m.SANDF4 = QStringLiteral("-1");
    m.SANDF5 = repeater;
    return m;
}

// The two renames differ in reach. Changing "#5" to "#9" as a unit reference alters FRMADDR,
// SANDF1 and SANDF5 of M1 and TOADDR of M2; as a destination it alters only TOADDR of M2. The
// result tells whether a row was changed.
TEST_F(ProjectTablesTest, MappingRenamesChangeOnlyLiveRowsAndTheirListedFields)
{
    const QString a = QStringLiteral("#5"), b = QStringLiteral("#6"), n = QStringLiteral("#9");
    struct Case
    {
        const char* what;
        std::function<bool(TMappingsDB&)> rename;
        bool changed;
        // FRMADDR, TOADDR, SANDF1, SANDF5 of the first two rows afterwards
        QStringList first, second;
    };
    const std::vector<Case> cases = {
        {"unit reference",
         [&](TMappingsDB& t) { return t.RenameUnitReference(a, n); },
         true,
         {n, b, n, n},
         {b, n, b, b}},
        {"destination", [&](TMappingsDB& t) { return t.RenameDestination(a, n); }, true, {a, b, a, a}, {b, n, b, b}},
        {"nothing to rename",
         [&](TMappingsDB& t) { return t.RenameUnitReference(QStringLiteral("#77"), n); },
         false,
         {a, b, a, a},
         {b, a, b, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FFolder.Path(QStringLiteral("Mapping.DBF"));
        // The cases share one file name, so the previous file is removed and each case starts from
        // a table with no rows.
        QFile::remove(path);
        TMappingsDB maps(FModule.Mapping_Table, true, path);
        maps.WriteRecord(Mapping(QStringLiteral("M1"), a, b, a));
        maps.WriteRecord(Mapping(QStringLiteral("M2"), b, a, b));
        maps.WriteRecord(Mapping(QStringLiteral("M3"), a, a, a));
        maps.DeleteByID(QStringLiteral("M3")); // dead rows keep their references
        EXPECT_EQ(c.rename(maps), c.changed);
        for (int row = 0; row < 2; ++row) {
            TMappingsRecord m;
            ASSERT_TRUE(maps.ReadRecord(row, m));
            // The extra parentheses are needed: without them the preprocessor would split the
            // braced list at its commas into separate macro arguments.
            EXPECT_EQ((QStringList{m.FRMADDR, m.TOADDR, m.SANDF1, m.SANDF5}), row == 0 ? c.first : c.second);
            EXPECT_EQ(m.SANDF2, "-1");
            EXPECT_TRUE(m.INVERSEFRM);
        }
        // LocateByID finds dead rows too, which ReadRecord passes over, so it can show that the
        // deleted row kept "#5".
        ASSERT_TRUE(maps.LocateByID(QStringLiteral("M3"), false));
        EXPECT_EQ(maps.GetFieldText(TMappingsDB::fFRMADDR), a);
    }

    TMappingsDB empty(FModule.Mapping_Table, true, FFolder.Path(QStringLiteral("Empty.DBF")));
    EXPECT_FALSE(empty.RenameUnitReference(a, n));
    EXPECT_FALSE(empty.RenameDestination(a, n));
}

TEST_F(ProjectTablesTest, GatewayRowsCarryTheLivePositionTheyWereReadFrom)
{
    TRmts240cDB routes(FModule.Rmts240C_Table, true, FFolder.Path(QStringLiteral("Rmts240c.DBF")));
    TRmts240cRecord route;
    route.ID = QStringLiteral("99R1");
    route.LOCALADDR = QStringLiteral("99GW");
    route.T240CADDR = QStringLiteral("#100");
    route.REMOTEADDR = QStringLiteral("#5");
    route.SANDF1 = QStringLiteral("#7");
    route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
    route.POLLSTART = true;
    route.SENDCOMMS = false;
    route.NO_ACK = true;
    routes.WriteRecord(route);
    TRmts240cRecord second = route;
    second.ID = QStringLiteral("99R2");
    second.REMOTEADDR = QStringLiteral("#99GW");
    routes.WriteRecord(second);
    routes.AppendWithID(QString()); // a live row without ID
    // Leaves two live rows: 99R2 at position 0 and the one without an ID at position 1.
    routes.DeleteByID(QStringLiteral("99R1"));

    TRmts240cRecord read;
    ASSERT_TRUE(routes.ReadRecord(0, read));
    EXPECT_EQ(read.RecordNumber, 0);
    EXPECT_EQ(read.ID, "99R2");
    EXPECT_TRUE(read.POLLSTART);
    EXPECT_FALSE(read.SENDCOMMS);
    EXPECT_TRUE(read.NO_ACK);
    EXPECT_EQ(read.SANDF1, "#7");
    EXPECT_FALSE(routes.ReadRecord(1, read)); // exists, but has no ID
    // Unlike a failed read of a units row, this one has already altered the record, so callers
    // must go by the return value and not by the record's contents.
    EXPECT_EQ(read.RecordNumber, 1);
    EXPECT_FALSE(routes.ReadRecord(2, read));

    // The new text differs from the old only by the missing "#", so the reference has to be
    // matched as a whole string.
    EXPECT_TRUE(routes.RenameGatewayReference(QStringLiteral("#99GW"), QStringLiteral("99GW")));
    EXPECT_TRUE(routes.RenameUnitReference(QStringLiteral("#7"), QStringLiteral("#8")));
    ASSERT_TRUE(routes.ReadRecord(0, read));
    EXPECT_EQ(read.REMOTEADDR, "99GW");
    EXPECT_EQ(read.SANDF1, "#8");
    EXPECT_EQ(read.T240CADDR, "#100");

    TMaps240cDB maps(FModule.Maps240C_Table, true, FFolder.Path(QStringLiteral("Maps240c.DBF")));
    maps.WriteRecord({0, QStringLiteral("99M1"), QStringLiteral("In"), QStringLiteral("IP"), QStringLiteral("99R2"),
                      QStringLiteral("#3"), QStringLiteral("10"), QStringLiteral("-1")});
    // Its RecordNumber is 0, the same as in the record above, yet it becomes a second row and
    // reads back as 1. The number is set by reading and does not choose the row to write.
    maps.WriteRecord({0, QStringLiteral("99M2"), QStringLiteral("Out"), QStringLiteral("OP"), QStringLiteral("99R2"),
                      QStringLiteral("DOT1"), QStringLiteral("11"), QStringLiteral("00:00:01:00")});
    TMaps240cRecord map;
    ASSERT_TRUE(maps.ReadRecord(1, map));
    EXPECT_EQ(map.RecordNumber, 1);
    EXPECT_EQ(map.ID, "99M2");
    EXPECT_EQ(map.TYPE, "OP");
    EXPECT_EQ(map.REMOTEIO, "DOT1");
    EXPECT_EQ(map.IMAGELCN, "11");
    EXPECT_EQ(map.TIMER, "00:00:01:00");
}

} // namespace
