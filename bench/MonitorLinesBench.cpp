// The comms monitor's line ring under a long run of radio traffic: 100,000
// monitor lines (a received request for the unit, its acknowledgement,
// traffic of other units, a plain text line) assembled into packets, parsed,
// coloured and appended to the ring of at most 1000 lines, with its list
// model attached; the oldest lines and their packets are dropped as new ones
// come.
//
// Reported: lines per second, and the lines the ring holds at the end (which
// stays at the maximum, so memory stays bounded).
#include "bench/BenchMain.h"
#include "comms/radio/RadioUnit.h"
#include "views/n8connect/MonitorLines.h"
#include "views/n8connect/UnitMonitorCommsForm.h"

#include <QStringList>

namespace {

class TBenchRadioUnit : public IRadioUnit
{
public:
    int GetAddress() const override { return 12; }
    quint32 GetSystemAddress() const override { return 12; }
    bool GetRadioInterface(quint32&, quint32&) const override { return false; }
    QString DescribeOutput(int, int, int, const QList<int>&, int) const override { return QString(); }
};

// The unit's monitor output, one received line after the other.
QStringList MonitorOutput()
{
    return {QStringLiteral("12:00:02.125 Rx :B1 ch7 (9)"), QStringLiteral("data (9) 00 0C 03 0C 00 80 02 00 07"),
            QStringLiteral("12:00:02.250 Tx :A1 [5] (5)"), QStringLiteral("data (5) 00 0C 03 0C 00"),
            QStringLiteral("12:00:02.500 Rx :B1 ch7 (9)"), QStringLiteral("data (9) 00 0C 05 09 00 80 02 00 07"),
            QStringLiteral("12:00:03.000 Tx :A1 [6] (9)"), QStringLiteral("data (9) 00 0C 0C 04 00 86 01 00 01"),
            QStringLiteral("Radio link quality 98")};
}

void BM_MonitorLinesRing(benchmark::State& state)
{
    const QStringList output = MonitorOutput();
    const int lines = int(state.range(0));
    TBenchRadioUnit unit;
    int kept = 0;
    for (auto _ : state) {
        TMonitorLines ring;
        ring.Unit = &unit;
        TMonitorLinesModel model(ring);
        TMonitorPacketAssembler assembler;
        for (int i = 0; i < lines; ++i)
            for (const QString& shown : assembler.AddReceivedLine(output.at(i % output.size())))
                ring.AppendText(shown);
        kept = ring.Count();
        benchmark::DoNotOptimize(kept);
        ring.Listener = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_kept"] = kept;
}
BENCHMARK(BM_MonitorLinesRing)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

TARVIX_QT_BENCHMARK_MAIN();
