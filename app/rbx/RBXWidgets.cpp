#include "app/rbx/RBXWidgets.h"

#include "foundation/core/Rescale.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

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

QLabel* MakeValueBox(QWidget* owner, int width)
{
    auto* box = new QLabel(QStringLiteral("0"), owner);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedSize(ScalePixels(width), std::max(ScalePixels(17), box->fontMetrics().height() + 4));
    return box;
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
