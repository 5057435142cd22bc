/*
 * Builds a one-question modal dialog for a whole number and runs it through a single function. The
 * form only wires its buttons to the modal results; limits, preset and texts are put in from
 * outside before ShowModal.
 */
#include "app/dialogs/SpinEditForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/services/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

TForm_SpinEdit::TForm_SpinEdit(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("Form_SpinEdit"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label_Field = new QLabel(this);
    Label_Field->setObjectName(QStringLiteral("Label_Field"));
    SpinEdit = new QSpinBox(this);
    SetActiveControl(SpinEdit);
    SpinEdit->setObjectName(QStringLiteral("SpinEdit"));
    row->addWidget(Label_Field);
    row->addWidget(SpinEdit, 1);
    column->addLayout(row);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TForm_SpinEdit::~TForm_SpinEdit() = default;

bool EditIntegerWithSpinEdit(QWidget* owner, const QString& caption, const QString& label, int& result, int value,
                             int maximum, int minimum)
{
    auto form = std::make_unique<TForm_SpinEdit>(owner);
    // The limits go in before the value because the spin box clamps what it is given: with Qt's
    // default range of 0 to 99, a preset of 250 would become 99.
    form->SpinEdit->setMinimum(minimum);
    form->SpinEdit->setMaximum(maximum);
    form->SpinEdit->setValue(value);
    form->setWindowTitle(caption);
    form->Label_Field->setText(label);
    const bool ok = form->ShowModal() == mrOk;
    // Read while the form still exists; the unique_ptr frees it on return.
    result = form->SpinEdit->value();
    return ok;
}
