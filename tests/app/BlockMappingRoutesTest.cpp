// The route of a gateway's block mapping through the running main window:
// the entry editor's repeater lists offer the units that can relay (a 240-C
// among them), and a stored route through any unit is applied again as it
// stands.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "gateways/images/BlockMappings.h"
#include "legacy/image240c/Maps240c.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace tarvix::test {
namespace {

class BlockMappingRoutes : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(QStringLiteral("gateway"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("gateway"), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    // A unit of the type added to the open project at the address.
    void AddUnit(const QString& name, const QString& model, int address)
    {
        TUnits* units = Window->Session->Units();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        TUnit* unit = units->AddUnit(units->GetCount(), model, 0xFFFF);
        ASSERT_NE(unit, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        unit->SetUnitName(name);
        unit->SaveUnitRow();
    }

    // The block mappings page of the gateway, shown from its node.
    TConfigImagePage* ShowBlockMappings(const QString& unitName)
    {
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            auto* image = dynamic_cast<TBlockMappings*>(node->GetUserConfig());
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName && Window->Tree->SelectNode(node))
                return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        }
        return nullptr;
    }

    // The page of the gateway's own image.
    TConfigImagePage* ShowGatewayImage(const QString& unitName)
    {
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            TUserConfig* image = node->GetUserConfig();
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName && TMaps240c::Of(unit) &&
                image == TMaps240c::Of(unit)->GetGatewayImage() && Window->Tree->SelectNode(node))
                return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        }
        return nullptr;
    }

    static QComboBox* Repeater(TUserCfgAdd_Form& form, int n)
    {
        return form.findChild<QComboBox*>(QStringLiteral("BM_SF%1_ComboBox").arg(n));
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
};

TEST_F(BlockMappingRoutes, TheRepeatersAreTheUnitsThatRelayAndAStoredRouteIsAppliedAgain)
{
    AddUnit(QStringLiteral("Relay"), QStringLiteral("240-C"), 20);
    AddUnit(QStringLiteral("Well Pump"), QStringLiteral("240-1"), 8);
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    ASSERT_NE(dynamic_cast<TBlockMappings*>(image), nullptr);
    ASSERT_EQ(image->GetCount(), 0);

    // New: Write Words to "Modbus Plus" (13) by the 240-C at 20, then the
    // unit at 8 typed as its address.
    QStringList offered;
    QStringList destinations;
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        for (int row = 0; row < form.Destinations()->count(); ++row)
            destinations.append(form.Destinations()->item(row)->text());
        form.Destinations()->setCurrentRow(int(destinations.indexOf(QStringLiteral("Modbus Plus"))));
        offered = Items(Repeater(form, 1));
        Repeater(form, 1)->setCurrentIndex(Repeater(form, 1)->findText(QStringLiteral("Relay")));
        Repeater(form, 2)->setCurrentText(QStringLiteral("8"));
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    page->AddSerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    // Every other gateway relays, and so does the 240-C; the 240-1's type
    // takes no block maps. Destinations take block mappings: no 240-C.
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("None"), QStringLiteral("Profibus Slave"), QStringLiteral("Modbus Plus"),
                           QStringLiteral("DeviceNet"), QStringLiteral("Ethernet"), QStringLiteral("Relay")}));
    EXPECT_EQ(destinations,
              (QStringList{QStringLiteral("Unknown Unit"), QStringLiteral("Profibus Slave"),
                           QStringLiteral("Modbus Plus"), QStringLiteral("DeviceNet"), QStringLiteral("Ethernet")}));
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("Invalid")).isEmpty())
        << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(image->GetCount(), 1);
    auto* entry = dynamic_cast<TBlockMapping*>(image->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetRepeater(0), 20);
    EXPECT_EQ(entry->GetRepeater(1), 8);
    EXPECT_EQ(entry->GetDestination(), 13);

    // Edit: the combos name both repeaters, and Apply takes the route as it
    // stands (the unit at 8 is in no list).
    QStringList shown;
    bool closed = false;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        shown = {Repeater(form, 1)->currentText(), Repeater(form, 2)->currentText(), Repeater(form, 3)->currentText()};
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        closed = !form.isVisible();
    });
    TestPrompt().Clear();
    page->ListModel()->SelectAndShow(0);
    page->Edit_SerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Relay"), QStringLiteral("Well Pump"), QStringLiteral("None")}));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(entry->GetRepeater(0), 20);
    EXPECT_EQ(entry->GetRepeater(1), 8);
    EXPECT_EQ(entry->GetDestination(), 13);

    // The editor outlives the project: opened again for another image after
    // a reopen, it shows no unit of the project that went.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Scratch.filePath(QStringLiteral("gateway")));
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    TConfigImagePage* master = ShowGatewayImage(QStringLiteral("Line Master"));
    ASSERT_NE(master, nullptr);
    modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
        EXPECT_EQ(form.CurrentPanel()->objectName(), QStringLiteral("MMaster_Panel"));
        form.findChild<QPushButton*>(QStringLiteral("Cancel_BitBtn"))->click();
    });
    master->AddSerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

} // namespace
} // namespace tarvix::test
