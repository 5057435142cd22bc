// The I/O pages of an N8 unit: the "IO" page (the unit's thermocouple
// settings) and one table page per kind of point, each listing the points
// of that kind one row each and opening the point's edit dialog for the
// chosen row (the Edit button, the pop-up menu's "&Edit", F2, or a double
// click on a data cell).
#pragma once

#include "views/tables/FrameViewTableBase.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class TFrame_ViewUnitThermocouple;
class TIOs;
class TThermoCoupleDevice;
class TUnitBase;

// A table page with an Edit button, a pop-up menu and the table in a group
// box.
class TFrame_ViewParamterListEdit : public TFrame_ViewTableBase
{
    Q_OBJECT
public:
    TFrame_ViewParamterListEdit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                const QString& componentName = QStringLiteral("Frame_ViewParamterListEdit"));

    QWidget* Panel_Top = nullptr;
    QPushButton* BitBtn_Edit = nullptr;
    QWidget* Panel_Table = nullptr;
    QGroupBox* GroupBox_Table = nullptr;
    // Above the table inside the group box; empty except on analogue pages.
    QWidget* Panel_GroupTop = nullptr;
    TFrame_DrawGrid* Frame_Table = nullptr;
    QMenu* PopupMenu_DrawGrid = nullptr;
    QAction* pum_Edit = nullptr;

    // The frame fills its parent.
    void PrepareShow() override;
    // The bound list's messages go to HandleListNotification with the table.
    void Notify(TObjectMessage message) override;

    // AddHeading, then AddObjectRowsToTable.
    virtual void RebuildTable();
    virtual void AddHeading();
    virtual void AddObjectRowsToTable();
    virtual void BuildTableFromList();
    virtual void AddListRowsToTable();
    // The bound object when it is a unit, else nil.
    virtual TUnitBase* BoundUnit() const;

    // The current row's object in its edit dialog; the table is repainted
    // after OK.
    void EditSelected();
    void BitBtn_EditClick();
    void pum_EditClick();
    void Frame_TableDrawGridDblClick();
    // Answers whether the key was taken.
    bool Frame_TableDrawGridKeyDown(QKeyEvent* event);
    void Frame_TableDrawGridMouseDown(QMouseEvent* event);

    // The widths the I/O tables give their columns; a heading or a value
    // wider than its column's width widens it, now and whenever the rows
    // change (ColumnFitter.h).
    void ApplyIOColumnWidths();
};

// A table of I/O points given as the object array, bound to the unit's I/O
// list.
class TFrame_ViewIOsBase : public TFrame_ViewParamterListEdit
{
    Q_OBJECT
public:
    TFrame_ViewIOsBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                       const QString& componentName = QStringLiteral("Frame_ViewIOsBase"));

    // Nothing: each kind adds its own heading.
    void AddHeading() override;
    // The point's own row (index i) for each element i that is a point.
    void AddObjectRowsToTable() override;
    TIOs* GetIOs() const;

protected:
    // The last step of a kind page's constructor: InitialiseView, then
    // RebuildTable.
    void FinishConstruction();
    // The kind's heading: the column count, the heading row (index 0, bound
    // to the list) and the column widths.
    void AddKindHeading(int columns, TListViewItemPtr heading);
};

class TFrame_ViewDigitalInputs : public TFrame_ViewIOsBase
{
    Q_OBJECT
public:
    TFrame_ViewDigitalInputs(QWidget* parent, TObjectBasic* object);
    TFrame_ViewDigitalInputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void AddHeading() override;
    void InitialiseView() override;
};

class TFrame_ViewDigitalOutputs : public TFrame_ViewIOsBase
{
    Q_OBJECT
public:
    TFrame_ViewDigitalOutputs(QWidget* parent, TObjectBasic* object);
    TFrame_ViewDigitalOutputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void AddHeading() override;
    void InitialiseView() override;
};

class TFrame_ViewPulsedOutputs : public TFrame_ViewIOsBase
{
    Q_OBJECT
public:
    TFrame_ViewPulsedOutputs(QWidget* parent, TObjectBasic* object);
    TFrame_ViewPulsedOutputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void AddHeading() override;
    void InitialiseView() override;
};

// An analogue page: the "Scaling" combo box above the table switches the
// table between the Low and High columns (item 0) and the Zero and Span
// columns (item 1) without rebuilding its rows.
class TFrame_ViewAnalogue : public TFrame_ViewIOsBase
{
    Q_OBJECT
public:
    TFrame_ViewAnalogue(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                        const QString& componentName);

    QLabel* Label_Scaling = nullptr;
    QComboBox* ComboBox_Scaling = nullptr;

    void ComboBox_ScalingChange();
};

class TFrame_ViewAnalogueInputs : public TFrame_ViewAnalogue
{
    Q_OBJECT
public:
    TFrame_ViewAnalogueInputs(QWidget* parent, TObjectBasic* object);
    TFrame_ViewAnalogueInputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void AddHeading() override;
    void InitialiseView() override;
};

// Both layouts show the same columns: the combo box is hidden.
class TFrame_ViewAnalogueOutputs : public TFrame_ViewAnalogue
{
    Q_OBJECT
public:
    TFrame_ViewAnalogueOutputs(QWidget* parent, TObjectBasic* object);
    TFrame_ViewAnalogueOutputs(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void AddHeading() override;
    void InitialiseView() override;
};

// The I/O page of a unit, bound to its I/O list: it shows the unit's
// thermocouple settings frame when the unit has thermocouple settings, and
// is empty otherwise.
class TFrame_ViewIOsGeneric : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewIOsGeneric(QWidget* parent, TObjectBasic* object, const TObjectArray& objects = TObjectArray(),
                          const QString& componentName = QStringLiteral("Frame_ViewIOsGeneric"));

    // The frame fills its parent.
    void PrepareShow() override;

    TIOs* GetIOs() const { return FIOs; }
    TUnitBase* GetUnit() const { return FUnit; }
    TThermoCoupleDevice* GetThermocouple() const { return FThermocouple; }
    // The thermocouple frame (a child of this page), or nil.
    TFrame_ViewUnitThermocouple* ThermocoupleFrame() const { return FThermocoupleFrame; }

private:
    TIOs* FIOs = nullptr;
    TUnitBase* FUnit = nullptr;
    TThermoCoupleDevice* FThermocouple = nullptr;
    TFrame_ViewUnitThermocouple* FThermocoupleFrame = nullptr;
};

// The I/O page of an N8 unit: the thermocouple frame refreshes on every
// load and refresh.
class TFrame_ViewIOsN8 : public TFrame_ViewIOsGeneric
{
    Q_OBJECT
public:
    TFrame_ViewIOsN8(QWidget* parent, TObjectBasic* object);
    TFrame_ViewIOsN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    void LoadView() override;
    void RefreshView() override;
};

// Fills the parent with the frame (its layout made when it has none).
void FillParentWith(QWidget* frame);
