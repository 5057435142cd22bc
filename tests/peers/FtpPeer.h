// A real FTP server for tests: pyftpdlib (tests/peers/ftp_peer.py) started on
// 127.0.0.1 with a free port over a temporary folder that plays the unit's
// file system (a test puts the configuration file at
// "<root>/mnt/fat/config.conf"). The server ends with the object; every wait
// for it is bounded.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarvix::peers {

class TFtpPeer
{
public:
    struct TOptions
    {
        std::vector<std::pair<std::string, std::string>> Users{{"vosk", "vosk"}};
        // Listing and reading only: uploads are refused (550).
        bool ReadOnly = false;
        // Downloads go no faster than this many bytes a second (0: no limit).
        int ReadLimit = 0;
    };

    // Throws std::runtime_error when the server does not come up.
    explicit TFtpPeer(const TOptions& options);
    TFtpPeer() : TFtpPeer(TOptions()) {}
    ~TFtpPeer();
    TFtpPeer(const TFtpPeer&) = delete;
    TFtpPeer& operator=(const TFtpPeer&) = delete;

    int Port() const { return FPort; }
    const std::string& Root() const { return FRoot; }

    // Files by their path on the server ("/mnt/fat/config.conf").
    void WriteFile(const std::string& path, const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;
    bool FileExists(const std::string& path) const;
    void RemoveFile(const std::string& path) const;

private:
    // Stops the server and removes the folder.
    void Shutdown();

    std::string FRoot;
    pid_t FPid = -1;
    int FStdin = -1;
    int FPort = 0;
};

} // namespace tarvix::peers
