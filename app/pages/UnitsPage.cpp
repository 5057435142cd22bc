/*
 * Builds a page with two left-aligned buttons and passes their clicks on as the page's own
 * signals, without acting on them itself.
 */
#include "app/pages/UnitsPage.h"

#include <QPushButton>
#include <QVBoxLayout>

TUnitsPage::TUnitsPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_UnitCreate"), QStringLiteral("Units_ScrollBox"), parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Units_Content"));
    auto* column = new QVBoxLayout(content);
    const auto button = [content, column](const QString& caption, const char* name) {
        auto* pushButton = new QPushButton(caption, content);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setAutoDefault(false);
        pushButton->setMinimumWidth(200);
        column->addWidget(pushButton, 0, Qt::AlignLeft);
        return pushButton;
    };
    AddUnit_BitBtn = button(QStringLiteral("Add a New Unit"), "AddUnit_BitBtn");
    UnitsLoadUnit_BitBtn = button(QStringLiteral("Load a New Unit"), "UnitsLoadUnit_BitBtn");
    // The stretch takes up the spare height, so the buttons stay together at the top.
    column->addStretch(1);
    SetContent(content);
    // Signal is connected to signal; the checked argument of clicked is dropped, as the page's
    // signals take none.
    connect(AddUnit_BitBtn, &QPushButton::clicked, this, &TUnitsPage::addUnitClicked);
    connect(UnitsLoadUnit_BitBtn, &QPushButton::clicked, this, &TUnitsPage::loadUnitClicked);
}
