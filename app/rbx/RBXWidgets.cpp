#include "app/rbx/RBXWidgets.h"

#include "foundation/core/Rescale.h"
#include "foundation/widgets/ControlUtilities.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>

namespace {

// How many digits a part of the picker holds: a year written "yyyy" four,
// every other part two.
int PartWidth(const QDateTimeEdit* picker, QDateTimeEdit::Section part)
{
    if (part == QDateTimeEdit::YearSection && picker->displayFormat().count(QLatin1Char('y')) >= 4)
        return 4;
    return 2;
}

// Chooses the part that a digit about to be typed goes into. The picker
// itself takes a digit only into a chosen (selected) part or into one being
// typed; over the whole text, or at the cursor in a filled part, it drops it.
void ChoosePartForDigit(QDateTimeEdit* picker)
{
    auto* line = picker->findChild<QLineEdit*>();
    const QDateTimeEdit::Section part = picker->currentSection();
    if (!line || part == QDateTimeEdit::NoSection)
        return;
    const QString partText = picker->sectionText(part);
    const QString selected = line->selectedText();
    if (selected.isEmpty()) {
        if (partText.size() >= PartWidth(picker, part))
            picker->setSelectedSection(part);
        return;
    }
    if (selected == line->text() || (line->selectionStart() == 0 && selected.size() > partText.size())) {
        picker->setSelectedSection(picker->sectionAt(0));
        return;
    }
    if (selected != partText)
        picker->setSelectedSection(part);
}

// True when the cursor (or the chosen part) already stands right after the
// separator `typed`: a part filled by two digits moves on by itself, and the
// separator typed next would skip the part after it.
bool StandsAfterSeparator(QDateTimeEdit* picker, QChar typed)
{
    if (typed.isLetterOrNumber() || typed.isSpace())
        return false;
    const auto* line = picker->findChild<QLineEdit*>();
    if (!line)
        return false;
    const int position = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return position > 0 && line->text().at(position - 1) == typed;
}

class TPartTyping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* picker = qobject_cast<QDateTimeEdit*>(watched);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if (picker && plain && key->text().size() == 1) {
                if (key->text().front().isDigit())
                    ChoosePartForDigit(picker);
                else if (StandsAfterSeparator(picker, key->text().front()))
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TRadioArray::TRadioArray(QWidget* owner, QGridLayout* grid, int row, int firstColumn, int count)
    : FGroup(new QButtonGroup(owner))
{
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(owner);
        FGroup->addButton(button, i + 1);
        grid->addWidget(button, row, firstColumn + i, Qt::AlignHCenter);
        FButtons.append(button);
    }
}

int TRadioArray::Checked() const
{
    const int id = FGroup->checkedId();
    return id < 0 ? 0 : id;
}

void TRadioArray::Check(int column)
{
    if (column >= 1 && column <= FButtons.size()) {
        FButtons.at(column - 1)->setChecked(true);
        return;
    }
    FGroup->setExclusive(false);
    for (QRadioButton* button : FButtons)
        button->setChecked(false);
    FGroup->setExclusive(true);
}

void TRadioArray::SetEnabled(bool enabled)
{
    for (QRadioButton* button : FButtons)
        button->setEnabled(enabled);
}

namespace {

// Width of the widest text of a value of the kind in either format, every
// digit the widest one of its format.
int WidestValueText(const QFontMetrics& metrics, rbx::TValueKind kind)
{
    const auto widest = [&metrics](const QString& digits, int count) {
        int advance = 0;
        for (const QChar digit : digits)
            advance = std::max(advance, metrics.horizontalAdvance(digit));
        return advance * count;
    };
    const QString decimal = QStringLiteral("0123456789");
    const QString hexadecimal = QStringLiteral("0123456789ABCDEF");
    const int minus = metrics.horizontalAdvance(u'-');
    const int dollar = metrics.horizontalAdvance(u'$');
    switch (kind) {
    case rbx::TValueKind::Unsigned16:
        return std::max(widest(decimal, 5), dollar + widest(hexadecimal, 4));
    case rbx::TValueKind::Signed16:
        return std::max(minus + widest(decimal, 5), dollar + widest(hexadecimal, 8));
    case rbx::TValueKind::Count32:
        break;
    }
    return std::max(minus + widest(decimal, 10), dollar + widest(hexadecimal, 8));
}

} // namespace

QLabel* MakeValueBox(QWidget* owner, rbx::TValueKind kind, int width)
{
    auto* box = new QLabel(QStringLiteral("0"), owner);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QFontMetrics metrics = box->fontMetrics();
    // The frame on both sides and the label's indent of half an "x" at
    // either edge.
    const int needed = WidestValueText(metrics, kind) + 2 * box->frameWidth() + metrics.horizontalAdvance(u'x');
    box->setFixedSize(std::max(ScalePixels(width), needed), std::max(ScalePixels(17), TextLineHeight(metrics) + 4));
    return box;
}

void FitValueEdit(QLineEdit* edit, rbx::TValueKind kind, int width)
{
    // The edit's frame and its text margins of two pixels on each side, and
    // room for the cursor.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    const int needed = WidestValueText(edit->fontMetrics(), kind) + 2 * frame + 4 + margins.left() + margins.right() +
                       edit->fontMetrics().horizontalAdvance(u'x') / 2;
    edit->setMinimumWidth(needed);
    edit->setMaximumWidth(std::max(ScalePixels(width), needed));
}

void TypeIntoParts(QDateTimeEdit* picker)
{
    picker->installEventFilter(new TPartTyping(picker));
}

QTimeEdit* MakeTimePicker(QWidget* owner)
{
    auto* picker = new QTimeEdit(owner);
    picker->setDisplayFormat(QStringLiteral("mm:ss"));
    picker->setTime(QTime(0, 0));
    TypeIntoParts(picker);
    return picker;
}

QTime ShownTime(QTimeEdit* picker)
{
    picker->interpretText();
    return picker->time();
}

QDateEdit* MakeDatePicker(QWidget* owner, const QDate& date)
{
    auto* picker = new QDateEdit(date, owner);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    TypeIntoParts(picker);
    return picker;
}

QLabel* MakeDipSwitchPicture(QWidget* owner, const QString& title, quint8 word)
{
    constexpr int SwitchWidth = 14;
    constexpr int Height = 56;
    QPixmap picture(8 * SwitchWidth + 12, Height);
    picture.fill(QColor(200, 40, 40));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, picture.width(), 12), Qt::AlignCenter, title);
    for (int n = 0; n < 8; ++n) {
        const QRect slot(6 + n * SwitchWidth + 2, 14, SwitchWidth - 4, 26);
        painter.fillRect(slot, Qt::white);
        const bool on = (word >> n) & 1;
        painter.fillRect(
            QRect(slot.left() + 1, on ? slot.top() + 1 : slot.center().y(), slot.width() - 2, slot.height() / 2 - 1),
            Qt::darkGray);
        painter.drawText(QRect(slot.left(), 42, slot.width(), 12), Qt::AlignCenter, QString::number(n + 1));
    }
    painter.drawText(QRect(0, 14, 6, 12), Qt::AlignCenter, QStringLiteral("I"));
    painter.end();
    auto* label = new QLabel(owner);
    label->setPixmap(picture);
    label->setToolTip(title);
    return label;
}
