// The unit details dialog: one named parameter of a driver-programmed unit
// (number of transmissions, output offset, digital or pulsed paralysis,
// warm-up time, sample time) with its range. The driver-library unit's
// detail editing opens it (UnitDetailsDialogSeam). One instance lives for
// the program (TheUnitDetails_Form).
#pragma once

#include "devices/units/TextDetail.h"
#include "views/FormView.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUnit;

class TTheUnitDetails_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheUnitDetails_Form(QWidget* owner = nullptr);
    ~TTheUnitDetails_Form() override;

    // Set by the caller before the showing.
    void SetDetail(TUnit* unit, TTextDetail* detail);
    // Hides the period panel and shows the value panel.
    void ShowValuePanel();
    // The whole edit: the detail shown, the dialog run; OK checks and
    // rounds the entry, which is stored when the dialog closes with OK (the
    // caller saves the unit). True when a value was stored.
    bool EditDetail(TUnit& unit, TTextDetail& detail);
    // The range shown for the current detail.
    const TUnitDetailsRange& GetRange() const { return FRange; }

    QLabel* Param_Label = nullptr;
    QFrame* Panel_Text = nullptr;
    QLineEdit* Edit_Value = nullptr;
    QLabel* Units = nullptr;
    QGroupBox* Range_GroupBox = nullptr;
    QLabel* MaxValue_Label = nullptr;
    QLabel* MinValue_Label = nullptr;
    // Never shown by this dialog.
    QLabel* Unit_Label = nullptr;
    QFrame* Panel_Time = nullptr;
    QLineEdit* Days_Edit = nullptr;
    QLineEdit* Hours_Edit = nullptr;
    QLineEdit* Minutes_Edit = nullptr;
    QLineEdit* Seconds_Edit = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void FormShow();
    // OK: the entry checked and rounded; one the detail cannot take is told
    // and the dialog stays open.
    void OK_BitBtnClick();
    // Closing with OK: the checked entry stored; true when stored.
    bool FormClose(int modalResult);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TUnit* FUnit = nullptr;
    TTextDetail* FDetail = nullptr;
    TUnitDetailsRange FRange;
    // The entry as OK checked and rounded it.
    QString FEntryText;
};
