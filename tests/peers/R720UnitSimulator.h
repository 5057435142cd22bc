// A 720R-M unit (720R-MT, 240R-MT, 720R-MR, 240R-MR) on a pseudo-terminal.
//
// The unit speaks the Wirelane line protocol (platform/wirelane/PROTOCOL.md):
// requests end in CR, every answer is zero or more lines ending in CR LF and
// then the prompt ">", nothing is echoed, a refusal is the line "?". Its
// memory is 1024 byte registers:
//
//   RE:Bxxx            read a byte of the user configuration
//   RC:Bxxx            read a byte of the factory configuration
//   WE:Bxxx=vv         write a byte of the user configuration
//   RZ:Wxxx            read an input register (a 16-bit reading)
//
// answered "<request>=<value>" (two hexadecimal digits, four for RZ) and, for
// a write, the request itself. Text commands answer one line that begins
// with the command: "ri" (the model: "ri T720R-MT"), "RV" (the version
// reply), "RS" (the memory state: "=", "O", "U", "F" or anything a test
// sets), "RW" (status words), "RR" (the radio signal strength), "RO" (the
// outputs: analogue value in hex, three digital outputs as FFFF or 0000 and
// two more words). "OZ" resets the unit, "O8" stops its transmissions; an
// empty request is the log-on.
//
// Typed on a terminal (the program's own serial component does this), the
// unit also takes three commands without a CR: "RI" answers
// "RI  <model> >"; "WD" answers "WD", takes the output number (one digit,
// answered with itself) and "1" or "0", and answers ">"; "WA" likewise takes
// the output number and four hexadecimal digits. "o7" answers "o7 " and
// starts the radio monitor: the unit then reports the radio messages a test
// hands it (one line each) until a CR ends the monitor, answered with the
// prompt.
//
// Writing 62 to register 64 validates the configuration; a reset then makes
// it the unit's state. The answers to "RS" can be scripted (for a unit whose
// memory fails). Every request is recorded; a test can make registers
// refuse, make a reply malformed, or make the unit fall silent after a
// number of requests.
#pragma once

#include "peers/PtyPeer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvix::peers {

class TR720UnitSimulator : public TPtyPeer
{
public:
    static constexpr unsigned RegisterCount = 1024;

    explicit TR720UnitSimulator(const std::string& model = "T720R-MT");
    ~TR720UnitSimulator() override;

    // ---- Memory ----
    void SetByte(unsigned reg, std::uint8_t value);
    std::uint8_t Byte(unsigned reg) const;
    // High byte at `reg`, low byte at reg + 1.
    void SetWord(unsigned reg, std::uint16_t value);
    std::uint16_t Word(unsigned reg) const;
    void SetFactoryByte(unsigned reg, std::uint8_t value);
    void SetFactoryWord(unsigned reg, std::uint16_t value);
    std::uint8_t FactoryByte(unsigned reg) const;
    void SetInput(unsigned reg, std::uint16_t value);
    // The whole user configuration (1024 bytes).
    std::array<std::uint8_t, RegisterCount> Memory() const;
    // How often each register was written since the start (or the clear).
    unsigned WriteCount(unsigned reg) const;

    // ---- Text answers ----
    void SetModel(const std::string& model);
    void SetVersion(const std::string& version);
    // The state each "RS" answers, in turn; the last one stays.
    void SetMemoryStates(const std::vector<std::string>& states);
    void SetStatusWords(const std::string& text);
    void SetRssi(const std::string& text);
    // The "RO" line after the command; empty: built from the outputs.
    void SetOutputsReply(const std::string& text);
    // A radio message line the monitor reports (sent only while it runs);
    // false when the monitor is off.
    bool ReportRadioLine(const std::string& line);

    // ---- Failures ----
    // The value text a read of the register answers (after "=").
    void SetRegisterReply(unsigned reg, const std::string& text);
    void RefuseRegister(unsigned reg);
    // After `count` more requests the unit answers nothing at all.
    void FallSilentAfter(int count);

    // ---- Observations ----
    std::vector<std::string> Requests() const;
    void ClearRequests();
    int Resets() const;
    bool TransmissionsDisabled() const;
    bool IsLoggedOn() const;
    bool IsMonitoring() const;
    // How often the monitor was started.
    int MonitorStarts() const;
    int DigitalOutput(int number) const;
    std::uint16_t AnalogueOutput(int number) const;

protected:
    void OnByte(char byte, TPeerClock::time_point at) override;

private:
    enum class TTerminal
    {
        Line,
        DigitalNumber,
        DigitalValue,
        AnalogueNumber,
        AnalogueValue,
        Monitor
    };

    void HandleLine(const std::string& request);
    bool HandleRegister(const std::string& request, std::string& line);
    void HandleTerminal(char byte);
    bool Silent();
    void Answer(const std::vector<std::string>& lines);
    std::string OutputsText() const;
    void Reset();

    std::array<std::uint8_t, RegisterCount> FMemory{};
    std::array<std::uint8_t, RegisterCount> FFactory{};
    std::array<unsigned, RegisterCount> FWrites{};
    std::map<unsigned, std::uint16_t> FInputs;
    std::map<unsigned, std::string> FReplies;
    std::set<unsigned> FRefused;
    std::string FModel;
    std::string FVersion = "MTV1.05a 3 H12";
    std::deque<std::string> FStates;
    std::string FStatusWords = "0000 0000 0000";
    std::string FRssi = "-72";
    std::string FOutputsReply;
    std::string FLine;
    std::vector<std::string> FRequests;
    int FSilentAfter = -1;
    int FResets = 0;
    int FMonitorStarts = 0;
    bool FTransmissionsDisabled = false;
    bool FLoggedOn = false;
    TTerminal FTerminal = TTerminal::Line;
    int FOutputNumber = 0;
    std::string FValueDigits;
    std::array<int, 4> FDigital{};
    std::array<std::uint16_t, 2> FAnalogue{};
};

} // namespace tarvix::peers
