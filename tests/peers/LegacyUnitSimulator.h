// A legacy unit as Wirelane sees it (platform/wirelane/PROTOCOL.md).
//
// The unit holds a register map: per register space (a letter: 'M' the
// memory that ReadChar/ReadInt reach, 'E', 'C', 'Z', ... as the command
// names it) a map of byte registers, one of 16-bit word registers and one of
// number texts. A space may instead be one byte memory in which a word is
// two bytes, high byte first (the 240 family's memory). A register never
// written reads as 0; a register may be given a fixed reply text instead (an
// identification text, or a garbled reply). Text commands ("ri", "RV", "rv",
// ...) answer the lines a test gives them; "OZ" and "O8" are accepted with an
// empty answer, and so is the reset "oz" of the 360 family. A unit may listen at one baud rate only and then answers
// nothing on a line set to another. Every request line is recorded, and so
// is every open and close of the line by the program, which groups the
// request lines by connection.
//
// A K unit's command line can be switched on as well (SetTypedEcho): the
// program's own serial component types a command one character at a time
// and awaits the echo of each, where Wirelane sends whole lines.
//
//     TLegacyUnitSimulator unit;
//     unit.SetAnswer("ri", {"ri 720R-MT"});
//     unit.SetByte('E', 0x1A0, 0x5C);
//     ... the program opens unit.SlavePath() ...
//     EXPECT_EQ(unit.Byte('E', 0x1A1), 0x12);
#pragma once

#include "peers/PtyPeer.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvix::peers {

class TLegacyUnitSimulator : public TPtyPeer
{
public:
    TLegacyUnitSimulator();
    ~TLegacyUnitSimulator() override;

    // Register map.
    void SetByte(char space, unsigned address, std::uint8_t value);
    std::uint8_t Byte(char space, unsigned address) const;
    void SetWord(char space, unsigned address, std::uint16_t value);
    std::uint16_t Word(char space, unsigned address) const;
    void SetNumber(char space, unsigned address, const std::string& text);
    // Requests for this register (any width) are refused with "?".
    void RefuseRegister(char space, unsigned address);
    // From now on word requests of `space` reach its byte registers: the
    // word at A is the byte at A (high) and the byte at A + 1 (low).
    void SetByteAddressed(char space);
    // Reads of this register (any width) answer `text` as its value.
    void SetReadReply(char space, unsigned address, const std::string& text);

    // Presets of the units the driver libraries serve.
    // A 240-family unit at 9600 baud: byte memory 'M' and the identification
    // register D000 ("240 01" for a 240-1).
    void ActAs240Unit(const std::string& identification);
    // A K unit (720-K, 730-K) at 9600 baud: the lines of its revision reply
    // to "rv".
    void ActAsKUnit(const std::vector<std::string>& revisionLines);
    // A 360-2 unit: it listens at 4800 baud only.
    void ActAs3602Unit();

    // The answer lines of a text command (the request line without its CR).
    void SetAnswer(const std::string& command, const std::vector<std::string>& lines);

    // Silent: the unit answers nothing at all (no unit attached).
    void SetSilent(bool silent);
    // The unit falls silent at the first request that begins with `prefix`
    // (that request goes unanswered, and every later one).
    void FallSilentAt(const std::string& prefix);
    // From the first request that begins with `prefix` on, the unit answers
    // slowly: one byte of each answer every `byteGapMs` (a unit busy with
    // something else; the whole answer takes longer than a program waits).
    // `after`: that many such requests are answered at once first.
    void AnswerSlowlyFrom(const std::string& prefix, int byteGapMs, int after = 0);
    // The unit answers only while the line runs at `baud` (0: at any rate).
    void SetLineSpeed(int baud);
    // With the log-on required, every request but the empty one is refused
    // until the unit is logged on. Off by default.
    void SetRequireLogOn(bool required);
    bool IsLoggedOn() const;

    // The K unit's command line, off by default. Characters that arrive
    // one at a time, a request not yet ended by CR, are echoed as they
    // come, and a typed text command the unit has an answer for is carried
    // out at its last character, without a CR; the answer then follows the
    // echo without repeating the command ("rv" answers "rv" CR LF, the
    // revision lines and ">"). A request that arrives whole with its CR, as
    // Wirelane sends it, is answered as before and not echoed.
    void SetTypedEcho(bool echo);

    // Every request line received, without its CR, in order.
    std::vector<std::string> Requests() const;
    // Forgets the request lines and the connections (not the counts).
    void ClearRequests();

    // How often the program opened and closed the line (SlavePath()).
    int LineOpens() const;
    int LineCloses() const;
    // The request lines of each connection since the start or the last
    // ClearRequests, in order; a connection begins when the program opens
    // the line.
    std::vector<std::vector<std::string>> Connections() const;

protected:
    void OnByte(char byte, TPeerClock::time_point at) override;
    void OnTick(TPeerClock::time_point now) override;

private:
    using TKey = std::pair<char, unsigned>;

    // A complete request: recorded, then answered unless the unit does not
    // hear it. A typed request's answer leaves out the command's repetition.
    void Receive(const std::string& request, bool typed);
    bool Hears() const;
    void Handle(const std::string& request, bool typed);
    bool HandleRegister(const std::string& request, std::string& line);
    void Answer(const std::vector<std::string>& lines, const std::string& echoed = std::string());
    // Counts the opens and closes of the line reported so far.
    void TakeLineEvents();
    bool IsByteAddressed(char space) const;
    std::uint16_t WordAt(char space, unsigned address) const;
    void PutWord(char space, unsigned address, std::uint16_t value);

    std::string FLine;
    std::size_t FEchoed = 0; // characters of FLine echoed
    bool FTypedEcho = false;
    std::vector<std::string> FRequests;
    int FLineWatch = -1; // inotify descriptor watching the slave path
    int FLineOpens = 0;
    int FLineCloses = 0;
    std::vector<std::vector<std::string>> FConnections;
    std::map<TKey, std::uint8_t> FBytes;
    std::map<TKey, std::uint16_t> FWords;
    std::map<TKey, std::string> FNumbers;
    std::set<TKey> FRefused;
    std::set<char> FByteAddressed;
    std::map<TKey, std::string> FReadReplies;
    int FLineSpeed = 0;
    std::map<std::string, std::vector<std::string>> FAnswers;
    bool FSilent = false;
    std::string FSilentFrom;
    std::string FSlowFrom;
    int FSlowGapMs = 0;
    int FSlowAfter = 0;
    bool FSlow = false;
    // Bytes of slow answers and when each goes out.
    std::vector<std::pair<TPeerClock::time_point, char>> FSlowBytes;
    bool FRequireLogOn = false;
    bool FLoggedOn = false;
};

} // namespace tarvix::peers
