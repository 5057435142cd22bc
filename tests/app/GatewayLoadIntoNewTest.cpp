// "Load into New" of a 240-C module through the running main window over a
// copy of the stored legacy project, the module simulated on a pseudo
// terminal: a module that answers at an address another unit holds is
// refused by the gateway's own check before anything is added, and a
// module at a free address becomes a gateway at that address, whose remotes'
// routes name it.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/SRecordImage240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/image240c/Rmt240c.h"
#include "peers/ModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace tarvix::test {
namespace {

constexpr int LoadNewModulePort = 66;

class GatewayLoadIntoNew : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        RegisterComPort(LoadNewModulePort, QString::fromStdString(Module.SlavePath()));
        ASSERT_NO_FATAL_FAILURE(OpenFixtureCopy(QStringLiteral("legacy")));
        ChooseComPortFromMenu(*Window, LoadNewModulePort);
        ASSERT_EQ(Window->Session->Project()->GetCommPort(), LoadNewModulePort);
    }
    void TearDown() override
    {
        UnregisterComPort(LoadNewModulePort);
        TProgramServicesTest::TearDown();
    }

    TUnits& Units() const { return *Window->Session->Units(); }

    // The module holds a gateway at `address` with one remote, the unit at
    // 9, which it reaches as the gateway address 40.
    void ModuleAnswersAt(int address)
    {
        const QStringList lines = {
            BuildAddressSRecord(address, Units().GetSystemAddress()),
            BuildRemoteSRecord(T240cRemoteImage{0, 9, {}, 40, 0xFFFF, true, false, false}),
        };
        std::string records;
        for (const QString& line : lines)
            records += line.toStdString() + "\r\n";
        Module.AddCommand("R", records);
    }

    // "&Load into New" of a 240-C, made at 50 before the module is read.
    void LoadIntoNew()
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 50;
        TestPrompt().Clear();
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(QStringLiteral("240-C")));
            if (form.ProtocolTypes_ComboBox->isVisible() && form.ProtocolTypes_ComboBox->currentIndex() < 0)
                form.ProtocolTypes_ComboBox->setCurrentIndex(0);
            form.OK_BitBtn->click();
        });
        Window->UnitOptions_LoadNew->trigger();
        EXPECT_TRUE(modal.ScriptUsedUp());
        EXPECT_TRUE(Window->isEnabled());
    }

    // The unit a route's reference names: a unit ID or "#" and an address.
    TUnit* Named(const QString& ref) const
    {
        if (ref.startsWith(u'#'))
            return Units().FindByAddress(ref.mid(1).toInt());
        return Units().FindByID(ref);
    }

    peers::TModuleSimulator Module;
};

TEST_F(GatewayLoadIntoNew, AModuleAtAnotherUnitsAddressIsRefusedAndNothingIsAdded)
{
    const int before = Units().GetCount();
    TUnit* pump = Units().FindByAddress(5);
    ASSERT_NE(pump, nullptr);
    ASSERT_EQ(pump->GetUnitName(), QStringLiteral("Pump House"));
    ModuleAnswersAt(5);
    LoadIntoNew();

    const QStringList texts = TestPrompt().Texts();
    const auto refusal = std::find_if(texts.begin(), texts.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("The connected radio unit has a unit address of 5 ("));
    });
    ASSERT_NE(refusal, texts.end()) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(refusal->contains(QStringLiteral("Pump House"))) << refusal->toStdString();
    EXPECT_TRUE(refusal->endsWith(QStringLiteral("Cannot load the unit into this address."))) << refusal->toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Loading Complete."))) << texts.join(u'\n').toStdString();
    // No new unit, no node of one; the unit at 5 keeps its address alone.
    EXPECT_EQ(Units().GetCount(), before);
    EXPECT_EQ(Units().FindByAddress(5), pump);
    TTreeNode* unitsNode = Window->Tree->TopNodeOfKind(TTreeController::UnitsKind);
    ASSERT_NE(unitsNode, nullptr);
    for (int index = 0; index < unitsNode->GetCount(); ++index)
        EXPECT_FALSE(unitsNode->GetChild(index)->GetText().startsWith(QStringLiteral("240-C#")))
            << unitsNode->GetChild(index)->GetText().toStdString();
}

// The module answers at 7, a free address; the gateway also takes the
// address 40 its remote names, so the addresses it holds are no block from
// 7 (8 is the "Well Pump"'s): it stays at 7, where its routes name it.
TEST_F(GatewayLoadIntoNew, AModuleAtAFreeAddressStaysThereWithItsRoutes)
{
    const int before = Units().GetCount();
    ASSERT_EQ(Units().FindByAddress(7), nullptr);
    ASSERT_NE(Units().FindByAddress(8), nullptr);
    ModuleAnswersAt(7);
    LoadIntoNew();

    ASSERT_EQ(Units().GetCount(), before + 1) << TestPrompt().Texts().join(u'\n').toStdString();
    TUnit* gateway = Units().UnitItem(before);
    ASSERT_NE(TMaps240c::Of(gateway), nullptr);
    EXPECT_EQ(gateway->GetLowestAddress(), 7);
    EXPECT_EQ(gateway->GetAddressText(), QStringLiteral("7"));
    EXPECT_EQ(gateway->GetUnitName(), QStringLiteral("240-C#7"));
    EXPECT_EQ(Units().FindByAddress(7), gateway);
    const QList<TRmt240c*> remotes = TMaps240c::Of(gateway)->RealRemotes();
    ASSERT_EQ(remotes.size(), 1);
    for (const TRmt240c* remote : remotes) {
        EXPECT_EQ(Named(remote->Row().LOCALADDR), gateway) << remote->Row().LOCALADDR.toStdString();
        EXPECT_EQ(Named(remote->Row().T240CADDR), gateway) << remote->Row().T240CADDR.toStdString();
    }
    TTreeNode* node = Window->Tree->FindNodeOfUnit(gateway);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetText(), gateway->GetUnitName());
}

} // namespace
} // namespace tarvix::test
