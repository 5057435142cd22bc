/*
 * Edits a unit's two transmission counts, each in a spin edit that writes to its integer field
 * while the user types. The details page looks the fields up by name when it loads, makes one
 * editor for each that exists and stacks them by hand in the group box. Inside an editor, each
 * change of the spin edit is compared with the field and its range: a new value in range goes
 * through ApplyEdit as a project edit, one outside is only marked red. Escape or loss of focus
 * puts the field's value back, and the Updating flag keeps such reloads from being taken for
 * typing.
 */
#include "views/n8/UnitDetailsN8Frame.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Rescale.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/services/Prompt.h"
#include "project/units/UnitObject.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QVBoxLayout>

// ---- TFrame_ViewFieldIntegerSpinEdit ----------------------------------------------------------------------

TFrame_ViewFieldIntegerSpinEdit::TFrame_ViewFieldIntegerSpinEdit(QWidget* parent, TObjectBasic* field)
    : TFrame_ViewFieldIntegerSpinEdit(parent, field, TObjectArray())
{}

TFrame_ViewFieldIntegerSpinEdit::TFrame_ViewFieldIntegerSpinEdit(QWidget* parent, TObjectBasic* field,
                                                                 const TObjectArray& objects)
    : TFrame_ViewFieldDynamic(parent, field, objects, QStringLiteral("Frame_ViewFieldIntegerSpinEdit"))
{
    SpinEdit_Value = new QSpinBox(this);
    SpinEdit_Value->setObjectName(QStringLiteral("SpinEdit_Value"));
    // The spin edit takes any number: the frame judges the range itself.
    SpinEdit_Value->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SpinEdit_Value->setFixedWidth(100);
    // Escape and the loss of focus are caught in eventFilter, so the spin edit's own events have
    // to pass through it.
    SpinEdit_Value->installEventFilter(this);
    layout()->addWidget(SpinEdit_Value);
    Panel_Info = new QFrame(this);
    Panel_Info->setObjectName(QStringLiteral("Panel_Info"));
    Panel_Info->setFrameShape(QFrame::Panel);
    Panel_Info->setFrameShadow(QFrame::Sunken);
    auto* info = new QHBoxLayout(Panel_Info);
    info->setContentsMargins(4, 0, 4, 0);
    Label_Info = new QLabel(Panel_Info);
    Label_Info->setObjectName(QStringLiteral("Label_Info"));
    info->addWidget(Label_Info);
    layout()->addWidget(Panel_Info);
    connect(SpinEdit_Value, &QSpinBox::valueChanged, this, [this] { SpinEditChange(); });
}

// IntegerField stays null when the bound field is not an integer field; the other methods test for
// that before they use it.
void TFrame_ViewFieldIntegerSpinEdit::BindField()
{
    TFrame_ViewFieldDynamic::BindField();
    IntegerField = dynamic_cast<TFieldInteger*>(Field);
}

void TFrame_ViewFieldIntegerSpinEdit::LoadView()
{
    BindField();
    if (!IntegerField) {
        Label_FieldName->clear();
        Label_Info->clear();
        return;
    }
    Label_FieldName->setText(IntegerField->GetCaption());
    const TIntRange& range = IntegerField->GetRange();
    Label_Info->setText(
        QStringLiteral(" (%1 to %2%3)")
            .arg(QString::number(range.Minimum), QString::number(range.Maximum), IntegerField->UnitText()));
    // Setting the spin edit raises valueChanged; under RunUpdating SpinEditChange sees Updating
    // and returns without writing.
    RunUpdating([this] {
        LoadLimits();
        ShowSpinValue();
    });
    // The layout is activated first so that the size hint counts the new caption and range text.
    // The details page needs the fixed size to place the next editor below this one.
    layout()->activate();
    setFixedSize(sizeHint());
}

void TFrame_ViewFieldIntegerSpinEdit::LoadLimits()
{
    // The limits are shown in the info panel and checked on change; the
    // spin edit keeps taking any number so an entry outside them can be
    // marked.
    if (IntegerField)
        SpinEdit_Value->setToolTip(Label_Info->text().trimmed());
}

void TFrame_ViewFieldIntegerSpinEdit::ShowSpinValue()
{
    if (!IntegerField)
        return;
    SpinEdit_Value->setValue(IntegerField->GetValue());
    SetValueColour(SpinEditValueInRange());
}

// Both limits belong to the range: with 1 to 10, the values 1 and 10 pass while 0 and 11 fail.
// Without a field nothing is in range, so ApplyEdit refuses.
bool TFrame_ViewFieldIntegerSpinEdit::SpinEditValueInRange() const
{
    if (!IntegerField)
        return false;
    const TIntRange& range = IntegerField->GetRange();
    const int value = SpinEdit_Value->value();
    return value >= range.Minimum && value <= range.Maximum;
}

void TFrame_ViewFieldIntegerSpinEdit::ShowValue()
{
    ShowSpinValue();
}

void TFrame_ViewFieldIntegerSpinEdit::RevertEdit()
{
    RunUpdating([this] { ShowSpinValue(); });
}

// False means nothing was written, either for want of a field or because the entry lies outside
// the range.
bool TFrame_ViewFieldIntegerSpinEdit::ApplyEdit()
{
    if (!IntegerField || !SpinEditValueInRange())
        return false;
    IntegerField->SetValueFromEditor(static_cast<IObjectObserver*>(this), SpinEdit_Value->value());
    return true;
}

void TFrame_ViewFieldIntegerSpinEdit::SpinEditChange()
{
    // A value equal to the field's is no edit. This also ends the signal raised when ShowValue
    // copies the field into the spin edit without RunUpdating.
    if (Updating || !IntegerField || SpinEdit_Value->value() == IntegerField->GetValue())
        return;
    if (SpinEditValueInRange()) {
        SetValueColour(true);
        // The value changes as it is typed, each change one command: a value
        // the project cannot store is told once the project was read again,
        // and the spin edit then shows the stored one.
        RunProjectEdit([this] {
            try {
                return ApplyEdit();
            } catch (const EField& error) {
                // A value the field refuses is no failed write.
                ShowError(error.Message());
                RevertEdit();
                return false;
            }
        });
    } else
        SetValueColour(false);
}

// The normal colour is read from the application's palette, not from the spin edit, whose own
// palette may already hold the red.
void TFrame_ViewFieldIntegerSpinEdit::SetValueColour(bool inRange)
{
    QPalette palette = SpinEdit_Value->palette();
    palette.setColor(QPalette::Text, inRange ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red));
    SpinEdit_Value->setPalette(palette);
}

// Exceptions are caught and shown here because Qt does not support throwing them out of an event
// handler.
bool TFrame_ViewFieldIntegerSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpinEdit_Value) {
        try {
            // Returning true consumes the key, so Escape only undoes the entry and does not go on
            // to the spin edit or a surrounding dialog.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                RevertEdit();
                return true;
            }
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // Opening a popup such as the context menu, or switching to another window, also
                // takes the focus; the entry is kept then, as the user is coming back to it.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                    RevertEdit();
            }
        } catch (const Exception& error) {
            ShowError(error.Message());
        }
    }
    return TFrame_ViewFieldDynamic::eventFilter(watched, event);
}

// ---- The details page -----------------------------------------------------------------------------------

TFrame_ViewUnt::TFrame_ViewUnt(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                               const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{}

// The two casts are independent and each may give null; the N8 details page needs only FUnitBase.
void TFrame_ViewUnt::BindUnit()
{
    FUnitBase = dynamic_cast<TUnitBase*>(BoundObject);
    FUnit = dynamic_cast<TUnit*>(BoundObject);
}

TFrame_ViewUntDetails::TFrame_ViewUntDetails(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                             const QString& componentName)
    : TFrame_ViewUnt(parent, object, objects, componentName)
{
    auto* layout = new QVBoxLayout(this);
    GroupBox_UnitDetails = new QGroupBox(QStringLiteral("Unit Details"), this);
    GroupBox_UnitDetails->setObjectName(QStringLiteral("GroupBox_UnitDetails"));
    layout->addWidget(GroupBox_UnitDetails);
}

TFrame_ViewUntDetailsN8::TFrame_ViewUntDetailsN8(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewUntDetailsN8(parent, object, TObjectArray())
{}

TFrame_ViewUntDetailsN8::TFrame_ViewUntDetailsN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewUntDetails(parent, object, objects, QStringLiteral("Frame_ViewUntDetailsN8"))
{}

// The editors are freed while the group box that parents them still exists, so Qt finds no child
// left to delete a second time. Nothing may be thrown out of a destructor, hence the catch.
TFrame_ViewUntDetailsN8::~TFrame_ViewUntDetailsN8()
{
    try {
        FreeFieldEditors();
    } catch (...) {
    }
}

void TFrame_ViewUntDetailsN8::FreeFieldEditors()
{
    for (TFrame_ViewFieldIntegerSpinEdit* editor : FieldEditors)
        TFrame_Base::SafeFreeAndNil(editor);
    // The loop hands over a copy of each pointer, so the list keeps the old addresses until it is
    // cleared.
    FieldEditors.clear();
}

// May be called again at any time: the old editors go before new ones are made, and a unit that is
// missing leaves the page empty.
void TFrame_ViewUntDetailsN8::LoadView()
{
    BindUnit();
    FreeFieldEditors();
    if (!FUnitBase)
        return;
    TFieldListDynamic* fields = FUnitBase->GetFieldList();
    int top = ScalePixels(20);
    for (const QString& name : {QStringLiteral("AckTxCount"), QStringLiteral("NoAckTxCount")}) {
        // A field that is absent or not an integer is skipped and takes no room, so the next
        // editor moves up.
        auto* field = fields ? dynamic_cast<TFieldInteger*>(fields->FieldByName(name)) : nullptr;
        if (!field)
            continue;
        auto* editor = new TFrame_ViewFieldIntegerSpinEdit(GroupBox_UnitDetails, field);
        editor->move(ScalePixels(20), top);
        // LoadView fixes the editor's size, and its height is needed for the next position.
        editor->LoadView();
        editor->show();
        FieldEditors.append(editor);
        // Where ScalePixels leaves numbers unchanged and an editor is 30 high, the first stands at
        // 20 and the second at 20 + 30 + 10 = 60.
        top += editor->height() + ScalePixels(10);
    }
    for (TFrame_ViewFieldIntegerSpinEdit* editor : FieldEditors)
        editor->LoadView();
}
