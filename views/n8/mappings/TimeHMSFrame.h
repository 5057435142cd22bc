// The hours:minutes:seconds entry of the mapping dialog: three two-digit
// edits and an optional "Disable" check box. A part that is not a number, or
// that takes the total past the maximum, turns red and makes the frame
// invalid.
#pragma once

#include "views/frames/FrameBase.h"

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;

class TFrame_TimeHMS : public TFrame_Base
{
    Q_OBJECT
public:
    explicit TFrame_TimeHMS(QWidget* parent = nullptr);

    QLineEdit* Edit_Hours = nullptr;
    QLineEdit* Edit_Minutes = nullptr;
    QLineEdit* Edit_Seconds = nullptr;
    QCheckBox* CheckBox_Enable = nullptr;

    // Clamped to minimum..maximum; becomes the value and the last value set.
    void SetSeconds(int value);
    // The disabled value while disabled, else the parts added up.
    int GetSeconds() const;
    bool IsValid() const;
    // Shows the check box as "Disable".
    void ShowDisableBox();
    bool IsDisabled() const;
    int GetMinimum() const { return FMinimum; }
    int GetMaximum() const { return FMaximum; }
    // A part of -1 is no number.
    int Part(int index) const { return FParts[index]; }
    // Whether part 0 (hours), 1 or 2 shows red.
    bool PartInError(int index) const { return FErrors[index]; }

    // After every change of a part or of the check box, and when an edit is
    // left.
    std::function<void(TFrame_TimeHMS*)> OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(int index) const;
    void PartChanged();
    void CheckParts();
    void ShowValue(int value);
    void EnableClick();
    void Changed();

    int FMinimum = 0;
    int FMaximum = 65535;
    int FValue = 0;
    int FLastValue = 0;
    int FDisabledValue = 0;
    std::array<int, 3> FParts{0, 0, 0};
    std::array<bool, 3> FErrors{false, false, false};
    bool FInverted = false;
};
