#include "views/frames/FrameViewFieldString.h"

#include "foundation/services/Prompt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace {
constexpr int EditWidth = 180;

// The frame's name panel height and the edit's right edge are its size.
void FitToControls(QWidget* frame, const QWidget* edit, const QWidget* panel)
{
    // Laid out at the size its fixed controls ask for first: a frame not yet
    // shown has no size of its own, and the edit would be squeezed.
    frame->setFixedSize(frame->layout()->sizeHint());
    frame->layout()->activate();
    frame->setFixedSize(edit->geometry().right() + 1, panel->geometry().bottom() + 1);
}
} // namespace

TFrame_ViewFieldString::TFrame_ViewFieldString(QWidget* parent, TObjectBasic* field)
    : TFrame_ViewFieldString(parent, field, TObjectArray())
{}

TFrame_ViewFieldString::TFrame_ViewFieldString(QWidget* parent, TObjectBasic* field, const TObjectArray& objects)
    : TFrame_ViewFieldDynamic(parent, field, objects, QStringLiteral("Frame_ViewFieldString"))
{
    Edit_FieldValue = new QLineEdit(this);
    Edit_FieldValue->setObjectName(QStringLiteral("Edit_FieldValue"));
    Edit_FieldValue->setFixedSize(EditWidth, Panel_FieldName->height());
    Edit_FieldValue->installEventFilter(this);
    layout()->addWidget(Edit_FieldValue);
    FitToControls(this, Edit_FieldValue, Panel_FieldName);

    StringField = AsFieldString(BoundObject);
    if (StringField) {
        Label_FieldName->setText(StringField->GetCaption());
        Edit_FieldValue->setReadOnly(StringField->GetReadOnly());
    } else
        Label_FieldName->clear();
    AttachToModel();
}

bool TFrame_ViewFieldString::CanLeaveView()
{
    if (QApplication::focusWidget() == Edit_FieldValue)
        return ApplyEdit();
    return true;
}

bool TFrame_ViewFieldString::ApplyEdit()
{
    if (!StringField || StringField->GetReadOnly())
        return false;
    if (FApplying)
        return false;
    struct TClearApplying
    {
        bool& Flag;
        ~TClearApplying() { Flag = false; }
    } clear{FApplying};
    FApplying = true;
    // The edit is one command: a value the field refuses puts back what it
    // wrote, a write that fails reads the project again (the field then
    // shows what is stored) once this frame's event is done.
    return RunProjectEdit([this] {
        try {
            StringField->SetFromEditor(static_cast<IObjectObserver*>(this), Edit_FieldValue->text());
            return true;
        } catch (const EField& error) {
            ShowFieldErrorHint(error.Message(), true, Edit_FieldValue, 200, 100);
            return false;
        }
    });
}

void TFrame_ViewFieldString::ShowValue()
{
    if (StringField)
        Edit_FieldValue->setText(StringField->GetValue());
}

void TFrame_ViewFieldString::RevertEdit()
{
    RunUpdating([this] { ShowValue(); });
}

void TFrame_ViewFieldString::LoadView()
{
    RunUpdating([this] { ShowValue(); });
}

void TFrame_ViewFieldString::Edit_FieldValueKeyDown(int key)
{
    if (Updating)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ApplyEdit();
    else if (key == Qt::Key_Escape)
        RevertEdit();
}

void TFrame_ViewFieldString::Edit_FieldValueExit()
{
    if (!Updating)
        ApplyEdit();
}

bool TFrame_ViewFieldString::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Edit_FieldValue)
        return TFrame_ViewFieldDynamic::eventFilter(watched, event);
    // The key and exit handlers are where the user's command ends: other
    // errors than the field's are shown there and the program goes on.
    try {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                Edit_FieldValueKeyDown(key);
                // The keys stop here: a dialog holding the frame neither
                // accepts nor closes on them.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A pop-up or another window taking the focus is no exit.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                Edit_FieldValueExit();
        }
    } catch (const Exception& error) {
        ShowError(error.Message());
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    return TFrame_ViewFieldDynamic::eventFilter(watched, event);
}
