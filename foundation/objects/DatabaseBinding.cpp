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

#include "foundation/services/Prompt.h"

#include <QHash>
#include <QVarLengthArray>

#include <vector>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

TIDOrValue FindIDOrValue(TXMLNode parent, const TFieldDynamic& field)
{
    TIDOrValue found;
    if (!field.GetIDElementName().isEmpty())
        found.IDElement = TXMLBase::FindChildElement(parent, field.GetIDElementName(), false);
    found.ValueElement = TXMLBase::FindChildElement(parent, field.GetDatabaseElementName(), false);
    return found;
}

// While a field list loads or saves its fields over one element, that
// element's children are indexed by name, so that each field finds its
// element without a walk over all of them (a walk per field would make large
// objects quadratic). The index is built on first use; an element added by
// anyone else is still found (a miss falls back to the walk), and every
// removal of an element in this unit drops the indexes.
//
// Fields usually ask for their elements in the order the elements stand, so
// a cursor follows the indexed children (the first child of each name, in
// document order): when the child at the cursor has the name asked for, it is
// the answer without hashing the name.
class TChildIndexScope
{
public:
    explicit TChildIndexScope(TXMLNode node) : FNode(node), FPrevious(Current) { Current = this; }
    ~TChildIndexScope() { Current = FPrevious; }
    TChildIndexScope(const TChildIndexScope&) = delete;
    TChildIndexScope& operator=(const TChildIndexScope&) = delete;

    static TChildIndexScope* For(TXMLNode node)
    {
        for (TChildIndexScope* scope = Current; scope; scope = scope->FPrevious)
            if (scope->FNode == node)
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
    TXMLNode FindOrAdd(const QString& name)
    {
        if (!FBuilt)
            Build();
        if (FCursor < FIndexedAtBuild && SameAsciiName(name, FChildren[FCursor]))
            return FChildren[FCursor++].Node;
        // The name as UTF-8 with its NUL, without allocating for the usual
        // short ASCII names.
        QVarLengthArray<char, 64> utf8;
        if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            for (const QChar c : name)
                utf8.append(static_cast<char>(c.unicode()));
        } else {
            const QByteArray bytes = name.toUtf8();
            utf8.append(bytes.constData(), bytes.size());
        }
        utf8.append('\0');
        const std::size_t hash = Hash(utf8.constData());
        const std::uint32_t found = Find(hash, utf8.constData());
        if (found != NotFound) {
            if (found < FIndexedAtBuild)
                FCursor = found + 1;
            return FChildren[found].Node;
        }
        // Not indexed: the walk settles it.
        TXMLNode element = TXMLBase::FindChildElement(FNode, name, false);
        if (!element)
            element = TXMLBase::AddElement(FNode, name);
        Insert(TChild{element, element.name(), hash, 0});
        return element;
    }

private:
    struct TChild
    {
        TXMLNode Node;
        const char* Name; // the element's own (pugixml keeps it while the element lives)
        std::size_t Hash;
        std::size_t Length; // of the name in bytes; known for the children of the build
    };
    static constexpr std::uint32_t NotFound = ~std::uint32_t(0);

    static bool IsAscii(const char* name)
    {
        for (; *name; ++name)
            if (static_cast<unsigned char>(*name) >= 0x80)
                return false;
        return true;
    }
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
    static QByteArray Folded(const char* name) { return QString::fromUtf8(name).toCaseFolded().toUtf8(); }

    // Names that compare equal ignoring case hash alike: ASCII names by their
    // bytes with bit 5 set (which joins each capital to its small letter),
    // taken eight at a time; others by their case-folded text.
    static std::size_t Hash(const char* name) { return Hash(name, std::strlen(name)); }
    static std::size_t Hash(const char* name, std::size_t length)
    {
        constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
        constexpr std::uint64_t Bit5 = 0x2020202020202020ull;
        constexpr std::uint64_t High = 0x8080808080808080ull;
        std::uint64_t hash = length * Multiplier;
        std::uint64_t high = 0;
        if (length < 8) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < length; ++i)
                word |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
            high = word;
            hash = (hash ^ (word | Bit5)) * Multiplier;
        } else {
            const char* last = name + length - 8;
            for (const char* at = name; at < last; at += 8) {
                std::uint64_t word;
                std::memcpy(&word, at, 8);
                high |= word;
                hash = (hash ^ (word | Bit5)) * Multiplier;
                hash ^= hash >> 29;
            }
            // The last eight bytes, overlapping the block before when the
            // length is no multiple of eight.
            std::uint64_t word;
            std::memcpy(&word, last, 8);
            high |= word;
            hash = (hash ^ (word | Bit5)) * Multiplier;
        }
        if (high & High)
            return qHash(Folded(name));
        hash ^= hash >> 32;
        hash *= Multiplier;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
    static bool SameName(const char* a, const char* b)
    {
        if (!IsAscii(a) || !IsAscii(b))
            return Folded(a) == Folded(b);
        for (; *a && *b; ++a, ++b)
            if (Lower(*a) != Lower(*b))
                return false;
        return *a == *b;
    }
    // Whether an ASCII name equals the ASCII name of a child of the build
    // ignoring case (false as soon as either holds anything else: the index
    // decides those).
    static bool SameAsciiName(const QString& name, const TChild& child)
    {
        const auto* unit = reinterpret_cast<const char16_t*>(name.constData());
        const std::size_t size = static_cast<std::size_t>(name.size());
        // A name of another length differs (ASCII letters are one byte each).
        if (child.Length != size)
            return false;
        const char* element = child.Name;
        std::size_t at = 0;
#if defined(__SSE2__)
        // Eight at a time while they are the same exactly (the usual case).
        for (; at + 8 <= size; at += 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(element + at));
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(unit + at));
            const __m128i widened = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
            if (_mm_movemask_epi8(bytes) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi16(widened, units)) != 0xFFFF)
                break;
        }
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

    std::size_t Mask() const
    {
        return FSlots.size() - 1;
    }
    // The child of that name, or NotFound.
    std::uint32_t Find(std::size_t hash, const char* name) const
    {
        for (std::size_t slot = hash & Mask(); FSlots[slot] != 0; slot = (slot + 1) & Mask()) {
            const TChild& child = FChildren[FSlots[slot] - 1];
            if (child.Hash == hash && SameName(child.Name, name))
                return FSlots[slot] - 1;
        }
        return NotFound;
    }
    // Indexes the child unless one of its name is indexed (the first one
    // wins).
    void Insert(const TChild& child)
    {
        if ((FChildren.size() + 1) * 2 > FSlots.size())
            Rehash(FSlots.size() * 2);
        // One probe finds a child of the same name or the free slot.
        std::size_t slot = child.Hash & Mask();
        for (; FSlots[slot] != 0; slot = (slot + 1) & Mask()) {
            const TChild& indexed = FChildren[FSlots[slot] - 1];
            if (indexed.Hash == child.Hash && SameName(indexed.Name, child.Name))
                return;
        }
        FChildren.push_back(child);
        FSlots[slot] = static_cast<std::uint32_t>(FChildren.size());
    }
    void Rehash(std::size_t size)
    {
        FSlots.assign(size, 0);
        for (std::size_t i = 0; i < FChildren.size(); ++i) {
            std::size_t slot = FChildren[i].Hash & Mask();
            while (FSlots[slot] != 0)
                slot = (slot + 1) & Mask();
            FSlots[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }

    void Build()
    {
        FChildren.reserve(64);
        FSlots.assign(128, 0);
        for (TXMLNode child = FNode.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            const char* name = child.name();
            const std::size_t length = std::strlen(name);
            Insert(TChild{child, name, Hash(name, length), length});
        }
        FIndexedAtBuild = static_cast<std::uint32_t>(FChildren.size());
        FCursor = 0;
        FBuilt = true;
    }
    void Forget()
    {
        FChildren.clear();
        FSlots.clear();
        FIndexedAtBuild = 0;
        FCursor = 0;
        FBuilt = false;
    }

    static inline thread_local TChildIndexScope* Current = nullptr;
    TXMLNode FNode;
    TChildIndexScope* FPrevious;
    // The indexed children: those of the build in document order, then the
    // ones found or added later.
    std::vector<TChild> FChildren;
    // Open addressing over FChildren indexes plus one (0: empty), at most
    // half full.
    std::vector<std::uint32_t> FSlots;
    std::uint32_t FIndexedAtBuild = 0;
    std::uint32_t FCursor = 0;
    bool FBuilt = false;
};

void DeleteNode(TXMLNode node)
{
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
    return FDocument && FDatabaseNode;
}

void TObjectBasic::DeleteDatabaseNode()
{
    if (!IsDatabaseBound())
        return;
    TXMLNode node = FDatabaseNode;
    ClearDatabaseNode();
    DeleteNode(node);
}

void TObjectBasic::LoadFromDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::LoadFromDatabase(bool deep)
{
    TXMLNode element;
    LoadFromDatabaseNode(FDocument, FDatabaseNode, deep, element);
}

void TObjectBasic::SaveToDatabaseNode(TXMLBase*, TXMLNode, bool, TXMLNode&) {}

void TObjectBasic::SaveToDatabase(bool deep)
{
    TXMLNode element;
    SaveToDatabaseNode(FDocument, FDatabaseNode, deep, element);
}

TXMLNode TObjectBasic::FindOrAddDatabaseParentNode(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return node;
    return FPaths ? FindOrAddPath(node, FPaths->DatabaseParentPath) : node;
}

TXMLNode TObjectBasic::FindOrAddDatabaseElement(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return TXMLNode();
    const TXMLNode parent = FPaths ? FindOrAddPath(node, FPaths->DatabaseParentPath) : node;
    if (TChildIndexScope* scope = TChildIndexScope::For(parent))
        return scope->FindOrAdd(FDatabaseElementName);
    return TXMLBase::FindOrAddChildElement(parent, FDatabaseElementName, false);
}

// ---- Fields ----------------------------------------------------------------------

void TFieldDynamic::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool, TXMLNode& element)
{
    if (!document || !node)
        return;
    element = FindOrAddDatabaseElement(document, node);
    ReadDatabaseValue(document, element);
    MarkSaved();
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

// ---- Field lists ------------------------------------------------------------------

void TFieldListDynamic::LoadFromDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode&)
{
    if (!document || !node || GetCount() == 0)
        return;
    TChildIndexScope index(node);
    for (int i = 0; i < GetCount(); ++i) {
        TFieldDynamic* field = GetField(i);
        if (!field) {
            ShowError(QStringLiteral("Error loading database field ") + QString::number(i));
            continue;
        }
        if (!field->GetInDatabase())
            continue;
        try {
            TXMLNode element;
            field->LoadFromDatabaseNode(document, node, deep, element);
        } catch (const std::exception&) {
            field->ResetToDefault();
        }
    }
}

void TFieldListDynamic::SaveToDatabaseNode(TXMLBase* document, TXMLNode node, bool deep, TXMLNode&)
{
    if (!document || !node || GetCount() == 0)
        return;
    {
        TChildIndexScope index(node);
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
    for (TXMLNode element : TXMLBase::FindChildElements(node, elementName, true))
        DeleteNode(element);
    for (int i = 0; i < GetCount(); ++i) {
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
