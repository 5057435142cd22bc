// Decoding a 240C register image read back from a gateway: every remote
// with its input chain and its output mappings. A full image (4,800 mapping
// records, 400 remotes) and damaged ones, up to 32,000 lines, in which
// remote records without mappings repeat: the decode must stay linear in the
// lines.
#include "ProjectBenchSupport.h"
#include "legacy/SRecordImage240c.h"

#include "BenchMain.h"

namespace {

constexpr int Remotes = 400;
constexpr int MappingsPerRemote = Image240cMappingCapacity / Remotes; // 12

class TCountingBuilder final : public I240cImageBuilder
{
public:
    void AddRemote(const T240cDecodedRemote&) override { ++RemotesAdded; }
    void AddMapping(const T240cDecodedMapping&) override { ++MappingsAdded; }
    void Commit() override {}
    void Discard() override {}
    int RemotesAdded = 0;
    int MappingsAdded = 0;
};

// Each remote owns twelve locations: a chain of six inputs and six outputs.
// Lines past the full image repeat the records of the remotes left over,
// which have no mappings.
QStringList Image(int lineCount)
{
    TModuleFirmwareState module;
    module.ModuleIsT240C = true;
    QStringList records;
    for (int r = 0; r < Remotes; ++r) {
        const int first = r * MappingsPerRemote;
        T240cRemoteImage remote;
        remote.Number = r;
        remote.RemoteAddress = 1 + r % 250;
        remote.GatewayAddress = 251;
        remote.FirstInputMapping = first;
        records << BuildRemoteSRecord(remote, module);
        for (int m = 0; m < MappingsPerRemote; ++m) {
            const bool input = m < MappingsPerRemote / 2;
            const T240cMappingImage mapping{first + m, m, input ? T240cMappingKind::Input : T240cMappingKind::Output,
                                            QStringLiteral("00:00:01:00")};
            const bool lastInput = m == MappingsPerRemote / 2 - 1;
            records << BuildMappingSRecord(mapping, input ? (lastInput ? Image240cEndOfChain : quint16(first + m + 1))
                                                          : quint16(r));
        }
    }
    QStringList lines{BuildAddressSRecord(69, 0x0123)};
    lines << records;
    for (int r = Remotes; lines.size() < lineCount; r = r + 1 < Image240cRemoteCapacity ? r + 1 : Remotes) {
        T240cRemoteImage remote;
        remote.Number = r;
        remote.RemoteAddress = 1 + r % 250;
        remote.GatewayAddress = 251;
        remote.FirstInputMapping = 0x1FFF; // beyond the mapping table: no chain
        lines << BuildRemoteSRecord(remote, module);
    }
    return lines;
}

void BM_ApplyMappingRecords(benchmark::State& state)
{
    tarvix::bench::TQuietBenchPrompt prompt; // answers OK to questions about duplicates
    const TScopedInstall<IPrompt*> quiet(PromptSeam(), &prompt);
    const QStringList lines = Image(int(state.range(0)));
    int mappings = 0;
    for (auto _ : state) {
        TCountingBuilder builder;
        ApplyMappingRecords(lines, builder);
        mappings = builder.MappingsAdded;
    }
    state.counters["lines"] = double(lines.size());
    state.counters["mappings"] = mappings;
}
BENCHMARK(BM_ApplyMappingRecords)
    ->Arg(1 + Remotes * (MappingsPerRemote + 1))
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

} // namespace

TARVIX_QT_BENCHMARK_MAIN()
