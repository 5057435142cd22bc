// Profibus master databases as a module's Profibus interface sends them
// back: each line of the fuzzer's bytes is the reply to one read command
// (the master's, then the stations' in order; an empty line is a station
// that sends nothing, a line starting with "!" a link lost in the middle).
// A read either fails and leaves the database as it was, or gives at most
// 125 slaves whose records save and load again to the same bytes.
#include "foundation/services/ModuleLink.h"
#include "foundation/srecord/SRecordText.h"
#include "fuzz/FuzzSupport.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace {

// A modular slave with parameters, modules of one and of several
// identifiers, parameter bytes and a long name.
const char* const SlaveGSD = "#Profibus_DP\n"
                             "Vendor_Name=\"V\"\nModel_Name=\"M\"\nRevision=\"1\"\nIdent_Number=0x7001\n"
                             "Protocol_Ident=0\nStation_Type=0\nHardware_Release=\"H\"\nSoftware_Release=\"S\"\n"
                             "Max_Diag_Data_Len=8\nMin_Slave_Intervall=1\n"
                             "Modular_Station=1\nMax_Module=20\nMax_Input_Len=64\nMax_Output_Len=64\n"
                             "Max_Data_Len=128\nModul_Offset=1\n"
                             "PrmText=1\nText(0)=\"off\"\nText(1)=\"on\"\nEndPrmText\n"
                             "ExtUserPrmData=1 \"Word\"\nUnsigned16 4660 0-65535\nEndExtUserPrmData\n"
                             "ExtUserPrmData=2 \"Mode\"\nBit(1) 1 0-1\nPrm_Text_Ref=1\nEndExtUserPrmData\n"
                             "User_Prm_Data_Len=4\nMax_User_Prm_Data_Len=8\n"
                             "Ext_User_Prm_Data_Const(0)=0x01,0x02,0x03,0x04\n"
                             "Ext_User_Prm_Data_Ref(0)=1\nExt_User_Prm_Data_Ref(3)=2\n"
                             "Module=\"In4\" 0x13\nEndModule\n"
                             "Module=\"Pair\" 0x15,0x25\nEndModule\n"
                             "Module=\"Special\" 0xC1,0x01,0x02,0xAA\nEndModule\n"
                             "Module=\"Param\" 0x10\nExt_Module_Prm_Data_Len=2\nExt_User_Prm_Data_Ref(0)=1\n"
                             "EndModule\n"
                             "Module=\"A module whose name is longer than 32 characters\" 0x20\nEndModule\n";

class TUnit : public IUserConfigUnit
{
public:
    quint16 GetAddressWord() const override { return 5; }
    bool Is240G() const override { return true; }
    QString GetTypeSection() const override { return QStringLiteral("240G"); }
    QString GetProjectFolder() const override { return fuzz::ScratchDir().path() + QLatin1Char('/'); }
};

class TMap : public IUserConfigMap
{
public:
    IUserConfigUnit* GetGatewayUnit() const override { return &Unit; }
    IModuleLink* GetSerialLink() const override { return Link; }
    bool CheckRegisterControl(QString&, int, int) override { return false; }
    int GetSelectedLocationUsage() const override { return -1; }
    mutable TUnit Unit;
    IModuleLink* Link = nullptr;
};

class TMaster : public IProfibusMasterConfig
{
public:
    int GetDPRAMByteCount() const override { return 64; }
    int GetBusParameterProfile() const override { return 0; }
    QString GetGatewayTypeName() const override { return QStringLiteral("240-G"); }
};

// Answers the read commands with the lines of the input.
class TLink : public IModuleLink
{
public:
    QList<QByteArray> Replies;
    int Next = 0;

    int GetCommPort() const override { return 1; }
    bool Open() override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    void PurgeBuffers() override {}
    bool SendChar(char) override { return true; }
    void QueryModuleVersion() override {}
    bool ConnectLegacyModule(ILegacyModuleTarget*) override { return true; }
    bool WaitForModuleByte(int, char) override { return true; }
    void EraseModuleFlash(const QString&) override {}
    void UploadSRecords(const QStringList&, const QString&, char) override {}
    QString ReadSRecordsUntilEnd(const QString&) override
    {
        const QByteArray reply = Next < Replies.size() ? Replies[Next] : QByteArray();
        ++Next;
        if (reply.isEmpty())
            throw ESRecNoDataError(QStringLiteral("Fatal Error: No Configuration Data Available"));
        if (reply.startsWith('!'))
            throw ESRecError(QStringLiteral("Lost Communication with module"));
        return QString::fromLatin1(reply);
    }
    QStringList ReadModuleRecords() override { return {}; }
    QString ReadMemorySRecord(char, int, int) override { return {}; }
    QStringList ReadMemoryBlock(char, int, int) override { return {}; }
};

QList<QByteArray> Records(const TProfibusDatabase& database)
{
    QList<QByteArray> records;
    for (int n = 0; n < database.SlaveCount(); ++n)
        records << database.GetSlave(n)->GetBytes();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMap map;
    static TMaster master;
    static TGSDLibraryHost* host = [] {
        fuzz::EnsureCoreApplication();
        fuzz::InstallSilentPrompt();
        fuzz::ScratchDir().mkdir(QStringLiteral("GSD"));
        QFile gsd(fuzz::ScratchDir().filePath(QStringLiteral("GSD/slave.gsd")));
        if (!gsd.open(QIODevice::WriteOnly) || gsd.write(SlaveGSD) < 0)
            abort();
        gsd.close();
        auto* made = new TGSDLibraryHost(fuzz::ScratchDir().filePath(QStringLiteral("GSD")));
        GSDLibrarySeam().Install(made);
        return made;
    }();
    (void)host->Library();
    QFile::remove(fuzz::ScratchDir().filePath(QStringLiteral("PMCfg005.bin")));
    QFile::remove(fuzz::ScratchDir().filePath(QStringLiteral("PMLst005.bin")));

    TLink link;
    link.Replies = fuzz::Bytes(data, size).split('\n');
    map.Link = &link;
    QList<QByteArray> records;
    {
        TProfibusDatabase database(&map, false, &master);
        database.AddSlave(-1, host->Library().FindByIdent(0x7001));
        const QList<QByteArray> before = Records(database);
        try {
            database.ReadFromModule();
        } catch (const Exception& e) {
            if (qEnvironmentVariableIsSet("FUZZ_DEBUG"))
                std::fprintf(stderr, "read failed: %s\n", qPrintable(e.Message()));
            fuzz::Require(Records(database) == before, "a failed read changed the database");
            map.Link = nullptr;
            return 0;
        }
        fuzz::Require(database.SlaveCount() <= TProfibusDatabase::MaxSlaves, "too many slaves");
        fuzz::Require(database.GetMasterWord(ProfibusMaster::SlaveCount) == database.SlaveCount(), "slave count");
        records = Records(database);
        database.SaveToFile();
    }
    TProfibusDatabase again(&map, false, &master);
    fuzz::Require(Records(again) == records, "the read database did not load again as it was saved");
    map.Link = nullptr;
    return 0;
}
