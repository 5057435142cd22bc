// The load and program windows of an N8 unit. The load window reads a
// configuration from the unit or from a configuration file into the project's
// unit; the program window writes the unit's configuration into the unit or
// into a file. The network kinds run the N8 worker thread and follow it
// through its events, which all arrive in the window thread; the file kinds
// run in the window.
#pragma once

#include "comms/n8/CommsThread.h"
#include "comms/n8/LoginList.h"
#include "project/units/UnitInterfaces.h"
#include "views/FormView.h"

#include <QByteArray>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class IN8TransferUnit;
class TCommsThreadN8;
class TFrame_ViewUnitConnection;
class TUnit;
class TUnitBase;

// The base of dialogs bound to one unit.
class TForm_ViewUnitBase : public TForm_View
{
    Q_OBJECT
public:
    using TForm_View::TForm_View;

    // Resolves UnitBase and Unit from the bound object.
    virtual void BindUnit();

    TUnitBase* UnitBase = nullptr;
    TUnit* Unit = nullptr;
};

class TForm_ViewUnitLoad : public TForm_View, public IUnitLoadForm
{
    Q_OBJECT
public:
    enum TDirection
    {
        tdLoad = 0,
        tdProgram = 1,
    };

    TForm_ViewUnitLoad(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitLoad(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    // Ends a running worker first (its window-thread calls are served
    // meanwhile).
    ~TForm_ViewUnitLoad() override;

    // IUnitLoadForm.
    void SetConnectedUnit(TUnitBase* unit) override;
    void LoadView() override;
    int ShowModal() override { return TForm_View::ShowModal(); }

    TUnit* Unit = nullptr;
    TUnit* SourceUnit = nullptr;
    int Direction = tdLoad;
    bool IsProgram() const { return Direction == tdProgram; }
    TLoginList LoginList;
    TLoginParams LoginParams;

    void ShowLastConnection();
    void SaveConnectionHistory();
    void FrameChanged();
    void SetInputEnabled(bool enabled);

    virtual bool TransferViaEthernet();
    virtual bool TransferViaUSB();
    virtual bool TransferViaUSBBoot();
    virtual bool TransferViaFile();
    virtual bool TransferViaRadio();
    bool StartCommsThread(quint32 address);
    bool TransferFile(const QString& path);

    void BitBtn_OKClick();
    void BitBtn_CancelClick();

    // The worker (nil before the first network transfer).
    TCommsThreadN8* Worker() const { return FWorker.get(); }
    // The kind whose transfer the worker runs.
    int WorkerKind() const { return FWorkerKind; }

    TFrame_ViewUnitConnection* FrameConnection = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* stProgress = nullptr;

signals:
    // The status line shows a new text.
    void StatusLineChanged(const QString& text);

protected:
    virtual void RecordProgrammedAddresses() {}
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Build();
    void SetStatusLine(const QString& text);
    void WorkerStatusChanged();
    void TelnetStateChanged();
    void FTPProgress(qint64 count);
    void WorkerTerminated();

    // A write that failed in the command the window runs in: the window
    // closes and the command puts the project back and says so once.
    bool LeaveFailureToCommand();

    // The unit as the worker reaches it (see StartCommsThread).
    std::unique_ptr<IN8TransferUnit> FWorkerUnit;
    std::unique_ptr<TCommsThreadN8> FWorker;
    int FWorkerKind = -1;
    bool FWorkerEnded = false;
    bool FWorkerCursor = false;
    // The configuration was saved to the file: said once the rest is stored.
    bool FSavedToFile = false;
    QByteArray FStream;
};

class TForm_ViewUnitProgram : public TForm_ViewUnitLoad
{
    Q_OBJECT
public:
    using TForm_ViewUnitLoad::TForm_ViewUnitLoad;

    void LoadView() override;
    bool TransferViaEthernet() override;
    bool TransferViaUSB() override;
    bool TransferViaUSBBoot() override;
    bool TransferViaFile() override;
    bool TransferViaRadio() override;
    void RecordProgrammedAddresses() override;
};

class TServiceScope;

// The load, program and connect windows as N8 view classes and by name.
void RegisterUnitConnectionForms(TServiceScope& services);
