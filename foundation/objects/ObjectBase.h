// The base of every model object that carries typed fields: its fields and
// field list, the classes of the views that show it, the standard way of
// applying a change (save, notify the object's observers, notify the owning
// list) and reset to defaults through the field list.
//
// How a descendant is written:
//  1. It creates its fields in its constructor with NewField<TField...>(name):
//     the object owns them and frees them with itself.
//  2. It adds the fields that take part in configuration rows or in the field
//     list's database load and save to GetFieldList() with AddField, in the
//     order of the configuration row.
//  3. It sets each field's limits and default (then ResetToDefault), element
//     names, tags and parent paths, flags and hooks, and its own tags, view
//     classes and read switches.
//  4. It overrides BindDatabaseNode, LoadFromDatabase and SaveToDatabase to
//     bind, load and save its fields, through the field list or through the
//     per-field helpers below.
//
// The database and configuration bindings fill the per-field helpers
// (Bind/Write/Read...Field) and ReadConfiguration (in DatabaseBinding.cpp and
// ConfigurationBinding.cpp).
#pragma once

#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectBasic.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class TFieldListDynamic;
class TFormViewClass;
class TTreeViewItemClass;
class TListViewItemClass;
class IViewTree;
class TTreeNode;

// The class of a model object, as lists create their items: a factory that
// makes an object with the given owner.
using TObjectClass = std::unique_ptr<TObjectBase> (*)(IObjectInterface* owner);

template <class T> std::unique_ptr<TObjectBase> MakeObjectOfClass(IObjectInterface* owner)
{
    return std::make_unique<T>(owner);
}

class TObjectBase : public TObjectBasic
{
public:
    explicit TObjectBase(IObjectInterface* owner = nullptr);
    // Frees the field list, then the fields the object owns.
    ~TObjectBase() override;

    // ---- Fields -------------------------------------------------------------------
    // The object's fields in configuration order; nil for a field list. The
    // list is made when it is first asked for (objects whose fields stay out
    // of it never make one).
    TFieldListDynamic* GetFieldList() const
    {
        TFieldListDynamic* list = FFieldList.load(std::memory_order_acquire);
        return list || !FMakesFieldList ? list : MakeFieldList();
    }

    // Creates a field owned by this object (not yet in the field list).
    template <class TField> TField* NewField(const QString& name)
    {
        return PlaceField<TField>(static_cast<IObjectInterface*>(this), name);
    }
    // The same, and `setup` gives the field what every object of the class
    // gives it at this place (element names, tags, limits, default, version,
    // flags, shared settings). The setup depends on nothing but the field:
    // the object's own hooks and whatever its constructor's arguments decide
    // are set after it. An item that a list makes (CreateItem) takes such a
    // field as a copy of the one the first item of its class made, as long
    // as its fields so far came with the same classes, names and setups in
    // the same order, instead of setting it up again.
    template <class TField> TField* NewField(const QString& name, void (*setup)(TField& field))
    {
        static_assert(std::is_constructible_v<TField, const TField&, IObjectInterface*>,
                      "a field made with a setup is copied from the class's first one");
        const auto setupKey = reinterpret_cast<TFieldSetup>(setup);
        if (const TFieldDynamic* prototype = DescribedField(typeid(TField), name, setupKey)) {
            // (The prototype is of exactly this class: the description made
            // it as one.)
            if constexpr (TFieldDynamic::CopiedAsBytes<TField>)
                if (prototype->CopiesAsBytes()) [[likely]]
                    return PlaceCopyOfBytes(static_cast<const TField&>(*prototype));
            return PlaceField<TField>(static_cast<const TField&>(*prototype), static_cast<IObjectInterface*>(this));
        }
        TField* made = NewField<TField>(name);
        setup(*made);
        NoteDescribedField(*made, name, typeid(TField), setupKey, [](const TFieldDynamic& field) -> TFieldDynamic* {
            return new TField(static_cast<const TField&>(field), nullptr);
        });
        return made;
    }
    bool OwnsField(const TFieldDynamic* field) const;

    // Objects are allocated here: one that a TFieldRoomOfKind sized (a list's
    // item) takes the room of its first block of field memory with it, so
    // that the object and its fields come from one allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

    // The fields made with a setup that each item of a class makes, in that
    // order, each with the copy that later items take (defined in the
    // source). Made once for the program, the first time an item of the
    // class is made, and kept to its end.
    struct TDescription;

private:
    // The setup of a field as its description keeps it: compared, never
    // called.
    using TFieldSetup = void (*)();
    // One field of a description: what it was made with, and its copy.
    struct TDescribedField
    {
        TFieldSetup Setup;
        const std::type_info* Type;
        // The characters of the name as given (the description keeps them).
        const QChar* NameData;
        qsizetype NameSize;
        TFieldDynamic* Prototype;
    };
    // What this thread learned of the objects made for a kind (defined in
    // the source).
    struct TRoomOfKind;
    static TRoomOfKind& RoomOfKind(const void* kind);
    // The item a TFieldRoomOfKind makes (this thread): the object, the
    // fields of its class's description it has yet to make (none when the
    // class has no description yet), the description it records then, and
    // what the thread learned of its kind. All nil when no item is made.
    struct TMaking
    {
        TObjectBase* Object;
        const TDescribedField* Next;
        const TDescribedField* End;
        TDescription* Recording;
        TRoomOfKind* Room;
    };
    static inline thread_local TMaking Making{};

public:
    // While one lives, the next object made on this thread takes its first
    // block of field memory as large as the object last made for the same
    // kind used in all, and room in its list of owned fields for as many as
    // that object made, so that its fields come from one allocation and the
    // list grows at most once (lists make their items so, one kind per item
    // class). That object's fields made with a setup are copies of the
    // kind's description (see NewField); the first object of a kind, once
    // made (Learn), leaves the description.
    class TFieldRoomOfKind
    {
    public:
        explicit TFieldRoomOfKind(const void* kind);
        ~TFieldRoomOfKind();
        TFieldRoomOfKind(const TFieldRoomOfKind&) = delete;
        TFieldRoomOfKind& operator=(const TFieldRoomOfKind&) = delete;
        // Notes the room the object made used, for the next one, and the
        // description it left when it was the kind's first.
        void Learn(const TObjectBase* made);

    private:
        const void* FKind;
        // The item being made when this one began (an item's constructor
        // may make items of its own).
        TMaking FOuterMaking;
    };

    // ---- Read switches and view classes ----------------------------------------------
    bool GetReadFieldsByName() const { return FReadFieldsByName; }
    void SetReadFieldsByName(bool byName) { FReadFieldsByName = byName; }
    bool GetReadFieldsByPosition() const { return FReadFieldsByPosition; }
    void SetReadFieldsByPosition(bool byPosition) { FReadFieldsByPosition = byPosition; }

    const TFormViewClass* GetEditFormClass() const { return FEditFormClass; }
    void SetEditFormClass(const TFormViewClass* formClass) { FEditFormClass = formClass; }
    const TTreeViewItemClass* GetTreeItemClass() const { return FTreeItemClass; }
    void SetTreeItemClass(const TTreeViewItemClass* itemClass) { FTreeItemClass = itemClass; }
    const TListViewItemClass* GetListDataItemClass() const { return FListDataItemClass; }
    void SetListDataItemClass(const TListViewItemClass* itemClass) { FListDataItemClass = itemClass; }
    const TListViewItemClass* GetListItemClass() const { return FListItemClass; }
    void SetListItemClass(const TListViewItemClass* itemClass) { FListItemClass = itemClass; }

    // ---- Virtual operations ----------------------------------------------------------
    // Element name used when items are linked by ID in the database XML; empty here.
    virtual QString GetElementTypeName() const;
    // Add (remove) an observer to the object's sub-objects; nothing here.
    virtual void AddObserverDeep(IObjectInterface* observer, bool recursive);
    virtual void RemoveObserverDeep(IObjectInterface* observer, bool recursive);
    virtual void AddObserverToChild(TObjectBase* child, IObjectInterface* observer, bool recursive);
    virtual void RemoveObserverFromChild(TObjectBase* child, IObjectInterface* observer, bool recursive);
    // Observers reload their display (1126).
    virtual void Refresh(IObjectInterface* skipObserver);
    // The edit form of the object's edit-form class, or nil.
    virtual std::unique_ptr<IViewForm> CreateEditForm(QObject* formOwner);
    // As EditModal; `extra` is for overrides.
    virtual int EditModalWith(QObject* formOwner, const TObjectArray& extra);
    // Shows the edit form modally and frees it (also when showing raises);
    // the modal result, 0 without a form.
    virtual int EditModal(QObject* formOwner);
    virtual IObjectObserver* CreateTreeItem(QObject* itemOwner, IViewTree* tree, TTreeNode* node);
    // Adds an untitled child node under `parentNode`, creates the tree item for
    // it (LoadView when one was made) and makes the item the node's data.
    virtual TTreeNode* AddTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    virtual IObjectObserver* CreateListDataItem(QObject* rowOwner, int rowIndex);
    virtual IObjectObserver* CreateListItem(QObject* rowOwner, int rowIndex);
    // Per-field database helpers (binding): each uses the field's bound element.
    virtual void BindIPAddressIDField(TXMLBase* document, TXMLNode node, TFieldIPAddressID* field);
    virtual void BindStringField(TXMLBase* document, TXMLNode node, TFieldStringBase* field);
    virtual void BindIntegerField(TXMLBase* document, TXMLNode node, TFieldInteger* field);
    virtual void BindDoubleField(TXMLBase* document, TXMLNode node, TFieldDouble* field);
    virtual void BindBooleanField(TXMLBase* document, TXMLNode node, TFieldBoolean* field);
    virtual void WriteIPAddressIDField(TFieldIPAddressID* field);
    virtual void WriteStringField(TFieldStringBase* field);
    virtual void WriteIntegerField(TFieldInteger* field);
    virtual void WriteIntegerFieldOrBlank(TFieldInteger* field, bool blank);
    virtual void WriteDoubleField(TFieldDouble* field);
    virtual void WriteBooleanField(TFieldBoolean* field);
    virtual void ReadIPAddressIDField(TFieldIPAddressID* field);
    virtual void ReadStringField(TFieldStringBase* field);
    virtual void ReadIntegerField(TFieldInteger* field);
    virtual void ReadIntegerFieldWithSpecial(TFieldInteger* field, qint32 special);
    virtual void ReadDoubleField(TFieldDouble* field);
    virtual void ReadBooleanField(TFieldBoolean* field);
    // A deep save into `element`, the element the object is bound to, that
    // leaves it as a deep save into an empty element would (a list's rewrite
    // of its item elements keeps them so). False, with nothing done, when the
    // class cannot: here always. A class may answer for itself when its deep
    // save writes inside its own element alone (binding).
    virtual bool RewriteDatabaseElement(TXMLBase* document, TXMLNode element);
    // Hooks to build a new document skeleton and to follow a loaded one.
    virtual void InitNewDocument();
    virtual void AttachLoadedDocument();

    // ---- Changes ----------------------------------------------------------------------
    // The index in the owning list, or -1 when the owner is no list.
    int IndexInOwner() const;
    // After a model operation changed the object: it writes itself to the
    // database; without `deep` its document is saved (the file is written once
    // for the whole change); its observers get 1125 (not the one to skip);
    // with `notifyOwner` the owning list's observers get 1527 with this item
    // and its index.
    void ApplyChange(bool deep, bool notifyOwner, IObjectInterface* skipObserver);
    // The same, saving the document when `saveFile` is set, whatever `deep` is.
    void ApplyChangeSaveIf(bool deep, bool notifyOwner, bool saveFile, IObjectInterface* skipObserver);
    static void AddObserverTo(TObjectBasic* object, IObjectInterface* observer);
    static void RemoveObserverFrom(TObjectBasic* object, IObjectInterface* observer);
    // Broadcasts on `list` a message with the code, Sender = list, Item, Index.
    static void NotifyOwnerItemChange(TObjectBasic* list, TObjectBasic* item, IObjectInterface* skipObserver, int index,
                                      int code);

    // Forward to the field list.
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    // Binding: reads the fields by name and/or by position.
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;

protected:
    // A field list has no field list of its own.
    struct TWithoutFieldList
    {};
    TObjectBase(IObjectInterface* owner, TWithoutFieldList);
    // The field list when it has been made; nil before (an object without a
    // list yet has no fields in it).
    TFieldListDynamic* ExistingFieldList() const { return FFieldList.load(std::memory_order_acquire); }

    // Frees a field this object owns (after the field list dropped it).
    void DestroyField(TFieldDynamic* field);

    // For a class's own operator new and delete: the object's memory with
    // room after it for its first block of field memory, so that an object
    // that makes a few fields as it is made allocates once instead of twice.
    // (The first block of an object allocated so lies in that room; its
    // fields are freed with the object before the memory is.)
    static void* AllocateWithFieldRoom(std::size_t size);
    static void FreeWithFieldRoom(void* memory) noexcept;
    friend class TFieldListDynamic;
    // A field made by NewField clears its mark in FFieldMemory.
    friend class TObjectBasic;

private:
    // The memory of the object's fields: taken in growing blocks, so that an
    // object with many fields allocates a few times instead of once per
    // field, and released with the object (a field destroyed earlier leaves
    // its place unused).
    class TFieldMemory
    {
    public:
        TFieldMemory() = default;
        TFieldMemory(const TFieldMemory&) = delete;
        TFieldMemory& operator=(const TFieldMemory&) = delete;
        // The blocks leave the registry, unless they did (the fields are
        // freed before).
        ~TFieldMemory();

        // Room for a field (alignment a power of two up to the default new
        // alignment) and the block it lies in; `maker` is the object whose
        // constructor makes the field.
        void* Allocate(std::size_t size, std::size_t alignment, TFieldBlock*& block, const TObjectBase* maker)
        {
            // Usually the room left in the current block.
            const std::size_t padding = (alignment - reinterpret_cast<std::uintptr_t>(FNext)) & (alignment - 1);
            if (FNext && padding + size <= FLeft) {
                void* place = FNext + padding;
                FNext += padding + size;
                FLeft -= padding + size;
                block = FCurrent;
                return place;
            }
            return AllocateInNewBlock(size, block, maker);
        }
        // Clears the mark of a field made here and freed.
        void MarkFreed(const void* place);
        // The blocks leave the registry: from then on no field made here
        // answers alive, and MarkFreed has nothing to do.
        void Leave();
        // The room of the first block, before any is taken.
        void SetFirstRoom(std::size_t room);
        // The room of all blocks less what the current one has left.
        std::size_t Used() const { return FRoom - FLeft; }

    private:
        void* AllocateInNewBlock(std::size_t size, TFieldBlock*& block, const TObjectBase* maker);

        // Each block: its TFieldBlock, the bits of its room, the room. The
        // blocks are chained through TFieldBlock::Later, the first here, the
        // last (the current one) in FCurrent.
        TFieldBlock* FFirst = nullptr;
        TFieldBlock* FCurrent = nullptr;
        std::byte* FNext = nullptr;
        std::size_t FLeft = 0;
        std::size_t FNextBlockSize = 1024;
        // The room of all blocks.
        std::size_t FRoom = 0;
        // Whether the first block lies in the room after the object (see
        // AllocateWithFieldRoom), freed with it.
        bool FFirstInObject = false;
        // Whether the blocks left the registry (Leave).
        bool FLeftRegistry = false;
    };
    // Room for more owned fields: twice as many, or as many as objects of
    // the class whose constructor makes the field took before.
    void GrowOwnedFields();

    // Places a field made with those arguments in the field memory and
    // owns it.
    template <class TField, class... TArgs> TField* PlaceField(TArgs&&... arguments)
    {
        static_assert(std::is_base_of_v<TFieldDynamic, TField>);
        static_assert(alignof(TField) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (FOwnedFields.size() == FOwnedFields.capacity())
            GrowOwnedFields();
        TFieldBlock* block = nullptr;
        void* place = FFieldMemory.Allocate(sizeof(TField), alignof(TField), block, this);
        // The field marks itself alive in the block (see TFieldBlock); the
        // placement ends with the construction, also when it raises.
        struct TPlacementEnd
        {
            ~TPlacementEnd() { FieldPlacement.Place = nullptr; }
        } placementEnd;
        FieldPlacement = TFieldPlacement{place, this, block};
        TField* created = new (place) TField(std::forward<TArgs>(arguments)...);
        FOwnedFields.append(
            TOwnedField(created, !FieldEndsWithoutDestructor<TField> || created->HoldsPartsToRelease()));
        return created;
    }

    // Places a copy of the prototype, which CopiesAsBytes, made of its bytes
    // (its class allows it: TFieldDynamic::CopiedAsBytes), in the field
    // memory and owns it: the field that the copy constructor would make.
    template <class TField> TField* PlaceCopyOfBytes(const TField& prototype)
    {
        static_assert(TFieldDynamic::CopiedAsBytes<TField>);
        static_assert(alignof(TField) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (FOwnedFields.size() == FOwnedFields.capacity())
            GrowOwnedFields();
        TFieldBlock* block = nullptr;
        void* place = FFieldMemory.Allocate(sizeof(TField), alignof(TField), block, this);
        std::memcpy(place, static_cast<const void*>(&prototype), sizeof(TField));
        TField* created = std::launder(static_cast<TField*>(place));
        static_cast<TObjectBasic*>(created)->TakePlaceOfCopy(static_cast<IObjectInterface*>(this), *block);
        // A copy of bytes, in field memory, holds nothing to release.
        FOwnedFields.append(TOwnedField(created, !FieldEndsWithoutDestructor<TField>));
        return created;
    }

    // The field of the class's description that the next field made with a
    // setup copies: of that class, name and setup. Nil when this object is
    // no item being made from a description, or when its fields so far left
    // the description (it then makes the rest its own way).
    const TFieldDynamic* DescribedField(const std::type_info& type, const QString& name, TFieldSetup setup)
    {
        TMaking& making = Making;
        if (making.Object != this)
            return nullptr;
        // Usually the next field as described, its name given from the same
        // place: a few comparisons.
        const TDescribedField* next = making.Next;
        if (next != making.End && next->Setup == setup && next->Type == &type && next->NameData == name.constData() &&
            next->NameSize == name.size()) [[likely]] {
            making.Next = next + 1;
            return next->Prototype;
        }
        return DescribedFieldOfMaking(type, name, setup);
    }
    const TFieldDynamic* DescribedFieldOfMaking(const std::type_info& type, const QString& name, TFieldSetup setup);
    // When this object is the first item of its class being made, the field
    // just set up enters the description as a copy made by `copy`.
    void NoteDescribedField(const TFieldDynamic& field, const QString& name, const std::type_info& type,
                            TFieldSetup setup, TFieldDynamic* (*copy)(const TFieldDynamic& field))
    {
        if (Making.Object == this)
            NoteDescribedFieldOfMaking(field, name, type, setup, copy);
    }
    void NoteDescribedFieldOfMaking(const TFieldDynamic& field, const QString& name, const std::type_info& type,
                                    TFieldSetup setup, TFieldDynamic* (*copy)(const TFieldDynamic& field));
    // The description of the kind when one was kept; the one recorded, kept
    // unless another thread kept one first (that one is answered).
    static const TDescription* FindDescription(const void* kind);
    static const TDescription* KeepDescription(const void* kind, TDescription* recorded);
    // Runs the destructors of the owned fields that have anything to do, in
    // the order they were made, and forgets them all; their memory belongs
    // to FFieldMemory.
    void DestroyOwnedFields();
    // A field this object made took something of its own to release: its
    // destructor runs with the object.
    void NoteFieldEndsWithWork(const TObjectBasic* field);

    // GetFieldList's list (another thread may ask for it first).
    TFieldListDynamic* MakeFieldList() const;
    // The list of the item a list makes (this one), in its field memory.
    TFieldListDynamic* PlaceFieldList();
    // How many owned fields an object that makes `fields` as it is made
    // lists in its field memory (0: in itself).
    static std::size_t OwnedFieldsRoomAsked(std::size_t fields);
    // Sizes the first field memory and the list of owned fields as a
    // TFieldRoomOfKind asked.
    void TakeFirstRoomAsked();

    mutable std::atomic<TFieldListDynamic*> FFieldList{nullptr};
    TFieldMemory FFieldMemory;
    // A field the object made, and whether its destructor has anything to
    // do (the lowest bit of its address, which is a multiple of 8): a field
    // of a class that ends without it (FieldEndsWithoutDestructor), holding
    // nothing to release, is dropped with the field memory.
    class TOwnedField
    {
    public:
        TOwnedField() = default;
        TOwnedField(TFieldDynamic* field, bool endsWithWork)
            : FBits(reinterpret_cast<std::uintptr_t>(field) | std::uintptr_t(endsWithWork))
        {}
        TFieldDynamic* Field() const { return reinterpret_cast<TFieldDynamic*>(FBits & ~std::uintptr_t(1)); }
        bool EndsWithWork() const { return FBits & 1; }
        void SetEndsWithWork() { FBits |= 1; }

    private:
        std::uintptr_t FBits;
    };
    static_assert(alignof(TFieldDynamic) >= 2);
    // The fields the object made, in that order: room for a few in the
    // object itself (most objects make one to four), more on the heap, or
    // in the field memory when the object knows at once how many it makes.
    static constexpr qsizetype OwnedFieldsInObject = 4;
    class TOwnedFields
    {
    public:
        TOwnedFields() = default;
        ~TOwnedFields()
        {
            if (FOnHeap)
                delete[] FData;
        }
        TOwnedFields(const TOwnedFields&) = delete;
        TOwnedFields& operator=(const TOwnedFields&) = delete;

        qsizetype size() const { return FSize; }
        qsizetype capacity() const { return FCapacity; }
        const TOwnedField* data() const { return FData; }
        TOwnedField* begin() { return FData; }
        TOwnedField* end() { return FData + FSize; }
        const TOwnedField* begin() const { return FData; }
        const TOwnedField* end() const { return FData + FSize; }
        void append(TOwnedField field)
        {
            if (FSize == FCapacity)
                reserve(FCapacity * 2);
            FData[FSize++] = field;
        }
        void erase(TOwnedField* at)
        {
            std::move(at + 1, end(), at);
            --FSize;
        }
        TOwnedField& operator[](qsizetype index) { return FData[index]; }
        void clear() { FSize = 0; }
        // Room on the heap for that many.
        void reserve(qsizetype count);
        // Room for that many that someone else keeps as long as this list
        // (before any field is listed).
        void UseRoom(TOwnedField* room, qsizetype count)
        {
            FData = room;
            FCapacity = std::uint32_t(count);
            FRoomGiven = std::uint32_t(count);
        }
        // How many the room given held (0 without one).
        std::size_t RoomGiven() const { return FRoomGiven; }

    private:
        TOwnedField* FData = FInObject;
        std::uint32_t FSize = 0;
        std::uint32_t FCapacity = OwnedFieldsInObject;
        std::uint32_t FRoomGiven = 0;
        bool FOnHeap = false;
        TOwnedField FInObject[OwnedFieldsInObject];
    };
    TOwnedFields FOwnedFields;
    const TFormViewClass* FEditFormClass = nullptr;
    const TTreeViewItemClass* FTreeItemClass = nullptr;
    const TListViewItemClass* FListDataItemClass = nullptr;
    const TListViewItemClass* FListItemClass = nullptr;
    bool FReadFieldsByName = false;
    bool FReadFieldsByPosition = true;
    // Whether GetFieldList makes the list: not for lists, nor once the object
    // is being destroyed.
    bool FMakesFieldList = true;
};
