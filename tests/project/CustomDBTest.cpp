// The table wrapper base: live rows, keys, soft and layer deletion, copying,
// the failures it reports, and the decimal texts.
#include "project/folder/CustomDBObject.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectTables.h"

#include "TableTestSupport.h"
#include "foundation/text/TextConversions.h"
#include "platform/dbase/DbfTextPool.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <map>
#include <random>

namespace {

using tarvix::test::ReadFileBytes;
using tarvix::test::TChangeCounter;
using tarvix::test::TTableFolder;
using tarvix::test::WriteFileBytes;

class CustomDBTest : public ::testing::Test
{
protected:
    TTableFolder FFolder;
    TDataBaseModule FModule;
};

QStringList LiveIDs(TCustomDB& table)
{
    QStringList ids;
    for (int n = 0; table.GoToLiveRecord(n); ++n)
        ids << table.GetFieldText(TCustomDB::FieldID);
    return ids;
}

TEST_F(CustomDBTest, LiveRowsSkipDeadOnesAndKeepRowsOnlyTheLayerDeleted)
{
    TUpdateTimesDB table(FModule.UpdateTime_Table, false, FFolder.CopyFixture(QStringLiteral("UpdateTi.DBF")));
    EXPECT_EQ(table.GetLiveCount(), 5);
    EXPECT_EQ(LiveIDs(table), (QStringList{"99T1", "99T4", "99T5", "99T6", "99T8"}));
    ASSERT_TRUE(table.GoToLiveRecord(3));
    EXPECT_EQ(table.GetFieldText(TUpdateTimesDB::fUPDATETIME), "00:02:00:00");
    EXPECT_FALSE(table.GoToLiveRecord(5));
    EXPECT_FALSE(table.GoToLiveRecord(-1));
    EXPECT_FALSE(table.HasCurrentRow());
    EXPECT_THROW(table.GetFieldText(TUpdateTimesDB::fUNIT), EDatabaseError);

    struct Case
    {
        QString id;
        bool found;
        QString updateTime;
    };
    const std::vector<Case> cases = {
        {"99T1", true, "00:00:01:00"},
        {"99T3", true, "00:00:03:00"}, // dead and deleted by the layer: still found
        {"99T6", true, "00:01:00:00"}, // the first of two rows: the dead one
        {"99T8", true, "-1"},
        {"99t1", false, {}}, // keys are case-sensitive
        {"99T", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(table.LocateByID(c.id, false), c.found);
        if (c.found) {
            EXPECT_EQ(table.GetFieldText(TUpdateTimesDB::fUPDATETIME), c.updateTime);
        }
    }
}

TEST_F(CustomDBTest, LiveRowsAreTheRowsWhoseDeletedFieldReadsFalse)
{
    // The DELETED field of row n holds the byte n (every byte value, so also
    // the null blank, the true and false letters of either case and the
    // bytes that differ from them in one bit); every third row also carries
    // the file's own deletion mark, which does not count. An ID of odd
    // length puts DELETED at an odd offset. The live rows are exactly those
    // whose DELETED field the table reads as false.
    const QString path = FFolder.Path(QStringLiteral("Marks.DBF"));
    {
        TDbf writer({TDbfFieldDef::Character(QStringLiteral("ID"), 7), TDbfFieldDef::Logical(QStringLiteral("DELETED")),
                     TDbfFieldDef::Character(QStringLiteral("NAME"), 3)});
        writer.SetTableName(path);
        writer.CreateTable();
        writer.Open();
        for (int row = 0; row < 256; ++row) {
            TDbfRecord record = writer.NewRecord();
            record.SetText(TCustomDB::FieldID, QStringLiteral("R%1").arg(row));
            writer.AppendRecord(record);
        }
    }
    QByteArray bytes = ReadFileBytes(path);
    const int headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
    const int recordLength = quint8(bytes[10]) | (quint8(bytes[11]) << 8);
    for (int row = 0; row < 256; ++row) {
        const int at = headerLength + row * recordLength;
        bytes[at + 1 + 7] = char(row);
        if (row % 3 == 0)
            bytes[at] = dbf::RecordDeleted;
    }
    WriteFileBytes(path, bytes);

    QStringList expected;
    {
        TDbf reader;
        reader.SetTableName(path);
        reader.Open();
        ASSERT_EQ(reader.RecordCount(), 256);
        for (int row = 0; row < reader.RecordCount(); ++row)
            if (!reader.Logical(row, TCustomDB::FieldDeleted))
                expected << reader.Text(row, TCustomDB::FieldID);
    }
    ASSERT_EQ(expected.size(), 256 - 4); // T t Y y
    TDbf component;
    TCustomDB table(component, false, path);
    EXPECT_EQ(table.GetLiveCount(), expected.size());
    EXPECT_EQ(LiveIDs(table), expected);

    // A table without rows has none.
    const QString empty = FFolder.Path(QStringLiteral("Empty.DBF"));
    {
        TDbf writer(
            {TDbfFieldDef::Character(QStringLiteral("ID"), 7), TDbfFieldDef::Logical(QStringLiteral("DELETED"))});
        writer.SetTableName(empty);
        writer.CreateTable();
    }
    TDbf emptyComponent;
    TCustomDB emptyTable(emptyComponent, false, empty);
    EXPECT_EQ(emptyTable.GetLiveCount(), 0);
    EXPECT_FALSE(emptyTable.GoToLiveRecord(0));
}

TEST_F(CustomDBTest, AppendAndDeleteWriteThroughAndMarkTheProjectChanged)
{
    TChangeCounter changes;
    const QString path = FFolder.Path(QStringLiteral("Address.DBF"));
    {
        TAddressDB table(FModule.Address_Table, true, path);
        EXPECT_EQ(changes.Count(), 1);
        EXPECT_EQ(ReadFileBytes(path)[29], 3);

        table.AppendWithID(QStringLiteral("99A"));
        table.AppendWithID(QStringLiteral("99B"));
        table.AppendWithID(QStringLiteral("99C"));
        EXPECT_EQ(changes.Count(), 4);
        table.DeleteByID(QStringLiteral("99B"));
        EXPECT_EQ(changes.Count(), 5);
        table.DeleteByID(QStringLiteral("99X")); // unknown: nothing
        EXPECT_EQ(changes.Count(), 5);
        table.WriteRecord({QStringLiteral("99C"), QStringLiteral("U1"), QStringLiteral("7")});
        EXPECT_EQ(changes.Count(), 5); // plain writes do not mark

        EXPECT_EQ(LiveIDs(table), (QStringList{"99A", "99C"}));
        ASSERT_TRUE(table.LocateByID(QStringLiteral("99B"), false));
        EXPECT_TRUE(table.GetFieldBool(TCustomDB::FieldDeleted));
    }
    TDbf raw;
    raw.SetTableName(path);
    raw.Open();
    ASSERT_EQ(raw.RecordCount(), 3);
    EXPECT_FALSE(raw.IsDeleted(0));
    EXPECT_TRUE(raw.IsDeleted(1)); // soft-deleted and marked in the layer
    EXPECT_EQ(raw.Value(1, 1), true);
    EXPECT_EQ(raw.Value(2, TAddressDB::fADDRESS), QStringLiteral("7"));
}

// Runs random appends, writes, deletions, revivals and key changes and holds
// the wrapper's indexed answers against a walk of the raw rows after each.
TEST_F(CustomDBTest, IndexAgreesWithAWalkOfTheRows)
{
    const QString path = FFolder.Path(QStringLiteral("UpdateTi.DBF"));
    auto table = std::make_unique<TUpdateTimesDB>(FModule.UpdateTime_Table, true, path);

    struct TRow
    {
        QString ID, Unit, IO, Time;
        bool Live;
        bool operator==(const TRow&) const = default;
    };
    auto walk = [&] {
        std::vector<TRow> rows;
        const TDbf& raw = table->Table();
        for (int r = 0; r < raw.RecordCount(); ++r)
            rows.push_back({raw.Value(r, 0).toString(), raw.Value(r, 2).toString(), raw.Value(r, 3).toString(),
                            raw.Value(r, 4).toString(), !raw.Value(r, 1).toBool()});
        return rows;
    };
    auto current = [&] {
        return TRow{table->GetFieldText(0), table->GetFieldText(2), table->GetFieldText(3), table->GetFieldText(4),
                    !table->GetFieldBool(1)};
    };
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto anyID = [&] { return QStringLiteral("99R%1").arg(pick(30)); };
    auto anyUnit = [&] { return QStringLiteral("U%1").arg(pick(3)); };
    // I/O keys with characters of the code page's upper half too (the key
    // index hashes them from the table's bytes).
    const QStringList ioKeys{QStringLiteral("DIN0"), QStringLiteral("DIN1"), QStringLiteral("Z\u00e4hler"),
                             QStringLiteral("\u20ac\u0178")};
    auto anyIO = [&] { return ioKeys[pick(int(ioKeys.size()))]; };
    int lastHit = 0; // the search start as the round-robin walk keeps it

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<TRow> rows = walk();
        std::vector<TRow> live;
        for (const TRow& row : rows)
            if (row.Live)
                live.push_back(row);
        ASSERT_EQ(table->GetLiveCount(), int(live.size()));
        for (int n = 0; n < int(live.size()); ++n) {
            ASSERT_TRUE(table->GoToLiveRecord(n));
            ASSERT_EQ(current(), live[size_t(n)]) << "live row " << n;
        }
        for (int i = 0; i < 30; ++i) {
            const QString id = QStringLiteral("99R%1").arg(i);
            const auto first = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return r.ID == id; });
            ASSERT_EQ(table->LocateByID(id, false), first != rows.end()) << id.toStdString();
            if (first != rows.end()) {
                ASSERT_EQ(current(), *first);
            }
        }
    };

    for (int step = 0; step < 3000; ++step) {
        const int action = pick(100);
        if (action < 35) {
            table->WriteRecord({anyID(), anyUnit(), anyIO(), QString::number(step)});
        } else if (action < 50) {
            table->AppendWithID(anyID());
        } else if (action < 62) {
            table->DeleteByID(anyID());
        } else if (action < 70) {
            if (table->LocateByID(anyID(), true)) {
                table->SetFieldBool(TCustomDB::FieldDeleted, false);
                table->Post();
            }
        } else if (action < 80) {
            if (table->EditLiveRecord(pick(std::max(1, table->GetLiveCount())), true)) {
                table->SetFieldText(TCustomDB::FieldID, anyID());
                table->SetFieldText(TUpdateTimesDB::fUNIT, anyUnit());
                table->Post();
            }
        } else {
            // The round-robin search as a walk would do it.
            const QString unit = anyUnit(), io = anyIO();
            std::vector<TRow> live;
            for (const TRow& row : walk())
                if (row.Live)
                    live.push_back(row);
            std::optional<TRow> expected;
            int position = lastHit;
            for (int i = 0; i < int(live.size()); ++i, ++position) {
                if (position >= int(live.size()))
                    position = 0;
                if (live[size_t(position)].Unit == unit && live[size_t(position)].IO == io) {
                    expected = live[size_t(position)];
                    lastHit = position;
                    break;
                }
            }
            TUpdateTimesRecord found;
            ASSERT_EQ(table->FindRecord(unit, io, found), expected.has_value()) << "step " << step;
            if (expected) {
                EXPECT_EQ(found.ID, expected->ID);
                EXPECT_EQ(found.UPDATETIME, expected->Time) << "step " << step;
            }
        }
        if (step % 10 == 0)
            check("during");
    }
    check("after the run");
    table.reset();
    table = std::make_unique<TUpdateTimesDB>(FModule.UpdateTime_Table, false, path);
    check("after reopening");
}

// Lookups one after the other as the I/O lists make them (row after row,
// repeats, misses in between), with the rows changing under them: the found
// row and record are those a walk of the live rows from the last hit gives.
// The table holds a duplicate key, a dead row, fields padded with NULs and
// texts of the code page's upper half.
TEST_F(CustomDBTest, KeyLookupsInARowAgreeWithAWalkFromTheLastHit)
{
    const QString path = FFolder.Path(QStringLiteral("UpdateTi.DBF"));
    const QStringList ios{QStringLiteral("DIN1"), QStringLiteral("DIN2"), QStringLiteral("Z\u00e4hler"),
                          QStringLiteral("DIN4 long name of twenty-six"), QStringLiteral("\u20ac")};
    {
        TUpdateTimesDB table(FModule.UpdateTime_Table, true, path);
        int n = 0;
        for (const QString& unit : {QStringLiteral("U1"), QStringLiteral("U2")})
            for (const QString& io : ios)
                table.WriteRecord({QStringLiteral("99T%1").arg(n++), unit, io, QString::number(n)});
        table.WriteRecord({QStringLiteral("99D"), QStringLiteral("U1"), ios[1], QStringLiteral("dup")});
        table.WriteRecord({QStringLiteral("99X"), QStringLiteral("U2"), ios[0], QStringLiteral("dead")});
        table.DeleteByID(QStringLiteral("99X"));
    }
    {
        // Rows 1 and 6 padded with NULs after their texts.
        TDbf raw;
        raw.SetTableName(path);
        raw.Open();
        const TDbfLayout layout = raw.Layout();
        raw.Close();
        QByteArray bytes = ReadFileBytes(path);
        const int start = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        for (const int row : {1, 6}) {
            const int at = start + row * layout.RecordLength;
            for (const int field : {TUpdateTimesDB::fUNIT, TUpdateTimesDB::fIOTYPE}) {
                char* data = bytes.data() + at + layout.Offsets[size_t(field)];
                const int length = layout.Fields[size_t(field)].Length;
                for (int i = length - 1; i >= 0 && data[i] == ' '; --i)
                    data[i] = '\0';
            }
        }
        WriteFileBytes(path, bytes);
    }
    auto table = std::make_unique<TUpdateTimesDB>(FModule.UpdateTime_Table, false, path);

    struct TRow
    {
        QString ID, Unit, IO, Time;
    };
    int lastHit = 0; // of the walk
    const auto expect = [&](const QString& unit, const QString& io, const char* what) {
        SCOPED_TRACE(QStringLiteral("%1: %2/%3").arg(QLatin1String(what), unit, io).toStdString());
        std::vector<TRow> live;
        const TDbf& raw = table->Table();
        for (int r = 0; r < raw.RecordCount(); ++r)
            if (!raw.Value(r, 1).toBool())
                live.push_back({raw.Value(r, 0).toString(), raw.Value(r, 2).toString(), raw.Value(r, 3).toString(),
                                raw.Value(r, 4).toString()});
        std::optional<TRow> expected;
        for (int i = 0, n = lastHit; i < int(live.size()); ++i, ++n) {
            if (n >= int(live.size()))
                n = 0;
            if (live[size_t(n)].Unit == unit && live[size_t(n)].IO == io) {
                expected = live[size_t(n)];
                lastHit = n;
                break;
            }
        }
        // Into a record holding other texts, from key texts that are copies
        // of those given (other data than any earlier lookup's) ...
        TUpdateTimesRecord found{QStringLiteral("junk"), QStringLiteral("junk"), QStringLiteral("junk"),
                                 QStringLiteral("junk")};
        const QString unitCopy(unit.constData(), unit.size());
        ASSERT_EQ(table->FindRecord(unitCopy, io, found), expected.has_value());
        if (!expected) {
            EXPECT_EQ(found.ID, QStringLiteral("junk"));
            EXPECT_FALSE(table->HasCurrentRow());
            return;
        }
        EXPECT_EQ(found.ID, expected->ID);
        EXPECT_EQ(found.UNIT, unit);
        EXPECT_EQ(found.IOTYPE, io);
        EXPECT_EQ(found.UPDATETIME, expected->Time);
        EXPECT_EQ(table->GetFieldText(TCustomDB::FieldID), expected->ID);
        // ... and again, from keys that are the record's own members: the
        // same row (the last hit holds them).
        TUpdateTimesRecord keyed{QString(), unit, io, QString()};
        ASSERT_TRUE(table->FindRecord(keyed.UNIT, keyed.IOTYPE, keyed));
        EXPECT_EQ(keyed.ID, expected->ID);
        EXPECT_EQ(keyed.UNIT, unit);
        EXPECT_EQ(keyed.IOTYPE, io);
        EXPECT_EQ(keyed.UPDATETIME, expected->Time);
    };
    const QString u1 = QStringLiteral("U1"), u2 = QStringLiteral("U2");

    // Row after row, each twice, through the NUL-padded rows and the
    // duplicate: the first (U1, DIN2) is found, then from it on again.
    for (const QString& unit : {u1, u2})
        for (const QString& io : ios) {
            expect(unit, io, "in a row");
            expect(unit, QString(io), "repeated");
        }
    expect(u1, ios[1], "the duplicate after the last row");
    expect(u1, ios[1], "the duplicate repeated");
    expect(u1, ios[2], "past the duplicate");
    expect(u1, ios[1], "the duplicate again");
    // Misses between hits, and keys that are no field's text.
    for (const auto& [unit, io] :
         std::vector<std::pair<QString, QString>>{{u1, ios[2]},
                                                  {u1, ios[2] + QLatin1Char(' ')},
                                                  {u1, ios[3]},
                                                  {u1, QStringLiteral("DIN")},
                                                  {u1, QStringLiteral("DIN4 long name of twenty-sixx")},
                                                  {u1, ios[3]},
                                                  {u1, QStringLiteral("din4 long name of twenty-six")},
                                                  {u1, ios[4]},
                                                  {QStringLiteral("U3"), ios[4]},
                                                  {u1, ios[4]},
                                                  {u1, QString()},
                                                  {u1, QStringLiteral("\u0100")},
                                                  {u1, ios[4]},
                                                  {u2, ios[0]},
                                                  {u2, ios[0]}})
        expect(unit, io, "hits and misses");

    // The last hit's row changed: rewritten through the wrapper, then
    // through the table itself, then deleted and revived.
    expect(u1, ios[2], "before the change");
    table->WriteRecord({QStringLiteral("99T2"), u1, QStringLiteral("DIN9"), QStringLiteral("changed")});
    expect(u1, ios[2], "the old key after the change");
    expect(u1, QStringLiteral("DIN9"), "the new key");
    expect(u1, QStringLiteral("DIN9"), "the new key repeated");
    {
        TDbf& raw = table->Table();
        const int record = 2; // 99T2
        TDbfRecord bytes = raw.Record(record);
        bytes.SetText(TUpdateTimesDB::fIOTYPE, ios[2]);
        raw.WriteRecord(record, bytes);
    }
    expect(u1, QStringLiteral("DIN9"), "the key the table no longer holds");
    expect(u1, ios[2], "the key the table holds again");
    table->DeleteByID(QStringLiteral("99T2"));
    expect(u1, ios[2], "the row deleted");
    expect(u1, ios[3], "the row after the deleted one");
    expect(u1, ios[1], "back to the start");
    ASSERT_TRUE(table->LocateByID(QStringLiteral("99T2"), true));
    table->SetFieldBool(TCustomDB::FieldDeleted, false);
    table->Post();
    expect(u1, ios[2], "the row revived");
    expect(u1, ios[2], "the row revived, repeated");
    table->WriteRecord({QStringLiteral("99N"), u1, QStringLiteral("DIN9"), QStringLiteral("appended")});
    expect(u1, QStringLiteral("DIN9"), "an appended row");
    // While editing a row, and after reopening the table.
    ASSERT_TRUE(table->EditLiveRecord(0, true));
    expect(u1, QStringLiteral("DIN9"), "while editing");
    EXPECT_FALSE(table->IsEditing());
    table.reset();
    table = std::make_unique<TUpdateTimesDB>(FModule.UpdateTime_Table, false, path);
    lastHit = 0;
    expect(u1, QStringLiteral("DIN9"), "after reopening");
    expect(u1, QStringLiteral("DIN9"), "after reopening, repeated");
    expect(u1, ios[0], "after reopening, from the start");
}

// Lookups that go on from the last hit to the live row after it, that
// switch units (the last hit's row then holds another unit), that repeat
// the last hit and that find duplicates: each finds the row a walk of the
// live rows from the last hit on finds, before and after rows change.
TEST_F(CustomDBTest, LookupsFromTheLastHitOnAgreeWithAWalk)
{
    // Key texts made afresh for each lookup, and key texts kept and passed
    // again (as an I/O list passes its unit's ID and its points' names).
    for (const bool keptTexts : {false, true}) {
        SCOPED_TRACE(keptTexts ? "kept key texts" : "key texts of each lookup");
        const QString path = FFolder.Path(keptTexts ? QStringLiteral("UpdateK.DBF") : QStringLiteral("UpdateTi.DBF"));
        // Units and names of the rows in table order: U2's B twice (the second
        // dead), U1's C after U3's rows as well.
        std::vector<std::pair<QString, QString>> rows{
            {QStringLiteral("U1"), QStringLiteral("A")}, {QStringLiteral("U1"), QStringLiteral("B")},
            {QStringLiteral("U1"), QStringLiteral("C")}, {QStringLiteral("U2"), QStringLiteral("A")},
            {QStringLiteral("U2"), QStringLiteral("B")}, {QStringLiteral("U2"), QStringLiteral("B")},
            {QStringLiteral("U2"), QStringLiteral("C")}, {QStringLiteral("U3"), QStringLiteral("A")},
            {QStringLiteral("U1"), QStringLiteral("C")}, {QStringLiteral("U3"), QStringLiteral("B")}};
        TUpdateTimesDB table(FModule.UpdateTime_Table, true, path);
        for (size_t r = 0; r < rows.size(); ++r)
            table.WriteRecord({QStringLiteral("R%1").arg(r), rows[r].first, rows[r].second, QString::number(r)});
        table.DeleteByID(QStringLiteral("R5"));
        std::vector<int> live; // the live rows' numbers
        for (int r = 0; r < int(rows.size()); ++r)
            if (r != 5)
                live.push_back(r);
        int lastHit = 0; // of live
        std::map<std::string, QString> kept;
        const auto keyText = [&](const char* text) {
            if (!keptTexts)
                return QString::fromLatin1(text);
            return kept.try_emplace(text, QString::fromLatin1(text)).first->second;
        };
        const auto expect = [&](const char* unit, const char* io) {
            SCOPED_TRACE(std::string(unit) + "/" + io);
            int expected = -1;
            for (size_t i = 0; i < live.size() && expected < 0; ++i) {
                const size_t n = (size_t(lastHit) + i) % live.size();
                const auto& [u, o] = rows[size_t(live[n])];
                if (u == QLatin1String(unit) && o == QLatin1String(io)) {
                    expected = live[n];
                    lastHit = int(n);
                }
            }
            TUpdateTimesRecord found;
            ASSERT_EQ(table.FindRecord(keyText(unit), keyText(io), found), expected >= 0);
            if (expected >= 0) {
                EXPECT_EQ(found.ID, QStringLiteral("R%1").arg(expected));
                EXPECT_EQ(found.UPDATETIME, QString::number(expected));
            }
        };
        const std::vector<std::pair<const char*, const char*>> lookups{
            {"U1", "A"}, {"U1", "B"}, {"U1", "C"}, {"U1", "A"}, {"U1", "C"}, {"U2", "A"}, {"U2", "B"}, {"U2", "B"},
            {"U2", "C"}, {"U3", "A"}, {"U3", "B"}, {"U1", "A"}, {"U2", "A"}, {"U1", "B"}, {"U2", "B"}, {"U2", "C"},
            {"U1", "C"}, {"U1", "C"}, {"U2", "C"}, {"U1", "C"}, {"U3", "B"}, {"U3", "C"}, {"U3", "B"}, {"U1", "A"},
            {"U1", "A"}, {"U9", "A"}, {"U1", "B"}, {"U3", "A"}, {"U1", "C"}, {"U3", "B"}};
        for (const auto& [unit, io] : lookups)
            expect(unit, io);
        // Rows changed between lookups: the row after the last hit revived,
        // then given another name.
        expect("U2", "B");
        ASSERT_TRUE(table.LocateByID(QStringLiteral("R5"), true));
        table.SetFieldBool(TCustomDB::FieldDeleted, false);
        table.Post();
        live.insert(live.begin() + 5, 5); // after the last hit (row 4)
        for (const auto& [unit, io] : lookups)
            expect(unit, io);
        expect("U2", "B");
        table.WriteRecord({QStringLiteral("R5"), QStringLiteral("U2"), QStringLiteral("D"), QStringLiteral("5")});
        rows[5].second = QStringLiteral("D");
        expect("U2", "D");
        expect("U2", "C");
        for (const auto& [unit, io] : lookups)
            expect(unit, io);
    }
}

TEST_F(CustomDBTest, SecondWrapperOnAnOpenTableIsRefused)
{
    const QString path = FFolder.CopyFixture(QStringLiteral("UpdateTi.DBF"));
    TUpdateTimesDB first(FModule.UpdateTime_Table, false, path);
    try {
        TUpdateTimesDB second(FModule.Dummy_Table, false, path);
        FAIL() << "opened twice";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.FileName(), path);
        EXPECT_TRUE(error.Message().contains(path));
        EXPECT_TRUE(error.Message().contains(QLatin1String("in use")));
    }
    EXPECT_EQ(first.GetLiveCount(), 5);
}

TEST_F(CustomDBTest, BadFilesRaiseNamingTheFileAndWriteNothing)
{
    const QByteArray good = ReadFileBytes(tarvix::test::FixturePath(QStringLiteral("dbase/UpdateTi.DBF")));
    QByteArray swappedKeys = ReadFileBytes(tarvix::test::FixturePath(QStringLiteral("dbase/UnitsOld.DBF")));
    swappedKeys[68 + 32] = 'L'; // ID declared logical, one byte instead of 25
    swappedKeys[68 + 33] = 1;
    const int recordLength = (quint8(swappedKeys[10]) | (quint8(swappedKeys[11]) << 8)) - 24;
    swappedKeys[10] = char(recordLength & 0xFF);
    swappedKeys[11] = char(recordLength >> 8);
    QByteArray noTerminator = good;
    noTerminator[68 + 5 * 48] = ' ';
    struct Case
    {
        const char* what;
        QByteArray content;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", {}, "does not exist"},
        {"truncated header", good.left(40), "header is truncated"},
        {"count beyond the size", good.left(good.size() - 100), "disagrees with the file size"},
        {"no terminator", noTerminator, "no terminator"},
        {"not a table", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Project Brand=\"x\"/>"),
         "not a dBase level 7 table"},
        {"not a project table", swappedKeys, "not a project table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FFolder.Path(QString::fromLatin1(c.what).replace(' ', '_') + QStringLiteral(".DBF"));
        if (!c.content.isEmpty())
            WriteFileBytes(path, c.content);
        try {
            TUpdateTimesDB table(FModule.UpdateTime_Table, false, path);
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.Message().contains(path)) << error.what();
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.message))) << error.what();
        }
        EXPECT_FALSE(FModule.UpdateTime_Table.Active());
        if (!c.content.isEmpty()) {
            EXPECT_EQ(ReadFileBytes(path), c.content);
        }
    }
}

TEST_F(CustomDBTest, CopyIntoANewerStructureGoesByPositionAndFillsDefaults)
{
    TChangeCounter changes;
    const QString oldPath = FFolder.CopyFixture(QStringLiteral("UnitsOld.DBF"));
    TUnitsDB source(FModule.Dummy_Table, false, oldPath);
    EXPECT_EQ(source.Table().FieldCount(), 14);
    TUnitsDB target(FModule.Units_Table, true, FFolder.Path(QStringLiteral("NewTable.DBF")));
    target.CopyRecordsFrom(source, FFolder.Folder());
    EXPECT_EQ(changes.Count(), 1 + 2); // created, then one per copied row

    EXPECT_EQ(LiveIDs(target), (QStringList{"99U1", "99U4"}));
    EXPECT_EQ(target.Table().RecordCount(), 2); // the dead rows stay behind
    ASSERT_TRUE(target.LocateByID(QStringLiteral("99U4"), false));
    EXPECT_EQ(target.GetFieldText(TUnitsDB::fOUTPUTOFFS), "8");
    EXPECT_TRUE(target.IsFieldNull(TUnitsDB::fBROADCAST_ADDRESS)); // beyond the source's fields
    EXPECT_TRUE(target.IsFieldNull(TUnitsDB::fPARENT_UNIT_ID));
    EXPECT_EQ(target.Table().LanguageID(), 3);

    TUnitsRecord unit;
    ASSERT_TRUE(target.ReadRecord(0, unit));
    EXPECT_EQ(unit.NAME, "North");
    EXPECT_EQ(unit.DINPARALYS, "0.50;0.50");
    EXPECT_EQ(unit.BROADCAST_ADDRESS, 0);
    EXPECT_EQ(unit.PARENT_UNIT_ID, "");
}

TEST_F(CustomDBTest, CopyFillsNullSourceValuesWithTheTargetDefaults)
{
    TUnitsDB source(FModule.Dummy_Table, false, FFolder.CopyFixture(QStringLiteral("UnitsRows.DBF")));
    TUnitsDB target(FModule.Units_Table, true, FFolder.Path(QStringLiteral("NewTable.DBF")));
    target.CopyRecordsFrom(source, FFolder.Folder());
    EXPECT_EQ(LiveIDs(target), (QStringList{"990001", "990003"}));
    ASSERT_TRUE(target.GoToLiveRecord(0));
    EXPECT_FALSE(target.IsFieldNull(TUnitsDB::fBROADCAST_ADDRESS)); // the default expression "0"
    EXPECT_EQ(target.GetFieldInteger(TUnitsDB::fBROADCAST_ADDRESS), 0);
    EXPECT_TRUE(target.IsFieldNull(TUnitsDB::fPARENT_UNIT_ID)); // no default: stays empty
    EXPECT_EQ(target.GetFieldText(TUnitsDB::fDINDEB), "12,5");  // copied as stored
    ASSERT_TRUE(target.GoToLiveRecord(1));
    EXPECT_EQ(target.GetFieldInteger(TUnitsDB::fBROADCAST_ADDRESS), 17);
    EXPECT_EQ(target.GetFieldText(TUnitsDB::fPARENT_UNIT_ID), "990001");
}

TEST_F(CustomDBTest, CopyIntoANarrowerTableIsRefusedBeforeAnyRow)
{
    TUnitsDB source(FModule.Units_Table, false, FFolder.CopyFixture(QStringLiteral("UnitsRows.DBF")));
    const QString narrowPath = FFolder.CopyFixture(QStringLiteral("UnitsOld.DBF"));
    const QByteArray before = ReadFileBytes(narrowPath);
    {
        TUnitsDB narrow(FModule.Dummy_Table, false, narrowPath);
        EXPECT_THROW(narrow.CopyRecordsFrom(source, FFolder.Folder()), EDatabaseError);
        EXPECT_EQ(narrow.GetLiveCount(), 2);
    }
    EXPECT_EQ(ReadFileBytes(narrowPath), before);
}

TEST_F(CustomDBTest, FailedWriteRaisesWithTheFileNameAndLosesNoIndexEntry)
{
    const QString path = FFolder.Path(QStringLiteral("Address.DBF"));
    TAddressDB table(FModule.Address_Table, true, path);
    table.WriteRecord({QStringLiteral("99A"), QStringLiteral("U1"), QStringLiteral("5")});

    {
        tarvix::test::TScopedFileSizeLimit full(QFileInfo(path).size());
        ASSERT_TRUE(full.Active());
        for (auto write : std::vector<std::function<void()>>{
                 [&] {
                     table.WriteRecord({QStringLiteral("99B"), QStringLiteral("U1"), QStringLiteral("6")});
                 },
                 [&] { table.AppendWithID(QStringLiteral("99C")); },
             }) {
            try {
                write();
                ADD_FAILURE() << "a write beyond the limit passed silently";
            } catch (const EDatabaseError& error) {
                EXPECT_EQ(error.FileName(), path);
                EXPECT_TRUE(error.Message().contains(path)) << error.what();
            }
        }
    }

    EXPECT_FALSE(table.IsEditing());
    EXPECT_EQ(LiveIDs(table), QStringList{"99A"});
    EXPECT_FALSE(table.LocateByID(QStringLiteral("99B"), false));
    table.WriteRecord({QStringLiteral("99B"), QStringLiteral("U1"), QStringLiteral("6")});
    EXPECT_EQ(LiveIDs(table), (QStringList{"99A", "99B"}));
}

TEST_F(CustomDBTest, RowsAreChangedOnlyInEditModeAndDroppedWhenLeft)
{
    TAddressDB table(FModule.Address_Table, true, FFolder.Path(QStringLiteral("Address.DBF")));
    table.WriteRecord({QStringLiteral("99A"), QStringLiteral("U1"), QStringLiteral("5")});
    ASSERT_TRUE(table.LocateByID(QStringLiteral("99A"), false));
    EXPECT_THROW(table.SetFieldText(TAddressDB::fADDRESS, QStringLiteral("9")), EDatabaseError);
    EXPECT_THROW(table.Post(), EDatabaseError);

    table.Edit();
    table.SetFieldText(TAddressDB::fADDRESS, QStringLiteral("9"));
    EXPECT_EQ(table.GetFieldText(TAddressDB::fADDRESS), "9"); // the edited copy
    EXPECT_THROW(table.SetFieldText(7, QStringLiteral("x")), EDatabaseError);
    table.GoToLiveRecord(0); // leaving the row drops the change
    EXPECT_EQ(table.GetFieldText(TAddressDB::fADDRESS), "5");
}

// A wrapper of a table with a column of every form, read through its
// record reader and through the single-field readers.
class TAllFormsDB : public TCustomDB
{
public:
    struct TRecord
    {
        QString ID, Text, Decimal2, Decimal3, DecimalText, DecimalList, LogicalText, IntegerText, TextOfInteger;
        bool Flag = false;
        bool FlagOfText = false;
        qint32 Number = 0;
        qint32 NumberOfText = 0;
    };
    static std::vector<TDbfFieldDef> Fields()
    {
        return {TDbfFieldDef::Character(QStringLiteral("ID"), 10),   TDbfFieldDef::Logical(QStringLiteral("DELETED")),
                TDbfFieldDef::Character(QStringLiteral("TEXT"), 12), TDbfFieldDef::Character(QStringLiteral("NUM"), 12),
                TDbfFieldDef::Character(QStringLiteral("LIST"), 20), TDbfFieldDef::Logical(QStringLiteral("FLAG")),
                TDbfFieldDef::Integer(QStringLiteral("COUNT"))};
    }
    TAllFormsDB(TDbf& table, bool create, const QString& path) : TCustomDB(table, create, path, 2, 3) {}

    static const TColumnTable<TRecord>& Columns()
    {
        static const TColumnTable<TRecord> columns{
            {0, "ID", &TRecord::ID},
            {2, "TEXT", &TRecord::Text},
            {3, "NUM", &TRecord::Decimal2, TColumnForm::Decimal2},
            {3, "NUM", &TRecord::Decimal3, TColumnForm::Decimal3},
            {3, "NUM", &TRecord::DecimalText, TColumnForm::DecimalText},
            {4, "LIST", &TRecord::DecimalList, TColumnForm::DecimalList},
            {5, "FLAG", &TRecord::LogicalText, TColumnForm::Logical},
            {5, "FLAG", &TRecord::Flag, TColumnForm::Logical},
            {6, "COUNT", &TRecord::IntegerText, TColumnForm::Integer},
            {6, "COUNT", &TRecord::Number, TColumnForm::Integer},
            {6, "COUNT", &TRecord::TextOfInteger},
            {2, "TEXT", &TRecord::FlagOfText},
            {3, "NUM", &TRecord::NumberOfText},
        };
        return columns;
    }
    TRecord Read() const
    {
        TRecord record;
        ReadColumns(Columns(), record);
        return record;
    }
    bool Find(const QString& text, const QString& number, TRecord& record)
    {
        return FindRow(text, number, Columns(), record);
    }
    // The same record from the single-field readers.
    TRecord ReadFieldByField() const
    {
        TRecord record;
        record.ID = GetFieldText(0);
        record.Text = GetFieldText(2);
        record.Decimal2 = FormatNumberText(GetFieldText(3), 8, 2);
        record.Decimal3 = FormatNumberText(GetFieldText(3), 8, 3);
        record.DecimalText = GetFieldText(3);
        record.DecimalList = FormatDecimalList(GetFieldText(4));
        record.LogicalText = GetFieldBool(5) ? QStringLiteral("true") : QStringLiteral("false");
        record.Flag = GetFieldBool(5);
        record.IntegerText = QString::number(GetFieldInteger(6));
        record.Number = GetFieldInteger(6);
        record.TextOfInteger = GetFieldText(6);
        record.FlagOfText = GetFieldValue(2).toBool();
        record.NumberOfText = GetFieldValue(3).toInt();
        return record;
    }
};

void ExpectSameRecord(const TAllFormsDB::TRecord& a, const TAllFormsDB::TRecord& b)
{
    const auto texts = [](const TAllFormsDB::TRecord& r) {
        return QStringList{r.ID,
                           r.Text,
                           r.Decimal2,
                           r.Decimal3,
                           r.DecimalText,
                           r.DecimalList,
                           r.LogicalText,
                           r.IntegerText,
                           r.TextOfInteger,
                           QString::number(r.Flag),
                           QString::number(r.FlagOfText),
                           QString::number(r.Number),
                           QString::number(r.NumberOfText)};
    };
    EXPECT_EQ(texts(a), texts(b));
}

TEST_F(CustomDBTest, RecordReaderGivesWhatTheFieldReadersGive)
{
    const QString path = FFolder.Path(QStringLiteral("AllForms.DBF"));
    TDbf dbf(TAllFormsDB::Fields());
    TAllFormsDB table(dbf, true, path);
    struct TRow
    {
        QString ID, Text, Number, List;
        QVariant Flag, Count;
    };
    // Blanks and nulls, the code page's upper half, texts that fill the
    // field, odd decimals.
    const std::vector<TRow> rows{
        {"R1", "plain", "12.5", "1;2", true, 7},
        {"R2", "", "", "", QVariant(), QVariant()},
        {"R3", "Z\u00e4hler \u20ac", "-0.004", ";", false, -12},
        {"R4", "abcdefghijkl", "123456789", "0.125;;9.999", true, 2147483647},
        {"R5", " lead", "1,5", "x", false, 0},
        {"R6", "true", "42", "3", QVariant(), -2147483647},
    };
    for (const TRow& row : rows) {
        table.AppendWithID(row.ID);
        ASSERT_TRUE(table.LocateByID(row.ID, true));
        table.SetFieldText(2, row.Text);
        table.SetFieldText(3, row.Number);
        table.SetFieldText(4, row.List);
        table.SetFieldValue(5, row.Flag);
        table.SetFieldValue(6, row.Count);
        // While editing, the record comes from the row being edited.
        ExpectSameRecord(table.Read(), table.ReadFieldByField());
        table.Post();
    }
    table.DeleteByID(QStringLiteral("R3")); // still readable as a row of the table
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.ID.toStdString());
        ASSERT_TRUE(table.LocateByID(row.ID, false));
        ExpectSameRecord(table.Read(), table.ReadFieldByField());
    }
    TAllFormsDB::TRecord found;
    ASSERT_TRUE(table.Find(QStringLiteral("abcdefghijkl"), QStringLiteral("123456789"), found));
    EXPECT_EQ(found.ID, "R4");
    ExpectSameRecord(found, table.ReadFieldByField());
    EXPECT_FALSE(table.Find(QStringLiteral("Z\u00e4hler \u20ac"), QStringLiteral("-0.004"), found)); // deleted
    ASSERT_TRUE(table.GoToLiveRecord(0));
    table.GoToLiveRecord(99);
    EXPECT_THROW(table.Read(), EDatabaseError); // no current row
}

// Decimal columns read within a load take the separator asked once in it
// (a load after the default locale changed sees the change); the texts
// read, first formatted and then remembered, are pooled like the table's.
TEST_F(CustomDBTest, DecimalColumnsReadInALoadTakeItsSeparatorAndArePooled)
{
    const QString path = FFolder.Path(QStringLiteral("Decimals.DBF"));
    TDbf dbf(TAllFormsDB::Fields());
    TAllFormsDB table(dbf, true, path);
    table.AppendWithID(QStringLiteral("R1"));
    ASSERT_TRUE(table.LocateByID(QStringLiteral("R1"), true));
    table.SetFieldText(2, QStringLiteral("text"));
    table.SetFieldText(3, QStringLiteral("12.5"));
    table.SetFieldText(4, QStringLiteral("1;-1"));
    table.Post();
    const auto expectRead = [&](const QString& decimal2, const QString& decimal3, const QString& list) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            ASSERT_TRUE(table.LocateByID(QStringLiteral("R1"), false));
            const TAllFormsDB::TRecord read = table.Read();
            EXPECT_EQ(read.Decimal2, decimal2);
            EXPECT_EQ(read.Decimal3, decimal3);
            EXPECT_EQ(read.DecimalList, list);
            for (const QString* text :
                 {&read.Text, &read.Decimal2, &read.Decimal3, &read.DecimalText, &read.DecimalList})
                EXPECT_TRUE(TDbfTextPool::Holds(*text)) << text->toStdString();
        }
    };
    {
        const TDecimalSeparatorScope load;
        expectRead(QStringLiteral("12.50"), QStringLiteral("12.500"), QStringLiteral("1.00;-1.00"));
    }
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "no German locale on this machine";
    for (int load = 0; load < 2; ++load) {
        const TDecimalSeparatorScope scope;
        const TDecimalSeparatorScope nested;
        expectRead(QStringLiteral("12,50"), QStringLiteral("12,500"), QStringLiteral("1,00;-1,00"));
    }
}

// Records that every column fills, read in place, and the same records read
// by building a new one: a wrapper of either kind over one table.
template <int Kind> struct TPlainRecord
{
    QString ID, Unit, Key, Text, Decimal2, Decimal3, DecimalText, List;
    bool Flag = false;
    qint32 Count = 0;
};
using TInPlaceRecord = TPlainRecord<0>; // read in place
using TMovedRecord = TPlainRecord<1>;   // not opted in: built and moved
// Opted in, but a member of its own is no column: read by building.
struct TPositionedRecord
{
    QString ID, Unit, Key, Text, Decimal2, Decimal3, DecimalText, List;
    bool Flag = false;
    qint32 Count = 0;
    int Position = 0;
};

} // namespace

template <> inline constexpr bool ColumnsFillRecord<TInPlaceRecord> = true;
template <> inline constexpr bool ColumnsFillRecord<TPositionedRecord> = true;

namespace {

static_assert(column_detail::MemberCount<TInPlaceRecord>() == 10);
static_assert(column_detail::MemberCount<TPositionedRecord>() == 11);
static_assert(column_detail::MemberCount<TMappingsRecord>() == 13);
static_assert(column_detail::MemberCount<TUnitsRecord>() == 15);

std::vector<TDbfFieldDef> PlainFields(bool narrow = false)
{
    std::vector<TDbfFieldDef> fields{
        TDbfFieldDef::Character(QStringLiteral("ID"), 10), TDbfFieldDef::Logical(QStringLiteral("DELETED")),
        TDbfFieldDef::Character(QStringLiteral("UNIT"), 12), TDbfFieldDef::Character(QStringLiteral("KEY"), 5),
        TDbfFieldDef::Character(QStringLiteral("TEXT"), 20)};
    if (narrow) // an older structure: the later columns have no fields
        return fields;
    fields.push_back(TDbfFieldDef::Character(QStringLiteral("NUM"), 12));
    fields.push_back(TDbfFieldDef::Character(QStringLiteral("LIST"), 20));
    fields.push_back(TDbfFieldDef::Logical(QStringLiteral("FLAG")));
    fields.push_back(TDbfFieldDef::Integer(QStringLiteral("COUNT")));
    return fields;
}

template <class TRecord> class TPlainDB : public TCustomDB
{
public:
    TPlainDB(TDbf& table, bool create, const QString& path) : TCustomDB(table, create, path, 2, 3) {}
    static const TColumnTable<TRecord>& Columns()
    {
        using R = TRecord;
        static const TColumnTable<R> columns{
            {0, "ID", &R::ID},
            {2, "UNIT", &R::Unit},
            {3, "KEY", &R::Key},
            {4, "TEXT", &R::Text},
            {5, "NUM", &R::Decimal2, TColumnForm::Decimal2},
            {5, "NUM", &R::Decimal3, TColumnForm::Decimal3},
            {5, "NUM", &R::DecimalText, TColumnForm::DecimalText},
            {6, "LIST", &R::List, TColumnForm::DecimalList},
            {7, "FLAG", &R::Flag, TColumnForm::Logical},
            {8, "COUNT", &R::Count, TColumnForm::Integer},
        };
        return columns;
    }
    bool ReadLive(int n, TRecord& record) { return ReadLiveRecord(n, Columns(), record); }
    void ReadCurrent(TRecord& record) const { ReadColumns(Columns(), record); }
    bool Find(const QString& unit, const QString& key, TRecord& record)
    {
        return FindRow(unit, key, Columns(), record);
    }
};

template <class TRecord> QStringList PlainTexts(const TRecord& r)
{
    return {r.ID, r.Unit, r.Key, r.Text, r.Decimal2, r.Decimal3, r.DecimalText, r.List, QString::number(r.Flag),
            QString::number(r.Count),
            // null and empty texts alike would hide a member left unset
            QString::number(int(r.ID.isNull())) + QString::number(int(r.Text.isNull())) +
                QString::number(int(r.List.isNull()))};
}

// Texts that own no characters (literals, as pooled texts are); with
// `owned`, every other one owns its characters instead.
template <class TRecord> void FillWithJunk(TRecord& r, bool owned = false)
{
    bool own = false;
    for (QString* text : {&r.ID, &r.Unit, &r.Key, &r.Text, &r.Decimal2, &r.Decimal3, &r.DecimalText, &r.List}) {
        *text = owned && own ? QString::fromLatin1("junk") : QStringLiteral("junk");
        own = !own;
    }
    r.Flag = true;
    r.Count = 99;
}

// Every read of the plain table, each as the record's texts: each live row
// read into a new record, into one holding other values (texts that own
// their characters or not), and while it is being edited; then each key
// looked for, into records holding other values and into one whose members
// are the keys looked for.
template <class TRecord>
std::vector<QStringList> ReadEveryWay(const QString& path, int count,
                                      const std::vector<std::pair<QString, QString>>& keys)
{
    TDbf dbf(PlainFields());
    TPlainDB<TRecord> table(dbf, false, path);
    std::vector<QStringList> texts;
    for (int n = 0; n <= count; ++n) {
        TRecord fresh;
        texts.push_back(PlainTexts(fresh) << QString::number(table.ReadLive(n, fresh)));
        texts.back() += PlainTexts(fresh);
        TRecord other;
        FillWithJunk(other);
        table.ReadLive(n, other);
        texts.push_back(PlainTexts(other));
        TRecord owning;
        FillWithJunk(owning, true);
        table.ReadLive(n, owning);
        texts.push_back(PlainTexts(owning));
        if (table.EditLiveRecord(n, true)) {
            TRecord editing;
            FillWithJunk(editing);
            table.ReadCurrent(editing);
            texts.push_back(PlainTexts(editing));
            table.Cancel();
        }
    }
    for (const auto& [unit, key] : keys) {
        TRecord found;
        FillWithJunk(found);
        const bool hit = table.Find(unit, key, found);
        texts.push_back(PlainTexts(found) << QString::number(hit));
        TRecord owning;
        FillWithJunk(owning, true);
        table.Find(unit, key, owning);
        texts.push_back(PlainTexts(owning));
        TRecord keyed;
        FillWithJunk(keyed);
        keyed.Unit = unit;
        keyed.Key = key;
        table.Find(keyed.Unit, keyed.Key, keyed);
        texts.push_back(PlainTexts(keyed));
    }
    return texts;
}

TEST_F(CustomDBTest, RecordsFilledInPlaceReadAsRecordsBuiltAndMoved)
{
    const QString path = FFolder.Path(QStringLiteral("Plain.DBF"));
    TDbf dbf(PlainFields());
    auto writer = std::make_unique<TPlainDB<TMovedRecord>>(dbf, true, path);
    struct TRow
    {
        QString ID, Unit, Key, Text, Number, List;
        QVariant Flag, Count;
    };
    // Blank and null fields, texts that fill their fields, the code page's
    // upper half, decimals of every kind, logicals and integers at their edges.
    const std::vector<TRow> rows{
        {"R1", "U1", "1", "plain", "12.5", "1;2", true, 7},
        {"R2", "U1", "2", "", "", "", QVariant(), QVariant()},
        {"R3", "U1", "12345", "Z\u00e4hler \u20ac", "-0.004", ";", false, -12},
        {"R4", "U2", "1", "abcdefghijklmnopqrst", "123456789", "0.125;;9.999", true, 2147483647},
        {"R5", "Unit \u00e9 12345", "x", " lead", "1,5", "x", false, 0},
        {"R6", "U2", "2", "true", "42", "3", QVariant(), -2147483647},
        {"R7", "", "", "last", "-1", "-1;-1", true, 1},
    };
    for (const TRow& row : rows) {
        writer->AppendWithID(row.ID);
        ASSERT_TRUE(writer->LocateByID(row.ID, true));
        writer->SetFieldText(2, row.Unit);
        writer->SetFieldText(3, row.Key);
        writer->SetFieldText(4, row.Text);
        writer->SetFieldText(5, row.Number);
        writer->SetFieldText(6, row.List);
        writer->SetFieldValue(7, row.Flag);
        writer->SetFieldValue(8, row.Count);
        writer->Post();
    }
    writer.reset();
    // Raw bytes a logical field may hold: 'y' reads true, '?' null.
    {
        QByteArray bytes = ReadFileBytes(path);
        const TDbfHeader header = dbf::ParseHeader(bytes);
        const int flag = header.Layout.Offsets[7];
        bytes[header.HeaderLength + 0 * header.Layout.RecordLength + flag] = 'y';
        bytes[header.HeaderLength + 1 * header.Layout.RecordLength + flag] = '?';
        WriteFileBytes(path, bytes);
    }

    const std::vector<std::pair<QString, QString>> keys{
        {"U1", "2"},  {"U2", "1"}, {"U2", "1"}, {"U1", "1"},     {"Unit \u00e9 12345", "x"}, {"", ""}, {"U1", "3"},
        {"U1 ", "1"}, {"u1", "1"}, {"U2", "2"}, {"U1", "12345"},
    };
    const auto inPlace = ReadEveryWay<TInPlaceRecord>(path, int(rows.size()), keys);
    const auto moved = ReadEveryWay<TMovedRecord>(path, int(rows.size()), keys);
    ASSERT_EQ(inPlace.size(), moved.size());
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(inPlace[i], moved[i]) << "read " << i;

    // A member that is no column: the record is built and moved over, as a
    // record that does not opt in.
    {
        TDbf dbf(PlainFields());
        TPlainDB<TPositionedRecord> table(dbf, false, path);
        TPositionedRecord record;
        record.Position = 7;
        ASSERT_TRUE(table.ReadLive(3, record));
        EXPECT_EQ(record.Position, 0);
        EXPECT_EQ(record.Text, "abcdefghijklmnopqrst");
    }
    // A table of an older structure lacks fields the columns name: the read
    // raises and leaves the record as it was.
    const QString narrow = FFolder.Path(QStringLiteral("Narrow.DBF"));
    {
        TDbf narrowDbf(PlainFields(true));
        TCustomDB created(narrowDbf, true, narrow);
        created.AppendWithID(QStringLiteral("N1"));
    }
    TDbf anyDbf;
    TPlainDB<TInPlaceRecord> table(anyDbf, false, narrow);
    TInPlaceRecord record;
    FillWithJunk(record);
    EXPECT_THROW(table.ReadLive(0, record), EDatabaseError);
    EXPECT_EQ(record.ID, "junk");
    EXPECT_EQ(record.Count, 99);
}

// ---- Decimal texts ----

// Decimal columns whose stored texts repeat row after row, change, are
// empty, and are read again in another locale and with other text pools:
// read in place they give what the records built and moved give.
TEST_F(CustomDBTest, RepeatedDecimalTextsReadInPlaceAsBuilt)
{
    const QString path = FFolder.Path(QStringLiteral("Repeats.DBF"));
    {
        TDbf dbf(PlainFields());
        TPlainDB<TMovedRecord> writer(dbf, true, path);
        // The last row as the first: a read begins with the text the read
        // before ended with.
        const QStringList numbers{"1", "1", "2", "", "", "2.5", "1.5", "1", "-0.004", "-1", "2.5", "1"};
        const QStringList lists{"1;2", "1;2", "2;1", "", "-1", "1;2", "", "", "3", "4", "2;1", "1;2"};
        for (int r = 0; r < int(numbers.size()); ++r) {
            const QString id = QStringLiteral("R%1").arg(r);
            writer.AppendWithID(id);
            ASSERT_TRUE(writer.LocateByID(id, true));
            writer.SetFieldText(2, QStringLiteral("U"));
            writer.SetFieldText(3, QString::number(r));
            writer.SetFieldText(5, numbers[r]);
            writer.SetFieldText(6, lists[r]);
            writer.Post();
        }
    }
    // The same rows in a second file: both tables stay open throughout.
    const QString copy = FFolder.Path(QStringLiteral("Repeats2.DBF"));
    WriteFileBytes(copy, ReadFileBytes(path));
    TDbf inPlaceDbf(PlainFields());
    TPlainDB<TInPlaceRecord> inPlaceTable(inPlaceDbf, false, path);
    TDbf movedDbf(PlainFields());
    TPlainDB<TMovedRecord> movedTable(movedDbf, false, copy);
    const auto readAll = [&](auto& table, auto record) {
        std::vector<QStringList> texts;
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 0; table.ReadLive(n, record); ++n)
                texts.push_back(PlainTexts(record));
            for (int n = 0; n < 12; ++n)
                if (table.Find(QStringLiteral("U"), QString::number(n), record))
                    texts.push_back(PlainTexts(record));
        }
        return texts;
    };
    const auto expectSame = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto inPlace = readAll(inPlaceTable, TInPlaceRecord());
        const auto moved = readAll(movedTable, TMovedRecord());
        ASSERT_EQ(inPlace.size(), moved.size());
        for (size_t i = 0; i < moved.size(); ++i)
            EXPECT_EQ(inPlace[i], moved[i]) << "read " << i;
    };
    expectSame("as opened");
    {
        const TDecimalSeparatorScope load;
        expectSame("in a load");
    }
    {
        tarvix::test::TScopedLocale german("de_DE.UTF-8");
        if (german.Active()) {
            expectSame("in another locale");
            const TDecimalSeparatorScope load;
            expectSame("in a load in another locale");
        }
    }
    expectSame("back in the first locale");
    {
        TDbfTextPool small;
        const TDbfTextPool::TScopedInstall install(small);
        expectSame("with a pool of its own");
    }
    expectSame("after that pool");
    {
        TDbfTextPool full(64, 0, 16);
        const TDbfTextPool::TScopedInstall install(full);
        expectSame("with a pool that takes nothing");
    }
    expectSame("after that pool");
}

TEST(DecimalTexts, FormatNumberTextReadsAnySeparator)
{
    struct Case
    {
        QString text;
        int width;
        int decimals;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"12,5", 8, 2, "12.50"},
        {"12.5", 8, 2, "12.50"},
        {"-3.25", 8, 2, "-3.25"},
        {"", 8, 2, "0.00"},
        {"1.2.3", 8, 2, "1.20"},
        {"abc", 8, 2, "0.00"},
        {".5", 8, 2, "0.50"},
        {"5.", 8, 2, "5.00"},
        {"-", 8, 2, "0.00"},
        {"-0.001", 8, 2, "0.00"}, // no sign on a zero
        {"0.125", 8, 2, "0.13"},  // halves round away from zero
        {"2.675", 8, 2, "2.68"},
        {"-2.675", 8, 2, "-2.68"},
        {"9.999", 8, 2, "10.00"},
        {"0.006", 8, 2, "0.01"},
        {"0.004", 8, 2, "0.00"},
        {"12.5", 8, 3, "12.500"},
        {"0.25", 8, 3, "0.250"},
        {"123456.789", 8, 3, "123456.790"}, // eight significant digits
        {"1234567.89", 8, 2, "1234567.90"},
        {"12345678", 8, 2, "12345678.00"},
        {"123456789", 8, 2, "1.2345679E8"}, // more integer digits than the width
        {"007.50", 8, 2, "7.50"},
        {"1e5", 8, 2, "1.50"},   // 'e' ends the digits like any other character
        {" 12.5", 8, 2, "0.12"}, // a blank ends them before the first digit
        {"12.5", 8, 0, "13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TCustomDB::FormatNumberText(c.text, c.width, c.decimals), c.expected);
    }
}

TEST(DecimalTexts, NormaliseDecimalTextStoresInvariantText)
{
    struct Case
    {
        QString text;
        QString expected; // empty: a conversion error
    };
    const std::vector<Case> cases = {
        {"", "-1"},  {"0.5", "0.5"}, {"12.50", "12.5"}, {"-3", "-3"},  {" 7 ", "7"}, {"1e3", "1000"},
        {"abc", {}}, {"1,5", {}},    {" ", {}},         {"1.2.3", {}}, {"INF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.expected.isEmpty())
            EXPECT_THROW(TCustomDB::NormaliseDecimalText(c.text), EConvertError);
        else
            EXPECT_EQ(TCustomDB::NormaliseDecimalText(c.text), c.expected);
    }
}

TEST(DecimalTexts, ListsKeepTheirSeparators)
{
    struct Case
    {
        QString text;
        QString stored;
        QString read;
    };
    const std::vector<Case> cases = {
        {"1;;2", "1;-1;2", "1.00;-1.00;2.00"},
        {"0.5;0.5", "0.5;0.5", "0.50;0.50"},
        {"1;", "1;", "1.00;"},
        {";", "-1;", "-1.00;"},
        {"", "", ""},
        {"2.5", "2.5", "2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TCustomDB::NormaliseDecimalList(c.text), c.stored);
        EXPECT_EQ(TCustomDB::FormatDecimalList(c.stored), c.read);
    }
    EXPECT_THROW(TCustomDB::NormaliseDecimalList(QStringLiteral("1;x;2")), EConvertError);
    // Stored lists as they come, read piece by piece as a split would read them.
    for (const QString stored : {";;", ";1", "1;2;", "x;;-2.25", "-1;-1;-1;-1", "12345678.9;0.001", "1;2;3;4;5;6"}) {
        const QStringList pieces = stored.split(QLatin1Char(';'));
        QString expected;
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            expected += TCustomDB::FormatFixed8x2(pieces[i]) + QLatin1Char(';');
        if (!pieces.back().isEmpty())
            expected += TCustomDB::FormatFixed8x2(pieces.back());
        EXPECT_EQ(TCustomDB::FormatDecimalList(stored), expected) << stored.toStdString();
    }
}

TEST(DecimalTexts, UserLocaleGovernsEntryAndDisplayNotStorage)
{
    tarvix::test::TScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "no German locale on this machine";
    EXPECT_EQ(TCustomDB::NormaliseDecimalText(QStringLiteral("12,5")), "12.5");
    EXPECT_THROW(TCustomDB::NormaliseDecimalText(QStringLiteral("12.5")), EConvertError);
    EXPECT_EQ(TCustomDB::FormatFixed8x2(QStringLiteral("12.5")), "12,50");
    EXPECT_EQ(TCustomDB::FormatFixed8x2(QStringLiteral("12,5")), "12,50");
    EXPECT_EQ(TCustomDB::NormaliseDecimalList(QStringLiteral("0,5;;1,25")), "0.5;-1;1.25");
}

} // namespace
