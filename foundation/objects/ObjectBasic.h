// The root of every model object: identity, name and owner, observers and the
// notification record, model-to-model messages, the XML tags and parent paths
// by which an object is found in the project database XML and in a unit
// configuration XML, and the helpers that create its view frame and forms.
//
// Everything here runs in the window thread (the live-object registry alone
// is safe from any thread).
//
// Persistence seam. The database and configuration bindings fill the calls
// marked "binding" below; their bodies live in DatabaseBinding.cpp and
// ConfigurationBinding.cpp, not here. Whoever writes the project file inside
// a model change saves it with SaveDocumentFile (below), so that one change
// writes the file once.
#pragma once

#include "foundation/objects/ListBase.h"
#include "foundation/xml/XMLBase.h"

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class IObjectObserver;
class IObjectMessageTarget;
class IViewForm;
class TFrameViewClass;
class TFormViewClass;
class TObjectBasic;
class TObjectBase;
class TObjectListBase;
class TFieldDynamic;
class TFieldInteger;
class TFieldString;
class TFieldIntegerHashID;
class QObject;
class QWidget;

// An array of model objects handed to views and dialogs (never owning).
using TObjectArray = QList<TObjectBasic*>;

// Message codes the framework sends itself. Other parts of the program define
// further codes and send them through the same calls.
constexpr int omValueChanged = 1125; // value or object changed
constexpr int omRefresh = 1126;      // observers reload their display
constexpr int omItemAdded = 1525;    // Sender = list, Item, Index
constexpr int omItemChanged = 1527;  // Sender = owning list, Item = changed object, Index
constexpr int omItemDeleted = 1528;  // Sender = list, Item = the freed object (compare only), Index

// The notification record, passed by value: every receiver works on its own
// copy.
struct TObjectMessage
{
    int Code = 0;
    TObjectBasic* Sender = nullptr; // the object that sends, or first sent, the message
    int Parameter = 0;
    // The list item concerned. For 1528 the item is already freed: compare
    // the pointer, never use it.
    TObjectBasic* Item = nullptr;
    int Index = -1;
    std::intptr_t Result = 0; // reply slot; some codes carry an object here

    TObjectBasic* ResultObject() const { return reinterpret_cast<TObjectBasic*>(Result); }
    void SetResultObject(TObjectBasic* object) { Result = reinterpret_cast<std::intptr_t>(object); }
};

// A message with the three given members; Item nil, Index -1, Result 0.
TObjectMessage InitObjectMessage(int code, TObjectBasic* sender, int parameter = 0);

// Anything that can sit in an observer list, own a model object, or be the
// observer to skip: views (IObjectObserver) and message targets
// (IObjectMessageTarget, among them every TObjectBasic). The As... calls
// stand for the interface queries of the original design.
class IObjectInterface
{
public:
    virtual IObjectObserver* AsObjectObserver() { return nullptr; }
    virtual IObjectMessageTarget* AsMessageTarget() { return nullptr; }
    virtual TObjectBasic* AsObjectBasic() { return nullptr; }

protected:
    virtual ~IObjectInterface() = default;
};

// What a view implements to observe model objects. The framework calls only
// GetNotifyHandler; the rest is for the views among themselves.
class IObjectObserver : public IObjectInterface
{
public:
    // Delivers a message to the observer's Notify (with its own copy).
    using TNotifyHandler = void (*)(IObjectObserver* observer, TObjectMessage message);
    // Delivers a message forwarded by another observer to NotifyFrom.
    using TNotifyFromHandler = void (*)(IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message);

    IObjectObserver* AsObjectObserver() final { return this; }

    virtual bool CanLeaveView() = 0;
    virtual TNotifyFromHandler GetNotifyFromHandler() = 0;
    virtual void NotifyFrom(IObjectObserver* sender, TObjectMessage message) = 0;
    virtual void Notify(TObjectMessage message) = 0;
    // May answer nullptr: the observer then gets nothing.
    virtual TNotifyHandler GetNotifyHandler() = 0;
    virtual void AttachToModel() = 0;
    virtual void DetachFromModel() = 0;
    virtual void LoadView() = 0;
    virtual void RefreshView() = 0;
};

// What receives model-to-model messages: every TObjectBasic, and owners that
// are no model object (a unit's list of network interfaces).
class IObjectMessageTarget : public IObjectInterface
{
public:
    using TMessageDispatcher = void (*)(IObjectMessageTarget* target, TObjectMessage message,
                                        IObjectInterface* skipObserver);

    IObjectMessageTarget* AsMessageTarget() final { return this; }

    // May answer nullptr: the target then gets nothing.
    virtual TMessageDispatcher GetMessageDispatcher() = 0;
    virtual void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) = 0;
};

// The version of a unit configuration XML: which fields take part in it.
struct TConfigVersion
{
    qint32 Reserved = 0;      // carried along, never read
    qint32 VersionNumber = 0; // major * 256 + minor: 256 = 1.0, 257 = 1.1
};
using TConfigVersionRec = TConfigVersion;

// A name that thousands of objects made alike carry (a field's name, an
// element name): each distinct text is kept once for the whole program and
// every holder refers to it, so a holder takes a pointer instead of a text.
// The texts stay until the program ends (names come from the program's own
// declarations, so there are few). Safe from any thread.
class TSharedName
{
public:
    TSharedName() = default;
    explicit TSharedName(const QString& text) : FText(Find(text)) {}

    // The text as given (a null text stays null, an empty one empty).
    const QString& Text() const { return FText ? *FText : NullText(); }
    void Assign(const QString& text) { FText = Find(text); }

private:
    // The kept copy of the text; nil for a null text.
    static const QString* Find(const QString& text);
    // Find's way through the lock, which notes the name for the next time.
    static const QString* FindKept(const QString& text);
    static const QString& NullText();

    const QString* FText = nullptr;
};

class TObjectBasic : public IObjectMessageTarget
{
public:
    // The owner is a reference (never freed by this object); it may be nil.
    explicit TObjectBasic(IObjectInterface* owner = nullptr);
    // Does not remove the object from its owner's lists and tells nobody.
    ~TObjectBasic() override;

    TObjectBasic(const TObjectBasic&) = delete;
    TObjectBasic& operator=(const TObjectBasic&) = delete;
    // An object with the given owner that carries what the prototype's class
    // gave it: name, frame class, element name, tags and paths, binding and
    // the change flags; no observers, no owner reference.
    TObjectBasic(const TObjectBasic& prototype, IObjectInterface* owner)
        : FOwner(owner), FDatabaseElementName(prototype.FDatabaseElementName), FSaved(prototype.FSaved),
          FTrackChanges(prototype.FTrackChanges)
    {
        // Before the object counts as alive: a failure here leaves no trace.
        if (prototype.FRare) [[unlikely]]
            CopyOwnParts(prototype);
        EnterLiveObjects();
    }

    TObjectBasic* AsObjectBasic() final { return this; }
    // The class name, as error messages give it ("TFieldInteger").
    QString ClassName() const;

    // ---- Identity and lifetime ----------------------------------------------
    // Whether an object is alive, answered from a registry of live objects:
    // the pointer is only compared, never followed, so it may point to freed
    // memory.
    static bool IsValidObject(const TObjectBasic* object);
    bool IsValid() const { return IsValidObject(this); }
    // Frees the object only when it is alive.
    static void FreeIfValid(TObjectBasic* object);

    // Remembers the variable that holds this object in its owner, so that
    // ClearOwnerReference can clear it (the field list does when it frees its
    // fields).
    template <class T> void SetOwnerReference(T*& variable)
    {
        static_assert(std::is_base_of_v<TObjectBasic, T>);
        TLinks& links = MutableLinks();
        links.OwnerReference = &variable;
        links.ClearOwnerReference = [](void* slot, TObjectBasic* self) {
            T*& held = *static_cast<T**>(slot);
            if (held && static_cast<TObjectBasic*>(held) == self)
                held = nullptr;
        };
    }
    // Sets the remembered variable to nil when it still holds this object.
    void ClearOwnerReference();

    // ---- Name, owner, views -------------------------------------------------
    virtual QString GetName() const { return LinksPart() ? LinksPart()->Name : QString(); }
    // Does nothing; descendants that keep their name here override it.
    virtual void SetName(const QString& text);
    IObjectInterface* GetOwner() const { return FOwner; }
    // Takes a display text and does nothing with it.
    void SetDescription(const QString& text);

    // The class set, or else the class of the object's kind (none here).
    const TFrameViewClass* GetFrameClass() const
    {
        const TLinks* links = LinksPart();
        return links && links->FrameClassSet ? links->FrameClass : InitialFrameClass();
    }
    void SetFrameClass(const TFrameViewClass* frameClass);
    virtual QWidget* CreateView(QWidget* parent);
    // The frame of that class for this object, or nil without a class.
    virtual QWidget* CreateViewOfClass(QWidget* parent, const TFrameViewClass* frameClass);
    // A form of that class bound to this object, or nil without a class.
    std::unique_ptr<IViewForm> CreateFormOfClass(QObject* owner, const TFormViewClass* formClass);

    // ---- Observers ------------------------------------------------------------
    // Registers the observer once, at the front (most recent first).
    void AddObserver(IObjectInterface* observer);
    void RemoveObserver(IObjectInterface* observer);
    bool HasObserver(const IObjectInterface* observer) const;
    int ObserverCount() const { return LinksPart() ? LinksPart()->Observers.Count() : 0; }
    // Sends a message with the code and sender to every observer but the one
    // to skip.
    void NotifyObservers(TObjectBasic* sender, int code, IObjectInterface* skipObserver);
    // Delivers the message to every observer registered when the broadcast
    // starts, most recent first, except nil, the one to skip and any removed
    // meanwhile. An exception from one observer is dropped and the next goes on.
    void BroadcastMessage(const TObjectMessage& message, IObjectInterface* skipObserver);
    // NotifyObservers, then, with `propagate`, the same on each owner up the
    // chain while the owner is a TObjectBase. The sender stays the object where
    // the change began.
    virtual void Notify(TObjectBasic* sender, int code, IObjectInterface* skipObserver, bool propagate);

    // ---- Model-to-model messages ----------------------------------------------
    // Hands the message to the target's dispatcher; nothing for nil or a target
    // without one. Exceptions on the way are dropped.
    static void SendMessageTo(IObjectInterface* target, const TObjectMessage& message, IObjectInterface* skipObserver);
    // Calls HandleMessage of a target that is a TObjectBasic.
    static void DispatchMessage(IObjectMessageTarget* target, TObjectMessage message, IObjectInterface* skipObserver);
    TMessageDispatcher GetMessageDispatcher() override { return &DispatchMessage; }
    // Receives a model-to-model message; does nothing here.
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;
    virtual void SendMessageToOwner(const TObjectMessage& message, IObjectInterface* skipObserver);
    // Does nothing here; lists send to every item.
    virtual void SendMessageToChildren(const TObjectMessage& message, IObjectInterface* skipObserver);

    // ---- Reset ----------------------------------------------------------------
    virtual void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver);
    virtual void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver);
    // Reset every value (resp. every configuration value) to its default and
    // announce it; the project file is written at most once.
    virtual void ResetToDefaults(bool saveFile, IObjectInterface* skipObserver);
    virtual void ResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver);
    // Reset as a list item; whether anything changed. False here.
    virtual bool ResetItemToDefaults();

    // ---- Change tracking ------------------------------------------------------
    bool GetSaved() const { return FSaved; }
    bool GetTrackChanges() const { return FTrackChanges; }
    void SetTrackChanges(bool track) { FTrackChanges = track; }
    // With a change, tracking on and a document: not saved, document modified.
    // (Most calls find no change or no document: those end here, inline.)
    void MarkModified(bool changed)
    {
        if (changed && FTrackChanges && FRare && FRare->Binding.Document)
            MarkDocumentModified();
    }
    void MarkSaved() { FSaved = true; }

    // ---- XML tags and paths ----------------------------------------------------
    void SetXMLTagDescription(const QString& element, const QString& attribute = QString(),
                              const QString& value = QString());
    void AssignXMLTagDescription(const TXMLTagDescription& description);
    const TXMLTagDescription& GetXMLTagDescription() const { return Paths().Tag; }
    // The own tag element, or "val" when there is none.
    virtual QString GetXMLTagName() const;

    void AddXMLConfigParentNodeDesc(const QString& element, const QString& attribute = QString(),
                                    const QString& value = QString());
    int GetXMLConfigParentNodeDescCount() const
    {
        return PathsPart() ? static_cast<int>(PathsPart()->ConfigParentPath.size()) : 0;
    }
    // Step `index` of the configuration parent path; raises Exception outside
    // the path.
    virtual TXMLTagDescription GetXMLConfigParentNodeDescAtIndex(int index) const;
    const QList<TXMLTagDescription>& GetXMLConfigParentPath() const { return Paths().ConfigParentPath; }
    void SetXMLConfigParentPath(const QList<TXMLTagDescription>& path);

    void AddDatabaseParentNodeDesc(const QString& element, const QString& attribute = QString(),
                                   const QString& value = QString());
    int GetDatabaseParentNodeDescCount() const
    {
        return PathsPart() ? static_cast<int>(PathsPart()->DatabaseParentPath.size()) : 0;
    }
    const QList<TXMLTagDescription>& GetDatabaseParentPath() const { return Paths().DatabaseParentPath; }
    void SetDatabaseParentPath(const QList<TXMLTagDescription>& path);

    const QString& GetDatabaseElementName() const { return FDatabaseElementName.Text(); }
    void SetDatabaseElementName(const QString& name) { FDatabaseElementName.Assign(name); }

    // ---- Database binding (binding) ----------------------------------------------
    TXMLBase* GetDocument() const { return FRare ? FRare->Binding.Document : nullptr; }
    TXMLNode GetDatabaseNode() const { return FRare ? FRare->Binding.DatabaseNode : NilNode(); }
    TXMLNode GetBoundElement() const { return FRare ? FRare->Binding.BoundElement : NilNode(); }
    void SetBoundElement(TXMLNode element)
    {
        if (FRare || !IsNilNode(element))
            MutableBinding().BoundElement = element;
    }

    virtual void BindDatabaseNode(TXMLBase* document, TXMLNode node);
    virtual void BindDatabaseElement(TXMLBase* document, TXMLNode parentNode);
    virtual bool IsDatabaseBound() const;
    virtual void DeleteDatabaseNode();
    virtual void LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element);
    virtual void LoadFromDatabase(bool deep);
    virtual void SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element);
    virtual void SaveToDatabase(bool deep);
    TXMLNode FindOrAddDatabaseParentNode(TXMLBase* document, TXMLNode node);
    TXMLNode FindOrAddDatabaseElement(TXMLBase* document, TXMLNode node);

    // ---- Configuration binding (binding) -----------------------------------------
    virtual void BeforeReadConfiguration(TXMLBase* document, TXMLNode ownNode);
    virtual TXMLNode FindConfigNode(TXMLBase* document, TXMLNode parentNode);
    virtual void LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                                   TConfigVersion version);
    virtual void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version);
    virtual void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                      TXMLNode& ownNode);
    TXMLNode FindXMLConfigParentNode(TXMLBase* document, TXMLNode node);
    TXMLNode FindOrAddXMLConfigParentNode(TXMLBase* document, TXMLNode node);
    TXMLNode FindOrAddConfigNode(TXMLBase* document, TXMLNode node);

public:
    // Objects made by TObjectBase::NewField lie in their owner's field
    // memory, whose blocks keep one bit per 8-byte step that tells whether
    // an object starting there is alive. Such an object sets and clears its
    // bit itself (no lock: only the thread that makes or frees the owner's
    // fields writes them); IsValidObject reads the bits of the blocks entered
    // here. Every other object enters the registry under its lock.
    struct TFieldBlock
    {
        TFieldBlock* Previous = nullptr;
        TFieldBlock* Next = nullptr;
        std::uintptr_t Start = 0; // the fields' room: [Start, End)
        std::uintptr_t End = 0;
        std::atomic<std::uint64_t>* Live = nullptr;
        // The owner's next block (its blocks in the order they were taken).
        TFieldBlock* Later = nullptr;
    };

protected:
    static void EnterFieldBlock(TFieldBlock* block);
    // The block and those after it (through Later) leave the registry.
    static void LeaveFieldBlocks(TFieldBlock* first);
    static void MarkLive(TFieldBlock& block, const void* place, bool live)
    {
        const std::uintptr_t step = (reinterpret_cast<std::uintptr_t>(place) - block.Start) >> 3;
        std::atomic<std::uint64_t>& word = block.Live[step >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (step & 63);
        const std::uint64_t old = word.load(std::memory_order_relaxed);
        word.store(live ? old | bit : old & ~bit, std::memory_order_relaxed);
    }
    // Whether the object carries parts of its own that a copy must copy
    // (links, paths, binding): an object without them is copied whole by its
    // bytes where its class allows it (see TObjectBase::NewField).
    bool HasOwnParts() const { return FRare != nullptr; }
    // Where NewField is about to make a field (this thread): the object made
    // at Place with that owner marks itself in Block.
    struct TFieldPlacement
    {
        const void* Place;
        const IObjectInterface* Owner;
        TFieldBlock* Block;
    };
    static inline thread_local TFieldPlacement FieldPlacement{};

    // Whether the object was made in its owner's field memory (it has no
    // entry in the registry).
    bool InFieldMemory() const { return FInFieldMemory; }
    // The object took something of its own to release: a field made in its
    // owner's field memory is destroyed with the owner from now on (see
    // TObjectBase::PlaceField).
    void NoteOwnPart();

    // Descendants that keep their name in the object set it here.
    void AssignName(const QString& name);
    // For the bindings: the document and node this object is bound to.
    void SetDatabaseBinding(TXMLBase* document, TXMLNode node)
    {
        if (!FRare && !document && IsNilNode(node))
            return;
        TBinding& binding = MutableBinding();
        binding.Document = document;
        binding.DatabaseNode = node;
    }
    void ClearDatabaseNode()
    {
        if (FRare)
            FRare->Binding.DatabaseNode = TXMLNode();
    }
    // The frame class of an object whose class was never set.
    virtual const TFrameViewClass* InitialFrameClass() const { return nullptr; }

private:
    friend class TObjectBase;
    // An object that NewField copied whole from a prototype without own
    // parts, at its place in the owner's field memory: it takes its owner
    // and marks itself alive there, as the copy constructor would have.
    void TakePlaceOfCopy(IObjectInterface* owner, TFieldBlock& block)
    {
        FOwner = owner;
        FInFieldMemory = true;
        MarkLive(block, this, true);
    }
    // Marks the object alive: its bit in its owner's field memory when
    // NewField makes it, else an entry in the registry.
    void EnterLiveObjects()
    {
        TFieldPlacement& placement = FieldPlacement;
        if (placement.Place == this && placement.Owner == FOwner) [[likely]] {
            placement.Place = nullptr;
            MarkLive(*placement.Block, this, true);
            FInFieldMemory = true;
            return;
        }
        EnterRegistry();
    }
    void EnterRegistry();
    // The parts of the prototype that few objects have (links, paths,
    // binding), copied.
    void CopyOwnParts(const TObjectBasic& prototype);
    void MarkDocumentModified();
    struct TBroadcastGuard;
    // What few objects carry (most objects are fields, made by the thousand):
    // made on first use.
    struct TLinks
    {
        QString Name;
        // Most recently added first; never owned and never trimmed.
        TObjectList<IObjectInterface> Observers;
        TBroadcastGuard* BroadcastGuard = nullptr;
        void* OwnerReference = nullptr;
        void (*ClearOwnerReference)(void* slot, TObjectBasic* self) = nullptr;
        // Set by SetFrameClass (few objects have a class of their own).
        const TFrameViewClass* FrameClass = nullptr;
        bool FrameClassSet = false;
    };
    // The database binding: the document and node the object is bound to and
    // the element a field helper bound it to. Most objects (fields) never
    // have one.
    struct TBinding
    {
        TXMLBase* Document = nullptr;
        TXMLNode DatabaseNode = NilNode();
        TXMLNode BoundElement = NilNode();
    };
    TBinding& MutableBinding();
    // The tags and paths in the two XML files, unless all are empty.
    struct TPaths
    {
        TXMLTagDescription Tag;
        QList<TXMLTagDescription> ConfigParentPath;
        QList<TXMLTagDescription> DatabaseParentPath;
    };
    TLinks& MutableLinks();
    // The object's paths, or empty ones.
    const TPaths& Paths() const { return PathsPart() ? *PathsPart() : NoPaths(); }
    static const TPaths& NoPaths();
    TPaths& MutablePaths();
    // What few objects have, in one record made when the first of it is
    // needed: the binding (which most of the objects that have any part
    // have, bound list items) in it, the links and paths apart.
    struct TRareParts
    {
        TBinding Binding;
        std::unique_ptr<TLinks> Links;
        std::unique_ptr<TPaths> Paths;
    };
    TRareParts& MutableRareParts();
    TLinks* LinksPart() const { return FRare ? FRare->Links.get() : nullptr; }
    TPaths* PathsPart() const { return FRare ? FRare->Paths.get() : nullptr; }

    IObjectInterface* FOwner = nullptr;
    std::unique_ptr<TRareParts> FRare;
    TSharedName FDatabaseElementName;
    bool FSaved = false;
    bool FTrackChanges = false;
    // Made by NewField in its owner's field memory (see TFieldBlock).
    bool FInFieldMemory = false;
};

// ---- Type-testing casts: the object when it is of the class, else nil --------
TObjectBasic* AsObjectBasic(IObjectInterface* object);
TObjectBase* AsObjectBase(IObjectInterface* object);
TObjectListBase* AsObjectListBase(IObjectInterface* object);
TFieldDynamic* AsFieldDynamic(IObjectInterface* object);
TFieldInteger* AsFieldInteger(IObjectInterface* object);
TFieldString* AsFieldString(IObjectInterface* object);
TFieldIntegerHashID* AsFieldIntegerHashID(IObjectInterface* object);
inline TFieldDynamic* ToFieldDynamic(IObjectInterface* object)
{
    return AsFieldDynamic(object);
}

// ---- Freeing helpers ----------------------------------------------------------
// Frees the object when it is alive and clears the variable in any case.
template <class T> void FreeValidAndNil(T*& variable)
{
    T* object = variable;
    variable = nullptr;
    if (object)
        TObjectBasic::FreeIfValid(object);
}
// Frees the object and clears the variable.
template <class T> void SafeFreeAndNil(T*& variable)
{
    T* object = variable;
    variable = nullptr;
    delete object;
}
template <class T> void SafeFreeAndNil(std::unique_ptr<T>& variable)
{
    std::unique_ptr<T> object = std::move(variable);
    object.reset();
}

// ---- One file save per change -------------------------------------------------
// A change often runs through several calls that each write the project file
// (an edit saves the object, which saves the file, and then saves the file
// again; deleting all items saves after each). While a batch is open,
// SaveDocumentFile only notes the document; when the outermost batch commits,
// each noted document is written once. Batches nest.
class TDocumentSaveBatch
{
public:
    TDocumentSaveBatch();
    // Without Commit (an exception is passing): the noted documents are still
    // written, as the calls inside would have done, and failures are dropped.
    ~TDocumentSaveBatch();
    TDocumentSaveBatch(const TDocumentSaveBatch&) = delete;
    TDocumentSaveBatch& operator=(const TDocumentSaveBatch&) = delete;

    // The outermost batch writes the noted documents now; errors pass on.
    void Commit();

private:
    bool FDone = false;
};

// Writes the document to its file now, or once at the end of the open batch.
// Nothing for nil.
void SaveDocumentFile(TXMLBase* document);
