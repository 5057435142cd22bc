/*
 * Lets the user change two text values in a modal form and hands them back if accepted.
 * RunEditValuesDialog wraps the request's check so that it reads the live edits, then Execute
 * fills the controls, keeps the check for the OK handler and blocks in ShowModal. OK closes the
 * form when the check passes; Cancel closes it without asking. The form is reused, so Execute sets
 * each text and row visibility again, and the edits still hold the accepted texts after it has
 * closed.
 */
#include "app/dialogs/EditValuesForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/services/Prompt.h"

#include "devices/units/EditValuesDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLabel* NewLabel(const char* name, QWidget* parent)
{
    return NewNamedControl<QLabel>(name, parent);
}

} // namespace

TForm_EditValues::TForm_EditValues(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("Form_EditValues"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    auto* column = new QVBoxLayout(this);
    auto* headings = new QGridLayout;
    Label10 = NewLabel("Label10", this);
    Label11 = NewLabel("Label11", this);
    Label20 = NewLabel("Label20", this);
    Label21 = NewLabel("Label21", this);
    Label30 = NewLabel("Label30", this);
    Label31 = NewLabel("Label31", this);
    headings->addWidget(Label10, 0, 0);
    headings->addWidget(Label11, 0, 1);
    headings->addWidget(Label20, 1, 0);
    headings->addWidget(Label21, 1, 1);
    headings->addWidget(Label30, 2, 0);
    headings->addWidget(Label31, 2, 1);
    headings->setColumnStretch(1, 1);
    column->addLayout(headings);
    auto* values = new QGridLayout;
    Label_Value1 = NewLabel("Label_Value1", this);
    Edit_Value1 = new QLineEdit(this);
    SetActiveControl(Edit_Value1);
    Edit_Value1->setObjectName(QStringLiteral("Edit_Value1"));
    Label_Value1Note = NewLabel("Label_Value1Note", this);
    Label_Value2 = NewLabel("Label_Value2", this);
    Edit_Value2 = new QLineEdit(this);
    Edit_Value2->setObjectName(QStringLiteral("Edit_Value2"));
    Label_Value2Note = NewLabel("Label_Value2Note", this);
    values->addWidget(Label_Value1, 0, 0);
    values->addWidget(Edit_Value1, 0, 1);
    values->addWidget(Label_Value1Note, 0, 2);
    values->addWidget(Label_Value2, 1, 0);
    values->addWidget(Edit_Value2, 1, 1);
    values->addWidget(Label_Value2Note, 1, 2);
    column->addLayout(values);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { Cancel_BitBtnClick(); });
}

TForm_EditValues::~TForm_EditValues() = default;

bool TForm_EditValues::Execute(const QString& caption, const QString& label10, const QString& label11,
                               const QString& label20, const QString& label21, const QString& label30,
                               const QString& label31, const QString& name1, const QString& value1,
                               const QString& note1, const QString& name2, const QString& value2, const QString& note2,
                               TValidateValues validate)
{
    // Closing the window by its title bar runs neither button handler, so the false set here is
    // then what Execute answers.
    Result = false;
    ValidateValues = std::move(validate);
    setWindowTitle(caption);
    Label10->setText(label10);
    Label11->setText(label11);
    Label20->setText(label20);
    Label21->setText(label21);
    Label30->setText(label30);
    Label31->setText(label31);
    // A pair without texts takes no room.
    for (const auto& [heading, value] :
         {std::pair{Label10, Label11}, std::pair{Label20, Label21}, std::pair{Label30, Label31}}) {
        // Both directions are set because an earlier showing may have hidden the row. A call from
        // RunEditValuesDialog passes one heading, so row 0 shows with an empty Label11 while rows
        // 1 and 2 are hidden.
        const bool used = !heading->text().isEmpty() || !value->text().isEmpty();
        heading->setVisible(used);
        value->setVisible(used);
    }
    Label_Value1->setText(name1);
    Edit_Value1->setText(value1);
    Label_Value1Note->setText(note1);
    Label_Value2->setText(name2);
    Edit_Value2->setText(value2);
    Label_Value2Note->setText(note2);
    ShowModal();
    // The check may hold references to the caller's objects, as the one from RunEditValuesDialog
    // does, so it must not outlive this showing.
    ValidateValues = nullptr;
    return Result;
}

void TForm_EditValues::OK_BitBtnClick()
{
    Result = false;
    // Without a check the values are accepted as typed. A refusal returns with Result false and
    // the form still open, so the user can correct the texts and press OK again.
    if (ValidateValues && !ValidateValues())
        return;
    Result = true;
    done(mrOk);
}

void TForm_EditValues::Cancel_BitBtnClick()
{
    Result = false;
    done(mrCancel);
}

bool RunEditValuesDialog(TForm_EditValues& form, const TEditValuesRequest& request, QString& value1, QString& value2)
{
    TForm_EditValues::TValidateValues validate;
    // Wrapped only when the request has a check: a lambda around an empty one would count as set,
    // and OK would then call through it.
    if (request.Validate)
        validate = [&form, &request] { return request.Validate(form.Edit_Value1->text(), form.Edit_Value2->text()); };
    if (!form.Execute(request.Caption, request.Label, QString(), QString(), QString(), QString(), QString(),
                      request.Name1, request.Value1, request.Range1, request.Name2, request.Value2, request.Range2,
                      std::move(validate)))
        return false;
    // Reached after acceptance only; on every other way out the caller's two strings keep what
    // they held.
    value1 = form.Edit_Value1->text();
    value2 = form.Edit_Value2->text();
    return true;
}
