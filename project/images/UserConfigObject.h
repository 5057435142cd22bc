// Configuration images: the binary configuration of a gateway or expansion
// module as the module holds it in its memory.
//
// An image is a block of 16-bit words: a fixed-size header followed by up to
// a maximum number of fixed-size entries. The project keeps it as one record
// of a record file (UserConfigBinFile.h) keyed by (type word, unit word),
// shows its entries as rows of a list view, and writes it into the module as
// S1 records over a serial link and reads it back.
//
// `TUserConfig` is the base of every image, `TUserConfigEntry` the base of
// one entry and `TUserConfigEntries` the owning list of entry objects. An
// image class passes its type word (and, where it differs, its file and
// entries-list class) to the constructor, then sets its header size, count
// offset, maximum count, entry size, entry class and, where they differ,
// base address and name, and finally loads its record with `LoadFromFile`
// unless it is bare.
//
// The words live in the image in wire order (high byte first) and are read
// and written only through the word accessors.
//
// What the image needs of its unit, its 240C register map, the main window
// and the list view it is shown in comes through the small interfaces below;
// the unit, map and view classes implement them.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/objects/ListBase.h"
#include "project/images/UserConfigBinFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IModuleLink;
// A node of the views' tree and a row of a list view; the model only passes
// them along.
class TTreeNode;
class TListItem;

class TUserConfig;
class TUserConfigEntry;

// The error of configuration images; it carries only its message.
TARVIX_DECLARE_EXCEPTION(EUserConfigError, Exception)

// ---- Objects handed out as interface references ----

// An object that can be handed out as an interface reference without
// reference counting: its lifetime is always owned explicitly. Adding and
// releasing a reference do nothing and answer -1; asking for any interface
// fails with -1.
class TIObject
{
public:
    virtual ~TIObject();
    int QueryInterface(const QUuid& iid, void** object);
    int AddRef() { return -1; }
    int Release() { return -1; }
};

// The same for a list.
template <class Entry> class TIList : public TIObject, public TListBase<Entry>
{
public:
    using TListBase<Entry>::TListBase;
};

// ---- Gateway protocol types ----

constexpr int ProtocolTypeCount = 13;
enum TProtocolType : quint16
{
    ptComli = 0,
    ptModbusMaster = 1,
    ptModbusSlave = 2,
    ptDf1 = 3,
    ptProfibus = 4,
    ptEthernetTcpItIp = 5,
    ptEthernetTcpIt = 6,
    ptEthernetTcp = 7,
    ptGeneric = 8,
    ptModbusPlus = 9,
    ptDeviceNet = 10,
    ptRepeater = 11,
    ptProfibusMaster = 12,
};

// The codes (as in the settings' PROTOCOL_TYPES list) and the display names
// of the protocol types 0..12.
const QStringList& ProtocolTypeCodes();
const QStringList& ProtocolTypeNames();
// The display name of a protocol type number; "Unknown Protocol Type" for
// any other number.
QString ProtocolTypeName(int number);

// ---- S1 records of images ----
//
// Pure conversions; TUserConfig's operations of the same names call them, and
// the security code and the framed protocol use them without an image.

// One S1 record of the words at `address`, each word high byte first. More
// than 252 data bytes raise EUserConfigError "Invalid SRecord: Length of " +
// count + " exceeds 255 byte MAX." (count = data bytes + 3) before any text
// is built.
QString WordsToSRecord(const TWordArrayDynamic& words, quint16 address);
// The same for the first `count` bytes; a count beyond the bytes given
// raises EUserConfigError.
QString BytesToSRecord(const QByteArray& bytes, int count, quint16 address);
// The data words of one record: (count - 3) div 2 words (none for a count
// below 3; an odd data byte is dropped). A record shorter than its count
// says raises EConvertError.
TWordArrayDynamic SRecordToWords(const QString& record);
// The data words of all records, in order.
TWordArrayDynamic SRecordsToWords(const QStringList& records);
// A record as address (2 bytes, high first), data length (2 bytes, high
// first) and the data bytes.
QByteArray SRecordToBytes(const QString& record);
// Records as the address blocks of the framed binary protocol: a record that
// continues the previous one's addresses joins its block, any other opens a
// new block with its own address and length; the blocks end with 0, 0 and
// the number of bytes before them (high byte first).
QByteArray SRecordsToBlocks(const QStringList& records);

// ---- What an image needs of its surroundings ----

// The main window's mark after an image or a security record was written
// (TCustomDB::MarkProjectChanged); a failure there never stops the save.
void MarkProjectChangedQuietly();

// The unit an image belongs to.
class IUserConfigUnit
{
public:
    virtual ~IUserConfigUnit();
    // The key of the unit's records: its address in the low byte and, for
    // units with a secondary address, that address in the high byte.
    virtual quint16 GetAddressWord() const = 0;
    // The unit's model is the 240-G.
    virtual bool Is240G() const = 0;
    // The section of the application settings that describes the unit type.
    virtual QString GetTypeSection() const = 0;
    // The folder of the unit's project, ending with a separator.
    virtual QString GetProjectFolder() const = 0;
    // The settings section of the unit's gateway protocol type; empty when
    // it has none.
    virtual QString GetProtocolSection() const { return {}; }
};

// The 240C register map an image was made for.
class IUserConfigMap
{
public:
    virtual ~IUserConfigMap();
    virtual IUserConfigUnit* GetGatewayUnit() const = 0;
    // The serial link of the gateway's transfers; nullptr when it has none.
    virtual IModuleLink* GetSerialLink() const = 0;
    // Checks the register number in `text` (or lets the user pick one in
    // the register dialog) for a run of `runLength` registers of the usage
    // mode; on success `text` holds the chosen number.
    virtual bool CheckRegisterControl(QString& text, int runLength, int usageMode) = 0;
    // The usage bits of the location selected in the register dialog; -1
    // when none is selected.
    virtual int GetSelectedLocationUsage() const = 0;
};

// The list view an image shows its entries in.
class IUserConfigListView
{
public:
    virtual ~IUserConfigListView();
    // Removes every row.
    virtual void Clear() = 0;
    // Adds a row whose data is the entry and answers it.
    virtual TListItem* AddRow(TUserConfigEntry* entry) = 0;
    virtual void DeleteRow(TListItem* row) = 0;
    // Sets the texts of a row's columns, the first one its caption.
    virtual void SetRowTexts(TListItem* row, const QStringList& texts) = 0;
    // The first selected row; nullptr when none is selected.
    virtual TListItem* FirstSelectedRow() const = 0;
    // Every selected row, in list order.
    virtual QList<TListItem*> SelectedRowItems() const = 0;
    virtual TUserConfigEntry* RowEntry(TListItem* row) const = 0;
};

// The main window's page of an image: its empty settings and options groups
// and its three entry buttons.
class IUserConfigPage
{
public:
    virtual ~IUserConfigPage();
    virtual void ShowBlankGroups() = 0;
    virtual void SetEntryButtonCaptions(const QString& add, const QString& edit, const QString& remove) = 0;
};

// The tree an image adds its node to.
class IUserConfigTree
{
public:
    virtual ~IUserConfigTree();
    virtual TTreeNode* AddChildNode(TTreeNode* parent, const QString& caption, int imageIndex, int selectedIndex,
                                    TUserConfig* data) = 0;
};

// ---- Entries ----

// Entry `index` of its image. Its words live in the image's entry store.
class TUserConfigEntry
{
public:
    TUserConfigEntry(TUserConfig& owner, int index);
    virtual ~TUserConfigEntry();
    TUserConfigEntry(const TUserConfigEntry&) = delete;
    TUserConfigEntry& operator=(const TUserConfigEntry&) = delete;

    // Word n of the entry (EListError outside the entry).
    virtual quint16 GetWord(int n) const;
    virtual void SetWord(int n, quint16 value);
    // Marks the module registers the entry uses; nothing here.
    virtual void MarkUsage() {}
    // Unmarks them; nothing here. Called before the entry is freed.
    virtual void UnmarkUsage() {}
    // With `newRow` the entry forgets its row; then, when the image has a
    // list view and the entry has no row, it adds one. Image classes also
    // fill the row's columns.
    virtual void ShowInListView(bool newRow);
    // Takes the entry's values from the entry dialog; every entry class
    // that is edited supplies it (EUserConfigError here).
    virtual void ReadFromForm();

    // Bytes in the words' own order: byte 2k is the low byte of word k and
    // byte 2k + 1 its high byte (EListError outside the entry).
    quint8 GetByte(int n) const;
    void SetByte(int n, quint8 value);
    // All bytes in that order.
    QByteArray GetBytes() const;
    int WordCount() const;

    int GetIndex() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }
    TUserConfig& GetOwner() const { return *FOwner; }
    TListItem* GetListItem() const { return FListItem; }
    void SetListItem(TListItem* item) { FListItem = item; }

private:
    TListItem* FListItem = nullptr;
    int FIndex;
    TUserConfig* FOwner;
};

// Makes the entry object of an index.
using TUserConfigEntryClass = std::function<std::unique_ptr<TUserConfigEntry>(TUserConfig& owner, int index)>;
template <class T> TUserConfigEntryClass UserConfigEntryClass()
{
    return [](TUserConfig& owner, int index) { return std::make_unique<T>(owner, index); };
}

// The image's entry objects; object i has index i.
class TUserConfigEntries
{
public:
    explicit TUserConfigEntries(TUserConfig& owner);
    virtual ~TUserConfigEntries();
    TUserConfigEntries(const TUserConfigEntries&) = delete;
    TUserConfigEntries& operator=(const TUserConfigEntries&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError outside the list.
    TUserConfigEntry* Items(int index) const;
    // Appends an object made by the image's entry class for the next index.
    int AddEntry();
    // Frees object n (after its UnmarkUsage, and with its row) and renumbers
    // the others.
    void DeleteEntry(int n);
    // Frees every object likewise.
    void Clear();
    // Every entry shows itself in a new row of a list that holds no other
    // rows: the rows of an earlier showing go first.
    virtual void ShowAll();
    TUserConfig& GetOwner() const { return *FOwner; }

private:
    void Release(TUserConfigEntry& entry);

    TUserConfig* FOwner;
    std::vector<std::unique_ptr<TUserConfigEntry>> FItems;
};

using TUserConfigEntriesClass = std::function<std::unique_ptr<TUserConfigEntries>(TUserConfig& owner)>;

// ---- The image ----

// What an image class settles before the base constructor runs.
struct TUserConfigSetup
{
    quint16 TypeWord = 0;
    // Empty: the project folder + "UserCfg.bin".
    QString FileName;
    // Empty: TUserConfigEntries.
    TUserConfigEntriesClass EntriesClass;
    // The record's unit word; none: the unit's address word.
    std::optional<quint16> UnitWord;
};

class TUserConfig : public TIObject
{
public:
    static constexpr quint16 DefaultBaseAddress = 0x4000;
    static constexpr int ModuleReadyWaitMs = 5000;
    static constexpr int ReadRunBytes = 36;

    // An image with nothing set.
    TUserConfig();
    // An image of the unit. A bare image has no entries list, name, file or
    // commands. The file is created empty when it is missing.
    TUserConfig(IUserConfigUnit* unit, bool bare, const TUserConfigSetup& setup = TUserConfigSetup());
    // An image of a 240C register map: the map's gateway unit is the unit
    // and the map's serial link serves the module transfers.
    TUserConfig(IUserConfigMap* map, bool bare, const TUserConfigSetup& setup = TUserConfigSetup());
    // Saves the record when it is modified (a failure is shown), then frees
    // the entries. Image classes whose saving or freeing differs call
    // SaveOnClose and ClearEntryObjects in their own destructor.
    ~TUserConfig() override;
    TUserConfig(const TUserConfig&) = delete;
    TUserConfig& operator=(const TUserConfig&) = delete;

    // ---- Layout, set by the image class ----
    quint16 GetHeaderSize() const { return static_cast<quint16>(FHeader.size()); }
    // Bytes, even; the header words start as 0.
    void SetHeaderSize(quint16 bytes);
    quint16 GetCountOffset() const { return FCountOffset; }
    // Byte offset of the count word, even and inside the header.
    void SetCountOffset(quint16 offset);
    quint16 GetEntrySize() const { return FEntrySize; }
    // Bytes, even; only while the image has no entries.
    void SetEntrySize(quint16 bytes);
    quint16 GetMaxCount() const { return FMaxCount; }
    void SetMaxCount(quint16 maxCount) { FMaxCount = maxCount; }
    void SetEntryClass(TUserConfigEntryClass entryClass) { FEntryClass = std::move(entryClass); }
    const TUserConfigEntryClass& GetEntryClass() const { return FEntryClass; }
    quint16 GetBaseAddress() const { return FBaseAddress; }
    void SetBaseAddress(quint16 address) { FBaseAddress = address; }

    // ---- Words ----
    quint16 HeaderWord(int n) const;
    void SetHeaderWord(int n, quint16 value);
    TWordArrayDynamic GetHeaderWords() const;
    // Word n of entry `entry` in the entry store.
    quint16 EntryWord(int entry, int n) const;
    void SetEntryWord(int entry, int n, quint16 value);

    // ---- Keys, names and state ----
    quint16 GetCount() const { return FCount; }
    quint16 GetUnitWord() const { return FUnitWord; }
    quint16 GetTypeWord() const { return FTypeWord; }
    const QString& GetFileName() const { return FFileName; }
    const QString& GetName() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    char GetReadCommand() const { return FReadCommand; }
    const QString& GetUploadCommand() const { return FUploadCommand; }
    const QString& GetEraseCommand() const { return FEraseCommand; }
    IUserConfigUnit* GetUnit() const { return FUnit; }
    IUserConfigMap* GetMap() const { return FMap; }
    IUserConfigListView* GetListView() const { return FListView; }
    // The view the entries show in; entries remove their rows from it when
    // they are freed, so whoever sets it clears it before the view goes.
    void SetListView(IUserConfigListView* listView) { FListView = listView; }
    TUserConfigEntries* GetEntries() const { return FEntries.get(); }
    bool IsBare() const { return FBare; }
    bool IsAdding() const { return FAdding; }
    bool IsModified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }
    bool IsErased() const { return FErased; }
    void SetErased(bool erased) { FErased = erased; }

    // ---- Class tests the base needs ----
    // Gateway configuration images: their type word is the protocol type,
    // which they also hold in header word 5.
    virtual bool IsGatewayConfig() const { return false; }
    // Fieldbus interface images.
    virtual bool IsAnybusConfig() const { return false; }
    // Block mapping and sensitivity images: their module memory is not
    // erased before an upload.
    virtual bool IsBlockMappingsOrSensConfig() const { return false; }

    // ---- Keys ----
    // Nothing when unchanged; otherwise the record under the old key is
    // removed and the image saved under the new one.
    virtual void SetUnitAddressWord(quint16 word);
    // Removes the record under the current key and takes the new type word.
    // When a record with the new key exists already: false, and nothing is
    // written (the caller loads that record). Otherwise the image is appended
    // under the new key: true.
    bool ChangeType(quint16 newType);
    // The type word stored in the file for this unit word; -1 when none.
    int FindTypeInFile();
    // Moves the record to another file (made empty when it is missing): it
    // leaves the current file and is written into the new one, which is the
    // image's file from then on.
    void MoveToFile(const QString& fileName);

    // ---- Entries ----
    TUserConfigEntry* GetEntry(int n) const;
    // count + 1 (new words 0), and an entry object for the new index.
    int AppendEntry();
    void DeleteEntry(int n);
    void DeleteAllEntries();
    virtual void ClearEntries();
    // Header size + count × entry size, in bytes.
    int GetImageSize() const;
    // The other's header when both header sizes agree, then a copy of every
    // entry of the other.
    void CopyFrom(const TUserConfig& other);

    // ---- Storage ----
    // Finds and reads the record; without one the image is marked modified
    // so that the next save writes it. A failure is shown in an error box
    // (a record found that cannot be read: the message names the file and
    // the record's offset in it): false.
    virtual bool LoadFromFile();
    // The file held the image's record when it was last loaded or saved.
    bool HasStoredRecord() const { return FStored; }
    // The stream stands at the record's length field.
    virtual void ReadRecord(TBinFile& file);
    virtual void SetFromWords(const TWordArrayDynamic& words, quint16 count);
    virtual TWordArrayDynamic GetImageWords() const;
    virtual void WriteRecord(TBinFile& file);
    // When modified: replaces the record (or removes it when erased).
    virtual void SaveToFile();
    // SetFromWords with the count found in the words, then saved.
    void ImportWords(const TWordArrayDynamic& words);

    // ---- Page and editing ----
    virtual TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent);
    virtual void SetUpPage();
    virtual void Display();
    virtual void ApplyPageSettings();
    virtual void SetUpListColumns();
    virtual bool CheckEntryLimit(bool adding);
    virtual void EditEntry(bool adding);
    virtual bool ValidateEntryForm();
    virtual void UpdateEntryForm();
    void DeleteSelectedEntry();
    // Deletes the entry a row shows, with the row; a row without an entry
    // of ours goes alone.
    virtual void DeleteRowEntry(TListItem* row);
    virtual void DeleteSelectedEntries();
    // Lets the 240C map check or pick the register number in `text`; when
    // one is taken while adding, the transfer direction follows the usage
    // of the location selected in the register dialog. True when the map
    // accepted the number.
    virtual bool PickImageLocation(QString& text);
    virtual void GetSelectionParams(int& runLength, int& usageMode) const;
    // 0 output side, 1 input side; nothing here.
    virtual void SetTransferDirection(int direction);

    // The main window's page, installed by the program.
    static void SetPage(IUserConfigPage* page);
    static IUserConfigPage* GetPage();

    // ---- S1 records and module transfer ----
    virtual QString WordsToSRecord(const TWordArrayDynamic& words, quint16 address);
    virtual QString BytesToSRecord(const QByteArray& bytes, int count, quint16 address);
    virtual TWordArrayDynamic SRecordToWords(const QString& record);
    virtual TWordArrayDynamic SRecordsToWords(const QStringList& records);
    virtual QString HeaderToSRecords(quint16 address);
    // The header record at the base address, then entry i at base address +
    // header size + i × entry size.
    void BuildSRecordList(QStringList& list);

    // The serial link of the owning 240C map; nullptr without one.
    IModuleLink* GetComm() const;
    // Clears the link and waits for the module's ready character 'O';
    // ESRecError "Unable to Communicate with Module" when it does not come.
    static void WaitModuleReady(IModuleLink& link);
    virtual void WriteToModule();
    virtual void SendSRecords(const QStringList& records);
    // The header as the module holds it.
    TWordArrayDynamic ReadImageFromModule();
    // Header word 5 as the module holds it.
    quint16 ReadProtocolType();
    // Over the project's serial link: the display name of the protocol type
    // the connected module holds; "Unknown Protocol Type" when the link
    // cannot be made or the number is unknown. The port's error when it
    // cannot be opened, and ESRecError when the module does not answer,
    // are raised.
    QString GetConnectedProtocolName();
    virtual void ReadFromModule();

    // The project's serial link (set up, not open); installed by the
    // project. nullptr when it cannot be made (the maker says why).
    static std::function<std::unique_ptr<IModuleLink>()> OnCreateSerialLink;

protected:
    // The save of an image being freed: SaveToFile once, a failure shown.
    // Either way the image then counts as saved, so that the destructor of
    // its base class neither tries nor reports it again.
    void SaveOnClose();
    // Frees every entry object (after its UnmarkUsage).
    void ClearEntryObjects();
    // EUserConfigError "Incorrect Configuration Entry in <file>. File may be
    // corrupt or invalid.".
    [[noreturn]] void RaiseIncorrectEntry() const;
    QString IncorrectEntryText() const;
    // The sentence that names a damaged record by its offset in the file.
    static QString RecordOffsetText(qint64 offset);

private:
    void InitForUnit(IUserConfigUnit* unit, bool bare, const TUserConfigSetup& setup);
    void SetCount(quint16 count);
    IModuleLink& RequireComm() const;
    // A stored record that does not add up: no entries, count 0, and the
    // error; the image is not marked modified, so the record stays.
    [[noreturn]] void DropBadRecord();
    void CheckModuleProtocolType(quint16 moduleType) const;

    quint16 FCount = 0;
    quint16 FUnitWord = 0;
    TUserConfigEntryClass FEntryClass;
    QByteArray FHeader; // wire order
    quint16 FCountOffset = 0;
    quint16 FMaxCount = 0;
    QByteArray FEntryStore; // wire order, count × entry size bytes
    quint16 FEntrySize = 0;
    char FReadCommand = 0;
    QString FUploadCommand;
    QString FEraseCommand;
    quint16 FBaseAddress = DefaultBaseAddress;
    bool FErased = false;
    quint16 FTypeWord = 0;
    QString FFileName;
    QString FName;
    IUserConfigListView* FListView = nullptr;
    IUserConfigMap* FMap = nullptr;
    IUserConfigUnit* FUnit = nullptr;
    bool FAdding = false;
    std::unique_ptr<TUserConfigEntries> FEntries;
    bool FBare = false;
    bool FModified = false;
    bool FStored = false;
};
