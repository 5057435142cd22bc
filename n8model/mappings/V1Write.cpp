/*
 * Implements the sending side of a legacy link: the mapping that holds the route, and the list
 * that creates, finds and releases such mappings. For a destination of the 240-C kind the register
 * asked for is not what gets stored: the destination is asked for an incoming mapping and answers
 * with a legacy register and perhaps a virtual address, kept in RegRemote and VDst. Later lookups,
 * links and deletions at the destination rebuild a record from these values, so they must run
 * before the values change. Outputs named by ID take another path: they are only counted at the
 * destination. Edits and creations are undone in memory when a step or the file write fails.
 */
#include "foundation/objects/ObjectChange.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <utility>

namespace {

const QString V1LookupFailure = QStringLiteral("Unable to lookup ID reference");
// Legacy writes are routed as I/O mappings.
constexpr int LegacyRouteMode = 2;

// Accepts addresses 1 to 127, so "#1" and "#127" pass while "#0" and "#128" do not.
// UnitAddressChanged and AttachRemoteRegister use it to decide whether a number may go into VDst.
bool IsVirtualReference(const QString& text)
{
    const int address = HashRefToUnitAddress(text);
    return address >= 1 && address <= 127;
}

// Deletes again the incoming mapping that the legacy write `mapping` made at
// its destination, in memory and in the tree only: the file never held it.
// Made while the mapping holds the values it was linked with; empty when it
// links none.
std::function<void()> DropOfIncoming(const TMappingV1Write& mapping)
{
    const QString text = mapping.GetRegRemoteText();
    TUnit* destination = IsHashRef(text) ? mapping.GetDestinationUnit() : nullptr;
    auto* incoming =
        destination && destination->IsType240C() ? dynamic_cast<IV1IncomingDestination*>(destination) : nullptr;
    if (!incoming)
        return {};
    // The record is built here, not when the function runs, and the text is copied too. The
    // callers can therefore restore or give away the mapping first and still delete the entry made
    // under the new values. The destination is held by bare pointer, so it must outlive the
    // returned function. Exceptions are swallowed because this runs while another error is on its
    // way to the caller.
    return [incoming, record = mapping.BuildInputRecord(true), text] {
        TDocumentSavePause pause;
        try {
            incoming->DeleteIncomingMapping(record, text);
        } catch (...) {
        }
    };
}

} // namespace

TSeam<TAddUnitsToReprogram>& AddUnitsToReprogramSeam()
{
    // Being local to the function, the seam is constructed at the first call, so it exists for
    // every caller whatever order the static objects of other files are initialised in.
    static TSeam<TAddUnitsToReprogram> seam;
    return seam;
}

void AddUnitsToReprogram(TUnit* unit, TUnit* other)
{
    if (const TAddUnitsToReprogram& add = AddUnitsToReprogramSeam().Get())
        add(unit, other);
}

TMappingV1Write::TMappingV1Write(IObjectInterface* owner) : TMappingOut(owner, {false, true})
{
    FRegLocal = NewField<TFieldInteger>(QStringLiteral("RegLocal"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("LocalReg"));
        field.SetRange(1, 49999, 1);
        field.ResetToDefault();
    });
    // The settings of both hooked fields are shared by every legacy write
    // mapping: the mapping that owns the field looks the value up.
    FRegRemote = NewField<TFieldUnitReference>(QStringLiteral("RegRemote"), [](TFieldUnitReference& field) {
        // Built once from a model field that has no owner. The hook must therefore not capture a
        // mapping: it finds the one concerned through the sender's owner at each call, and passes
        // the value through unchanged when that owner is no legacy write mapping.
        static const TFieldDynamic::TSettings regRemote = [] {
            TFieldUnitReference model(nullptr, QStringLiteral("Model"));
            model.SetIDElementName(QStringLiteral("RemoteRegID"));
            model.SetDefaultIDText(QStringLiteral("#1"));
            model.SetOnMapValue([](TFieldDynamic* sender, qint32 value) {
                auto* mapping = dynamic_cast<TMappingV1Write*>(::AsObjectBasic(sender->GetOwner()));
                return mapping ? mapping->LookupRemoteRegister(value) : value;
            });
            return model.GetSettings();
        }();
        field.SetDatabaseElementName(QStringLiteral("RemoteReg"));
        field.UseSettings(regRemote);
        field.SetRange(0, 65535, 1);
        field.SetLowestNumber(0);
        field.SetDefaultIDText(QStringLiteral("#1"));
        field.ResetToDefault();
    });
    FVDst = NewField<TFieldInteger>(QStringLiteral("VDst"), [](TFieldInteger& field) {
        static const TFieldDynamic::TSettings virtualDestination = [] {
            TFieldInteger model(nullptr, QStringLiteral("Model"));
            model.SetOnMapValue([](TFieldDynamic* sender, qint32 value) {
                auto* mapping = dynamic_cast<TMappingV1Write*>(::AsObjectBasic(sender->GetOwner()));
                return mapping ? mapping->LookupVirtualDestination(value) : value;
            });
            return model.GetSettings();
        }();
        field.SetDatabaseElementName(QStringLiteral("DstV"));
        field.UseSettings(virtualDestination);
    });
    // The destination stays in the project; VDst takes its cell.
    FDestination->SetInConfig(false);
    AddHeadFields();
    // VDst stands directly behind the destination field whose cell it takes; moving it in this
    // list would break that pairing.
    AddFields({FDestination, FVDst, FAck, FInvert, FUpdatePeriod, FUpdateOffset, FCOSDelay, FCOSEnabled,
               FCOSResetsUpdateTimer, FForceReg, FFailReg, FRegLocal, FRegRemote});
}

int TMappingV1Write::GetKind() const
{
    return mk2LegacyWrite;
}

QString TMappingV1Write::GetLocalRegisterText(int) const
{
    return AddressToHashRef(GetRegLocal());
}

// Turns the stored legacy register back into the Modbus register the destination stores into. If
// "#40010" was asked for and the destination allocated "#9", RegRemote holds "#9" and this returns
// "#40010". An output named by ID, another kind of destination, or a register the destination has
// no incoming mapping for gives the stored text.
QString TMappingV1Write::GetRemoteRegisterText(int) const
{
    const QString text = GetRegRemoteText();
    if (!IsHashRef(text))
        return text;
    if (const IV1IncomingDestination* destination = DestinationOfKind240C()) {
        const QString imReg = destination->GetIncomingMappingText(BuildInputRecord(true), text);
        if (!imReg.isEmpty())
            return QStringLiteral("#") + imReg;
    }
    return text;
}

// Returns nil when the destination is not found, is of another kind or does not offer the
// interface. Callers take nil to mean that there is no incoming mapping to keep in step.
IV1IncomingDestination* TMappingV1Write::DestinationOfKind240C() const
{
    TUnit* destination = GetDestinationUnit();
    if (!destination || !destination->IsType240C())
        return nullptr;
    return dynamic_cast<IV1IncomingDestination*>(destination);
}

// A destination named by its ID needs no new text when an address changes, but VDst holds a plain
// number that would go stale. With VDst 12, a change from "#12" to "#15" sets it to 15; a change
// from "#13" leaves it alone. With VDst 0 there is nothing to follow, since the unit's own address
// is looked up when needed. The new value is not stored here; true tells the caller of the change.
bool TMappingV1Write::UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress)
{
    if (!unit || IsMesh() || !HasDestinationID() || GetDestinationText() != unit->GetUnitID() || GetVDst() < 1)
        return false;
    if (!IsVirtualReference(oldAddress) || !IsVirtualReference(newAddress))
        return false;
    if (HashRefToUnitAddress(oldAddress) != GetVDst())
        return false;
    FVDst->SetValue(HashRefToUnitAddress(newAddress));
    return true;
}

bool TMappingV1Write::UnitIDChanged(const QString& oldID, const QString& newID)
{
    // Decided before the base class renames the reference, because afterwards the destination text
    // no longer equals the old ID. The count is given up under the old name and taken again under
    // the new one.
    const bool destination = !IsMesh() && !oldID.isEmpty() && GetDestinationText() == oldID;
    if (destination)
        UnlinkDestinationReference();
    const bool changed = TMappingOut::UnitIDChanged(oldID, newID);
    if (destination)
        LinkDestinationReference();
    return changed;
}

void TMappingV1Write::AddUsage()
{
    LinkDestinationReference();
    RegisterWithDestination();
}

void TMappingV1Write::RemoveUsage()
{
    UnlinkDestinationReference();
    UnregisterFromDestination();
}

bool TMappingV1Write::UpdateRoute()
{
    const QStringList before = GetRouteTexts();
    const qint32 virtualBefore = GetVDst();
    if (!ResolveRoute(LegacyRouteMode, 0))
        return false;
    // VDst 0 stands for the destination's own address, so a virtual address equal to it is reduced
    // to 0. With the unit at address 5, a VDst of 5 becomes 0 and follows the unit if its address
    // changes later.
    TUnit* destination = HasDestinationID() ? GetDestinationUnit() : nullptr;
    if (destination && destination->IsType240C() && GetVDst() == destination->GetAddress())
        FVDst->SetValue(0);
    // A linked mapping counts its output at the unit it names now.
    if (FLinked)
        LinkDestinationReference();
    // A route the resolution left as it was needs no storing.
    if (GetVDst() == virtualBefore && GetRouteTexts() == before)
        return false;
    ApplyChangeSaveIf(true, true, false, nullptr);
    return true;
}

void TMappingV1Write::ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    TMappingOut::ReadConfiguration(document, row, deep, version);
    SetDestinationNumber(GetVDst());
}

// Takes the remote register exactly as given, unlike AttachRemoteRegister: nothing is allocated
// and VDst is not set. For a 240-C destination the value must therefore already be the legacy
// register, not the Modbus register.
void TMappingV1Write::AssignValues(IObjectInterface* view, const TMappingEditorValues& values)
{
    AssignCommonFromEditor(values);
    AssignOutFromEditor(values);
    SetRegLocal(values.RegLocal);
    SetRepeaterPath(values.RepeaterPath);
    SetDestinationText(values.Destination);
    SetRegRemoteText(values.RemoteRegister);
    SetEnabled(values.Enabled);
    ApplyMappingChange(view, true);
}

void TMappingV1Write::AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    ValidateEditorValues(values);
    // The destination's incoming mapping stays as it is while the mapping
    // still goes the same way to the same register: made again, it would
    // take another legacy register and move to the end of the destination's
    // list, and both units would have to be programmed again for nothing.
    const bool sameLink = !FCreating && KeepsLinkFor(values);
    // The output the mapping writes counts at its destination: an edited
    // mapping gives up the old one's count and counts the one it writes
    // now (a new one is counted by its list once made). When the new
    // destination refuses, the mapping counts what it holds by then.
    const bool relink = !FCreating;
    // A change the file refuses leaves the mapping and its destination as
    // the file holds them: the values go back, the incoming mapping made
    // for them goes, and the one this mapping had comes back.
    const bool moving = !FCreating && !sameLink && IsHashRef(GetRegRemoteText()) && DestinationOfKind240C();
    // Read while the old incoming mapping still exists, as DetachFromDestination deletes it. A
    // lookup that finds nothing leaves just "#", which is why the recovery below asks for a size
    // above 1.
    const QString heldRegister = moving ? QStringLiteral("#") + DestinationOfKind240C()->GetIncomingMappingText(
                                                                    BuildInputRecord(true), GetRegRemoteText())
                                        : QString();
    TObjectChange change({this});
    std::function<void()> dropMade;
    bool linkedNew = false;
    // The file is written once, when every step is done.
    TDocumentSaveBatch batch;
    if (relink)
        UnlinkDestinationReference();
    try {
        // The old entry is deleted while the mapping still holds the old destination, path and
        // VDst, from which its record is built.
        if (moving)
            DetachFromDestination();
        AssignCommonFromEditor(values);
        AssignOutFromEditor(values);
        SetRegLocal(values.RegLocal);
        SetRepeaterPath(values.RepeaterPath);
        SetDestinationText(values.Destination);
        if (!sameLink) {
            // Must follow the path and the destination: both the choice of the unit and the record
            // sent to it are read from the fields just set.
            AttachRemoteRegister(values.RemoteRegister);
            dropMade = DropOfIncoming(*this);
        }
        SetEnabled(values.Enabled);
        if (relink) {
            LinkDestinationReference();
            linkedNew = true;
        }
        ApplyMappingChange(view, true);
        batch.Commit();
    } catch (...) {
        if (linkedNew) {
            try {
                UnlinkDestinationReference();
            } catch (...) {
            }
        }
        // The recovery runs in the reverse direction: first the new count and the new incoming
        // mapping go, then the old values return, and only then is the old incoming mapping
        // requested again, because its record is built from the restored values.
        if (dropMade)
            dropMade();
        // A mapping being made goes with its values.
        if (!FCreating)
            change.Undo();
        if (moving && heldRegister.size() > 1) {
            TDocumentSavePause pause;
            try {
                // The destination allocates afresh, so the legacy register and virtual address may
                // differ from those Undo brought back. That is why the mapping is stored once more
                // after it.
                AttachRemoteRegister(heldRegister);
                SaveToDatabase(true);
            } catch (...) {
            }
        }
        if (relink) {
            try {
                LinkDestinationReference();
            } catch (...) {
            }
        }
        throw;
    }
}

// Compares with the register GetRemoteRegisterText reports, not with RegRemote. With "#9" stored
// for Modbus register "#40010", the form's "#40010" counts as the same link, although the stored
// text differs.
bool TMappingV1Write::KeepsLinkFor(const TMappingEditorValues& values) const
{
    if (!IsHashRef(GetRegRemoteText()) || !DestinationOfKind240C())
        return false;
    return values.Destination == GetDestinationText() && values.RepeaterPath == GetRepeaterPath() &&
           values.RemoteRegister == GetRemoteRegisterText(0);
}

void TMappingV1Write::ValidateEditorValues(const TMappingEditorValues& values)
{
    if (values.Destination == GetDestinationText() && values.RemoteRegister == GetRegRemoteText())
        return;
    if (IsHashRef(values.RemoteRegister) && HashRefToAddress(values.RemoteRegister) < 0)
        throw EMapping2(QStringLiteral("Destination register is invalid"));
    const IUnitList* units = GetUnits();
    TUnit* destination = units ? units->FindByID(values.Destination) : nullptr;
    if (!destination || !destination->IsType240C())
        return;
    // For this kind of destination RegRemote holds the legacy register, so the test for an
    // unchanged register is repeated against the Modbus register. A register left as it was is
    // thus accepted without asking the destination whether it is available.
    const bool destinationChanged = values.Destination != GetDestinationText();
    if (!destinationChanged && values.RemoteRegister == GetRemoteRegisterText(0))
        return;
    const auto* incoming = dynamic_cast<const IV1IncomingDestination*>(destination);
    if (incoming && IsHashRef(values.RemoteRegister) &&
        !incoming->IsValidIORegister(HashRefToAddress(values.RemoteRegister)))
        throw EMapping2(QStringLiteral("Destination register is not available"));
}

// Can be called repeatedly without counting twice: if unit, unit ID and output are those already
// counted, it returns at once. Otherwise the old count is given up first. Only outputs named by ID
// are counted; for a register number the mapping becomes linked with no unit behind it.
void TMappingV1Write::LinkDestinationReference()
{
    const QString output = GetRegRemoteText();
    TUnit* destination = IsIDRef(output) ? GetDestinationUnit() : nullptr;
    if (FLinked && destination == FLinkedUnit &&
        (!destination || (output == FLinkedOutput && destination->GetUnitID() == FLinkedUnitID)))
        return;
    UnlinkDestinationReference();
    // Set even when no destination is found, so that UpdateRoute tries again and counts the output
    // once the unit can be resolved.
    FLinked = true;
    if (!destination)
        return;
    destination->AddOutputInUse(output);
    FLinkedUnit = destination;
    FLinkedUnitID = destination->GetUnitID();
    FLinkedOutput = output;
}

void TMappingV1Write::UnlinkDestinationReference()
{
    FLinked = false;
    // The unit is cleared before the count is removed, so a second call takes nothing away: one
    // link followed by two unlinks lowers the count by one. Unit, ID and output come from the time
    // of linking, so this works even after the mapping's own fields have changed.
    TUnit* linked = std::exchange(FLinkedUnit, nullptr);
    // A destination deleted or replaced since took its counts with it.
    if (linked && IsHeldUnit(linked, FLinkedUnitID))
        linked->RemoveOutputInUse(FLinkedOutput);
}

void TMappingV1Write::RegisterWithDestination()
{
    if (!IsHashRef(GetRegRemoteText()))
        return;
    if (IV1IncomingDestination* destination = DestinationOfKind240C())
        destination->LinkIncomingMapping(BuildInputRecord(true), GetRegRemoteText());
}

void TMappingV1Write::UnregisterFromDestination()
{
    if (!IsHashRef(GetRegRemoteText()))
        return;
    if (IV1IncomingDestination* destination = DestinationOfKind240C())
        destination->UnlinkIncomingMapping(BuildInputRecord(true), GetRegRemoteText());
}

void TMappingV1Write::DetachFromDestination()
{
    if (!IsHashRef(GetRegRemoteText()))
        return;
    IV1IncomingDestination* destination = DestinationOfKind240C();
    if (!destination)
        return;
    // The record has to be built before VDst is cleared. With VDst 33 it names "#33"; after the
    // clearing it would name the destination itself and not match the entry. RegRemote keeps its
    // old text, which the caller replaces or discards with the mapping.
    destination->DeleteIncomingMapping(BuildInputRecord(true), GetRegRemoteText());
    FVDst->SetValue(0);
    AddUnitsToReprogram(GetUnit(), GetDestinationUnit());
}

// For a 240-C destination the given register is the Modbus register to store into, and the
// destination answers with the legacy register to send to. Destination and repeater path must be
// set beforehand. If the destination refuses by throwing, VDst and RegRemote have not been touched
// yet.
void TMappingV1Write::AttachRemoteRegister(const QString& text)
{
    IV1IncomingDestination* destination = IsHashRef(text) ? DestinationOfKind240C() : nullptr;
    if (!destination) {
        SetRegRemoteText(text);
        return;
    }
    TMappingV1InputRecord record = BuildInputRecord(true);
    QString registerText;
    QString virtualAddress;
    destination->CreateIncomingMapping(record, HashRefToAddress(text), QString(), registerText, virtualAddress);
    // Only a virtual address that differs from the destination reference is kept. An answer of
    // "#33" gives VDst 33; an answer equal to the destination text, or outside 1 to 127, gives 0,
    // the unit's own address.
    FVDst->SetValue(IsVirtualReference(virtualAddress) && virtualAddress != GetDestinationText()
                        ? HashRefToUnitAddress(virtualAddress)
                        : 0);
    SetRegRemoteText(registerText);
    AddUnitsToReprogram(GetUnit(), GetDestinationUnit());
}

bool TMappingV1Write::MatchesRoute(const QString& destination, const QString& destinationIO,
                                   const QStringList& path) const
{
    return GetRegRemoteText() == destinationIO && MatchesDestinationPath(destination, path);
}

// Compares units by address text, so a reference by ID and one by address match when they lead to
// the same unit. A destination that cannot be resolved on either side matches nothing.
bool TMappingV1Write::MatchesDestinationPath(const QString& destination, const QStringList& path) const
{
    const IUnitList* units = GetUnits();
    if (!units)
        return false;
    QString ours;
    QString theirs;
    if (!units->RefToAddressText(GetDestinationText(), ours) || !units->RefToAddressText(destination, theirs) ||
        ours != theirs)
        return false;
    const QStringList own = GetRepeaterPath();
    // Runs over the longer path and treats missing and empty places alike as "-1". A path of "#7"
    // therefore equals one of "#7" and an empty place, but not one of "#7" and "#8".
    for (int i = 0; i < qMax(own.size(), path.size()); ++i) {
        const QString a = own.value(i, QStringLiteral("-1"));
        const QString b = path.value(i, QStringLiteral("-1"));
        QString first;
        QString second;
        units->RefToAddressText(a.isEmpty() ? QStringLiteral("-1") : a, first);
        units->RefToAddressText(b.isEmpty() ? QStringLiteral("-1") : b, second);
        if (first != second)
            return false;
    }
    return true;
}

// This is the key under which the destination knows the link, so creating, looking up and deleting
// an entry must build it from the same field values. The path is reversed because the destination
// sees the route from its own end: repeaters A, B become B, A.
TMappingV1InputRecord TMappingV1Write::BuildInputRecord(bool reversePath) const
{
    TMappingV1InputRecord record;
    record.NumberingFlag = 0;
    record.DestinationName = GetDestinationText();
    record.DestinationRef = GetVDst() > 0 ? QStringLiteral("#") + QString::number(GetVDst()) : GetDestinationText();
    TUnit* own = GetUnit();
    record.SourceUnitName = own ? own->GetUnitID() : QString();
    record.SourceUnit = own;
    record.Flag = GetAck();
    record.RepeaterPath = reversePath ? ReversedPath(GetRepeaterPath()) : GetRepeaterPath();
    return record;
}

qint32 TMappingV1Write::GetRegLocal() const
{
    return FRegLocal->GetValue();
}

void TMappingV1Write::SetRegLocal(qint32 value)
{
    FRegLocal->SetValue(value);
}

QString TMappingV1Write::GetRegRemoteText() const
{
    return FRegRemote->GetIDText();
}

void TMappingV1Write::SetRegRemoteText(const QString& text)
{
    FRegRemote->SetIDText(text);
}

qint32 TMappingV1Write::GetVDst() const
{
    return FVDst->GetValue();
}

// Resolves an output named by ID to its register number when the field's value is mapped. A plain
// number passes through. A missing destination or an unknown output throws, so no wrong register
// number is passed on.
qint32 TMappingV1Write::LookupRemoteRegister(qint32 value)
{
    if (!FRegRemote->HasIDText())
        return value;
    const TUnit* destination = GetDestinationUnit();
    if (!destination)
        throw EMapping2(V1LookupFailure);
    const TIORegisterDescription description = destination->GetIORegisterByName(FRegRemote->GetIDText());
    if (description.Register < 0)
        throw EMapping2(V1LookupFailure);
    return description.Register;
}

// Supplies the address to send to: VDst 40 stays 40, while VDst 0 with the destination at address
// 5 gives 5. A destination given by number is used directly; one given by ID must be found in the
// unit list, else this throws.
qint32 TMappingV1Write::LookupVirtualDestination(qint32 value)
{
    if (value > 0)
        return value;
    const IUnitList* units = GetUnits();
    if (!units)
        throw EMapping2(V1LookupFailure);
    if (!FDestination->HasIDText())
        return FDestination->GetValue();
    const TUnit* destination = units->FindByID(FDestination->GetIDText());
    if (!destination)
        throw EMapping2(V1LookupFailure);
    return destination->GetAddress();
}

// ---- TMappingsV1Write -------------------------------------------------------------------------

TMappingsV1Write::TMappingsV1Write(TMappings2* owner)
    : TMappingList(owner, QStringLiteral("V1WriteMapping"), QStringLiteral("KAVROProtocol"),
                   &MakeObjectOfClass<TMappingV1Write>, 17, 19)
{}

TMappingV1Write* TMappingsV1Write::Write(int index) const
{
    return TMappingV1Write::AsMappingV1Write(Mapping(index));
}

TMappingV1Write* TMappingsV1Write::CreateFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    // Whole or not at all: the file is written once, with the mapping and
    // the incoming mapping made at its destination.
    TDocumentSaveBatch batch;
    auto mapping = std::make_unique<TMappingV1Write>(this);
    // While this is set, AssignFromEditor neither counts the output nor restores old values on
    // failure, as a new mapping has none. The count is therefore taken separately after it
    // returns.
    mapping->SetCreating(true);
    try {
        mapping->AssignFromEditor(view, values);
        try {
            mapping->LinkDestinationReference();
        } catch (...) {
        }
    } catch (...) {
        mapping->SetCreating(false);
        throw;
    }
    mapping->SetCreating(false);
    // What is needed to take the creation back is gathered now, since the mapping is moved into
    // AppendMapping below and cannot be asked afterwards.
    const std::function<void()> dropMade = DropOfIncoming(*mapping);
    const QString linkedText = mapping->GetRegRemoteText();
    TUnit* linked = IsIDRef(linkedText) ? mapping->GetDestinationUnit() : nullptr;
    TMappingV1Write* added = nullptr;
    try {
        added = static_cast<TMappingV1Write*>(AppendMapping(std::move(mapping), view));
        batch.Commit();
    } catch (...) {
        // Not stored: the destination keeps neither the incoming mapping
        // made for it nor the count of its output, and the list does not
        // keep the mapping (the file holds none of them).
        TDocumentSavePause pause;
        try {
            // A mapping is set in `added` only if appending succeeded and the commit failed; then
            // it is removed through the list. Otherwise the mapping is out of reach, and its
            // traces at the destination are removed with the values gathered before.
            if (added) {
                DeleteAt(IndexOf(added), false, true, nullptr);
            } else {
                if (dropMade)
                    dropMade();
                if (linked)
                    linked->RemoveOutputInUse(linkedText);
            }
        } catch (...) {
        }
        throw;
    }
    return added;
}

// Neither validates the values nor asks the destination for an incoming mapping, and does not
// itself count the output; LinkAll can do that for the whole list.
TMappingV1Write* TMappingsV1Write::CreateFromValues(IObjectInterface* view, const TMappingEditorValues& values)
{
    auto mapping = std::make_unique<TMappingV1Write>(this);
    mapping->AssignValues(view, values);
    return static_cast<TMappingV1Write*>(AppendMapping(std::move(mapping), view));
}

void TMappingsV1Write::ReleaseItem(int index)
{
    if (TMappingV1Write* mapping = Write(index)) {
        // The order matters: DetachFromDestination clears VDst, which UnregisterFromDestination
        // still needs to name the right entry.
        mapping->UnlinkDestinationReference();
        mapping->UnregisterFromDestination();
        mapping->DetachFromDestination();
    }
}

void TMappingsV1Write::DetachAll()
{
    for (int i = 0; i < GetCount(); ++i)
        if (TMappingV1Write* mapping = Write(i)) {
            mapping->UnlinkDestinationReference();
            mapping->DetachFromDestination();
        }
}

void TMappingsV1Write::LinkAll()
{
    for (int i = 0; i < GetCount(); ++i)
        if (TMappingV1Write* mapping = Write(i))
            mapping->LinkDestinationReference();
}

void TMappingsV1Write::UnlinkAll()
{
    for (int i = 0; i < GetCount(); ++i)
        if (TMappingV1Write* mapping = Write(i))
            mapping->UnlinkDestinationReference();
}

// Returns the index of the first match, or -1. The output or register is compared as stored text,
// so for a 240-C destination it has to be the legacy register.
int TMappingsV1Write::FindMatching(const QString& destination, const QString& destinationIO,
                                   const QStringList& path) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (const TMappingV1Write* mapping = Write(i);
            mapping && mapping->MatchesRoute(destination, destinationIO, path))
            return i;
    return -1;
}

// To go through all matches, call again with the last result plus 1 until -1 comes back. A
// negative start is taken as 0.
int TMappingsV1Write::FindByDestinationAndPath(int start, const QString& destination, const QStringList& path) const
{
    for (int i = qMax(0, start); i < GetCount(); ++i)
        if (const TMappingV1Write* mapping = Write(i); mapping && mapping->MatchesDestinationPath(destination, path))
            return i;
    return -1;
}
