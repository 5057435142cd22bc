// The table page of a model list: the table, Add, Edit and Delete buttons
// above it, a pop-up menu with the same commands, and keys on the table:
// Space or the menu key open the menu beside the selected row, Delete
// deletes (after a confirmation), F2 edits, F5 refreshes. Edit and Delete do
// nothing without a current data row; the move buttons and menu items are
// never shown.
#pragma once

#include "views/tables/FrameViewTableBase.h"

class QAction;
class QPushButton;

class TFrame_ViewTableManager : public TFrame_ViewTableBase
{
    Q_OBJECT
public:
    TFrame_ViewTableManager(QWidget* parent, TObjectBasic* object,
                            const QString& componentName = QStringLiteral("Frame_ViewTableManager"));
    TFrame_ViewTableManager(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                            const QString& componentName = QStringLiteral("Frame_ViewTableManager"));

    QWidget* Panel_Control = nullptr;
    QPushButton* BitBtn_Edit = nullptr;
    QPushButton* BitBtn_Add = nullptr;
    QPushButton* BitBtn_Delete = nullptr;
    QPushButton* BitBtn_MoveDown = nullptr;
    QPushButton* BitBtn_MoveUp = nullptr;
    QWidget* Panel_Table = nullptr;
    TFrame_DrawGrid* Frame_Table = nullptr;
    QMenu* PopupMenu_DrawGrid = nullptr;
    QAction* pum_Add = nullptr;
    QAction* pum_Edit = nullptr;
    QAction* pum_Delete = nullptr;
    QAction* pum_MoveUp = nullptr;
    QAction* pum_MoveDown = nullptr;

    // The frame fills its parent.
    void PrepareShow() override;
    // The list's messages go to HandleListNotification with the table.
    void Notify(TObjectMessage message) override;

    // AddHeading, then AddObjectRowsToTable.
    virtual void RebuildTable();
    virtual void AddHeading();
    virtual void AddObjectRowsToTable();
    virtual void BuildTableFromList();
    virtual void AddListRowsToTable();
    // After a subclass built its table; nothing here.
    virtual void AfterTableBuilt();

    // The current row's object deleted from its list, after "Delete the
    // selected item?".
    void DeleteSelected();
    // The current row's object in its edit dialog.
    void EditSelected();
    void ClearTable();

    void BitBtn_AddClick();
    void BitBtn_EditClick();
    void BitBtn_DeleteClick();
    void pum_AddClick();
    void pum_EditClick();
    void pum_DeleteClick();
    void Frame_TableDrawGridDblClick();
    // Answers whether the key was taken.
    bool Frame_TableDrawGridKeyDown(QKeyEvent* event);
    void Frame_TableDrawGridMouseDown(QMouseEvent* event);

private:
    void BuildControls();
    // What the table's commands change: the bound object or the first of
    // the bound objects, else the current row's object (its unit's project
    // takes the command).
    TObjectBasic* CommandObject() const;
};
