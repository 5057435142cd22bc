// Lines of an N8 unit's radio monitor: parsing, the frame, the questions of
// the monitor window and the command decode.
#include "comms/radio/MonitorCommsObject.h"
#include "comms/radio/RadioUnit.h"
#include "foundation/text/TextConversions.h"

#include <gtest/gtest.h>

namespace {

// Feeds monitor lines to the parser and checks the fields, the errors, the comparison of two lines
// and the command text. The fake unit supplies the fixed addresses that a bound line is matched
// against, and it records the route that the command decode passes to it. Tx and Rx build complete
// lines from a byte list, and ErrorOf turns a refused line into its message so that many bad lines
// can be checked in one table.
class TFakeRadioUnit : public IRadioUnit
{
public:
    int GetAddress() const override { return 1; }
    quint32 GetSystemAddress() const override { return 5; }
    bool GetRadioInterface(quint32& address, quint32& network) const override
    {
        // The two halves are easy to tell apart: the host part is the low 16 bits, 0x0C0D, and the
        // network is the upper half, 0x0A0B0000.
        address = 0x0A0B0C0D;
        network = 0x0A0B0000;
        return true;
    }
    QString DescribeOutput(int command, int outputNumber, int destination, const QList<int>& repeaters,
                           int source) const override
    {
        // The arguments are kept so that a test can see which frame bytes the decode took for
        // which part of the route. Output 2 has a name; for any other output the text is empty.
        LastRoute = {command, outputNumber, destination, source};
        LastRepeaters = repeaters;
        return outputNumber == 2 ? QStringLiteral("DOT 2") : QString();
    }
    // Mutable because DescribeOutput is const and still has to record its call.
    mutable QList<int> LastRoute;
    mutable QList<int> LastRepeaters;
};

// Builds a transmit line, which carries a tag in brackets. The length is passed separately from
// the bytes, so a test can declare a count that differs from the number of words.
TMonitorCommsObject Tx(const QString& bytes, int length, const QString& tag = QStringLiteral("5"))
{
    return TMonitorCommsObject(QStringLiteral("12:00:01.250 Tx ttyS2:A1 [%1] (%2) %3").arg(tag).arg(length).arg(bytes));
}

// A receive line has a channel word where a transmit line has its tag, and this one has a time
// without milliseconds.
TMonitorCommsObject Rx(const QString& bytes, int length)
{
    return TMonitorCommsObject(QStringLiteral("12:00:02 Rx ttyS2:B1 ch7 (%1) %2").arg(length).arg(bytes));
}

// Gives the message of the exception that the constructor throws, or "(none)" for a line that
// parses, so an accepted line fails the comparison with a readable text.
QString ErrorOf(const QString& line)
{
    try {
        TMonitorCommsObject object(line);
        return QStringLiteral("(none)");
    } catch (const Exception& e) {
        return e.Message();
    }
}

TEST(MonitorCommsObjectTest, TransmitLineWithPathOfFourRepeatersIsAnAcknowledgement)
{
    // Traced by index: 00 05 is system address 5, 83 without its top bit is source 3, then come
    // repeaters 2, 4, 5, 6 and destination 1, and the zero at index 8 ends the path. Nothing
    // follows that zero, which makes the frame an acknowledgement.
    const TMonitorCommsObject ack = Tx(QStringLiteral("00 05 83 02 04 05 06 01 00"), 9);
    EXPECT_EQ(ack.Time().time(), QTime(12, 0, 1, 250));
    EXPECT_EQ(ack.Direction(), TMonitorCommsObject::DirectionTx);
    EXPECT_EQ(ack.PortWord(), QStringLiteral("A1"));
    EXPECT_EQ(ack.Port(), QStringLiteral("1"));
    EXPECT_EQ(ack.Tag(), 5);
    EXPECT_EQ(ack.Length(), 9);
    EXPECT_EQ(ack.SystemAddress(), 5);
    EXPECT_EQ(ack.PathEnd(), 8);
    EXPECT_EQ(ack.Source(), 3);
    EXPECT_EQ(ack.Destination(), 1);
    EXPECT_EQ(ack.Repeaters(), (QList<int>{2, 4, 5, 6}));
    // Repeaters are counted from 0, so index 4 is one past the last of the four and gives 0
    // instead of an error.
    EXPECT_EQ(ack.Repeater(4), 0);
    EXPECT_EQ(ack.LastSender(), 6);
    EXPECT_TRUE(ack.IsAck());
    EXPECT_FALSE(ack.NeedsAck());
    EXPECT_FALSE(ack.IsBroadcast());
    EXPECT_EQ(ack.DecodeRadioCommand(TRadioValueFormat::Hex, false).Title, QStringLiteral("Ack"));
    EXPECT_EQ(ack.GetDisplayText(), ack.DecodedText());
    EXPECT_FALSE(ack.IsNewFormat());

    // Bytes after the zero: even commands need an acknowledgement.
    EXPECT_TRUE(Tx(QStringLiteral("00 05 03 01 00 80 02 00 05"), 9).NeedsAck());
    EXPECT_FALSE(Tx(QStringLiteral("00 05 03 01 00 81 02 00 05"), 9).NeedsAck());
    // A tag that is not a number does not spoil the line; it reads as -1.
    EXPECT_EQ(Tx(QStringLiteral("00 05 03 01 00 80"), 6, QStringLiteral("x")).Tag(), -1);
}

TEST(MonitorCommsObjectTest, LinesThatCannotBeUsed)
{
    const QString format = QStringLiteral("TesselNet message format error");
    const QString parse = QStringLiteral("Parse Error");
    struct TCase
    {
        QString Line;
        QString Error;
    };
    // The zero that ends the path may stand at index 4 as well as 8, but 3 and 9 are refused. The
    // same unreadable count "six" gives a different message in an Rx line than in a Tx line. After
    // the data keyword the words must match the count, while the plain form may have fewer, as
    // ByteListForms shows.
    const TCase cases[] = {
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) 00 05 03 00 80 01"), format},              // zero at 3
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (10) 00 05 03 02 04 05 06 07 01 00"), format}, // zero at 9
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) 00 05 03 02 04 01"), format},              // no path end
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) 80 01 03 01 00 80"), QStringLiteral("TesselMesh is disabled")},
        {QStringLiteral("12:00:00 rx ttyS2:A1 ch (6) 00 05 03 01 00 80"), parse},
        {QStringLiteral("noon Tx ttyS2:A1 [1] (6) 00 05 03 01 00 80"), parse},
        {QStringLiteral("12:00:00 Rx ttyS2:A1 ch (six) 00 05 03 01 00 80"), parse},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (six) 00 05 03 01 00 80"), format},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (1) 00"), format},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (99999999) 00 05 03 01 00"), format},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) 00 05 03 01 ..."), format},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) data (6 bytes 00 05 03 01 00 80"), parse},
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1] (6) data (6) 00 05 03 01 00"), format}, // five words for six
        {QStringLiteral("12:00:00 Tx ttyS2:A1 [1]"), format},
        {QStringLiteral(""), parse},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ErrorOf(c.Line), c.Error) << c.Line.toStdString();
    // A word that is not a hexadecimal byte raises the conversion error itself: G is no digit, and
    // 180 does not fit in a byte.
    EXPECT_THROW(Tx(QStringLiteral("00 05 03 01 00 8G"), 6), EConvertError);
    EXPECT_THROW(Tx(QStringLiteral("00 05 03 01 00 180"), 6), EConvertError);
}

TEST(MonitorCommsObjectTest, ByteListForms)
{
    // In the keyword form the count is repeated after "data", and the command is the byte after
    // the path's zero, here 0xFE.
    const TMonitorCommsObject keyword = Tx(QStringLiteral("data (6 bytes) 00 05 03 01 00 FE"), 6);
    EXPECT_TRUE(keyword.HasDataKeyword());
    EXPECT_EQ(keyword.Command(), 0xFE);
    // Words spread over lines and blanks count alike; fewer words than the
    // count leave zeros, which here still make a frame.
    const TMonitorCommsObject padded = Tx(QStringLiteral(" 00  05\r\n03 01 00 80"), 8);
    EXPECT_EQ(padded.Bytes(), QByteArray::fromHex("000503010080"
                                                  "0000"));
}

TEST(MonitorCommsObjectTest, SingleCharacterPortWordEndsTheLine)
{
    // With the single character B as the port word, the following word becomes the port and the
    // rest is not parsed, so "(x)" raises no count error.
    const TMonitorCommsObject line(QStringLiteral("12:00:00 Rx ttyS2:B next words (x) are ignored"));
    EXPECT_EQ(line.Port(), QStringLiteral("next"));
    // A line without a frame still answers every question below, with 0 or an empty list.
    EXPECT_FALSE(line.HasFrame());
    EXPECT_EQ(line.Source(), 0);
    EXPECT_EQ(line.Destination(), 0);
    EXPECT_EQ(line.Command(), 0);
    EXPECT_TRUE(line.Repeaters().isEmpty());
}

TEST(MonitorCommsObjectTest, BoundUnitAndExchanges)
{
    // Declared before the request that keeps a pointer to it, so the unit is destroyed after that
    // request.
    TFakeRadioUnit unit;
    // Source 3, repeaters 2 and 4, destination 1, then the zero at index 6. After it come command
    // 0x80, output 2 and the value 00 07.
    TMonitorCommsObject request = Rx(QStringLiteral("00 05 03 02 04 01 00 80 02 00 07"), 11);
    EXPECT_EQ(request.Channel(), QStringLiteral("ch7"));
    EXPECT_EQ(request.UnitSystemAddress(), -1);
    EXPECT_FALSE(request.IsForUnit());
    request.SetUnit(&unit);
    EXPECT_EQ(request.RadioHost(), 0x0C0Du);
    EXPECT_EQ(request.RadioNetwork(), 0x0A0B0000u);
    // The frame's system address 5 and destination 1 are those of the fake unit.
    EXPECT_TRUE(request.IsForUnit());

    // The repeaters 4, 2 are the request's 2, 4 turned round. With true the lists are matched in
    // opposite order, with false in the same order, as the next line pair shows. The differing
    // sources, 4 and 3, do not matter here.
    const TMonitorCommsObject reply = Tx(QStringLiteral("00 05 04 04 02 01 00"), 7);
    EXPECT_TRUE(reply.SameExchange(request, true));
    const TMonitorCommsObject sameWay = Tx(QStringLiteral("00 05 04 02 04 01 00"), 7);
    EXPECT_FALSE(sameWay.SameExchange(request, true));
    EXPECT_TRUE(sameWay.SameExchange(request, false));
    // The top bits of the path bytes are left out of the comparison (83 82 04 81 reads as 3 2 4
    // 1), and so are the length and the command after the zero.
    EXPECT_TRUE(request.IsSameMessage(Rx(QStringLiteral("00 05 83 82 04 81 00 FE"), 8)));
    EXPECT_FALSE(request.IsSameMessage(reply));
    // The question is about the argument: the request is an Rx line with the even command 0x80, so
    // it counts as received and not as sent.
    EXPECT_TRUE(reply.IsReceivedNeedingAck(request));
    EXPECT_FALSE(reply.IsSentNeedingAck(request));
    EXPECT_FALSE(request.IsReceivedNeedingAck(reply)); // a transmit line

    const TRadioCommandText command = request.DecodeRadioCommand(TRadioValueFormat::Dec, false);
    EXPECT_EQ(command.Title, QStringLiteral(" Command."));
    EXPECT_EQ(command.Detail, QStringLiteral("{DOT 2 = 7}"));
    // Command, output, destination and source, all taken from the frame and not from the unit.
    EXPECT_EQ(unit.LastRoute, (QList<int>{0x80, 2, 1, 3}));
    EXPECT_EQ(unit.LastRepeaters, (QList<int>{2, 4}));

    // Unbinding brings back the answers of a line without a unit, and the detail falls back to the
    // output's number.
    request.SetUnit(nullptr);
    EXPECT_EQ(request.UnitSystemAddress(), -1);
    EXPECT_EQ(request.RadioHost(), 0u);
    EXPECT_EQ(request.DecodeRadioCommand(TRadioValueFormat::Dec, false).Detail, QStringLiteral("{Ouput #2 = 7}"));
}

TEST(MonitorCommsObjectTest, CommandTitlesAndTruncatedResponses)
{
    // Every odd command byte adds "(No Ack)".
    EXPECT_EQ(Rx(QStringLiteral("00 05 03 01 00 91 00"), 7).DecodeRadioCommand(TRadioValueFormat::Hex, false).Title,
              QStringLiteral(" Destination Unreachable. (No Ack)"));
    // After command 0x86 come the first register 00 01, the count 00 02 and the bits 02. Bits are
    // read from the lowest up, so binary 10 means register 1 is off and register 2 is on.
    EXPECT_EQ(Rx(QStringLiteral("00 05 03 01 00 86 00 01 00 02 02"), 11)
                  .DecodeRadioCommand(TRadioValueFormat::Dig, false)
                  .Detail,
              QStringLiteral("{I/O Reg 1 = OFF} {I/O Reg 2 = ON} "));
    // A bit read response of length 6 with its path end at 4 ends at its
    // command byte: the bits it would name lie beyond the frame.
    const TRadioCommandText bits =
        Rx(QStringLiteral("00 05 03 01 00 31"), 6).DecodeRadioCommand(TRadioValueFormat::Hex, false);
    EXPECT_EQ(bits.Title, QStringLiteral(" Bit Read Request Response. (No Ack)"));
    EXPECT_EQ(bits.Detail, QStringLiteral("Response Register Values : "));
}

} // namespace
