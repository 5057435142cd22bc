/*
 * Converts between a 240C gateway's remotes and mappings and the S1 records of its memory image.
 * The Build functions check their numbers, lay out the data bytes and leave the record framing to
 * BuildS1Record. In the other direction ApplyMappingRecords parses the lines once, then takes each
 * remote record, follows its input chain and collects its outputs. T240cImageDecoder turns each
 * mapping line into fields and remembers the locations used in the whole image and the channels
 * used by the current remote. Results go to the builder, which must receive a remote before its
 * mappings and ends with either Commit or Discard.
 */
#include "legacy/SRecordImage240c.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"

#include <QHash>
#include <QSet>

namespace {

constexpr int MappingCount = 9; // address 2 + data 6 + checksum 1
constexpr int RemoteCount = 11; // address 2 + data 8 + checksum 1
// Thirteen bits reach 8191, enough for the 4800 locations of the mapping table; the three flags
// below occupy the remaining bits of the same word.
constexpr int RemoteFirstInputMask = 0x1FFF;
constexpr int FlagNoAck = 0x2000;
constexpr int FlagCommsFailPoll = 0x4000;
constexpr int FlagNoStartupPoll = 0x8000;
constexpr int NoAckFirmware = 179; // 1.79

// Without the range check the cast would silently drop the high bits: 300 would be written as 44.
quint8 CheckedByte(int value, const char* what)
{
    if (value < 0 || value > 0xFF)
        throw ESRecError(QStringLiteral("The %1 %2 does not fit the gateway image.")
                             .arg(QLatin1String(what), QString::number(value)));
    return static_cast<quint8>(value);
}

void AppendWord(QByteArray& data, int word)
{
    data.append(static_cast<char>((word >> 8) & 0xFF));
    data.append(static_cast<char>(word & 0xFF));
}

QString HashRef(int address)
{
    return QStringLiteral("#") + QString::number(address);
}

// A read record, parsed once for the searches of a decode.
struct TParsedRecord
{
    // Differs from the -1 of an absent field and from the values bytes can form, so CheckReadable
    // can tell damaged fields from missing ones.
    static constexpr int Unreadable = -2;
    int Index = 0; // line number
    int Address = 0;
    int Count = 0;
    int Kind = -1; // second data byte; -1 when the record has none
    int Link = -1; // data bytes 4 and 5 as a word; -1 when it has none
};

// Joins bytes high byte first: 0x01 and 0x02 give 0x0102, or 258. A conversion error becomes a
// mark instead of an exception, so damage in a record that the decode never uses does no harm.
int ReadOrMark(const QString& line, int firstByte, int bytes)
{
    try {
        int value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | SRecordDataByte(line, firstByte + i);
        return value;
    } catch (const EConvertError&) {
        return TParsedRecord::Unreadable;
    }
}

// False when count or address cannot be read: such a line is never matched.
bool ParseRecord(const QString& line, TParsedRecord& record)
{
    try {
        record.Count = SRecordCount(line);
        record.Address = SRecordAddress(line);
    } catch (const EConvertError&) {
        return false;
    }
    // The count includes two address bytes and the checksum, so 5 means that data bytes 0 and 1
    // exist, and 9 means that bytes 0 to 5 do.
    if (record.Count >= 5)
        record.Kind = ReadOrMark(line, 1, 1);
    if (record.Count >= 9)
        record.Link = ReadOrMark(line, 4, 2);
    return true;
}

// Raises the conversion error of a field that was found unreadable, now that
// the decoder needs it.
void CheckReadable(const QString& line, const TParsedRecord& record)
{
    if (record.Kind == TParsedRecord::Unreadable)
        SRecordDataByte(line, 1);
    if (record.Link == TParsedRecord::Unreadable) {
        SRecordDataByte(line, 4);
        SRecordDataByte(line, 5);
    }
}

bool IsInMappingTable(int address)
{
    return address >= Image240cMappingTable && address < Image240cRemoteTable;
}

} // namespace

I240cImageBuilder::~I240cImageBuilder() = default;

bool I240cImageBuilder::IsImageLocationKept(int /*location*/) const
{
    return false;
}

QString BuildAddressSRecord(int unitAddress, int systemAddress)
{
    QByteArray data;
    AppendWord(data, systemAddress);
    AppendWord(data, unitAddress);
    AppendWord(data, Image240cMappingTable);
    AppendWord(data, Image240cRemoteTable);
    return BuildS1Record(Image240cAddressRecord, data);
}

QString BuildMappingSRecord(const T240cMappingImage& mapping, quint16 link)
{
    // The limit keeps records out of the remote table: the last location, 4799, starts at 0xF082
    // and ends at 0xF087, just below 0xF088.
    if (mapping.ImageLocation < 0 || mapping.ImageLocation >= Image240cMappingCapacity)
        throw ESRecError(
            QStringLiteral("The I/O register %1 lies outside the gateway's mapping table.").arg(mapping.ImageLocation));
    QByteArray data;
    data.append(static_cast<char>(CheckedByte(mapping.ChannelIndex, "channel index")));
    data.append(static_cast<char>(mapping.Kind));
    AppendWord(data, EncodeUpdateTime(mapping.Timer));
    AppendWord(data, link);
    return BuildS1Record(static_cast<quint16>(Image240cMappingTable + Image240cMappingSize * mapping.ImageLocation),
                         data);
}

QString BuildRemoteSRecord(const T240cRemoteImage& remote, const TModuleFirmwareState& module)
{
    if (remote.Number < 0 || remote.Number >= Image240cRemoteCapacity)
        throw ESRecError(
            QStringLiteral("The remote number %1 lies outside the gateway's remote table.").arg(remote.Number));
    if (remote.Repeaters.size() > 4)
        throw ESRecError(QStringLiteral("A remote of the gateway has at most four repeaters."));
    QByteArray data;
    data.append(static_cast<char>(CheckedByte(remote.RemoteAddress, "remote address")));
    // The 240C address must follow the last repeater directly, since decoding takes the last
    // nonzero path byte as the 240C. One remote byte, four repeaters and the 240C fill exactly six
    // bytes.
    for (const int repeater : remote.Repeaters)
        data.append(static_cast<char>(CheckedByte(repeater, "repeater address")));
    data.append(static_cast<char>(CheckedByte(remote.GatewayAddress, "240C address")));
    while (data.size() < 6)
        data.append('\0');
    // The mask keeps the mapping number out of the flag bits; an end-of-chain value of 0xFFFF is
    // stored as 0x1FFF.
    int flags = remote.FirstInputMapping & RemoteFirstInputMask;
    // This bit has the opposite sense of the field: it is set when the start-up poll is off.
    if (!remote.StartupPoll)
        flags |= FlagNoStartupPoll;
    if (remote.CommsFailPoll)
        flags |= FlagCommsFailPoll;
    if (remote.NoAck && !module.ModuleIsT240C && module.FirmwareAtLeast(NoAckFirmware))
        flags |= FlagNoAck;
    AppendWord(data, flags);
    return BuildS1Record(static_cast<quint16>(Image240cRemoteTable + Image240cRemoteSize * remote.Number), data);
}

QString BuildRemoteSRecord(const T240cRemoteImage& remote)
{
    return BuildRemoteSRecord(remote, ModuleState());
}

T240cDecodedRemote DecodeRemoteSRecord(const QString& line, int localAddress)
{
    T240cDecodedRemote remote;
    remote.Number = (SRecordAddress(line) - Image240cRemoteTable) / Image240cRemoteSize;
    remote.Route.LocalAddr = HashRef(localAddress);
    remote.Route.RemoteAddr = HashRef(SRecordDataByte(line, 0));
    // The path bytes up to the first zero: repeaters, then the 240C.
    QList<int> path;
    for (int i = 1; i <= 5; ++i) {
        const int address = SRecordDataByte(line, i);
        if (address == 0)
            break;
        path.append(address);
    }
    // takeLast() must run before the loop, as it removes the 240C and leaves only repeaters. Path
    // bytes 5, 7, 3, 0 give 240C "#3", repeaters "#5" and "#7", and "-1" for the other two; an
    // empty path gives "-1" throughout.
    remote.Route.T240cAddr = path.isEmpty() ? QStringLiteral("-1") : HashRef(path.takeLast());
    for (int i = 0; i < 4; ++i)
        remote.Route.Sandf[i] = i < path.size() ? HashRef(path[i]) : QStringLiteral("-1");
    const int flags = (SRecordDataByte(line, 6) << 8) | SRecordDataByte(line, 7);
    remote.FirstInputMapping = flags & RemoteFirstInputMask;
    remote.StartupPoll = (flags & FlagNoStartupPoll) == 0;
    remote.CommsFailPoll = (flags & FlagCommsFailPoll) != 0;
    remote.NoAck = (flags & FlagNoAck) != 0;
    return remote;
}

// FUsedLocations is kept, because locations are shared by all remotes of the image while channel
// numbers count per remote.
void T240cImageDecoder::BeginRemote()
{
    FReservedChannels.clear();
}

bool T240cImageDecoder::AskToGoOn(const QString& text) const
{
    // Cancel leaves by exception, so callers need not test the result: returning at all means go
    // on.
    if (MessageDlg(text, TMsgDlgType::mtError, mbOK | mbCancel) == mrCancel)
        throw ESRecError(QStringLiteral("Loading Cancelled."));
    return true;
}

quint16 T240cImageDecoder::DecodeMappingSRecord(const QString& line, T240cDecodedMapping& mapping)
{
    if (SRecordCount(line) != MappingCount)
        throw ESRecError(QStringLiteral("Invalid Point"));
    // Inverse of the address calculation in BuildMappingSRecord: 0x8014 lies 12 bytes into the
    // table, which is location 2.
    const int location = (SRecordAddress(line) - Image240cMappingTable) / Image240cMappingSize;
    const int channelIndex = SRecordDataByte(line, 0);
    const bool used = FUsedLocations.contains(location) || FBuilder.IsImageLocationKept(location);
    mapping.Location = location;
    if (mapping.Kind == T240cMappingKind::Input) {
        if (used)
            AskToGoOn(QStringLiteral("A mapping has been detected that duplicates the I/O Register %1. This "
                                     "configuration is invalid. Contact KAVRO for assistance.")
                          .arg(location));
        const int channel = channelIndex + 1;
        QString channelText = HashRef(channel);
        // The second input on a channel is still decoded if the user goes on, but with "-1" as its
        // channel, so the first one keeps it.
        if (FReservedChannels.contains(channel)) {
            AskToGoOn(QStringLiteral("A mapping has been detected that duplicates the Output Channel %1. This "
                                     "configuration may be invalid. Contact KAVRO for assistance.")
                          .arg(channelText));
            channelText = QStringLiteral("-1");
        } else {
            FReservedChannels.insert(channel);
        }
        mapping.SourceIO = channelText;
        mapping.RemoteIO = channelText;
        mapping.DestinationIO.clear();
    } else {
        if (used)
            AskToGoOn(QStringLiteral("A mapping has been detected that duplicates the I/O Register %1. This "
                                     "configuration may be invalid. Contact KAVRO for assistance.")
                          .arg(location));
        // For an output the record's own number is the source register and the channel byte the
        // destination. Output channels are not entered in FReservedChannels.
        mapping.SourceIO = QString::number(location);
        mapping.RemoteIO.clear();
        mapping.DestinationIO = HashRef(channelIndex + 1);
    }
    // Entered only after the duplicate test above, otherwise every record would appear to
    // duplicate itself.
    FUsedLocations.insert(location);
    mapping.Timer = DecodeUpdateTime(static_cast<quint16>((SRecordDataByte(line, 2) << 8) | SRecordDataByte(line, 3)));
    mapping.Link = static_cast<quint16>((SRecordDataByte(line, 4) << 8) | SRecordDataByte(line, 5));
    return mapping.Link;
}

void ApplyMappingRecords(const QStringList& lines, I240cImageBuilder& builder)
{
    try {
        // With no lines to read, the address comes from LastSRecordUnitAddress() instead.
        const int localAddress = lines.isEmpty() ? LastSRecordUnitAddress() : SRecordUnitAddress(lines.first());
        // Every record after the address record, parsed once; a line that
        // cannot be parsed is never matched.
        QList<TParsedRecord> records;
        QHash<int, QList<int>> byAddress; // address -> positions in `records`
        for (int i = 1; i < lines.size(); ++i) {
            TParsedRecord record;
            record.Index = i;
            if (ParseRecord(lines[i], record)) {
                byAddress[record.Address].append(int(records.size()));
                records.append(record);
            }
        }
        // The output mappings by the remote they name, in the order of the
        // lines; every mapping record's fields are checked once, before the
        // first remote takes its outputs.
        QHash<int, QList<int>> outputsByRemote; // remote number -> positions in `records`
        bool mappingsChecked = false;
        const auto outputsOf = [&](int remoteNumber) -> QList<int> {
            // Runs once, when the first remote asks for its outputs. An unreadable kind or link in
            // a mapping record then raises and ends the whole decode; an image without remote
            // records never gets this far.
            if (!mappingsChecked) {
                for (int position = 0; position < records.size(); ++position) {
                    const TParsedRecord& record = records[position];
                    if (record.Count != MappingCount || !IsInMappingTable(record.Address))
                        continue;
                    CheckReadable(lines[record.Index], record);
                    if (record.Kind == int(T240cMappingKind::Output))
                        outputsByRemote[record.Link].append(position);
                }
                mappingsChecked = true;
            }
            return outputsByRemote.value(remoteNumber);
        };
        T240cImageDecoder decoder(builder);
        for (const TParsedRecord& remoteRecord : records) {
            if (remoteRecord.Address < Image240cRemoteTable || remoteRecord.Count != RemoteCount)
                continue;
            try {
                const T240cDecodedRemote remote = DecodeRemoteSRecord(lines[remoteRecord.Index], localAddress);
                builder.AddRemote(remote);
                decoder.BeginRemote();
                // The input chain; a link back to a mapping already taken
                // ends it (a corrupt image must not loop for ever).
                QSet<int> visited;
                // This number has only 13 bits, so it never equals 0xFFFF itself. A remote without
                // inputs reads as 8191, whose address lies beyond 0xFFFF; no record matches and
                // the chain ends at once.
                int number = remote.FirstInputMapping;
                // With links 3, 7, 3 the loop takes 3 and 7 and stops when 3 returns.
                while (number != Image240cEndOfChain && !visited.contains(number)) {
                    visited.insert(number);
                    const int address = Image240cMappingTable + Image240cMappingSize * number;
                    const TParsedRecord* found = nullptr;
                    // Several lines may carry the same address; the first input among them wins.
                    // The pointer stays valid because the list no longer grows.
                    for (const int position : byAddress.value(address)) {
                        CheckReadable(lines[records[position].Index], records[position]);
                        if (records[position].Kind == int(T240cMappingKind::Input)) {
                            found = &records[position];
                            break;
                        }
                    }
                    if (!found)
                        break;
                    T240cDecodedMapping mapping;
                    // Must be set before decoding, which chooses between the input and output
                    // rules by it.
                    mapping.Kind = T240cMappingKind::Input;
                    number = decoder.DecodeMappingSRecord(lines[found->Index], mapping);
                    builder.AddMapping(mapping);
                }
                for (const int position : outputsOf(remote.Number)) {
                    const TParsedRecord& record = records[position];
                    T240cDecodedMapping mapping;
                    mapping.Kind = T240cMappingKind::Output;
                    decoder.DecodeMappingSRecord(lines[record.Index], mapping);
                    builder.AddMapping(mapping);
                }
            } catch (const EOutOfAddresses& e) {
                // An error from AddRemote has skipped that remote's mappings too, so they cannot
                // be attached to the remote before it.
                ShowError(e.Message());
            }
        }
        // Still inside the outer try, so a failing Commit is followed by Discard as well.
        builder.Commit();
    } catch (...) {
        builder.Discard();
        throw;
    }
}
