/*
 * Builds a small modal dialog with one text edit and OK and Cancel buttons, and hands the typed
 * text back to the caller. The buttons end the dialog with mrOk or mrCancel, and Ask turns that
 * code into its bool result.
 */
#include "views/commslog/TheFilterCommsForm.h"

#include "foundation/services/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTheFilterComms_Form::TTheFilterComms_Form(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("TheFilterComms_Form"));
    setWindowTitle(QStringLiteral("Filter Comms Log"));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Destination I/O"), this);
    DestIOFilter_Edit = new QLineEdit(this);
    SetActiveControl(DestIOFilter_Edit);
    DestIOFilter_Edit->setObjectName(QStringLiteral("DestIOFilter_Edit"));
    DestIOFilter_Edit->setMinimumWidth(220);
    label->setBuddy(DestIOFilter_Edit);
    column->addWidget(label);
    column->addWidget(DestIOFilter_Edit);
    auto* buttons = new QHBoxLayout;
    OK_BitBtn = new QPushButton(QStringLiteral("OK"), this);
    OK_BitBtn->setObjectName(QStringLiteral("OK_BitBtn"));
    // Enter in the edit presses OK; Cancel has autoDefault off so focus cannot make it the
    // default.
    OK_BitBtn->setDefault(true);
    Cancel_BitBtn = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel_BitBtn->setObjectName(QStringLiteral("Cancel_BitBtn"));
    Cancel_BitBtn->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(OK_BitBtn);
    buttons->addWidget(Cancel_BitBtn);
    column->addLayout(buttons);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool TTheFilterComms_Form::Ask(QWidget* over, QString& text)
{
    if (over) {
        // The size must be settled before width() and height() are used: over at (100, 100) sized
        // 800 x 600 has its centre at (499, 399), so a 240 x 100 dialog moves to (379, 349).
        adjustSize();
        const QRect area = over->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Cancel returns before text is touched.
    if (ShowModal() != mrOk)
        return false;
    text = DestIOFilter_Edit->text();
    return true;
}
