// Opening a project loads its units: a project of 127 units (95 radio units,
// 32 serial units on four hosts), each with its Units row, its Address row,
// its Unit element in Config.Dat and 8 mappings whose routes are resolved
// when the project opens. The mapping rows are read by a stand-in of the
// legacy mapping model that keeps each row's route and resolves it through
// the unit list, as the real one does.
//
// The argument is the number of units: the time should grow in step with it.
#include "bench/ProjectBenchSupport.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace tarvix::bench;

constexpr int MappingsPerUnit = 8;

class TBenchUnit : public TUnit
{
public:
    bool UsesDriverLibrary() const override { return true; }
    bool HasUnitDetails() const override { return false; }
    std::unique_ptr<IUnitMapList> CreateMaps() override;
};

std::unique_ptr<IUnitMapList> TBenchUnit::CreateMaps()
{
    return std::make_unique<TBenchMaps>(*this);
}

// Unit n (1..count) of the project: radio units at addresses 1..95, then
// serial units at 96.. on the hosts 1..4 in turn.
void FillProject(TProject& project, int count)
{
    TXMLProject& document = *project.GetXMLProject();
    const int radioCount = std::min(count, FirstVirtualAddress - 1);
    for (int n = 1; n <= count; ++n) {
        const bool serial = n > radioCount;
        const int address = serial ? FirstVirtualAddress + (n - radioCount - 1) / 4 : n;
        const int host = serial ? (n - radioCount - 1) % 4 + 1 : 0;
        TUnitsRecord row;
        row.ID = UnitID(n);
        row.NAME = QStringLiteral("Unit ") + QString::number(n);
        row.ADDRESS = QString::number(address);
        row.TYPE = QStringLiteral("RADIO");
        row.DINDEB = row.AINDEB = QStringLiteral("0.5");
        row.AINSLEEP = QStringLiteral("-1");
        row.NUMTX = QStringLiteral("1");
        row.SAMPLETIME = QStringLiteral("60");
        row.WARMUPTIME = QStringLiteral("10");
        row.OUTPUTOFFS = QString::number(host * 8);
        row.PARENT_UNIT_ID = serial ? UnitID(host) : QString();
        UnitsDB()->WriteRecord(row);
        AddressDB()->WriteRecord({row.ID + QStringLiteral("A"), row.ID, row.ADDRESS});
        for (int m = 1; m <= MappingsPerUnit; ++m) {
            // Routes by address: to the next radio unit, half of them through
            // a repeater, some to a serial unit of the unit's host.
            const int next = n % radioCount + 1;
            const QString repeater = m % 2 ? QStringLiteral("#%1").arg((n + 1) % radioCount + 1) : QStringLiteral("-1");
            const QString destination = m == 8 ? QStringLiteral("#96") : QStringLiteral("#%1").arg(next);
            MappingsDB()->WriteRecord({row.ID + QStringLiteral("M%1").arg(m), QStringLiteral("M%1").arg(m),
                                       QStringLiteral("IO"), row.ID, QStringLiteral("DIN%1").arg(m), false, destination,
                                       QStringLiteral("DOT%1").arg(m), repeater, QStringLiteral("-1"),
                                       QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")});
        }
        AppendUnitElement(document, "RADIO", row.NAME, row.ID);
    }
    project.SaveToDatabase(false);
}

void BM_OpenProjectWithUnits(benchmark::State& state)
{
    const int count = int(state.range(0));
    TScratch scratch;
    {
        TProjectCommandResult created = CreateProjectFolder(scratch.Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project, count);
    }
    int loaded = 0;
    int mappings = 0;
    int resolved = 0;
    for (auto _ : state) {
        TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
        if (!opened.Project) {
            state.SkipWithError("the project did not open");
            break;
        }
        const TUnits* units = TUnits::AsUnits(opened.Project->GetUnits());
        loaded = units->GetCount();
        mappings = resolved = 0;
        for (const TUnit* unit : units->Units()) {
            for (const TBenchMaps::TRoute& route : dynamic_cast<const TBenchMaps*>(unit->GetMaps())->Routes) {
                ++mappings;
                resolved += units->FindByID(route.Destination) ? 1 : 0;
            }
        }
        opened.Project.reset();
    }
    if (loaded != count)
        state.SkipWithError("not every unit was loaded");
    state.counters["units"] = loaded;
    state.counters["mappings"] = mappings;
    state.counters["resolved"] = resolved;
}
BENCHMARK(BM_OpenProjectWithUnits)->Arg(32)->Arg(64)->Arg(127)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    TServiceScope services;
    services.Install(PromptSeam(), &prompt);
    // The unit types of the project tests.
    SetConfigDB(std::make_unique<TConfigDB>(QStringLiteral(TARVIX_FIXTURES_DIR "/settings/UnitTypes.cpf")));
    services.Register(UnitClasses(), QStringLiteral("RADIO"),
                      {[](IObjectInterface*) -> std::unique_ptr<TUnitBase> { return std::make_unique<TBenchUnit>(); }});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SetConfigDB(nullptr);
    return 0;
}
