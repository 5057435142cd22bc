// The unit pages of the stored N8 project through the running main window:
// a unit kept in the project XML has no address to pick, and its page's
// Unit Address "..." is not offered.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/UnitN8Frames.h"

#include <QCoreApplication>
#include <QPushButton>

namespace tarvix::test {
namespace {

class N8UnitAddress : public TProgramServicesTest
{};

TEST_F(N8UnitAddress, TheUnitAddressButtonIsNotOfferedForUnitsKeptInTheProjectXML)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr);
    for (const QString& name : {QStringLiteral("North Field"), QStringLiteral("All Valves")}) {
        SCOPED_TRACE(name.toStdString());
        auto* unit = dynamic_cast<TUnit*>(units->FindByName(name));
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->GetDataInProjectXML());
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
        QCoreApplication::processEvents();
        TFrame_ViewUnitN8* page = nullptr;
        for (TFrame_ViewUnitN8* each : Window->findChildren<TFrame_ViewUnitN8*>())
            if (each->isVisible() && each->GetUnit() == unit)
                page = each;
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Button_UnitAddress->isVisible());
        EXPECT_FALSE(page->Button_UnitAddress->isEnabled());
        // Nothing would have come of it.
        EXPECT_EQ(unit->PickNewAddress(unit->GetAddress()), -1);
    }
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
