#include "app/pages/UnitDetailsPage.h"

#include "app/shell/MainWindow.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "project/units/UnitObject.h"
#include "views/tables/RowListModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TUnitDetailsPage::TUnitDetailsPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_UnitValues"), QStringLiteral("UnitValues_ScrollBox"), parent)
{
    // The rows name the unit's details: they go before the unit.
    FUnit.OnGoing = [this](TUnit&, const TUnitGoingNotice&) { Model()->Clear(); };
    UnitValues_ScrollBox = ScrollBox();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    UnitWide_Label = new QLabel(content);
    UnitWide_Label->setObjectName(QStringLiteral("UnitWide_Label"));
    QFont captionFont = UnitWide_Label->font();
    captionFont.setBold(true);
    UnitWide_Label->setFont(captionFont);
    column->addWidget(UnitWide_Label);

    UnitWide_ListView = new TRowListView(content, 3);
    UnitWide_ListView->setObjectName(QStringLiteral("UnitWide_ListView"));
    TRowListModel* model = UnitWide_ListView->Model();
    model->SetColumnCaption(0, QStringLiteral("Parameter"));
    model->SetColumnCaption(1, QStringLiteral("Value"));
    model->SetColumnCaption(2, QStringLiteral("Units"));
    UnitWide_ListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(UnitWide_ListView, 1);

    auto* buttons = new QHBoxLayout;
    UnitWide_BitBtn = new QPushButton(QStringLiteral("Edit Parameter"), content);
    UnitWide_BitBtn->setObjectName(QStringLiteral("UnitWide_BitBtn"));
    UnitWide_BitBtn->setAutoDefault(false);
    buttons->addWidget(UnitWide_BitBtn);
    buttons->addStretch(1);
    column->addLayout(buttons);
    SetContent(content);

    connect(UnitWide_BitBtn, &QPushButton::clicked, this, [this] { UnitWide_BitBtnClick(); });
    connect(UnitWide_ListView, &QAbstractItemView::doubleClicked, this, [this] { UnitWide_ListViewDblClick(); });
}

TUnitDetailsPage::~TUnitDetailsPage() = default;

void TUnitDetailsPage::ShowForNode(TTreeNode* node)
{
    Model()->Clear();
    ShowOwnScrollBox();
    ShowUnit(node ? Window().SelectedParentUnit() : nullptr);
}

void TUnitDetailsPage::ReleaseNode()
{
    Model()->Clear();
    FUnit = nullptr;
    TPage::ReleaseNode();
}

TUnit* TUnitDetailsPage::Unit() const
{
    return FUnit.Get();
}

TRowListModel* TUnitDetailsPage::Model() const
{
    return UnitWide_ListView->Model();
}

void TUnitDetailsPage::ShowUnit(TUnit* unit)
{
    Model()->Clear();
    FUnit = unit;
    if (!unit)
        return;
    UnitWide_Label->setText(unit->GetTypeName());
    unit->AddUnitDetails(*Model());
}

void TUnitDetailsPage::UnitWide_BitBtnClick()
{
    TUnit* unit = Unit();
    const QList<int> rows = Model()->SelectedRows();
    if (!unit || rows.isEmpty())
        return;
    // A unit may make its details anew whenever they are listed (its report
    // does too), which frees the ones the rows hold: the list is filled
    // again and the detail taken from the same row.
    const int row = rows.first();
    ShowUnit(unit);
    TListItem* item = row < Model()->Count() ? Model()->Item(row) : nullptr;
    if (!item || !item->Detail)
        return;
    try {
        if (!unit->EditUnitDetail(item->Detail))
            return;
    } catch (const EUserAbort&) {
        return;
    } catch (const Exception& error) {
        ShowError(error.Message());
        return;
    }
    ShowUnit(unit);
    Host().EntrySettled();
}

void TUnitDetailsPage::UnitWide_ListViewDblClick()
{
    UnitWide_BitBtnClick();
}
