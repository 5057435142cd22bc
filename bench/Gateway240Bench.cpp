// A 240-C gateway's whole register image: 48 remotes of 50 inputs and 50
// outputs each, 4800 mappings in all (the argument scales the number of
// remotes). Three figures:
//   - decoding the records a module sends back (the records indexed once);
//   - applying them to the gateway: the old remotes and mappings go, the new
//     ones are made and written to the project's tables;
//   - building the records of the whole image again for an upload.
// Each should grow in step with the number of mappings.
#include "bench/ProjectBenchSupport.h"
#include "devices/DevicesServices.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/LegacyServices.h"
#include "legacy/SRecordImage240c.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using namespace tarvix::bench;

constexpr int GatewayAddress = 90;
constexpr int SystemAddress = 1234;
constexpr int InputsPerRemote = 50;
constexpr int OutputsPerRemote = 50;

// The records a module holding `remotes` remotes sends back.
QStringList ImageLines(int remotes)
{
    QStringList lines = {BuildAddressSRecord(GatewayAddress, SystemAddress)};
    int location = 0;
    for (int r = 0; r < remotes; ++r) {
        const int firstInput = location;
        lines.append(
            BuildRemoteSRecord(T240cRemoteImage{r, r + 1, {}, GatewayAddress, firstInput, true, false, false}));
        for (int i = 0; i < InputsPerRemote; ++i, ++location) {
            const quint16 link = i + 1 < InputsPerRemote ? quint16(location + 1) : Image240cEndOfChain;
            lines.append(
                BuildMappingSRecord({location, i, T240cMappingKind::Input, QStringLiteral("00:00:00:00")}, link));
        }
        for (int o = 0; o < OutputsPerRemote; ++o, ++location)
            lines.append(BuildMappingSRecord({location, o, T240cMappingKind::Output, QStringLiteral("00:00:10:00")},
                                             quint16(r)));
    }
    return lines;
}

// Takes the decoded remotes and mappings and keeps nothing.
class TCountingBuilder : public I240cImageBuilder
{
public:
    int Mappings = 0;
    void AddRemote(const T240cDecodedRemote&) override {}
    void AddMapping(const T240cDecodedMapping&) override { ++Mappings; }
    void Commit() override {}
    void Discard() override {}
};

// A project holding one 240-C gateway at address 90.
struct TGatewayProject
{
    TGatewayProject()
    {
        {
            TProjectCommandResult created = CreateProjectFolder(Scratch.Ini(), QStringLiteral("Bench"));
            created.Project->SetSystemAddress(SystemAddress);
            TUnitsRecord row;
            row.ID = UnitID(1);
            row.NAME = QStringLiteral("Gateway");
            row.ADDRESS = QString::number(GatewayAddress);
            row.TYPE = QStringLiteral("240-C");
            row.AINSLEEP = QStringLiteral("-1");
            row.OUTPUTOFFS = QStringLiteral("0");
            UnitsDB()->WriteRecord(row);
            AddressDB()->WriteRecord({row.ID + QStringLiteral("A"), row.ID, row.ADDRESS});
            AppendUnitElement(*created.Project->GetXMLProject(), "240-C", row.NAME, row.ID);
            created.Project->SaveToDatabase(false);
        }
        Project = std::move(OpenProjectFolder(Scratch.Ini(), {}).Project);
        if (Project)
            Maps = TMaps240c::Of(TUnits::AsUnits(Project->GetUnits())->FindByID(UnitID(1)));
    }

    TScratch Scratch;
    std::unique_ptr<TProject> Project;
    TMaps240c* Maps = nullptr;
};

void BM_DecodeFullImage(benchmark::State& state)
{
    const QStringList lines = ImageLines(int(state.range(0)));
    int mappings = 0;
    for (auto _ : state) {
        TCountingBuilder builder;
        ApplyMappingRecords(lines, builder);
        mappings = builder.Mappings;
    }
    state.counters["mappings"] = mappings;
}
BENCHMARK(BM_DecodeFullImage)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_ApplyFullImage(benchmark::State& state)
{
    const QStringList lines = ImageLines(int(state.range(0)));
    TGatewayProject gateway;
    if (!gateway.Maps) {
        state.SkipWithError("the gateway did not load");
        return;
    }
    for (auto _ : state)
        if (!gateway.Maps->ApplyReadConfiguration(lines, false))
            state.SkipWithError("the image was refused");
    state.counters["mappings"] = gateway.Maps->Count();
}
BENCHMARK(BM_ApplyFullImage)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildFullImage(benchmark::State& state)
{
    const QStringList lines = ImageLines(int(state.range(0)));
    TGatewayProject gateway;
    if (!gateway.Maps || !gateway.Maps->ApplyReadConfiguration(lines, false)) {
        state.SkipWithError("the gateway did not load its image");
        return;
    }
    qsizetype built = 0;
    for (auto _ : state)
        built = gateway.Maps->BuildConfigurationLines().size();
    state.counters["records"] = double(built);
}
BENCHMARK(BM_BuildFullImage)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    TServiceScope services;
    services.Install(PromptSeam(), &prompt);
    SetConfigDB(std::make_unique<TConfigDB>(QStringLiteral(TARVIX_FIXTURES_DIR "/settings/Gateways.cpf")));
    RegisterLegacyServices(services);
    RegisterDevicesServices(services);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SetConfigDB(nullptr);
    return 0;
}
