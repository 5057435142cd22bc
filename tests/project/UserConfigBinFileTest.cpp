// Record files: the word helpers, finding, deleting and appending records,
// and rewrites that never lose the other records.
#include "ImageTestSupport.h"

#include "project/images/UserConfigBinFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

using namespace tarvix::test;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(WordHelpers, WriteAndReadWordsAndLongsHighByteFirst)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    // WriteWordsBE takes its size in bytes, so 6 stands for these three words. With the four bytes
    // of the long the buffer ends up 10 bytes long.
    const quint16 words[3] = {0x1234, 0xABCD, 0x00FF};
    WriteWordsBE(buffer, words, 6);
    WriteLongBE(buffer, 0x01020304u, 4);
    WriteLongBE(buffer, 0xFFFFFFFFu, 2); // only size 4 writes
    EXPECT_EQ(bytes, Hex("1234abcd00ff01020304"));

    // Reading and writing share one position in the buffer, so it has to go back to the start
    // before the words can be read.
    buffer.seek(0);
    quint16 back[3] = {};
    ReadWordsBE(buffer, back, 6);
    quint32 value = 7;
    ReadLongBE(buffer, value, 4);
    EXPECT_EQ(back[0], 0x1234);
    EXPECT_EQ(back[1], 0xABCD);
    EXPECT_EQ(back[2], 0x00FF);
    EXPECT_EQ(value, 0x01020304u);
    // A size other than 4 is passed over: the variable keeps its 7 and the position stays at 10,
    // which is 6 bytes of words plus 4 of the long.
    quint32 untouched = 7;
    ReadLongBE(buffer, untouched, 3);
    EXPECT_EQ(untouched, 7u);
    EXPECT_EQ(buffer.pos(), 10);
}

TEST(WordHelpers, OddCountsAndShortReadsRaiseWithoutTouchingTheStream)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const quint16 words[2] = {1, 2};
    // Three bytes are one word and a half. The count is refused before the first word goes out,
    // which is why the array is still empty afterwards.
    try {
        WriteWordsBE(buffer, words, 3);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Stream Write Operation"));
    }
    EXPECT_TRUE(bytes.isEmpty());

    // The buffer works on this array through a pointer, so the assignment gives it two bytes to
    // read. The odd count is refused first; the even count of 4 then fails because two of its
    // bytes are not there.
    bytes = Hex("0102");
    buffer.seek(0);
    quint16 back[2] = {};
    try {
        ReadWordsBE(buffer, back, 3);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Stream Read Operation"));
    }
    EXPECT_THROW(ReadWordsBE(buffer, back, 4), EReadError); // past the end
}

class BinFile : public TImageTest
{};

TEST_F(BinFile, FindsRecordsByUnitWordThenTypeWord)
{
    // (unit, type, found, position of the length field)
    struct TCase
    {
        quint16 Unit;
        quint16 Type;
        bool Found;
        // A hit leaves the stream just behind the two key words, ready for reading the length. The
        // records start at 0, 12 and 26, hence 4, 16 and 30. The -1 of the misses is not compared.
        qint64 LengthAt;
    } cases[] = {
        {0x0005, 0x0001, true, 4},   {0x0005, 0x0002, true, 16},
        {0x0203, 0x0003, true, 30},  {0x0003, 0x0203, false, -1}, // the written order is not the argument order
        {0x0001, 0x0005, false, -1}, {0x0005, 0x0003, false, -1},
    };
    const QString path = Folder.CopyFixture(QStringLiteral("abc.bin"));
    TBinFile file(path, TBinFile::fmOpenRead);
    // One open file serves the whole table, so a search must not depend on where the one before it
    // left the stream. A miss that follows the hit at 30 must not hide the earlier records from
    // the next call.
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("unit %1 type %2").arg(c.Unit).arg(c.Type).toStdString());
        EXPECT_EQ(file.FindRecord(c.Unit, c.Type), c.Found);
        if (c.Found) {
            EXPECT_EQ(file.Stream().pos(), c.LengthAt);
        }
    }
    EXPECT_EQ(file.FindTypeOfUnit(0x0005), 1); // the first record of the unit
    EXPECT_EQ(file.FindTypeOfUnit(0x0203), 3);
    EXPECT_EQ(file.FindTypeOfUnit(0x0009), -1);
}

TEST_F(BinFile, EmptyFileAndAStoredTypeOfAllOnes)
{
    Folder.Write(QByteArray());
    TBinFile empty(Folder.Path(), TBinFile::fmOpenRead);
    // Zero for both words is a real key, the one under which the security code is kept, so an
    // empty file has to answer "not found" and not match words that were merely initialised to
    // zero.
    EXPECT_FALSE(empty.FindRecord(0, 0));
    EXPECT_EQ(empty.FindTypeOfUnit(0), -1);

    // RecordBytes takes the type word first, as it stands in the file, whereas FindRecord takes
    // the unit first. The stored type 0xFFFF is -1 as a signed 16-bit number, the same answer
    // FindTypeOfUnit gives for no record, so a caller who must tell them apart needs FindRecord.
    Folder.Write(RecordBytes(0xFFFF, 0x0007, {1}), QStringLiteral("ones.bin"));
    TBinFile ones(Folder.Path(QStringLiteral("ones.bin")), TBinFile::fmOpenRead);
    EXPECT_EQ(ones.FindTypeOfUnit(0x0007), -1); // reads as no record
    EXPECT_TRUE(ones.FindRecord(0x0007, 0xFFFF));
}

TEST_F(BinFile, AScanEndsAtTheFilesEndWhateverStrayBytesFollowTheLastRecord)
{
    // Two records, then 0..9 stray bytes: a cut key (under 4 bytes), a key
    // without its length, a key with a length beyond the file.
    const QByteArray records = RecordBytes(0x0001, 0x0005, {1}) + RecordBytes(0x0002, 0x0006, {2, 3});
    // Type 3, unit 7 and the first half of a length. The first record takes 8 + 2 bytes, so the
    // second starts at 10 and its length field is at 14.
    const QByteArray stray = QByteArray::fromHex("000300070000");
    for (int extra = 0; extra <= 9; ++extra) {
        SCOPED_TRACE(extra);
        // Beyond six bytes the tail is filled up with bytes of value 9. With extra = 8 the length
        // field reads 00000909, or 2313, far past the end of the file.
        const QByteArray tail = extra <= stray.size() ? stray.left(extra) : stray + QByteArray(extra - stray.size(), 9);
        Folder.Write(records + tail, QStringLiteral("stray.bin"));
        TBinFile file(Folder.Path(QStringLiteral("stray.bin")), TBinFile::fmOpenRead);
        EXPECT_TRUE(file.FindRecord(0x0005, 0x0001));
        EXPECT_EQ(file.Stream().pos(), 4);
        EXPECT_TRUE(file.FindRecord(0x0006, 0x0002));
        EXPECT_EQ(file.Stream().pos(), 14);
        EXPECT_EQ(file.FindRecord(0x0007, 0x0003), extra >= 4) << "a whole key is found, length or not";
        // A search for an absent key has to walk over the stray bytes to the end, so this shows
        // that the scan stops there without raising.
        EXPECT_FALSE(file.FindRecord(0x0009, 0x0009));
        EXPECT_EQ(file.FindTypeOfUnit(0x0006), 2);
        EXPECT_EQ(file.FindTypeOfUnit(0x0009), -1);
    }
}

TEST_F(BinFile, SecretRecordsAreFoundAmongImageRecords)
{
    TBinFile file(Folder.CopyFixture(QStringLiteral("usercfg_mixed.bin")), TBinFile::fmOpenRead);
    // A hit leaves the stream at the length field, so the length can be read at once. It counts
    // the payload without the 8 bytes of key and length: 258 is a used-length word plus 256 value
    // bytes, 10 is that word plus 8.
    ASSERT_TRUE(file.FindRecord(0xFFFF, 0xFFFF));
    quint32 length = 0;
    ReadLongBE(file.Stream(), length, 4);
    EXPECT_EQ(length, 258u);
    ASSERT_TRUE(file.FindRecord(0, 0));
    ReadLongBE(file.Stream(), length, 4);
    EXPECT_EQ(length, 10u);
}

TEST_F(BinFile, DeletingTheMiddleRecordGivesTheGoldenBytes)
{
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    {
        // The inner block ends the object before the folder is looked at, so the bytes and the
        // file list below are what remains once the file is closed.
        TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
        file.DeleteRecord(0x0005, 0x0002);
        file.Commit();
    }
    EXPECT_EQ(Folder.Bytes(), ReadFileBytes(FixturePath(QStringLiteral("images/abc_without_b.bin"))));
    // The record removed is 8 bytes of key and length plus 6 of payload, which leaves 22 of the 36
    // bytes.
    EXPECT_EQ(Folder.Bytes().size(), 36 - (8 + 6));
    EXPECT_EQ(Folder.Files(), QStringList{QStringLiteral("UserCfg.bin")}); // no temporary left
}

TEST_F(BinFile, DeletingTheLastOrAMissingRecord)
{
    const QByteArray abc = ReadFileBytes(FixturePath(QStringLiteral("images/abc.bin")));
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    {
        TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
        file.DeleteRecord(0x0203, 0x0003);
        file.Commit();
    }
    // The last record starts at 26, behind records of 12 and 14 bytes, so cutting there must leave
    // the first two untouched.
    EXPECT_EQ(Folder.Bytes(), abc.left(26)); // A and B

    Folder.CopyFixture(QStringLiteral("abc.bin"));
    // The time is taken after the copy and before the file is opened. Equal bytes alone would not
    // tell an untouched file from one rewritten with the same content; the time stamp does.
    const QDateTime before = QFileInfo(Folder.Path()).lastModified();
    {
        TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
        file.DeleteRecord(0x0003, 0x0203); // reversed key: no such record
        file.Commit();
    }
    EXPECT_EQ(Folder.Bytes(), abc);
    EXPECT_EQ(QFileInfo(Folder.Path()).lastModified(), before);
}

TEST_F(BinFile, ChangesReachTheDiskOnlyWithTheCommit)
{
    const QByteArray abc = ReadFileBytes(FixturePath(QStringLiteral("images/abc.bin")));
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    {
        // This object goes out of scope without a commit, so both of its changes are dropped. The
        // second block makes the same changes and commits them.
        TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
        file.DeleteRecord(0x0005, 0x0001);
        // AppendRecord takes the type before the unit, the reverse of DeleteRecord and FindRecord.
        // Swapping the two words would silently write a record under another key.
        file.AppendRecord(0x0009, 0x0005, {0xBEEF});
        EXPECT_EQ(Folder.Bytes(), abc);
    }
    EXPECT_EQ(Folder.Bytes(), abc);

    {
        TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
        file.DeleteRecord(0x0005, 0x0001);
        file.AppendRecord(0x0009, 0x0005, {0xBEEF});
        file.Commit();
    }
    // The first record filled bytes 0 to 11. What followed it moves to the front, and the new
    // record goes last: type 0009, unit 0005, length 2, one word.
    EXPECT_EQ(Folder.Bytes(), abc.mid(12) + Hex("0009000500000002beef"));
}

TEST_F(BinFile, ATruncatedFileKeepsEarlierRecordsAndRefusesWrites)
{
    const QString path = Folder.CopyFixture(QStringLiteral("ab_c_truncated.bin"));
    const QByteArray before = Folder.Bytes();
    {
        TBinFile file(path, TBinFile::fmOpenRead);
        EXPECT_TRUE(file.FindRecord(0x0005, 0x0001));
        EXPECT_TRUE(file.FindRecord(0x0005, 0x0002));
        // RecordOffset gives the start of the record found last, not the stream position: 12 here,
        // while the stream stands at 16. A failed search resets it to -1.
        EXPECT_EQ(file.RecordOffset(), 12);
        EXPECT_FALSE(file.FindRecord(0x0007, 0x0007));
        EXPECT_EQ(file.RecordOffset(), -1);
        ASSERT_TRUE(file.FindRecord(0x0203, 0x0003)); // its keys are still whole
        EXPECT_EQ(file.RecordOffset(), 26);
        quint32 length = 0;
        ReadLongBE(file.Stream(), length, 4);
        quint16 payload[1] = {};
        // The length field is still whole, but the payload it promises is not, so the damage shows
        // when the payload is read and not when the record is looked up.
        EXPECT_THROW(ReadWordsBE(file.Stream(), payload, length), EReadError);
        EXPECT_EQ(file.FindTypeOfUnit(0x0009), -1);
    }
    // Appending after the damage would make the new record unreachable: the
    // append itself is refused. Deleting another record leaves the damage in
    // place: the commit is refused. Either names the damaged record by its
    // offset in the file, also after the records before it were deleted (a
    // writer replacing its own record).
    for (int round = 0; round < 3; ++round) {
        // Each round opens the file anew. In the last one both whole records are gone before the
        // append, so the damaged record has moved from 26 to 26 - 14 - 12 = 0 in memory. The
        // message must still give 26, its place in the file on disk.
        TBinFile file(path, TBinFile::fmOpenReadWrite);
        try {
            if (round == 0) {
                file.AppendRecord(0x0004, 0x0005, {1, 2});
            } else if (round == 1) {
                file.DeleteRecord(0x0005, 0x0001);
                file.Commit();
            } else {
                file.DeleteRecord(0x0005, 0x0002);
                file.DeleteRecord(0x0005, 0x0001);
                file.AppendRecord(0x0001, 0x0005, {1, 2});
            }
            FAIL() << "no error";
        } catch (const EBinFileDamaged& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("offset 26"))) << e.what();
        }
        if (round == 0) {
            EXPECT_EQ(file.Size(), before.size()); // the refused append took nothing
            // With nothing changed, a commit is accepted even though the damaged record is there.
            // The refusal concerns changes, not the mere state of the file.
            file.Commit();
        }
        EXPECT_EQ(Folder.Bytes(), before);
    }
}

TEST_F(BinFile, DeletingAKeyRemovesEveryRecordOfIt)
{
    const QByteArray a = RecordBytes(1, 5, {0x1111, 0x2222});
    const QByteArray b = RecordBytes(2, 5, {0x3333});
    const QByteArray a2 = RecordBytes(1, 5, {0x0BAD});
    // The same key stands before and after another record. If deletion stopped at the first match,
    // the later one would come to light again and be found ahead of a replacement.
    Folder.Write(a + b + a2);
    TBinFile file(Folder.Path(), TBinFile::fmOpenReadWrite);
    file.DeleteRecord(0x0005, 0x0001);
    EXPECT_FALSE(file.FindRecord(0x0005, 0x0001));
    // A replacement is a delete followed by an append, so the record moves to the end, behind b,
    // and does not take its old place.
    file.AppendRecord(0x0001, 0x0005, {0x7777});
    file.Commit();
    EXPECT_EQ(Folder.Bytes(), b + RecordBytes(1, 5, {0x7777}));
}

TEST_F(BinFile, ReplacingTheCutRecordRepairsTheFile)
{
    const QString path = Folder.CopyFixture(QStringLiteral("ab_c_truncated.bin"));
    const QByteArray before = Folder.Bytes();
    // The cut record's keys and length are readable: it is deleted up to the
    // end of the file and its writer appends it whole.
    TBinFile file(path, TBinFile::fmOpenReadWrite);
    // The delete has to come first. It takes the damaged end out of the data, and without that the
    // append would be refused as in the test of the truncated file.
    file.DeleteRecord(0x0203, 0x0003);
    file.AppendRecord(0x0003, 0x0203, {0x7777});
    file.Commit();
    EXPECT_EQ(Folder.Bytes(), before.left(26) + RecordBytes(0x0003, 0x0203, {0x7777}));
}

TEST_F(BinFile, OpeningErrorsNameTheFile)
{
    const QString missing = Folder.Path(QStringLiteral("Missing.bin"));
    // Opening for reading and writing does not create a missing file either; that is left to
    // CreateIfMissing.
    for (const auto mode : {TBinFile::fmOpenRead, TBinFile::fmOpenReadWrite}) {
        try {
            TBinFile file(missing, mode);
            FAIL() << "no error";
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \""))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Missing.bin"))) << e.what();
        }
    }
    const QString path = Folder.CopyFixture(QStringLiteral("abc.bin"));
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // A user with full rights can open the file for writing despite the permissions. The checks
    // below would then fail for a reason that lies outside the class, so the test is skipped.
    if (QFile(path).open(QIODevice::ReadWrite))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    // The missing write permission is reported on opening, not as late as the commit, when the
    // changes would already have been made in memory.
    EXPECT_THROW(TBinFile(path, TBinFile::fmOpenReadWrite), EFOpenError);
    TBinFile reader(path, TBinFile::fmOpenRead);
    // The record exists, so it is the read mode that refuses the change, not a missing key.
    EXPECT_THROW(reader.DeleteRecord(0x0005, 0x0001), EWriteError);
}

// Reading a regular file whole into memory answers every question as the Qt
// file read as a stream answers it; anything else goes through the Qt file
// and fails (or reads) as before.
TEST_F(BinFile, ReadingAnswersAsTheFileReadAsAStreamDoes)
{
    const QByteArray records = RecordBytes(0x0003, 0x0203, {0x1111, 0x2222}) + RecordBytes(0x0007, 0x0009, {});
    // Puts the answers into one text: size, the types of two present units and an absent one,
    // length and stream position of a record, and the raw bytes. One comparison then covers them
    // together.
    const auto summary = [](TBinFile& file) {
        QStringList answers{QString::number(file.Size())};
        for (const quint16 unit : {0x0203, 0x0009, 0x0404})
            answers << QString::number(file.FindTypeOfUnit(unit));
        if (file.FindRecord(0x0203, 0x0003)) {
            quint32 length = 0;
            ReadLongBE(file.Stream(), length, 4);
            answers << QString::number(length) << QString::number(file.Stream().pos());
        }
        // The searches have moved the stream, and readAll starts from the current position, so it
        // is set back to get the whole content.
        file.Stream().seek(0);
        answers << QString::fromLatin1(file.Stream().readAll().toHex());
        return answers.join(u' ');
    };
    // A failure to open becomes text too, so that a case which must raise is compared in the same
    // way as one that reads.
    const auto outcome = [&](const QString& path) {
        try {
            TBinFile file(path, TBinFile::fmOpenRead);
            return summary(file);
        } catch (const EFOpenError& e) {
            return QStringLiteral("raised: ") + e.Message();
        }
    };
    struct TCase
    {
        // The name does more than label the trace: "beneath a file" is compared below to choose
        // the path, so a renamed case must be changed there as well.
        const char* Name;
        std::function<void(const QString& path)> Make;
    };
    // The large case repeats 20 bytes of records 20000 times, which makes 400000 bytes. The others
    // vary what stands at the path: nothing, a folder, a link, a device or a file without read
    // permission.
    const std::vector<TCase> cases = {
        {"records", [&](const QString& path) { WriteFileBytes(path, records); }},
        {"empty", [](const QString& path) { WriteFileBytes(path, QByteArray()); }},
        {"stray bytes", [&](const QString& path) { WriteFileBytes(path, records + Hex("000102")); }},
        {"large", [&](const QString& path) { WriteFileBytes(path, records.repeated(20000)); }},
        {"missing", [](const QString&) {}},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a link to records",
         [&](const QString& path) {
             WriteFileBytes(path + QStringLiteral(".target"), records);
             QFile::link(path + QStringLiteral(".target"), path);
         }},
        {"a dangling link", [](const QString& path) { QFile::link(path + QStringLiteral(".gone"), path); }},
        {"beneath a file", [](const QString& path) { WriteFileBytes(QFileInfo(path).absolutePath(), "x"); }},
        {"a device", [](const QString& path) { QFile::link(QStringLiteral("/dev/null"), path); }},
        {"not readable",
         [&](const QString& path) {
             WriteFileBytes(path, records);
             QFile::setPermissions(path, QFileDevice::WriteOwner);
         }},
    };
    int made = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A numbered folder for each case keeps its links, targets and copies away from those of
        // the next.
        const QString folder = Folder.Path(QString::number(++made));
        QDir().mkpath(folder);
        const QString path = folder + (std::string(c.Name) == "beneath a file" ? "/file/UserCfg.bin" : "/UserCfg.bin");
        c.Make(path);
        // The Qt file's answers: its failure, or its bytes (the same
        // questions asked of a copy read through a stream of the Qt file).
        QFile file(path);
        // The expected text is worked out at run time from what QFile does with the same path.
        // Where rights or platform make a case open after all, the expectation follows.
        QString expected;
        if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) {
            expected = QStringLiteral("raised: Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        } else {
            const QString copy = path + QStringLiteral(".copy");
            // The bytes QFile delivers go into a plain file beside the path, and the same
            // questions are put to that file. For a link or a device this tells whether reading
            // through it gives the same answers as its content.
            WriteFileBytes(copy, file.readAll());
            expected = outcome(copy);
        }
        EXPECT_EQ(outcome(path), expected);
    }
}

TEST_F(BinFile, CreateIfMissingLeavesAnExistingFileAlone)
{
    const QString path = Folder.Path(QStringLiteral("New.bin"));
    TBinFile::CreateIfMissing(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    // The new file is empty, which counts as a valid file without records.
    EXPECT_EQ(QFileInfo(path).size(), 0);
    Folder.CopyFixture(QStringLiteral("abc.bin"), QStringLiteral("New.bin"));
    TBinFile::CreateIfMissing(path);
    EXPECT_EQ(QFileInfo(path).size(), 36);
    // Missing folders are not created on the way; the call raises instead.
    EXPECT_THROW(TBinFile::CreateIfMissing(Folder.Path(QStringLiteral("no/such/folder/X.bin"))), EFCreateError);
}

} // namespace
