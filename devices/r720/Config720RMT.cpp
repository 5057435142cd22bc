/*
 * Turns a unit's block mappings into the byte tables of its configuration space, and tables loaded
 * from a unit back into mappings. For a program, references are resolved to addresses, the entries
 * become records, and the finished tables are parsed into the members that describe them. For a
 * load, the pointers are checked, the tables read byte by byte, the chains, scripts and mappings
 * processed, and the image rebuilt. Both ways share the tables and parsed lists of the
 * configuration object. Chains and timers must be in place before the mappings are processed,
 * because records refer to them by number.
 */
#include "devices/r720/Config720RMT.h"

#include "devices/r720/BlockMaps720RMT.h"
#include "devices/units/UnitClass.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "project/unitlist/UnitsObject.h"

using namespace R720;

namespace {

// For the user's messages: number 3 and the name Pump give 3 : 'Pump'.
QString MappingLabel(int n, const QString& name)
{
    return QString::number(n) + QStringLiteral(" : '") + name + QLatin1Char('\'');
}

// The index of the script for the register, added when there is none yet.
// Raises a plain Exception for a register or kind without a script.
int RequestScript(T720RMTScripts& scripts, int reg, int kind)
{
    // The search goes by register alone, so a register has one script and the first request
    // decides its kind; a later request with another kind gets the script already there.
    const int found = scripts.FindByRegister(reg);
    if (found >= 0)
        return found;
    int code = 0;
    switch (reg) {
    case 12:
        code = kind == 1 ? ScriptSPAnalogue : (kind == 2 ? ScriptSPAnalogueRotary : 0);
        break;
    case 13:
        code = kind == 1 ? ScriptSPThermoCouple : (kind == 2 ? ScriptSPThermoCoupleRotary : 0);
        break;
    case 14:
        code = kind == 1 ? ScriptSPUnitTemp : 0;
        break;
    case 15:
        code = kind == 1 ? ScriptSPBattery : 0;
        break;
    default:
        throw Exception(QStringLiteral("Application Error: Script generation. Request for unsuported register"));
    }
    // Code 0 means that the register is known but has no script of this kind, for example register
    // 14 with kind 2.
    if (code == 0)
        throw Exception(QStringLiteral("Application Error: Script generation. Request for unsuported script type"));
    // The switch has let only registers 12 to 15 through, so the mask numbers them 0 to 3;
    // register 14 gives 2.
    return scripts.Add(std::make_unique<TScriptSimpleSetPoint>(reg, quint8(code - 1), quint8(code), quint8(reg & 3)));
}

// High byte first: 0x1234 is stored as 12 34.
void AppendWord(QByteArray& bytes, quint16 word)
{
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

} // namespace

// ---- Pure steps ----------------------------------------------------------------------------------------

T720RMTTables CompileBlockMappings(const QList<T720RMTCompileEntry>& entries, QList<int>* chainIndexes)
{
    // Everything is gathered in locals, so an exception hands back no half-made tables; only
    // chainIndexes may then hold the indexes of the entries done so far.
    T720RMTScripts scripts;
    TChains chains;
    TTimers timers;
    T720RMTTables tables;
    if (chainIndexes)
        chainIndexes->clear();
    for (int e = 0; e < entries.size(); ++e) {
        const T720RMTCompileEntry& entry = entries.at(e);
        const int n = e + 1;
        // Without a source the record would have no trigger to start with, and the single-register
        // form below would have no first source to take.
        if (entry.Sources.isEmpty())
            throw E720RMTCompile(QStringLiteral("Please add at least one input to mapping ") +
                                 MappingLabel(n, entry.Name));
        // Sources keep their order and repeats, triggers name a register once. Sources 81 82 81
        // (hex) give the triggers 81 82.
        QByteArray triggers;
        QByteArray sources;
        for (const T720RMTSource& source : entry.Sources) {
            sources.append(char(source.RegItem));
            // Six bits leave registers 0 to 63, so a trigger lies between 0x80 and 0xBF and cannot
            // be mistaken for the 0xFF of the end marker.
            const int reg = source.RegItem & 0x3F;
            // Only the presence of the script matters here, so its index is dropped. A failure is
            // a plain Exception, which Compile does not turn into a message box.
            if (source.SetPointTrigger)
                RequestScript(scripts, reg, source.SetPointKind);
            // A trigger repeated directly after itself would stop ReadMappingTable in the middle
            // of the record.
            if (!triggers.contains(char(0x80 + reg)))
                triggers.append(char(0x80 + reg));
        }
        // A record reads back only with fewer than 64 triggers.
        if (triggers.size() >= 64)
            throw E720RMTCompile(QStringLiteral("Too many different inputs in mapping ") + MappingLabel(n, entry.Name));
        QByteArray path;
        for (const int address : entry.Repeaters) {
            // A repeater must be a unit address 1..127: 0xFF would read back
            // as repeater 127.
            if (address < 1 || address > 127)
                throw E720RMTCompile(QStringLiteral("Missing repeater in mapping ") + MappingLabel(n, entry.Name) +
                                     CRLF + CRLF + QStringLiteral("Please correct this mapping"));
            // Bit 7 says that the path goes on. Repeaters 5 and 9 with destination 20 become 85 89
            // 14 in hex.
            path.append(char(address | 0x80));
        }
        // Only an address below 128 ends a path.
        if (!entry.DestinationResolved || entry.DestinationAddress < 1 || entry.DestinationAddress > 127)
            throw E720RMTCompile(QStringLiteral("Error accessing destination Unit information for mapping ") +
                                 MappingLabel(n, entry.Name));
        path.append(char(entry.DestinationAddress));
        // Mappings with the same path share an index, so the limit counts different paths and not
        // mappings.
        const int chainIndex = chains.FindOrAdd(path);
        // The chain byte has four bits for the index.
        if (chainIndex >= MaxChains)
            throw E720RMTCompile(QStringLiteral("Error only 16 repeater paths available") + CRLF + CRLF +
                                 QStringLiteral("It will be necessary to reduce the number of different repeater "
                                                "paths"));
        // One index is added per entry, in entry order; Compile relies on this when it hands them
        // back to the image.
        if (chainIndexes)
            chainIndexes->append(chainIndex);
        // Number 0 is kept for an untimed mapping, which leaves 1 to 15 for the four bits of the
        // timer byte.
        int timer = 0;
        if (entry.Timer != 0) {
            timer = timers.Add(entry.Timer);
            if (timer >= 16)
                throw E720RMTCompile(QStringLiteral("Error only 15 timers available") + CRLF + CRLF +
                                     QStringLiteral("It will be necessary to reduce the timed mappings to less than "
                                                    "16"));
        }
        QByteArray record = triggers;
        // The mask drops the entry's own low bits in favour of the new index: 0x25 with index 3
        // gives 0x23. It also keeps bit 7 clear, and that is how a reader sees that the triggers
        // have ended.
        record.append(char((entry.ChainByte & 0x70) | chainIndex));
        record.append(char((entry.TimerFlags & 0xF0) | timer));
        record.append(char(entry.Delay));
        AppendWord(record, entry.Paralysis);
        AppendWord(record, quint16(entry.DestinationRegister));
        // Bit 7 of the next byte tells the two forms apart. A block of three sources writes 03 and
        // then the three bytes; a single register writes its first source with bit 7 set and no
        // count.
        if (entry.Block) {
            record.append(char(sources.size()));
            record.append(sources);
        } else {
            record.append(char(quint8(sources.at(0)) | 0x80));
        }
        tables.Mappings.append(record);
    }
    // The marker is written even for an empty entry list, so the mapping table is at least two
    // bytes long.
    tables.Mappings.append("\xFF\xFF", 2);
    // Both are built only now, when the loop has added the paths and scripts of all entries.
    chains.Build();
    scripts.Build();
    tables.Chains = chains.GetTable();
    tables.Scripts = scripts.GetTable();
    tables.Timers = timers.Words();
    // The tables follow one another without gaps, so each start depends on the lengths before it.
    // A chain table of 4 bytes puts the mappings at 422; one single-register record with one
    // trigger takes 9 bytes and the marker 2, which puts the scripts at 433.
    tables.ChainsPointer = RegChains;
    tables.MappingsPointer = RegChains + int(tables.Chains.size());
    tables.ScriptsPointer = tables.MappingsPointer + int(tables.Mappings.size());
    if (tables.ScriptsPointer + tables.Scripts.size() - 1 > RegLastConfiguration)
        throw E720RMTCompile(QStringLiteral("Configuration is too large for available configuration space"));
    return tables;
}

// The pointers come by value, so CheckPointers can pass in fields of the very tables that are
// rewritten here. The rewritten values stay even when the result is false.
bool CheckTablePointers(int mappingsPointer, int scriptsPointer, T720RMTTables& tables)
{
    tables.ChainsPointer = RegChains;
    // The chain table begins at 418 and takes at least its closing 0, so 419 is the lowest start
    // for another table. Anything lower is taken as no such table and becomes -1.
    tables.MappingsPointer = mappingsPointer < RegChains + 1 ? -1 : mappingsPointer;
    tables.ScriptsPointer = scriptsPointer < RegChains + 1 ? -1 : scriptsPointer;
    const int m = tables.MappingsPointer;
    const int s = tables.ScriptsPointer;
    // Without mappings, a missing script table is accepted too; a script table that is there must
    // start below 927.
    if (m < 0)
        return s < 0 || s < RegLastConfiguration;
    // Mappings alone may start at 925 at the latest, which leaves room for the two bytes of the
    // end marker.
    if (s < 0)
        return m < RegLastConfiguration - 1;
    // The scripts must follow the mappings with at least the end marker between them: mappings at
    // 422 allow scripts from 424 on, but not at 423.
    return s - 2 >= m && s < RegLastConfiguration;
}

// Works in three passes: chain indexes, then sources against triggers, then the result. The second
// pass changes the Used marks of the records in `mappings`, so the list is not left as it came. An
// exception in the first two passes means that no entries are returned.
QList<T720RMTDecompiledEntry> DecompileRecords(const TChains& chains, T720RMTMappingList& mappings,
                                               const QList<quint16>& timers, bool& unusedTriggers)
{
    // Every record must name a chain the table holds.
    for (int i = 0; i < mappings.Count(); ++i)
        if (mappings.Get(i).ChainIndex() >= chains.Count())
            throw E720RMTDecompile(QStringLiteral("Configuration decompile: chain index out of range"));
    for (int i = 0; i < mappings.Count(); ++i) {
        T720RMTMapping& record = mappings.Get(i);
        // A record with timer flags is passed over (its triggers count as
        // used); the others must have a known input and its trigger for
        // every source.
        if ((record.TimerByte() & 0xF0) != 0) {
            // The record skips only this check. The last loop still returns it, with its flags in
            // TimerByte.
            record.Used = QList<bool>(record.Triggers.size(), true);
            continue;
        }
        for (int k = 0; k < record.Sources().size(); ++k) {
            const int reg = record.SourceRegister(k);
            // Registers 0, 1 and 4 to 15 are accepted.
            if (reg == 2 || reg == 3 || reg >= 16)
                throw E720RMTDecompileNotsupported(QStringLiteral("Unsupported register"));
            const int trigger = T720RMTConfiguration::FindTrigger(record, reg, k);
            if (trigger < 0)
                throw E720RMTDecompileNotsupported(QStringLiteral("Trigger not found"));
            // Several sources may mark the same trigger, as the compiler writes one trigger for a
            // repeated register.
            record.Used[trigger] = true;
        }
    }
    // Asked only after the marking pass, since a trigger counts as unused until a source has
    // claimed it.
    unusedTriggers = mappings.HasUnusedTriggers();
    QList<T720RMTDecompiledEntry> records;
    for (int i = 0; i < mappings.Count(); ++i) {
        const T720RMTMapping& record = mappings.Get(i);
        T720RMTDecompiledEntry entry;
        entry.TransmitCode = record.TransmitBits();
        entry.Delay = record.DelayByte();
        entry.Block = record.Form() == T720RMTMapping::Block;
        entry.Path = chains.Path(record.ChainIndex());
        entry.Sources = record.Sources();
        entry.DestinationRegister = record.DestinationRegister();
        entry.Paralysis = record.Paralysis();
        const int timer = record.TimerNumber();
        // Timer numbers start at 1 and list positions at 0. With the words 100 and 200, number 2
        // gives 200; number 0, or a number past the list, gives 0, which is untimed.
        entry.Timer = timer >= 1 && timer <= timers.size() ? timers.at(timer - 1) : 0;
        entry.TimerByte = record.TimerByte();
        records.append(entry);
    }
    return records;
}

// Undoes the packing of CompileBlockMappings, so that a record read back can be compiled again.
// The name stays empty, because a record carries none.
T720RMTCompileEntry CompileEntryOf(const T720RMTDecompiledEntry& record)
{
    T720RMTCompileEntry entry;
    // All but the last byte are repeaters: 85 89 14 in hex gives repeaters 5 and 9, and the 14 is
    // destination 20.
    for (qsizetype i = 0; i + 1 < record.Path.size(); ++i)
        entry.Repeaters.append(quint8(record.Path.at(i)) & 0x7F);
    // An empty path leaves the destination unresolved, which the compiler refuses with its
    // message.
    entry.DestinationResolved = !record.Path.isEmpty();
    entry.DestinationAddress = record.Path.isEmpty() ? 0 : quint8(record.Path.back());
    entry.DestinationRegister = record.DestinationRegister;
    entry.Block = record.Block;
    // The count is limited to the three bits it has: 2 gives 0x20 and 9 gives 0x70. The low bits
    // stay 0 because the compiler puts in the chain index.
    entry.ChainByte = quint8(qBound(0, record.TransmitCode, 7) << 4);
    entry.Timer = record.Timer;
    entry.TimerFlags = quint8(record.TimerByte & 0xF0);
    entry.Delay = record.Delay;
    entry.Paralysis = record.Paralysis;
    for (const char byte : record.Sources) {
        T720RMTSource source;
        source.RegItem = quint8(quint8(byte) | 0x80);
        const int reg = source.RegItem & 0x3F;
        // The record does not store the kind, so the register decides it: 12 and 13 get kind 2, 14
        // and 15 get kind 1, the only one RequestScript knows for them. The other registers get 0
        // and ask for no script.
        source.SetPointKind = reg == 12 || reg == 13 ? 2 : (reg == 14 || reg == 15 ? 1 : 0);
        source.SetPointTrigger = source.SetPointKind != 0;
        entry.Sources.append(source);
    }
    return entry;
}

// 0x4000 gives 50.00, and both 0x8000 and 0xFFFF give 100.00.
QString SensitivityRawToText(quint16 word)
{
    const quint16 w = qMin<quint16>(word, 0x8000);
    return QString::number(w * 100.0 / 32768.0, 'f', 2);
}

// ---- Reading the tables back --------------------------------------------------------------------------------

namespace {

// The bytes from `start` up to and with the first 0; false when the read
// reaches one of the stops, passes 926, or a register cannot be read.
bool ReadUpToZero(const TRegisterReader& read, int start, int stop1, int stop2, QByteArray& bytes)
{
    bytes.clear();
    for (int reg = start;; ++reg) {
        // The stops are tested before the read, so no byte of the next table is fetched. They are
        // compared for equality: -1 for a missing table matches no register, and a stop below the
        // start has no effect.
        if (reg == stop1 || reg == stop2 || reg > RegLastConfiguration - 1)
            return false;
        quint8 byte = 0;
        if (!read(reg, byte))
            return false;
        bytes.append(char(byte));
        if (byte == 0)
            return true;
    }
}

} // namespace

bool ReadChainTable(const TRegisterReader& read, const T720RMTTables& pointers, QByteArray& bytes)
{
    // Both pointers are given as stops, since either table may be missing; the read must not run
    // into the one that is there.
    return ReadUpToZero(read, RegChains, pointers.ScriptsPointer, pointers.MappingsPointer, bytes);
}

// Follows the record layout just far enough to find each record's end. For 81 82 23 00 00 00 00 00
// 05 02 81 82 (hex) the header is at position 2 and the count at 9; its value 2 makes position 11
// the last byte, and the next byte starts a new record. On failure `bytes` keeps what was read so
// far.
bool ReadMappingTable(const TRegisterReader& read, int start, int stop, int limit, QByteArray& bytes)
{
    bytes.clear();
    // A missing mapping table is no error; it reads as no bytes.
    if (start < 0)
        return true;
    int position = 0; // within the record
    int header = -1;  // the header's position once seen
    int last = -1;    // the position of the record's last byte once known
    quint8 previous = 0;
    for (int reg = start;; ++reg) {
        if (reg == stop || reg >= limit)
            return false;
        quint8 byte = 0;
        if (!read(reg, byte))
            return false;
        bytes.append(char(byte));
        if (header < 0) {
            if ((byte & 0x80) == 0) {
                if (position == 0)
                    return false; // a record starts with a trigger
                header = position;
            } else if (position >= 1 && byte == previous) {
                // Two equal bytes at positions 0 and 1 end the list, as FF FF does. An equal pair
                // further on, as in 81 82 82, is an error.
                return position == 1; // the end marker, or a repeated trigger
            }
        } else if (position - header == 7) {
            // The count byte: a single register, or the number of sources.
            last = (byte & 0x80) != 0 ? position : position + byte;
        }
        // This is not reset between records. A first trigger equal to the last byte of the record
        // before does no harm, because position 0 is not compared.
        previous = byte;
        if (position == last) {
            position = 0;
            header = -1;
            last = -1;
        } else {
            ++position;
        }
    }
}

bool ReadScriptTable(const TRegisterReader& read, int start, int stop, QByteArray& bytes)
{
    bytes.clear();
    // A missing script table succeeds with no bytes, as for the mappings.
    return start < 0 || ReadUpToZero(read, start, stop, -1, bytes);
}

// Reports no errors itself. What cannot be resolved is marked in the entry, and
// CompileBlockMappings raises the message with the mapping's number and name.
QList<T720RMTCompileEntry> CompileEntriesOf(const TBlockMaps720RMT& image, const T720RMTRefResolver& resolver)
{
    QList<T720RMTCompileEntry> entries;
    for (int i = 0; i < image.GetCount(); ++i) {
        const TBlockMapEntry720RMT* e = image.Entry(i);
        T720RMTCompileEntry entry;
        entry.Name = e->GetName();
        for (int k = 0; k < e->GetSourceCount(); ++k)
            entry.Sources.append({e->GetRegItem(k, 0), e->IsSetPointTrigger(k), e->GetSetPointKind(k)});
        for (int c = 0; c < e->GetRepeaterCount(); ++c) {
            const int address = resolver.RepeaterAddress(e->GetRepeaterRef(c));
            // Any address outside 1 to 127 becomes -1, the one value for a missing repeater.
            entry.Repeaters.append(address >= 1 && address <= 127 ? address : -1);
        }
        int address = 0;
        int reg = 0;
        entry.DestinationResolved = resolver.Destination(*e, address, reg);
        entry.DestinationAddress = address;
        entry.DestinationRegister = reg;
        entry.Block = e->IsBlockMapping();
        entry.ChainByte = e->GetChainByte();
        entry.Timer = e->GetTimerCode();
        entry.TimerFlags = e->GetTimerFlagBits();
        entry.Delay = e->GetDelayByte();
        entry.Paralysis = e->GetParalysisCode();
        entries.append(entry);
    }
    return entries;
}

T720RMTRefResolver AddressRefResolver()
{
    T720RMTRefResolver resolver;
    resolver.RepeaterAddress = [](const QString& reference) { return HashRefToUnitAddress(reference); };
    resolver.Destination = [](const TBlockMapEntry720RMT& e, int& address, int& reg) {
        // Both the unit and the I/O must be "#" references; otherwise address and register keep
        // the caller's values.
        if (!IsUnitHashRef(e.GetDestinationRef()) || !IsUnitHashRef(e.GetDestinationIO()))
            return false;
        address = HashRefToUnitAddress(e.GetDestinationRef());
        reg = HashRefToAddress(e.GetDestinationIO());
        return true;
    };
    return resolver;
}

// ---- T720RMTConfiguration ----------------------------------------------------------------------------------

T720RMTConfiguration::T720RMTConfiguration()
{
    Clear();
}

T720RMTConfiguration::~T720RMTConfiguration() = default;

// Leaves Settings alone, so a compile, which starts with this, does not lose the unit settings.
// The cancelled flag and the current script index also stay.
void T720RMTConfiguration::Clear()
{
    Tables = T720RMTTables();
    Tables.ScriptsPointer = -1;
    Tables.MappingsPointer = -1;
    Tables.ChainsPointer = RegChains;
    Scripts.ClearScripts();
    Chains.Clear();
    Timers.Clear();
    MappingList.Clear();
}

// The result is true whenever it returns; failure comes as an exception, and the current script
// index then keeps its former value.
bool T720RMTConfiguration::RequestSetPointScript(int reg, int kind)
{
    FCurrentScript = RequestScript(Scripts, reg, kind);
    return true;
}

bool T720RMTConfiguration::Compile(TBlockMaps720RMT& image)
{
    FCancelled = false;
    Clear();
    const TUnitClass& unit = image.GetOwnerUnit();
    const IUnitList* list = unit.GetUnitList();
    // Null when there is no list or it is of another class. Destinations then stay unresolved, and
    // the compile ends with the destination message.
    const auto* units = dynamic_cast<const TUnits*>(list);
    T720RMTRefResolver resolver;
    resolver.RepeaterAddress = [list](const QString& reference) {
        // An ID reference can be resolved only through the list, while a "#" reference carries the
        // address itself.
        if (IsUnitIDRef(reference))
            return list ? list->RefToAddressNumber(reference) : -1;
        return HashRefToUnitAddress(reference);
    };
    resolver.Destination = [list, units](const TBlockMapEntry720RMT& e, int& address, int& reg) {
        QString destination = e.GetDestinationRef();
        // A single register to a gateway goes to the address it gave the
        // mapping.
        if (!e.IsBlockMapping() && IsUnitIDRef(destination) && e.GetVirtualDestination() != 0 && list)
            if (const TUnit* target = list->FindByID(destination); target && target->IsType240C())
                destination = UnitAddressToHashRef(e.GetVirtualDestination());
        return units && units->GetRefEndpoint(destination, e.GetDestinationIO(), address, reg, true);
    };
    QList<int> chainIndexes;
    try {
        // Tables is assigned only when the compile succeeds; after an error it stays as Clear left
        // it.
        Tables = CompileBlockMappings(CompileEntriesOf(image, resolver), &chainIndexes);
    } catch (const E720RMTCompile& e) {
        ShowError(e.Message());
        return false;
    }
    // Entry i and index i belong together because the entries were taken in image order and none
    // was skipped.
    for (int i = 0; i < chainIndexes.size(); ++i)
        image.Entry(i)->SetChainIndex(chainIndexes.at(i));
    // The finished tables are parsed again so that Chains, Scripts and Timers describe the same
    // configuration as the bytes. MappingList is not filled by a compile.
    Chains.Split(Tables.Chains);
    Scripts.Parse(Tables.Scripts);
    Timers.SetWords(Tables.Timers);
    return true;
}

bool T720RMTConfiguration::CheckPointers()
{
    if (CheckTablePointers(Tables.MappingsPointer, Tables.ScriptsPointer, Tables))
        return true;
    ShowError(QStringLiteral("Error in units pointer configuration. Aborting read"));
    return false;
}

bool T720RMTConfiguration::ProcessChains()
{
    Chains.Clear();
    if (Chains.Split(Tables.Chains))
        return true;
    ShowError(QStringLiteral("Error processing chains"));
    return false;
}

bool T720RMTConfiguration::ProcessScripts()
{
    if (Scripts.Parse(Tables.Scripts))
        return true;
    ShowError(QStringLiteral("Error processing scripts"));
    return false;
}

// Needs the chains split first, since a record whose index is not below their count is refused.
bool T720RMTConfiguration::ProcessMappings()
{
    FCancelled = false;
    bool unused = false;
    try {
        // The empty exception leads a parse failure to the same message as a bad chain index.
        if (!MappingList.Parse(Tables.Mappings))
            throw E720RMTDecompile(QString());
        DecompileRecords(Chains, MappingList, Timers.Words(), unused);
    } catch (const E720RMTDecompileNotsupported&) {
        // An unsupported configuration is left to the caller, without the message below.
        throw;
    } catch (const E720RMTDecompile&) {
        ShowError(QStringLiteral("Error processing mappings"));
        return false;
    }
    if (!unused)
        return true;
    if (MessageDlg(QStringLiteral("The loaded configuration contains some unsupported configuration features!!") +
                       CRLF + CRLF + QStringLiteral("Continue to load ?"),
                   TMsgDlgType::mtWarning, mbOKCancel) == mrOk)
        return true;
    // Tells the caller that the user declined, as an error message returns false as well.
    FCancelled = true;
    return false;
}

int T720RMTConfiguration::FindTrigger(const T720RMTMapping& record, int reg, int sourceIndex)
{
    // The trigger at the source's own position is tried first. If a register is triggered twice,
    // as in 84 85 84, each of its sources can then claim its own trigger and none is left unused.
    if (sourceIndex >= 0 && sourceIndex < record.Triggers.size()) {
        const quint8 trigger = quint8(record.Triggers.at(sourceIndex));
        // The first test keeps higher registers out: 0x91 has the low bits of register 1, but bit
        // 4 shows that it is another one.
        if ((trigger & 0x30) == 0 && (trigger & 0x0F) == reg)
            return sourceIndex;
    }
    return record.FindTriggerByRegister(reg);
}

// Expects that ProcessMappings has accepted the configuration, because exceptions are not caught
// here. The lists in Settings must have their full lengths, as they are read by fixed indexes.
void T720RMTConfiguration::DecompileInto(TBlockMaps720RMT& image, const TIOTaker& takeIO)
{
    bool unused = false;
    // Done before the image is touched, so an exception leaves its entries as they were.
    const QList<T720RMTDecompiledEntry> records = DecompileRecords(Chains, MappingList, Timers.Words(), unused);
    image.DiscardAllEntries();
    image.SetSettingsByte(Settings.ThermocoupleType);
    for (int table = 0; table < 4; ++table)
        image.SetRotaryTable(table, Settings.RotaryTables.at(table));
    // The same 16 bits read as a signed number: 0xFFFF becomes -1.
    image.SetPostLinOffsetRaw(qint16(Settings.PostLinOffset));
    image.SetPostLinSlopeRaw(Settings.PostLinSlope);
    image.SetDinDebounce(1, Settings.Din1Debounce);
    image.SetDinDebounce(2, Settings.Din2Debounce);
    for (int p = 0; p < TBlockMaps720RMT::PeriodCount; ++p)
        image.SetPeriod(TBlockMaps720RMT::TPeriod(p), Settings.Periods.at(p));
    for (int c = 0; c < 4; ++c)
        image.SetChangeCount(TBlockMaps720RMT::TChangeCount(c), Settings.ChangeCounts.at(c));
    // The taker may be empty, and calling an empty std::function would throw.
    if (takeIO)
        takeIO(Settings);
    image.SetRotaryTableFlag(1, false);
    image.SetRotaryTableFlag(2, false);
    // 0x05 brings both linearisation tables and the cold junction table, 0x85 the linearisation
    // tables alone. For other types the image's tables are not set here.
    if (IsLinearisationType()) {
        if (HasColdJunctionTable())
            image.SetColdJunctionTable(Settings.ColdJunction);
        image.SetLinearisationTable(1, Settings.Linearisation1);
        image.SetLinearisationTable(2, Settings.Linearisation2);
    }
    // Entries are added in record order. Unused triggers are not asked about again, as
    // ProcessMappings has put that question.
    for (const T720RMTDecompiledEntry& record : records)
        image.AddCompiledEntry(record.TransmitCode, record.Delay, record.Block, record.Path, record.Sources,
                               record.DestinationRegister, record.Paralysis, record.Timer, record.TimerByte);
}
