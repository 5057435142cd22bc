/*
 * Plays a module's registers for tests: the constructor fills the identification inputs, and
 * AfterRequest then reacts to each write the slave reports. Block writes are mirrored into the
 * input space, while single writes to a command register run a two-step state kept per register in
 * FUnlocked. AfterRequest takes no lock itself, so it must be entered with FLock held; the setters
 * and Commands() lock for themselves.
 */
#include "peers/RBXModuleSimulator.h"

namespace tarvix::peers {

namespace {

constexpr int FirstConfiguration = 101;
constexpr int LastConfiguration = 190;
constexpr int EraseRegister = 301;

bool IsCommandRegister(int reg)
{
    return (reg >= 191 && reg <= 194) || reg == EraseRegister;
}

} // namespace

TRBXModuleSimulator::TRBXModuleSimulator(std::uint16_t moduleType, int slave) : TModbusRtuSlave(slave)
{
    SetInput(195, moduleType);
    SetInput(801, 0x0106);
    SetInput(802, 0x2141);
    SetInput(803, 0x0012);
    SetInput(804, 0x3456);
}

TRBXModuleSimulator::~TRBXModuleSimulator()
{
    Shutdown();
}

void TRBXModuleSimulator::SetConfiguration(int reg, std::uint16_t value)
{
    SetHolding(reg, value);
    SetInput(reg, value);
}

void TRBXModuleSimulator::SetRefuseUnlock(bool refuse)
{
    std::lock_guard<std::mutex> guard(FLock);
    FRefuseUnlock = refuse;
}

std::vector<std::string> TRBXModuleSimulator::Commands() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCommands;
}

void TRBXModuleSimulator::AfterRequest(const TRequest& request)
{
    // Register numbers, counted from 1.
    const auto holding = [this](int reg) -> std::uint16_t& { return HoldingLocked(reg - 1); };
    const int first = request.Start + 1;
    if (request.Function == 16) {
        for (int reg = first; reg < first + request.Quantity; ++reg)
            if (reg >= FirstConfiguration && reg <= LastConfiguration)
                InputLocked(reg - 1) = holding(reg);
        return;
    }
    if (request.Function != 6 || !IsCommandRegister(first))
        return;
    // For function 6 the Quantity field carries the written word, not a count.
    const std::uint16_t value = static_cast<std::uint16_t>(request.Quantity);
    bool& unlocked = FUnlocked[first];
    if (value == Unlock) {
        unlocked = !FRefuseUnlock;
        if (FRefuseUnlock)
            holding(first) = 0xFFFF;
        return;
    }
    if (!unlocked)
        return;
    // The unlock is spent before the command is looked at, so an unknown word uses it up too and
    // the next command needs a new unlock.
    unlocked = false;
    std::uint16_t& command = holding(first);
    if (first == EraseRegister && value == Erase) {
        for (int reg = 302; reg <= 774; ++reg)
            holding(reg) = 0xFFFF;
        FCommands.push_back("erase");
        command = 0;
    } else if (first == EraseRegister && value == Activate) {
        // The register keeps the written word here, whereas erase and save overwrite it with 0.
        FCommands.push_back("activate");
    } else if (first != EraseRegister && value == Save) {
        FCommands.push_back("save " + std::to_string(first));
        command = 0;
    }
}

} // namespace tarvix::peers
