// Shared pieces of the N8 transfer tests: a unit standing in for the N8 unit
// model, login parameters that point at the peers, and a bounded run of a
// worker with the window thread's messages going through.
#pragma once

#include "comms/n8/CommsThread.h"
#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/N8TransferUnit.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

#include <functional>

namespace tarvix::test {

// The configuration file a unit keeps at /mnt/fat/config.conf.
inline const QByteArray UnitConfigFile = "<?xml version=\"1.0\"?>\n<N8Config Version=\"1.2\">\n  "
                                         "<identification><DeviceName>Pump Station</DeviceName></identification>\n"
                                         "</N8Config>\n";

// An N8 unit as the transfer sees it: it records every call and answers
// from its fields.
class TFakeN8Unit : public IN8TransferUnit
{
public:
    QString ModelName = QStringLiteral("N8-Radio");
    qint32 DefaultConfigVersion = 257;
    int ResetTime = 90;
    TConnectionHistory* History = nullptr;
    QList<qint32> Supported{256, 257, 258};
    int LoadAnswer = mrOk;
    int UpdateAnswer = mrOk;
    // Set: LoadConfigurationXML raises it.
    QString LoadFailure;
    // The merge: the unit's configuration written into the device's file.
    std::function<QByteArray(const QByteArray& device)> Merge = [](const QByteArray& device) {
        return device + "<!-- merged by the unit -->\n";
    };

    // What the transfer did with the unit.
    QByteArray Loaded;
    int LoadCalls = 0;
    int ConfirmLoadCalls = 0;
    int ConfirmUpdateCalls = 0;
    QByteArray MergedFrom;
    int MergeCalls = 0;
    TN8DeviceInfo LastDevice;
    qint32 LastVersion = -1;

    QString GetModelName() const override { return ModelName; }
    qint32 GetDefaultConfigVersion() const override { return DefaultConfigVersion; }
    int GetResetTime() const override { return ResetTime; }
    TConnectionHistory* GetConnectionHistory() const override { return History; }
    bool CheckFormatVersion(qint32 versionWord, QString& message) const override
    {
        if (Supported.contains(versionWord))
            return true;
        message = QStringLiteral("This configuration/format version (%1.%2) is not supported!")
                      .arg(versionWord >> 8)
                      .arg(versionWord & 255);
        return false;
    }
    int ConfirmConfigurationLoad(QObject*, const TN8DeviceInfo& device) override
    {
        ++ConfirmLoadCalls;
        LastDevice = device;
        return LoadAnswer;
    }
    int ConfirmConfigurationUpdate(QObject*, TConfigVersionRec version, const TN8DeviceInfo& device) override
    {
        ++ConfirmUpdateCalls;
        LastDevice = device;
        LastVersion = version.VersionNumber;
        return UpdateAnswer;
    }
    bool LoadConfigurationXML(QObject*, const QByteArray& xml, TConfigVersionRec version) override
    {
        ++LoadCalls;
        LastVersion = version.VersionNumber;
        if (!LoadFailure.isEmpty())
            throw EUnitXMLConfigReadError(LoadFailure);
        Loaded = xml;
        return true;
    }
    bool UpdateConfigurationXML(QObject*, QByteArray& xml, TConfigVersionRec version) override
    {
        ++MergeCalls;
        LastVersion = version.VersionNumber;
        MergedFrom = xml;
        xml = Merge(xml);
        return true;
    }
};

// Waits short enough for tests, long enough for a loaded machine.
inline TN8Timeouts TestTimeouts()
{
    TN8Timeouts timeouts;
    timeouts.ConnectMs = 5000;
    timeouts.PromptMs = 10000;
    timeouts.CommandMs = 10000;
    timeouts.ResetMs = 10000;
    timeouts.Ftp.ConnectMs = 5000;
    timeouts.Ftp.ResponseMs = 10000;
    timeouts.Ftp.StallMs = 10000;
    return timeouts;
}

inline TLoginParams PeerLoginParams(int telnetPort, int ftpPort, TLoginList* logins)
{
    TLoginParams params;
    params.TelnetHost = QStringLiteral("127.0.0.1");
    params.FtpHost = QStringLiteral("127.0.0.1");
    params.TelnetPort = telnetPort;
    params.FtpPort = ftpPort;
    params.LoginList = logins;
    params.Timeouts = TestTimeouts();
    return params;
}

// Starts the worker and lets the window thread's messages through until it
// has ended (and its end was announced) or the time-out passed.
inline bool RunToEnd(TThreadBase& thread, int timeoutMs = 60000)
{
    thread.Resume();
    const QDeadlineTimer deadline(timeoutMs);
    while (!thread.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread.wait(QDeadlineTimer(5));
    }
    QCoreApplication::processEvents();
    return thread.isFinished();
}

} // namespace tarvix::test
