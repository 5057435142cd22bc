// Radio message lines of the Communications Log: the three line forms, the
// list line, the command descriptions and the decode panel.
#include "comms/radio/CommsBuffer.h"

#include <gtest/gtest.h>

namespace {

using Class = TCommsBufferClass;

// Reads the text in the line form of the given class. Text which that form cannot read throws
// ECommsBufferError, so a caller may use the pointer without a null check.
std::unique_ptr<TCommsBuffer> Line(const QString& text, Class bufferClass = Class::Gateway)
{
    return TCommsBuffer::CreateFromLine(bufferClass, text);
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A gateway line of the message bytes.
QString MessageLine(const char* bytes, const QString& prefix = QStringLiteral("Rx:"))
{
    return prefix + QLatin1Char(' ') + QString::fromLatin1(bytes);
}

// Goes through a gateway line and passes no namer, so outputs appear by number in the detail, as
// in "#2", and not by a unit's own name.
TCommsBuffer::TDescription Describe(const char* bytes, TRadioValueFormat format = TRadioValueFormat::Hex,
                                    bool wrap = false)
{
    return Line(MessageLine(bytes))->DecodeMessage(format, wrap, {});
}

// The bytes by index: 0-1 system address, 2 first path byte (83), 3 repeater (02), 4 last path
// byte (81), 5 the zero that ends the path, 6 command (80), 7 output number, 8-9 value. Bit 0x80
// of a path byte is a direction flag, so 83 stands for address 3 and 81 for address 1.
TEST(CommsBufferTest, GatewayLineGivesAddressesCommandAndSignalStrength)
{
    const auto buffer = Line(QStringLiteral("12:00:01 Rx: 00 05 83 02 81 00 80 01 00 05 -72"));
    // The colons of the time stamp do not end the prefix; it runs up to the colon after "Rx".
    EXPECT_EQ(buffer->Prefix(), QStringLiteral("12:00:01 Rx:"));
    EXPECT_EQ(buffer->Suffix(), QStringLiteral("-72"));
    EXPECT_EQ(buffer->SystemAddress(), 5);
    EXPECT_EQ(buffer->FirstPathByte(), 0x83);
    EXPECT_EQ(buffer->Repeaters(), QList<int>{2});
    EXPECT_EQ(StripDirection(buffer->LastPathByte()), 1);
    EXPECT_EQ(buffer->PathEnd(), 5); // searched from byte 2: byte 0 is a zero of the system address
    EXPECT_EQ(buffer->CommandByte(), 0x80);

    // Filled inside the namer and compared after the decode: had the namer not been called, the
    // list would still be empty and the comparison would fail.
    QList<int> askedRepeaters;
    const TRadioOutputNamer namer = [&](int command, int output, int destination, const QList<int>& repeaters,
                                        int source) {
        askedRepeaters = repeaters;
        EXPECT_EQ(command, 0x80);
        EXPECT_EQ(output, 1);
        EXPECT_EQ(destination, 1);
        EXPECT_EQ(source, 3);
        return QStringLiteral("DOT 1");
    };
    const TMessageDecodeView view = DecodeMessageView(*buffer, 3, TRadioValueFormat::Dec, false, namer);
    EXPECT_EQ(view.SystemAddress, QStringLiteral("5"));
    EXPECT_EQ(view.Rssi, QStringLiteral("-72 dBm"));
    EXPECT_FALSE(view.CrcError);
    EXPECT_EQ(view.CommandType, QStringLiteral("0x80  Command."));
    EXPECT_EQ(view.Detail, QStringLiteral("{DOT 1 = 5}"));
    EXPECT_EQ(askedRepeaters, QList<int>{2});
    // The view has five fixed places for repeaters; the places not used hold 0.
    EXPECT_EQ(view.Repeaters, (std::array<int, 5>{2, 0, 0, 0, 0}));

    // Without a unit that can tell, the output is named by its number.
    EXPECT_EQ(buffer->DecodeMessage(TRadioValueFormat::Hex, false, {}).Detail, QStringLiteral("{Ouput #1 = 0x0005}"));
}

// The four bad lines fail in turn for a missing colon, a group of three digits, a group of one
// digit, and a single digit left at the end. In the good line the 99 stands after the '-', so it
// is not part of the data.
TEST(CommsBufferTest, GatewayLinesThatCannotBeUsedAreRejected)
{
    for (const QString& bad : {QStringLiteral("no colon 00 05"), QStringLiteral("Rx: 00 055 83 02"),
                               QStringLiteral("Rx: 0 05"), QStringLiteral("Rx: 00 05 A")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(Line(bad), ECommsBufferError);
    }
    // Any non-hex character separates groups; a '-' ends the data.
    EXPECT_EQ(Line(QStringLiteral("Rx:00,05;83 - 99"))->Data(), Hex("00 05 83"));
}

// No byte is zero, so the search for the path's end finds nothing and PathEnd is the length, 300.
// The path is then bytes 2 to 299, which is 298 bytes; without the first and the last, 296
// repeaters are left.
TEST(CommsBufferTest, LongMessagesKeepTheirLength)
{
    QString bytes;
    for (int i = 0; i < 300; ++i)
        bytes += QStringLiteral("01 ");
    const auto buffer = Line(QStringLiteral("Rx: ") + bytes);
    EXPECT_EQ(buffer->DataLength(), 300);
    EXPECT_EQ(buffer->PathEnd(), 300);
    EXPECT_EQ(buffer->RepeaterCount(), 296);
}

// LineText writes the bytes apart, then three spaces and the suffix. The NonG and R720MR forms put
// a minus before the strength they read, so "65" comes out as "-65" and "-58*" as "--58*"; the
// gateway form keeps "-61" as it stands. These exact texts matter because log files are made of
// them.
TEST(CommsBufferTest, LineTextParsesBackToTheSameMessage)
{
    const QTime time(13, 14, 15);
    struct TCase
    {
        Class BufferClass;
        QString Line;
        QString Text;
    };
    const TCase cases[] = {
        {Class::Gateway, QStringLiteral("*Rx: 00 05 83 00 80 -61"), QStringLiteral("*Rx: 00 05 83 00 80   -61")},
        {Class::NonG, QStringLiteral("RX:0005830080"), QStringLiteral("RX: 00 05 83 00 80   ")},
        {Class::NonG, QStringLiteral("-58*0005830080"), QStringLiteral("RX: 00 05 83 00 80   --58*")},
        {Class::NonG, QStringLiteral("0005830080"), QStringLiteral("RX: 00 05 83 00 80   ")},
        {Class::R720MR, QStringLiteral("65 (T12): 00 05 83 00 80"), QStringLiteral("Rx 00 05 83 00 80   -65")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        const auto buffer = Line(c.Line, c.BufferClass);
        EXPECT_EQ(buffer->LineText(false, time), c.Text);
        EXPECT_EQ(buffer->Data(), Hex("00 05 83 00 80"));
        // The form of the stamp is left open here: the test asks just that something stands in
        // front of the unchanged text.
        const QString stamped = buffer->LineText(true, time);
        EXPECT_TRUE(stamped.endsWith(c.Text));
        EXPECT_GT(stamped.size(), c.Text.size());
        // The R720MR text "Rx 00 05 ..." has no colon, which the gateway form needs, so it could
        // not take part in this round trip.
        if (c.BufferClass == Class::Gateway) {
            // A log file line is read back in the gateway form, with or
            // without its time stamp.
            for (const QString& written : {c.Text, stamped}) {
                const auto back = Line(written);
                EXPECT_EQ(back->Data(), buffer->Data());
                EXPECT_EQ(back->Suffix(), buffer->Suffix());
            }
            // Reading and writing again changes nothing, so a log can be opened and saved
            // repeatedly without its spaces growing.
            EXPECT_EQ(Line(c.Text)->LineText(false, time), c.Text);
        }
    }
    // The spaces around the strength and the tag are dropped. The static_cast is unchecked and
    // relies on Class::R720MR creating a TCommsBuffer_720RMR.
    EXPECT_EQ(static_cast<TCommsBuffer_720RMR&>(*Line(QStringLiteral(" 65 ( T12): 00 05"), Class::R720MR)).Tag(),
              QStringLiteral("T12"));
}

// The NonG form wants its digits run together and in pairs. LineText writes the same message with
// spaces between the bytes, so a written line is not input for the NonG form again.
TEST(CommsBufferTest, OtherLineFormsRejectWhatTheyCannotRead)
{
    EXPECT_THROW(Line(QStringLiteral("RX:00 05"), Class::NonG), ECommsBufferError);         // separators
    EXPECT_THROW(Line(QStringLiteral("RX:00058"), Class::NonG), ECommsBufferError);         // odd digit
    EXPECT_THROW(Line(QStringLiteral("65 T12: 00 05"), Class::R720MR), ECommsBufferError);  // no '('
    EXPECT_THROW(Line(QStringLiteral("65 (T12) 00 05"), Class::R720MR), ECommsBufferError); // no ':'
}

// A frame is a text head, a zero byte, then the raw message bytes; in the head a '#' parts the
// prefix from the signal strength. The zero is appended as a char because a QByteArray made from a
// string literal would end at it.
TEST(CommsBufferTest, MonitorFramesCarryHeadAndMessage)
{
    const auto buffer =
        TCommsBuffer::CreateFromFrame(Class::Gateway, QByteArray("*Rx:#-60") + '\0' + Hex("00 05 83 00 80"));
    EXPECT_EQ(buffer->Prefix(), QStringLiteral("*Rx:"));
    EXPECT_EQ(buffer->Suffix(), QStringLiteral("-60"));
    EXPECT_EQ(buffer->Data(), Hex("00 05 83 00 80"));
    EXPECT_EQ(buffer->PathEnd(), 3);

    // Without a usable head the frame still gives a buffer and does not throw: the prefix reads
    // ERROR and the two message bytes are dropped.
    const auto noHead = TCommsBuffer::CreateFromFrame(Class::Gateway, QByteArray(40, 'A') + '\0' + Hex("00 05"));
    EXPECT_EQ(noHead->Prefix(), QStringLiteral("ERROR"));
    EXPECT_TRUE(noHead->Data().isEmpty());

    // A long message keeps every byte.
    const auto longFrame = TCommsBuffer::CreateFromFrame(Class::Gateway, QByteArray("Tx:") + '\0' + QByteArray(600, 7));
    EXPECT_EQ(longFrame->DataLength(), 600);

    for (Class other : {Class::NonG, Class::R720MR}) {
        // The message text is checked as well as the type, hence try and catch in place of
        // EXPECT_THROW; reaching the line after the call means nothing was thrown.
        try {
            TCommsBuffer::CreateFromFrame(other, QByteArray("Rx:") + '\0');
            ADD_FAILURE() << "made from a frame";
        } catch (const ECommsBufferError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("CommsBuffer Creation Failure."));
        }
    }
}

// The fields follow the command byte at index 5. For 82 they are a count of pairs, then register
// and value: 00 0A 00 01 is register 10 = 1. For 84 they are the start register (00 28 = 40), a
// count of one byte, then words. For 86 the count takes two bytes and the bits come lowest first:
// 05 is binary 101, so registers 16 and 18 are set and 17 is not. Set bits show as 0xFFFF.
TEST(CommsBufferTest, CommandDescriptions)
{
    struct TCase
    {
        const char* Bytes;
        const char* Text;
        // Compared to the last character: in the lists each entry is followed by a space, so a
        // list's expected text ends in one.
        const char* Detail;
    };
    // System address 0x0005, path 03 01, end at 4, command at 5.
    const TCase cases[] = {
        {"00 05 03 01 00 81 02 7F FF", "0x81  Command. (No Ack)", "{Ouput #2 = 0x7FFF}"},
        {"00 05 03 01 00 82 02 00 0A 00 01 00 0B 00 02", "0x82  Non-Contiguous Write.",
         "{I/O Reg 10 = 0x0001} {I/O Reg 11 = 0x0002} "},
        {"00 05 03 01 00 84 00 28 02 00 01 00 02", "0x84  Block Word Write.",
         "{I/O Reg 40 = 0x0001} {I/O Reg 41 = 0x0002} "},
        {"00 05 03 01 00 85 00 28 01 00 01", "0x85  Block Word Write. (No Ack)", "{I/O Reg 40 = 0x0001} "},
        {"00 05 03 01 00 86 00 10 00 03 05", "0x86  Block Bit Write.",
         "{I/O Reg 16 = 0xFFFF} {I/O Reg 17 = 0x0000} {I/O Reg 18 = 0xFFFF} "},
        {"00 05 03 01 00 FE 00", "0xFE  Poll.", ""},
        {"00 05 03 01 00 90 00", "0x90  Invalid Data Request.", ""},
        {"00 05 03 01 00 91 00", "0x91  Destination Unreachable.", ""},
        {"00 05 03 01 00 03 00 64 00 0A", "0x03  Word Read Request.", "Request I/O from Registers 100 to 110."},
        {"00 05 03 01 00 21 00 64 00 0A", "0x21  Bit Read Request.", "Request I/O from Registers 100 to 110."},
        {"00 05 03 01 00 13 00 01 00 02", "0x13  Word Read Request Response.",
         "Response Register Values : {0x0001} {0x0002} "},
        {"00 05 03 01 00 31 81", "0x31  Bit Read Request Response.",
         "Response Register Values : {0xFFFF} {0x0000} {0x0000} {0x0000} {0x0000} {0x0000} {0x0000} {0xFFFF} "},
        {"00 05 03 01 00 55 00", "0x55  Unknown Command Type.", ""},
    };
    // Reads 03 and 21 name the start register and start plus count: 00 64 and 00 0A give "100 to
    // 110". A response holds no register numbers, so its values are listed bare.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const TCommsBuffer::TDescription description = Describe(c.Bytes);
        EXPECT_EQ(description.Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(description.Detail, QString::fromLatin1(c.Detail));
    }
}

// The count in a message is just what its sender claims. The lists must stop at the last item that
// is wholly there, or a cut frame would lead to reads past its end or to registers that were not
// sent. Commands with fixed fields differ: their sentence is still written, with 0 for what is
// missing.
TEST(CommsBufferTest, CountsBeyondTheMessageStopAtItsEnd)
{
    struct TCase
    {
        const char* Bytes;
        const char* Detail;
    };
    const TCase cases[] = {
        // Says 9 pairs, holds one and a half.
        {"00 05 03 01 00 82 09 00 0A 00 01 00 0B", "{I/O Reg 10 = 0x0001} "},
        // Says 200 words, holds one and a half.
        {"00 05 03 01 00 84 00 28 C8 00 01 00", "{I/O Reg 40 = 0x0001} "},
        // Says 0xFFFF bits, holds one byte.
        {"00 05 03 01 00 86 00 10 FF FF 01",
         "{I/O Reg 16 = 0xFFFF} {I/O Reg 17 = 0x0000} {I/O Reg 18 = 0x0000} {I/O Reg 19 = 0x0000} "
         "{I/O Reg 20 = 0x0000} {I/O Reg 21 = 0x0000} {I/O Reg 22 = 0x0000} {I/O Reg 23 = 0x0000} "},
        // A word response with an odd data byte lists only whole words.
        {"00 05 03 01 00 13 00 01 00", "Response Register Values : {0x0001} "},
        // A bit response ending at its command byte lists nothing.
        {"00 05 03 01 00 31", "Response Register Values : "},
        // A command with its data cut off reads missing bytes as zero.
        {"00 05 03 01 00 80", "{Ouput #0 = 0x0000}"},
        {"00 05 03 01 00 03 00", "Request I/O from Registers 0 to 0."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(Describe(c.Bytes).Detail, QString::fromLatin1(c.Detail));
    }
}

// For writes the break depends on the register number, not on the place in the list, so starting
// at 3 leaves just three entries on the first line. In the pair write at the end, 4 + 0 gives no
// break but 9 + 1 = 10 does.
TEST(CommsBufferTest, WrapBreaksEveryFiveRegisters)
{
    // Block write from register 3: the break follows registers 5 and 10.
    QString bytes = QStringLiteral("00 05 03 01 00 84 00 03 09");
    // The single digit after "0" keeps the byte at two hex digits; that holds for values up to 9.
    for (int i = 0; i < 9; ++i)
        bytes += QStringLiteral(" 00 0%1").arg(i);
    const QString detail =
        Line(MessageLine(bytes.toLatin1().constData()))->DecodeMessage(TRadioValueFormat::Dec, true, {}).Detail;
    EXPECT_EQ(detail, QStringLiteral("{I/O Reg 3 = 0} {I/O Reg 4 = 1} {I/O Reg 5 = 2} \r\n{I/O Reg 6 = 3} "
                                     "{I/O Reg 7 = 4} {I/O Reg 8 = 5} {I/O Reg 9 = 6} {I/O Reg 10 = 7} \r\n"
                                     "{I/O Reg 11 = 8} "));
    // A response breaks after entries 5, 10, ...
    const QString response =
        Describe("00 05 03 01 00 10 00 00 00 01 00 02 00 03 00 04 00 05 00 06", TRadioValueFormat::Dec, true).Detail;
    // Entries count from 0 here, so the first break comes after the sixth value, {5}, and entry 0
    // is not followed by one.
    EXPECT_EQ(response, QStringLiteral("Response Register Values : {0} {1} {2} {3} {4} {5} \r\n{6} "));
    // A non-contiguous write breaks by each pair's register plus its index.
    EXPECT_EQ(Describe("00 05 03 01 00 82 02 00 04 00 01 00 09 00 02", TRadioValueFormat::Dec, true).Detail,
              QStringLiteral("{I/O Reg 4 = 1} {I/O Reg 9 = 2} \r\n"));
}

// The analog scale has 2048 steps per mA with its zero at 0x2000: 0x7000 is 28672, and (28672 -
// 8192) / 2048 = 10.00. Values below 0x2000 go negative and are not clamped, so 0 gives -4.00. The
// digital format turns from OFF to ON between 0x7FFF and 0x8000.
TEST(CommsBufferTest, ValueFormats)
{
    struct TCase
    {
        quint16 Value;
        TRadioValueFormat Format;
        const char* Text;
    };
    const TCase cases[] = {
        {0x7000, TRadioValueFormat::Anlg, "10.00mA"}, {0x2000, TRadioValueFormat::Anlg, "0.00mA"},
        {0x0000, TRadioValueFormat::Anlg, "-4.00mA"}, {0x00AB, TRadioValueFormat::Hex, "0x00AB"},
        {0xFFFF, TRadioValueFormat::Dec, "65535"},    {0x8000, TRadioValueFormat::Dig, "ON"},
        {0x7FFF, TRadioValueFormat::Dig, "OFF"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatRadioValue(c.Value, c.Format), QString::fromLatin1(c.Text));
}

TEST(CommsBufferTest, DecodePanel)
{
    // A message of data length P + 4 is an acknowledgement whatever its command.
    EXPECT_EQ(DecodeMessageView(*Line(MessageLine("00 05 03 01 00 80 01 00")), 3, TRadioValueFormat::Hex, false, {})
                  .CommandType,
              QStringLiteral("ACK."));
    // A bad CRC.
    const TMessageDecodeView corrupt = DecodeMessageView(*Line(MessageLine("00 05 03 01 00 80 01 00 05", "*Rx:")), 3,
                                                         TRadioValueFormat::Hex, false, {});
    // The '*' before "Rx:" marks the error. It overrides the command type, though the same bytes
    // would otherwise read as command 0x80.
    EXPECT_TRUE(corrupt.CrcError);
    EXPECT_EQ(corrupt.CommandType, QStringLiteral("Corrupt Frame"));
    EXPECT_TRUE(corrupt.Rssi.isEmpty());
    // A communications-fail report takes its addresses from the first two bytes.
    const TMessageDecodeView fail = DecodeMessageView(*Line(MessageLine("84 02 03 01 00 80 01 00 05", "COMM Rx:")), 3,
                                                      TRadioValueFormat::Hex, false, {});
    EXPECT_EQ(fail.CommandType, QStringLiteral("COMM FAIL."));
    // The byte 84 without its flag gives 4, and 02 gives 2; the path bytes 03 01 further on are
    // not used.
    EXPECT_EQ(fail.LocalAddress, 4);
    EXPECT_EQ(fail.RemoteAddress, 2);
    EXPECT_TRUE(fail.Outgoing);

    // A unit found at either end of the path is the local side, and the message is outgoing when
    // the unit's own byte has the flag. When it is at neither end, the first byte is local, the
    // last is remote, and a flag on the last means incoming.
    struct TDirection
    {
        const char* Path; // first and last path byte
        int Unit;
        int Local;
        int Remote;
        bool Outgoing;
    };
    const TDirection directions[] = {
        {"83 01", 3, 3, 1, true},   // from the unit, flag on the first
        {"03 81", 1, 1, 3, true},   // to the unit, flag on the last
        {"01 03", 3, 3, 1, false},  // the unit is last, no flags
        {"03 01", 3, 3, 1, false},  // the unit first, no flags
        {"05 06", 3, 5, 6, true},   // neither is the unit: out when the last has no flag
        {"05 86", 3, 5, 6, false},  // ... in when it has
        {"05 86", -1, 5, 6, false}, // no unit bound
    };
    for (const TDirection& d : directions) {
        SCOPED_TRACE(d.Path);
        // The three bytes after FE bring the message to 9; with 8, which is P + 4 for the path end
        // at 4, it would count as an acknowledgement.
        const QString line = QStringLiteral("Rx: 00 05 %1 00 FE 00 00 00").arg(QString::fromLatin1(d.Path));
        const TMessageDecodeView view = DecodeMessageView(*Line(line), d.Unit, TRadioValueFormat::Hex, false, {});
        EXPECT_EQ(view.LocalAddress, d.Local);
        EXPECT_EQ(view.RemoteAddress, d.Remote);
        EXPECT_EQ(view.Outgoing, d.Outgoing);
    }
}

} // namespace
