// The register test tools of the register image dialog: register debug over
// the debug socket against a framed module on a TCP port, over the serial
// link against one on a pseudo-terminal, and the Modbus TCP tester against a
// real Modbus TCP server, all on 127.0.0.1.
#include "gateways/GatewayImageTestSupport.h"

#include "comms/VVCommModuleLink.h"
#include "comms/framed/DebugSocket.h"
#include "foundation/settings/ComPorts.h"
#include "peers/FramedModule.h"
#include "peers/ModbusTcpServer.h"
#include "views/gateway/GatewayModuleConfiguration.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/RegisterCells.h"
#include "views/gateway/RegisterDebug.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

using peers::TFramedModuleCore;

// Checks the translation from the tester's inputs to a request: the function index 0 to 5 selects
// Modbus function 1, 2, 3, 4, 15 or 16, the start is the address less one, and the quantity is cut
// to 100, the number of cells in the grid.
TEST(RegisterDebugLogic, ModbusRequestsAreNumberedFromZeroAndCappedAtAHundred)
{
    struct TCase
    {
        int Index;
        int Address;
        int Quantity;
        int Function;
        int Start;
        int Sent;
        bool Bits;
    };
    // In the third case address 100 with quantity 150 becomes start 99 with 100 registers sent.
    // The fourth takes the highest address, 65535, to start 65534. Bits is true for the coil and
    // input functions, indexes 0, 1 and 4.
    const TCase cases[] = {
        {0, 1, 20, 1, 0, 20, true},        {1, 10, 5, 2, 9, 5, true},     {2, 100, 150, 3, 99, 100, false},
        {3, 65535, 1, 4, 65534, 1, false}, {4, 1, 100, 15, 0, 100, true}, {5, 2, 101, 16, 1, 100, false},
    };
    for (const TCase& c : cases) {
        const TModbusRequest request = ModbusRequestOf(c.Index, c.Address, c.Quantity);
        EXPECT_EQ(request.Function, c.Function) << c.Index;
        EXPECT_EQ(request.Start, c.Start) << c.Index;
        EXPECT_EQ(request.Quantity, c.Sent) << c.Index;
        EXPECT_EQ(request.Bits, c.Bits) << c.Index;
        // The two write functions come last in the list, at indexes 4 and 5.
        EXPECT_EQ(request.Write, c.Index >= 4) << c.Index;
    }
    EXPECT_EQ(ModbusRequestOf(-1, 1, 1).Function, 0) << "no function chosen";
    // Each row holds the function index, the current format and the format expected. Bit functions
    // force discrete; register functions turn discrete into hex and keep hex or decimal as it was.
    const int formats[][3] = {{0, cfHex, cfDiscrete},    {4, cfDecimal, cfDiscrete}, {2, cfDiscrete, cfHex},
                              {3, cfDecimal, cfDecimal}, {5, cfHex, cfHex},          {1, cfHex, cfDiscrete}};
    for (const auto& f : formats)
        EXPECT_EQ(FormatForFunction(f[0], f[1]), f[2]) << f[0];
}

TEST(RegisterDebugLogic, BitsFillTheirCellsFromBitZeroAndTheRestShowNA)
{
    // Coils 1, 3 and 9..16 on: bytes 0x05 and 0xFF, the first byte high.
    const QStringList cells = ModbusAnswerCells({0x05FF}, 20, true, cfDiscrete);
    ASSERT_EQ(cells.size(), 100);
    // The high byte comes first, lowest bit leading: 0x05 has bits 0 and 2 set, which fill cells 0
    // and 2. The low byte 0xFF then fills cells 8 to 15.
    EXPECT_EQ(cells.mid(0, 8).join(QString()), QStringLiteral("10100000"));
    EXPECT_EQ(cells.mid(8, 8).join(QString()), QStringLiteral("11111111"));
    // The one word given covers 16 bits; the four requested bits beyond it show as 0, while N/A
    // marks cells outside the requested range.
    EXPECT_EQ(cells.mid(16, 4).join(QString()), QStringLiteral("0000"));
    EXPECT_EQ(cells.count(QStringLiteral("N/A")), 80);
    EXPECT_EQ(cells[20], QStringLiteral("N/A"));

    // The way back: packing the displayed cells must give the word they were unpacked from, or a
    // read followed by a write would change coils.
    QVector<quint16> words;
    ASSERT_TRUE(ModbusWriteWords(cells, 20, true, cfDiscrete, words));
    EXPECT_EQ(words.value(0), 0x05FF) << "packed as they were read";
    const QStringList registers = ModbusAnswerCells({255, 0x8000}, 2, false, cfHex);
    EXPECT_EQ(registers[0], QStringLiteral("0x00FF"));
    EXPECT_EQ(registers[1], QStringLiteral("0x8000"));
    ASSERT_TRUE(ModbusWriteWords(registers, 2, false, cfHex, words));
    EXPECT_EQ(words.mid(0, 2), (QVector<quint16>{255, 0x8000}));
}

TEST(RegisterDebugLogic, AnAddressChangeMakesTheValuesUnknownAndAWriteRefusesThem)
{
    QStringList cells = ModbusAnswerCells({1, 2, 3}, 3, false, cfDecimal);
    // The arguments are the new address and quantity, then the old ones. The address stays at 1
    // while the quantity grows from 3 to 5, so three values are kept, the two added cells become
    // "?" and the sixth is outside the range.
    cells = ModbusRangeCells(cells, 1, 5, 1, 3);
    EXPECT_EQ(cells.mid(0, 6), (QStringList{"1", "2", "3", "?", "?", "N/A"}));
    QVector<quint16> words;
    // Five registers include the two "?" cells, which have no value to send, so the whole write is
    // refused.
    EXPECT_FALSE(ModbusWriteWords(cells, 5, false, cfDecimal, words));
    EXPECT_TRUE(ModbusWriteWords(cells, 3, false, cfDecimal, words)) << "the unknown cells lie beyond the range";
    // Moving from address 1 to 11 leaves no shown value valid; three cells become "?" for the new
    // quantity of 3.
    cells = ModbusRangeCells(cells, 11, 3, 1, 5);
    EXPECT_EQ(cells.mid(0, 4), (QStringList{"?", "?", "?", "N/A"}));
    // The refusal text depends on the type passed in: type 2 mentions the configuration mode, type
    // 4 does not.
    EXPECT_TRUE(DebugModeRefusal(2).contains(QStringLiteral("configuration mode for Modbus or DF1")));
    EXPECT_FALSE(DebugModeRefusal(4).contains(QStringLiteral("configuration mode")));
}

// Gives each test a form, a 240-G gateway with its maps, and a debug socket aimed at 127.0.0.1.
// The socket is shared beyond the fixture, so its address and port are saved in SetUp and put back
// in TearDown. Tests set the port themselves, once their module is listening.
class RegisterDebug : public TGatewayImageTest
{
protected:
    void SetUp() override
    {
        TGatewayImageTest::SetUp();
        Gateway = MakeGateway(ptModbusSlave, QStringLiteral("240-G"));
        ASSERT_NE(Gateway, nullptr);
        Maps = Gateway->GetMaps();
        // Must be read before the address is overwritten below, since TearDown restores these
        // values.
        FAddress = DebugSocket().GetAddress();
        FPort = DebugSocket().GetPort();
        DebugSocket().SetAddress(QStringLiteral("127.0.0.1"));
        // A flush before each frame need not wait for the module's
        // unread answers as long as the program does.
        TFramedTimeouts timeouts;
        timeouts.FlushMs = 50;
        timeouts.ReplyMs = 5000;
        Form.Link().SetTimeouts(timeouts);
        // Takes the place of asking the user for a register value: it logs the request and answers
        // with NextValue. An empty NextValue means no value was given.
        Form.OnEditRegister = [this](quint16 value, int format, int location) -> std::optional<quint16> {
            Edits.append(QStringLiteral("%1 %2 %3").arg(value).arg(format).arg(location));
            return NextValue;
        };
    }
    void TearDown() override
    {
        // Stops the debug activity first so that no read cycle is left to use the closed
        // connection, and restores the address and port only after the connection is closed.
        Form.StopDebug();
        DebugSocket().CloseConnection();
        DebugSocket().SetAddress(FAddress);
        DebugSocket().SetPort(FPort);
        TGatewayImageTest::TearDown();
    }
    // Polls every 10 ms through qWait, which keeps the event loop running, so the form's timers
    // and sockets go on working meanwhile. A condition that already holds returns at once, and it
    // is tested again after each wait before the timeout is looked at.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    TGatewayConfig* Gateway = nullptr;
    TMaps240c* Maps = nullptr;
    TImageLcn_Form Form;
    // One entry for each edit request, as "value format location".
    QStringList Edits;
    // Stays in force for later edits until a test changes it.
    std::optional<quint16> NextValue;

private:
    QString FAddress;
    quint16 FPort = 0;
};

TEST_F(RegisterDebug, OverTheSocketAPageIsReadWrittenAndItsAreasSwitched)
{
    peers::TFramedTcpModule module;
    module.With([](TFramedModuleCore& core) {
        core.Mode = TFramedModuleCore::TMode::Debug;
        // Registers 300 to 399 hold three times their offset, so a cell's expected value follows
        // from its place: row 9, column 9 is register 399 with 99 * 3 = 297, or 0x0129.
        for (int i = 0; i < 100; ++i)
            core.Registers[std::uint16_t(300 + i)] = std::uint16_t(i * 3);
    });
    DebugSocket().SetPort(module.Port());
    Form.SetModbusFlag(false);
    Form.SetSerialFlag(false);
    ASSERT_TRUE(Form.Prepare(*Maps, -1, true, 0, 0));
    EXPECT_EQ(Form.CellText(0, 0), QString()) << "no values before a read";

    Form.ReadClick();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Connection is not Active.")));
    // Ticked before connecting, because connecting sends the state of both suspend boxes.
    Form.SuspendRead()->setChecked(true);
    Form.ConnectClick();
    ASSERT_EQ(Form.StatusText(), QStringLiteral("Connected"));
    // The module records the words when they arrive, which may be after ConnectClick has returned,
    // so the count is awaited before the contents are compared.
    ASSERT_TRUE(WaitFor([&] { return module.With([](TFramedModuleCore& c) { return c.SuspendWords.size() == 2; }); }));
    // The read word comes first and the write word second; the lowest bit of each carries its
    // check box. Here reading is suspended and writing is not.
    EXPECT_EQ(module.With([](TFramedModuleCore& c) { return c.SuspendWords; }),
              (std::vector<std::uint16_t>{0xC001, 0x3000}));

    Form.SelectPageByUser(3);
    // Page 3 starts at register 300 and a row holds ten, so the third row starts at 320.
    EXPECT_EQ(Form.RowCaption(2), QStringLiteral("320"));
    Form.ReadClick();
    // Without the continuous box a click reads the page once and leaves no loop running.
    EXPECT_FALSE(Form.IsLooping());
    EXPECT_EQ(Form.CellText(0, 1), QStringLiteral("0x0003"));
    EXPECT_EQ(Form.CellText(9, 9), QStringLiteral("0x0129"));
    Form.SetDisplayFormat(cfDecimal);
    // The new format applies to the values already held; no further read is asked for.
    EXPECT_EQ(Form.CellText(9, 9), QStringLiteral("297"));

    // A cell write sends command 4 for that one register, then the page is read again.
    NextValue = 4660;
    // Row 1, column 2 of page 3 is register 312, whose old value is 12 * 3 = 36. The logged 1 is
    // the decimal format.
    Form.DoubleClickCell(1, 2);
    EXPECT_EQ(Edits.value(0), QStringLiteral("36 1 312"));
    EXPECT_EQ(module.With([](TFramedModuleCore& c) { return c.Registers[312]; }), 4660);
    EXPECT_EQ(Form.CellText(1, 2), QStringLiteral("4660"));
    module.With([](TFramedModuleCore& c) {
        const auto writes = std::count_if(c.Frames.begin(), c.Frames.end(),
                                          [](const TFramedModuleCore::TFrame& f) { return f.Command == 4; });
        EXPECT_EQ(writes, 1);
    });

    Form.SuspendRead()->setChecked(false);
    Form.SuspendWrite()->setChecked(true);
    // Changing the boxes while connected needs this click to send them; both words go out again,
    // which brings the count to four.
    Form.SuspendClick();
    ASSERT_TRUE(WaitFor([&] { return module.With([](TFramedModuleCore& c) { return c.SuspendWords.size() == 4; }); }));
    EXPECT_EQ(
        module.With([](TFramedModuleCore& c) { return c.SuspendWords[2] == 0xC000 && c.SuspendWords[3] == 0x3001; }),
        true);
    Form.resize(Form.sizeHint());
    Form.show();
    const QString folder = tarvix::test::TestBinDir() + QStringLiteral("/../screenshots");
    // save() doesn't create folders, so the path has to exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(Form.grab().save(folder + QStringLiteral("/register_debug_dialog.png")));
    Form.hide();

    Form.DisconnectClick();
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Disconnected"));
    // Disconnecting sends both words once more with the lowest bit cleared, although the write box
    // is still ticked, so the module isn't left suspended.
    ASSERT_TRUE(WaitFor([&] { return module.With([](TFramedModuleCore& c) { return c.SuspendWords.size() == 6; }); }));
    EXPECT_EQ(
        module.With([](TFramedModuleCore& c) { return c.SuspendWords[4] == 0xC000 && c.SuspendWords[5] == 0x3000; }),
        true);
}

TEST_F(RegisterDebug, AContinuousReadRunsOnTimersAndStopEndsItAtOnce)
{
    peers::TFramedTcpModule module;
    module.With([](TFramedModuleCore& core) { core.Mode = TFramedModuleCore::TMode::Debug; });
    DebugSocket().SetPort(module.Port());
    ASSERT_TRUE(Form.Prepare(*Maps, -1, true, 0, 0));
    Form.ConnectClick();
    ASSERT_EQ(Form.StatusText(), QStringLiteral("Connected"));
    // Counts the frames with command 3 that the module has received, which serves as the measure
    // of read cycles.
    const auto reads = [&] {
        return module.With([](TFramedModuleCore& c) {
            return std::count_if(c.Frames.begin(), c.Frames.end(),
                                 [](const TFramedModuleCore::TFrame& f) { return f.Command == 3; });
        });
    };
    Form.ContinuousRead()->setChecked(true);
    Form.ReadClick();
    EXPECT_TRUE(Form.IsLooping()) << "the handler returned while the loop goes on";
    EXPECT_EQ(Form.ReadCaption(), QStringLiteral("Stop"));
    // ReadClick has already returned; the cycles happen while this wait runs the event loop.
    ASSERT_TRUE(WaitFor([&] { return reads() >= 3; }));
    // The same handler stops a running loop, which is why the button's caption changes to Stop.
    Form.ReadClick();
    EXPECT_FALSE(Form.IsLooping());
    EXPECT_EQ(Form.ReadCaption(), QStringLiteral("Read"));
    // Taken right after stopping; the event loop then runs for 700 ms, so a timer left armed would
    // have time to raise the count.
    const auto stoppedAt = reads();
    QTest::qWait(700);
    EXPECT_EQ(reads(), stoppedAt) << "no cycle after Stop";

    // Closing the dialog ends a running loop and closes the socket.
    Form.ReadClick();
    ASSERT_TRUE(Form.IsLooping());
    Form.reject();
    EXPECT_FALSE(Form.IsLooping());
    EXPECT_FALSE(DebugSocket().IsOpen());

    // A module that drops the connection ends the loop at the failed cycle.
    ASSERT_TRUE(Form.Prepare(*Maps, -1, true, 0, 0));
    Form.ConnectClick();
    ASSERT_EQ(Form.StatusText(), QStringLiteral("Connected"));
    // The continuous box is still ticked from earlier in the test, so this click starts a loop
    // again.
    Form.ReadClick();
    ASSERT_TRUE(Form.IsLooping());
    module.ResetNow();
    // Allows more than the 5 s reply timeout set in SetUp, so a cycle that has to wait out its
    // reply still ends within the limit.
    EXPECT_TRUE(WaitFor([&] { return !Form.IsLooping(); }, 8000));
    EXPECT_EQ(Form.ReadCaption(), QStringLiteral("Read"));
}

TEST_F(RegisterDebug, OverTheSerialLinkTheModuleEntersDebugModeAndAFailedExitIsReported)
{
    peers::TFramedSerialModule module;
    // Has to equal the number given to TVVCommModuleLink below, since that number leads the link
    // to the registered pseudo-terminal.
    constexpr int port = 57;
    RegisterComPort(port, QString::fromStdString(module.SlavePath()));
    Form.SetSerialFlag(true);
    Form.OnCreateSerialLink = []() -> std::unique_ptr<IModuleLink> { return std::make_unique<TVVCommModuleLink>(57); };
    // The module starts in configuration mode; connecting must move it to debug mode itself, which
    // DebugStarts counts.
    module.With([](TFramedModuleCore& core) {
        core.Mode = TFramedModuleCore::TMode::Configuration;
        core.Registers[7] = 0x1234;
    });
    ASSERT_TRUE(Form.Prepare(*Maps, -1, true, 0, 0));
    Form.ConnectClick();
    ASSERT_TRUE(Form.IsSerialConnected()) << TestPrompt().Texts().join('\n').toStdString();
    EXPECT_EQ(module.With([](TFramedModuleCore& c) { return c.DebugStarts; }), 1);
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Connected"));
    // Over the serial link the box is ticked and locked, and the loop starts without a click on
    // Read.
    EXPECT_TRUE(Form.ContinuousRead()->isChecked());
    EXPECT_FALSE(Form.ContinuousRead()->isEnabled());
    EXPECT_TRUE(Form.IsLooping());
    // Register 7 is on page 0, row 0, column 7.
    ASSERT_TRUE(WaitFor([&] { return Form.CellText(0, 7) == QStringLiteral("0x1234"); }));

    // The module stops answering: leaving debug mode fails twice.
    module.With([](TFramedModuleCore& c) { c.Mode = TFramedModuleCore::TMode::Silent; });
    TestPrompt().Clear();
    Form.DisconnectClick();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Lost communication with module.")));
    // The failed exit is reported but doesn't hold the form in its connected state: the link
    // counts as closed and the continuous box is released.
    EXPECT_FALSE(Form.IsSerialConnected());
    EXPECT_EQ(Form.StatusText(), QStringLiteral("Disconnected"));
    EXPECT_TRUE(Form.ContinuousRead()->isEnabled());

    // A module that never enters debug mode: the message names the drivers.
    TestPrompt().Clear();
    // The module is still silent from the step above, so the attempt to enter debug mode gets no
    // answer.
    Form.ConnectClick();
    EXPECT_FALSE(Form.IsSerialConnected());
    // The type matches the gateway made in SetUp. value(0) yields an empty string if nothing was
    // prompted, so the test fails cleanly instead of indexing an empty list.
    EXPECT_EQ(TestPrompt().Texts().value(0), DebugModeRefusal(ptModbusSlave));
    // The registration isn't tied to this test's scope, so it is removed before the
    // pseudo-terminal goes away.
    UnregisterComPort(port);
}

TEST_F(RegisterDebug, TheModbusTesterReadsAndWritesARealServer)
{
    peers::TModbusTcpServer server;
    // The server counts from zero: holding register i holds 0x100 + i, and the form shows it at
    // address i + 1.
    for (int i = 0; i < 10; ++i)
        server.SetHoldingRegister(i, std::uint16_t(0x100 + i));
    Form.SetModbusFlag(true);
    Form.SetModbusPort(server.Port());
    Form.ModbusAddress()->setValue(1);
    Form.ModbusQuantity()->setValue(3);
    ASSERT_TRUE(Form.Prepare(*Maps, -1, true, 0, 0));
    // Captions are the address plus ten for each row, so with address 1 the last row starts at 91.
    EXPECT_EQ(Form.RowCaption(0), QStringLiteral("1"));
    EXPECT_EQ(Form.RowCaption(9), QStringLiteral("91"));
    // With quantity 3 the fourth cell is already outside the range.
    EXPECT_EQ(Form.CellText(0, 3), QStringLiteral("N/A"));
    Form.ExecuteClick();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Connection is not Active.")));
    Form.ConnectClick();
    ASSERT_EQ(Form.StatusText(), QStringLiteral("Connected"));

    // Write coils 1, 2 and 5, then read 20 coils back.
    Form.ModbusFunction()->setCurrentIndex(4);
    // Index 4 writes coils, so the format switches to discrete, and the continuous box is off.
    EXPECT_EQ(Form.DisplayFormat(), cfDiscrete);
    EXPECT_FALSE(Form.ModbusContinuous()->isChecked());
    Form.ModbusAddress()->setValue(1);
    Form.ModbusQuantity()->setValue(8);
    // The typed cells are the values to be written: columns 0, 1 and 4 stand for coils 1, 2 and 5,
    // which the server knows as 0, 1 and 4.
    for (int column = 0; column < 8; ++column)
        Form.Grid()->item(0, column)->setText(column == 0 || column == 1 || column == 4 ? "1" : "0");
    Form.ExecuteClick();
    // The description carries a refused request's status, so empty text means the write was
    // accepted.
    EXPECT_EQ(Form.DescriptionText(), QString());
    EXPECT_TRUE(server.Coil(0));
    EXPECT_TRUE(server.Coil(4));
    EXPECT_FALSE(server.Coil(2));

    Form.ModbusFunction()->setCurrentIndex(0);
    Form.ModbusQuantity()->setValue(20);
    Form.ExecuteClick();
    QStringList cells;
    // Flattens the ten by ten grid row by row, the order in which the bits fill it.
    for (int i = 0; i < 100; ++i)
        cells.append(Form.CellText(i / 10, i % 10));
    EXPECT_EQ(cells.mid(0, 8).join(QString()), QStringLiteral("11001000"));
    EXPECT_EQ(cells.count(QStringLiteral("N/A")), 80);
    EXPECT_EQ(server.Requests().back().Function, 1);
    EXPECT_EQ(server.Requests().back().Start, 0);
    EXPECT_EQ(server.Requests().back().Quantity, 20);

    // Registers from address 3: protocol address 2.
    Form.ModbusFunction()->setCurrentIndex(2);
    // Leaving a bit function for a register function turns the discrete format into hex.
    EXPECT_EQ(Form.DisplayFormat(), cfHex);
    Form.ModbusAddress()->setValue(3);
    Form.ModbusQuantity()->setValue(4);
    EXPECT_EQ(Form.RowCaption(1), QStringLiteral("13"));
    Form.ExecuteClick();
    // Address 3 is sent as start 2, so the first cell shows holding register 2, 0x0102 or 258, and
    // the fourth shows register 5.
    EXPECT_EQ(Form.CellText(0, 0), QStringLiteral("0x0102"));
    EXPECT_EQ(Form.CellText(0, 3), QStringLiteral("0x0105"));
    EXPECT_EQ(Form.CellText(0, 4), QStringLiteral("N/A"));
    Form.SetDisplayFormat(cfDecimal);
    EXPECT_EQ(Form.CellText(0, 0), QStringLiteral("258"));
    Form.resize(Form.sizeHint());
    Form.show();
    const QString folder = tarvix::test::TestBinDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(Form.grab().save(folder + QStringLiteral("/modbus_tcp_debug_dialog.png")));
    Form.hide();

    // A new address makes the values unknown; a write of them is refused.
    Form.ModbusAddress()->setValue(4);
    EXPECT_EQ(Form.CellText(0, 0), QStringLiteral("?"));
    Form.ModbusFunction()->setCurrentIndex(5);
    // Counted before the click, so an unchanged size proves that the refusal came before anything
    // was sent.
    const auto before = server.Requests().size();
    TestPrompt().Clear();
    Form.ExecuteClick();
    EXPECT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Valid Register Values must be entered for all registers in the specified range.")));
    EXPECT_EQ(server.Requests().size(), before) << "nothing sent";

    // A refused request shows its status.
    Form.ModbusFunction()->setCurrentIndex(2);
    Form.ModbusAddress()->setValue(1000);
    Form.ExecuteClick();
    // In the Modbus protocol, exception 02 means an illegal data address; the form's address 1000
    // goes out as 999.
    EXPECT_TRUE(Form.DescriptionText().startsWith(QStringLiteral("Modbus Exception Response = 02")))
        << Form.DescriptionText().toStdString();
    Form.DisconnectClick();
    EXPECT_FALSE(DebugSocket().IsOpen());
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

TEST_F(RegisterDebug, TheWholeConfigurationGoesToTheModuleAndComesBack)
{
    auto* mappings = dynamic_cast<TUserConfig*>(&Maps->GetBlockMappings()->GetImage());
    ASSERT_NE(mappings, nullptr);
    ListOf(*mappings);
    // Fills in the entry editor in place of a user when CheckEntryLimit opens it below, which
    // gives the configuration one block mapping to carry.
    Dialogs.FillEditor = [](TEntryEditor& editor) {
        TBlockMappingPanel& panel = editor.BM;
        panel.Command = 0;
        editor.Config->UpdateEntryForm();
        panel.SelectedDestination = 0;
        panel.DestinationEdit = QStringLiteral("5");
        panel.SourceIO = QStringLiteral("100");
        panel.IOCount = 10;
        panel.DestinationRegister = 200;
        panel.DestinationIO = QStringLiteral("200");
    };
    mappings->CheckEntryLimit(true);
    ASSERT_EQ(mappings->GetCount(), 1);

    peers::TFramedTcpModule module;
    module.With([](TFramedModuleCore& core) { core.Mode = TFramedModuleCore::TMode::Debug; });
    DebugSocket().SetPort(module.Port());
    TestPrompt().Clear();
    // No ConnectClick comes first: WriteConfig opens the connection itself and has closed it again
    // by the time it returns.
    ASSERT_TRUE(Form.WriteConfig(Maps)) << TestPrompt().Texts().join('\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Programming Complete.")));
    const std::string uploaded = module.With([](TFramedModuleCore& c) { return c.Uploaded; });
    ASSERT_FALSE(uploaded.empty());
    EXPECT_FALSE(DebugSocket().IsOpen());

    // The module hands the configuration back with its gateway image first.
    TGatewayModuleConfiguration configuration(*Maps);
    // Must be built while the mapping entry still exists, because the lines are made from the maps
    // as they stand.
    const QByteArray stream =
        configuration.LinesToSections(configuration.GatewayConfigurationLines() + configuration.BlockMappingLines() +
                                      configuration.MappingConfigurationLines());
    // Emptied so that the single entry counted after the read can only have come from the module.
    mappings->DeleteAllEntries();
    ASSERT_EQ(mappings->GetCount(), 0);
    module.With([&](TFramedModuleCore& c) { c.Configuration = stream.toStdString(); });
    int loaded = 0;
    Form.OnConfigurationLoaded = [&] { ++loaded; };
    TestPrompt().Clear();
    ASSERT_TRUE(Form.ReadConfig(Maps)) << TestPrompt().Texts().join('\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")));
    EXPECT_EQ(loaded, 1);
    // Fetched again from the maps rather than through the earlier pointer, so the check looks at
    // the image in place after loading.
    auto* reread = dynamic_cast<TUserConfig*>(&Maps->GetBlockMappings()->GetImage());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetCount(), 1);

    // A stream that comes short is a read error; another kind of image is refused.
    module.With([](TFramedModuleCore& c) { c.Configuration = "short"; });
    TestPrompt().Clear();
    EXPECT_FALSE(Form.ReadConfig(Maps));
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Socket Read Error. Unable to Read Configuration.")));
    TestPrompt().Clear();
    EXPECT_FALSE(Form.ReadConfig(nullptr));
    // Compares the whole list, so without maps this one message must be the only one shown.
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Unable to perform operation.")});
}

} // namespace
} // namespace tarvix::test
