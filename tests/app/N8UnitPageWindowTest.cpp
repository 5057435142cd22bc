// The unit pages of the stored N8 project through the running main window:
// a unit kept in the project XML has no address to pick, and its page's
// Unit Address "..." is not offered; the mesh unit's radio address and mask
// are edited in the address-and-mask frame; "Connect to Unit" stands over the
// main window.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "foundation/text/Utilities.h"
#include "project/unitlist/UnitsObject.h"
#include "views/n8/FrameIPAddress.h"
#include "views/n8/FrameIPAddressAndSubnet.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8connect/UnitConnectForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvix::test {
namespace {

class N8UnitPageWindow : public TProgramServicesTest
{};

TEST_F(N8UnitPageWindow, TheUnitAddressButtonIsNotOfferedForUnitsKeptInTheProjectXML)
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

// The mesh unit's page, "Edit" of its radio network: the "Radio IP
// Configuration" dialog edits the address and mask in the address-and-mask
// frame, its captions "IP Address" and "IP Network Mask".
TEST_F(N8UnitPageWindow, TheRadioDialogEditsTheAddressAndMaskInTheAddressAndMaskFrame)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    TUnits* units = Window->Session->Units();
    ASSERT_NE(units, nullptr);
    auto* mesh = dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Mesh Relay")));
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(mesh)));
    QCoreApplication::processEvents();
    TFrame_ViewUnitN8M* page = nullptr;
    for (TFrame_ViewUnitN8M* each : Window->findChildren<TFrame_ViewUnitN8M*>())
        if (each->isVisible())
            page = each;
    ASSERT_NE(page, nullptr);
    QStringList captions;
    QString address;
    bool okEnabled = false;
    TScriptedModal modal;
    modal.Expect<TForm_ViewNetworkUnitRadio>([&](TForm_ViewNetworkUnitRadio& form) {
        auto* frame = form.findChild<TFrame_IPAddressAndSubnet*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Frame_IPAddress, form.Frame_IPAddress);
        EXPECT_EQ(frame->Frame_IPNetworkMask, form.Frame_NetworkMask);
        EXPECT_EQ(form.Frame_IPAddress->GetMaskFrame(), form.Frame_NetworkMask);
        captions = {frame->Label_IPAddress->text(), frame->Label_IPSubnetMask->text()};
        address = IPAddressToText(form.Frame_IPAddress->GetAddress());
        okEnabled = form.Button_OK->isEnabled();
        form.Button_Cancel->click();
    });
    TestPrompt().Answer(mrOk);
    page->Button_RadioEdit->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("IP Address"), QStringLiteral("IP Network Mask")}));
    EXPECT_EQ(address, page->Edit_RadioIPAddress->text());
    EXPECT_TRUE(okEnabled);
    Window->Projects->CloseProject();
}

// "IO Diagnostics" of a unit page: the "Connect to Unit" dialog is the main
// window's, centred on it.
TEST_F(N8UnitPageWindow, ConnectToUnitOpensCentredOnTheMainWindow)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    auto* unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    QCoreApplication::processEvents();
    TFrame_ViewUnitN8* page = nullptr;
    for (TFrame_ViewUnitN8* each : Window->findChildren<TFrame_ViewUnitN8*>())
        if (each->isVisible() && each->GetUnit() == unit)
            page = each;
    ASSERT_NE(page, nullptr);
    QWidget* parent = nullptr;
    QPoint centre;
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitConnect>([&](TForm_ViewUnitConnect& form) {
        parent = form.parentWidget();
        centre = form.frameGeometry().center();
        form.BitBtn_Cancel->click();
    });
    page->Button_IODiagnostics->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(parent, Window);
    EXPECT_LE((centre - Window->frameGeometry().center()).manhattanLength(), 40);
    Window->Projects->CloseProject();
}

} // namespace
} // namespace tarvix::test
