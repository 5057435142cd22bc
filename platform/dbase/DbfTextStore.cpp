#include "platform/dbase/DbfTextStore.h"

#include "platform/dbase/DbfSimd.h"

#include <algorithm>
#include <cstring>

namespace {

// The room of the chunks that records share (under the size the allocator
// maps afresh); a record larger than this gets a chunk of its own.
constexpr qsizetype ChunkChars = 30 * 1024;
constexpr int MaxKeptFields = 64;

} // namespace

void TDbfTextStore::Reset(const TDbfLayout* layout)
{
    FFields.clear();
    FKeptFields.clear();
    FAllKept = 0;
    FRecordLength = 0;
    FRecordRoom = 0;
    FKept.clear();
    FChunks.clear();
    FUsed = 0;
    if (!layout)
        return;
    FRecordLength = layout->RecordLength;
    FFields.resize(layout->Fields.size());
    for (size_t i = 0; i < layout->Fields.size() && i < size_t(MaxKeptFields); ++i) {
        const TDbfFieldDef& field = layout->Fields[i];
        if (field.Type != dbf::ftCharacter)
            continue;
        const int offset = layout->Offsets[i];
        FFields[i] = {int(FRecordRoom), offset, field.Length, offset + (field.Length + 15) / 16 * 16 <= FRecordLength};
        FKeptFields.push_back(int(i));
        FAllKept |= quint64(1) << i;
        // Short fields are decoded sixteen characters at a time.
        FRecordRoom += std::max(field.Length, 16) + 2;
    }
    if (FRecordRoom > 0)
        FRecordRoom += 16;
}

void TDbfTextStore::Changed(int record)
{
    if (record >= 0 && size_t(record) < FKept.size())
        FKept[size_t(record)] = TKept();
}

void TDbfTextStore::Room(TKept& kept)
{
    if (FChunks.empty() || FUsed + FRecordRoom > FChunks.back().Data.size()) {
        TChunk chunk;
        chunk.Data = QString(std::max(FRecordRoom, ChunkChars), Qt::Uninitialized);
        chunk.Start = reinterpret_cast<char16_t*>(chunk.Data.data());
        FChunks.push_back(std::move(chunk));
        FUsed = 0;
    }
    kept.Chunk = qint32(FChunks.size() - 1);
    kept.At = qint32(FUsed);
    FUsed += FRecordRoom;
}

TDbfTextStore::TKept& TDbfTextStore::KeptOf(int record)
{
    if (size_t(record) >= FKept.size())
        FKept.resize(std::max(size_t(record) + 1, FKept.size() * 2));
    TKept& kept = FKept[size_t(record)];
    if (kept.Chunk < 0)
        Room(kept);
    return kept;
}

void TDbfTextStore::DecodeInto(const TField& where, const char* recordBytes, char16_t* slot) const
{
    // Written once, before any text shares it.
    const int length = dbf::DecodeCharacterFieldInRecord(where.Length, recordBytes + where.Offset, where.Offset,
                                                         FRecordLength - where.Offset, slot + 1);
    slot[0] = char16_t(length);
    slot[1 + length] = u'\0';
}

const char16_t* TDbfTextStore::KeptText(int record, const char* recordBytes, int field, qsizetype& size,
                                        const TChunk*& chunk)
{
    if (record < 0 || !Keeps(field))
        return nullptr;
    TKept& kept = KeptOf(record);
    const TField& where = FFields[size_t(field)];
    chunk = &FChunks[size_t(kept.Chunk)];
    char16_t* slot = chunk->Start + kept.At + where.At;
    const quint64 bit = quint64(1) << field;
    if (!(kept.Decoded & bit)) {
        DecodeInto(where, recordBytes, slot);
        kept.Decoded |= bit;
    }
    size = slot[0];
    return slot + 1;
}

TDbfTextStore::TRow TDbfTextStore::Row(int record, const char* recordBytes, quint64 skip)
{
    TRow row;
    if (record < 0 || FRecordRoom == 0)
        return row;
    TKept& kept = KeptOf(record);
    const TChunk& chunk = FChunks[size_t(kept.Chunk)];
    char16_t* const room = chunk.Start + kept.At;
    if ((kept.Decoded | skip) != FAllKept)
        kept.Decoded |= DecodeMissing(recordBytes, kept.Decoded, skip, room);
    row.FData = chunk.Data.data_ptr().d;
    row.FRoom = room;
    row.FFields = FFields.data();
    row.FDecoded = kept.Decoded;
    return row;
}

quint64 TDbfTextStore::DecodeMissing(const char* recordBytes, quint64 decoded, quint64 skip, char16_t* room) const
{
    quint64 added = 0;
    const size_t count = FKeptFields.size();
    for (size_t k = 0; k < count; ++k) {
        const int field = FKeptFields[k];
        if ((decoded | skip) >> field & 1)
            continue;
        const TField& where = FFields[size_t(field)];
        char16_t* const slot = room + where.At;
#if defined(__SSE2__)
        // A block at a time, the last one running on into the bytes after
        // the field's and into the next slot (or the room's spare block after
        // the last), which must hold no text yet: it is written after this
        // one or is not counted as decoded.
        if (where.Ahead && (k + 1 == count || !(decoded >> FKeptFields[k + 1] & 1))) {
            using namespace dbf::simd;
            const char* const data = recordBytes + where.Offset;
            char16_t* const out = slot + 1;
            const int length = where.Length;
            int size = 0;
            unsigned upper = 0;
            int at = 0;
            for (; at + 16 <= length; at += 16)
                WidenBlock(Load(data + at), 0xFFFFu, at, out, size, upper);
            if (at < length)
                WidenBlock(Load(data + at), (1u << (length - at)) - 1, at, out, size, upper);
            // Padding is never in the upper half: such a byte is the text's.
            if (upper != 0)
                dbf::DecodeCodePage(data, size, out);
            slot[0] = char16_t(size);
            out[size] = u'\0';
            added |= quint64(1) << field;
            continue;
        }
#endif
        DecodeInto(where, recordBytes, slot);
        added |= quint64(1) << field;
    }
    return added;
}

QString TDbfTextStore::DecodedText(int record, const char* recordBytes, int field)
{
    qsizetype size = 0;
    const TChunk* chunk = nullptr;
    const char16_t* text = KeptText(record, recordBytes, field, size, chunk);
    if (!text)
        return QString();
    return Shared(chunk->Data.data_ptr().d, text - 1);
}

bool TDbfTextStore::Equals(int record, const char* recordBytes, int field, QStringView text)
{
    if (record < 0 || !Keeps(field))
        return false;
    const bool decoded = size_t(record) < FKept.size() && FKept[size_t(record)].Chunk >= 0 &&
                         (FKept[size_t(record)].Decoded & (quint64(1) << field));
    if (!decoded) {
        const TField& where = FFields[size_t(field)];
        return dbf::CharacterTextEquals(where.Length, recordBytes + where.Offset, text);
    }
    qsizetype size = 0;
    const TChunk* chunk = nullptr;
    const char16_t* kept = KeptText(record, recordBytes, field, size, chunk);
    // (An empty view may have no characters at all to point to.)
    return size == text.size() && (size == 0 || std::memcmp(kept, text.utf16(), size_t(size) * sizeof(char16_t)) == 0);
}

std::size_t TDbfTextStore::Hash(int record, const char* recordBytes, int field, std::size_t seed)
{
    qsizetype size = 0;
    const TChunk* chunk = nullptr;
    const char16_t* kept = KeptText(record, recordBytes, field, size, chunk);
    return dbf::TextHash(QStringView(kept, size), seed);
}
