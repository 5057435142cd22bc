// "Units": one unit picked from a list of unit address entries (the host of
// a serial unit, the units of an address map row).
//
// One instance lives for the program (TheUnitsList_Form).
#pragma once

#include "views/FormView.h"

class QPushButton;
class TRowListView;
class TUnitAddressItemList;
struct TUnitAddressItem;

class TForm_UnitsList : public TForm_View
{
    Q_OBJECT
public:
    explicit TForm_UnitsList(QWidget* owner = nullptr);
    ~TForm_UnitsList() override;

    // The caption, nothing selected, one row per entry: its unit's name,
    // address text and secondary address. The caller then shows the dialog
    // and reads SelectedItem on OK (the list must outlive that).
    void ShowUnits(const TUnitAddressItemList& units, const QString& caption);

    // The entry of the selected row; nil when none was selected.
    TUnitAddressItem* SelectedItem = nullptr;

    TRowListView* ListView_Units = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void ListView_UnitsSelectItem(int row);
    void ListView_UnitsDblClick(int row);

private:
    const TUnitAddressItemList* FUnits = nullptr;
};
