/*
 * Builds and takes apart frames, section streams and word lists, keeping no state between calls.
 * Words are read through BigEndianWordAt, which tolerates short input, so callers that need
 * complete data check sizes themselves. A configuration read back passes first through
 * ParseSectionStream, which proves the stream whole, and then through DecodeModuleConfiguration,
 * which goes by the position of the sections. Refused input comes back as nullopt.
 */
#include "comms/framed/FramedFrame.h"

#include "foundation/core/Globals.h"
#include "foundation/srecord/SRecordText.h"

#include <algorithm>

namespace framed {

namespace {} // namespace

quint16 BigEndianWordAt(const QByteArray& bytes, qsizetype index)
{
    // An index past either end reads as 0, so a cut-off word keeps its high byte: the bytes AA AA
    // 01 decode with a second word of 0x0100.
    const auto byte = [&](qsizetype i) { return i >= 0 && i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0; };
    return static_cast<quint16>((byte(index) << 8) | byte(index + 1));
}

quint16 SwapWordBytes(quint16 word)
{
    return static_cast<quint16>((word << 8) | (word >> 8));
}

QByteArray WordsToBigEndian(const QVector<quint16>& words)
{
    QByteArray bytes;
    bytes.reserve(words.size() * 2);
    for (const quint16 word : words)
        ByteArrayAppendWord(bytes, word);
    return bytes;
}

QVector<quint16> BigEndianToWords(const QByteArray& bytes, qsizetype byteCount)
{
    const qsizetype count = std::min(byteCount, bytes.size()) / 2;
    QVector<quint16> words;
    words.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        words.append(BigEndianWordAt(bytes, 2 * i));
    return words;
}

QVector<quint16> BigEndianToWords(const QByteArray& bytes)
{
    return BigEndianToWords(bytes, bytes.size());
}

std::optional<QByteArray> EncodeFrame(quint16 command, const QByteArray& payload)
{
    // The limit of 32760 bytes also keeps the cast of the size to a 16-bit length field below from
    // losing bits.
    if (payload.size() > MaxPayload)
        return std::nullopt;
    QByteArray frame;
    frame.reserve(HeaderSize + payload.size());
    ByteArrayAppendWord(frame, Sync);
    ByteArrayAppendWord(frame, 0);
    ByteArrayAppendWord(frame, command);
    ByteArrayAppendWord(frame, static_cast<quint16>(payload.size()));
    frame.append(payload);
    return frame;
}

TFrameHeader DecodeFrameHeader(const QByteArray& bytes)
{
    return {BigEndianWordAt(bytes, 0), BigEndianWordAt(bytes, 2), BigEndianWordAt(bytes, 4), BigEndianWordAt(bytes, 6)};
}

std::optional<QList<TSection>> ParseSectionStream(const QByteArray& stream)
{
    QList<TSection> sections;
    qsizetype at = 0;
    while (at + 4 <= stream.size()) {
        const quint16 tag = BigEndianWordAt(stream, at);
        const quint16 length = BigEndianWordAt(stream, at + 2);
        if (tag == 0) {
            // The closing head must state its own offset and be the last 4 bytes. One section with
            // 2 data bytes takes 6, so the closing length must be 6 and the stream 10 bytes long.
            if (length != at || at + 4 != stream.size())
                return std::nullopt;
            return sections;
        }
        if (at + 4 + length > stream.size())
            return std::nullopt;
        sections.append({tag, stream.mid(at + 4, length)});
        at += 4 + length;
    }
    // Reached when the bytes run out before a closing head, as with an empty stream.
    return std::nullopt;
}

std::optional<TModuleConfiguration> DecodeModuleConfiguration(const QList<TSection>& sections, QString& error)
{
    error.clear();
    if (sections.isEmpty() || sections.first().Tag != TagGatewayImage)
        return std::nullopt;
    TModuleConfiguration configuration;
    configuration.GatewayWords = BigEndianToWords(sections.first().Data);
    // The index moves past the sensitivities only when they are the second section; the mappings
    // are then expected wherever it stands.
    qsizetype next = 1;
    if (next < sections.size() && sections.at(next).Tag == TagSensitivities) {
        configuration.HasSensitivities = true;
        configuration.SensitivityWords = BigEndianToWords(sections.at(next).Data);
        ++next;
    }
    if (next >= sections.size() || sections.at(next).Tag != TagBlockMappings) {
        error = QStringLiteral("The configuration read from the module holds no block mappings.");
        return std::nullopt;
    }
    configuration.BlockMappingWords = BigEndianToWords(sections.at(next).Data);
    for (++next; next < sections.size(); ++next) {
        const TSection& section = sections.at(next);
        try {
            // Tags are no longer compared here: each remaining section becomes a record with its
            // tag as the address. One that cannot be built discards the whole configuration.
            configuration.MappingLines.append(BuildS1Record(section.Tag, section.Data));
        } catch (const ESRecError& e) {
            error = e.Message();
            return std::nullopt;
        }
    }
    return configuration;
}

} // namespace framed
