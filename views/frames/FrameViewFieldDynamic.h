// The frame that edits one field of a model object: a name panel and, in the
// subclasses, the editor. Enter applies, Esc reverts, leaving the editor
// applies, and a value the field rejects is shown in the error balloon.
#pragma once

#include "foundation/objects/FieldDynamic.h"
#include "views/frames/FrameView.h"

class QLabel;

class TFrame_ViewFieldDynamic : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewFieldDynamic(QWidget* parent, TObjectBasic* object,
                            const QString& componentName = QStringLiteral("Frame_ViewFieldDynamic"));
    TFrame_ViewFieldDynamic(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                            const QString& componentName = QStringLiteral("Frame_ViewFieldDynamic"));

    QFrame* Panel_FieldName = nullptr;
    QLabel* Label_FieldName = nullptr;

    // The bound object as a field; nil when it is none.
    TFieldDynamic* Field = nullptr;

    // Writes the editor's value into the field; true here.
    virtual bool ApplyEdit();
    // Shows the field's value; nothing here.
    virtual void ShowValue();
    // Field := the bound object taken as a field.
    virtual void BindField();
    // Shows the field's value again; nothing here.
    virtual void RevertEdit();
    // A value the field took from elsewhere, or got back when an edit could
    // not be stored: RevertEdit, so that the editor shows what is stored.
    void Notify(TObjectMessage message) override;
};
