// The radio service dialogs of a legacy unit served by a driver library:
// "Frequency Adjustment" reads the radio's synthesiser counters and writes
// a new transmit frequency as counters; "Tx Power Adjustment", behind the
// service password, switches tone reversals on and steps the transmit power.
// Each operation runs over a connection of its own (TUnit::RunDriverOperation).
#pragma once

#include "views/FormView.h"

#include <functional>

class IUnitDriver;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TUnit;

// ---- Synthesiser counters ------------------------------------------------------------

// Register 3C: bits 0-7 the A counter, 8-9 the reference select, 11-15 the
// band index; register 3B: the N counter.
struct TSynthesiserCounters
{
    int A = 0;
    int HighByte = 0;
    int Reference = 0;
    int Band = 0;
    int N = 0;

    static TSynthesiserCounters FromRegisters(quint16 register3C, quint16 register3B);
};

struct TBandLimits
{
    double Low = 0;
    double High = 0;
};

// 50, 80, 100 or 160 by reference select 0..3.
int ReferenceDivisor(int reference);
// The band's limits in MHz; bands 14 to 31 run from 400 to 500.
TBandLimits BandLimits(int band);
// (N x 64 + A) / divisor, in MHz.
double CountersFrequency(const TSynthesiserCounters& counters);
// The counters of a frequency: total := floor(f x divisor + 0.5), N the
// 64ths of it, A the rest.
void FrequencyToCounters(double megahertz, int divisor, int& n, int& a);
// Fixed notation with four decimals.
QString FrequencyText(double megahertz);

class TTheTxFrequency_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheTxFrequency_Form(QWidget* owner = nullptr);
    ~TTheTxFrequency_Form() override;

    TUnit* TargetUnit = nullptr;
    // The counters were read since the dialog was last shown.
    bool FrequencyRead = false;
    TSynthesiserCounters Counters;

    QLineEdit* Frequency_Edit = nullptr;
    QLabel* Range_Panel = nullptr;
    QPushButton* Read_BitBtn = nullptr;
    QPushButton* Write_BitBtn = nullptr;
    QPushButton* OK_BitBtn = nullptr;

    // False without a target unit or when a step before the operation
    // failed; else the operation's result.
    bool DoDllOperation(const std::function<bool(IUnitDriver&)>& operation);
    bool ReadCounters(IUnitDriver& driver);
    bool WriteCounters(IUnitDriver& driver);

    void FormShow();
    void Read_BitBtnClick();
    void Write_BitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};

class TTxPower_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTxPower_Form(QWidget* owner = nullptr);
    ~TTxPower_Form() override;

    // The password that unlocks the adjustment outside production mode.
    static const QString ServicePassword;
    // A coarse step sends its command this many times.
    static constexpr int CoarseSteps = 20;

    TUnit* TargetUnit = nullptr;
    bool ReversalsOn = false;
    bool CoarseStep = false;

    QLabel* PassWord_Label = nullptr;
    QLineEdit* PassWord_MaskEdit = nullptr;
    QPushButton* ConfirmPassWord_BitBtn = nullptr;
    QLabel* Enabled_Label = nullptr;
    QLabel* Reversals_Label = nullptr;
    QGroupBox* Fine_GroupBox = nullptr;
    QPushButton* Increase_BitBtn = nullptr;
    QPushButton* Decrease_BitBtn = nullptr;
    QGroupBox* Course_GroupBox = nullptr;
    QPushButton* CourseIncrease_BitBtn = nullptr;
    QPushButton* CourseDecrease_BitBtn = nullptr;
    QGroupBox* ToneRate_RadioGroup = nullptr;
    QRadioButton* ToneRate100_Radio = nullptr;
    QRadioButton* ToneRate1800_Radio = nullptr;
    QPushButton* Done_BitBtn = nullptr;

    bool DoDllOperation(const std::function<bool(IUnitDriver&)>& operation);
    bool StartAdjustment(IUnitDriver& driver);
    bool StopAdjustment(IUnitDriver& driver);
    void DisplayButtons(bool enabled);

    void FormShow();
    void ConfirmPassWord_BitBtnClick();
    // One step up or down, fine or coarse.
    void Step(bool increase, bool coarse);
    void Done_BitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowReversals(bool on);
    void EndReversals();
};

// The dialogs the main window keeps, made on first use.
TTheTxFrequency_Form* TheTxFrequency_Form();
TTxPower_Form* TheTxPower_Form();
