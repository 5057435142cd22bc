// The table component on real files: creating, exclusive opening, writing
// through, deletion marks and the failures it must report.
#include "platform/dbase/Dbf.h"
#include "platform/dbase/DbfStructure.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using tarvix::test::ReadFileBytes;
using tarvix::test::WriteFileBytes;

std::vector<TDbfFieldDef> Fields()
{
    return {TDbfFieldDef::Character(QStringLiteral("ID"), 25), TDbfFieldDef::Logical(QStringLiteral("DELETED")),
            TDbfFieldDef::Character(QStringLiteral("NAME"), 10),
            TDbfFieldDef::Integer(QStringLiteral("COUNT"), QStringLiteral("0"))};
}

// A file a case puts in place.
struct TFileCase
{
    const char* what;
    std::function<void(const QString&)> make; // none: no file at all
};

// Makes a file of these bytes.
std::function<void(const QString&)> FileOf(const QByteArray& content)
{
    return [content](const QString& path) { WriteFileBytes(path, content); };
}

// The bytes of a file; none when there is no such file.
QByteArray BytesIfAFile(const QString& path)
{
    return QFileInfo(path).isFile() ? ReadFileBytes(path) : QByteArray();
}

class DbfTest : public ::testing::Test
{
protected:
    QString Path(const QString& name = QStringLiteral("T.DBF")) const { return FDir.filePath(name); }
    // Puts the case's file in place, named after the case; answers its path.
    QString PutCaseFile(const TFileCase& c, const QString& prefix = QString()) const
    {
        const QString path = Path(prefix + QString::fromLatin1(c.what).replace(' ', '_') + QStringLiteral(".dbf"));
        if (c.make)
            c.make(path);
        return path;
    }

    // Creates and opens a table with the sample fields.
    void CreateAndOpen(TDbf& table, const QString& path)
    {
        table.SetTableName(path);
        table.SetLanguageID(3);
        table.CreateTable();
        table.Open();
    }

    int AppendRow(TDbf& table, const QString& id, const QString& name, qint32 count)
    {
        TDbfRecord record = table.NewRecord();
        record.SetText(0, id);
        record.SetLogical(1, false);
        record.SetText(2, name);
        record.SetInteger(3, count);
        return table.AppendRecord(record);
    }

    // Writes good.dbf with the sample fields and `rows` rows ("A" "x" 1,
    // "B" "y" 2); answers its bytes.
    QByteArray GoodFile(int rows)
    {
        TDbf good(Fields());
        CreateAndOpen(good, Path(QStringLiteral("good.dbf")));
        const char* ids[] = {"A", "B"};
        const char* names[] = {"x", "y"};
        for (int row = 0; row < rows && row < 2; ++row)
            AppendRow(good, QString::fromLatin1(ids[row]), QString::fromLatin1(names[row]), row + 1);
        good.Close();
        return ReadFileBytes(Path(QStringLiteral("good.dbf")));
    }

    QTemporaryDir FDir;
};

// A row written as it stands leaves the file as it was, its date too; a
// row that changes stamps the date.
TEST_F(DbfTest, ARowWrittenAsItStandsLeavesTheFileAsItWas)
{
    const QString path = Path(QStringLiteral("good.dbf"));
    QByteArray bytes = GoodFile(2);
    // Last written on 1 January 1999.
    bytes[1] = char(99);
    bytes[2] = char(1);
    bytes[3] = char(1);
    WriteFileBytes(path, bytes);
    TDbf table(Fields());
    table.SetTableName(path);
    table.Open();
    table.WriteRecord(1, table.Record(1));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    TDbfRecord record = table.Record(1);
    record.SetText(2, QStringLiteral("z"));
    table.WriteRecord(1, record);
    table.Close();
    const QByteArray changed = ReadFileBytes(path);
    EXPECT_NE(changed.mid(1, 3), bytes.mid(1, 3));
    EXPECT_NE(changed, bytes);
}

TEST_F(DbfTest, RowsWrittenThroughSurviveAReopen)
{
    const QString path = Path();
    {
        TDbf table(Fields());
        CreateAndOpen(table, path);
        EXPECT_EQ(table.RecordCount(), 0);
        EXPECT_EQ(AppendRow(table, QStringLiteral("A"), QStringLiteral("first"), 1), 0);
        EXPECT_EQ(AppendRow(table, QStringLiteral("B"), QStringLiteral("second"), -5), 1);
        TDbfRecord record = table.Record(0);
        record.SetText(2, QStringLiteral("changed"));
        record.SetNull(3);
        table.WriteRecord(0, record);
        table.DeleteRecord(1);

        // Everything is on disk before the table is closed.
        const QByteArray bytes = ReadFileBytes(path);
        const int headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        const int recordLength = 1 + 25 + 1 + 10 + 4;
        EXPECT_EQ(bytes.size(), headerLength + 2 * recordLength + 1);
        EXPECT_EQ(bytes[4], 2);
        EXPECT_EQ(bytes[headerLength], ' ');
        EXPECT_EQ(bytes[headerLength + recordLength], '*');
        EXPECT_EQ(bytes.back(), '\x1a');
    }
    TDbf reader; // no declared fields: takes the file's own structure
    reader.SetTableName(path);
    reader.Open();
    EXPECT_EQ(reader.FieldCount(), 4);
    EXPECT_EQ(reader.LanguageID(), 3);
    EXPECT_EQ(reader.Field(3).DefaultExpr, QStringLiteral("0"));
    ASSERT_EQ(reader.RecordCount(), 2);
    EXPECT_EQ(reader.Value(0, 0), QStringLiteral("A"));
    EXPECT_EQ(reader.Value(0, 1), false);
    EXPECT_EQ(reader.Value(0, 2), QStringLiteral("changed"));
    EXPECT_FALSE(reader.Value(0, 3).isValid());
    EXPECT_FALSE(reader.IsDeleted(0));
    EXPECT_TRUE(reader.IsDeleted(1)); // marked, still readable
    EXPECT_EQ(reader.Value(1, 2), QStringLiteral("second"));
    EXPECT_EQ(reader.Value(1, 3), -5);
}

TEST_F(DbfTest, SecondOpenerIsRefusedUntilTheFirstCloses)
{
    TDbf first(Fields());
    CreateAndOpen(first, Path());
    AppendRow(first, QStringLiteral("A"), QStringLiteral("x"), 1);
    const QByteArray before = ReadFileBytes(Path());

    TDbf second;
    second.SetTableName(Path());
    try {
        second.Open();
        FAIL() << "opened twice";
    } catch (const EDbfError& error) {
        EXPECT_EQ(error.FileName(), Path());
        EXPECT_TRUE(error.Message().contains(QLatin1String("in use")));
        EXPECT_TRUE(error.Message().contains(Path()));
    }
    TDbf creator(Fields());
    creator.SetTableName(Path());
    EXPECT_THROW(creator.CreateTable(), EDbfError); // would wipe the open table
    EXPECT_EQ(ReadFileBytes(Path()), before);

    first.Close();
    second.Open();
    EXPECT_EQ(second.RecordCount(), 1);
}

TEST_F(DbfTest, OpenFailuresNameTheFileAndWriteNothing)
{
    struct Case
    {
        const char* what;
        QByteArray content; // empty: no file at all
        const char* message;
    };
    const QByteArray valid = GoodFile(1);
    QByteArray countTooHigh = valid;
    countTooHigh[4] = 9;
    QByteArray noTerminator = valid;
    noTerminator[68 + 4 * 48] = 0;

    const std::vector<Case> cases = {
        {"missing", QByteArray(), "does not exist"},
        {"truncated header", valid.left(31), "too short for a table header"},
        {"count beyond the size", countTooHigh, "record count 9 disagrees with the file size"},
        {"no terminator", noTerminator, "field descriptor list has no terminator"},
        {"not a table", QByteArray("PK\x03\x04 this is a zip archive, not a table"), "not a dBase level 7 table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QStringLiteral("%1.dbf").arg(QString::fromLatin1(c.what).replace(' ', '_')));
        if (!c.content.isEmpty())
            WriteFileBytes(path, c.content);
        TDbf table(Fields());
        table.SetTableName(path);
        try {
            table.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDbfError& error) {
            EXPECT_EQ(error.FileName(), path);
            EXPECT_TRUE(error.Message().contains(path)) << error.what();
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.message))) << error.what();
        }
        EXPECT_FALSE(table.Active());
        if (c.content.isEmpty())
            EXPECT_FALSE(QFile::exists(path));
        else
            EXPECT_EQ(ReadFileBytes(path), c.content);
    }

    // A file that is there but does not open gives the system's reason.
    const QString folder = Path(QStringLiteral("folder.dbf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TDbf table(Fields());
    table.SetTableName(folder);
    try {
        table.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDbfError& error) {
        EXPECT_EQ(error.FileName(), folder);
        EXPECT_TRUE(error.Message().contains(QLatin1String("cannot be opened: Is a directory"))) << error.what();
    }
    EXPECT_FALSE(table.Active());
}

TEST_F(DbfTest, HeaderReadAloneAgreesWithTheOpen)
{
    const QByteArray valid = GoodFile(2);
    QByteArray countTooHigh = valid;
    countTooHigh[4] = 9;
    QByteArray recordLength = valid;
    recordLength[10] = 7;

    const std::vector<TFileCase> cases = {
        {"good", FileOf(valid)},
        {"bytes after the records", FileOf(valid + QByteArray(5000, 'z'))},
        {"no end marker", FileOf(valid.left(valid.size() - 1))},
        {"records cut", FileOf(valid.left(valid.size() - 10))},
        {"count beyond the size", FileOf(countTooHigh)},
        {"record length", FileOf(recordLength)},
        {"header only", FileOf(valid.left(100))},
        {"empty", FileOf(QByteArray())},
        {"not a table", FileOf(QByteArray("PK\x03\x04 this is a zip archive, not a table"))},
        {"missing", nullptr},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PutCaseFile(c);
        const auto content = [&] { return BytesIfAFile(path); };
        const QByteArray before = content();
        QString openFailure;
        QString readFailure;
        TDbf table;
        table.SetTableName(path);
        try {
            table.Open();
        } catch (const EDbfError& error) {
            openFailure = error.Message();
        }
        const int openedFields = table.FieldCount();
        const int openedRecords = table.RecordCount();
        table.Close();
        TDbfHeader header;
        try {
            header = TDbf::ReadHeader(path);
        } catch (const EDbfError& error) {
            EXPECT_EQ(error.FileName(), path);
            readFailure = error.Message();
        }
        EXPECT_EQ(readFailure, openFailure);
        EXPECT_EQ(int(header.Layout.Fields.size()), openedFields);
        EXPECT_EQ(int(header.RecordCount), openedRecords);
        EXPECT_EQ(QFileInfo::exists(path), c.make != nullptr) << "nothing is created";
        EXPECT_EQ(content(), before) << "nothing is written";
    }

    // A file another opener holds is refused alike, and the header read
    // leaves no lock behind.
    TDbf holder(Fields());
    holder.SetTableName(Path(QStringLiteral("good.dbf")));
    holder.Open();
    try {
        TDbf::ReadHeader(Path(QStringLiteral("good.dbf")));
        ADD_FAILURE() << "read a table another opener holds";
    } catch (const EDbfError& error) {
        EXPECT_TRUE(error.Message().contains(QLatin1String("in use"))) << error.what();
    }
    holder.Close();
    const TDbfHeader header = TDbf::ReadHeader(Path(QStringLiteral("good.dbf")));
    EXPECT_EQ(header.Layout.Fields, Fields());
    EXPECT_EQ(header.RecordCount, 2u);
    EXPECT_NO_THROW(holder.Open());
}

TEST_F(DbfTest, FileOpenedAheadIsWhatTheOpenGivesAndStaysLockedUntilTaken)
{
    const QByteArray valid = GoodFile(2);
    QByteArray recordsCut = valid.left(valid.size() - 10);
    const std::vector<TFileCase> cases = {
        {"good", FileOf(valid)},
        {"records cut", FileOf(recordsCut)},
        {"empty", FileOf(QByteArray())},
        {"not a table", FileOf(QByteArray(100, 'x'))},
        {"missing", nullptr},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PutCaseFile(c, QStringLiteral("ahead_"));
        const QByteArray before = BytesIfAFile(path);
        TDbf plain;
        plain.SetTableName(path);
        QString openFailure;
        try {
            plain.Open();
        } catch (const EDbfError& error) {
            openFailure = error.Message();
        }
        std::vector<QByteArray> records;
        for (int row = 0; row < plain.RecordCount(); ++row)
            records.push_back(plain.Record(row).Bytes());
        const int fields = plain.FieldCount();
        plain.Close();

        TDbf ahead;
        QString aheadFailure;
        bool present = false;
        try {
            present = ahead.OpenAhead(path);
        } catch (const EDbfError& error) {
            EXPECT_EQ(error.FileName(), path);
            aheadFailure = error.Message();
        }
        EXPECT_FALSE(ahead.Active());
        EXPECT_EQ(present, aheadFailure.isEmpty() && c.make != nullptr);
        if (!c.make) {
            EXPECT_TRUE(openFailure.contains(QLatin1String("does not exist"))) << openFailure.toStdString();
            EXPECT_TRUE(aheadFailure.isEmpty()) << "a missing file is no failure here";
            EXPECT_FALSE(QFileInfo::exists(path)) << "nothing is created";
            EXPECT_EQ(ahead.AheadHeader(path), nullptr);
            continue;
        }
        EXPECT_EQ(aheadFailure, openFailure);
        EXPECT_EQ(ahead.AheadHeader(path) != nullptr, present);
        if (present) {
            EXPECT_EQ(int(ahead.AheadHeader(path)->Layout.Fields.size()), fields);
            EXPECT_EQ(ahead.AheadHeader(Path(QStringLiteral("other.dbf"))), nullptr);
            // Held from now until the table that takes it closes.
            plain.SetTableName(path);
            EXPECT_THROW(plain.Open(), EDbfError);
            ahead.SetTableName(path);
            ahead.Open();
            EXPECT_EQ(ahead.AheadHeader(path), nullptr) << "taken";
            ASSERT_EQ(ahead.RecordCount(), int(records.size()));
            for (int row = 0; row < ahead.RecordCount(); ++row)
                EXPECT_EQ(ahead.Record(row).Bytes(), records[size_t(row)]) << row;
            EXPECT_THROW(plain.Open(), EDbfError);
            ahead.Close();
            EXPECT_NO_THROW(plain.Open());
            plain.Close();
        }
        EXPECT_EQ(BytesIfAFile(path), before) << "nothing is written";
    }

    const QString good = Path(QStringLiteral("ahead_good.dbf"));
    const QString other = Path(QStringLiteral("other.dbf"));
    QFile::copy(good, other);
    TDbf plain;
    plain.SetTableName(good);
    {
        // Closed again: the lock goes with it; so it does with the component.
        TDbf ahead;
        ASSERT_TRUE(ahead.OpenAhead(good));
        ahead.CloseAhead();
        EXPECT_NO_THROW(plain.Open());
        plain.Close();
        ASSERT_TRUE(ahead.OpenAhead(good));
        EXPECT_THROW(plain.Open(), EDbfError);
    }
    EXPECT_NO_THROW(plain.Open());
    plain.Close();
    {
        // A component open on one file opens another ahead and stays as it
        // is; an Open of another file does not take the file opened ahead.
        TDbf ahead;
        ahead.SetTableName(other);
        ahead.Open();
        AppendRow(ahead, QStringLiteral("C"), QStringLiteral("z"), 3);
        ASSERT_TRUE(ahead.OpenAhead(good));
        EXPECT_TRUE(ahead.Active());
        ASSERT_EQ(ahead.RecordCount(), 3);
        EXPECT_EQ(ahead.Text(2, 0), QStringLiteral("C"));
        ahead.Close();
        ahead.Open();
        EXPECT_EQ(ahead.RecordCount(), 3) << "the other file again";
        EXPECT_NE(ahead.AheadHeader(good), nullptr);
        ahead.Close();
        ahead.SetTableName(good);
        ahead.Open();
        EXPECT_EQ(ahead.RecordCount(), 2);
        EXPECT_EQ(ahead.AheadHeader(good), nullptr);
    }
    {
        // A file made anew is no longer the file opened ahead.
        TDbf ahead(Fields());
        ASSERT_TRUE(ahead.OpenAhead(good));
        ahead.SetTableName(good);
        EXPECT_NO_THROW(ahead.CreateTable());
        EXPECT_EQ(ahead.AheadHeader(good), nullptr);
        ahead.Open();
        EXPECT_EQ(ahead.RecordCount(), 0);
    }
}

TEST_F(DbfTest, OneComponentReadsFilesOfEverySizeInTurn)
{
    // Files of 0, 1, 40 and 3 rows, opened by one component in an order that
    // makes its buffer grow and shrink, and after a failed open.
    const std::vector<int> sizes = {0, 1, 40, 3};
    for (size_t i = 0; i < sizes.size(); ++i) {
        TDbf writer(Fields());
        CreateAndOpen(writer, Path(QStringLiteral("%1.dbf").arg(i)));
        for (int row = 0; row < sizes[i]; ++row)
            AppendRow(writer, QStringLiteral("R%1").arg(row), QStringLiteral("n%1-%2").arg(i).arg(row), row);
    }
    WriteFileBytes(Path(QStringLiteral("bad.dbf")), QByteArray(300, 'x'));
    const std::vector<QString> order = {QStringLiteral("2"), QStringLiteral("0"),   QStringLiteral("1"),
                                        QStringLiteral("2"), QStringLiteral("bad"), QStringLiteral("3"),
                                        QStringLiteral("2")};
    TDbf reader;
    for (const QString& name : order) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Path(name + QStringLiteral(".dbf"));
        reader.SetTableName(path);
        if (name == QLatin1String("bad")) {
            EXPECT_THROW(reader.Open(), EDbfError);
            continue;
        }
        reader.Open();
        TDbf fresh;
        fresh.SetTableName(Path(QStringLiteral("copy.dbf")));
        QFile::remove(Path(QStringLiteral("copy.dbf")));
        QFile::copy(path, Path(QStringLiteral("copy.dbf")));
        fresh.Open();
        ASSERT_EQ(reader.RecordCount(), fresh.RecordCount());
        for (int row = 0; row < reader.RecordCount(); ++row)
            EXPECT_EQ(reader.Record(row).Bytes(), fresh.Record(row).Bytes()) << row;
        // A row appended after the reopen lands in the file and in the table.
        const int added = AppendRow(reader, QStringLiteral("X"), QStringLiteral("added"), 99);
        EXPECT_EQ(reader.Text(added, 2), QStringLiteral("added"));
        reader.Close();
        reader.Open();
        EXPECT_EQ(reader.RecordCount(), fresh.RecordCount() + 1);
        EXPECT_EQ(reader.Text(added, 2), QStringLiteral("added"));
        reader.Close();
    }
}

TEST_F(DbfTest, TablesOfEverySizeReadAsTheirWholeFileSays)
{
    // The open reads a table in one go when it is small enough and in two
    // reads when it is not; whatever it takes, the header and the records it
    // ends with are what the whole file's bytes give, and a file that is not
    // a table fails with the whole file's message.
    const QByteArray valid = GoodFile(1);
    const int headerLength = quint8(valid[8]) | (quint8(valid[9]) << 8);
    const int recordLength = quint8(valid[10]) | (quint8(valid[11]) << 8);
    const QByteArray record = valid.mid(headerLength, recordLength);
    const auto withRows = [&](int rows) {
        QByteArray bytes = valid.left(headerLength);
        bytes[4] = char(rows & 0xFF);
        bytes[5] = char((rows >> 8) & 0xFF);
        bytes[6] = char((rows >> 16) & 0xFF);
        for (int row = 0; row < rows; ++row) {
            QByteArray numbered = record;
            numbered.replace(1, 6, QByteArray::number(row).rightJustified(6, '0'));
            bytes += numbered;
        }
        return bytes + '\x1a';
    };
    // Rows that bring the file just short of, to and just past the first
    // read's 64 KiB.
    const int atFirstRead = (64 * 1024 - headerLength - 1) / recordLength;
    // A table whose header alone is longer than a header read's first 4 KiB.
    std::vector<TDbfFieldDef> wide = Fields();
    for (int i = 0; i < 100; ++i)
        wide.push_back(TDbfFieldDef::Character(QStringLiteral("F%1").arg(i), 3));
    {
        TDbf writer(wide);
        CreateAndOpen(writer, Path(QStringLiteral("wide.dbf")));
        for (int row = 0; row < 30; ++row)
            AppendRow(writer, QStringLiteral("W%1").arg(row), QStringLiteral("w"), row);
    }
    const QByteArray wideBytes = ReadFileBytes(Path(QStringLiteral("wide.dbf")));
    QByteArray wideCut = wideBytes.left(wideBytes.size() - 50);

    const QByteArray large = withRows(5000);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"one row", withRows(1)},
        {"just short of the first read", withRows(atFirstRead - 1)},
        {"at the first read", withRows(atFirstRead)},
        {"just past the first read", withRows(atFirstRead + 1)},
        {"large", large},
        {"large, no end marker", large.left(large.size() - 1)},
        {"large, records cut", large.left(large.size() - 100)},
        {"large, records cut within the first read", large.left(30000)},
        {"small, bytes after it beyond the first read", withRows(3) + QByteArray(70000, 'z')},
        {"large, bytes after it", large + QByteArray(100000, 'z')},
        {"one row after a large table", withRows(1)},
        {"tiny, a table's first byte", QByteArray(1, '\x04') + QByteArray(20, '\0')},
        {"a header's length", valid.left(32)},
        {"one row again", withRows(1)},
        {"header longer than the first header read", wideBytes},
        {"wide, records cut", wideCut},
        {"wide, header cut", wideBytes.left(4200)},
        {"large file of another kind", QByteArray(200000, 'x')},
        {"large file with a table's first byte", QByteArray(1, '\x04') + QByteArray(200000, '\xff')},
    };
    for (const auto& [what, bytes] : cases)
        WriteFileBytes(Path(QString::fromLatin1(what).replace(' ', '_').remove(',') + QStringLiteral(".dbf")), bytes);

    // Each file read by a fresh component, by one that keeps a large buffer
    // from the files before it, and by its header alone.
    TDbf kept;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [what, bytes] : cases) {
            SCOPED_TRACE(what);
            const QString path = Path(QString::fromLatin1(what).replace(' ', '_').remove(',') + QStringLiteral(".dbf"));
            QString expectedFailure;
            TDbfHeader expected;
            try {
                expected = dbf::ParseHeader(bytes);
            } catch (const EDbfError& error) {
                expectedFailure = error.WithFile(path).Message();
            }
            TDbf fresh;
            for (TDbf* table : {&fresh, &kept}) {
                table->SetTableName(path);
                QString failure;
                try {
                    table->Open();
                } catch (const EDbfError& error) {
                    failure = error.Message();
                }
                EXPECT_EQ(failure, expectedFailure);
                EXPECT_EQ(table->Active(), expectedFailure.isEmpty());
                if (table->Active()) {
                    ASSERT_EQ(table->RecordCount(), int(expected.RecordCount));
                    ASSERT_EQ(table->FieldCount(), int(expected.Layout.Fields.size()));
                    const int length = expected.Layout.RecordLength;
                    for (int row = 0; row < table->RecordCount(); ++row)
                        ASSERT_EQ(table->Record(row).Bytes(), bytes.mid(expected.HeaderLength + row * length, length))
                            << row;
                }
                table->Close();
            }
            QString headerFailure;
            TDbfHeader header;
            try {
                header = TDbf::ReadHeader(path);
            } catch (const EDbfError& error) {
                headerFailure = error.Message();
            }
            EXPECT_EQ(headerFailure, expectedFailure);
            EXPECT_EQ(header.Layout.Fields, expected.Layout.Fields);
            EXPECT_EQ(header.RecordCount, expected.RecordCount);
            EXPECT_EQ(ReadFileBytes(path), bytes) << "nothing is written";
        }
    }
}

TEST_F(DbfTest, ReadOnlyFileIsRefusedOnOpen)
{
    TDbf table(Fields());
    CreateAndOpen(table, Path());
    table.Close();
    QFile::setPermissions(Path(), QFileDevice::ReadOwner);
    if (QFile(Path()).open(QIODevice::ReadWrite))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    try {
        table.Open();
        FAIL() << "opened a read-only file for writing";
    } catch (const EDbfError& error) {
        EXPECT_EQ(error.FileName(), Path());
    }
}

TEST_F(DbfTest, FailedWriteRaisesWithTheFileNameAndKeepsTheTable)
{
    TDbf table(Fields());
    CreateAndOpen(table, Path());
    AppendRow(table, QStringLiteral("A"), QStringLiteral("kept"), 7);
    const qint64 size = QFileInfo(Path()).size();

    {
        // Let the file grow no further, as on a full disk.
        tarvix::test::TScopedFileSizeLimit full(size);
        ASSERT_TRUE(full.Active());
        try {
            AppendRow(table, QStringLiteral("B"), QStringLiteral("lost"), 8);
            ADD_FAILURE() << "a write beyond the limit passed silently";
        } catch (const EDbfError& error) {
            EXPECT_EQ(error.FileName(), Path());
            EXPECT_TRUE(error.Message().contains(QLatin1String("cannot be written"))) << error.what();
        }
    }

    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.Value(0, 2), QStringLiteral("kept"));
    table.Close();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.Value(0, 2), QStringLiteral("kept"));
}

// Reopened, a table is the same as before (its layout kept when nothing of
// the last open holds it), but a record of an earlier open stays one of
// another table, and a reader of the layout keeps the layout it holds.
TEST_F(DbfTest, AReopenedTableRefusesRecordsOfItsEarlierOpens)
{
    TDbf table(Fields());
    CreateAndOpen(table, Path());
    AppendRow(table, QStringLiteral("A"), QStringLiteral("x"), 1);
    table.Close();
    table.Open();
    const TDbfRecord earlier = table.Record(0);
    const std::shared_ptr<const TDbfLayout> held = table.SharedLayout();
    for (int reopen = 0; reopen < 3; ++reopen) {
        SCOPED_TRACE(reopen);
        table.Close();
        table.Open();
        EXPECT_THROW(table.WriteRecord(0, earlier), EDbfError);
        EXPECT_NE(table.SharedLayout(), held);
        EXPECT_EQ(table.Layout().Fields, held->Fields);
        EXPECT_EQ(table.Layout().Offsets, held->Offsets);
        TDbfRecord record = table.Record(0);
        record.SetText(2, QStringLiteral("again %1").arg(reopen));
        EXPECT_NO_THROW(table.WriteRecord(0, record));
        EXPECT_EQ(table.Text(0, 2), QStringLiteral("again %1").arg(reopen));
    }
    table.Close();
    table.Open();
    EXPECT_EQ(table.Text(0, 2), QStringLiteral("again 2"));
    EXPECT_EQ(earlier.Text(2), QStringLiteral("x"));
}

TEST_F(DbfTest, MisuseIsRefused)
{
    TDbf table(Fields());
    CreateAndOpen(table, Path());
    AppendRow(table, QStringLiteral("A"), QStringLiteral("x"), 1);

    TDbf other(Fields());
    CreateAndOpen(other, Path(QStringLiteral("other.dbf")));
    EXPECT_THROW(table.AppendRecord(other.NewRecord()), EDbfError);
    EXPECT_THROW(table.WriteRecord(0, other.NewRecord()), EDbfError);
    EXPECT_THROW(table.Value(0, 4), EDbfError);
    EXPECT_THROW(table.Value(1, 0), EDbfError);
    EXPECT_THROW(table.Record(0).SetText(9, QStringLiteral("x")), EDbfError);

    // A refused value leaves the record as it was.
    TDbfRecord record = table.Record(0);
    EXPECT_THROW(record.SetValue(3, QStringLiteral("many")), EDbfError);
    EXPECT_EQ(record.Value(3), 1);

    TDbf undeclared;
    undeclared.SetTableName(Path(QStringLiteral("new.dbf")));
    EXPECT_THROW(undeclared.CreateTable(), EDbfError);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("new.dbf"))));
}

} // namespace

// Texts read from a table share its decoded copy of the record: they must
// read exactly as decoding the bytes does, stay as they were read when the
// row changes or the table closes, and behave as texts of their own.
TEST_F(DbfTest, TextsReadStayAsReadWhateverHappensToTheRow)
{
    TDbf table(Fields());
    CreateAndOpen(table, Path());
    const QStringList ids{QStringLiteral("A"),
                          QStringLiteral("0123456789ABCDEF"),
                          QStringLiteral("0123456789ABCDEFG \u20acX"),
                          QStringLiteral("full length id 25 chars.."),
                          QString(),
                          QStringLiteral("  lead")};
    for (int i = 0; i < ids.size(); ++i)
        AppendRow(table, ids[i], QStringLiteral("n%1").arg(i), i);

    for (int r = 0; r < table.RecordCount(); ++r) {
        SCOPED_TRACE(r);
        const QString text = table.Text(r, 0);
        EXPECT_EQ(text, table.Value(r, 0).toString());
        EXPECT_EQ(text.isNull(), !table.Value(r, 0).isValid());
        if (!text.isNull()) {
            EXPECT_EQ(text.utf16()[text.size()], 0) << "NUL-terminated";
        }
        EXPECT_TRUE(table.TextEquals(r, 0, text));
        EXPECT_FALSE(table.TextEquals(r, 0, text + QLatin1Char(' ')));
        EXPECT_EQ(table.Text(r, 2), QStringLiteral("n%1").arg(r)); // a second field of a record already read
    }

    QString first = table.Text(0, 0);
    QString second = table.Text(1, 0);
    const QString name = table.Text(1, 2);
    // A text changed by its holder changes alone.
    first.append(QStringLiteral("ppended"));
    second[0] = QLatin1Char('x');
    EXPECT_EQ(first, QStringLiteral("Appended"));
    EXPECT_EQ(table.Text(0, 0), QStringLiteral("A"));
    EXPECT_EQ(table.Text(1, 0), ids[1]);
    EXPECT_EQ(name, QStringLiteral("n1"));

    // The row rewritten: the texts given keep their values, a new read gives the new one.
    const QString before = table.Text(2, 0);
    TDbfRecord record = table.Record(2);
    record.SetText(0, QStringLiteral("changed"));
    table.WriteRecord(2, record);
    EXPECT_EQ(before, ids[2]);
    EXPECT_EQ(table.Text(2, 0), QStringLiteral("changed"));
    EXPECT_TRUE(table.TextEquals(2, 0, QStringLiteral("changed")));

    // Appended after reads; then the table closed under the texts.
    const int appended = AppendRow(table, QStringLiteral("late"), QStringLiteral("n"), 9);
    const QString late = table.Text(appended, 0);
    const QString full = table.Text(3, 0);
    table.Close();
    EXPECT_EQ(late, QStringLiteral("late"));
    EXPECT_EQ(full, ids[3]);
    QString grown = full;
    grown += QStringLiteral("!");
    EXPECT_EQ(grown, ids[3] + QStringLiteral("!"));
}

// A record's texts decoded at once (the reader of whole rows) agree with the
// single-field readers whichever fields were read before, whichever are
// skipped, for fields around the blocks the decoder works in; keys compared
// with the rows' bytes agree with the texts; a rewritten row gives its new
// texts while those handed out keep theirs.
TEST_F(DbfTest, RecordTextsAtOnceAgreeWithTheFieldReaders)
{
    std::vector<TDbfFieldDef> fields = {TDbfFieldDef::Character(QStringLiteral("ID"), 25),
                                        TDbfFieldDef::Logical(QStringLiteral("DELETED"))};
    const std::vector<int> lengths = {1, 5, 15, 16, 17, 31, 33, 8, 40, 5};
    for (size_t i = 0; i < lengths.size(); ++i) {
        fields.push_back(TDbfFieldDef::Character(QStringLiteral("C%1").arg(i), lengths[i]));
        if (i == 3)
            fields.push_back(TDbfFieldDef::Integer(QStringLiteral("N")));
    }
    TDbf table(fields);
    CreateAndOpen(table, Path());
    const int count = table.FieldCount();
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH");
    // Row r: texts of lengths that vary with the row, some filling their
    // field, some with upper-half characters, some empty.
    const auto text = [&](int row, int field) {
        const int length = table.Field(field).Length;
        const int size = (row * 7 + field * 3) % (length + 1);
        QString made = letters.left(std::min<int>(size, int(letters.size())));
        if (row % 3 == 1 && !made.isEmpty())
            made[made.size() / 2] = QChar(0x20AC);
        return made;
    };
    const int rows = 24;
    for (int row = 0; row < rows; ++row) {
        TDbfRecord record = table.NewRecord();
        for (int field = 0; field < count; ++field) {
            if (table.Field(field).Type == dbf::ftCharacter)
                record.SetText(field, text(row, field));
            else if (table.Field(field).Type == dbf::ftInteger)
                record.SetInteger(field, -row); // bytes of the upper half between texts
        }
        table.AppendRecord(record);
    }
    const auto expected = [&](int row, int field) {
        return dbf::DecodeText(table.Field(field), table.RecordBytes(row) + table.Layout().Offsets[size_t(field)]);
    };
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        // Fields read before, one by one, and fields skipped: chosen by the row.
        const quint64 before = quint64(row) * 0x9E3779B9u;
        const quint64 skip = row % 4 == 0 ? 0 : quint64(row) * 0x5BD1E995u;
        for (int field = 0; field < count; ++field) {
            if (before >> field & 1 && table.Field(field).Type == dbf::ftCharacter) {
                EXPECT_EQ(table.Text(row, field), expected(row, field));
            }
        }
        const TDbfTextStore::TRow texts = table.RecordTexts(row, skip);
        for (int field = 0; field < count; ++field) {
            SCOPED_TRACE(field);
            const bool character = table.Field(field).Type == dbf::ftCharacter;
            const bool asked = character && !(skip >> field & 1);
            EXPECT_EQ(texts.Has(field), character && (asked || (before >> field & 1)));
            if (texts.Has(field)) {
                const QString got = texts.Text(field);
                EXPECT_EQ(got, expected(row, field));
                EXPECT_EQ(texts.View(field), got);
                if (!got.isNull()) {
                    EXPECT_EQ(got.utf16()[got.size()], 0) << "NUL-terminated";
                }
            }
            // Every field still reads as it is stored, skipped ones too.
            EXPECT_EQ(table.Text(row, field), expected(row, field));
            if (character) {
                EXPECT_TRUE(table.RecordHolds(row, field, TDbfTextKey(expected(row, field))));
                EXPECT_FALSE(table.RecordHolds(row, field, TDbfTextKey(expected(row, field) + QLatin1Char('x'))));
            }
        }
    }

    // Texts handed out keep their values when the row is rewritten; the
    // row's texts read again are the new ones.
    const TDbfTextStore::TRow old = table.RecordTexts(5, 0);
    std::vector<QString> given;
    for (int field = 0; field < count; ++field)
        given.push_back(old.Has(field) ? old.Text(field) : QString());
    TDbfRecord record = table.Record(5);
    for (int field = 0; field < count; ++field)
        if (table.Field(field).Type == dbf::ftCharacter)
            record.SetText(field, QStringLiteral("new %1").arg(field).left(table.Field(field).Length));
    table.WriteRecord(5, record);
    const TDbfTextStore::TRow fresh = table.RecordTexts(5, 0);
    for (int field = 0; field < count; ++field) {
        if (table.Field(field).Type != dbf::ftCharacter)
            continue;
        SCOPED_TRACE(field);
        EXPECT_EQ(given[size_t(field)], text(5, field).isEmpty() ? QString() : text(5, field));
        EXPECT_EQ(fresh.Text(field), QStringLiteral("new %1").arg(field).left(table.Field(field).Length));
    }
}
