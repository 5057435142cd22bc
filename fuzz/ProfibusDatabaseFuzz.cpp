// Profibus master databases as a project stores them: the fuzzer's bytes
// fill the master record, up to three slave records and their module lists
// (PMCfg005.bin and PMLst005.bin of a gateway at unit address 5). Whatever
// loads shows its rows and parameters without reading outside its records;
// once its slots have been written back, it saves to records that load to
// the same slots and bytes.
#include "fuzz/ProfibusFuzzSupport.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "gateways/profibus/ProfibusModules.h"
#include "project/images/UserConfigBinFile.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace {

// A list view without a window that keeps nothing but the row data, since that is what the run
// reads back: captions, texts and columns given to it are dropped.
class TList : public IProfibusListView
{
public:
    QStringList ColumnCaptions() const override { return {}; }
    void SetColumns(const QList<TProfibusListColumn>&) override {}
    void Clear() override { Rows.clear(); }
    // The index returned is the one SetRowData and RowData take, so rows are numbered from 0 in
    // the order they are added, and again from 0 after Clear.
    int AddRow(const QString&) override
    {
        Rows.emplace_back();
        return static_cast<int>(Rows.size()) - 1;
    }
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    void SetRowCaption(int, const QString&) override {}
    void SetRowTexts(int, const QStringList&) override {}
    // Writing to a row that was not added throws std::out_of_range from at(), while RowData
    // answers such a row with default data.
    void SetRowData(int row, const TProfibusRowData& data) override { Rows.at(std::size_t(row)) = data; }
    TProfibusRowData RowData(int row) const override
    {
        return row >= 0 && row < RowCount() ? Rows[std::size_t(row)] : TProfibusRowData();
    }
    std::vector<TProfibusRowData> Rows;
};

// Unlike assert, this still ends the run in a build with NDEBUG defined.
void Check(bool condition)
{
    if (!condition)
        abort();
}

// The fuzzer's bytes from `position` on, `count` of them, zero beyond.
QByteArray Take(const uint8_t* data, size_t size, size_t& position, size_t count)
{
    // The zero fill gives every record its full size however short the input is. With size 10,
    // position 8 and count 4, the result is two input bytes and two zeros, and position stops at
    // 10.
    QByteArray bytes(qsizetype(count), '\0');
    for (size_t i = 0; i < count && position < size; ++i, ++position)
        bytes[qsizetype(i)] = static_cast<char>(data[position]);
    return bytes;
}

// Puts an eight-byte header before the payload: type, unit, then the length as high and low word,
// each word high byte first. A payload of 300 bytes has the length bytes 00 00 01 2C.
QByteArray Record(quint16 type, quint16 unit, const QByteArray& payload)
{
    QByteArray record;
    for (const quint16 word : {type, unit, quint16(payload.size() >> 16), quint16(payload.size() & 0xFFFF)}) {
        record.append(static_cast<char>(word >> 8));
        record.append(static_cast<char>(word & 0xFF));
    }
    return record + payload;
}

// Flattens the slots of all slaves, in order, into plain texts that outlive the database, so two
// databases can be compared after the first is gone.
QStringList SlotTexts(const TProfibusDatabase& database)
{
    QStringList texts;
    for (int n = 0; n < database.SlaveCount(); ++n) {
        const TModuleIdentifiers& identifiers = database.GetSlave(n)->Slots();
        for (int i = 0; i < identifiers.Count(); ++i) {
            const TModule& slot = identifiers.Slot(i);
            texts << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(slot.GetName(), slot.InputAddressText(), slot.OutputAddressText())
                         .arg(slot.IsContinuation())
                         .arg(QString::fromLatin1(slot.PrmBytes().toHex()));
        }
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TMap map;
    static fuzz::TMaster master;
    fuzz::InstallProfibusLibrary();

    // The records: the slave count, the master record, the slaves, then per
    // slave its module list entries.
    size_t position = 0;
    // Gives 0 to 3 slaves: a first byte of 7 means 3. Empty input means none, with a master record
    // of zeros.
    const int slaves = size > 0 ? data[position++] % 4 : 0;
    QByteArray config = Take(data, size, position, ProfibusMaster::RecordSize);
    // The first word of the master record is overwritten with the slave count, so it agrees with
    // the number of slave records appended below.
    config[0] = 0;
    config[1] = static_cast<char>(slaves);
    QByteArray lists;
    for (int n = 0; n < slaves; ++n) {
        // Stations 1, 2, 3: a list is found by its station address.
        QByteArray slave = Take(data, size, position, ProfibusSlave::RecordSize);
        slave[0] = 0;
        slave[1] = static_cast<char>(n + 1);
        config += slave;
        // The count byte is taken before the entries it counts, and gives 0 to 5 of them.
        const int entries = position < size ? data[position++] % 6 : 0;
        const QByteArray list = QByteArray(1, '\0') + QByteArray(1, static_cast<char>(entries)) +
                                Take(data, size, position, size_t(entries) * TModuleListEntry::Size);
        lists += Record(TModuleList::RecordType, quint16(n + 1), list);
    }
    const QString configFile = fuzz::ScratchDir().filePath(QStringLiteral("PMCfg005.bin"));
    const QString listFile = fuzz::ScratchDir().filePath(QStringLiteral("PMLst005.bin"));
    QFile::remove(configFile);
    QFile::remove(listFile);
    {
        // This block closes both files, which flushes their buffered bytes, before a database
        // opens them.
        QFile file(configFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(Record(TProfibusDatabase::RecordType, 5, config)) < 0)
            abort();
        QFile other(listFile);
        if (!other.open(QIODevice::WriteOnly) || other.write(lists) < 0)
            abort();
    }

    QStringList slotTexts;
    QList<QByteArray> records;
    {
        // The first database lives in this block so that it is gone before the second one reads
        // the same files; no explicit save is called, just the modified mark set near the end.
        TProfibusDatabase database(&map, false, &master);
        TList list;
        TList parameters;
        TList hex;
        database.SetNetworkList(&list);
        database.Slaves().ShowAll();
        for (int n = 0; n < database.SlaveCount(); ++n) {
            TProfibusDatabaseEntry& slave = *database.GetSlave(n);
            slave.ShowInListView(list);
            slave.ShowPrmData(parameters, hex);
            for (const TProfibusRowData& row : parameters.Rows) {
                if (const TPrmValueRow* value = std::get_if<TPrmValueRow>(&row)) {
                    // The value shown is written back unchanged through a copy, as the row in the
                    // list is const.
                    TPrmValueRow edited = *value;
                    edited.WriteValue(edited.Value);
                }
            }
            // These calls may add rows to the same lists, so they wait until the loop over the
            // parameter rows has ended.
            for (int i = 0; i < slave.Slots().Count(); ++i)
                slave.Slots().Slot(i).ShowPrmData(parameters, hex);
            slave.Slots().Rebuild();
        }
        try {
            // A refusal to calculate is an accepted outcome for arbitrary bytes; an exception of
            // another type ends the run.
            database.CalcBusParameters();
        } catch (const EUserConfigError&) {
        }
        database.SetModified(true);
        // Taken after the last change to the slots and bus parameters, so the reopened database is
        // compared with the final state and not with what was first loaded.
        slotTexts = SlotTexts(database);
        records = fuzz::SlaveRecords(database);
    }
    TProfibusDatabase reopened(&map, false, &master);
    Check(SlotTexts(reopened) == slotTexts);
    Check(fuzz::SlaveRecords(reopened) == records);
    return 0;
}
