#include "platform/dbase/DbfTextStore.h"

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
    FRecordRoom = 0;
    FKept.clear();
    FChunks.clear();
    FUsed = 0;
    if (!layout)
        return;
    FFields.resize(layout->Fields.size());
    for (size_t i = 0; i < layout->Fields.size() && i < size_t(MaxKeptFields); ++i) {
        const TDbfFieldDef& field = layout->Fields[i];
        if (field.Type != dbf::ftCharacter)
            continue;
        FFields[i] = {int(FRecordRoom), layout->Offsets[i], field.Length};
        FRecordRoom += field.Length + 2;
    }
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

const char16_t* TDbfTextStore::KeptText(int record, const char* recordBytes, int field, qsizetype& size,
                                        const TChunk*& chunk)
{
    if (record < 0 || !Keeps(field))
        return nullptr;
    if (size_t(record) >= FKept.size())
        FKept.resize(std::max(size_t(record) + 1, FKept.size() * 2));
    TKept& kept = FKept[size_t(record)];
    if (kept.Chunk < 0)
        Room(kept);
    const TField& where = FFields[size_t(field)];
    chunk = &FChunks[size_t(kept.Chunk)];
    // The field's slot: its length, its characters and a NUL.
    char16_t* slot = chunk->Start + kept.At + where.At;
    const quint64 bit = quint64(1) << field;
    if (!(kept.Decoded & bit)) {
        // Written once, before any text shares it.
        const char* data = recordBytes + where.Offset;
        const int length = dbf::TrimmedTextLength(where.Length, data);
        slot[0] = char16_t(length);
        dbf::DecodeCodePage(data, length, slot + 1);
        slot[1 + length] = u'\0';
        kept.Decoded |= bit;
    }
    size = slot[0];
    return slot + 1;
}

QString TDbfTextStore::DecodedText(int record, const char* recordBytes, int field)
{
    qsizetype size = 0;
    const TChunk* chunk = nullptr;
    const char16_t* text = KeptText(record, recordBytes, field, size, chunk);
    if (!text)
        return QString();
    return Shared(*chunk, text - 1 - chunk->Start);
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
    return size == text.size() && std::memcmp(kept, text.utf16(), size_t(size) * sizeof(char16_t)) == 0;
}

std::size_t TDbfTextStore::Hash(int record, const char* recordBytes, int field, std::size_t seed)
{
    qsizetype size = 0;
    const TChunk* chunk = nullptr;
    const char16_t* kept = KeptText(record, recordBytes, field, size, chunk);
    return dbf::TextHash(QStringView(kept, size), seed);
}
