// S1 record text, checksums and the update-time word.
#include "foundation/srecord/SRecordText.h"

#include "foundation/QtPrinters.h"
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

namespace {

TEST(SRecord, ChecksumsOfKnownRecords)
{
    struct TCase
    {
        quint16 Address;
        QByteArray Data;
        const char* Line;
    };
    // The count byte covers two address bytes, the data and the checksum, so 16 data bytes give
    // 0x13. The checksum is the complement of the low byte of the sum over count, address and
    // data: 0x07 + 0x80 + 4 * 0xFF is 0x483, and 0x83 inverts to 0x7C.
    const TCase cases[] = {
        // The textbook example record.
        {0x0000, QByteArray::fromHex("285F245F2212226A000424290008237C"), "S1130000285F245F2212226A000424290008237C2A"},
        {0x0000, QByteArray(), "S1030000FC"},
        {0xFFFF, QByteArray::fromHex("FF"), "S104FFFFFFFE"},
        // The byte sum wraps: only its low byte counts.
        {0x8000, QByteArray::fromHex("FFFFFFFF"), "S1078000FFFFFFFF7C"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(BuildS1Record(c.Address, c.Data), QString::fromLatin1(c.Line));
        // A window of one address, starting at the record's own, is enough even for the record
        // with 16 data bytes.
        EXPECT_TRUE(ValidateSRecord(QString::fromLatin1(c.Line), c.Address, 1));
    }
}

TEST(SRecord, BuildRefusesMoreThan252DataBytes)
{
    // The count is a single byte, and 255 less two address bytes and the checksum leaves 252. The
    // length adds up type and count, address, two digits per data byte, and checksum: 514
    // characters.
    EXPECT_EQ(BuildS1Record(0, QByteArray(252, '\x01')).size(), 4 + 4 + 2 * 252 + 2);
    EXPECT_THROW(BuildS1Record(0, QByteArray(253, '\x01')), ESRecError);
}

TEST(SRecord, FieldsAtTheirPositions)
{
    const QString address = QStringLiteral("S10B80000123004580088F0887E"); // not validated here
    EXPECT_EQ(SRecordCount(address), 0x0B);
    EXPECT_EQ(SRecordAddress(address), 0x8000);
    // The system address takes the first two data bytes and the unit address the next two.
    EXPECT_EQ(SRecordSystemAddress(address), 0x0123);
    EXPECT_EQ(SRecordUnitAddress(address), 0x0045);
    // This returns what the SRecordUnitAddress call before it remembered, so the order of the two
    // lines matters.
    EXPECT_EQ(LastSRecordUnitAddress(), 0x0045);
    EXPECT_EQ(SRecordDataByte(address, 0), 0x01);
    // Positions count from 1, so position 3 is the first character after S1. Lower-case digits are
    // read too.
    EXPECT_EQ(HexFieldValue(QStringLiteral("S1ab"), 3, 2), 0xAB);
    EXPECT_EQ(HexDigit(11), QLatin1Char('B'));
    QString text;
    AppendHexByte(text, 0x0F);
    EXPECT_EQ(text, QStringLiteral("0F"));
}

TEST(SRecord, UnreadableHexRaisesTheConversionError)
{
    // A letter beyond F, a field cut short, an empty line and a minus sign in the address digits
    // all count as unreadable.
    for (const char* line : {"S103G000FC", "S10", "", "S103-1000"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(SRecordAddress(QString::fromLatin1(line)), EConvertError);
    }
    // The two characters read are a blank and 3; a blank is not skipped as a number parser might
    // do.
    EXPECT_THROW(HexFieldValue(QStringLiteral("S1 30000FC"), 3, 2), EConvertError);
}

TEST(SRecord, ValidationChecksWindowAndChecksum)
{
    const QString line = BuildS1Record(0x4000, QByteArray::fromHex("0102"));
    struct TCase
    {
        QString Line;
        // Start and size form a half-open window: 0x3FFF with size 1 ends before 0x4000.
        int Start;
        int Size;
        bool Valid;
    };
    QString badSum = line;
    // The last digit is swapped for another valid one, so the line still reads as hex and fails on
    // its checksum alone.
    badSum[badSum.size() - 1] = badSum.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QString badData = line;
    // Index 9 is the low digit of the first data byte: 01 becomes 0F while the checksum stays as
    // built.
    badData[9] = QLatin1Char('F');
    const TCase cases[] = {
        {line, 0x4000, 2, true},
        {line, 0x3FFF, 1, false}, // window ends just before the address
        {line, 0x4001, 10, false},
        {badSum, 0x4000, 2, false},
        {badData, 0x4000, 2, false},
        {QStringLiteral("S1020000FD"), 0, 1, false}, // count below 3
        // A complete end record validates as an ordinary record.
        {QStringLiteral("S9030000FC"), 0, 10000, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_EQ(ValidateSRecord(c.Line, c.Start, c.Size), c.Valid);
    }
    // The image check takes no window from the caller. Both records carry a right checksum, so the
    // address alone decides between them.
    EXPECT_TRUE(ValidateImageSRecord(BuildS1Record(0xFFF0, QByteArray::fromHex("00"))));
    EXPECT_FALSE(ValidateImageSRecord(BuildS1Record(0x7FFF, QByteArray::fromHex("00"))));
}

TEST(SRecord, UpdateTimeEncoding)
{
    struct TCase
    {
        const char* Text;
        // The low ten bits hold a count, and the bits above pick its unit: none for tens of
        // seconds, 0x0400 for minutes, 0x0C00 for hours.
        quint16 Word;
    };
    // Fields are days, hours, minutes and seconds. The finest unit whose range holds the time is
    // taken; minutes and hours round down, so 1024 s, or 17.07 minutes, is stored as 17.
    const TCase cases[] = {
        {"00:00:00:00", 0x0000},        {"00:00:00:01", 0x0001},        // tens of seconds, rounded up
        {"00:00:00:10", 0x0001},        {"00:00:17:03", 103},           // 1023 s
        {"00:00:17:04", 0x0400 | 17},                                   // 1024 s: minutes
        {"00:17:03:00", 0x0400 | 1023},                                 // 61380 s
        {"00:17:03:01", 0x0C00 | 17},                                   // 61381 s: hours
        {"01:00:00:00", 0x0C00 | 24},   {"42:15:00:00", 0x0C00 | 1023}, // 1023 hours
        {"42:15:59:59", 0x0C00 | 1023}, {"0:0:0:3600", 0x0400 | 60},    // fields need no two digits
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(EncodeUpdateTime(QString::fromLatin1(c.Text)), c.Word);
    }
}

TEST(SRecord, UpdateTimesTheWordCannotHoldAreRefused)
{
    // 1024 hours would wrap to 0 hours without a word: refused.
    for (const char* text : {"42:16:00:00", "99:00:00:00", "00:00:00:-1"}) {
        // These texts parse as numbers, -1 included, so they fail as times out of range and not as
        // unreadable text.
        SCOPED_TRACE(text);
        EXPECT_THROW(EncodeUpdateTime(QString::fromLatin1(text)), ESRecError);
    }
    // An empty text, too few or too many fields, or a field that is no number raises the
    // conversion error instead.
    for (const char* text : {"", "00:00:10", "00:00:aa:00", "00:00:10:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(EncodeUpdateTime(QString::fromLatin1(text)), EConvertError);
    }
}

TEST(SRecord, UpdateTimeDecoding)
{
    struct TCase
    {
        quint16 Word;
        const char* Text;
    };
    // From 1024 s on the seconds are dropped, so encoding and decoding is no exact round trip:
    // 00:00:17:03 encodes to 103 and comes back as 00:00:17:00.
    const TCase cases[] = {
        {103, "00:00:17:00"}, // 1030 s is 1024 s or more: hours and minutes
        {50, "00:00:08:20"},  // 500 s: minutes and seconds
        {0, "00:00:00:00"},           {0x0400 | 1023, "00:17:03:00"}, {0x0400 | 17, "00:00:17:00"},
        {0x0C00 | 17, "00:17:00:00"}, {0x0C00 | 1023, "42:15:00:00"}, // days and hours
        {0x0800 | 75, "00:00:01:15"},                                 // unit 10: plain seconds
        {0xF000 | 50, "00:00:08:20"},                                 // bits above the unit are ignored
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(DecodeUpdateTime(c.Word), QString::fromLatin1(c.Text));
    }
}

} // namespace
