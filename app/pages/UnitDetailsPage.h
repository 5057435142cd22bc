// The unit details page of a legacy unit: the unit's named settings in a
// list (parameter, value, units) and "Edit Parameter", which edits the
// selected one in the unit details dialog.
#pragma once

#include "app/pages/PageHost.h"
#include "project/unitlist/UnitGoing.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class TRowListModel;
class TRowListView;
class TTreeNode;
class TUnit;
class TUnitDetail;

class TUnitDetailsPage : public TPage
{
    Q_OBJECT
public:
    explicit TUnitDetailsPage(TPageHost& host, QWidget* parent = nullptr);
    ~TUnitDetailsPage() override;

    // ShowUnitDetailsPage for the unit of the node's parent.
    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;
    // The page for the unit (nil: an empty list).
    void ShowUnit(TUnit* unit);
    TUnit* Unit() const;
    TRowListModel* Model() const;

    // "Edit Parameter" and a double click on the list.
    void UnitWide_BitBtnClick();
    void UnitWide_ListViewDblClick();

    QScrollArea* UnitValues_ScrollBox = nullptr; // the page's scroll box
    QLabel* UnitWide_Label = nullptr;
    TRowListView* UnitWide_ListView = nullptr;
    QPushButton* UnitWide_BitBtn = nullptr;

private:
    // The detail of the row as the unit holds it now (nullptr: none).
    TUnitDetail* CurrentDetail(TUnit& unit, int row);

    TUnitPointer<TUnit> FUnit;
};
