/*
 * Checks the submenus for recent projects, first as they are built into a file menu and then as
 * the registry entries drive them. Building creates a fixed number of hidden, numbered submenus;
 * when the project list changes, the entries object fills, shows or hides them through its pointer
 * to the menu object.
 */
#include "foundation/widgets/RecentProjectMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

namespace {

TEST(RecentProjectMenu, ItemsStandBeforeTheSeparatorAndCallTheirHandlers)
{
    QMenu file;
    file.addAction(QStringLiteral("Open"));
    QAction* separator = file.addSeparator();
    file.addAction(QStringLiteral("Exit"));
    QList<int> opened;
    QList<int> folders;
    const QList<QMenu*> items = BuildRecentProjectMenu(
        &file, separator, [&](int n) { opened << n; }, [&](int n) { folders << n; }, 3);
    ASSERT_EQ(items.size(), 3);
    const QList<QAction*> actions = file.actions();
    // Open, three project items, the separator and Exit make six, so the project items take
    // positions 1 to 3.
    ASSERT_EQ(actions.size(), 6);
    for (int n = 0; n < 3; ++n) {
        QAction* item = actions[1 + n];
        EXPECT_EQ(item, items[n]->menuAction());
        EXPECT_EQ(item->text(), QString::number(n));
        EXPECT_EQ(item->data().toInt(), n);
        EXPECT_FALSE(item->isVisible());
        const QList<QAction*> children = items[n]->actions();
        ASSERT_EQ(children.size(), 2);
        EXPECT_EQ(children[0]->text(), QStringLiteral("Open Project"));
        EXPECT_EQ(children[1]->text(), QStringLiteral("Set Working Directory"));
        EXPECT_EQ(children[1]->data().toInt(), n);
    }
    EXPECT_EQ(actions[4], separator);
    items[2]->actions()[0]->trigger();
    items[1]->actions()[1]->trigger();
    // The handlers receive the number of the project item, not the position in the menu, where
    // item 2 stands at 3.
    EXPECT_EQ(opened, QList<int>{2});
    EXPECT_EQ(folders, QList<int>{1});
}

TEST(RecentProjectMenu, FollowsTheRegistryList)
{
    QMenu file;
    TRecentProjectMenuItems menu(BuildRecentProjectMenu(&file, nullptr, {}, {}, 4));
    QTemporaryDir dir;
    TTarvixRegEntries entries(dir.filePath(QStringLiteral("registry.conf")));
    // The limit and the menu must be set before projects are added, as the additions are what
    // updates the menu. The menu is declared before the entries and so outlives the pointer they
    // hold.
    entries.MaxRecentProjects = menu.ItemCount();
    entries.RecentMenuItems = &menu;
    entries.AddRecentProject(QStringLiteral("/work/Plant A/Project.ini"), QStringLiteral("Plant A"), QString());
    entries.AddRecentProject(QStringLiteral("/work/Plant B/Project.ini"), QStringLiteral("Plant B"), QString());
    EXPECT_TRUE(menu.Items[0]->menuAction()->isVisible());
    EXPECT_EQ(menu.Items[0]->title(), QStringLiteral("Plant B"));
    // The newest project comes first; its title is the project name and the status tip is the path
    // without the file name.
    EXPECT_EQ(menu.Items[0]->menuAction()->statusTip(), QStringLiteral("/work/Plant B/"));
    EXPECT_EQ(menu.Items[1]->title(), QStringLiteral("Plant A"));
    EXPECT_FALSE(menu.Items[2]->menuAction()->isVisible());

    entries.RemoveRecentProject(0);
    EXPECT_EQ(menu.Items[0]->title(), QStringLiteral("Plant A"));
    // Plant A has moved up into slot 0, so slot 1 has no project left and is hidden again.
    EXPECT_FALSE(menu.Items[1]->menuAction()->isVisible());
}

} // namespace
