/*
 * Builds the recent-project sub-menus once, hidden, and later shows, relabels or hides them in
 * place. An entry's position in the list equals the number its handlers receive, so the list's
 * order must stay as built.
 */
#include "foundation/widgets/RecentProjectMenu.h"

#include <QAction>
#include <QMenu>

int TRecentProjectMenuItems::ItemCount() const
{
    return static_cast<int>(Items.size());
}

void TRecentProjectMenuItems::ShowItem(int index, const QString& caption, const QString& hint)
{
    if (index < 0 || index >= Items.size() || !Items[index])
        return;
    // The parent menu displays a sub-menu through this action, so visibility and hints belong to
    // it.
    QAction* item = Items[index]->menuAction();
    Items[index]->setTitle(caption);
    item->setStatusTip(hint);
    item->setToolTip(hint);
    item->setVisible(true);
}

void TRecentProjectMenuItems::HideItem(int index)
{
    if (index >= 0 && index < Items.size() && Items[index])
        Items[index]->menuAction()->setVisible(false);
}

QList<QMenu*> BuildRecentProjectMenu(QMenu* parent, QAction* before, const TRecentProjectHandler& openHandler,
                                     const TRecentProjectHandler& setWorkingDirectoryHandler, int count)
{
    QList<QMenu*> items;
    if (!parent)
        return items;
    for (int n = 0; n < count; ++n) {
        auto* item = new QMenu(QString::number(n), parent);
        item->menuAction()->setData(n);
        item->menuAction()->setVisible(false);
        parent->insertMenu(before, item);
        const auto addChild = [item, n](const QString& caption, const TRecentProjectHandler& handler) {
            QAction* child = item->addAction(caption);
            child->setData(n);
            // Calling an empty std::function throws, so without a handler the item stays
            // unconnected. The lambda copies handler and n because it runs long after this call
            // has returned.
            if (handler)
                QObject::connect(child, &QAction::triggered, child, [handler, n] { handler(n); });
        };
        addChild(QStringLiteral("Open Project"), openHandler);
        addChild(QStringLiteral("Set Working Directory"), setWorkingDirectoryHandler);
        items.append(item);
    }
    return items;
}
