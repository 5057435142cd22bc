// The main window's pages built over a fake of what they ask of the window
// (IMainWindow), without the window, its controllers or a project: which
// page the host shows, which unit a page takes from the window's selection,
// what a rename tells the window, and the unit commands the serial-units
// frame starts.
#include "common/TestSupport.h"
#include "project/UnitTestSupport.h"

#include "app/TarvixStartup.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitDetailsPage.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsPage.h"
#include "app/pages/UnitsSerial.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramValues.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace tarvix::test {
namespace {

// Answers what the test set and writes down every question, in order.
class TFakeMainWindow : public IMainWindow
{
public:
    mutable QStringList Asked;
    TUnit* Unit = nullptr;
    TUnit* ParentUnit = nullptr;
    TTreeNode* Node = nullptr;

    QWidget* Widget() override { return Note(u"Widget", nullptr); }
    bool RepeaterSupport() const override { return Note(u"RepeaterSupport", true); }
    bool Version1ProtocolSupport() const override { return Note(u"Version1ProtocolSupport", true); }
    TProject* Project() const override { return Note(u"Project", nullptr); }
    TUnits* Units() const override { return Note(u"Units", nullptr); }
    bool ProjectIsOpen() const override { return Note(u"ProjectIsOpen", false); }
    void MarkProjectChanged() override { Note(u"MarkProjectChanged"); }
    void UpdateRecentProjectEntry() override { Note(u"UpdateRecentProjectEntry"); }
    void CloseProject() override { Note(u"CloseProject"); }
    bool CloseAndOpenSelectedProject(const TProjectOpenOptions&) override
    {
        return Note(u"CloseAndOpenSelectedProject", false);
    }
    int MappingsReloadCount() const override { return Note(u"MappingsReloadCount", 0); }
    TTreeNode* SelectedNode() const override { return Note(u"SelectedNode", Node); }
    TUnit* SelectedUnit() const override { return Note(u"SelectedUnit", Unit); }
    TUnit* SelectedParentUnit() const override { return Note(u"SelectedParentUnit", ParentUnit); }
    TUnit* SelectedSerialHost() const override { return Note(u"SelectedSerialHost", nullptr); }
    TMappings* SelectedMappings() const override { return Note(u"SelectedMappings", nullptr); }
    TMaps240c* SelectedMaps240c() const override { return Note(u"SelectedMaps240c", nullptr); }
    bool SelectParentNode() override { return Note(u"SelectParentNode", false); }
    void SetProjectNodeCaption(const QString&) override { Note(u"SetProjectNodeCaption"); }
    void RebuildSelectedUnitNode() override { Note(u"RebuildSelectedUnitNode"); }
    // The node the test set stands for the unit.
    void ShowUnitName(TUnit* unit) override
    {
        Note(u"ShowUnitName");
        if (Node && unit)
            Node->SetText(unit->GetUnitName());
    }
    void SetFinishTablesEditing(std::function<void()>) override { Note(u"SetFinishTablesEditing"); }
    TUnit* AddSerialUnitUnderSelected(const QString&, int) override
    {
        return Note(u"AddSerialUnitUnderSelected", nullptr);
    }
    void LoadNewUnitIntoSelected() override { Note(u"LoadNewUnitIntoSelected"); }
    void ShowSelectedPage() override { Note(u"ShowSelectedPage"); }
    void ShowBlankPage() override { Note(u"ShowBlankPage"); }
    void SetSocketIPAddress(TEthernetConfig&, bool) override { Note(u"SetSocketIPAddress"); }

private:
    void Note(QStringView question) const { Asked.append(question.toString()); }
    template <class T> T Note(QStringView question, T answer) const
    {
        Note(question);
        return answer;
    }
};

class PagesOverFakeWindow : public TUnitTest
{
protected:
    void SetUp() override
    {
        TUnitTest::SetUp();
        Sheets.emplace();
        Host = std::make_unique<TPageHost>(Window, &*Sheets);
        Host->RegisterPage({NodeKinds::Units}, [](TPageHost& host) { return new TUnitsPage(host); });
        Host->RegisterPage({NodeKinds::Unit}, [](TPageHost& host) { return new TUnitPage(host); });
        Host->RegisterPage({NodeKinds::UnitDetails}, [](TPageHost& host) { return new TUnitDetailsPage(host); });
        Node = Tree.AddProjectNode(nullptr, QStringLiteral("Project"));
    }
    void TearDown() override
    {
        Host.reset();
        Sheets.reset();
        // A page may have made a long-lived form (the unit type dialog): it
        // goes while the application still exists.
        FreeStartupForms();
        ProgramValues().ProjectOpen = false;
        TUnitTest::TearDown();
    }

    TFakeMainWindow Window;
    std::optional<QStackedWidget> Sheets;
    std::unique_ptr<TPageHost> Host;
    TProjectTreeModel Tree;
    TTreeNode* Node = nullptr;
};

// The host makes a page the first time its kind shows, once, and hands it
// the window it was given; only the shown page's scroll box is visible. A
// page shown for no node asks the window nothing.
TEST_F(PagesOverFakeWindow, TheHostShowsOnePageAtATimeAndAPageForNoNodeAsksNothing)
{
    auto* units = qobject_cast<TUnitsPage*>(Host->ShowKind(NodeKinds::Units, nullptr));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(&units->Window(), &Window);
    EXPECT_EQ(Sheets->currentWidget(), units);
    EXPECT_FALSE(units->ScrollBox()->isHidden());

    auto* details = qobject_cast<TUnitDetailsPage*>(Host->ShowKind(NodeKinds::UnitDetails, nullptr));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(Host->CurrentKind(), NodeKinds::UnitDetails);
    EXPECT_TRUE(units->ScrollBox()->isHidden());
    EXPECT_FALSE(details->ScrollBox()->isHidden());
    EXPECT_EQ(details->Unit(), nullptr);
    EXPECT_EQ(Host->PageOfKind(NodeKinds::Units), units);
    // A kind without a page shows nothing new.
    EXPECT_EQ(Host->ShowKind(NodeKinds::Mappings, nullptr), nullptr);
    EXPECT_TRUE(Window.Asked.isEmpty()) << Window.Asked.join(u',').toStdString();
}

// The unit details page shows the unit of the selection's parent, the unit
// page the selected unit: each asks the window for it once.
TEST_F(PagesOverFakeWindow, APageShowsTheUnitTheWindowsSelectionNames)
{
    std::unique_ptr<TTestUnit> holder;
    TTestUnit& unit = Place(holder, QStringLiteral("Pump House"), {5}, true);

    Window.ParentUnit = &unit;
    auto* details = qobject_cast<TUnitDetailsPage*>(Host->ShowKind(NodeKinds::UnitDetails, Node));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->Unit(), &unit);
    EXPECT_EQ(Window.Asked, QStringList{QStringLiteral("SelectedParentUnit")});

    Window.Asked.clear();
    Window.Unit = &unit;
    auto* page = qobject_cast<TUnitPage*>(Host->ShowKind(NodeKinds::Unit, Node));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Unit(), &unit);
    EXPECT_EQ(page->UnitName_Edit->text(), QStringLiteral("Pump House"));
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("5"));
    EXPECT_EQ(Window.Asked.value(0), QStringLiteral("SelectedUnit"));
    EXPECT_FALSE(Window.Asked.contains(QStringLiteral("MarkProjectChanged")));
}

// A rename on the unit page renames the unit, has the window show the name
// on the unit's node and tells it the project changed; with no project open it does nothing and
// asks nothing.
TEST_F(PagesOverFakeWindow, ARenameRenamesTheSelectedNodeAndMarksTheProjectChanged)
{
    std::unique_ptr<TTestUnit> holder;
    TTestUnit& unit = Place(holder, QStringLiteral("Well"), {8}, true);
    Window.Unit = &unit;
    Window.Node = Node;
    auto* page = qobject_cast<TUnitPage*>(Host->ShowKind(NodeKinds::Unit, Node));
    ASSERT_NE(page, nullptr);

    Window.Asked.clear();
    QTest::keyClicks(page->UnitName_Edit, QStringLiteral("s"));
    EXPECT_EQ(unit.GetUnitName(), QStringLiteral("Well"));
    EXPECT_TRUE(Window.Asked.isEmpty()) << Window.Asked.join(u',').toStdString();

    ProgramValues().ProjectOpen = true;
    QTest::keyClicks(page->UnitName_Edit, QStringLiteral("!"));
    EXPECT_EQ(unit.GetUnitName(), QStringLiteral("Wells!"));
    EXPECT_EQ(page->Unit_Label->text(), QStringLiteral("Wells!"));
    EXPECT_EQ(Node->GetText(), QStringLiteral("Wells!"));
    EXPECT_EQ(Window.Asked, (QStringList{QStringLiteral("ShowUnitName"), QStringLiteral("MarkProjectChanged")}));
}

// "Load Serial Unit" of the serial-units frame: the window loads a new unit
// into the selected node (one command of its own), then shows the
// selection's page again.
TEST_F(PagesOverFakeWindow, TheSerialUnitsFrameLoadsThroughTheWindowsUnitCommands)
{
    TFrame_UnitsSerial frame(Window);
    frame.LoadSerialUnit_BitBtn->click();
    EXPECT_EQ(Window.Asked,
              (QStringList{QStringLiteral("LoadNewUnitIntoSelected"), QStringLiteral("ShowSelectedPage")}));
    EXPECT_TRUE(frame.isEnabled());
}

} // namespace
} // namespace tarvix::test
