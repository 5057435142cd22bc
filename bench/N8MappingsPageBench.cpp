// The mapping page of N8 units over the N8 benchmark project (20 units, 200
// mappings of each of six kinds, 24,000 mappings; N8MappingsBenchSupport.h).
//
// Measured: building the pages of the first n units (n = 1, 5, 10, 20, so
// the time against the number of mappings shows whether building is linear),
// each page with its table rows and its unknown-mappings table; and one
// change of one mapping's name on a shown page (the list's 1527 repaints
// that row; the table is not rebuilt, the counter "rebuilt" says so); and
// one page shown as the navigator shows it (built, laid out, painted).
#include "bench/N8ProjectBenchMain.h"
#include "n8model/N8ModelServices.h"
#include "n8model/mappings/Mapping2.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "views/n8/mappings/MappingsFrame.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace tarvix::bench;

TBenchProject* GProject = nullptr;
TBenchProject& Project()
{
    return *GProject;
}

void BM_BuildMappingPages(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    const int units = int(state.range(0));
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        std::vector<std::unique_ptr<TFrame_ViewMappingsEdit>> pages;
        for (int n = 0; n < units; ++n) {
            auto page = std::make_unique<TFrame_ViewMappingsEdit>(nullptr, Project().Units.at(n)->GetMappings());
            page->LoadView();
            page->AttachToModel();
            rows += page->Frame_Table->RowCount() - 1 + page->Frame_InputMappings->DataRowCount();
            pages.push_back(std::move(page));
        }
    }
    int mappings = 0;
    for (int n = 0; n < units; ++n)
        for (const TMappingList* list : Project().Units.at(n)->GetMappings()->Lists())
            mappings += list->GetCount();
    state.counters["mappings"] = mappings;
    state.counters["rows"] = rows;
    state.counters["us_per_mapping"] = benchmark::Counter(double(mappings) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                          benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_BuildMappingPages)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// What the user waits for when the navigator shows one unit's page: the
// page built, laid out and painted once (1,200 mappings: 1,000 table rows
// and 200 unknown mappings). The event loop is blocked for this long.
void BM_ShowMappingPage(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    TMappings2* mappings = Project().Units.first()->GetMappings();
    int rows = 0;
    qint64 loadNs = 0;
    qint64 showNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        TFrame_ViewMappingsEdit page(nullptr, mappings);
        page.resize(1280, 800);
        timer.start();
        page.LoadView();
        page.AttachToModel();
        loadNs += timer.nsecsElapsed();
        timer.start();
        page.show();
        QApplication::processEvents();
        showNs += timer.nsecsElapsed();
        rows = page.Frame_Table->RowCount() - 1 + page.Frame_InputMappings->DataRowCount();
    }
    state.counters["rows"] = rows;
    // The share of loading the rows and of laying out and painting.
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["load_ms"] = double(loadNs) / iterations / 1e6;
    state.counters["show_ms"] = double(showNs) / iterations / 1e6;
}
BENCHMARK(BM_ShowMappingPage)->Unit(benchmark::kMillisecond);

void BM_ChangeOneMappingRow(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    TMappings2* mappings = Project().Units.first()->GetMappings();
    TFrame_ViewMappingsEdit page(nullptr, mappings);
    page.resize(1280, 800);
    page.LoadView();
    page.AttachToModel();
    page.show();
    QApplication::processEvents();
    TListViewItem* firstRow = page.Frame_Table->RowAt(1);
    TMapping2* mapping =
        TMapping2::AsMapping2(page.Frame_Table->RowAt(page.Frame_Table->RowCount() / 2)->GetBoundObject());
    int flip = 0;
    for (auto _ : state) {
        mapping->SetName(QStringLiteral("Changed %1").arg(flip++ & 1));
        mapping->ApplyChangeSaveIf(false, true, false, nullptr);
        QApplication::processEvents();
    }
    state.counters["rows"] = page.Frame_Table->RowCount() - 1;
    state.counters["rebuilt"] = page.Frame_Table->RowAt(1) != firstRow ? 1 : 0;
}
BENCHMARK(BM_ChangeOneMappingRow)->Unit(benchmark::kMicrosecond);

// The same change with no page open: what the model's change costs (it
// stores the mapping in the project document); the page's share is the
// difference.
void BM_ChangeOneMappingWithoutPage(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    TMappings2* mappings = Project().Units.first()->GetMappings();
    TMappingList* list = mappings->Lists().first();
    TMapping2* mapping = list->Mapping(list->GetCount() / 2);
    int flip = 0;
    for (auto _ : state) {
        mapping->SetName(QStringLiteral("Changed %1").arg(flip++ & 1));
        mapping->ApplyChangeSaveIf(false, true, false, nullptr);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ChangeOneMappingWithoutPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tarvix::bench::RunOverN8BenchProject(argc, argv, GProject);
}
