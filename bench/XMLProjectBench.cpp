// Saving and loading a project file of 127 units holding 20,000 fields bound
// through their field lists: the time a user waits when a large project is
// saved or opened.
#include "foundation/objects/ObjectListBase.h"
#include "foundation/xml/XMLProject.h"

#include "BenchMain.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int UnitCount = 127;
constexpr int FieldCount = 20000;

// A unit whose fields are direct children of its element, of every kind.
class TBenchUnit : public TObjectBase
{
public:
    // The constructor creates the full set of fields, so loading a unit fills fields that already
    // exist and the field count comes from the argument, not from the element.
    explicit TBenchUnit(IObjectInterface* owner = nullptr, int fields = FieldCount / UnitCount) : TObjectBase(owner)
    {
        for (int i = 0; i < fields; ++i) {
            const QString name = QStringLiteral("Field%1").arg(i, 3, 10, QLatin1Char('0'));
            TFieldDynamic* field = nullptr;
            // The five kinds take turns by index, so a unit with 157 fields holds 32 strings, 32
            // integers and 31 of each other kind.
            switch (i % 5) {
            case 0: {
                auto* f = NewField<TFieldString>(name);
                f->SetValue(QStringLiteral("Text %1").arg(i));
                field = f;
                break;
            }
            case 1: {
                auto* f = NewField<TFieldInteger>(name);
                f->SetRange(0, 100000, 0);
                // The highest integer index is 156, giving 156 * 7 = 1092, well inside the range
                // set above.
                f->SetValue(i * 7);
                field = f;
                break;
            }
            case 2: {
                auto* f = NewField<TFieldDouble>(name);
                f->SetRange(0, 1e9, 0);
                f->SetValue(i * 0.25);
                field = f;
                break;
            }
            case 3: {
                auto* f = NewField<TFieldBoolean>(name);
                // The index here is 3, 8, 13 and so on, which alternates between odd and even, so
                // the values alternate between false and true.
                f->SetValue(i % 2 == 0);
                field = f;
                break;
            }
            default: {
                auto* f = NewField<TFieldIPAddress>(name);
                f->SetValue(0xC0A80000u + static_cast<quint32>(i));
                field = f;
                break;
            }
            }
            // Names must differ within a unit, because all its fields bind below the same element.
            field->SetDatabaseElementName(name);
            GetFieldList()->AddField(field);
        }
    }
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override
    {
        TObjectBase::BindDatabaseNode(document, node);
        GetFieldList()->BindDatabaseNode(document, node);
    }
    void LoadFromDatabase(bool deep) override { GetFieldList()->LoadFromDatabase(deep); }
    void SaveToDatabase(bool deep) override { GetFieldList()->SaveToDatabase(deep); }
};

// Units that share out the fields: the first ones take one field more.
std::unique_ptr<TObjectBase> MakeBenchUnit(IObjectInterface* owner)
{
    auto* list = dynamic_cast<TObjectListBase*>(owner);
    // The count is taken before the new unit joins the list, so it equals the unit's index. An
    // owner that is not a list counts as index 0.
    const int index = list ? list->GetCount() : 0;
    // 20000 / 127 is 157 with 61 left over: units 0 to 60 take 158 fields and the other 66 take
    // 157, and 9638 + 10362 gives 20000 again.
    const int fields = FieldCount / UnitCount + (index < FieldCount % UnitCount ? 1 : 0);
    return std::make_unique<TBenchUnit>(owner, fields);
}

class TBenchUnits : public TObjectListBase
{
public:
    TBenchUnits()
    {
        // Gives the list a way to build its own units while loading, with the same shares of
        // fields as FillUnits.
        SetItemClass(&MakeBenchUnit);
        SetMaxCount(UnitCount);
    }
    void LoadFromDatabase(bool deep) override { LoadItemsFromElements(deep, QStringLiteral("Unit")); }
    void SaveToDatabase(bool deep) override { RewriteItemElements(deep, QStringLiteral("Unit")); }
};

void FillUnits(TBenchUnits& units)
{
    // The argument is evaluated before Add runs, so the first unit sees a count of 0 and the last
    // a count of 126.
    for (int i = 0; i < UnitCount; ++i)
        units.Add(MakeBenchUnit(&units));
}

int CountFields(const TBenchUnits& units)
{
    int count = 0;
    for (int i = 0; i < units.GetCount(); ++i)
        count += static_cast<TObjectBase*>(units.GetItem(i))->GetFieldList()->GetCount();
    return count;
}

// Writes the whole tree into the document, then the file once.
void BM_SaveConfigDat(benchmark::State& state)
{
    // Declared first and so destroyed last: the directory is removed only after the project that
    // uses it is gone.
    QTemporaryDir dir;
    TXMLProject project;
    project.CreateProjectDocument();
    project.SetEncoding(QStringLiteral("UTF-16"));
    project.SetFileNameIfClosed(dir.filePath(QStringLiteral("Config.Dat")));
    TBenchUnits units;
    FillUnits(units);
    // Filling and binding stay outside the timed loop, which repeats only the rewrite of the
    // elements and the write to disk.
    units.BindDatabaseNode(&project, project.UnitsNode());
    for (auto _ : state) {
        units.SaveToDatabase(true);
        project.Save();
    }
    state.counters["fields"] = CountFields(units);
    state.counters["bytes"] = static_cast<double>(QFileInfo(project.HeldFileName()).size());
}
BENCHMARK(BM_SaveConfigDat)->Unit(benchmark::kMillisecond);

// Opens the file and rebuilds every unit from its element.
void BM_LoadConfigDat(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.Dat"));
    {
        // The block ends the writer's project and units before timing starts, so the loop reads
        // from the file alone.
        TXMLProject project;
        project.CreateProjectDocument();
        project.SetEncoding(QStringLiteral("UTF-16"));
        project.SetFileNameIfClosed(path);
        TBenchUnits units;
        FillUnits(units);
        units.BindDatabaseNode(&project, project.UnitsNode());
        units.SaveToDatabase(true);
        project.Save();
        project.CloseFile();
    }
    int fields = 0;
    for (auto _ : state) {
        // A new project and a new list each pass keep earlier results out of the measurement;
        // their construction and destruction are timed too.
        TXMLProject project;
        project.SetSkipVersionCheck(true);
        project.SetFileNameIfClosed(path);
        project.Load();
        TBenchUnits units;
        // The node has to be fetched after Load, since it belongs to the document just read.
        units.BindDatabaseNode(&project, project.UnitsNode());
        units.LoadFromDatabase(true);
        fields = CountFields(units);
        project.CloseFile();
    }
    state.counters["fields"] = fields;
}
BENCHMARK(BM_LoadConfigDat)->Unit(benchmark::kMillisecond);

} // namespace

TARVIX_QT_BENCHMARK_MAIN()
