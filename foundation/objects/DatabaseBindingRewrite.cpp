// The database binding's saves into the elements a save left (below), for
// fields, field lists, objects and lists of items. The loads and saves they
// stand in for are in DatabaseBinding.cpp.
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/RememberedCast.h"

#include "foundation/objects/DatabaseBindingInternal.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/Utilities.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using databasebinding_detail::CaselessAsciiHash;
using databasebinding_detail::DeleteNode;
using databasebinding_detail::TChildIndexScope;

namespace {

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

// ---- Fields ----------------------------------------------------------------------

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

// ---- Objects -----------------------------------------------------------------------

bool TObjectBase::RewriteDatabaseElement(TXMLBase*, TXMLNode)
{
    return false;
}

// ---- Lists -------------------------------------------------------------------------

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
