// "I/O Register Selection": a gateway's register image (or a fieldbus area)
// as pages of 10 x 10 cells, on which the user chooses a location. Cells show
// location numbers and are painted with the colours of the location's usage,
// so the user sees which registers the radio, block and bus mappings already
// read or write.
//
// In its debug modes it shows the live values of 100 registers of the
// connected gateway module (over the debug socket or the serial link), reads
// them once or continuously, writes one register and switches the module's
// read and write areas off; as the Modbus TCP tester it runs the six common
// Modbus functions on up to 100 items. Reading and executing continuously
// run as timed cycles: a button handler never waits inside itself, so Stop,
// Disconnect and closing act at once.
//
// The dialog holds no image data: everything it shows comes from the image
// it was opened on (IRegisterSelection). One instance serves the program.
#pragma once

#include "comms/framed/FramedLink.h"
#include "foundation/services/ModuleLink.h"
#include "legacy/image240c/RegisterSelection.h"
#include "views/FormBase.h"

#include <QElapsedTimer>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimer;
class IModuleConfiguration;
class TDebugSocket;
class TVVComm;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class TImageLcn_Form : public TForm_Base, public IRegisterSelectionDialog
{
    Q_OBJECT
public:
    explicit TImageLcn_Form(QWidget* owner = nullptr);
    ~TImageLcn_Form() override;

    // Shows the dialog modally on the display from the initial location (-1
    // none) for a selection of `count` locations of the usage kind; mrOk,
    // mrCancel, or 0 when it could not be prepared (the error was shown).
    using TForm_Base::ShowModal;
    int ShowModal(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count);
    // The steps before the dialog goes on screen; false (after the error
    // box) when the display failed.
    bool Prepare(IRegisterSelection& display, int initialLocation, bool debug, int usageKind, int count);

    // IRegisterSelectionDialog: the image pickers' way in.
    bool Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location, int& bit) override;
    // Every way of closing stops the loops and the connection first.
    void done(int result) override;
    // The form's rescale for the screen's resolution, with the grid's cells
    // scaled alike and the grid fitted to them again, so that its hundred
    // registers show whole.
    void RescaleOnce() override;

    // The selected cell's location on the shown page; -1 with none.
    int GetSelectedLocation() const;
    int GetSelectedBit() const { return FSelectedBit; }
    int CurrentPage() const;
    int PageCount() const;
    // Selects the location's cell and its page, then commits the selection.
    void GoToLocation(int location);
    void ShowLocation(int location);
    // The page as the user selects it: the selection is dropped.
    void SelectPageByUser(int page);
    // A click on a cell; a drag or a key that moves the current cell does
    // the same on the cell it moves to.
    void ClickCell(int row, int column);
    // A click on a column of the bit-usage list (fieldbus images): the bit
    // of the selected location.
    void ClickBitColumn(int column);

    QString CellText(int row, int column) const;
    // The bit-usage view: the caption of row r of the location list, and
    // the image of a bit column (counted from 0, left to right) in row r of
    // the bit list (-1 for none).
    QString UsageLocationCaption(int row) const;
    int BitUsageImage(int row, int column) const;
    QString PageCaption(int page) const;
    QString DescriptionText() const;
    QString SelectionCaption() const;
    bool UsageLabelBlack(int bit) const;
    QTableWidget* Grid() const { return FGrid; }
    QPushButton* OKButton() const { return FOK; }

    // The colours of a cell on the shown page (empty: drawn plainly).
    TColourMask CellMask(int row, int column) const;

    // ---- Debug modes ----
    // Set by the caller before showing: the Modbus TCP tester, or the
    // register debug over the serial link (else over the debug socket).
    void SetModbusFlag(bool on) { FModbus = on; }
    void SetSerialFlag(bool on) { FSerial = on; }
    // The tester's server port (502).
    void SetModbusPort(quint16 port) { FModbusPort = port; }
    // The register edit dialog: given the value the cell stands for and the
    // grid's format, the 16-bit value entered, none when cancelled. The
    // program asks with an input box.
    std::function<std::optional<quint16>(quint16 value, int format, int location)> OnEditRegister;
    // The serial link of the serial debug mode (the project's by default).
    std::function<std::unique_ptr<IModuleLink>()> OnCreateSerialLink;

    void ConnectClick();
    void DisconnectClick();
    void ReadClick();
    void SuspendClick();
    void ExecuteClick();
    void DoubleClickCell(int row, int column);
    void SetDisplayFormat(int format);
    void SetModbusFunction(int index);
    void SetModbusRange(int address, int quantity);
    // The dialog's closing: every loop stops and the connection closes.
    void StopDebug();

    // A gateway's whole configuration over the debug socket (the main
    // window's network buttons): read into its 240C register image, or
    // written from it. The messages are shown; true on success.
    bool ReadConfig(IRegisterSelection* image);
    bool WriteConfig(IRegisterSelection* image);
    // After a configuration was read: the main window rebuilds its views.
    std::function<void()> OnConfigurationLoaded;

    bool IsLooping() const { return FLooping; }
    bool IsSerialConnected() const { return FSerialConnected; }
    QString StatusText() const;
    QString ReadCaption() const;
    QString ExecuteCaption() const;
    QCheckBox* ContinuousRead() const { return FContinuous; }
    QCheckBox* ModbusContinuous() const { return FModbusContinuous; }
    QCheckBox* SuspendRead() const { return FSuspendRead; }
    QCheckBox* SuspendWrite() const { return FSuspendWrite; }
    QComboBox* ModbusFunction() const { return FFunction; }
    QSpinBox* ModbusAddress() const { return FAddress; }
    QSpinBox* ModbusQuantity() const { return FQuantity; }
    QString RowCaption(int row) const;
    int DisplayFormat() const;
    TDebugSocket& Socket() const { return *FSocket; }
    TFramedLink& Link() { return FLink; }

private:
    void BuildControls();
    // The grid (and the row labels beside it) as large as its cells.
    void FitGridToCells();
    void SetDebugLayout(bool on);
    void ApplyLayout(const TRegisterDialogLayout& layout);
    void RebuildPages();
    void SelectPage(int page);
    void PageChanged(bool byUser);
    void CommitSelection();
    void ShowDetails(const TSelectionDetails& details);
    void ShowBitOrder(const TSelectionDetails& details);
    void ShowBitRows(const TSelectionDetails& details);
    TRegisterDialogState State(int selection) const;
    void BuildDebugControls(QLayout* column);
    // Read and Execute: starts the loop (one cycle, or cycles until
    // stopped) or, while one runs, stops it.
    void ToggleLoop(bool connected, QCheckBox* continuous, QPushButton* button);
    // One cycle of the running loop and the wait before the next.
    void ReadCycle();
    void ExecuteCycle();
    void EndLoop();
    void ShowPageValues();
    void ShowModbusCells(const QStringList& cells);
    QStringList GridTexts() const;
    bool SocketOpen() const;
    TVVComm* SerialComm() const;
    bool WriteRegister(int location, quint16 value);
    void SendAreaSwitches();
    void SetStatus(bool connected);
    int ProtocolType() const;
    // Opens the debug socket, runs the transfer on the gateway's
    // configuration (with `afterDone` when it went through) as one command,
    // closes the socket and shows the outcome.
    bool TransferConfig(IRegisterSelection* image, const std::function<bool(IModuleConfiguration&)>& transfer,
                        const QString& success, const QString& failure, const std::function<void()>& afterDone = {});

    IRegisterSelection* FDisplay = nullptr;
    bool FDebug = false;
    int FUsageKind = 0;
    int FSelectionCount = 0;
    int FSelectedBit = -1;
    int FLastCommitted = -1;
    bool FPageBusy = false;

    QListWidget* FPages = nullptr;
    QLabel* FPagesLabel = nullptr;
    QLabel* FIORegLabel = nullptr;
    QTableWidget* FGrid = nullptr;
    std::array<QLabel*, 10> FRowLabels{};
    QGroupBox* FLegend = nullptr;
    QGroupBox* FSelection = nullptr;
    QLabel* FPicture = nullptr;
    std::array<QLabel*, 6> FUsageLabels{};
    QGroupBox* FBitUsage = nullptr;
    // The fill order of single bits: one of the two texts between two
    // arrows that point the way the bits fill; in their place the Modbus
    // TCP bit selection.
    QLabel* FMSBitFirst = nullptr;
    QLabel* FLSBitFirst = nullptr;
    std::array<QLabel*, 4> FOrderArrows{};
    QLabel* FModbusSelection = nullptr;
    QTreeWidget* FLocationList = nullptr;
    QTreeWidget* FBitList = nullptr;
    QLabel* FDescription = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;

    // Debug modes.
    bool FModbus = false;
    bool FSerial = false;
    quint16 FModbusPort = 502;
    TDebugSocket* FSocket = nullptr;
    // The debug port the socket had when the dialog was shown; the tester
    // borrows the socket for its own port and gives it back.
    quint16 FDebugPort = 0;
    TFramedLink FLink;
    std::unique_ptr<IModuleLink> FSerialLink;
    bool FSerialConnected = false;
    bool FStop = false;
    bool FLooping = false;
    bool FContinuousLoop = false;
    QTimer* FCycle = nullptr;
    QElapsedTimer FCycleStart;
    QVector<quint16> FValues;
    int FLastFunction = 255;
    QVector<quint16> FLastAnswer;
    int FLastAnswerQuantity = 0;

    QGroupBox* FDebugGroup = nullptr;
    std::array<QRadioButton*, 3> FFormats{};
    QPushButton* FConnect = nullptr;
    QPushButton* FDisconnect = nullptr;
    QLabel* FStatus = nullptr;
    QGroupBox* FRegisterGroup = nullptr;
    QPushButton* FRead = nullptr;
    QCheckBox* FContinuous = nullptr;
    QCheckBox* FSuspendWrite = nullptr;
    QCheckBox* FSuspendRead = nullptr;
    QGroupBox* FModbusGroup = nullptr;
    QComboBox* FFunction = nullptr;
    QSpinBox* FAddress = nullptr;
    QSpinBox* FQuantity = nullptr;
    QPushButton* FExecute = nullptr;
    QCheckBox* FModbusContinuous = nullptr;
};
