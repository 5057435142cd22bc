// Register usage marks of one N8 unit: block mappings of other units mark
// up to 1024 registers each at the destination, so a unit receiving 200 such
// mappings carries about 200,000 marks. Marking, unmarking and the search
// for a free register must stay fast at that size.
#include "n8model/core/AddressIntegerList.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct TBlock
{
    qint32 First;
    qint32 Count;
};

// 200 blocks of 1024 registers, overlapping, in no particular order.
std::vector<TBlock> Blocks(int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<qint32> start(40001, 49999 - 1024);
    std::vector<TBlock> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back({start(random), 1024});
    return blocks;
}

void MarkAndUnmark200000(benchmark::State& state)
{
    const std::vector<TBlock> blocks = Blocks(int(state.range(0)));
    for (auto _ : state) {
        TAddressIntegerList usage;
        for (const TBlock& block : blocks)
            usage.AddUsageRange(block.First, block.Count, 1);
        benchmark::DoNotOptimize(usage.FindFreeAddress(40001, 49999));
        for (const TBlock& block : blocks)
            usage.RemoveUsageRange(block.First, block.Count, 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 1024);
}
BENCHMARK(MarkAndUnmark200000)->Arg(200)->Unit(benchmark::kMillisecond);

void FindFreeInFullSpace(benchmark::State& state)
{
    TAddressIntegerList usage;
    usage.AddUsageRange(40001, 9998, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(usage.FindFreeAddress(40001, 49999));
}
BENCHMARK(FindFreeInFullSpace)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
