// The mappings of a project of N8 units: 20 N8 units, each with 200
// mappings of each of its six kinds (block write, block read,
// gather/scatter, legacy write, legacy incoming, poll), so 24,000 mappings
// and about 32,000 value cells per unit configuration document.
//
// Measured: reading the 20 configuration documents into the units (load),
// writing them (save), storing every unit with its mappings in the project
// XML under one save of the project file, and opening the project again.
//
// And one change of a unit's interface address in a project of N8M units
// whose mesh mappings wait for a destination interface: every unit hears of
// the change (1205); only a unit the change concerns looks at the project's
// interfaces, so the time grows in step with the number of units.
#include "bench/N8MappingsBenchSupport.h"
#include "n8model/N8ModelServices.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace tarvix::bench;

void BM_ReadN8Configurations(benchmark::State& state)
{
    TBenchProject project;
    if (!project.Valid()) {
        state.SkipWithError("the units were not made");
        return;
    }
    for (auto _ : state)
        project.ReadAll();
    state.counters["mappings"] = project.MappingCount();
}
BENCHMARK(BM_ReadN8Configurations)->Unit(benchmark::kMillisecond);

void BM_WriteN8Configurations(benchmark::State& state)
{
    TBenchProject project;
    if (!project.Valid()) {
        state.SkipWithError("the units were not made");
        return;
    }
    project.ReadAll();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (TUnitN8* unit : project.Units) {
            QByteArray written;
            unit->WriteUnitConfigurationToStream(nullptr, written, Version);
            bytes += written.size();
        }
    }
    state.counters["bytes"] = double(bytes);
    state.counters["mappings"] = project.MappingCount();
}
BENCHMARK(BM_WriteN8Configurations)->Unit(benchmark::kMillisecond);

void BM_SaveN8Project(benchmark::State& state)
{
    TBenchProject project;
    if (!project.Valid()) {
        state.SkipWithError("the units were not made");
        return;
    }
    project.ReadAll();
    for (auto _ : state) {
        TDocumentSaveBatch batch;
        for (TUnitN8* unit : project.Units)
            unit->SaveToDatabase(true);
        batch.Commit();
    }
    state.counters["mappings"] = project.MappingCount();
}
BENCHMARK(BM_SaveN8Project)->Unit(benchmark::kMillisecond);

void BM_OpenN8Project(benchmark::State& state)
{
    TBenchProject project;
    if (!project.Valid()) {
        state.SkipWithError("the units were not made");
        return;
    }
    project.ReadAll();
    {
        TDocumentSaveBatch batch;
        for (TUnitN8* unit : project.Units)
            unit->SaveToDatabase(true);
        batch.Commit();
    }
    const QString ini = project.Scratch.Ini();
    project.Units.clear();
    project.Project.reset();
    int mappings = 0;
    for (auto _ : state) {
        TProjectCommandResult opened = OpenProjectFolder(ini, {});
        if (!opened.Project) {
            state.SkipWithError("the project did not open");
            return;
        }
        mappings = 0;
        for (const TUnit* unit : TUnits::AsUnits(opened.Project->GetUnits())->Units())
            if (const auto* n8 = TUnitN8::AsUnitN8(const_cast<TUnit*>(unit)))
                for (const TMappingList* list : n8->GetMappings()->Lists())
                    mappings += list->GetCount();
    }
    state.counters["mappings"] = mappings;
}
BENCHMARK(BM_OpenN8Project)->Unit(benchmark::kMillisecond);

void BM_InterfaceAddressChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    TScratch scratch;
    std::unique_ptr<TProject> project = CreateProjectFolder(scratch.Ini(), QStringLiteral("Mesh")).Project;
    TUnits* units = TUnits::AsUnits(project->GetUnits());
    QList<TUnitN8M*> meshes;
    {
        TDocumentSaveBatch batch;
        for (int n = 0; n < count; ++n) {
            auto* mesh =
                TUnitN8M::AsUnitN8M(units->AddUnitToProject(true, QStringLiteral("N8M"), QString(), 1, true, 0));
            if (!mesh) {
                state.SkipWithError("the units were not made");
                return;
            }
            mesh->GetEthernet()->SetIPAddress(0x0A000000u + quint32(n + 1));
            // Ten mappings to addresses no interface has.
            for (int m = 0; m < 10; ++m) {
                TMappingEditorValues values;
                values.DeviceDestination.IPAddress = 0x0B000000u + quint32(n * 10 + m);
                mesh->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
            }
            mesh->GetMappings()->CountUnresolvedDestinations();
            meshes.append(mesh);
        }
        batch.Commit();
    }
    quint32 next = 0x0C000000u;
    for (auto _ : state) {
        TDocumentSaveBatch batch;
        meshes.first()->GetEthernet()->ChangeIPAddress(nullptr, ++next);
        batch.Commit();
    }
    state.counters["units"] = count;
}
BENCHMARK(BM_InterfaceAddressChange)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    TServiceScope services;
    services.Install(PromptSeam(), &prompt);
    RegisterN8ModelServices(services);
    QTemporaryDir settingsDir;
    if (!InstallN8BenchSettings(settingsDir))
        return 1;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SetConfigDB(nullptr);
    return 0;
}
