// The RBX configuration window ("Serial Expansion Module Configuration"): a
// stand-alone tool that talks to one RBX serial expansion module over
// Modbus RTU on a COM port. It connects, tells the module type, shows the
// module's identification, changes its serial settings, writes its
// hardware and scale configuration, calibrates its analogue channels and
// lets the engineer watch and drive its I/O live.
//
// One window lives for the program's life. It is opened for any module
// from the main window's menu, or by a 260S unit of the project for its own
// module type (then only the module's check page is offered). The module
// talk and the arithmetic live in the device models (TRBXSession and the
// rbx codes); this class lays out the pages and moves values between them
// and the module. The page procedures are split by module type:
// RBXPagesDIO.cpp, RBXPagesAIN.cpp, RBXPagesAOT.cpp and RBXPulsedOutputs.cpp.
#pragma once

#include "devices/rbx/RBXCodes.h"
#include "devices/rbx/RBXSession.h"

#include <QDialog>
#include <QList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QToolButton;
class TForm_RBXPulsedOut;
class QGridLayout;
class TRadioArray;

// One entry of a page row: the page and its calibration-and-results mark.
struct TTabSheetSet
{
    QWidget* Sheet = nullptr;
    bool CalibrationAndResults = false;
};
using TPageRow = QList<TTabSheetSet>;

// The "Scale" group of a configuration page: one row of three range
// buttons per channel (or pair) and an "ALL" row; "Current Output" has a
// second choice per row, "Source" or "Sink", with its own "ALL" row.
struct TRBXScaleGroup
{
    QGroupBox* Group = nullptr;
    QList<QLabel*> Headings;
    QList<TRadioArray*> Rows;
    TRadioArray* All = nullptr;
    QList<TRadioArray*> SourceSinkRows;
    TRadioArray* SourceSinkAll = nullptr;
};

// A hardware and scale configuration page of an analogue module.
struct TRBXConfigPage
{
    QWidget* Sheet = nullptr;
    QCheckBox* DipTick = nullptr;
    QPushButton* SaveConfiguration = nullptr;
    QPushButton* ReadButton = nullptr;
    QPushButton* SaveScales = nullptr;
    TRBXScaleGroup Scale;
    QList<quint16> SwitchWords;
    quint16 HardwareCode = 0;
    bool Current = false;
    bool Differential = false;
    bool Output = false;
};

// "AIN Calibration" or "AOT Calibration".
struct TRBXCalibrationPage
{
    QWidget* Sheet = nullptr;
    QList<QLabel*> LiveRaw;
    QList<QLineEdit*> RawLow;
    QList<QPushButton*> CopyLow;
    QList<QLineEdit*> ReadingLow;
    QList<QLineEdit*> RawHigh;
    QList<QPushButton*> CopyHigh;
    QList<QLineEdit*> ReadingHigh;
    QList<QLineEdit*> Span;
    QList<QLineEdit*> Offset;
    QPushButton* Calculate = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Read = nullptr;
    QPushButton* Defaults = nullptr;
    QPushButton* Convert = nullptr; // "Convert to $0000 - $FFFF", inputs only
    QPushButton* ClearGrid = nullptr;
    // Outputs only: all eight outputs driven to one test value.
    QRadioButton* Low = nullptr;
    QRadioButton* High = nullptr;
    QLineEdit* AllAOT = nullptr;
};

// "DIO Check", "AIN Check" or "AOT Check".
struct TRBXCheckPage
{
    QWidget* Sheet = nullptr;
    QGroupBox* OutputsGroup = nullptr;
    QList<TRadioArray*> Outputs; // column 1 "ON", column 2 "OFF"
    QCheckBox* Edit = nullptr;
    QPushButton* Send = nullptr;
    QList<QLabel*> Inputs;
    QList<QLabel*> PulseOutputCounts;
    QList<QLabel*> PulseOutputTargets;
    QPushButton* EditTargets = nullptr;
    // Digital I/O module.
    QList<QLabel*> PulseInputCounts;
    QList<QLabel*> PulseInputRates;
    // Analogue input module.
    QList<QLabel*> ScaledValues;
    // Analogue output module.
    QList<QLineEdit*> ScaledEdits;
    QLineEdit* CopyText = nullptr;
    QPushButton* Copy = nullptr;
};

// "DIO Results", "AIN Results" or "AOT Results": a test record.
struct TRBXResultsPage
{
    QWidget* Sheet = nullptr;
    QDateEdit* Date = nullptr;
    QTableWidget* Grid = nullptr; // analogue modules
    QList<QList<QCheckBox*>> Rows;
    QList<QCheckBox*> AllBoxes;
    QPushButton* Save = nullptr;
    QPushButton* Test = nullptr;
};

class TForm_RBXConfigure : public QDialog, public IRBXStatusView
{
public:
    explicit TForm_RBXConfigure(QWidget* parent = nullptr);
    ~TForm_RBXConfigure() override;

    // Opens the window modally for any module (`allModules`) or for one
    // module type on COM `port`; false, with nothing shown, for a type the
    // window does not know when not for any module.
    bool ShowForModule(bool allModules, quint16 moduleType, int port);
    // Everything ShowForModule does before the window shows.
    bool PrepareForModule(bool allModules, quint16 moduleType, int port);
    void SetAllModules(bool allModules);

    TRBXSession& Session() { return FSession; }
    bool GetDisplayHex() const { return FDisplayHex; }
    bool GetHide0To20mA() const { return FHide0To20mA; }
    // Nothing in the program turns the calibration and results pages on.
    void SetCalibrationPagesEnabled(bool enabled) { FCalibrationPagesEnabled = enabled; }
    bool GetCalibrationPagesEnabled() const { return FCalibrationPagesEnabled; }
    TForm_RBXPulsedOut* PulsedOutForm() const { return FPulsedOut; }

    // ---- Handlers ------------------------------------------------------------------------------
    void ConnectButtClick();
    void SetCommsBtnClick();
    void ModbusTimerTimer();
    void Dec1Click();
    void Hex1Click();
    void UpdateStatusButClick();
    void Exit1Click();
    void DateTimePickerCheck(QTimeEdit* picker);
    void RefreshPortList();

    // Runs a user's action that may talk to the module: a failure raised on
    // the way (a port that cannot be opened) is shown and the window stays.
    void RunAction(const std::function<void()>& action);
    // Connects the button's click to the action, run by RunAction.
    void OnClick(QAbstractButton* button, std::function<void()> action);

    // ---- Shared operations ---------------------------------------------------------------------
    bool CheckModuleType(bool showMessages);
    bool ShowModuleInfo();
    void RefreshModuleInfo();
    void SetPageRowVisible(const TPageRow& row, bool visible);
    void ShowOnlyConnectPage();
    bool IsPageVisible(QWidget* sheet) const;
    QString ValueText(qint64 value, rbx::TValueKind kind) const;

    // IRBXStatusView
    void ShowModuleTypeStatus(const QString& text) override;
    void ClearModuleInfo() override;

    // ---- Digital I/O module ------------------------------------------------------------------------
    void SetUpDIOModule();
    void ReadPulseInputSetup();
    void SavePulseInputSetup();
    void PollDIOCheck();
    void SendDigitalOutputs(TRBXCheckPage& page);

    // ---- Analogue input module ---------------------------------------------------------------------
    void SetUpAINModule();
    void ReadHardwareAndScales(quint16 moduleType);
    void ShowScaleCodes(const QList<TRadioArray*>& rows, const TRBXEight& codes);
    void EnableScaleGroup(TRBXConfigPage& page, bool enabled);
    void SaveConfiguration(TRBXConfigPage& page);
    void ReadScales(TRBXConfigPage& page);
    void SaveScales(TRBXConfigPage& page);
    void CalculateCalibration(TRBXCalibrationPage& page);
    void ReadCalibration(TRBXCalibrationPage& page);
    void SaveCalibration(TRBXCalibrationPage& page);
    void DefaultCalibration(TRBXCalibrationPage& page);
    void ConvertFullScale();
    void ClearCalibrationGrid(TRBXCalibrationPage& page);
    void ShowCalibrationPage(TRBXCalibrationPage& page);
    void PollAINCalibration();
    void PollAINCheck();

    // ---- Analogue output module --------------------------------------------------------------------
    void SetUpAOTModule();
    void ShowSourceSinkCodes(const TRBXEight& codes);
    void PollAOTCalibration();
    void PollAOTCheck();
    void ShowAOTCheckPage();

    // ---- Pulsed outputs ----------------------------------------------------------------------------
    void ReadUpdateTimes();
    void SaveUpdateTimes();
    void ShowPulseOutputCounts(TRBXCheckPage& page);
    void ShowPulseOutputTargets(TRBXCheckPage& page);
    void RedisplayPulseOutputTargets(TRBXCheckPage& page);
    void DIOCheckEditButtonClick(QPushButton* button);
    // The check page whose "Edit Targets" opened the dialog ("DIO Check"
    // when another did).
    TRBXCheckPage& TargetsOpenerPage();

    // ---- Controls ----------------------------------------------------------------------------------
    QTabWidget* PageControl_RBX = nullptr;
    QMenu* File_Menu = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Format_Menu = nullptr;
    QAction* Dec1 = nullptr;
    QAction* Hex1 = nullptr;
    QMenu* Help_Menu = nullptr;
    QToolButton* DecSpeedButton = nullptr;
    QToolButton* HexSpeedButton = nullptr;
    QTimer* ModbusTimer = nullptr;

    // "Connect"
    QWidget* ConnectSheet = nullptr;
    QComboBox* CommsPortBox = nullptr;
    QComboBox* BaudRateBox = nullptr;
    QComboBox* ParityBox = nullptr;
    QComboBox* StopBitsBox = nullptr;
    QSpinBox* SlaveAddressEdit = nullptr;
    QPushButton* ConnectButt = nullptr;

    // "Comms"
    QWidget* CommsSheet = nullptr;
    QComboBox* CommsBaudRateBox = nullptr;
    QComboBox* CommsParityBox = nullptr;
    QComboBox* CommsStopBitsBox = nullptr;
    QTimeEdit* CommsTimeoutPicker = nullptr;
    QPushButton* SetCommsBtn = nullptr;

    // "Module Detected"
    QGroupBox* RBXInfoBox = nullptr;
    QLabel* RBXModelLabel = nullptr;
    QLabel* RBXTypeLabel = nullptr;
    QLabel* RBXHWLabel = nullptr;
    QList<QLabel*> RBXChannelLabels;
    QLabel* FirmwareValueLabel = nullptr;
    QLabel* PCBRevisionValueLabel = nullptr;
    QLabel* PCBSerialValueLabel = nullptr;
    QPushButton* UpdateStatusBut = nullptr;
    QLabel* ModuleTypeLabel = nullptr;
    QLabel* ModbusInfoLabel = nullptr;

    // Digital I/O module
    QWidget* DIOSetupSheet = nullptr;
    QList<QLineEdit*> PulseRateEdits;
    QList<QCheckBox*> Div10Boxes;
    QPushButton* DIOSetupReadRBXButton = nullptr;
    QPushButton* DIOSetupSaveButton = nullptr;
    TRBXCheckPage DIOCheck;
    TRBXResultsPage DIOResults;

    // Analogue input module: single-ended voltage, differential voltage,
    // single-ended current, differential current.
    std::array<TRBXConfigPage, 4> AINConfig;
    TRBXCalibrationPage AINCalibration;
    TRBXCheckPage AINCheck;
    TRBXResultsPage AINResults;

    // Analogue output module: voltage, current.
    std::array<TRBXConfigPage, 2> AOTConfig;
    TRBXCalibrationPage AOTCalibration;
    TRBXCheckPage AOTCheck;
    TRBXResultsPage AOTResults;

    // "Pulsed Outputs Setup"
    QWidget* PoutSetupSheet = nullptr;
    QList<QTimeEdit*> UpdateTimePickers;
    QPushButton* PoutSetupReadRBXButton = nullptr;
    QPushButton* PoutSetupSaveButton = nullptr;

    TPageRow DIORow;
    TPageRow AINRow;
    TPageRow AOTRow;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateConnectPage();
    void CreateCommsPage();
    void CreateInfoBox();
    void CreateDIOPages();
    void CreateAINPages();
    void CreateAOTPages();
    void CreatePoutSetupPage();
    void CreateCheckPage(TRBXCheckPage& page, const QString& caption, int digitalCount);
    void CreateConfigPage(TRBXConfigPage& page, const QString& caption, const QStringList& rows,
                          const QStringList& columns);
    void CreateCalibrationPage(TRBXCalibrationPage& page, const QString& caption, const QString& prefix, bool outputs);
    void CreateResultsPage(TRBXResultsPage& page, const QString& caption, const QStringList& rowNames,
                           const QList<int>& rowCounts, bool analogue);
    void SetDisplayHex(bool hex);
    void RedisplayPageInView();
    // What a page shows again in the current display format (a page that
    // reads the module reads it again).
    void RedisplayPage(QWidget* sheet);
    void PageShown(QWidget* sheet);
    void SetUpPagesOf(quint16 moduleType);
    void SetEditMode(TRBXCheckPage& page, bool edit);
    void PollDigitalIO(TRBXCheckPage& page, int count);
    void ApplyHide0To20mA();
    // A row of radio buttons the form keeps for its life.
    TRadioArray* NewRadioArray(QWidget* owner, QGridLayout* grid, int row, int firstColumn, int count);

    TRBXSession FSession;
    std::vector<std::unique_ptr<TRadioArray>> FRadioArrays;
    TForm_RBXPulsedOut* FPulsedOut = nullptr;
    QPushButton* FTargetsOpener = nullptr;
    bool FDisplayHex = false;
    bool FHide0To20mA = true;
    bool FCalibrationPagesEnabled = false;
};
