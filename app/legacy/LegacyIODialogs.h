// The small dialogs that edit one setting of a legacy I/O point, or of
// several points at once: the update time of a point or the timer of a
// 240-C gateway mapping, the sensitivity of an analogue or pulse-rate input,
// the high and low set point, the settings of a pulse count and the rate
// scale of a pulse rate.
//
// Several rows at once: the caller sets Multiple, shows the dialog for the
// first row and, unless it ended with Cancel, gives it every further row and
// runs its OK handler without showing it, so the same entries apply to each.
// With Multiple set the dialogs show "Multiple" instead of the I/O type and
// number.
//
// An entry a dialog cannot use (no number, out of the unit's range) is told
// and the dialog stays open with nothing stored.
//
// The unit checks each value (for a driver-programmed unit through its
// driver library): it may rewrite the value to the nearest one it can hold
// and gives the range shown. A unit that is not driver-programmed leaves the
// check to the edited object's own range.
#pragma once

#include "views/FormView.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TMap240c;
class TObjectBasic;
class TPulsedInputCount;
class TPulsedInputRate;
class TSensitivity;
class TSetpoint;
class TUnit;
class TUpdateTime;

// The timer text a 240-C gateway stores for an entered time: the total
// seconds (1 to 9 become 10) kept at the resolution the gateway holds for
// its size (seconds up to 1023 s, minutes up to 61380 s, hours up to
// 3682800 s, else the largest "42:15:00:00"); negative totals store all
// zero. Each field with at least two digits.
QString Gateway240cTimerText(qint64 days, qint64 hours, qint64 minutes, qint64 seconds);

class TTheUpdatetimesForm : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheUpdatetimesForm(QWidget* owner = nullptr);
    ~TTheUpdatetimesForm() override;

    // The row's object (a TUpdateTime or a TMap240c) and its caption.
    void SetRow(TObjectBasic* data, const QString& caption);
    bool Multiple = false;

    void FormShow();
    void OK_BitBtnClick();
    void Disable_CheckBoxClick();
    // The four boxes from a "DD:HH:MM:SS" text; Disable follows it.
    void DisplayUpdateTime(const QString& text);
    // The gateway timer of the boxes stored in the mapping; false (after the
    // message) when a box holds no whole number.
    bool Return240cUpdateTime();

    QLabel* Unit_Label = nullptr;
    QLabel* Type_Label = nullptr;
    QLabel* Address_Label = nullptr;
    QLineEdit* Days_Edit = nullptr;
    QLineEdit* Hours_Edit = nullptr;
    QLineEdit* Mins_Edit = nullptr;
    QLineEdit* Secs_Edit = nullptr;
    QCheckBox* Disable_CheckBox = nullptr;
    // "Not Set" beside the boxes while the time shown is not set.
    QLabel* NotSet_Label = nullptr;
    QLabel* MaxValue_Label = nullptr;
    QLabel* MinValue_Label = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetBoxesEnabled(bool enabled);
    // The I/O update time of the boxes stored; false (after the message)
    // when a box is empty or holds no number.
    bool StoreUpdateTime();

    TUpdateTime* FUpdateTime = nullptr;
    TMap240c* FMapping = nullptr;
    QString FCaption;
    TUnit* FUnit = nullptr;
};

class TTheSensConfig_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheSensConfig_Form(QWidget* owner = nullptr);
    ~TTheSensConfig_Form() override;

    void SetRow(TObjectBasic* data);
    bool Multiple = false;

    void FormShow();
    void OK_BitBtnClick();

    QLabel* Unit_Label = nullptr;
    QLabel* IOType_Label = nullptr;
    QLabel* Address_Label = nullptr;
    QLineEdit* Sensitivity_Edit = nullptr;
    QLabel* Units_Label = nullptr;
    QLabel* MaxValue_Label = nullptr;
    QLabel* MinValue_Label = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSensitivity* FSensitivity = nullptr;
    TUnit* FUnit = nullptr;
};

// The sensitivity kind the unit checks for an I/O type: AIN 1, PINRATE 2,
// BATTVS 5; any other type raises "Application Error: Invalid IO Type for
// this form".
int IOTypeToSensitivityKind(int ioType);

class TTheSetPointConfig_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheSetPointConfig_Form(QWidget* owner = nullptr);
    ~TTheSetPointConfig_Form() override;

    void SetSetpoint(TSetpoint* setpoint);
    bool Multiple = false;

    void FormShow();
    void OK_BitBtnClick();

    QLabel* Unit_Label = nullptr;
    QLabel* Name_Label = nullptr;
    QLineEdit* High_Edit = nullptr;
    QLabel* HiSP_Label = nullptr;
    QLineEdit* Low_Edit = nullptr;
    QLabel* LoSP_Label = nullptr;
    QLabel* MaxValue_Label = nullptr;
    QLabel* MinValue_Label = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The unit's check of one value (a volt set point as a sensitivity of
    // kind 4, else as a set point).
    bool CheckValue(QString& value, QString& maximum, QString& minimum) const;

    TSetpoint* FSetpoint = nullptr;
    TUnit* FUnit = nullptr;
};

// The set-point dialog shown modally on the set point: its modal result.
int EditSetpointDialog(TSetpoint& setpoint, bool multiple);

class TThePinConfig_Form : public TForm_View
{
    Q_OBJECT
public:
    // The range of a pulse count's sensitivity.
    static constexpr qint64 SensitivityMinimum = 1;
    static constexpr qint64 SensitivityMaximum = 32000;

    explicit TThePinConfig_Form(QWidget* owner = nullptr);
    ~TThePinConfig_Form() override;

    void SetRow(TObjectBasic* data);

    void FormShow();
    void OK_BitBtnClick();
    void SpinButton1DownClick();
    void SpinButton1UpClick();
    void Sens_EditChange();
    qint64 CurrentSensitivity() const { return FCurrent; }

    QLabel* Unit_Label = nullptr;
    QLabel* Label_IO = nullptr;
    QLineEdit* Sens_Edit = nullptr;
    QToolButton* SpinUp_Button = nullptr;
    QToolButton* SpinDown_Button = nullptr;
    QGroupBox* SensRange_GroupBox = nullptr;
    QLabel* SensMax_Label = nullptr;
    QLabel* SensMin_Label = nullptr;
    QCheckBox* Div10_CheckBox = nullptr;
    QLabel* DivideBy_Label = nullptr;
    QSpinBox* DivideBy_SpinEdit = nullptr;
    QGroupBox* DivideRange_GroupBox = nullptr;
    QLabel* DivideMax_Label = nullptr;
    QLabel* DivideMin_Label = nullptr;
    QCheckBox* FastPins_CheckBox = nullptr;
    QCheckBox* ShaftEnc_CheckBox = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCurrent();

    TPulsedInputCount* FCount = nullptr;
    TUnit* FUnit = nullptr;
    qint64 FCurrent = 0;
    qint64 FMinimum = SensitivityMinimum;
    qint64 FMaximum = SensitivityMaximum;
    bool FShowing = false;
};

class TThePulsedInputRate_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TThePulsedInputRate_Form(QWidget* owner = nullptr);
    ~TThePulsedInputRate_Form() override;

    void SetRow(TObjectBasic* data);
    bool Multiple = false;

    void FormShow();
    void OK_BitBtnClick();

    QLabel* Unit_Label = nullptr;
    QLabel* Address_Label = nullptr;
    QLineEdit* Rate_Edit = nullptr;
    QLabel* MaxValue_Label = nullptr;
    QLabel* MinValue_Label = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool CheckRate(QString& value, QString& maximum, QString& minimum) const;

    TPulsedInputRate* FRate = nullptr;
    TUnit* FUnit = nullptr;
};
