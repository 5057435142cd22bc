// The database binding of model objects, fields and lists to the project
// database XML (Config.Dat).
//
// An object is bound to one element, found or added under its parent's
// element through its parent path; a field keeps its value as the text of an
// element of its own, an ID field either an ID element or a value element; a
// list keeps one element per item, or links items by a type element with an
// "ID" attribute. `deep` loads and saves are parts of a whole-tree operation
// and never write the file; single changes do.
//
// The saves into the elements a save left are in DatabaseBindingRewrite.cpp;
// the index of an element's children that the fields search through is in
// DatabaseBindingInternal.h.
#include "foundation/objects/ObjectListBase.h"

#include "foundation/objects/DatabaseBindingInternal.h"
#include "foundation/services/Prompt.h"

#include <QHash>

#include <exception>

using databasebinding_detail::DeleteNode;
using databasebinding_detail::TChildIndexScope;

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

TXMLNode FindChildElementIndexed(TXMLNode parent, const QString& name);

TIDOrValue FindIDOrValue(TXMLNode parent, const TFieldDynamic& field)
{
    TIDOrValue found;
    if (!field.GetIDElementName().isEmpty())
        found.IDElement = FindChildElementIndexed(parent, field.GetIDElementName());
    found.ValueElement = FindChildElementIndexed(parent, field.GetDatabaseElementName());
    return found;
}

// The first child element of that name (case ignored), through the index of
// the children when a scope is open over the parent.
TXMLNode FindChildElementIndexed(TXMLNode parent, const QString& name)
{
    if (TChildIndexScope* scope = TChildIndexScope::For(parent))
        return scope->Find(name, false);
    return TXMLBase::FindChildElement(parent, name, false);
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
