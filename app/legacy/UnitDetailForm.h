// "Unit Detail": one unit detail of a configured unit edited: a value with
// its range, a period "ddd:hh:mm:ss" that may be disabled, or a yes/no
// choice. The detail object lays the form out, fills it, shows it modally
// and takes the value back when its own check passes.
#pragma once

#include "devices/units/UnitDetails.h"
#include "views/FormBase.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TForm_UnitDetail : public TForm_Base, public IUnitDetailForm
{
    Q_OBJECT
public:
    explicit TForm_UnitDetail(QWidget* owner = nullptr);
    ~TForm_UnitDetail() override;

    QLabel* Label_Unit = nullptr;
    QLabel* Label_Param = nullptr;
    QWidget* Panel_Text = nullptr;
    QLineEdit* Edit_Value = nullptr;
    QLabel* Label_Units = nullptr;
    QWidget* Panel_Time = nullptr;
    QLineEdit* Edit_TimerDays = nullptr;
    QLineEdit* Edit_TimerHours = nullptr;
    QLineEdit* Edit_TimerMinutes = nullptr;
    QLineEdit* Edit_TimerSeconds = nullptr;
    QCheckBox* CheckBox_DisableTime = nullptr;
    QCheckBox* CheckBox = nullptr;
    QGroupBox* GroupBox_Range = nullptr;
    QLabel* Label_MaxValue = nullptr;
    QLabel* Label_MinValue = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    // The layouts: period fields with the range, the value box with the
    // range, the check box alone.
    void ShowTimePanel();
    void ShowValuePanel();
    void ShowCheckBoxPanel();

    void OK_BitBtnClick();
    void CheckBox_DisableTimeClick();

    // ---- IUnitDetailForm ----
    void SetTextLayout() override { ShowValuePanel(); }
    void SetCheckBoxLayout() override { ShowCheckBoxPanel(); }
    void SetPeriodLayout() override { ShowTimePanel(); }
    void SetUnitLabel(const QString& text) override;
    void SetParamLabel(const QString& text) override;
    void SetValueText(const QString& text) override;
    QString GetValueText() const override;
    void SetRangeLabels(const QString& minimum, const QString& maximum) override;
    void SetUnitsLabel(const QString& text) override;
    void SetCheckBox(bool checked, const QString& caption) override;
    bool GetCheckBox() const override;
    // The period in hundredths of a second; the Disable box is offered only
    // when disabling is allowed, and checked for a zero period then.
    void SetPeriod(quint32 hundredths, bool disableAllowed) override;
    void GetPeriod(int& days, int& hours, int& minutes, double& seconds, bool& disabled) const override;
    void SetCurrentDetail(TUnitDetail* detail, TUnit* unit) override;
    int ShowModal() override;
    // The value box, the days box (the Disable box while the period is
    // disabled) or the check box, by the layout shown.
    QWidget* ActiveControl() const override;

private:
    // Checks the period boxes (a single digit of days, hours or minutes
    // gets its leading "0") and takes their values; false after a message,
    // or silently when a number still does not read.
    bool ReadPeriodBoxes();
    void ShowPeriodParts();
    void EnablePeriodBoxes(bool enabled);

    TUnitDetail* FDetail = nullptr;
    bool FTimeMode = false;
    bool FDisableAllowed = false;
    int FDays = 0;
    int FHours = 0;
    int FMinutes = 0;
    double FSeconds = 0;
};
