// Row access in project-sized tables: an UpdateTi table of 5,000 rows (100
// units of 50 I/O points, one row in ten soft-deleted) and a Maps240c table
// of 4,800 rows, as a large project holds them.
#include "foundation/core/Globals.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectTables.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

constexpr int Units = 100;
constexpr int PointsPerUnit = 50;

// The fixture shared by the benchmarks below. Dir owns the files, so both tables vanish when this
// object is destroyed.
struct TTables
{
    QTemporaryDir Dir;
    QString UpdateTimes;
    QString Maps;
    std::vector<QString> IDs;                      // every UpdateTi row, in table order
    std::vector<std::pair<QString, QString>> Keys; // unit and I/O of every live row, in order
};

const TTables& Tables()
{
    // Built once, by whichever benchmark asks first, and kept until the program exits. Callers
    // fetch it before their timed loop, so the cost of building does not enter the figures.
    static const std::unique_ptr<TTables> tables = [] {
        auto t = std::make_unique<TTables>();
        t->UpdateTimes = t->Dir.filePath(QStringLiteral("UpdateTi.DBF"));
        t->Maps = t->Dir.filePath(QStringLiteral("Maps240c.DBF"));
        // Declared ahead of both table objects, so it outlives them; the inner blocks destroy each
        // table object before the paths are handed out.
        TDataBaseModule module;
        {
            TUpdateTimesDB times(module.UpdateTime_Table, true, t->UpdateTimes);
            for (int u = 0; u < Units; ++u) {
                // One unit ID serves 50 rows, and DIN1 to DIN50 recur in every unit, so only unit
                // and I/O together identify a row.
                const QString unit = MakeUniqueID(99);
                for (int p = 0; p < PointsPerUnit; ++p) {
                    const QString id = MakeUniqueID(99);
                    const QString io = QStringLiteral("DIN%1").arg(p + 1);
                    times.WriteRecord({id, unit, io, QStringLiteral("00:00:01:00")});
                    t->IDs.push_back(id);
                    // Since 50 is a multiple of 10, each unit loses its points 9, 19, 29, 39 and
                    // 49 and keeps 45. That makes 4500 entries in Keys against 5000 in IDs.
                    if ((u * PointsPerUnit + p) % 10 == 9)
                        times.DeleteByID(id);
                    else
                        t->Keys.emplace_back(unit, io);
                }
            }
        }
        {
            TMaps240cDB maps(module.Maps240C_Table, true, t->Maps);
            for (int i = 0; i < 4800; ++i) {
                // The remainder spreads the rows evenly over "#0" to "#15", 300 rows each.
                maps.WriteRecord({0, MakeUniqueID(99), QStringLiteral("Map %1").arg(i), QStringLiteral("IP"),
                                  MakeUniqueID(99), QStringLiteral("#%1").arg(i % 16), QString::number(i),
                                  QStringLiteral("-1")});
            }
        }
        return t;
    }();
    return *tables;
}

void BM_UpdateTimesOpen(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    for (auto _ : state) {
        // Constructed and destroyed in each pass, so closing the table is timed along with opening
        // it and counting its live rows.
        TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
        benchmark::DoNotOptimize(times.GetLiveCount());
    }
}
BENCHMARK(BM_UpdateTimesOpen)->Unit(benchmark::kMillisecond);

void BM_UpdateTimesLocateByID(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    // A fixed seed repeats the same picks on every run, which keeps runs comparable.
    std::mt19937 random(1);
    for (auto _ : state) {
        // IDs also lists the soft-deleted rows, so about one pick in ten names a deleted row. The
        // field is read only when the lookup succeeds.
        const QString& id = tables.IDs[random() % tables.IDs.size()];
        if (times.LocateByID(id, false))
            benchmark::DoNotOptimize(times.GetFieldText(TUpdateTimesDB::fUPDATETIME));
    }
}
BENCHMARK(BM_UpdateTimesLocateByID);

void BM_UpdateTimesGoToLiveRecord(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    // The same seed as in the walk below, so both visit the same sequence of positions; change
    // them together.
    std::mt19937 random(2);
    const int live = times.GetLiveCount();
    for (auto _ : state) {
        // Positions count live rows from 0, so the remainder keeps them below the live count,
        // which must not be zero.
        if (times.GoToLiveRecord(int(random() % unsigned(live))))
            benchmark::DoNotOptimize(times.GetFieldText(TUpdateTimesDB::fUPDATETIME));
    }
}
BENCHMARK(BM_UpdateTimesGoToLiveRecord);

// The walk from the first row that position access would cost without the
// index: the same random positions, counted through the raw rows.
void BM_UpdateTimesWalkToLiveRecord(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    const TDbf& raw = times.Table();
    std::mt19937 random(2);
    const int live = times.GetLiveCount();
    for (auto _ : state) {
        const int n = int(random() % unsigned(live));
        // Starts at -1 so that the first live row counts as position 0. Deleted rows fail the
        // first test and do not advance it: for n = 9, rows 0 to 8 bring it to 8, row 9 is
        // deleted, and row 10 is the hit.
        int seen = -1;
        for (int r = 0; r < raw.RecordCount(); ++r) {
            if (!raw.Value(r, TCustomDB::FieldDeleted).toBool() && ++seen == n) {
                benchmark::DoNotOptimize(raw.Value(r, TUpdateTimesDB::fUPDATETIME));
                break;
            }
        }
    }
}
BENCHMARK(BM_UpdateTimesWalkToLiveRecord)->Unit(benchmark::kMicrosecond);

// Loading every I/O point of the project: one find per live row.
void BM_UpdateTimesFindAllInTableOrder(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    TUpdateTimesRecord record;
    for (auto _ : state) {
        for (const auto& [unit, io] : tables.Keys)
            benchmark::DoNotOptimize(times.FindRecord(unit, io, record));
    }
    // Counts each find as an item, 4500 a pass, so the report also gives finds per second.
    state.SetItemsProcessed(state.iterations() * int64_t(tables.Keys.size()));
}
BENCHMARK(BM_UpdateTimesFindAllInTableOrder)->Unit(benchmark::kMillisecond);

void BM_UpdateTimesFindAllInReverseOrder(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    TUpdateTimesRecord record;
    for (auto _ : state) {
        // The same keys from last to first. A lookup that gains from moving forward through the
        // table shows up as a difference from the run in table order.
        for (auto key = tables.Keys.rbegin(); key != tables.Keys.rend(); ++key)
            benchmark::DoNotOptimize(times.FindRecord(key->first, key->second, record));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tables.Keys.size()));
}
BENCHMARK(BM_UpdateTimesFindAllInReverseOrder)->Unit(benchmark::kMillisecond);

// Writing one update time through to the file.
void BM_UpdateTimesWriteRecord(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TUpdateTimesDB times(module.UpdateTime_Table, false, tables.UpdateTimes);
    TUpdateTimesRecord record;
    // Key 100 is row 111, the point DIN12 of the third unit. Writing back the record just read
    // leaves the shared table's contents as the other benchmarks expect them.
    times.FindRecord(tables.Keys[100].first, tables.Keys[100].second, record);
    for (auto _ : state)
        times.WriteRecord(record);
}
BENCHMARK(BM_UpdateTimesWriteRecord);

// Loading a gateway's image mappings: every live row read by position.
void BM_Maps240cReadAll(benchmark::State& state)
{
    const TTables& tables = Tables();
    TDataBaseModule module;
    TMaps240cDB maps(module.Maps240C_Table, false, tables.Maps);
    TMaps240cRecord record;
    for (auto _ : state) {
        // The first position ReadRecord refuses ends the pass, so the row count need not be known
        // beforehand.
        for (int n = 0; maps.ReadRecord(n, record); ++n)
            benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_Maps240cReadAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
