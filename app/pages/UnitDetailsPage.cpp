#include "app/pages/UnitDetailsPage.h"

#include "app/shell/MainWindow.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectChangeScope.h"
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
    const int row = rows.first();
    TUnitDetail* detail = CurrentDetail(*unit, row);
    if (!detail)
        return;
    // A value the files could not all take is not kept: the project is put
    // back and read again before the failure shows.
    if (!RunProjectChange(unit->GetProject(), [&] { return unit->EditUnitDetail(detail); }))
        return;
    // Only a stored change lists the details again; the row edited stays chosen.
    ShowUnit(unit);
    if (row < Model()->Count())
        Model()->SelectAndShow(row);
    Host().EntrySettled();
}

TUnitDetail* TUnitDetailsPage::CurrentDetail(TUnit& unit, int row)
{
    // A unit may make its details anew whenever they are listed (its report
    // does too), which frees the ones the rows hold: the unit lists them
    // aside and the rows take the current ones, so the list and its
    // selection stay as they are.
    TRowListModel current(Model()->ColumnCount());
    unit.AddUnitDetails(current);
    if (current.Count() != Model()->Count()) {
        ShowUnit(&unit);
        if (row >= Model()->Count())
            return nullptr;
        Model()->SelectAndShow(row);
        return Model()->Item(row)->Detail;
    }
    for (int i = 0; i < current.Count(); ++i)
        Model()->Item(i)->Detail = current.Item(i)->Detail;
    return Model()->Item(row)->Detail;
}

void TUnitDetailsPage::UnitWide_ListViewDblClick()
{
    UnitWide_BitBtnClick();
}
