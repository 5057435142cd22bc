// The I/O type codes of legacy I/O points and the helpers that describe a
// unit's registers as blocks and single register descriptions.
//
// Every I/O point carries a one-byte I/O type code. The code decides the
// point's plain name (the letters of its I/O name: DIN in DIN1), the name
// the update-times table stores it under, its direction, its broad kind,
// whether it is one bit or spans two registers, the mapping I/O type under
// which the mapping model and the driver's mapping calls know it, the code
// the driver's update-time calls take, and its picture in lists and trees.
//
// The mapping I/O types are a second, different set of numbers (AOT is I/O
// type 6 but mapping I/O type 5); the two are separate enumerations and are
// only ever converted through IOTypeToMappingIOType.
//
// Codes 5, 7, 10, 12 and 24..30 have no name: register descriptions of
// register-programmed, N8 and RBX units use them, told apart by their
// properties alone. Codes 32..255 behave as code 30 but have no picture.
//
// Everything here is a pure function of its arguments.
#pragma once

#include "project/units/IORegisterBlocks.h"
#include "project/units/IORegisterTypes.h"

#include <QString>
#include <QStringView>

// An I/O type code.
enum class TIOType : quint8
{
    DIN = 0,
    DINOFF = 1,
    DININV = 2,
    DOT = 3,
    AIN = 4,
    AOT = 6,
    PINCOUNT = 8,
    PINCOUNTHI = 9,
    PINRATE = 11,
    POT = 13,
    LOWVOLTS = 14,
    LOWVOLTSOFF = 15,
    MAINS = 16,
    MAINSOFF = 17,
    BATTVS = 18,
    SOLAR = 19,
    SETPOINT = 20,
    SETPOINTOFF = 21,
    DIOINPUT = 22,
    DIOOUTPUT = 23,
    NONE = 31,
};

// The number under which the mapping model and the driver's mapping calls
// know an I/O type; Register is the mapping model's own gateway register
// ("I/O Reg "), never produced from an I/O type.
enum class TMappingIOType : quint8
{
    DIN = 0,
    DINOFF = 1,
    DININV = 2,
    DOT = 3,
    AIN = 4,
    AOT = 5,
    PINCOUNT = 6,
    POT = 7,
    PINRATE = 8,
    LOWVOLTS = 9,
    LOWVOLTSOFF = 10,
    MAINS = 11,
    MAINSOFF = 12,
    BATTVS = 13,
    SOLAR = 14,
    SETPOINT = 15,
    SETPOINTOFF = 16,
    DIOINPUT = 17,
    DIOOUTPUT = 18,
    Register = 19,
    PINCOUNTHI = 20,
    NONE = 21,
};

constexpr quint8 IOTypeByte(TIOType type)
{
    return static_cast<quint8>(type);
}
constexpr TIOType IOTypeOfByte(quint8 code)
{
    return static_cast<TIOType>(code);
}

// Directions.
constexpr int ioUndefined = 0;
constexpr int ioInput = 1;
constexpr int ioOutput = 2;

// ---- Names and codes ----------------------------------------------------------------

// The plain name; "NONE" for codes without one (nameless is then set, except
// for NONE itself).
QString IOTypeNameChecked(TIOType type, bool& nameless);
QString IOTypeName(TIOType type);
// The name the update-times table keys a point by: the plain name, but
// DINON, LOWVOLTSON, MAINSON and SETPOINTON for DIN, LOWVOLTS, MAINS and
// SETPOINT.
QString IOTypeStoredNameChecked(TIOType type, bool& nameless);
QString IOTypeStoredName(TIOType type);
// The code of a stored name (exact, case-sensitive); NONE for "NONE", the
// plain names that are no stored names (DIN, ...) and every other text.
TIOType StoredNameToIOType(const QString& text);
// The name followed by the number's decimal digits (as name +
// QString::number(number), made in one piece).
QString NameWithNumber(QStringView name, int number);

TMappingIOType IOTypeToMappingIOType(TIOType type);
// 1 DOT, 2 POT, 3 AOT, 4 a digital I/O pin; -1 for every other type.
int MappingIOTypeToOutputKind(TMappingIOType type);
// DOT, POT, AOT, DIOOUTPUT for 1..4; NONE otherwise.
TMappingIOType OutputKindToMappingIOType(int kind);
// 1 AIN, 2 PINRATE, 5 BATTVS; -1 otherwise.
int IOTypeToSensitivityKind(TIOType type);
// The code the driver's update-time calls take: the named types in
// ascending order numbered 1..19, PINCOUNTHI left out; -1 for none.
int IOTypeToUpdateTimeDriverCode(TIOType type);
// The picture in the main window's I/O image list; `inUse` asks for the
// picture of an output used as a mapping destination. -1 from code 32 on.
int IOTypeImageIndex(TIOType type, bool inUse);

// The keyword of a mapping I/O type as I/O names spell it: "DIN" ...
// "PINCOUNTHI"; empty for Register, "NONE" for NONE and every other value.
QString MappingIOTypeKeyword(TMappingIOType type);
// The mapping I/O type of an exact keyword (blanks count); NONE otherwise.
TMappingIOType KeywordToMappingIOType(QStringView keyword);

// ---- Classifiers -----------------------------------------------------------------------

// ioInput, ioOutput or ioUndefined.
int IOTypeDirection(TIOType type);
// Outputs and undefined codes.
bool IsNonInputIOType(TIOType type);
TIOTypeBroad IOTypeToBroadType(TIOType type);
// The broad kind is one of the kinds (false for none).
bool IOTypeHasBroadType(TIOType type, const TIOTypeBroadArray& kinds);
bool IsBitIOType(TIOType type);
// A value over a lower and an upper register (codes 5, 7, 12).
bool IsTwoRegisterIOType(TIOType type);

// The kinds the unit offers its users, in the orders lists show them.
const TIOTypeBroadArray& AllBroadKindsInputsFirst();
const TIOTypeBroadArray& AllBroadKindsOutputsFirst();
const TIOTypeBroadArray& OutputBroadKinds();
const TIOTypeBroadArray& DigitalBroadKinds();
const TIOTypeBroadArray& AnalogueBroadKinds();

// ---- Register descriptions ----------------------------------------------------------------
// Blocks, their expansion into descriptions, the lookups and the lists of a
// record are the project's (project/units/IORegisterBlocks.h, shared with
// the N8 model); here what only the legacy I/O uses.

// Register -1, block register 0, no name, type NONE, registers per value 0,
// no owner, no use.
void ClearIORegisterDescription(TIORegisterDescription& description);
void AppendRegBlockDescriptions(TIODescListsRecord& lists, const TRegBlockDescriptionArray& blocks);
void AddIORegisterDescription(TIORegisterDescriptionArray& descriptions, const TIORegisterDescription& description);
void AppendIORegisterDescriptions(TIORegisterDescriptionArray& descriptions, const TIORegisterDescriptionArray& more);
// Copies without the upper registers (of every type, or of two-register
// types only); order kept.
TIORegisterDescriptionArray RemoveUpperWordRegisters(const TIORegisterDescriptionArray& descriptions);
TIORegisterDescriptionArray RemoveUpperWordsOfTwoRegisterTypes(const TIORegisterDescriptionArray& descriptions);
// The first range that holds the register; -1 when none.
int FindAddressRangeIndex(const TIOAddressRestrictionRangeArray& ranges, qint32 reg);
// The register's type from the range that holds it (NONE without one):
// bits DIN/DOT, words AIN/AOT, 32-bit values AIN/AOT and floats 5/7 over two
// registers (an even register is the upper one).
void DescribeRegisterFromRestrictions(const TIOAddressRestrictionRangeArray& ranges, qint32 reg,
                                      TIORegisterDescription& description);
