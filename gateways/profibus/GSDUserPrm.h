// User parameter definitions of a GSD file and the values they describe.
//
// An ExtUserPrmData block defines one parameter: its reference number, name,
// type (a bit, a bit area, or a signed or unsigned integer of 1, 2 or 4
// bytes), default, range or list of allowed values and the PrmText table
// that names its values. Reference lines place a definition at a byte offset
// of the slave's user parameter data or of a module's parameter bytes; the
// definition reads, writes and describes the value found there.
//
// Values are big-endian over the definition's size; a byte is merged as
// (old AND NOT mask) OR new bits, so a bit field changes only its own bits
// and a whole-byte type (mask 0xFF) replaces the byte.
#pragma once

#include "gateways/profibus/GSDModule.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TGSDFile;

struct TPrmTextItem
{
    qint64 Value = 0;
    QString Text;
};

// A PrmText table: the texts of a parameter's values.
struct TPrmText
{
    qint64 Reference = 0;
    std::vector<TPrmTextItem> Items;

    // The index of the item with that value; -1 when none has it.
    int IndexOf(qint64 value) const;
};

// The bytes a parameter value lives in: the slave's user parameter data or
// a module slot's parameter bytes. Bytes outside read as 0 and are not
// written.
class IUserPrmBytes
{
public:
    virtual ~IUserPrmBytes();
    virtual quint8 GetPrmByte(int n) const = 0;
    virtual void SetPrmByte(int n, quint8 value) = 0;
};

class TExtUserPrmData
{
public:
    static inline const QString UnknownValueText = QStringLiteral("GSD ERROR");

    TExtUserPrmData() = default;
    TExtUserPrmData(const TExtUserPrmData&) = delete;
    TExtUserPrmData& operator=(const TExtUserPrmData&) = delete;

    // Takes one line of the definition's block (upper-cased, as the scanner
    // gives it): its Prm_Text_Ref, or its type with default and range; any
    // other line is ignored.
    void ParseLine(std::string_view line, std::string_view keyword);

    // The default written at `offset` into `bytes`; bytes beyond the end are
    // not written.
    void WriteDefault(QByteArray& bytes, int offset) const;
    // The value at `offset`: big-endian over the size; a bit type takes its
    // bits, a signed type is sign-extended.
    qint64 ReadValue(const IUserPrmBytes& bytes, int offset) const;
    // Limits the value to the range (above the maximum: the maximum; else
    // below the minimum: the minimum), writes it at `offset` and answers the
    // value written.
    qint64 WriteValue(IUserPrmBytes& bytes, int offset, qint64 value) const;
    // The text of the value in the bound PrmText table ("GSD ERROR" when the
    // table has no item of that value), unless the table is empty or missing
    // or the value exceeds the maximum: then the value in decimal.
    QString ValueText(qint64 value) const;
    // The index of the value in the bound PrmText table; -1 when it is not
    // listed or there is no table.
    int ValueIndex(qint64 value) const;

    const TGSDFile* File = nullptr;
    // Reference numbers are whole numbers, not bytes.
    qint64 Reference = 0;
    QString Name;
    // "BIT", "BITAREA" or the type token as written (UNSIGNED8, ...).
    QString TypeName;
    int Size = 1; // bytes
    bool Signed = false;
    bool BitType = false;
    quint8 Mask = 0;
    int FirstBit = 0;
    int LastBit = 0;
    qint64 Default = 0;
    qint64 Minimum = 0;
    qint64 Maximum = 0;
    // Only when the file lists the allowed values (the first 256 of a
    // longer list).
    std::vector<qint64> AllowedValues;
    qint64 PrmTextRef = 0;
    const TPrmText* PrmText = nullptr;
    // A slave-level reference names the definition.
    bool Used = false;

private:
    void ParseValues(std::string_view values);
};

class TExtUserPrmDataList
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TExtUserPrmData& Items(int n) const { return *FItems.at(static_cast<std::size_t>(n)); }
    // Appends a definition whose reference number is settled.
    TExtUserPrmData& Add(std::unique_ptr<TExtUserPrmData> definition);
    // The first definition with that reference number; nullptr when none.
    TExtUserPrmData* FindByReference(qint64 reference) const;

private:
    std::vector<std::unique_ptr<TExtUserPrmData>> FItems;
    // The first definition of each reference number.
    std::unordered_map<qint64, TExtUserPrmData*> FFirst;
};
