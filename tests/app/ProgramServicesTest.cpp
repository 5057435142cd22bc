// The program's composition root: every subsystem registers, in order, and
// what they register is what the program then uses.
#include "app/AppServices.h"

#include "common/ScriptedPrompt.h"
#include "devices/rbx/RBXWindow.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/image240c/GatewayImages.h"
#include "project/ProjectTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"
#include "views/QtPrompt.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Checks the registration of the subsystems from both ends. The first test registers everything
// into a local scope and probes the seams and class registries, then probes them again once the
// scope is gone, so the same program-wide state is read filled and emptied. The fixture holds such
// a scope as a member instead, and its test opens a project folder through what was registered.
// Registration has to come before a seam is read, and the scope has to outlive the use of what it
// provides.
constexpr TProjectTable LegacyTables[] = {TProjectTable::Sensitivity, TProjectTable::PulsedIn, TProjectTable::Setpoints,
                                          TProjectTable::Dio, TProjectTable::PulsedOut};

TEST(ProgramServices, EverySubsystemRegistersInItsOrderAndTheScopeTakesItBack)
{
    // Kept from before the registration, which puts the Qt prompt on this seam. The check after
    // the block needs the pointer to show that the earlier prompt came back.
    IPrompt* const testPrompt = PromptSeam().Get();
    {
        // The scope lives in a block of its own, so that its destructor has run before the second
        // half of the test looks at the seams.
        TServiceScope services;
        RegisterProgramServices(services);
        // The whole list is compared, order included, so a subsystem that is added, dropped or
        // moved has to be changed here too.
        EXPECT_EQ(services.Subsystems(), QStringList({"foundation", "project", "legacy", "comms", "devices", "n8model",
                                                      "gateways", "views", "app"}));

        // What each subsystem provides is what the program uses now.
        EXPECT_NE(dynamic_cast<TQtPrompt*>(&Prompt()), nullptr) << "views: the Qt dialogs";
        EXPECT_TRUE(HourglassSeam().Get().Show) << "views: the hourglass cursor";
        EXPECT_TRUE(ModuleLinkSeam().Get()) << "comms: the module links";
        EXPECT_TRUE(ComPortQuerySeam().Get()) << "comms: the present serial ports";
        // An assertion that stops the test, because the next two checks call through this pointer.
        ASSERT_NE(GSDLibrarySeam().Get(), nullptr) << "gateways: the program's GSD library";
        EXPECT_EQ(GSDLibrarySeam().Get()->GetFolder(), ProgramGSDFolder());
        EXPECT_EQ(GSDLibrarySeam().Get()->GetInstallFolder(), UserGSDFolder()) << "gateways: installed GSD files";
        EXPECT_TRUE(ProfibusNetworkEditorSeam().Get()) << "views: the Profibus network editor";
        for (const TProjectTable table : LegacyTables)
            EXPECT_TRUE(TableWrapperClasses().Contains(table))
                << "legacy: " << ProjectTableFileName(table).toStdString();
        EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("240-G")), 21) << "devices: the model factory";
        EXPECT_NE(CreateUnitOfModel(QStringLiteral("720-C"), nullptr), nullptr) << "devices: the 240-C gateways";
        EXPECT_TRUE(GatewayConfigClasses().Contains(AnyOtherProtocolType)) << "gateways: the gateway images";
        EXPECT_TRUE(GatewayConfigClasses().Contains(ptProfibusMaster)) << "gateways: the Profibus master";
        EXPECT_TRUE(BlockMappingsClassSeam().Get()) << "gateways: the block mappings image";
        for (const char* model : {"720R-MT", "240R-MT", "720R-MR", "240R-MR", "260S-11 (DIO)", "260S-14 (IAO)"})
            EXPECT_NE(UnitClassForModel(QLatin1String(model)), nullptr) << "devices: " << model;
        EXPECT_TRUE(RBXWindowSeam().Get()) << "app: the RBX window for the 260S units";
        EXPECT_NE(DebugSocketSettingsSeam().Get(), nullptr) << "views: the debug socket's settings dialog";
        EXPECT_NE(UnitAddressLabelsSeam().Get(), nullptr) << "app: the unit page's address labels";
        for (const char* model : {"N8", "N8M", "N8B"})
            EXPECT_TRUE(UnitClasses().Contains(QString::fromLatin1(model))) << "n8model: the unit class of " << model;
    }
    // The prompt goes back to the one saved above, while the other seams and registries are
    // expected to be empty. A leftover here would reach later tests in the same process.
    EXPECT_EQ(PromptSeam().Get(), testPrompt);
    EXPECT_FALSE(HourglassSeam().Get().Show);
    EXPECT_FALSE(ModuleLinkSeam().Get());
    EXPECT_FALSE(ComPortQuerySeam().Get());
    EXPECT_EQ(GSDLibrarySeam().Get(), nullptr);
    for (const TProjectTable table : LegacyTables)
        EXPECT_FALSE(TableWrapperClasses().Contains(table));
    EXPECT_EQ(UnitClassForModel(QStringLiteral("240-G")), nullptr);
    EXPECT_FALSE(UnitClasses().Contains(QStringLiteral("720R-MT")));
    EXPECT_FALSE(GatewayConfigClasses().Contains(AnyOtherProtocolType));
    EXPECT_FALSE(BlockMappingsClassSeam().Get());
    EXPECT_FALSE(RBXWindowSeam().Get());
    EXPECT_EQ(DebugSocketSettingsSeam().Get(), nullptr);
    EXPECT_EQ(UnitAddressLabelsSeam().Get(), nullptr);
    EXPECT_FALSE(UnitClasses().Contains(QStringLiteral("N8")));
}

class ProgramProject : public TProjectTestBase
{
protected:
    ProgramProject()
    {
        // This has to run before the scripted prompt is installed: registration sets the prompt
        // seam too, and the later installation is the one in force.
        RegisterProgramServices(Services);
        // The questions of the test go to its scripted answers, not to
        // dialogs on the screen.
        Services.Install(PromptSeam(), &TestPrompt());
    }

    // As a member it outlives TearDown and is destroyed before the base class, so the services are
    // still there while the base tears the project down.
    TServiceScope Services;
};

// An older PulsedIn table keeps DIV10 as a logical; the program upgrades it
// through the legacy wrapper, which turns it into the divider's number.
TEST_F(ProgramProject, AnOlderPulsedInputTableIsUpgradedThroughTheLegacyWrapper)
{
    MakeProject();
    const QString table = Path(QStringLiteral("PulsedIn.DBF"));
    // QFile::copy does not overwrite, so the table that MakeProject left has to go first.
    QFile::remove(table);
    QFile::copy(FixturePath(QStringLiteral("dbase/PulsedInOld.DBF")), table);
    // The copy takes over the permissions of the fixture. If that is read-only, the upgrade could
    // not write to the table.
    QFile::setPermissions(table, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    ASSERT_TRUE(opened.Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    auto* pulsed = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
    ASSERT_NE(pulsed, nullptr) << "the program opens PulsedIn through the legacy wrapper";
    TPulsedInputRow row;
    // Inputs 1 and 2 of the same unit must end as 10 and 1, so an upgrade that wrote one fixed
    // number into each row would fail.
    ASSERT_TRUE(pulsed->FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("1"), row));
    EXPECT_EQ(row.DIV10, QStringLiteral("10"));
    ASSERT_TRUE(pulsed->FindByUnitAndNumber(QStringLiteral("U1"), QStringLiteral("2"), row));
    EXPECT_EQ(row.DIV10, QStringLiteral("1"));
    // The other four entries of LegacyTables must come back as their legacy classes as well, not
    // just the table that was upgraded.
    EXPECT_NE(GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity), nullptr);
    EXPECT_NE(GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints), nullptr);
    EXPECT_NE(GetTableWrapperAs<TDigitalInputOutputDB>(TProjectTable::Dio), nullptr);
    EXPECT_NE(GetTableWrapperAs<TPulsedOutputsDB>(TProjectTable::PulsedOut), nullptr);
}

} // namespace
} // namespace tarvix::test
