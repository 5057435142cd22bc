// Register access of the RBX modules against a simulated module on a
// pseudo-terminal: register numbering, blocks, bits, the guarded and save
// commands, and a port that another holds.
#include "devices/rbx/RBXModbus.h"
#include "foundation/core/Exceptions.h"
#include "foundation/settings/ComPorts.h"
#include "peers/RBXModuleSimulator.h"

#include <gtest/gtest.h>

using tarvix::peers::TModbusRtuSlave;
using tarvix::peers::TRBXModuleSimulator;

namespace {

// Drives the Modbus functions over a real serial path: the simulated module's pseudo-terminal is
// registered as a COM port, and the master side opens it by number. The module keeps its registers
// and a log of requests, so the tests can compare what was asked with what came back. Faults set
// on the module stand for a damaged, foreign or absent answer. The last test goes through the link
// object, which has its own port settings and reports a status text.
constexpr int Port = 43;
// 100 is 0x64, the first byte of the frames on the wire. The simulated module stays silent for
// another address.
constexpr quint8 Device = 100;

class RBXModbusTest : public ::testing::Test
{
protected:
    RBXModbusTest()
    {
        // Register the path before an operation opens the port. The constructor only configures
        // Comm, since the functions under test open and close it themselves.
        RegisterComPort(Port, QString::fromStdString(Module.SlavePath()));
        Comm.SetCommPort(Port);
        Comm.SetBaudRate(br9600);
        Comm.SetDataBits(db8);
    }

    // Declared before Comm, so it is destroyed after it and the pseudo-terminal outlasts the
    // master side.
    TRBXModuleSimulator Module{rbx::ModuleTypeDIO};
    TVVComm2 Comm;
    QString Error;
};

} // namespace

TEST(RBXBits, PackAndUnpack)
{
    TRBXBits bits(12, false);
    // The lowest bit goes to the first place: 0xA5 is 1010 0101 and unpacks as 1, 0, 1, 0, 0, 1,
    // 0, 1.
    rbx::UnpackBits(0xA5, bits, 0, 8);
    rbx::UnpackBits(0xFF, bits, 8, 4);
    EXPECT_EQ(bits, (TRBXBits{true, false, true, false, false, true, false, true, true, true, true, true}));
    EXPECT_EQ(rbx::PackBits(bits, 0, 8), 0xA5);
    // Only the count's bits: the rest of the byte stays 0.
    EXPECT_EQ(rbx::PackBits(bits, 8, 4), 0x0F);
    // The low three bits of 0xA5 are 101, which is 5.
    EXPECT_EQ(rbx::PackBits(bits, 0, 3), 0x05);
}

TEST_F(RBXModbusTest, RegisterNumbersGoOnTheWireLessOne)
{
    TRBXWords words;
    ASSERT_TRUE(ModuleReadInputRegisters(Comm, Device, rbx::ModuleTypeRegister, Error, {}, words, 1));
    EXPECT_EQ(words, TRBXWords{257});
    EXPECT_TRUE(Error.isEmpty());
    ASSERT_TRUE(ModuleWriteRegister(Comm, Device, 1, Error, 0x1234));
    EXPECT_EQ(Module.Holding(1), 0x1234);
    // The log shows the numbers as sent, one below those passed in, while Holding above takes the
    // register number of the caller.
    const std::vector<TModbusRtuSlave::TRequest> requests = Module.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Start, 194);
    EXPECT_EQ(requests[0].Function, 4);
    EXPECT_EQ(requests[1].Start, 0);
    EXPECT_EQ(requests[1].Function, 6);
    // The port is closed between operations.
    EXPECT_FALSE(Comm.IsOpen());
}

TEST_F(RBXModbusTest, AHundredAndTwentyHoldingRegistersInThreeRequests)
{
    // Each register holds its own number, so a block stored at the wrong place would show in the
    // values.
    for (int reg = 302; reg < 422; ++reg)
        Module.SetHolding(reg, static_cast<std::uint16_t>(reg));
    int progress = 0;
    TRBXWords words;
    ASSERT_TRUE(ModuleReadHoldingRegisters(
        Comm, Device, 302, Error, [&] { ++progress; }, words, 120));
    // Three requests give two calls, so the callback does not run once for every request.
    EXPECT_EQ(progress, 2);
    ASSERT_EQ(words.size(), 120);
    EXPECT_EQ(words.first(), 302);
    EXPECT_EQ(words.last(), 421);
    const std::vector<TModbusRtuSlave::TRequest> requests = Module.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Start, 301);
    // A request takes at most 50 registers here: 301, 351 and 401 are the starts on the wire, and
    // the last one carries the remaining 20.
    EXPECT_EQ(requests[1].Start, 351);
    EXPECT_EQ(requests[2].Start, 401);
    EXPECT_EQ(requests[2].Quantity, 20);
}

TEST_F(RBXModbusTest, TwelveInputsAndTwelveCoils)
{
    for (int input : {1, 3, 8, 9, 12})
        Module.SetInputBit(input - 1, true);
    TRBXBits bits;
    ASSERT_TRUE(ModuleReadInputBits(Comm, Device, 1, Error, {}, bits, 12));
    EXPECT_EQ(bits, (TRBXBits{true, false, true, false, false, false, false, true, true, false, false, true}));

    TRBXBits coils(12, false);
    coils[0] = coils[8] = coils[11] = true;
    ASSERT_TRUE(ModuleWriteCoils(Comm, Device, 1, Error, {}, coils, 12));
    const std::string frame = Module.Requests().back().Frame;
    // Slave, 15, start 0, quantity 12, two bytes: coils 1..8, then 9..12 in
    // bits 0..3 with zeros above.
    EXPECT_EQ(frame.substr(0, 9), std::string("\x64\x0F\x00\x00\x00\x0C\x02\x01\x09", 9));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Module.Coil(i), coils[i]) << i;
    ASSERT_TRUE(ModuleReadCoils(Comm, Device, 1, Error, {}, bits, 12));
    EXPECT_EQ(bits, coils);
}

TEST_F(RBXModbusTest, TheSaveCommand)
{
    ASSERT_TRUE(ModuleSaveCommand(Comm, Device, 194, Error)) << Error.toStdString();
    EXPECT_EQ(Module.Commands(), std::vector<std::string>{"save 194"});
    // The unlock word and its read-back come first; only when they agree do the other two requests
    // follow.
    ASSERT_EQ(Module.Requests().size(), 4u);
}

TEST_F(RBXModbusTest, AnUnlockMismatchSendsNoSave)
{
    Module.SetRefuseUnlock(true);
    EXPECT_FALSE(ModuleSaveCommand(Comm, Device, 194, Error));
    const std::vector<TModbusRtuSlave::TRequest> requests = Module.Requests();
    ASSERT_EQ(requests.size(), 2u); // the unlock word and its read-back
    // For this write Quantity carries the value written, not a number of registers.
    EXPECT_EQ(requests[0].Quantity, rbx::UnlockWord);
    EXPECT_EQ(requests[1].Function, 3);
    EXPECT_TRUE(Module.Commands().empty());
}

TEST_F(RBXModbusTest, GuardedCommandsNeedBothReadBacks)
{
    // The word after Error is the command and the next one is the answer expected at the
    // read-back: 0 after an erase, the command word itself after an activation.
    EXPECT_TRUE(ModuleGuardedCommand(Comm, Device, 301, Error, rbx::EraseWord, 0, rbx::UnlockWord));
    EXPECT_TRUE(ModuleGuardedCommand(Comm, Device, 301, Error, rbx::ActivateWord, rbx::ActivateWord, rbx::UnlockWord));
    EXPECT_EQ(Module.Commands(), (std::vector<std::string>{"erase", "activate"}));
    // An answer other than the one expected fails after the command went.
    EXPECT_FALSE(ModuleGuardedCommand(Comm, Device, 301, Error, rbx::ActivateWord, 0, rbx::UnlockWord));
    // A wrong answer leaves Error empty, so callers must test the return value and not the text.
    EXPECT_TRUE(Error.isEmpty());
    // A module that does not answer.
    Module.SetFault(TModbusRtuSlave::TFault::Silent);
    EXPECT_FALSE(ModuleGuardedCommand(Comm, Device, 301, Error, rbx::EraseWord, 0, rbx::UnlockWord));
    EXPECT_EQ(Error, QStringLiteral("Socket READ Timeout."));
}

TEST_F(RBXModbusTest, FailedReadsLeaveZeros)
{
    Module.SetFault(TModbusRtuSlave::TFault::BadCrc);
    TRBXWords words{1, 2, 3};
    EXPECT_FALSE(ModuleReadHoldingRegisters(Comm, Device, 1, Error, {}, words, 4));
    // The old contents are gone and the size follows the requested count, so three words become
    // four zeros.
    EXPECT_EQ(words, TRBXWords(4, 0));
    EXPECT_EQ(Error, QStringLiteral("Invalid or no response."));
    // A count of 0 fails at the master without a request.
    Module.ClearRequests();
    EXPECT_FALSE(ModuleReadHoldingRegisters(Comm, Device, 1, Error, {}, words, 0));
    EXPECT_TRUE(Module.Requests().empty());
}

TEST_F(RBXModbusTest, APortSomeoneElseHoldsRaisesAndSendsNothing)
{
    TVVComm2 holder;
    holder.SetCommPort(Port);
    holder.SetDataBits(db8);
    ASSERT_TRUE(holder.Open());
    TRBXWords words;
    // A port that cannot be opened raises an exception, unlike a bad or missing answer, which
    // returns false. Callers have to handle both.
    EXPECT_THROW(ModuleReadInputRegisters(Comm, Device, 195, Error, {}, words, 1), Exception);
    EXPECT_FALSE(Comm.IsOpen());
    holder.Close();
    EXPECT_TRUE(Module.Requests().empty());
}

TEST_F(RBXModbusTest, TheLinkOfTheWindow)
{
    TRBXLink link;
    QStringList statuses;
    link.OnModbusStatus = [&](const QString& text) { statuses << text; };
    TRBXBits bits;
    EXPECT_FALSE(link.RBXReadCoils(1, 8, bits)); // no port yet
    link.SetUpPort(Port, br19200, paNone, sbOne);
    ASSERT_TRUE(link.RBXWriteRegister(202, 192));
    EXPECT_EQ(Module.Holding(202), 192);
    ASSERT_TRUE(link.RBXReadCoils(1, 8, bits));
    Module.SetFault(TModbusRtuSlave::TFault::OtherSlave);
    EXPECT_FALSE(link.RBXReadCoils(1, 8, bits));
    // The texts are compared in order, so one status too many or too few also fails. The list is
    // checked before the next failing call adds to it.
    EXPECT_EQ(statuses, (QStringList{QString(), QStringLiteral("Modbus error"), QString(), QString(),
                                     QStringLiteral("Modbus error")}));
    Module.SetFault(TModbusRtuSlave::TFault::None);
    // Another device address is another slave: silence.
    link.SetDeviceAddress(7);
    TRBXWords words;
    EXPECT_FALSE(link.RBXReadInputRegisters(195, 1, words));
    // As with the plain functions, a failed read still gives as many words as were asked for, all
    // 0.
    EXPECT_EQ(words, TRBXWords{0});
}
