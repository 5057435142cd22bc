/*
 * Lays out the name panel that field frames share and holds the bound object as a field, leaving
 * apply, show and revert as neutral defaults for a subclass to override. The constructor builds
 * the row first and binds last; later value changes arrive through Notify, which hands them to
 * RevertEdit.
 */
#include "views/frames/FrameViewFieldDynamic.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int NamePanelWidth = 140;
constexpr int RowHeight = 25;
} // namespace

TFrame_ViewFieldDynamic::TFrame_ViewFieldDynamic(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_ViewFieldDynamic(parent, object, TObjectArray(), componentName)
{}

TFrame_ViewFieldDynamic::TFrame_ViewFieldDynamic(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                                 const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    Panel_FieldName = new QFrame(this);
    Panel_FieldName->setObjectName(QStringLiteral("Panel_FieldName"));
    Panel_FieldName->setFixedSize(NamePanelWidth, RowHeight);
    auto* panelLayout = new QHBoxLayout(Panel_FieldName);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    Label_FieldName = new QLabel(QStringLiteral("Field Name"), Panel_FieldName);
    Label_FieldName->setObjectName(QStringLiteral("Label_FieldName"));
    panelLayout->addWidget(Label_FieldName);
    layout->addWidget(Panel_FieldName, 0, Qt::AlignTop);
    // While this constructor runs, the virtual call reaches this class's BindField, even when a
    // subclass overrides it.
    BindField();
}

bool TFrame_ViewFieldDynamic::ApplyEdit()
{
    return true;
}

void TFrame_ViewFieldDynamic::ShowValue() {}

void TFrame_ViewFieldDynamic::BindField()
{
    Field = AsFieldDynamic(BoundObject);
}

void TFrame_ViewFieldDynamic::RevertEdit() {}

void TFrame_ViewFieldDynamic::Notify(TObjectMessage message)
{
    // Another code, another sender or a frame without a field changes nothing.
    if (message.Code == omValueChanged && Field && message.Sender == Field)
        RevertEdit();
}
