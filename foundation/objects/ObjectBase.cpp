#include "foundation/objects/ObjectBase.h"

#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

// The room the object last made for each kind took (this thread): its
// field memory and its number of owned fields; the kind's description once
// found, and the plan of names its field list followed.
struct TObjectBase::TRoomOfKind
{
    std::size_t Room = 0;
    std::size_t Fields = 0;
    const TDescription* Description = nullptr;
    std::shared_ptr<TFieldListDynamic::TNamePlan> Plan;
};

TObjectBase::TRoomOfKind& TObjectBase::RoomOfKind(const void* kind)
{
    static thread_local std::unordered_map<const void*, TRoomOfKind> rooms;
    // Items of one kind are usually made one after another (a table read
    // row by row): the kind asked last is answered without a lookup (the
    // map's entries stay where they are).
    static thread_local const void* lastKind = nullptr;
    static thread_local TRoomOfKind* lastRoom = nullptr;
    if (kind != lastKind || !lastRoom) {
        lastRoom = &rooms[kind];
        lastKind = kind;
    }
    return *lastRoom;
}

TObjectBase::TObjectBase(IObjectInterface* owner) : TObjectBasic(owner)
{
    TakeFirstRoomAsked();
}

TObjectBase::TObjectBase(IObjectInterface* owner, TWithoutFieldList) : TObjectBasic(owner)
{
    FMakesFieldList = false;
}

TObjectBase::~TObjectBase()
{
    // What follows reads the field list and the list of owned fields:
    // asked for at once, their memory comes in together.
    TFieldListDynamic* list = FFieldList.load(std::memory_order_acquire);
    if (list)
        __builtin_prefetch(list, 1);
    __builtin_prefetch(FOwnedFields.data(), 0);
    // Nobody asks an object for its field list while it is being destroyed:
    // no other thread can make one now.
    FMakesFieldList = false;
    FFieldList.store(nullptr, std::memory_order_relaxed);
    if (list && list->FInFieldMemory) {
        FFieldMemory.MarkFreed(list);
        list->~TFieldListDynamic();
    } else {
        delete list;
    }
    // The fields answer as freed from here on, all at once (see MarkFreed).
    FFieldMemory.Leave();
    DestroyOwnedFields();
}

TFieldListDynamic* TObjectBase::MakeFieldList() const
{
    // The item a list makes (nobody else knows it yet).
    if (const TMaking& making = Making; making.Object == this && making.Room) [[likely]]
        return const_cast<TObjectBase*>(this)->PlaceFieldList();
    auto made = std::make_unique<TFieldListDynamic>();
    TFieldListDynamic* held = nullptr;
    if (FFieldList.compare_exchange_strong(held, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return made.release();
    return held;
}

TFieldListDynamic* TObjectBase::PlaceFieldList()
{
    // The list lies in the field memory and marks itself alive there, as a
    // field does (it has no owner: this object marks it freed).
    TFieldBlock* block = nullptr;
    void* place = FFieldMemory.Allocate(sizeof(TFieldListDynamic), alignof(TFieldListDynamic), block, this);
    TFieldListDynamic* made = nullptr;
    {
        struct TPlacementEnd
        {
            ~TPlacementEnd() { FieldPlacement.Place = nullptr; }
        } placementEnd;
        FieldPlacement = TFieldPlacement{place, nullptr, block};
        made = ::new (place) TFieldListDynamic();
    }
    // Its fields come in the names' order of the kind's last item; their
    // entries lie in the field memory too.
    try {
        const std::shared_ptr<TFieldListDynamic::TNamePlan>& plan = Making.Room->Plan;
        TObjectBasic** entries = nullptr;
        if (const std::size_t planned = TFieldListDynamic::PlannedCount(plan); planned > 0)
            entries = static_cast<TObjectBasic**>(
                FFieldMemory.Allocate(planned * sizeof(TObjectBasic*), alignof(TObjectBasic*), block, this));
        made->StartFromPlan(plan, entries);
    } catch (...) {
        FFieldMemory.MarkFreed(made);
        made->~TFieldListDynamic();
        throw;
    }
    FFieldList.store(made, std::memory_order_release);
    return made;
}

void TObjectBase::DestroyOwnedFields()
{
    // The fields have left the registry (TFieldMemory::Leave): one dropped
    // here answers as freed as one destroyed does.
    for (const TOwnedField owned : FOwnedFields)
        if (owned.EndsWithWork())
            owned.Field()->~TFieldDynamic();
    FOwnedFields.clear();
}

void TObjectBase::NoteFieldEndsWithWork(const TObjectBasic* field)
{
    // Usually one of the last made.
    for (qsizetype i = FOwnedFields.size(); i-- > 0;) {
        if (FOwnedFields[i].Field() == field) {
            FOwnedFields[i].SetEndsWithWork();
            return;
        }
    }
}

namespace {
constexpr std::size_t RoundTo16(std::size_t size)
{
    return (size + 15) & ~std::size_t(15);
}

// The most an object takes at once because earlier objects of its class
// needed it.
constexpr std::size_t MaxLearnedRoom = 64 * 1024;
constexpr std::size_t MaxLearnedFields = 4096;

// For each class whose constructor made a field that needed a later block
// of field memory or more room in the list of owned fields (this thread),
// the most room its objects had then: an object of that class takes the rest
// at once instead of doubling its way there. (The first block and the first
// room never learn: base classes whose constructors make fields first are
// shared by classes of every size.)
struct TLearned
{
    std::size_t Room = 0;
    std::size_t Fields = 0;
};
TLearned& Learned(const std::type_info& kind)
{
    static thread_local std::unordered_map<const std::type_info*, TLearned> learned;
    return learned[&kind];
}

// The size of a block of field memory with `room` bytes for fields: its
// TFieldBlock, one bit per 8-byte step of its room, then the room.
constexpr std::size_t BlockHeaderSize = RoundTo16(sizeof(TObjectBasic::TFieldBlock));
constexpr std::size_t BlockBitsSize(std::size_t room)
{
    return RoundTo16((room / 8 + 63) / 64 * sizeof(std::atomic<std::uint64_t>));
}
constexpr std::size_t BlockSize(std::size_t room)
{
    return BlockHeaderSize + BlockBitsSize(room) + room;
}
// The room of an object's first block (and of the block in the room after
// an object allocated with it).
constexpr std::size_t FirstBlockRoom = 1024;

// The last object allocated with room for its first block on this thread,
// until it takes the room or is freed: its address, the block's memory and
// the room for fields in it.
struct TFieldRoomOffer
{
    const void* Object = nullptr;
    std::byte* Memory = nullptr;
    std::size_t Room = 0;
};
thread_local TFieldRoomOffer FieldRoomOffer;

// The first room that a TFieldRoomOfKind asks for the next object made: of
// field memory (with the list of owned fields), and in the list of owned
// fields.
struct TPendingFirstRoom
{
    bool Pending = false;
    std::size_t Room = 0;
    std::size_t Fields = 0;
};
thread_local TPendingFirstRoom PendingFirstRoom;
} // namespace

std::size_t TObjectBase::OwnedFieldsRoomAsked(std::size_t fields)
{
    return fields > std::size_t(OwnedFieldsInObject) ? std::min(fields, MaxLearnedFields) : 0;
}

void TObjectBase::TakeFirstRoomAsked()
{
    // The object a list asked for is the first made after its request: its
    // own base is built before anything it makes. An object allocated with
    // room for its first block keeps that block.
    if (TPendingFirstRoom& pending = PendingFirstRoom; pending.Pending) [[unlikely]] {
        pending.Pending = false;
        Making.Object = this;
        FFieldMemory.SetFirstRoom(pending.Room);
        // The list of owned fields lies in the field memory too (the room
        // asked holds it): the object and all it makes usually come from one
        // allocation.
        if (const std::size_t count = OwnedFieldsRoomAsked(pending.Fields); count > 0) {
            TFieldBlock* block = nullptr;
            void* room = FFieldMemory.Allocate(count * sizeof(TOwnedField), alignof(TOwnedField), block, this);
            FOwnedFields.UseRoom(static_cast<TOwnedField*>(room), qsizetype(count));
        }
    }
}

namespace {
// The room of the first block a TFieldRoomOfKind asks for (its object is
// the next one made), or 0.
std::size_t FirstRoomAsked()
{
    const TPendingFirstRoom& pending = PendingFirstRoom;
    return pending.Pending ? std::min(RoundTo16(pending.Room), MaxLearnedRoom) : 0;
}

void* AllocateWithRoom(std::size_t size, std::size_t room)
{
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
    const std::size_t at = RoundTo16(size);
    auto* memory = static_cast<std::byte*>(::operator new(at + BlockSize(room)));
    FieldRoomOffer = {memory, memory + at, room};
    return memory;
}
} // namespace

void* TObjectBase::AllocateWithFieldRoom(std::size_t size)
{
    return AllocateWithRoom(size, std::max(FirstBlockRoom, FirstRoomAsked()));
}

void TObjectBase::FreeWithFieldRoom(void* memory) noexcept
{
    if (FieldRoomOffer.Object == memory)
        FieldRoomOffer = {};
    ::operator delete(memory);
}

void* TObjectBase::operator new(std::size_t size)
{
    // Only an object whose first room was asked for: others may make no
    // field at all (a field list makes none).
    const std::size_t room = FirstRoomAsked();
    return room > 0 ? AllocateWithRoom(size, std::max(room, FirstBlockRoom)) : ::operator new(size);
}

void TObjectBase::operator delete(void* memory) noexcept
{
    FreeWithFieldRoom(memory);
}

TObjectBase::TFieldMemory::~TFieldMemory()
{
    if (!FFirst)
        return;
    Leave();
    for (TFieldBlock* block = FFirst; block;) {
        TFieldBlock* later = block->Later;
        block->~TFieldBlock();
        if (block != FFirst || !FFirstInObject)
            delete[] reinterpret_cast<std::byte*>(block);
        block = later;
    }
}

void* TObjectBase::TFieldMemory::AllocateInNewBlock(std::size_t size, TFieldBlock*& block, const TObjectBase* maker)
{
    std::size_t wanted = std::max(FNextBlockSize, size);
    std::size_t* learned = nullptr;
    if (FFirst && maker) {
        learned = &Learned(typeid(*maker)).Room;
        if (*learned > FRoom)
            wanted = std::max(wanted, std::min(*learned - FRoom, MaxLearnedRoom));
    }
    // A block from operator new[] (aligned for any field), or for the first
    // block of an object allocated with room for it, that room.
    const std::size_t room = RoundTo16(wanted);
    const std::size_t header = BlockHeaderSize;
    const std::size_t bits = BlockBitsSize(room);
    const std::size_t words = (room / 8 + 63) / 64;
    std::byte* memory = nullptr;
    if (!FFirst && room <= FieldRoomOffer.Room && FieldRoomOffer.Object == static_cast<const void*>(maker) && maker) {
        memory = FieldRoomOffer.Memory;
        FieldRoomOffer = {};
        FFirstInObject = true;
    } else {
        memory = new std::byte[header + bits + room];
    }
    auto* made = new (memory) TFieldBlock;
    made->Live = reinterpret_cast<std::atomic<std::uint64_t>*>(memory + header);
    for (std::size_t i = 0; i < words; ++i)
        new (made->Live + i) std::atomic<std::uint64_t>(0);
    made->Start = reinterpret_cast<std::uintptr_t>(memory + header + bits);
    made->End = made->Start + room;
    if (FCurrent)
        FCurrent->Later = made;
    else
        FFirst = made;
    // (A block taken while the object is being destroyed stays out: its
    // blocks have left the registry for good.)
    if (!FLeftRegistry)
        EnterFieldBlock(made);
    FRoom += room;
    if (learned && *learned < FRoom)
        *learned = FRoom;
    FCurrent = made;
    std::byte* start = memory + header + bits;
    FNext = start + size;
    FLeft = room - size;
    // The second block is as large as the first, and blocks double from the
    // third on: most objects that outgrow their first block need little
    // more, and the room left in an object's last block stays unused.
    if (made != FFirst)
        FNextBlockSize = std::min<std::size_t>(FNextBlockSize * 2, 16 * 1024);
    else
        FNextBlockSize = std::min(FNextBlockSize, FirstBlockRoom); // a first block sized on request
    block = made;
    return start;
}

void TObjectBase::TFieldMemory::SetFirstRoom(std::size_t room)
{
    if (!FFirst && room > FNextBlockSize)
        FNextBlockSize = std::min(RoundTo16(room), MaxLearnedRoom);
}

struct TObjectBase::TDescription
{
    TDescription() = default;
    TDescription(const TDescription&) = delete;
    TDescription& operator=(const TDescription&) = delete;
    ~TDescription()
    {
        for (const TDescribedField& field : Fields)
            delete field.Prototype;
    }
    std::vector<TDescribedField> Fields;
    // The names as given, which the fields' NameData point into.
    std::vector<QString> Names;
};

TObjectBase::TFieldRoomOfKind::TFieldRoomOfKind(const void* kind) : FKind(kind), FOuterMaking(Making)
{
    TRoomOfKind& room = RoomOfKind(kind);
    PendingFirstRoom =
        TPendingFirstRoom{true, room.Room + OwnedFieldsRoomAsked(room.Fields) * sizeof(TOwnedField), room.Fields};
    if (!room.Description)
        room.Description = FindDescription(kind);
    if (const TDescription* description = room.Description)
        Making = TMaking{nullptr, description->Fields.data(), description->Fields.data() + description->Fields.size(),
                         nullptr, &room};
    else
        Making = TMaking{nullptr, nullptr, nullptr, new TDescription, &room};
}

TObjectBase::TFieldRoomOfKind::~TFieldRoomOfKind()
{
    PendingFirstRoom = {};
    // A description not kept: its object was not made, or made another way.
    delete Making.Recording;
    Making = FOuterMaking;
}

void TObjectBase::TFieldRoomOfKind::Learn(const TObjectBase* made)
{
    if (!made)
        return;
    TRoomOfKind& room = RoomOfKind(FKind);
    // (Without the list of owned fields, which the next object sizes by its
    // own number.)
    room.Room = made->FFieldMemory.Used() - made->FOwnedFields.RoomGiven() * sizeof(TOwnedField);
    room.Fields = std::size_t(made->FOwnedFields.size());
    if (const TFieldListDynamic* list = made->ExistingFieldList()) {
        // The next object's field list starts from the plan this one's
        // reached (taken again only when it differs).
        std::shared_ptr<TFieldListDynamic::TNamePlan> plan = list->FollowedPlan();
        if (plan != room.Plan)
            room.Plan = std::move(plan);
    }
    if (Making.Recording && Making.Object == made) {
        room.Description = KeepDescription(FKind, Making.Recording);
        Making.Recording = nullptr;
    }
}

// ---- Descriptions --------------------------------------------------------------------

namespace {
// The descriptions kept, by kind. Never destroyed: items made during static
// destruction still read them.
struct TDescriptions
{
    std::mutex Lock;
    std::unordered_map<const void*, const TObjectBase::TDescription*> ByKind;
};
TDescriptions& Descriptions()
{
    static auto* descriptions = new TDescriptions;
    return *descriptions;
}
} // namespace

const TObjectBase::TDescription* TObjectBase::FindDescription(const void* kind)
{
    TDescriptions& descriptions = Descriptions();
    std::lock_guard lock(descriptions.Lock);
    auto found = descriptions.ByKind.find(kind);
    return found != descriptions.ByKind.end() ? found->second : nullptr;
}

const TObjectBase::TDescription* TObjectBase::KeepDescription(const void* kind, TDescription* recorded)
{
    std::unique_ptr<TDescription> made(recorded);
    TDescriptions& descriptions = Descriptions();
    std::lock_guard lock(descriptions.Lock);
    auto [found, added] = descriptions.ByKind.try_emplace(kind, made.get());
    // Another thread may have kept one first: that one stands.
    if (!added)
        return found->second;
    // The copies share what their prototypes carry for the rest of the
    // program, without counting.
    for (std::size_t i = 0; i < made->Fields.size(); ++i) {
        TDescribedField& field = made->Fields[i];
        // Names given as literals keep their characters where they are.
        field.NameData = made->Names[i].constData();
        field.Prototype->KeepSettingsForGood();
    }
    return made.release();
}

const TFieldDynamic* TObjectBase::DescribedFieldOfMaking(const std::type_info& type, const QString& name,
                                                         TFieldSetup setup)
{
    TMaking& making = Making;
    // The first item of its class records the description.
    if (making.Recording)
        return nullptr;
    // The name given from another place, the class told by another record.
    const TDescribedField* next = making.Next;
    if (next != making.End && next->Setup == setup && *next->Type == type &&
        QStringView(next->NameData, next->NameSize) == QStringView(name)) {
        making.Next = next + 1;
        return next->Prototype;
    }
    // Made in another shape: the object makes the rest of its fields its
    // own way.
    making = TMaking{};
    return nullptr;
}

void TObjectBase::NoteDescribedFieldOfMaking(const TFieldDynamic& field, const QString& name,
                                             const std::type_info& type, TFieldSetup setup,
                                             TFieldDynamic* (*copy)(const TFieldDynamic& field))
{
    if (TDescription* recording = Making.Recording) {
        std::unique_ptr<TFieldDynamic> prototype(copy(field));
        recording->Names.push_back(name);
        recording->Fields.push_back(TDescribedField{setup, &type, nullptr, name.size(), prototype.get()});
        prototype.release();
    }
}

void TObjectBase::TFieldMemory::Leave()
{
    if (FFirst && !FLeftRegistry)
        LeaveFieldBlocks(FFirst);
    FLeftRegistry = true;
}

void TObjectBase::TFieldMemory::MarkFreed(const void* place)
{
    // Blocks out of the registry answer for none of their fields.
    if (FLeftRegistry)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(place);
    for (TFieldBlock* block = FFirst; block; block = block->Later) {
        if (address >= block->Start && address < block->End) {
            MarkLive(*block, place, false);
            return;
        }
    }
}

void TObjectBase::GrowOwnedFields()
{
    const std::size_t capacity = std::size_t(FOwnedFields.capacity());
    std::size_t wanted = std::max<std::size_t>(8, capacity * 2);
    // The first room on the heap never learns (see TLearned).
    if (capacity <= std::size_t(OwnedFieldsInObject)) {
        FOwnedFields.reserve(qsizetype(wanted));
        return;
    }
    std::size_t& learned = Learned(typeid(*this)).Fields;
    FOwnedFields.reserve(qsizetype(std::max(wanted, std::min(learned, MaxLearnedFields))));
    learned = std::max(learned, std::size_t(FOwnedFields.capacity()));
}

void TObjectBase::TOwnedFields::reserve(qsizetype count)
{
    if (count <= qsizetype(FCapacity))
        return;
    auto* made = new TOwnedField[std::size_t(count)];
    std::copy(FData, FData + FSize, made);
    if (FOnHeap)
        delete[] FData;
    FData = made;
    FCapacity = std::uint32_t(count);
    FOnHeap = true;
}

bool TObjectBase::OwnsField(const TFieldDynamic* field) const
{
    return std::any_of(FOwnedFields.begin(), FOwnedFields.end(),
                       [field](TOwnedField owned) { return owned.Field() == field; });
}

void TObjectBase::DestroyField(TFieldDynamic* field)
{
    auto found = std::find_if(FOwnedFields.begin(), FOwnedFields.end(),
                              [field](TOwnedField owned) { return owned.Field() == field; });
    if (found == FOwnedFields.end())
        return;
    FOwnedFields.erase(found);
    // Destroyed alone, while its siblings live: it answers as freed from here on.
    field->~TFieldDynamic();
}

QString TObjectBase::GetElementTypeName() const
{
    return QString();
}

void TObjectBase::AddObserverDeep(IObjectInterface*, bool) {}

void TObjectBase::RemoveObserverDeep(IObjectInterface*, bool) {}

void TObjectBase::AddObserverToChild(TObjectBase* child, IObjectInterface* observer, bool recursive)
{
    if (child)
        child->AddObserverDeep(observer, recursive);
}

void TObjectBase::RemoveObserverFromChild(TObjectBase* child, IObjectInterface* observer, bool recursive)
{
    if (child)
        child->RemoveObserverDeep(observer, recursive);
}

void TObjectBase::Refresh(IObjectInterface* skipObserver)
{
    NotifyObservers(this, omRefresh, skipObserver);
}

std::unique_ptr<IViewForm> TObjectBase::CreateEditForm(QObject* formOwner)
{
    return FEditFormClass ? FEditFormClass->CreateForListItem(formOwner, this, nullptr) : nullptr;
}

int TObjectBase::EditModalWith(QObject* formOwner, const TObjectArray&)
{
    return EditModal(formOwner);
}

int TObjectBase::EditModal(QObject* formOwner)
{
    std::unique_ptr<IViewForm> form = CreateEditForm(formOwner);
    return form ? form->ShowModal() : 0;
}

IObjectObserver* TObjectBase::CreateTreeItem(QObject* itemOwner, IViewTree*, TTreeNode* node)
{
    return FTreeItemClass ? FTreeItemClass->CreateForNode(itemOwner, this, node) : nullptr;
}

TTreeNode* TObjectBase::AddTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    if (!tree)
        return nullptr;
    TTreeNode* node = tree->AddChildNode(parentNode);
    IObjectObserver* item = CreateTreeItem(itemOwner, tree, node);
    if (item)
        item->LoadView();
    tree->SetNodeData(node, item);
    return node;
}

IObjectObserver* TObjectBase::CreateListDataItem(QObject* rowOwner, int rowIndex)
{
    return FListDataItemClass ? FListDataItemClass->CreateWithIndex(rowOwner, rowIndex, this) : nullptr;
}

IObjectObserver* TObjectBase::CreateListItem(QObject* rowOwner, int rowIndex)
{
    return FListItemClass ? FListItemClass->CreateWithIndex(rowOwner, rowIndex, this) : nullptr;
}

void TObjectBase::InitNewDocument() {}

void TObjectBase::AttachLoadedDocument() {}

int TObjectBase::IndexInOwner() const
{
    const TObjectListBase* list = AsObjectListBase(GetOwner());
    return list ? list->IndexOf(this) : -1;
}

void TObjectBase::ApplyChange(bool deep, bool notifyOwner, IObjectInterface* skipObserver)
{
    ApplyChangeSaveIf(deep, notifyOwner, !deep, skipObserver);
}

void TObjectBase::ApplyChangeSaveIf(bool deep, bool notifyOwner, bool saveFile, IObjectInterface* skipObserver)
{
    {
        TDocumentSaveBatch batch;
        SaveToDatabase(deep);
        if (saveFile)
            SaveDocumentFile(GetDocument());
        batch.Commit();
    }
    NotifyObservers(this, omValueChanged, skipObserver);
    if (!notifyOwner)
        return;
    if (TObjectBase* owner = AsObjectBase(GetOwner()))
        NotifyOwnerItemChange(owner, this, skipObserver, IndexInOwner(), omItemChanged);
}

void TObjectBase::AddObserverTo(TObjectBasic* object, IObjectInterface* observer)
{
    if (object)
        object->AddObserver(observer);
}

void TObjectBase::RemoveObserverFrom(TObjectBasic* object, IObjectInterface* observer)
{
    if (object)
        object->RemoveObserver(observer);
}

void TObjectBase::NotifyOwnerItemChange(TObjectBasic* list, TObjectBasic* item, IObjectInterface* skipObserver,
                                        int index, int code)
{
    if (!list)
        return;
    TObjectMessage message = InitObjectMessage(code, list);
    message.Item = item;
    message.Index = index;
    list->BroadcastMessage(message, skipObserver);
}

void TObjectBase::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    if (TFieldListDynamic* list = GetFieldList())
        list->DoResetToDefaults(saveFile, skipObserver);
}

void TObjectBase::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    if (TFieldListDynamic* list = GetFieldList())
        list->DoResetConfigToDefaults(saveFile, skipObserver);
}
