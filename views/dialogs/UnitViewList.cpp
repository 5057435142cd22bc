/*
 * Builds the rows of possible mapping destinations, fills combo boxes with them and finds the way
 * back from a combo entry to its unit. BuildDestinationViewList gives the rows to the caller's
 * vector, while the returned list holds bare pointers to them, and FillCombo stores the same
 * pointers as item data. The vector must therefore outlive the list and every combo filled from
 * it.
 */
#include "views/dialogs/UnitViewList.h"

#include "n8model/network/Networks.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "project/units/UnitObject.h"
#include "views/dialogs/DestinationRows.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

// One matching condition is enough to leave a row out. Rows without a unit, such as a typed-in
// address, always stay, and since the unit is not null at the last test, a null ExcludedUnit
// excludes nothing.
bool TUnitViewList::Excludes(const TListViewDestination* row) const
{
    const TUnit* unit = row ? row->GetUnit() : nullptr;
    if (!unit)
        return false;
    return (ExcludeReceiveOnly && unit->IsReceiveOnly()) || (ExcludeWithoutOutputs && unit->HasNoOutputs()) ||
           (ExcludeBroadcastGroups && unit->IsBroadcastGroup()) ||
           (RequireBlockMappings && !unit->SupportsBlockMappings()) || unit == ExcludedUnit;
}

void TUnitViewList::FillCombo(QComboBox* combo) const
{
    if (!combo)
        return;
    const int selected = combo->currentIndex();
    // The selection is remembered by row and not by index, because exclusions can shift the
    // indexes between two fillings.
    void* remembered = selected >= 0 ? combo->itemData(selected).value<void*>() : nullptr;
    // Keeps the combo's listeners from reacting to the clearing and the half-filled states; they
    // are not told of the final selection either.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (IncludeEmpty)
        combo->addItem(QString(), QVariant::fromValue<void*>(nullptr));
    int reselect = -1;
    for (TListViewDestination* row : Rows) {
        if (!row || Excludes(row))
            continue;
        // The count before adding is the index the new item will get: with three entries present,
        // this row becomes index 3.
        if (remembered && row == remembered)
            reselect = combo->count();
        combo->addItem(row->GetDataText(row->GetListIndex(), 1), QVariant::fromValue<void*>(row));
    }
    // Adding to an empty QComboBox can select its first item by itself, so -1 is set explicitly
    // when the remembered row is gone or was the empty entry.
    combo->setCurrentIndex(reselect);
}

int TUnitViewList::IndexOfUnitName(const QComboBox* combo, const QString& name)
{
    for (int i = 0; combo && i < combo->count(); ++i) {
        const TListViewDestination* row = TListViewDestination::OfComboItem(combo, i);
        const TUnit* unit = row ? row->GetUnit() : nullptr;
        if (unit && unit->GetName() == name)
            return i;
    }
    return -1;
}

// A plain name selects the first row of that unit, or nothing if there is none. "#12" is a typed
// number: the selection is dropped and 12 is put into the edit. "#x", or a number for a combo that
// is not editable, leaves the combo as it was.
void TUnitViewList::SelectUnitReference(QComboBox* combo, const QString& reference)
{
    if (!combo || reference.isEmpty())
        return;
    if (!reference.startsWith(u'#')) {
        combo->setCurrentIndex(IndexOfUnitName(combo, reference));
        return;
    }
    bool number = false;
    reference.mid(1).toInt(&number);
    if (number && combo->isEditable()) {
        // The order matters, because setting the index to -1 also clears the edit text.
        combo->setCurrentIndex(-1);
        combo->setEditText(reference.mid(1));
    }
}

int FindDestinationItem(const QComboBox* combo, const QString& unitName, bool unitRow, const QString& deviceName)
{
    for (int i = 0; combo && i < combo->count(); ++i) {
        const TListViewDestination* row = TListViewDestination::OfComboItem(combo, i);
        if (!row || row->GetUnitName() != unitName)
            continue;
        // A unit and its interfaces share the unit name, so the kind picks out the unit's own row
        // and the device name picks out one interface.
        if (unitRow ? row->GetDestinationKind() == dkUnit : row->GetDeviceName() == deviceName)
            return i;
    }
    return -1;
}

TUnit* SelectedDestinationUnit(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return nullptr;
    const QString text = combo->currentText();
    // In an editable combo the user can type over the text while the current index still points at
    // the old item; such text no longer stands for that item's unit.
    if (text.isEmpty() || text != combo->itemText(combo->currentIndex()))
        return nullptr;
    const TListViewDestination* row = TListViewDestination::OfComboItem(combo, combo->currentIndex());
    return row ? row->GetUnit() : nullptr;
}

namespace {

template <class TLess> void StableSortUnits(QList<TUnitBase*>& units, TLess less)
{
    // Pairs with a non-unit compare equal.
    std::stable_sort(units.begin(), units.end(),
                     [&less](const TUnitBase* a, const TUnitBase* b) { return a && b && less(*a, *b); });
}

} // namespace

// Units with equal addresses keep their order: addresses 5, 3, 5 of units A, B, C come out as B,
// A, C.
void SortUnitsByAddress(QList<TUnitBase*>& units)
{
    StableSortUnits(units, [](const TUnitBase& a, const TUnitBase& b) { return a.GetAddress() < b.GetAddress(); });
}

void SortUnitsByName(QList<TUnitBase*>& units)
{
    // Compares by character code, so "Zeta" comes before "alpha".
    StableSortUnits(units, [](const TUnitBase& a, const TUnitBase& b) {
        return QString::compare(a.GetUnitName(), b.GetUnitName(), Qt::CaseSensitive) < 0;
    });
}

TUnitViewList BuildDestinationViewList(const TUnitsBase* units, QObject* owner, const TUnit* unit,
                                       const TDestinationRowKinds& kinds, std::vector<TListViewItemPtr>& rows)
{
    TUnitViewList list;
    list.Unit = unit;
    auto keep = [&list, &rows](auto row) {
        // The list takes its pointer first, because release leaves the row variable null.
        list.Add(row.get());
        rows.push_back(TListViewItemPtr(row.release()));
    };
    // The count before adding is the row's own index. With both entry rows present, a first unit
    // with two interfaces takes 2, 3 and 4, and the next unit starts at 5.
    if (kinds.AddressEntry)
        keep(TListViewItem::CreateWithIndex<TListViewAddressEnter>(owner, nullptr, list.Count()));
    if (kinds.IPAddressEntry)
        keep(TListViewItem::CreateWithIndex<TListViewIPAddressEnter>(owner, nullptr, list.Count()));
    if (!units)
        return list;
    QList<TUnitBase*> sorted;
    for (TUnit* each : units->GetItemsOfClass<TUnit>())
        sorted.append(each);
    SortUnitsByName(sorted);
    for (TUnitBase* each : sorted) {
        if (kinds.Units) {
            auto row = TListViewItem::CreateWithIndex<TListViewUnit>(owner, each, list.Count());
            row->SetDestinationKind(dkUnit);
            keep(std::move(row));
        }
        const TIPAddressInformation* networks =
            TIPAddressInformation::AsIPAddressInformation(each->GetNetworkInformation());
        // Such a unit keeps its own row, if units were asked for, but gets no interface rows.
        if (!networks)
            continue;
        // This fixed order puts radio before Ethernet for each unit; an interface is added only if
        // its bit is requested and the unit has one of that kind.
        const std::pair<int, quint8> interfaces[] = {{dnRadio, TNetwork::nkRadio}, {dnEthernet, TNetwork::nkEthernet}};
        for (const auto& [bit, kind] : interfaces)
            if ((kinds.NetworkKinds & bit) != 0)
                if (TNetwork* network = networks->FindByKind(kind, 0))
                    keep(TListViewItem::CreateWithIndex<TListViewNetworkDevice>(owner, network, list.Count()));
    }
    return list;
}
