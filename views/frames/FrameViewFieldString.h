// The frame that edits a text field: its caption and an edit box.
//
// Enter writes the text into the field (SetFromEditor, this frame being the
// editing view, so every other observer learns of it); Esc shows the field's
// value again; leaving the edit box applies too. A value the field refuses
// with a field error is shown in the error balloon: the edit keeps the text
// and the focus, the field its value. Other errors reach the caller.
#pragma once

#include "views/frames/FrameViewFieldDynamic.h"

class QLineEdit;

class TFrame_ViewFieldString : public TFrame_ViewFieldDynamic
{
    Q_OBJECT
public:
    // CreateForObject: the frame for the field, sized to its controls.
    TFrame_ViewFieldString(QWidget* parent, TObjectBasic* field);
    TFrame_ViewFieldString(QWidget* parent, TObjectBasic* field, const TObjectArray& objects);

    QLineEdit* Edit_FieldValue = nullptr;

    // The bound object as a text field; nil when it is none.
    TFieldString* StringField = nullptr;

    // While the edit box has the focus, ApplyEdit; otherwise true.
    bool CanLeaveView() override;
    // False without a text field or for a read-only one; else the edit's text
    // goes to the field: true, or false when the field refused it (shown in
    // the balloon).
    bool ApplyEdit() override;
    void ShowValue() override;
    // ShowValue under Updating.
    void RevertEdit() override;
    void LoadView() override;

    // Enter applies, Esc reverts; nothing while Updating.
    void Edit_FieldValueKeyDown(int key);
    // Applies unless Updating.
    void Edit_FieldValueExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An apply is running: the balloon's focus changes must not apply again.
    bool FApplying = false;
};
