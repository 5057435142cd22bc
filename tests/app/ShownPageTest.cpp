// Only the selected node's page is drawn: showing a page hides every other
// page and frame, whatever showed them before (another frame of the frames'
// page, a collapsed unit, a project read again after a failed command).
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/DebouncePage.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/PageHost.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/R720Pages.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

const QString Serial = QStringLiteral("Units/Well Pump/Serial Units");
const QString Mappings720 = QStringLiteral("Units/Reservoir/Mappings");
const QString Tables720 = QStringLiteral("Units/Reservoir/Thermocouple");
const QString PumpMappings = QStringLiteral("Units/Pump House/Mappings");

// What each node draws on the right: its page's scroll box and, on the
// frames' page, its frame.
const struct TShown
{
    QString Path;
    QStringList Drawn;
} Shown[] = {
    {Serial, {QStringLiteral("ScrollBox_General"), QStringLiteral("TFrame_UnitsSerial")}},
    {Mappings720, {QStringLiteral("ScrollBox_General"), QStringLiteral("TFrame_720RMTMappingsTable")}},
    {Tables720, {QStringLiteral("ScrollBox_General"), QStringLiteral("TFrame_720RMTTables")}},
    {PumpMappings, {QStringLiteral("MappingsConfig_ScrollBox")}},
    {QStringLiteral("Units/Reservoir"), {QStringLiteral("Unit_ScrollBox")}},
};

std::string Text(const QStringList& drawn)
{
    return drawn.join(QStringLiteral(", ")).toStdString();
}

QStringList DrawnOf(const QString& path)
{
    for (const TShown& shown : Shown)
        if (shown.Path == path)
            return shown.Drawn;
    return {};
}

class ShownPage : public TProjectCopyTest
{
protected:
    void SetUp() override
    {
        TProjectCopyTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(LinkDrivers());
        ASSERT_NO_FATAL_FAILURE(OpenCopy(QStringLiteral("legacy")));
        TestPrompt().Clear();
    }

    // What is drawn on the right: each visible scroll box of the pages and,
    // inside it, each visible frame, by class.
    QStringList Drawn() const
    {
        QStringList drawn;
        QStackedWidget* pages = Window->Pages->PageControl();
        for (int index = 0; index < pages->count(); ++index)
            for (QScrollArea* box : pages->widget(index)->findChildren<QScrollArea*>()) {
                if (!box->isVisibleTo(Window))
                    continue;
                drawn << box->objectName();
                for (QObject* child : box->children()) {
                    auto* frame = qobject_cast<QWidget*>(child);
                    if (frame && frame != box->viewport() && !frame->objectName().startsWith(u"qt_") &&
                        frame->isVisibleTo(Window))
                        drawn << QString::fromLatin1(frame->metaObject()->className());
                }
            }
        return drawn;
    }
    QString SelectedPath() const
    {
        QStringList path;
        for (TTreeNode* node = Window->Tree->Selected(); node && node->GetParent(); node = node->GetParent())
            path.prepend(node->GetText());
        return path.join(u'/');
    }
    // A click on the node's expander, as the user collapses it.
    void ClickExpander(const QString& path)
    {
        QTreeView* view = Window->Tree->TreeView();
        const QModelIndex index = Window->Tree->TreeModel()->IndexOf(NodeAt(path));
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        ASSERT_TRUE(view->isExpanded(index));
        const QRect rect = view->visualRect(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - view->indentation() / 2, rect.center().y()));
        ASSERT_FALSE(view->isExpanded(index)) << "not collapsed: " << path.toStdString();
    }
};

// Every node shown after every other: the frames of the frames' page (the
// serial units, the 720R-MT's mappings and tables) and pages of their own.
TEST_F(ShownPage, EachNodeShowsItsPageAloneWhateverWasShownBefore)
{
    for (const TShown& from : Shown)
        for (const TShown& to : Shown) {
            if (from.Path == to.Path)
                continue;
            SCOPED_TRACE((from.Path + QStringLiteral(" then ") + to.Path).toStdString());
            ASSERT_TRUE(Click(from.Path));
            ASSERT_TRUE(Click(to.Path));
            EXPECT_EQ(Text(Drawn()), Text(to.Drawn));
        }
}

// An N8 unit's pages are frames of the same page: each of them and each
// legacy frame shown after the other, only the selected node's is drawn.
TEST_F(ShownPage, AnN8UnitsFramesAndTheLegacyFramesShowAlone)
{
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("N8"), 40));
    TTreeNode* n8 = nullptr;
    for (TUnit* unit : Units().Units())
        if (unit->GetAddress() == 40)
            n8 = Window->Tree->FindNodeOfUnit(unit);
    ASSERT_NE(n8, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    QStringList paths = {Serial, Mappings720, Tables720};
    for (const QString& child : {QStringLiteral("Mappings"), QStringLiteral("IO")})
        paths << QStringLiteral("Units/") + n8->GetText() + u'/' + child;
    for (const QString& from : paths)
        for (const QString& to : paths) {
            if (from == to)
                continue;
            SCOPED_TRACE((from + QStringLiteral(" then ") + to).toStdString());
            ASSERT_TRUE(Click(from));
            ASSERT_TRUE(Click(to));
            QStringList expected = DrawnOf(to);
            if (expected.isEmpty()) {
                QWidget* frame = Window->Tree->Navigator()->CurrentFrame();
                ASSERT_NE(frame, nullptr);
                expected = {QStringLiteral("ScrollBox_General"), QString::fromLatin1(frame->metaObject()->className())};
            }
            EXPECT_EQ(Text(Drawn()), Text(expected));
        }
}

// A failed command has the project read again: the node selected before is
// selected again and its page is drawn alone, whichever frames were shown
// before the failure.
TEST_F(ShownPage, AProjectReadAgainShowsTheSelectedNodesPageAlone)
{
    // The thermocouple type changed, then the tables left on a full disk:
    // the move is refused and the project is read again.
    for (const QString& path : {Serial, Mappings720})
        ASSERT_TRUE(Click(path));
    ASSERT_TRUE(Click(Tables720));
    TFrame_720RMTTables* tables = Tables720RMTFrame(*Window->Tree->GeneralPage());
    ASSERT_NE(tables, nullptr);
    QComboBox* type = tables->ComboBox_ThermoCoupleType;
    type->setCurrentIndex(type->currentIndex() == 5 ? 4 : 5);
    tables->ComboBox_ThermoCoupleTypeClick();
    const int readAgain = ProjectReadAgainCount();
    {
        TScopedFileSizeLimit disk(0);
        ASSERT_TRUE(disk.Active());
        EXPECT_FALSE(Click(Serial));
        ASSERT_TRUE(WaitUntil([] { return TestPrompt().CountOf(TMsgDlgType::mtError) > 0; }, 10000));
    }
    ASSERT_EQ(ProjectReadAgainCount(), readAgain + 1);
    EXPECT_EQ(SelectedPath(), Tables720) << SelectedPath().toStdString();
    EXPECT_EQ(Text(Drawn()), Text(DrawnOf(Tables720)));

    // The project read again under each frame's node, the others shown
    // before it.
    for (const QString& path : {Serial, Mappings720, Tables720}) {
        SCOPED_TRACE(path.toStdString());
        for (const QString& before : {Tables720, Mappings720, Serial, PumpMappings})
            ASSERT_TRUE(Click(before));
        ASSERT_TRUE(Click(path));
        ASSERT_TRUE(ProjectHost().ReloadProject([] { return false; }));
        EXPECT_EQ(SelectedPath(), path) << SelectedPath().toStdString();
        EXPECT_EQ(Text(Drawn()), Text(DrawnOf(path)));
        // And the next node shown alone too.
        ASSERT_TRUE(Click(QStringLiteral("Units/Reservoir")));
        EXPECT_EQ(Text(Drawn()), Text(DrawnOf(QStringLiteral("Units/Reservoir"))));
    }
}

// Collapsing a node above the selected one selects the collapsed node, and
// its page is drawn alone; a node collapsed elsewhere leaves the selection.
TEST_F(ShownPage, CollapsingANodeOverTheSelectionSelectsItAndShowsItsPage)
{
    const struct
    {
        QString Selected;
        QString Collapsed;
        QStringList Drawn;
    } cases[] = {
        {Tables720, QStringLiteral("Units/Reservoir"), {QStringLiteral("Unit_ScrollBox")}},
        {Mappings720, QStringLiteral("Units/Reservoir"), {QStringLiteral("Unit_ScrollBox")}},
        {Serial + QStringLiteral("/Flow Meter/Debounce"),
         QStringLiteral("Units/Well Pump"),
         {QStringLiteral("Unit_ScrollBox")}},
        {Serial + QStringLiteral("/Flow Meter"), Serial, {QStringLiteral("ScrollBox_General"), "TFrame_UnitsSerial"}},
        {PumpMappings, QStringLiteral("Units"), {QStringLiteral("Units_ScrollBox")}},
        // Elsewhere: the selection and its page stay.
        {Tables720, QStringLiteral("Units/Pump House"), DrawnOf(Tables720)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Selected + QStringLiteral(" under ") + c.Collapsed).toStdString());
        ASSERT_TRUE(Click(c.Selected));
        ASSERT_NO_FATAL_FAILURE(ClickExpander(c.Collapsed));
        const bool above = c.Selected.startsWith(c.Collapsed + u'/');
        EXPECT_EQ(SelectedPath(), above ? c.Collapsed : c.Selected) << SelectedPath().toStdString();
        EXPECT_EQ(Text(Drawn()), Text(c.Drawn));
        Window->Tree->TreeView()->expand(Window->Tree->TreeModel()->IndexOf(NodeAt(c.Collapsed)));
    }
}

// A page whose typed entry the user keeps refuses the move: the collapsed
// node opens again over the selected node, whose page stays.
TEST_F(ShownPage, ACollapseThePageRefusesOpensTheNodeAgain)
{
    const QString debounce = QStringLiteral("Units/Pump House/Debounce");
    ASSERT_TRUE(Click(debounce));
    auto* page = qobject_cast<TDebouncePage*>(Window->Pages->CurrentPage());
    ASSERT_NE(page, nullptr);
    page->DebounceDigital_Edit->selectAll();
    QTest::keyClicks(page->DebounceDigital_Edit, QStringLiteral("7"));
    ASSERT_FALSE(Window->Pages->EntriesSettled);
    TestPrompt().Answer(mrOk); // "Entry for ... has not been saved."
    QTreeView* view = Window->Tree->TreeView();
    const QModelIndex unit = Window->Tree->TreeModel()->IndexOf(NodeAt(QStringLiteral("Units/Pump House")));
    view->collapse(unit);
    EXPECT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(SelectedPath(), debounce) << SelectedPath().toStdString();
    EXPECT_TRUE(view->isExpanded(unit));
    EXPECT_EQ(Text(Drawn()), "Debounce_ScrollBox");
    EXPECT_EQ(page->DebounceDigital_Edit->text(), QStringLiteral("7"));
}

} // namespace
} // namespace tarvix::test
