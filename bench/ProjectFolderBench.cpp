// A project of 127 units, as large as the radio addresses allow: created,
// closed and opened again, its tables upgraded and packed.
//
// Per unit: its Units row, 2 addresses, 16 update times, 4 pulse inputs, 2
// pulsed outputs, 4 sensitivities, 2 set points, 4 digital I/O pins and 8
// mappings; one 240C gateway route and image mapping per 8 units; and a Unit
// element with a note in Config.Dat. About 5,600 table rows in all.
#include "bench/ProjectBenchSupport.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using namespace tarvix::bench;

constexpr int UnitCount = 127;

// Fills the open project with the rows and Unit elements of 127 units.
void FillProject(TProject& project)
{
    TXMLProject& document = *project.GetXMLProject();
    for (int u = 1; u <= UnitCount; ++u)
        AddUnitRows(document, u, UnitCount, "360-K", false);
    project.SaveToDatabase(false);
}

// A closed project of 127 units, made once.
const TScratch& FilledProject()
{
    static const std::unique_ptr<TScratch> scratch = [] {
        auto made = std::make_unique<TScratch>();
        TProjectCommandResult created = CreateProjectFolder(made->Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project);
        return made;
    }();
    return *scratch;
}

void BM_CreateFillAndCloseProject(benchmark::State& state)
{
    for (auto _ : state) {
        TScratch scratch;
        TProjectCommandResult created = CreateProjectFolder(scratch.Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project);
        created.Project.reset();
    }
}
BENCHMARK(BM_CreateFillAndCloseProject)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseProject(benchmark::State& state)
{
    const TScratch& scratch = FilledProject();
    for (auto _ : state) {
        TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
        if (!opened.Project)
            state.SkipWithError("the project did not open");
        benchmark::DoNotOptimize(UnitsDB()->GetLiveCount());
        opened.Project.reset();
    }
}
BENCHMARK(BM_OpenAndCloseProject)->Unit(benchmark::kMillisecond);

// Every table written again in the design structure; the dead rows go.
void BM_PackAllTables(benchmark::State& state)
{
    const TScratch& scratch = FilledProject();
    TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.Project->PackAllTables());
}
BENCHMARK(BM_PackAllTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    const TScopedInstall quiet(PromptSeam(), &prompt);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
