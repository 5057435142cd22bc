// The building blocks of a 720R-MT configuration: set-point scripts, the
// chain list of repeater paths, the timer table and the list that parses
// the compiled mapping records read back from a unit, and the fixed-point
// conversions of the unit's tables. The byte formats are those of the
// configuration compiler (Config720RMT.h).
#pragma once

#include "foundation/core/Exceptions.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Index errors inside the configuration decompiler.
TARVIX_DECLARE_EXCEPTION(E720RMTDecompile, Exception)
// A configuration read from a unit that uses what this program cannot show.
TARVIX_DECLARE_EXCEPTION(E720RMTDecompileNotsupported, Exception)

// ---- Script codes -----------------------------------------------------------------------------------
//
// A script byte's first bits tell its class, the rest is its operand:
//   0, 1    the bytes 0 and 1 (1 ends a script, 0 at a script's start ends
//           the table)
//   16      0001 xxxx          4-bit operand
//   32      001x xxxx          5-bit operand (not 0x3C..0x3F)
//   60      0011 11xx          2-bit operand
//   64      01xx xxxx          6-bit operand: a register number
//   128     1xxx xxxx          3-bit operand (bits 4-6), 4-bit extra field
//   -1      0x02..0x0F         invalid

int OpcodeClass(int byte);
int EncodeOpcode(int opcodeClass, int operand, int extra = 0);
int DecodeOpcode(int byte, int opcodeClass);

enum class TScriptType : quint8
{
    TST_UserDefined,
    TST_NoScript,
    TST_SPAnalogue,
    TST_SPAnalogueRotary,
    TST_SPThermoCouple,
    TST_SPThermoCoupleRotary,
    TST_SPUnitTemp,
    TST_SPBattery,
};

// Script codes of the set-point scripts.
constexpr int ScriptSPAnalogue = 17;
constexpr int ScriptSPThermoCouple = 19;
constexpr int ScriptSPUnitTemp = 21;
constexpr int ScriptSPBattery = 23;
constexpr int ScriptSPThermoCoupleRotary = 29;
constexpr int ScriptSPAnalogueRotary = 31;

// The type of one script read back (TST_UserDefined when it is none this
// program writes).
TScriptType ClassifyScript(const QByteArray& piece);

class T720RMTScript
{
public:
    explicit T720RMTScript(int registerNumber) : FRegister(registerNumber) {}
    virtual ~T720RMTScript();
    // Script bytes: the single end byte here.
    virtual void Encode();
    int GetRegister() const { return FRegister; }
    const QByteArray& GetBytes() const { return FBytes; }

protected:
    QByteArray FBytes;

private:
    int FRegister;
};

// "Send when the set point of the register changes": two register operands
// (code - 1 and code), the set-point register, the end byte.
class TScriptSimpleSetPoint : public T720RMTScript
{
public:
    TScriptSimpleSetPoint(int registerNumber, quint8 first, quint8 second, quint8 setPointRegister);
    void Encode() override;

private:
    quint8 FFirst;
    quint8 FSecond;
    quint8 FSetPointRegister;
};

class T720RMTScripts
{
public:
    T720RMTScripts();
    ~T720RMTScripts();

    int Add(std::unique_ptr<T720RMTScript> script);
    int Count() const { return int(FScripts.size()); }
    T720RMTScript* Items(int index) const { return FScripts.at(std::size_t(index)).get(); }
    // The first script requested for the register; -1 when none.
    int FindByRegister(int registerNumber) const;
    void ClearScripts();
    // Every script's bytes in order, then 0.
    void Build();
    const QByteArray& GetTable() const { return FTable; }
    // Splits a table read from a unit into its scripts and classifies them;
    // false at the first script this program does not write.
    bool Parse(const QByteArray& table);
    const QList<QByteArray>& GetPieces() const { return FPieces; }
    const QList<TScriptType>& GetTypes() const { return FTypes; }

private:
    std::vector<std::unique_ptr<T720RMTScript>> FScripts;
    QByteArray FTable;
    QList<QByteArray> FPieces;
    QList<TScriptType> FTypes;
};

// ---- Chains -------------------------------------------------------------------------------------------

// -1, 0 or 1; bytes compared as unsigned numbers, a prefix being smaller.
int CompareByteArrays(const QByteArray& a, const QByteArray& b);

class TChain
{
public:
    explicit TChain(const QByteArray& path) : FPath(path) {}
    int Compare(const QByteArray& path) const { return CompareByteArrays(FPath, path); }
    void SetPath(const QByteArray& path) { FPath = path; }
    const QByteArray& GetPath() const { return FPath; }

private:
    QByteArray FPath;
};

// The repeater paths of a configuration; a mapping names its path by index.
class TChains
{
public:
    // A path is at most five repeaters and the destination.
    static constexpr int MaxPathBytes = 6;

    int FindOrAdd(const QByteArray& path);
    int Count() const { return int(FChains.size()); }
    const QByteArray& Path(int index) const;
    // All paths, then 0.
    void Build();
    const QByteArray& GetTable() const { return FTable; }
    // Splits a table read from a unit; false when it does not end in 0 or a
    // path is longer than this program can show.
    bool Split(const QByteArray& table);
    void Clear();

private:
    std::vector<TChain> FChains;
    QByteArray FTable;
};

// ---- Timers -------------------------------------------------------------------------------------------

// The time codes of the timed mappings; word i is timer number i + 1.
class TTimers
{
public:
    static constexpr int MaxTimers = 15;
    // Appends the word; the new count is the mapping's timer number.
    int Add(quint16 timeCode);
    int Count() const { return int(FWords.size()); }
    void Clear() { FWords.clear(); }
    const QList<quint16>& Words() const { return FWords; }
    void SetWords(const QList<quint16>& words) { FWords = words; }

private:
    QList<quint16> FWords;
};

// ---- Mapping records read back --------------------------------------------------------------------

class T720RMTMapping
{
public:
    enum TForm
    {
        SingleRegister = 1,
        Block = 2
    };

    // Parses one record from the front of the bytes; false when it breaks
    // the record rules. `length` is the record's length.
    bool Parse(const QByteArray& bytes, int& length);

    int ChainIndex() const { return FChainByte & 0x0F; }
    // The transmit count minus one, bits 4-6 of the chain byte.
    int TransmitBits() const { return (FChainByte >> 4) & 0x07; }
    int TimerNumber() const { return FTimerByte & 0x0F; }
    bool TimerFlag(int flag) const { return (FTimerByte & flag) != 0; }
    int SourceRegister(int i) const { return quint8(FSources.at(i)) & 0x3F; }
    // The first trigger with bits 4-5 clear whose low nibble is the
    // register; -1 when none.
    int FindTriggerByRegister(int registerNumber) const;

    QByteArray Triggers;
    QList<bool> Used;
    quint8 ChainByte() const { return FChainByte; }
    quint8 TimerByte() const { return FTimerByte; }
    quint8 DelayByte() const { return FDelayByte; }
    quint16 Paralysis() const { return FParalysis; }
    quint16 DestinationRegister() const { return FDestinationRegister; }
    const QByteArray& Sources() const { return FSources; }
    TForm Form() const { return FForm; }

private:
    quint8 FChainByte = 0;
    quint8 FTimerByte = 0;
    quint8 FDelayByte = 0;
    quint16 FParalysis = 0;
    quint16 FDestinationRegister = 0;
    QByteArray FSources;
    TForm FForm = SingleRegister;
};

class T720RMTMappingList
{
public:
    // Parses the mapping bytes up to their end marker (two equal bytes, or
    // fewer than two left); false at a record that breaks the rules.
    bool Parse(const QByteArray& bytes);
    bool HasUnusedTriggers() const;
    int Count() const { return int(FItems.size()); }
    // Raises E720RMTDecompile "TMappingList: mapping index out of bounds".
    T720RMTMapping& Get(int index);
    const T720RMTMapping& Get(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<T720RMTMapping> FItems;
};

// ---- Fixed-point conversions of the tables ------------------------------------------------------------

// 1/2048 mA per step from -4 mA (raw 0) to 27.99951171875 mA (raw 65535).
quint16 MilliampsToRaw(double milliamps);
double RawToMilliamps(quint16 raw);
quint16 PercentToRaw(double percent);
double RawToPercent(qint16 raw);
void CopyTenWords(const quint16* source, quint16* target);
