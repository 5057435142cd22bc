#include "views/gateway/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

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
