// The small controls of the RBX configuration window: a row of radio
// buttons of which at most one is ticked, value boxes, and the picture of a
// DIP switch bank.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QRadioButton;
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
// pixels, wider where asked), scaled for the screen.
QLabel* MakeValueBox(QWidget* owner, int width = 58);

// A picture of eight DIP switches, switch n on when bit n-1 of `word` is.
QLabel* MakeDipSwitchPicture(QWidget* owner, const QString& title, quint8 word);
