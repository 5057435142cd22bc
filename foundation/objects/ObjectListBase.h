// Model lists: TObjectListBase owns its items (unit lists, I/O lists, mapping
// lists and the other lists of model objects); TFieldListDynamic holds the
// fields of one object, which that object owns.
//
// A list has a maximum count (0 until set: a list that accepts additions sets
// it in its constructor), the class its loads create items of, add, edit and
// delete with dialogs and notifications (1525 added, 1528 deleted), reset of
// all items, and messages to all items.
//
// The database and configuration bindings fill LoadItems,
// LoadItemsFromElements, LoadItemFromElement, SaveItems, RewriteItemElements,
// BindItemsByID, FindContainerConfigNode, ReadItemFromConfigRow,
// ReadConfigRows and ReadConfiguration, and for field lists
// Load/SaveToDatabaseNode, ReadConfiguration, WriteToConfiguration,
// ReadConfigRow and WriteRowToConfig (in DatabaseBinding.cpp and
// ConfigurationBinding.cpp).
#pragma once

#include "foundation/objects/ObjectBase.h"

#include <QHash>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TObjectListBase : public TObjectBase
{
public:
    explicit TObjectListBase(IObjectInterface* owner = nullptr);
    // Frees every item the list holds.
    ~TObjectListBase() override;

    // ---- Entries -----------------------------------------------------------------
    // Appends the item (nothing else: no save, no notification); its index.
    int Add(std::unique_ptr<TObjectBasic> item);
    // Removes the entry without freeing it and hands it to the caller.
    std::unique_ptr<TObjectBasic> Delete(int index);
    // Raises EListError for an index outside the list.
    TObjectBasic* GetItem(int index) const;
    // Puts the item in place of the entry and hands the old one to the caller.
    std::unique_ptr<TObjectBasic> SetItem(int index, std::unique_ptr<TObjectBasic> item);
    int IndexOf(const TObjectBasic* item) const;

    void SetMaxCount(int count) { FItems.SetMaxCount(count); }
    bool IsFull() const { return GetCount() >= GetMaxCount(); }
    // The non-nil items of class T, in list order.
    template <class T> QList<T*> GetItemsOfClass() const
    {
        QList<T*> found;
        for (TObjectBasic* item : FItems.Entries())
            if (T* typed = dynamic_cast<T*>(item))
                found.append(typed);
        return found;
    }
    TObjectArray GetItems() const { return FItems.GetRange(0, FItems.Count()); }

    // ---- Settings -------------------------------------------------------------------
    bool GetSkipConfigRows() const { return FSkipConfigRows; }
    void SetSkipConfigRows(bool skip) { FSkipConfigRows = skip; }
    bool GetKeepItemsOnReset() const { return FKeepItemsOnReset; }
    void SetKeepItemsOnReset(bool keep) { FKeepItemsOnReset = keep; }
    const TFormViewClass* GetItemEditFormClass() const { return FItemEditFormClass; }
    void SetItemEditFormClass(const TFormViewClass* formClass) { FItemEditFormClass = formClass; }
    const TFrameViewClass* GetListFrameClass() const { return FListFrameClass; }
    void SetListFrameClass(const TFrameViewClass* frameClass) { FListFrameClass = frameClass; }
    TObjectClass GetItemClass() const { return FItemClass; }
    void SetItemClass(TObjectClass itemClass) { FItemClass = itemClass; }
    const TXMLTagDescription& GetContainerTagDescription() const { return FContainerTagDescription; }
    void SetContainerTagDescription(const QString& element, const QString& attribute = QString(),
                                    const QString& value = QString());
    // The item row's element name as set (empty: the list's default).
    const QString& GetItemTagNameSetting() const { return FItemTagName; }
    void SetItemTagName(const QString& name) { FItemTagName = name; }

    // ---- Virtual operations ------------------------------------------------------------
    virtual int GetCount() const;
    virtual int GetMaxCount() const;
    virtual QString GetContainerTagName() const;
    // The item tag name, or "tr".
    virtual QString GetItemTagName() const;
    // SendMessageTo every non-nil item in order.
    virtual void SendMessageToItems(const TObjectMessage& message, IObjectInterface* skipObserver);
    // Within the list: removes the entry, deletes its database element and
    // frees it; then, also when that raised, the list saves itself, the file
    // when `saveFile`, and 1528 goes out when `notify`. Outside: nothing.
    virtual void DeleteAt(int index, bool saveFile, bool notify, IObjectInterface* skipObserver);
    // Refresh on every item.
    virtual void RefreshItems(IObjectInterface* skipObserver);
    // A frame of the list-frame class over all items, or nil.
    virtual QWidget* CreateListView(QWidget* parent);
    // As DeleteAt with the file saved and 1528 sent; nothing for a nil entry.
    virtual void DeleteFromView(IObjectInterface* skipObserver, int index);
    // Raises Exception "Maximum of (n) items reached." when the list is full.
    virtual void CheckCanAdd();
    // CheckCanAdd, then the item edit form shown modally and freed; its modal
    // result, 0 without a form.
    virtual int AddWithEditForm(QObject* formOwner, const TObjectArray& extra);
    virtual std::unique_ptr<IViewForm> CreateItemEditForm(QObject* formOwner);
    // For a listed item, asks "Delete the selected item?"; on OK deletes it
    // (DeleteFromView) and answers 1; otherwise 0 and nothing changes.
    virtual int DeleteWithConfirm(const TObjectArray& extra, TObjectBasic* item);
    // Binding.
    virtual void LoadItems(bool deep);
    virtual void LoadItemsFromElements(bool deep, const QString& elementName);
    virtual void LoadItemFromElement(TXMLBase* document, TXMLNode element, bool deep);
    virtual void SaveItems(bool deep);
    virtual void RewriteItemElements(bool deep, const QString& elementName);
    virtual void BindItemsByID(TXMLBase* document, TXMLNode node);
    virtual TXMLNode FindContainerConfigNode(TXMLBase* document, TXMLNode node);
    virtual void ReadItemFromConfigRow(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version);
    void ReadConfigRows(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version);

    // ---- Operations -----------------------------------------------------------------------
    // A new item of the item class owned by this list (not added); nil
    // without an item class.
    std::unique_ptr<TObjectBase> CreateItem();
    // When the list is bound, a new element `elementName` under the list's
    // element receives the item (bound and saved); then the item is appended
    // and 1525 goes out. The maximum is not checked. Answers the item.
    TObjectBase* AddItem(std::unique_ptr<TObjectBase> item, const QString& elementName, IObjectInterface* skipObserver,
                         bool deep);
    // Deletes a listed item as DeleteAt does; an item the list does not hold
    // is left alone (not freed, nothing saved, nothing sent).
    void DeleteObject(TObjectBasic* item, bool saveFile, bool notify, IObjectInterface* skipObserver);
    // DeleteAt(0) until the list is empty (one 1528 each), then one file save.
    void DeleteAllItems(bool saveFile, bool notify, IObjectInterface* skipObserver);
    // ResetItemToDefaults on every item; one file save when any changed.
    void ResetItemsInPlace(bool saveFile, IObjectInterface* skipObserver);
    // Broadcasts on this list a message with the code, Sender = list, Item, Index.
    void NotifyItemChange(TObjectBasic* item, IObjectInterface* skipObserver, int index, int code);

    // The list's own fields, then the items reset in place (KeepItemsOnReset)
    // or all deleted; then the change is applied to the list.
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void SendMessageToChildren(const TObjectMessage& message, IObjectInterface* skipObserver) override;
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;

protected:
    // A field list: no field list of its own, and its entries belong to their
    // objects.
    struct TFieldListKind
    {};
    explicit TObjectListBase(TFieldListKind);

    // Appends an entry the list does not own (field lists).
    int AddReference(TObjectBasic* item)
    {
        ++FEntryChanges;
        // The entries are a TListBase itself: Add is Append.
        return FItems.Append(item);
    }
    // Room for that many entries (field lists that know how many come).
    int EntryCapacity() const { return FItems.Capacity(); }
    void ReserveEntries(int count) { FItems.Reserve(count); }
    // The entries lie in that room (kept by the caller as long as the list)
    // until they outgrow it; only before the first entry.
    void UseEntryRoom(TObjectBasic** room, int count) { FItems.UseRoom(room, count); }
    // Counts every change of the entries (added, removed, replaced).
    quint64 EntryChanges() const { return FEntryChanges; }
    // The entries as they stand (GetItem without its calls and its check).
    int EntryCount() const { return int(FItems.Count()); }
    TObjectBasic* EntryAt(int index) const { return FItems.Entries()[std::size_t(index)]; }
    TObjectBasic* const* EntryData() const { return FItems.Entries().data(); }
    // Removes the entry at `index` and frees it when the list owns it.
    void RemoveEntry(int index, bool saveFile, bool notify, IObjectInterface* skipObserver);

private:
    void ResetItems(bool saveFile, IObjectInterface* skipObserver);

    // The entries, freed by this list unless FOwnsItems is false; the
    // maximum count lives here too.
    TListBase<TObjectBasic*, TEntryRoomAllocator<TObjectBasic*>> FItems;
    quint64 FEntryChanges = 0;
    const bool FOwnsItems = true;
    bool FSkipConfigRows = false;
    bool FKeepItemsOnReset = false;
    const TFormViewClass* FItemEditFormClass = nullptr;
    const TFrameViewClass* FListFrameClass = nullptr;
    TObjectClass FItemClass = nullptr;
    TXMLTagDescription FContainerTagDescription;
    QString FItemTagName;
};

// The fields of one object, in configuration order. The object owns them; the
// list only refers to them. Names are unique within the list.
class TFieldListDynamic : public TObjectListBase
{
public:
    TFieldListDynamic();

    // Appends the field unless one of its name is listed; its index, or -1.
    int AddField(TFieldDynamic* field);
    // AddField for each field given in turn, nil ones left out.
    void AddFields(std::span<TFieldDynamic* const> fields);

    // The names that lists of one class add in the same order (classes name
    // their fields by literals), shared by those lists of one thread (defined
    // in the source).
    struct TNamePlan;
    // The plan the list follows, nil when it follows none (nor one of this
    // thread); and a new list that starts from such a plan, as lists of
    // objects made alike do: it takes room for the plan's names at once, in
    // `room` when given (as many entries as the plan has names, kept by the
    // caller as long as the list), else on the heap.
    std::shared_ptr<TNamePlan> FollowedPlan() const;
    void StartFromPlan(const std::shared_ptr<TNamePlan>& plan, TObjectBasic** room);
    // How many names the plan holds that a new list would start from.
    static std::size_t PlannedCount(const std::shared_ptr<TNamePlan>& plan);
    // The field of that name (exact case) and its index; nil and -1.
    TFieldDynamic* FindByName(const QString& name, int& index) const;
    TFieldDynamic* FieldByName(const QString& name) const;
    int IndexOfName(const QString& name) const;
    // The field at the index, nil outside the list.
    TFieldDynamic* GetField(int index) const;
    TFieldDynamic* GetFieldChecked(int index, int& indexOut) const;

    // ResetToDefault on every field (on every configuration field); whether
    // any changed.
    bool ResetAllFields();
    bool ResetConfigFields();
    // The number of fields the version carries.
    int CountConfigFields(TConfigVersion version) const;
    // Clears each field's owner reference and frees the fields the owning
    // objects hold; then empties the list.
    void FreeAllFields();

    // Binding.
    virtual void ReadConfigRow(TXMLBase* document, TXMLNode row, TConfigVersion version);
    // A row's cells walked once for the read that follows: Fits answers
    // whether the row holds exactly one element named `cellName` (exact case)
    // for each field the version carries. While the object lives, the list's
    // ReadConfigRow of the same row, version and cell name on this thread
    // takes the cells and fields found here instead of finding them again.
    class TRowCells
    {
    public:
        TRowCells(const TFieldListDynamic& list, TXMLNode row, const QString& cellName, TConfigVersion version);
        ~TRowCells();
        TRowCells(const TRowCells&) = delete;
        TRowCells& operator=(const TRowCells&) = delete;
        bool Fits() const { return FFits; }

    private:
        friend class TFieldListDynamic;
        const TFieldListDynamic& FList;
        const TXMLNode FRow;
        const QString& FCellName;
        const TConfigVersion FVersion;
        TRowCells* const FOuter;
        quint64 FEntryChanges = 0;
        bool FFits = false;
        QVarLengthArray<TFieldDynamic*, 96> FFields;
        // A cell found: its node (NodeBits) and its text
        // (TXMLBase::CDataOrTextBytes).
        struct TCell
        {
            std::uintptr_t Node;
            const char* Text;
        };
        QVarLengthArray<TCell, 96> FCells;
    };
    virtual void WriteRowToConfig(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version, TXMLNode& row);
    // Asks memory ahead for what the rows of a table's items will need (each
    // item, its field list, its fields, in stages a few items ahead): a
    // table written item by item then does not wait on each. Fetch(i) before
    // item i is written; the table keeps its items meanwhile.
    class TRowsAhead
    {
    public:
        explicit TRowsAhead(const TObjectListBase& table);
        void Fetch(int index);

    private:
        const TFieldListDynamic* FieldListAt(int index) const;
        const TObjectListBase& FTable;
        const int FCount;
        // The field lists of the items being fetched, by index modulo 8.
        std::array<const TFieldListDynamic*, 8> FLists{};
    };

    // The own tag element, or "tr".
    QString GetXMLTagName() const final { return RowTagName(); }
    const QString& RowTagName() const;
    QString GetContainerTagName() const override;
    // The item tag name, or "val".
    QString GetItemTagName() const override;
    // Every field (every configuration field) to its default, then the change
    // is applied to the field list, whether or not a field changed.
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    void SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element) override;
    // A deep save into `node` that leaves it as a deep save into an empty
    // element would: when its children are the fields' elements in their
    // order, only the values are written (nothing where a value is there
    // already); otherwise its children, text and attributes go and the fields
    // are saved into it.
    void RewriteDatabaseNode(TXMLBase* document, TXMLNode node);
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

private:
    // A list that follows a plan checks each name it adds against the
    // plan's name at its count instead of hashing it, and the plan's index
    // answers its lookups by name.
    enum class TPlanStep
    {
        Follows,   // the name is the plan's next one (the plan may have grown or branched for it)
        Duplicate, // the list holds the name already
        Leave,     // the plan cannot take the name: the list keeps its own index
    };
    TPlanStep FollowPlan(const QString& name, std::size_t position);
    // Whether the list still follows its plan (else it drops it).
    bool KeepsPlan() const;
    // Whether a field of that name, added at that position of a list that
    // follows its plan, is the plan's next name as the plan holds it (the
    // fields share their names' texts) with room for it: appended then
    // without a lookup.
    bool IsPlannedAt(std::size_t position, const QString& name) const;

    // The index of the first field of each name: open addressing over the
    // names' hashes, at most half full, made again after any change of the
    // entries that AddField did not make itself. Unused while the list
    // follows a plan.
    // Trivial, so that a new table is cleared in one go (all zero: empty).
    struct TNameSlot
    {
        std::uint32_t Hash;
        std::int32_t IndexPlusOne; // 0: empty
    };
    void RefreshNameIndex() const;
    // The index of the field of that name (exact case), or -1.
    int FindName(const QString& name, std::uint32_t hash) const;
    // Makes room for one more name.
    void ReserveName() const;
    // Enters a field whose name is not in the index yet.
    void InsertName(std::uint32_t hash, int index) const;
    mutable std::unique_ptr<TNameSlot[]> FNameSlots;
    mutable std::size_t FNameSlotCount = 0; // a power of two, or 0
    mutable int FNameCount = 0;
    mutable quint64 FNameIndexChanges = ~quint64(0);
    mutable std::shared_ptr<TNamePlan> FPlan;
};
