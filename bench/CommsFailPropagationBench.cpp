// A communications-fail mapping applied in its dialog on a unit with 500
// mappings whose failed unit is a 240-C gateway reached at many addresses:
// the dialog makes one copy per further address. Each copy adds its row to
// the main window's mapping list instead of rebuilding the whole list, so a
// copy costs one row, not a rescan of 500.
//
// BM_PropagateCommsFail times the Apply with its copies ("apply_ms",
// "copies"); after the first run the list is compared with a list rebuilt
// from the mappings (rows and the edited row equal, or the benchmark fails).
// "rebuild_ms" is what one rebuild of the list costs: a rebuild per copy
// would add copies x rebuild_ms.
#include "app/AppServices.h"
#include "app/TarvixStartup.h"
#include "app/legacy/CommsMappingConfigForm.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "app/legacy/MappingDialogControls.h"
#include "bench/ProjectBenchSupport.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "project/units/UnitHooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSettings>

#include <chrono>

namespace {

using namespace tarvix::bench;
using TClock = std::chrono::steady_clock;

// The source's total before the Apply, gateway mappings included: 40 into the gateway leave 460 to
// the output unit. The edited mapping and its 39 copies come on top, making 540.
constexpr int MappingCount = 500;
// Addresses 50 to 89, the gateway's own 50 included, so one applied mapping must give 39 copies.
constexpr int GatewayAddresses = 40;

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Picks the next address for each new unit.
class TBenchUnitDialogs final : public IUnitDialogs
{
public:
    int Next = 0;
    bool PickUnitAddress(TUnit*, int, int, bool, int& address) override
    {
        // Answers as a user who confirms would, with the address AddUnit stored just before; the
        // range offered is not looked at.
        address = Next;
        return true;
    }
    bool InputNumber(const QString&, const QString&, int&, int, int) override { return false; }
    bool CloseCommsMonitorForDelete() override { return true; }
    int ShowBroadcastUnitSelector(QObject*, TUnitBase*) override { return mrCancel; }
};

struct TBenchProject
{
    // Declared first and so destroyed last: the project result goes before the scratch object
    // whose ini it was created with. The raw pointers below own nothing.
    TScratch Scratch;
    TProjectCommandResult Project;
    TUnits* Units = nullptr;
    TUnit* Source = nullptr;
    TUnit* Target = nullptr;
    TUnit* Gateway = nullptr;
    TMaps* Maps = nullptr;
};

// Answers Yes to the questions of a unit's creation, nothing else shown.
class TYesBenchPrompt final : public IPrompt
{
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        // Yes wherever it is offered, otherwise OK, so that creating units never waits for a
        // person.
        return (buttons & mbYes) ? mrYes : mrOk;
    }
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SelectFolder(const QString&, QString&) override { return false; }
};

// Global because main installs this very object as the unit dialogs service while AddUnit changes
// its Next.
TBenchUnitDialogs GDialogs;

TUnit* AddUnit(TUnits& units, const QString& type, int address)
{
    // Must be set before the call below, during which PickUnitAddress may ask for it.
    GDialogs.Next = address;
    return units.AddUnit(units.GetCount(), type, 0xFFFF);
}

// A source with 500 IO mappings to an output unit and one into a gateway at
// each of its addresses.
std::unique_ptr<TBenchProject> MakeProject()
{
    auto bench = std::make_unique<TBenchProject>();
    bench->Project = CreateProjectFolder(bench->Scratch.Ini(), QStringLiteral("Bench"));
    if (!bench->Project.Project)
        return nullptr;
    bench->Units = TUnits::AsUnits(bench->Project.Project->GetUnits());
    TUnits& units = *bench->Units;
    bench->Target = AddUnit(units, QStringLiteral("240-3"), 6);
    bench->Gateway = AddUnit(units, QStringLiteral("240-C"), 50);
    bench->Source = AddUnit(units, QStringLiteral("240-1"), 5);
    if (!bench->Target || !bench->Gateway || !bench->Source)
        return nullptr;
    bench->Maps = MapsOf(bench->Source);
    TMaps240c* image = TMaps240c::Of(bench->Gateway);
    // Starts at 1 because the gateway got address 50 when it was created; this adds 51 to 89.
    for (int a = 1; a < GatewayAddresses; ++a)
        bench->Gateway->GetAddresses()->AddAddress(50 + a);
    for (int a = 0; a < GatewayAddresses; ++a) {
        TMap* mapping =
            bench->Maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN1"), {}, {},
                                              QStringLiteral("#%1").arg(50 + a), QStringLiteral("None"), false, false);
        QString io;
        // The mapping has to exist before a place for it can be asked for, so it is made with
        // "None" as its destination and gets the found one afterwards.
        if (!bench->Gateway->FindIncomingMapping(mapping, image->FirstFreeImageLocation(), io))
            return nullptr;
        mapping->SetDestinationIO(io);
    }
    // Tops the source up to 500, cycling through four inputs and outputs: m = 42 gives DIN3 to
    // DOT3.
    for (int m = bench->Maps->Count(); m < MappingCount; ++m)
        bench->Maps->AddMappingFromValues(TMappingKind::IO, QStringLiteral("DIN%1").arg(m % 4 + 1), {}, {},
                                          bench->Target->GetUnitID(), QStringLiteral("DOT%1").arg(m % 4 + 1), false,
                                          false);
    return bench;
}

void BM_PropagateCommsFail(benchmark::State& state)
{
    double applySeconds = 0;
    double rebuildSeconds = 0;
    int copies = 0;
    bool compared = false;
    // Each iteration builds its own project, since an Apply leaves 40 more mappings behind and a
    // reused project would grow from run to run.
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TBenchProject> bench = MakeProject();
        if (!bench) {
            state.SkipWithError("the project could not be made");
            return;
        }
        TLegacyListRows list;
        // Filled before the new mapping exists, so its row and those of the copies must arrive one
        // by one through the host's list.
        bench->Maps->FillListView(list);
        TLegacyHost host;
        host.MainMappingListView = [&list]() -> ILegacyListView* { return &list; };
        // Declared after the list and the host, so the seam is restored before either of them is
        // destroyed.
        const TScopedInstall<TLegacyHost> installed(LegacyHostSeam(), host);
        const int before = bench->Maps->Count();
        bench->Maps->AddNewMappingToView(list, bench->Source->GetUnitID());
        // The mapping just added is the last one; the dialog edits it.
        TMap* mapping = bench->Maps->Item(bench->Maps->Count() - 1);
        TTheCommsMappingConfig_Form& form = *TheCommsMappingConfig_Form();
        form.Prepare(mapping);
        form.FailedUnit_ListView->SelectRow(form.FailedUnit_ListView->RowOfUnit(bench->Gateway));
        form.DestIO_ListView->SelectOnly(0);
        state.ResumeTiming();

        const TClock::time_point start = TClock::now();
        form.OK_BitBtnClick();
        const double apply = SecondsSince(start);

        state.PauseTiming();
        applySeconds += apply;
        // 540 - 500 - 1 = 39: the 1 is the edited mapping, which is not a copy.
        copies = bench->Maps->Count() - before - 1;
        if (form.GetApplyResult() != mrOk || copies != GatewayAddresses - 1) {
            state.SkipWithError("the comms-fail mapping did not propagate to every further address");
            break;
        }
        TLegacyListRows rebuilt;
        const TClock::time_point rebuildStart = TClock::now();
        bench->Maps->FillListView(rebuilt);
        rebuildSeconds += SecondsSince(rebuildStart);
        if (!compared) {
            compared = true;
            bool same = rebuilt.Count() == list.Count();
            // Equal counts are checked first and the loop stops at the first difference, so no row
            // is read that one of the lists lacks.
            for (int row = 0; same && row < list.Count(); ++row)
                same = rebuilt.RowText(row) == list.RowText(row) && rebuilt.RowData(row) == list.RowData(row);
            const TMapping* lastCopy = bench->Maps->Item(bench->Maps->Count() - 1);
            same = same && TMappings::FindListItem(list, lastCopy) == TMappings::FindListItem(rebuilt, lastCopy);
            if (!same) {
                state.SkipWithError("the list differs from a list rebuilt from the mappings");
                break;
            }
        }
        // The dialog was prepared with a mapping of this project, so it is freed before the
        // project goes.
        FreeLegacyMappingDialogs();
        bench.reset();
        state.ResumeTiming();
    }
    // Sums of seconds become mean milliseconds: 0.05 s over 5 iterations gives 10. The copies
    // counter is the last iteration's, not a mean.
    state.counters["apply_ms"] = applySeconds / double(state.iterations()) * 1e3;
    state.counters["rebuild_ms"] = rebuildSeconds / double(state.iterations()) * 1e3;
    state.counters["copies"] = copies;
    state.counters["mappings"] = MappingCount;
}
// A fixed count keeps the library from repeating the costly setup until it has gathered enough
// measured time.
BENCHMARK(BM_PropagateCommsFail)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir program;
    QFile::copy(QStringLiteral(TARVIX_SETTINGS_FILE), program.filePath(QStringLiteral("Tarvix.cpf")));
    // Affects only QSettings objects made later, so it precedes the services; the run then keeps
    // its user settings in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, program.filePath(QStringLiteral("registry")));
    InitSettingsFileNames(program.filePath(QStringLiteral("Tarvix")));
    TServiceScope services;
    RegisterProgramServices(services);
    TYesBenchPrompt prompt;
    services.Install(PromptSeam(), &prompt);
    services.Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&GDialogs));
    SetConfigDB(std::make_unique<TConfigDB>(program.filePath(QStringLiteral("Tarvix.cpf"))));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Freed while the QApplication still exists, as Qt widgets must not outlive it.
    FreeStartupForms();
    return 0;
}
