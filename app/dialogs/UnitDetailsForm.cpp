/*
 * Runs the modal edit of one text detail of a unit. EditDetail lends the unit and the detail to
 * the form, and the show event then fills the controls and works out the range. OK checks the
 * typed text against that same range and keeps the accepted form of it, and only after the dialog
 * has closed is it stored in the detail. The borrowed pointers are valid for one EditDetail call
 * and are dropped at its end.
 */
#include "app/dialogs/UnitDetailsForm.h"

#include "app/dialogs/DialogControls.h"

#include "foundation/services/Prompt.h"
#include "project/units/UnitObject.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The 720-K kind of the 360-K family answers 3 to its feature question.
constexpr int SevenTwentyKFeature = 3;

QLineEdit* NewEdit(const char* name, QWidget* parent)
{
    return NewNamedControl<QLineEdit>(name, parent);
}

} // namespace

TTheUnitDetails_Form::TTheUnitDetails_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheUnitDetails_Form"));
    setWindowTitle(QStringLiteral("Unit Details"));
    auto* column = new QVBoxLayout(this);

    auto* paramRow = new QHBoxLayout;
    paramRow->addWidget(new QLabel(QStringLiteral("Parameter"), this));
    Param_Label = new QLabel(this);
    Param_Label->setObjectName(QStringLiteral("Param_Label"));
    paramRow->addWidget(Param_Label, 1);
    column->addLayout(paramRow);

    Panel_Text = new QFrame(this);
    Panel_Text->setObjectName(QStringLiteral("Panel_Text"));
    auto* valueRow = new QHBoxLayout(Panel_Text);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->addWidget(new QLabel(QStringLiteral("Value"), Panel_Text));
    Edit_Value = NewEdit("Edit_Value", Panel_Text);
    SetActiveControl(Edit_Value);
    valueRow->addWidget(Edit_Value, 1);
    Units = new QLabel(Panel_Text);
    Units->setObjectName(QStringLiteral("Units"));
    valueRow->addWidget(Units);
    column->addWidget(Panel_Text);

    Panel_Time = new QFrame(this);
    Panel_Time->setObjectName(QStringLiteral("Panel_Time"));
    auto* timeRow = new QHBoxLayout(Panel_Time);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(new QLabel(QStringLiteral("Period"), Panel_Time));
    Days_Edit = NewEdit("Days_Edit", Panel_Time);
    Hours_Edit = NewEdit("Hours_Edit", Panel_Time);
    Minutes_Edit = NewEdit("Minutes_Edit", Panel_Time);
    Seconds_Edit = NewEdit("Seconds_Edit", Panel_Time);
    for (QLineEdit* edit : {Days_Edit, Hours_Edit, Minutes_Edit, Seconds_Edit})
        timeRow->addWidget(edit);
    timeRow->addWidget(new QLabel(QStringLiteral("[ddd:hh:mm:ss]"), Panel_Time));
    // The period edits are built but stay hidden; the code here neither fills nor reads them.
    Panel_Time->setVisible(false);
    column->addWidget(Panel_Time);
    // This label belongs to no layout, so it would lie over the form's top left corner if it were
    // visible.
    Unit_Label = new QLabel(this);
    Unit_Label->setObjectName(QStringLiteral("Unit_Label"));
    Unit_Label->setVisible(false);

    Range_GroupBox = new QGroupBox(QStringLiteral("Range"), this);
    Range_GroupBox->setObjectName(QStringLiteral("Range_GroupBox"));
    auto* range = new QGridLayout(Range_GroupBox);
    range->addWidget(new QLabel(QStringLiteral("Maximum"), Range_GroupBox), 0, 0);
    MaxValue_Label = new QLabel(Range_GroupBox);
    MaxValue_Label->setObjectName(QStringLiteral("MaxValue_Label"));
    range->addWidget(MaxValue_Label, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("Minimum"), Range_GroupBox), 1, 0);
    MinValue_Label = new QLabel(Range_GroupBox);
    MinValue_Label->setObjectName(QStringLiteral("MinValue_Label"));
    range->addWidget(MinValue_Label, 1, 1);
    column->addWidget(Range_GroupBox);

    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);

    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TTheUnitDetails_Form::~TTheUnitDetails_Form() = default;

void TTheUnitDetails_Form::SetDetail(TUnit* unit, TTextDetail* detail)
{
    FUnit = unit;
    FDetail = detail;
}

// Exactly one of the two panels is visible afterwards, whatever an earlier showing left.
void TTheUnitDetails_Form::ShowValuePanel()
{
    Panel_Time->setVisible(false);
    Panel_Text->setVisible(true);
}

void TTheUnitDetails_Form::showEvent(QShowEvent* event)
{
    // Only a showing asked for by the program fills the form. A spontaneous event, such as
    // restoring a minimised window, would otherwise overwrite a half-typed entry with the stored
    // text.
    if (!event->spontaneous())
        FormShow();
    TForm_View::showEvent(event);
}

// Runs inside the show event, so SetDetail has to come before ShowModal. Without a detail the
// controls and FRange keep their former contents.
void TTheUnitDetails_Form::FormShow()
{
    if (!FDetail)
        return;
    Edit_Value->setText(FDetail->ReadText());
    const bool kind = FUnit && FUnit->SupportsFeature(0) == SevenTwentyKFeature;
    // True only for a unit that passes both tests, the feature answer and the model code; without
    // a unit both flags are false and the range depends on the detail's name alone.
    const bool sevenTwentyK = kind && FUnit->GetModelCode() == QLatin1String("720K");
    FRange = UnitDetailsRangeOf(FDetail->GetName(), kind, sevenTwentyK);
    Param_Label->setText(FRange.ParamLabel);
    MaxValue_Label->setText(FRange.Maximum);
    MinValue_Label->setText(FRange.Minimum);
    Units->setText(FRange.Units);
}

void TTheUnitDetails_Form::OK_BitBtnClick()
{
    // An entry the detail cannot take is told and the dialog stays open.
    if (FDetail) {
        TUnit* unit = FUnit;
        // FRange is the range FormShow displayed, so the user is held to the limits on screen. The
        // callback lets the check ask whether another output has the offset; with no unit it
        // answers no.
        const TUnitDetailsEntry entry = CheckUnitDetailsEntry(
            FRange, Edit_Value->text(), [unit](int offset) { return unit && OutputOffsetUsedByOther(*unit, offset); });
        if (!entry.Accepted) {
            ShowError(entry.Message);
            return;
        }
        // Keeps the checked text, which can differ from what the edit shows; FormClose stores this
        // one. A refused entry returns earlier and leaves FEntryText as it was.
        FEntryText = entry.Text;
    }
    done(mrOk);
}

bool TTheUnitDetails_Form::FormClose(int modalResult)
{
    // Any result but mrOk leaves the detail untouched, so a cancelled dialog changes nothing.
    if (modalResult != mrOk || !FDetail)
        return false;
    FDetail->StoreText(FEntryText);
    return true;
}

bool TTheUnitDetails_Form::EditDetail(TUnit& unit, TTextDetail& detail)
{
    SetDetail(&unit, &detail);
    // The dialog lives on: it lets go of the detail also when storing fails.
    const auto release = qScopeGuard([this] { SetDetail(nullptr, nullptr); });
    ShowValuePanel();
    const int result = ShowModal();
    // The guard clears FDetail only when this function is left, so the detail is still set while
    // FormClose stores into it.
    return FormClose(result);
}
