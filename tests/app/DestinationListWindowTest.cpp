// The unit list's destination frame over the fixture N8 project opened
// through the running main window: one row per network interface, a unit
// added shows at the end at once, a unit deleted from its page loses its
// rows.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "project/unitlist/UnitsObject.h"
#include "views/dialogs/DestinationRows.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
#include "views/n8/UnitN8Frames.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeView>

namespace tarvix::test {
namespace {

class DestinationListWindow : public TProgramServicesTest
{
protected:
    // The units each row stands for, in table order, by name.
    static QStringList RowUnits(TFrame_ViewUnitDestinationList& frame)
    {
        QStringList names;
        TObjectTableModel* model = frame.Frame_Table->Model();
        for (int index = 1; index < model->RowCount(); ++index)
            if (auto* row = dynamic_cast<TListViewDestination*>(model->RowAt(index)))
                names.append(row->GetDataText(index, 2));
        return names;
    }
};

TEST_F(DestinationListWindow, RowsFollowTheUnitsOfTheOpenProject)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();

    QWidget host;
    auto* frame = dynamic_cast<TFrame_ViewUnitDestinationList*>(units->CreateListView(&host));
    ASSERT_NE(frame, nullptr);
    frame->AttachToModel();
    const QStringList opened = RowUnits(*frame);
    EXPECT_EQ(opened.count(QStringLiteral("Mesh Relay")), 2) << opened.join(u',').toStdString();
    EXPECT_EQ(opened.count(QStringLiteral("North Field")), 1);

    // A unit added to the project: its rows at the end, at once.
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 9;
    TestPrompt().Answer(mrYes);
    TUnit* added = units->AddUnitToProject(true, QStringLiteral("N8M"), QString(), 1, false, 0xFFFF);
    ASSERT_NE(added, nullptr);
    added->SetUnitName(QStringLiteral("Hill Relay"));
    QStringList now = RowUnits(*frame);
    ASSERT_EQ(now.size(), opened.size() + 2);
    EXPECT_EQ(now.mid(opened.size()), (QStringList{QStringLiteral("Hill Relay"), QStringLiteral("Hill Relay")}));

    // "Delete Unit" on the mesh unit's page: both its rows go.
    auto* tree = Window->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Mesh Relay"), 1,
                             Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentIndex(found.first());
    QCoreApplication::processEvents();
    TFrame_ViewUnitN8M* page = nullptr;
    for (TFrame_ViewUnitN8M* each : Window->findChildren<TFrame_ViewUnitN8M*>())
        if (each->isVisible())
            page = each;
    ASSERT_NE(page, nullptr);
    TestPrompt().Answer(mrYes);
    page->Button_DeleteUnit->click();
    ASSERT_TRUE(WaitUntil([&] { return !RowUnits(*frame).contains(QStringLiteral("Mesh Relay")); }, 5000));
    EXPECT_EQ(RowUnits(*frame).size(), opened.size());
    // The rows left still draw.
    QAbstractItemModel* grid = frame->Frame_Table->DrawGrid->model();
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_FALSE(grid->index(row, 0).data().toString().isEmpty());
    delete frame;
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
