// The OK and Cancel buttons at the foot of the gateway dialogs.
#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// A row with the default button (named OK_BitBtn, captioned `okCaption`) and
// Cancel (Cancel_BitBtn) at its right.
QHBoxLayout* OkCancelRow(QWidget* owner, const QString& okCaption, QPushButton*& ok, QPushButton*& cancel);
