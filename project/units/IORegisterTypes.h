// Registers of a unit as the models and views describe them: the broad I/O
// kinds, blocks of registers and single register descriptions, the
// description lists of a unit model, and the address restriction ranges that
// tell which registers a selection may take.
//
// The unit base answers its register questions with these records; the
// legacy I/O list, the N8 unit model and the views fill and read them.
//
// Restriction tables. A unit describes its register space as an array of
// ranges in ascending order of their first register; ranges may overlap (a
// general-purpose range may lie inside another) and a lookup finds the
// first. A unit hands out a routine that fills such a table (it empties the
// array first), and the caller runs it into its own array.
#pragma once

#include <QList>
#include <QString>

// The broad kind of an I/O type.
enum class TIOTypeBroad : quint8
{
    tIOB_NotDefined = 0,
    tIOB_DigIn = 1,
    tIOB_DigOut = 2,
    tIOB_AnalogueIn = 3,
    tIOB_AnalogueOut = 4,
};
using TIOTypeBroadArray = QList<TIOTypeBroad>;

// The I/O type code of no I/O.
constexpr quint8 IOTypeNone = 31;

// A block of consecutive registers that hold values of one I/O type.
struct TRegBlockDescription
{
    qint32 StartRegister = 0;
    // The number of values in the block.
    qint32 ValueCount = 0;
    // The base of each register's name.
    QString Name;
    // Appended last to every register name of the block.
    QString NameEnding;
    // Put after the number in the names of the lower and the upper register
    // of a two-register value.
    QString LowerWordSuffix;
    QString UpperWordSuffix;
    quint8 IOType = 0;
    // Below 2 counts as 1, any other value as 2.
    qint32 RegistersPerValue = 1;
    // The number of the block's first value; the values are numbered on.
    qint32 FirstNumber = 1;

    friend bool operator==(const TRegBlockDescription&, const TRegBlockDescription&) = default;
};
using TRegBlockDescriptionArray = QList<TRegBlockDescription>;

// What a register description may point to: the I/O object the register
// belongs to. Legacy and N8 I/O objects carry it so that a holder of a
// description can tell them apart.
class IIORegisterOwner
{
public:
    virtual ~IIORegisterOwner();
};

// One register. A default-constructed description is the cleared one: no
// register, no I/O (type 31).
struct TIORegisterDescription
{
    qint32 Register = -1;
    // The register again for descriptions made from blocks or restriction
    // ranges; -1 for legacy I/O points and gateway image registers.
    qint32 BlockRegister = 0;
    QString Name;
    quint8 IOType = IOTypeNone;
    // 1 or 2.
    qint32 RegistersPerValue = 0;
    // 1 for the upper register of a two-register value.
    quint32 UpperWord = 0;
    // Not owned; nil when the register belongs to no I/O object.
    IIORegisterOwner* Owner = nullptr;
    // The number of mappings that use the register.
    qint32 UsageCount = 0;

    friend bool operator==(const TIORegisterDescription&, const TIORegisterDescription&) = default;
};
using TIORegisterDescriptionArray = QList<TIORegisterDescription>;

// Data types of a restriction range.
constexpr quint8 ioDataAny = 0;
constexpr quint8 ioDataBit = 1;
constexpr quint8 ioDataWord = 2;
// A 32-bit value over two registers.
constexpr quint8 ioData32Bit = 3;
// A floating-point value over two registers.
constexpr quint8 ioDataFloat = 4;
using TDataTypeArray = QList<quint8>;

// Directions of a restriction range.
constexpr quint8 ioDirectionAny = 0;
constexpr quint8 ioDirectionInput = 1;
constexpr quint8 ioDirectionOutput = 2;

// One range of a unit's register space.
struct TIOAddressRestrictionRange
{
    qint32 First = 0;
    // Included.
    qint32 Last = 0;
    quint8 DataType = ioDataAny;
    quint8 Direction = ioDirectionAny;
    // A selection must start at an even register, start at an odd register,
    // cover an even number of registers.
    bool EvenStart = false;
    bool OddStart = false;
    bool EvenCount = false;
    // The short and the longer label of the range.
    QString Name;
    QString Description;

    friend bool operator==(const TIOAddressRestrictionRange&, const TIOAddressRestrictionRange&) = default;
};
using TIOAddressRestrictionRangeArray = QList<TIOAddressRestrictionRange>;

// A routine that empties a table and fills it with a unit's ranges.
using TIORestrictionBuilder = void (*)(TIOAddressRestrictionRangeArray& ranges);

// The register blocks and descriptions of one unit model.
struct TIODescListsRecord
{
    TRegBlockDescriptionArray AllBlocks;
    TRegBlockDescriptionArray DigitalInputBlocks;
    TRegBlockDescriptionArray DigitalOutputBlocks;
    TRegBlockDescriptionArray AnalogueOutputBlocks;
    TRegBlockDescriptionArray AnalogueInputBlocks;
    TIORegisterDescriptionArray AllDescriptions;
    TIORegisterDescriptionArray AnalogueInputDescriptions;
    TIORegisterDescriptionArray AnalogueOutputDescriptions;
    TIORegisterDescriptionArray DigitalInputDescriptions;
    TIORegisterDescriptionArray DigitalOutputDescriptions;
    TIOAddressRestrictionRangeArray RestrictionRanges;
    // Raised each time the lists are built.
    int BuildStamp = 0;
};

// ---- Restriction tables -------------------------------------------------------------

// Every data type, and bits only.
const TDataTypeArray& AllDataTypes();
const TDataTypeArray& BitDataTypes();

void AddIORestrictionRange(TIOAddressRestrictionRangeArray& ranges, qint32 first, qint32 last, quint8 dataType,
                           quint8 direction, bool oddStart, bool evenStart, bool evenCount, const QString& name,
                           const QString& description);
// One range 0..65535 of any data type and direction, "General IO".
void BuildGeneralIORange(TIOAddressRestrictionRangeArray& ranges);
// The four Modbus register spaces: output coils and input bits (bits),
// input and output registers (words).
void BuildModbusRegisterRanges(TIOAddressRestrictionRangeArray& ranges);

bool DataTypeInSet(quint8 dataType, const TDataTypeArray& set);
// Equal, or either is any.
bool DirectionMatches(quint8 a, quint8 b);
// The ranges, in their order, whose data type is in the set and whose
// direction matches the given one.
TIOAddressRestrictionRangeArray FilterIORestrictionRanges(const TIOAddressRestrictionRangeArray& ranges,
                                                          const TDataTypeArray& dataTypes, quint8 direction);

// Whether the address lies in first..last.
bool AddressInRange(qint32 first, qint32 last, qint32 address);
// Scans the ranges from the first and stops at the first range whose first
// register lies above the address (not found) or whose last register is at
// or above it (found when the address is also at or above its first).
// `position` is the range where the scan stopped, or the number of ranges.
bool FindIORestrictionRange(const TIOAddressRestrictionRangeArray& ranges, qint32 address, int& position);
// The same ranges regrouped: inputs (and any direction) first, then outputs,
// or the other way round; each group keeps the given order.
TIOAddressRestrictionRangeArray SortIORestrictionRangesByDirection(const TIOAddressRestrictionRangeArray& ranges,
                                                                   bool inputsFirst);
