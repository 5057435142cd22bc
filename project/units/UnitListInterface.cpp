/*
 * Turns unit references into units, addresses, names and route keys, using the virtual lookups
 * that a concrete unit list supplies. A reference is either a unit ID or "#" followed by an
 * address, and the methods branch on that first character. RefToAddress is the common step below
 * the address texts and the route keys: it reports an unknown ID as -1 with success, so callers
 * must also check the number. The picker methods carry a reference into a dialog control and read
 * the control's text back as a reference. One global pointer, set from outside, serves units that
 * have no owner to ask.
 */
#include "project/units/UnitListInterface.h"

#include "foundation/core/Globals.h"
#include "foundation/text/TextConversions.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

namespace {

// Not owned: SetTheUnitList stores the pointer as it is, and the destructor of the registered list
// resets it.
IUnitList* GUnitList = nullptr;

const QString ErrorName = QStringLiteral("--Error--");

} // namespace

IUnitList::~IUnitList()
{
    // A list that is no longer the registered one leaves the global alone. If list B was
    // registered before list A is destroyed, TheUnitList must go on returning B.
    if (GUnitList == this)
        GUnitList = nullptr;
}

IUnitAddresses::~IUnitAddresses() = default;

IUnitList* TheUnitList()
{
    return GUnitList;
}

void SetTheUnitList(IUnitList* list)
{
    GUnitList = list;
}

// ---- Number texts ------------------------------------------------------------------

bool TryOtherNumberText(QStringView text, qint32& number, bool trim)
{
    // Reached after ReadPlainDecimalDigits has refused the text, such as one with a sign, blanks
    // or more than 9 characters. The view has to become a QString of its own here, which the fast
    // path avoids.
    return TryTextToInt((trim ? text.trimmed() : text).toString(), number);
}

// ---- Lookups by reference ----------------------------------------------------------

TUnit* IUnitList::FindByRef(const QString& reference) const
{
    if (::IsUnitIDRef(reference))
        return FindByID(reference);
    if (::IsUnitHashRef(reference)) {
        QString text;
        if (!RefToAddressText(reference, text))
            return nullptr;
        TUnit* unit = FindByAddressText(text);
        // The lookup gives the first owner of the address, and that one alone is tested.
        // IsType240CRef differs: there any owner of the address may be of this kind. An empty
        // reference passes neither test and ends in nullptr.
        return unit && unit->IsType240C() ? unit : nullptr;
    }
    return nullptr;
}

TUnit* IUnitList::FindByAddressText(const QString& text) const
{
    qint32 address = 0;
    if (!TryPlainTextToInt(text, address))
        return nullptr;
    return FindByAddress(address);
}

// ---- The unit family ------------------------------------------------------------------

QString IUnitList::UnitAddressToHashRef(int address)
{
    return ::UnitAddressToHashRef(address);
}

int IUnitList::HashRefToUnitAddress(const QString& text)
{
    return ::HashRefToUnitAddress(text);
}

// ---- Reference conversions ------------------------------------------------------------

bool IUnitList::RefToAddressText(const QString& reference, QString& text) const
{
    int number = 0;
    if (!RefToAddress(reference, number))
        return false;
    // Written on success only, so the caller's text keeps its old content when the reference
    // cannot be read.
    text = QString::number(number);
    return true;
}

bool IUnitList::RefToAddress(const QString& reference, int& number) const
{
    // "-1" does not start with "#", so without this test it would be looked up as a unit ID.
    if (reference == QLatin1String("-1")) {
        number = -1;
        return true;
    }
    if (reference.startsWith(QLatin1Char('#'))) {
        int parsed = 0;
        bool invalid = false;
        ParseHashNumber(reference, parsed, invalid);
        if (invalid)
            return false;
        number = parsed;
        return true;
    }
    const TUnit* unit = FindByID(reference);
    // An unknown ID counts as converted, with -1 as its number. False is left for a "#" text that
    // cannot be parsed, and in that case the number is not changed.
    number = unit ? unit->GetLowestAddress() : -1;
    return true;
}

int IUnitList::RefToAddressValue(const QString& reference) const
{
    // Reads the unit's address text, whereas RefToAddress takes the lowest address of its address
    // list. The two can differ for a unit whose text is not its lowest address.
    if (const TUnit* unit = FindByID(reference))
        return TextToInt(unit->GetAddressText());
    if (::IsUnitHashRef(reference))
        return ::HashRefToUnitAddress(reference);
    return -1;
}

int IUnitList::RefToAddressNumber(const QString& reference) const
{
    if (::IsUnitHashRef(reference))
        return ::HashRefToUnitAddress(reference);
    if (const TUnit* unit = FindByID(reference))
        return TextToIntDef(unit->GetAddressText(), -1);
    return -1;
}

QString IUnitList::IDToHashRef(const QString& id) const
{
    if (const TUnit* unit = FindByID(id))
        return ::UnitAddressTextToHashRef(unit->GetAddressText());
    return id;
}

QString IUnitList::GetNameByID(const QString& id) const
{
    const TUnit* unit = FindByID(id);
    return unit ? unit->GetUnitName() : ErrorName;
}

QString IUnitList::GetNameByRef(const QString& reference) const
{
    if (::IsUnitIDRef(reference))
        return GetNameByID(reference);
    // No unit is looked up for an address reference. Its name is the reference itself, rebuilt
    // from the parsed address.
    if (::IsUnitHashRef(reference))
        return ::UnitAddressToHashRef(::HashRefToUnitAddress(reference));
    return QString();
}

bool IUnitList::RefToDisplayText(QString& reference) const
{
    QString addressText;
    if (!RefToAddressText(reference, addressText))
        addressText.clear();
    if (const TUnit* unit = FindByRef(reference)) {
        reference = unit->GetUnitName();
        return true;
    }
    // "-1" stands here for a reference of "-1" or for an unknown ID. A reference "#5" to an
    // address held by an ordinary unit finds no unit above, but has the address text "5" and is
    // shown as "#5".
    if (addressText != QLatin1String("-1")) {
        reference = ::UnitAddressTextToHashRef(addressText);
        return true;
    }
    reference = QStringLiteral("-1");
    return false;
}

QString IUnitList::GetIODisplayName(const QString& unitReference, const QString& ioText) const
{
    if (::IsUnitIDRef(unitReference)) {
        const TUnit* unit = FindByID(unitReference);
        return unit ? unit->GetIODisplayName(ioText) : QString();
    }
    // There is no unit to ask for a display name, so the IO text is returned unchanged if it reads
    // as an address of at least 0.
    if (::IsUnitHashRef(unitReference))
        return HashRefToAddress(ioText) >= 0 ? ioText : QString();
    return QString();
}

bool IUnitList::IsReceiveOnlyByID(const QString& id) const
{
    const TUnit* unit = FindByID(id);
    return unit && unit->IsReceiveOnly();
}

bool IUnitList::IsType240CRef(const QString& reference) const
{
    if (::IsUnitIDRef(reference)) {
        const TUnit* unit = FindByID(reference);
        return unit && unit->IsType240C();
    }
    const int address = ::HashRefToUnitAddress(reference);
    if (address < 0)
        return false;
    // Several units can own one address, so each owner is tested and one match is enough.
    for (const TUnit* unit : ListUnitsOwningAddress(address))
        if (unit->IsType240C())
            return true;
    return false;
}

// ---- Route keys --------------------------------------------------------------------------

namespace {

// The key with the repeaters' addresses in bytes 6, 5, ...; 0 when a
// repeater gives no address.
quint64 WithRepeaters(const IUnitList& list, quint64 key, const QStringList& repeaters)
{
    // Repeaters beyond MaxRouteKeyRepeaters are left out of the key without an error. Addresses 5
    // and 9 go into bytes 6 and 5, in the order of the list.
    for (int i = 0; i < repeaters.size() && i < MaxRouteKeyRepeaters; ++i) {
        int address = 0;
        if (!list.RefToAddress(repeaters.at(i), address))
            return 0;
        key |= ShiftToByte(address, 6 - i);
    }
    return key;
}

} // namespace

quint64 IUnitList::PathKey(int firstAddress, int secondAddress, const QStringList& repeaters) const
{
    // The range test also catches the -1 that RefToAddress gives for an unknown ID. Since byte 7
    // holds at least 1 in a valid key, 0 can serve as the failure value. Addresses 3 and 20 with
    // repeater 5 fill bytes 7, 1 and 6.
    if (firstAddress < 1 || firstAddress > 127 || secondAddress < 1 || secondAddress > 127)
        return 0;
    return WithRepeaters(*this, ShiftToByte(firstAddress, 7) | ShiftToByte(secondAddress, 1), repeaters);
}

quint64 IUnitList::PathKeyFromUnit(const TUnitBase* unit, const QString& reference, const QStringList& repeaters) const
{
    int address = 0;
    if (!unit || !RefToAddress(reference, address))
        return 0;
    return PathKey(unit->GetAddress(), address, repeaters);
}

quint64 IUnitList::PathKeyFromRefAndAddress(const QString& reference, int secondAddress,
                                            const QStringList& repeaters) const
{
    int address = 0;
    if (!RefToAddress(reference, address))
        return 0;
    // The reference supplies the first address here, but the second one in PathKeyFromUnit.
    // Swapping them gives a different key, because the two addresses lie in different bytes.
    return PathKey(address, secondAddress, repeaters);
}

quint64 IUnitList::PathKeyFromRef(const QString& reference, const QStringList& repeaters) const
{
    int address = 0;
    // PathKey is bypassed because there is no second address, so its range test is repeated here.
    if (!RefToAddress(reference, address) || address < 1 || address > 127)
        return 0;
    return WithRepeaters(*this, ShiftToByte(address, 7), repeaters);
}

// ---- Pickers ------------------------------------------------------------------------------

void IUnitList::ShowRefInCombo(const QString& reference, IPickerComboBox& combo) const
{
    // Item 0 is what remains when nothing below applies: an empty reference, an address below 1,
    // or a known unit that no item carries.
    combo.SetItemIndex(0);
    if (::IsUnitHashRef(reference)) {
        const int address = ::HashRefToUnitAddress(reference);
        if (address > 0)
            combo.SetText(QString::number(address));
    } else if (::IsUnitIDRef(reference)) {
        const TUnit* unit = FindByID(reference);
        if (!unit) {
            combo.SetText(ErrorName);
            return;
        }
        for (int i = 0; i < combo.Count(); ++i) {
            // Compares unit pointers, so two units with equal names are still told apart.
            if (combo.ItemUnit(i) == unit) {
                combo.SetItemIndex(i);
                return;
            }
        }
    }
}

void IUnitList::ShowRefInListView(const QString& reference, IPickerListView& view, IPickerEdit& edit) const
{
    view.SelectRow(0);
    if (::IsUnitHashRef(reference)) {
        const int address = ::HashRefToUnitAddress(reference);
        edit.SetText(address > 0 ? QString::number(address) : QString());
    } else if (::IsUnitIDRef(reference)) {
        const TUnit* unit = FindByID(reference);
        if (!unit) {
            edit.SetText(QString());
            return;
        }
        for (int i = 0; i < view.Count(); ++i) {
            if (view.ItemUnit(i) == unit) {
                view.SelectRow(i);
                // The row's caption is used instead of the unit's name, so the edit agrees with
                // the selected row.
                edit.SetText(view.Caption(i));
                return;
            }
        }
    }
}

namespace {

// A typed text that names no listed unit, taken as an address.
void TextAsAddressRef(const QString& text, QString& reference, bool& valid)
{
    qint32 number = 0;
    if (!TryTextToInt(text, number)) {
        valid = false;
        return;
    }
    reference = UnitAddressToHashRef(number);
    // A text can be a number and still be refused as a unit address. The conversion then gives an
    // empty reference, which is reported as not valid.
    valid = !reference.isEmpty();
}

} // namespace

void IUnitList::ComboTextToRef(const IPickerComboBox& combo, bool& valid, QString& reference, int& index, bool& none)
{
    reference.clear();
    valid = true;
    none = true;
    index = -1;
    const QString text = combo.Text();
    if (text.trimmed().isEmpty() || text.trimmed().compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return;
    none = false;
    for (int i = 0; i < combo.Count(); ++i) {
        // Only the test for none trims the text; items must match it exactly. An item without a
        // unit gives an empty reference with valid true and none false, so the flags have to be
        // read together with the index.
        if (combo.ItemText(i) == text) {
            const TUnitBase* unit = combo.ItemUnit(i);
            reference = unit ? unit->GetUnitID() : QString();
            index = i;
            return;
        }
    }
    TextAsAddressRef(text, reference, valid);
}

void IUnitList::ListViewTextToRef(const QString& text, const IPickerListView& view, QString& reference, bool& none,
                                  bool& valid)
{
    reference.clear();
    none = true;
    valid = true;
    if (text.isEmpty())
        return;
    none = false;
    for (int i = 0; i < view.Count(); ++i) {
        const TUnitBase* unit = view.ItemUnit(i);
        if (!unit || view.ImageIndex(i) == UnknownUnitImageIndex)
            continue;
        // Matches the unit's name, not the row's caption. With equal names the first row that is
        // not skipped wins.
        if (unit->GetUnitName() == text) {
            reference = unit->GetUnitID();
            return;
        }
    }
    TextAsAddressRef(text, reference, valid);
}
