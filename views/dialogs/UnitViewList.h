// Lists of destination rows that fill combo boxes, the look-ups on such
// combo boxes, and the copies and sorts of unit lists the destination lists
// are built from.
#pragma once

#include "views/tables/ListViewItemObject.h"

#include <QList>
#include <QString>

#include <vector>

class QComboBox;
class QObject;
class TListViewDestination;
class TUnit;
class TUnitBase;
class TUnitsBase;

// Destination rows (not owned) and the filters with which they fill a combo
// box; each item's data is its row.
class TUnitViewList
{
public:
    QList<TListViewDestination*> Rows;
    // The unit whose destinations the list offers (the unit being edited).
    const TUnit* Unit = nullptr;
    QComboBox* OwnCombo = nullptr;
    bool IncludeEmpty = false;
    bool ExcludeReceiveOnly = false;
    bool ExcludeWithoutOutputs = false;
    bool ExcludeBroadcastGroups = false;
    bool RequireBlockMappings = false;
    const TUnit* ExcludedUnit = nullptr;

    void Add(TListViewDestination* row) { Rows.append(row); }
    int Count() const { return int(Rows.size()); }

    // Refills the combo box (nothing for nil): an empty first item when
    // asked, then the rows the filters let through (rows without a unit
    // always); the item selected before stays selected while it is offered.
    void FillCombo(QComboBox* combo) const;
    void FillOwnCombo() const { FillCombo(OwnCombo); }
    // Whether the filters keep the row out.
    bool Excludes(const TListViewDestination* row) const;

    // The first item whose row's unit has the object name; -1 when none.
    static int IndexOfUnitName(const QComboBox* combo, const QString& name);
    // An ID reference selects its unit's item (none when not offered); "#"
    // and a number puts the number into the edit text; anything else
    // changes nothing.
    static void SelectUnitReference(QComboBox* combo, const QString& reference);
};

// The first item whose row has the unit name and either the device name
// (unitRow off) or the unit destination kind (unitRow on); -1 when none.
int FindDestinationItem(const QComboBox* combo, const QString& unitName, bool unitRow, const QString& deviceName);
// The selected row's unit; nil when nothing is selected, the edit text is
// empty or differs from the selected item's text.
TUnit* SelectedDestinationUnit(const QComboBox* combo);

// Sorts keep units with equal keys in their order; pairs in which one is
// not a unit compare equal.
void SortUnitsByAddress(QList<TUnitBase*>& units);
void SortUnitsByName(QList<TUnitBase*>& units);

// Which rows a destination list is built with. NetworkKinds: bit 0 the
// Ethernet interface rows, bit 1 the radio interface rows.
struct TDestinationRowKinds
{
    bool AddressEntry = false;
    bool IPAddressEntry = false;
    bool Units = true;
    int NetworkKinds = 0;
};
constexpr int dnEthernet = 1;
constexpr int dnRadio = 2;

// The destination list of the mapping editors: the entry rows asked for
// (address, then IP address), then for each unit of the list sorted by name
// its unit row and, when it has IP interfaces, its radio and its Ethernet
// interface rows as asked. The rows are created for the owner and handed to
// `rows`, which keeps them while the list is in use; the list's filters are
// left off for the caller to set.
TUnitViewList BuildDestinationViewList(const TUnitsBase* units, QObject* owner, const TUnit* unit,
                                       const TDestinationRowKinds& kinds, std::vector<TListViewItemPtr>& rows);
