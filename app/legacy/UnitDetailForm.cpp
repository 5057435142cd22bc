/*
 * Runs a modal dialog that edits one value in one of three layouts: a text box, a period split
 * into four boxes, or a check box. The layout methods switch the panels and set FTimeMode, which
 * tells OK whether the period boxes have to be read. A period goes from hundredths into FDays,
 * FHours, FMinutes and FSeconds, from there into the boxes, and back into the fields only when OK
 * reads the boxes without an error. OK then lets the current detail judge the form and closes with
 * mrOk only if it accepts.
 */
#include "app/legacy/UnitDetailForm.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/MappingDialogControls.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The width follows the length limit, 16 pixels plus 9 per character: 43 for the three-character
// days box, 61 for the five-character seconds box.
QLineEdit* NewPeriodBox(const char* name, QWidget* parent, int maxLength, const QString& hint)
{
    auto* box = NewNamedControl<QLineEdit>(name, parent);
    box->setMaxLength(maxLength);
    box->setToolTip(hint);
    box->setFixedWidth(16 + 9 * maxLength);
    return box;
}

// A days, hours or minutes box: trimmed, not empty, a digit first and,
// when longer, a digit second; a single digit gets its leading "0".
bool CheckTwoDigitBox(QLineEdit* box)
{
    QString text = box->text().trimmed();
    if (text.isEmpty() || !text.at(0).isDigit())
        return false;
    // Only the first two characters are looked at. A third one, possible in the days box, is left
    // to the integer conversion in ReadPeriodBoxes.
    if (text.size() > 1 && !text.at(1).isDigit())
        return false;
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
    // The cleaned text goes back into the box, so " 7" reads "07" afterwards; a box that fails
    // keeps what was typed.
    box->setText(text);
    return true;
}

} // namespace

TForm_UnitDetail::TForm_UnitDetail(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("Form_UnitDetail"));
    setWindowTitle(QStringLiteral("Unit Detail"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    auto* column = new QVBoxLayout(this);
    auto* heads = new QFormLayout;
    Label_Unit = NewNamedControl<QLabel>("Label_Unit", this);
    Label_Param = NewNamedControl<QLabel>("Label_Param", this);
    heads->addRow(QStringLiteral("Unit"), Label_Unit);
    heads->addRow(QStringLiteral("Parameter"), Label_Param);
    column->addLayout(heads);

    // Both panels and the check box share one column. A hidden widget takes no room in a Qt
    // layout, so the one in use moves up into the place of the others.
    Panel_Text = NewNamedControl<QWidget>("Panel_Text", this);
    auto* textRow = new QHBoxLayout(Panel_Text);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->addWidget(new QLabel(QStringLiteral("Value"), Panel_Text));
    Edit_Value = NewNamedControl<QLineEdit>("Edit_Value", Panel_Text);
    textRow->addWidget(Edit_Value, 1);
    Label_Units = NewNamedControl<QLabel>("Label_Units", Panel_Text);
    textRow->addWidget(Label_Units);
    column->addWidget(Panel_Text);

    Panel_Time = NewNamedControl<QWidget>("Panel_Time", this);
    auto* timeGrid = new QGridLayout(Panel_Time);
    timeGrid->setContentsMargins(0, 0, 0, 0);
    timeGrid->addWidget(new QLabel(QStringLiteral("Period"), Panel_Time), 0, 0);
    timeGrid->addWidget(new QLabel(QStringLiteral("[ddd:hh:mm:ss]"), Panel_Time), 1, 0);
    // Three characters hold the largest period SetPeriod can be given: 4294967295 hundredths come
    // to 497 days.
    Edit_TimerDays = NewPeriodBox("Edit_TimerDays", Panel_Time, 3, QStringLiteral("Days"));
    Edit_TimerHours = NewPeriodBox("Edit_TimerHours", Panel_Time, 2, QStringLiteral("Hours"));
    Edit_TimerMinutes = NewPeriodBox("Edit_TimerMinutes", Panel_Time, 2, QStringLiteral("Minutes"));
    // Five characters fit the longest seconds text with hundredths, "59.99"; a shorter limit would
    // cut the text that ShowPeriodParts sets.
    Edit_TimerSeconds = NewPeriodBox("Edit_TimerSeconds", Panel_Time, 5, QStringLiteral("Seconds"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(Edit_TimerDays);
    boxes->addWidget(new QLabel(QStringLiteral(":"), Panel_Time));
    boxes->addWidget(Edit_TimerHours);
    boxes->addWidget(new QLabel(QStringLiteral(":"), Panel_Time));
    boxes->addWidget(Edit_TimerMinutes);
    boxes->addWidget(new QLabel(QStringLiteral(":"), Panel_Time));
    boxes->addWidget(Edit_TimerSeconds);
    boxes->addStretch(1);
    timeGrid->addLayout(boxes, 0, 1);
    CheckBox_DisableTime = NewNamedControl<QCheckBox>("CheckBox_DisableTime", Panel_Time, QStringLiteral("Disable"));
    timeGrid->addWidget(CheckBox_DisableTime, 1, 1);
    column->addWidget(Panel_Time);

    CheckBox = NewNamedControl<QCheckBox>("CheckBox", this);
    column->addWidget(CheckBox);

    GroupBox_Range = NewNamedControl<QGroupBox>("GroupBox_Range", this, QStringLiteral("Range"));
    auto* range = new QFormLayout(GroupBox_Range);
    Label_MaxValue = NewNamedControl<QLabel>("Label_MaxValue", GroupBox_Range);
    Label_MinValue = NewNamedControl<QLabel>("Label_MinValue", GroupBox_Range);
    range->addRow(QStringLiteral("Maximum"), Label_MaxValue);
    range->addRow(QStringLiteral("Minimum"), Label_MinValue);
    column->addWidget(GroupBox_Range);
    column->addStretch(1);

    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    // The detail is stored inside the details page's command: a write that
    // fails is left to the command, and the dialog closes without OK.
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The clicked signal comes from the user only, not from setChecked, so SetPeriod can tick the
    // box without running the handler that zeroes the period.
    connect(CheckBox_DisableTime, &QCheckBox::clicked, this, [this] { CheckBox_DisableTimeClick(); });
    // Puts the form into a defined layout before a detail chooses one; otherwise both panels and
    // the check box would appear together.
    ShowValuePanel();
}

TForm_UnitDetail::~TForm_UnitDetail() = default;

// With FTimeMode set, OK_BitBtnClick reads the period boxes before it asks the detail. The flag
// and the visible panel have to change together.
void TForm_UnitDetail::ShowTimePanel()
{
    FTimeMode = true;
    Panel_Text->hide();
    Panel_Time->show();
    CheckBox->hide();
    GroupBox_Range->show();
}

void TForm_UnitDetail::ShowValuePanel()
{
    // If this stayed true, OK would check the hidden period boxes, which are empty until SetPeriod
    // fills them, and refuse to close.
    FTimeMode = false;
    Panel_Time->hide();
    Panel_Text->show();
    CheckBox->hide();
    GroupBox_Range->show();
}

void TForm_UnitDetail::ShowCheckBoxPanel()
{
    FTimeMode = false;
    Panel_Time->hide();
    Panel_Text->hide();
    CheckBox->show();
    // Range labels that were set stay in their widgets but are not seen in this layout.
    GroupBox_Range->hide();
}

void TForm_UnitDetail::SetUnitLabel(const QString& text)
{
    Label_Unit->setText(text);
}

void TForm_UnitDetail::SetParamLabel(const QString& text)
{
    Label_Param->setText(text);
}

void TForm_UnitDetail::SetValueText(const QString& text)
{
    Edit_Value->setText(text);
}

QString TForm_UnitDetail::GetValueText() const
{
    return Edit_Value->text();
}

void TForm_UnitDetail::SetRangeLabels(const QString& minimum, const QString& maximum)
{
    Label_MinValue->setText(minimum);
    Label_MaxValue->setText(maximum);
}

void TForm_UnitDetail::SetUnitsLabel(const QString& text)
{
    Label_Units->setText(text);
}

void TForm_UnitDetail::SetCheckBox(bool checked, const QString& caption)
{
    CheckBox->setChecked(checked);
    CheckBox->setText(caption);
}

bool TForm_UnitDetail::GetCheckBox() const
{
    return CheckBox->isChecked();
}

void TForm_UnitDetail::SetPeriod(quint32 hundredths, bool disableAllowed)
{
    FDisableAllowed = disableAllowed;
    CheckBox_DisableTime->setVisible(disableAllowed);
    if (!disableAllowed)
        CheckBox_DisableTime->setChecked(false);
    FDays = int(hundredths / 8640000);
    FHours = int((hundredths % 8640000) / 360000);
    FMinutes = int((hundredths % 360000) / 6000);
    FSeconds = double(hundredths % 6000) / 100.0;
    // Zero means "disabled" only where disabling is allowed. Elsewhere a zero period is an
    // ordinary value and the boxes stay open for typing.
    const bool running = !disableAllowed || hundredths != 0;
    CheckBox_DisableTime->setChecked(!running);
    EnablePeriodBoxes(running);
    ShowPeriodParts();
}

// Hands out the fields, not the text in the boxes, so typing counts only after ReadPeriodBoxes has
// taken it. The disabled flag is read from the check box at the time of the call.
void TForm_UnitDetail::GetPeriod(int& days, int& hours, int& minutes, double& seconds, bool& disabled) const
{
    days = FDays;
    hours = FHours;
    minutes = FMinutes;
    seconds = FSeconds;
    disabled = FDisableAllowed && CheckBox_DisableTime->isChecked();
}

// The pointer is kept without ownership, so the detail has to live until the dialog has finished
// with it. With a null detail OK closes without a further check; the unit is not used.
void TForm_UnitDetail::SetCurrentDetail(TUnitDetail* detail, TUnit*)
{
    FDetail = detail;
}

int TForm_UnitDetail::ShowModal()
{
    return TForm_Base::ShowModal();
}

QWidget* TForm_UnitDetail::ActiveControl() const
{
    // isHidden tells whether the panel itself was hidden, even while the dialog is not on screen.
    // isVisible would be false for both panels before the dialog is shown.
    if (!Panel_Time->isHidden())
        return Edit_TimerDays->isEnabled() ? static_cast<QWidget*>(Edit_TimerDays) : CheckBox_DisableTime;
    if (!Panel_Text->isHidden())
        return Edit_Value;
    return CheckBox;
}

// Ticking the box wipes the period from the fields and the boxes. Unticking only opens the boxes
// again, so they start from zero and the earlier period does not return.
void TForm_UnitDetail::CheckBox_DisableTimeClick()
{
    if (CheckBox_DisableTime->isChecked()) {
        FDays = 0;
        FHours = 0;
        FMinutes = 0;
        FSeconds = 0;
        ShowPeriodParts();
        EnablePeriodBoxes(false);
    } else {
        EnablePeriodBoxes(true);
    }
}

void TForm_UnitDetail::OK_BitBtnClick()
{
    // The boxes are read before the detail is asked, because GetPeriod would otherwise give it the
    // values from before the edit. A refusal at either step leaves the dialog open.
    if (FTimeMode && !ReadPeriodBoxes())
        return;
    if (FDetail && !FDetail->AcceptForm(*this))
        return;
    done(mrOk);
}

// Checks in the order days, hours, minutes, seconds and reports only the first box that fails. The
// fields are written after everything has been converted, so a failed attempt leaves the previous
// period whole.
bool TForm_UnitDetail::ReadPeriodBoxes()
{
    if (!CheckTwoDigitBox(Edit_TimerDays)) {
        ShowError(QStringLiteral("Please enter a valid number of days"));
        return false;
    }
    if (!CheckTwoDigitBox(Edit_TimerHours)) {
        ShowError(QStringLiteral("Please enter a valid number of hours"));
        return false;
    }
    if (!CheckTwoDigitBox(Edit_TimerMinutes)) {
        ShowError(QStringLiteral("Please enter a valid number of minutes"));
        return false;
    }
    // Seconds may carry a fraction, so they skip CheckTwoDigitBox, which would refuse "7.5" for
    // its second character.
    double seconds = 0;
    if (!TryGeneralTextToFloat(Edit_TimerSeconds->text().trimmed(), seconds)) {
        ShowError(QStringLiteral("Please enter a valid number of seconds"));
        return false;
    }
    qint32 days = 0;
    qint32 hours = 0;
    qint32 minutes = 0;
    if (!TryTextToInt(Edit_TimerDays->text().trimmed(), days) ||
        !TryTextToInt(Edit_TimerHours->text().trimmed(), hours) ||
        !TryTextToInt(Edit_TimerMinutes->text().trimmed(), minutes))
        return false;
    FDays = days;
    FHours = hours;
    FMinutes = minutes;
    FSeconds = seconds;
    return true;
}

void TForm_UnitDetail::ShowPeriodParts()
{
    Edit_TimerDays->setText(QString::number(FDays));
    Edit_TimerHours->setText(QString::number(FHours));
    Edit_TimerMinutes->setText(QString::number(FMinutes));
    // Ten significant digits in the 'g' format drop trailing zeros: 1.5 shows as "1.5" and 0 as
    // "0".
    Edit_TimerSeconds->setText(QString::number(FSeconds, 'g', 10));
}

// The Disable box is left out on purpose of this switch: it has to stay usable so that the period
// can be turned on again.
void TForm_UnitDetail::EnablePeriodBoxes(bool enabled)
{
    Edit_TimerDays->setEnabled(enabled);
    Edit_TimerHours->setEnabled(enabled);
    Edit_TimerMinutes->setEnabled(enabled);
    Edit_TimerSeconds->setEnabled(enabled);
}
