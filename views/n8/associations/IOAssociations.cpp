/*
 * Holds the link between registers of a local and a remote unit in three shapes: a single register
 * with a textual remote reference, a block given by two starts and a count, and a list of separate
 * register pairs. LoadFromMapping fills an association from an existing mapping, setters change
 * it, and AssignToEditorValues copies the result out. Many setters end in NotifyChanged, which
 * tells the observers; others store silently, so a caller relying on observers must know which is
 * which. The constructors of the three shapes choose the factory through which CreateGridItem
 * builds the view. A negative register number means not set.
 */
#include "views/n8/associations/IOAssociations.h"

#include "foundation/text/StringDef.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/units/UnitObject.h"
#include "views/n8/associations/IOAssociationViews.h"

// Folds the described count to 1 or 2: a count of 0 or 1 gives 1, and anything larger gives 2.
int RegistersPerValueOf(const TIORegisterDescription& description)
{
    return description.RegistersPerValue < 2 ? 1 : 2;
}

// NormaliseTwoRegisterPairs moves a pair from the upper word to the lower word only for these type
// codes; with another code the pair stays as it is.
bool IsTwoRegisterTypeCode(quint8 ioType)
{
    return ioType == 5 || ioType == 7 || ioType == 12;
}

// ---- TIOAssociationBase ---------------------------------------------------------------------

TIOAssociationBase::TIOAssociationBase(IObjectInterface* owner) : TObjectBase(owner) {}

TIOAssociationBase::~TIOAssociationBase() = default;

QString TIOAssociationBase::LocalNotSetText()
{
    return QStringLiteral("Local Register Not set");
}

QString TIOAssociationBase::RemoteNotSetText()
{
    return QStringLiteral("Remote Register Not set");
}

// An empty result means the pair is complete. The local side is tested first, so a pair with both
// sides missing reports only the local one. Register 0 counts as set.
QString TIOAssociationBase::CheckPair(qint32 local, qint32 remote)
{
    if (local < 0)
        return LocalNotSetText();
    if (remote < 0)
        return RemoteNotSetText();
    return QString();
}

void TIOAssociationBase::SetLocalRegister(int, int) {}

void TIOAssociationBase::SetRemoteRegister(int, int) {}

// Without a factory the result is an empty pointer, so callers must test it.
TIOAssociationViewPtr TIOAssociationBase::CreateGridItem(QObject* ownerGrid)
{
    if (!FGridItemClass)
        return TIOAssociationViewPtr();
    return FGridItemClass(ownerGrid, this);
}

void TIOAssociationBase::LoadFromMapping(const TMapping2*) {}

void TIOAssociationBase::AssignToEditorValues(TMappingEditorValues&) const {}

void TIOAssociationBase::NotifyChanged()
{
    NotifyObservers(this, omValueChanged, nullptr);
}

// ---- TIOAssociationSingle -------------------------------------------------------------------

TIOAssociationSingle::TIOAssociationSingle(IObjectInterface* owner) : TIOAssociationBase(owner)
{
    FGridItemClass = &NewIOAssociationSingleView;
}

void TIOAssociationSingle::SetLocalRegister(int, int value)
{
    FLocalRegister = value;
    NotifyChanged();
}

// Stores the number as text, so 40 becomes "#40". A value outside 0 to 65535 clears the reference,
// which IsValid then treats as missing.
void TIOAssociationSingle::SetRemoteRegister(int, int value)
{
    FRemoteReference = value >= 0 && value <= 65535 ? QStringLiteral("#") + QString::number(value) : QString();
    NotifyChanged();
}

void TIOAssociationSingle::Clear()
{
    FLocalRegister = -1;
    FRemoteReference.clear();
}

// Stricter than CheckPair, because local register 0 is refused here too. The three texts compared
// below also stand for no remote register.
bool TIOAssociationSingle::IsValid() const
{
    if (FLocalRegister <= 0 || FRemoteReference.isEmpty())
        return false;
    return FRemoteReference != QLatin1String("-1") && FRemoteReference != QLatin1String("#-1") &&
           FRemoteReference != QLatin1String("NONE");
}

// A null mapping or one of another kind leaves the association untouched. Observers are notified
// twice: first with the new local register and a still empty reference, then with both values in
// place.
void TIOAssociationSingle::LoadFromMapping(const TMapping2* mapping)
{
    const auto* write = dynamic_cast<const TMappingV1Write*>(mapping);
    if (!write)
        return;
    Clear();
    SetLocalRegisterValue(write->GetRegLocal());
    // The register the destination stores the value in: a destination that
    // keeps incoming mappings (an N8 unit) holds it in the incoming mapping,
    // while the mapping itself keeps the legacy register the destination
    // gave it.
    SetRemoteReference(write->GetRemoteRegisterText(0));
}

void TIOAssociationSingle::AssignToEditorValues(TMappingEditorValues& values) const
{
    values.RegLocal = FLocalRegister;
    values.RemoteRegister = FRemoteReference;
}

void TIOAssociationSingle::SetLocalRegisterValue(int value)
{
    FLocalRegister = value;
    NotifyChanged();
}

void TIOAssociationSingle::SetRemoteReference(const QString& text)
{
    FRemoteReference = text;
    NotifyChanged();
}

// ---- TIOAssociationBlock --------------------------------------------------------------------

TIOAssociationBlock::TIOAssociationBlock(IObjectInterface* owner) : TIOAssociationBase(owner)
{
    SetMaxCount(32);
    FGridItemClass = &NewIOAssociationBlockView;
}

void TIOAssociationBlock::SetCount(int count)
{
    FCount = count;
    NotifyChanged();
}

// A block stores only its start, so the index is ignored. Unlike SetCount, this does not notify
// observers.
void TIOAssociationBlock::SetLocalRegister(int, int value)
{
    FLocalStart = value;
}

void TIOAssociationBlock::SetRemoteRegister(int, int value)
{
    FRemoteStart = value;
}

void TIOAssociationBlock::Clear()
{
    FLocalStart = -1;
    FRemoteStart = -1;
}

// A count of 0 also gives an empty text, so an empty text alone does not prove the block valid;
// IsValid tests the count as well.
QString TIOAssociationBlock::GetInvalidText() const
{
    // Each pair of the block is checked; with both starts known the first
    // pair decides for all of them.
    if (FCount > 0) {
        const QString failure = CheckPair(FLocalStart, FRemoteStart);
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

bool TIOAssociationBlock::IsValid() const
{
    return GetInvalidText().isEmpty() && FCount > 0;
}

void TIOAssociationBlock::LoadFromMapping(const TMapping2* mapping)
{
    qint32 local = 0;
    qint32 remote = 0;
    qint32 count = 0;
    if (const auto* write = dynamic_cast<const TMappingBlockWrite*>(mapping)) {
        local = write->GetRegLocal();
        remote = write->GetRegRemote();
        count = write->GetCount();
    } else if (const auto* read = dynamic_cast<const TMappingBlockRead*>(mapping)) {
        local = read->GetRegLocal();
        remote = read->GetRegRemote();
        count = read->GetCount();
    } else {
        return;
    }
    // One of the casts has succeeded here, so the mapping cannot be null. The count is set after
    // both starts, so its notification does not go out with an old start.
    SetMappingKind(mapping->GetKind());
    SetLocalStart(local);
    SetRemoteStart(remote);
    SetCount(count);
}

void TIOAssociationBlock::AssignToEditorValues(TMappingEditorValues& values) const
{
    values.RegLocal = FLocalStart;
    values.RegRemote = FRemoteStart;
    values.Count = FCount;
}

// ---- TIOAssociationRandom -------------------------------------------------------------------

TIOAssociationRandom::TIOAssociationRandom(IObjectInterface* owner) : TIOAssociationBase(owner)
{
    SetMaxCount(32);
    FGridItemClass = &NewIOAssociationRandomView;
    // The list holds at least one pair from here on: DeletePair and RemoveEmptyPairs keep the last
    // one, and SetRegisterPairsQuiet adds one when given none.
    FPairs.append(TIORegPair());
}

void TIOAssociationRandom::SetLocalRegister(int index, int value)
{
    if (index < 0 || index >= FPairs.size())
        return;
    FPairs[index].LocalRegister = value;
    NotifyChanged();
}

void TIOAssociationRandom::SetRemoteRegister(int index, int value)
{
    if (index < 0 || index >= FPairs.size())
        return;
    FPairs[index].RemoteRegister = value;
    NotifyChanged();
}

void TIOAssociationRandom::AddPair()
{
    if (FPairs.size() >= GetMaxCount())
        return;
    FPairs.append(TIORegPair());
    NotifyChanged();
}

void TIOAssociationRandom::DeletePair(int index)
{
    if (FPairs.size() < 2 || index < 0 || index >= FPairs.size())
        return;
    FPairs.removeAt(index);
    NotifyChanged();
}

QString TIOAssociationRandom::GetInvalidText() const
{
    for (const TIORegPair& pair : FPairs) {
        if (IsEmptyPair(pair.LocalRegister, pair.RemoteRegister))
            continue;
        const QString failure = CheckPair(pair.LocalRegister, pair.RemoteRegister);
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

// A list of nothing but empty pairs yields no failure text, so at least one filled pair is
// required separately.
bool TIOAssociationRandom::IsValid() const
{
    if (!GetInvalidText().isEmpty())
        return false;
    for (const TIORegPair& pair : FPairs)
        if (!IsEmptyPair(pair.LocalRegister, pair.RemoteRegister))
            return true;
    return false;
}

void TIOAssociationRandom::LoadFromMapping(const TMapping2* mapping)
{
    const auto* gather = dynamic_cast<const TMappingGatherScatter*>(mapping);
    if (!gather)
        return;
    TIORegs pairs;
    for (const TRegisterPair& pair : gather->GetPairs())
        pairs.append({pair.first, pair.second});
    SetRegisterPairs(pairs);
}

// Replaces the pairs already in the values and copies empty pairs too.
void TIOAssociationRandom::AssignToEditorValues(TMappingEditorValues& values) const
{
    values.Pairs.clear();
    for (const TIORegPair& pair : FPairs)
        values.Pairs.append(TRegisterPair(pair.LocalRegister, pair.RemoteRegister));
}

int TIOAssociationRandom::GetLocalRegisterAt(int index) const
{
    return index >= 0 && index < FPairs.size() ? FPairs.at(index).LocalRegister : -1;
}

int TIOAssociationRandom::GetRemoteRegisterAt(int index) const
{
    return index >= 0 && index < FPairs.size() ? FPairs.at(index).RemoteRegister : -1;
}

// Pairs beyond the maximum are dropped from the end: with a limit of 32, a list of 40 keeps its
// first 32.
void TIOAssociationRandom::SetRegisterPairsQuiet(const TIORegs& pairs)
{
    FPairs = pairs.mid(0, GetMaxCount());
    if (FPairs.isEmpty())
        FPairs.append(TIORegPair());
}

void TIOAssociationRandom::SetRegisterPairs(const TIORegs& pairs)
{
    SetRegisterPairsQuiet(pairs);
    NotifyChanged();
}

void TIOAssociationRandom::RemoveEmptyPairs()
{
    int i = 0;
    // After a deletion the next pair slides into the same index, so the index advances only past a
    // kept pair. DeletePair notifies observers for each removal.
    while (i < FPairs.size() && FPairs.size() > 1) {
        if (IsEmptyPair(FPairs.at(i).LocalRegister, FPairs.at(i).RemoteRegister))
            DeletePair(i);
        else
            ++i;
    }
}

void TIOAssociationRandom::RemoveDuplicatePairs()
{
    // The first occurrence stays. Scanning from the end means a removal does not shift pairs still
    // to be compared.
    for (int i = 0; i < FPairs.size(); ++i)
        for (int j = FPairs.size() - 1; j > i; --j)
            if (FPairs.at(j) == FPairs.at(i))
                FPairs.removeAt(j);
}

// Makes a two-register value occupy two neighbouring pairs, lower word first. For example, (101,
// 202) on an upper word becomes (100, 201), and (101, 202) is inserted after it if remote 201 is
// the lower word of a two-register value. Does nothing without a local unit, whose descriptions
// decide the width. Observers are not notified.
void TIOAssociationRandom::NormaliseTwoRegisterPairs()
{
    TUnit* local = GetLocalUnit();
    if (!local)
        return;
    TUnit* remote = GetRemoteUnit();
    int i = 0;
    while (i < FPairs.size()) {
        TIORegPair& pair = FPairs[i];
        const TIORegisterDescription description = local->GetIORegisterDescription(pair.LocalRegister);
        if (RegistersPerValueOf(description) == 1) {
            ++i;
            continue;
        }
        if (description.UpperWord) {
            if (!IsTwoRegisterTypeCode(description.IOType)) {
                ++i;
                continue;
            }
            // The value is carried from its lower word.
            pair.LocalRegister -= 1;
            // Only an even remote register moves down with the local one; an odd one stays.
            if (pair.RemoteRegister >= 0 && pair.RemoteRegister % 2 == 0)
                pair.RemoteRegister -= 1;
        }
        const TIORegPair lower = FPairs.at(i);
        // Only the local register is compared, so an existing upper pair keeps whatever remote
        // register it has.
        const bool upperFollows = i + 1 < FPairs.size() && FPairs.at(i + 1).LocalRegister == lower.LocalRegister + 1;
        if (!upperFollows && FPairs.size() < GetMaxCount()) {
            qint32 upperRemote = lower.RemoteRegister < 0 ? -1 : lower.RemoteRegister + 1;
            if (remote && upperRemote >= 0) {
                const TIORegisterDescription target = remote->GetIORegisterDescription(lower.RemoteRegister);
                // A remote target that is one register wide, or itself an upper word, cannot take
                // the second half, so the upper pair is left without a remote register. Without a
                // remote unit this check is skipped.
                if (RegistersPerValueOf(target) == 1 || target.UpperWord)
                    upperRemote = -1;
            }
            FPairs.insert(i + 1, {lower.LocalRegister + 1, upperRemote});
        }
        i += 2;
    }
    // Needed because an upper word listed before its lower word expands twice: (101, 202), (100,
    // 201) yields both pairs two times.
    RemoveDuplicatePairs();
}

// Like the two casts below, gives null for a null object or another kind of association.
TIOAssociationSingle* AsIOAssociationSingle(TObjectBasic* object)
{
    return dynamic_cast<TIOAssociationSingle*>(object);
}

TIOAssociationBlock* AsIOAssociationBlock(TObjectBasic* object)
{
    return dynamic_cast<TIOAssociationBlock*>(object);
}

TIOAssociationRandom* AsIOAssociationRandom(TObjectBasic* object)
{
    return dynamic_cast<TIOAssociationRandom*>(object);
}
