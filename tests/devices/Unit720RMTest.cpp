// The 720R-M register session: configuration state, addresses, encryption,
// identification and the text replies.
#include "R720TestSupport.h"

#include "legacy/io/IOCommon.h"
#include "project/images/UserConfigEncrypt.h"

using namespace tarvix::test;

namespace {

// Drives a 720R-M unit object against a simulated unit and checks both sides: what the calls
// return and what the simulator's registers, request log and the prompt record hold afterwards.
// The session tests go through Open, which adds the unit at address 12, logs on and empties the
// request log, so that a test sees its own traffic alone. The version parser and the update time
// conversion need no connection and run on bare unit objects. Register numbers are decimal in the
// tests but three hex digits on the wire, so register 64 appears as B040.
class Unit720RMSession : public TR720SessionTest
{
protected:
    TTestUnit720RM* Open()
    {
        auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
        // A fatal ASSERT cannot be used here, because it returns without a value and this helper
        // has to return the unit. A failed log-on is therefore recorded and the test runs on.
        EXPECT_TRUE(unit->OpenAndLogOn(SimulatorPort));
        Unit.ClearRequests();
        return unit;
    }
};

TEST_F(Unit720RMSession, IsExpectedModelIgnoresTheFamilyNumber)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    struct
    {
        const char* Model;
        bool Accepted;
    } const cases[] = {
        {"T720R-MT", true},  {"T240R-MT", true},  {"T999R-MT", true}, {"T720R-M", false},
        {"X720R-MT", false}, {"T720R-MR", false}, {"", false},
    };
    // One unit object serves all the cases, so each pass also shows that the verdict of the
    // previous model does not stick.
    for (const auto& c : cases) {
        Unit.SetModel(c.Model);
        // The result of opening counts only for accepted models. For the others the condition
        // holds either way, and the verdict is left to GetCorrectHardware.
        ASSERT_TRUE(unit->OpenAndLogOn(SimulatorPort) || !c.Accepted) << c.Model;
        EXPECT_EQ(unit->GetCorrectHardware(), c.Accepted) << c.Model;
        if (c.Accepted)
            unit->CloseConnection();
    }
}

TEST_F(Unit720RMSession, WriteAddressesValidatesAndResetsOutsideAProgram)
{
    TTestUnit720RM* unit = Open();
    EXPECT_TRUE(unit->WriteAddresses(0x1234, 12, 3));
    // Register 64 is set to C3 (195) before an address byte changes and to 3E (62) after the last
    // one, so an interrupted write leaves the configuration marked invalid. The system address
    // goes out high byte first: 0x1234 becomes 12 in 04A and 34 in 04B, then unit address 12
    // follows as 0C. The third argument, 3, causes no write on this unit.
    EXPECT_EQ(Unit.Requests(),
              (std::vector<std::string>{"WE:B040=C3", "WE:B04A=12", "WE:B04B=34", "WE:B04C=0C", "WE:B040=3E", "OZ"}));
    EXPECT_EQ(Unit.Byte(64), 62);

    // While programming the configuration stays invalid: the program
    // validates once at its end.
    Unit.ClearRequests();
    // The flag is cleared again straight after the call, because it stays on the unit object and
    // would change later writes.
    unit->ProgrammingFlag() = true;
    EXPECT_TRUE(unit->WriteAddresses(0x1234, 12, 3));
    unit->ProgrammingFlag() = false;
    EXPECT_EQ(Unit.Requests(), (std::vector<std::string>{"WE:B040=C3", "WE:B04A=12", "WE:B04B=34", "WE:B04C=0C"}));
    EXPECT_EQ(Unit.Byte(64), 195);
    // The one reset is from the first call. Clearing the request log does not clear this count.
    EXPECT_EQ(Unit.Resets(), 1);
    unit->CloseConnection();
}

TEST_F(Unit720RMSession, ConfigurationStateAndValidation)
{
    TTestUnit720RM* unit = Open();
    bool valid = true;
    EXPECT_TRUE(unit->ReadConfigurationValid(valid));
    EXPECT_FALSE(valid);
    // 62 is the value WriteAddresses leaves in register 64 when it validates.
    Unit.SetByte(64, 62);
    EXPECT_TRUE(unit->ReadConfigurationValid(valid));
    EXPECT_TRUE(valid);
    Unit.RefuseRegister(64);
    // Set to false first, so the check below shows that a failed read does not report a valid
    // configuration.
    valid = false;
    EXPECT_FALSE(unit->ReadConfigurationValid(valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error checking user configuration")});
    EXPECT_TRUE(unit->SendValidateCommand());
    EXPECT_EQ(Unit.Byte(160), 15);
    unit->CloseConnection();
}

TEST_F(Unit720RMSession, EncryptionWritesTheProjectsCodeOrSwitchesItOff)
{
    TTestUnit720RM* unit = Open();
    EXPECT_TRUE(unit->WriteEncryption());
    EXPECT_EQ(Unit.Byte(65), 180);
    // With encryption off only the mode register 65 is written; the key registers, which start at
    // 66, are not touched.
    EXPECT_EQ(Unit.WriteCount(66), 0u);

    Project->GetEncryptConfig()->SetValue(QStringLiteral("K3y!\xe9z"));
    Project->GetEncryptConfig()->SetEnabled(true);
    Project->GetEncryptConfig()->SaveToFile();
    EXPECT_TRUE(unit->WriteEncryption());
    EXPECT_EQ(Unit.Byte(65), 165);
    // The six-character key is padded with spaces to fill the eight registers 66 to 73, and the
    // accented character is sent as the single byte E9.
    const QByteArray expected = QByteArray("K3y!\xe9z  ");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Unit.Byte(66 + i), quint8(expected.at(i))) << i;

    // Register 70 takes the fifth key byte, so the refusal comes in the middle of the key and must
    // still fail the whole call.
    Unit.RefuseRegister(70);
    EXPECT_FALSE(unit->WriteEncryption());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error writing encryption setting")});
    unit->CloseConnection();
}

TEST_F(Unit720RMSession, TextReplies)
{
    TTestUnit720RM* unit = Open();
    QString state;
    Unit.SetMemoryStates({"U"});
    EXPECT_TRUE(unit->ReadEepromState(state));
    EXPECT_EQ(state, QStringLiteral("U"));
    Unit.SetStatusWords("  0012 3400  00FF ");
    QStringList words;
    EXPECT_TRUE(unit->ReadStatusWords(words));
    // Repeated spaces make no empty entries between the words, yet the list has a fourth, empty
    // entry after the three words.
    EXPECT_EQ(words, (QStringList{QStringLiteral("0012"), QStringLiteral("3400"), QStringLiteral("00FF"), QString()}));

    QString version;
    EXPECT_TRUE(unit->ReadVersionText(version));
    // The parser works on the stored reply, not on the connection, so the text just read has to be
    // handed over before parsing.
    unit->SetVersionReply(version.trimmed());
    EXPECT_TRUE(unit->ParseFirmwareVersion());
    EXPECT_EQ(unit->GetFirmwareVersionText(), QStringLiteral("V1.05a"));
    EXPECT_EQ(unit->GetHardwareWord(), 3 * 256 + 12);
    unit->CloseConnection();
}

TEST(Unit720RMVersion, ParseFirmwareVersion)
{
    // After the two-letter prefix come six characters of firmware text, then the high byte of the
    // hardware word and, after a letter, the low byte in decimal. "3 H12" gives 3 * 256 + 12 =
    // 0x30C, and a space after the letter is allowed, as in "R 7". A reply that fails leaves the
    // firmware text empty and the hardware word 0.
    struct
    {
        const char* Reply;
        bool Ok;
        const char* Firmware;
        int Hardware;
    } const cases[] = {
        {"MTV1.05a 3 H12", true, "V1.05a", 0x30C},
        {"MT1.2.34 1 R 7", true, "1.2.34", 0x107},
        {"MTV1.05a 3 H", false, "", 0},
        {"MTV1.05a X H12", false, "", 0},
        {"short", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        TTestUnit720RM unit;
        unit.SetVersionReply(QString::fromLatin1(c.Reply));
        EXPECT_EQ(unit.ParseFirmwareVersion(), c.Ok) << c.Reply;
        EXPECT_EQ(unit.GetFirmwareVersionText(), QLatin1String(c.Firmware)) << c.Reply;
        EXPECT_EQ(unit.GetHardwareWord(), c.Hardware) << c.Reply;
    }
}

TEST(Unit720RMUpdateTime, WholeTextAndRange)
{
    // The time as the unit holds it: hundredths up to 163.83 s, whole
    // seconds up to 16384 s, then whole minutes (halves to even), at most
    // 32768 minutes; a text that is no time holds 0.
    const struct
    {
        const char* Typed;
        const char* Held;
    } cases[] = {
        {"0:0:10:0", "00:00:10:00"},    {"00:05:00:45", "00:05:01:00"}, {"01:00:00:30", "01:00:00:00"},
        {"30:00:00:00", "22:18:08:00"}, {"0:0:0:1.5", "00:00:00:00"},   {"-1", "00:00:00:00"},
        {"00:00:00:00", "00:00:00:00"},
    };
    TTestUnit720RM unit;
    for (const auto& c : cases) {
        QString time = QString::fromLatin1(c.Typed);
        QString minimum;
        QString maximum;
        // The time is replaced in place by the held value, and the call succeeds even for text
        // that is no time. The maximum comes before the minimum; both are QString, so swapping
        // them would still compile.
        EXPECT_TRUE(unit.GetUpdateTimeValue(time, quint8(TIOType::DOT), false, maximum, minimum)) << c.Typed;
        EXPECT_EQ(time, QLatin1String(c.Held)) << c.Typed;
        EXPECT_EQ(minimum, QStringLiteral("00:00:00:01"));
        EXPECT_EQ(maximum, QStringLiteral("22:18:08:00"));
    }
}

} // namespace
