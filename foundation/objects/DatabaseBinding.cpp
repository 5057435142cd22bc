// The database binding of model objects, fields and lists to the project
// database XML (Config.Dat).
//
// An object is bound to one element, found or added under its parent's
// element through its parent path; a field keeps its value as the text of an
// element of its own, an ID field either an ID element or a value element; a
// list keeps one element per item, or links items by a type element with an
// "ID" attribute. `deep` loads and saves are parts of a whole-tree operation
// and never write the file; single changes do.
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/RememberedCast.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/Utilities.h"
#include "foundation/xml/XMLInsertions.h"

#include <QHash>
#include <QVarLengthArray>

#include <vector>

#include <algorithm>
#include <array>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A hash of a name in which names equal but for the case of ASCII letters
// hash alike: its bytes with bit 5 set (which joins each capital to its small
// letter), from the first and the last eight bytes (overlapping in names
// shorter than sixteen), every block between them, and the length. False for
// a name with a byte beyond ASCII (its hash is then of no use).
[[gnu::always_inline]] inline bool CaselessAsciiHash(const char* name, std::size_t length, std::uint32_t& hash)
{
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t Bit5 = 0x2020202020202020ull;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (length >= 8) {
        std::memcpy(&first, name, 8);
        std::memcpy(&last, name + length - 8, 8);
    } else if (length >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, name, 4);
        std::memcpy(&high, name + length - 4, 4);
        first = low | std::uint64_t(high) << 32;
    } else {
        for (std::size_t i = 0; i < length; ++i)
            first |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    std::uint64_t bits = first | last;
    std::uint64_t mixed = ((first | Bit5) + length) * Multiplier ^ (last | Bit5);
    for (std::size_t at = 8; at + 8 < length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name + at, 8);
        bits |= word;
        mixed = (mixed ^ (mixed >> 29)) * Multiplier ^ (word | Bit5);
    }
    // The high bits down, then spread up again: a table's slot takes the low
    // bits of the hash.
    mixed = (mixed ^ (mixed >> 29)) * Multiplier;
    hash = static_cast<std::uint32_t>(mixed >> 32);
    return (bits & 0x8080808080808080ull) == 0;
}

TXMLNode FindOrAddPath(TXMLNode node, const QList<TXMLTagDescription>& path)
{
    for (const TXMLTagDescription& step : path) {
        if (!node)
            break;
        node = TXMLBase::FindOrAddChildByDescription(node, step, true, true);
    }
    return node;
}

// The ID element and the value element of an ID field under `parent`.
struct TIDOrValue
{
    TXMLNode IDElement;
    TXMLNode ValueElement;
};

TXMLNode FindChildElementIndexed(TXMLNode parent, const QString& name);

TIDOrValue FindIDOrValue(TXMLNode parent, const TFieldDynamic& field)
{
    TIDOrValue found;
    if (!field.GetIDElementName().isEmpty())
        found.IDElement = FindChildElementIndexed(parent, field.GetIDElementName());
    found.ValueElement = FindChildElementIndexed(parent, field.GetDatabaseElementName());
    return found;
}

// While a field list loads or saves its fields over one element, each field
// finds its element among that element's children without a walk over all of
// them (a walk per field would make large objects quadratic).
//
// Fields usually ask for their elements in the order the elements stand, so a
// cursor follows the child elements: when the one at the cursor has the name
// asked for, it is the answer unless an element of that name stands before it
// (the first child of each name wins). Every child passed is entered in a set
// by name, which settles that and answers names asked out of order, and kept
// in a list in order with the first child of its name, so that the cursor
// goes over children passed without looking at their names again; a name the
// set does not hold makes it take in the children ahead until one has the
// name. An element added by anyone else is still found (a name found nowhere
// falls back to the walk), and every removal of an element in this unit
// starts the scopes over.
class TChildIndexScope
{
public:
    // `expected`: about how many names will be asked (the set's first size).
    TChildIndexScope(TXMLNode node, int expected) : FNode(node), FExpected(expected), FPrevious(Current)
    {
        Current = this;
    }
    ~TChildIndexScope()
    {
        Current = FPrevious;
        // The storage stays for the next scope of this thread.
        if (FStore.SlotCount > Spare().SlotCount)
            std::swap(FStore, Spare());
        if (FPassed.capacity() > SparePassed().capacity())
            std::swap(FPassed, SparePassed());
    }
    TChildIndexScope(const TChildIndexScope&) = delete;
    TChildIndexScope& operator=(const TChildIndexScope&) = delete;

    static TChildIndexScope* For(TXMLNode node)
    {
        for (TChildIndexScope* scope = Current; scope; scope = scope->FPrevious)
            if (SameNode(scope->FNode, node))
                return scope;
        return nullptr;
    }
    static void ForgetAll()
    {
        for (TChildIndexScope* scope = Current; scope; scope = scope->FPrevious)
            scope->Forget();
    }

    // The first child element of that name (case ignored), appended when
    // there is none.
    TXMLNode FindOrAdd(const QString& name) { return Find(name, true); }

    // The first child element of that name (case ignored); when there is
    // none, appended with `add`, else nil.
    TXMLNode Find(const QString& name, bool add)
    {
        if (!FStarted)
            Start();
        if (FCursor < FPassed.size()) {
            const TPassed& passed = FPassed[FCursor];
            if (SameAsciiName(name, passed.Name, passed.Length)) {
                ++FCursor;
                return passed.First;
            }
        } else if (!IsNilNode(FFrontier)) {
            const TXMLNode child = FFrontier;
            const char* childName = child.name();
            const std::size_t length = std::strlen(childName);
            if (SameAsciiName(name, childName, length)) {
                const TXMLNode first = Pass(child, childName, Hash(childName, length), length);
                FCursor = FPassed.size();
                return first;
            }
        }
        TUtf8Name utf8(name);
        const std::uint32_t hash = Hash(utf8.Bytes(), utf8.Length());
        const std::uint32_t found = Find(hash, utf8.Bytes(), utf8.Length());
        if (found != NotFound) {
            // The cursor goes on after it.
            const TChild& child = FStore.Children[found];
            FCursor = child.Position == NotPassed ? FPassed.size() : child.Position + 1;
            return child.Node;
        }
        // Children ahead until one has the name.
        if (const TXMLNode child = EnterAhead(hash, utf8.Bytes(), utf8.Length()))
            return child;
        // Elements appended by others since the last child passed.
        if (FInsertedBefore == XMLElementsInsertedBefore()) {
            FFrontier = NextElement(IsNilNode(FLastPassed) ? FNode.first_child() : FLastPassed.next_sibling());
            if (const TXMLNode child = EnterAhead(hash, utf8.Bytes(), utf8.Length()))
                return child;
            // Every child is passed: there is none of that name.
            if (!add)
                return TXMLNode();
            // Appended after every child passed.
            const TXMLNode element = TXMLBase::AddElement(FNode, name);
            const char* elementName = element.name();
            const std::size_t length = std::strlen(elementName);
            return Pass(element, elementName, Hash(elementName, length), length);
        }
        // An element may have been placed among the children passed: the
        // walk settles it.
        TXMLNode element = TXMLBase::FindChildElement(FNode, name, false);
        if (!element) {
            if (!add)
                return TXMLNode();
            element = TXMLBase::AddElement(FNode, name);
        }
        const char* elementName = element.name();
        const std::size_t length = std::strlen(elementName);
        return Enter(element, elementName, Hash(elementName, length), length, NotPassed);
    }

private:
    struct TChild
    {
        TXMLNode Node;
        const char* Name;       // the element's own (pugixml keeps it while the element lives)
        std::uint32_t Length;   // of the name in bytes
        std::uint32_t Position; // in the list of children passed, or NotPassed
    };
    // A child passed, with the first child of its name (itself, or one
    // passed or entered before it).
    struct TPassed
    {
        TXMLNode Node;
        TXMLNode First;
        const char* Name;
        std::size_t Length;
    };
    // A name asked for, as UTF-8 with a NUL after it; the usual short ASCII
    // names without allocating.
    class TUtf8Name
    {
    public:
        explicit TUtf8Name(const QString& name)
        {
            const auto* units = reinterpret_cast<const char16_t*>(name.constData());
            const std::size_t size = static_cast<std::size_t>(name.size());
            if (size < sizeof FShort && NarrowAscii(units, size, FShort)) {
                FShort[size] = '\0';
                FBytes = FShort;
                FLength = size;
                return;
            }
            FLong = name.toUtf8();
            FBytes = FLong.constData();
            FLength = static_cast<std::size_t>(FLong.size());
        }
        const char* Bytes() const { return FBytes; }
        std::size_t Length() const { return FLength; }

    private:
        // Writes the units as bytes while each is ASCII; false at the first
        // that is not.
        static bool NarrowAscii(const char16_t* units, std::size_t size, char* out)
        {
            std::size_t at = 0;
#if defined(__SSE2__)
            for (; at + 8 <= size; at += 8) {
                const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
                if (_mm_movemask_epi8(
                        _mm_cmpeq_epi16(_mm_and_si128(eight, _mm_set1_epi16(-0x80)), _mm_setzero_si128())) != 0xFFFF)
                    return false;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(eight, eight));
            }
#endif
            for (; at < size; ++at) {
                if (units[at] >= 0x80)
                    return false;
                out[at] = static_cast<char>(units[at]);
            }
            return true;
        }

        char FShort[64];
        QByteArray FLong;
        const char* FBytes;
        std::size_t FLength;
    };
    struct TSlot
    {
        std::uint32_t Hash;
        std::uint32_t IndexPlusOne; // 0: empty
    };
    // Room for SlotCount slots (a power of two, or 0) and three quarters as
    // many children.
    struct TStorage
    {
        std::unique_ptr<TChild[]> Children;
        std::unique_ptr<TSlot[]> Slots;
        std::size_t SlotCount = 0;

        void Allocate(std::size_t slotCount)
        {
            Children = std::make_unique_for_overwrite<TChild[]>(slotCount / 4 * 3);
            Slots = std::make_unique_for_overwrite<TSlot[]>(slotCount);
            SlotCount = slotCount;
        }
    };
    static constexpr std::uint32_t NotFound = ~std::uint32_t(0);
    static constexpr std::uint32_t NotPassed = ~std::uint32_t(0);

    static TStorage& Spare()
    {
        static thread_local TStorage spare;
        return spare;
    }
    static std::vector<TPassed>& SparePassed()
    {
        static thread_local std::vector<TPassed> spare;
        return spare;
    }
    // The node or the first element after it, or nil.
    static TXMLNode NextElement(TXMLNode node)
    {
        while (!IsNilNode(node) && node.type() != pugi::node_element)
            node = node.next_sibling();
        return node;
    }

    static bool IsAscii(const char* name, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(name[i]) >= 0x80)
                return false;
        return true;
    }
    static char Lower(char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    static QByteArray Folded(const char* name, std::size_t length)
    {
        return QString::fromUtf8(name, static_cast<qsizetype>(length)).toCaseFolded().toUtf8();
    }

    // Names that compare equal ignoring case hash alike: ASCII names as
    // CaselessAsciiHash hashes them, others by their case-folded text.
    [[gnu::always_inline]] static inline std::uint32_t Hash(const char* name, std::size_t length)
    {
        std::uint32_t hash = 0;
        if (!CaselessAsciiHash(name, length, hash)) [[unlikely]]
            return static_cast<std::uint32_t>(qHash(Folded(name, length)));
        return hash;
    }
    static bool SameName(const char* a, std::size_t aLength, const char* b, std::size_t bLength)
    {
        if (!IsAscii(a, aLength) || !IsAscii(b, bLength))
            return Folded(a, aLength) == Folded(b, bLength);
        if (aLength != bLength)
            return false;
        for (std::size_t i = 0; i < aLength; ++i)
            if (Lower(a[i]) != Lower(b[i]))
                return false;
        return true;
    }
    // Whether an ASCII name equals an element's ASCII name of `length` bytes
    // ignoring case (false as soon as either holds anything else: the set
    // decides those).
    static bool SameAsciiName(const QString& name, const char* element, std::size_t length)
    {
        const auto* unit = reinterpret_cast<const char16_t*>(name.constData());
        const std::size_t size = static_cast<std::size_t>(name.size());
        // A name of another length differs (ASCII letters are one byte each).
        if (length != size)
            return false;
        std::size_t at = 0;
#if defined(__SSE2__)
        // Eight at a time while they are the same exactly (the usual case),
        // the last eight overlapping the block before.
        const auto sameEight = [&](std::size_t from) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(element + from));
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(unit + from));
            const __m128i widened = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
            return _mm_movemask_epi8(bytes) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi16(widened, units)) == 0xFFFF;
        };
        for (; at + 8 <= size; at += 8)
            if (!sameEight(at))
                break;
        // (Every block before matched when the loop ran to its end.)
        if (at + 8 > size && at < size && at >= 8 && sameEight(size - 8))
            return true;
#endif
        for (; at < size; ++at) {
            const auto byte = static_cast<unsigned char>(element[at]);
            if (unit[at] == byte && byte != 0 && byte < 0x80)
                continue;
            // Only letters may differ, and only in case.
            const unsigned folded = byte | 0x20u;
            if ((unit[at] | 0x20u) != folded || folded < 'a' || folded > 'z')
                return false;
        }
        return true;
    }

    // The child of that name, or NotFound.
    std::uint32_t Find(std::uint32_t hash, const char* name, std::size_t length) const
    {
        const TSlot* table = FStore.Slots.get();
        for (std::size_t slot = hash & FMask; table[slot].IndexPlusOne != 0; slot = (slot + 1) & FMask) {
            if (table[slot].Hash != hash)
                continue;
            const TChild& child = FStore.Children[table[slot].IndexPlusOne - 1];
            if (child.Name == name || SameName(child.Name, child.Length, name, length))
                return table[slot].IndexPlusOne - 1;
        }
        return NotFound;
    }
    // Enters the child unless one of its name is entered (the first one
    // wins); the node entered under its name.
    [[gnu::always_inline]] inline TXMLNode Enter(TXMLNode node, const char* name, std::uint32_t hash,
                                                 std::size_t length, std::uint32_t position)
    {
        if (FCount >= FLimit) [[unlikely]]
            Grow();
        // One probe finds a child of the same name or the free slot.
        TSlot* table = FStore.Slots.get();
        std::size_t slot = hash & FMask;
        for (; table[slot].IndexPlusOne != 0; slot = (slot + 1) & FMask) {
            if (table[slot].Hash != hash)
                continue;
            const TChild& entered = FStore.Children[table[slot].IndexPlusOne - 1];
            if (SameName(entered.Name, entered.Length, name, length))
                return entered.Node;
        }
        FStore.Children[FCount++] = TChild{node, name, static_cast<std::uint32_t>(length), position};
        table[slot] = TSlot{hash, static_cast<std::uint32_t>(FCount)};
        return node;
    }
    // Passes a child: enters it and adds it to the list of children passed;
    // the first child of its name.
    TXMLNode Pass(TXMLNode child, const char* name, std::uint32_t hash, std::size_t length)
    {
        FLastPassed = child;
        if (SameNode(FFrontier, child))
            FFrontier = NextElement(child.next_sibling());
        const TXMLNode first = Enter(child, name, hash, length, static_cast<std::uint32_t>(FPassed.size()));
        FPassed.push_back(TPassed{child, first, name, length});
        return first;
    }
    // Enters the children from the frontier on until one has the name (its
    // UTF-8 bytes and hash); that one, or nil at the end.
    TXMLNode EnterAhead(std::uint32_t hash, const char* utf8, std::size_t utf8Length)
    {
        while (!IsNilNode(FFrontier)) {
            const TXMLNode child = FFrontier;
            const char* childName = child.name();
            const std::size_t length = std::strlen(childName);
            const std::uint32_t childHash = Hash(childName, length);
            const TXMLNode first = Pass(child, childName, childHash, length);
            if (SameNode(first, child) && childHash == hash && SameName(childName, length, utf8, utf8Length)) {
                FCursor = FPassed.size();
                return child;
            }
        }
        return TXMLNode();
    }

    // Twice the room, the entries kept.
    void Grow()
    {
        const std::size_t used = FMask + 1;
        TStorage old;
        std::swap(old, FStore);
        Prepare(used * 2);
        std::copy(old.Children.get(), old.Children.get() + FCount, FStore.Children.get());
        TSlot* table = FStore.Slots.get();
        for (std::size_t i = 0; i < used; ++i) {
            const TSlot& entry = old.Slots[i];
            if (entry.IndexPlusOne == 0)
                continue;
            std::size_t slot = entry.Hash & FMask;
            while (table[slot].IndexPlusOne != 0)
                slot = (slot + 1) & FMask;
            table[slot] = entry;
        }
    }
    // Empty table, at least `slotCount` (a power of two) of them.
    void Prepare(std::size_t slotCount)
    {
        if (FStore.SlotCount < slotCount) {
            if (Spare().SlotCount >= slotCount)
                std::swap(FStore, Spare());
            else
                FStore.Allocate(slotCount);
        }
        FMask = slotCount - 1;
        FLimit = slotCount / 4 * 3;
        // All zero: every slot empty.
        std::memset(FStore.Slots.get(), 0, slotCount * sizeof(TSlot));
    }

    void Start()
    {
        const std::size_t expected = static_cast<std::size_t>(std::max(FExpected, 0)) + 4;
        std::size_t size = 16;
        while (size * 3 < expected * 4)
            size *= 2;
        FCount = 0;
        Prepare(size);
        if (FPassed.capacity() == 0)
            std::swap(FPassed, SparePassed());
        FPassed.clear();
        FCursor = 0;
        FFrontier = NextElement(FNode.first_child());
        FLastPassed = TXMLNode();
        FInsertedBefore = XMLElementsInsertedBefore();
        FStarted = true;
    }
    void Forget()
    {
        FFrontier = TXMLNode();
        FStarted = false;
    }

    static inline thread_local TChildIndexScope* Current = nullptr;
    TXMLNode FNode;
    int FExpected;
    TChildIndexScope* FPrevious;
    // The children passed, in the order entered (the first of each name),
    // and open addressing over them, at most three quarters full. Only the first
    // FMask + 1 table are in use (the storage may be larger).
    TStorage FStore;
    std::size_t FCount = 0;
    std::size_t FMask = 0;
    // The children the slots in use take before they grow (three quarters).
    std::size_t FLimit = 0;
    // The children passed, in order (their number: where the frontier
    // stands); the place in it of the next child the cursor looks at (at its
    // end: the frontier); the next child not passed yet, nil at the end.
    std::vector<TPassed> FPassed;
    std::size_t FCursor = 0;
    TXMLNode FFrontier;
    // The last child the frontier passed or the scope appended (nil before
    // the first), and the count of elements placed before others at the
    // start: while it stays, every child after the last passed was appended
    // after it.
    TXMLNode FLastPassed;
    std::uint64_t FInsertedBefore = 0;
    bool FStarted = false;
};

// The first child element of that name (case ignored), through the index of
// the children when a scope is open over the parent.
TXMLNode FindChildElementIndexed(TXMLNode parent, const QString& name)
{
    if (TChildIndexScope* scope = TChildIndexScope::For(parent))
        return scope->Find(name, false);
    return TXMLBase::FindChildElement(parent, name, false);
}

void DeleteNode(TXMLNode node)
{
    // (Nothing is removed for a nil node: the scopes stay.)
    if (!node)
        return;
    TChildIndexScope::ForgetAll();
    TXMLBase::DeleteXMLNode(node);
}

void DeleteQuietly(TXMLNode node)
{
    try {
        DeleteNode(node);
    } catch (...) {
    }
}

// Loads an ID field from under `parent`: the ID element's text when there is
// one (the number is left as it was), else the value element's value (an
// unreadable one gives the default) with the ID cleared, else the default.
// `setID` stores the ID text. Answers the element read, if any.
template <class TSetID> TXMLNode LoadIDOrValue(TXMLBase* document, TXMLNode parent, TFieldDynamic& field, TSetID setID)
{
    const TIDOrValue found = FindIDOrValue(parent, field);
    if (found.IDElement) {
        setID(TXMLBase::GetNodeText(found.IDElement));
        return found.IDElement;
    }
    if (found.ValueElement) {
        setID(QString());
        try {
            field.ReadDatabaseValue(document, found.ValueElement);
        } catch (const std::exception&) {
            field.ResetToDefault();
        }
        return found.ValueElement;
    }
    field.ResetToDefault();
    return TXMLNode();
}

// Stores an ID field under `parent`: the ID element when the field has an ID
// text, else the value element; the other one is removed. A missing element
// is added at `position` (-1: appended). Answers the element written.
TXMLNode StoreIDOrValue(TXMLBase* document, TXMLNode parent, TFieldDynamic& field, const QString& idText, int position)
{
    TIDOrValue found = FindIDOrValue(parent, field);
    // Without an ID element name an ID cannot be kept: the value is stored.
    if (!idText.trimmed().isEmpty() && !field.GetIDElementName().isEmpty()) {
        if (!found.IDElement)
            found.IDElement = TXMLBase::AddElement(parent, field.GetIDElementName(), position);
        TXMLBase::SetNodeText(found.IDElement, idText);
        DeleteQuietly(found.ValueElement);
        return found.IDElement;
    }
    if (!found.ValueElement)
        found.ValueElement = TXMLBase::AddElement(parent, field.GetDatabaseElementName(), position);
    field.WriteDatabaseValue(document, found.ValueElement);
    DeleteQuietly(found.IDElement);
    return found.ValueElement;
}

// An element's name is the text in any case, compared as the document's
// search for a child element compares them: ASCII letters by their lower
// case, from the first character beyond ASCII on the whole texts by Unicode.
bool SameElementName(const char* name, const QString& text)
{
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const auto byUnicode = [&] { return QString::compare(QString::fromUtf8(name), text, Qt::CaseInsensitive) == 0; };
    qsizetype i = 0;
    for (; name[i] != 0 && i < size; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const char16_t unit = units[i].unicode();
        if (byte >= 0x80 || unit >= 0x80)
            return byUnicode();
        if (lower(byte) != lower(unit))
            return false;
    }
    if (name[i] == 0 && i == size)
        return true;
    const bool beyondAscii =
        (name[i] != 0 && static_cast<unsigned char>(name[i]) >= 0x80) || (i < size && units[i].unicode() >= 0x80);
    return beyondAscii && byUnicode();
}

// ---- Saves into the elements a save left ----------------------------------------------
//
// A deep save into an element whose children stand as a save into an empty
// element adds them writes the values alone: the same children, names and
// texts result, without a search per field or a node made anew.

// Whether an element's name is the text exactly (as AddElement names it).
bool SameNameExactly(const char* name, const QString& text)
{
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const char16_t unit = units[i].unicode();
        if (byte == 0)
            return false;
        if (byte >= 0x80 || unit >= 0x80)
            return QString::fromUtf8(name) == text;
        if (byte != unit)
            return false;
    }
    return name[i] == 0;
}

// Whether an element's name is the shared text `name` (a kept copy, never
// changed, as element names are) exactly. The texts' bytes are kept by their
// address in a small table of this thread, so that a name met again is
// compared byte by byte without converting it.
bool SameNameAsShared(const char* childName, const QString& name)
{
    static constexpr std::size_t MaxBytes = 46;
    struct TSlot
    {
        const QString* Text = nullptr;
        // Plain ASCII no longer than MaxBytes (else compared as text).
        bool Ascii = false;
        std::uint8_t Length = 0;
        char Bytes[MaxBytes] = {};
    };
    static thread_local std::array<TSlot, 256> table{};
    TSlot& slot = table[(reinterpret_cast<std::uintptr_t>(&name) * 0x9E3779B97F4A7C15ull) >> 56];
    if (slot.Text != &name) [[unlikely]] {
        const qsizetype size = name.size();
        const auto* units = reinterpret_cast<const char16_t*>(name.constData());
        slot.Text = &name;
        slot.Ascii = size <= qsizetype(MaxBytes) &&
                     std::all_of(units, units + size, [](char16_t unit) { return unit != 0 && unit < 0x80; });
        slot.Length = slot.Ascii ? std::uint8_t(size) : 0;
        for (std::size_t i = 0; i < slot.Length; ++i)
            slot.Bytes[i] = static_cast<char>(units[i]);
    }
    if (!slot.Ascii)
        return SameNameExactly(childName, name);
    // (Stops at the first byte that differs: a shorter name's 0 differs.)
    std::size_t i = 0;
    while (i < slot.Length && childName[i] == slot.Bytes[i])
        ++i;
    return i == slot.Length && childName[i] == 0;
}

// The text of an element that holds nothing but its text, if any: no
// attribute, no child but one text (a child or embedded). SetNodeText leaves
// such an element as it leaves an empty one: one text, the one given. `text`
// is the node that holds it (the element itself for embedded text), nil for
// none; false for an element that holds more. `element` is an element node.
bool OnlyTextOf(TXMLNode element, TXMLNode& text)
{
    if (!IsNilAttribute(element.first_attribute()))
        return false;
    const TXMLNode first = element.first_child();
    // (An element's value is its embedded text: TXMLBase::HasEmbeddedText.)
    const bool embedded = *element.value() != 0;
    if (IsNilNode(first)) {
        text = embedded ? element : NilNode();
        return true;
    }
    if (embedded || first.type() != pugi::node_pcdata || !IsNilNode(first.next_sibling()))
        return false;
    text = first;
    return true;
}

// Whether a field writes into `child` (an element) what it writes into the
// element a save adds for it, named as its ID element (`byID`) or as its
// value element; `text` as OnlyTextOf gives it.
bool StandsAsSaved(const TFieldDynamic& field, TXMLNode child, bool byID, TXMLNode& text)
{
    if (field.GetDatabaseParentNodeDescCount() != 0)
        return false;
    const QString& name = byID ? field.GetIDElementName() : field.GetDatabaseElementName();
    if (name.isEmpty())
        return false;
    // A value element's name is a shared text; an ID element's the field's own.
    const char* childName = child.name();
    return (byID ? SameNameExactly(childName, name) : SameNameAsShared(childName, name)) && OnlyTextOf(child, text);
}

// Whether a text node holds the text `value` (`length` bytes, none of them 0).
bool HoldsText(TXMLNode text, const char* value, std::size_t length)
{
    if (IsNilNode(text))
        return false;
    // (Stops at the first byte that differs: the node's ends with its 0.)
    const char* held = text.value();
    std::size_t i = 0;
    while (i < length && held[i] == value[i])
        ++i;
    return i == length && held[i] == 0;
}

// For a field whose WriteDatabaseValue writes `value` as the element's
// text: when the child stands as saved, the value is written into it, and a
// text that stands already is compared where it stands, and left.
bool SaveValueTextChild(TFieldDynamic& field, TXMLNode child, const char* value, std::size_t length)
{
    TXMLNode text = NilNode();
    if (!StandsAsSaved(field, child, false, text))
        return false;
    if (!HoldsText(text, value, length))
        TXMLBase::SetNodeTextUtf8(child, value);
    field.MarkSaved();
    return true;
}

// SaveValueTextChild for a field whose value element is named `name` (its
// plain ASCII bytes, the field's element name), writing `stored`.
bool SaveStoredText(TFieldDynamic& field, TXMLNode child, const std::string& name,
                    const TFieldDynamic::TStoredText& stored)
{
    if (field.GetDatabaseParentNodeDescCount() != 0 || name.empty())
        return false;
    // (Stops at the first byte that differs: a shorter name's 0 differs.)
    const char* childName = child.name();
    const std::size_t length = name.size();
    for (std::size_t i = 0; i < length; ++i)
        if (childName[i] != name[i])
            return false;
    TXMLNode text = NilNode();
    if (childName[length] != 0 || !OnlyTextOf(child, text))
        return false;
    if (!HoldsText(text, stored.Data, stored.Length))
        TXMLBase::SetNodeTextUtf8(child, stored.Data);
    field.MarkSaved();
    return true;
}

// Whether a text node holds `value` as SetNodeText writes it, told without
// converting it: false for a text with a character beyond ASCII or a 0
// (SetNodeText then decides).
bool HoldsAsciiText(TXMLNode text, const QString& value)
{
    if (IsNilNode(text))
        return false;
    const char* held = text.value();
    const auto* units = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        // (Stops at the node's 0, which no unit here matches.)
        const char16_t unit = units[i];
        if (unit == 0 || unit >= 0x80 || static_cast<unsigned char>(held[i]) != unit)
            return false;
    }
    return held[size] == 0;
}

// SaveValueTextChild for a field whose WriteDatabaseValue writes `value`
// with SetNodeText.
bool SaveValueTextChild(TFieldDynamic& field, TXMLNode child, const QString& value)
{
    TXMLNode text = NilNode();
    if (!StandsAsSaved(field, child, false, text))
        return false;
    if (!HoldsAsciiText(text, value))
        TXMLBase::SetNodeText(child, value);
    field.MarkSaved();
    return true;
}

// Whether StoreIDOrValue stores the field by its ID text.
bool StoredByID(const TFieldDynamic& field, const QString& idText)
{
    return !field.GetIDElementName().isEmpty() &&
           !std::all_of(idText.begin(), idText.end(), [](QChar c) { return c.isSpace(); });
}

// As StoreIDOrValue writes into an element that holds neither element; a
// value through `saveValue`.
template <class TSaveValue>
bool SaveIDOrValueChild(TFieldDynamic& field, TXMLNode child, const QString& idText, const TSaveValue& saveValue)
{
    if (!StoredByID(field, idText))
        return saveValue();
    TXMLNode text = NilNode();
    if (!StandsAsSaved(field, child, true, text))
        return false;
    TXMLBase::SetNodeText(child, idText);
    field.MarkSaved();
    return true;
}

// The names of the children passed, compared as the child index compares
// them (ASCII letters by their lower case). Names beyond ASCII are not kept:
// the caller gives up on them.
class TPassedNames
{
public:
    // The hash of a name no child passed had, for Add; false when one had
    // it, and for a name beyond ASCII (which cannot be told here).
    bool Lacks(const char* name, std::size_t length, std::uint32_t& hash) const
    {
        return CaselessAsciiHash(name, length, hash) && !Holds(name, length, hash);
    }
    // The longest text the QString form tells.
    static constexpr std::size_t MaxText = 64;
    bool Lacks(const QString& name) const
    {
        char ascii[MaxText];
        const qsizetype size = name.size();
        if (size > qsizetype(sizeof ascii))
            return false;
        const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
        char16_t high = 0;
        for (qsizetype i = 0; i < size; ++i) {
            high |= units[i];
            ascii[i] = static_cast<char>(units[i]);
        }
        std::uint32_t hash;
        return high < 0x80 && Lacks(ascii, static_cast<std::size_t>(size), hash);
    }
    // Notes a name (with the hash Lacks gave; the element keeps the text).
    void Add(const char* name, std::size_t length, std::uint32_t hash)
    {
        FBits[(hash >> 6) & (BitWords - 1)] |= std::uint64_t(1) << (hash & 63);
        FNames.append(TName{name, static_cast<std::uint32_t>(length), hash});
    }

private:
    struct TName
    {
        const char* Text;
        std::uint32_t Length;
        std::uint32_t Hash;
    };
    static constexpr std::size_t BitWords = 16;

    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
    bool Holds(const char* name, std::size_t length, std::uint32_t hash) const
    {
        if (!(FBits[(hash >> 6) & (BitWords - 1)] & (std::uint64_t(1) << (hash & 63))))
            return false;
        for (const TName& passed : FNames) {
            if (passed.Hash != hash || passed.Length != length)
                continue;
            std::size_t i = 0;
            while (i < length && Lower(passed.Text[i]) == Lower(name[i]))
                ++i;
            if (i == length)
                return true;
        }
        return false;
    }

    std::uint64_t FBits[BitWords] = {};
    QVarLengthArray<TName, 32> FNames;
};

} // namespace

// ---- TObjectBasic ---------------------------------------------------------------

void TObjectBasic::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    SetDatabaseBinding(document, node);
}

void TObjectBasic::BindDatabaseElement(TXMLBase* document, TXMLNode parentNode)
{
    if (!document || !parentNode)
        return;
    BindDatabaseNode(document, FindOrAddDatabaseElement(document, parentNode));
}

bool TObjectBasic::IsDatabaseBound() const
{
    return FRare && FRare->Binding.Document && FRare->Binding.DatabaseNode;
}

void TObjectBasic::DeleteDatabaseNode()
{
    if (!IsDatabaseBound())
        return;
    TXMLNode node = GetDatabaseNode();
    ClearDatabaseNode();
    DeleteNode(node);
}

void TObjectBasic::LoadFromDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::LoadFromDatabase(bool deep)
{
    TXMLNode element;
    LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TObjectBasic::SaveToDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::SaveToDatabase(bool deep)
{
    TXMLNode element;
    SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

TXMLNode TObjectBasic::FindOrAddDatabaseParentNode(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return node;
    return PathsPart() ? FindOrAddPath(node, PathsPart()->DatabaseParentPath) : node;
}

TXMLNode TObjectBasic::FindOrAddDatabaseElement(TXMLBase* document, TXMLNode node)
{
    if (!document || IsNilNode(node))
        return TXMLNode();
    const TXMLNode parent = PathsPart() ? FindOrAddPath(node, PathsPart()->DatabaseParentPath) : node;
    if (TChildIndexScope* scope = TChildIndexScope::For(parent))
        return scope->FindOrAdd(GetDatabaseElementName());
    return TXMLBase::FindOrAddChildElement(parent, GetDatabaseElementName(), false);
}

// ---- Fields ----------------------------------------------------------------------

void TFieldDynamic::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    if (!document || IsNilNode(node))
        return;
    element = FindOrAddDatabaseElement(document, node);
    ReadDatabaseValue(document, element);
    MarkSaved();
}

bool TFieldDynamic::LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    LoadFromDatabaseNode(document, node, deep, element);
    return true;
}

bool TFieldIPAddress::LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    // As TFieldDynamic::LoadFromDatabaseNode with ReadDatabaseValue.
    if (!document || IsNilNode(node))
        return true;
    element = FindOrAddDatabaseElement(document, node);
    quint32 address = 0;
    if (!ReadDatabaseAddress(element, address))
        return false;
    SetValue(address);
    MarkSaved();
    return true;
}

bool TFieldIPAddressID::LoadFromDatabaseNodeUnlessRefused(TXMLBase* document, TXMLNode node, bool deep,
                                                          TXMLNode& element)
{
    return TFieldDynamic::LoadFromDatabaseNodeUnlessRefused(document, node, deep, element);
}

bool TFieldDynamic::LoadFromFoundDatabaseElement(TXMLBase* document, TXMLNode node, TXMLNode child, TXMLNode& element)
{
    if (!document || !node || !child || child.parent() != node || child.type() != pugi::node_element)
        return false;
    if (!GetDatabaseParentPath().isEmpty() || TChildIndexScope::For(node))
        return false;
    if (!SameElementName(child.name(), GetDatabaseElementName()))
        return false;
    element = child;
    ReadDatabaseValue(document, element);
    MarkSaved();
    return true;
}

void TFieldDynamic::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    if (!document || !node)
        return;
    element = FindOrAddDatabaseElement(document, node);
    WriteDatabaseValue(document, element);
    MarkSaved();
}

void TFieldDynamic::LoadFromDatabaseElement(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    if (!document || !node)
        return;
    element = LoadIDOrValue(document, FindOrAddDatabaseParentNode(document, node), *this,
                            [this](const QString& id) { AssignIDText(id); });
    MarkSaved();
}

void TFieldDynamic::SaveToDatabaseElement(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    if (!document || !node)
        return;
    element = StoreIDOrValue(document, FindOrAddDatabaseParentNode(document, node), *this, StoredIDText(), -1);
    MarkSaved();
}

void TFieldIPAddressID::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    LoadFromDatabaseElement(document, node, deep, element);
}

void TFieldIPAddressID::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    SaveToDatabaseElement(document, node, deep, element);
}

void TFieldIntegerID::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    LoadFromDatabaseElement(document, node, deep, element);
}

void TFieldIntegerID::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode& element)
{
    SaveToDatabaseElement(document, node, deep, element);
}

bool TFieldDynamic::SaveToDatabaseChild(TXMLBase*, TXMLNode)
{
    return false;
}

// (Each the text its StoredValueText tells, as this class tells it.)
bool TFieldInteger::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    TStoredText text;
    TFieldInteger::StoredValueText(text);
    return SaveValueTextChild(*this, child, text.Data, text.Length);
}

bool TFieldByte::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    TStoredText text;
    TFieldByte::StoredValueText(text);
    return SaveValueTextChild(*this, child, text.Data, text.Length);
}

bool TFieldBoolean::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    TStoredText text;
    TFieldBoolean::StoredValueText(text);
    return SaveValueTextChild(*this, child, text.Data, text.Length);
}

// (Each writes the text its WriteDatabaseValue writes.)
bool TFieldDouble::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    return SaveValueTextChild(*this, child, FloatToStoredText(FValue));
}

bool TFieldStringBase::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    return SaveValueTextChild(*this, child, GetHexEncoded() ? EncodeHex(FValue) : FValue);
}

bool TFieldIPAddress::SaveToDatabaseChild(TXMLBase*, TXMLNode child)
{
    return SaveValueTextChild(*this, child, IPAddressToText(FValue));
}

bool TFieldIPAddressID::SaveToDatabaseChild(TXMLBase* document, TXMLNode child)
{
    return SaveIDOrValueChild(*this, child, StoredIDText(),
                              [&] { return TFieldIPAddress::SaveToDatabaseChild(document, child); });
}

bool TFieldIntegerID::SaveToDatabaseChild(TXMLBase* document, TXMLNode child)
{
    return SaveIDOrValueChild(*this, child, StoredIDText(),
                              [&] { return TFieldInteger::SaveToDatabaseChild(document, child); });
}

bool TFieldDynamic::StoredValueText(TStoredText&) const
{
    return false;
}

namespace {
// The digits TXMLBase::SetNodeInteger writes.
void StoreDigits(qint32 value, TFieldDynamic::TStoredText& text)
{
    text.Length = std::size_t(std::to_chars(text.Room, text.Room + sizeof text.Room - 1, value).ptr - text.Room);
    text.Room[text.Length] = 0;
    text.Data = text.Room;
}
} // namespace

// (Each the text its SaveToDatabaseChild writes.)
bool TFieldInteger::StoredValueText(TStoredText& text) const
{
    StoreDigits(FValue, text);
    return true;
}

bool TFieldByte::StoredValueText(TStoredText& text) const
{
    StoreDigits(FValue, text);
    return true;
}

bool TFieldBoolean::StoredValueText(TStoredText& text) const
{
    // The text TXMLBase::SetNodeBoolean writes.
    text.Data = FValue ? "1" : "0";
    text.Length = 1;
    return true;
}

bool TFieldIntegerID::StoredValueText(TStoredText& text) const
{
    // Stored by its ID: in the ID element.
    if (StoredByID(*this, StoredIDText()))
        return false;
    return TFieldInteger::StoredValueText(text);
}

// ---- Field lists ------------------------------------------------------------------

void TFieldListDynamic::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode&)
{
    if (!document || IsNilNode(node) || GetCount() == 0)
        return;
    TChildIndexScope index(node, GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        // Every entry is a field (AddField is the only way in).
        TFieldDynamic* field = i < EntryCount() ? static_cast<TFieldDynamic*>(EntryAt(i)) : GetField(i);
        if (!field) {
            ShowError(QStringLiteral("Error loading database field ") + QString::number(i));
            continue;
        }
        if (!field->GetInDatabase())
            continue;
        // A field that refuses its stored text gets its default.
        bool loaded = false;
        try {
            TXMLNode element = NilNode();
            loaded = field->LoadFromDatabaseNodeUnlessRefused(document, node, deep, element);
        } catch (const std::exception&) {
        }
        if (!loaded)
            field->ResetToDefault();
    }
}

void TFieldListDynamic::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode&)
{
    if (!document || !node || GetCount() == 0)
        return;
    {
        TChildIndexScope index(node, GetCount());
        for (int i = 0; i < GetCount(); ++i) {
            TFieldDynamic* field = GetField(i);
            if (!field) {
                ShowError(QStringLiteral("Error saving database field ") + QString::number(i));
                continue;
            }
            if (!field->GetInDatabase())
                continue;
            TXMLNode element;
            field->SaveToDatabaseNode(document, node, deep, element);
        }
    }
    if (!deep)
        SaveDocumentFile(document);
}

namespace {

// The element names of the database fields of the field list proven last:
// each name plain ASCII, and no name of one field the name of another in any
// case. Rows of one class carry the same names (shared texts: one kept copy
// per name), so the proof made for one row holds for the next while every
// field's names are the same texts as those proven. A name given anew is
// another text, and the proof is made again.
class TProvenNames
{
public:
    // Whether a proof for `count` fields stands (each field then to be
    // matched with Matches).
    bool Covers(int count) const { return FProven && count == static_cast<int>(FEntries.size()); }
    // Whether field `index` of the list carries the names proven for that
    // place (under a proof that covers the list).
    bool Matches(int index, const TFieldDynamic* field) const
    {
        const TEntry& entry = FEntries[std::size_t(index)];
        if (!field || field->GetInDatabase() != entry.InDatabase)
            return false;
        if (!entry.InDatabase)
            return true;
        const QString& idName = field->GetIDElementName();
        return &field->GetDatabaseElementName() == entry.Name &&
               ((idName.constData() == entry.IDName.constData() && idName.size() == entry.IDName.size()) ||
                idName == entry.IDName);
    }
    // The plain ASCII bytes of the value element name of field `index`
    // (under a proof that covers the list, the field in the database).
    const std::string& NameBytes(int index) const { return FEntries[std::size_t(index)].NameBytes; }
    // Proves the names of the list's fields (`count` of them, `fieldAt`
    // answers each) distinct ignoring case and plain ASCII; whether they are.
    template <class TFieldAt> bool Prove(int count, const TFieldAt& fieldAt);

private:
    struct TEntry
    {
        bool InDatabase = false;
        // A shared text (kept for good, never changed): the same address is
        // the same text.
        const QString* Name = nullptr;
        // An ID element name is the field's own text: compared by its characters.
        QString IDName;
        // The ASCII bytes of the names, for the proof.
        std::string NameBytes;
        std::string IDNameBytes;
    };

    static bool Ascii(const QString& text, std::string& bytes)
    {
        bytes.clear();
        bytes.reserve(std::size_t(text.size()));
        for (QChar c : text) {
            if (c.unicode() >= 0x80)
                return false;
            bytes.push_back(static_cast<char>(c.unicode()));
        }
        return true;
    }

    static constexpr std::size_t MaxIDFieldName = TPassedNames::MaxText;

    std::vector<TEntry> FEntries;
    bool FProven = false;
};

template <class TFieldAt> bool TProvenNames::Prove(int count, const TFieldAt& fieldAt)
{
    FEntries.clear();
    FProven = false;
    FEntries.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const TFieldDynamic* field = fieldAt(i);
        if (!field) {
            FEntries.clear();
            return false;
        }
        TEntry& entry = FEntries[std::size_t(i)];
        entry.InDatabase = field->GetInDatabase();
        if (entry.InDatabase) {
            entry.Name = &field->GetDatabaseElementName();
            entry.IDName = field->GetIDElementName();
        }
    }
    // Each name against those of the fields before it (an ID field
    // chooses one of its two, and looks for both among those before).
    TPassedNames passed;
    for (TEntry& entry : FEntries) {
        if (!entry.InDatabase)
            continue;
        const bool byID = !entry.IDName.isEmpty();
        std::uint32_t nameHash;
        std::uint32_t idHash = 0;
        if (!Ascii(*entry.Name, entry.NameBytes) ||
            !passed.Lacks(entry.NameBytes.data(), entry.NameBytes.size(), nameHash))
            return false;
        // (An ID field's names are only compared up to this length.)
        if (byID && (entry.NameBytes.size() > MaxIDFieldName || std::size_t(entry.IDName.size()) > MaxIDFieldName ||
                     !Ascii(entry.IDName, entry.IDNameBytes) ||
                     !passed.Lacks(entry.IDNameBytes.data(), entry.IDNameBytes.size(), idHash)))
            return false;
        passed.Add(entry.NameBytes.data(), entry.NameBytes.size(), nameHash);
        if (byID)
            passed.Add(entry.IDNameBytes.data(), entry.IDNameBytes.size(), idHash);
    }
    FProven = true;
    return true;
}

} // namespace

void TFieldListDynamic::RewriteDatabaseNode(TXMLBase* document, TXMLNode node)
{
    if (!document || IsNilNode(node))
        return;
    const auto fieldAt = [this](int i) {
        return i < EntryCount() ? static_cast<TFieldDynamic*>(EntryAt(i)) : GetField(i);
    };
    // The children in the fields' order, each named as its field saves it
    // and no two alike (a save into an empty element adds one element per
    // name), nothing else in the node.
    const auto inPlace = [&] {
        if (node.first_attribute() || TXMLBase::HasEmbeddedText(node))
            return false;
        // Names proven distinct for the fields: each child is named exactly
        // as its field (the field checks), so no two children are alike.
        static thread_local TProvenNames proven;
        // A field that tells the text it stores is saved here, its element
        // checked against the name proven for it. 1: every field saved in
        // place; 0: not so; -1 where a field's names are not those proven.
        const auto underProof = [&] {
            TXMLNode child = node.first_child();
            TFieldDynamic::TStoredText stored;
            const int count = GetCount();
            for (int i = 0; i < count; ++i) {
                TFieldDynamic* field = fieldAt(i);
                if (!proven.Matches(i, field))
                    return -1;
                if (!field->GetInDatabase())
                    continue;
                if (IsNilNode(child) || child.type() != pugi::node_element)
                    return 0;
                if (!(field->StoredValueText(stored) ? SaveStoredText(*field, child, proven.NameBytes(i), stored)
                                                     : field->SaveToDatabaseChild(document, child)))
                    return 0;
                child = child.next_sibling();
            }
            return IsNilNode(child) ? 1 : 0;
        };
        if (proven.Covers(GetCount()) || proven.Prove(GetCount(), fieldAt)) {
            int kept = underProof();
            // (Values written before a field whose names differ are written
            // again, the same.)
            if (kept < 0 && proven.Prove(GetCount(), fieldAt))
                kept = underProof();
            if (kept >= 0)
                return kept == 1;
        }
        TXMLNode child = node.first_child();
        TPassedNames passed;
        for (int i = 0; i < GetCount(); ++i) {
            TFieldDynamic* field = fieldAt(i);
            if (!field)
                return false;
            if (!field->GetInDatabase())
                continue;
            if (IsNilNode(child) || child.type() != pugi::node_element)
                return false;
            const char* name = child.name();
            const std::size_t length = std::strlen(name);
            std::uint32_t hash;
            if (!passed.Lacks(name, length, hash))
                return false;
            // An ID field's save also looks for its other element among
            // those before it (and removes it).
            if (!field->GetIDElementName().isEmpty() &&
                (!passed.Lacks(field->GetIDElementName()) || !passed.Lacks(field->GetDatabaseElementName())))
                return false;
            if (!field->SaveToDatabaseChild(document, child))
                return false;
            passed.Add(name, length, hash);
            child = child.next_sibling();
        }
        return IsNilNode(child);
    };
    if (inPlace())
        return;
    // Built anew in the element (values written before are overwritten).
    TChildIndexScope::ForgetAll();
    TXMLBase::RemoveAllChildren(node);
    node.remove_attributes();
    TXMLNode element;
    SaveToDatabaseNode(document, node, true, element);
}

// ---- Per-field helpers of TObjectBase -----------------------------------------------

namespace {
void BindToChild(TXMLNode node, TFieldDynamic* field)
{
    if (field)
        field->SetBoundElement(TXMLBase::FindOrAddChildElement(node, field->GetDatabaseElementName(), false));
}
} // namespace

void TObjectBase::BindIPAddressIDField(TXMLBase*, TXMLNode, TFieldIPAddressID*) {}

void TObjectBase::BindStringField(TXMLBase*, TXMLNode node, TFieldStringBase* field)
{
    BindToChild(node, field);
}

void TObjectBase::BindIntegerField(TXMLBase*, TXMLNode node, TFieldInteger* field)
{
    BindToChild(node, field);
}

void TObjectBase::BindDoubleField(TXMLBase*, TXMLNode node, TFieldDouble* field)
{
    BindToChild(node, field);
}

void TObjectBase::BindBooleanField(TXMLBase*, TXMLNode node, TFieldBoolean* field)
{
    BindToChild(node, field);
}

void TObjectBase::WriteIPAddressIDField(TFieldIPAddressID* field)
{
    const TXMLNode node = GetDatabaseNode();
    if (!field || !node)
        return;
    StoreIDOrValue(GetDocument(), node, *field, field->GetIDText(), 0);
}

void TObjectBase::WriteStringField(TFieldStringBase* field)
{
    if (field)
        TXMLBase::SetNodeText(field->GetBoundElement(), field->GetValue());
}

void TObjectBase::WriteIntegerField(TFieldInteger* field)
{
    if (field)
        TXMLBase::SetNodeInteger(field->GetBoundElement(), field->GetValue());
}

void TObjectBase::WriteIntegerFieldOrBlank(TFieldInteger* field, bool blank)
{
    if (!field)
        return;
    if (blank)
        TXMLBase::SetNodeText(field->GetBoundElement(), QString());
    else
        WriteIntegerField(field);
}

void TObjectBase::WriteDoubleField(TFieldDouble* field)
{
    if (field)
        TXMLBase::SetNodeFloat(field->GetBoundElement(), field->GetValue());
}

void TObjectBase::WriteBooleanField(TFieldBoolean* field)
{
    if (field)
        TXMLBase::SetNodeBoolean(field->GetBoundElement(), field->GetValue());
}

void TObjectBase::ReadIPAddressIDField(TFieldIPAddressID* field)
{
    const TXMLNode node = GetDatabaseNode();
    if (!field || !node)
        return;
    LoadIDOrValue(GetDocument(), node, *field, [field](const QString& id) { field->SetIDText(id); });
}

void TObjectBase::ReadStringField(TFieldStringBase* field)
{
    if (field)
        field->SetValue(TXMLBase::GetNodeText(field->GetBoundElement()));
}

void TObjectBase::ReadIntegerField(TFieldInteger* field)
{
    if (field)
        field->SetValue(TXMLBase::GetNodeIntegerInRange(field->GetBoundElement(), field->GetRange()));
}

void TObjectBase::ReadIntegerFieldWithSpecial(TFieldInteger* field, qint32 special)
{
    if (field)
        field->SetValue(TXMLBase::GetNodeIntegerWithSpecial(field->GetBoundElement(), field->GetRange(), special));
}

void TObjectBase::ReadDoubleField(TFieldDouble* field)
{
    if (field)
        field->SetValue(TXMLBase::GetNodeFloatInRange(field->GetBoundElement(), field->GetRange()));
}

void TObjectBase::ReadBooleanField(TFieldBoolean* field)
{
    if (field)
        field->SetValue(TXMLBase::ReadNodeBoolean(field->GetBoundElement(), field->GetDefault()));
}

bool TObjectBase::RewriteDatabaseElement(TXMLBase*, TXMLNode)
{
    return false;
}

// ---- Lists -------------------------------------------------------------------------

void TObjectListBase::LoadItems(bool deep)
{
    if (!IsDatabaseBound())
        return;
    for (int i = 0; i < GetCount(); ++i)
        if (TObjectBase* item = AsObjectBase(GetItem(i)))
            item->LoadFromDatabase(deep);
}

void TObjectListBase::SaveItems(bool deep)
{
    if (!IsDatabaseBound())
        return;
    for (int i = 0; i < GetCount(); ++i)
        if (TObjectBase* item = AsObjectBase(GetItem(i)))
            item->SaveToDatabase(deep);
}

void TObjectListBase::LoadItemsFromElements(bool deep, const QString& elementName)
{
    const TXMLNode node = GetDatabaseNode();
    if (!node || !deep)
        return;
    RefreshItems(nullptr);
    while (GetCount() > 0) {
        try {
            Delete(GetCount() - 1).reset();
        } catch (...) {
        }
    }
    for (const TXMLNode& element : TXMLBase::FindChildElements(node, elementName, true))
        LoadItemFromElement(GetDocument(), element, deep);
}

void TObjectListBase::LoadItemFromElement(TXMLBase* document, TXMLNode element, bool)
{
    std::unique_ptr<TObjectBase> created = CreateItem();
    if (!created)
        return;
    TObjectBase* item = created.get();
    Add(std::move(created));
    item->BindDatabaseNode(document, element);
    item->LoadFromDatabase(true);
    NotifyItemChange(item, nullptr, GetCount() - 1, omItemAdded);
}

void TObjectListBase::RewriteItemElements(bool deep, const QString& elementName)
{
    const TXMLNode node = GetDatabaseNode();
    if (!node || !deep)
        return;
    // The item elements are the node's last children, one per item in the
    // items' order: each item bound to its own keeps it while it can save
    // into it as into a new one. The run is checked as the items walk it, so
    // that each element is met once, when its item is saved; a run that
    // turns out otherwise keeps none (what was written into its elements
    // goes with them).
    const int count = GetCount();
    const QByteArray utf8 = elementName.toUtf8();
    const auto named = [&utf8](TXMLNode child) {
        return !IsNilNode(child) && child.type() == pugi::node_element &&
               std::strcmp(child.name(), utf8.constData()) == 0;
    };
    TXMLNode child = node.first_child();
    while (!IsNilNode(child) && !named(child))
        child = child.next_sibling();
    bool runHolds = count > 0 && !IsNilNode(child);
    int reused = 0;
    // (The items, their field lists and fields asked of memory ahead, and
    // each next element as its item's turn comes.)
    TFieldListDynamic::TRowsAhead ahead(*this);
    static thread_local TRememberedCast<TObjectBase> asObject;
    for (; runHolds && reused < count; ++reused) {
        if (!named(child)) {
            runHolds = false;
            break;
        }
        const TXMLNode next = child.next_sibling();
        if (const void* nextNode = TXMLNodeIdentity::Of(next))
            __builtin_prefetch(nextNode);
        ahead.Fetch(reused);
        TObjectBase* item = asObject(GetItem(reused));
        if (!item || item->GetDocument() != GetDocument() || !SameNode(item->GetDatabaseNode(), child) ||
            !item->RewriteDatabaseElement(GetDocument(), child))
            break;
        child = next;
    }
    // The rest of the run (its elements go, and their items are saved
    // anew); nothing may follow it.
    std::vector<TXMLNode> rest;
    if (runHolds) {
        rest.reserve(std::size_t(count - reused));
        for (int i = reused; i < count && named(child); ++i, child = child.next_sibling())
            rest.push_back(child);
        runHolds = rest.size() == std::size_t(count - reused) && IsNilNode(child);
    }
    if (runHolds) {
        for (TXMLNode element : rest)
            DeleteNode(element);
    } else {
        reused = 0;
        for (TXMLNode element : TXMLBase::FindChildElements(node, elementName, true))
            DeleteNode(element);
    }
    // The rest anew, after those kept.
    for (int i = reused; i < count; ++i) {
        TObjectBase* item = AsObjectBase(GetItem(i));
        if (!item)
            continue;
        item->BindDatabaseNode(GetDocument(), TXMLBase::AddElement(node, elementName));
        item->SaveToDatabase(true);
    }
}

void TObjectListBase::BindItemsByID(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return;
    // One pass over the children instead of one search per item: element
    // names compare ignoring case, IDs exactly, and the first element of a
    // name and ID wins.
    const auto key = [](const QString& name, const QString& id) { return name.toCaseFolded() + QChar(0) + id; };
    QHash<QString, TXMLNode> byNameAndID;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (const TXMLAttribute id = TXMLBase::FindAttribute(child, QStringLiteral("ID"), false)) {
            const QString childKey = key(QString::fromUtf8(child.name()), QString::fromUtf8(id.value()));
            if (!byNameAndID.contains(childKey))
                byNameAndID.insert(childKey, child);
        }
    }
    for (int i = 0; i < GetCount(); ++i) {
        TObjectBase* item = AsObjectBase(GetItem(i));
        if (!item)
            continue;
        const QString typeName = item->GetElementTypeName();
        if (typeName.isEmpty())
            continue;
        const QString itemKey = key(typeName, item->GetName());
        TXMLNode element = byNameAndID.value(itemKey);
        if (!element) {
            element = TXMLBase::AddElementWithAttribute(node, typeName, -1, item->GetName(), QStringLiteral("ID"));
            byNameAndID.insert(itemKey, element);
        }
        item->BindDatabaseNode(document, element);
    }
}
