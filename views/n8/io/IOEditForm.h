// The "IO Edit" dialog of one I/O point of an N8 unit: its name and, by the
// point's edit flags, its update, debounce, filter and fail-safe settings,
// its scaling (TFrame_ViewIOScalingEdit) and its set points
// (TFrame_ViewIOSetpointParamEdit). Every entry is checked before anything
// is written: a failed check shows one error box and leaves the dialog open
// with the entries as typed.
#pragma once

#include "views/FormView.h"
#include "views/frames/FrameView.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TIO;
class TIOAin;
class TIOAnalogue;
class TIOAot;
class TIODin;
class TIODot;
class TIOPot;

// The scaling of an analogue point, typed as Low and High engineering
// values or as Zero and Span.
class TFrame_ViewIOScalingEdit : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewIOScalingEdit(QWidget* parent, TObjectBasic* object);
    TFrame_ViewIOScalingEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QComboBox* ComboBox_Scaling = nullptr;
    QLabel* Label_Comment = nullptr;
    QWidget* Panel_LowHigh = nullptr;
    QLineEdit* Edit_Low = nullptr;
    QLabel* Label_LowUnit = nullptr;
    QLineEdit* Edit_High = nullptr;
    QLabel* Label_HighUnit = nullptr;
    QWidget* Panel_ZeroSpan = nullptr;
    QLineEdit* Edit_Zero = nullptr;
    QLineEdit* Edit_Span = nullptr;

    void LoadView() override;
    // True without an analogue point. The equal-values and range messages
    // are shown whatever the flag.
    bool ValidateInput(bool showErrors) override;
    // ValidateInput with errors shown, then Zero and Span into the point
    // (not saved).
    bool ApplyInput() override;
    void ComboBox_ScalingChange();

    qint32 ValidatedZero() const { return FZero; }
    double ValidatedSpan() const { return FSpan; }
    // The message for a zero (z) and span (s) each -1 below, 1 above and 0
    // within their limits; "" when both are 0.
    static QString RangeMessage(int z, int s);

private:
    void Build();
    void ResolvePoint();

    TIOAnalogue* FAnalogue = nullptr;
    TIOAin* FAin = nullptr;
    TIOAot* FAot = nullptr;
    qint32 FZero = 0;
    double FSpan = 0;
};

// The set points of an analogue input.
class TFrame_ViewIOSetpointParamEdit : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewIOSetpointParamEdit(QWidget* parent, TObjectBasic* object);
    TFrame_ViewIOSetpointParamEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QLineEdit* Edit_Low = nullptr;
    QLineEdit* Edit_High = nullptr;
    QCheckBox* CheckBox_Invert = nullptr;
    QCheckBox* CheckBox_Window = nullptr;
    QLabel* Label_Units = nullptr;
    QComboBox* ComboBox_Units = nullptr;

    void LoadView() override;
    // False without an analogue input; Low greater than High fails (its
    // message only with the flag), equal values pass.
    bool ValidateInput(bool showErrors) override;
    // ValidateInput with errors shown, then the four values into the point
    // (not saved).
    bool ApplyInput() override;

private:
    void Build();

    TIOAin* FAin = nullptr;
    double FLow = 0;
    double FHigh = 0;
};

class TForm_ViewIOEdit : public TForm_View
{
    Q_OBJECT
public:
    // Each shows the rows of the bound point's edit flags.
    TForm_ViewIOEdit(QWidget* owner, TObjectBasic* object);
    TForm_ViewIOEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    // Several points: no Name row; reading and writing use the object, or
    // the first of the array.
    TForm_ViewIOEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* object, const TObjectArray& objects);

    QWidget* Panel_Description = nullptr;
    QWidget* Panel_Name = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QWidget* Panel_UpdateTime = nullptr;
    QLineEdit* Edit_UpdateTime = nullptr;
    QLabel* Label_UpdateTimeUnit = nullptr;
    QWidget* Panel_DebounceTime = nullptr;
    QLineEdit* Edit_DebounceTime = nullptr;
    QLabel* Label_DebounceTimeUnit = nullptr;
    QWidget* Panel_FilterTime = nullptr;
    QLineEdit* Edit_FilterTime = nullptr;
    QLabel* Label_FilterTimeUnit = nullptr;
    QWidget* Panel_FailSafeTime = nullptr;
    QLineEdit* Edit_FailSafeTime = nullptr;
    QLabel* Label_FailSafeTimeUnit = nullptr;
    QWidget* Panel_FailSafeValue = nullptr;
    QLineEdit* Edit_FailSafeValue = nullptr;
    QLabel* Label_FailSafeValueUnit = nullptr;
    QWidget* Panel_FailSafeState = nullptr;
    QCheckBox* CheckBox_FailSafeState = nullptr;
    QGroupBox* GroupBox_Scaling = nullptr;
    QGroupBox* GroupBox_Setpoint = nullptr;
    QWidget* Panel_Buttons = nullptr;
    QPushButton* Button_Apply = nullptr;
    QPushButton* Button_Cancel = nullptr;

    // Shows each row whose bit is set (the Name row only for fewer than two
    // objects) and makes the scaling and set-point frames of shown rows.
    void SetEditFlags(quint16 flags);
    quint16 GetEditFlags() const { return FEditFlags; }
    TFrame_ViewIOScalingEdit* ScalingFrame() const { return FScalingFrame; }
    TFrame_ViewIOSetpointParamEdit* SetpointFrame() const { return FSetpointFrame; }

    // The visible rows from the point.
    void LoadView() override;
    // Name, update, debounce, filter, fail-safe, set points, scaling; the
    // first failure ends it.
    bool ValidateInput(bool showErrors) override;
    // Validates with errors shown, then writes every shown value and saves
    // the point; answers whether all went in. When not (also when the save
    // fails), the point keeps the values it had.
    bool ApplyInput() override;
    // Apply: closes with OK when ApplyInput succeeds.
    void Button_ApplyClick();
    // The first row shown (the name, else the first time or value), its
    // text selected: what the user types replaces it.
    QWidget* ActiveControl() const override;

protected:
    // Clears the fail-safe time unit, then LoadView.
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void ResolvePoint();
    // The validated values into the point, then its save.
    bool ApplyValues();
    QWidget* AddRow(const char* name, const QString& caption, QWidget* editor, QLabel** unit);

    TIO* FIO = nullptr;
    TIODin* FDin = nullptr;
    TIODot* FDot = nullptr;
    TIOAot* FAot = nullptr;
    TIOAin* FAin = nullptr;
    TIOAnalogue* FAnalogue = nullptr;
    TIOPot* FPot = nullptr;
    quint16 FEditFlags = 0;
    TFrame_ViewIOScalingEdit* FScalingFrame = nullptr;
    TFrame_ViewIOSetpointParamEdit* FSetpointFrame = nullptr;
    // Parsed by ValidateInput; -1 when not set.
    qint32 FUpdateTime = -1;
    qint32 FFailSafeTime = -1;
    double FDebounceTime = -1;
    double FFilterTime = -1;
    double FFailSafeValue = -1;
};
