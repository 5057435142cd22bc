/*
 * Plays the module's side of the dialogue as a state machine fed by two callbacks: OnByte for each
 * byte received and OnTick for the passing of time. Idle collects command text, Memory collects
 * the range of a read up to its LF, and Upload collects lines until a long enough silence. Delayed
 * replies wait in FPending until a tick finds them due, and a prompt asked for meanwhile queues
 * behind them. Tests configure the dialogue first, then read back what was recorded.
 */
#include "peers/ModuleSimulator.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tarvix::peers {

namespace {

constexpr double PerCharMs = 1.1;
// A line of 20 characters thus needs 20 * 1.1 + 100 = 122 ms before the next one.
constexpr double PerLineMs = 100;
// Long enough that a program delayed by a loaded machine is not taken for
// one that has finished.
constexpr double UploadEndSilenceMs = 500;

double MsBetween(TPeerClock::time_point from, TPeerClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// Start is called here rather than left to the base class, so that the members used by OnByte and
// OnTick already exist.
TModuleSimulator::TModuleSimulator()
{
    Start();
}

// Stopping here comes before the members used by the callbacks are destroyed.
TModuleSimulator::~TModuleSimulator()
{
    Stop();
}

std::string TModuleSimulator::S1Record(unsigned address, const std::vector<std::uint8_t>& data)
{
    // The count covers two address bytes, the data and the checksum byte. Data 01 02 at 0x0010
    // gives count 5 and sum 5 + 0x10 + 1 + 2 = 0x18; its complement is E7, so the record is
    // S10500100102E7.
    const unsigned count = static_cast<unsigned>(data.size()) + 3;
    unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF);
    char text[8];
    std::snprintf(text, sizeof text, "%02X%04X", count & 0xFF, address & 0xFFFF);
    std::string record = std::string("S1") + text;
    for (const std::uint8_t byte : data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        record += text;
        sum += byte;
    }
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return record + text;
}

void TModuleSimulator::SetAnswering(bool answering)
{
    std::lock_guard<std::mutex> guard(FLock);
    FAnswering = answering;
}

void TModuleSimulator::SetVersionReply(const std::string& reply)
{
    std::lock_guard<std::mutex> guard(FLock);
    FVersionReply = reply;
}

void TModuleSimulator::AddCommand(const std::string& command, const std::string& reply, int delayMs)
{
    std::lock_guard<std::mutex> guard(FLock);
    FReplies[command] = {reply, delayMs};
}

void TModuleSimulator::AddUploadCommand(const std::string& command, const std::string& finalReply, int delayMs)
{
    std::lock_guard<std::mutex> guard(FLock);
    FUploadReplies[command] = finalReply;
    FUploadReplyDelays[command] = delayMs;
}

void TModuleSimulator::SetUploadEcho(bool echo, char garbledAs)
{
    std::lock_guard<std::mutex> guard(FLock);
    FUploadEcho = echo;
    FUploadEchoAs = garbledAs;
}

void TModuleSimulator::SetPromptAfterUpload(const std::string& command, char prompt)
{
    std::lock_guard<std::mutex> guard(FLock);
    FPromptsAfterUpload[command] = prompt;
}

void TModuleSimulator::SetMemory(unsigned address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(FLock);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        FMemory[address + static_cast<unsigned>(i)] = bytes[i];
}

std::vector<TModuleSimulator::TUpload> TModuleSimulator::Uploads() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FUploads;
}

std::vector<std::string> TModuleSimulator::PacingShortfalls(double toleranceMs) const
{
    std::lock_guard<std::mutex> guard(FLock);
    std::vector<std::string> shortfalls;
    for (const TUpload& upload : FUploads)
        for (std::size_t i = 0; i < upload.Lines.size(); ++i) {
            const TUploadLine& line = upload.Lines[i];
            // The last line of an upload has no successor to measure against.
            if (line.MsToNextLine < 0)
                continue;
            // Text holds neither CR nor LF, so those do not count as characters. For 20 characters
            // and a tolerance of 5 ms, a gap of 110 ms is reported and one of 118 ms is not.
            const double minimum = PerCharMs * double(line.Text.size()) + PerLineMs;
            if (line.MsToNextLine < minimum - toleranceMs)
                shortfalls.push_back(upload.Command + " line " + std::to_string(i + 1) + ": " +
                                     std::to_string(line.MsToNextLine) + " ms, at least " + std::to_string(minimum) +
                                     " ms");
        }
    return shortfalls;
}

std::vector<std::pair<unsigned, unsigned>> TModuleSimulator::MemoryReads() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FMemoryReads;
}

int TModuleSimulator::ResetCount() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FResets;
}

std::vector<std::string> TModuleSimulator::Commands() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCommands;
}

void TModuleSimulator::OnByte(char byte, TPeerClock::time_point at)
{
    FLastByte = at;
    if (!FAnswering)
        return;
    switch (FMode) {
    case TMode::Idle:
        OnCommandByte(byte, at);
        break;
    case TMode::Memory:
        if (byte == '\n') {
            FinishMemoryRead();
        } else {
            FMemoryText.push_back(byte);
            SendLocked(std::string(1, byte));
        }
        break;
    case TMode::Upload:
        if (FUploadEcho)
            SendLocked(std::string(1, FUploadEchoAs != '\0' ? FUploadEchoAs : byte));
        if (byte == '\n') {
            // An LF closes the line before it. The LF that opens an upload finds no line started
            // and so records nothing.
            if (FLineStarted) {
                FUploads.back().Lines.push_back({FLine, MsBetween(FLineStart, at)});
                FLine.clear();
                FLineStarted = false;
            }
        } else if (byte != '\r') {
            if (!FLineStarted) {
                FLineStarted = true;
                FLineStart = at;
            }
            FLine.push_back(byte);
        }
        break;
    }
}

void TModuleSimulator::OnCommandByte(char byte, TPeerClock::time_point at)
{
    if (byte == '\r') {
        FCommand.clear();
        // Busy with a command (an erase): the prompt comes when it is done.
        TPeerClock::time_point ready = at;
        // The prompt takes the latest due time and is appended last, so OnTick sends it after the
        // reply it waits for, even when both fall due in the same tick.
        for (const auto& [when, reply] : FPending)
            ready = std::max(ready, when);
        const std::string prompt(1, FPrompt);
        if (ready > at)
            FPending.push_back({ready, prompt});
        else
            SendLocked(prompt);
        return;
    }
    if (byte == '\n')
        return;
    FPrompt = 'O';
    FCommand.push_back(byte);
    bool longerPossible = false;
    // With "E" and "ER" configured, an "E" has to wait for the next byte. Should that be "X", then
    // "EX" matches nothing and is dropped as a whole.
    for (const auto& [command, reply] : FReplies)
        longerPossible |= command.size() > FCommand.size() && command.compare(0, FCommand.size(), FCommand) == 0;
    for (const auto& [command, reply] : FUploadReplies)
        longerPossible |= command.size() > FCommand.size() && command.compare(0, FCommand.size(), FCommand) == 0;
    if (const auto it = FReplies.find(FCommand); it != FReplies.end() && !longerPossible) {
        FCommands.push_back(FCommand);
        // Even a delay of 0 goes through FPending, so the reply leaves with the next tick.
        FPending.push_back({at + std::chrono::milliseconds(it->second.DelayMs), it->second.Bytes});
        FCommand.clear();
        return;
    }
    if (const auto it = FUploadReplies.find(FCommand); it != FUploadReplies.end() && !longerPossible) {
        FCommands.push_back(FCommand);
        FUploads.push_back({FCommand, {}, false});
        FMode = TMode::Upload;
        FLine.clear();
        FLineStarted = false;
        FCommand.clear();
        return;
    }
    if (longerPossible)
        return;
    const std::string command = FCommand;
    FCommand.clear();
    // The built-in commands come last, so a configured command with the same text takes their
    // place.
    if (command == "v") {
        FCommands.push_back(command);
        SendLocked(FVersionReply);
    } else if (command == "x") {
        FCommands.push_back(command);
        ++FResets;
    } else if (command == "r") {
        FCommands.push_back(command);
        FMode = TMode::Memory;
        FMemoryText.clear();
    }
}

void TModuleSimulator::FinishMemoryRead()
{
    // Back to Idle before parsing: a malformed request gets no answer, and the next byte is again
    // a command.
    FMode = TMode::Idle;
    unsigned start = 0;
    unsigned count = 0;
    std::istringstream request(FMemoryText);
    request >> std::hex >> start >> count;
    // 252 data bytes and the 3 others make 255, the most that the record's two-digit count can
    // hold.
    if (!request || count == 0 || count > 252)
        return;
    FMemoryReads.push_back({start, count});
    std::vector<std::uint8_t> data;
    for (unsigned i = 0; i < count; ++i) {
        const auto it = FMemory.find(start + i);
        data.push_back(it == FMemory.end() ? 0xFF : it->second);
    }
    SendLocked(S1Record(start, data) + "\r\n");
}

void TModuleSimulator::FinishUploadLine()
{
    if (FLineStarted)
        FUploads.back().Lines.push_back({FLine, -1});
    FLine.clear();
    FLineStarted = false;
}

void TModuleSimulator::OnTick(TPeerClock::time_point now)
{
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (it->first <= now) {
            SendLocked(it->second);
            it = FPending.erase(it);
        } else {
            ++it;
        }
    }
    if (FMode != TMode::Upload)
        return;
    // The allowance grows with the line received so far, as the sender may rightly pause that
    // long. After 20 characters the upload ends when more than 122 + 500 = 622 ms pass without a
    // byte.
    const double pacing = PerCharMs * static_cast<double>(FLine.size()) + PerLineMs;
    if (MsBetween(FLastByte, now) <= pacing + UploadEndSilenceMs)
        return;
    FinishUploadLine();
    FUploads.back().Finished = true;
    FMode = TMode::Idle;
    if (const auto it = FPromptsAfterUpload.find(FUploads.back().Command); it != FPromptsAfterUpload.end())
        FPrompt = it->second;
    const std::string& command = FUploads.back().Command;
    // The due replies were sent at the top of this tick, so the final reply goes out with a later
    // one, even without a delay.
    FPending.push_back({now + std::chrono::milliseconds(FUploadReplyDelays[command]), FUploadReplies[command]});
}

} // namespace tarvix::peers
