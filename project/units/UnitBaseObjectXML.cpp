// The unit base's binding to the project XML (TUnitBase): its Unit element
// found by ID (through an index of a Units element's children while a scope
// is open), the parts of the element found in one pass, and the loads and
// saves of the unit's fields there.
#include "project/units/UnitBaseObject.h"

#include "foundation/core/OutermostScopeImpl.h"
#include "foundation/objects/ObjectListBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Project XML binding ------------------------------------------------------------------------

void TUnitBase::BindToXML(TXMLBase* document, TXMLNode unitElement)
{
    BindDatabaseNode(document, unitElement);
    BindUnitNodeParts();
    if (FConnectionHistory)
        FConnectionHistory->BindDatabaseNode(document, unitElement);
}

namespace {

// A name compared with short words of small letters, ignoring the case of
// ASCII letters, read in one pass (as the names of a Unit element's parts
// are short and ASCII). Its kind: a short ASCII name, a longer ASCII name
// (no part's name), or a name with a byte beyond ASCII.
struct TLowerName
{
    enum TKind
    {
        Short,
        Long,
        BeyondAscii
    };
    static constexpr std::size_t Room = 8;
    // The first Room bytes, the first in the lowest byte, each with bit 5
    // set: that joins each capital to its small letter and takes no other
    // byte to a letter.
    std::uint64_t Folded = 0;
    std::size_t Size = 0;
    TKind Kind = Short;

    explicit TLowerName(const char* name)
    {
        std::uint64_t word = 0;
        unsigned bits = 0;
        std::size_t size = 0;
        for (; name[size] != 0; ++size) {
            const auto c = static_cast<unsigned char>(name[size]);
            bits |= c;
            if (size < Room)
                word |= std::uint64_t(c) << (8 * size);
        }
        Size = size;
        Kind = bits >= 0x80 ? BeyondAscii : size > Room ? Long : Short;
        const std::size_t kept = std::min(size, Room);
        Folded = word | (kept == 0 ? 0 : 0x2020202020202020ull >> (8 * (Room - kept)));
    }
    // Whether the name is the word (small letters only) in any case.
    template <std::size_t N> bool Is(const char (&word)[N]) const
    {
        static_assert(N - 1 <= Room);
        std::uint64_t packed = 0;
        for (std::size_t i = 0; i + 1 < N; ++i)
            packed |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * i);
        return Kind == Short && Size == N - 1 && Folded == packed;
    }
};

// The parts TXMLProject::GetUnitNodeParts finds (the first "Type", "name"
// and "ID" attributes and the first "Note" child element, names in any
// case) in one pass over the element, adding nothing; false when one of
// them is missing or a name holds a byte beyond ASCII (names beyond ASCII
// are compared by Unicode case folding there).
bool FindUnitNodePartsInPlace(TXMLNode unit, TProjectUnitNodes& parts)
{
    if (!unit)
        return false;
    TProjectUnitNodes found;
    for (TXMLAttribute attribute = unit.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const TLowerName name(attribute.name());
        if (name.Kind == TLowerName::BeyondAscii)
            return false;
        TXMLAttribute* part = name.Is("type")   ? &found.Type
                              : name.Is("name") ? &found.Name
                              : name.Is("id")   ? &found.ID
                                                : nullptr;
        if (part && !*part)
            *part = attribute;
    }
    if (!found.Type || !found.Name || !found.ID)
        return false;
    for (TXMLNode child = unit.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const TLowerName name(child.name());
        if (name.Kind == TLowerName::BeyondAscii)
            return false;
        if (name.Is("note")) {
            found.Note = child;
            parts = found;
            return true;
        }
    }
    return false;
}

// The UTF-8 bytes of a text: ASCII texts converted on the stack.
class TUtf8Key
{
public:
    explicit TUtf8Key(const QString& text)
    {
        const qsizetype size = text.size();
        const auto* units = reinterpret_cast<const char16_t*>(text.constData());
        bool ascii = size <= qsizetype(sizeof FBuffer);
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight at a time: units with no bit above the lowest seven are
        // packed to their bytes.
        const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (; ascii && i + 8 <= size; i += 8) {
            const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_and_si128(wide, beyondAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
                ascii = false;
            else
                _mm_storel_epi64(reinterpret_cast<__m128i*>(FBuffer + i), _mm_packus_epi16(wide, wide));
        }
#endif
        for (; ascii && i < size; ++i) {
            if (units[i] >= 0x80)
                ascii = false;
            else
                FBuffer[i] = char(units[i]);
        }
        if (ascii) {
            FView = std::string_view(FBuffer, std::size_t(size));
        } else {
            FHeap = text.toUtf8();
            FView = std::string_view(FHeap.constData(), std::size_t(FHeap.size()));
        }
    }
    std::string_view View() const
    {
        return FView;
    }

private:
    char FBuffer[64];
    QByteArray FHeap;
    std::string_view FView;
};

// A hash of bytes, eight at a time.
quint64 IDHash(std::string_view bytes)
{
    constexpr quint64 Multiplier = 0x9E3779B97F4A7C15ull;
    quint64 hash = bytes.size() * Multiplier;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * Multiplier;
        hash ^= hash >> 29;
    }
    quint64 tail = 0;
    if (at < bytes.size())
        std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    hash = (hash ^ tail) * Multiplier;
    return hash ^ (hash >> 32);
}

} // namespace

// The first Unit element (its name in any case) of each ID under one Units
// element: a flat table of open addressing over the IDs' UTF-8 bytes, the
// bytes kept in one buffer (as they were when the element was indexed).
struct TUnitElementIndex
{
    // (Plain data, so that a table of them is made by clearing its bytes.)
    struct TSlot
    {
        quint64 Hash = 0;
        pugi::xml_node_struct* Element = nullptr;
        std::uint32_t Offset = 0;
        std::uint32_t Size = 0;
        bool Used = false;
    };
    TXMLNode Units;
    bool Built = false;
    std::vector<TSlot> Slots;
    std::size_t Count = 0;
    std::string Bytes;

    TXMLNode FindOrAdd(TXMLNode units, const QString& id)
    {
        if (!Built || Units != units)
            Build(units);
        const TUtf8Key key(id);
        const quint64 hash = IDHash(key.View());
        if (const TSlot* slot = Find(key.View(), hash))
            return TXMLNode(slot->Element);
        const TXMLNode element = FindOrAddUnitElement(units, id);
        Insert(key.View(), hash, element);
        return element;
    }

    static TXMLNode FindOrAddUnitElement(TXMLNode units, const QString& id)
    {
        return TXMLBase::FindOrAddChildByAttribute(units, QStringLiteral("Unit"), QStringLiteral("ID"), id, true,
                                                   false);
    }

private:
    void Build(TXMLNode units)
    {
        Units = units;
        Built = true;
        // Room for every child at most half full: the table is not grown
        // while it is built.
        std::size_t children = 0;
        for (TXMLNode child = units.first_child(); child; child = child.next_sibling())
            ++children;
        std::size_t room = 64;
        while ((children + 1) * 2 > room)
            room *= 2;
        Slots.assign(room, TSlot());
        Count = 0;
        Bytes.clear();
        Bytes.reserve(4096);
        for (TXMLNode child = units.first_child(); child; child = child.next_sibling()) {
            // (qstricmp's Latin-1 folding takes no byte beyond ASCII to one
            // of "Unit".)
            if (child.type() != pugi::node_element || !TLowerName(child.name()).Is("unit"))
                continue;
            // The first "ID" attribute, its name as written.
            TXMLAttribute attribute = child.first_attribute();
            while (attribute && std::strcmp(attribute.name(), "ID") != 0)
                attribute = attribute.next_attribute();
            if (!attribute)
                continue;
            const std::string_view value(attribute.value());
            const quint64 hash = IDHash(value);
            if (!Find(value, hash))
                Insert(value, hash, child);
        }
    }

    const TSlot* Find(std::string_view key, quint64 hash) const
    {
        const std::size_t mask = Slots.size() - 1;
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            const TSlot& slot = Slots[i];
            if (!slot.Used)
                return nullptr;
            if (slot.Hash == hash && std::string_view(Bytes).substr(slot.Offset, slot.Size) == key)
                return &slot;
        }
    }

    void Insert(std::string_view key, quint64 hash, TXMLNode element)
    {
        if ((Count + 1) * 2 > Slots.size()) {
            std::vector<TSlot> old(Slots.size() * 2);
            old.swap(Slots);
            for (const TSlot& slot : old)
                if (slot.Used)
                    Place(slot);
        }
        TSlot slot;
        slot.Hash = hash;
        slot.Offset = std::uint32_t(Bytes.size());
        slot.Size = std::uint32_t(key.size());
        slot.Element = element.internal_object();
        slot.Used = true;
        Bytes.append(key);
        Place(slot);
        ++Count;
    }

    void Place(const TSlot& slot)
    {
        const std::size_t mask = Slots.size() - 1;
        std::size_t i = std::size_t(slot.Hash) & mask;
        while (Slots[i].Used)
            i = (i + 1) & mask;
        Slots[i] = slot;
    }
};

template class TOutermostScope<TUnitElementIndex>;

void TUnitBase::BindToXMLByID(TXMLBase* document)
{
    const TXMLProject* project = TXMLProject::AsXMLProject(document);
    if (!project || !project->UnitsNode())
        return;
    TUnitElementIndex* index = TUnitElementIndexScope::Active();
    const TXMLNode element = index ? index->FindOrAdd(project->UnitsNode(), GetUnitID())
                                   : TUnitElementIndex::FindOrAddUnitElement(project->UnitsNode(), GetUnitID());
    BindToXML(document, element);
}

void TUnitBase::BindUnitNodeParts()
{
    FUnitNodeParts = TProjectUnitNodes();
    FUnitNodePartsElement = GetUnitElement();
    // Mostly every part is there already: found in one pass; otherwise the
    // general way adds what is missing.
    if (!FindUnitNodePartsInPlace(GetUnitElement(), FUnitNodeParts))
        TXMLProject::GetUnitNodeParts(GetUnitElement(), FUnitNodeParts);
}

void TUnitBase::LoadUnitNodeFields()
{
    const TXMLNode element = GetUnitElement();
    TXMLNode found;
    if (FNote) {
        // The parts' Note is the first "Note" child in any case, the element
        // the field looks for.
        const TXMLNode note = std::exchange(FJustBoundNote, TXMLNode());
        if (!note || !FNote->LoadFromFoundDatabaseElement(GetDocument(), element, note, found))
            FNote->LoadFromDatabaseNode(GetDocument(), element, true, found);
    }
    if (FProgrammed)
        FProgrammed->LoadFromDatabaseNode(GetDocument(), element, true, found);
}

void TUnitBase::SaveUnitNodeFields()
{
    if (!GetUnitElement())
        return;
    if (!FUnitNodeParts.Type)
        BindUnitNodeParts();
    FUnitNodeParts.Type.set_value(GetTypeName().toUtf8().constData());
    FUnitNodeParts.Name.set_value(GetUnitName().toUtf8().constData());
    FUnitNodeParts.ID.set_value(GetUnitID().toUtf8().constData());
    TXMLNode found;
    if (FNote)
        FNote->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
    if (FProgrammed)
        FProgrammed->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
}

void TUnitBase::LoadFromDatabase(bool deep)
{
    if (!TXMLProject::AsXMLProject(GetDocument()) || !GetUnitElement())
        return;
    LoadUnitNodeFields();
    if (FConnectionHistory)
        FConnectionHistory->LoadFromDatabase(deep);
    // (A list not made yet holds no field to load.)
    TXMLNode found;
    if (TFieldListDynamic* list = ExistingFieldList())
        list->LoadFromDatabaseNode(GetDocument(), GetUnitElement(), deep, found);
}

void TUnitBase::LoadFromDatabaseJustBound(bool deep)
{
    // Nothing was removed from the document since the parts were found.
    FJustBoundNote = FUnitNodePartsElement == GetUnitElement() ? FUnitNodeParts.Note : TXMLNode();
    struct TForget
    {
        TXMLNode& Note;
        ~TForget() { Note = TXMLNode(); }
    } forget{FJustBoundNote};
    LoadFromDatabase(deep);
}

void TUnitBase::SaveToDatabase(bool deep)
{
    if (!TXMLProject::AsXMLProject(GetDocument()) || !GetUnitElement())
        return;
    SaveUnitNodeFields();
    if (FConnectionHistory)
        FConnectionHistory->SaveToDatabase(true);
    TXMLNode found;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, found);
    GetDocument()->SetModified(true);
    if (!deep)
        SaveDocumentFile(GetDocument());
}
