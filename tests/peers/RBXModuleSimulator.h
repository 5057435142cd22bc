// A simulated RBX serial expansion module (or 260S module) on a
// pseudo-terminal: libmodbus's RTU slave with the module's own behaviour on
// top.
//
// - Input register 195 holds the module type, 801..804 firmware, PCB
//   revision and serial number.
// - The configuration registers 101..190 are written as holding registers
//   and read back as input registers too (the module keeps them once).
// - Command registers 191..194 and 301 take guarded commands: the unlock
//   word, then the command. Save (191..194) stores and answers 0; on 301
//   erase clears the configuration image (302..774) and answers 0, activate
//   answers itself. A command without the unlock word before it is kept as
//   written, so its read-back fails.
//
// Register numbers here are the module's, counted from 1.
#pragma once

#include "peers/ModbusRtuSlave.h"

#include <string>
#include <vector>

namespace tarvix::peers {

class TRBXModuleSimulator : public TModbusRtuSlave
{
public:
    // The module's firmware words.
    static constexpr std::uint16_t Unlock = 0xA5C3;
    static constexpr std::uint16_t Save = 0x5AFE;
    static constexpr std::uint16_t Erase = 0xE2A5;
    static constexpr std::uint16_t Activate = 0xAC71;

    TRBXModuleSimulator(std::uint16_t moduleType, int slave = 100);
    ~TRBXModuleSimulator() override;

    // Register n of each space.
    std::uint16_t Holding(int reg) const { return HoldingRegister(reg - 1); }
    void SetHolding(int reg, std::uint16_t value) { SetHoldingRegister(reg - 1, value); }
    std::uint16_t Input(int reg) const { return InputRegister(reg - 1); }
    void SetInput(int reg, std::uint16_t value) { SetInputRegister(reg - 1, value); }
    // A configuration register 101..190, in both spaces.
    void SetConfiguration(int reg, std::uint16_t value);

    // A module that takes no unlock word: the command register reads 0xFFFF
    // after it.
    void SetRefuseUnlock(bool refuse);

    // What the module did with its commands: "save 194", "erase",
    // "activate", oldest first.
    std::vector<std::string> Commands() const;

protected:
    void AfterRequest(const TRequest& request) override;

private:
    std::vector<std::string> FCommands;
    bool FUnlocked[1000] = {};
    bool FRefuseUnlock = false;
};

} // namespace tarvix::peers
