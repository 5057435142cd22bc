// Profibus master databases as a module's Profibus interface sends them
// back: each line of the fuzzer's bytes is the reply to one read command
// (the master's, then the stations' in order; an empty line is a station
// that sends nothing, a line starting with "!" a link lost in the middle).
// A read either fails and leaves the database as it was, or gives at most
// 125 slaves whose records save and load again to the same bytes.
#include "foundation/services/ModuleLink.h"
#include "foundation/srecord/SRecordText.h"
#include "fuzz/ProfibusFuzzSupport.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TMap map;
    static fuzz::TMaster master;
    TGSDLibraryHost& host = fuzz::InstallProfibusLibrary();
    QFile::remove(fuzz::ScratchDir().filePath(QStringLiteral("PMCfg005.bin")));
    QFile::remove(fuzz::ScratchDir().filePath(QStringLiteral("PMLst005.bin")));

    TLink link;
    link.Replies = fuzz::Bytes(data, size).split('\n');
    map.Link = &link;
    QList<QByteArray> records;
    {
        TProfibusDatabase database(&map, false, &master);
        database.AddSlave(-1, host.Library().FindByIdent(0x7001));
        const QList<QByteArray> before = fuzz::SlaveRecords(database);
        try {
            database.ReadFromModule();
        } catch (const Exception& e) {
            if (qEnvironmentVariableIsSet("FUZZ_DEBUG"))
                std::fprintf(stderr, "read failed: %s\n", qPrintable(e.Message()));
            fuzz::Require(fuzz::SlaveRecords(database) == before, "a failed read changed the database");
            map.Link = nullptr;
            return 0;
        }
        fuzz::Require(database.SlaveCount() <= TProfibusDatabase::MaxSlaves, "too many slaves");
        fuzz::Require(database.GetMasterWord(ProfibusMaster::SlaveCount) == database.SlaveCount(), "slave count");
        records = fuzz::SlaveRecords(database);
        database.SaveToFile();
    }
    TProfibusDatabase again(&map, false, &master);
    fuzz::Require(fuzz::SlaveRecords(again) == records, "the read database did not load again as it was saved");
    map.Link = nullptr;
    return 0;
}
