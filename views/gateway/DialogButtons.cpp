/*
 * Builds the small widgets the gateway dialogs share, each parented to the given widget, which
 * thereby owns and deletes it.
 */
#include "views/gateway/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Sets `ok` and `cancel` to the new buttons but connects neither. The returned layout has no
// parent, so the caller must add it to a layout of its own.
QHBoxLayout* OkCancelRow(QWidget* owner, const QString& okCaption, QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok = new QPushButton(okCaption, owner);
    ok->setObjectName(QStringLiteral("OK_BitBtn"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), owner);
    cancel->setObjectName(QStringLiteral("Cancel_BitBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

QSpinBox* SpinEdit(QWidget* parent, int minimum, int maximum, const QString& name)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setObjectName(name);
    return spin;
}

QLabel* Arrow(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Relative to the label's own font: 9 points become 15.
    font.setPointSize(font.pointSize() + 6);
    label->setFont(font);
    return label;
}
