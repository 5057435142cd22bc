// Configuration images as S1 records, and their transfer into a module and
// back over the S-record dialogue.
#include "project/images/UserConfigObject.h"

#include "foundation/services/ModuleLink.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/srecord/SRecordText.h"

namespace {

// An S-record's count byte also covers the two address bytes and the checksum, so one record holds
// at most 252 data bytes.
constexpr int MaxRecordCount = 255; // count byte: data bytes + 3
constexpr int ProtocolTypeWord = 5;
constexpr int ProtocolTypeReadBytes = 12; // enough for header word 5
// Stands for a type word that could not be read because the record was too short, and equally for
// one read back as 0xFFFF.
constexpr quint16 NoProtocolType = 0xFFFF;

const QString UnableToCommunicate = QStringLiteral("Unable to Communicate with Module");

// Closes a link on every way out.
class TLinkCloser
{
public:
    // Construct it only once the link is open, and after the object that owns the link, so that
    // closing comes before destruction.
    explicit TLinkCloser(IModuleLink& link) : FLink(link) {}
    ~TLinkCloser() { FLink.Close(); }
    TLinkCloser(const TLinkCloser&) = delete;
    TLinkCloser& operator=(const TLinkCloser&) = delete;

private:
    IModuleLink& FLink;
};

} // namespace

// ---- Pure conversions ----

QString BytesToSRecord(const QByteArray& bytes, int count, quint16 address)
{
    // Rejects a count outside the array instead of letting left() quietly return a different
    // number of bytes.
    if (count < 0 || count > bytes.size())
        throw EUserConfigError(QStringLiteral("Invalid SRecord: %1 data bytes asked of %2 given.")
                                   .arg(QString::number(count), QString::number(bytes.size())));
    // The longest record accepted is 252 + 3 = 255; with 253 data bytes the sum is 256 and the
    // call throws.
    if (count + 3 > MaxRecordCount)
        throw EUserConfigError(QStringLiteral("Invalid SRecord: Length of %1 exceeds 255 byte MAX.").arg(count + 3));
    return BuildS1Record(address, bytes.left(count));
}

QString WordsToSRecord(const TWordArrayDynamic& words, quint16 address)
{
    // Two bytes per word: 126 words give 252 + 3 = 255 and pass, 127 give 257 and throw.
    const qsizetype count = words.size() * 2;
    if (count + 3 > MaxRecordCount)
        throw EUserConfigError(QStringLiteral("Invalid SRecord: Length of %1 exceeds 255 byte MAX.").arg(count + 3));
    QByteArray bytes;
    bytes.reserve(count);
    for (const quint16 word : words)
        ByteArrayAppendWord(bytes, word);
    return BuildS1Record(address, bytes);
}

TWordArrayDynamic SRecordToWords(const QString& record)
{
    // A count below 3 cannot even cover address and checksum, so such a record yields no words
    // rather than an error.
    const int count = SRecordCount(record);
    TWordArrayDynamic words;
    if (count < 3)
        return words;
    // A count of 19 leaves 16 data bytes, hence 8 words; an odd last byte is dropped by the
    // division.
    const int wordCount = (count - 3) / 2;
    words.reserve(wordCount);
    // Type, count and address take 2 + 2 + 4 characters, so the data starts at the ninth, and each
    // word is four hex digits.
    for (int k = 0; k < wordCount; ++k)
        words.append(static_cast<quint16>(HexFieldValue(record, 9 + 4 * k, 4)));
    return words;
}

TWordArrayDynamic SRecordsToWords(const QStringList& records)
{
    TWordArrayDynamic words;
    for (const QString& record : records)
        words.append(SRecordToWords(record));
    return words;
}

// Lays a record out as a block: address word, length word, then the data bytes. SRecordsToBlocks
// relies on this four-byte head.
QByteArray SRecordToBytes(const QString& record)
{
    const int count = SRecordCount(record);
    const int address = SRecordAddress(record);
    const int length = std::max(count - 3, 0);
    QByteArray bytes;
    bytes.reserve(4 + length);
    ByteArrayAppendWord(bytes, static_cast<quint16>(address));
    ByteArrayAppendWord(bytes, static_cast<quint16>(length));
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>(SRecordDataByte(record, i)));
    return bytes;
}

// Joins records that follow each other without a gap into one block. Two 16-byte records at 0x4000
// and 0x4010 become one head with length 32 and 32 data bytes; a third at 0x4030 would open a new
// block. Only neighbours in list order are joined, so the records are not sorted first.
QByteArray SRecordsToBlocks(const QStringList& records)
{
    QByteArray blocks;
    qsizetype blockHead = -1; // offset of the current block's head
    int nextAddress = -1;     // where the current block goes on
    for (const QString& record : records) {
        const QByteArray bytes = SRecordToBytes(record);
        const int address = WordAt(bytes, 0);
        const int length = WordAt(bytes, 2);
        if (blockHead >= 0 && address == nextAddress) {
            // The block grows in place: its stored length is raised and only the data after the
            // new record's own head is appended.
            PutWord(blocks, blockHead + 2, static_cast<quint16>(WordAt(blocks, blockHead + 2) + length));
            blocks.append(bytes.mid(4));
        } else {
            blockHead = blocks.size();
            blocks.append(bytes);
        }
        nextAddress = address + length;
    }
    // Taken before the trailer is added, so it counts heads and data only: 4 + 32 = 36 for one
    // 32-byte block. An empty list gives a total of 0.
    const auto total = static_cast<quint16>(blocks.size());
    blocks.append('\0');
    blocks.append('\0');
    ByteArrayAppendWord(blocks, total);
    return blocks;
}

// ---- TUserConfig: S1 records ----

QString TUserConfig::WordsToSRecord(const TWordArrayDynamic& words, quint16 address)
{
    // The leading :: selects the free function; without it the method would call itself endlessly.
    return ::WordsToSRecord(words, address);
}

QString TUserConfig::BytesToSRecord(const QByteArray& bytes, int count, quint16 address)
{
    return ::BytesToSRecord(bytes, count, address);
}

TWordArrayDynamic TUserConfig::SRecordToWords(const QString& record)
{
    return ::SRecordToWords(record);
}

TWordArrayDynamic TUserConfig::SRecordsToWords(const QStringList& records)
{
    TWordArrayDynamic words;
    for (const QString& record : records)
        words.append(SRecordToWords(record));
    return words;
}

QString TUserConfig::HeaderToSRecords(quint16 address)
{
    return WordsToSRecord(GetHeaderWords(), address);
}

// Appends to the list without clearing it: the header record first, then one record per entry.
// Header and entry must each fit in 252 bytes, or WordsToSRecord throws.
void TUserConfig::BuildSRecordList(QStringList& list)
{
    list.append(HeaderToSRecords(FBaseAddress));
    for (int i = 0; i < FCount; ++i) {
        // Without an entry list, or with no object at this position, the words come from EntryWord
        // instead.
        const TUserConfigEntry* entry = FEntries ? FEntries->Items(i) : nullptr;
        TWordArrayDynamic words;
        for (int n = 0; n < FEntrySize / 2; ++n)
            words.append(entry != nullptr ? entry->GetWord(n) : EntryWord(i, n));
        // Entries follow the header directly. With a 32-byte header and 16-byte entries, entry 2
        // starts at base + 32 + 32 = base + 64.
        const int address = FBaseAddress + FHeader.size() + i * FEntrySize;
        list.append(WordsToSRecord(words, static_cast<quint16>(address)));
    }
}

// ---- TUserConfig: module transfer ----

std::function<std::unique_ptr<IModuleLink>()> TUserConfig::OnCreateSerialLink;

IModuleLink* TUserConfig::GetComm() const
{
    return FMap != nullptr ? FMap->GetSerialLink() : nullptr;
}

// Turns a missing map or link into an exception, so callers can use the reference without a null
// test.
IModuleLink& TUserConfig::RequireComm() const
{
    IModuleLink* link = GetComm();
    if (link == nullptr)
        throw ESRecError(UnableToCommunicate);
    return *link;
}

void TUserConfig::WaitModuleReady(IModuleLink& link)
{
    // Purging comes first so that an 'O' left over in the buffers is not taken for the module's
    // answer.
    link.PurgeBuffers();
    if (!link.WaitForModuleByte(ModuleReadyWaitMs, 'O'))
        throw ESRecError(UnableToCommunicate);
}

void TUserConfig::WriteToModule()
{
    QStringList records;
    // The list is complete before the link is touched, so a record that is too long throws before
    // anything is erased.
    BuildSRecordList(records);
    SendSRecords(records);
}

void TUserConfig::SendSRecords(const QStringList& records)
{
    IModuleLink& link = RequireComm();
    TheProgress().ResetSteps(static_cast<int>(records.size()));
    // Erasing must precede the upload; images for which IsBlockMappingsOrSensConfig holds are sent
    // without it.
    if (!IsBlockMappingsOrSensConfig())
        link.EraseModuleFlash(FEraseCommand);
    link.UploadSRecords(records, FUploadCommand, 'O');
}

// Reads just the header's bytes, from which ReadFromModule learns the entry count.
TWordArrayDynamic TUserConfig::ReadImageFromModule()
{
    const QString record = RequireComm().ReadMemorySRecord(FReadCommand, FBaseAddress, FHeader.size());
    return SRecordToWords(record);
}

quint16 TUserConfig::ReadProtocolType()
{
    // Word 5 lies in the first 12 bytes; a smaller header is read that far.
    const int bytes = std::max<int>(FHeader.size(), ProtocolTypeReadBytes);
    const QString record = RequireComm().ReadMemorySRecord(FReadCommand, FBaseAddress, bytes);
    return SRecordToWords(record).value(ProtocolTypeWord, NoProtocolType);
}

// Works on a link of its own from OnCreateSerialLink, not on the map's. A missing factory, a null
// link or a failed Open gives the unknown name, while a module that stays silent makes
// WaitModuleReady throw.
QString TUserConfig::GetConnectedProtocolName()
{
    const QString unknown = ProtocolTypeName(-1);
    std::unique_ptr<IModuleLink> link = OnCreateSerialLink ? OnCreateSerialLink() : nullptr;
    if (!link)
        return unknown;
    // A port that cannot be opened says why: its error goes to the command,
    // as a module that does not answer does, and no protocol is named.
    if (!link->Open())
        return unknown;
    // Placed before the first call that can throw, so the port is closed on errors too.
    TLinkCloser closer(*link);
    WaitModuleReady(*link);
    const QString record = link->ReadMemorySRecord('r', DefaultBaseAddress, ProtocolTypeReadBytes);
    return ProtocolTypeName(SRecordToWords(record).value(ProtocolTypeWord, NoProtocolType));
}

void TUserConfig::CheckModuleProtocolType(quint16 moduleType) const
{
    if (moduleType == FTypeWord)
        return;
    // Must be tested before the range check below, which would otherwise report 0xFFFF as an
    // unknown type instead of asking the user.
    if (moduleType == NoProtocolType) {
        const QString question =
            QStringLiteral("This module was programmed using an older version of configuration software that did "
                           "\n\rnot save the Protocol type. Please confirm that the connected module is a \n\r") +
            ProtocolTypeName(FTypeWord) +
            QStringLiteral(
                " otherwise the uploaded configuration will be corrupt.\n\rSave the uploaded configuration?");
        if (MessageDlg(question, TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
            throw EUserConfigError(QStringLiteral("Upload aborted."));
        return;
    }
    if (moduleType >= ProtocolTypeCount)
        throw EUserConfigError(
            QStringLiteral("Unknown Fieldbus Type, unable to load module. Unknown Type Code = %1.").arg(moduleType));
    throw EUserConfigError(QStringLiteral("Cannont load a %1, into a %2, try the \"Load Into New\" option.")
                               .arg(ProtocolTypeName(moduleType), ProtocolTypeName(FTypeWord)));
}

// Reads twice: the header alone to learn how many entries there are, then header and entries
// together. A type mismatch or a refused prompt throws before the image is changed.
void TUserConfig::ReadFromModule()
{
    IModuleLink& link = RequireComm();
    WaitModuleReady(link);
    const TWordArrayDynamic header = ReadImageFromModule();
    if (IsGatewayConfig())
        CheckModuleProtocolType(header.value(ProtocolTypeWord, NoProtocolType));
    // An erased module holds 0xFFFF; a count beyond what the image takes is
    // no count either.
    quint16 count = header.value(FCountOffset / 2, 0xFFFF);
    if (count == 0xFFFF || count > FMaxCount)
        count = 0;
    // Ten 16-byte entries after a 32-byte header make 192 bytes; a count of 0 reads the header
    // alone.
    const int size = FHeader.size() + int(count) * FEntrySize;
    TWordArrayDynamic words = SRecordsToWords(link.ReadMemoryBlock(FReadCommand, size, FBaseAddress));
    // After the user has accepted a module without a type, its word still holds 0xFFFF; writing
    // the image's own type keeps the stored header consistent.
    if (IsGatewayConfig() && words.size() > ProtocolTypeWord)
        words[ProtocolTypeWord] = FTypeWord;
    SetFromWords(words, count);
    FModified = true;
    SaveToFile();
}
