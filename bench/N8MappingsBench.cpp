// The mappings of a project of N8 units: 20 N8 units, each with 200
// mappings of each of its six kinds (block write, block read,
// gather/scatter, legacy write, legacy incoming, poll), so 24,000 mappings
// and about 32,000 value cells per unit configuration document.
//
// Measured, each against its floor in the same run (FloorSupport.h): reading
// the 20 configuration documents into the units (load), writing them (save),
// storing every unit with its mappings in the project XML under one save of
// the project file, one change of one mapping's field (which saves the
// project file once), and opening the project again. Each line carries its
// ratio ("ratio": time / floor). The read carries a second reference: the
// documents parsed and each value visited and read as a number, with no
// model made of them ("visit_floor_ms", "visit_ratio").
//
// A unit renamed inside its change scope, against the same rename alone: the
// scope's cost on the command.
//
// And one change of a unit's interface address in a project of N8M units
// whose mesh mappings wait for a destination interface: every unit hears of
// the change (1205); only a unit the change concerns looks at the project's
// interfaces, so the time grows in step with the number of units.
//
// The process sets its heap up as the program does at its start
// (SetProgramMemoryUse): with the allocator's own settings each document
// read, written or parsed (the floors too) maps its pages afresh, which on a
// virtual machine costs more than the work on them.
#include "app/ProgramMemory.h"
#include "bench/FloorSupport.h"
#include "bench/N8MappingsBenchSupport.h"
#include "bench/ScopeBenchSupport.h"
#include "foundation/core/WriteDoor.h"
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
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

namespace {

using namespace tarvix::bench;

// The bytes the heap hands out now (small blocks and mapped ones).
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The floor of a read: the documents' bytes (as the program reads them)
// parsed by pugixml.
void BM_ReadN8Configurations(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ValidOrSkip(state))
        return;
    const QList<QByteArray> bytes = project.Documents;
    // The heap one mapping takes (its objects and fields, with the
    // allocator's own words), from the first read into the empty units.
    const std::size_t heapBefore = HeapInUse();
    std::size_t heapAfter = 0;
    TAgainstFloor timing;
    quint64 floorSum = 0;
    // Beside the floor, in the same iterations: the documents parsed and
    // every value visited and read as a number, with no model at all
    // ("visit_floor_ms"), and the read against it ("visit_ratio").
    std::vector<qint32> values;
    double visitSeconds = 0;
    for (auto _ : state) {
        timing.Time(
            state,
            [&] {
                project.ReadAll();
                if (heapAfter == 0)
                    heapAfter = HeapInUse();
            },
            [&] {
                for (const QByteArray& document : bytes)
                    floorSum += ParseFloor(document);
            });
        const TAgainstFloor::TClock::time_point start = TAgainstFloor::TClock::now();
        for (const QByteArray& document : bytes)
            floorSum += VisitFloor(document, values);
        visitSeconds += TAgainstFloor::Since(start);
    }
    benchmark::DoNotOptimize(floorSum);
    timing.Report(state);
    const double visitMs = state.iterations() ? visitSeconds / double(state.iterations()) * 1e3 : 0;
    state.counters["visit_floor_ms"] = visitMs;
    state.counters["visit_ratio"] = visitMs > 0 ? timing.MeanProgramSeconds(state) * 1e3 / visitMs : 0;
    state.counters["mappings"] = project.MappingCount();
    state.counters["heap_per_mapping"] = double(heapAfter - heapBefore) / project.MappingCount();
}
BENCHMARK(BM_ReadN8Configurations)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of a write: each document, as the program wrote it, serialised
// by pugixml and written durably to a file of its own.
void BM_WriteN8Configurations(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ReadOrSkip(state))
        return;
    std::vector<std::unique_ptr<TSerialiseFloor>> floors;
    for (TUnitN8* unit : project.Units) {
        QByteArray written;
        unit->WriteUnitConfigurationToStream(nullptr, written, Version);
        floors.push_back(std::make_unique<TSerialiseFloor>(written, false));
    }
    qint64 bytes = 0;
    qint64 floorBytes = 0;
    TAgainstFloor timing;
    for (auto _ : state)
        timing.Time(
            state,
            [&] {
                bytes = 0;
                for (TUnitN8* unit : project.Units) {
                    QByteArray written;
                    unit->WriteUnitConfigurationToStream(nullptr, written, Version);
                    bytes += written.size();
                }
            },
            [&] {
                floorBytes = 0;
                for (std::size_t n = 0; n < floors.size(); ++n)
                    floorBytes += floors[n]->Write(project.Scratch.Dir.filePath(QStringLiteral("Unit%1.xml").arg(n)));
            });
    timing.Report(state);
    state.counters["bytes"] = double(bytes);
    state.counters["floor_bytes"] = double(floorBytes);
    state.counters["mappings"] = project.MappingCount();
}
BENCHMARK(BM_WriteN8Configurations)->UseManualTime()->Unit(benchmark::kMillisecond);

// Config.Dat of the project.
QString ConfigDat(const TBenchProject& project)
{
    return project.Scratch.Dir.filePath(QStringLiteral("Config.Dat"));
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every unit stored under one save of the project file. The floor: Config.Dat,
// as the save wrote it, serialised by pugixml (UTF-16, indented, as the
// program writes it) and written durably beside it.
void BM_SaveN8Project(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ReadOrSkip(state))
        return;
    const auto save = [&] { project.StoreAll(); };
    save();
    TSerialiseFloor floor(FileBytes(ConfigDat(project)), true);
    const QString floorFile = project.Scratch.Dir.filePath(QStringLiteral("Floor.Dat"));
    qint64 floorBytes = 0;
    TAgainstFloor timing;
    for (auto _ : state)
        timing.Time(state, save, [&] { floorBytes = floor.Write(floorFile); });
    timing.Report(state);
    state.counters["bytes"] = double(QFileInfo(ConfigDat(project)).size());
    state.counters["floor_bytes"] = double(floorBytes);
    state.counters["mappings"] = project.MappingCount();
}
BENCHMARK(BM_SaveN8Project)->UseManualTime()->Unit(benchmark::kMillisecond);

// One change of one mapping's field, as a view makes it: the project file is
// saved once ("saves": the files renamed over Config.Dat per change). The
// floor is the save's.
void BM_EditN8Mapping(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ReadOrSkip(state, true))
        return;
    TMapping2* mapping = project.Units.at(UnitCount / 2)->GetMappings()->Lists().at(2)->Mapping(MappingsPerKind / 2);
    auto* field =
        mapping ? dynamic_cast<TFieldInteger*>(mapping->GetFieldList()->FieldByName(QStringLiteral("UpdatePeriod")))
                : nullptr;
    if (!field) {
        state.SkipWithError("the mapping has no update period");
        return;
    }
    TSerialiseFloor floor(FileBytes(ConfigDat(project)), true);
    const QString floorFile = project.Scratch.Dir.filePath(QStringLiteral("Floor.Dat"));
    TFileReplacements replacements(project.Scratch.Dir.path(), QStringLiteral("Config.Dat"));
    qint64 saves = 0;
    qint32 period = 600;
    TAgainstFloor timing;
    for (auto _ : state) {
        period = period == 600 ? 601 : 600;
        timing.Time(
            state, [&] { field->SetValueFromEditor(nullptr, period); }, [&] { floor.Write(floorFile); });
        saves += replacements.Count();
    }
    timing.Report(state);
    state.counters["saves"] = state.iterations() ? double(saves) / double(state.iterations()) : 0;
}
BENCHMARK(BM_EditN8Mapping)->UseManualTime()->Unit(benchmark::kMillisecond);

// A unit renamed as a command renames it: inside its change scope, against
// the same rename alone (the command's own writes: its Units row and the
// project file). The scope keeps the old project file as a second name of
// it and the old Units table, and no other file ("ratio": in scope / alone).
void BM_RenameN8UnitInScope(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ReadOrSkip(state, true))
        return;
    TUnitN8* unit = project.Units.at(UnitCount / 2);
    int renames = 0;
    const auto rename = [&] { unit->SetNameChecked(QStringLiteral("Renamed %1").arg(++renames)); };
    TimeInScopeAgainstAlone(state, project.Project.get(), rename);
    state.counters["mappings"] = project.MappingCount();
    state.counters["config_mb"] = double(QFileInfo(ConfigDat(project)).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RenameN8UnitInScope)->UseManualTime()->Unit(benchmark::kMillisecond);

// The project opened again; its floor: every file of the folder read and
// Config.Dat (UTF-16) parsed by pugixml. The open also saves the project file
// (the units resolve their routes, then the document is saved):
// "save_floor_ms" is the floor of that save, "ratio_with_save" the open
// against both floors; "saves": the files renamed over Config.Dat per open.
// "open_peak_rss_mb": the process's peak resident set
// while the project opens, is closed and opens again, after the timed opens
// (the memory they and the floors freed given back before; the floor parses
// Config.Dat beside the open project every other time); "peak_rss_mb": the
// process's, setup and floors included.
void BM_OpenN8Project(benchmark::State& state)
{
    TBenchProject project;
    if (!project.ReadOrSkip(state, true))
        return;
    const QString ini = project.Scratch.Ini();
    const QString folder = project.Scratch.Dir.path();
    project.Units.clear();
    project.Project.reset();
    int mappings = 0;
    quint64 floorSum = 0;
    qint64 saves = 0;
    TAgainstFloor timing;
    TFileReplacements replacements(folder, QStringLiteral("Config.Dat"));
    // The setup's memory given back before the opens.
    RestartPeakResident();
    for (auto _ : state) {
        TProjectCommandResult opened;
        timing.Time(
            state, [&] { opened = OpenProjectFolder(ini, {}); }, [&] { floorSum += ReadFolderFloor(folder); });
        saves += replacements.Count();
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
    benchmark::DoNotOptimize(floorSum);
    timing.Report(state);
    state.counters["mappings"] = mappings;
    state.counters["saves"] = state.iterations() ? double(saves) / double(state.iterations()) : 0;
    state.counters["peak_rss_mb"] = PeakResidentMB();
    // The project opened, closed and opened again, nothing else between.
    if (RestartPeakResident()) {
        for (int open = 0; open < 2; ++open)
            if (!OpenProjectFolder(ini, {}).Project) {
                state.SkipWithError("the project did not open");
                return;
            }
        state.counters["open_peak_rss_mb"] = PeakResidentSinceRestartMB();
    }
    // The floor of the save the open makes, timed three times after the
    // opens.
    TSerialiseFloor saveFloor(FileBytes(folder + QStringLiteral("/Config.Dat")), true);
    double saveSeconds = 0;
    for (int i = 0; i < 3; ++i) {
        const TAgainstFloor::TClock::time_point start = TAgainstFloor::TClock::now();
        saveFloor.Write(folder + QStringLiteral("/Floor.Dat"));
        saveSeconds += TAgainstFloor::Since(start) / 3;
    }
    const double floors = timing.MeanFloorSeconds(state) + saveSeconds;
    state.counters["save_floor_ms"] = saveSeconds * 1e3;
    state.counters["ratio_with_save"] = floors > 0 ? timing.MeanProgramSeconds(state) / floors : 0;
}
BENCHMARK(BM_OpenN8Project)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    // As the program starts.
    SetProgramMemoryUse();
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    TServiceScope services;
    services.Install(PromptSeam(), &prompt);
    RegisterN8ModelServices(services);
    QTemporaryDir settingsDir;
    if (!InstallN8BenchSettings(settingsDir))
        return 1;
    // The edits measured alone run outside any command, as nothing in the
    // program does.
    SetWriteOutsideCommandHandler([](const QString&) {});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SetConfigDB(nullptr);
    return 0;
}
