// The mapping report of a legacy unit with many mappings: the built-in form
// prepared, every row's ten fields appended by name and the report run into
// page records. Run for 500 and 2000 mappings: the time per row stays the
// same (field look-ups by name are hashed, the run is linear in rows).
//
// Reported: rows per second and the pages made.
#include "app/reports/ReportGenerators.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

void BM_MappingReport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    int pages = 0;
    for (auto _ : state) {
        TMappingRep rep;
        if (!rep.PrepareReport()) {
            state.SkipWithError("no report form");
            return;
        }
        rep.SetHeader(QStringLiteral("Waterworks"), QStringLiteral("Pump House"));
        rep.SetHeading(QStringLiteral("Pump House Mapping Configuration Report"));
        for (int i = 0; i < rows; ++i)
            rep.SetRowFields(QStringLiteral("Digital"), QStringLiteral("DIN %1").arg(i % 8 + 1), QStringLiteral("N"),
                             QStringLiteral("Unit %1").arg(i % 40), QStringLiteral("DOT %1").arg(i % 8 + 1),
                             {QStringLiteral("Relay A"), QString(), QString(), QString(), QString()});
        tPages out;
        rep.Report->PrintToPages(out);
        pages = out.Count();
        benchmark::DoNotOptimize(pages);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_MappingReport)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
