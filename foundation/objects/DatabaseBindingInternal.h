// The index of an element's children by name that the database binding's
// field loads and saves search through (TChildIndexScope), shared by
// DatabaseBinding.cpp and DatabaseBindingRewrite.cpp; no other code uses it.
// Everything here stays inline: the field loops call it for every field.
#pragma once

#include "foundation/xml/XMLBase.h"
#include "foundation/xml/XMLInsertions.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace databasebinding_detail {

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

inline void DeleteNode(TXMLNode node)
{
    // (Nothing is removed for a nil node: the scopes stay.)
    if (!node)
        return;
    TChildIndexScope::ForgetAll();
    TXMLBase::DeleteXMLNode(node);
}

} // namespace databasebinding_detail
