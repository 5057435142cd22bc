// The configuration binding of model objects, fields and lists to a unit
// configuration XML.
//
// A field lives at `group[@name]/item[@name]/val` (its parent path, its own
// tag and its value tag); a list item is a row (`tr`) of value cells (`val`)
// in field-list order. A field whose lowest configuration version lies above
// the document's version is neither read nor written. Element and attribute
// names compare exactly here, attribute values too.
#include "foundation/core/FetchLines.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/RememberedCast.h"
#include "foundation/xml/XMLRowText.h"

#include "foundation/services/Prompt.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

// The own tag of an object; an object without one is found as "val".
TXMLTagDescription OwnTag(const TObjectBasic& object)
{
    TXMLTagDescription tag = object.GetXMLTagDescription();
    if (tag.Element.isEmpty())
        tag.Element = object.GetXMLTagName();
    return tag;
}

// The UTF-8 of an element name, converted again only when the name changes
// (the cells of a table share a name or two).
class TUtf8NameCache
{
public:
    std::string_view Of(const QString& name)
    {
        // Names are nearly always copies of one text: the same characters
        // in the same place are the same name.
        const bool same =
            FConverted && name.size() == FName.size() && (name.constData() == FName.constData() || name == FName);
        if (!same) {
            FName = name;
            FUtf8 = name.toUtf8();
            // As pugixml writes an element without a name.
            if (FUtf8.isEmpty())
                FUtf8 = ":anonymous";
            FConverted = true;
        }
        return {FUtf8.constData(), std::size_t(FUtf8.size())};
    }

private:
    QString FName;
    QByteArray FUtf8;
    bool FConverted = false;
};

// A field's cell name, as GetXMLTagName answers it, without a copy of the
// text.
const QString CellValName = QStringLiteral("val");
const QString& CellName(const TFieldDynamic& field)
{
    const QString& element = field.GetXMLTagDescription().Element;
    return element.isEmpty() ? CellValName : element;
}

} // namespace

// ---- TObjectBasic ---------------------------------------------------------------

TXMLNode TObjectBasic::FindXMLConfigParentNode(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return node;
    for (const TXMLTagDescription& step : GetXMLConfigParentPath()) {
        node = TXMLBase::FindChildByDescription(node, step, true, true);
        if (!node)
            break;
    }
    return node;
}

TXMLNode TObjectBasic::FindOrAddXMLConfigParentNode(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return node;
    for (const TXMLTagDescription& step : GetXMLConfigParentPath()) {
        node = TXMLBase::FindOrAddChildByDescription(node, step, true, true);
        if (!node)
            break;
    }
    return node;
}

TXMLNode TObjectBasic::FindOrAddConfigNode(TXMLBase* document, TXMLNode node)
{
    if (!document || !node)
        return TXMLNode();
    return TXMLBase::FindOrAddChildByDescription(FindOrAddXMLConfigParentNode(document, node), OwnTag(*this), true,
                                                 true);
}

void TObjectBasic::BeforeReadConfiguration(TXMLBase*, TXMLNode) {}

TXMLNode TObjectBasic::FindConfigNode(TXMLBase* document, TXMLNode parentNode)
{
    if (!document)
        return TXMLNode();
    if (!parentNode)
        return document->DocumentElement();
    return TXMLBase::FindChildByDescription(parentNode, GetXMLTagDescription(), true, true);
}

void TObjectBasic::LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool deep,
                                     TConfigVersion version)
{
    ownNode = FindConfigNode(document, FindXMLConfigParentNode(document, node));
    if (!ownNode)
        return;
    BeforeReadConfiguration(document, ownNode);
    ReadConfiguration(document, ownNode, deep, version);
}

void TObjectBasic::ReadConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion) {}

void TObjectBasic::WriteToConfiguration(TXMLBase*, TXMLNode, bool, TConfigVersion, TXMLNode&) {}

// ---- Fields ----------------------------------------------------------------------

void TFieldDynamic::LoadConfiguration(TXMLBase* document, TXMLNode node, TXMLNode& ownNode, bool,
                                      TConfigVersion version)
{
    if (!document || !node)
        return;
    ownNode = FindXMLConfigParentNode(document, node);
    if (ownNode)
        ownNode = TXMLBase::FindChildByDescription(ownNode, OwnTag(*this), true, true);
    if (ownNode && GetValueInValChild())
        ownNode = TXMLBase::FindChildByDescription(ownNode, GetValueTagDescription(), true, true);
    // A missing node keeps the value.
    if (ownNode)
        ReadConfigValue(document, ownNode, version);
}

void TFieldDynamic::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool, TConfigVersion version,
                                         TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    if (GetValueInValChild())
        ownNode = TXMLBase::FindOrAddChildByDescription(ownNode, GetValueTagDescription(), true, true);
    TXMLBase::RemoveCDataChildren(ownNode);
    TXMLBase::RemoveTextChildren(ownNode);
    WriteValueToConfig(document, ownNode, version);
}

void TFieldDynamic::AppendConfigValue(TXMLBase* document, TXMLNode row, bool, TConfigVersion version, TXMLNode& cell)
{
    if (!document || !row)
        return;
    cell = TXMLBase::AddElement(row, GetXMLTagName());
    WriteValueToConfig(document, cell, version);
}

// ---- Objects and lists ---------------------------------------------------------------

void TObjectBase::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    TFieldListDynamic* list = document && ownNode ? GetFieldList() : nullptr;
    if (!list)
        return;
    if (GetReadFieldsByName())
        list->ReadConfiguration(document, ownNode, deep, version);
    if (GetReadFieldsByPosition())
        list->ReadConfigRow(document, ownNode, version);
}

void TObjectListBase::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    if (document && ownNode)
        TObjectBase::ReadConfiguration(document, ownNode, deep, version);
    if (deep && !GetSkipConfigRows())
        ReadConfigRows(document, ownNode, true, version);
}

TXMLNode TObjectListBase::FindContainerConfigNode(TXMLBase* document, TXMLNode node)
{
    if (FContainerTagDescription.Element.isEmpty() || !document || !node)
        return node;
    return TXMLBase::FindChildByDescription(node, FContainerTagDescription, true, true);
}

void TObjectListBase::ReadItemFromConfigRow(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    // A new item: an open value log need not keep its first values.
    TFieldValueLog::TPause newItem;
    std::unique_ptr<TObjectBase> created = CreateItem();
    if (!created)
        return;
    TObjectBase* item = created.get();
    Add(std::move(created));
    // The row is the item's node: positional fields take its cells.
    item->ReadConfiguration(document, row, deep, version);
}

void TObjectListBase::ReadConfigRows(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version)
{
    if (!document || !node)
        return;
    const TXMLNode container = FindContainerConfigNode(document, node);
    if (!container)
        return;
    for (const TXMLNode& row : TXMLBase::FindChildElements(container, GetItemTagName(), true))
        ReadItemFromConfigRow(document, row, deep, version);
}

// ---- Field lists ------------------------------------------------------------------

void TFieldListDynamic::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    if (!document || !ownNode || GetCount() == 0)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        TFieldDynamic* field = GetField(i);
        if (!field) {
            ShowError(QStringLiteral("Error loading configuration field ") + QString::number(i));
            continue;
        }
        if (!field->IsInConfigVersion(version))
            continue;
        TXMLNode fieldNode;
        field->LoadConfiguration(document, ownNode, fieldNode, deep, version);
    }
}

void TFieldListDynamic::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                             TXMLNode&)
{
    if (!document || !node || GetCount() == 0)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        TFieldDynamic* field = GetField(i);
        if (!field) {
            ShowError(QStringLiteral("Error saving configuration field ") + QString::number(i));
            continue;
        }
        if (!field->IsInConfigVersion(version))
            continue;
        TXMLNode fieldNode;
        field->WriteToConfiguration(document, node, deep, version, fieldNode);
    }
}

namespace {

// The row cells being read on this thread, innermost first.
thread_local TFieldListDynamic::TRowCells* RowCellsRead = nullptr;

// The fields among a field list's entries that the version carries, in row
// order (every entry is a field: AddField is the only way in).
template <class TFields>
void ConfigFieldsOf(TObjectBasic* const* entries, int count, TConfigVersion version, TFields& fields)
{
    fields.resize(count);
    TFieldDynamic** out = fields.data();
    for (int i = 0; i < count; ++i)
        if (auto* field = static_cast<TFieldDynamic*>(entries[i]); field && field->IsInConfigVersion(version))
            *out++ = field;
    // Nearly always every field is one the version carries.
    if (out - fields.data() != count)
        fields.resize(out - fields.data());
}

// The cells named `name` of the row with their texts (as
// TXMLBase::CDataOrTextBytes reads them), one more than `fields` at most:
// enough to tell whether there is one per field. Answers how many it found,
// the first records of `cells` (which may hold more).
template <class TCells> qsizetype CellsOf(TXMLNode row, const QString& name, qsizetype fields, TCells& cells)
{
    // A table's rows share their cell name: converted once while it stays.
    static thread_local QString lastName;
    static thread_local QByteArray lastUtf8;
    if (name.size() != lastName.size() || (name.constData() != lastName.constData() && name != lastName) ||
        name.isNull() != lastName.isNull()) {
        lastName = name;
        lastUtf8 = name.toUtf8();
    }
    // The name as pugixml compares it: up to its first NUL.
    const char* const wanted = lastUtf8.constData();
    const std::size_t length = std::strlen(wanted);
    if (length == 0) {
        const TXMLChildElements named(row, std::string_view(wanted, length), true);
        for (TXMLNode cell = named.First(); !IsNilNode(cell) && cells.size() <= fields; cell = named.Next(cell))
            cells.append({NodeBits(cell), TXMLBase::ElementCDataOrTextBytes(cell)});
        return cells.size();
    }
    // One walk over the row's children, the names compared here; room for
    // one cell more than the fields, made once (the records need no start).
    cells.resize(fields + 1);
    auto* const first = cells.data();
    auto* const last = first + fields;
    auto* found = first;
    for (TXMLNode cell = row.first_child(); !IsNilNode(cell); cell = cell.next_sibling()) {
        if (cell.type() != pugi::node_element)
            continue;
        const char* const cellName = cell.name();
        std::size_t i = 0;
        while (i < length && cellName[i] == wanted[i])
            ++i;
        if (i != length || cellName[length] != '\0')
            continue;
        found->Node = NodeBits(cell);
        found->Text = TXMLBase::ElementCDataOrTextBytes(cell);
        if (found++ == last)
            break;
    }
    return found - first;
}

} // namespace

TFieldListDynamic::TRowCells::TRowCells(const TFieldListDynamic& list, TXMLNode row, const QString& cellName,
                                        TConfigVersion version)
    : FList(list), FRow(row), FCellName(cellName), FVersion(version), FOuter(RowCellsRead)
{
    FEntryChanges = list.EntryChanges();
    ConfigFieldsOf(list.EntryData(), list.EntryCount(), version, FFields);
    FFits = CellsOf(row, cellName, FFields.size(), FCells) == FFields.size();
    RowCellsRead = this;
}

TFieldListDynamic::TRowCells::~TRowCells()
{
    RowCellsRead = FOuter;
}

void TFieldListDynamic::ReadConfigRow(TXMLBase* document, TXMLNode row, TConfigVersion version)
{
    if (!document || !row || GetCount() == 0)
        return;
    // A row whose cells were just counted is not walked again.
    if (const TRowCells* counted = RowCellsRead;
        counted && &counted->FList == this && counted->FRow == row && counted->FEntryChanges == EntryChanges() &&
        counted->FVersion.VersionNumber == version.VersionNumber && counted->FCellName == GetItemTagName()) {
        if (counted->FFits)
            for (qsizetype i = 0; i < counted->FFields.size(); ++i)
                counted->FFields[i]->ReadConfigCell(document, NodeOfBits(counted->FCells[i].Node),
                                                    counted->FCells[i].Text, version);
        return;
    }
    // The fields the version carries, in row order, asked once.
    QVarLengthArray<TFieldDynamic*, 96> fields;
    ConfigFieldsOf(EntryData(), EntryCount(), version, fields);
    // The row's cells, one more than the fields at most: a row written for
    // another version (or damaged) is skipped whole.
    QVarLengthArray<TRowCells::TCell, 96> cells;
    if (CellsOf(row, GetItemTagName(), fields.size(), cells) != fields.size())
        return;
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i]->ReadConfigCell(document, NodeOfBits(cells[i].Node), cells[i].Text, version);
}

TFieldListDynamic::TRowsAhead::TRowsAhead(const TObjectListBase& table) : FTable(table), FCount(table.GetCount())
{
    // The first items' lists are taken now, as the stages would have.
    for (int index = 0; index < 4 && index < FCount; ++index)
        FLists[std::size_t(index)] = FieldListAt(index);
}

const TFieldListDynamic* TFieldListDynamic::TRowsAhead::FieldListAt(int index) const
{
    // A table's items are nearly all of one class.
    static thread_local TRememberedCast<const TObjectBase> asObject;
    const TObjectBase* item = asObject(FTable.GetItem(index));
    return item ? item->ExistingFieldList() : nullptr;
}

void TFieldListDynamic::TRowsAhead::Fetch(int index)
{
    // Each stage needs what the stage before fetched, two items earlier: six
    // items ahead the item, four its field list, two the list's entries, one
    // the fields.
    if (index + 6 < FCount)
        if (const TObjectBasic* item = FTable.GetItem(index + 6))
            FetchLines(item, sizeof(TObjectBase));
    if (index + 4 < FCount) {
        const TFieldListDynamic* list = FieldListAt(index + 4);
        FLists[std::size_t(index + 4) % FLists.size()] = list;
        if (list)
            FetchLines(list, sizeof(TFieldListDynamic));
    }
    if (index + 2 < FCount)
        if (const TFieldListDynamic* list = FLists[std::size_t(index + 2) % FLists.size()];
            list && list->EntryCount() > 0)
            FetchLines(list->EntryData(), std::size_t(list->EntryCount()) * sizeof(TObjectBasic*));
    if (index + 1 < FCount)
        if (const TFieldListDynamic* list = FLists[std::size_t(index + 1) % FLists.size()])
            for (int i = 0; i < list->EntryCount(); ++i)
                if (const TObjectBasic* field = list->EntryAt(i))
                    FetchLines(field, 3 * 64);
}

void TFieldListDynamic::WriteRowToConfig(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                         TXMLNode& row)
{
    if (!document || !node || GetCount() == 0)
        return;
    if (TXMLRowText* text = document->RowTextFor(node)) {
        // The same row as the nodes below would make, as text.
        static thread_local TUtf8NameCache rowNames;
        static thread_local TUtf8NameCache cellNames;
        row = NilNode();
        text->BeginRow(rowNames.Of(RowTagName()));
        // Every entry is a field (AddField is the only way in).
        const int count = EntryCount();
        const auto fieldAt = [this](int index) { return static_cast<TFieldDynamic*>(EntryAt(index)); };
        // The row's fields are asked for all at once, so that memory brings
        // them in together rather than one after the other; what few carry
        // lies apart again (their extras, the extras' hooks) and is fetched
        // a few fields ahead of its turn, once the field has arrived.
        for (int i = 0; i < count; ++i)
            if (const TFieldDynamic* field = fieldAt(i))
                FetchLines(field, 3 * 64);
        constexpr int Ahead = 5;
        const auto fetch = [count, &fieldAt](int index) {
            if (index >= 2 && index - 2 < count)
                if (const TFieldDynamic* field = fieldAt(index - 2); field && field->FExtras)
                    __builtin_prefetch(field->FExtras.get());
            if (index >= 4 && index - 4 < count)
                if (const TFieldDynamic* field = fieldAt(index - 4); field && field->FExtras && field->FExtras->Hooks)
                    __builtin_prefetch(field->FExtras->Hooks.get());
        };
        for (int i = 0; i < Ahead; ++i)
            fetch(i);
        TXMLCellValue value;
        for (int i = 0; i < count; ++i) {
            TFieldDynamic* field = fieldAt(i);
            fetch(i + Ahead);
            if (!field) {
                ShowError(QStringLiteral("Error saving configuration field ") + QString::number(i));
                continue;
            }
            if (!field->IsInConfigVersion(version))
                continue;
            value.Clear();
            field->FormatConfigValue(value, version);
            text->AddCell(cellNames.Of(CellName(*field)), value);
        }
        text->EndRow();
        return;
    }
    row = TXMLBase::AddElement(node, GetXMLTagName());
    for (int i = 0; i < GetCount(); ++i) {
        TFieldDynamic* field = GetField(i);
        if (!field) {
            ShowError(QStringLiteral("Error saving configuration field ") + QString::number(i));
            continue;
        }
        if (!field->IsInConfigVersion(version))
            continue;
        TXMLNode cell;
        field->AppendConfigValue(document, row, deep, version, cell);
    }
}
