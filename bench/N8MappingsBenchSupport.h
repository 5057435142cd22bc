// The mappings of a project of N8 units, as the N8 benchmarks build them: 20
// N8 units, each with 200 mappings of each of its six kinds (block write,
// block read, gather/scatter, legacy write, legacy incoming, poll), so 24,000
// mappings, read from configuration documents made here.
#pragma once

#include "bench/ProjectBenchSupport.h"
#include "foundation/objects/ObjectBasic.h"
#include "foundation/settings/ConfigDBObject.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace tarvix::bench {

inline constexpr int UnitCount = 20;
inline constexpr int MappingsPerKind = 200;
inline constexpr TConfigVersionRec Version{0, 257};

inline QByteArray Row(const QList<QByteArray>& cells)
{
    QByteArray row = "<tr>";
    for (const QByteArray& cell : cells)
        row += "<val>" + cell + "</val>";
    return row + "</tr>";
}

inline QByteArray Number(qint64 value)
{
    return QByteArray::number(value);
}

// The document of the unit at the address: each of its six tables holds 200
// rows to the other units of the project (addresses 1..20).
inline QByteArray Document(int address)
{
    const auto other = [address](int i) { return Number((address + i) % UnitCount + 1); };
    QByteArray incoming, writes, polls, blocks, reads, scatter;
    for (int i = 0; i < MappingsPerKind; ++i) {
        const QByteArray name = "Mapping " + Number(i);
        const QByteArray local = Number(40001 + i * 4);
        const QByteArray remote = Number(40001 + (i * 4 + 1000) % 8000);
        incoming += Row({other(i), "0", "0", "0", "0", "0", "0", Number(i % 256), Number(42001 + i)});
        writes += Row({"1", name, "0", "0", "0", "0", "0", other(i), "1", "0", "600", "0", "5", "1", "1", "0", "0",
                       local, Number(i % 256)});
        // A list keeps one poll per route: each goes through another
        // repeater or to another unit.
        polls += Row({"1", name, "0", Number((address + 1 + i / (UnitCount - 1)) % UnitCount + 1), "0", "0", "0", "0",
                      Number((address + i % (UnitCount - 1)) % UnitCount + 1), "600", "0", "0", "0"});
        blocks += Row({"1",   name, "0", "0", "0", "0", "0", other(i), "1",    "0",
                       "600", "0",  "1", "0", "0", "0", "0", local,    remote, "4"});
        reads += Row({"1", name, "0", "0", "0", "0", "0", other(i), "0", "600", "0", "1", "0", "0", Number(44001 + i),
                      remote, "1"});
        QList<QByteArray> cells = {"1", name,  "0", "0", "0", "0", "0", other(i), "1",
                                   "0", "600", "0", "1", "0", "0", "0", "0"};
        for (int pair = 0; pair < 32; ++pair)
            cells << Number(45001 + pair) << Number(40001 + pair);
        scatter += Row(cells);
    }
    const auto table = [](const char* name, const QByteArray& rows) {
        return "<table name=\"" + QByteArray(name) + "\">" + rows + "</table>";
    };
    return "<group name=\"N8Config\"><group name=\"identification\"><item name=\"DeviceName\"><val>Unit " +
           Number(address) + "</val></item></group><group name=\"KAVROProtocol\">" + table("V1IncomingMap", incoming) +
           table("V1WriteMapping", writes) + table("PollMapping", polls) + table("WriteMapping", blocks) +
           table("ReadMapping", reads) + table("ScatterMapping", scatter) + "</group></group>";
}

struct TBenchProject
{
    TScratch Scratch;
    std::unique_ptr<TProject> Project;
    QList<TUnitN8*> Units;
    // Each unit's document as the unit sends it (UTF-8 bytes).
    QList<QByteArray> Documents;

    TBenchProject()
    {
        Project = CreateProjectFolder(Scratch.Ini(), QStringLiteral("Bench")).Project;
        TUnits* units = TUnits::AsUnits(Project->GetUnits());
        for (int n = 0; n < UnitCount; ++n) {
            auto* unit = TUnitN8::AsUnitN8(units->AddUnitToProject(true, QStringLiteral("N8"), QString(), 1, true, 0));
            if (!unit)
                return;
            Units.append(unit);
            Documents.append(Document(unit->GetAddress()));
        }
    }
    bool Valid() const { return Project && Units.size() == UnitCount; }
    // Valid, or the benchmark skipped.
    bool ValidOrSkip(benchmark::State& state) const
    {
        if (!Valid())
            state.SkipWithError("the units were not made");
        return Valid();
    }
    // The units read from their documents (and with `store` stored into the
    // project file); false, the benchmark skipped, when they were not made.
    bool ReadOrSkip(benchmark::State& state, bool store = false)
    {
        if (!ValidOrSkip(state))
            return false;
        ReadAll();
        if (store)
            StoreAll();
        return true;
    }
    void ReadAll()
    {
        for (int n = 0; n < Units.size(); ++n)
            Units.at(n)->ReadConfigurationBytes(nullptr, Documents.at(n), Version);
    }
    // Every unit stored into the project file, in one save.
    void StoreAll()
    {
        TDocumentSaveBatch batch;
        for (TUnitN8* unit : Units)
            unit->SaveToDatabase(true);
        batch.Commit();
    }
    int MappingCount() const
    {
        int count = 0;
        for (const TUnitN8* unit : Units)
            for (const TMappingList* list : unit->GetMappings()->Lists())
                count += list->GetCount();
        return count;
    }
};

// The settings file the N8 benchmarks run with (unit types N8 and N8M),
// written into the folder and made the program's settings; false when it
// could not be written.
inline bool InstallN8BenchSettings(const QTemporaryDir& folder)
{
    const QString settings = folder.filePath(QStringLiteral("Bench.cpf"));
    QFile file(settings);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("[Unit_Types]\nN8=N8UNIT\nN8M=N8MUNIT\n\n[UNIT_TYPE_TRANSLATION_RADIO]\n\n"
                   "[N8UNIT]\nNumb_Addr=1\n\n[N8MUNIT]\nNumb_Addr=1\n") < 0)
        return false;
    file.close();
    SetConfigDB(std::make_unique<TConfigDB>(settings));
    return true;
}

} // namespace tarvix::bench
