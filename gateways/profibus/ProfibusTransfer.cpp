// The master database written into the module's Profibus interface as S1
// records and read back from it.
//
// Writing: "pm" with the master record, "ps" with each slave record, "pz" to
// end; every command takes one line (the record's S1 records one after the
// other, then "S9") and is answered 'o'. Reading: "pM" for the master, "pS"
// and the station number (two upper-case hexadecimal digits) for each
// station 0..127, "pZ" to end.
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"

#include "foundation/services/ModuleLink.h"
#include "foundation/services/Progress.h"
#include "foundation/srecord/SRecordText.h"

#include <algorithm>

namespace {

constexpr int MasterWords = ProfibusMaster::RecordSize / 2;
constexpr int SlaveWords = ProfibusSlave::RecordSize / 2;
constexpr int WordsPerRecord = 126;
constexpr int Stations = 128;
constexpr int InterfaceReadyWaitMs = 15000;
// Firmware from which the interface reports that it took the records.
constexpr int InterfaceReplyFirmware = 167;
constexpr char InterfaceReply = 'o';

const QString EndRecord = QStringLiteral("S9");

QString StationCommand(int station)
{
    return QStringLiteral("pS") + QStringLiteral("%1").arg(station, 2, 16, QLatin1Char('0')).toUpper();
}

// The word count of each used block of a slave record.
struct TSlaveBlock
{
    int FirstByte;
    int Words;
};

std::vector<TSlaveBlock> SlaveBlocks(const TWordArrayDynamic& words)
{
    using namespace ProfibusSlave;
    const auto word = [&](int position) { return int(words[position / 2]); };
    const auto byte = [&](int position) {
        const quint16 w = words[position / 2];
        return position % 2 == 0 ? int(w >> 8) : int(w & 0xFF);
    };
    return {
        {StationAddress, 9},
        {PrmDataLen, (word(PrmDataLen) + 1) / 2},
        {CfgDataLen, (word(CfgDataLen) + 1) / 2},
        {AddTabLen, byte(InputCount) + 2},
        {OutputAddresses, byte(OutputCount)},
        {SlaveUserDataLen, word(SlaveUserDataLen) / 2},
        {FurtherBlockLen, word(FurtherBlockLen) / 2},
    };
}

// The records of `text` (records one after the other, each starting with
// "S") placed at their addresses into `size` words; false when one has an
// odd address or does not fit.
bool PlaceRecords(const QString& text, TWordArrayDynamic& words)
{
    const QStringList pieces = text.split(QLatin1Char('S'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString record = QLatin1Char('S') + piece;
        int address = 0;
        TWordArrayDynamic data;
        try {
            address = SRecordAddress(record);
            data = ::SRecordToWords(record);
        } catch (const EConvertError&) {
            return false;
        }
        if (address % 2 != 0 || address / 2 + data.size() > words.size())
            return false;
        std::copy(data.begin(), data.end(), words.begin() + address / 2);
    }
    return true;
}

} // namespace

QString TProfibusDatabase::WordsToSRecords(const TWordArrayDynamic& words, int start, int count)
{
    QString text;
    const int end = std::min<int>(start + count, words.size());
    for (int first = start; first < end; first += WordsPerRecord) {
        const int length = std::min(WordsPerRecord, end - first);
        text += ::WordsToSRecord(words.mid(first, length), static_cast<quint16>(first * 2));
    }
    return text;
}

QString TProfibusDatabase::WordsToSRecord(const TWordArrayDynamic& words, quint16 /*address*/)
{
    if (words.size() == MasterWords)
        return WordsToSRecords(words, 0, MasterWords);
    if (words.size() != SlaveWords)
        throw ESRecError(
            QStringLiteral("Invalid SRecord : Record does not match expected Master or Slave data structure"));
    QString text;
    // Each block stays inside the record, whatever its length word says.
    for (const TSlaveBlock& block : SlaveBlocks(words))
        text += WordsToSRecords(words, block.FirstByte / 2, std::max(block.Words, 0));
    return text;
}

void TProfibusDatabase::CheckWritable() const
{
    if (GetMasterWord(ProfibusMaster::SlaveCount) == 0 || SlaveCount() == 0)
        throw EUserConfigError(QStringLiteral("At least one Slave Module must be configured..."));
    for (int n = 0; n < SlaveCount(); ++n) {
        const TProfibusDatabaseEntry* slave = GetSlave(n);
        if (slave->GetRecordWord(ProfibusSlave::CfgDataLen) <= 2)
            throw EUserConfigError(QStringLiteral("Slave Node ") + QString::number(slave->NodeAddress()) +
                                   QStringLiteral(" must have at least one I/O Module configured..."));
    }
}

void TProfibusDatabase::SendSRecords(const QStringList& records)
{
    CheckWritable();
    IModuleLink* link = GetComm();
    if (link == nullptr)
        throw ESRecError(QStringLiteral("Unable to Communicate with Module"));
    TProgress& progress = TheProgress();
    progress.SetMainText(QStringLiteral("Programming Profibus Records"));
    progress.ResetSteps(static_cast<int>(records.size()) + 3);
    for (int n = 0; n < records.size(); ++n) {
        link->UploadSRecords({records[n] + EndRecord}, n == 0 ? QStringLiteral("pm") : QStringLiteral("ps"),
                             InterfaceReply);
        progress.CheckCancel();
    }
    link->UploadSRecords({}, QStringLiteral("pz"), InterfaceReply);
    if (!link->WaitForModuleByte(InterfaceReadyWaitMs, InterfaceReply) &&
        ModuleState().FirmwareAtLeast(InterfaceReplyFirmware))
        throw EUserConfigError(QStringLiteral("Profibus Interface timed out"));
}

TWordArrayDynamic TProfibusDatabase::SRecordToWords(const QString& text, bool master)
{
    TWordArrayDynamic words(master ? MasterWords : SlaveWords, 0);
    if (!PlaceRecords(text, words))
        throw ESRecError(
            master ? QStringLiteral("Invalid SRecord : Record does not match expected Master or Slave data structure")
                   : QStringLiteral("Invalid SRecord Entry for Slave Record"));
    return words;
}

TWordArrayDynamic TProfibusDatabase::SRecordsToWords(const QStringList& records)
{
    TWordArrayDynamic words;
    for (int n = 0; n < records.size(); ++n)
        words.append(SRecordToWords(records[n], n == 0));
    return words;
}

void TProfibusDatabase::ReadFromModule()
{
    IModuleLink* link = GetComm();
    if (link == nullptr)
        throw ESRecError(QStringLiteral("Unable to Communicate with Module"));
    TProgress& progress = TheProgress();
    progress.SetMainText(QStringLiteral("Reading Profibus Records"));
    progress.ResetSteps(Stations + 2);

    QStringList texts{link->ReadSRecordsUntilEnd(QStringLiteral("pM"))};
    for (int station = 0; station < Stations; ++station) {
        progress.CheckCancel();
        QString text;
        try {
            text = link->ReadSRecordsUntilEnd(StationCommand(station));
        } catch (const ESRecNoDataError&) {
            continue; // no slave at this station
        }
        if (!text.isEmpty())
            texts.append(text);
    }
    // The module confirms the end of the read before anything changes here.
    link->UploadSRecords({}, QStringLiteral("pZ"), InterfaceReply);

    const auto count = static_cast<quint16>(texts.size() - 1);
    TWordArrayDynamic words = SRecordsToWords(texts);
    words[ProfibusMaster::SlaveCount / 2] = count;
    CheckRecords(words, count);
    if (words.size() != MasterWords + qint64(count) * SlaveWords || count > MaxSlaves)
        RaiseIncorrectEntry();
    // A master record the watchdog cannot be computed for (a baud rate code
    // without a rate, a rotation time too long for the two factors) is
    // refused here, before anything changes.
    const auto byteAt = [&words](int n) {
        const quint16 word = words[n / 2];
        return static_cast<quint8>(n % 2 == 0 ? word >> 8 : word & 0xFF);
    };
    const quint32 ttr = (quint32(words[ProfibusMaster::Ttr / 2]) << 16) | words[ProfibusMaster::Ttr / 2 + 1];
    (void)ComputeWatchdog(byteAt(ProfibusMaster::BaudRate), ttr, byteAt(ProfibusMaster::MaxRetryLimit));
    // Nor are two stations made of one address: the master's and each
    // slave's must be their own.
    std::vector<int> stations{byteAt(ProfibusMaster::FDLAdd)};
    for (int n = 0; n < count; ++n) {
        const int address = words[MasterWords + n * SlaveWords + ProfibusSlave::StationAddress / 2];
        if (std::find(stations.begin(), stations.end(), address) != stations.end())
            throw EUserConfigError(QStringLiteral("The Profibus configuration read from the module gives station "
                                                  "address %1 to more than one station. The project's Profibus "
                                                  "configuration was left unchanged.")
                                       .arg(address));
        stations.push_back(address);
    }
    // The slaves come back without module names: the old lists go, and the
    // slots are identified from the configuration bytes.
    for (int n = 0; n < SlaveCount(); ++n)
        GetSlave(n)->Slots().ModuleList().ClearEntries();
    SetFromWords(words, count);
    SetModified(true);
}
