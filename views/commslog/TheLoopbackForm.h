// "720G Loopback Test": a test of a gateway over Modbus TCP. It writes a
// block of registers (function 16, from register 1024 + offset), reads the
// looped-back block (function 4, from the offset) until it matches or the
// time-out passes, counts successes and failures and repeats on request.
//
// The run stays inside the Execute handler and lets window messages through
// between reads and iterations, so Stop, Close and a lost socket are seen
// there. The counters live as long as the form; only Clear Display resets
// them.
#pragma once

#include "views/FormBase.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TFramedLink;
class TTheSocket_Form;

class TTheLoopback_Form : public TForm_Base
{
    Q_OBJECT
public:
    static constexpr int TableSize = 1024;
    static constexpr int WriteBase = 1024;

    // The client socket is the settings form's (the program's one unless
    // another is given).
    explicit TTheLoopback_Form(QWidget* owner = nullptr, TTheSocket_Form* socketSettings = nullptr);
    ~TTheLoopback_Form() override;

    QListWidget* Comms_ListBox = nullptr;
    QSpinBox* IOCount_SpinEdit = nullptr;
    QSpinBox* Offset_SpinEdit = nullptr;
    QSpinBox* Timeout_SpinEdit = nullptr;
    QLineEdit* SuccessCount_Edit = nullptr;
    QLineEdit* FailCount_Edit = nullptr;
    QCheckBox* Continuous_CheckBox = nullptr;
    QPushButton* LoopbackExecute_BitBtn = nullptr;
    QLabel* SocketConnected_Panel = nullptr;
    QPushButton* ClearComms_BitBtn = nullptr;
    QPushButton* Close_BitBtn = nullptr;

    // The server port the socket is set to on every showing (502).
    quint16 ModbusPort = 502;
    // The pause between reads of one run and the least length of a failed
    // iteration, in ms (tests shorten them).
    int ReadIntervalMs = 100;
    int FailedIterationMs = 1000;
    // The link whose time-outs the Modbus TCP requests use.
    TFramedLink& Link() { return *FLink; }

    // One run: true when the block read back equals the block written; the
    // result text is "Success.", "Loopback timed out.", the error, or empty
    // when Stop cut the run short.
    bool RunLoopbackOnce(int count, int timeoutMs, int offset, QString& result);
    void RandomiseLoopbackValues();

    void LoopbackExecute_BitBtnClick();
    void ClearComms_BitBtnClick();
    bool IsRunning() const { return FRunning; }

    int Iterations() const { return FIterations; }
    int Successes() const { return FSuccesses; }
    int Failures() const { return FFailures; }
    quint16 WrittenValue(int offset) const { return FWrite.at(std::size_t(offset)); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TTheSocket_Form* Settings() const;
    bool Connect();
    void Disconnect();
    bool SocketActive() const;
    void AddLine(const QString& text);
    // IO Count keeps within the tables: at most 1024 - Offset.
    void LimitIOCount();

    TTheSocket_Form* FSettings = nullptr;
    std::unique_ptr<TFramedLink> FLink;
    std::array<quint16, TableSize> FWrite{};
    std::array<quint16, TableSize> FRead{};
    int FIterations = 0;
    int FSuccesses = 0;
    int FFailures = 0;
    bool FRunning = false;
};
