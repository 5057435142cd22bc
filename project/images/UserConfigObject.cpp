/*
 * Holds a configuration image in memory as header bytes and a store of equal-sized entries, and
 * keeps it as a record of UserCfg.bin found by its unit and type words. Entry objects reach their
 * words through the owner by index, so objects and store have to change together. Loading runs
 * from LoadFromFile through ReadRecord to SetFromWords; edits set FModified, and SaveToFile turns
 * the image back into words with GetImageWords. Header size, count offset and entry size must be
 * set before loading, since ReadRecord checks the record against them. Destruction saves what is
 * still modified, unless project changes are being discarded.
 */
#include "project/images/UserConfigObject.h"

#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/folder/CustomDBObject.h"
#include "project/folder/ProjectChangeScope.h"

namespace {

// The project's security code and password are records of the same file, told apart from the
// images by their key words.
const QString UserConfigRecordFile = QStringLiteral("UserCfg.bin");
const QString DefaultName = QStringLiteral("Fieldbus Config");

// One page serves all images. It is not owned here, and SetUpPage does nothing while it is null.
IUserConfigPage* GPage = nullptr;

// The noreturn attribute lets a bool method such as ValidateEntryForm end in this call without a
// return value.
[[noreturn]] void RaiseAbstract()
{
    throw EUserConfigError(QStringLiteral("Abstract Error"));
}

} // namespace

// ---- TIObject ----

TIObject::~TIObject() = default;

// Every interface is refused. The result is cleared so that a caller who ignores the -1 holds a
// null pointer, and a null argument is tolerated.
int TIObject::QueryInterface(const QUuid& /*iid*/, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return -1;
}

// ---- Protocol types ----

const QStringList& ProtocolTypeCodes()
{
    // The position in the list is the protocol type number, and ProtocolTypeNames keeps the same
    // order: 5 is ETH_TCP_IT_IP here and "Ethernet (ModbusTCP, EthernetIP, IT)" there. A new type
    // goes into both lists at the same place, and ProtocolTypeCount has to match their length.
    static const QStringList codes = {
        QStringLiteral("COMLI"),         QStringLiteral("MMASTER"),   QStringLiteral("MSLAVE"),
        QStringLiteral("DF1"),           QStringLiteral("PROFIBUS"),  QStringLiteral("ETH_TCP_IT_IP"),
        QStringLiteral("ETH_TCP_IT"),    QStringLiteral("ETH_TCP"),   QStringLiteral("HMS_GENERIC"),
        QStringLiteral("MODBUS_PLUS"),   QStringLiteral("DEVICENET"), QStringLiteral("REPEATER"),
        QStringLiteral("PROFIBUS_MSTR"),
    };
    return codes;
}

const QStringList& ProtocolTypeNames()
{
    static const QStringList names = {
        QStringLiteral("Comli"),
        QStringLiteral("Modbus Master"),
        QStringLiteral("Modbus Slave"),
        QStringLiteral("DF1 (Allen Bradley)"),
        QStringLiteral("Profibus Slave"),
        QStringLiteral("Ethernet (ModbusTCP, EthernetIP, IT)"),
        QStringLiteral("Ethernet (ModbusTCP, IT)"),
        QStringLiteral("Ethernet (ModbusTCP)"),
        QStringLiteral("Generic"),
        QStringLiteral("Modbus Plus Slave"),
        QStringLiteral("DeviceNet Slave"),
        QStringLiteral("Repeater"),
        QStringLiteral("Profibus Master"),
    };
    return names;
}

QString ProtocolTypeName(int number)
{
    if (number < 0 || number >= ProtocolTypeCount)
        return QStringLiteral("Unknown Protocol Type");
    return ProtocolTypeNames()[number];
}

// ---- Seams ----

void MarkProjectChangedQuietly()
{
    // The mark is secondary to the write it belongs to. TUserConfig::SaveToFile, for one, has
    // already committed when it calls this, and an exception would make that save look failed.
    try {
        TCustomDB::MarkProjectChanged();
    } catch (...) {
    }
}

IUserConfigUnit::~IUserConfigUnit() = default;
IUserConfigMap::~IUserConfigMap() = default;
IUserConfigListView::~IUserConfigListView() = default;
IUserConfigPage::~IUserConfigPage() = default;
IUserConfigTree::~IUserConfigTree() = default;

// ---- TUserConfigEntry ----

TUserConfigEntry::TUserConfigEntry(TUserConfig& owner, int index) : FIndex(index), FOwner(&owner) {}

TUserConfigEntry::~TUserConfigEntry() = default;

int TUserConfigEntry::WordCount() const
{
    return FOwner->GetEntrySize() / 2;
}

quint16 TUserConfigEntry::GetWord(int n) const
{
    return FOwner->EntryWord(FIndex, n);
}

void TUserConfigEntry::SetWord(int n, quint16 value)
{
    FOwner->SetEntryWord(FIndex, n, value);
}

// Bytes count from the low half of a word, although the file stores words high byte first: if word
// 0 is 0x1234, byte 0 is 0x34 and byte 1 is 0x12.
quint8 TUserConfigEntry::GetByte(int n) const
{
    const quint16 word = GetWord(n / 2);
    return static_cast<quint8>(n % 2 == 0 ? word & 0xFF : word >> 8);
}

// Reads the whole word, replaces one half and writes it back, so the neighbouring byte stays:
// SetByte(1, 0xAB) on 0x1234 leaves 0xAB34.
void TUserConfigEntry::SetByte(int n, quint8 value)
{
    const quint16 word = GetWord(n / 2);
    SetWord(n / 2, static_cast<quint16>(n % 2 == 0 ? (word & 0xFF00) | value : (word & 0x00FF) | (value << 8)));
}

QByteArray TUserConfigEntry::GetBytes() const
{
    QByteArray bytes;
    for (int n = 0; n < WordCount() * 2; ++n)
        bytes.append(static_cast<char>(GetByte(n)));
    return bytes;
}

// newRow forgets the remembered row without deleting it, which suits a view that was just cleared,
// as in ShowAll. Otherwise a row is added only when the entry has none.
void TUserConfigEntry::ShowInListView(bool newRow)
{
    if (newRow)
        FListItem = nullptr;
    IUserConfigListView* view = FOwner->GetListView();
    if (view != nullptr && FListItem == nullptr)
        FListItem = view->AddRow(this);
}

void TUserConfigEntry::ReadFromForm()
{
    RaiseAbstract();
}

// ---- TUserConfigEntries ----

TUserConfigEntries::TUserConfigEntries(TUserConfig& owner) : FOwner(&owner) {}

TUserConfigEntries::~TUserConfigEntries()
{
    Clear();
}

TUserConfigEntry* TUserConfigEntries::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return FItems[static_cast<std::size_t>(index)].get();
}

// Makes only the object. The owner must have counted the entry with SetCount before, as
// AppendEntry and SetFromWords do, or the object's word calls would fail the range check of
// EntryWord. Without an entry class a plain TUserConfigEntry is made.
int TUserConfigEntries::AddEntry()
{
    const int index = Count();
    const TUserConfigEntryClass& entryClass = FOwner->GetEntryClass();
    std::unique_ptr<TUserConfigEntry> entry =
        entryClass ? entryClass(*FOwner, index) : std::make_unique<TUserConfigEntry>(*FOwner, index);
    FItems.push_back(std::move(entry));
    return index;
}

void TUserConfigEntries::Release(TUserConfigEntry& entry)
{
    // Comes while the entry still has its index and its words. DeleteEntry and Clear remove the
    // object only after Release returns.
    entry.UnmarkUsage();
    // A row must not outlive the entry it shows.
    if (entry.GetListItem() != nullptr && FOwner->GetListView() != nullptr)
        FOwner->GetListView()->DeleteRow(entry.GetListItem());
    entry.SetListItem(nullptr);
}

void TUserConfigEntries::DeleteEntry(int n)
{
    TUserConfigEntry* entry = Items(n);
    Release(*entry);
    FItems.erase(FItems.begin() + n);
    // Entries find their words by index, so those behind the gap move down: with 1 taken out of 0
    // to 3, the old 2 and 3 become 1 and 2. The owner then removes the words from its store to
    // match.
    for (int i = n; i < Count(); ++i)
        FItems[static_cast<std::size_t>(i)]->SetIndex(i);
}

void TUserConfigEntries::Clear()
{
    while (!FItems.empty()) {
        Release(*FItems.back());
        FItems.pop_back();
    }
}

void TUserConfigEntries::ShowAll()
{
    // A row left from an earlier showing would list its entry twice, and
    // deleting it would take the entry the other row still shows.
    if (IUserConfigListView* view = FOwner->GetListView())
        view->Clear();
    for (const auto& entry : FItems)
        entry->ShowInListView(true);
}

// ---- TUserConfig: construction ----

TUserConfig::TUserConfig() = default;

TUserConfig::TUserConfig(IUserConfigUnit* unit, bool bare, const TUserConfigSetup& setup)
{
    InitForUnit(unit, bare, setup);
}

TUserConfig::TUserConfig(IUserConfigMap* map, bool bare, const TUserConfigSetup& setup) : FMap(map)
{
    InitForUnit(map != nullptr ? map->GetGatewayUnit() : nullptr, bare, setup);
}

// Common to both unit and map constructors. A bare image stops early, with keys and flags but
// without entry objects, name, file or commands, so methods that use entries must allow for
// FEntries being null.
void TUserConfig::InitForUnit(IUserConfigUnit* unit, bool bare, const TUserConfigSetup& setup)
{
    FBare = bare;
    FBaseAddress = DefaultBaseAddress;
    FTypeWord = setup.TypeWord;
    FUnit = unit;
    // A unit word given in the setup wins over the unit's own address word; with neither the word
    // is 0.
    FUnitWord = setup.UnitWord.value_or(unit != nullptr ? unit->GetAddressWord() : 0);
    FModified = false;
    FErased = false;
    if (bare)
        return;
    FEntries = setup.EntriesClass ? setup.EntriesClass(*this) : std::make_unique<TUserConfigEntries>(*this);
    FName = DefaultName;
    if (unit != nullptr) {
        // A name that cannot be read must not keep the image from being made, so the default name
        // takes its place.
        try {
            FName = ReadRequiredIniString(QStringLiteral("ConfigName"), unit->GetTypeSection());
        } catch (const Exception&) {
            FName = DefaultName;
        }
    }
    FFileName = setup.FileName;
    if (FFileName.isEmpty())
        FFileName = (unit != nullptr ? unit->GetProjectFolder() : QString()) + UserConfigRecordFile;
    TBinFile::CreateIfMissing(FFileName);
    FReadCommand = 'r';
    FUploadCommand = QStringLiteral("u");
    FEraseCommand = unit != nullptr && unit->Is240G() ? QStringLiteral("er") : QStringLiteral("e");
}

TUserConfig::~TUserConfig()
{
    // Saving comes first because GetImageWords reads the words through the entry objects. These
    // are then cleared while the owner is still whole, since Release asks it for the list view.
    SaveOnClose();
    ClearEntryObjects();
}

// The destructor calls this, so a failed write is noted for the project and not passed on. Both
// flags end up cleared, which makes a second call write nothing.
void TUserConfig::SaveOnClose()
{
    // An image freed while its project is put back after a failed command
    // does not write what it held.
    if (ProjectChangesDiscarded()) {
        FModified = false;
        FErased = false;
        return;
    }
    try {
        SaveToFile();
    } catch (const Exception& e) {
        NoteProjectWriteFailure(e.Message());
    } catch (const std::exception&) {
    }
    FModified = false;
    FErased = false;
}

void TUserConfig::ClearEntryObjects()
{
    if (FEntries)
        FEntries->Clear();
}

// ---- Layout and words ----

void TUserConfig::SetHeaderSize(quint16 bytes)
{
    // Sizes are given in bytes, but the image is read and written in 16-bit words, so an odd size
    // cannot be represented. Growing keeps the present bytes and adds zeros. This has to come
    // before SetCountOffset, which checks against the header size.
    if (bytes % 2 != 0)
        throw EUserConfigError(QStringLiteral("The header size of an image must be even, not %1.").arg(bytes));
    FHeader.resize(bytes, '\0');
}

void TUserConfig::SetCountOffset(quint16 offset)
{
    // In an 8-byte header the last offset accepted is 6, as the count word then takes bytes 6 and
    // 7.
    if (offset % 2 != 0 || offset + 2 > FHeader.size())
        throw EUserConfigError(QStringLiteral("The count offset %1 does not name a word of the %2-byte header.")
                                   .arg(QString::number(offset), QString::number(FHeader.size())));
    FCountOffset = offset;
}

void TUserConfig::SetEntrySize(quint16 bytes)
{
    if (bytes % 2 != 0)
        throw EUserConfigError(QStringLiteral("The entry size of an image must be even, not %1.").arg(bytes));
    // An entry starts at its index times the entry size, so a new size would make the stored words
    // belong to other entries.
    if (FCount != 0 && bytes != FEntrySize)
        throw EUserConfigError(QStringLiteral("The entry size cannot change while the image holds entries."));
    FEntrySize = bytes;
}

quint16 TUserConfig::HeaderWord(int n) const
{
    if (n < 0 || 2 * n + 2 > FHeader.size())
        throw EListError(n);
    return WordAt(FHeader, 2 * n);
}

void TUserConfig::SetHeaderWord(int n, quint16 value)
{
    if (n < 0 || 2 * n + 2 > FHeader.size())
        throw EListError(n);
    PutWord(FHeader, 2 * n, value);
}

TWordArrayDynamic TUserConfig::GetHeaderWords() const
{
    TWordArrayDynamic words;
    for (int n = 0; n < FHeader.size() / 2; ++n)
        words.append(WordAt(FHeader, 2 * n));
    return words;
}

quint16 TUserConfig::EntryWord(int entry, int n) const
{
    if (entry < 0 || entry >= FCount)
        throw EListError(entry);
    if (n < 0 || 2 * n + 2 > FEntrySize)
        throw EListError(n);
    // With 6-byte entries, word 1 of entry 2 lies at byte 2 * 6 + 2 * 1 = 14 of the store.
    return WordAt(FEntryStore, entry * FEntrySize + 2 * n);
}

void TUserConfig::SetEntryWord(int entry, int n, quint16 value)
{
    if (entry < 0 || entry >= FCount)
        throw EListError(entry);
    if (n < 0 || 2 * n + 2 > FEntrySize)
        throw EListError(n);
    PutWord(FEntryStore, entry * FEntrySize + 2 * n, value);
}

// Changes the count, the store and the header's count word together, because ReadRecord later
// refuses a record in which they disagree. New entries start as zeros, and shrinking cuts from the
// end, so DeleteEntry takes the words of a middle entry out itself. Entry objects are not touched.
// FErased is cleared, so a caller who wants the record gone sets it afterwards.
void TUserConfig::SetCount(quint16 count)
{
    FCount = count;
    FEntryStore.resize(qsizetype(count) * FEntrySize, '\0');
    if (FCountOffset + 2 <= FHeader.size())
        PutWord(FHeader, FCountOffset, count);
    FErased = false;
}

int TUserConfig::GetImageSize() const
{
    return FHeader.size() + int(FCount) * FEntrySize;
}

// ---- Keys ----

void TUserConfig::SetUnitAddressWord(quint16 word)
{
    if (word == FUnitWord)
        return;
    // The record is found by the unit word, so it is removed under the old word before that
    // changes. A save with FErased set only deletes, and then clears both flags, which is why
    // FModified is set again for the second save.
    FErased = true;
    FModified = true;
    SaveToFile();
    FUnitWord = word;
    FModified = true;
    SaveToFile();
}

// The record of the old type is deleted in any case. If the unit already has a record of the new
// type, that one stays, this image's words are not written and the result is false. Otherwise the
// image is written under the new type and the result is true. Either way the deletion is committed
// together with the outcome.
bool TUserConfig::ChangeType(quint16 newType)
{
    TBinFile file(FFileName, TBinFile::fmOpenReadWrite);
    file.DeleteRecord(FUnitWord, FTypeWord);
    FTypeWord = newType;
    if (file.FindRecord(FUnitWord, FTypeWord)) {
        file.Commit();
        MarkProjectChangedQuietly();
        FStored = true;
        return false;
    }
    WriteRecord(file);
    file.Commit();
    FStored = true;
    MarkProjectChangedQuietly();
    return true;
}

void TUserConfig::MoveToFile(const QString& fileName)
{
    if (fileName == FFileName)
        return;
    // The same two steps as in SetUnitAddressWord, with the file name in place of the unit word.
    // The target file is created if missing before SaveToFile opens it.
    FErased = true;
    FModified = true;
    SaveToFile();
    TBinFile::CreateIfMissing(fileName);
    FFileName = fileName;
    FModified = true;
    SaveToFile();
}

int TUserConfig::FindTypeInFile()
{
    TBinFile file(FFileName, TBinFile::fmOpenRead);
    return file.FindTypeOfUnit(FUnitWord);
}

// ---- Entries ----

TUserConfigEntry* TUserConfig::GetEntry(int n) const
{
    if (!FEntries)
        throw EListError(n);
    return FEntries->Items(n);
}

int TUserConfig::AppendEntry()
{
    if (!FEntries)
        throw EUserConfigError(QStringLiteral("A bare image takes no entries."));
    // The count goes up first, so the zeroed words of the new entry are there when its object is
    // made.
    SetCount(static_cast<quint16>(FCount + 1));
    FModified = true;
    return FEntries->AddEntry();
}

void TUserConfig::DeleteEntry(int n)
{
    if (n < 0 || n >= FCount)
        throw EListError(n);
    // The object goes first, while its words are still in the store, then the words, then the
    // count. With three 6-byte entries, deleting entry 1 removes bytes 6 to 11, and SetCount(2)
    // finds the store already at 12 bytes.
    if (FEntries)
        FEntries->DeleteEntry(n);
    FEntryStore.remove(qsizetype(n) * FEntrySize, FEntrySize);
    SetCount(static_cast<quint16>(FCount - 1));
    FModified = true;
}

void TUserConfig::DeleteAllEntries()
{
    ClearEntryObjects();
    SetCount(0);
    FModified = true;
}

void TUserConfig::ClearEntries()
{
    DeleteAllEntries();
    // Has to follow DeleteAllEntries, whose SetCount clears the flag. The next save then removes
    // the record, whereas DeleteAllEntries alone leads to a record with a header and no entries.
    FErased = true;
    FModified = true;
}

// Adds the other image's entries behind those already here, and takes over its header only when
// both headers have the same size. If the entry sizes differ, the words common to both are copied:
// from 6-byte to 10-byte entries that is 3 words, and the last 2 stay zero.
void TUserConfig::CopyFrom(const TUserConfig& other)
{
    if (other.FHeader.size() == FHeader.size()) {
        FHeader = other.FHeader;
        if (FCountOffset + 2 <= FHeader.size())
            PutWord(FHeader, FCountOffset, FCount); // the count word stays ours
    }
    const int words = std::min(other.GetEntrySize() / 2, FEntrySize / 2);
    for (int i = 0; i < other.GetCount(); ++i) {
        TUserConfigEntry* target = GetEntry(AppendEntry());
        const TUserConfigEntry* source = other.FEntries ? other.GetEntry(i) : nullptr;
        for (int n = 0; n < words; ++n)
            target->SetWord(n, source != nullptr ? source->GetWord(n) : other.EntryWord(i, n));
    }
    FModified = true;
}

// ---- Storage ----

void TUserConfig::DropBadRecord()
{
    // The image is left empty and not half filled. The call then raises, so the checks in
    // ReadRecord need no return after it. FModified is not set here.
    ClearEntryObjects();
    SetCount(0);
    RaiseIncorrectEntry();
}

QString TUserConfig::IncorrectEntryText() const
{
    return QStringLiteral("Incorrect Configuration Entry in %1. File may be corrupt or invalid.").arg(FFileName);
}

void TUserConfig::RaiseIncorrectEntry() const
{
    throw EUserConfigError(IncorrectEntryText());
}

// The offset in found stays -1 until the record has been located. By it the handlers tell a file
// that cannot be read from a damaged record, whose offset they add to the message. Errors are
// shown and give false.
bool TUserConfig::LoadFromFile()
{
    qint64 found = -1;
    try {
        TBinFile file(FFileName, TBinFile::fmOpenRead);
        FStored = file.FindRecord(FUnitWord, FTypeWord);
        if (FStored) {
            found = file.RecordOffset();
            ReadRecord(file);
            return true;
        }
        // A missing record is no error: the image counts as modified, so the next save creates the
        // record.
        FModified = true;
        return false;
    } catch (const EStreamError& e) {
        // A record that ends before its length says (an image class's own
        // read): as any record that does not add up.
        if (found < 0) {
            ShowError(e.Message());
            return false;
        }
        ClearEntryObjects();
        SetCount(0);
        ShowError(IncorrectEntryText() + RecordOffsetText(found));
        return false;
    } catch (const Exception& e) {
        ShowError(found < 0 ? e.Message() : e.Message() + RecordOffsetText(found));
        return false;
    }
}

QString TUserConfig::RecordOffsetText(qint64 offset)
{
    return QStringLiteral(" The damaged record is the one at offset %1 of the file.").arg(offset);
}

void TUserConfig::ReadRecord(TBinFile& file)
{
    // A file that ends inside the length field, or a length the file cannot
    // hold: the words are never read.
    if (file.Size() - file.Stream().pos() < 4)
        DropBadRecord();
    quint32 length = 0;
    ReadLongBE(file.Stream(), length, 4);
    if (length % 2 != 0 || qint64(length) > file.Size() - file.Stream().pos())
        DropBadRecord();
    TWordArrayDynamic words(length / 2);
    ReadWordsBE(file.Stream(), words.data(), length);
    const int countWord = FCountOffset / 2;
    // The count is itself a header word, so it is known only once the words are read. The record
    // must then be exactly as long as header and entries: with a 4-byte header, 6-byte entries and
    // a count of 2, (4 + 12) / 2 = 8 words.
    const quint16 count = countWord < words.size() ? words[countWord] : 0;
    if (countWord >= words.size() || words.size() != (FHeader.size() + qint64(count) * FEntrySize) / 2)
        DropBadRecord();
    SetFromWords(words, count);
}

void TUserConfig::SetFromWords(const TWordArrayDynamic& words, quint16 count)
{
    // Checked before anything changes, so refused words leave the image
    // (and, at the next save, its record) as they were.
    const int headerWords = FHeader.size() / 2;
    const qint64 expected = headerWords + qint64(count) * (FEntrySize / 2);
    if (words.size() != expected)
        RaiseIncorrectEntry();
    DeleteAllEntries();
    for (int n = 0; n < headerWords; ++n)
        PutWord(FHeader, 2 * n, words[n]);
    // Gives the store its size before the entry words go in. The header loop has just overwritten
    // the count word, which this sets to the count in use.
    SetCount(count);
    for (qint64 i = headerWords; i < words.size(); ++i)
        PutWord(FEntryStore, 2 * (i - headerWords), words[i]);
    if (!FEntries)
        return;
    // The index moves on only when an entry succeeds. A failed one lowers FCount and its words
    // leave the store, so the next entry's words are now at the same index and the loop still
    // ends. An object is there to delete only if AddEntry succeeded and MarkUsage raised.
    for (int i = 0; i < FCount;) {
        try {
            FEntries->AddEntry();
            GetEntry(i)->MarkUsage();
            ++i;
        } catch (const Exception& e) {
            // The entry cannot be made: it goes with its words.
            if (FEntries->Count() > i)
                FEntries->DeleteEntry(i);
            FEntryStore.remove(qsizetype(i) * FEntrySize, FEntrySize);
            SetCount(static_cast<quint16>(FCount - 1));
            ShowError(e.Message());
        }
    }
    FModified = true;
}

// Puts the header first and then the entries in order, the layout SetFromWords takes apart. Words
// come from the entry objects where there are any; a bare image reads them from its store.
TWordArrayDynamic TUserConfig::GetImageWords() const
{
    TWordArrayDynamic words = GetHeaderWords();
    for (int i = 0; i < FCount; ++i) {
        const TUserConfigEntry* entry = FEntries ? FEntries->Items(i) : nullptr;
        for (int n = 0; n < FEntrySize / 2; ++n)
            words.append(entry != nullptr ? entry->GetWord(n) : EntryWord(i, n));
    }
    return words;
}

void TUserConfig::WriteRecord(TBinFile& file)
{
    // The type word comes first here, while FindRecord and DeleteRecord take the unit word first.
    // Swapping them would store a record that the next load does not find.
    file.AppendRecord(FTypeWord, FUnitWord, GetImageWords());
}

void TUserConfig::SaveToFile()
{
    if (!FModified)
        return;
    TBinFile file(FFileName, TBinFile::fmOpenReadWrite);
    // The old record goes and the new one is appended before the single Commit. The flags change
    // only after it, so a save that raises stays pending and the next call tries again.
    file.DeleteRecord(FUnitWord, FTypeWord);
    if (!FErased)
        WriteRecord(file);
    file.Commit();
    FStored = !FErased;
    FModified = false;
    FErased = false;
    MarkProjectChangedQuietly();
}

// Replaces the whole image and saves it at once. Words too short to hold the count, or of a length
// that does not fit it, raise before the image changes, and errors of the save reach the caller as
// well.
void TUserConfig::ImportWords(const TWordArrayDynamic& words)
{
    const int countWord = FCountOffset / 2;
    if (countWord >= words.size())
        RaiseIncorrectEntry();
    SetFromWords(words, words[countWord]);
    FModified = true;
    SaveToFile();
}

// ---- Page and editing ----

void TUserConfig::SetPage(IUserConfigPage* page)
{
    GPage = page;
}

IUserConfigPage* TUserConfig::GetPage()
{
    return GPage;
}

TTreeNode* TUserConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    return tree.AddChildNode(parent, FName, 8, 10, this);
}

void TUserConfig::SetUpPage()
{
    if (GPage == nullptr)
        return;
    GPage->ShowBlankGroups();
    if (IsAnybusConfig())
        GPage->SetEntryButtonCaptions(QStringLiteral("New Fieldbus Mapping"), QStringLiteral("Edit Fieldbus Mapping"),
                                      QStringLiteral("Delete Fieldbus Mapping"));
    else
        GPage->SetEntryButtonCaptions(QStringLiteral("New Serial Mapping"), QStringLiteral("Edit Serial Mapping"),
                                      QStringLiteral("Delete Serial Mapping"));
}

void TUserConfig::Display()
{
    SetUpPage();
    // The columns are set up before ShowAll adds rows to the list. The version in this class
    // raises, so an image class that is displayed needs its own.
    SetUpListColumns();
    if (FEntries)
        FEntries->ShowAll();
}

// This method and the three after it have no default behaviour. They raise, so a call that no
// image class has provided for is reported instead of silently doing nothing.
void TUserConfig::ApplyPageSettings()
{
    RaiseAbstract();
}

void TUserConfig::SetUpListColumns()
{
    RaiseAbstract();
}

bool TUserConfig::ValidateEntryForm()
{
    RaiseAbstract();
}

void TUserConfig::UpdateEntryForm()
{
    RaiseAbstract();
}

bool TUserConfig::CheckEntryLimit(bool adding)
{
    // Remembered for PickImageLocation, which presets a direction only while adding. With a limit
    // of 10, a new entry is refused once 10 exist, but editing is still allowed.
    FAdding = adding;
    if (adding && FCount >= FMaxCount) {
        ShowError(QStringLiteral("No more than %1 mappings allowed").arg(FMaxCount));
        return false;
    }
    return true;
}

void TUserConfig::EditEntry(bool adding)
{
    try {
        TUserConfigEntry* entry = nullptr;
        if (adding) {
            entry = GetEntry(AppendEntry());
        } else {
            TListItem* row = FListView != nullptr ? FListView->FirstSelectedRow() : nullptr;
            if (row == nullptr)
                return;
            entry = FListView->RowEntry(row);
            if (entry == nullptr)
                return;
            // The marks are taken off before ReadFromForm can change the entry; MarkUsage below
            // then sets them for the new contents.
            entry->UnmarkUsage();
        }
        entry->ReadFromForm();
        entry->MarkUsage();
        entry->ShowInListView(false);
        FModified = true;
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

void TUserConfig::DeleteSelectedEntry()
{
    if (FListView != nullptr)
        DeleteRowEntry(FListView->FirstSelectedRow());
}

void TUserConfig::DeleteRowEntry(TListItem* row)
{
    if (FListView == nullptr || row == nullptr)
        return;
    TUserConfigEntry* entry = FListView->RowEntry(row);
    // Row and entry must name each other. If the entry remembers a different row, DeleteEntry
    // would take that row and the entry away and leave this one standing.
    if (entry == nullptr || entry->GetListItem() != row) {
        // A row that shows no entry of ours: only the row goes.
        FListView->DeleteRow(row);
        return;
    }
    // The index is asked for at this moment because earlier deletions in the same run move the
    // later entries down.
    DeleteEntry(entry->GetIndex()); // takes the row with it
}

void TUserConfig::DeleteSelectedEntries()
{
    if (FListView == nullptr || FListView->FirstSelectedRow() == nullptr)
        return;
    if (MessageDlg(QStringLiteral("Delete the selected Mappings?"), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    THourglass hourglass;
    // The rows chosen now are the ones that go: a view may select another
    // row as each one is taken away.
    for (TListItem* row : FListView->SelectedRowItems())
        DeleteRowEntry(row);
}

void TUserConfig::GetSelectionParams(int& runLength, int& usageMode) const
{
    runLength = 1;
    usageMode = 16;
}

void TUserConfig::SetTransferDirection(int /*direction*/) {}

// Lets the map check the location text with the parameters of GetSelectionParams. The result is
// false without a map or when the check refuses the text, and the direction is then left alone.
bool TUserConfig::PickImageLocation(QString& text)
{
    if (FMap == nullptr)
        return false;
    int runLength = 0;
    int usageMode = 0;
    GetSelectionParams(runLength, usageMode);
    if (!FMap->CheckRegisterControl(text, runLength, usageMode))
        return false;
    if (FAdding) {
        // A negative usage presets nothing. Bits 0x01 and 0x04 are tested first and give direction
        // 0, bits 0x02 and 0x08 give 1: a usage of 0x08 leads to 1, 0x03 to 0, and 0x10 to no call
        // at all.
        const int usage = FMap->GetSelectedLocationUsage();
        if (usage >= 0) {
            if ((usage & (0x01 | 0x04)) != 0)
                SetTransferDirection(0);
            else if ((usage & (0x02 | 0x08)) != 0)
                SetTransferDirection(1);
        }
    }
    return true;
}
