// The framed protocol's frames and section streams, and Modbus TCP requests
// and replies, as pure functions.
#include "comms/framed/FramedFrame.h"
#include "comms/framed/ModbusTcp.h"

#include <gtest/gtest.h>

namespace {

using namespace framed;

// Checks the framed protocol's encoders and decoders, and those of Modbus TCP, against byte
// strings written out as hex, with no socket involved. FrameHex turns the spaced text into bytes,
// the spaces serving only to group the fields. Stream builds section streams for the parser,
// correct or with a wrong total on request. Encoders and stream parsers answer malformed input
// with an empty optional, while ParseReply returns false and fills an error text.
QByteArray FrameHex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Each section is a tag word, a byte-count word and the data; the stream ends with tag 0 and the
// number of bytes before that trailer. The three sections used below take 8 + 4 + 5 = 17 bytes, so
// the trailer is 0000 0011. A nonzero totalAdjust falsifies the total.
QByteArray Stream(const QList<TSection>& sections, int totalAdjust = 0)
{
    QByteArray stream;
    for (const TSection& s : sections)
        stream += WordsToBigEndian({s.Tag, quint16(s.Data.size())}) + s.Data;
    return stream + WordsToBigEndian({0, quint16(stream.size() + totalAdjust)});
}

TEST(FramedFrameTest, FramesAndWords)
{
    // The fourth word is the payload length in bytes, here 4 for two words.
    EXPECT_EQ(*EncodeFrame(3, FrameHex("0010 0002")), FrameHex("AAAA 0000 0003 0004 0010 0002"));
    // MaxPayload itself still fits; one byte more gives no frame.
    EXPECT_TRUE(EncodeFrame(2, QByteArray(MaxPayload, 1)).has_value());
    EXPECT_FALSE(EncodeFrame(2, QByteArray(MaxPayload + 1, 1)).has_value());
    const TFrameHeader header = DecodeFrameHeader(FrameHex("AAAA 0000 8003 0004"));
    EXPECT_EQ(header.Command, 0x8003);
    EXPECT_EQ(header.Length, 4);
    EXPECT_EQ(DecodeFrameHeader(FrameHex("AAAA")).Length, 0); // short: zeros
    // Only whole words are returned: five bytes give two words, and a limit of three bytes gives
    // one.
    EXPECT_EQ(BigEndianToWords(FrameHex("0102 0304 05")), (QVector<quint16>{0x0102, 0x0304}));
    EXPECT_EQ(BigEndianToWords(FrameHex("0102 0304"), 3), (QVector<quint16>{0x0102}));
    EXPECT_EQ(SwapWordBytes(0x1234), 0x3412);
}

TEST(FramedFrameTest, SectionStreamsMustCloseWithTheirTotal)
{
    const QList<TSection> sections = {
        {0x4000, FrameHex("0001 0002")}, {0x6000, FrameHex("")}, {0x8000, FrameHex("AB")}};
    const auto parsed = ParseSectionStream(Stream(sections));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3);
    EXPECT_EQ(parsed->at(2).Tag, 0x8000);
    EXPECT_EQ(parsed->at(2).Data, FrameHex("AB"));

    EXPECT_FALSE(ParseSectionStream(Stream(sections, 1)).has_value());               // wrong total
    EXPECT_FALSE(ParseSectionStream(Stream(sections).chopped(1)).has_value());       // cut short
    EXPECT_FALSE(ParseSectionStream(Stream(sections) + FrameHex("00")).has_value()); // runs on
    EXPECT_FALSE(ParseSectionStream(FrameHex("4000 0010 0001")).has_value());        // section past the end
    // A trailer alone is a valid stream without sections, since its total is 0.
    EXPECT_TRUE(ParseSectionStream(FrameHex("0000 0000"))->isEmpty());
}

TEST(FramedFrameTest, ConfigurationSectionsInTheirOrder)
{
    QString error;
    const QList<TSection> full = {{0x4000, FrameHex("0001 0002")},
                                  {0x5EC8, FrameHex("0003")},
                                  {0x6000, FrameHex("0004 0005")},
                                  {0x8000, FrameHex("0102")},
                                  {0xF088, FrameHex("03")}};
    // Sections from 0x8000 up become S-record lines with the tag as the address. For 0x8000 with
    // data 01 02 the count is 2 + 2 + 1 = 5, the sum 05 + 80 + 00 + 01 + 02 is 88, and its
    // complement 77 ends the line.
    const auto decoded = DecodeModuleConfiguration(full, error);
    ASSERT_TRUE(decoded.has_value()) << error.toStdString();
    EXPECT_EQ(decoded->GatewayWords, (QVector<quint16>{1, 2}));
    EXPECT_TRUE(decoded->HasSensitivities);
    EXPECT_EQ(decoded->SensitivityWords, QVector<quint16>{3});
    EXPECT_EQ(decoded->BlockMappingWords, (QVector<quint16>{4, 5}));
    EXPECT_EQ(decoded->MappingLines, (QStringList{QStringLiteral("S1058000010277"), QStringLiteral("S104F0880380")}));

    // A first section other than 0x4000 is refused without a message, unlike the two cases below,
    // which explain themselves.
    EXPECT_FALSE(DecodeModuleConfiguration({{0x4001, FrameHex("00")}, {0x6000, {}}}, error).has_value());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(DecodeModuleConfiguration({{0x4000, FrameHex("0001")}, {0x8000, FrameHex("01")}}, error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // An S-record's count byte covers address, data and checksum: 253 + 3 = 256 no longer fits in
    // it, so 252 data bytes are the most.
    EXPECT_FALSE(
        DecodeModuleConfiguration({{0x4000, {}}, {0x6000, {}}, {0x8000, QByteArray(253, 1)}}, error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ModbusTcpFramingTest, Requests)
{
    using namespace modbustcp;
    // The length word counts everything after itself: unit, function, address, quantity, byte
    // count and four data bytes make 1 + 1 + 2 + 2 + 1 + 4 = 11, or 000B.
    EXPECT_EQ(*EncodeWriteRequest(16, 0x0010, 2, {0x1234, 0xABCD}),
              FrameHex("0000 0000 000B 00 10 0010 0002 04 1234 ABCD"));
    // Coils: the byte count (quantity - 1) / 8 + 1, exactly that many bytes.
    EXPECT_EQ(*EncodeWriteRequest(15, 0, 3, {0x0500}), FrameHex("0000 0000 0008 00 0F 0000 0003 01 05"));
    // Nine coils need (9 - 1) / 8 + 1 = 2 bytes, so both halves of the word are sent, high byte
    // first.
    EXPECT_EQ(*EncodeWriteRequest(15, 0, 9, {0x0301}), FrameHex("0000 0000 0009 00 0F 0000 0009 02 0301"));
    EXPECT_EQ(*EncodeReadRequest(3, 100, 125), FrameHex("0000 0000 0006 00 03 0064 007D"));
    for (const int quantity : {0, 101})
        EXPECT_FALSE(EncodeWriteRequest(16, 0, quantity, {}).has_value());
    EXPECT_FALSE(EncodeWriteRequest(6, 0, 1, {1}).has_value());
    // 125 registers, accepted above, are the most one read may ask for.
    for (const int quantity : {0, 126})
        EXPECT_FALSE(EncodeReadRequest(3, 0, quantity).has_value());
}

TEST(ModbusTcpFramingTest, Replies)
{
    using namespace modbustcp;
    struct TCase
    {
        const char* Reply;
        quint8 Function;
        int Quantity;
        bool Read;
        bool Ok;
        const char* Error;
    };
    // An exception reply carries the function with its top bit set, 03 becoming 83 and 10 becoming
    // 90, followed by the code that the message shows in hex.
    const TCase cases[] = {
        {"0000 0000 0003 00 83 02", 3, 1, true, false, "Modbus Exception Response = 02."},
        {"0000 0000 0003 00 90 0B", 16, 1, false, false, "Modbus Exception Response = 0B."},
        {"0000 0000 0006 00 10 0000 0002", 16, 2, false, true, ""},
        {"0000 0000 0006 00 0F 0000 0002", 16, 2, false, false, "Invalid or no response."},
        {"0000 0000 0002 00", 3, 1, true, false, "Invalid or no response."},
        {"0000 0000 0007 00 03 04 0001 0002", 3, 2, true, true, ""},
        {"0000 0000 0007 00 03 04 0001 0002", 3, 3, true, false, "Invalid or no response."}, // count != 2 x quantity
        {"0000 0000 0007 00 03 06 0001 0002", 3, 3, true, false, "Invalid or no response."}, // bytes missing
        {"0000 0000 0004 00 01 01 05", 1, 3, true, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reply);
        QVector<quint16> values;
        QString error;
        // A null values pointer marks a write reply, which is checked without returning data.
        EXPECT_EQ(ParseReply(FrameHex(c.Reply), c.Function, c.Quantity, c.Read ? &values : nullptr, error), c.Ok);
        EXPECT_EQ(error, QString::fromLatin1(c.Error));
    }
    QVector<quint16> values;
    QString error;
    ASSERT_TRUE(ParseReply(FrameHex("0000 0000 0004 00 01 01 05"), 1, 3, &values, error));
    // The single byte 05 lands in the high half of the word, the same layout the coil write
    // request takes.
    EXPECT_EQ(values, QVector<quint16>{0x0500}); // an odd count rounded up
}

} // namespace
