/*
 * Runs an FTP server script in a child Python process over a fresh temporary folder, so tests have
 * a server to talk to. The constructor passes the options as arguments and learns the port from
 * the child's first output line, so it returns only once a port is known. The file helpers work on
 * the folder directly, not through FTP. Shutdown ends the child and then deletes the folder; the
 * destructor and a start without a port both use it.
 */
#include "peers/FtpPeer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvix::peers {

namespace {

constexpr int StartTimeoutMs = 15000;
constexpr int StopTimeoutMs = 5000;

std::string MakeTempRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvix-ftp-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("ftp peer: no temporary folder");
    return pattern;
}

} // namespace

TFtpPeer::TFtpPeer(const TOptions& options) : FRoot(MakeTempRoot())
{
    int input[2];
    int output[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends; only the copies made
    // by dup2 survive. If the child held the write end of its own stdin, it would never see end of
    // input.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("ftp peer: no pipe");
    std::vector<std::string> arguments = {TARVIX_PYTHON3, TARVIX_FTP_PEER_SCRIPT, "--root", FRoot};
    for (const auto& [name, password] : options.Users)
        arguments.push_back("--user=" + name + ":" + password);
    if (options.ReadOnly)
        arguments.push_back("--read-only");
    if (options.ReadLimit > 0)
        arguments.push_back("--read-limit=" + std::to_string(options.ReadLimit));
    std::vector<char*> argv;
    // argv points into these strings, so arguments must not change until the spawn is done.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&FPid, TARVIX_PYTHON3, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    FStdin = input[1];
    if (spawned != 0) {
        ::close(output[0]);
        throw std::runtime_error("ftp peer: cannot start " TARVIX_PYTHON3);
    }

    // The first line of its output is the port.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{output[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[64];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        // A zero count means the child closed its output, for example by exiting before it printed
        // a port.
        if (count <= 0)
            break;
        line.append(buffer, size_t(count));
    }
    ::close(output[0]);
    // Empty or non-numeric text gives 0, which counts as a failed start.
    FPort = std::atoi(line.c_str());
    if (FPort <= 0) {
        // The destructor does not run when a constructor throws, so the child and the folder are
        // cleaned up here.
        Shutdown();
        throw std::runtime_error("ftp peer: the server did not start (is python3-pyftpdlib installed?)");
    }
}

TFtpPeer::~TFtpPeer()
{
    Shutdown();
}

void TFtpPeer::Shutdown()
{
    // Closing its stdin is the only notice to stop that the child gets before SIGKILL, which
    // follows after 5 seconds.
    if (FStdin >= 0)
        ::close(FStdin);
    FStdin = -1;
    if (FPid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopTimeoutMs);
        int status = 0;
        while (::waitpid(FPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FPid = -1;
    }
    if (!FRoot.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
        FRoot.clear();
    }
}

void TFtpPeer::WriteFile(const std::string& path, const std::string& bytes) const
{
    // relative_path drops a leading slash, so "/a/b.txt" lands in a/b.txt under the root. Joined
    // as it stands, an absolute path would replace the root.
    const std::filesystem::path full = std::filesystem::path(FRoot) / std::filesystem::path(path).relative_path();
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, just like an empty file; FileExists tells a
// missing one apart.
std::string TFtpPeer::ReadFile(const std::string& path) const
{
    std::ifstream in(std::filesystem::path(FRoot) / std::filesystem::path(path).relative_path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TFtpPeer::FileExists(const std::string& path) const
{
    return std::filesystem::exists(std::filesystem::path(FRoot) / std::filesystem::path(path).relative_path());
}

void TFtpPeer::RemoveFile(const std::string& path) const
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(FRoot) / std::filesystem::path(path).relative_path(), ignored);
}

} // namespace tarvix::peers
