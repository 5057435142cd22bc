// A Profibus master of 125 slaves (the most a master database takes): its
// records cut into the S1 texts that go to the module, and the texts read
// back turned into the database again. The serial line sets how long a
// transfer takes (every line paced at 1.1 ms a character plus 100 ms); the
// counter "wire_s" gives that time for the upload, so the program's own
// share can be seen beside it.
#include "BenchMain.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A modular slave with parameters and modules of inputs and outputs.
const char* const SlaveGSD = "#Profibus_DP\n"
                             "Vendor_Name=\"V\"\nModel_Name=\"M\"\nRevision=\"1\"\nIdent_Number=0x7001\n"
                             "Protocol_Ident=0\nStation_Type=0\nHardware_Release=\"H\"\nSoftware_Release=\"S\"\n"
                             "Max_Diag_Data_Len=8\nMin_Slave_Intervall=1\n"
                             "Modular_Station=1\nMax_Module=20\nMax_Input_Len=64\nMax_Output_Len=64\n"
                             "Max_Data_Len=128\nUser_Prm_Data_Len=8\n"
                             "User_Prm_Data=1,2,3,4,5,6,7,8\n"
                             "Module=\"In2\" 0x11\nEndModule\n"
                             "Module=\"Out2\" 0x21\nEndModule\n";

class TUnit : public IUserConfigUnit
{
public:
    explicit TUnit(QString folder) : FFolder(std::move(folder)) {}
    quint16 GetAddressWord() const override { return 5; }
    bool Is240G() const override { return true; }
    QString GetTypeSection() const override { return QStringLiteral("240G"); }
    QString GetProjectFolder() const override { return FFolder; }

private:
    QString FFolder;
};

class TMap : public IUserConfigMap
{
public:
    explicit TMap(TUnit& unit) : FUnit(unit) {}
    IUserConfigUnit* GetGatewayUnit() const override { return &FUnit; }
    IModuleLink* GetSerialLink() const override { return nullptr; }
    bool CheckRegisterControl(QString&, int, int) override { return false; }
    int GetSelectedLocationUsage() const override { return -1; }

private:
    TUnit& FUnit;
};

class TMaster : public IProfibusMasterConfig
{
public:
    int GetDPRAMByteCount() const override { return 512; }
    int GetBusParameterProfile() const override { return 0; }
    QString GetGatewayTypeName() const override { return QStringLiteral("240-G"); }
};

// A project folder and GSD library with a database of 125 slaves.
struct TNetwork
{
    TNetwork()
    {
        QDir(project.path()).mkdir(QStringLiteral("GSD"));
        QFile gsd(project.filePath(QStringLiteral("GSD/slave.gsd")));
        if (!gsd.open(QIODevice::WriteOnly) || gsd.write(SlaveGSD) < 0)
            abort();
        gsd.close();
        database = std::make_unique<TProfibusDatabase>(&map, true, &master);
        const auto file = host.Library().FindByIdent(0x7001);
        for (int n = 0; n < TProfibusDatabase::MaxSlaves; ++n) {
            TProfibusDatabaseEntry* slave = database->GetSlave(database->AddSlave(n < 124 ? -1 : 125, file));
            slave->Slots().AddModule(*file->Modules[0]);
            slave->Slots().AddModule(*file->Modules[1]);
            slave->Slots().Rebuild();
        }
        database->SetModified(false);
    }

    QTemporaryDir project;
    TUnit unit{project.path() + QLatin1Char('/')};
    TMap map{unit};
    TMaster master;
    TGSDLibraryHost host{project.filePath(QStringLiteral("GSD"))};
    TScopedInstall<TGSDLibraryHost*> install{GSDLibrarySeam(), &host};
    std::unique_ptr<TProfibusDatabase> database;
};

void CutRecords(benchmark::State& state)
{
    TNetwork network;
    QStringList texts;
    for (auto _ : state) {
        texts.clear();
        network.database->BuildSRecordList(texts);
        benchmark::DoNotOptimize(texts.size());
    }
    double wireMs = 0;
    for (const QString& text : texts)
        wireMs += 1.1 * double(text.size() + 2) + 100;
    state.counters["texts"] = double(texts.size());
    state.counters["wire_s"] = wireMs / 1000;
}
BENCHMARK(CutRecords)->Unit(benchmark::kMillisecond);

void LoadReadBack(benchmark::State& state)
{
    TNetwork network;
    QStringList texts;
    network.database->BuildSRecordList(texts);
    for (auto _ : state) {
        TWordArrayDynamic words = network.database->SRecordsToWords(texts);
        words[0] = static_cast<quint16>(texts.size() - 1);
        network.database->SetFromWords(words, static_cast<quint16>(texts.size() - 1));
        benchmark::DoNotOptimize(network.database->SlaveCount());
    }
    network.database->SetModified(false);
}
BENCHMARK(LoadReadBack)->Unit(benchmark::kMillisecond);

} // namespace

TARVIX_QT_BENCHMARK_MAIN()
