/*
 * Turns mappings into the text, check states, error styling and sort order of list rows. The
 * heading classes choose the columns and their captions, and the data classes fetch the bound
 * mapping anew on each call and format one field of it, so a row holds no copied values here. A
 * row without a mapping gives empty text, no check state and equal order. Exceptions from the
 * model are caught in the cell and compare methods, so one bad mapping does not stop the list from
 * being drawn or sorted.
 */
#include "views/n8/mappings/MappingRows.h"

#include "foundation/core/Exceptions.h"
#include "n8model/mappings/MappingList.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"
#include "views/n8/registers/IOSelectorCombo.h"

namespace {

const QString Dash = QStringLiteral("-");
const QString ErrorText = QStringLiteral("ERROR");

// Pads with a zero to two digits but does not cut longer values: 5 gives "05" and 100 gives "100".
QString TwoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString DottedAddress(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number(address >> 24), QString::number((address >> 16) & 0xFF),
             QString::number((address >> 8) & 0xFF), QString::number(address & 0xFF));
}

// The position of the mapping in its list, from 1.
QString PositionText(const TObjectBasic* item)
{
    // The position comes from the owner, so an item whose owner is not a list has no number and
    // gets empty text.
    const auto* list =
        item ? dynamic_cast<const TObjectListBase*>(dynamic_cast<const TObjectBase*>(item)->GetOwner()) : nullptr;
    return list ? QString::number(list->IndexOf(item) + 1) : QString();
}

} // namespace

// Zero and negative times both read as disabled. Hours do not wrap at a day: 3725 gives "01:02:05"
// and 90000 gives "25:00:00".
QString MappingTimeText(qint32 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("Disabled");
    return TwoDigits(seconds / 3600) + QLatin1Char(':') + TwoDigits(seconds % 3600 / 60) + QLatin1Char(':') +
           TwoDigits(seconds % 60);
}

// Text that is not a unit reference is returned unchanged. A reference that cannot be resolved,
// for want of a unit list or of the unit in it, gives ErrorText, which CellTextOf compares against
// to flag the cell.
QString MappingRepeaterText(const TMapping2* mapping, int index)
{
    const QString text = mapping->GetRepeaterText(index);
    if (!IUnitList::IsUnitIDRef(text))
        return text;
    const IUnitList* units = mapping->GetUnits();
    const TUnit* unit = units ? units->FindByID(text) : nullptr;
    return unit ? unit->GetUnitName() : ErrorText;
}

// ---- Mapping rows --------------------------------------------------------------------------------

void TListViewMapping::ClearColumnMap()
{
    TListViewItem::ClearColumnMap();
    for (int field : {mfdNumber, mfdType, mfdEnabled, mfdName, mfdDestination, mfdFirstLocalReg, mfdFirstRemoteReg,
                      mfdRegCount, mfdInvert, mfdUpdateTime, mfdUpdateOffset, mfdForceReg, mfdFailReg})
        AddColumnField(0, field);
    // The repeater fields are five consecutive ids starting at mfdRepeater1; CellTextOf subtracts
    // that base again to get the index.
    for (int i = 0; i < 5; ++i)
        AddColumnField(0, mfdRepeater1 + i);
    SetFieldColumnWidth(mfdEnabled, 30);
    SetFieldColumnWidth(mfdInvert, 30);
}

QString TListViewMapping::GetFieldText(int fieldId, int) const
{
    return MappingColumnCaption(fieldId);
}

void TListViewMappingData::SetListMode()
{
    SetHeadingMode(false);
}

TMapping2* TListViewMappingData::Mapping() const
{
    return TMapping2::AsMapping2(GetBoundObject());
}

// Text and error flag come from the same switch because GetDataText uses the one and
// DataDisplayProperties the other, which keeps the styling in step with what is shown. Getters may
// throw from here; both callers catch.
QString TListViewMappingData::CellTextOf(int fieldId, bool& error) const
{
    error = false;
    const TMapping2* mapping = Mapping();
    if (!mapping)
        return QString();
    // A maximum of zero means the mapping moves no registers, so its register columns show a dash
    // instead of asking for register 0.
    const bool noRegisters = mapping->GetMaxRegisterCount() == 0;
    switch (fieldId) {
    case mfdNumber:
        return PositionText(mapping);
    case mfdType:
        return MappingKindText(mapping->GetKind());
    // These two cells carry no text; DataCheckState supplies their state.
    case mfdEnabled:
    case mfdInvert:
        return QString();
    case mfdName:
        // A name of invalid length is still shown in full, only flagged.
        error = !mapping->IsNameLengthValid();
        return mapping->GetName();
    case mfdDestination: {
        if (mapping->HasDestinationID()) {
            const TUnit* unit = mapping->GetDestinationUnit();
            // A poll mapping that points at its own unit is flagged, though the unit's name is
            // still shown. A destination id without a unit falls back to the stored text and is
            // not flagged.
            if (const auto* poll = TMappingPoll::AsMappingPoll(const_cast<TMapping2*>(mapping)))
                error = unit && unit == poll->GetUnit();
            return unit ? unit->GetUnitName() : mapping->GetDestinationText();
        }
        if (mapping->IsMesh())
            return DottedAddress(mapping->GetDestinationIP());
        const int value = mapping->GetDestinationValue();
        // Only 1 to 127 is shown as an address, so 5 gives "#5" while 0 and 128 leave the cell
        // empty.
        return value >= 1 && value <= 127 ? QStringLiteral("#") + QString::number(value) : QString();
    }
    case mfdUpdateTime:
        return MappingTimeText(mapping->GetUpdatePeriod());
    case mfdUpdateOffset:
        return MappingTimeText(mapping->GetUpdateOffset());
    case mfdForceReg:
    case mfdFailReg: {
        const TIORegisterCell cell = IORegisterCell(
            GetBoundObject(), fieldId == mfdForceReg ? mapping->GetForceReg() : mapping->GetFailReg(), true);
        error = cell.Error;
        return cell.Text;
    }
    case mfdFirstLocalReg: {
        if (noRegisters)
            return Dash;
        // The local side needs the mapping's own unit to name the register, so its absence is an
        // error. The remote side below may have no known unit and then shows the register text as
        // stored.
        const TUnit* unit = mapping->GetUnit();
        if (!unit) {
            error = true;
            return ErrorText;
        }
        return unit->GetIODisplayName(mapping->GetLocalRegisterText(0));
    }
    case mfdFirstRemoteReg: {
        if (noRegisters)
            return Dash;
        const QString text = mapping->GetRemoteRegisterText(0);
        const TUnit* unit = mapping->GetDestinationUnit();
        return unit ? unit->GetIODisplayName(text) : text;
    }
    case mfdRegCount:
        return noRegisters ? Dash : QString::number(mapping->GetRegisterCount());
    default:
        if (fieldId >= mfdRepeater1 && fieldId < mfdRepeater1 + 5) {
            if (mapping->GetRepeaterCount() == 0)
                return Dash;
            const QString text = MappingRepeaterText(mapping, fieldId - mfdRepeater1);
            error = text == ErrorText;
            return text;
        }
        return Dash;
    }
}

QString TListViewMappingData::GetDataText(int, int fieldId) const
{
    try {
        bool error = false;
        return CellTextOf(fieldId, error);
    } catch (const std::exception&) {
        return QStringLiteral("***");
    }
}

TDisplayProperties TListViewMappingData::DataDisplayProperties(int, int fieldId,
                                                               const TDisplayProperties& properties) const
{
    bool error = false;
    try {
        CellTextOf(fieldId, error);
    } catch (const std::exception&) {
        // A cell that shows "***" because its getter threw is styled as an error too.
        error = true;
    }
    return ErrorTextStyle(properties, error);
}

// Gives 1 or 0 for the two check fields and -1 for other fields, which have no check state.
int TListViewMappingData::DataCheckState(int, int fieldId) const
{
    const TMapping2* mapping = Mapping();
    if (!mapping)
        return -1;
    if (fieldId == mfdEnabled)
        return mapping->GetEnabled() ? 1 : 0;
    if (fieldId == mfdInvert)
        return mapping->GetInvert() ? 1 : 0;
    return -1;
}

// ---- Input mapping rows ------------------------------------------------------------------------

void TListViewInputMapping::ClearColumnMap()
{
    TListViewItem::ClearColumnMap();
    for (int field : {mfdNumber, mfdInputDestination, mfdSource, mfdV2Reg, mfdV1Reg})
        AddColumnField(0, field);
    for (int i = 0; i < 5; ++i)
        AddColumnField(0, mfdRepeater1 + i);
}

QString TListViewInputMapping::GetFieldText(int fieldId, int) const
{
    return MappingColumnCaption(fieldId);
}

void TListViewInputMappingData::SetListMode()
{
    SetHeadingMode(false);
}

TMappingV1Incoming* TListViewInputMappingData::Mapping() const
{
    return TMappingV1Incoming::AsMappingV1Incoming(GetBoundObject());
}

QString TListViewInputMappingData::GetDataText(int, int fieldId) const
{
    TMappingV1Incoming* mapping = Mapping();
    if (!mapping)
        return QString();
    try {
        switch (fieldId) {
        case mfdNumber:
            return PositionText(mapping);
        case mfdType:
            return MappingKindText(mapping->GetKind());
        case mfdInputDestination: {
            const int address = mapping->GetVirtualAddress();
            return address >= 1 ? QString::number(address) : QString();
        }
        case mfdSource: {
            const QString source = mapping->GetSourceText();
            const IUnitList* units = mapping->GetUnits();
            // An unresolved source shows its raw text, unlike a repeater, which would show
            // ErrorText.
            const TUnit* unit = units && IUnitList::IsUnitIDRef(source) ? units->FindByID(source) : nullptr;
            return unit ? unit->GetUnitName() : source;
        }
        case mfdV2Reg: {
            const TUnit* unit = mapping->GetUnit();
            const QString number = QString::number(mapping->GetIMReg());
            // The "#" turns the bare number into the register reference handed to the unit for
            // naming: 12 is passed as "#12". Without a unit the plain number is shown.
            return unit ? unit->GetIODisplayName(QStringLiteral("#") + number) : number;
        }
        case mfdV1Reg:
            return QString::number(mapping->GetIReg());
        case mfdLinked:
            return mapping->IsLinkedToSource() ? QStringLiteral("OK") : ErrorText;
        default:
            if (fieldId >= mfdRepeater1 && fieldId < mfdRepeater1 + 5)
                return mapping->GetRepeaterCount() == 0 ? Dash : MappingRepeaterText(mapping, fieldId - mfdRepeater1);
            return Dash;
        }
    } catch (const std::exception&) {
        return QStringLiteral("***");
    }
}

// Numeric fields are compared as numbers, since as text "10" would sort before "9". The remaining
// fields compare by their displayed text, ignoring case.
int TListViewInputMappingData::CompareByField(const TListViewItem* other, int fieldId) const
{
    const auto* row = dynamic_cast<const TListViewInputMappingData*>(other);
    TMappingV1Incoming* a = Mapping();
    TMappingV1Incoming* b = row ? row->Mapping() : nullptr;
    if (!a || !b)
        return 0;
    // Compares instead of subtracting, so a large 64-bit difference cannot overflow or change sign
    // when narrowed to int.
    const auto compare = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    try {
        switch (fieldId) {
        case mfdNumber: {
            const auto* list = dynamic_cast<const TObjectListBase*>(a->GetOwner());
            // Both positions are looked up in the list that owns this row's mapping, so the order
            // is meaningful only for rows of the same list.
            return list ? compare(list->IndexOf(a), list->IndexOf(b)) : 0;
        }
        case mfdInputDestination:
            return compare(a->GetVirtualAddress(), b->GetVirtualAddress());
        case mfdV2Reg:
            return compare(a->GetIMReg(), b->GetIMReg());
        case mfdV1Reg:
            return compare(a->GetIReg(), b->GetIReg());
        default:
            // The row pointer is not null here, because the check above already required its
            // mapping.
            return QString::compare(GetDataText(0, fieldId), row->GetDataText(0, fieldId), Qt::CaseInsensitive);
        }
    } catch (const std::exception&) {
        return 0;
    }
}
