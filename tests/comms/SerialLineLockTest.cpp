// One lock for every opener of a serial line: the program's port classes and
// Wirelane refuse each other, in one process and across processes, as root
// and as an unprivileged user.
#include "comms/VVComm.h"
#include "comms/VVComm2.h"

#include "foundation/settings/ComPorts.h"
#include "peers/ScriptedPeer.h"
#include "platform/wirelane/Wirelane.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using tarvix::peers::TScriptedPeer;

namespace {

constexpr int Port = 44;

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

// The other program's attempt: 0 opened, 1 refused, 2 the attempt could not
// be made, -1 it did not finish; and the user id it ran as.
struct TAttempt
{
    bool Started = false;
    int Status = -1;
    QString User;
    QString Errors;
};

TAttempt Run(QProcess& process, const QString& program, const QStringList& arguments)
{
    TAttempt attempt;
    process.start(program, arguments);
    attempt.Started = process.waitForStarted(20000);
    if (!attempt.Started || !process.waitForFinished(20000)) {
        attempt.Errors = process.errorString();
        process.kill();
        process.waitForFinished(5000);
        return attempt;
    }
    attempt.User = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    attempt.Errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        attempt.Status = process.exitCode();
    return attempt;
}

// The exit status of a child that cannot become the other user.
constexpr int NoSuchUser = 125;

// A copy of the other program, with the libraries of this build it needs, in
// a temporary folder of an unprivileged user's own, from which that user runs
// it from its start: the build folder may lie where only its owner reaches
// (a home folder of mode 0700). The system's libraries are there for everyone.
class TUnprivilegedOpener
{
public:
    // Empty when the user can run the copy; otherwise why not.
    QString Prepare()
    {
        const passwd* user = ::getpwnam("nobody");
        if (!user)
            return QStringLiteral("this machine has no user nobody");
        FUser = user->pw_uid;
        FGroup = user->pw_gid;
        if (!FFolder.isValid())
            return QStringLiteral("no temporary folder: ") + FFolder.errorString();
        for (const char* file : {PORT_OPENER, WIRELANE_LIBRARY}) {
            const QString source = QString::fromLocal8Bit(file);
            const QString copy = FFolder.filePath(QFileInfo(source).fileName());
            if (!QFile::copy(source, copy))
                return QStringLiteral("cannot copy ") + source;
            if (::chmod(QFile::encodeName(copy).constData(), 0500) != 0 ||
                ::chown(QFile::encodeName(copy).constData(), FUser, FGroup) != 0)
                return QStringLiteral("cannot hand ") + copy + QStringLiteral(" to nobody");
        }
        // The folder itself: that user's alone (QTemporaryDir makes it 0700).
        if (::chown(QFile::encodeName(FFolder.path()).constData(), FUser, FGroup) != 0)
            return QStringLiteral("cannot hand ") + FFolder.path() + QStringLiteral(" to nobody");
        // Without arguments the program only tells who runs it.
        const TAttempt probe = Open({});
        if (probe.Status == NoSuchUser)
            return QStringLiteral("this process cannot become nobody");
        if (probe.Status == 2 && probe.User == QString::number(FUser))
            return {};
        if (!probe.Started)
            return QStringLiteral("nobody cannot start a program in ") + FFolder.path() + QStringLiteral(": ") +
                   probe.Errors;
        ADD_FAILURE() << "the copy in " << FFolder.path().toStdString() << " does not run as nobody: status "
                      << probe.Status << ", user " << probe.User.toStdString() << ", " << probe.Errors.toStdString();
        return QStringLiteral("the copy does not run");
    }

    uid_t User() const { return FUser; }

    TAttempt Open(const QStringList& arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(FFolder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Before the RUNPATH into the build folder.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), FFolder.path());
        environment.insert(QStringLiteral("HOME"), FFolder.path());
        environment.insert(QStringLiteral("TMPDIR"), FFolder.path());
        process.setProcessEnvironment(environment);
        const uid_t user = FUser;
        const gid_t group = FGroup;
        process.setChildProcessModifier([user, group] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(NoSuchUser);
        });
        const QString program = FFolder.filePath(QFileInfo(QStringLiteral(PORT_OPENER)).fileName());
        return Run(process, program, arguments);
    }

private:
    QTemporaryDir FFolder;
    uid_t FUser = 0;
    gid_t FGroup = 0;
};

// The exit status of another program's attempt to open the line, run by this
// process's user or, when given, by nobody.
int OpenInAnotherProcess(const char* opener, const QString& device, const TUnprivilegedOpener* unprivileged)
{
    const QStringList arguments{QString::fromLatin1(opener), device};
    const uid_t expected = unprivileged ? unprivileged->User() : ::geteuid();
    TAttempt attempt;
    if (unprivileged) {
        attempt = unprivileged->Open(arguments);
    } else {
        QProcess process;
        attempt = Run(process, QStringLiteral(PORT_OPENER), arguments);
    }
    if (attempt.Status >= 0 && attempt.User != QString::number(expected))
        ADD_FAILURE() << "the other program ran as " << attempt.User.toStdString() << ", not as " << expected;
    if (attempt.Status < 0 || attempt.Status > 1)
        ADD_FAILURE() << "the other program: " << attempt.Errors.toStdString();
    return attempt.Status;
}

// Holders in this process and openers in another, each pair in turn.
void ExpectOthersRefused(const QString& device, const TUnprivilegedOpener* unprivileged)
{
    for (const char* holder : {"none", "vvcomm", "wirelane"}) {
        for (const char* opener : {"vvcomm", "wirelane"}) {
            SCOPED_TRACE(std::string("held by ") + holder + ", opened by " + opener);
            TVVComm comm;
            comm.SetCommPort(Port);
            comm.SetDataBitsIndex(4);
            if (std::string(holder) == "vvcomm") {
                ASSERT_TRUE(comm.Open());
            } else if (std::string(holder) == "wirelane") {
                ASSERT_TRUE(OpenPort(Port, 9600));
            }
            const int expected = std::string(holder) == "none" ? 0 : 1;
            EXPECT_EQ(OpenInAnotherProcess(opener, device, unprivileged), expected);
            comm.Close();
            ClosePort();
        }
    }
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

// As this test runs: root passes the terminal's exclusive mode, so for root
// only the lock refuses; an ordinary user is refused as well.
TEST_F(SerialLineLock, AnotherProgramIsRefusedWhoeverRunsIt)
{
    ExpectOthersRefused(Device(), nullptr);
}

// Root's run also tries the other program as an unprivileged user, from a
// folder of that user's own, wherever the build lies.
TEST_F(SerialLineLock, AnotherProgramRunByAnUnprivilegedUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root starts a program as another user; this run's own user is unprivileged and "
                        "AnotherProgramIsRefusedWhoeverRunsIt tries that one";
    TUnprivilegedOpener unprivileged;
    const QString unavailable = unprivileged.Prepare();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "no unprivileged user for the other program: " << unavailable.toStdString();
    // The line must be open to that user, so that only the lock can refuse it.
    ASSERT_EQ(::chmod(Peer.SlavePath().c_str(), 0666), 0);
    ExpectOthersRefused(Device(), &unprivileged);
}

} // namespace
