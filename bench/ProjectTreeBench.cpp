// The project tree of the main window for a big project: a project of 127
// units (bench/ProjectBenchSupport.h) opened through the window's own open
// command on the offscreen platform, against the model's open alone.
//
// BM_ModelOpen times the model's open (OpenProjectFolder: project file,
// tables, Config.Dat, unit list). BM_WindowOpen times the window's open of
// the same folder (the model's open, the navigator attached, the tree built
// and expanded, the recent list and the project file's stamp), closing the
// project between iterations outside the timed span. BM_TreeBuild times the
// tree build alone on the open project. The counters "open_ms" and
// "tree_ms" are the figures to compare: the tree should add a bounded share
// ("tree_share" = tree / model open) to the open.
#include "app/AppServices.h"
#include "app/TarvixStartup.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "bench/ProjectBenchSupport.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/units/UnitHooks.h"
#include "views/tree/ProjectTreeModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSettings>

#include <chrono>

namespace {

using namespace tarvix::bench;
using TClock = std::chrono::steady_clock;

constexpr int UnitCount = 127;

class TNoIOList : public ILegacyIOList
{
public:
    void DeleteAll() override {}
    void CopyToUnit(const QString&) override {}
    void RefreshParalysis() override {}
    QString GetIONameAtAddress(int) const override { return QString(); }
};

class TBenchTreeUnit : public TUnit
{
public:
    bool UsesDriverLibrary() const override { return true; }
    bool HasUnitDetails() const override { return false; }
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool) override { return std::make_unique<TNoIOList>(); }
    std::unique_ptr<IUnitMapList> CreateMaps() override { return std::make_unique<TBenchMaps>(*this); }
};

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The closed project of 127 units, made once.
const TScratch& BenchProject()
{
    static std::unique_ptr<TScratch> scratch;
    if (!scratch) {
        scratch = std::make_unique<TScratch>();
        TProjectCommandResult created = CreateProjectFolder(scratch->Ini(), QStringLiteral("Bench"));
        TXMLProject& document = *created.Project->GetXMLProject();
        for (int u = 1; u <= UnitCount; ++u)
            AddUnitRows(document, u, UnitCount, "360-2", true);
        created.Project->SaveToDatabase(false);
    }
    return *scratch;
}

std::unique_ptr<TTheMainForm> GWindow;

TTheMainForm& Window()
{
    std::unique_ptr<TTheMainForm>& window = GWindow;
    if (!window) {
        window = std::make_unique<TTheMainForm>();
        window->resize(1280, 800);
        window->show();
        QCoreApplication::processEvents();
    }
    return *window;
}

void BM_ModelOpen(benchmark::State& state)
{
    const TScratch& scratch = BenchProject();
    double seconds = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
        const double open = SecondsSince(start);
        if (!opened.Project)
            state.SkipWithError("the project did not open");
        opened.Project.reset();
        seconds += open;
        state.SetIterationTime(open);
    }
    state.counters["open_ms"] = seconds / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_ModelOpen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowOpen(benchmark::State& state)
{
    const TScratch& scratch = BenchProject();
    TTheMainForm& window = Window();
    double seconds = 0;
    int nodes = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        window.Projects->OpenProjectFolder(scratch.Ini(), {});
        QCoreApplication::processEvents();
        const double open = SecondsSince(start);
        nodes = int(window.Tree->TreeModel()->AllNodes().size());
        if (!window.Session->Project())
            state.SkipWithError("the project did not open");
        window.Projects->CloseProject();
        seconds += open;
        state.SetIterationTime(open);
    }
    state.counters["window_open_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_WindowOpen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TreeBuild(benchmark::State& state)
{
    const TScratch& scratch = BenchProject();
    TTheMainForm& window = Window();
    window.Projects->OpenProjectFolder(scratch.Ini(), {});
    TProject* project = window.Session->Project();
    if (!project) {
        state.SkipWithError("the project did not open");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        window.Tree->BuildProjectTree(*project, true);
        window.Tree->ExpandTree(false);
        QCoreApplication::processEvents();
        const double build = SecondsSince(start);
        seconds += build;
        state.SetIterationTime(build);
    }
    state.counters["tree_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["nodes"] = double(window.Tree->TreeModel()->AllNodes().size());
    window.Projects->CloseProject();
}
BENCHMARK(BM_TreeBuild)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A program folder of its own with the shipped settings; per-user
    // settings beside it.
    QTemporaryDir program;
    QFile::copy(QStringLiteral(TARVIX_SETTINGS_FILE), program.filePath(QStringLiteral("Tarvix.cpf")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, program.filePath(QStringLiteral("registry")));
    InitSettingsFileNames(program.filePath(QStringLiteral("Tarvix")));
    TServiceScope services;
    RegisterProgramServices(services);
    TQuietBenchPrompt prompt;
    services.Install(PromptSeam(), &prompt);
    TUnitModelClass unitClass;
    unitClass.Create = [](IObjectInterface*) -> std::unique_ptr<TUnitBase> {
        return std::make_unique<TBenchTreeUnit>();
    };
    const TScopedRegistration registered(UnitClasses(), QStringLiteral("360-2"), unitClass);
    SetConfigDB(std::make_unique<TConfigDB>(program.filePath(QStringLiteral("Tarvix.cpf"))));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    GWindow.reset();
    FreeStartupForms();
    return 0;
}
