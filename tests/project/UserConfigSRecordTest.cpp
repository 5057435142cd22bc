// Images as S1 records and back: record text, words, address blocks.
#include "ImageTestSupport.h"

#include "project/images/UserConfigEncrypt.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

using namespace tarvix::test;

namespace {

// Word 0 is 0x00F0, word 1 is 0x01F1 and word 16 is 0x1100. The two bytes of a word differ, so a
// swap of high and low byte would show.
TWordArrayDynamic Counting(int count)
{
    TWordArrayDynamic words;
    for (int i = 0; i < count; ++i)
        words.append(static_cast<quint16>(0x0101 * i + 0x00F0));
    return words;
}

// In the first record the count 07 covers two address bytes, four data bytes and the checksum. The
// checksum is the complement of the low byte of the sum: 07+40+00+12+34+AB+CD = 0x205, 05 gives
// FA.
TEST(SRecords, WordsGiveTheGoldenRecordText)
{
    struct TCase
    {
        TWordArrayDynamic Words;
        quint16 Address;
        const char* Record;
    } cases[] = {
        {{0x1234, 0xABCD}, 0x4000, "S10740001234ABCDFA"},
        {{}, 0x4000, "S1034000BC"},
        {{0x0000}, 0xFFF8, "S105FFF8000003"},
        {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0xFFF0, "S10DFFF0FFFFFFFFFFFFFFFFFFFF0D"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(WordsToSRecord(c.Words, c.Address), QLatin1String(c.Record));
        EXPECT_EQ(SRecordToWords(QLatin1String(c.Record)), c.Words);
    }
    // The count decides, not the array: of five bytes four are asked for, and 0x99 stays out of
    // the record.
    EXPECT_EQ(BytesToSRecord(QByteArray::fromHex("1234abcd99"), 4, 0x4000), QStringLiteral("S10740001234ABCDFA"));
    // Asking for more bytes than the array holds is refused instead of read past its end.
    EXPECT_THROW(BytesToSRecord(QByteArray::fromHex("12"), 2, 0x4000), EUserConfigError);
}

TEST(SRecords, RecordsHoldAtMost126Words)
{
    const QString longest = WordsToSRecord(Counting(126), 0x4000);
    EXPECT_TRUE(longest.startsWith(QStringLiteral("S1FF4000"))) << longest.toStdString();
    // 126 words are 252 bytes; with address and checksum that is 255, the most a two-digit count
    // can hold. The text is "S1", the two count digits and two digits for each counted byte.
    EXPECT_EQ(longest.size(), 4 + 2 * 255);
    EXPECT_EQ(SRecordToWords(longest), Counting(126));
    struct TCase
    {
        int Bytes;
        int Count;
    } tooLong[] = {{254, 257}, {253, 256}};
    // 253 bytes are the smallest excess, but no whole number of words gives them, so this case has
    // to go through BytesToSRecord.
    for (const TCase& c : tooLong) {
        try {
            if (c.Bytes % 2 == 0)
                WordsToSRecord(Counting(c.Bytes / 2), 0x4000);
            else
                BytesToSRecord(QByteArray(c.Bytes, '\x01'), c.Bytes, 0x4000);
            FAIL() << "no error for " << c.Bytes << " bytes";
        } catch (const EUserConfigError& e) {
            // The number reported is the count field, three more than the data bytes: 254 gives
            // 257.
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid SRecord: Length of %1 exceeds 255 byte MAX.").arg(c.Count));
        }
    }
    // The limit itself is still accepted.
    EXPECT_NO_THROW(BytesToSRecord(QByteArray(252, '\x01'), 252, 0x4000));
}

TEST(SRecords, ChecksumsPassAnIndependentReader)
{
    // The records are checked by a separate program because writer and reader here could share the
    // same checksum mistake. Where the program is not installed the test is skipped, not failed.
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("srec_info"));
    if (reader.isEmpty())
        GTEST_SKIP() << "srec_info is not installed";
    TImageFolder folder;
    QStringList lines;
    // Each count gets another address; the remainder keeps it within 16 bits: 63 % 16 = 15 gives
    // 0xF000, 126 % 16 = 14 gives 0xE000.
    for (int count : {0, 1, 2, 7, 63, 126})
        lines.append(WordsToSRecord(Counting(count), static_cast<quint16>(0x1000 * (count % 16))));
    TEncryptConfig code(folder.Folder());
    // The security code makes its record by a method of its own, so it is checked along with the
    // others.
    lines.append(code.ToSRecord());
    for (const QString& line : lines) {
        // One record per file, so that a failure names the record that caused it.
        WriteFileBytes(folder.Path(QStringLiteral("one.srec")), line.toLatin1() + "\n");
        QProcess process;
        process.start(reader, {folder.Path(QStringLiteral("one.srec"))});
        // The exit code means something only once the program has ended, hence the assertion.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << line.toStdString() << "\n" << process.readAllStandardError().toStdString();
    }
}

TEST(SRecords, ReadingKeepsWholeWordsOfTheCountedData)
{
    struct TCase
    {
        // In the first record the count 06 leaves three data bytes, 12 34 56: one whole word and
        // an odd byte. In the second the count 02 covers no more than the address, which must give
        // no words rather than a negative length.
        const char* Record;
        TWordArrayDynamic Words;
    } cases[] = {
        {"S10640001234561D", {0x1234}}, // an odd data byte is dropped
        {"S1024000BD", {}},             // a count below 3
        {"S10740001234ABCDFA", {0x1234, 0xABCD}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SRecordToWords(QLatin1String(c.Record)), c.Words) << c.Record;
    // Records are converted one by one and joined, so the odd byte of one record is never paired
    // with the first byte of the next.
    EXPECT_EQ(SRecordsToWords({QStringLiteral("S10740001234ABCDFA"), QStringLiteral("S10640001234561D")}),
              (TWordArrayDynamic{0x1234, 0xABCD, 0x1234}));
    // The count 07 calls for 14 digits and only seven follow. The kind of exception is left open.
    EXPECT_ANY_THROW(SRecordToWords(QStringLiteral("S1074000123"))); // shorter than its count
}

TEST(SRecords, BytesAndAddressBlocks)
{
    // The binary form is the address, the number of data bytes as a word, then the data; the
    // checksum is left out.
    EXPECT_EQ(SRecordToBytes(QStringLiteral("S10740001234ABCDFA")), QByteArray::fromHex("400000041234abcd"));
    // A count too small for any data gives the length 0.
    EXPECT_EQ(SRecordToBytes(QStringLiteral("S1024000BD")), QByteArray::fromHex("40000000"));
    struct TCase
    {
        const char* What;
        QStringList Records;
        // Each block is address, length and data, and the list ends with the total size of the
        // blocks in four bytes. In the first case 2 + 2 + 6 = 10, hence 0000000a.
        const char* Blocks;
    } cases[] = {
        {"following on",
         {WordsToSRecord({0x1111, 0x2222}, 0x4000), WordsToSRecord({0x3333}, 0x4004)},
         "40000006111122223333"
         "0000000a"},
        {"a gap opens a block",
         {WordsToSRecord({0x1111}, 0x4000), WordsToSRecord({0x2222}, 0x4004)},
         "400000021111"
         "400400022222"
         "0000000c"},
        {"three in a row, then back",
         {WordsToSRecord({1}, 0x4000), WordsToSRecord({2}, 0x4002), WordsToSRecord({3}, 0x4004),
          WordsToSRecord({4}, 0x4000)},
         "40000006000100020003"
         "400000020004"
         "00000010"},
        {"none", {}, "00000000"},
    };
    // A record joins the open block when its address is where that block ends: 0x4000 plus four
    // bytes is 0x4004. Any other address, higher or lower, opens a new block; blocks are neither
    // sorted nor merged.
    for (const TCase& c : cases)
        EXPECT_EQ(SRecordsToBlocks(c.Records), QByteArray::fromHex(c.Blocks)) << c.What;
}

TEST(SRecords, ImageRecordsStartAtTheBaseAddressWithOneRecordPerEntry)
{
    TImageFolder folder;
    TFakeUnit unit;
    unit.ProjectFolder = folder.Folder();
    TTestImage image(&unit, 5);
    image.SetBaseAddress(0x4100);
    for (quint16 i = 0; i < 2; ++i) {
        TUserConfigEntry* entry = image.GetEntry(image.AppendEntry());
        entry->SetWord(0, static_cast<quint16>(0xA0 + i));
        entry->SetWord(1, static_cast<quint16>(0xB0 + i));
    }
    // BuildSRecordList adds to the list it is given, so callers have to pass an empty one if they
    // want the image alone.
    QStringList records = {QStringLiteral("kept")};
    image.BuildSRecordList(records);
    // The header takes 12 bytes, so the first entry stands at 0x4100 + 0x0C = 0x410C, and the
    // second four bytes on, at 0x4110.
    EXPECT_EQ(records, (QStringList{QStringLiteral("kept"), WordsToSRecord({0xA001, 2, 0, 0, 0, 5}, 0x4100),
                                    WordsToSRecord({0xA0, 0xB0}, 0x410C), WordsToSRecord({0xA1, 0xB1}, 0x4110)}));
    // The header's address comes from the argument here, not from the base address set above.
    EXPECT_EQ(image.HeaderToSRecords(0x5000), WordsToSRecord(image.GetHeaderWords(), 0x5000));
    // The text at the front of the list is no record and has to be skipped before reading back.
    EXPECT_EQ(image.SRecordsToWords(records.mid(1)), image.GetImageWords());
    image.SetModified(false);
}

} // namespace
