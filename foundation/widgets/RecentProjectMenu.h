// The recent-project items of the File menu.
#pragma once

#include "foundation/settings/TarvixRegistry.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

// Called with the index of the recent project an item stands for.
using TRecentProjectHandler = std::function<void(int index)>;

// The recent-project items, shown and hidden by TTarvixRegEntries. Each item
// is a sub-menu of the File menu with the items "Open Project" and "Set
// Working Directory".
class TRecentProjectMenuItems : public IRecentProjectMenu
{
public:
    TRecentProjectMenuItems() = default;
    explicit TRecentProjectMenuItems(QList<QMenu*> items) : Items(std::move(items)) {}

    int ItemCount() const override;
    // Caption: the project's name; hint (status tip and tool tip): its folder.
    void ShowItem(int index, const QString& caption, const QString& hint) override;
    void HideItem(int index) override;

    QList<QMenu*> Items; // owned by their parent menu
};

// Creates `count` hidden items, numbered from 0 in caption and data, inserted
// in ascending order into `parent` just before `before` (at the end without
// it); each has the items "Open Project" and "Set Working Directory" with
// the same number, calling the matching handler.
QList<QMenu*> BuildRecentProjectMenu(QMenu* parent, QAction* before, const TRecentProjectHandler& openHandler,
                                     const TRecentProjectHandler& setWorkingDirectoryHandler, int count);
