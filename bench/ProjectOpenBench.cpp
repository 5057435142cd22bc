// Opening a project against merely reading it. A project folder is opened
// through the program's own open (OpenProjectFolder with the program's
// services) and, side by side in the same process, its floor is taken: every
// file of the folder read, Config.Dat parsed by pugixml, every record of every
// table scanned. Each iteration times both, the order alternating; the
// counters give both mean times, their ratio ("ratio": open / floor) and the
// open's time per unit; "open_faults" and "floor_faults" count the minor
// page faults of each (taken outside the timed spans: the first open of a
// process pays for fresh memory, which instruction counts do not show). The
// goal is a ratio of at most 2 for 127 units, with and without bound fields,
// and a time per unit that stays flat from 16 units to 127.
//
// Per unit: its Units row, 2 Address rows, 16 update times, 4 pulse inputs, 2
// pulsed outputs, 4 sensitivities, 2 set points, 4 digital I/O pins and 8
// mappings; one 240C gateway route and image mapping per 8 units; a Unit
// element with a note in Config.Dat. The units are project units of the type
// 360-2 of the shipped settings whose I/O and mapping lists read their rows
// as the legacy lists do. With bound fields (second argument 1) each unit also
// keeps 157 fields in its field list, bound to elements of its Unit element
// (about 20,000 for 127 units), as N8 units keep theirs.
//
// BM_FieldEditInScope times one field edit inside a change scope against
// the edit alone.
//
// BM_OpeningSequence times the part of the open before the unit list loads
// (the project file, the checks, the tables and Config.Dat) alone.
//
// The process sets its heap up as the program does at its start
// (SetProgramMemoryUse).
//
// Run it as `bench_project_open --benchmark_repetitions=7` for the spread.
#include "app/AppServices.h"
#include "app/ProgramMemory.h"
#include "bench/FloorSupport.h"
#include "bench/ProjectBenchSupport.h"
#include "bench/ScopeBenchSupport.h"
#include "foundation/core/WriteDoor.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/settings/ConfigDBObject.h"
#include "legacy/LegacyIOTables.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <map>

#include <sys/resource.h>

namespace {

using namespace tarvix::bench;

constexpr int UpdateTimesPerUnit = 16;
constexpr int BoundFieldsPerUnit = 157;
const QString UnitType = QStringLiteral("360-2"); // the type of AddUnitRows

// ---- The units ------------------------------------------------------------------------------

// The I/O rows of a unit, read once when the unit loads, as the legacy I/O
// list reads them.
class TBenchIOList : public ILegacyIOList
{
public:
    explicit TBenchIOList(const TUnit& unit)
    {
        // The I/O points keep their names, as the legacy points do.
        static const QStringList updateNames = [] {
            QStringList names;
            for (int t = 1; t <= UpdateTimesPerUnit; ++t)
                names.append(QStringLiteral("DIN%1").arg(t));
            return names;
        }();
        static const QStringList numbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4")};
        static const QStringList inputs{QStringLiteral("AIN1"), QStringLiteral("AIN2"), QStringLiteral("AIN3"),
                                        QStringLiteral("AIN4")};
        const QString id = unit.GetUnitID();
        for (const QString& name : updateNames) {
            TUpdateTimesRecord time;
            Found += UpdateTimesDB()->FindRecord(id, name, time);
        }
        auto* pulsedIn = GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
        auto* sensitivities = GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity);
        auto* pins = GetTableWrapperAs<TDigitalInputOutputDB>(TProjectTable::Dio);
        auto* pulsedOut = GetTableWrapperAs<TPulsedOutputsDB>(TProjectTable::PulsedOut);
        auto* setpoints = GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints);
        for (int i = 0; i < 4; ++i) {
            const QString& n = numbers[i];
            TPulsedInputRow input;
            TSensitivityRow sensitivity;
            TDigitalInputOutputRow pin;
            Found += pulsedIn->FindByUnitAndNumber(id, n, input);
            Found += sensitivities->FindByUnitAndIO(id, inputs[i], sensitivity);
            Found += pins->FindByUnitAndNumber(id, n, pin);
        }
        for (int i = 0; i < 2; ++i) {
            const QString& n = numbers[i];
            TPulsedOutputRow output;
            TSetpointRow setpoint;
            Found += pulsedOut->FindByUnitAndNumber(id, n, output);
            Found += setpoints->FindByUnitAndNumber(id, n, setpoint);
        }
    }

    void DeleteAll() override {}
    void CopyToUnit(const QString&) override {}
    void RefreshParalysis() override {}
    QString GetIONameAtAddress(int) const override { return QString(); }

    int Found = 0;
};

class TBenchUnit : public TUnit
{
public:
    using TUnit::TUnit;
    bool UsesDriverLibrary() const override { return true; }
    bool HasUnitDetails() const override { return false; }
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool) override { return std::make_unique<TBenchIOList>(*this); }
    std::unique_ptr<IUnitMapList> CreateMaps() override { return std::make_unique<TBenchMaps>(*this); }
};

// The name of bound field k and its value in unit n.
// (Made once, as texts that own nothing: the classes name their fields by
// literals, whose copies take no reference count.)
const QString& BoundFieldName(int k)
{
    static const QStringList names = [] {
        static char16_t storage[BoundFieldsPerUnit][11];
        QStringList made;
        for (int i = 0; i < BoundFieldsPerUnit; ++i) {
            const QString name = QStringLiteral("Setting%1").arg(i, 3, 10, QLatin1Char('0'));
            std::copy_n(reinterpret_cast<const char16_t*>(name.constData()), name.size(), storage[i]);
            made.append(QString::fromRawData(reinterpret_cast<const QChar*>(storage[i]), name.size()));
        }
        return made;
    }();
    return names[k];
}

QString BoundFieldText(int n, int k)
{
    switch (k % 4) {
    case 0:
        return QString::number(n * 1000 + k);
    case 1:
        return QStringLiteral("Text %1.%2").arg(n).arg(k);
    case 2:
        return k % 8 == 2 ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QStringLiteral("10.%1.%2.1").arg(n).arg(k);
    }
}

// A unit built with its owner whose field list holds the bound fields.
class TBenchBoundUnit : public TBenchUnit
{
public:
    explicit TBenchBoundUnit(IObjectInterface* owner) : TBenchUnit(owner)
    {
        for (int k = 0; k < BoundFieldsPerUnit; ++k) {
            TFieldDynamic* field = nullptr;
            switch (k % 4) {
            case 0:
                field = NewField<TFieldInteger>(BoundFieldName(k));
                break;
            case 1:
                field = NewField<TFieldString>(BoundFieldName(k));
                break;
            case 2:
                field = NewField<TFieldBoolean>(BoundFieldName(k));
                break;
            default:
                field = NewField<TFieldIPAddress>(BoundFieldName(k));
                break;
            }
            field->SetDatabaseElementName(BoundFieldName(k));
            GetFieldList()->AddField(field);
        }
    }
};

// ---- The project ------------------------------------------------------------------------------

// Fills the open project with the rows and Unit elements of `count` units.
void FillProject(TProject& project, int count, bool bound)
{
    TXMLProject& document = *project.GetXMLProject();
    for (int u = 1; u <= count; ++u) {
        const TProjectUnitNodes parts = AddUnitRows(document, u, count, "360-2", true);
        if (bound) {
            const TXMLNode element = parts.Note.parent();
            TXMLBase::SetNodeText(TXMLBase::AddElement(element, QStringLiteral("Programmed")), QStringLiteral("0"));
            for (int k = 0; k < BoundFieldsPerUnit; ++k)
                TXMLBase::SetNodeText(TXMLBase::AddElement(element, BoundFieldName(k)), BoundFieldText(u, k));
        }
    }
    project.SaveToDatabase(false);
}

// A closed project of `count` units, made once for each size and kind.
const TScratch& FilledProject(int count, bool bound)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TScratch>> made;
    std::unique_ptr<TScratch>& scratch = made[{count, bound}];
    if (!scratch) {
        scratch = std::make_unique<TScratch>();
        TProjectCommandResult created = CreateProjectFolder(scratch->Ini(), QStringLiteral("Bench"));
        FillProject(*created.Project, count, bound);
    }
    return *scratch;
}

// ---- The floor --------------------------------------------------------------------------------

// The rows of every table and the size of Config.Dat.
struct TFolderFigures
{
    qint64 Rows = 0;
    qint64 ConfigBytes = 0;
};

TFolderFigures FolderFigures(const QString& folder)
{
    TFolderFigures figures;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.DBF")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray header = file.read(8);
            if (header.size() == 8)
                figures.Rows += qint64(quint8(header[4])) | (qint64(quint8(header[5])) << 8) |
                                (qint64(quint8(header[6])) << 16) | (qint64(quint8(header[7])) << 24);
        }
    }
    figures.ConfigBytes = QFileInfo(dir.filePath(QStringLiteral("Config.Dat"))).size();
    return figures;
}

// ---- The benchmark ----------------------------------------------------------------------------

using TClock = std::chrono::steady_clock;

// The process's minor page faults so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

void BM_OpenAgainstFloor(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool bound = state.range(1) != 0;
    TUnitModelClass unitClass;
    if (bound)
        unitClass.Create = [](IObjectInterface* owner) -> std::unique_ptr<TUnitBase> {
            return TUnitBase::CreateWithOwner<TBenchBoundUnit>(owner);
        };
    else
        unitClass.Create = [](IObjectInterface*) -> std::unique_ptr<TUnitBase> {
            return std::make_unique<TBenchUnit>();
        };
    const TScopedRegistration registered(UnitClasses(), UnitType, unitClass);
    const TScratch& scratch = FilledProject(count, bound);
    const QString folder = scratch.Dir.path();

    double openSeconds = 0;
    double floorSeconds = 0;
    long openFaults = 0;
    long floorFaults = 0;
    int loaded = 0;
    quint64 floorSum = 0;
    bool openFirst = false;
    for (auto _ : state) {
        double open = 0;
        const auto timeOpen = [&] {
            const long faults = MinorFaults();
            const TClock::time_point start = TClock::now();
            TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
            open = SecondsSince(start);
            openFaults += MinorFaults() - faults;
            loaded = opened.Project ? TUnits::AsUnits(opened.Project->GetUnits())->GetCount() : -1;
            opened.Project.reset();
        };
        const auto timeFloor = [&] {
            const long faults = MinorFaults();
            const TClock::time_point start = TClock::now();
            floorSum += ReadFolderFloor(folder);
            floorSeconds += SecondsSince(start);
            floorFaults += MinorFaults() - faults;
        };
        if (openFirst) {
            timeOpen();
            timeFloor();
        } else {
            timeFloor();
            timeOpen();
        }
        openFirst = !openFirst;
        openSeconds += open;
        state.SetIterationTime(open);
    }
    benchmark::DoNotOptimize(floorSum);
    if (loaded != count)
        state.SkipWithError("the project did not open with every unit");
    const double iterations = double(state.iterations());
    state.counters["open_ms"] = openSeconds / iterations * 1e3;
    state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio"] = floorSeconds > 0 ? openSeconds / floorSeconds : 0;
    state.counters["open_us_per_unit"] = openSeconds / iterations / count * 1e6;
    state.counters["open_faults"] = double(openFaults) / iterations;
    state.counters["floor_faults"] = double(floorFaults) / iterations;
    const TFolderFigures figures = FolderFigures(folder);
    state.counters["rows"] = double(figures.Rows);
    state.counters["config_kb"] = double(figures.ConfigBytes) / 1024;
}
BENCHMARK(BM_OpenAgainstFloor)
    ->ArgNames({"units", "bound"})
    ->ArgsProduct({{16, 32, 64, 127}, {0, 1}})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The opening sequence before the unit list loads, timed alone: the project
// file and its checks (TProject::Open) and the tables and Config.Dat
// (TProject::OpenTables), as the open runs them. Mostly system calls and
// file reads, which instruction counts do not show; "sequence_ms" is its
// mean time, "sequence_faults" its minor page faults. (With bound fields
// Config.Dat's parse dominates, and a run whose heap is given back to the
// system between the opens faults its pages in again on every open.)
void BM_OpeningSequence(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool bound = state.range(1) != 0;
    const TScratch& scratch = FilledProject(count, bound);
    const TOpenProjectOptions options;
    double seconds = 0;
    long faults = 0;
    bool opened = true;
    for (auto _ : state) {
        const long faultsBefore = MinorFaults();
        const TClock::time_point start = TClock::now();
        auto project = std::make_unique<TProject>();
        if (project->Open(scratch.Ini(), options.OfferBackup, options.Quiet, options.NoBackupPrompt))
            project->OpenTables();
        else
            opened = false;
        const double sequence = SecondsSince(start);
        faults += MinorFaults() - faultsBefore;
        seconds += sequence;
        state.SetIterationTime(sequence);
        project.reset();
    }
    if (!opened)
        state.SkipWithError("the project did not open");
    state.counters["sequence_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["sequence_faults"] = double(faults) / double(state.iterations());
}
BENCHMARK(BM_OpeningSequence)
    ->ArgNames({"units", "bound"})
    ->ArgsProduct({{127}, {0, 1}})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// One field of one unit's Units row edited inside a change scope, against
// the same edit alone, in the open project of 127 units ("ratio": in scope
// / alone). The scope keeps the one table the edit writes.
void BM_FieldEditInScope(benchmark::State& state)
{
    TUnitModelClass unitClass;
    unitClass.Create = [](IObjectInterface*) -> std::unique_ptr<TUnitBase> { return std::make_unique<TBenchUnit>(); };
    const TScopedRegistration registered(UnitClasses(), UnitType, unitClass);
    const TScratch& scratch = FilledProject(127, false);
    TProjectCommandResult opened = OpenProjectFolder(scratch.Ini(), {});
    if (!opened.Project) {
        state.SkipWithError("the project did not open");
        return;
    }
    const QString unit = UnitID(64);
    int edits = 0;
    // The unit's version text, another each time.
    const auto edit = [&] {
        UnitsDB()->WriteRecord({unit, QStringLiteral("Unit 64"), QStringLiteral("64"), UnitType,
                                QStringLiteral("0.%1").arg(++edits % 1000), QStringLiteral("1"), QStringLiteral("2.25"),
                                QStringLiteral("3"), QStringLiteral("1;2"), QStringLiteral("1;2"), QStringLiteral("10"),
                                QStringLiteral("4"), QStringLiteral("0"), 0, QString()});
    };
    TimeInScopeAgainstAlone(state, opened.Project.get(), edit);
}
BENCHMARK(BM_FieldEditInScope)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // As the program starts.
    SetProgramMemoryUse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TServiceScope services;
    RegisterProgramServices(services);
    TQuietBenchPrompt prompt;
    services.Install(PromptSeam(), &prompt);
    // The unit types of the shipped settings.
    SetConfigDB(std::make_unique<TConfigDB>(QStringLiteral(TARVIX_SETTINGS_FILE)));
    // The edits measured alone run outside any command, as nothing in the
    // program does.
    SetWriteOutsideCommandHandler([](const QString&) {});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SetConfigDB(nullptr);
    return 0;
}
