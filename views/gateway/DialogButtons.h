// What the gateway dialogs share: the OK and Cancel buttons at their foot,
// their spin edits and direction arrows.
#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// A row with the default button (named OK_BitBtn, captioned `okCaption`) and
// Cancel (Cancel_BitBtn) at its right.
QHBoxLayout* OkCancelRow(QWidget* owner, const QString& okCaption, QPushButton*& ok, QPushButton*& cancel);

// A spin edit of the range, named as in the form.
QSpinBox* SpinEdit(QWidget* parent, int minimum, int maximum, const QString& name);
// A large bold direction arrow ("<", ">", "--").
QLabel* Arrow(QWidget* parent, const QString& text);
