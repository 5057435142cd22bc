// What the units need of the project's unit list and of their own address
// lists.
//
// The unit list (TUnitsBase, TUnits) and the address list (TAddresses) build
// on the units, so the units reach them only through these two interfaces,
// which those classes implement. IUnitList also carries the reference
// conversions and route keys that need the list: they are written once here
// on top of its lookups.
//
// Legacy units are created without an owner: they find their unit list
// through the program-wide global below, which the unit list sets when it is
// created and the main window clears when it drops the project.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>
#include <functional>
#include <memory>

class TObjectBasic;
class TProject;
class TUnitBase;
class TUnit;
class IPickerComboBox;
class IPickerListView;
class IPickerEdit;
class IAddressMapView;

// Unit addresses 1..95 are radio addresses; from 96 on they are the virtual
// addresses of serial units hosted by a radio unit.
constexpr int FirstVirtualAddress = 96;

// One bit per unit address 0..255.
using TUnitAddressSet = std::bitset<256>;

// Up to 9 decimal digits (no int32 overflow) and nothing else.
inline bool ReadPlainDecimalDigits(QStringView text, qint32& number)
{
    const qsizetype size = text.size();
    if (size < 1 || size > 9)
        return false;
    const char16_t* characters = text.utf16();
    qint32 value = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned digit = unsigned(characters[i]) - u'0';
        if (digit > 9)
            return false;
        value = value * 10 + qint32(digit);
    }
    number = value;
    return true;
}

// Any other number text, read by TryTextToInt (trimmed first with `trim`).
bool TryOtherNumberText(QStringView text, qint32& number, bool trim);

// A number text read as TryTextToInt reads the text (TryTrimmedTextToInt: the
// text trimmed). A text of plain decimal digits, the form in which addresses
// and offsets are stored, is read in place without a copy or a call.
inline bool TryPlainTextToInt(QStringView text, qint32& number)
{
    return ReadPlainDecimalDigits(text, number) || TryOtherNumberText(text, number, false);
}

inline bool TryTrimmedTextToInt(QStringView text, qint32& number)
{
    return ReadPlainDecimalDigits(text, number) || TryOtherNumberText(text, number, true);
}

// Whether a unit is of a class (a class reference of the original design).
using TUnitClassTest = std::function<bool(const TUnitBase* unit)>;

class IUnitList
{
public:
    virtual ~IUnitList();

    // ---- The project the list belongs to --------------------------------------
    // Nil while the list belongs to no project folder.
    virtual TProject* GetProject() const = 0;
    virtual bool HasProject() const = 0;
    // The project's system address; -1 without a project.
    virtual int GetSystemAddress() const = 0;
    // The project's module security code; false when its record is not set.
    virtual bool GetModuleSecurityCode(QByteArray& code) const = 0;
    virtual quint32 GetDefRadIPNetAddr() const = 0;
    virtual quint32 GetDefRadIPNetMask() const = 0;
    // The folder of the last unit configuration file, shared by the units.
    virtual QString GetLastConfigFolder() const = 0;
    virtual void SetLastConfigFolder(const QString& folder) = 0;

    // ---- Lookups -----------------------------------------------------------------
    virtual TUnitBase* FindByName(const QString& name) const = 0;
    // The name itself, or name + " (n)" for the first n that no other unit
    // bears.
    virtual QString UniqueName(const QString& name, const TUnitBase* unit) const = 0;
    virtual TUnit* FindByID(const QString& id) const = 0;
    // The first unit that owns the address; nil when none.
    virtual TUnit* FindByAddress(int address) const = 0;
    virtual TUnit* FindByAddressAndSecondary(const QString& addressText, int secondaryAddress) const = 0;
    virtual TUnit* FindPlainRadioUnitByAddress(int address) const = 0;
    virtual QList<TUnit*> ListUnitsOwningAddress(int address) const = 0;
    virtual QList<TUnit*> ListUnitsContainingAddress(int address) const = 0;
    virtual QList<TUnit*> ListChildUnits(const QString& parentID) const = 0;
    // The units of a class, sorted by unit address.
    virtual QList<TUnitBase*> UnitsOfClassArray(const TUnitClassTest& isOfClass) const = 0;
    // While held (holds nest), the lookups may answer from an index the list
    // keeps; the list drops the index itself when units or addresses change.
    // A list without an index ignores both.
    virtual void HoldLookups() {}
    virtual void ReleaseLookups() {}

    // ---- Unit types -----------------------------------------------------------------
    // The model text the units and dialogs show for a type name.
    virtual QString TranslateTypeName(const QString& typeName, bool radio) const = 0;
    // The key names of the settings section PROTOCOL_TYPES (empty when it
    // could not be read).
    virtual QStringList GetProtocolTypes() const = 0;

    // ---- Changes -----------------------------------------------------------------------
    // A free radio IP address between the bounds for the named interface of
    // the unit; raises ENoFreeIPAddress.
    virtual quint32 FindFreeIPAddress(TUnitBase* unit, const QString& interfaceName, quint32 low, quint32 high) = 0;
    // Raises when the connected unit cannot replace the project unit.
    virtual void CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase* connectedUnit) = 0;
    // Adds the unit to the project (its XML element bound and saved); the
    // list owns it from now on, also when adding fails.
    virtual void AddUnit(std::unique_ptr<TUnitBase> unit) = 0;
    virtual void NotifyUnitDeleted(TUnitBase* unit) = 0;
    // Removes every occurrence of the unit without freeing it and hands it
    // over; nil when the list does not hold it.
    virtual std::unique_ptr<TObjectBasic> RemoveUnit(TUnitBase* unit) = 0;
    // Asks before a unit that mappings use is deleted; false to keep it.
    virtual bool ConfirmDeleteUnit(TUnit* unit) = 0;
    // Deletes the unit's records and frees it.
    virtual void DeleteUnitByID(const QString& id) = 0;
    // Every serial unit hosted by the unit takes its address as secondary
    // address.
    virtual void UpdateChildParentAddress(TUnit* unit) = 0;

    // ---- Lookups by reference (defaults built on the lookups above) ------------------
    // ID reference: FindByID; address reference: the unit that owns the
    // address, but only when it is of the 240-C kind; otherwise nil.
    virtual TUnit* FindByRef(const QString& reference) const;
    // The unit that owns the number of the text; nil when it is no number.
    virtual TUnit* FindByAddressText(const QString& text) const;

    // ---- The unit family as methods ---------------------------------------------------
    static bool IsUnitIDRef(const QString& text) { return !text.isEmpty() && text.front() != u'#'; }
    static bool IsUnitHashRef(const QString& text) { return !text.isEmpty() && text.front() == u'#'; }
    static QString UnitAddressToHashRef(int address);
    static int HashRefToUnitAddress(const QString& text);

    // ---- Reference conversions ---------------------------------------------------------
    // "-1": "-1". "#" and a number: the number (no range check); "#" and
    // anything else: the error box "Invalid Integer Number Entry." and false.
    // Otherwise the lowest address of the unit with that ID (127 when it holds
    // none), or "-1" when there is no such unit.
    bool RefToAddressText(const QString& reference, QString& text) const;
    // The same, as a number.
    bool RefToAddress(const QString& reference, int& number) const;
    // ID of a known unit: its address text as an integer (raises EConvertError
    // when it is none); else HashRefToUnitAddress; else -1.
    int RefToAddressValue(const QString& reference) const;
    // The same testing the "#" form first and never raising.
    int RefToAddressNumber(const QString& reference) const;
    // "#" and the unit's address text for a known ID; the text otherwise.
    QString IDToHashRef(const QString& id) const;
    // The unit's name, or "--Error--".
    QString GetNameByID(const QString& id) const;
    QString GetNameByRef(const QString& reference) const;
    // The text lists and reports show: the unit's name when the reference
    // finds one, else "#" and its address, else "-1" (and false).
    bool RefToDisplayText(QString& reference) const;
    QString GetIODisplayName(const QString& unitReference, const QString& ioText) const;
    bool IsReceiveOnlyByID(const QString& id) const;
    bool IsType240CRef(const QString& reference) const;

    // ---- Route keys ------------------------------------------------------------------------
    // 0 unless both addresses lie in 1..127; each repeater through
    // RefToAddress ("-1" gives 255); a repeater that fails gives 0.
    quint64 PathKey(int firstAddress, int secondAddress, const QStringList& repeaters) const;
    quint64 PathKeyFromUnit(const TUnitBase* unit, const QString& reference, const QStringList& repeaters) const;
    quint64 PathKeyFromRefAndAddress(const QString& reference, int secondAddress, const QStringList& repeaters) const;
    // The reference's address (1..127) in byte 7, the repeaters below it,
    // byte 1 left 0.
    quint64 PathKeyFromRef(const QString& reference, const QStringList& repeaters) const;

    // ---- Pickers of the legacy dialogs ------------------------------------------------------
    // Selects item 0; then a valid address reference writes its number into
    // the combo's text, an ID of a known unit selects the item carrying it,
    // an unknown ID writes "--Error--".
    void ShowRefInCombo(const QString& reference, IPickerComboBox& combo) const;
    // Selects row 0; then an address reference writes its address into the
    // edit (empty when invalid), an ID of a known unit selects its row and
    // shows the row's caption, an unknown ID empties the edit.
    void ShowRefInListView(const QString& reference, IPickerListView& view, IPickerEdit& edit) const;
    // Reads a combo's choice back: empty or "NONE" (any case) is none; the
    // first item whose text equals the combo's gives its unit's ID and index;
    // else the text as an address (valid false when it is none).
    static void ComboTextToRef(const IPickerComboBox& combo, bool& valid, QString& reference, int& index, bool& none);
    // The same for a list view's text: rows without a unit and rows showing
    // the unknown-unit image are skipped.
    static void ListViewTextToRef(const QString& text, const IPickerListView& view, QString& reference, bool& none,
                                  bool& valid);
};

// The project's unit list while a project is open; nil otherwise.
IUnitList* TheUnitList();
void SetTheUnitList(IUnitList* list);

// The addresses a legacy unit occupies, one row of the Address table each.
// Holds the list's lookups for its lifetime (nothing for nil): for work that
// looks up units many times without adding, removing or readdressing any.
class TUnitListLookups
{
public:
    explicit TUnitListLookups(IUnitList* list) : FList(list)
    {
        if (FList)
            FList->HoldLookups();
    }
    ~TUnitListLookups()
    {
        if (FList)
            FList->ReleaseLookups();
    }
    TUnitListLookups(const TUnitListLookups&) = delete;
    TUnitListLookups& operator=(const TUnitListLookups&) = delete;

private:
    IUnitList* FList;
};

class IUnitAddresses
{
public:
    virtual ~IUnitAddresses();

    virtual int Count() const = 0;
    virtual QString AddressText(int index) const = 0;
    // Appends the unit's Numb_Addr addresses at the first free block the unit
    // list accepts; raises ENoSuitableAddressAvailable.
    virtual void AllocateAddresses(int rowIndexBase) = 0;
    // Appends Numb_Addr addresses from the base; raises EAddressError with
    // the unit list's message when it refuses the block.
    virtual void AddAddressesAt(int rowIndexBase, int baseAddress) = 0;
    // Deletes every address with its row.
    virtual void DeleteAll() = 0;
    // The smallest address, starting from 127 (127 for an empty list).
    virtual int GetLowestAddress() const = 0;
    virtual bool ContainsAddress(int address) const = 0;
    // The first held address in start..start + count - 1; -1 when none.
    virtual int FindConflict(int start, int count) const = 0;
    // Texts that are no number are skipped.
    virtual TUnitAddressSet GetAddressSet() const = 0;
    // Renumbers the addresses from the base; raises EAddressError when the
    // unit list refuses the block.
    virtual void SetBaseAddress(int baseAddress) = 0;
    // Appends one address with a new row (a gateway takes one for a remote).
    virtual void AddAddress(int address) = 0;
    // Gateways: every address after the first with that text goes, with its
    // row. Nothing for other units.
    virtual void RemoveAddressText(const QString& text) = 0;
    // The address texts joined by ", ".
    virtual QString AddressListText() const = 0;
    // The compile check of the addresses; problems go to the compile window.
    virtual void CompileCheck() = 0;
    // Marks the held addresses in a map of rows 1..127 with the unit's name
    // and the normal (below 96) or virtual picture; a row another unit took
    // already shows "ERROR" and the conflict picture.
    virtual void MarkInAddressMapView(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                                      int conflictImage) const = 0;
    // Puts the unit into the rows of its addresses (row = address - offset);
    // true when it holds any address.
    virtual bool AddToAddressMapRows(IAddressMapView& view, int offset) const = 0;
};
