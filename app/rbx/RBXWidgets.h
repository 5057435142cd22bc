// The small controls of the RBX configuration window: a row of radio
// buttons of which at most one is ticked, value boxes, the time and date
// pickers, and the picture of a DIP switch bank.
#pragma once

#include "devices/rbx/RBXCodes.h"

#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QDate;
class QDateEdit;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTime;
class QTimeEdit;
class QWidget;

// One channel's choice: a row of radio buttons, none or one ticked.
class TRadioArray
{
public:
    // The buttons go into the grid at `row`, from column `firstColumn` on.
    TRadioArray(QWidget* owner, QGridLayout* grid, int row, int firstColumn, int count);

    // 1-based column of the ticked button; 0 when none is.
    int Checked() const;
    // Ticks the column's button; 0 (or a column it has not) unticks all.
    void Check(int column);
    void SetEnabled(bool enabled);
    QRadioButton* Button(int column) const { return FButtons.at(column - 1); }
    int Count() const { return int(FButtons.size()); }

private:
    QList<QRadioButton*> FButtons;
    QButtonGroup* FGroup = nullptr;
};

// A value box: a framed read-only text of the window's fixed size (58 by 17
// pixels, wider where asked), scaled for the screen, and at least as wide
// as the widest text of its kind in either format ("-2147483648" and
// "$FFFFFFFF" for counts, "$FFFF8000" for signed values, "65535" and
// "$FFFF" for the others), so that no value loses a character.
QLabel* MakeValueBox(QWidget* owner, rbx::TValueKind kind, int width = 58);

// Gives the edit of a value the width of the widest text of its kind (as
// above), at most `width` pixels where that is enough.
void FitValueEdit(QLineEdit* edit, rbx::TValueKind kind, int width);

// A picker of minutes and seconds ("mm:ss"), set to 00:00.
QTimeEdit* MakeTimePicker(QWidget* owner);

// The time the picker shows, a part still being typed included (a single
// "2" typed into the minutes stays pending until the picker loses focus).
QTime ShownTime(QTimeEdit* picker);

// A date box ("dd/MM/yyyy") set to `date`.
QDateEdit* MakeDatePicker(QWidget* owner, const QDate& date);

// Lets digits typed into a time or date picker go into a part of it whatever
// is selected: with the whole text (or a part of a part) selected, or the
// cursor standing in a part that is already filled, the part at the cursor
// (the first part when the whole text is selected) is chosen first, so that
// "12:30" typed over "00:00" gives 12:30, as it does into a chosen part.
void TypeIntoParts(QDateTimeEdit* picker);

// A picture of eight DIP switches, switch n on when bit n-1 of `word` is.
QLabel* MakeDipSwitchPicture(QWidget* owner, const QString& title, quint8 word);
