// The Communications Log under a day of radio traffic: 10^5 captured lines
// parsed and appended to the bounded line list, without and with the ring
// full, and the rows a view shows of them.
#include "comms/log/CommsLogList.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTime>

namespace {

constexpr int DayOfLines = 100000;

// Gateway-form lines of the commands a radio network carries.
QStringList Lines()
{
    static const QStringList lines = [] {
        QStringList list;
        for (int i = 0; i < 64; ++i)
            list.append(QStringLiteral("Rx: 00 05 83 02 81 00 84 00 %1 04 00 01 00 02 00 03 00 04 -%2")
                            .arg(i, 2, 16, QLatin1Char('0'))
                            .arg(60 + i % 30));
        return list;
    }();
    return lines;
}

void AppendLines(benchmark::State& state, int capacity)
{
    const QStringList lines = Lines();
    const QTime time(12, 0);
    for (auto _ : state) {
        TCommsLogList list(capacity);
        for (int i = 0; i < DayOfLines; ++i)
            list.Append(TCommsBuffer::CreateFromLine(TCommsBufferClass::Gateway, lines.at(i % lines.size())), time,
                        true);
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * DayOfLines);
}

void BM_AppendDayOfLines(benchmark::State& state)
{
    AppendLines(state, TCommsLogList::DefaultCapacity);
}
BENCHMARK(BM_AppendDayOfLines)->Unit(benchmark::kMillisecond);

// Ten times the lines the ring holds: the oldest are dropped as new come.
void BM_AppendThroughAFullRing(benchmark::State& state)
{
    AppendLines(state, DayOfLines / 10);
}
BENCHMARK(BM_AppendThroughAFullRing)->Unit(benchmark::kMillisecond);

// A screenful of rows made from the last messages of a full list.
void BM_ShowAScreenOfRows(benchmark::State& state)
{
    TCommsLogList list;
    const QStringList lines = Lines();
    for (int i = 0; i < DayOfLines; ++i)
        list.Append(TCommsBuffer::CreateFromLine(TCommsBufferClass::Gateway, lines.at(i % lines.size())), QTime(12, 0),
                    true);
    for (auto _ : state)
        for (int row = list.RowCount() - 40; row < list.RowCount(); ++row)
            benchmark::DoNotOptimize(list.RowText(row));
}
BENCHMARK(BM_ShowAScreenOfRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
