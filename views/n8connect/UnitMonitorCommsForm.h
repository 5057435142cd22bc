// "Monitor Communications": the radio traffic an N8 unit sends and
// receives. The unit's radio monitor is switched on over its telnet
// connection; its output is assembled into one line per packet, parsed,
// coloured (a request and its acknowledgement, a message and its repeats
// share a colour), shown with the selected packet's details, and can be
// captured to a text file and loaded again.
#pragma once

#include "views/n8connect/MonitorLines.h"
#include "views/n8connect/UnitTelnetForm.h"

#include <QAbstractListModel>
#include <QFile>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TCommsLogUnit;

// The lines as a list model: text and colour.
class TMonitorLinesModel : public QAbstractListModel, public IMonitorLinesListener
{
    Q_OBJECT
public:
    explicit TMonitorLinesModel(TMonitorLines& lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void LinesAboutToBeRemoved(int first, int last) override;
    void LinesRemoved() override;
    void LineAboutToBeAppended(int row) override;
    void LineAppended() override;
    void LineChanged(int row) override;

private:
    TMonitorLines& FLines;
};

class TForm_ViewUnitMonitorComms : public TForm_ViewUnitTelnet
{
    Q_OBJECT
public:
    TForm_ViewUnitMonitorComms(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitMonitorComms(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    ~TForm_ViewUnitMonitorComms() override;

    // Connects first and shows the device's values.
    void LoadView() override;

    TMonitorLines& Lines() { return FLines; }
    bool Monitoring = true;
    QString CapturePath;
    bool Capturing() const { return FCapture.isOpen(); }
    // The wait before the monitor is switched on (tests shorten it).
    int StartInterval = 1000;

    // Directions: 1 sent, 2 received, 3 both; level 0 none, 1 message, 2
    // detail.
    void SetMonitor(int directions, int level);
    void StartMonitoring();
    void StartCapture(const QString& path);
    void StopCapture();
    void ClearDisplay();
    void UpdateCaptions();
    // Passes one received line on to the packet assembly.
    void AddReceivedLine(const QString& line);
    // The details of the selected line's packet.
    void ShowPacketDetails();
    // Selects the last line.
    void ScrollToEnd();
    bool LastLineSelected() const;
    int SelectedLine() const;

    void btn_MonitorClick();
    void BitBtnCaptureClick();
    void BitBtnloadCaptureFileClick();
    void cbSendRecFilterChange();

    QListView* lbTermWindow = nullptr;
    QGroupBox* gbRadioPacketInfo = nullptr;
    QGroupBox* GroupBox_TesselNet = nullptr;
    QLabel* SysAdd_Label = nullptr;
    QLabel* RptLabels[5] = {};
    QLabel* CmdType_Label = nullptr;
    QLabel* Read_Arrow = nullptr;
    QLabel* Write_Arrow = nullptr;
    QLabel* RSSICaption = nullptr;
    QLabel* RSSI_Label = nullptr;
    QLabel* SrcAdd_Label = nullptr;
    QLabel* DestAdd_Label = nullptr;
    QPlainTextEdit* CommsData_Memo = nullptr;
    QButtonGroup* RadioGroup_TesselNetDataDisplayType = nullptr;
    QCheckBox* CheckBox_Wrap = nullptr;
    QPushButton* BitBtnClose = nullptr;
    QPushButton* BitBtnCapture = nullptr;
    QPushButton* BitBtnloadCaptureFile = nullptr;
    QPushButton* BitBtn_ClearComms = nullptr;
    QComboBox* cbSendRecFilter = nullptr;
    QPushButton* btn_Monitor = nullptr;
    QCheckBox* CheckBox_RawMonitorData = nullptr;
    QLabel* StatusMonitoring = nullptr;
    QLabel* StatusCapture = nullptr;
    QTimer* StartTimer = nullptr;

public slots:
    void done(int result) override;

protected:
    void ReceiveData(const QString& text) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    QGroupBox* BuildPacketInformation();
    QGroupBox* BuildOlderFormatDetails();
    void AppendText(const QString& text);
    // Adds a status line; the last line is selected again when it was.
    void AddStatusLine(const QString& text);

    TMonitorLines FLines;
    TMonitorPacketAssembler FAssembler;
    TMonitorLinesModel* FModel = nullptr;
    std::unique_ptr<TCommsLogUnit> FRadioUnit;
    QFile FCapture;
    bool FClosing = false;
};
