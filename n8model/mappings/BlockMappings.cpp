/*
 * Implements mappings that move register blocks or independent register pairs between the own unit
 * and a destination, each in a plain and a mesh variant, and the lists that hold them.
 * Constructors make the fields and then list them in the order the kind uses. Editor values enter
 * through AssignFromEditor or AssignMeshFromEditor, which change the fields inside MoveUsageWith
 * and then apply the change once. GetRegisterMarks reports the registers a mapping writes to, at
 * the destination for writes and gather/scatter, at the own unit for reads. UpdateRoute resolves
 * the route again and stores the mapping if its texts changed.
 */
#include "n8model/mappings/BlockMappings.h"

#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

namespace {

// The route of a block mapping is resolved as the radio network sees it
// from the own unit.
constexpr int BlockRouteMode = 1;

// The first remote register of every block mapping: its ID element name
// shared by all.
void SetUpRegRemote(TFieldIntegerID& field)
{
    // Built once from a temporary model field and then shared, so the ID element name is not set
    // again for each mapping.
    static const TFieldDynamic::TSettings settings = [] {
        TFieldIntegerID model(nullptr, QStringLiteral("Model"));
        model.SetIDElementName(QStringLiteral("FirstRemoteRegID"));
        return model.GetSettings();
    }();
    field.SetDatabaseElementName(QStringLiteral("FirstRemoteReg"));
    field.UseSettings(settings);
    field.SetRange(0, 65535, 1);
    field.ResetToDefault();
}

// The block of `count` registers from `first` at the unit.
TMapping2::TRegisterMarks BlockAt(TUnit* unit, qint32 first, qint32 count)
{
    TMapping2::TRegisterMarks marks;
    marks.Unit = unit;
    // Without a unit the marks stay empty. With first 100 and count 10 the single block covers
    // registers 100 to 109.
    if (unit)
        marks.Blocks.append({first, count});
    return marks;
}

// Stores a mapping whose route the resolution changed; whether it did. The
// marks it holds follow the unit it names now: the unit that stands at an
// address it named may be one that was not there when it was marked.
bool ApplyRouteChange(TMapping2& mapping, const QStringList& before)
{
    // Runs before the comparison, because the marks may have to move to another unit even when the
    // route texts read the same.
    mapping.FollowRegisterMarks();
    if (mapping.GetRouteTexts() == before)
        return false;
    // A mapping without project units is not saved, yet the change is still reported to the
    // caller.
    if (mapping.GetProjectUnits())
        mapping.ApplyChangeSaveIf(true, true, false, nullptr);
    return true;
}

} // namespace

// ---- What block writes and reads share ---------------------------------------------------

template <class TBase>
TN8BlockMapping<TBase>::TN8BlockMapping(IObjectInterface* owner, bool mesh) : TBase(owner, {mesh, true})
{
    // The base class depends on the template parameter, so its members need "this->" and its
    // member templates the extra "template" to be found.
    FRegRemote = this->template NewField<TFieldIntegerID>(QStringLiteral("RegRemote"), &SetUpRegRemote);
    FRegLocal = this->template NewField<TFieldInteger>(QStringLiteral("RegLocal"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("FirstLocalReg"));
        field.SetRange(0, 65535, 1);
        field.ResetToDefault();
    });
    FCount = this->template NewField<TFieldInteger>(QStringLiteral("Count"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("RegCount"));
        // A block holds at least one register, so the minimum is 1, where both register numbers
        // may be 0.
        field.SetRange(1, 65535, 1);
        field.ResetToDefault();
    });
}

template <class TBase> QString TN8BlockMapping<TBase>::GetLocalRegisterText(int index) const
{
    // A block has one text, that of its first register; other indexes give an empty string even
    // though Count may be larger.
    return index == 0 ? AddressToHashRef(GetRegLocal()) : QString();
}

template <class TBase> QString TN8BlockMapping<TBase>::GetRemoteRegisterText(int index) const
{
    return index == 0 ? AddressToHashRef(GetRegRemote()) : QString();
}

template <class TBase> bool TN8BlockMapping<TBase>::UpdateRoute()
{
    // The texts must be taken before ResolveRoute changes the route, or there would be nothing to
    // compare with. When ResolveRoute returns false, ApplyRouteChange is skipped and neither marks
    // nor project are touched.
    const QStringList before = this->GetRouteTexts();
    return this->ResolveRoute(BlockRouteMode, 0) && ApplyRouteChange(*this, before);
}

template <class TBase> qint32 TN8BlockMapping<TBase>::GetRegLocal() const
{
    return FRegLocal->GetValue();
}
template <class TBase> void TN8BlockMapping<TBase>::SetRegLocal(qint32 value)
{
    FRegLocal->SetValue(value);
}
template <class TBase> qint32 TN8BlockMapping<TBase>::GetRegRemote() const
{
    return FRegRemote->GetValue();
}
template <class TBase> void TN8BlockMapping<TBase>::SetRegRemote(qint32 value)
{
    FRegRemote->SetValue(value);
}
template <class TBase> qint32 TN8BlockMapping<TBase>::GetCount() const
{
    return FCount->GetValue();
}
template <class TBase> void TN8BlockMapping<TBase>::SetCount(qint32 value)
{
    FCount->SetValue(value);
}

template <class TBase>
void TN8BlockMapping<TBase>::AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    // Thrown before a field is touched, so a mapping of the wrong variant keeps its values.
    if (this->IsMesh())
        throw EMapping2NotKavro();
    // The destination, the registers and the count together decide what GetRegisterMarks returns,
    // so they change inside this one call. A setter moved out of it would change the marks without
    // the usage being moved along.
    this->MoveUsageWith([&] {
        this->AssignCommonFromEditor(values);
        // Virtual step for the fields that differ by kind: a write takes the sending values, a
        // read its response timeout.
        AssignKindFromEditor(values);
        SetRegLocal(values.RegLocal);
        SetRegRemote(values.RegRemote);
        SetCount(values.Count);
        this->SetRepeaterPath(values.RepeaterPath);
        this->SetDestinationText(values.Destination);
        this->SetEnabled(values.Enabled);
    });
    // Comes after all values are set, so the change is applied once for the whole set, with the
    // view passed along.
    this->ApplyMappingChange(view, true);
}

template <class TBase>
void TN8BlockMapping<TBase>::AssignMeshFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    if (!this->IsMesh())
        throw EMapping2NotMesh();
    // As in AssignFromEditor, but the destination is made of unit ID, IP address and device ID,
    // and no repeater path is set.
    this->MoveUsageWith([&] {
        this->AssignCommonFromEditor(values);
        AssignKindFromEditor(values);
        SetRegLocal(values.RegLocal);
        SetRegRemote(values.RegRemote);
        SetCount(values.Count);
        this->FDestinationMesh->SetIDText(values.DeviceDestination.UnitID);
        this->FDestinationMesh->SetValue(values.DeviceDestination.IPAddress);
        this->SetDestinationIPDeviceID(values.DeviceDestination.DeviceID);
        this->SetEnabled(values.Enabled);
    });
    this->ApplyMappingChange(view, true);
}

// The members are defined in this source and the header only declares them, so the two bases in
// use are instantiated here. Another base needs its own line, or its users fail to link.
template class TN8BlockMapping<TMappingOut>;
template class TN8BlockMapping<TMappingRequest>;

// ---- Block write ----------------------------------------------------------------------

TMappingBlockWrite::TMappingBlockWrite(IObjectInterface* owner) : TMappingBlockWrite(owner, false) {}

TMappingBlockWrite::TMappingBlockWrite(IObjectInterface* owner, bool mesh) : TN8BlockMapping(owner, mesh)
{
    AddHeadFields();
    // This list sets the kind's field order, local before remote register, although the shared
    // base made the remote one first. A field left out here is made but not among the kind's
    // fields.
    AddFields({FDestination, FAck, FInvert, FUpdatePeriod, FUpdateOffset, FCOSDelay, FCOSEnabled, FCOSResetsUpdateTimer,
               FForceReg, FFailReg, FRegLocal, FRegRemote, FCount});
}

int TMappingBlockWrite::GetKind() const
{
    return mk2BlockWrite;
}

TMapping2::TRegisterMarks TMappingBlockWrite::GetRegisterMarks() const
{
    // A write changes registers at the destination, so those are marked and not the own unit's
    // source registers.
    return BlockAt(GetDestinationUnit(), GetRegRemote(), GetCount());
}

void TMappingBlockWrite::AssignKindFromEditor(const TMappingEditorValues& values)
{
    AssignOutFromEditor(values);
}

// The mesh variant shares all fields and behaviour with the plain one; the flag passed here
// selects the mesh branch and GetKind tells the two apart.
TMappingBlockWriteMesh::TMappingBlockWriteMesh(IObjectInterface* owner) : TMappingBlockWrite(owner, true) {}

int TMappingBlockWriteMesh::GetKind() const
{
    return mk2BlockWriteMesh;
}

// ---- Block read ------------------------------------------------------------------------

TMappingBlockRead::TMappingBlockRead(IObjectInterface* owner) : TMappingBlockRead(owner, false) {}

TMappingBlockRead::TMappingBlockRead(IObjectInterface* owner, bool mesh) : TN8BlockMapping(owner, mesh)
{
    // Made here because only reads wait for an answer; the shared base makes just the register
    // fields and the count.
    FResponseTimeout = NewField<TFieldInteger>(QStringLiteral("ResponseTimeout"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("ResponseTimeout"));
        field.SetRange(1, 65535, 1);
        field.ResetToDefault();
    });
    AddHeadFields();
    AddFields({FDestination, FInvert, FUpdatePeriod, FUpdateOffset, FResponseTimeout, FForceReg, FFailReg, FRegLocal,
               FRegRemote, FCount});
}

int TMappingBlockRead::GetKind() const
{
    return mk2BlockRead;
}

TMapping2::TRegisterMarks TMappingBlockRead::GetRegisterMarks() const
{
    // A read stores the answer in the own unit, so the marks lie there from RegLocal on. With
    // RegLocal 200 and Count 4 they cover 200 to 203.
    return BlockAt(GetUnit(), GetRegLocal(), GetCount());
}

void TMappingBlockRead::AssignKindFromEditor(const TMappingEditorValues& values)
{
    SetResponseTimeout(values.ResponseTimeout);
}

TMappingBlockReadMesh::TMappingBlockReadMesh(IObjectInterface* owner) : TMappingBlockRead(owner, true) {}

int TMappingBlockReadMesh::GetKind() const
{
    return mk2BlockReadMesh;
}

// ---- Gather/scatter --------------------------------------------------------------------

TMappingGatherScatter::TMappingGatherScatter(IObjectInterface* owner) : TMappingGatherScatter(owner, false) {}

// Derives from TMappingOut directly, since pairs replace the first registers and count that
// TN8BlockMapping brings.
TMappingGatherScatter::TMappingGatherScatter(IObjectInterface* owner, bool mesh) : TMappingOut(owner, {mesh, true})
{
    AddHeadFields();
    AddFields({FDestination, FAck, FInvert, FUpdatePeriod, FUpdateOffset, FCOSDelay, FCOSEnabled, FCOSResetsUpdateTimer,
               FForceReg, FFailReg});
    // The name tables are made once and shared by all mappings. Names count from 1 while FLocal
    // and FRemote count from 0, so name i belongs to list index i - 1.
    static const TNumberedNames& localNames = TNumberedNames::Make("LReg", PairCount);
    static const TNumberedNames& remoteNames = TNumberedNames::Make("RReg", PairCount);
    for (int i = 1; i <= PairCount; ++i) {
        const QString& local = localNames.At(i);
        const QString& remote = remoteNames.At(i);
        // Below the minimum (an empty pair, -1) the default 0 is written.
        TFieldInteger* localField = NewField<TFieldInteger>(local, [](TFieldInteger& field) {
            field.SetDatabaseElementName(field.GetFieldName());
            field.SetRange(1, 49999, 0);
        });
        TFieldInteger* remoteField = NewField<TFieldInteger>(remote, [](TFieldInteger& field) {
            field.SetDatabaseElementName(field.GetFieldName());
            // Remote register 0 is allowed while local registers start at 1, which is why a pair's
            // use is judged by its local register.
            field.SetRange(0, 49999, 0);
        });
        // Local and remote fields alternate, pair by pair, after the common fields.
        AddFields({localField, remoteField});
        FLocal.append(localField);
        FRemote.append(remoteField);
    }
}

int TMappingGatherScatter::GetKind() const
{
    return mk2GatherScatter;
}

QString TMappingGatherScatter::GetLocalRegisterText(int index) const
{
    return index == 0 ? AddressToHashRef(GetLocalRegister(0)) : QString();
}

QString TMappingGatherScatter::GetRemoteRegisterText(int index) const
{
    return index == 0 ? AddressToHashRef(GetRemoteRegister(0)) : QString();
}

int TMappingGatherScatter::GetRegisterCount() const
{
    int count = 0;
    // Counting ends at the first local register that is not above 0: locals 5, 8, 0, 12 give 2,
    // and the 12 is not seen.
    while (count < PairCount && FLocal.at(count)->GetValue() > 0)
        ++count;
    return count;
}

TMapping2::TRegisterMarks TMappingGatherScatter::GetRegisterMarks() const
{
    TRegisterMarks marks;
    marks.Unit = GetDestinationUnit();
    if (!marks.Unit)
        return marks;
    // The pairs in use are counted once, not again for each pair.
    const int count = GetRegisterCount();
    // Remote registers need not be adjacent, so each gets a block of length 1. A counted pair with
    // a negative remote register is passed over and the later ones are still marked.
    for (int i = 0; i < count; ++i)
        if (const qint32 remote = GetRemoteRegister(i); remote >= 0)
            marks.Blocks.append({remote, 1});
    return marks;
}

bool TMappingGatherScatter::UpdateRoute()
{
    // Same order as for blocks: remember the texts, resolve, then compare and store.
    const QStringList before = GetRouteTexts();
    return ResolveRoute(BlockRouteMode, 0) && ApplyRouteChange(*this, before);
}

void TMappingGatherScatter::ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    TMappingOut::ReadConfiguration(document, row, deep, version);
    // An empty pair, held as -1, is written as 0 and comes back as 0. Normalising turns it into -1
    // / -1 again, so a mapping looks the same after being written and read.
    NormalisePairs();
}

qint32 TMappingGatherScatter::GetLocalRegister(int index) const
{
    // An index outside the list yields a null pointer here, so the caller gets -1, the same answer
    // as for an empty pair.
    const TFieldInteger* field = FLocal.value(index);
    return field ? field->GetValue() : -1;
}

qint32 TMappingGatherScatter::GetRemoteRegister(int index) const
{
    const TFieldInteger* field = FRemote.value(index);
    return field ? field->GetValue() : -1;
}

void TMappingGatherScatter::SetPairs(const QList<TRegisterPair>& pairs)
{
    for (int i = 0; i < PairCount; ++i) {
        // A shorter list clears the remaining pairs, so nothing of an earlier, longer list
        // survives; entries after the 32nd are ignored.
        const bool given = i < int(pairs.size());
        FLocal.at(i)->SetValue(given ? pairs.at(i).first : -1);
        FRemote.at(i)->SetValue(given ? pairs.at(i).second : -1);
    }
}

QList<TRegisterPair> TMappingGatherScatter::GetPairs() const
{
    QList<TRegisterPair> pairs;
    // Stricter than GetRegisterCount, as a negative remote register also ends the list. For pairs
    // (5, 0), (6, -1), (7, 3) this returns only the first, while GetRegisterCount gives 3.
    for (int i = 0; i < PairCount && FLocal.at(i)->GetValue() > 0 && FRemote.at(i)->GetValue() >= 0; ++i)
        pairs.append({FLocal.at(i)->GetValue(), FRemote.at(i)->GetValue()});
    return pairs;
}

void TMappingGatherScatter::NormalisePairs()
{
    // The start index is computed once, before a pair is cleared. With locals 5, 0, 7 it is 1, so
    // the second pair and all after it are cleared, the 7 included.
    for (int i = GetRegisterCount(); i < PairCount; ++i) {
        FLocal.at(i)->SetValue(-1);
        FRemote.at(i)->SetValue(-1);
    }
}

void TMappingGatherScatter::AssignFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    if (IsMesh())
        throw EMapping2NotKavro();
    // The pairs and the destination both decide the marks, so they change together inside
    // MoveUsageWith, as for blocks.
    MoveUsageWith([&] {
        AssignCommonFromEditor(values);
        AssignOutFromEditor(values);
        SetRepeaterPath(values.RepeaterPath);
        SetPairs(values.Pairs);
        SetDestinationText(values.Destination);
        SetEnabled(values.Enabled);
    });
    ApplyMappingChange(view, true);
}

void TMappingGatherScatter::AssignMeshFromEditor(IObjectInterface* view, const TMappingEditorValues& values)
{
    if (!IsMesh())
        throw EMapping2NotMesh();
    // The destination comes from the device's three values; a repeater path is not set for a mesh
    // mapping.
    MoveUsageWith([&] {
        AssignCommonFromEditor(values);
        AssignOutFromEditor(values);
        SetPairs(values.Pairs);
        FDestinationMesh->SetIDText(values.DeviceDestination.UnitID);
        FDestinationMesh->SetValue(values.DeviceDestination.IPAddress);
        SetDestinationIPDeviceID(values.DeviceDestination.DeviceID);
        SetEnabled(values.Enabled);
    });
    ApplyMappingChange(view, true);
}

TMappingGatherScatterMesh::TMappingGatherScatterMesh(IObjectInterface* owner) : TMappingGatherScatter(owner, true) {}

int TMappingGatherScatterMesh::GetKind() const
{
    return mk2GatherScatterMesh;
}

// ---- Lists -------------------------------------------------------------------------------

namespace {
// Plain and mesh lists of a kind share their first name, such as WriteMapping, and are told apart
// by this second one.
const QString Protocol = QStringLiteral("KAVROProtocol");
const QString Mesh = QStringLiteral("KAVROMesh");
} // namespace

// The class given to the factory has to match the list's template argument, because
// CreateFromEditor casts the list's items to that type.
TMappingsBlockWrite::TMappingsBlockWrite(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("WriteMapping"), Protocol, &MakeObjectOfClass<TMappingBlockWrite>, 18, 20)
{}
TMappingsBlockWriteMesh::TMappingsBlockWriteMesh(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("WriteMapping"), Mesh, &MakeObjectOfClass<TMappingBlockWriteMesh>, 13, 15)
{}
TMappingsBlockRead::TMappingsBlockRead(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("ReadMapping"), Protocol, &MakeObjectOfClass<TMappingBlockRead>, 15, 17)
{}
TMappingsBlockReadMesh::TMappingsBlockReadMesh(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("ReadMapping"), Mesh, &MakeObjectOfClass<TMappingBlockReadMesh>, 10, 12)
{}
TMappingsGatherScatter::TMappingsGatherScatter(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("ScatterMapping"), Protocol, &MakeObjectOfClass<TMappingGatherScatter>,
                        79, 81)
{}
TMappingsGatherScatterMesh::TMappingsGatherScatterMesh(TMappings2* owner)
    : TBlockMappingList(owner, QStringLiteral("ScatterMapping"), Mesh, &MakeObjectOfClass<TMappingGatherScatterMesh>,
                        74, 76)
{}
