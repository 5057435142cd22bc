// The Communications Log window: captures the radio traffic a unit reports,
// lists one line per radio message, decodes the selected one, writes the
// lines to a text file and reads such a file back, filters the list, and
// serves as a serial terminal.
//
// The work is the engine's (TCommsLog); the window holds the controls,
// asks the user and shows the engine's state. The main window opens it with
// a unit bound (SetUnit) and closes it with EndAndClose.
#pragma once

#include "comms/log/CommsLog.h"
#include "foundation/services/Seam.h"
#include "views/FormBase.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TDebugSocket;
class TFramedLink;
class TUnit;

// The project's COM port, to which the Communications Log sets its port box
// each time it is shown; the program installs it (without it the box keeps
// what it held).
using TCommsLogProjectPort = std::function<int()>;
TSeam<TCommsLogProjectPort>& CommsLogProjectPortSeam();

class TTheComms_Form : public TForm_Base, public ICommsLogWindow
{
    Q_OBJECT
public:
    // The engine uses the program's debug socket and framed link unless
    // others are given.
    explicit TTheComms_Form(QWidget* owner = nullptr, TDebugSocket* socket = nullptr, TFramedLink* link = nullptr,
                            int listCapacity = TCommsLogList::DefaultCapacity);
    ~TTheComms_Form() override;

    TCommsLog& Engine() { return *FEngine; }

    // Binds a project unit (nullptr for none).
    void SetUnit(TUnit* unit);
    // The ID of the project unit bound; empty when none.
    QString BoundUnitID() const;
    // Binds a unit through its adapter (nullptr for none).
    void SetCommsUnit(std::unique_ptr<ICommsLogUnit> unit);
    // The unit reports traffic in the gateway form.
    void SetGatewayMode(bool gateway) { FGateway = gateway; }
    // The "Connection:" choice: -1 none, 0 Serial, 1 Network.
    void SetConnection(int index);
    int GetConnection() const;
    void SetConnectionVisible(bool visible);
    // Stops what runs and closes the window once it stopped.
    void EndAndClose();

    // Debug I/O: opens the register image form for the main window's
    // selected unit.
    std::function<void()> OnDebugIO;
    // The filter dialog: false when cancelled, else the destination I/O
    // text in `text`. Without one, the prompt asks for the text.
    std::function<bool(QString& text)> FilterDialog;

    // The controls, for the main window's tool buttons and for tests.
    QPushButton* StartButton() const { return FStart; }
    QPushButton* StopButton() const { return FStop; }
    QPushButton* TerminalButton() const { return FTerminal; }
    QPushButton* CloseButton() const { return FClose; }
    QComboBox* PortBox() const { return FPort; }
    QListView* CaptureList() const { return FList; }
    QPlainTextEdit* TerminalMemo() const { return FMemo; }
    QString StatusText(int panel) const;
    QString DecodeText() const; // every field of the decode panel, for tests

    // Commands.
    void StartCommsClick();
    void StopClick();
    void TerminalClick();
    void DebugIOClick();
    void ClearDisplayClick();
    void OpenLogFileClick();
    void LogToFileClick();
    void FilterClick();
    void CloseClick();
    void ShowSelectedDecode();

    // ICommsLogWindow
    void LineAdded(int row) override;
    void TerminalLineShown(int index, const QString& text, int caret) override;
    void TerminalCleared() override;
    void LogFileStatus(const QString& text) override;
    void CloseWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    int SelectedPort() const;
    bool PortChosen();
    int ChooseCaptureKind();
    void RefillPorts();
    void ShowDecode(const TMessageDecodeView& view);
    void ClearDecode();
    void SetCapturing(bool capturing);
    void SetTerminalRunning(bool running);
    bool StartAllowed() const;

    std::unique_ptr<TCommsLog> FEngine;
    std::unique_ptr<ICommsLogUnit> FUnit;
    // Counts the units bound, so that a late unbinding spares a later unit.
    int FBinding = 0;
    bool FGateway = false;
    QString FLastFileName;

    QWidget* FConnectionGroup = nullptr;
    QButtonGroup* FConnection = nullptr;
    QComboBox* FPort = nullptr;
    QLabel* FPortLabel = nullptr;
    QStackedWidget* FPages = nullptr;
    QListView* FList = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QPushButton* FStart = nullptr;
    QPushButton* FStop = nullptr;
    QPushButton* FTerminal = nullptr;
    QPushButton* FDebugIO = nullptr;
    QPushButton* FClear = nullptr;
    QPushButton* FOpenLog = nullptr;
    QPushButton* FLogToFile = nullptr;
    QPushButton* FFilter = nullptr;
    QPushButton* FClose = nullptr;
    QToolButton* FMonitorTool = nullptr;
    QToolButton* FTerminalTool = nullptr;
    QCheckBox* FTimeStamps = nullptr;
    QCheckBox* FWrap = nullptr;
    QButtonGroup* FDataType = nullptr;
    QLabel* FStatus[2] = {nullptr, nullptr};
    // The decode panel.
    QLabel* FSysAddress = nullptr;
    QLabel* FLocal = nullptr;
    QLabel* FRemote = nullptr;
    QLabel* FArrow = nullptr;
    QLabel* FRepeaters[5] = {};
    QLabel* FCrc = nullptr;
    QLabel* FRssi = nullptr;
    QLabel* FCommandType = nullptr;
    QPlainTextEdit* FDetail = nullptr;
    QLabel* FLocalPicture = nullptr;
    QLabel* FRemotePicture = nullptr;
};
