/*
 * Plays a unit that answers register and text requests arriving byte by byte from the program. On
 * the reader thread, OnByte collects a line up to CR and gives it to HandleLine, which passes
 * requests with a colon to HandleRegister; a few short commands instead switch FTerminal, and
 * HandleTerminal then takes the bytes that follow. The public settings and observations lock FLock
 * to share the unit's state with that thread. The handlers run with the lock already held, so they
 * must use SendLocked and the fields directly, not the public accessors, which would lock again.
 */
#include "peers/R720UnitSimulator.h"

#include "peers/PeerHex.h"

namespace tarvix::peers {

namespace {

constexpr unsigned RegConfigState = 64;
constexpr std::uint8_t ConfigValid = 62;

} // namespace

TR720UnitSimulator::TR720UnitSimulator(const std::string& model) : FModel(model)
{
    // Start comes last because the reader can call OnByte at once, and that needs the members
    // built.
    Start();
}

TR720UnitSimulator::~TR720UnitSimulator()
{
    // The reader uses the members of this class, so it has to end before they are destroyed.
    Stop();
}

// ---- Settings and observations (taken under the lock) ----

void TR720UnitSimulator::SetByte(unsigned reg, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Goes straight to memory: it adds nothing to the write counts and ignores refused registers.
    // A register of 1024 or more makes at() throw std::out_of_range.
    FMemory.at(reg) = value;
}

std::uint8_t TR720UnitSimulator::Byte(unsigned reg) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FMemory.at(reg);
}

void TR720UnitSimulator::SetWord(unsigned reg, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    // 0x1234 at register 10 stores 0x12 in 10 and 0x34 in 11, so the highest usable register is
    // 1022.
    FMemory.at(reg) = static_cast<std::uint8_t>(value >> 8);
    FMemory.at(reg + 1) = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t TR720UnitSimulator::Word(unsigned reg) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<std::uint16_t>(FMemory.at(reg) << 8 | FMemory.at(reg + 1));
}

void TR720UnitSimulator::SetFactoryByte(unsigned reg, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    FFactory.at(reg) = value;
}

void TR720UnitSimulator::SetFactoryWord(unsigned reg, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    FFactory.at(reg) = static_cast<std::uint8_t>(value >> 8);
    FFactory.at(reg + 1) = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t TR720UnitSimulator::FactoryByte(unsigned reg) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FFactory.at(reg);
}

void TR720UnitSimulator::SetInput(unsigned reg, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    FInputs[reg] = value;
}

std::array<std::uint8_t, TR720UnitSimulator::RegisterCount> TR720UnitSimulator::Memory() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FMemory;
}

unsigned TR720UnitSimulator::WriteCount(unsigned reg) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FWrites.at(reg);
}

void TR720UnitSimulator::SetModel(const std::string& model)
{
    std::lock_guard<std::mutex> guard(FLock);
    FModel = model;
}

void TR720UnitSimulator::SetVersion(const std::string& version)
{
    std::lock_guard<std::mutex> guard(FLock);
    FVersion = version;
}

void TR720UnitSimulator::SetMemoryStates(const std::vector<std::string>& states)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Replaces what is left of an earlier script; an empty list makes RS answer from the memory
    // again.
    FStates.assign(states.begin(), states.end());
}

void TR720UnitSimulator::SetStatusWords(const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    FStatusWords = text;
}

void TR720UnitSimulator::SetRssi(const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    FRssi = text;
}

void TR720UnitSimulator::SetOutputsReply(const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    FOutputsReply = text;
}

void TR720UnitSimulator::SetRegisterReply(unsigned reg, const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    // The text replaces the value for both RE and RC reads of this register; the stored bytes stay
    // as they are.
    FReplies[reg] = text;
}

void TR720UnitSimulator::RefuseRegister(unsigned reg)
{
    std::lock_guard<std::mutex> guard(FLock);
    FRefused.insert(reg);
}

void TR720UnitSimulator::FallSilentAfter(int count)
{
    std::lock_guard<std::mutex> guard(FLock);
    // With 2, two more requests are answered and the rest are not; 0 silences the unit at once and
    // a negative count lifts the limit.
    FSilentAfter = count;
}

std::vector<std::string> TR720UnitSimulator::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FRequests;
}

void TR720UnitSimulator::ClearRequests()
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.clear();
    // The write counts restart together with the request list; memory, resets and monitor starts
    // are kept.
    FWrites.fill(0);
}

int TR720UnitSimulator::Resets() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FResets;
}

bool TR720UnitSimulator::TransmissionsDisabled() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FTransmissionsDisabled;
}

bool TR720UnitSimulator::IsLoggedOn() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLoggedOn;
}

bool TR720UnitSimulator::IsMonitoring() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FTerminal == TTerminal::Monitor;
}

int TR720UnitSimulator::MonitorStarts() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FMonitorStarts;
}

bool TR720UnitSimulator::ReportRadioLine(const std::string& line)
{
    std::lock_guard<std::mutex> guard(FLock);
    // Testing and sending under one lock keeps the reader from ending the monitor in between.
    if (FTerminal != TTerminal::Monitor)
        return false;
    SendLocked(line + "\r\n");
    return true;
}

int TR720UnitSimulator::DigitalOutput(int number) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FDigital.at(static_cast<std::size_t>(number));
}

std::uint16_t TR720UnitSimulator::AnalogueOutput(int number) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FAnalogue.at(static_cast<std::size_t>(number));
}

// ---- The unit (reader thread, lock held) ----

bool TR720UnitSimulator::Silent()
{
    // Each call uses up one of the remaining answers, so it must be called exactly once per
    // request.
    if (FSilentAfter < 0)
        return false;
    if (FSilentAfter == 0)
        return true;
    --FSilentAfter;
    return false;
}

void TR720UnitSimulator::Answer(const std::vector<std::string>& lines)
{
    // The lines and the prompt go out in one send. {"RS V"} becomes "RS V", CR LF and ">"; an
    // empty list gives the bare prompt.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    SendLocked(text + ">");
}

void TR720UnitSimulator::OnByte(char byte, TPeerClock::time_point /*at*/)
{
    // This comes before the CR and LF handling because a CR in monitor mode ends the monitor and
    // is not an empty request.
    if (FTerminal != TTerminal::Line) {
        HandleTerminal(byte);
        return;
    }
    // Dropping LF keeps a CR LF ending from putting a stray LF at the front of the next request.
    if (byte == '\n')
        return;
    if (byte == '\r') {
        const std::string request = FLine;
        FLine.clear();
        // Recorded before the silence check, so a test also sees the requests that got no answer.
        FRequests.push_back(request);
        if (!Silent())
            HandleLine(request);
        return;
    }
    FLine.push_back(byte);
    // The terminal commands act without a CR.
    if (FLine == "RI" || FLine == "WD" || FLine == "WA" || FLine == "o7") {
        const std::string command = FLine;
        FLine.clear();
        FRequests.push_back(command);
        // While silent, FTerminal stays at Line, so digits typed after "WD" or "WA" collect as an
        // ordinary line.
        if (Silent())
            return;
        if (command == "RI") {
            SendLocked("RI  " + FModel + " >");
        } else if (command == "o7") {
            ++FMonitorStarts;
            FTerminal = TTerminal::Monitor;
            SendLocked("o7 \r\n");
        } else {
            SendLocked(command);
            FTerminal = command == "WD" ? TTerminal::DigitalNumber : TTerminal::AnalogueNumber;
        }
    }
}

void TR720UnitSimulator::HandleTerminal(char byte)
{
    switch (FTerminal) {
    case TTerminal::DigitalNumber:
    case TTerminal::AnalogueNumber: {
        const bool digital = FTerminal == TTerminal::DigitalNumber;
        const int limit = digital ? 3 : 1;
        // Digital outputs run from 1 to 3 and the only analogue one is 1. Any other byte ends the
        // command, leaving the bare "WD" or "WA" in the request list.
        if (byte < '1' || byte - '0' > limit) {
            SendLocked("?\r\n>");
            FTerminal = TTerminal::Line;
            return;
        }
        FOutputNumber = byte - '0';
        SendLocked(std::string(1, byte));
        FValueDigits.clear();
        FTerminal = digital ? TTerminal::DigitalValue : TTerminal::AnalogueValue;
        return;
    }
    case TTerminal::DigitalValue:
        FTerminal = TTerminal::Line;
        // Completes the entry OnByte recorded for the command: output 2 set to 1 turns "WD" into
        // "WD21". It remains one request and is counted once by Silent.
        FRequests.back() += std::to_string(FOutputNumber) + byte;
        if (byte != '0' && byte != '1') {
            SendLocked("?\r\n>");
            return;
        }
        FDigital.at(static_cast<std::size_t>(FOutputNumber)) = byte - '0';
        SendLocked(">");
        return;
    case TTerminal::AnalogueValue: {
        FValueDigits.push_back(byte);
        // Bytes are gathered unchecked until there are four, then parsed together: "0FFF" sets the
        // output to 4095, while a non-hexadecimal byte among them refuses the whole value.
        if (FValueDigits.size() < 4)
            return;
        FTerminal = TTerminal::Line;
        FRequests.back() += std::to_string(FOutputNumber) + FValueDigits;
        unsigned value = 0;
        if (!ParseHex(FValueDigits, 4, value)) {
            SendLocked("?\r\n>");
            return;
        }
        FAnalogue.at(static_cast<std::size_t>(FOutputNumber)) = static_cast<std::uint16_t>(value);
        SendLocked(">");
        return;
    }
    case TTerminal::Monitor:
        // Other bytes are ignored while the monitor runs, and neither they nor this CR enter the
        // request list.
        if (byte == '\r') {
            FTerminal = TTerminal::Line;
            SendLocked("\r\n>");
        }
        return;
    case TTerminal::Line:
        return;
    }
}

std::string TR720UnitSimulator::OutputsText() const
{
    if (!FOutputsReply.empty())
        return FOutputsReply;
    // With the analogue output at 0x0FFF and only digital output 2 on, the text is "0FFF 0000 FFFF
    // 0000 0000 0000".
    std::string text = Hex(FAnalogue[1], 4);
    for (int n = 1; n <= 3; ++n)
        text += FDigital.at(static_cast<std::size_t>(n)) ? " FFFF" : " 0000";
    return text + " 0000 0000";
}

void TR720UnitSimulator::Reset()
{
    // A reset lets transmissions run again but keeps the memory, the outputs and the log-on.
    ++FResets;
    FTransmissionsDisabled = false;
}

void TR720UnitSimulator::HandleLine(const std::string& request)
{
    if (request.empty()) {
        FLoggedOn = true;
        Answer({});
        return;
    }
    if (request.find(':') != std::string::npos) {
        std::string line;
        Answer({HandleRegister(request, line) ? line : "?"});
        return;
    }
    if (request == "ri") {
        Answer({"ri " + FModel});
    } else if (request == "RV") {
        Answer({"RV " + FVersion});
    } else if (request == "RS") {
        // Scripted states are used up from the front until one is left: {"U", "="} answers U once
        // and = from then on. Without a script the answer is V while register 64 holds 62,
        // otherwise =.
        std::string state = "=";
        if (!FStates.empty()) {
            state = FStates.front();
            if (FStates.size() > 1)
                FStates.pop_front();
        } else if (FMemory[RegConfigState] == ConfigValid) {
            state = "V";
        }
        Answer({"RS " + state});
    } else if (request == "RW") {
        Answer({"RW " + FStatusWords});
    } else if (request == "RR") {
        Answer({"RR " + FRssi});
    } else if (request == "RO") {
        Answer({"RO " + OutputsText()});
    } else if (request == "OZ") {
        Reset();
        Answer({});
    } else if (request == "O8") {
        FTransmissionsDisabled = true;
        Answer({});
    } else {
        Answer({"?"});
    }
}

// "<command>:<width><address>[=<value>]"; `line` gets the answer line.
bool TR720UnitSimulator::HandleRegister(const std::string& request, std::string& line)
{
    // The caller has checked that there is a colon. In "WE:B040=3E" it is at 2 and the equals sign
    // at 7, so the address is the 3 characters from 4, "040", register 64, and the value 3E is 62.
    const std::size_t colon = request.find(':');
    const std::string command = request.substr(0, colon);
    // Makes sure a width character follows the colon; an empty address, as in "RE:B", is refused
    // by ParseHex.
    if (colon + 2 > request.size())
        return false;
    const char width = request[colon + 1];
    const std::size_t equals = request.find('=');
    const bool write = equals != std::string::npos;
    const std::string addressText = request.substr(colon + 2, write ? equals - colon - 2 : std::string::npos);
    unsigned reg = 0;
    if (!ParseHex(addressText, 4, reg))
        return false;
    if (command == "RZ" && width == 'W' && !write) {
        // Input registers are a separate set, 0 to 63, which RefuseRegister does not affect. One
        // that was not set reads as 0000.
        if (reg > 63)
            return false;
        const auto it = FInputs.find(reg);
        line = request + "=" + Hex(it == FInputs.end() ? 0 : it->second, 4);
        return true;
    }
    // From here on only byte registers remain. The range check also covers the unchecked array
    // indexing below.
    if (width != 'B' || reg >= RegisterCount || FRefused.count(reg))
        return false;
    if (command == "WE" && write) {
        unsigned value = 0;
        if (!ParseHex(request.substr(equals + 1), 2, value))
            return false;
        FMemory[reg] = static_cast<std::uint8_t>(value);
        ++FWrites[reg];
        line = request;
        return true;
    }
    if ((command == "RE" || command == "RC") && !write) {
        const auto reply = FReplies.find(reg);
        // RE reads the user configuration and RC the factory one, which requests cannot change
        // because WE writes only to FMemory.
        const std::uint8_t value = command == "RE" ? FMemory[reg] : FFactory[reg];
        line = request + "=" + (reply != FReplies.end() ? reply->second : Hex(value, 2));
        return true;
    }
    return false;
}

} // namespace tarvix::peers
