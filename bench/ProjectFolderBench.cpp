// A project of 127 units, as large as the radio addresses allow: created,
// closed and opened again, its tables upgraded and packed.
//
// Per unit: its Units row, 2 addresses, 16 update times, 4 pulse inputs, 2
// pulsed outputs, 4 sensitivities, 2 set points, 4 digital I/O pins and 8
// mappings; one 240C gateway route and image mapping per 8 units; and a Unit
// element with a note in Config.Dat. About 5,600 table rows in all.
#include "bench/ProjectBenchSupport.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using namespace tarvix::bench;

constexpr int UnitCount = 127;

void AppendRow(TProjectTable table, const QString& id, const QString& unit, const QString& key)
{
    TCustomDB& wrapper = *GetTableWrapper(table);
    wrapper.Append();
    wrapper.SetFieldText(TCustomDB::FieldID, id);
    wrapper.SetFieldBool(TCustomDB::FieldDeleted, false);
    wrapper.SetFieldText(2, unit);
    wrapper.SetFieldText(3, key);
    wrapper.Post();
}

// Fills the open project with the rows and Unit elements of 127 units.
void FillProject(TProject& project)
{
    TXMLProject& document = *project.GetXMLProject();
    for (int u = 1; u <= UnitCount; ++u) {
        const QString unit = UnitID(u);
        const QString n = QString::number(u);
        UnitsDB()->WriteRecord({unit, QStringLiteral("Unit ") + n, n, QStringLiteral("360-K"), QStringLiteral("0.5"),
                                QStringLiteral("1"), QStringLiteral("2.25"), QStringLiteral("3"), QStringLiteral("1;2"),
                                QStringLiteral("1;2"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("0"),
                                0, QString()});
        for (int a = 0; a < 2; ++a)
            AddressDB()->WriteRecord({unit + QStringLiteral("A%1").arg(a), unit, QString::number(u + a * 128)});
        for (int t = 1; t <= 16; ++t)
            UpdateTimesDB()->WriteRecord({unit + QStringLiteral("T%1").arg(t), unit, QStringLiteral("DIN%1").arg(t),
                                          QStringLiteral("00:00:01:00")});
        for (int i = 1; i <= 4; ++i) {
            AppendRow(TProjectTable::PulsedIn, unit + QStringLiteral("P%1").arg(i), unit, QString::number(i));
            AppendRow(TProjectTable::Sensitivity, unit + QStringLiteral("S%1").arg(i), unit,
                      QStringLiteral("AIN%1").arg(i));
            AppendRow(TProjectTable::Dio, unit + QStringLiteral("D%1").arg(i), unit, QString::number(i));
        }
        for (int i = 1; i <= 2; ++i) {
            AppendRow(TProjectTable::PulsedOut, unit + QStringLiteral("O%1").arg(i), unit, QString::number(i));
            AppendRow(TProjectTable::Setpoints, unit + QStringLiteral("E%1").arg(i), unit, QString::number(i));
        }
        for (int m = 1; m <= 8; ++m)
            MappingsDB()->WriteRecord({unit + QStringLiteral("M%1").arg(m), QStringLiteral("M%1").arg(m),
                                       QStringLiteral("IO"), unit, QStringLiteral("DIN%1").arg(m), false,
                                       QStringLiteral("#%1").arg(u % UnitCount + 1), QStringLiteral("DOT%1").arg(m),
                                       QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                       QStringLiteral("-1"), QStringLiteral("-1")});
        if (u % 8 == 0) {
            Rmts240cDB()->WriteRecord({0, unit + QStringLiteral("R"), QStringLiteral("#1"),
                                       QStringLiteral("#%1").arg(u), QStringLiteral("#%1").arg(u - 1),
                                       QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                       QStringLiteral("-1"), true, false, false});
            Maps240cDB()->WriteRecord({0, unit + QStringLiteral("G"), QStringLiteral("G") + n, QStringLiteral("DIN"),
                                       unit + QStringLiteral("R"), QStringLiteral("DIN1"), n, QStringLiteral("-1")});
        }
        const TProjectUnitNodes parts = AppendUnitElement(document, "360-K", QStringLiteral("Unit ") + n, unit);
        TXMLBase::SetNodeText(parts.Note, QStringLiteral("Pump house ") + n);
    }
    project.SaveToDatabase(false);
}

// A closed project of 127 units, made once.
const TScratch& FilledProject()
{
    static const std::unique_ptr<TScratch> scratch = [] {
        auto made = std::make_unique<TScratch>();
        TProjectCommandResult created = CreateProjectFolder(made->Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project);
        return made;
    }();
    return *scratch;
}

void BM_CreateFillAndCloseProject(benchmark::State& state)
{
    for (auto _ : state) {
        TScratch scratch;
        TProjectCommandResult created = CreateProjectFolder(scratch.Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project);
        created.Project.reset();
    }
}
BENCHMARK(BM_CreateFillAndCloseProject)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseProject(benchmark::State& state)
{
    const TScratch& scratch = FilledProject();
    for (auto _ : state) {
        TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
        if (!opened.Project)
            state.SkipWithError("the project did not open");
        benchmark::DoNotOptimize(UnitsDB()->GetLiveCount());
        opened.Project.reset();
    }
}
BENCHMARK(BM_OpenAndCloseProject)->Unit(benchmark::kMillisecond);

// Every table written again in the design structure; the dead rows go.
void BM_PackAllTables(benchmark::State& state)
{
    const TScratch& scratch = FilledProject();
    TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.Project->PackAllTables());
}
BENCHMARK(BM_PackAllTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQuietBenchPrompt prompt;
    const TScopedInstall quiet(PromptSeam(), &prompt);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
