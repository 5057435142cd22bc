// Table frames over a model list that may give each item several rows, and
// the one the project's unit list names as its list frame: one row per
// network interface of each unit, in list order, following the unit list.
#pragma once

#include "views/tables/FrameViewTableBase.h"

class TUnits;
class TUnitsBase;

// A table over a model list; neither loads nor follows the list by itself.
class TFrame_ViewList : public TFrame_ViewTableBase
{
    Q_OBJECT
public:
    TFrame_ViewList(QWidget* parent, TObjectBasic* list, const TObjectArray& objects,
                    const QString& componentName = QStringLiteral("Frame_ViewList"));

    TFrame_DrawGrid* Frame_Table = nullptr;
    TObjectListBase* List = nullptr;

    // BuildHeading, then AddAllItemRows.
    virtual void RebuildRows();
    // Nothing here.
    virtual void BuildHeading();
    virtual void AddAllItemRows();
    // The object's data row at the end.
    virtual void AddItemRow(TObjectBasic* object, int index);

    void PrepareShow() override;
    void Notify(TObjectMessage message) override;
    void LoadView() override;
};

class TFrame_ViewUnitDestinationList : public TFrame_ViewList
{
    Q_OBJECT
public:
    TFrame_ViewUnitDestinationList(QWidget* parent, TObjectBasic* list);
    TFrame_ViewUnitDestinationList(QWidget* parent, TObjectBasic* list, const TObjectArray& objects);

    TUnitsBase* UnitList = nullptr;

    void LoadView() override;
    void BuildHeading() override;
    // One row per network interface of the unit, in the unit's order.
    void AddItemRow(TObjectBasic* object, int index) override;
    // The rows of the unit, found by comparing pointers only (the unit may
    // already be freed).
    void RemoveUnitRows(const TObjectBasic* unit);
    void Notify(TObjectMessage message) override;
};
