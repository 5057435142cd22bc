// Unit references: the text by which mapping data, the Address table and
// several unit fields name a unit (or an I/O point) instead of pointing to it.
//
//   ID reference       any text that does not begin with "#": the unit whose ID
//                      equals it (for I/O references an I/O name such as DIN1)
//   address reference  "#" and a decimal number: a unit by its address
//                      1..127, or an I/O number or register 0..65535
//   none               empty after trimming, "-1" or "NONE"
//
// Two families of free routines test and convert them. The general family
// takes numbers 0..65535 and serves I/O numbers and registers as well as
// units; the unit family takes unit addresses 1..127 only. They differ at the
// edges: a one-letter text is a unit ID reference but no general one, and "#"
// alone is a unit address reference but no general one.
//
// Route keys pack the addresses of one mapping route into 64 bits, one byte
// each: byte 7 the first address (usually the sender), bytes 6..2 the
// repeaters in route order, byte 1 the second address (usually the
// destination), byte 0 a number. A key of 0 means the route has none. The
// conversions and keys that need the unit list are IUnitList's
// (UnitListInterface.h).
#pragma once

#include <QList>
#include <QString>

class TUnitBase;

// ---- General family ---------------------------------------------------------

// At least two characters, the first not "#".
bool IsIDRef(const QString& text);
// At least two characters, the first "#".
bool IsHashRef(const QString& text);
// After trimming: empty, "-1" or "NONE" (exact case).
bool IsNoneRef(const QString& text);
// "#" and the number for 0..65535; empty text otherwise.
QString AddressToHashRef(int number);
// The number of an IsHashRef text whose rest is an integer in 0..65535; -1
// for anything else.
int HashRefToAddress(const QString& text);
// The text without its "#" for IsHashRef texts (not checked); "-1" otherwise.
QString HashRefToAddressText(const QString& text);
QString AddressTextToHashRef(const QString& text);
// "#n" with n of at least 1 becomes "#" and n - 1; any other text stays.
// Lists and reports show the 1-based I/O numbers of the tables with it.
QString DecrementHashRef(const QString& text);
// The text from its second character.
QString StripHashRefPrefix(const QString& text);

// ---- Unit family --------------------------------------------------------------

// At least one character, the first not "#".
bool IsUnitIDRef(const QString& text);
// At least one character, the first "#".
bool IsUnitHashRef(const QString& text);
bool IsNoneUnitRef(const QString& text);
// "#" and the number for 1..127; empty text for 0, negatives and 128 on.
QString UnitAddressToHashRef(int address);
QString UnitAddressTextToHashRef(const QString& text);
// The address of an IsUnitHashRef text whose rest is an integer in 1..127;
// -1 for anything else ("#" alone and "#0" included).
int HashRefToUnitAddress(const QString& text);

// ---- Route keys ------------------------------------------------------------------

// The highest number of repeaters a route key holds; further ones are left
// out of the key.
constexpr int MaxRouteKeyRepeaters = 5;

// The low 8 bits of the value, shifted left by 8 × byteIndex.
quint64 ShiftToByte(qint64 value, int byteIndex);
// First address in byte 7, the low byte of each repeater in bytes 6, 5, ...,
// second address in byte 1 and the number in byte 0; 0 unless both addresses
// lie in 1..127 and the number in 0..255.
quint64 PathKeyFromNumbers(int firstAddress, const QList<int>& repeaters, int secondAddress, int number);

// ---- Pickers of the legacy dialogs ----------------------------------------------
//
// The dialogs hand their combo boxes, list views and edits over these small
// adapters, so the model needs no widget.

class IPickerEdit
{
public:
    virtual ~IPickerEdit();
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
};

// A combo box whose items may carry units.
class IPickerComboBox : public IPickerEdit
{
public:
    virtual int Count() const = 0;
    virtual QString ItemText(int index) const = 0;
    // The unit the item carries; nil for items without one.
    virtual TUnitBase* ItemUnit(int index) const = 0;
    virtual void SetItemIndex(int index) = 0;
};

// A list view whose rows carry units or legacy I/O objects.
class IPickerListView
{
public:
    virtual ~IPickerListView();
    virtual int Count() const = 0;
    virtual QString Caption(int index) const = 0;
    // The unit the row carries; nil for rows without one ("Unknown Unit",
    // "All Units").
    virtual TUnitBase* ItemUnit(int index) const = 0;
    // The I/O name of the legacy I/O object the row carries; empty without one.
    virtual QString ItemIOName(int index) const = 0;
    virtual int ImageIndex(int index) const = 0;
    // Selects the row and scrolls to it; -1 clears the selection.
    virtual void SelectRow(int index) = 0;
};

// The image of rows that show an unknown unit; such rows never match a name.
constexpr int UnknownUnitImageIndex = 14;

// An I/O picker: an ID reference selects the first row whose I/O name equals
// it and shows its caption in the edit (no such row: selection cleared, edit
// emptied); an address reference clears the selection and shows its number
// in the edit (empty for an invalid one); anything else clears both.
void SelectHashRefInListView(const QString& ioReference, IPickerListView& view, IPickerEdit& edit);
