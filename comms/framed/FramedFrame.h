// The framed binary protocol of legacy gateway modules in their debug mode,
// as pure functions from values to bytes and back.
//
// A frame is an 8-byte header of four words, each high byte first: sync
// 0xAAAA, 0, the command (a reply sets bit 15) and the number of payload
// bytes that follow. Words inside payloads go high byte first too.
//
// The configuration travels as a section stream: {tag, length, length bytes}
// repeated, ended by tag 0 whose length is the number of bytes of all the
// sections before it, heads included. The tag is the module memory address
// of the section's data.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace framed {

// The send and the receive buffer hold this many bytes each; a frame must
// fit one, and so must a section stream.
constexpr int BufferSize = 0x8000;
constexpr int HeaderSize = 8;
constexpr int MaxPayload = BufferSize - HeaderSize;
constexpr quint16 Sync = 0xAAAA;
constexpr quint16 ReplyFlag = 0x8000;

enum TCommand : quint16
{
    cmdReadConfiguration = 1,
    cmdUploadConfiguration = 2,
    cmdReadRegisters = 3,
    cmdWriteRegisters = 4,
    cmdReadVersion = 5,
    cmdStartMonitor = 6,
    cmdStopMonitor = 7,
    cmdSuspendAreas = 8,
    cmdLeaveDebug = 9,
    cmdConfigurationMode = 0x0B,
    cmdMonitorFrame = cmdStartMonitor | ReplyFlag,
};

// Section tags of a configuration read back.
constexpr quint16 TagGatewayImage = 0x4000;
constexpr quint16 TagSensitivities = 0x5EC8;
constexpr quint16 TagBlockMappings = 0x6000;

struct TFrameHeader
{
    quint16 Sync = 0;
    quint16 Reserved = 0;
    quint16 Command = 0;
    quint16 Length = 0;
};

quint16 SwapWordBytes(quint16 word);
// The word at `index`, high byte first; missing bytes read as 0.
quint16 BigEndianWordAt(const QByteArray& bytes, qsizetype index);
// Words high byte first.
QByteArray WordsToBigEndian(const QVector<quint16>& words);
// The whole words of the first `byteCount` bytes (an odd count rounded
// down; never beyond the bytes given).
QVector<quint16> BigEndianToWords(const QByteArray& bytes, qsizetype byteCount);
QVector<quint16> BigEndianToWords(const QByteArray& bytes);

// Header and payload; nullopt when the frame would not fit the buffer.
std::optional<QByteArray> EncodeFrame(quint16 command, const QByteArray& payload);
// The header of the first 8 bytes (zeros where fewer came).
TFrameHeader DecodeFrameHeader(const QByteArray& bytes);

struct TSection
{
    quint16 Tag = 0;
    QByteArray Data;
};

// The sections of a complete stream; nullopt when it is cut short, runs on
// past its end, or its closing total differs from the bytes before it.
std::optional<QList<TSection>> ParseSectionStream(const QByteArray& stream);

// A configuration read back, decoded but not yet applied anywhere.
struct TModuleConfiguration
{
    QVector<quint16> GatewayWords;
    bool HasSensitivities = false;
    QVector<quint16> SensitivityWords;
    QVector<quint16> BlockMappingWords;
    // One S1 line per section of the 240C register image.
    QStringList MappingLines;
};

// Decodes the sections in their order: the gateway image (tag 0x4000)
// first, optionally the scaled block sensitivities (0x5EC8), then the block
// mappings (0x6000), then the 240C register image. nullopt with `error`
// set when the stream does not hold such a configuration; `error` stays
// empty when the first section is not the gateway image.
std::optional<TModuleConfiguration> DecodeModuleConfiguration(const QList<TSection>& sections, QString& error);

} // namespace framed
