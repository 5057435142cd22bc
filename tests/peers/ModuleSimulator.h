// A legacy gateway module in its configuration mode: the character dialogue
// of S-record programming.
//
// Built in:
// - CR is answered with the prompt 'O' (once a delayed reply is out, when
//   the module is busy with a command);
// - 'v' with the version reply (default "V1.79" CR);
// - 'x' resets the module (counted);
// - 'r' starts a memory read: the module echoes "SSSS CCCC" (start and byte
//   count, four hex digits each) and after the LF answers one S1 record of
//   that range of its memory (bytes never set read 0xFF), then CR LF.
// Configured:
// - AddCommand: a command text answered with fixed bytes, optionally after a
//   delay (erase "E" answered "O", read "R" answered with records, ...);
// - AddUploadCommand: after the command the module takes lines sent as
//   LF CR line; once the line has been silent for longer than its pacing
//   (1.1 ms a character + 100 ms) plus 250 ms the upload is over and the
//   module answers the final reply. Each line's pacing is measured here, as
//   the lines arrive (a figure for benchmarks: a test checks the pacing the
//   program decides, by its pacing clock). With SetUploadEcho the module
//   echoes every byte of an upload as it takes it, or a garbled echo: one
//   fixed character for every byte.
// Commands are matched as they arrive; a configured command is acted on as
// soon as no longer configured command can still match.
#pragma once

#include "peers/PtyPeer.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvix::peers {

class TModuleSimulator : public TPtyPeer
{
public:
    struct TUploadLine
    {
        std::string Text;
        // From the line's first byte to the LF that starts the next line;
        // -1 for the last line.
        double MsToNextLine = -1;
    };
    struct TUpload
    {
        std::string Command;
        std::vector<TUploadLine> Lines;
        bool Finished = false;
    };

    TModuleSimulator();
    ~TModuleSimulator() override;

    // Off: the module answers nothing (not in configuration mode).
    void SetAnswering(bool answering);
    void SetVersionReply(const std::string& reply);
    void AddCommand(const std::string& command, const std::string& reply, int delayMs = 0);
    // `delayMs`: the final reply comes that long after the upload is over (a
    // module slow to take its configuration).
    void AddUploadCommand(const std::string& command, const std::string& finalReply = "O", int delayMs = 0);
    // `garbledAs` other than NUL: each byte is echoed as that character.
    void SetUploadEcho(bool echo, char garbledAs = '\0');
    // Once the upload of `command` is over, a CR is answered with `prompt`
    // instead of 'O' until the next command starts (a module whose
    // interface reports that it took the configuration).
    void SetPromptAfterUpload(const std::string& command, char prompt);
    void SetMemory(unsigned address, const std::vector<std::uint8_t>& bytes);

    std::vector<TUpload> Uploads() const;
    // One text per uploaded line (but the last of an upload) that followed
    // its successor sooner than 1.1 ms a character plus 100 ms, less
    // `toleranceMs` for this peer's own scheduling; empty when all kept it.
    std::vector<std::string> PacingShortfalls(double toleranceMs) const;
    // (start, count) of every memory read, in order.
    std::vector<std::pair<unsigned, unsigned>> MemoryReads() const;
    int ResetCount() const;
    // Every command acted on ("v", "x", "r", configured ones), in order.
    std::vector<std::string> Commands() const;

    // One S1 record of `data` at `address` with its checksum.
    static std::string S1Record(unsigned address, const std::vector<std::uint8_t>& data);

protected:
    void OnByte(char byte, TPeerClock::time_point at) override;
    void OnTick(TPeerClock::time_point now) override;

private:
    enum class TMode
    {
        Idle,
        Memory,
        Upload
    };
    struct TReply
    {
        std::string Bytes;
        int DelayMs = 0;
    };

    void OnCommandByte(char byte, TPeerClock::time_point at);
    void FinishMemoryRead();
    void FinishUploadLine();

    TMode FMode = TMode::Idle;
    bool FAnswering = true;
    bool FUploadEcho = false;
    char FUploadEchoAs = '\0';
    std::string FVersionReply = "V1.79\r";
    std::map<std::string, TReply> FReplies;
    std::map<std::string, std::string> FUploadReplies;
    std::map<std::string, int> FUploadReplyDelays;
    std::map<std::string, char> FPromptsAfterUpload;
    char FPrompt = 'O';
    std::map<unsigned, std::uint8_t> FMemory;
    std::string FCommand;
    std::string FMemoryText;
    std::vector<std::pair<unsigned, unsigned>> FMemoryReads;
    std::vector<TUpload> FUploads;
    std::string FLine;
    bool FLineStarted = false;
    TPeerClock::time_point FLineStart;
    TPeerClock::time_point FLastByte;
    std::vector<std::pair<TPeerClock::time_point, std::string>> FPending;
    std::vector<std::string> FCommands;
    int FResets = 0;
};

} // namespace tarvix::peers
