// A table model over the 24,000 mappings of the N8 benchmark project (20
// units, 200 mappings of each of six kinds; N8MappingsBenchSupport.h): one
// row object per mapping under a heading row, showing name, kind, register
// count and destination.
//
// Measured: filling the model (a row object made for each mapping), showing
// it in a table on the offscreen platform (laid out and painted once), and
// sorting it by a column (the name; then descending).
#include "bench/N8ProjectBenchMain.h"
#include "n8model/N8ModelServices.h"
#include "n8model/mappings/Mapping2.h"
#include "views/tables/ObjectTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

namespace {

using namespace tarvix::bench;

// The values 0 to 3 serve as field ids, as indexes into the heading's caption list and as the
// column arguments of the sort benchmark, so a new field must keep all three in step.
enum TBenchField
{
    bfName,
    bfKind,
    bfRegisters,
    bfDestination,
};

// The heading: four fields.
class TBenchHeadingRow : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    // The base class's own step runs first, then the four fields are added in enum order. Mapping
    // rows inherit this, so their fields line up with the heading's.
    void ClearColumnMap() override
    {
        TListViewItem::ClearColumnMap();
        for (int field : {bfName, bfKind, bfRegisters, bfDestination})
            AddColumnField(0, field);
    }
    QString GetFieldText(int fieldId, int) const override
    {
        static const QStringList captions = {QStringLiteral("Name"), QStringLiteral("Kind"),
                                             QStringLiteral("Registers"), QStringLiteral("Destination")};
        // An id outside the list gives an empty text, as value() checks the range.
        return captions.value(fieldId);
    }
};

// A mapping's row.
class TBenchMappingRow : public TBenchHeadingRow
{
public:
    using TBenchHeadingRow::TBenchHeadingRow;
    // FMapping is set here and not in a constructor. The text and compare methods use it without a
    // null check, so this must run before them, with a mapping bound.
    void SetListMode() override
    {
        SetHeadingMode(false);
        FMapping = TMapping2::AsMapping2(GetBoundObject());
    }
    QString GetDataText(int, int fieldId) const override
    {
        switch (fieldId) {
        case bfName:
            return FMapping->GetName();
        case bfKind:
            return QString::number(FMapping->GetKind());
        case bfRegisters:
            return QString::number(FMapping->GetRegisterCount());
        case bfDestination:
            return QString::number(FMapping->GetDestinationValue());
        default:
            return QString();
        }
    }
    // The cast is unchecked: the other row must also be a mapping row with its mapping set. The
    // sign gives the order, so 2 registers against 5 gives -3. Kind and destination count as
    // equal.
    int CompareByField(const TListViewItem* other, int fieldId) const override
    {
        const TMapping2* that = static_cast<const TBenchMappingRow*>(other)->FMapping;
        switch (fieldId) {
        case bfName:
            return QString::compare(FMapping->GetName(), that->GetName());
        case bfRegisters:
            return FMapping->GetRegisterCount() - that->GetRegisterCount();
        default:
            return 0;
        }
    }

private:
    TMapping2* FMapping = nullptr;
};

// The project, made and read once in main for all benchmarks.
TBenchProject* GProject = nullptr;
// Valid only once the runner called by main has set GProject, so call it from inside a benchmark
// body, not during static registration.
TBenchProject& Project()
{
    return *GProject;
}

// Goes unit by unit, list by list, and leaves out items that are not a TMapping2. The pointers are
// borrowed from the project.
QList<TMapping2*> AllMappings()
{
    QList<TMapping2*> mappings;
    for (const TUnitN8* unit : Project().Units)
        for (const TMappingList* list : unit->GetMappings()->Lists())
            for (int i = 0; i < list->GetCount(); ++i)
                if (TMapping2* mapping = TMapping2::AsMapping2(list->GetItem(i)))
                    mappings.append(mapping);
    return mappings;
}

void Fill(TObjectTableModel& model, const QList<TMapping2*>& mappings)
{
    // Clearing first lets one model be filled again and again without its rows adding up.
    model.ClearRows();
    model.SetColumnCount(4);
    model.AddRow(TListViewItem::CreateWithIndex<TBenchHeadingRow>(nullptr, nullptr, 0), 0);
    // Mapping indexes start at 0 again; the heading row is not counted in them.
    int index = 0;
    for (TMapping2* mapping : mappings)
        model.AddRow(TListViewItem::CreateWithIndex<TBenchMappingRow>(nullptr, mapping, index++));
}

void BM_FillTableModel(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    // Collected before the loop, so that walking the project is not timed. Clearing the previous
    // iteration's rows is timed, as Fill does it.
    const QList<TMapping2*> mappings = AllMappings();
    TObjectTableModel model;
    for (auto _ : state)
        Fill(model, mappings);
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FillTableModel)->Unit(benchmark::kMillisecond);

void BM_ShowTableModel(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    TObjectTableModel model;
    Fill(model, AllMappings());
    for (auto _ : state) {
        // A new view each time, so no layout carries over; its destruction is timed too.
        QTableView view;
        view.resize(1280, 800);
        view.setModel(&model);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_ShowTableModel)->Unit(benchmark::kMillisecond);

void BM_SortTableModel(benchmark::State& state)
{
    if (!Project().ValidOrSkip(state))
        return;
    TObjectTableModel model;
    Fill(model, AllMappings());
    QTableView view;
    view.resize(1280, 800);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    bool ascending = true;
    for (auto _ : state) {
        model.SortByColumn(int(state.range(0)), ascending);
        // Turning the order round keeps an iteration from sorting rows that already stand in the
        // order asked for.
        ascending = !ascending;
        QApplication::processEvents();
    }
    state.counters["rows"] = model.rowCount();
}
// Only fields that CompareByField tells apart make sense here.
BENCHMARK(BM_SortTableModel)->Arg(bfName)->Arg(bfRegisters)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tarvix::bench::RunOverN8BenchProject(argc, argv, GProject);
}
