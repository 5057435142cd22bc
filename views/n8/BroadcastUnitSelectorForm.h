// The "Broadcast unit configuration" dialog: makes a unit a member of one of
// the project's broadcast groups of its family, or of none.
#pragma once

#include "views/n8connect/UnitLoadForm.h"

#include <QList>

class QCheckBox;
class QPushButton;
class TRowListView;
class TUnitBase;

class TForm_ViewUnitBroadcastUnitSelector : public TForm_ViewUnitBase
{
    Q_OBJECT
public:
    TForm_ViewUnitBroadcastUnitSelector(QWidget* owner, TObjectBasic* unit);
    TForm_ViewUnitBroadcastUnitSelector(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    TRowListView* ListView_Units = nullptr;
    QCheckBox* CheckBox_DisableBroadcasts = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;

    // The unit, then the project's broadcast groups of its family.
    void BindUnit() override;
    // One row per group (its address and name), the unit's current group
    // selected.
    void LoadView() override;
    // OK is enabled exactly when a unit is bound and a group is selected,
    // or when broadcasts are disabled.
    void OKRule();
    void CheckBoxClick();
    void OKClick();

    const QList<TUnitBase*>& GetGroups() const { return FGroups; }
    // The group of the selected row; nil when none is selected.
    TUnitBase* SelectedGroup() const;

private:
    void Build();
    int SelectedRow() const;
    void SelectRow(int row);
    // The row of the group the unit's broadcast reference names; -1 for none.
    int CurrentGroupRow() const;

    QList<TUnitBase*> FGroups;
    int FLastSelection = -1;
};
