// The configured-unit base: its session over Wirelane, the serial component,
// identification, address checks and register access, against a simulated
// 720R-M unit.
#include "R720TestSupport.h"

#include "comms/VVComm2.h"
#include "devices/units/UnitAddressLabels.h"
#include "platform/wirelane/Wirelane.h"

using namespace tarvix::test;

namespace {

// Checks the base behaviour of a configured unit, from parsing single replies up to whole sessions
// with a simulated unit. The first two tests call the parsers directly; the others add units to a
// test project and let them open the port, identify the model, log on, exchange registers and
// close again. Results are read from the simulator's request log, the recorded prompts and the
// progress display. Prompt answers are queued before the call that asks for them. A log-on through
// Wirelane that returns 0 serves as proof that the port was closed.
TEST(UnitClassReplies, IdentificationReply)
{
    // The model is whatever stands between a leading, case-sensitive "RI" and the ">" prompt, with
    // spaces and line breaks trimmed. At least one character must lie between them: "RIX>" gives
    // "X", while "RI>" fails. A prompt ahead of the "RI" does not count.
    struct
    {
        const char* Reply;
        bool Ok;
        const char* Model;
    } const cases[] = {
        {"RI  T720R-MT >", true, "T720R-MT"},
        {"RI T720R-MR\r\n>", true, "T720R-MR"},
        {"RIX>", true, "X"},
        {"RI>", false, ""}, // ">" at position 3
        {"RI ", false, ""}, // no prompt
        {">RI T720R-MT", false, ""},
        {"ri T720R-MT >", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each case starts empty; a refused reply must leave it
        // so.
        QString model;
        EXPECT_EQ(ParseIdentificationReply(QByteArray(c.Reply), model), c.Ok) << c.Reply;
        EXPECT_EQ(model, QLatin1String(c.Model)) << c.Reply;
    }
}

TEST(UnitClassReplies, RegisterReplyAndRegisterText)
{
    // The text is read as hexadecimal in either letter case, with surrounding spaces ignored, so "
    // 3E " is 3 * 16 + 14 = 62. A sign, a "$" prefix or a letter beyond F refuses the whole text.
    // Nine digits are refused too, as 0x123456789 does not fit in 32 bits.
    struct
    {
        const char* Reply;
        bool Ok;
        int Value;
    } const cases[] = {
        {" 3E ", true, 62}, {"3E", true, 62},  {"3G", false, 0}, {"", false, 0},          {"  ", false, 0},
        {"ff", true, 255},  {"$3E", false, 0}, {"-1", false, 0}, {"123456789", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(ParseRegisterReply(QString::fromLatin1(c.Reply), value), c.Ok) << c.Reply;
        EXPECT_EQ(value, c.Value) << c.Reply;
    }
    // Register numbers are sent as three upper-case hex digits, padded with zeros: 927 is 3 * 256
    // + 9 * 16 + 15, hence 39F. 4095 is the largest number that fits this width.
    EXPECT_EQ(RegisterText(927), QStringLiteral("39F"));
    EXPECT_EQ(RegisterText(64), QStringLiteral("040"));
    EXPECT_EQ(RegisterText(4095), QStringLiteral("FFF"));
}

// Adds nothing to the shared fixture; the separate name only groups these tests in a suite of
// their own.
class UnitClassSession : public TR720SessionTest
{};

TEST_F(UnitClassSession, ARunResetsTheStepCountAndClosesThePort)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    ASSERT_NE(unit, nullptr);
    TTestProgress progress;
    progress.Reset();
    int stepCount = 0;
    bool ran = false;
    // The step count is read inside the operation, while the display is still up.
    EXPECT_TRUE(unit->RunOperation(true, 40, [&] {
        ran = true;
        stepCount = progress.StepCount();
        int value = 0;
        return unit->ReadByteRegister(64, value);
    }));
    EXPECT_TRUE(ran);
    // The 40 steps asked for by the caller plus 3 that the run adds for its own work.
    EXPECT_EQ(stepCount, 43);
    EXPECT_EQ(Unit.Resets(), 1);
    EXPECT_EQ(Pauses, QList<int>{200});
    EXPECT_EQ(progress.SubTexts,
              (QStringList{QStringLiteral("Opening Serial Port"), QStringLiteral("Logging On"),
                           QStringLiteral("Resetting Unit"), QStringLiteral("Closing serial port")}));
    EXPECT_FALSE(progress.IsShowing());
    // The port is closed: Wirelane has nothing to talk to.
    EXPECT_EQ(::LoggOn(), 0);
    // The order matters: an empty request, the "ri" identification and another empty request come
    // before the operation's own read of register 64, and the reset "OZ" goes out only once the
    // operation is done.
    EXPECT_EQ(Unit.Requests(), (std::vector<std::string>{"", "ri", "", "RE:B040", "OZ"}));
}

TEST_F(UnitClassSession, AFailedOpenNeverRunsTheOperation)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    // Changed after the unit was added and before the run, so it is the opening of the port that
    // fails.
    CommPort = 250; // no such device
    TTestProgress progress;
    progress.Reset();
    bool ran = false;
    // The assignment in the lambda does two jobs: it records that the operation ran and returns
    // true, so a false result here can come only from the run itself.
    EXPECT_FALSE(unit->RunOperation(false, 5, [&] { return ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Error opening serial communications port\r\n\r\nAnother application may be "
                                         "using it")});
    EXPECT_FALSE(progress.IsShowing());
    // Nothing reached the simulator, so the failure came before identification and log-on.
    EXPECT_TRUE(Unit.Requests().empty());
}

TEST_F(UnitClassSession, LogOnFailuresNameTheirCause)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    bool ran = false;
    // The model ends in MR rather than MT, so the run stops at identification with its own message
    // and never gets to the operation.
    Unit.SetModel("T720R-MR");
    EXPECT_FALSE(unit->RunOperation(false, 0, [&] { return ran = true; }));
    EXPECT_FALSE(unit->GetCorrectHardware());
    // The right model that then fails its log-on.
    Unit.SetModel("T240R-MT");
    // Two answers are enough for the empty request and "ri", so the model is recognised, and the
    // silence then hits the log-on that follows.
    Unit.FallSilentAfter(2);
    EXPECT_FALSE(unit->RunOperation(false, 0, [&] { return ran = true; }));
    // The hardware verdict stays true although the run failed. That is how a caller can tell a
    // failed log-on from a wrong model.
    EXPECT_TRUE(unit->GetCorrectHardware());
    EXPECT_FALSE(ran);
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("Incorrect hardware attached"), QStringLiteral("Error logging on")}));
}

TEST_F(UnitClassSession, AnExceptionInTheOperationStillClosesThePortAndTheDisplay)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    TTestProgress progress;
    progress.Reset();
    // The lambda needs its explicit return type: a body that only throws would be deduced as void
    // and would not fit an operation returning bool. The exception has to reach the caller, but
    // only after the port and the display are closed.
    EXPECT_THROW(unit->RunOperation(false, 3, []() -> bool { throw Exception(QStringLiteral("boom")); }), Exception);
    EXPECT_FALSE(progress.IsShowing());
    EXPECT_EQ(::LoggOn(), 0);
}

TEST_F(UnitClassSession, CancelEndsTheSessionAtTheNextStep)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    TTestProgress progress;
    progress.Reset();
    // This text appears after the port is opened and before the operation starts, so the cancel
    // leaves an open port that the run must close on its way out.
    progress.CancelAtText = QStringLiteral("Logging On");
    bool ran = false;
    // A cancel leaves as an exception, not as a false result, so callers of RunOperation have to
    // let ECancelProgress through or handle it.
    EXPECT_THROW(unit->RunOperation(false, 4, [&] { return ran = true; }), ECancelProgress);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(progress.IsShowing());
    EXPECT_EQ(::LoggOn(), 0);
}

TEST_F(UnitClassSession, IdentificationOverTheSerialComponent)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    // The component must be set up and opened before identification. This path uses the serial
    // component directly, without a Wirelane log-on.
    ASSERT_TRUE(unit->SetupCommPort(SimulatorPort));
    ASSERT_TRUE(unit->GetSerialComponent()->Open());
    EXPECT_TRUE(unit->IdentifyOnCommPort());
    EXPECT_EQ(unit->GetIdentifiedModel(), QStringLiteral("T720R-MT"));
    // The received text is kept raw, with both spaces and the prompt, while the model above is the
    // trimmed part of it.
    EXPECT_EQ(unit->GetReceivedText(), QByteArray("RI  T720R-MT >"));
    Unit.SetModel("T240R-MT"); // the other family number
    EXPECT_TRUE(unit->IdentifyOnCommPort());
    Unit.SetModel("T720R-MR");
    // The port stays open between the three identifications, and each one judges the model anew,
    // so an earlier success does not carry over.
    EXPECT_FALSE(unit->IdentifyOnCommPort());
    unit->GetSerialComponent()->Close();
}

TEST_F(UnitClassSession, SetupCommPortRefusesPortsOutsideTheRange)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    // The values on either side of the range of port numbers, 0 and 65536, are refused with one
    // message each, which is why the list below holds the same text twice.
    EXPECT_FALSE(unit->SetupCommPort(0));
    EXPECT_FALSE(unit->SetupCommPort(65536));
    EXPECT_EQ(TestPrompt().Texts(), QStringList(2, QStringLiteral("The Specified Com Port was unable to be opened.")));
    // A refused number does not spoil the object: the next valid port is taken, along with the
    // line settings of 9600 baud and 8 data bits.
    EXPECT_TRUE(unit->SetupCommPort(3));
    EXPECT_EQ(unit->GetSerialComponent()->GetCommPort(), 3u);
    EXPECT_EQ(unit->GetSerialComponent()->GetBaudRate(), br9600);
    EXPECT_EQ(unit->GetSerialComponent()->GetDataBits(), db8);
}

TEST_F(UnitClassSession, ExchangeOnCommPortStepsByTheRetriesAndReopensWirelane)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    TTestProgress progress;
    // The display gets 100 steps, well above the 10 the exchange will use, so the count is not
    // held back by the end of the range.
    progress.ResetSteps(100);
    ASSERT_TRUE(unit->OpenAndLogOn(SimulatorPort));
    // Taken after the log-on so that the difference further down covers the exchange alone.
    const int before = progress.StepsDone();
    QByteArray reply;
    // The last argument, 10, is the number of reads allowed. The exchange borrows the port from
    // Wirelane, so a session has to be able to carry on after it.
    EXPECT_TRUE(unit->ExchangeOnCommPort("RS\r", QByteArray(), 1000, reply, 1000, 10));
    EXPECT_EQ(reply, QByteArray("RS =\r\n>"));
    // One read made, the other nine retries stepped all the same.
    EXPECT_EQ(progress.StepsDone() - before, 10);
    // Wirelane's port is open again.
    QString state;
    EXPECT_TRUE(unit->ReadEepromState(state));
    // The same state that stood in the raw reply "RS =", now read through Wirelane.
    EXPECT_EQ(state, QStringLiteral("="));
    unit->CloseConnection();

    // A port that does not open: false, and Wirelane's port stays closed.
    CommPort = 250;
    EXPECT_FALSE(unit->ExchangeOnCommPort("RS\r", QByteArray(), 100, reply, 100, 2));
    EXPECT_EQ(::LoggOn(), 0);
}

TEST_F(UnitClassSession, ReadsAndWritesThroughTheRegisterSpaces)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    // Replies are fixed as text for registers 64 and 65, so the reads go through the same parsing
    // rules as above: padded hex is taken, "3G" is refused.
    Unit.SetRegisterReply(64, " 3E ");
    Unit.SetRegisterReply(65, "3G");
    Unit.SetWord(74, 0x1234);
    Unit.SetFactoryByte(927, 0x55);
    ASSERT_TRUE(unit->OpenAndLogOn(SimulatorPort));
    int value = 0;
    EXPECT_TRUE(unit->ReadByteSpace(64, value, QStringLiteral("RE")));
    EXPECT_EQ(value, 62);
    EXPECT_FALSE(unit->ReadByteSpace(65, value, QStringLiteral("RE")));
    // A word takes two registers with the high byte first, so this reads 74 for 12 and 75 for 34.
    EXPECT_TRUE(unit->ReadWordSpace(74, value, QStringLiteral("RE")));
    EXPECT_EQ(value, 0x1234);
    // The last argument selects the register space by its request prefix. Register 927 is read
    // with "RC", where the simulator holds the factory byte, not with the "RE" used for the
    // configuration registers.
    EXPECT_TRUE(unit->ReadByteSpace(927, value, QStringLiteral("RC")));
    EXPECT_EQ(value, 0x55);
    // Split into two byte writes: BE goes to register 80 and EF to 81, which is 051 in the request
    // checked at the end.
    EXPECT_TRUE(unit->WriteWordSpace(80, 0xBEEF, QStringLiteral("WE")));
    EXPECT_EQ(Unit.Word(80), 0xBEEF);
    Unit.SetInput(8, 0x4000);
    EXPECT_TRUE(unit->ReadIntSpace(8, value, QStringLiteral("RZ")));
    EXPECT_EQ(value, 0x4000);
    unit->CloseConnection();
    const std::vector<std::string> requests = Unit.Requests();
    // Searched for rather than compared as a whole, since the log also holds the log-on and the
    // other reads and writes.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "RC:B39F"), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "WE:B051=EF"), requests.end());
}

TEST_F(UnitClassSession, AddressClashOnTheSecondAddressIsReported)
{
    // The project holds units at 13 and 20 only. Address 12 is therefore free, and the clash below
    // can come only from the pair's second address, 13, which is the address the message names.
    auto* other = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 13);
    ASSERT_NE(other, nullptr);
    auto* pair = AddUnit<TPairUnit720RM>(QStringLiteral("PAIR"), 20);
    ASSERT_NE(pair, nullptr);
    // Address 30 meets no other unit, so the check passes without asking anything.
    EXPECT_TRUE(pair->CheckAddressClash(QStringLiteral("30"), 0, true));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // Both units are without outputs: the question, answered OK.
    TestPrompt().Answer(mrOk);
    // A clash is a question, not a refusal: OK lets the check pass, and Cancel further down makes
    // it fail.
    EXPECT_TRUE(pair->CheckAddressClash(QStringLiteral("12"), other->GetSecondaryAddress(), true));
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts().first().startsWith(
        QStringLiteral("The connected module has a unit address of 13\r\n and this unit address is used by other "
                       "units \r\n\r\n\r\nPlease confirm this unit is not allready part of the project!!")));
    // The record is emptied because the check below looks at the first text, which would otherwise
    // still be the earlier question.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(pair->CheckAddressClash(QStringLiteral("12"), other->GetSecondaryAddress(), false));
    EXPECT_TRUE(TestPrompt().Texts().first().endsWith(QStringLiteral("Please make sure you have connected the "
                                                                     "correct unit!!")));
}

TEST_F(UnitClassSession, ResolvesIOReferences)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    int address = 0;
    int reg = 0;
    // A "#" reference carries the register number itself and resolves to the unit's own address,
    // 12.
    EXPECT_TRUE(unit->ResolveIOReference(QStringLiteral("#5"), false, address, reg));
    EXPECT_EQ(address, 12);
    EXPECT_EQ(reg, 5);
    // The register is 8, while the same input has the number 9 in the lookups below; the two
    // numberings must not be mixed.
    EXPECT_TRUE(unit->ResolveIOReference(QStringLiteral("Analogue Input"), true, address, reg));
    EXPECT_EQ(reg, 8);
    // The flag changes both results for the same name: with it "DIO 3" is register 40 at address
    // 14, without it register 3 at the unit's own address 12.
    EXPECT_TRUE(unit->ResolveIOReference(QStringLiteral("DIO 3"), true, address, reg));
    EXPECT_EQ(address, 14);
    EXPECT_EQ(reg, 40);
    EXPECT_TRUE(unit->ResolveIOReference(QStringLiteral("DIO 3"), false, address, reg));
    EXPECT_EQ(address, 12);
    EXPECT_EQ(reg, 3);
    EXPECT_FALSE(unit->ResolveIOReference(QStringLiteral("Nothing"), false, address, reg));
    EXPECT_EQ(unit->IOName(9), QStringLiteral("Analogue Input"));
    // A number without a name falls back to the "#" form, the same form that ResolveIOReference
    // accepts.
    EXPECT_EQ(unit->IOName(30), QStringLiteral("#30"));
    EXPECT_EQ(unit->IOTypeByNumber(9), 4);
    // 31 is the type given for an unknown number as well as for an unknown name.
    EXPECT_EQ(unit->IOTypeByNumber(30), 31);
    EXPECT_EQ(unit->IOTypeByName(QStringLiteral("Nothing")), 31);
}

// A unit with a secondary address that lets a test adopt the connected
// unit's addresses.
class TAdoptingUnit720RM : public TTestUnit720RM
{
public:
    bool HasSecondaryAddress() const override { return true; }
    using TUnitClass::AdoptConnectedAddress;
};

// Takes the place of the main window's labels and keeps the last text given to each, so a test
// needs no window.
class TRecordingAddressLabels : public IUnitAddressLabels
{
public:
    void ShowUnitAddress(const QString& address) override { Address = address; }
    void ShowSecondaryAddress(const QString& address) override { Secondary = address; }
    QString Address;
    QString Secondary;
};

TEST_F(UnitClassSession, AnAdoptedAddressShowsOnTheMainWindowsUnitPage)
{
    // AddUnit creates units by class name, so the adopting class has to be registered under "SEC"
    // before it can be added to the project.
    Services.Register(
        UnitClasses(), QStringLiteral("SEC"),
        {[](IObjectInterface*) -> std::unique_ptr<TUnitBase> { return std::make_unique<TAdoptingUnit720RM>(); }, 0});
    auto* unit = AddUnit<TAdoptingUnit720RM>(QStringLiteral("SEC"), 12);
    ASSERT_NE(unit, nullptr);
    TRecordingAddressLabels labels;
    // Declared after the labels and so destroyed before them: the seam is restored while the
    // object it points to still exists.
    TScopedInstall<IUnitAddressLabels*> installed(UnitAddressLabelsSeam(), &labels);
    // The connected unit's addresses are filled in by hand, which stands in for reading them and
    // needs no open port.
    unit->MutableConnectedUnit().UnitAddress = 30;
    unit->MutableConnectedUnit().SecondaryAddress = 3;
    unit->AdoptConnectedAddress(false);
    // The configured unit itself moves from 12 to 30; the labels only follow.
    EXPECT_EQ(unit->GetLowestAddress(), 30);
    EXPECT_EQ(labels.Address, QStringLiteral("30"));
    EXPECT_EQ(labels.Secondary, QStringLiteral("3"));
}

TEST_F(UnitClassSession, ConnectedAddressesAreCheckedBeforeProgramming)
{
    auto* unit = AddUnit<TTestUnit720RM>(QStringLiteral("TEST"), 12);
    // System address 4321 and unit address 12 match the project, so the first check passes without
    // a question.
    PlaceAddresses(4321, 12);
    ASSERT_TRUE(unit->OpenAndLogOn(SimulatorPort));
    EXPECT_TRUE(unit->ReadConnectedUnitDetails(false, false));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());

    // The simulator's addresses change while the connection stays open. ReadConnectedUnitDetails
    // reads them again at each call, so no new log-on is needed.
    PlaceAddresses(99, 12);
    TestPrompt().Answer(mrCancel);
    // Cancelling the system address question fails the check and, as the list at the end shows,
    // nothing more is asked.
    EXPECT_FALSE(unit->ReadConnectedUnitDetails(false, false));
    PlaceAddresses(4321, 30);
    TestPrompt().Answer(mrOk);
    EXPECT_TRUE(unit->ReadConnectedUnitDetails(false, false));
    // Loading from a unit of another system: continue, and take its system
    // address into the project.
    // The test unit has no secondary address register: the load is asked
    // about first.
    PlaceAddresses(99, 12);
    // The answers are used in the order of the questions: continue although the secondary address
    // is not set, continue with a foreign system address, then change the project. Another order
    // of the questions would give the answers to the wrong ones.
    TestPrompt().Answer(mrYes).Answer(mrOk).Answer(mrYes);
    EXPECT_TRUE(unit->ReadConnectedUnitDetails(true, false));
    EXPECT_EQ(Project->GetSystemAddress(), 99);
    unit->CloseConnection();
    // The whole record is compared, one question from each of the two programming checks and three
    // from the load, so an extra or missing question fails the test.
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("Warning! The connected units system address is not the same as the database "
                                          "address.  If you continue to program this unit the system address will be "
                                          "modified."),
                           QStringLiteral("Warning! The connected units address is not the same as the database "
                                          "address.  If you continue to program this unit the address will be "
                                          "modified."),
                           QStringLiteral("The connected radio unit has a unit address of 12\r\n but the seondary "
                                          "address is not set. \r\n please check this unit is the correct unit for "
                                          "this configuration\r\n\r\nContinue to load?."),
                           QStringLiteral("Warning! The connected units system address is not the same as the database "
                                          "address.  Do you wish to continue Loading?"),
                           QStringLiteral("Do you wish to change the project system address to the unit system "
                                          "address?")}));
}

} // namespace
