// The pool of short texts that tables hand out without reference counts,
// and the table's texts handed out from it.
#include "platform/dbase/DbfTextPool.h"
#include "platform/dbase/Dbf.h"
#include "platform/dbase/DbfStructure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char16_t* Intern(TDbfTextPool& pool, const QString& text)
{
    return pool.Intern(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}

bool OwnsNothing(const QString& text)
{
    return !text.data_ptr().d;
}

} // namespace

// Equal texts give one copy, NUL-terminated, for as long as the pool lives;
// texts past the length limit, the count or the room are refused, and texts
// already kept are still found once the pool is full.
TEST(DbfTextPoolTest, KeepsOneCopyOfEachTextWithinItsBounds)
{
    TDbfTextPool pool(8, 4, 24); // four texts, 24 units with their lengths and NULs
    struct TCase
    {
        QString text;
        bool kept;
    };
    const std::vector<TCase> cases = {
        {QString(), false},
        {QStringLiteral("a"), true},
        {QStringLiteral("a"), true}, // again: the same copy
        {QStringLiteral("12345678"), true},
        {QStringLiteral("123456789"), false}, // too long
        {QStringLiteral("\u20ac\u00e9b"), true},
        {QStringLiteral("A"), true},        // the fourth text
        {QStringLiteral("b"), false},       // the fifth: the count is full
        {QStringLiteral("12345678"), true}, // kept before: still found
    };
    std::vector<const char16_t*> first(cases.size(), nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const TCase& c = cases[i];
        const char16_t* pooled = Intern(pool, c.text);
        ASSERT_EQ(pooled != nullptr, c.kept);
        if (!pooled)
            continue;
        EXPECT_EQ(QStringView(pooled, c.text.size()), c.text);
        EXPECT_EQ(pooled[c.text.size()], u'\0');
        for (size_t j = 0; j < i; ++j) {
            if (cases[j].text == c.text && first[j]) {
                EXPECT_EQ(pooled, first[j]) << "one copy of equal texts";
            }
        }
        first[i] = pooled;
    }
    EXPECT_EQ(pool.Count(), 4);

    // The room runs out before the count does.
    TDbfTextPool small(8, 100, 12);
    EXPECT_NE(Intern(small, QStringLiteral("12345678")), nullptr); // 10 units
    EXPECT_EQ(Intern(small, QStringLiteral("1")), nullptr);        // 3 more do not fit
    EXPECT_NE(Intern(small, QStringLiteral("12345678")), nullptr);
}

// Many texts (the index grows several times, hashes collide in its low
// bits) are each found again as the copy first made.
TEST(DbfTextPoolTest, FindsEveryTextAgainAsTheIndexGrows)
{
    TDbfTextPool pool;
    std::vector<QString> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(QString::number(i * 7919, 36).leftJustified(1 + i % 40, QChar(0x0100 + i % 7)));
    std::vector<const char16_t*> pooled;
    for (const QString& text : texts)
        pooled.push_back(Intern(pool, text));
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(pooled[i], nullptr);
        ASSERT_EQ(Intern(pool, texts[i]), pooled[i]) << texts[i].toStdString();
        ASSERT_EQ(QStringView(pooled[i], texts[i].size()), texts[i]);
    }
}

// A text read from a table's bytes one for one is hashed from those bytes
// (as a row's new texts are) to the hash of its units, whatever its length
// and bytes (NULs and blanks within, the upper half), and interned by that
// hash it is the copy interned by its units; texts with wider units keep a
// hash of their own and are found by their units alone.
TEST(DbfTextPoolTest, TextsHashedFromTheirBytesAreTheCopiesOfTheirUnits)
{
    std::vector<QByteArray> texts;
    for (int length = 1; length <= 64; ++length) {
        QByteArray bytes(length, 'x');
        for (int i = 0; i < length; ++i)
            bytes[i] = char('A' + (i * 7 + length) % 26);
        texts.push_back(bytes);
        bytes[length / 2] = '\0';
        bytes[length - 1] = ' ';
        texts.push_back(bytes);
        bytes[0] = char(0xE9);
        texts.push_back(bytes);
    }
    texts.push_back(QByteArray("99UNIT000000000000000001A"));
    texts.push_back(QByteArray("99UNIT000000000000000001T"));
    texts.push_back(QByteArray("99UNIT000000000000000002A"));

    TDbfTextPool pool;
    std::vector<const char16_t*> byUnits;
    std::vector<QString> units;
    for (const QByteArray& bytes : texts) {
        const QString text = QString::fromLatin1(bytes);
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
        SCOPED_TRACE(bytes.toHex().toStdString());
        ASSERT_EQ(dbf::pool::BytesHash(bytes.constData(), bytes.size()), dbf::pool::HashOf(chars, text.size()));
        units.push_back(text);
        byUnits.push_back(Intern(pool, text));
        ASSERT_NE(byUnits.back(), nullptr);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() > 32)
            continue;
        SCOPED_TRACE(texts[i].toHex().toStdString());
        // (A scratch of room for eight units at least, as a row's.)
        std::vector<char16_t> scratch(40, u'?');
        std::copy(units[i].utf16(), units[i].utf16() + units[i].size(), scratch.begin());
        const std::uint64_t hash = dbf::pool::BytesHash(texts[i].constData(), texts[i].size());
        EXPECT_EQ(pool.InternHashed(scratch.data(), units[i].size(), hash), byUnits[i]);
    }

    // New texts interned by their hash are found by their units, and texts
    // with wider units are their own.
    TDbfTextPool fresh;
    const QByteArray bytes("a\0b  c", 6);
    const QString latin = QString::fromLatin1(bytes);
    std::vector<char16_t> scratch(40, u'?');
    std::copy(latin.utf16(), latin.utf16() + latin.size(), scratch.begin());
    const char16_t* hashed =
        fresh.InternHashed(scratch.data(), latin.size(), dbf::pool::BytesHash(bytes.constData(), bytes.size()));
    ASSERT_NE(hashed, nullptr);
    EXPECT_EQ(QStringView(hashed, latin.size()), latin);
    EXPECT_EQ(Intern(fresh, latin), hashed);
    QString wide = latin;
    wide[2] = QChar(0x0162); // 'b' shifted by 0x100 bytes
    const char16_t* wider = Intern(fresh, wide);
    ASSERT_NE(wider, nullptr);
    EXPECT_NE(wider, hashed);
    EXPECT_EQ(Intern(fresh, wide), wider);
    EXPECT_EQ(fresh.Count(), 2);
}

// Texts of one length that end alike (a unit's I/O names, IDs with a common
// tail) follow one another as a table's rows do: each is found as its own
// copy, never as the one found just before it.
TEST(DbfTextPoolTest, TextsThatEndAlikeAreEachFoundAsTheirOwn)
{
    TDbfTextPool pool;
    const std::vector<QString> texts = {
        QStringLiteral("AB1234"), QStringLiteral("XY1234"), QStringLiteral("-1"),   QStringLiteral("+1"),
        QStringLiteral("a"),      QStringLiteral("b"),      QStringLiteral("1234"), QStringLiteral("x1234"),
    };
    std::vector<const char16_t*> first;
    for (const QString& text : texts)
        first.push_back(Intern(pool, text));
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            // Each text twice in a row, then the next one that ends alike.
            for (int again = 0; again < 2; ++again) {
                const char16_t* pooled = Intern(pool, texts[i]);
                ASSERT_EQ(pooled, first[i]);
                ASSERT_EQ(QStringView(pooled, texts[i].size()), texts[i]);
            }
        }
    }
}

// A pooled text is a QString that owns nothing: copies share its
// characters, a change copies them first and leaves the pool's as they
// were; it may go to other threads and back; a thread that ends gives its
// pool to the next thread (which finds the texts it kept), so pools do not
// grow with threads that come and go.
TEST(DbfTextPoolTest, TextsCrossThreadsAndEndedThreadsPoolsAreReused)
{
    const QString source = QStringLiteral("crossing");
    const char16_t* here =
        TDbfTextPool::InternHere(reinterpret_cast<const char16_t*>(source.constData()), source.size());
    ASSERT_NE(here, nullptr);
    const QString text = TDbfTextPool::Text(here, source.size());
    EXPECT_TRUE(OwnsNothing(text));
    EXPECT_TRUE(TDbfTextPool::Holds(text));
    EXPECT_FALSE(TDbfTextPool::Holds(source));
    QString copy = text;
    EXPECT_EQ(copy.constData(), text.constData());
    copy[0] = QLatin1Char('C');
    EXPECT_EQ(copy, QStringLiteral("Crossing"));
    EXPECT_EQ(text, source);
    EXPECT_EQ(QStringView(here, source.size()), source);

    // Made on another thread, read here; read on another thread, given back.
    QString made;
    std::thread([&] {
        const QString name = QStringLiteral("made there");
        const char16_t* pooled =
            TDbfTextPool::InternHere(reinterpret_cast<const char16_t*>(name.constData()), name.size());
        if (pooled)
            made = TDbfTextPool::Text(pooled, name.size());
    }).join();
    EXPECT_EQ(made, QStringLiteral("made there"));
    EXPECT_TRUE(TDbfTextPool::Holds(made));
    QString back;
    std::thread([&, given = text] { back = given + QStringLiteral("!"); }).join();
    EXPECT_EQ(back, QStringLiteral("crossing!"));

    // Threads one after the other take the same pool.
    const int pools = TDbfTextPool::PoolCount();
    const QString name = QStringLiteral("kept by an ended thread");
    std::vector<const char16_t*> got;
    for (int i = 0; i < 4; ++i) {
        std::thread([&] {
            got.push_back(TDbfTextPool::InternHere(reinterpret_cast<const char16_t*>(name.constData()), name.size()));
        }).join();
    }
    ASSERT_NE(got[0], nullptr);
    for (const char16_t* pooled : got)
        EXPECT_EQ(pooled, got[0]);
    EXPECT_LE(TDbfTextPool::PoolCount(), pools + 1);
}

namespace {

class DbfTextPoolTableTest : public ::testing::Test
{
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("T.DBF")); }
    QTemporaryDir FDir;
};

} // namespace

// A table's texts come from the pool when they fit it, from the table's
// own store when they do not: both read as the field's bytes decode, read
// again without allocating, stay as they were when the row changes or the
// table closes, and equal texts of different rows are one copy.
TEST_F(DbfTextPoolTableTest, TableTextsArePooledWhenTheyFitAndReadAsDecoded)
{
    const std::vector<int> lengths = {1, 15, 16, 25, 64, 65, 100};
    std::vector<TDbfFieldDef> fields = {TDbfFieldDef::Logical(QStringLiteral("DELETED"))};
    for (size_t i = 0; i < lengths.size(); ++i)
        fields.push_back(TDbfFieldDef::Character(QStringLiteral("C%1").arg(i), lengths[i]));
    auto table = std::make_unique<TDbf>(fields);
    table->SetTableName(Path());
    table->SetLanguageID(3);
    table->CreateTable();
    table->Open();
    const QString long100 = QString(100, QLatin1Char('L'));
    const std::vector<QString> rows = {
        QString(),             // every field empty
        QStringLiteral("   "), // blank
        QStringLiteral("x"),
        QStringLiteral("  lead and trail  "),
        QStringLiteral("\u20ac\u00e9\u00fc upper half"),
        QString(64, QLatin1Char('6')),
        QString(65, QLatin1Char('7')),
        long100,
        QStringLiteral("x"), // the same as an earlier row
    };
    for (const QString& text : rows) {
        TDbfRecord record = table->NewRecord();
        for (int field = 1; field < table->FieldCount(); ++field)
            record.SetText(field, text.left(table->Field(field).Length));
        table->AppendRecord(record);
    }
    const auto decoded = [&](int row, int field) {
        return dbf::DecodeText(table->Field(field), table->RecordBytes(row) + table->Layout().Offsets[size_t(field)]);
    };

    // Read one by one, then as whole rows, then again: the same texts.
    std::vector<QString> given;
    std::vector<QString> copies; // of their own
    for (int row = 0; row < table->RecordCount(); ++row) {
        const TDbfTextStore::TRow texts = table->RecordTexts(row, row % 2 ? 0 : 0x0A);
        for (int field = 1; field < table->FieldCount(); ++field) {
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg(field).toStdString());
            const QString expected = decoded(row, field);
            const QString text = texts.Has(field) ? texts.Text(field) : table->Text(row, field);
            ASSERT_EQ(text, expected);
            EXPECT_EQ(text.isNull(), expected.isNull());
            EXPECT_EQ(TDbfTextPool::Holds(text), !text.isEmpty() && text.size() <= TDbfTextPool::MaxLength);
            EXPECT_EQ(OwnsNothing(text), text.isNull() || TDbfTextPool::Holds(text)) << "else shares the store's";
            const QString again = table->Text(row, field);
            EXPECT_EQ(again.constData(), text.constData()) << "read again without a copy";
            EXPECT_EQ(table->RecordTexts(row, 0).Text(field).constData(), text.constData());
            EXPECT_TRUE(table->TextEquals(row, field, text));
            given.push_back(text);
            copies.push_back(expected);
        }
    }
    EXPECT_EQ(table->Text(2, 4).constData(), table->Text(8, 4).constData()) << "equal texts are one copy";

    // A row changed: the texts given keep their values, the new ones read.
    TDbfRecord record = table->Record(4);
    for (int field = 1; field < table->FieldCount(); ++field)
        record.SetText(field, QStringLiteral("changed"));
    table->WriteRecord(4, record);
    for (int field = 1; field < table->FieldCount(); ++field) {
        EXPECT_EQ(table->Text(4, field), decoded(4, field));
        EXPECT_EQ(table->Text(4, field), QStringLiteral("changed").left(table->Field(field).Length));
    }

    // With a pool that takes nothing more, the texts not handed out yet
    // share the store's, and read the same.
    const QString fresh = QStringLiteral("not pooled before");
    record = table->NewRecord();
    for (int field = 1; field < table->FieldCount(); ++field)
        record.SetText(field, fresh.left(table->Field(field).Length));
    const int appended = table->AppendRecord(record);
    std::vector<QString> shared;
    {
        TDbfTextPool full(TDbfTextPool::MaxLength, 0, 0);
        const TDbfTextPool::TScopedInstall install(full);
        for (int field = 1; field < table->FieldCount(); ++field) {
            const QString text = table->Text(appended, field);
            EXPECT_EQ(text, decoded(appended, field));
            EXPECT_FALSE(OwnsNothing(text));
            shared.push_back(text);
        }
    }
    // (Remembered as shared: the thread's own pool is not asked again.)
    EXPECT_FALSE(OwnsNothing(table->Text(appended, 1)));

    // The table gone: every text given reads as it was.
    table.reset();
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(given[i], copies[i]);
    for (size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(shared[i], fresh.left(lengths[i]));
}

namespace {

// A text's pooled copy in `pool`, or null (without adding it).
bool PooledIn(TDbfTextPool& pool, const QString& text)
{
    const int count = pool.Count();
    const char16_t* pooled = Intern(pool, text);
    const bool kept = pooled && pool.Count() == count;
    return kept && pooled == reinterpret_cast<const char16_t*>(text.constData());
}

} // namespace

// Whole rows pool their texts as they decode them, straight from the
// record's bytes: each text reads as the field's bytes decode, comes from the
// pool of the thread that reads the row (the copy a QString of the same text
// is given there, whichever came first), repeated texts of a field row after
// row are one copy, and texts the pool does not take share the store's. For
// fields at the record's start and end, across the blocks the decoder works
// in, padded with blanks or NULs, with characters of the upper half.
TEST_F(DbfTextPoolTableTest, RowsPoolTheirTextsAsTheyDecodeThem)
{
    struct TLayoutCase
    {
        const char* name;
        std::vector<int> lengths;
    };
    const std::vector<TLayoutCase> layouts = {
        {"blocks", {1, 15, 16, 17, 32, 33, 64, 65, 3}}, // first at the record's start, the 3 at its end
        {"record shorter than a block", {5, 2}},
        {"record of one block", {4, 11}}, // the 4 neither followed nor preceded by a block
    };
    // The rows' texts (each cut to its field; "|" marks a row whose
    // padding is NULs instead of blanks) and the pool each row is read with:
    // the first, a second one (a field's text pooled in the first is not
    // taken from it), one that takes nothing.
    enum TPoolOf
    {
        First,
        Second,
        Full,
    };
    struct TRowCase
    {
        QString text;
        TPoolOf pool;
    };
    const QString e = QStringLiteral("\u00e9t\u00e9");
    const QString byName = QStringLiteral("pooled by name");
    const QString longest = QString(65, QLatin1Char('x'));
    const QString middle = QString(32, QLatin1Char('x')) + QLatin1Char('y') + QString(32, QLatin1Char('x'));
    const QString seventeenth = QString(16, QLatin1Char('x')) + QLatin1Char('y') + QString(48, QLatin1Char('x'));
    const std::vector<TRowCase> rows = {
        {QStringLiteral("AB"), First},
        {QStringLiteral("AB"), First},
        {QStringLiteral("AB|"), First},
        {QStringLiteral("AC"), First},
        {QStringLiteral("ab"), First},
        {e, First},
        {e, First},
        {byName, First},
        {QString(), First},
        {QStringLiteral("AB"), Second},
        {longest, Second},
        {longest, Second},
        {seventeenth, Second},
        {middle, Second},
        {QStringLiteral("A"), Second},
        {QStringLiteral("A B"), Second},
        {QStringLiteral("A|"), Second},
        {QStringLiteral("AB"), Full},
        {QStringLiteral("A"), Full},
    };
    for (const TLayoutCase& layoutCase : layouts) {
        SCOPED_TRACE(layoutCase.name);
        const QString path = FDir.filePath(QStringLiteral("%1.DBF").arg(layoutCase.lengths.size()));
        std::vector<TDbfFieldDef> fields;
        for (size_t i = 0; i < layoutCase.lengths.size(); ++i)
            fields.push_back(TDbfFieldDef::Character(QStringLiteral("C%1").arg(i), layoutCase.lengths[i]));
        std::vector<std::vector<QString>> stored; // by row, by field
        int recordLength = 0;
        {
            TDbf table(fields);
            table.SetTableName(path);
            table.SetLanguageID(3);
            table.CreateTable();
            table.Open();
            recordLength = table.Layout().RecordLength;
            for (const TRowCase& row : rows) {
                TDbfRecord record = table.NewRecord();
                std::vector<QString> texts;
                for (int field = 0; field < table.FieldCount(); ++field) {
                    texts.push_back(QString(row.text).remove(QLatin1Char('|')).left(table.Field(field).Length));
                    record.SetText(field, texts.back());
                    while (texts.back().endsWith(QLatin1Char(' '))) // as read: without the blanks after it
                        texts.back().chop(1);
                }
                table.AppendRecord(record);
                stored.push_back(texts);
            }
        }
        // NUL padding where the row asks for it.
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype start = bytes.size() - 1 - qsizetype(rows.size()) * recordLength;
            for (size_t row = 0; row < rows.size(); ++row) {
                if (!rows[row].text.endsWith(QLatin1Char('|')))
                    continue;
                int offset = 1;
                for (size_t field = 0; field < fields.size(); ++field) {
                    for (int at = int(stored[row][field].size()); at < fields[field].Length; ++at)
                        bytes[start + qsizetype(row) * recordLength + offset + at] = '\0';
                    offset += fields[field].Length;
                }
            }
            file.seek(0);
            ASSERT_EQ(file.write(bytes), bytes.size());
        }

        TDbf table(fields);
        table.SetTableName(path);
        table.Open();
        const auto decoded = [&](int row, int field) {
            return dbf::DecodeText(table.Field(field), table.RecordBytes(row) + table.Layout().Offsets[size_t(field)]);
        };
        TDbfTextPool pools[2];
        TDbfTextPool full(TDbfTextPool::MaxLength, 0, 0);
        // Texts pooled from a QString before any row holds them.
        std::map<QString, const char16_t*> named;
        for (int field = 0; field < table.FieldCount(); ++field) {
            const QString text = byName.left(table.Field(field).Length);
            named[text] = Intern(pools[First], text);
        }
        std::map<QString, const char16_t*> copies[2];
        for (int row = 0; row < table.RecordCount(); ++row) {
            const TPoolOf poolOf = rows[size_t(row)].pool;
            TDbfTextPool& pool = poolOf == Full ? full : pools[poolOf];
            const TDbfTextPool::TScopedInstall install(pool);
            const TDbfTextStore::TRow got = table.RecordTexts(row, 0);
            for (int field = 0; field < table.FieldCount(); ++field) {
                SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg(field).toStdString());
                const QString text = got.Text(field);
                ASSERT_EQ(text, decoded(row, field));
                const QString& written = stored[size_t(row)][size_t(field)];
                ASSERT_EQ(text, written.isEmpty() ? QString() : written);
                EXPECT_EQ(got.View(field), text);
                EXPECT_EQ(table.Text(row, field).constData(), text.constData()) << "read again: the same";
                EXPECT_TRUE(table.RecordTextEquals(row, field, text));
                EXPECT_FALSE(table.RecordTextEquals(row, field, text + QLatin1Char('x')));
                EXPECT_EQ(table.RecordTextHash(row, field, 7), dbf::TextHash(text, 7));
                if (!text.isEmpty()) {
                    // (utf16() would copy a text that owns nothing.)
                    EXPECT_EQ(text.constData()[text.size()], QChar()) << "NUL-terminated";
                }
                const bool fits = !text.isEmpty() && text.size() <= TDbfTextPool::MaxLength;
                if (poolOf == Full) {
                    EXPECT_EQ(OwnsNothing(text), text.isEmpty()) << "shares the store's";
                    continue;
                }
                EXPECT_EQ(OwnsNothing(text), text.isEmpty() || fits);
                if (!fits)
                    continue;
                EXPECT_TRUE(PooledIn(pool, text)) << "the reading thread's pool's copy";
                const char16_t*& copy = copies[poolOf][text];
                if (copy) {
                    EXPECT_EQ(reinterpret_cast<const char16_t*>(text.constData()), copy) << "one copy";
                }
                copy = reinterpret_cast<const char16_t*>(text.constData());
            }
        }
        // The texts pooled by name first are the ones the rows gave.
        for (const auto& [text, copy] : named) {
            ASSERT_TRUE(copies[First].count(text));
            EXPECT_EQ(copies[First][text], copy);
        }
        // Met from bytes first, then asked for by a QString: the same copy.
        for (const auto& [text, copy] : copies[Second]) {
            EXPECT_EQ(Intern(pools[Second], text), copy) << text.toStdString();
        }
    }
}

// A field's texts that come back in a cycle, row after row (the same names
// for each unit), read as their bytes decode and as the reading pool's copy
// each time they come back: in the pool that pooled them, after another
// pool was used meanwhile, and with a pool that fills up on the way (the
// texts it refused share the store's, those it took stay its copies).
TEST_F(DbfTextPoolTableTest, TextsThatComeBackReadAsTheReadingPoolsCopies)
{
    // A short field followed by a block, one of 16 to 32 bytes, and a short
    // one at the record's end (preceded by a block).
    const std::vector<int> lengths = {6, 20, 5};
    const QString e = QStringLiteral("\u00e9t\u00e9");
    const std::vector<QString> cycle = {
        QStringLiteral("M1"), QStringLiteral("M2"),  QStringLiteral("DIN3"), e,         QStringLiteral("M1|"),
        QStringLiteral("a"),  QStringLiteral("M10"), QStringLiteral("x y"),  QString(), QStringLiteral("M2 "),
    };
    std::vector<TDbfFieldDef> fields;
    for (size_t i = 0; i < lengths.size(); ++i)
        fields.push_back(TDbfFieldDef::Character(QStringLiteral("C%1").arg(i), lengths[i]));
    const int rounds = 6;
    int recordLength = 0;
    {
        TDbf table(fields);
        table.SetTableName(Path());
        table.SetLanguageID(3);
        table.CreateTable();
        table.Open();
        recordLength = table.Layout().RecordLength;
        for (int row = 0; row < rounds * int(cycle.size()); ++row) {
            TDbfRecord record = table.NewRecord();
            for (int field = 0; field < table.FieldCount(); ++field) {
                // Each field its own turn through the cycle.
                const QString& text = cycle[size_t(row + field) % cycle.size()];
                record.SetText(field, QString(text).remove(QLatin1Char('|')));
            }
            table.AppendRecord(record);
        }
    }
    // NUL padding for the texts marked "|" (the same text, other bytes).
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const int rows = rounds * int(cycle.size());
        const qsizetype start = bytes.size() - 1 - qsizetype(rows) * recordLength;
        for (int row = 0; row < rows; ++row) {
            int offset = 1;
            for (size_t field = 0; field < fields.size(); ++field) {
                const QString& text = cycle[(size_t(row) + field) % cycle.size()];
                if (text.endsWith(QLatin1Char('|')))
                    for (int at = int(text.size()) - 1; at < fields[field].Length; ++at)
                        bytes[start + qsizetype(row) * recordLength + offset + at] = '\0';
                offset += fields[field].Length;
            }
        }
        file.seek(0);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    TDbf table(fields);
    table.SetTableName(Path());
    table.Open();
    TDbfTextPool first;
    TDbfTextPool second;
    TDbfTextPool filling(TDbfTextPool::MaxLength, 4); // takes the first four texts it meets
    // Each round of the cycle read with a pool: the first again after the
    // second, the filling one last.
    const std::vector<TDbfTextPool*> poolOfRound = {&first, &first, &second, &first, &filling, &filling};
    ASSERT_EQ(poolOfRound.size(), size_t(rounds));
    for (int row = 0; row < table.RecordCount(); ++row) {
        TDbfTextPool& pool = *poolOfRound[size_t(row) / cycle.size()];
        const TDbfTextPool::TScopedInstall install(pool);
        const TDbfTextStore::TRow got = table.RecordTexts(row, 0);
        for (int field = 0; field < table.FieldCount(); ++field) {
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg(field).toStdString());
            const QString text = got.Text(field);
            ASSERT_EQ(text, dbf::DecodeText(table.Field(field),
                                            table.RecordBytes(row) + table.Layout().Offsets[size_t(field)]));
            EXPECT_EQ(got.View(field), text);
            if (text.isEmpty())
                continue;
            const int count = pool.Count();
            const char16_t* copy = Intern(pool, text);
            EXPECT_EQ(pool.Count(), count) << "pooled when read, or refused";
            if (copy)
                EXPECT_EQ(reinterpret_cast<const char16_t*>(text.constData()), copy) << "the pool's copy";
            else
                EXPECT_FALSE(OwnsNothing(text)) << "shares the store's";
        }
    }
    EXPECT_EQ(filling.Count(), 4);
}
