/*
 * Edits one I/O point, or several bound together, in a form whose rows are chosen by the point's
 * edit flags. Scaling and setpoints have frames of their own, which SetEditFlags creates inside
 * the form's group boxes. Applying runs in two passes: ValidateInput parses the visible editors
 * into member variables, then ApplyValues copies those into the point and has the frames do the
 * same. The form wraps the second pass in one object change and calls ApplyChange at its end; the
 * frames only set values and never save by themselves.
 */
#include "views/n8/io/IOEditForm.h"

#include "foundation/core/Exceptions.h"
#include "foundation/objects/ObjectChange.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "n8model/core/Scaling.h"
#include "n8model/io/IOPoints.h"
#include "views/tables/ErrorHandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each form row has a layout of its own, so a shared minimum width is what makes the editors line
// up.
constexpr int LabelWidth = 100;

QLabel* FixedLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setMinimumWidth(LabelWidth);
    return label;
}

QLineEdit* NamedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Reduces two range tests to -1 for below, 1 for above and 0 for within, the form RangeMessage
// combines. Below wins if both are true.
int Side(bool below, bool above)
{
    return below ? -1 : (above ? 1 : 0);
}

} // namespace

// ---- TFrame_ViewIOScalingEdit -----------------------------------------------------------------------

TFrame_ViewIOScalingEdit::TFrame_ViewIOScalingEdit(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewIOScalingEdit(parent, object, TObjectArray())
{}

// The widgets must exist before LoadView writes to them. The shorter constructor delegates here
// with an empty array.
TFrame_ViewIOScalingEdit::TFrame_ViewIOScalingEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewIOScalingEdit"))
{
    Build();
    LoadView();
}

// Both panels are built once and stay alive; switching the mode only shows one and hides the
// other, so text typed in the hidden panel is kept.
void TFrame_ViewIOScalingEdit::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    ComboBox_Scaling = new QComboBox(this);
    ComboBox_Scaling->setObjectName(QStringLiteral("ComboBox_Scaling"));
    ComboBox_Scaling->addItems({QStringLiteral("Low and High Values"), QStringLiteral("Zero and Span")});
    // Index 0 matches the panel visible at first, Panel_ZeroSpan being hidden below. The signal is
    // connected last, so this call cannot reach panels not yet made.
    ComboBox_Scaling->setCurrentIndex(0);
    Label_Comment = new QLabel(this);
    Label_Comment->setObjectName(QStringLiteral("Label_Comment"));
    Label_Comment->hide();
    top->addWidget(ComboBox_Scaling);
    top->addWidget(Label_Comment);
    top->addStretch(1);
    layout->addLayout(top);

    Panel_LowHigh = new QWidget(this);
    Panel_LowHigh->setObjectName(QStringLiteral("Panel_LowHigh"));
    auto* lowHigh = new QGridLayout(Panel_LowHigh);
    lowHigh->setContentsMargins(0, 0, 0, 0);
    Edit_Low = NamedEdit("Edit_Low", Panel_LowHigh);
    Edit_High = NamedEdit("Edit_High", Panel_LowHigh);
    Label_LowUnit = new QLabel(Panel_LowHigh);
    Label_LowUnit->setObjectName(QStringLiteral("Label_LowUnit"));
    Label_HighUnit = new QLabel(Panel_LowHigh);
    Label_HighUnit->setObjectName(QStringLiteral("Label_HighUnit"));
    lowHigh->addWidget(FixedLabel(QStringLiteral("Low"), Panel_LowHigh), 0, 0);
    lowHigh->addWidget(Edit_Low, 0, 1);
    lowHigh->addWidget(Label_LowUnit, 0, 2);
    lowHigh->addWidget(FixedLabel(QStringLiteral("High"), Panel_LowHigh), 1, 0);
    lowHigh->addWidget(Edit_High, 1, 1);
    lowHigh->addWidget(Label_HighUnit, 1, 2);
    // The same width is reserved in Panel_ZeroSpan, which has no unit labels, so the edits keep
    // their place when the mode changes.
    lowHigh->setColumnMinimumWidth(2, 110);
    layout->addWidget(Panel_LowHigh);

    Panel_ZeroSpan = new QWidget(this);
    Panel_ZeroSpan->setObjectName(QStringLiteral("Panel_ZeroSpan"));
    auto* zeroSpan = new QGridLayout(Panel_ZeroSpan);
    zeroSpan->setContentsMargins(0, 0, 0, 0);
    Edit_Zero = NamedEdit("Edit_Zero", Panel_ZeroSpan);
    Edit_Span = NamedEdit("Edit_Span", Panel_ZeroSpan);
    zeroSpan->addWidget(FixedLabel(QStringLiteral("Zero"), Panel_ZeroSpan), 0, 0);
    zeroSpan->addWidget(Edit_Zero, 0, 1);
    zeroSpan->addWidget(FixedLabel(QStringLiteral("Span"), Panel_ZeroSpan), 1, 0);
    zeroSpan->addWidget(Edit_Span, 1, 1);
    zeroSpan->setColumnMinimumWidth(2, 110);
    layout->addWidget(Panel_ZeroSpan);
    Panel_ZeroSpan->hide();

    connect(ComboBox_Scaling, &QComboBox::currentIndexChanged, this, [this] { ComboBox_ScalingChange(); });
}

// Called again on each load and validation, so the pointers follow the object bound at that time.
// They can be null and are tested before use.
void TFrame_ViewIOScalingEdit::ResolvePoint()
{
    FAnalogue = BoundObjectOfClass<TIOAnalogue>();
    FAin = BoundObjectOfClass<TIOAin>();
    FAot = BoundObjectOfClass<TIOAot>();
}

// Fills both panels whatever the mode, so the hidden one is ready when the user switches. Without
// an analogue point the unit labels are cleared and the edits are left as they are.
void TFrame_ViewIOScalingEdit::LoadView()
{
    RunUpdating([this] {
        ResolvePoint();
        if (!FAnalogue) {
            Label_LowUnit->clear();
            Label_HighUnit->clear();
            return;
        }
        // Makes the unit exactly two characters wide: "C" becomes " C" and "mbar" becomes "mb".
        const QString unit = FAnalogue->GetUnitText().left(2).rightJustified(2);
        try {
            Edit_Low->setText(FloatToGeneralText(FAnalogue->GetZeroScaleValue()));
            Edit_High->setText(FloatToGeneralText(FAnalogue->GetFullScaleValue()));
        } catch (const Exception&) {
            // A zero Span gives no engineering values: the boxes stay empty.
            Edit_Low->clear();
            Edit_High->clear();
        }
        Edit_Zero->setText(QString::number(FAnalogue->GetZero()));
        Edit_Span->setText(FloatToGeneralText(FAnalogue->GetSpan()));
        Label_LowUnit->setText(unit + QStringLiteral(" => ") + FAnalogue->GetZeroScaleText());
        Label_HighUnit->setText(unit + QStringLiteral(" => ") + FAnalogue->GetFullScaleText());
    });
}

// Switches panels without converting anything: values typed as low and high are not carried over
// to zero and span, or the reverse.
void TFrame_ViewIOScalingEdit::ComboBox_ScalingChange()
{
    if (Updating)
        return;
    const bool lowHigh = ComboBox_Scaling->currentIndex() == 0;
    Panel_LowHigh->setVisible(lowHigh);
    Panel_ZeroSpan->setVisible(!lowHigh);
}

// Takes the results of Side for the zero and the span, and gives an empty text when both are 0.
QString TFrame_ViewIOScalingEdit::RangeMessage(int z, int s)
{
    const QString head = QStringLiteral("Range can not be set: ");
    const QString zeroHigh = QStringLiteral("required Zero is to high");
    const QString zeroLow = QStringLiteral("required Zero is to low");
    const QString spanHigh = QStringLiteral("required Span is to high");
    const QString spanLow = QStringLiteral("required Span is to low");
    // The factor 16 keeps the nine combinations apart in one number. A zero too high (1) with a
    // span too low (-1) gives 1 - 16 = -15, while a zero too low with a span too high gives 15.
    switch (z + 16 * s) {
    case 1:
        return head + zeroHigh;
    case -1:
        return head + zeroLow;
    case 16:
        return head + spanHigh;
    case -16:
        return head + spanLow;
    case 17:
        return head + spanHigh + QStringLiteral(", ") + zeroHigh;
    case 15:
        return head + spanHigh + QStringLiteral(", ") + zeroLow;
    case -15:
        return head + spanLow + QStringLiteral(", ") + zeroHigh;
    case -17:
        return head + spanLow + QStringLiteral(", ") + zeroLow;
    default:
        return QString();
    }
}

// Leaves the accepted values in FZero and FSpan for ApplyInput; the point itself is not changed.
// Without an analogue point there is nothing to check and the result is true. The index of the
// combo box decides which pair of edits is read, so the hidden pair is ignored.
bool TFrame_ViewIOScalingEdit::ValidateInput(bool showErrors)
{
    ResolvePoint();
    if (!FAnalogue)
        return true;
    QString message;
    const TIntRange zeroLimits = FAnalogue->GetZeroLimits();
    const TFloatRange spanLimits = FAnalogue->GetSpanLimits();
    // In this mode the texts are Zero and Span already, so they are parsed straight into the
    // members. The span is not looked at when the zero fails, which limits the user to one message
    // at a time.
    if (ComboBox_Scaling->currentIndex() != 0) {
        return ValidateIntegerText(Edit_Zero->text(), QStringLiteral("Invalid Zero Value"),
                                   QStringLiteral("The Zero value is outside the valid range"), zeroLimits, FZero,
                                   message, showErrors) &&
               ValidateFloatTextInRange(Edit_Span->text(), QStringLiteral("Invalid Span Value"),
                                        QStringLiteral("The Span Value is outside the valid range"), spanLimits, FSpan,
                                        message, showErrors);
    }
    double low = 0;
    double high = 0;
    if (!ValidateFloatText(Edit_Low->text(), QStringLiteral("Invalid Low Value"), low, message, showErrors) ||
        !ValidateFloatText(Edit_High->text(), QStringLiteral("Invalid High Value"), high, message, showErrors))
        return false;
    // Two equal values describe a single point, from which no span can be derived, so they are
    // refused before the computation.
    if (low == high) {
        ShowError(ScalingEqualPointsMessage());
        return false;
    }
    qint32 zero = 0;
    double span = 0;
    // The point converts the engineering values into the zero and span it stores. The limits apply
    // to those results and not to the typed texts, hence the range test after this call.
    try {
        FAnalogue->ComputeZeroSpan(low, high, zero, span);
    } catch (const Exception& error) {
        // No Zero and Span reach those values at all.
        ShowError(error.Message());
        return false;
    }
    const int z = Side(zero<zeroLimits.Minimum, zero> zeroLimits.Maximum);
    const int s = Side(span<spanLimits.Minimum, span> spanLimits.Maximum);
    if (z != 0 || s != 0) {
        ShowError(RangeMessage(z, s));
        return false;
    }
    // Taken over only once both results are in range; on a failure in low and high mode the
    // members keep their former values.
    FZero = zero;
    FSpan = span;
    return true;
}

// Validates again even if the form has just done so, because FZero and FSpan are meaningful only
// after a successful validation. The new values are set on the point but not saved; that is left
// to the form.
bool TFrame_ViewIOScalingEdit::ApplyInput()
{
    if (!ValidateInput(true))
        return false;
    if (FAnalogue) {
        FAnalogue->SetZero(FZero);
        FAnalogue->SetSpan(FSpan);
    }
    return true;
}

// ---- TFrame_ViewIOSetpointParamEdit ---------------------------------------------------------------

TFrame_ViewIOSetpointParamEdit::TFrame_ViewIOSetpointParamEdit(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewIOSetpointParamEdit(parent, object, TObjectArray())
{}

// As in the scaling frame, building comes before loading, because LoadView writes to the edits and
// check boxes straight away.
TFrame_ViewIOSetpointParamEdit::TFrame_ViewIOSetpointParamEdit(QWidget* parent, TObjectBasic* object,
                                                               const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewIOSetpointParamEdit"))
{
    Build();
    LoadView();
}

void TFrame_ViewIOSetpointParamEdit::Build()
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Edit_Low = NamedEdit("Edit_Low", this);
    Edit_High = NamedEdit("Edit_High", this);
    CheckBox_Invert = new QCheckBox(QStringLiteral("Invert"), this);
    CheckBox_Invert->setObjectName(QStringLiteral("CheckBox_Invert"));
    CheckBox_Window = new QCheckBox(QStringLiteral("Window"), this);
    CheckBox_Window->setObjectName(QStringLiteral("CheckBox_Window"));
    Label_Units = new QLabel(QStringLiteral("Units"), this);
    Label_Units->hide();
    ComboBox_Units = new QComboBox(this);
    ComboBox_Units->setObjectName(QStringLiteral("ComboBox_Units"));
    ComboBox_Units->hide();
    layout->addWidget(FixedLabel(QStringLiteral("Low"), this), 0, 0);
    layout->addWidget(Edit_Low, 0, 1);
    layout->addWidget(CheckBox_Invert, 0, 2);
    layout->addWidget(FixedLabel(QStringLiteral("High"), this), 1, 0);
    layout->addWidget(Edit_High, 1, 1);
    layout->addWidget(CheckBox_Window, 1, 2);
    // The same reserved width as in the scaling frame, so the edits of the two group boxes line
    // up.
    layout->setColumnMinimumWidth(2, 110);
}

// Without an analogue input the widgets keep their initial state.
void TFrame_ViewIOSetpointParamEdit::LoadView()
{
    RunUpdating([this] {
        FAin = BoundObjectOfClass<TIOAin>();
        if (!FAin)
            return;
        Edit_Low->setText(FloatToGeneralText(FAin->GetSetPointLow()));
        Edit_High->setText(FloatToGeneralText(FAin->GetSetPointHigh()));
        CheckBox_Invert->setChecked(FAin->GetSetPointInvert());
        CheckBox_Window->setChecked(FAin->GetSetpointWindow());
    });
}

// Parses both setpoints into FLow and FHigh, each against its own limits, and compares them only
// after both have parsed. Unlike the scaling frame, this one fails when no analogue input is
// bound, so ApplyInput can use FAin without a further test.
bool TFrame_ViewIOSetpointParamEdit::ValidateInput(bool showErrors)
{
    FAin = BoundObjectOfClass<TIOAin>();
    if (!FAin)
        return false;
    QString message;
    if (!ValidateFloatTextInRange(Edit_Low->text(), QStringLiteral("Invalid Low Setpoint Value"),
                                  QStringLiteral("Low setpoint value is outside the valid range"),
                                  FAin->GetSetPointLowLimits(), FLow, message, showErrors) ||
        !ValidateFloatTextInRange(Edit_High->text(), QStringLiteral("Invalid High Setpoint Value"),
                                  QStringLiteral("High setpoint value is outside the valid range"),
                                  FAin->GetSetPointHighLimits(), FHigh, message, showErrors))
        return false;
    if (FLow > FHigh) {
        if (showErrors)
            ShowError(QStringLiteral("The low setpoint must be smaller than the high setpoint"));
        return false;
    }
    return true;
}

bool TFrame_ViewIOSetpointParamEdit::ApplyInput()
{
    if (!ValidateInput(true))
        return false;
    FAin->SetSetPointLow(FLow);
    FAin->SetSetPointHigh(FHigh);
    // The check boxes need no validation and are read directly here, while the two limits come
    // from the members just filled.
    FAin->SetSetPointInvert(CheckBox_Invert->isChecked());
    FAin->SetSetpointWindow(CheckBox_Window->isChecked());
    return true;
}

// ---- TForm_ViewIOEdit ------------------------------------------------------------------------------

TForm_ViewIOEdit::TForm_ViewIOEdit(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    // The constructors only build. The editors are filled in showEvent, so each showing starts
    // from the point's current values.
    Build();
}

TForm_ViewIOEdit::TForm_ViewIOEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* item)
    : TForm_View(owner, list, item)
{
    Build();
}

TForm_ViewIOEdit::TForm_ViewIOEdit(QWidget* owner, TObjectListBase* list, TObjectBasic* object,
                                   const TObjectArray& objects)
    : TForm_View(owner, list, object, objects)
{
    Build();
}

// Builds one row of label, editor and optional unit label, and appends it to the form. The form's
// own layout must already be set, as the row is added to it. The order of the calls is therefore
// the order of the rows on screen.
QWidget* TForm_ViewIOEdit::AddRow(const char* name, const QString& caption, QWidget* editor, QLabel** unit)
{
    auto* row = new QWidget(this);
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FixedLabel(caption, row));
    // The row becomes the parent and so the owner. The editor may come in without a parent, or
    // with the form as its parent for the time being.
    editor->setParent(row);
    layout->addWidget(editor, 1);
    // The unit label is made only when the caller gives a place to store it; a null pointer means
    // a row without one.
    if (unit) {
        *unit = new QLabel(row);
        (*unit)->setMinimumWidth(30);
        layout->addWidget(*unit);
    }
    this->layout()->addWidget(row);
    return row;
}

// Creates every row the form can have, whatever the point's type; SetEditFlags at the end decides
// which are shown. The row pointers must all be set by then, since it uses them without testing.
void TForm_ViewIOEdit::Build()
{
    setWindowTitle(QStringLiteral("IO Edit"));
    auto* layout = new QVBoxLayout(this);
    // Ties the form's size to its layout, so it shrinks and grows with the rows shown and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Panel_Description = AddRow("Panel_Description", QStringLiteral("Description"), new QLineEdit, nullptr);
    Panel_Description->hide();
    Edit_Name = NamedEdit("Edit_Name", this);
    Edit_Name->setMinimumWidth(180);
    Panel_Name = AddRow("Panel_Name", QStringLiteral("Name"), Edit_Name, nullptr);
    Edit_UpdateTime = NamedEdit("Edit_UpdateTime", this);
    Panel_UpdateTime =
        AddRow("Panel_UpdateTime", QStringLiteral("Update Time"), Edit_UpdateTime, &Label_UpdateTimeUnit);
    Edit_DebounceTime = NamedEdit("Edit_DebounceTime", this);
    Panel_DebounceTime =
        AddRow("Panel_DebounceTime", QStringLiteral("Debounce Time"), Edit_DebounceTime, &Label_DebounceTimeUnit);
    Edit_FilterTime = NamedEdit("Edit_FilterTime", this);
    Panel_FilterTime =
        AddRow("Panel_FilterTime", QStringLiteral("Filter Time"), Edit_FilterTime, &Label_FilterTimeUnit);
    Edit_FailSafeTime = NamedEdit("Edit_FailSafeTime", this);
    Panel_FailSafeTime =
        AddRow("Panel_FailSafeTime", QStringLiteral("Fail-safe Time"), Edit_FailSafeTime, &Label_FailSafeTimeUnit);
    Label_FailSafeTimeUnit->setObjectName(QStringLiteral("Label_FailSafeTimeUnit"));
    Edit_FailSafeValue = NamedEdit("Edit_FailSafeValue", this);
    Panel_FailSafeValue =
        AddRow("Panel_FailSafeValue", QStringLiteral("Fail-safe Value"), Edit_FailSafeValue, &Label_FailSafeValueUnit);
    Label_FailSafeValueUnit->setObjectName(QStringLiteral("Label_FailSafeValueUnit"));
    CheckBox_FailSafeState = new QCheckBox(this);
    CheckBox_FailSafeState->setObjectName(QStringLiteral("CheckBox_FailSafeState"));
    Panel_FailSafeState =
        AddRow("Panel_FailSafeState", QStringLiteral("Fail-safe State"), CheckBox_FailSafeState, nullptr);
    for (QLabel* hidden : {Label_UpdateTimeUnit, Label_DebounceTimeUnit, Label_FilterTimeUnit})
        hidden->hide();

    GroupBox_Scaling = new QGroupBox(QStringLiteral("Scaling"), this);
    GroupBox_Scaling->setObjectName(QStringLiteral("GroupBox_Scaling"));
    // Given its parent, the layout installs itself on the group box. SetEditFlags later finds it
    // through layout() when it adds the frame.
    new QVBoxLayout(GroupBox_Scaling);
    layout->addWidget(GroupBox_Scaling);
    GroupBox_Setpoint = new QGroupBox(QStringLiteral("Setpoint"), this);
    GroupBox_Setpoint->setObjectName(QStringLiteral("GroupBox_Setpoint"));
    new QVBoxLayout(GroupBox_Setpoint);
    layout->addWidget(GroupBox_Setpoint);

    Panel_Buttons = new QWidget(this);
    Panel_Buttons->setObjectName(QStringLiteral("Panel_Buttons"));
    auto* buttons = new QHBoxLayout(Panel_Buttons);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    Button_Apply =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Apply"), Panel_Buttons);
    Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
    Button_Apply->setDefault(true);
    Button_Cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), Panel_Buttons);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    // Otherwise the button would take over as default while it has the focus, and Enter would
    // cancel the form instead of applying it.
    Button_Cancel->setAutoDefault(false);
    buttons->addWidget(Button_Apply);
    buttons->addWidget(Button_Cancel);
    layout->addWidget(Panel_Buttons);
    connect(Button_Apply, &QPushButton::clicked, this, [this] { Button_ApplyClick(); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The edit flags come from the bound point, so it has to be resolved first. Without a point
    // just the name row is shown.
    ResolvePoint();
    SetEditFlags(FIO ? FIO->GetEditFlags() : quint16(ioeName));
}

// Looks the bound object up under each class the rows deal with. The other methods treat a null
// pointer as "this row does not apply", so a flag and a fitting class are both needed before a
// value is read or written.
void TForm_ViewIOEdit::ResolvePoint()
{
    FIO = BoundObjectOfClass<TIO>();
    FDin = BoundObjectOfClass<TIODin>();
    FDot = BoundObjectOfClass<TIODot>();
    FAot = BoundObjectOfClass<TIOAot>();
    FAin = BoundObjectOfClass<TIOAin>();
    FAnalogue = BoundObjectOfClass<TIOAnalogue>();
    FPot = BoundObjectOfClass<TIOPot>();
}

// Decides which rows and group boxes are shown and rebuilds the two frames. It can be called again
// with other flags: old frames are deleted first, and the frames load their values in their
// constructors.
void TForm_ViewIOEdit::SetEditFlags(quint16 flags)
{
    FEditFlags = flags;
    // One name cannot serve several points, so the row is hidden as soon as two or more objects
    // are bound.
    Panel_Name->setVisible((flags & ioeName) != 0 && BoundObjects.size() < 2);
    Panel_UpdateTime->setVisible((flags & ioeUpdateTime) != 0);
    Panel_DebounceTime->setVisible((flags & ioeDebounceTime) != 0);
    Panel_FilterTime->setVisible((flags & ioeFilterTime) != 0);
    Panel_FailSafeTime->setVisible((flags & ioeFailSafeTime) != 0);
    Panel_FailSafeValue->setVisible((flags & ioeFailSafeValue) != 0);
    Panel_FailSafeState->setVisible((flags & ioeFailSafeState) != 0);
    const bool scaling = (flags & ioeScaling) != 0;
    const bool setpoint = (flags & ioeSetPoint) != 0;
    GroupBox_Scaling->setVisible(scaling);
    GroupBox_Setpoint->setVisible(setpoint);
    // Each frame replaces the one before.
    delete FScalingFrame;
    // Reset at once because no new frame may follow: if the flag is off, the validating and
    // applying code must find null here and not a deleted frame.
    FScalingFrame = nullptr;
    delete FSetpointFrame;
    FSetpointFrame = nullptr;
    if (scaling) {
        FScalingFrame = new TFrame_ViewIOScalingEdit(GroupBox_Scaling, BoundObject, BoundObjects);
        FScalingFrame->RescaleOnce();
        GroupBox_Scaling->layout()->addWidget(FScalingFrame);
    }
    if (setpoint) {
        FSetpointFrame = new TFrame_ViewIOSetpointParamEdit(GroupBox_Setpoint, BoundObject, BoundObjects);
        FSetpointFrame->RescaleOnce();
        GroupBox_Setpoint->layout()->addWidget(FSetpointFrame);
    }
    // Comes last, when the visible rows and the new frames determine the size needed.
    adjustSize();
}

// Loads before the base class handles the event, so the editors hold the point's values by then.
void TForm_ViewIOEdit::showEvent(QShowEvent* event)
{
    // LoadView sets this label only for an output with a visible fail-safe time row, so text from
    // an earlier showing is removed first.
    Label_FailSafeTimeUnit->clear();
    LoadView();
    TForm_View::showEvent(event);
}

// Gives the editor of the first shown and enabled row, in screen order, and leaves the choice to
// the base class when there is none.
QWidget* TForm_ViewIOEdit::ActiveControl() const
{
    const std::pair<QWidget*, QWidget*> rows[] = {
        {Panel_Name, Edit_Name},
        {Panel_UpdateTime, Edit_UpdateTime},
        {Panel_DebounceTime, Edit_DebounceTime},
        {Panel_FilterTime, Edit_FilterTime},
        {Panel_FailSafeTime, Edit_FailSafeTime},
        {Panel_FailSafeValue, Edit_FailSafeValue},
    };
    // isHidden tells whether the row itself was hidden, so the test also works before the form is
    // on screen, when isVisible would be false for every row.
    for (const auto& [row, edit] : rows)
        if (!row->isHidden() && edit->isEnabled())
            return edit;
    return TForm_View::ActiveControl();
}

// Fills the editors whose row is shown and whose class fits the point. The two frames are not
// touched, as they loaded themselves when SetEditFlags created them.
void TForm_ViewIOEdit::LoadView()
{
    ResolvePoint();
    // isVisibleTo asks whether the row would be visible if the form were, so this works whether or
    // not the form is already on screen.
    if (Panel_Name->isVisibleTo(this) && FIO)
        Edit_Name->setText(FIO->GetDisplayName());
    if (Panel_DebounceTime->isVisibleTo(this) && FDin)
        Edit_DebounceTime->setText(FloatToGeneralText(FDin->GetDebounceTime()));
    if (Panel_UpdateTime->isVisibleTo(this) && FPot)
        Edit_UpdateTime->setText(QString::number(FPot->GetUpdateTime()));
    if (Panel_FilterTime->isVisibleTo(this) && FAin)
        Edit_FilterTime->setText(FloatToGeneralText(FAin->GetFilterTime()));
    // The fail-safe time row decides for the whole fail-safe group: the value and the state are
    // loaded in the same branches as the time.
    if (Panel_FailSafeTime->isVisibleTo(this)) {
        if (FDot) {
            Edit_FailSafeTime->setText(QString::number(FDot->GetFailSafeTime()));
            CheckBox_FailSafeState->setChecked(FDot->GetFailSafeState());
            Label_FailSafeTimeUnit->setText(FDot->GetFailSafeTimeUnitText());
        } else if (FAot) {
            Edit_FailSafeTime->setText(QString::number(FAot->GetFailSafeTime()));
            Edit_FailSafeValue->setText(FloatToGeneralText(FAot->GetFailSafeValue()));
            Label_FailSafeValueUnit->setText(FAot->GetUnitText());
            Label_FailSafeTimeUnit->setText(FAot->GetFailSafeTimeUnitText());
        }
    }
}

// Checks the visible rows from top to bottom, then the two frames, and stops at the first failure.
// Parsed values go into the members and the point is left alone, so a refused input changes
// nothing.
bool TForm_ViewIOEdit::ValidateInput(bool showErrors)
{
    ResolvePoint();
    // For the times -1 means "not entered". A hidden row, or one that does not fit the point's
    // class, keeps this mark, and ApplyValues then skips its setter. Without the reset a value
    // from an earlier attempt could be written.
    FUpdateTime = -1;
    FFailSafeTime = -1;
    FDebounceTime = -1;
    FFilterTime = -1;
    FFailSafeValue = -1;
    QString message;
    if (Panel_Name->isVisibleTo(this) && FIO) {
        bool valid = false;
        // The name check may refuse by returning false or by throwing. Both end in the same
        // message, valid staying false when it throws.
        try {
            valid = FIO->ValidateName(Edit_Name->text(), message);
        } catch (const Exception& error) {
            message = error.Message();
        }
        if (!valid) {
            ShowError(message);
            return false;
        }
    }
    if (Panel_UpdateTime->isVisibleTo(this) && FPot &&
        !ValidateIntegerText(Edit_UpdateTime->text(), QStringLiteral("Invalid Update Time"),
                             QStringLiteral("The update time is outside the valid range"), FPot->GetUpdateTimeLimits(),
                             FUpdateTime, message, showErrors))
        return false;
    if (Panel_DebounceTime->isVisibleTo(this) && FDin &&
        !ValidateFloatTextInRange(Edit_DebounceTime->text(), QStringLiteral("Invalid Debounce Time"),
                                  QStringLiteral("The debounce time is outside the valid range"),
                                  FDin->GetDebounceTimeLimits(), FDebounceTime, message, showErrors))
        return false;
    if (Panel_FilterTime->isVisibleTo(this) && FAin &&
        !ValidateFloatTextInRange(Edit_FilterTime->text(), QStringLiteral("Invalid Filter Time"),
                                  QStringLiteral("The filter time is outside the valid range"),
                                  FAin->GetFilterTimeLimits(), FFilterTime, message, showErrors))
        return false;
    // An analogue output has its time and its value checked, a digital output just its time, as
    // the state is a check box and cannot be wrong.
    if (Panel_FailSafeTime->isVisibleTo(this)) {
        const QString invalidTime = QStringLiteral("Invalid Fail-Safe Time");
        const QString timeRange = QStringLiteral("The fail-safe time is outside the valid range");
        if (FAot) {
            if (!ValidateIntegerText(Edit_FailSafeTime->text(), invalidTime, timeRange, FAot->GetFailSafeTimeLimits(),
                                     FFailSafeTime, message, showErrors) ||
                !ValidateFloatTextInRange(Edit_FailSafeValue->text(), QStringLiteral("Invalid Fail-Safe Value"),
                                          QStringLiteral("The Fail-Safe Value is outside the valid range"),
                                          FAot->GetFailSafeValueLimits(), FFailSafeValue, message, showErrors))
                return false;
        } else if (FDot) {
            if (!ValidateIntegerText(Edit_FailSafeTime->text(), invalidTime, timeRange, FDot->GetFailSafeTimeLimits(),
                                     FFailSafeTime, message, showErrors))
                return false;
        }
    }
    // The frames are asked after the form's own rows, and only if the group is shown, the class
    // fits and the frame exists.
    if (GroupBox_Setpoint->isVisibleTo(this) && FAin && FSetpointFrame && !FSetpointFrame->ValidateInput(showErrors))
        return false;
    if (GroupBox_Scaling->isVisibleTo(this) && FAnalogue && FScalingFrame && !FScalingFrame->ValidateInput(showErrors))
        return false;
    return true;
}

// Validation stays outside the object change, so no change is begun for input that is refused. A
// false result from ApplyValues is handed through to the caller.
bool TForm_ViewIOEdit::ApplyInput()
{
    if (!ValidateInput(true))
        return false;
    // Whole or not at all: a part refused, or a project file that cannot
    // be written, leaves the point (and its row) as the file holds it.
    return TObjectChange::Run({FIO}, [this] { return ApplyValues(); });
}

// Needs the members filled by ValidateInput, and is run through ApplyInput, whose object change
// covers a return halfway: some setters may have run by the time a frame refuses.
bool TForm_ViewIOEdit::ApplyValues()
{
    if (Panel_Name->isVisibleTo(this) && FIO)
        FIO->SetUserName(Edit_Name->text().trimmed());
    // The marks left by ValidateInput decide what is written. An update time of 0 passes, while
    // -1, the mark of a row that was not read, does not.
    if (FPot && FUpdateTime >= 0)
        FPot->SetUpdateTime(FUpdateTime);
    if (FDin && FDebounceTime > -1)
        FDin->SetDebounceTime(FDebounceTime);
    if (FAin && FFilterTime > -1)
        FAin->SetFilterTime(FFilterTime);
    if (FAot) {
        if (FFailSafeTime >= 0)
            FAot->SetFailSafeTime(FFailSafeTime);
        if (FFailSafeValue > -1)
            FAot->SetFailSafeValue(FFailSafeValue);
    } else if (FDot && FFailSafeTime >= 0) {
        FDot->SetFailSafeTime(FFailSafeTime);
        FDot->SetFailSafeState(CheckBox_FailSafeState->isChecked());
    }
    // Same order as in ValidateInput. The frame validates once more here, and doing it before the
    // scaling frame runs means the setpoints are checked before Zero and Span change.
    if (GroupBox_Setpoint->isVisibleTo(this) && FSetpointFrame && !FSetpointFrame->ApplyInput())
        return false;
    if (GroupBox_Scaling->isVisibleTo(this) && FScalingFrame && !FScalingFrame->ApplyInput())
        return false;
    // Called once, after the setters and both frames, so that the new values take effect together.
    // An earlier call would miss the setpoints and the scaling.
    if (FIO)
        FIO->ApplyChange(false, true, static_cast<IObjectObserver*>(this));
    return true;
}

void TForm_ViewIOEdit::Button_ApplyClick()
{
    // A write that failed ends the dialog: its command puts the project
    // back and says so once.
    bool applied = false;
    // Both conditions are needed: the call must have gone through and the input must have been
    // accepted. When the input is refused, this method leaves the form open with the typed texts,
    // so the user can correct them.
    if (RunHandledInCommand(*this, [this, &applied] { applied = ApplyInput(); }) && applied)
        done(mrOk);
}
