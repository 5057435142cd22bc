// "Firmware Version" from the unit page of the running main window: the
// stored legacy project opened, the port of a simulated 720R-MT chosen in
// "Serial Port Setup", the 720R-MT selected, its button clicked; the version
// text the unit sends is shown and the window is enabled again.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "devices/units/UnitClass.h"
#include "foundation/settings/ComPorts.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>

namespace tarvix::test {
namespace {

constexpr int Port = 65;

class UnitFirmware : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        RegisterComPort(Port, QString::fromStdString(Line.SlavePath()));
        Services->Install(SessionPauseSeam(), [](int) {});
    }
    void TearDown() override
    {
        UnregisterComPort(Port);
        TProgramServicesTest::TearDown();
    }

    peers::TR720UnitSimulator Line;
};

TEST_F(UnitFirmware, TheVersionTheUnitSendsIsShownFromTheUnitPage)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    emit Window->Utilities_Menu->aboutToShow();
    QAction* portItem = nullptr;
    for (QAction* item : Window->SerialPortSetup_Menu->actions())
        if (item->isVisible() && item->data().toInt() == Port)
            portItem = item;
    ASSERT_NE(portItem, nullptr);
    portItem->trigger();

    TUnits& units = *Window->Session->Units();
    auto* unit = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Reservoir")));
    ASSERT_NE(unit, nullptr);
    // The simulated unit holds the project's system address and the unit's.
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(unit->GetLowestAddress()));
    Line.SetByte(927, 255);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->FirmwareVersion_BitBtn->isEnabled());

    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    page->FirmwareVersion_BitBtn->click();
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Firmware Version  MTV1.05a 3 H12")))
        << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Window->isEnabled());
}

} // namespace
} // namespace tarvix::test
