// Frames that show a model list as a table and follow its changes.
//
// TFrame_ViewTableBase fills a draw-grid frame with a heading row and one
// data row per object, from the model list it is bound to or from its array
// of objects, and follows the list's added, changed and deleted items
// without rebuilding the table. TFrame_ViewTableManager is the usual table
// page on top of it: the table, Add, Edit and Delete buttons, a pop-up menu
// with the same commands and keys for them.
#pragma once

#include "views/frames/FrameView.h"
#include "views/tables/FrameDrawGrid.h"

class QMenu;

class TFrame_ViewTableBase : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewTableBase(QWidget* parent, TObjectBasic* object,
                         const QString& componentName = QStringLiteral("Frame_ViewTableBase"));
    TFrame_ViewTableBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                         const QString& componentName = QStringLiteral("Frame_ViewTableBase"));

    // Only when bound to a list: an item added (1525) gets its row at the
    // end, a changed item (1527, or 1125 from an item) repaints its row, a
    // deleted one (1528) loses its row; then the frame refreshes. Anything
    // else, or from anyone else, does nothing.
    virtual void HandleListNotification(const TObjectMessage& message, TFrame_DrawGrid* grid);
    // AddHeadingRow, then AddObjectRows.
    virtual void BuildFromObjects(TFrame_DrawGrid* grid);
    // When the bound object is a TObjectBase: its heading row (list index
    // 0) and as many columns as the heading's current layout has fields.
    virtual void AddHeadingRow(TFrame_DrawGrid* grid);
    // A data row for each element of BoundObjects that is a TObjectBase.
    virtual void AddObjectRows(TFrame_DrawGrid* grid);
    // When bound to a list: AddHeadingRow, then AddListRows.
    virtual void BuildFromList(TFrame_DrawGrid* grid);
    // When bound to a list: a data row for each item, in list order.
    virtual void AddListRows(TFrame_DrawGrid* grid);

    // The bound object as a list, or nil.
    TObjectListBase* BoundList() const;
    // The object's owner when that is a list, else nil.
    static TObjectListBase* OwnerListOf(TObjectBasic* object);
    // The list's add dialog (its maximum checked first); its modal result.
    int AddWithDialog();
    void PopupAtSelection(TFrame_DrawGrid* grid, QMenu* menu);
    void PopupAtMouse(TFrame_DrawGrid* grid, QMenu* menu);
};

// The object as a table frame, or nil.
TFrame_ViewTableBase* AsFrame_ViewTableBase(QObject* object);
