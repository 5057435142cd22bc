// A whole number within limits, asked in a small dialog made for the
// question and freed after it (the broadcast address of a unit).
#pragma once

#include "views/FormView.h"

class QLabel;
class QPushButton;
class QSpinBox;

class TForm_SpinEdit : public TForm_View
{
    Q_OBJECT
public:
    explicit TForm_SpinEdit(QWidget* owner = nullptr);
    ~TForm_SpinEdit() override;

    QLabel* Label_Field = nullptr;
    QSpinBox* SpinEdit = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
};

// The dialog over the owner, captioned, the label beside the spin edit of
// minimum..maximum preset with the value: true when it ended with OK. The
// spin edit's value comes back in `result` in every case.
bool EditIntegerWithSpinEdit(QWidget* owner, const QString& caption, const QString& label, int& result, int value,
                             int maximum, int minimum);
