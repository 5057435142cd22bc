// The configuration compiler and decompiler of the 720R-MT (240R-MT).
//
// The unit carries its block mappings in a configuration space of byte
// registers 0..927:
//
//   128..157   timer table: 15 words, the time codes of the timed mappings;
//              word i is timer number i + 1
//   414, 415   start of the script table (scripts pointer)
//   416, 417   start of the mapping records (mappings pointer)
//   418 on     chain table, mapping records, script table, ending at 927 at
//              the latest
//
// Chain table: the repeater paths in chain-index order, then 0. A path is
// one byte per repeater (its address with bit 7 set), then the destination
// unit's address (bit 7 clear, which ends the path).
//
// Mapping record (the list ends with 0xFF 0xFF):
//   trigger bytes, each 0x80 + an input register whose change sends it
//   chain byte: bits 0-3 chain index, bits 4-6 transmit count - 1
//   timer byte: bits 0-3 timer number (0 untimed), bits 4-7 timer flags
//   delay (debounce byte), paralysis (time code, 2 bytes)
//   destination register (2 bytes)
//   block: the source count n (1..64) and the n source bytes; single
//   register: the source byte with bit 7 set
//
// Script table: the 4-byte set-point scripts, then 0.
//
// The compiler is a pure function from the image's entries (their unit
// references resolved to addresses) to the tables; the decompiler turns
// tables read from a unit back into entries. `T720RMTConfiguration` holds
// the tables and the unit settings of one unit between a compile and the
// program sequence, or between the load sequence and the decompile.
#pragma once

#include "devices/r720/Scripts720RMT.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TBlockMaps720RMT;
class TBlockMapEntry720RMT;

// A configuration that cannot be compiled; its message is the user's.
TARVIX_DECLARE_EXCEPTION(E720RMTCompile, Exception)

namespace R720 {
constexpr int RegTimers = 128;
constexpr int RegScriptsPointer = 414;
constexpr int RegMappingsPointer = 416;
constexpr int RegChains = 418;
constexpr int RegLastConfiguration = 927;
constexpr int MaxChains = 16;
} // namespace R720

// One source of an entry as the compiler reads it.
struct T720RMTSource
{
    quint8 RegItem = 0;
    bool SetPointTrigger = false;
    quint8 SetPointKind = 0;
    friend bool operator==(const T720RMTSource&, const T720RMTSource&) = default;
};

// One entry of the image with its references resolved.
struct T720RMTCompileEntry
{
    QString Name;
    QList<T720RMTSource> Sources;
    // Repeater addresses in path order; -1 for one that names no unit
    // address 1..127.
    QList<int> Repeaters;
    bool DestinationResolved = false;
    int DestinationAddress = 0;
    int DestinationRegister = 0;
    bool Block = false;
    // The entry's chain byte (bits 4-6 the transmit count - 1).
    quint8 ChainByte = 0;
    quint16 Timer = 0;
    // Byte 455: the timer flags in bits 4-7.
    quint8 TimerFlags = 0;
    quint8 Delay = 0;
    quint16 Paralysis = 0;
    friend bool operator==(const T720RMTCompileEntry&, const T720RMTCompileEntry&) = default;
};

// The four tables of the configuration space and their pointers.
struct T720RMTTables
{
    QByteArray Chains;
    QByteArray Mappings;
    QByteArray Scripts;
    QList<quint16> Timers;
    int ChainsPointer = R720::RegChains;
    int MappingsPointer = -1;
    int ScriptsPointer = -1;
    friend bool operator==(const T720RMTTables&, const T720RMTTables&) = default;
};

// One mapping record read back, ready to become an image entry.
struct T720RMTDecompiledEntry
{
    int TransmitCode = 0;
    quint8 Delay = 0;
    bool Block = false;
    QByteArray Path;
    QByteArray Sources;
    quint16 DestinationRegister = 0;
    quint16 Paralysis = 0;
    quint16 Timer = 0;
    quint8 TimerByte = 0;
    friend bool operator==(const T720RMTDecompiledEntry&, const T720RMTDecompiledEntry&) = default;
};

// The unit settings the program writes beside the tables and reads back.
struct T720RMTSettings
{
    QList<quint16> ColdJunction = QList<quint16>(13, 0);
    quint8 ThermocoupleType = 0;
    QList<quint16> Linearisation1 = QList<quint16>(51, 0);
    QList<quint16> Linearisation2 = QList<quint16>(51, 0);
    quint16 PostLinOffset = 0;
    quint16 PostLinSlope = 0;
    QList<QList<quint16>> RotaryTables = QList<QList<quint16>>(4, QList<quint16>(10, 0));
    quint8 Din1Debounce = 0;
    quint8 Din2Debounce = 0;
    // Thermocouple, unit temperature, supply and Ain1 sample periods, then
    // thermocouple, unit temperature and Ain1 warm-up periods.
    QList<quint16> Periods = QList<quint16>(7, 0);
    // Ain1, thermocouple, unit temperature and supply.
    QList<quint8> ChangeCounts = QList<quint8>(4, 0);
    quint16 AnalogueSensitivity = 0;
    quint16 ThermocoupleSensitivity = 0;
    quint16 BatterySensitivity = 0;
    quint16 UnitTempSensitivity = 0;
    quint16 Pin1Sensitivity = 0;
    quint16 Pin2Sensitivity = 0;
    QList<quint16> BatterySetPoints = QList<quint16>(2, 0);
    QList<quint16> UnitTempSetPoints = QList<quint16>(2, 0);
};

// How the compiler finds units: the address of a repeater reference (-1
// when it names no unit address), and the unit address and register of a
// destination reference and I/O text (false when it cannot).
struct T720RMTRefResolver
{
    std::function<int(const QString& reference)> RepeaterAddress;
    std::function<bool(const TBlockMapEntry720RMT& entry, int& address, int& reg)> Destination;
};

// The compile entries of an image's entries.
QList<T720RMTCompileEntry> CompileEntriesOf(const TBlockMaps720RMT& image, const T720RMTRefResolver& resolver);
// A resolver of "#" references alone (no unit list).
T720RMTRefResolver AddressRefResolver();

// ---- Pure steps ---------------------------------------------------------------------------------------

// The tables of the entries; their chain indexes come back in `chainIndexes`.
// Raises E720RMTCompile with the user's message, or a plain Exception for a
// set-point script this program cannot make.
T720RMTTables CompileBlockMappings(const QList<T720RMTCompileEntry>& entries, QList<int>* chainIndexes = nullptr);
// The pointers read from registers 414 and 416 as the load takes them;
// false when they do not describe a configuration space.
bool CheckTablePointers(int mappingsPointer, int scriptsPointer, T720RMTTables& tables);
// The records of a configuration read back (chains split, mappings parsed
// and checked), in order; raises E720RMTDecompileNotsupported for what this
// program cannot show and E720RMTDecompile for a record naming no chain.
// `unusedTriggers` tells whether some trigger no source uses.
QList<T720RMTDecompiledEntry> DecompileRecords(const TChains& chains, T720RMTMappingList& mappings,
                                               const QList<quint16>& timers, bool& unusedTriggers);
// The compile entry an image makes of a record read back.
T720RMTCompileEntry CompileEntryOf(const T720RMTDecompiledEntry& record);
// "(w × 100 / 32768)" with two decimals; words above 0x8000 count as 0x8000.
QString SensitivityRawToText(quint16 word);

// ---- Reading the tables back ------------------------------------------------------------------------------

// Reads one byte register of the unit; false when it cannot be read.
using TRegisterReader = std::function<bool(int reg, quint8& byte)>;
// The chain table from register 418 up to and with its 0. False when the
// read reaches a pointer of the tables, passes 926, or a register cannot be
// read.
bool ReadChainTable(const TRegisterReader& read, const T720RMTTables& pointers, QByteArray& bytes);
// The mapping records from `start` up to and with their end marker, record
// by record: trigger bytes, the header (bit 7 clear), seven more bytes and
// the sources of a block. False when a record starts with no trigger, two
// equal triggers follow one another, the read reaches `stop` (the scripts
// pointer; -1 none) or `limit`, or a register cannot be read.
bool ReadMappingTable(const TRegisterReader& read, int start, int stop, int limit, QByteArray& bytes);
// The script table from `start` up to and with its 0. False when the read
// reaches `stop` (the mappings pointer; -1 none), passes 926, or a
// register cannot be read.
bool ReadScriptTable(const TRegisterReader& read, int start, int stop, QByteArray& bytes);

// ---- The configuration of one unit -----------------------------------------------------------------------

class T720RMTConfiguration
{
public:
    // What the decompile hands to the unit's I/O objects.
    using TIOTaker = std::function<void(const T720RMTSettings& settings)>;

    T720RMTConfiguration();
    ~T720RMTConfiguration();

    void Clear();
    // Compiles the image's entries (the unit list resolves their
    // references); false after the error box.
    bool Compile(TBlockMaps720RMT& image);
    // Raises a plain Exception for a register or kind without a script.
    bool RequestSetPointScript(int reg, int kind);

    bool CheckPointers();
    bool ProcessChains();
    bool ProcessScripts();
    // False after its message, or when the user declined a configuration
    // with unsupported features (the cancelled flag is set then).
    bool ProcessMappings();
    static int FindTrigger(const T720RMTMapping& record, int reg, int sourceIndex);
    // The image's entries and settings rebuilt from what the load read;
    // `takeIO` gets the values of the unit's I/O objects.
    void DecompileInto(TBlockMaps720RMT& image, const TIOTaker& takeIO);

    bool HasColdJunctionTable() const { return (Settings.ThermocoupleType & 0x80) == 0; }
    bool IsLinearisationType() const { return (Settings.ThermocoupleType & 0x07) == 5; }

    bool IsCancelled() const { return FCancelled; }
    int GetCurrentScriptIndex() const { return FCurrentScript; }

    T720RMTSettings Settings;
    T720RMTTables Tables;
    T720RMTScripts Scripts;
    TChains Chains;
    TTimers Timers;
    T720RMTMappingList MappingList;

private:
    bool FCancelled = false;
    int FCurrentScript = -1;
};
