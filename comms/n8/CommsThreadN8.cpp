/*
 * Runs the complete read and write sessions with an N8 module on the communication thread. Both
 * sessions log in over telnet, identify the device through shell queries, let the unit confirm it,
 * then move the configuration file over FTP and hand it to the unit's callback in the window
 * thread. A write goes on to upload the file and reset the module or restart its configuration
 * server. Steps report through the shared thread state: QueryDevice returns nothing, so its caller
 * learns of a rejection by finding tsFailed there. A session that ends early closes its
 * connections before returning.
 */
#include "comms/n8/CommsThreadN8.h"

#include "foundation/core/Exceptions.h"

#include <mutex>

namespace {

// Ends with an open bracket on purpose: the users of this prefix append a message and the closing
// bracket, so a message "timeout" shows as "Read configuration file - Failed - (timeout)".
const QString ReadFailed = QStringLiteral("Read configuration file - Failed - (");

// Picks one of eight texts from the three flags. Before a write, even full success tells the user
// to try again later, because the read that was asked for has not happened; after a write, the
// same success needs no second attempt.
QString ProductReconfigurationText(bool afterWrite, bool reconfigured, bool reset)
{
    if (!afterWrite) {
        if (reconfigured && reset)
            return QStringLiteral("'Product Reconfiguration' - successfull\r\nReset in progress - Try again later");
        if (reconfigured)
            return QStringLiteral("'Product Reconfiguration' - successfull\r\nReset may have failed.\r\nA reset is "
                                  "necessary for the change over to take effect.");
        if (reset)
            return QStringLiteral("'Product Reconfiguration' - failed\r\nReset in progress - Try again later.");
        return QStringLiteral(
            "'Product Reconfiguration' - failed\r\nReset may have failed\r\nConsider using the System "
            "Tools webpage if the problem persists.");
    }
    if (reconfigured && reset)
        return QStringLiteral("'Product Reconfiguration' - successfull\r\nReset in progress");
    if (reconfigured)
        return QStringLiteral("'Product Reconfiguration' - successfull\r\nReset may have failed.\r\nA reset is "
                              "necessary for the change over to take effect.");
    if (reset)
        return QStringLiteral("'Product Reconfiguration' - may have failed\r\nReset in progress - Try again later.");
    return QStringLiteral("'Product Reconfiguration' - may have failed\r\nReset may have failed\r\nConsider using the "
                          "System Tools webpage to do a 'Product Reconfiguration' if the problem persists.");
}

} // namespace

std::unique_ptr<TCommsThreadN8> TCommsThreadN8::CreateRead(QObject* owner, IN8TransferUnit* unit,
                                                           IN8TransferUnit* confirmUnit, QByteArray* stream,
                                                           const QString& remoteFile, const TLoginParams& params)
{
    return std::unique_ptr<TCommsThreadN8>(
        new TCommsThreadN8(ModeRead, owner, unit, confirmUnit, stream, remoteFile, params));
}

// A write has no separate confirming unit, so nullptr is passed in that place.
std::unique_ptr<TCommsThreadN8> TCommsThreadN8::CreateWrite(QObject* owner, IN8TransferUnit* unit, QByteArray* stream,
                                                            const QString& remoteFile, const TLoginParams& params)
{
    return std::unique_ptr<TCommsThreadN8>(
        new TCommsThreadN8(ModeWrite, owner, unit, nullptr, stream, remoteFile, params));
}

TCommsThreadN8::~TCommsThreadN8()
{
    // The thread must stop here, while this class's part of the object still exists: its flows are
    // overrides of this class and use FLastReply, which is destroyed once this body ends.
    TerminateAndWait();
}

// ---- Shell queries -------------------------------------------------------------------------------

bool TCommsThreadN8::CfgRead(const QString& command, QString TN8DeviceInfo::*field, bool checkNotFound, bool waitForEnd)
{
    QString reply;
    // The carriage return that submits the line is added here, so callers pass the bare command.
    const bool answered = SendCommandAndWait(command + QLatin1Char('\r'), reply, waitForEnd);
    if (field)
        SetDeviceText(field, reply);
    FLastReply = reply;
    if (!answered)
        return false;
    // The answer is tested for "command not found" only on request; callers that pass false must
    // judge the stored text themselves.
    return !(checkNotFound && ReplyIsCommandNotFound(command, reply));
}

bool TCommsThreadN8::FactorySetProduct()
{
    QString reply;
    // A reply alone is not success: it must begin with "OK:". Without an answer, the && skips the
    // text test.
    return SendCommandAndWait(QStringLiteral("/bin/factory_set_product N8\r"), reply, false) &&
           reply.startsWith(QLatin1String("OK:"));
}

// Works from the general to the specific: configuration server, model, type, product, version,
// then name and addresses. Each early return either leaves tsFailed in the thread state or follows
// a cancel or lost line, which the callers check for themselves.
void TCommsThreadN8::QueryDevice()
{
    AddProgress(QStringLiteral("Configuration Server Reset"), 1);
    if (!StartConfigServer()) {
        // Only a live, uncancelled session that cannot start the server points to a foreign
        // device; a cancel or a dropped line must not be reported as one.
        if (!Terminated() && TelnetConnected())
            NextState(tsFailed, QStringLiteral("Unknown Device Attached"));
        return;
    }
    if (Terminated())
        return;

    AddProgress(QStringLiteral("Model"), 1);
    if (!CfgRead(QStringLiteral("cfg read N8Config.webpage.MODEL_NAME"), &TN8DeviceInfo::ModelName, true, false)) {
        if (!Terminated())
            NextState(tsFailed, QStringLiteral("Unknown Device Attached"));
        return;
    }
    if (Terminated())
        return;

    AddProgress(QStringLiteral("Device Type"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.Configuration.Type"), &TN8DeviceInfo::ConfigurationType, false, false);
    if (Terminated())
        return;
    // The result of the read above is ignored because this comparison covers it: any text other
    // than "N8" ends the query.
    if (DeviceText(&TN8DeviceInfo::ConfigurationType) != QLatin1String("N8")) {
        NextState(tsFailed, QStringLiteral("Unknown Device Attached"));
        return;
    }

    AddProgress(QStringLiteral("Device Type"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.identification.ProductName"), &TN8DeviceInfo::ProductName, false, false);
    if (Terminated())
        return;
    const QString product = DeviceText(&TN8DeviceInfo::ProductName);
    if (product == QLatin1String("N8M")) {
        // No device field is given, so the listing is found only in FLastReply. It shows whether
        // the module has the tool that FactorySetProduct runs.
        CfgRead(QStringLiteral("ls -l /bin/factory_set_product"), nullptr, false, true);
        if (Terminated())
            return;
        if (!FLastReply.toLower().contains(QLatin1String("no such file or directory"))) {
            const QString text = QStringLiteral("Connected Device - Not compatible.");
            // The failed state is set before the dialog, so it is what shows while the question is
            // open. Agreeing puts the state back to tsRunning; otherwise LoginAndQuery would end
            // the flow on the leftover tsFailed.
            NextState(tsFailed, text);
            const int answer = MessageDlgSync(
                QStringLiteral("This module is not compatible with configurations in this system!\r\n\r\n  Would you "
                               "like to do a 'Product Reconfiguration'?\r\n\r\n  The modules existing "
                               "setup/configuration will be lost !!!!\r\n\r\n  A module RESET will be enforced!"),
                TMsgDlgType::mtWarning, mbOKCancel);
            if (answer != mrOk) {
                NextState(tsFailed, QStringLiteral("Task aborted"));
                return;
            }
            NextState(tsRunning, text);
            // Only the consent is recorded here. The query continues, and the flows call
            // ReconfigureProduct later, at a different point for reading and for writing.
            FProductChangeAgreed = true;
        } else {
            NextState(tsFailed, QStringLiteral("Connected Device - Not compatable. Please use the System Tools "
                                               "webpage to do a 'Product Reconfiguration'"));
            MessageDlgSync(QStringLiteral("This module is not compatible with configurations in this system!\r\n\r\n  "
                                          "Please use the System Tools webpage to do a 'Product Reconfiguration'"),
                           TMsgDlgType::mtInformation, mbOK);
            return;
        }
    } else if (product == QLatin1String("N8T")) {
        MessageDlgSync(QStringLiteral("This module is not compatible with configurations in this system!"),
                       TMsgDlgType::mtError, mbOK);
        NextState(tsFailed, QStringLiteral("Incompatible Device"));
        return;
    } else if (product != QLatin1String("N8")) {
        const QString text = QStringLiteral("Device compatibility ...");
        NextState(tsFailed, text);
        const int answer = MessageDlgSync(
            QStringLiteral("This module may not be compatible with configurations in this system!\r\n\r\nContinue ?"),
            TMsgDlgType::mtWarning, mbOKCancel);
        // Refusing needs no further state change: tsFailed was set before the question and
        // LoginAndQuery stops on it.
        if (answer != mrOk)
            return;
        SetState(tsRunning, text, -1);
    }
    if (Terminated())
        return;

    AddProgress(QStringLiteral("Conf Version"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.Configuration.Version_major"), &TN8DeviceInfo::VersionMajor, false,
            false);
    if (Terminated())
        return;
    AddProgress(QStringLiteral("Conf Version"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.Configuration.Version_minor"), &TN8DeviceInfo::VersionMinor, false,
            false);
    if (Terminated())
        return;
    qint32 version = 0;
    // Both version reads ignored their results, so missing or unusable text has to be caught here,
    // before a version is stored.
    if (!VersionTextsToWord(DeviceText(&TN8DeviceInfo::VersionMajor), DeviceText(&TN8DeviceInfo::VersionMinor), 256,
                            version)) {
        NextState(tsFailed, QStringLiteral("Module configuration version number error"));
        return;
    }
    SetConfigVersion(version);

    AddProgress(QStringLiteral("Device name"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.identification.DeviceName"), &TN8DeviceInfo::DeviceName, false, true);
    if (Terminated())
        return;
    AddProgress(QStringLiteral("System Address"), 1);
    CfgRead(QStringLiteral("cfg read N8Config.KAVROProtocol.SystemAddress"), &TN8DeviceInfo::SystemAddress, false,
            false);
    if (Terminated())
        return;
    AddProgress(QStringLiteral("Unit Address"), 1);
    // No cancel test follows this last read, since LoginAndQuery checks as soon as the query
    // returns.
    CfgRead(QStringLiteral("cfg read N8Config.KAVROProtocol.UnitAddress"), &TN8DeviceInfo::UnitAddress, false, false);
    AddProgress(QString(), 1);
}

// ---- Flows -------------------------------------------------------------------------------------------

void TCommsThreadN8::EndFlow()
{
    TelnetClose();
}

// For exits once the FTP phase may have begun. Like EndFlow it sets no state, so the caller must
// set the final one first.
void TCommsThreadN8::EndFlowWithFtp()
{
    FtpClose();
    EndFlow();
}

// FTP is closed before tsFinished is set and telnet after it.
void TCommsThreadN8::Finish()
{
    FtpClose();
    SetState(tsFinished, QStringLiteral("Finished"), -1);
    EndFlow();
}

// Builds the status as prefix, message and closing bracket, so the prefix must contain the opening
// one. The state is set before the dialog is shown, and a silent exception still leaves tsFailed
// behind.
void TCommsThreadN8::ReportException(const std::exception& error, const QString& prefix, bool next)
{
    const QString message = ExceptionText(error);
    const QString text = prefix + message + QLatin1Char(')');
    if (next)
        NextState(tsFailed, text);
    else
        SetState(tsFailed, text, -1);
    if (!IsSilent(error))
        MessageDlgSync(message, TMsgDlgType::mtError, mbOK);
}

bool TCommsThreadN8::LoginAndQuery()
{
    // Both flags describe this session only and must be cleared before the query, which may set
    // the first one again.
    FProductChangeAgreed = false;
    FProductChangeDone = false;
    SetState(tsRunning, QStringLiteral("Login"), -1);
    TelnetLogin();
    // Cancel is tested before the login state, so that a login broken off by the user is not
    // reported as "Login Failure".
    if (CheckTerminated()) {
        EndFlow();
        return false;
    }
    if (GetTelnetState() != tnLoggedIn) {
        NextState(tsFailed, QStringLiteral("Login Failure"));
        EndFlow();
        return false;
    }
    SetState(tsRunning, QStringLiteral("Querying device"), -1);
    QueryDevice();
    if (CheckTerminated() || GetState() == tsFailed) {
        EndFlow();
        return false;
    }
    return true;
}

// Switches the product and then resets the module, and ends the flow on every path. The reset is
// attempted even if the switch was not confirmed.
void TCommsThreadN8::ReconfigureProduct(bool afterWrite)
{
    SetState(tsRunning, QStringLiteral("Module 'Product Reconfiguration'"), -1);
    FProductChangeDone = FactorySetProduct();
    if (CheckTerminated() || CheckConnection()) {
        EndFlowWithFtp();
        return;
    }
    SetState(tsRunning, QStringLiteral("Module reset"), -1);
    const bool reset = ResetModule();
    SetResetDone(reset);
    const QString text = ProductReconfigurationText(afterWrite, FProductChangeDone, reset);
    // Only a write whose switch and reset both succeeded counts as finished. A read ends in
    // tsFailed even when both worked, because no configuration was read; the text tells the user
    // to retry.
    if (afterWrite && FProductChangeDone && reset) {
        SetState(tsRunning, text, -1);
        Finish();
        return;
    }
    SetState(tsFailed, text, -1);
    EndFlowWithFtp();
}

// Turns an exception from the window thread into a false result, keeping it from leaving the flow.
// The caller still has to close the connections.
bool TCommsThreadN8::CallUnit(const TThreadEvent& callback, const QString& prefix, bool next)
{
    try {
        CallInWindowThread(callback);
        return true;
    } catch (const std::exception& error) {
        ReportException(error, prefix, next);
        return false;
    }
}

bool TCommsThreadN8::ConfirmDevice(bool ask)
{
    // With `ask` false the callback is skipped, but the cancel and connection checks still run.
    if ((ask && !CallUnit(OnQueryDevice, QStringLiteral("Query device - Failed - ("), true)) || CheckTerminated() ||
        CheckConnection()) {
        EndFlow();
        return false;
    }
    return true;
}

void TCommsThreadN8::ReadUnitConfiguration()
{
    // The order matters: FProductChangeAgreed is set during LoginAndQuery, and || evaluates the
    // left side first. After an agreed change the unit is not asked, as nothing will be read in
    // this session.
    if (!LoginAndQuery() || !ConfirmDevice(!FProductChangeAgreed))
        return;
    if (FProductChangeAgreed) {
        // The module must restart before its configuration can be read.
        ReconfigureProduct(false);
        return;
    }

    SetState(tsRunning, QStringLiteral("Read configuration file"), -1);
    FtpGet(true, true);
    if (CheckTerminated()) {
        EndFlowWithFtp();
        return;
    }
    if (GetFtpState() != fsDone) {
        NextState(tsFailed, ReadFailed + GetRequestReply() + QLatin1Char(')'));
        EndFlowWithFtp();
        return;
    }

    SetState(tsRunning, QStringLiteral("Processing configuration file"), -1);
    SetConfigProcessed(true);
    if (!CallUnit(OnProcessConfiguration, ReadFailed, true)) {
        EndFlowWithFtp();
        return;
    }
    Finish();
}

void TCommsThreadN8::WriteUnitConfiguration()
{
    // The unit is asked even after an agreed product change, because here the file is still merged
    // and uploaded before the module is switched.
    if (!LoginAndQuery() || !ConfirmDevice(true))
        return;
    bool resetAnswer = true;

    SetState(tsRunning, QStringLiteral("Read configuration file"), -1);
    FtpGet(true, false);
    if (CheckTerminated()) {
        EndFlowWithFtp();
        return;
    }
    const int ftpState = GetFtpState();
    if (ftpState != fsDone) {
        NextState(tsFailed, ReadFailed + GetRequestReply() + QLatin1Char(')'));
        // The file was not there or could not be read: the configuration may
        // be built from an empty document instead.
        if ((ftpState != fsFileSize && ftpState != fsReadingFile) ||
            MessageDlgSync(QStringLiteral("Error reading the modules configuration file!\r\n\r\nIgnore and continue?"),
                           TMsgDlgType::mtError, mbYes | mbCancel) != mrYes) {
            EndFlowWithFtp();
            return;
        }
        // Drops whatever a broken transfer left behind, so that the callback below does not merge
        // into a partial file.
        if (FStream)
            FStream->clear();
    }

    SetState(tsRunning, QStringLiteral("Updating configuration file"), -1);
    if (!CallUnit(OnProcessConfiguration, QStringLiteral("Configuration update failed - ("), false) ||
        CheckTerminated()) {
        EndFlowWithFtp();
        return;
    }

    SetState(tsRunning, QStringLiteral("Uploading configuration file"), -1);
    // An upload can fail in two ways, by an exception or by ending in a state other than fsDone,
    // and both are handled.
    try {
        FtpPut(false, true);
    } catch (const std::exception& error) {
        ReportException(error, QStringLiteral("Upload Failed - ("), false);
        EndFlowWithFtp();
        return;
    }
    if (CheckTerminated()) {
        EndFlowWithFtp();
        return;
    }
    if (GetFtpState() != fsDone) {
        NextState(tsFailed, QStringLiteral("Upload Failed - (") + GetRequestReply() + QLatin1Char(')'));
        EndFlowWithFtp();
        return;
    }

    SetState(tsRunning, QStringLiteral("Upload Complete"), -1);
    // After an agreed product change the question is left out, since ReconfigureProduct resets the
    // module anyway.
    if (!FProductChangeAgreed) {
        try {
            CallInWindowThreadWithResult(resetAnswer, OnConfirmReset);
        } catch (const std::exception& error) {
            NextState(tsFailed, QStringLiteral("Upload Complete - Error - (") + GetRequestReply() + QLatin1Char(')'));
            // The file is already on the module at this point, so the user may choose to carry on
            // despite the error.
            if (!IsSilent(error) && MessageDlgSync(QStringLiteral("Unexpected Error\r\n\r\n'") + ExceptionText(error) +
                                                       QStringLiteral("'\r\n\r\nContinue?"),
                                                   TMsgDlgType::mtError, mbYesNo) != mrYes) {
                EndFlowWithFtp();
                return;
            }
        }
    }

    // The switch comes after the upload.
    if (FProductChangeAgreed) {
        ReconfigureProduct(true);
        return;
    }
    if (resetAnswer) {
        SetState(tsRunning, QStringLiteral("Module Reset"), -1);
        const bool reset = ResetModule();
        SetResetDone(reset);
        if (CheckTerminated()) {
            EndFlowWithFtp();
            return;
        }
        if (!reset) {
            // The upload itself succeeded; only the reset that applies it did not.
            SetState(tsFailed,
                     QStringLiteral("Module Reset - Failed\r\nThe configuration file was uploaded: the Device must "
                                    "be reset for the changes to take effect."),
                     -1);
            MessageDlgSync(QStringLiteral("Module Reset - Failed"), TMsgDlgType::mtError, mbOK);
            EndFlowWithFtp();
            return;
        }
        Finish();
        return;
    }
    // Reached when the user declined the reset: restarting the configuration server takes its
    // place, and the write finishes only if that succeeds.
    AddProgress(QStringLiteral("Configuration Server Reset"), 1);
    if (StartConfigServer()) {
        Finish();
        return;
    }
    NextState(tsFailed, QStringLiteral("Configuration Server Reset Failed"));
    EndFlowWithFtp();
}
