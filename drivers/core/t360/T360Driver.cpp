#include "drivers/core/t360/T360Driver.h"

#include "drivers/core/NumberText.h"
#include "drivers/core/UnitInfo.h"

#include <thread>

namespace tarvix::drivers::t360 {

TT360Driver::TT360Driver(std::unique_ptr<IWirelaneCalls> link, int unitAddressRegister, int systemAddressRegister,
                         std::chrono::milliseconds logOnWait)
    : TDriverObject(std::move(link)), FUnitAddressRegister(unitAddressRegister),
      FSystemAddressRegister(systemAddressRegister), FLogOnWait(logOnWait)
{}

TRegisterRead TT360Driver::R(long reg)
{
    TRegisterRead read;
    if (!Link() || reg < 0 || reg > 0xFF)
        return read;
    read.Done = ReadRegisterText(Hex(static_cast<unsigned long>(reg), 2), read.Reply, "RE");
    if (read.Done)
        read.Value = ParseHex(read.Reply);
    return read;
}

bool TT360Driver::W(long reg, long value)
{
    if (!Link() || reg < 0 || reg > 0xFF || value < 0 || value > 0xFFFF)
        return false;
    return WriteRegisterText(Hex(static_cast<unsigned long>(reg), 2), Hex(static_cast<unsigned long>(value), 4), "WE");
}

void TT360Driver::WaitBeforeLogOn() const
{
    if (FLogOnWait.count() > 0)
        std::this_thread::sleep_for(FLogOnWait);
}

bool TT360Driver::RefuseMapping(int error)
{
    FError = error;
    return false;
}

bool TT360Driver::LoggOff()
{
    FError = 0;
    const bool ok = Link() && Link()->WriteChar("0000", "00");
    if (!ok)
        FError = 3;
    return ok;
}

bool TT360Driver::ReadInt(const std::string& reg, std::string& reply, const std::string& command)
{
    return Link() && ReadRegisterText(reg, reply, command);
}

bool TT360Driver::WriteInt(const std::string& reg, const std::string& value, const std::string& command)
{
    return Link() && WriteRegisterText(reg, value, command);
}

bool TT360Driver::Write(const std::string& command, const std::string& second)
{
    return Link() && Link()->Write(command, second);
}

bool TT360Driver::Read(const std::string& command, const std::string& expected, std::string& reply)
{
    return Link() && Link()->Read(command, expected, reply);
}

bool TT360Driver::ProgramUnitInfo(const std::string& unitAddress, const std::string& systemAddress)
{
    const bool unitWritten = W(FUnitAddressRegister, AddressValue(unitAddress));
    const bool systemWritten = W(FSystemAddressRegister, AddressValue(systemAddress));
    return FinishProgramUnitInfo(unitWritten, systemWritten, FError);
}

bool TT360Driver::ReadUnitInfo(std::string& unitAddress, std::string& systemAddress)
{
    const TRegisterRead unit = R(FUnitAddressRegister);
    const TRegisterRead system = R(FSystemAddressRegister);
    return FinishReadUnitInfo(unit, system, false, unitAddress, systemAddress, FError);
}

bool TT360Driver::ProgramPulsedOutput(bool, int)
{
    FError = 50;
    return false;
}

bool TT360Driver::ReadPulsedOutput(bool&, int)
{
    FError = 50;
    return false;
}

bool TT360Driver::ProgramDinDebounce(const std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ProgramAinDebounce(const std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ReadDinDebounce(std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::ReadAinDebounce(std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::GetDinDebounce(std::string&, std::string&, std::string&)
{
    FError = 70;
    return false;
}

bool TT360Driver::GetAinDebounce(std::string&, std::string&, std::string&)
{
    FError = 70;
    return false;
}

void TT360Driver::ReturnOutputAddressandType(std::int32_t& /*outputField*/, std::int32_t& outputNumber,
                                             std::int32_t& outputKind, std::int32_t& addressOffset)
{
    outputNumber = -1;
    outputKind = okDOT;
    addressOffset = 1;
}

void TT360Driver::ReturnOutputNumber(std::int32_t& outputField, std::int32_t /*outputNumber*/,
                                     std::int32_t /*outputKind*/, std::int32_t& /*addressOffset*/)
{
    outputField = -1;
}

} // namespace tarvix::drivers::t360
