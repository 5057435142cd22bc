// One lock for every opener of a serial line: the program's port classes and
// Wirelane refuse each other, in one process and across processes, as root
// and as an unprivileged user.
#include "comms/VVComm.h"
#include "comms/VVComm2.h"

#include "foundation/settings/ComPorts.h"
#include "peers/ScriptedPeer.h"
#include "platform/wirelane/Wirelane.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using tarvix::peers::TScriptedPeer;

namespace {

constexpr int Port = 44;
constexpr uid_t Unprivileged = 65534; // nobody

class SerialLineLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterComPort(Port, Device());
        ASSERT_TRUE(SetPortPath(Port, Peer.SlavePath().c_str()));
    }
    void TearDown() override
    {
        ClosePort();
        SetPortPath(Port, nullptr);
        UnregisterComPort(Port);
    }
    QString Device() const { return QString::fromStdString(Peer.SlavePath()); }

    TScriptedPeer Peer;
};

// The exit status of the other program's attempt: 0 opened, 1 refused.
int OpenInAnotherProcess(const char* opener, const QString& device, std::optional<uid_t> user)
{
    QStringList arguments{QString::fromLatin1(opener), device};
    if (user)
        arguments << QString::number(*user);
    QProcess process;
    process.start(QStringLiteral(PORT_OPENER), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST_F(SerialLineLock, TheProgramsPortsAndWirelaneRefuseEachOther)
{
    TVVComm comm;
    comm.SetCommPort(Port);
    comm.SetDataBitsIndex(4);
    TVVComm2 component;
    component.SetCommPort(Port);
    component.SetDataBits(db8);

    // Wirelane holds the line.
    ASSERT_TRUE(OpenPort(Port, 9600));
    EXPECT_THROW(comm.Open(), EOpeningPortError);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_THROW(component.Open(), EOpeningPortError);
    EXPECT_FALSE(component.IsOpen());
    ClosePort();

    // A port class holds it.
    ASSERT_TRUE(comm.Open());
    EXPECT_FALSE(OpenPort(Port, 9600));
    EXPECT_THROW(component.Open(), EOpeningPortError);
    comm.Close();
    ASSERT_TRUE(component.Open());
    EXPECT_FALSE(OpenPort(Port, 9600));
    component.Close();

    // Free again: each takes it.
    EXPECT_TRUE(OpenPort(Port, 9600));
    ClosePort();
}

TEST_F(SerialLineLock, AnotherProgramIsRefusedWhoeverRunsIt)
{
    std::vector<std::optional<uid_t>> users{std::nullopt}; // as this test runs
    if (::geteuid() == 0) {
        // Root passes the terminal's exclusive mode; an unprivileged user
        // does not. The line must be open to that user, so that only the
        // lock can refuse it.
        ASSERT_EQ(::chmod(Peer.SlavePath().c_str(), 0666), 0);
        users.push_back(Unprivileged);
    }
    for (const std::optional<uid_t>& user : users) {
        for (const char* holder : {"none", "vvcomm", "wirelane"}) {
            for (const char* opener : {"vvcomm", "wirelane"}) {
                SCOPED_TRACE(std::string("held by ") + holder + ", opened by " + opener + " as " +
                             (user ? std::to_string(*user) : "uid " + std::to_string(::geteuid())));
                TVVComm comm;
                comm.SetCommPort(Port);
                comm.SetDataBitsIndex(4);
                if (std::string(holder) == "vvcomm") {
                    ASSERT_TRUE(comm.Open());
                } else if (std::string(holder) == "wirelane") {
                    ASSERT_TRUE(OpenPort(Port, 9600));
                }
                const int expected = std::string(holder) == "none" ? 0 : 1;
                EXPECT_EQ(OpenInAnotherProcess(opener, Device(), user), expected);
                comm.Close();
                ClosePort();
            }
        }
    }
}

} // namespace
