// The module links that communications makes for the project and the legacy
// I/O, against the simulated gateway module.
#include "comms/VVCommModuleLink.h"

#include "foundation/settings/ComPorts.h"
#include "peers/ModuleSimulator.h"

#include <gtest/gtest.h>

using tarvix::peers::TModuleSimulator;
using tarvix::peers::TPtyPeer;
using namespace std::chrono_literals;

namespace {

constexpr int ModuleLinkPort = 44;

class VVCommModuleLinkTest : public ::testing::Test
{
protected:
    // Module is a member and so exists before this body runs; its pseudo-terminal then gets a COM
    // number that links can open. The destructor body takes the number back while Module is still
    // there.
    VVCommModuleLinkTest() { RegisterComPort(ModuleLinkPort, QString::fromStdString(Module.SlavePath())); }
    ~VVCommModuleLinkTest() override { UnregisterComPort(ModuleLinkPort); }

    TModuleSimulator Module;

private:
    // The factory is in place for the life of the fixture, so CreateModuleLink makes the links of
    // communications.
    TScopedInstall<TModuleLinkFactory> FLinks{ModuleLinkSeam(), CommsModuleLinkFactory()};
};

TEST_F(VVCommModuleLinkTest, MadeForTheComPortAt9600Baud8N1AndNotOpen)
{
    const std::unique_ptr<IModuleLink> link = CreateModuleLink(ModuleLinkPort);
    const auto* serial = dynamic_cast<const TVVCommModuleLink*>(link.get());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(link->GetCommPort(), ModuleLinkPort);
    EXPECT_EQ(serial->Comm().GetCommPort(), ModuleLinkPort);
    // These are indexes, not values: 3 is 9600 baud and 4 is 8 data bits; below, 0 is no parity
    // and 0 is one stop bit.
    EXPECT_EQ(serial->Comm().GetBaudIndex(), 3);
    EXPECT_EQ(serial->Comm().GetDataBitsIndex(), 4);
    EXPECT_EQ(serial->Comm().GetParity(), 0);
    EXPECT_EQ(serial->Comm().GetStopBits(), 0);
    EXPECT_FALSE(link->IsOpen());
}

// Every operation of the link reaches the module as the dialogue's own
// function on the port does.
TEST_F(VVCommModuleLinkTest, TheDialogueRunsOverTheLink)
{
    const std::unique_ptr<IModuleLink> link = CreateModuleLink(ModuleLinkPort);
    ASSERT_TRUE(link->Open());
    ASSERT_TRUE(link->IsOpen());

    Module.SetVersionReply("T240C V1.05\r");
    link->QueryModuleVersion();
    EXPECT_TRUE(ModuleState().ModuleIsT240C);
    EXPECT_DOUBLE_EQ(ModuleState().ModuleFirmwareVersion, 1.05);

    EXPECT_TRUE(link->WaitForModuleByte(1000, 'O'));
    // The simulator has to know its answer before the link sends the command.
    Module.AddCommand("E", "O");
    EXPECT_NO_THROW(link->EraseModuleFlash(QStringLiteral("E")));

    const QString record = QString::fromStdString(TModuleSimulator::S1Record(0x8000, {1, 2, 3, 4}));
    Module.AddUploadCommand("U", "O");
    EXPECT_NO_THROW(link->UploadSRecords({record}, QStringLiteral("U"), 'O'));
    Module.AddCommand("R", record.toStdString() + "\r\n");
    EXPECT_EQ(link->ReadModuleRecords(), QStringList{record});

    Module.SetMemory(0x4000, {9, 8, 7});
    EXPECT_EQ(link->ReadMemorySRecord('r', 0x4000, 3),
              QString::fromStdString(TModuleSimulator::S1Record(0x4000, {9, 8, 7})));
    link->PurgeBuffers();
    // Count and address change places against ReadMemorySRecord: this reads 2 bytes from 0x4001,
    // and with 9, 8, 7 from 0x4000 on they are 8 and 7.
    EXPECT_EQ(link->ReadMemoryBlock('r', 2, 0x4001),
              QStringList{QString::fromStdString(TModuleSimulator::S1Record(0x4001, {8, 7}))});

    link->ResetModule();
    // The simulator takes in the reset on its own time, so the test waits for it, at most 2 s,
    // before it compares the commands; too early, the final "x" could be missing.
    EXPECT_TRUE(TPtyPeer::WaitUntil([&] { return Module.ResetCount() == 1; }, 2s));
    EXPECT_EQ(Module.Commands(), (std::vector<std::string>{"v", "E", "U", "R", "r", "r", "x"}));

    link->Close();
    EXPECT_FALSE(link->IsOpen());
}

} // namespace
