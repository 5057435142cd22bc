// The unit details page of a legacy unit: the unit's named settings in a
// list (parameter, value, units) and "Edit Parameter", which edits the
// selected one in the unit details dialog.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class TRowListModel;
class TRowListView;
class TUnit;

class TUnitDetailsPage : public QWidget
{
    Q_OBJECT
public:
    struct THost
    {
        // No typed entry waits (after an edited detail).
        std::function<void()> EntriesSettled;
    };

    explicit TUnitDetailsPage(QWidget* parent = nullptr);
    ~TUnitDetailsPage() override;

    THost Host;

    // ShowUnitDetailsPage for the node's unit (nil: an empty list).
    void ShowUnit(TUnit* unit);
    TUnit* Unit() const;
    TRowListModel* Model() const;

    // "Edit Parameter" and a double click on the list.
    void UnitWide_BitBtnClick();
    void UnitWide_ListViewDblClick();

    QScrollArea* UnitValues_ScrollBox = nullptr;
    QLabel* UnitWide_Label = nullptr;
    TRowListView* UnitWide_ListView = nullptr;
    QPushButton* UnitWide_BitBtn = nullptr;

private:
    TUnit* FUnit = nullptr;
};
