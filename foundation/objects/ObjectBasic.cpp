#include "foundation/objects/ObjectBasic.h"

#include "foundation/objects/ObjectChange.h"

#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/LiveAddressSet.h"
#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>

namespace {

// The lock of the live-object registry: taken for a few dozen instructions
// on every object made or freed and nearly always free, so a flag that a
// waiting thread polls (yielding) costs less than a mutex.
class TSpinLock
{
public:
    void lock() noexcept
    {
        while (FHeld.exchange(true, std::memory_order_acquire))
            while (FHeld.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() noexcept { FHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> FHeld{false};
};

// Addresses of the objects alive now. Never destroyed, so that objects that
// outlive static destruction can still leave it.
struct TLiveObjects
{
    TSpinLock Lock;
    TLiveAddressSet Objects;
    // The blocks of field memory, in no order (only a question about an
    // address the set does not hold walks them).
    TObjectBasic::TFieldBlock* FirstFieldBlock = nullptr;
};

TLiveObjects& LiveObjects()
{
    static auto* live = new TLiveObjects;
    return *live;
}

const QString ValTag = QStringLiteral("val");

// The texts of shared names, each kept once. Never destroyed, so that
// objects that outlive static destruction can still read their names.
struct TSharedNames
{
    struct THash
    {
        std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    std::mutex Lock;
    std::unordered_map<QStringView, const QString*, THash> Texts;
};

TSharedNames& SharedNames()
{
    static auto* names = new TSharedNames;
    return *names;
}

} // namespace

namespace {
// Whether `count` UTF-16 units at `a` and at `b` are the same, compared four
// at a time (the last four overlapping the ones before) without a call.
[[gnu::always_inline]] inline bool SameUnits(const char16_t* a, const char16_t* b, qsizetype count)
{
    if (count < 4) {
        for (qsizetype i = 0; i < count; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    std::uint64_t differ = 0;
    for (qsizetype at = 0; at + 4 <= count; at += 4) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        differ |= x ^ y;
    }
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + count - 4, 8);
    std::memcpy(&y, b + count - 4, 8);
    return (differ | (x ^ y)) == 0;
}

// The names seen on this thread whose characters stay where they are (a
// literal, a table of names), by where their characters lie: most names are
// given again and again from the same place, and these are found without
// the lock. A name is looked for in a few slots from its home, so that names
// whose homes meet do not push each other out. A text made at run time (its
// characters on the heap) usually lies elsewhere the next time: it is never
// kept here, so the slots stay few and their searches short.
// Each slot keeps a copy of a short name's characters, so that the check
// that the text is still the one seen there reads no other memory.
struct alignas(64) TRecentName
{
    const QChar* Characters = nullptr;
    const QString* Kept = nullptr;
    qsizetype Size = 0;
    static constexpr qsizetype InSlot = 20;
    char16_t Copy[InSlot] = {};
};
constexpr std::size_t RecentNameBits = 10;
constexpr std::size_t RecentNameMask = (std::size_t(1) << RecentNameBits) - 1;
constexpr std::size_t RecentNameProbes = 8;
thread_local std::array<TRecentName, std::size_t(1) << RecentNameBits> RecentNames{};

std::size_t RecentNameHome(const QChar* characters, qsizetype size)
{
    const auto at = reinterpret_cast<std::uintptr_t>(characters) + std::uintptr_t(size);
    return (at * 0x9E3779B97F4A7C15ull) >> (64 - RecentNameBits);
}
} // namespace

const QString* TSharedName::Find(const QString& text)
{
    if (text.isNull())
        return nullptr;
    const QChar* characters = text.constData();
    const qsizetype size = text.size();
    const std::size_t home = RecentNameHome(characters, size);
    for (std::size_t probe = 0; probe < RecentNameProbes; ++probe) {
        const TRecentName& slot = RecentNames[(home + probe) & RecentNameMask];
        if (slot.Characters == characters && slot.Size == size) {
            const auto* seen =
                size <= TRecentName::InSlot ? slot.Copy : reinterpret_cast<const char16_t*>(slot.Kept->constData());
            if (SameUnits(reinterpret_cast<const char16_t*>(characters), seen, size))
                return slot.Kept;
            break;
        }
        // Slots are taken from the home on and never emptied (only given
        // to another name): the name stands in none after a free one.
        if (!slot.Characters)
            break;
    }
    return FindKept(text);
}

const QString* TSharedName::FindKept(const QString& text)
{
    TSharedNames& names = SharedNames();
    const QString* kept = nullptr;
    {
        std::lock_guard lock(names.Lock);
        auto found = names.Texts.find(QStringView(text));
        if (found == names.Texts.end()) {
            // A copy of its own: the given text may lie in memory its owner frees.
            auto* copy = new QString(text.constData(), text.size());
            found = names.Texts.emplace(QStringView(*copy), copy).first;
        }
        kept = found->second;
    }
    if (text.data_ptr().isMutable())
        return kept;
    // The slot of the same characters (the memory holds another text now),
    // else the first free one; with none free near its home, the name takes
    // one of those slots in turn, so that two names never take the same slot
    // from each other again and again.
    const QChar* characters = text.constData();
    const qsizetype size = text.size();
    const std::size_t home = RecentNameHome(characters, size);
    TRecentName* slot = nullptr;
    for (std::size_t probe = 0; probe < RecentNameProbes && !slot; ++probe) {
        TRecentName& candidate = RecentNames[(home + probe) & RecentNameMask];
        if (!candidate.Characters || (candidate.Characters == characters && candidate.Size == size))
            slot = &candidate;
    }
    if (!slot) {
        static thread_local std::size_t turn = 0;
        slot = &RecentNames[(home + turn++ % RecentNameProbes) & RecentNameMask];
    }
    slot->Characters = characters;
    slot->Kept = kept;
    slot->Size = size;
    if (size <= TRecentName::InSlot) {
        const auto* given = reinterpret_cast<const char16_t*>(characters);
        std::copy(given, given + size, slot->Copy);
    }
    return kept;
}

const QString& TSharedName::NullText()
{
    static const auto* none = new QString;
    return *none;
}

// The broadcasts running on an object, innermost first; the destructor marks
// them so that a broadcast whose object an observer freed stops at once.
struct TObjectBasic::TBroadcastGuard
{
    TBroadcastGuard* Outer = nullptr;
    bool Destroyed = false;
};

TObjectMessage InitObjectMessage(int code, TObjectBasic* sender, int parameter)
{
    TObjectMessage message;
    message.Code = code;
    message.Sender = sender;
    message.Parameter = parameter;
    return message;
}

void TObjectBasic::EnterRegistry()
{
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Lock);
    live.Objects.Insert(this);
}

TObjectBasic::TObjectBasic(IObjectInterface* owner) : FOwner(owner)
{
    EnterLiveObjects();
}

void TObjectBasic::CopyOwnParts(const TObjectBasic& prototype)
{
    TRareParts& rare = MutableRareParts();
    rare.Binding = prototype.FRare->Binding;
    if (const TLinks* given = prototype.LinksPart()) {
        TLinks& links = MutableLinks();
        links.Name = given->Name;
        links.FrameClass = given->FrameClass;
        links.FrameClassSet = given->FrameClassSet;
    }
    if (const TPaths* given = prototype.PathsPart())
        rare.Paths = std::make_unique<TPaths>(*given);
}

TObjectBasic::~TObjectBasic()
{
    if (const TLinks* links = LinksPart())
        for (TBroadcastGuard* guard = links->BroadcastGuard; guard; guard = guard->Outer)
            guard->Destroyed = true;
    if (FInFieldMemory) {
        // The owner that made it outlives it (it frees its fields first). A
        // field list has none: the object whose list it is marks it freed.
        if (FOwner)
            static_cast<TObjectBase*>(FOwner)->FFieldMemory.MarkFreed(this);
        return;
    }
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Lock);
    live.Objects.Remove(this);
}

void TObjectBasic::EnterFieldBlock(TFieldBlock* block)
{
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Lock);
    block->Previous = nullptr;
    block->Next = live.FirstFieldBlock;
    if (block->Next)
        block->Next->Previous = block;
    live.FirstFieldBlock = block;
}

void TObjectBasic::LeaveFieldBlocks(TFieldBlock* first)
{
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Lock);
    for (TFieldBlock* block = first; block; block = block->Later) {
        if (block->Previous)
            block->Previous->Next = block->Next;
        else
            live.FirstFieldBlock = block->Next;
        if (block->Next)
            block->Next->Previous = block->Previous;
        block->Previous = block->Next = nullptr;
    }
}

QString TObjectBasic::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

bool TObjectBasic::IsValidObject(const TObjectBasic* object)
{
    if (!object)
        return false;
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Lock);
    if (live.Objects.Contains(object))
        return true;
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    for (const TFieldBlock* block = live.FirstFieldBlock; block; block = block->Next) {
        if (address < block->Start || address >= block->End)
            continue;
        if ((address - block->Start) % 8 != 0)
            return false;
        const std::uintptr_t step = (address - block->Start) >> 3;
        return (block->Live[step >> 6].load(std::memory_order_relaxed) >> (step & 63)) & 1;
    }
    return false;
}

void TObjectBasic::FreeIfValid(TObjectBasic* object)
{
    if (IsValidObject(object))
        delete object;
}

void TObjectBasic::SetFrameClass(const TFrameViewClass* frameClass)
{
    TLinks& links = MutableLinks();
    links.FrameClass = frameClass;
    links.FrameClassSet = true;
}

void TObjectBasic::NoteOwnPart()
{
    // (While the field is being made its owner does not list it yet: the
    // owner asks it once it is made.) A field list in its object's field
    // memory has no owner: it is always destroyed.
    if (FInFieldMemory && FOwner)
        static_cast<TObjectBase*>(FOwner)->NoteFieldEndsWithWork(this);
}

TObjectBasic::TRareParts& TObjectBasic::MutableRareParts()
{
    if (!FRare) {
        FRare = std::make_unique<TRareParts>();
        NoteOwnPart();
    }
    return *FRare;
}

TObjectBasic::TBinding& TObjectBasic::MutableBinding()
{
    return MutableRareParts().Binding;
}

TObjectBasic::TLinks& TObjectBasic::MutableLinks()
{
    TRareParts& rare = MutableRareParts();
    if (!rare.Links)
        rare.Links = std::make_unique<TLinks>();
    return *rare.Links;
}

const TObjectBasic::TPaths& TObjectBasic::NoPaths()
{
    // Never destroyed: objects that outlive static destruction still read it.
    static const auto* none = new TPaths;
    return *none;
}

TObjectBasic::TPaths& TObjectBasic::MutablePaths()
{
    TRareParts& rare = MutableRareParts();
    if (!rare.Paths)
        rare.Paths = std::make_unique<TPaths>();
    return *rare.Paths;
}

void TObjectBasic::AssignName(const QString& name)
{
    if (LinksPart() || !name.isNull())
        MutableLinks().Name = name;
}

void TObjectBasic::ClearOwnerReference()
{
    TLinks* links = LinksPart();
    if (!links)
        return;
    if (links->OwnerReference && links->ClearOwnerReference && IsValid())
        links->ClearOwnerReference(links->OwnerReference, this);
    links->OwnerReference = nullptr;
    links->ClearOwnerReference = nullptr;
}

void TObjectBasic::SetName(const QString&) {}

void TObjectBasic::SetDescription(const QString&) {}

QWidget* TObjectBasic::CreateView(QWidget* parent)
{
    return CreateViewOfClass(parent, GetFrameClass());
}

QWidget* TObjectBasic::CreateViewOfClass(QWidget* parent, const TFrameViewClass* frameClass)
{
    return frameClass ? frameClass->CreateForObject(parent, this) : nullptr;
}

std::unique_ptr<IViewForm> TObjectBasic::CreateFormOfClass(QObject* owner, const TFormViewClass* formClass)
{
    return formClass ? formClass->CreateForObject(owner, this) : nullptr;
}

// ---- Observers -----------------------------------------------------------------

void TObjectBasic::AddObserver(IObjectInterface* observer)
{
    if (!observer)
        return;
    MutableLinks().Observers.MoveToFront(observer);
}

void TObjectBasic::RemoveObserver(IObjectInterface* observer)
{
    if (TLinks* links = LinksPart())
        links->Observers.RemoveAll(observer);
}

bool TObjectBasic::HasObserver(const IObjectInterface* observer) const
{
    return LinksPart() && LinksPart()->Observers.IndexOf(observer) >= 0;
}

void TObjectBasic::NotifyObservers(TObjectBasic* sender, int code, IObjectInterface* skipObserver)
{
    BroadcastMessage(InitObjectMessage(code, sender), skipObserver);
}

void TObjectBasic::BroadcastMessage(const TObjectMessage& message, IObjectInterface* skipObserver)
{
    const int count = ObserverCount();
    if (count == 0)
        return;
    // Observers exist, so the links do, and they live as long as the object.
    TLinks& links = *LinksPart();
    QVarLengthArray<IObjectInterface*, 16> snapshot(count);
    for (int i = 0; i < count; ++i)
        snapshot[i] = links.Observers.Items(i);
    TBroadcastGuard guard;
    guard.Outer = links.BroadcastGuard;
    links.BroadcastGuard = &guard;
    for (IObjectInterface* observer : snapshot) {
        if (!observer || observer == skipObserver || !HasObserver(observer))
            continue;
        try {
            if (IObjectObserver* view = observer->AsObjectObserver()) {
                if (IObjectObserver::TNotifyHandler handler = view->GetNotifyHandler())
                    handler(view, message);
            } else if (IObjectMessageTarget* target = observer->AsMessageTarget()) {
                if (TMessageDispatcher dispatcher = target->GetMessageDispatcher())
                    dispatcher(target, message, skipObserver);
            }
        } catch (...) {
            // One observer's failure never reaches the sender or the others.
        }
        if (guard.Destroyed)
            return; // an observer freed this object: its members are gone
    }
    links.BroadcastGuard = guard.Outer;
}

void TObjectBasic::Notify(TObjectBasic* sender, int code, IObjectInterface* skipObserver, bool propagate)
{
    NotifyObservers(sender, code, skipObserver);
    if (!propagate)
        return;
    if (TObjectBase* owner = AsObjectBase(FOwner))
        owner->Notify(sender, code, skipObserver, true);
}

// ---- Model-to-model messages -------------------------------------------------------

void TObjectBasic::SendMessageTo(IObjectInterface* target, const TObjectMessage& message,
                                 IObjectInterface* skipObserver)
{
    if (!target)
        return;
    try {
        if (IObjectMessageTarget* receiver = target->AsMessageTarget())
            if (TMessageDispatcher dispatcher = receiver->GetMessageDispatcher())
                dispatcher(receiver, message, skipObserver);
    } catch (...) {
        // A receiver's failure never reaches the sender.
    }
}

void TObjectBasic::DispatchMessage(IObjectMessageTarget* target, TObjectMessage message, IObjectInterface* skipObserver)
{
    if (TObjectBasic* object = target ? target->AsObjectBasic() : nullptr)
        object->HandleMessage(message, skipObserver);
}

void TObjectBasic::HandleMessage(TObjectMessage, IObjectInterface*) {}

void TObjectBasic::SendMessageToOwner(const TObjectMessage& message, IObjectInterface* skipObserver)
{
    if (FOwner)
        SendMessageTo(FOwner, message, skipObserver);
}

void TObjectBasic::SendMessageToChildren(const TObjectMessage&, IObjectInterface*) {}

// ---- Reset -----------------------------------------------------------------------

void TObjectBasic::DoResetToDefaults(bool, IObjectInterface*) {}

void TObjectBasic::DoResetConfigToDefaults(bool, IObjectInterface*) {}

void TObjectBasic::ResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    DoResetToDefaults(saveFile, skipObserver);
    batch.Commit();
}

void TObjectBasic::ResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    DoResetConfigToDefaults(saveFile, skipObserver);
    batch.Commit();
}

bool TObjectBasic::ResetItemToDefaults()
{
    return false;
}

// ---- Change tracking ------------------------------------------------------------------

void TObjectBasic::MarkDocumentModified()
{
    FSaved = false;
    try {
        FRare->Binding.Document->SetModified(true);
    } catch (...) {
        // Marking never fails.
    }
}

// ---- XML tags and paths ------------------------------------------------------------------

void TObjectBasic::SetXMLTagDescription(const QString& element, const QString& attribute, const QString& value)
{
    MutablePaths().Tag = TXMLTagDescription{element, attribute, value};
}

void TObjectBasic::AssignXMLTagDescription(const TXMLTagDescription& description)
{
    MutablePaths().Tag = description;
}

QString TObjectBasic::GetXMLTagName() const
{
    const QString& element = GetXMLTagDescription().Element;
    return element.isEmpty() ? ValTag : element;
}

void TObjectBasic::AddXMLConfigParentNodeDesc(const QString& element, const QString& attribute, const QString& value)
{
    MutablePaths().ConfigParentPath.append(TXMLTagDescription{element, attribute, value});
}

void TObjectBasic::SetXMLConfigParentPath(const QList<TXMLTagDescription>& path)
{
    MutablePaths().ConfigParentPath = path;
}

void TObjectBasic::SetDatabaseParentPath(const QList<TXMLTagDescription>& path)
{
    MutablePaths().DatabaseParentPath = path;
}

TXMLTagDescription TObjectBasic::GetXMLConfigParentNodeDescAtIndex(int index) const
{
    if (index < 0 || index >= GetXMLConfigParentNodeDescCount())
        throw Exception(ClassName() + QStringLiteral(": GetXMLConfigParentNodeDescAtIndex index out of range"));
    return PathsPart()->ConfigParentPath.at(index);
}

void TObjectBasic::AddDatabaseParentNodeDesc(const QString& element, const QString& attribute, const QString& value)
{
    MutablePaths().DatabaseParentPath.append(TXMLTagDescription{element, attribute, value});
}

// ---- Casts ------------------------------------------------------------------------------------

TObjectBasic* AsObjectBasic(IObjectInterface* object)
{
    return object ? object->AsObjectBasic() : nullptr;
}

TObjectBase* AsObjectBase(IObjectInterface* object)
{
    return dynamic_cast<TObjectBase*>(AsObjectBasic(object));
}

TObjectListBase* AsObjectListBase(IObjectInterface* object)
{
    return dynamic_cast<TObjectListBase*>(AsObjectBasic(object));
}

TFieldDynamic* AsFieldDynamic(IObjectInterface* object)
{
    return dynamic_cast<TFieldDynamic*>(AsObjectBasic(object));
}

TFieldInteger* AsFieldInteger(IObjectInterface* object)
{
    return dynamic_cast<TFieldInteger*>(AsObjectBasic(object));
}

TFieldString* AsFieldString(IObjectInterface* object)
{
    return dynamic_cast<TFieldString*>(AsObjectBasic(object));
}

TFieldIntegerHashID* AsFieldIntegerHashID(IObjectInterface* object)
{
    return dynamic_cast<TFieldIntegerHashID*>(AsObjectBasic(object));
}

// ---- One file save per change -------------------------------------------------------------------

namespace {

struct TSaveBatchState
{
    int Depth = 0;
    std::vector<TXMLBase*> Pending; // in the order first noted
    int Paused = 0;                 // open TDocumentSavePause objects
};

thread_local TSaveBatchState SaveBatchState;

// Takes the pending documents out of the state before writing them, so that
// a save that starts a change of its own finds a clean state.
std::vector<TXMLBase*> TakePending()
{
    std::vector<TXMLBase*> pending;
    pending.swap(SaveBatchState.Pending);
    return pending;
}

} // namespace

TDocumentSaveBatch::TDocumentSaveBatch()
{
    ++SaveBatchState.Depth;
}

TDocumentSaveBatch::~TDocumentSaveBatch()
{
    if (FDone)
        return;
    if (--SaveBatchState.Depth > 0)
        return;
    for (TXMLBase* document : TakePending()) {
        try {
            document->Save();
        } catch (...) {
            // Another exception is already on its way to the caller.
        }
    }
}

void TDocumentSaveBatch::Commit()
{
    if (FDone)
        return;
    FDone = true;
    if (--SaveBatchState.Depth > 0)
        return;
    for (TXMLBase* document : TakePending())
        document->Save();
}

TDocumentSavePause::TDocumentSavePause()
{
    ++SaveBatchState.Paused;
}

TDocumentSavePause::~TDocumentSavePause()
{
    --SaveBatchState.Paused;
}

void SaveDocumentFile(TXMLBase* document)
{
    if (!document || SaveBatchState.Paused > 0)
        return;
    if (SaveBatchState.Depth == 0) {
        document->Save();
        return;
    }
    std::vector<TXMLBase*>& pending = SaveBatchState.Pending;
    if (std::find(pending.begin(), pending.end(), document) == pending.end())
        pending.push_back(document);
}
