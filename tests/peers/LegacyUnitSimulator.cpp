/*
 * Plays a serial unit on a pseudo-terminal: received bytes are gathered into request lines, and
 * each request is answered from tables that a test fills beforehand. OnByte ends a request at its
 * CR, and OnTick can end a typed one without it; both hand it to Receive, which records it,
 * applies the silence and slowness triggers and passes it to Handle if the unit hears it. Handle
 * picks a register access or a text command, and Answer sends the lines at once or queues them for
 * OnTick to send byte by byte. The public methods take FLock, while the private helpers take no
 * lock and work on the same tables, so a helper must not call a public accessor.
 */
#include "peers/LegacyUnitSimulator.h"

#include "peers/PeerHex.h"

#include <cctype>
#include <cstddef>
#include <cstdio>

#include <sys/inotify.h>
#include <unistd.h>

namespace tarvix::peers {

TLegacyUnitSimulator::TLegacyUnitSimulator()
{
    // An empty list is answered with the prompt ">" alone, whereas a command that is not in the
    // table gets "?".
    FAnswers["OZ"] = {};
    FAnswers["O8"] = {};
    FAnswers["oz"] = {};
    // The opens and closes of the slave path by anyone but the peer itself
    // (whose side was opened before the watch began).
    FLineWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a watch the unit still answers, but the open and close counts stay 0 and no
    // connection groups are formed.
    if (FLineWatch >= 0 && ::inotify_add_watch(FLineWatch, SlavePath().c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(FLineWatch);
        FLineWatch = -1;
    }
    // Starting comes last so that the answers and the watch are in place before requests are
    // handled.
    Start();
}

TLegacyUnitSimulator::~TLegacyUnitSimulator()
{
    // OnByte and OnTick read the watch descriptor, so the peer is stopped before it is closed.
    Stop();
    if (FLineWatch >= 0)
        ::close(FLineWatch);
}

void TLegacyUnitSimulator::SetByte(char space, unsigned address, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    FBytes[{space, address}] = value;
}

std::uint8_t TLegacyUnitSimulator::Byte(char space, unsigned address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    const auto it = FBytes.find({space, address});
    return it == FBytes.end() ? 0 : it->second;
}

void TLegacyUnitSimulator::SetWord(char space, unsigned address, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(FLock);
    PutWord(space, address, value);
}

std::uint16_t TLegacyUnitSimulator::Word(char space, unsigned address) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return WordAt(space, address);
}

bool TLegacyUnitSimulator::IsByteAddressed(char space) const
{
    return FByteAddressed.count(space) != 0;
}

std::uint16_t TLegacyUnitSimulator::WordAt(char space, unsigned address) const
{
    // In a byte-addressed space, 0x12 at 0x10 and 0x34 at 0x11 read as the word 0x1234. The low
    // byte's address wraps, so a word at 0xFFFF takes its low byte from 0x0000.
    if (IsByteAddressed(space)) {
        const auto high = FBytes.find({space, address});
        const auto low = FBytes.find({space, (address + 1) & 0xFFFF});
        return static_cast<std::uint16_t>((high == FBytes.end() ? 0 : high->second) << 8 |
                                          (low == FBytes.end() ? 0 : low->second));
    }
    const auto it = FWords.find({space, address});
    return it == FWords.end() ? 0 : it->second;
}

void TLegacyUnitSimulator::PutWord(char space, unsigned address, std::uint16_t value)
{
    // Must split the word exactly as WordAt joins it. In other spaces words live in FWords, apart
    // from FBytes, so a word write there leaves the byte register at the same address unchanged.
    if (IsByteAddressed(space)) {
        FBytes[{space, address}] = static_cast<std::uint8_t>(value >> 8);
        FBytes[{space, (address + 1) & 0xFFFF}] = static_cast<std::uint8_t>(value & 0xFF);
        return;
    }
    FWords[{space, address}] = value;
}

void TLegacyUnitSimulator::SetNumber(char space, unsigned address, const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    FNumbers[{space, address}] = text;
}

void TLegacyUnitSimulator::RefuseRegister(char space, unsigned address)
{
    std::lock_guard<std::mutex> guard(FLock);
    FRefused.insert({space, address});
}

// Words already stored in FWords are not carried over and can no longer be read in this space, so
// call this before the first SetWord for it.
void TLegacyUnitSimulator::SetByteAddressed(char space)
{
    std::lock_guard<std::mutex> guard(FLock);
    FByteAddressed.insert(space);
}

void TLegacyUnitSimulator::SetReadReply(char space, unsigned address, const std::string& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    FReadReplies[{space, address}] = text;
}

// Each setter takes FLock itself, so this must not hold it as well.
void TLegacyUnitSimulator::ActAs240Unit(const std::string& identification)
{
    SetByteAddressed('M');
    SetReadReply('M', 0xD000, identification);
    SetLineSpeed(9600);
}

void TLegacyUnitSimulator::ActAsKUnit(const std::vector<std::string>& revisionLines)
{
    // The unit repeats the command as the first line of its answer.
    std::vector<std::string> answer = {"rv"};
    answer.insert(answer.end(), revisionLines.begin(), revisionLines.end());
    SetAnswer("rv", answer);
    SetLineSpeed(9600);
}

void TLegacyUnitSimulator::ActAs3602Unit()
{
    SetLineSpeed(4800);
}

void TLegacyUnitSimulator::SetLineSpeed(int baud)
{
    std::lock_guard<std::mutex> guard(FLock);
    FLineSpeed = baud;
}

// Only requests without a colon are looked up here, and the empty request is the log-on, so an
// answer set for either kind is not used.
void TLegacyUnitSimulator::SetAnswer(const std::string& command, const std::vector<std::string>& lines)
{
    std::lock_guard<std::mutex> guard(FLock);
    FAnswers[command] = lines;
}

// Passing false also ends a silence begun by FallSilentAt, but its prefix stays set and the next
// matching request silences the unit again.
void TLegacyUnitSimulator::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(FLock);
    FSilent = silent;
}

void TLegacyUnitSimulator::FallSilentAt(const std::string& prefix)
{
    std::lock_guard<std::mutex> guard(FLock);
    FSilentFrom = prefix;
}

void TLegacyUnitSimulator::AnswerSlowlyFrom(const std::string& prefix, int byteGapMs, int after)
{
    std::lock_guard<std::mutex> guard(FLock);
    FSlowFrom = prefix;
    FSlowGapMs = byteGapMs;
    FSlowAfter = after;
}

void TLegacyUnitSimulator::SetRequireLogOn(bool required)
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequireLogOn = required;
}

bool TLegacyUnitSimulator::IsLoggedOn() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLoggedOn;
}

std::vector<std::string> TLegacyUnitSimulator::Requests() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FRequests;
}

void TLegacyUnitSimulator::SetTypedEcho(bool echo)
{
    std::lock_guard<std::mutex> guard(FLock);
    FTypedEcho = echo;
}

void TLegacyUnitSimulator::ClearRequests()
{
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.clear();
    FConnections.clear();
}

// The count moves on only when OnByte or OnTick collects the pending events, so it can lag a
// moment behind the program.
int TLegacyUnitSimulator::LineOpens() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLineOpens;
}

int TLegacyUnitSimulator::LineCloses() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLineCloses;
}

std::vector<std::vector<std::string>> TLegacyUnitSimulator::Connections() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FConnections;
}

void TLegacyUnitSimulator::TakeLineEvents()
{
    if (FLineWatch < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(FLineWatch, buffer, sizeof buffer);
        // The descriptor does not block, so a failed read normally means that the queue is
        // drained.
        if (count <= 0)
            return;
        // Records vary in length: each is a header followed by event->len bytes of name, and both
        // must be skipped to reach the next one.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) {
                ++FLineOpens;
                // Each open starts a group, which stays empty if no request follows.
                FConnections.emplace_back();
            }
            if (event->mask & IN_CLOSE)
                ++FLineCloses;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

void TLegacyUnitSimulator::OnByte(char byte, TPeerClock::time_point /*at*/)
{
    // An open is reported before the first byte sent over it is read.
    TakeLineEvents();
    // Dropping LF lets a request end in CR LF without leaving a stray character at the start of
    // the next one.
    if (byte == '\n')
        return;
    if (byte != '\r') {
        FLine.push_back(byte);
        return;
    }
    const std::string request = FLine;
    FLine.clear();
    FEchoed = 0;
    Receive(request, false);
}

void TLegacyUnitSimulator::OnTick(TPeerClock::time_point now)
{
    TakeLineEvents();
    std::size_t due = 0;
    // Answer queues each byte behind the last one, so due times rise and the due bytes are all at
    // the front.
    while (due < FSlowBytes.size() && FSlowBytes[due].first <= now)
        ++due;
    if (due > 0) {
        std::string bytes;
        for (std::size_t i = 0; i < due; ++i)
            bytes += FSlowBytes[i].second;
        FSlowBytes.erase(FSlowBytes.begin(), FSlowBytes.begin() + std::ptrdiff_t(due));
        SendLocked(bytes);
    }
    // Called once all bytes read at once were handed over: what is left of
    // a request without its CR was typed.
    if (!FTypedEcho || FLine.size() <= FEchoed)
        return;
    if (Hears())
        SendLocked(FLine.substr(FEchoed));
    // Characters the unit did not hear count as dealt with too, so they are not echoed late once
    // it hears again.
    FEchoed = FLine.size();
    // A command runs as soon as the line matches it exactly, so one that begins a longer command
    // can run first. Anything else, such as a register request, keeps gathering until its CR.
    if (FAnswers.count(FLine) == 0)
        return;
    const std::string request = FLine;
    FLine.clear();
    FEchoed = 0;
    Receive(request, true);
}

bool TLegacyUnitSimulator::Hears() const
{
    // On a line at another rate the unit hears only noise.
    return !FSilent && (FLineSpeed == 0 || LineSpeed() == FLineSpeed);
}

void TLegacyUnitSimulator::Receive(const std::string& request, bool typed)
{
    FRequests.push_back(request);
    // After ClearRequests there is no group until the next open, so requests on a line that was
    // already open are then found in FRequests only.
    if (!FConnections.empty())
        FConnections.back().push_back(request);
    // Both triggers come before the Hears test and the answer, so the request that trips one is
    // itself affected.
    if (!FSilentFrom.empty() && request.compare(0, FSilentFrom.size(), FSilentFrom) == 0)
        FSilent = true;
    // The counter drops on each match: with FSlowAfter at 2, two matching requests are answered at
    // once and the third sets FSlow, which then stays set.
    if (!FSlowFrom.empty() && request.compare(0, FSlowFrom.size(), FSlowFrom) == 0 && FSlowAfter-- <= 0)
        FSlow = true;
    if (Hears())
        Handle(request, typed);
}

void TLegacyUnitSimulator::Answer(const std::vector<std::string>& lines, const std::string& echoed)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // After a typed command's echo the unit does not repeat it.
    if (!echoed.empty() && text.compare(0, echoed.size(), echoed) == 0)
        text.erase(0, echoed.size());
    text += '>';
    if (!FSlow) {
        SendLocked(text);
        return;
    }
    // A new slow answer starts after the last queued byte, so answers never mix. With a gap of 50
    // ms and an empty queue, "?" CR LF ">" falls due at 50, 100, 150 and 200 ms.
    TPeerClock::time_point at = FSlowBytes.empty() ? TPeerClock::now() : FSlowBytes.back().first;
    for (const char byte : text) {
        at += std::chrono::milliseconds(FSlowGapMs);
        FSlowBytes.push_back({at, byte});
    }
}

void TLegacyUnitSimulator::Handle(const std::string& request, bool typed)
{
    // Tested before the log-on check, because the empty request is what logs the unit on.
    if (request.empty()) {
        FLoggedOn = true;
        Answer({});
        return;
    }
    if (FRequireLogOn && !FLoggedOn) {
        Answer({"?"});
        return;
    }
    if (request.find(':') != std::string::npos) {
        std::string line;
        // The condition runs first, so `line` is filled before it is used.
        Answer({HandleRegister(request, line) ? line : "?"});
        return;
    }
    const auto it = FAnswers.find(request);
    Answer(it == FAnswers.end() ? std::vector<std::string>{"?"} : it->second, typed ? request : std::string());
}

// "<command>:<width><address>[=<value>]"; `line` gets the answer line.
bool TLegacyUnitSimulator::HandleRegister(const std::string& request, std::string& line)
{
    // The caller has made sure there is a colon. "WE:B1A0=12" splits into command "WE", space 'E',
    // width 'B', address text "1A0" and value text "12".
    const std::size_t colon = request.find(':');
    const std::string command = request.substr(0, colon);
    if (command.size() != 2 || colon + 2 > request.size())
        return false;
    const char space = command[1];
    const char width = request[colon + 1];
    const std::size_t equals = request.find('=');
    const bool write = equals != std::string::npos;
    // A request with "=" must begin with W and one without it with R; a mismatch is refused.
    if (command[0] != (write ? 'W' : 'R'))
        return false;
    const std::string addressText = request.substr(colon + 2, write ? equals - colon - 2 : std::string::npos);
    unsigned address = 0;
    if (!ParseHex(addressText, 4, address))
        return false;
    const TKey key{space, address};
    if (FRefused.count(key))
        return false;
    if (write) {
        unsigned value = 0;
        if (!ParseHex(request.substr(equals + 1), width == 'B' ? 2 : width == 'L' ? 8 : 4, value))
            return false;
        if (width == 'B') {
            FBytes[key] = static_cast<std::uint8_t>(value);
            // Writing byte 0 to address 0 of 'M' logs the unit off. The write is still
            // acknowledged, and where log-on is required the following requests get "?" until an
            // empty one arrives.
            if (space == 'M' && address == 0 && value == 0)
                FLoggedOn = false;
        } else if (width == 'W') {
            PutWord(space, address, static_cast<std::uint16_t>(value));
        } else if (width == 'L') {
            // Kept as decimal text, so a written 10 (hex) reads back as "16" through width F;
            // width L itself has no read branch.
            FNumbers[key] = std::to_string(value);
        } else {
            return false;
        }
        line = request;
        return true;
    }
    std::string value;
    // A fixed reply is looked up before the width is examined, so it hides stored values and
    // answers even widths that would otherwise be refused.
    if (const auto reply = FReadReplies.find(key); reply != FReadReplies.end()) {
        value = reply->second;
    } else if (width == 'B') {
        const auto it = FBytes.find(key);
        value = Hex(it == FBytes.end() ? 0 : it->second, 2);
    } else if (width == 'W') {
        value = Hex(WordAt(space, address), 4);
    } else if (width == 'F') {
        const auto it = FNumbers.find(key);
        value = it == FNumbers.end() ? "0" : it->second;
    } else {
        return false;
    }
    line = request + "=" + value;
    return true;
}

} // namespace tarvix::peers
