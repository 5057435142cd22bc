// "Filter Comms Log": asks for the destination I/O text by which the
// communications log lists its captured lines (only the lines whose
// destination I/O text occurs within it).
#pragma once

#include "views/FormBase.h"

class QLineEdit;
class QPushButton;

class TTheFilterComms_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheFilterComms_Form(QWidget* owner = nullptr);

    QLineEdit* DestIOFilter_Edit = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    // Shown modally over `over` (nullptr: where it is); true on OK with the
    // edit's text in `text`.
    bool Ask(QWidget* over, QString& text);
};
