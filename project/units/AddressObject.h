// One unit address of a legacy unit: one live row of the project's Address
// table (ID, UNIT, ADDRESS) held in memory. Every change writes the row at
// once.
#pragma once

#include <QString>

class TAddresses;
class TUnit;
struct TAddressRecord;

class TAddress
{
public:
    // A new address of the owner list's unit, written as a new row with a
    // new ID.
    static TAddress* CreateNew(TAddresses& owner, int number);
    // The live row at the position, read (a row that is not there leaves the
    // texts empty).
    TAddress(TAddresses& owner, int rowIndex);
    // An address from a row already read.
    TAddress(TAddresses& owner, const TAddressRecord& record);

    const QString& GetRecordID() const { return FRecordID; }
    const QString& GetUnitID() const { return FUnitID; }
    const QString& GetAddressText() const { return FAddressText; }
    // The address text as a number; false when it is none.
    bool GetAddressNumber(int& number) const;
    TAddresses& GetOwner() const { return *FOwner; }

    // Takes the new text and writes the row; then the "#" references of the
    // old address are renamed where the unit needs it (see the source). A
    // failure there restores the old text and its row and passes on.
    void SetAddressText(const QString& text);
    // Every "#" + old reference becomes "#" + new in the Mapping and
    // Rmts240c rows and in every unit's mappings; when a row changed, the
    // main window reloads the mappings.
    void RenameReferences(const QString& newText, const QString& oldText);
    // Writes the row: the row of the ID, else a new live row.
    void WriteRecord() const;
    // Deletes the row of the ID.
    void DeleteRecord() const;

private:
    explicit TAddress(TAddresses& owner);
    void Assign(const TAddressRecord& record);
    void SetText(const QString& text);
    // FNumber and FIsNumber of the text.
    void ReadNumber();

    QString FRecordID;
    QString FUnitID;
    QString FAddressText;
    // The text as a number, read once per change of the text.
    int FNumber = -1;
    bool FIsNumber = false;
    TAddresses* FOwner;
};

// Every "#" reference to the unit's old address becomes one to the new
// address: in the live rows of the Mapping and Rmts240c tables and in every
// unit's mappings (an N8 unit's incoming and legacy write mappings among
// them); the mapping lists are loaded again when a table row changed.
void RenameAddressReferences(TUnit& unit, const QString& newText, const QString& oldText);
