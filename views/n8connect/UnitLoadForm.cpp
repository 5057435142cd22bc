/*
 * Moves a unit's configuration between the project and a device or a file, in one window for
 * loading and one for programming. OK picks a transfer by connection kind. Ethernet, USB and radio
 * start a worker thread and return at once, and WorkerTerminated completes the work; USB boot and
 * file run to their end in TransferFile, and BitBtn_OKClick completes them. The worker uses the
 * login list, the stream and the wrapped unit, which the window owns, so the destructor waits for
 * it. When a project write fails, TProjectChangeScope notes it, and the window closes with
 * mrCancel and leaves the message to the command.
 */
#include "views/n8connect/UnitLoadForm.h"

#include "comms/n8/CommsThreadN8.h"
#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/USBNetworkAdapter.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/text/Utilities.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "n8model/units/XMLConfig.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace {

// The path on the unit, the same for reading and for writing.
const QString RemoteConfigFile = QStringLiteral("/mnt/fat/config.conf");

// The unit as a transfer's worker reaches it: a project write that failed
// while the unit took or gave its configuration belongs to the command the
// window runs in, which puts the project back and says so once; the worker
// ends without a message of its own.
class TCommandTransferUnit final : public IN8TransferUnit
{
public:
    // Holds a reference only, so the wrapped unit has to outlive this object.
    explicit TCommandTransferUnit(IN8TransferUnit& unit) : FUnit(unit) {}

    // The getters, the version check and the questions pass straight through; only the two calls
    // that store a configuration go through LeftToCommand.
    QString GetModelName() const override { return FUnit.GetModelName(); }
    qint32 GetDefaultConfigVersion() const override { return FUnit.GetDefaultConfigVersion(); }
    int GetResetTime() const override { return FUnit.GetResetTime(); }
    TConnectionHistory* GetConnectionHistory() const override { return FUnit.GetConnectionHistory(); }
    bool CheckFormatVersion(qint32 versionWord, QString& message) const override
    {
        return FUnit.CheckFormatVersion(versionWord, message);
    }
    int ConfirmConfigurationLoad(QObject* owner, const TN8DeviceInfo& device) override
    {
        return FUnit.ConfirmConfigurationLoad(owner, device);
    }
    int ConfirmConfigurationUpdate(QObject* owner, TConfigVersionRec version, const TN8DeviceInfo& device) override
    {
        return FUnit.ConfirmConfigurationUpdate(owner, version, device);
    }
    bool LoadConfigurationXML(QObject* owner, const QByteArray& xml, TConfigVersionRec version) override
    {
        return LeftToCommand([&] { return FUnit.LoadConfigurationXML(owner, xml, version); });
    }
    bool UpdateConfigurationXML(QObject* owner, QByteArray& xml, TConfigVersionRec version) override
    {
        return LeftToCommand([&] { return FUnit.UpdateConfigurationXML(owner, xml, version); });
    }

private:
    // Runs a storing step and turns a noted project failure into EUserAbort, which ends the worker
    // quietly. Any other exception goes on unchanged.
    static bool LeftToCommand(const std::function<bool()>& step)
    {
        bool done = false;
        try {
            done = step();
        } catch (...) {
            if (TProjectChangeScope::FailureNoted())
                throw EUserAbort();
            throw;
        }
        // Asked again after a normal return, since a failure can be noted without an exception
        // reaching this point.
        if (TProjectChangeScope::FailureNoted())
            throw EUserAbort();
        return done;
    }

    IN8TransferUnit& FUnit;
};

// Runs a step of the window that stores into the project: a write that
// failed in it is left to the command the window runs in (the window then
// closes, see LeaveFailureToCommand); any other failure passes on.
void RunLeavingFailedWrites(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        // The caller gets no sign that the step was cut short, so it has to ask
        // LeaveFailureToCommand afterwards.
        if (!TProjectChangeScope::FailureNoted())
            throw;
    }
}

// Null for a unit that is not of the N8 family; StartCommsThread refuses to start when this
// happens for the window's own unit.
IN8TransferUnit* TransferUnitOf(TUnit* unit)
{
    auto* n8 = TUnitN8Base::AsUnitN8Base(unit);
    return n8 ? n8->GetTransferUnit() : nullptr;
}

const QString LoadFromFileFailed = QStringLiteral("ERROR: Configuration load from file failed");
const QString SaveToFileFailed = QStringLiteral("ERROR: Configuration save to file failed");

// Whether the unit takes a configuration file of this record: an N8 unit
// checks the file's type, product and version (and says why it refuses);
// a mesh unit keeps the unit base's answer.
bool AcceptsConfigurationFile(TUnitN8Base& unit, const TN8DeviceInfoRec& record)
{
    // This check answers with a modal result, and only mrOk accepts the file; the other one gives
    // its answer directly.
    if (TUnitN8* n8 = TUnitN8::AsUnitN8(&unit))
        return n8->CheckConfigurationFile(record) == mrOk;
    return unit.CheckConfigurationFile(ToUnitDeviceInfo(record));
}

} // namespace

// ---- TForm_ViewUnitBase --------------------------------------------------------------------------------

void TForm_ViewUnitBase::BindUnit()
{
    UnitBase = BoundObjectOfClass<TUnitBase>();
    Unit = BoundObjectOfClass<TUnit>();
}

// ---- TForm_ViewUnitLoad --------------------------------------------------------------------------------

TForm_ViewUnitLoad::TForm_ViewUnitLoad(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    Build();
}

TForm_ViewUnitLoad::TForm_ViewUnitLoad(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

TForm_ViewUnitLoad::~TForm_ViewUnitLoad()
{
    if (FWorker) {
        // The worker's events must not reach a window that is going away;
        // its window-thread questions are still answered while it ends.
        FWorker->SetOnStatusChange({});
        FWorker->SetOnProgressChange({});
        FWorker->SetOnTerminate({});
        FWorker->SetOnTelnetStateChange({});
        FWorker->SetOnFtpProgress({});
        // The worker holds pointers to FStream, LoginList and FWorkerUnit, so it has to end before
        // these members are destroyed.
        FWorker->TerminateAndWait();
        FWorker.reset();
    }
    // The override cursor belongs to the whole application and would stay after the window if its
    // worker had not reached WorkerTerminated.
    if (FWorkerCursor)
        QApplication::restoreOverrideCursor();
}

void TForm_ViewUnitLoad::Build()
{
    setObjectName(QStringLiteral("Form_ViewUnitLoad"));
    AssignUniqueName();
    setWindowTitle(QStringLiteral("Load Unit"));
    Unit = BoundObjectOfClass<TUnit>();
    auto* layout = new QVBoxLayout(this);
    FrameConnection = new TFrame_ViewUnitConnection(this, BoundObject);
    FrameConnection->setObjectName(QStringLiteral("FrameConnection"));
    FrameConnection->OnChange = [this](TFrame_ViewUnitConnection*) { FrameChanged(); };
    layout->addWidget(FrameConnection);
    stProgress = new QLabel(this);
    stProgress->setObjectName(QStringLiteral("stProgress"));
    stProgress->setAlignment(Qt::AlignCenter);
    layout->addWidget(stProgress);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    layout->addLayout(buttons);
    // Failures of a transfer end here, because an exception must not pass into Qt's event loop.
    // EUserAbort is caught first, so that a cancelled question is not shown as an error.
    connect(BitBtn_OK, &QPushButton::clicked, this, [this] {
        try {
            BitBtn_OKClick();
        } catch (const EUserAbort&) {
            // The user cancelled a question of the transfer: nothing to say.
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const Exception*>(&e);
            ShowError(error ? error->Message() : QString::fromLocal8Bit(e.what()));
        }
    });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] { BitBtn_CancelClick(); });
    RescaleOnce();
}

// To be called before LoadView, which hands SourceUnit to the frame. A unit that is not a TUnit
// gives null, and the window then works with Unit alone.
void TForm_ViewUnitLoad::SetConnectedUnit(TUnitBase* unit)
{
    SourceUnit = dynamic_cast<TUnit*>(unit);
}

void TForm_ViewUnitLoad::LoadView()
{
    TForm_View::LoadView();
    FrameConnection->Unit = SourceUnit ? SourceUnit : Unit;
    FrameConnection->LoadView();
    FrameConnection->SaveDialogs = IsProgram();
    FrameConnection->SetVersionMode(0);
    ShowLastConnection();
}

void TForm_ViewUnitLoad::ShowLastConnection()
{
    // A load looks at the history of the unit it reads from, if one was given; programming looks
    // at that of its own unit.
    TUnit* unit = !IsProgram() && SourceUnit ? SourceUnit : Unit;
    TConnectionHistory* history = ConnectionHistoryOf(unit);
    FrameConnection->SelectKindByName(history ? history->GetOpProgLast() : QString());
    // Follows the selection, because Kind holds the remembered kind only after it; the click then
    // refreshes the USB choice as the user would.
    if (FrameConnection->Kind == ckUSBExternal)
        FrameConnection->btnUsbRefresh->click();
}

void TForm_ViewUnitLoad::SaveConnectionHistory()
{
    // Comes after the setters in both places that end a transfer, so that one call covers the last
    // kind, paths, addresses and passwords together.
    if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
        history->ApplyChange(false, false, nullptr);
}

void TForm_ViewUnitLoad::FrameChanged()
{
    // OK follows the frame: it can be pressed only while the frame reports its input as ready.
    BitBtn_OK->setEnabled(FrameConnection->IsReady());
}

// Locks the input while a worker runs. Cancel is left alone, so that the worker can still be
// stopped.
void TForm_ViewUnitLoad::SetInputEnabled(bool enabled)
{
    BitBtn_OK->setEnabled(enabled);
    FrameConnection->SetKindControlsEnabled(enabled);
}

bool TForm_ViewUnitLoad::TransferViaEthernet()
{
    return StartCommsThread(TextToIPAddress(FrameConnection->GetAddress()));
}

bool TForm_ViewUnitLoad::TransferViaUSB()
{
    // The address comes from the port settings and not from the user; the rest is the same worker
    // transfer as over Ethernet.
    return StartCommsThread(N8PortsSeam().Get().USBUnit);
}

bool TForm_ViewUnitLoad::TransferViaUSBBoot()
{
    const bool done = TransferFile(FrameConnection->USBPath);
    // The path is remembered only after a transfer that succeeded, so a wrong choice does not
    // replace a good one.
    if (done)
        if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
            history->SetUSBMSDPathLastSuccessful(FrameConnection->USBPath);
    return done;
}

bool TForm_ViewUnitLoad::TransferViaFile()
{
    const QString path = FrameConnection->edEthernetFileName->text();
    const bool done = TransferFile(path);
    if (done)
        if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
            history->SetFileSaveLoadLastSuccessful(path);
    return done;
}

bool TForm_ViewUnitLoad::TransferViaRadio()
{
    return StartCommsThread(TextToIPAddress(FrameConnection->cbRadioIP->currentText()));
}

// Sets up the login and starts the worker. The result is false on each path: the transfer is not
// complete when this returns, and its outcome arrives in WorkerTerminated.
bool TForm_ViewUnitLoad::StartCommsThread(quint32 address)
{
    if (FWorker) {
        // Only one worker exists at a time. One that has finished is dropped here, before the
        // stream, the logins and the wrapper it used are changed.
        if (!FWorker->IsFinished())
            return false;
        FWorker.reset();
    }
    LoginList.Clear();
    if (TConnectionHistory* history = ConnectionHistoryOf(Unit)) {
        const QString name = DefaultN8LoginName();
        // Added in this order: the password that last worked, the one last programmed, then the
        // default. Without a history the list stays empty.
        LoginList.AddLogin(name, history->GetPasswordLastSuccessful());
        LoginList.AddLogin(name, history->GetPasswordLastProgrammed());
        LoginList.AddLogin(name, history->GetPasswordDefault());
    }
    LoginList.ResetCursor();

    // A pointer to the window's own list, which must not go away before the worker has ended.
    LoginParams.LoginList = &LoginList;
    LoginParams.TelnetHost = IPAddressToText(address);
    LoginParams.FtpHost = LoginParams.TelnetHost;
    LoginParams.FtpPort = N8PortsSeam().Get().Ftp;
    LoginParams.TelnetPort = N8PortsSeam().Get().Telnet;
    LoginParams.RemoteFile = RemoteConfigFile;
    // The configuration passes through FStream, so no local file is named.
    LoginParams.LocalFile.clear();
    LoginParams.Timeouts = N8PortsSeam().Get().Timeouts;

    FStream.clear();
    IN8TransferUnit* own = TransferUnitOf(Unit);
    if (!own)
        throw Exception(QStringLiteral("Not an N8 unit"));
    // The window keeps the wrapper alive for the worker, which gets a plain pointer to it.
    FWorkerUnit = std::make_unique<TCommandTransferUnit>(*own);
    IN8TransferUnit* unit = FWorkerUnit.get();
    if (IsProgram())
        FWorker = TCommsThreadN8::CreateWrite(this, unit, &FStream, RemoteConfigFile, LoginParams);
    else
        FWorker =
            TCommsThreadN8::CreateRead(this, unit, TransferUnitOf(SourceUnit), &FStream, RemoteConfigFile, LoginParams);
    // Kept for WorkerTerminated, which runs after BitBtn_OKClick has returned.
    FWorkerKind = FrameConnection->Kind;
    FWorkerEnded = false;
    // The handlers are set before Resume, so that no early event of the worker is missed.
    FWorker->SetOnStatusChange([this](TThreadBase*) { WorkerStatusChanged(); });
    FWorker->SetOnProgressChange([this](TThreadBase*) { WorkerStatusChanged(); });
    FWorker->SetOnTelnetStateChange([this](TThreadBase*) { TelnetStateChanged(); });
    FWorker->SetOnTerminate([this](TThreadBase*) { WorkerTerminated(); });
    FWorker->SetOnFtpProgress([this](TCommsThread*, qint64 count) { FTPProgress(count); });
    FWorker->Resume();
    return false;
}

// Loads the file into the unit or saves the unit to the file, by the window's direction, and is
// finished when it returns. Where it gives false, the user has been told, has declined, or the
// failure is left to the command.
bool TForm_ViewUnitLoad::TransferFile(const QString& path)
{
    // Every unit of the family this window serves (N8, N8M) reads and
    // writes its configuration file.
    TUnitN8Base* unit = TUnitN8Base::AsUnitN8Base(Unit);
    if (!unit) {
        ShowError(IsProgram() ? SaveToFileFailed : LoadFromFileFailed);
        return false;
    }
    TN8DeviceInfoRec record;
    if (!IsProgram()) {
        if (!QFileInfo::exists(path)) {
            ShowError(QStringLiteral("File \"%1\" not Found").arg(path));
            return false;
        }
        // All checks and the question come before the load, so a refused file leaves the unit
        // unchanged. An unreadable file throws here, and the OK button's handler shows the
        // message.
        ReadDeviceInfoFromConfigFile(this, path, record, unit->GetDefaultConfigVersion());
        if (!AcceptsConfigurationFile(*unit, record))
            return false;
        // The question is asked only when a connected unit was given, and of that unit.
        if (auto* source = TUnitN8Base::AsUnitN8Base(SourceUnit))
            if (source->ConfirmConfigurationLoad(record) != mrOk)
                return false;
        if (!unit->LoadConfigurationFileFrom(this, path, false)) {
            ShowError(LoadFromFileFailed);
            return false;
        }
        return true;
    }

    TConfigVersionRec version = unit->GetConfigVersion();
    const int selected = FrameConnection->ComboBox_SelectConfVersion->currentIndex();
    const QList<qint32>& values = unit->GetConfigVersionValues();
    // The index points into the unit's list of versions. With three values, index 2 gives the
    // third, while -1 (no selection) or 3 gives 257.
    version.VersionNumber = selected < 0 || selected >= values.size() ? 257 : values.at(selected);
    if (!QFileInfo::exists(path)) {
        unit->CheckMappingsForVersion(version);
    } else {
        try {
            ReadDeviceInfoFromConfigFile(this, path, record, unit->GetDefaultConfigVersion());
        } catch (const Exception& error) {
            // What the file would replace cannot be read (a folder, say):
            // the save fails, and says why.
            ShowError(SaveToFileFailed + QStringLiteral("\r\n\r\n") + error.Message());
            return false;
        }
        if (!AcceptsConfigurationFile(*unit, record))
            return false;
        // Asked only once the existing file has proved to be one this unit accepts.
        if (MessageDlg(QStringLiteral("Overwrite the configuration in \"%1\"?").arg(path), TMsgDlgType::mtConfirmation,
                       mbYesNo) != mrYes)
            return false;
    }
    bool saved = false;
    QString reason;
    try {
        std::unique_ptr<TUnitConfigDocument> document = unit->CreateConfigDocument(this);
        if (document) {
            document->SetAutoIndent();
            document->Clear();
            document->SetRowsAsText(true);
            TXMLNode root;
            unit->WriteToConfiguration(document.get(), TXMLNode(), true, version, root);
            // A missing document or root leaves `saved` false and `reason` empty, which leads to
            // the plain message without a cause.
            if (root) {
                document->SaveToFile(path);
                unit->SetLastConfigFolder(QFileInfo(path).absolutePath());
                // Set last: if SaveToFile or the storing of the folder throws, the save does not
                // count as done.
                saved = true;
            }
        }
    } catch (const Exception& error) {
        saved = false;
        reason = error.Message();
    }
    // A project write that failed is told by its command, once.
    if (TProjectChangeScope::FailureNoted())
        return false;
    if (saved)
        // Told once what the window stores with it is stored too.
        FSavedToFile = true;
    else if (reason.isEmpty())
        ShowError(SaveToFileFailed);
    else
        // What stopped the save is told with it.
        ShowError(SaveToFileFailed + QStringLiteral("\r\n\r\n") + reason);
    return saved;
}

void TForm_ViewUnitLoad::BitBtn_OKClick()
{
    // Drops the worker of an earlier attempt, so that a non-null FWorker further down means that
    // one was started by this click.
    if (FWorker && FWorker->IsFinished())
        FWorker.reset();
    if (Busy)
        return;
    // Restores the window on each way out, exceptions included. Waiting messages are processed
    // while Busy is still set, so a second OK or a close made during the transfer is refused and
    // not carried out afterwards.
    struct TRestore
    {
        TForm_ViewUnitLoad& Form;
        ~TRestore()
        {
            Form.ProcessMessagesIfBusy();
            Form.Busy = false;
            Form.FrameConnection->setEnabled(true);
        }
    } restore{*this};
    bool succeeded = false;
    FSavedToFile = false;
    const int kind = FrameConnection->Kind;
    RunLeavingFailedWrites([&] {
        THourglass hourglass;
        FrameConnection->setEnabled(false);
        Busy = true;
        switch (kind) {
        case ckEthernet:
            succeeded = TransferViaEthernet();
            break;
        case ckUSBExternal:
            succeeded = TransferViaUSB();
            break;
        case ckUSBBoot:
            succeeded = TransferViaUSBBoot();
            break;
        case ckFile:
            succeeded = TransferViaFile();
            break;
        case ckRadio:
            succeeded = TransferViaRadio();
            break;
        // An unknown kind starts nothing and does not succeed, so the window stays open.
        default:
            break;
        }
    });
    // A failed write was swallowed by RunLeavingFailedWrites, so it has to be asked for before the
    // result is used.
    if (LeaveFailureToCommand())
        return;
    if (FWorker) {
        SetInputEnabled(false);
        // Override cursors stack, so the flag makes sure that one is set and one is taken off for
        // each worker.
        if (!FWorkerCursor) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            FWorkerCursor = true;
        }
    } else if (succeeded) {
        // Storing the history is a project write too, so it gets the same guard and the same
        // question after it.
        RunLeavingFailedWrites([&] {
            if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
                history->SetOpProgLast(ConnectionKindName(kind));
            SaveConnectionHistory();
        });
        if (LeaveFailureToCommand())
            return;
        // The message waits until the history is stored, and the flag is cleared as it is read, so
        // it appears once.
        if (std::exchange(FSavedToFile, false))
            MessageDlg(QStringLiteral("Configuration saved to file"), TMsgDlgType::mtInformation, mbOK);
        done(mrOk);
    }
}

// Closes the window with mrCancel if a project write has failed, and says nothing itself. On true
// the caller has to return without further steps.
bool TForm_ViewUnitLoad::LeaveFailureToCommand()
{
    if (!TProjectChangeScope::FailureNoted())
        return false;
    Busy = false;
    done(mrCancel);
    return true;
}

void TForm_ViewUnitLoad::BitBtn_CancelClick()
{
    // FWorkerEnded covers the time after WorkerTerminated has run when the thread may not yet
    // count as finished.
    if (!FWorker || FWorker->IsFinished() || FWorkerEnded) {
        done(mrCancel);
        return;
    }
    // Only asks the worker to stop. The window stays open, WorkerTerminated enables the input
    // again, and a second Cancel then closes it.
    FWorker->Terminate();
}

void TForm_ViewUnitLoad::reject()
{
    // Escape in a dialog comes here, so it stops a running worker first, just as Cancel does.
    BitBtn_CancelClick();
}

void TForm_ViewUnitLoad::closeEvent(QCloseEvent* event)
{
    // Busy covers the time in which BitBtn_OKClick runs, file transfers included. It is cleared
    // when that returns, so a running worker does not block the close.
    if (Busy) {
        event->ignore();
        return;
    }
    // Closing is allowed while a worker runs: the window's destruction ends it.
    event->accept();
    done(mrCancel);
}

void TForm_ViewUnitLoad::SetStatusLine(const QString& text)
{
    // The worker may report the same state again; StatusLineChanged is sent only when the text
    // differs.
    if (stProgress->text() == text)
        return;
    stProgress->setText(text);
    emit StatusLineChanged(text);
}

void TForm_ViewUnitLoad::WorkerStatusChanged()
{
    if (!FWorker)
        return;
    // A new status starts a new stage, so the bar goes back to zero until FTPProgress fills it
    // again.
    ProgressBar->setValue(0);
    QString text = FWorker->GetStatusText();
    const QString progress = FWorker->GetProgressText();
    if (!progress.isEmpty())
        text += QStringLiteral(" - ") + progress;
    SetStatusLine(text);
}

void TForm_ViewUnitLoad::TelnetStateChanged()
{
    if (!FWorker)
        return;
    // Like WorkerStatusChanged, but the bar is left as it is.
    QString text = FWorker->GetStatusText();
    const QString telnet = FWorker->GetTelnetStateText();
    if (!telnet.isEmpty())
        text += QStringLiteral(" - ") + telnet;
    SetStatusLine(text);
}

void TForm_ViewUnitLoad::FTPProgress(qint64 count)
{
    if (!FWorker)
        return;
    // The bar counts in int. A size of 3,000,000,000 becomes 2,147,483,647, and counts above that
    // stay there.
    auto clamp = [](qint64 value) { return int(qMin<qint64>(value, std::numeric_limits<int>::max())); };
    switch (FWorker->GetFtpState()) {
    case fsReadingFile:
        // The maximum is set before the value, because QProgressBar ignores a value outside its
        // range. A negative size leaves the old maximum, and the count is cut to it: with a
        // maximum of 100, a count of 250 shows as 100.
        if (FWorker->GetFileSize() >= 0)
            ProgressBar->setMaximum(clamp(FWorker->GetFileSize()));
        ProgressBar->setValue(clamp(qMin(count, qint64(ProgressBar->maximum()))));
        break;
    case fsWritingFile:
        if (FWorker->GetUploadSize() >= 0)
            ProgressBar->setMaximum(clamp(FWorker->GetUploadSize()));
        ProgressBar->setValue(clamp(qMin(count, qint64(ProgressBar->maximum()))));
        break;
    case fsDone:
        // Fills the bar whatever the last count was.
        ProgressBar->setValue(ProgressBar->maximum());
        break;
    default:
        ProgressBar->setValue(0);
        break;
    }
}

// Completes or undoes what the worker did, by its final state. The worker object is kept, since
// its results are read down to the last lines; the next OK or the destructor removes it.
void TForm_ViewUnitLoad::WorkerTerminated()
{
    if (!FWorker)
        return;
    FWorkerEnded = true;
    const int state = FWorker->GetState();
    // Called before a message or the close, so that these do not appear under the busy cursor.
    auto restoreCursor = [this] {
        if (FWorkerCursor) {
            QApplication::restoreOverrideCursor();
            FWorkerCursor = false;
        }
    };
    // What the worker stored failed: the window closes, and the command it
    // runs in puts the project back and says so once.
    if (TProjectChangeScope::FailureNoted()) {
        restoreCursor();
        LeaveFailureToCommand();
        return;
    }
    if (state == tsFinished) {
        // The kind that ran, so that the next window opens on it.
        RunLeavingFailedWrites([this] {
            if (TConnectionHistory* history = ConnectionHistoryOf(Unit))
                history->SetOpProgLast(ConnectionKindName(FWorkerKind));
            // Recorded before SaveConnectionHistory, so that the addresses are stored with the
            // last kind.
            if (IsProgram())
                RecordProgrammedAddresses();
            SaveConnectionHistory();
        });
        restoreCursor();
        if (LeaveFailureToCommand())
            return;
        setResult(mrOk);
        if (FrameConnection->rbUSB_External->isChecked())
            MessageDlg(QStringLiteral("Please reset the USB connection by un-pluging it.\r\n\r\nThe USB port may be "
                                      "reconnected after the device has rebooted."),
                       TMsgDlgType::mtInformation, mbOK);
        done(mrOk);
    } else {
        // A load that failed or was cancelled after its configuration had been processed would
        // leave the unit with the content of an incomplete transfer, so the unit goes back to its
        // defaults.
        if ((state == tsCancelled || state == tsFailed) && !IsProgram() && FWorker->GetConfigProcessed() && Unit)
            Unit->ResetConfigToDefaults(true, nullptr);
        // The window stays open after a failure or a cancel, so that the user can try again.
        SetInputEnabled(true);
        restoreCursor();
    }
    // Reached after success and after failure, provided the worker sent a reset. A failed load
    // restarts the timer of the unit it read from, if one was given; otherwise it is that of the
    // window's own unit.
    if (FWorker->GetResetSent()) {
        if (!IsProgram() && SourceUnit && state == tsFailed)
            SourceUnit->RestartExpiryTimer();
        else if (Unit)
            Unit->RestartExpiryTimer();
    }
}

// ---- TForm_ViewUnitProgram -----------------------------------------------------------------------------

void TForm_ViewUnitProgram::LoadView()
{
    // The base runs before Direction is changed, so the version mode, the save dialogs and the
    // last connection are set once more afterwards for programming.
    TForm_ViewUnitLoad::LoadView();
    Direction = tdProgram;
    setWindowTitle(QStringLiteral("Program Unit"));
    FrameConnection->SetVersionMode(1);
    FrameConnection->SaveDialogs = true;
    ShowLastConnection();
}

bool TForm_ViewUnitProgram::TransferViaEthernet()
{
    const bool done = TForm_ViewUnitLoad::TransferViaEthernet();
    if (done)
        RecordProgrammedAddresses();
    return done;
}

bool TForm_ViewUnitProgram::TransferViaUSB()
{
    const bool done = TForm_ViewUnitLoad::TransferViaUSB();
    if (done)
        RecordProgrammedAddresses();
    return done;
}

bool TForm_ViewUnitProgram::TransferViaUSBBoot()
{
    const bool done = TForm_ViewUnitLoad::TransferViaUSBBoot();
    // This transfer is complete on return, so the addresses are recorded now, and BitBtn_OKClick
    // then stores the history.
    if (done)
        RecordProgrammedAddresses();
    return done;
}

bool TForm_ViewUnitProgram::TransferViaFile()
{
    const bool done = TForm_ViewUnitLoad::TransferViaFile();
    if (done)
        RecordProgrammedAddresses();
    return done;
}

bool TForm_ViewUnitProgram::TransferViaRadio()
{
    const bool done = TForm_ViewUnitLoad::TransferViaRadio();
    if (done)
        RecordProgrammedAddresses();
    return done;
}

// Notes the addresses and the password from the unit's configuration in the project, which are the
// ones the device has after programming, not those used to reach it.
void TForm_ViewUnitProgram::RecordProgrammedAddresses()
{
    TConnectionHistory* history = ConnectionHistoryOf(Unit);
    auto* n8 = TUnitN8Base::AsUnitN8Base(Unit);
    if (!history || !n8)
        return;
    // A unit without networks, or without one of the two kinds, keeps the old address in the
    // history; the password is recorded all the same.
    if (TIPAddressInformation* networks = n8->GetNetworks()) {
        if (TNetwork* ethernet = networks->FindByKind(TNetwork::nkEthernet, 0))
            history->SetEthernetIPAddressLastProgrammed(ethernet->GetIPAddress());
        if (TNetwork* radio = networks->FindByKind(TNetwork::nkRadio, 0))
            history->SetRadioIPAddrLastProg(radio->GetIPAddress());
    }
    // StartCommsThread offers this password as the second login of a later transfer.
    history->SetPasswordLastProgrammed(n8->GetPassword());
}

namespace {

// The class of a load or program window: the window is handed out through
// its view form, from which the unit reaches IUnitLoadForm.
template <class TForm> class TUnitLoadFormClassOf : public TFormViewClass
{
public:
    std::unique_ptr<IViewForm> CreateForObject(QObject* owner, TObjectBasic* object) const override
    {
        // An owner that is not a widget gives null, and the window then has no parent.
        return std::unique_ptr<IViewForm>(static_cast<TForm_View*>(new TForm(qobject_cast<QWidget*>(owner), object)));
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject* owner, TObjectBase* item,
                                                 TObjectListBase* list) const override
    {
        // The cast of the item is not checked, so the list must hold objects derived from
        // TObjectBasic.
        return std::unique_ptr<IViewForm>(
            static_cast<TForm_View*>(new TForm(qobject_cast<QWidget*>(owner), list, static_cast<TObjectBasic*>(item))));
    }
};

} // namespace

// Registers the three window classes by name. The load and program classes are also set in
// N8ViewClasses; the connect class is found by its name alone.
void RegisterUnitConnectionForms(TServiceScope& services)
{
    auto& load = services.Make<TUnitLoadFormClassOf<TForm_ViewUnitLoad>>();
    auto& program = services.Make<TUnitLoadFormClassOf<TForm_ViewUnitProgram>>();
    auto& connect = services.Make<TFormViewClassOf<TForm_ViewUnitConnect>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitLoad"), static_cast<const TViewClass*>(&load));
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitProgram"), static_cast<const TViewClass*>(&program));
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitConnect"), static_cast<const TViewClass*>(&connect));
    TN8ViewClasses& classes = N8ViewClasses();
    // The capture copies the present values, so this has to come before the two assignments below.
    // At the end of the scope the earlier pointers return and the ones set here are no longer
    // used.
    services.AtEnd([previous = classes] {
        N8ViewClasses().UnitLoadForm = previous.UnitLoadForm;
        N8ViewClasses().UnitProgramForm = previous.UnitProgramForm;
    });
    classes.UnitLoadForm = &load;
    classes.UnitProgramForm = &program;
}
