#include "foundation/objects/ObjectListBase.h"

#include "foundation/objects/ObjectChange.h"

#include "foundation/objects/ViewFactories.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>

namespace {

const QString TrTag = QStringLiteral("tr");

// The hash of a field name in the name index (names are short; the index
// compares the names themselves, so a collision only costs a comparison).
std::uint32_t NameHash(const QString& name)
{
    return static_cast<std::uint32_t>(QuickTextHash(name) >> 32);
}
const QString ListValTag = QStringLiteral("val");

} // namespace

// ---- TObjectListBase ------------------------------------------------------------

TObjectListBase::TObjectListBase(IObjectInterface* owner) : TObjectBase(owner), FItems(this)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
}

TObjectListBase::TObjectListBase(TFieldListKind)
    : TObjectBase(nullptr, TWithoutFieldList()), FItems(this), FOwnsItems(false)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
}

TObjectListBase::~TObjectListBase()
{
    if (!FOwnsItems)
        return;
    while (!FItems.IsEmpty())
        delete FItems.Extract(FItems.Count() - 1);
}

int TObjectListBase::Add(std::unique_ptr<TObjectBasic> item)
{
    if (!FOwnsItems)
        throw Exception(ClassName() + QStringLiteral(": the list does not own its entries"));
    ++FEntryChanges;
    return FItems.Add(item.release());
}

std::unique_ptr<TObjectBasic> TObjectListBase::Delete(int index)
{
    TObjectBasic* removed = FItems.Extract(index);
    ++FEntryChanges;
    return FOwnsItems ? std::unique_ptr<TObjectBasic>(removed) : nullptr;
}

TObjectBasic* TObjectListBase::GetItem(int index) const
{
    return FItems.Items(index);
}

std::unique_ptr<TObjectBasic> TObjectListBase::SetItem(int index, std::unique_ptr<TObjectBasic> item)
{
    if (!FOwnsItems)
        throw Exception(ClassName() + QStringLiteral(": the list does not own its entries"));
    ++FEntryChanges;
    return std::unique_ptr<TObjectBasic>(FItems.SetItem(index, item.release()));
}

int TObjectListBase::IndexOf(const TObjectBasic* item) const
{
    return FItems.IndexOf(item);
}

void TObjectListBase::SetContainerTagDescription(const QString& element, const QString& attribute, const QString& value)
{
    FContainerTagDescription = TXMLTagDescription{element, attribute, value};
}

int TObjectListBase::GetCount() const
{
    return FItems.Count();
}

int TObjectListBase::GetMaxCount() const
{
    return FItems.MaxCount();
}

QString TObjectListBase::GetContainerTagName() const
{
    return FContainerTagDescription.Element;
}

QString TObjectListBase::GetItemTagName() const
{
    return FItemTagName.isEmpty() ? TrTag : FItemTagName;
}

void TObjectListBase::SendMessageToItems(const TObjectMessage& message, IObjectInterface* skipObserver)
{
    // By index on the live list: a receiver may add or delete items.
    for (int i = 0; i < FItems.Count(); ++i)
        if (TObjectBasic* item = FItems.Items(i))
            SendMessageTo(item, message, skipObserver);
}

void TObjectListBase::SendMessageToChildren(const TObjectMessage& message, IObjectInterface* skipObserver)
{
    SendMessageToItems(message, skipObserver);
}

void TObjectListBase::RemoveEntry(int index, bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    TObjectBasic* removed = FItems.Items(index);
    std::exception_ptr failure;
    {
        std::unique_ptr<TObjectBasic> doomed(FOwnsItems ? removed : nullptr);
        FItems.Extract(index);
        ++FEntryChanges;
        try {
            if (TObjectBase* object = AsObjectBase(removed))
                object->DeleteDatabaseNode();
        } catch (...) {
            failure = std::current_exception();
        }
    } // freed here, also when deleting its element raised
    SaveToDatabase(false);
    if (saveFile)
        SaveDocumentFile(GetDocument());
    batch.Commit();
    if (notify)
        NotifyItemChange(removed, skipObserver, index, omItemDeleted);
    if (failure)
        std::rethrow_exception(failure);
}

void TObjectListBase::DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    if (index < 0 || index >= FItems.Count())
        return;
    RemoveEntry(index, saveFile, notify, skipObserver);
}

void TObjectListBase::RefreshItems(IObjectInterface* skipObserver)
{
    for (int i = 0; i < FItems.Count(); ++i)
        if (TObjectBase* item = AsObjectBase(FItems.Items(i)))
            item->Refresh(skipObserver);
}

QWidget* TObjectListBase::CreateListView(QWidget* parent)
{
    return FListFrameClass ? FListFrameClass->CreateForObjects(parent, GetItems(), this) : nullptr;
}

void TObjectListBase::DeleteFromView(IObjectInterface* skipObserver, int index)
{
    if (index < 0 || index >= FItems.Count() || !FItems.Items(index))
        return;
    RemoveEntry(index, true, true, skipObserver);
}

void TObjectListBase::CheckCanAdd()
{
    if (IsFull())
        throw Exception(QStringLiteral("Maximum of (") + QString::number(FItems.MaxCount()) +
                        QStringLiteral(") items reached."));
}

int TObjectListBase::AddWithEditForm(QObject* formOwner, const TObjectArray&)
{
    CheckCanAdd();
    std::unique_ptr<IViewForm> form = CreateItemEditForm(formOwner);
    return form ? form->ShowModal() : 0;
}

std::unique_ptr<IViewForm> TObjectListBase::CreateItemEditForm(QObject* formOwner)
{
    return FItemEditFormClass ? FItemEditFormClass->CreateForListItem(formOwner, nullptr, this) : nullptr;
}

int TObjectListBase::DeleteWithConfirm(const TObjectArray&, TObjectBasic* item)
{
    const int index = item ? IndexOf(item) : -1;
    if (index < 0)
        return 0;
    if (MessageDlg(QStringLiteral("Delete the selected item?"), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return 0;
    DeleteFromView(nullptr, index);
    return 1;
}

std::unique_ptr<TObjectBase> TObjectListBase::CreateItem()
{
    if (!FItemClass)
        return nullptr;
    // Items of one class make the same fields: each takes its field memory
    // at once, as large as the one before took.
    TFieldRoomOfKind room(std::bit_cast<const void*>(FItemClass));
    std::unique_ptr<TObjectBase> item = FItemClass(this);
    room.Learn(item.get());
    return item;
}

TObjectBase* TObjectListBase::AddItem(std::unique_ptr<TObjectBase> item, const QString& elementName,
                                      IObjectInterface* skipObserver, bool deep)
{
    if (!item)
        return nullptr;
    TObjectBase* added = item.get();
    try {
        TDocumentSaveBatch batch;
        if (IsDatabaseBound()) {
            added->BindDatabaseNode(GetDocument(), TXMLBase::AddElement(GetDatabaseNode(), elementName));
            added->SaveToDatabase(deep);
        }
        batch.Commit();
    } catch (...) {
        // The item goes unmade: the file does not hold it, nor does the
        // tree.
        TDocumentSavePause pause;
        try {
            added->DeleteDatabaseNode();
        } catch (...) {
        }
        throw;
    }
    const int index = Add(std::move(item));
    NotifyItemChange(added, skipObserver, index, omItemAdded);
    return added;
}

void TObjectListBase::DeleteObject(TObjectBasic* item, bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    const int index = item ? IndexOf(item) : -1;
    if (index < 0)
        return; // not ours: never free what the list does not hold
    RemoveEntry(index, saveFile, notify, skipObserver);
}

void TObjectListBase::DeleteAllItems(bool saveFile, bool notify, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    bool deleted = false;
    while (FItems.Count() > 0) {
        const int before = FItems.Count();
        DeleteAt(0, false, notify, skipObserver);
        if (FItems.Count() >= before)
            break; // an override that keeps the entry would loop for ever
        deleted = true;
    }
    if (saveFile && deleted)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TObjectListBase::ResetItemsInPlace(bool saveFile, IObjectInterface*)
{
    TDocumentSaveBatch batch;
    bool changed = false;
    for (int i = 0; i < FItems.Count(); ++i)
        if (TObjectBase* item = AsObjectBase(FItems.Items(i)))
            changed = item->ResetItemToDefaults() || changed;
    if (saveFile && changed)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TObjectListBase::NotifyItemChange(TObjectBasic* item, IObjectInterface* skipObserver, int index, int code)
{
    NotifyOwnerItemChange(this, item, skipObserver, index, code);
}

void TObjectListBase::ResetItems(bool saveFile, IObjectInterface* skipObserver)
{
    if (FKeepItemsOnReset)
        ResetItemsInPlace(saveFile, skipObserver);
    else
        DeleteAllItems(saveFile, true, skipObserver);
    ApplyChangeSaveIf(false, true, saveFile, skipObserver);
}

void TObjectListBase::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    if (TFieldListDynamic* fields = GetFieldList())
        fields->ResetAllFields();
    ResetItems(saveFile, skipObserver);
    batch.Commit();
}

void TObjectListBase::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    if (TFieldListDynamic* fields = GetFieldList())
        fields->ResetConfigFields();
    ResetItems(saveFile, skipObserver);
    batch.Commit();
}

// ---- TFieldListDynamic ------------------------------------------------------------

// ---- Name plans ------------------------------------------------------------------------

namespace {

// What tells the threads apart: plans are only used by the thread that made
// them.
const void* ThreadMark()
{
    static thread_local char mark;
    return &mark;
}

bool SameText(const QString& a, const QString& b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    if (x == y)
        return true;
    // Field names are short: compared here four units at a time (the last
    // four overlapping), longer ones by memcmp.
    if (size >= 4 && size <= 32) {
        const auto four = [](const QChar* at) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            return word;
        };
        for (qsizetype i = 0; i + 4 < size; i += 4)
            if (four(x + i) != four(y + i))
                return false;
        return four(x + size - 4) == four(y + size - 4);
    }
    return std::memcmp(x, y, std::size_t(size) * sizeof(QChar)) == 0;
}

// Limits that keep the plans of classes that name fields at run time small:
// such lists leave the plans and keep their own indexes.
constexpr std::size_t MaxPlanNames = 4096;
constexpr std::size_t MaxPlanBranches = 32;
constexpr std::size_t MaxNamesInAllPlans = 65536; // of one thread

} // namespace

struct TFieldListDynamic::TNamePlan
{
    struct TBranch
    {
        std::size_t Position;
        std::shared_ptr<TNamePlan> Plan;
    };

    const void* Thread = ThreadMark();
    // The names in list order, unique; texts that never change.
    std::vector<QString> Names;
    // Open addressing over the names (position + 1), at most half full.
    std::vector<TNameSlot> Slots;
    // Plans that share the first `Position` names of this one and go on with
    // another name there.
    std::vector<TBranch> Branches;

    // The plan every new list of this thread starts from (no names).
    static const std::shared_ptr<TNamePlan>& Root()
    {
        static thread_local const std::shared_ptr<TNamePlan> root = std::make_shared<TNamePlan>();
        return root;
    }
    // How many names the plans of this thread hold.
    static inline thread_local std::size_t NamesInAll = 0;

    // The position of the name, or -1.
    int Find(const QString& name, std::uint32_t hash) const
    {
        if (Slots.empty())
            return -1;
        const std::size_t mask = Slots.size() - 1;
        for (std::size_t slot = hash & mask; Slots[slot].IndexPlusOne != 0; slot = (slot + 1) & mask) {
            const TNameSlot& entry = Slots[slot];
            if (entry.Hash == hash && SameText(Names[std::size_t(entry.IndexPlusOne - 1)], name))
                return entry.IndexPlusOne - 1;
        }
        return -1;
    }
    // Appends a name the plan does not hold.
    void Append(const QString& name, std::uint32_t hash)
    {
        // Text in shared storage never changes (a change copies it first), so
        // it is shared; text outside it (literals, raw data) is copied.
        Names.push_back(name.data_ptr().isMutable() ? name : QString(name.constData(), name.size()));
        ++NamesInAll;
        if (Names.size() * 2 > Slots.size()) {
            Slots.assign(std::max<std::size_t>(16, Slots.size() * 2), TNameSlot{0, 0});
            for (std::size_t i = 0; i + 1 < Names.size(); ++i)
                Enter(NameHash(Names[i]), i);
        }
        Enter(hash, Names.size() - 1);
    }

private:
    void Enter(std::uint32_t hash, std::size_t position)
    {
        const std::size_t mask = Slots.size() - 1;
        std::size_t slot = hash & mask;
        while (Slots[slot].IndexPlusOne != 0)
            slot = (slot + 1) & mask;
        Slots[slot] = TNameSlot{hash, static_cast<std::int32_t>(position + 1)};
    }
};

// ---- TFieldListDynamic ------------------------------------------------------------

TFieldListDynamic::TFieldListDynamic() : TObjectListBase(TFieldListKind()) {}

inline bool TFieldListDynamic::KeepsPlan() const
{
    if (!FPlan)
        return false;
    if (FNameIndexChanges == EntryChanges() && FPlan->Thread == ThreadMark()) [[likely]]
        return true;
    FPlan.reset();
    FNameIndexChanges = ~quint64(0);
    return false;
}

TFieldListDynamic::TPlanStep TFieldListDynamic::FollowPlan(const QString& name, std::size_t position)
{
    const std::uint32_t hash = NameHash(name);
    const int found = FPlan->Find(name, hash);
    if (found >= 0 && std::size_t(found) < position)
        return TPlanStep::Duplicate;
    if (position == FPlan->Names.size()) {
        if (position >= MaxPlanNames || TNamePlan::NamesInAll >= MaxNamesInAllPlans)
            return TPlanStep::Leave;
        FPlan->Append(name, hash);
        return TPlanStep::Follows;
    }
    for (const TNamePlan::TBranch& branch : FPlan->Branches) {
        if (branch.Position == position && SameText(branch.Plan->Names[position], name)) {
            FPlan = branch.Plan;
            return TPlanStep::Follows;
        }
    }
    if (FPlan->Branches.size() >= MaxPlanBranches || TNamePlan::NamesInAll + position + 1 > MaxNamesInAllPlans)
        return TPlanStep::Leave;
    auto branch = std::make_shared<TNamePlan>();
    for (std::size_t i = 0; i < position; ++i)
        branch->Append(FPlan->Names[i], NameHash(FPlan->Names[i]));
    branch->Append(name, hash);
    FPlan->Branches.push_back(TNamePlan::TBranch{position, branch});
    FPlan = std::move(branch);
    return TPlanStep::Follows;
}

namespace {
// Whether a field's name is the plan's name: the same characters in the same
// place (classes name their fields by literals).
inline bool IsPlannedName(const QString& planned, const QString& name)
{
    return planned.constData() == name.constData() && planned.size() == name.size();
}
} // namespace

inline bool TFieldListDynamic::IsPlannedAt(std::size_t position, const QString& name) const
{
    const std::vector<QString>& names = FPlan->Names;
    return position < names.size() && position < std::size_t(EntryCapacity()) && IsPlannedName(names[position], name);
}

void TFieldListDynamic::AddFields(std::span<TFieldDynamic* const> fields)
{
    auto at = fields.begin();
    // While the fields come in the order of the plan the list follows, with
    // room for them: appended without a lookup, as AddField would.
    if (FPlan && FNameIndexChanges == EntryChanges() && FPlan->Thread == ThreadMark()) {
        // (IsPlannedAt with the plan's names and the room for them read
        // once: appending within the room moves neither.)
        const QString* const names = FPlan->Names.data();
        const std::size_t planned = std::min(FPlan->Names.size(), std::size_t(EntryCapacity()));
        for (std::size_t position = std::size_t(EntryCount()); at != fields.end(); ++at) {
            TFieldDynamic* field = *at;
            if (!field)
                continue;
            if (position >= planned || !IsPlannedName(names[position], field->GetFieldName()))
                break;
            AddReference(field);
            ++position;
        }
        FNameIndexChanges = EntryChanges();
    }
    for (; at != fields.end(); ++at)
        AddField(*at);
}

std::shared_ptr<TFieldListDynamic::TNamePlan> TFieldListDynamic::FollowedPlan() const
{
    return KeepsPlan() ? FPlan : nullptr;
}

std::size_t TFieldListDynamic::PlannedCount(const std::shared_ptr<TNamePlan>& plan)
{
    return plan && plan->Thread == ThreadMark() ? plan->Names.size() : 0;
}

void TFieldListDynamic::StartFromPlan(const std::shared_ptr<TNamePlan>& plan, TObjectBasic** room)
{
    if (!plan || plan->Thread != ThreadMark() || EntryChanges() != 0)
        return;
    FPlan = plan;
    FNameIndexChanges = EntryChanges();
    if (room)
        UseEntryRoom(room, int(plan->Names.size()));
    else
        ReserveEntries(int(plan->Names.size()));
}

int TFieldListDynamic::AddField(TFieldDynamic* field)
{
    if (!field)
        return -1;
    const QString& name = field->GetFieldName();
    // Usually a list that follows its plan, with room, given the plan's next
    // name as the plan holds it (the fields share their names' texts).
    if (FPlan && FNameIndexChanges == EntryChanges() && FPlan->Thread == ThreadMark()) [[likely]] {
        if (IsPlannedAt(std::size_t(EntryCount()), name)) {
            const int index = AddReference(field);
            FNameIndexChanges = EntryChanges();
            return index;
        }
    }
    if (!FPlan && EntryChanges() == 0) {
        // A new list starts from the thread's empty plan.
        FPlan = TNamePlan::Root();
        FNameIndexChanges = EntryChanges();
    }
    if (KeepsPlan()) {
        const std::size_t position = std::size_t(GetCount());
        // Usually the plan's next name: one comparison.
        TPlanStep step = TPlanStep::Follows;
        if (position >= FPlan->Names.size() || !SameText(FPlan->Names[position], name))
            step = FollowPlan(name, position);
        if (step == TPlanStep::Duplicate)
            return -1;
        if (step == TPlanStep::Follows) {
            // Lists of the class took the plan's names before: room for as
            // many at once instead of growing step by step.
            if (int(position) == EntryCapacity() && FPlan->Names.size() > position + 1)
                ReserveEntries(int(FPlan->Names.size()));
            const int index = AddReference(field);
            FNameIndexChanges = EntryChanges();
            return index;
        }
        // The list goes on with an index of its own (made from its entries
        // below; the field added makes sure it starts from no plan again).
        FPlan.reset();
        FNameIndexChanges = ~quint64(0);
    }
    RefreshNameIndex();
    const std::uint32_t hash = NameHash(name);
    ReserveName();
    // One probe finds a field of the name or the free slot.
    const std::size_t mask = FNameSlotCount - 1;
    std::size_t slot = hash & mask;
    for (; FNameSlots[slot].IndexPlusOne != 0; slot = (slot + 1) & mask) {
        const TNameSlot& entry = FNameSlots[slot];
        if (entry.Hash == hash && GetField(entry.IndexPlusOne - 1)->GetFieldName() == name)
            return -1;
    }
    const int index = AddReference(field);
    // The index stays current: the new name is the only change.
    FNameSlots[slot] = TNameSlot{hash, index + 1};
    ++FNameCount;
    FNameIndexChanges = EntryChanges();
    return index;
}

void TFieldListDynamic::RefreshNameIndex() const
{
    if (FNameIndexChanges == EntryChanges())
        return;
    FNameSlots.reset();
    FNameSlotCount = 0;
    FNameCount = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const TFieldDynamic* field = GetField(i);
        if (!field)
            continue;
        const std::uint32_t hash = NameHash(field->GetFieldName());
        if (FindName(field->GetFieldName(), hash) < 0)
            InsertName(hash, i);
    }
    FNameIndexChanges = EntryChanges();
}

int TFieldListDynamic::FindName(const QString& name, std::uint32_t hash) const
{
    if (FNameSlotCount == 0)
        return -1;
    const std::size_t mask = FNameSlotCount - 1;
    for (std::size_t slot = hash & mask; FNameSlots[slot].IndexPlusOne != 0; slot = (slot + 1) & mask) {
        const TNameSlot& entry = FNameSlots[slot];
        if (entry.Hash == hash && GetField(entry.IndexPlusOne - 1)->GetFieldName() == name)
            return entry.IndexPlusOne - 1;
    }
    return -1;
}

void TFieldListDynamic::ReserveName() const
{
    if (std::size_t(FNameCount + 1) * 2 > FNameSlotCount) {
        const std::size_t oldCount = FNameSlotCount;
        std::unique_ptr<TNameSlot[]> old = std::move(FNameSlots);
        FNameSlotCount = oldCount == 0 ? 16 : oldCount * 2;
        FNameSlots = std::make_unique_for_overwrite<TNameSlot[]>(FNameSlotCount);
        // All zero: every slot empty.
        std::memset(FNameSlots.get(), 0, FNameSlotCount * sizeof(TNameSlot));
        const std::size_t mask = FNameSlotCount - 1;
        for (std::size_t i = 0; i < oldCount; ++i) {
            const TNameSlot& entry = old[i];
            if (entry.IndexPlusOne == 0)
                continue;
            std::size_t slot = entry.Hash & mask;
            while (FNameSlots[slot].IndexPlusOne != 0)
                slot = (slot + 1) & mask;
            FNameSlots[slot] = entry;
        }
    }
}

void TFieldListDynamic::InsertName(std::uint32_t hash, int index) const
{
    ReserveName();
    const std::size_t mask = FNameSlotCount - 1;
    std::size_t slot = hash & mask;
    while (FNameSlots[slot].IndexPlusOne != 0)
        slot = (slot + 1) & mask;
    FNameSlots[slot] = TNameSlot{hash, index + 1};
    ++FNameCount;
}

TFieldDynamic* TFieldListDynamic::FindByName(const QString& name, int& index) const
{
    if (KeepsPlan()) {
        index = FPlan->Find(name, NameHash(name));
        if (index >= GetCount())
            index = -1;
        return index < 0 ? nullptr : GetField(index);
    }
    RefreshNameIndex();
    index = FindName(name, NameHash(name));
    return index < 0 ? nullptr : GetField(index);
}

TFieldDynamic* TFieldListDynamic::FieldByName(const QString& name) const
{
    int index = -1;
    return FindByName(name, index);
}

int TFieldListDynamic::IndexOfName(const QString& name) const
{
    int index = -1;
    FindByName(name, index);
    return index;
}

TFieldDynamic* TFieldListDynamic::GetField(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // AddField is the only way in, so every entry is a field.
    return static_cast<TFieldDynamic*>(GetItem(index));
}

TFieldDynamic* TFieldListDynamic::GetFieldChecked(int index, int& indexOut) const
{
    TFieldDynamic* field = GetField(index);
    indexOut = field ? index : -1;
    return field;
}

bool TFieldListDynamic::ResetAllFields()
{
    bool changed = false;
    for (int i = 0; i < GetCount(); ++i)
        if (TFieldDynamic* field = GetField(i))
            changed = field->ResetToDefault() || changed;
    return changed;
}

bool TFieldListDynamic::ResetConfigFields()
{
    bool changed = false;
    for (int i = 0; i < GetCount(); ++i)
        if (TFieldDynamic* field = GetField(i); field && field->GetInConfig())
            changed = field->ResetToDefault() || changed;
    return changed;
}

int TFieldListDynamic::CountConfigFields(TConfigVersion version) const
{
    int count = 0;
    const int entries = EntryCount();
    for (int i = 0; i < entries; ++i)
        if (const auto* field = static_cast<const TFieldDynamic*>(EntryAt(i));
            field && field->IsInConfigVersion(version))
            ++count;
    return count;
}

void TFieldListDynamic::FreeAllFields()
{
    const TObjectArray entries = GetItems();
    while (GetCount() > 0)
        Delete(GetCount() - 1);
    for (TObjectBasic* entry : entries) {
        TFieldDynamic* field = AsFieldDynamic(entry);
        if (!field)
            continue;
        field->ClearOwnerReference();
        if (TObjectBase* owner = AsObjectBase(field->GetOwner()))
            owner->DestroyField(field);
    }
}

const QString& TFieldListDynamic::RowTagName() const
{
    const QString& element = GetXMLTagDescription().Element;
    return element.isEmpty() ? TrTag : element;
}

QString TFieldListDynamic::GetContainerTagName() const
{
    const QString& element = GetContainerTagDescription().Element;
    return element.isEmpty() ? TrTag : element;
}

QString TFieldListDynamic::GetItemTagName() const
{
    const QString& name = GetItemTagNameSetting();
    return name.isEmpty() ? ListValTag : name;
}

void TFieldListDynamic::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    ResetAllFields();
    ApplyChangeSaveIf(false, true, saveFile, skipObserver);
}

void TFieldListDynamic::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    ResetConfigFields();
    ApplyChangeSaveIf(false, true, saveFile, skipObserver);
}
