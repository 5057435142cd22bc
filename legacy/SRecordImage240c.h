// The register image of a 240C gateway in module memory, as S1 records.
//
// Layout (words high byte first):
// - the address record at 0x8000: system address, the 240C's own address,
//   mapping table start 0x8008, remote table start 0xF088;
// - mapping record n at 0x8008 + 6n: remote channel index, kind (1 input,
//   2 output, 0xFF other), update-time word, link (input: next input mapping
//   of the same remote, 0xFFFF at the end; output: number of its remote);
// - remote record r at 0xF088 + 8r: remote address, repeater addresses as
//   far as set, the route's 240C address, zeros up to six bytes, and a flags
//   word: bits 0-12 first input mapping, bit 13 no acknowledgement, bit 14
//   communications-fail poll, bit 15 no start-up poll.
//
// The gateway's remotes and mappings are objects of the mapping model.
// Building takes plain records that model fills from its objects; decoding hands plain
// records to an `I240cImageBuilder` the model implements, which stages new
// objects and replaces the gateway's only when the whole image is decoded.
#pragma once

#include "foundation/services/ModuleLink.h"
#include "foundation/srecord/SRecordText.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

constexpr int Image240cAddressRecord = 0x8000;
constexpr int Image240cMappingTable = 0x8008;
constexpr int Image240cRemoteTable = 0xF088;
constexpr int Image240cMappingSize = 6;
constexpr int Image240cRemoteSize = 8;
// Mapping records that fit between the two tables; remote records that fit
// above the remote table.
constexpr int Image240cMappingCapacity = (Image240cRemoteTable - Image240cMappingTable) / Image240cMappingSize;
constexpr int Image240cRemoteCapacity = (0x10000 - Image240cRemoteTable) / Image240cRemoteSize;
constexpr quint16 Image240cEndOfChain = 0xFFFF;

enum class T240cMappingKind : quint8
{
    Input = 1,
    Output = 2,
    Other = 0xFF
};

// What a mapping record is built from.
struct T240cMappingImage
{
    int ImageLocation = 0; // the record's number n
    int ChannelIndex = 0;  // the remote channel's number minus 1 (or the destination's index)
    T240cMappingKind Kind = T240cMappingKind::Input;
    QString Timer; // "DD:HH:MM:SS"
};

// What a remote record is built from: addresses, not unit references.
struct T240cRemoteImage
{
    int Number = 0;         // index in the remote table
    int RemoteAddress = 0;  // REMOTEADDR
    QList<int> Repeaters;   // SANDF1.. as far as set, at most four
    int GatewayAddress = 0; // T240CADDR
    int FirstInputMapping = 0;
    bool StartupPoll = true;
    bool CommsFailPoll = false;
    bool NoAck = false;
};

// A remote's route as unit references: "#" and an address, "-1" for none.
struct T240cRoute
{
    QString LocalAddr;
    QString T240cAddr;
    QString RemoteAddr;
    std::array<QString, 4> Sandf;
};

struct T240cDecodedRemote
{
    int Number = 0;
    T240cRoute Route;
    int FirstInputMapping = 0;
    bool StartupPoll = true;
    bool CommsFailPoll = false;
    bool NoAck = false;
};

struct T240cDecodedMapping
{
    T240cMappingKind Kind = T240cMappingKind::Input; // "IP" or "OP"
    // The record's number: the image location of an input mapping; the I/O
    // register (its source I/O) of an output mapping.
    int Location = 0;
    QString SourceIO;      // input: the remote channel ("#" n, "-1" when refused); output: the location
    QString RemoteIO;      // input: as SourceIO; output: empty
    QString DestinationIO; // output: "#" and the channel index + 1; input: empty
    QString Timer;         // "DD:HH:MM:SS"
    quint16 Link = Image240cEndOfChain;
};

// The gateway side of a decode. The decoder adds remotes and mappings in the
// order it finds them; the builder keeps them apart from the gateway until
// `Commit`, which replaces the gateway's remotes and mappings with them.
// When the decode fails or is cancelled half-way the decoder calls `Discard`
// instead, and the gateway keeps what it had.
class I240cImageBuilder
{
public:
    virtual ~I240cImageBuilder();

    // True when something the rebuild keeps (a block mapping) already uses
    // the location. The decoder tracks the locations of its own mappings.
    virtual bool IsImageLocationKept(int location) const;
    // A new remote; the mappings that follow belong to it until the next
    // one. May raise EOutOfAddresses, and then adds nothing.
    virtual void AddRemote(const T240cDecodedRemote& remote) = 0;
    virtual void AddMapping(const T240cDecodedMapping& mapping) = 0;
    virtual void Commit() = 0;
    virtual void Discard() = 0;
};

// Records. Numbers outside what the image can hold (a location outside the
// mapping table, a remote number beyond the remote table, an address or
// channel that is no byte, more than four repeaters) raise ESRecError.
QString BuildAddressSRecord(int unitAddress, int systemAddress);
QString BuildMappingSRecord(const T240cMappingImage& mapping, quint16 link);
// Bit 13 is written only when the connected module is no 240C, its firmware
// is 1.79 or later and the remote asks for no acknowledgement.
QString BuildRemoteSRecord(const T240cRemoteImage& remote, const TModuleFirmwareState& module);
QString BuildRemoteSRecord(const T240cRemoteImage& remote); // with ModuleState()

// A remote record read back; `localAddress` is the 240C's own address.
T240cDecodedRemote DecodeRemoteSRecord(const QString& line, int localAddress);

// Decodes read records into the builder. The first line is the address
// record (its unit address is the remotes' local address). For each remote
// record: the remote, then its input chain from its first input mapping
// along the links, then every output mapping whose link names it. Mapping
// records that duplicate a location or a remote channel ask the user;
// Cancel raises ESRecError "Loading Cancelled.". An EOutOfAddresses raised
// for one remote is shown and the next remote is taken. Commits on success,
// discards on any exception, which passes on.
void ApplyMappingRecords(const QStringList& lines, I240cImageBuilder& builder);

// The mapping records of a decode in progress: keeps the locations and the
// current remote's channels taken so far.
class T240cImageDecoder
{
public:
    explicit T240cImageDecoder(const I240cImageBuilder& builder) : FBuilder(builder) {}
    // Starts a new remote: its channels are all free.
    void BeginRemote();
    // Fills `mapping` (whose Kind the caller set) from the line and answers
    // its link. A count other than 9 raises ESRecError "Invalid Point".
    quint16 DecodeMappingSRecord(const QString& line, T240cDecodedMapping& mapping);

private:
    bool AskToGoOn(const QString& text) const;

    const I240cImageBuilder& FBuilder;
    QSet<int> FUsedLocations;
    QSet<int> FReservedChannels;
};
