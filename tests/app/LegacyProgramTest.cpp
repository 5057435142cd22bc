// A project of legacy units through the program's own services: the units'
// I/O and mappings are written, the project closed and opened again, and
// everything comes back as it was. The device models' unit classes do not
// exist yet; a stand-in class takes the legacy subsystem's lists as the
// driver-library units will.
#include "app/AppServices.h"
#include "foundation/services/Progress.h"
#include "project/folder/ProjectObject.h"

#include "legacy/LegacyTestSupport.h"

namespace tarvix::test {
namespace {

// Runs the program's own services in a scope of the test, with scripted prompts and dialogs
// installed in their seams, so units can be added without anybody at the screen. Both type names
// used below, ALL and PLAIN, produce a TLegacyTestUnit.
class LegacyProgramProject : public TProjectTestBase
{
protected:
    LegacyProgramProject() : FSettings(LegacyUnitsSettingsPath())
    {
        // FSettings is a member and therefore already built here, so the services are registered
        // with the scoped settings in force.
        RegisterProgramServices(Services);
        Services.Install(PromptSeam(), &TestPrompt());
        Services.Register(UnitClasses(), QStringLiteral("*"),
                          {[](IObjectInterface*) { return std::make_unique<TLegacyTestUnit>(); }});
        // The seam holds the address of the member, so answers that Add() sets later reach the
        // code that asks.
        Services.Install(UnitDialogsSeam(), &Dialogs);
        TestPrompt().SetLenient(true);
    }

    // AddUnit() asks for the address and a confirmation while it runs, so both answers must be
    // laid down before the call. Passing GetCount() as the position appends the unit. The result
    // is not checked here; callers assert it.
    TUnit* Add(TUnits& units, const QString& type, int address)
    {
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return units.AddUnit(units.GetCount(), type, 0xFFFF);
    }
    TServiceScope Services;
    TFakeUnitDialogs Dialogs;

private:
    TScopedSettings FSettings;
};

TEST_F(LegacyProgramProject, UnitsWithIOAndMappingsComeBackWithTheProject)
{
    // IDs and texts are kept outside the block because the unit pointers do not outlive the first
    // project.
    QString sourceID, targetID, relayID;
    QStringList mappings;
    {
        TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Pumps"));
        ASSERT_TRUE(created.Project);
        TUnits& units = *TUnits::AsUnits(created.Project->GetUnits());
        TUnit* source = Add(units, QStringLiteral("ALL"), 5);
        TUnit* target = Add(units, QStringLiteral("ALL"), 6);
        TUnit* relay = Add(units, QStringLiteral("PLAIN"), 9);
        ASSERT_TRUE(source && target && relay);
        sourceID = source->GetUnitID();
        targetID = target->GetUnitID();
        relayID = relay->GetUnitID();
        TMaps* maps = MapsOf(source);
        ASSERT_NE(maps, nullptr);
        // The true flag is the inversion and relayID the first repeater; both are read back after
        // the reopening, where repeaters count from 1.
        maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {relayID}, {}, targetID,
                                   QStringLiteral("DOT2"), true, false);
        // A comms-fail mapping counts its output on the unit that owns the mapping: DOT1 is later
        // found in use on the source, although the destination given here is the target.
        maps->AddMappingFromValues(TMappingKind::CommsFail, QStringLiteral("None"), {}, {}, targetID,
                                   QStringLiteral("DOT1"), false, false);
        maps->AddMappingFromValues(TMappingKind::Startup, QStringLiteral("None"), {}, {}, targetID,
                                   QStringLiteral("None"), false, false);
        // Set as "88", the value comes back as "88.00": the text is normalised to two decimals on
        // the way.
        InputOutputsOf(target)->FindSetpoint(TIOType::SETPOINT, 1)->SetHighSetpoint(QStringLiteral("88"));
        mappings = DescribeMappings(*MapsOf(source));
        // Without this check two empty lists would compare equal after the reopening.
        ASSERT_EQ(mappings.size(), 3);
    }

    TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    ASSERT_TRUE(opened.Project) << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
    TUnits& units = *TUnits::AsUnits(opened.Project->GetUnits());
    // Looked up by ID, since the reopened project has built new unit objects.
    TUnit* source = units.FindByID(sourceID);
    TUnit* target = units.FindByID(targetID);
    ASSERT_TRUE(source && target && units.FindByID(relayID));
    EXPECT_EQ(DescribeMappings(*MapsOf(source)), mappings);
    // Item 0 is the IO mapping, the first one added, so the order of the list is kept as well.
    EXPECT_EQ(MapsOf(source)->Item(0)->GetDestinationUnitRef(), targetID);
    EXPECT_EQ(MapsOf(source)->Item(0)->GetRepeater(1), relayID);
    EXPECT_TRUE(MapsOf(source)->Item(0)->GetInvert());
    EXPECT_EQ(target->GetOutputInUseCount(QStringLiteral("DOT2")), 1);
    EXPECT_EQ(source->GetOutputInUseCount(QStringLiteral("DOT1")), 1);
    EXPECT_EQ(InputOutputsOf(target)->FindSetpoint(TIOType::SETPOINT, 1)->GetHighSetpoint(), "88.00");
    EXPECT_EQ(InputOutputsOf(source)->Count(), 29);
}

// The main window's reload (after "#" references were renamed or a GSD file
// was uninstalled): every mapping list is made anew and filled again from
// the project's tables, each mapping once.
TEST_F(LegacyProgramProject, ReloadedMappingsComeBackOnceEach)
{
    TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("Pumps"));
    ASSERT_TRUE(created.Project);
    TUnits& units = *TUnits::AsUnits(created.Project->GetUnits());
    TUnit* source = Add(units, QStringLiteral("ALL"), 5);
    TUnit* target = Add(units, QStringLiteral("ALL"), 6);
    ASSERT_TRUE(source && target);
    // One mapping runs each way, so both lists have something to reload and each unit is a
    // destination as well as an owner.
    MapsOf(source)->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {}, target->GetUnitID(),
                                         QStringLiteral("DOT2"), false, false);
    MapsOf(target)->AddMappingFromValues(TMappingKind::CommsFail, QStringLiteral("None"), {}, {}, source->GetUnitID(),
                                         QStringLiteral("DOT1"), false, false);
    const QStringList sourceMappings = DescribeMappings(*MapsOf(source));
    const QStringList targetMappings = DescribeMappings(*MapsOf(target));
    ASSERT_EQ(sourceMappings.size() + targetMappings.size(), 2);
    // Taken before the reload: a mapping registered twice, or a count not taken back when the old
    // list goes, would show as a higher number.
    const int inUse = target->GetOutputInUseCount(QStringLiteral("DOT2"));

    ProjectHost().ReloadMappings();
    // MapsOf() is asked again because the reload makes new lists; a list pointer kept from before
    // would be stale.
    ASSERT_TRUE(MapsOf(source) && MapsOf(target));
    EXPECT_EQ(DescribeMappings(*MapsOf(source)), sourceMappings);
    EXPECT_EQ(DescribeMappings(*MapsOf(target)), targetMappings);
    EXPECT_EQ(target->GetOutputInUseCount(QStringLiteral("DOT2")), inUse);
    // The text stays readable after the progress display has closed, which shows that the reload
    // both announced itself and ended.
    EXPECT_EQ(TheProgress().MainText(), QStringLiteral("Loading Mappings..."));
    EXPECT_FALSE(TheProgress().IsShowing());
}

} // namespace
} // namespace tarvix::test
