// The read-inputs diagnostics of the unit families: "Inputs" of the legacy
// units served by a driver library, the base of the newer windows ("Read
// Inputs": Update, Reset, Done, Continuous), the 720R-MT's sixteen input
// registers, and the 720R-MR's outputs ("IO Read/Write"), which it also sets.
// A running read disables the window; Continuous repeats it on a timer.
#pragma once

#include "devices/r720/Unit720RMR.h"
#include "devices/units/ConversionObj.h"
#include "views/FormView.h"

#include <QFrame>

#include <array>
#include <functional>

class IUnitDriver;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class TUnit;
class TUnit720RMT;

// A status lamp: lime when on; when off, red for a value that was read and
// the button face for one that was not.
class TStatusLed : public QFrame
{
    Q_OBJECT
public:
    enum class TState
    {
        Unread,
        Off,
        On
    };
    explicit TStatusLed(QWidget* parent = nullptr);
    void SetState(TState state);
    TState State() const { return FState; }

private:
    TState FState = TState::Unread;
};

// A units combo box behind a conversion object.
class TUnitComboAdapter : public IDisplayUnitCombo
{
public:
    void Bind(QComboBox* combo) { FCombo = combo; }
    void SetItems(const QStringList& items) override;
    int Count() const override;
    QString ItemText(int index) const override;
    QString Text() const override;
    void SetItemIndex(int index) override;

private:
    QComboBox* FCombo = nullptr;
};

// ---- Value texts ------------------------------------------------------------------------------

// "ON" for a word of 0x8000 or more, else "OFF".
QString OnOffText(quint32 word);
// (word - 16384) x (high - low) / 32768 + low, to four significant digits,
// shown with two decimals, a blank and the units.
QString AnalogueText(quint32 word, double low, double high, const QString& units);
// Two decimals and " V".
QString VoltsText(double volts);
// The battery scale of an analogue-capable unit's firmware text: before
// version 1.3, or when no version can be told from it, divisor 2048 and
// offset 8192; from 1.3 on 16384/15 and 16384.
void BatteryScaleOf(const QString& firmware, double& divisor, double& offset);
// The 720R-MT's pulsed total (high x 65536 + low): empty when a word is
// unread or the total passes 2147483647.
QString PulsedTotalText(int high, int low);

// ---- Legacy units ---------------------------------------------------------------------------------

class TTheReadInputs_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheReadInputs_Form(QWidget* owner = nullptr);
    ~TTheReadInputs_Form() override;

    TUnit* TargetUnit = nullptr;
    double RangeLow = 4;
    double RangeHigh = 20;
    QString RangeUnits = QStringLiteral("mA");
    double BatteryDivisor = 16384.0 / 15;
    double BatteryOffset = 16384;
    bool AnalogueCapable = false;
    // The pauses after the analogue commands and before logging on again
    // after a reset, scaled (tests run them at 0).
    double WaitScale = 1.0;

    QLabel* Unit_Label = nullptr;
    QLineEdit* Edit_Din1 = nullptr;
    QLineEdit* Edit_Din2 = nullptr;
    TStatusLed* KrLed_Din1 = nullptr;
    TStatusLed* KrLed_Din2 = nullptr;
    QLineEdit* Edit_Pin1 = nullptr;
    QLineEdit* Edit_Pin2 = nullptr;
    QPushButton* SavePins_SpeedButton = nullptr;
    QLineEdit* Edit_Analog = nullptr;
    QPushButton* Range_SpeedButton = nullptr;
    QLineEdit* Edit_Setpoint = nullptr;
    QLineEdit* Edit_BattSP = nullptr;
    QLineEdit* Edit_Battery = nullptr;
    QLabel* Raw_Label = nullptr;
    QLineEdit* Edit_Raw = nullptr;
    QPushButton* Update_BitBtn = nullptr;
    QPushButton* btn_BattReset = nullptr;
    QPushButton* Done_BitBtn = nullptr;
    QCheckBox* CheckBox_Continuous = nullptr;
    QStatusBar* Inputs_Status = nullptr;
    QTimer* Timer = nullptr;

    void FormShow();
    void SetEditEnable(QLineEdit* edit, bool enabled);
    void SetEditText(QLineEdit* edit, const QString& text);
    void SelectBatteryScale(bool& versionRead);
    bool ReadConfigWord(IUnitDriver& driver);
    void ClearValues();
    void Update_BitBtnClick();
    void btn_BattResetClick();
    void SavePins_SpeedButtonClick();
    void Range_SpeedButtonClick();
    void TimerTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetStatus(const QString& text);
    void Wait(int milliseconds) const;
    int DigitalInputs() const;
    int AnalogueInputs() const;
    void ShowValues(const QStringList& values, const QString& raw);
};

// ---- The newer windows ----------------------------------------------------------------------

class TForm_ReadInputsGeneric : public TForm_View
{
    Q_OBJECT
public:
    explicit TForm_ReadInputsGeneric(QWidget* owner = nullptr, int interval = 2500);
    ~TForm_ReadInputsGeneric() override;

    QPushButton* Update_BitBtn = nullptr;
    QPushButton* Reset_BitBtn = nullptr;
    QPushButton* Done_BitBtn = nullptr;
    QCheckBox* CheckBox_Continuous = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* Status_Panel = nullptr;
    QTimer* Timer = nullptr;

    virtual bool ReadInputs();
    virtual void ShowInputs();
    virtual void ClearInputs();
    virtual void ShowIdleStatus();
    virtual void ShowReadingStatus();
    void AddProgressDot();

    void Update_BitBtnClick();
    void TimerTick();

protected:
    // The window's own controls go here, above the buttons.
    QWidget* Body = nullptr;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class TForm_720RMTReadInputs : public TForm_ReadInputsGeneric
{
    Q_OBJECT
public:
    explicit TForm_720RMTReadInputs(QWidget* owner = nullptr);
    ~TForm_720RMTReadInputs() override;

    TUnit720RMT* Unit = nullptr;
    QList<int> Values;
    TUnitConversionObj AinConversion;
    TUnitConversionObj ThermoConversion;
    TUnitConversionObj TempConversion;
    TUnitConversionObj BattConversion;

    QLineEdit* Edit_Din1 = nullptr;
    QLineEdit* Edit_Din2 = nullptr;
    TStatusLed* KrLed_Din1 = nullptr;
    TStatusLed* KrLed_Din2 = nullptr;
    QLineEdit* Edit_Pic1Total = nullptr;
    QLineEdit* Edit_Pic1High = nullptr;
    QLineEdit* Edit_Pic1Low = nullptr;
    QLineEdit* Edit_Pic2Total = nullptr;
    QLineEdit* Edit_Pic2High = nullptr;
    QLineEdit* Edit_Pic2Low = nullptr;
    QLineEdit* Edit_Ain1 = nullptr;
    QLineEdit* Edit_Ain1SP = nullptr;
    TStatusLed* KrLed_Ain1Sp = nullptr;
    QComboBox* ComboBox_Ain = nullptr;
    QLineEdit* Edit_Thermo = nullptr;
    QLineEdit* Edit_ThermoSP = nullptr;
    TStatusLed* KrLed_ThermoSP = nullptr;
    QComboBox* ComboBox_Thermo = nullptr;
    QLineEdit* Edit_Temp = nullptr;
    QLineEdit* Edit_TempSP = nullptr;
    TStatusLed* KrLed_TempSP = nullptr;
    QComboBox* ComboBox_Temp = nullptr;
    QLineEdit* Edit_Batt = nullptr;
    QLineEdit* Edit_BattSP = nullptr;
    TStatusLed* KrLed_BattSP = nullptr;
    QComboBox* ComboBox_Batt = nullptr;
    QLineEdit* Edit_LoopSupply = nullptr;

    // Cleared, bound to the unit, shown modally.
    void ShowForUnit(TUnit720RMT& unit);

    bool ReadInputs() override;
    void ShowInputs() override;
    void ClearInputs() override;
    void ShowReadingStatus() override;
    void ShowValues();

private:
    TUnitComboAdapter FAinCombo;
    TUnitComboAdapter FThermoCombo;
    TUnitComboAdapter FTempCombo;
    TUnitComboAdapter FBattCombo;
};

class TForm_720RMRReadInputs : public TForm_ReadInputsGeneric
{
    Q_OBJECT
public:
    explicit TForm_720RMRReadInputs(QWidget* owner = nullptr);
    ~TForm_720RMRReadInputs() override;

    static constexpr std::array<quint16, 6> Presets{8192, 16384, 24576, 32768, 40960, 49152};

    TUnit720RMR* Unit = nullptr;
    T720RMRDiagnostics Readings;
    TUnitConversionObj AotConversion;

    QLineEdit* Edit_SupplyV = nullptr;
    QLineEdit* Edit_LoopSupply = nullptr;
    QLineEdit* Edit_RSSI = nullptr;
    QLineEdit* Edit_Aot1 = nullptr;
    QComboBox* ComboBox_AotUnits = nullptr;
    QComboBox* ComboBox_AnalogueSet = nullptr;
    std::array<QLineEdit*, 3> Edit_DOT{};
    std::array<TStatusLed*, 3> KrLed_Dot{};
    std::array<QPushButton*, 3> BitBtn_DOTON{};
    std::array<QPushButton*, 3> BitBtn_DOTOFF{};

    bool ReadInputs() override;
    void ShowInputs() override;
    void ClearInputs() override;

    void FillAnalogueSetList();
    // True with the raw value of the set text in the chosen units; the text
    // turns red when it does not parse.
    bool CheckAnalogueSetText(quint16& raw);
    void WriteDigitalOutput(int output, bool on);
    void WriteAnalogueOutput();
    void UnitsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunWrite(const std::function<bool()>& write);
    TUnitComboAdapter FAotCombo;
    TDisplayUnits FShownUnits = TDisplayUnits::DU_Undefined;
    bool FFilling = false;
};

TTheReadInputs_Form* TheReadInputs_Form();
TForm_720RMTReadInputs* The720RMTReadInputs_Form();
// The read-inputs window of the unit's family.
void ShowUnitReadInputs(TUnit& unit);
