/*
 * Implements the legacy mappings that arrive at an N8 unit, the list that holds them and the
 * sorted index used to look them up. A mapping joins a source, a repeater path, a virtual address
 * and a legacy register to one register of the unit, which it marks as used. The index packs
 * route, virtual address and legacy register into one number per mapping, so whatever changes one
 * of these must invalidate it, and lookups rebuild it when needed. AddFromRecord is the main way
 * in: it finds or creates the mapping, allocates a virtual address where none has room, and undoes
 * its changes when a step throws. Records give the repeaters in the opposite order to the
 * mappings, hence the reversals at each crossing.
 */
#include "foundation/objects/ObjectChange.h"
#include "foundation/objects/RememberedCast.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/io/IOList.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitN8Class.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/ConfiguredUnit.h"
#include "project/units/UnitObject.h"

#include <algorithm>

namespace {

constexpr int LastUnitAddress = 127;
// The highest address FindSpareVirtualAddress hands out; virtual addresses that already exist may
// go up to 127.
constexpr int LastRadioAddress = 95;

bool IsUnitAddress(int address)
{
    return address >= 1 && address <= LastUnitAddress;
}

TIOs* IOsOf(const TUnitBase* unit)
{
    // Asked for each row of a table, whose units' registers are of one class.
    static thread_local TRememberedCast<TIOs> asIOs;
    return unit ? asIOs(unit->GetN8IORegisters()) : nullptr;
}

// The legacy registers a source may send to: 8 from its output offset, 8
// for serial expansion units, else 0..255.
void SourceWindow(const TUnit* source, qint32& first, qint32& last)
{
    // An output offset of 16 gives the window 16 to 23. An offset of 0 counts as none, and a null
    // source gets the full 0 to 255.
    if (source && source->UsesOutputOffset() && source->GetOutputOffset() > 0) {
        first = source->GetOutputOffset();
        last = first + 7;
    } else {
        first = 0;
        last = source && source->IsSerialExpansionUnit() ? 7 : 255;
    }
}

} // namespace

// Turns a record's path into a mapping's path and back again: A, B, C becomes C, B, A, and a
// second call restores it. An empty path stays empty.
QStringList ReversedPath(const QStringList& path)
{
    QStringList reversed = path;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// ---- TMappingV1Incoming ------------------------------------------------------------------

TMappingV1Incoming::TMappingV1Incoming(IObjectInterface* owner) : TMapping2(owner, {false, false})
{
    // The destination of an incoming mapping is its source.
    FDestination->SetDatabaseElementName(QStringLiteral("Src"));
    // Its settings (the unit lookup of every destination, its own ID
    // element) are shared by the source of every incoming mapping, taken
    // from the first one made.
    static const TFieldDynamic::TSettings source = [this] {
        // Runs once, while the first mapping is constructed, which is why capturing this is
        // enough: the lambda is called on the spot and not kept. Later mappings only take over the
        // finished settings.
        FDestination->SetIDElementName(QStringLiteral("IDSrc"));
        return FDestination->GetSettings();
    }();
    FDestination->UseSettings(source);
    FDestination->SetRange(-1, 127, -1);
    FDestination->SetLowestNumber(1);
    FDestination->ResetToDefault();
    // A value of 0 or below stands for the unit's own address, so readers that need a real address
    // go through GetVirtualAddress and not through the field.
    FIDstAddr = NewField<TFieldInteger>(QStringLiteral("IDstAddr"), [](TFieldInteger& field) {
        // The value hook, shared by every incoming mapping: the mapping that
        // owns the field gives its virtual address.
        static const TFieldDynamic::TSettings virtualAddress = [] {
            TFieldInteger model(nullptr, QStringLiteral("Model"));
            // The hook captures nothing and finds the mapping through the sender's owner; this is
            // what lets one settings object serve the fields of all mappings. The field's own
            // number is ignored, and an owner of another class gives -1.
            model.SetOnMapValue([](TFieldDynamic* sender, qint32) {
                const auto* mapping = dynamic_cast<const TMappingV1Incoming*>(::AsObjectBasic(sender->GetOwner()));
                return mapping ? mapping->GetVirtualAddress() : -1;
            });
            return model.GetSettings();
        }();
        field.SetDatabaseElementName(QStringLiteral("Dst"));
        field.SetRange(-1, 127, -1);
        field.ResetToDefault();
        field.UseSettings(virtualAddress);
    });
    // The legacy register, at most 255 so that it fits the lowest byte of the index's full key; -1
    // means not set.
    FIReg = NewField<TFieldInteger>(QStringLiteral("IReg"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("V1Reg"));
        field.SetRange(-1, 255, -1);
        field.ResetToDefault();
    });
    // The register of this unit that receives the value. It is stored as "Reg", while the legacy
    // register above goes under "V1Reg".
    FIMReg = NewField<TFieldInteger>(QStringLiteral("IMReg"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("Reg"));
        field.SetRange(-1, 65535, -1);
        field.ResetToDefault();
    });
    AddFields({FDestination});
    for (int i = 0; i < GetRepeaterCount(); ++i)
        AddFields({RepeaterField(i)});
    AddFields({FIDstAddr, FIReg, FIMReg});
    SetEditFormClass(N8ViewClasses().InputMappingLinkerForm);
}

// The source text is either a unit ID or an address with one leading character, so "#12" is looked
// up as "12". Null when there is no unit list, the text is empty or no unit matches.
TUnit* TMappingV1Incoming::FindSourceUnit() const
{
    const IUnitList* units = GetUnits();
    const QString source = GetSourceText();
    if (!units || source.isEmpty())
        return nullptr;
    if (IUnitList::IsUnitIDRef(source))
        return units->FindByID(source);
    return units->FindByAddressText(source.mid(1));
}

namespace {

// A unit whose class the program configures itself (N8 units among them).
bool IsConfiguredClass(const TUnit* unit)
{
    return dynamic_cast<const IConfiguredUnit*>(unit) || dynamic_cast<const TUnitN8Class*>(unit);
}

// The sender keeps a mapping to the destination's register along the path
// (the register counted from 0, as the legacy registers are; a legacy unit
// keeps it counted from 1).
bool SourceKeepsMapping(const TUnit* source, const QString& destination, const QString& registerRef,
                        const QStringList& path)
{
    // The path is expected in the sender's order, so callers holding a mapping's path reverse it
    // first. Which question is put to the sender depends on its class, and the N8 test comes
    // first.
    if (!source)
        return false;
    if (const auto* n8 = dynamic_cast<const TUnitN8Class*>(source))
        return n8->IsValidMappingDestination(destination, registerRef, 0, path);
    // A gateway image keeps its routes per remote, not per register.
    if (source->IsType240C())
        return source->HasMappingWithPath(destination, path);
    // For the remaining units a path of five or more repeaters counts as not kept, without asking
    // the unit.
    return path.size() < 5 && source->HasMappingOnPath(destination, registerRef, false, path);
}

} // namespace

// Narrows the source to the one unit that really sends, since several units can answer to one
// address, and gives the register as that unit numbers it. Both arguments are in and out: on false
// they are left as they came, and callers rely on this to go on with the unit they had.
bool TMappingV1Incoming::FindSource(TUnit*& source, QString& registerText) const
{
    const IUnitList* units = GetUnits();
    if (!units || !source)
        return false;
    const qint32 iReg = GetIReg();
    if (IsConfiguredClass(source) || source->HasVirtualAddress() || source->IsModel720K()) {
        const QList<TUnit*> owners = units->ListUnitsOwningAddress(source->GetAddress());
        const QString registerRef = QStringLiteral("#") + QString::number(iReg);
        TUnit* found = nullptr;
        // A sole owner of the address is taken without asking whether it keeps the mapping. Among
        // several, the first that keeps it wins; with no owner, or none that keeps it, the search
        // fails.
        if (owners.size() == 1) {
            found = owners.front();
        } else {
            const QString destination = GetVirtualAddressText();
            const QStringList path = ReversedPath(GetRepeaterPath());
            for (TUnit* owner : owners)
                if (SourceKeepsMapping(owner, destination, registerRef, path)) {
                    found = owner;
                    break;
                }
        }
        if (!found)
            return false;
        source = found;
        registerText = QString::number(iReg);
        return true;
    }
    if (source->HasNoOutputs() && iReg >= 0) {
        // Each secondary address of the sender's address takes a block of
        // eight legacy registers.
        const int offset = iReg / 8 * 8;
        // Legacy register 19 gives offset 16, so the unit with secondary address 2 is looked up,
        // and its register text becomes "3". If the unit found is a model 720K, the text stays
        // "19".
        TUnit* found = units->FindByAddressAndSecondary(source->GetAddressText(), offset / 8);
        if (!found)
            return false;
        source = found;
        registerText = QString::number(found->IsModel720K() ? iReg : iReg - offset);
        return true;
    }
    return false;
}

// Answers the same question as LinkToSource but changes nothing. The result of FindSource is not
// needed: when it fails, the unit and register set here are still in place and are the ones
// checked.
bool TMappingV1Incoming::IsLinkedToSource() const
{
    TUnit* source = FindSourceUnit();
    if (!source)
        return false;
    QString registerText = QString::number(GetIReg());
    FindSource(source, registerText);
    return SourceKeepsMapping(source, GetVirtualAddressText(), QStringLiteral("#") + registerText,
                              ReversedPath(GetRepeaterPath()));
}

bool TMappingV1Incoming::LinkToSource()
{
    TUnit* source = FindSourceUnit();
    if (!source)
        return false;
    QString registerText = QString::number(GetIReg());
    // The stored source text is replaced by the ID of the unit found, so a source known only as
    // "#12" becomes tied to that unit. Nothing is written when the ID is already there. Units of
    // type 240C keep the text they have.
    if (FindSource(source, registerText) && !source->IsType240C() && source->GetUnitID() != GetSourceText()) {
        SetSourceText(source->GetUnitID());
        // The source text goes into the route keys, so an index built before the change no longer
        // fits.
        if (TMappingsV1Incoming* list = GetIncomingList())
            list->InvalidateIndex();
        ApplyChangeSaveIf(false, true, true, nullptr);
    }
    // The answer is whether the sender keeps the mapping, not whether the source text was changed.
    return SourceKeepsMapping(source, GetVirtualAddressText(), QStringLiteral("#") + registerText,
                              ReversedPath(GetRepeaterPath()));
}

int TMappingV1Incoming::GetKind() const
{
    return mk2LegacyIncoming;
}

TMappingsV1Incoming* TMappingV1Incoming::GetIncomingList() const
{
    return dynamic_cast<TMappingsV1Incoming*>(GetOwner());
}

// Follows a renumbered virtual address: a mapping with 40 stored moves to 41 when "#40" becomes
// "#41". The comparison uses the stored value, and addresses below 1 are refused, so a mapping on
// the unit's own address, stored as 0, is not touched here and needs no update.
bool TMappingV1Incoming::UnitAddressChanged(TUnitBase*, const QString& oldAddress, const QString& newAddress)
{
    const int before = HashRefToUnitAddress(oldAddress);
    const int after = HashRefToUnitAddress(newAddress);
    if (before < 1 || after < 1 || before != FIDstAddr->GetValue())
        return false;
    SetVirtualAddress(after);
    return true;
}

bool TMappingV1Incoming::UpdateRoute()
{
    const QStringList before = GetRouteTexts();
    if (!ResolveRouteReversed(false, 1, 0))
        return false;
    // A route the resolution left as it was needs no storing.
    if (GetRouteTexts() == before)
        return false;
    // Outside a project the new route stays in memory only; the result is true all the same, as
    // the route did change.
    if (GetProjectUnits())
        ApplyChangeSaveIf(true, true, false, nullptr);
    return true;
}

void TMappingV1Incoming::LoadFromDatabase(bool deep)
{
    TMapping2::LoadFromDatabase(deep);
    // The register is reserved after the base class has read the fields, because the marks are
    // worked out from the register they hold.
    ReserveRegister();
}

void TMappingV1Incoming::ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    TMapping2::ReadConfiguration(document, row, deep, version);
    ReserveRegister();
}

// The destination reference must resolve to an address. If it does not, the exception leaves
// before any field has been set. The path is reversed from the record's order into the mapping's.
void TMappingV1Incoming::AssignFromRecord(const TMappingV1InputRecord& record, qint32 iReg, qint32 imReg)
{
    const IUnitList* units = GetUnits();
    int address = -1;
    if (!units || !units->RefToAddress(record.DestinationRef, address))
        throw EMapping2InmappingInvalidVirtualAddress();
    Assign(record.SourceUnitName, ReversedPath(record.RepeaterPath), imReg, iReg, address);
}

void TMappingV1Incoming::Assign(const QString& sourceText, const QStringList& path, qint32 imReg, qint32 iReg,
                                int virtualAddress)
{
    SetSourceText(sourceText);
    SetRepeaterPath(path);
    SetVirtualAddress(virtualAddress);
    FIReg->SetValue(iReg);
    FIMReg->SetValue(imReg);
    // Source, path, virtual address and legacy register all go into the index keys, and all have
    // just been set.
    if (TMappingsV1Incoming* list = GetIncomingList())
        list->InvalidateIndex();
    // A mapping not yet bound to the database only has its fields set; storing it is left to the
    // caller.
    if (IsDatabaseBound())
        ApplyChangeSaveIf(true, true, false, nullptr);
}

void TMappingV1Incoming::ReserveRegister()
{
    HoldRegisterMarks();
}

void TMappingV1Incoming::ReleaseRegister()
{
    ReleaseRegisterMarks();
}

// Describes what this mapping occupies: one register, as a mark of kind 0. Without a unit, without
// I/Os at that unit or with a negative register, the block list stays empty.
// RegisterMarkDifferences counts from this same description, so a change here also changes what it
// expects the units to keep.
TMapping2::TRegisterMarks TMappingV1Incoming::GetRegisterMarks() const
{
    TRegisterMarks marks;
    marks.Kind = 0;
    if (TUnit* unit = GetUnit(); unit && IOsOf(unit) && GetIMReg() >= 0) {
        marks.Unit = unit;
        marks.Blocks.append({GetIMReg(), 1});
    }
    return marks;
}

// Works on the unit passed in, not on GetUnit. A unit without I/O registers is passed over.
void TMappingV1Incoming::MarkRegisters(TUnit& unit, const TRegisterBlock& block, bool used)
{
    TIOs* ios = IOsOf(&unit);
    if (!ios)
        return;
    if (used)
        ios->MarkRegistersUsedBy(block.First, block.Count);
    else
        ios->UnmarkRegistersUsedBy(block.First, block.Count);
}

qint32 TMappingV1Incoming::GetIReg() const
{
    return FIReg->GetValue();
}

qint32 TMappingV1Incoming::GetIMReg() const
{
    return FIMReg->GetValue();
}

void TMappingV1Incoming::SetIMReg(qint32 reg)
{
    FIMReg->SetValue(reg);
}

// With 40 stored the result is 40; with 0 or -1 stored it is the unit's present address, and -1 if
// there is no unit.
int TMappingV1Incoming::GetVirtualAddress() const
{
    if (FIDstAddr->GetValue() > 0)
        return FIDstAddr->GetValue();
    const TUnit* unit = GetUnit();
    return unit ? unit->GetAddress() : -1;
}

// The own address is stored as 0, so such a mapping goes along when the unit is renumbered. At
// unit 5, setting 5 stores 0 and setting 40 stores 40.
void TMappingV1Incoming::SetVirtualAddress(int address)
{
    const TUnit* unit = GetUnit();
    FIDstAddr->SetValue(unit && address == unit->GetAddress() ? 0 : address);
}

// Gives "#40" for a separate virtual address but the unit's ID for its own address, the form in
// which senders are asked for their destination. Empty when there is no unit.
QString TMappingV1Incoming::GetVirtualAddressText() const
{
    if (FIDstAddr->GetValue() > 0)
        return QStringLiteral("#") + QString::number(FIDstAddr->GetValue());
    const TUnit* unit = GetUnit();
    return unit ? unit->GetUnitID() : QString();
}

// The raw value, in which the own address remains recognizable as 0. DeleteIncoming depends on
// that difference.
qint32 TMappingV1Incoming::GetStoredVirtualAddress() const
{
    return FIDstAddr->GetValue();
}

// ---- The index ------------------------------------------------------------------------------

void TMappingsV1IncomingIndex::EnsureValid()
{
    if (!FValid)
        Rebuild();
}

void TMappingsV1IncomingIndex::Rebuild()
{
    FItems.clear();
    FBySourceRoute.clear();
    FBySourceRouteMade = false;
    FValid = true;
    if (!FOwner)
        return;
    // Stays false until the sort is done, so that an exception halfway leaves the index marked for
    // another rebuild.
    FValid = false;
    const IUnitList* units = FOwner->GetUnits();
    for (int i = 0; i < FOwner->GetCount(); ++i) {
        TMappingV1Incoming* mapping = FOwner->Incoming(i);
        if (!mapping)
            continue;
        // The keys live in the mappings themselves, so those of the last build are cleared first.
        // A mapping with a legacy register outside 0 to 255, or in a list without units, keeps 0
        // in all three; it stays in the index but has no route to be found by.
        mapping->SourceRouteKey = mapping->VirtualRouteKey = mapping->FullKey = 0;
        const qint32 iReg = mapping->GetIReg();
        if (units && iReg >= 0 && iReg <= 255) {
            const QString source = mapping->GetSourceText();
            const QStringList path = mapping->GetRepeaterPath();
            mapping->SourceRouteKey = units->PathKeyFromRef(source, path);
            // A route that resolved is the virtual route with byte 1 left
            // out (PathKey gives 0 unless both addresses lie in 1..127); one
            // that did not is resolved again, as it reports what failed.
            const int virtualAddress = mapping->GetVirtualAddress();
            if (!mapping->SourceRouteKey)
                mapping->VirtualRouteKey = units->PathKeyFromRefAndAddress(source, virtualAddress, path);
            else if (virtualAddress >= 1 && virtualAddress <= 127)
                mapping->VirtualRouteKey = mapping->SourceRouteKey | ShiftToByte(virtualAddress, 1);
            // The lowest byte holds the legacy register and byte 1 the virtual address. Address 40
            // with register 7 therefore ends in hexadecimal 2807. An unresolved route stays 0 and
            // is not given a register, which would make it look like a real key.
            mapping->FullKey = mapping->VirtualRouteKey ? (mapping->VirtualRouteKey | quint64(iReg)) : 0;
        }
        FItems.push_back(mapping);
    }
    // Sorting by the full key puts mappings of one virtual route side by side, with their legacy
    // registers ascending, which TryAddress needs. The sort is stable, so among equal keys the
    // mapping earlier in the list comes first. Keys compare as signed numbers, and FindRange must
    // compare them the same way.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TMappingV1Incoming* a, const TMappingV1Incoming* b) {
        return qint64(a->FullKey) < qint64(b->FullKey);
    });
    FValid = true;
}

TMappingV1Incoming* TMappingsV1IncomingIndex::ItemAt(int index) const
{
    return index >= 0 && index < Count() ? FItems.at(index) : nullptr;
}

// Groups the addresses of all routes on the first call after a rebuild; later calls are plain
// lookups. The index must be valid beforehand. The reference points into the map, so it must not
// be held across a rebuild. Mappings without a resolved route gather under key 0, which callers
// have to rule out.
const QList<int>& TMappingsV1IncomingIndex::VirtualAddressesOfSourceRoute(quint64 key)
{
    if (!FBySourceRouteMade) {
        FBySourceRouteMade = true;
        for (const TMappingV1Incoming* mapping : FItems) {
            QList<int>& addresses = FBySourceRoute[mapping->SourceRouteKey];
            if (const int address = mapping->GetVirtualAddress(); !addresses.contains(address))
                addresses.append(address);
        }
        for (auto& [route, addresses] : FBySourceRoute)
            std::sort(addresses.begin(), addresses.end());
    }
    static const QList<int> none;
    const auto found = FBySourceRoute.find(key);
    return found == FBySourceRoute.end() ? none : found->second;
}

// Walks the sorted items and returns the first unbroken run with the key. For 20 in 10, 20, 20, 30
// it gives first 1 and last 2, stopping at 30. Without a match both are -1 and the result is
// false. Stopping early is right only while the items are in signed key order.
template <class TKeyOf> bool TMappingsV1IncomingIndex::FindRange(quint64 key, TKeyOf keyOf, int& first, int& last) const
{
    first = last = -1;
    for (int i = 0; i < Count(); ++i) {
        const quint64 current = keyOf(FItems.at(i));
        if (current == key) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0 || qint64(current) > qint64(key)) {
            break;
        }
    }
    return first >= 0;
}

bool TMappingsV1IncomingIndex::FindRangeBySourceRoute(quint64 key, int& first, int& last) const
{
    return FindRange(
        key, [](const TMappingV1Incoming* m) { return m->SourceRouteKey; }, first, last);
}

bool TMappingsV1IncomingIndex::FindRangeByVirtualRoute(quint64 key, int& first, int& last) const
{
    return FindRange(
        key, [](const TMappingV1Incoming* m) { return m->VirtualRouteKey; }, first, last);
}

bool TMappingsV1IncomingIndex::FindRangeByFullKey(quint64 key, int& first, int& last) const
{
    return FindRange(
        key, [](const TMappingV1Incoming* m) { return m->FullKey; }, first, last);
}

// ---- TMappingsV1Incoming ---------------------------------------------------------------------

TMappingsV1Incoming::TMappingsV1Incoming(TMappings2* owner)
    : TMappingList(owner, QStringLiteral("V1IncomingMap"), QStringLiteral("KAVROProtocol"),
                   &MakeObjectOfClass<TMappingV1Incoming>, 9, 9),
      FIndex(this)
{}

TMappingsV1Incoming::~TMappingsV1Incoming() = default;

TMappingV1Incoming* TMappingsV1Incoming::Incoming(int index) const
{
    return TMappingV1Incoming::AsMappingV1Incoming(Mapping(index));
}

// The index holds plain pointers to the mappings, so it is invalidated before the item is let go.
void TMappingsV1Incoming::ReleaseItem(int index)
{
    FIndex.Invalidate();
    if (TMappingV1Incoming* mapping = Incoming(index))
        mapping->ReleaseRegister();
}

void TMappingsV1Incoming::DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    FIndex.Invalidate();
    TMappingList::DeleteAt(index, saveFile, notify, skipObserver);
    // Invalidated a second time, because anything that consults the index during the deletion
    // would have rebuilt it meanwhile.
    FIndex.Invalidate();
}

bool TMappingsV1Incoming::UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress)
{
    const bool changed = TMappingList::UnitAddressChanged(unit, oldAddress, newAddress);
    // Done even when no mapping reports a change: the keys are made from the addresses that
    // references resolve to, so they can go stale while the stored texts stay the same.
    FIndex.Invalidate();
    return changed;
}

bool TMappingsV1Incoming::UnitIDChanged(const QString& oldID, const QString& newID)
{
    const bool changed = TMappingList::UnitIDChanged(oldID, newID);
    FIndex.Invalidate();
    return changed;
}

TMappingV1Incoming* TMappingsV1Incoming::FindByRecordAndIReg(const TMappingV1InputRecord& record, qint32 iReg)
{
    // The register is combined into the lowest byte of the key. A value of 256 would spill into
    // the virtual address and could match another route.
    if (iReg < 0 || iReg > 255)
        return nullptr;
    const IUnitList* units = GetUnits();
    if (!units)
        return nullptr;
    FIndex.EnsureValid();
    const quint64 route =
        units->PathKeyFromUnit(record.SourceUnit, record.DestinationRef, ReversedPath(record.RepeaterPath));
    if (!route)
        return nullptr;
    int first = -1;
    int last = -1;
    // If several mappings share the full key, the one earliest in the list is returned.
    return FIndex.FindRangeByFullKey(route | quint64(iReg), first, last) ? FIndex.ItemAt(first) : nullptr;
}

TMappingV1Incoming* TMappingsV1Incoming::FindByRecord(const TMappingV1InputRecord& record,
                                                      const QString& legacyRegisterText)
{
    // Only a register written as a hash reference, such as "#7", can be found; other text gives
    // null.
    if (!IsHashRef(legacyRegisterText))
        return nullptr;
    return FindByRecordAndIReg(record, HashRefToAddress(legacyRegisterText));
}

// The path is used as given, so it must already be in the mappings' order, unlike the path of a
// record.
TMappingV1Incoming* TMappingsV1Incoming::FindByAddress(int sourceAddress, const QStringList& path, int virtualAddress,
                                                       qint32 iReg)
{
    const IUnitList* units = GetUnits();
    if (!units || !IsUnitAddress(sourceAddress) || !IsUnitAddress(virtualAddress) || iReg < 0 || iReg > 255)
        return nullptr;
    FIndex.EnsureValid();
    const quint64 route = units->PathKey(sourceAddress, virtualAddress, path);
    int first = -1;
    int last = -1;
    return route && FIndex.FindRangeByFullKey(route | quint64(iReg), first, last) ? FIndex.ItemAt(first) : nullptr;
}

QList<int> TMappingsV1Incoming::GetVirtualAddresses() const
{
    QList<int> addresses;
    for (int i = 0; i < GetCount(); ++i)
        if (const TMappingV1Incoming* mapping = Incoming(i);
            mapping && !addresses.contains(mapping->GetVirtualAddress()))
            addresses.append(mapping->GetVirtualAddress());
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

std::bitset<256> TMappingsV1Incoming::GetUsedVirtualAddressSet() const
{
    std::bitset<256> used;
    // The range test also protects the bitset: without it, a mapping that has no unit would pass
    // -1 as the bit position.
    for (int i = 0; i < GetCount(); ++i)
        if (const TMappingV1Incoming* mapping = Incoming(i); mapping && IsUnitAddress(mapping->GetVirtualAddress()))
            used.set(mapping->GetVirtualAddress());
    return used;
}

TMappingsV1Incoming::TRouteQueryScope::TRouteQueryScope(TMappingsV1Incoming* list) : FList(list)
{
    if (!FList)
        return;
    // Scopes may be nested, and only the outermost one rebuilds the index and remembers the unit
    // list. The list must outlive the scope, as the destructor counts down in it.
    if (FList->FRouteQueryScopes++ == 0) {
        FList->FIndex.Rebuild();
        FList->FScopeUnits = FList->GetUnits();
    }
}

TMappingsV1Incoming::TRouteQueryScope::~TRouteQueryScope()
{
    if (FList && --FList->FRouteQueryScopes == 0)
        FList->FScopeUnits = nullptr;
}

QList<int> TMappingsV1Incoming::GetVirtualAddressesOfRoute(const QString& sourceText, const QStringList& path)
{
    // Outside a scope each query rebuilds the index even if it is marked valid, so the answer
    // reflects the present unit addresses. Inside a scope that cost is paid once, and again only
    // after an invalidation.
    if (FRouteQueryScopes == 0)
        FIndex.Rebuild();
    else
        FIndex.EnsureValid();
    const IUnitList* units = FRouteQueryScopes > 0 ? FScopeUnits : GetUnits();
    QList<int> addresses;
    if (!units)
        return addresses;
    const quint64 key = units->PathKeyFromRef(sourceText, path);
    if (!key)
        return addresses;
    // While nothing changes, the addresses of every route are gathered once.
    if (FRouteQueryScopes > 0)
        return FIndex.VirtualAddressesOfSourceRoute(key);
    for (int i = 0; i < FIndex.Count(); ++i)
        if (const TMappingV1Incoming* mapping = FIndex.ItemAt(i); mapping->SourceRouteKey == key)
            if (!addresses.contains(mapping->GetVirtualAddress()))
                addresses.append(mapping->GetVirtualAddress());
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

// Looks for the lowest free legacy register under one address, within the window the source may
// send to. The caller makes sure that there is a unit list and that the index is valid. The record
// and iReg are written only on success.
bool TMappingsV1Incoming::TryAddress(TMappingV1InputRecord& record, const QStringList& reversedPath, int address,
                                     qint32& iReg)
{
    const IUnitList* units = GetUnits();
    qint32 first = 0;
    qint32 last = 255;
    SourceWindow(record.SourceUnit, first, last);
    const QString reference = QStringLiteral("#") + QString::number(address);
    const quint64 key = units->PathKeyFromUnit(record.SourceUnit, reference, reversedPath);
    qint32 candidate = first;
    int rangeFirst = -1;
    int rangeLast = -1;
    if (key && FIndex.FindRangeByVirtualRoute(key, rangeFirst, rangeLast)) {
        for (int i = rangeFirst; i <= rangeLast; ++i) {
            // Registers arrive in ascending order. With 0, 1 and 3 in use the candidate moves from
            // 0 to 2, and 3 ends the search at the gap. Registers below the window, and repeats of
            // one already passed, are skipped.
            const qint32 used = FIndex.ItemAt(i)->GetIReg();
            if (used < candidate)
                continue;
            if (used > candidate)
                break;
            ++candidate;
            if (candidate > last)
                return false;
        }
    }
    if (candidate > last)
        return false;
    iReg = candidate;
    const TUnit* own = GetUnit();
    // An address other than the unit's own is written as a hash reference, while the own address
    // goes by the destination's name.
    if (own && QString::number(address) != own->GetAddressText())
        record.DestinationRef = reference;
    else
        record.DestinationRef = record.DestinationName;
    return true;
}

// Takes the first address above the unit's base that no unit answers to, up to 95. If only lower
// ones are free it throws, telling the user to decrease the base address. With base 90 and 91 to
// 95 taken, a free 12 leads to that exception; if nothing is free at all, the result is -1.
int TMappingsV1Incoming::FindSpareVirtualAddress()
{
    const TUnit* own = GetUnit();
    const IUnitList* units = GetUnits();
    if (!own || !units)
        return -1;
    const int base = own->GetAddress();
    for (int n = base + 1; n <= LastRadioAddress; ++n)
        if (!units->FindByAddressText(QString::number(n)))
            return n;
    if (base <= 1)
        return -1;
    for (int n = 1; n < base; ++n)
        if (!units->FindByAddressText(QString::number(n)))
            throw EOutOfAddresses(QStringLiteral("'") + own->GetUnitName() +
                                  QStringLiteral("' does not have any spare unit address space above its' base "
                                                 "address.\r\n\r\nIn order to add more mappings this units base "
                                                 "address will need to be decreased"));
    return -1;
}

// Tries the addresses the unit already has before asking for a new one. On success newAddress is
// -1 if an existing address had room, with the record's destination already filled in. Otherwise
// it is the new address, and the caller must put it into the record and add it to the unit.
bool TMappingsV1Incoming::AllocateVirtualAddress(TMappingV1InputRecord& record, int& newAddress, QString& error,
                                                 qint32& iReg)
{
    FIndex.EnsureValid();
    newAddress = -1;
    const IUnitList* units = GetUnits();
    const TUnit* own = GetUnit();
    if (!units) {
        error = QStringLiteral("Internal Error: InputMappings have no Units");
        return false;
    }
    if (!record.SourceUnit) {
        error = QStringLiteral("Internal Error: InputMappings have no remote unit");
        return false;
    }
    if (!own) {
        error = QStringLiteral("Internal Error: InputMappings have no unit");
        return false;
    }
    if (IsFull()) {
        const QString maximum = QString::number(GetMaxCount());
        error = QStringLiteral("The limit of ") + maximum + QStringLiteral(" input mappings for '") +
                own->GetUnitName() + QStringLiteral("' has been reached.") + QStringLiteral("\r\n\r\n") +
                QStringLiteral("No more than ") + maximum +
                QStringLiteral(" legacy mappings may be made to this unit.");
        return false;
    }
    const QStringList reversed = ReversedPath(record.RepeaterPath);
    // The route is tested once with the destination's name, so that an unusable source or path is
    // reported before any address is tried.
    if (units->PathKeyFromUnit(record.SourceUnit, record.DestinationName, reversed) == 0) {
        error = QStringLiteral("Invalid input mapping");
        return false;
    }
    QList<int> addresses;
    if (const IUnitAddresses* list = own->GetAddresses())
        for (int i = 0; i < list->Count(); ++i)
            if (qint32 address = 0; TryTextToInt(list->AddressText(i), address))
                addresses.append(address);
    // A unit without a readable address list is tried at its base address alone.
    if (addresses.isEmpty())
        addresses.append(own->GetAddress());
    for (int address : addresses)
        if (TryAddress(record, reversed, address, iReg))
            return true;
    const int spare = FindSpareVirtualAddress();
    if (spare < 1)
        return false;
    qint32 first = 0;
    qint32 last = 255;
    SourceWindow(record.SourceUnit, first, last);
    // No mapping uses the spare address yet, so the first register of the window is free.
    iReg = first;
    newAddress = spare;
    return true;
}

TMappingV1Incoming* TMappingsV1Incoming::CreateFromRecord(const TMappingV1InputRecord& record, qint32 iReg,
                                                          qint32 imReg)
{
    auto mapping = std::make_unique<TMappingV1Incoming>(this);
    mapping->AssignFromRecord(record, iReg, imReg);
    // Reserved after the record has been assigned, since the mark depends on the register just
    // set.
    mapping->ReserveRegister();
    FIndex.Invalidate();
    auto* added = static_cast<TMappingV1Incoming*>(AddItem(std::move(mapping), QStringLiteral("tr"), nullptr, false));
    SaveDocumentFile(GetDocument());
    return added;
}

// Has three outcomes: an existing mapping with the wanted register is kept, one with another
// register is moved to it, and otherwise a new mapping is made. An empty legacy register text
// always leads to a new mapping. The texts handed back name the virtual address and legacy
// register the sender has to use.
TMappingV1Incoming* TMappingsV1Incoming::AddFromRecord(TMappingV1InputRecord& record, const QString& legacyRegisterText,
                                                       qint32 imReg, QString& iRegText, QString& virtualAddressText)
{
    TDocumentSaveBatch batch;
    TMappingV1Incoming* mapping = legacyRegisterText.isEmpty() ? nullptr : FindByRecord(record, legacyRegisterText);
    const TUnit* own = GetUnit();
    // The register must be free before anything is changed. The test is left out when the mapping
    // already has this register, since its own mark would count against it.
    if (!mapping || mapping->GetIMReg() != imReg) {
        const TIOs* ios = IOsOf(own);
        if (!ios || !ios->IsRegisterFree(imReg))
            throw EIOsIONotAvailable(QStringLiteral("I/O Reg ") + QString::number(imReg));
    }
    // What this call changed, to be put back when the file refuses it.
    TMappingV1Incoming* made = nullptr;
    TMappingV1Incoming* moved = nullptr;
    const qint32 movedFrom = mapping ? mapping->GetIMReg() : -1;
    int addedAddress = -1;
    try {
        if (!mapping) {
            int newAddress = -1;
            QString error;
            qint32 iReg = -1;
            if (!AllocateVirtualAddress(record, newAddress, error, iReg))
                throw EOutOfAddresses(error);
            if (newAddress > 0) {
                record.DestinationRef = QStringLiteral("#") + QString::number(newAddress);
                if (IUnitAddresses* addresses = GetUnit()->GetAddresses();
                    addresses && !addresses->ContainsAddress(newAddress)) {
                    addresses->AddAddress(newAddress);
                    // Remembered only if this call added the address, so that undoing does not
                    // take away one the unit had before.
                    addedAddress = newAddress;
                }
            }
            mapping = made = CreateFromRecord(record, iReg, imReg);
        } else if (mapping->GetIMReg() != imReg) {
            moved = mapping;
            // Release comes before the new value and reserve after it, so that the mark moves from
            // the old register to the new one.
            mapping->ReleaseRegister();
            mapping->SetIMReg(imReg);
            mapping->ReserveRegister();
        }
        virtualAddressText = mapping->GetVirtualAddressText();
        iRegText = QString::number(mapping->GetIReg());
        FIndex.Invalidate();
        mapping->ApplyChangeSaveIf(true, true, true, nullptr);
        batch.Commit();
    } catch (...) {
        // Not stored: the unit keeps the incoming mappings its file holds,
        // in memory and in the tree, so that no later save writes this one.
        TDocumentSavePause pause;
        // A failure while undoing is swallowed here, so that the closing throw passes on the
        // exception that started it.
        try {
            if (made)
                DeleteAt(IndexOf(made), false, true, nullptr);
            if (moved) {
                moved->ReleaseRegister();
                moved->SetIMReg(movedFrom);
                moved->ReserveRegister();
                moved->ApplyChangeSaveIf(true, true, false, nullptr);
            }
            FIndex.Invalidate();
            // Comes after the new mapping is deleted, which would otherwise still count as a user
            // of the address. The address stays if another mapping has come to use it.
            if (addedAddress > 0 && !GetUsedVirtualAddressSet().test(addedAddress))
                if (IUnitAddresses* addresses = GetUnit()->GetAddresses())
                    addresses->RemoveAddressText(QString::number(addedAddress));
        } catch (...) {
        }
        throw;
    }
    return mapping;
}

bool TMappingsV1Incoming::DeleteIncoming(TMappingV1Incoming* mapping)
{
    if (!mapping)
        return false;
    // Address and index are read first, because the mapping must not be touched once it is
    // deleted. A mapping on the unit's own address has 0 or less stored here, and the test in
    // releaseAddress then leaves the unit's addresses alone.
    const int address = mapping->GetStoredVirtualAddress();
    const int index = IndexOf(mapping);
    // The address leaves the unit with its last mapping, also when a step
    // of the deletion failed: the mapping is gone from the list either way.
    const auto releaseAddress = [this, address] {
        FIndex.Invalidate();
        if (address > 0 && !GetUsedVirtualAddressSet().test(address))
            if (TUnit* own = GetUnit(); own && own->GetAddresses())
                own->GetAddresses()->RemoveAddressText(QString::number(address));
    };
    try {
        DeleteAt(index, true, true, nullptr);
    } catch (...) {
        // The first failure is the one reported.
        try {
            releaseAddress();
        } catch (...) {
        }
        throw;
    }
    releaseAddress();
    return true;
}

bool TMappingsV1Incoming::DeleteForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    // When no mapping is found, null goes straight to DeleteIncoming, which answers false.
    return DeleteIncoming(FindByRecord(record, legacyRegisterText));
}

bool TMappingsV1Incoming::HasForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    return FindByRecord(record, legacyRegisterText) != nullptr;
}

// The register of this unit that the record's mapping feeds, or empty text if the record has no
// mapping.
QString TMappingsV1Incoming::IMRegTextForRecord(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    const TMappingV1Incoming* mapping = FindByRecord(record, legacyRegisterText);
    return mapping ? QString::number(mapping->GetIMReg()) : QString();
}
