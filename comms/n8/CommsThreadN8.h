// The N8 read and write flows: the device query, which identifies the
// connected module and decides whether it fits, then the configuration file
// read from the unit (and handed to the unit model), or merged with the
// project's configuration, written back and followed by a reset or a restart
// of the unit's configuration server.
//
// Every step shows as a thread state with a status text; the flow ends in 6
// "Finished", 4 "User abort" when the user cancelled, or 5 with the failure
// text. The telnet connection is closed at every end, the FTP connection at
// every end after it was opened.
#pragma once

#include "comms/n8/CommsThread.h"

class TCommsThreadN8 : public TCommsThread
{
public:
    // A read of the unit's configuration into `unit`; `confirmUnit` (may be
    // nullptr) confirms the load. The stream receives the file.
    static std::unique_ptr<TCommsThreadN8> CreateRead(QObject* owner, IN8TransferUnit* unit,
                                                      IN8TransferUnit* confirmUnit, QByteArray* stream,
                                                      const QString& remoteFile, const TLoginParams& params);
    // A write of `unit`'s configuration; the stream carries the file.
    static std::unique_ptr<TCommsThreadN8> CreateWrite(QObject* owner, IN8TransferUnit* unit, QByteArray* stream,
                                                       const QString& remoteFile, const TLoginParams& params);
    ~TCommsThreadN8() override;

    bool GetProductChangeAgreed() const { return FProductChangeAgreed; }
    bool GetProductChangeDone() const { return FProductChangeDone; }

protected:
    using TCommsThread::TCommsThread;

    void ReadUnitConfiguration() override;
    void WriteUnitConfiguration() override;

    // "cfg read ..." and the like: the reply goes into the device field (none:
    // only the last reply); with `checkNotFound`, false when the shell did not
    // know the command. False too when no reply came.
    bool CfgRead(const QString& command, QString TN8DeviceInfo::*field, bool checkNotFound, bool waitForEnd);
    bool FactorySetProduct();
    // Leaves thread state 5 when the module does not fit or the user stops.
    void QueryDevice();

private:
    // Login and device query (the first steps of both flows); false when the
    // flow ends there.
    bool LoginAndQuery();
    // Reconfigures the product and resets the module (after the user agreed).
    void ReconfigureProduct(bool afterWrite);
    // Closes the telnet connection.
    void EndFlow();
    // Closes the FTP connection, then ends.
    void EndFlowWithFtp();
    // Thread state 6 "Finished".
    void Finish();
    // Runs a callback of the unit in the window thread; its exception is
    // reported (ReportException) and gives false.
    bool CallUnit(const TThreadEvent& callback, const QString& prefix, bool next);
    // The unit's confirmation of the device (when asked), then the checks for
    // Cancel and a lost line; false (the flow ended) when one stops it.
    bool ConfirmDevice(bool ask);
    // Reports a callback's exception: status text with its message, and,
    // unless it is a cancellation, the error dialog.
    void ReportException(const std::exception& error, const QString& prefix, bool next);

    QString FLastReply;
};
