// The rows of the mapping page: one per mapping of an N8-family unit (every
// kind but the legacy incoming one), and one per unknown input mapping (a
// legacy incoming mapping no source unit answers).
//
// Field ids are the mapping table's column numbers (MappingColumnCaption);
// field 30 of an input mapping row says whether it links to its source.
#pragma once

#include "views/tables/ListViewItemObject.h"

class TMapping2;
class TMappingV1Incoming;

// Mapping fields the rows know.
enum TMappingField : int
{
    mfdNumber = 0,
    mfdType = 1,
    mfdEnabled = 2,
    mfdName = 3,
    mfdDestination = 4,
    mfdInvert = 6,
    mfdUpdateTime = 7,
    mfdUpdateOffset = 8,
    mfdForceReg = 13,
    mfdFailReg = 14,
    mfdFirstLocalReg = 15,
    mfdFirstRemoteReg = 16,
    mfdRegCount = 17,
    mfdRepeater1 = 18,
    mfdV1Reg = 25,
    mfdV2Reg = 26,
    mfdInputDestination = 28,
    mfdSource = 29,
    mfdLinked = 30,
};

// "HH:MM:SS" (each part at least two digits); "Disabled" for 0 or less.
QString MappingTimeText(qint32 seconds);
// A repeater's text as a table shows it: a unit ID gives the unit's name, or
// "ERROR" when no unit has it; an address reference stays as it is.
QString MappingRepeaterText(const TMapping2* mapping, int index);

// The heading row and the common drawing of a mapping.
class TListViewMapping : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
};

class TListViewMappingData : public TListViewMapping
{
public:
    using TListViewMapping::TListViewMapping;
    void SetListMode() override;
    QString GetDataText(int listIndex, int fieldId) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    int DataCheckState(int listIndex, int fieldId) const override;
    TMapping2* Mapping() const;
    // The text without the failure guard; Error set for the cells drawn in
    // the error colours.
    QString CellTextOf(int fieldId, bool& error) const;
};

class TListViewInputMapping : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
};

class TListViewInputMappingData : public TListViewInputMapping
{
public:
    using TListViewInputMapping::TListViewInputMapping;
    void SetListMode() override;
    QString GetDataText(int listIndex, int fieldId) const override;
    // Position, destination address and both registers by number, the
    // other columns by their text.
    int CompareByField(const TListViewItem* other, int fieldId) const override;
    TMappingV1Incoming* Mapping() const;
};
