/*
 * Edits a time in three fields for hours, minutes and seconds and gives it as a number of seconds.
 * SetSeconds clamps a value and writes it into the fields; typing goes the other way, through
 * PartChanged and CheckParts into FParts and FErrors, from which GetSeconds and IsValid answer.
 * The owner hears of edits through OnChange. ShowDisableBox adds a box that, while checked,
 * replaces the typed time with FDisabledValue.
 */
#include "views/n8/mappings/TimeHMSFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>

namespace {

constexpr std::array<int, 3> Weights{3600, 60, 1};

void SetTextColour(QLineEdit* edit, bool error)
{
    QPalette palette = edit->palette();
    // The normal colour is taken from the style, because the field's own palette may still hold
    // the red of an earlier error.
    palette.setColor(QPalette::Text, error ? QColor(Qt::red) : edit->style()->standardPalette().color(QPalette::Text));
    edit->setPalette(palette);
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

TFrame_TimeHMS::TFrame_TimeHMS(QWidget* parent) : TFrame_Base(parent, QStringLiteral("Frame_TimeHMS"))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const auto edit = [this](const char* name) {
        auto* made = new QLineEdit(QStringLiteral("00"), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setMaxLength(2);
        made->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), made));
        made->setFixedWidth(made->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 10);
        made->setAlignment(Qt::AlignCenter);
        made->installEventFilter(this);
        // Connected after the field has its first text, so PartChanged does not run before the
        // three Edit pointers are set.
        connect(made, &QLineEdit::textChanged, this, [this] { PartChanged(); });
        return made;
    };
    Edit_Hours = edit("Edit_Hours");
    Edit_Minutes = edit("Edit_Minutes");
    Edit_Seconds = edit("Edit_Seconds");
    layout->addWidget(Edit_Hours);
    layout->addWidget(new QLabel(QStringLiteral(":"), this));
    layout->addWidget(Edit_Minutes);
    layout->addWidget(new QLabel(QStringLiteral(":"), this));
    layout->addWidget(Edit_Seconds);
    CheckBox_Enable = new QCheckBox(QStringLiteral("Enable"), this);
    CheckBox_Enable->setObjectName(QStringLiteral("CheckBox_Enable"));
    CheckBox_Enable->hide();
    layout->addWidget(CheckBox_Enable);
    layout->addStretch(1);
    connect(CheckBox_Enable, &QCheckBox::clicked, this, [this] { EnableClick(); });
}

QLineEdit* TFrame_TimeHMS::Edit(int index) const
{
    return index == 0 ? Edit_Hours : (index == 1 ? Edit_Minutes : Edit_Seconds);
}

void TFrame_TimeHMS::ShowValue(int value)
{
    // PartChanged ignores text changes while Updating is set; otherwise it would check the parts
    // and report a time with some fields old and some new. A value of 3725 is shown as 01, 02 and
    // 05.
    RunUpdating([this, value] {
        Edit_Hours->setText(TwoDigits(value / 3600));
        Edit_Minutes->setText(TwoDigits(value % 3600 / 60));
        Edit_Seconds->setText(TwoDigits(value % 60));
    });
    CheckParts();
}

void TFrame_TimeHMS::SetSeconds(int value)
{
    value = std::clamp(value, FMinimum, FMaximum);
    FValue = value;
    FLastValue = value;
    ShowValue(value);
    // isVisible is false until the window itself is shown, so FInverted is tested as well. Call
    // ShowDisableBox before SetSeconds, or the box is not matched to the value.
    if (CheckBox_Enable->isVisible() || FInverted) {
        const QSignalBlocker blocker(CheckBox_Enable);
        CheckBox_Enable->setChecked(value == FDisabledValue);
        const bool disabled = IsDisabled();
        for (int i = 0; i < 3; ++i)
            Edit(i)->setEnabled(!disabled);
    }
}

bool TFrame_TimeHMS::IsDisabled() const
{
    // With FInverted set this comes down to whether the box is checked; without it the answer is
    // false whatever the box shows.
    return FInverted && CheckBox_Enable->isChecked() != !FInverted;
}

int TFrame_TimeHMS::GetSeconds() const
{
    if (IsDisabled())
        return FDisabledValue;
    int total = 0;
    // An unreadable part is held as -1 and counts as 0 here, so the total alone does not reveal an
    // error; IsValid does.
    for (int i = 0; i < 3; ++i)
        total += std::max(FParts[i], 0) * Weights[i];
    return total;
}

bool TFrame_TimeHMS::IsValid() const
{
    if (IsDisabled())
        return true;
    return !FErrors[0] && !FErrors[1] && !FErrors[2];
}

void TFrame_TimeHMS::ShowDisableBox()
{
    FInverted = true;
    CheckBox_Enable->setText(QStringLiteral("Disable"));
    CheckBox_Enable->show();
}

// A part is in error when it cannot be read or when the sum up to it exceeds FMaximum, so the mark
// falls on the field that goes over and on those after it. With a maximum of 3600, 01:00:01 marks
// only the seconds. An empty field counts as 0, and minutes above 59 are accepted: 00:90:00 adds
// up to 5400.
void TFrame_TimeHMS::CheckParts()
{
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        const QString text = Edit(i)->text().trimmed();
        bool ok = true;
        const int value = text.isEmpty() ? 0 : text.toInt(&ok);
        FParts[i] = ok && value >= 0 ? value : -1;
        if (FParts[i] < 0) {
            FErrors[i] = true;
        } else {
            sum += FParts[i] * Weights[i];
            FErrors[i] = sum > FMaximum;
        }
        SetTextColour(Edit(i), FErrors[i]);
    }
}

void TFrame_TimeHMS::PartChanged()
{
    if (Updating)
        return;
    CheckParts();
    Changed();
}

void TFrame_TimeHMS::EnableClick()
{
    // The click has already switched the box, so this is the new state.
    const bool disabled = IsDisabled();
    for (int i = 0; i < 3; ++i)
        Edit(i)->setEnabled(!disabled);
    // Disabled shows the disabled value; enabled again, the value last set
    // (times typed since are dropped).
    ShowValue(disabled ? FDisabledValue : FLastValue);
    Changed();
}

void TFrame_TimeHMS::Changed()
{
    if (OnChange)
        OnChange(this);
}

bool TFrame_TimeHMS::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field reports to the owner even when its text did not change. The event is still
    // passed on, as the field needs it too.
    if (event->type() == QEvent::FocusOut &&
        (watched == Edit_Hours || watched == Edit_Minutes || watched == Edit_Seconds))
        Changed();
    return TFrame_Base::eventFilter(watched, event);
}
