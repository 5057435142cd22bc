/*
 * Reads table rows of a configuration file into new list items and writes a list back as table
 * rows or as project elements. Each incoming row goes through the skipped-row counter, which
 * creates the item, compares the cells with its field list and adds it to the list only after it
 * has been read. The count grows over one table until the warning is shown, which starts it again
 * from zero.
 */
#include "n8model/core/ConfigRows.h"

#include "foundation/services/Prompt.h"

void TSkippedRows::ReadRow(TObjectListBase& list, TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    // A new item: an open value log need not keep its first values.
    TFieldValueLog::TPause newItem;
    std::unique_ptr<TObjectBase> item = list.CreateItem();
    if (!item)
        return;
    // An item without a field list cannot be compared with the row, so the row counts as skipped;
    // a list that creates no item at all returns above without counting.
    const TFieldListDynamic* fields = item->GetFieldList();
    if (!fields) {
        ++FCount;
        return;
    }
    // The cells are walked once: the item's read takes them from here.
    static const QString cellName = QStringLiteral("val");
    const TFieldListDynamic::TRowCells cells(*fields, row, cellName, version);
    if (!cells.Fits()) {
        ++FCount;
        return;
    }
    // The plain pointer is only for the read. The item joins the list afterwards, so an exception
    // during the read destroys it and leaves the list as it was.
    TObjectBase* added = item.get();
    added->ReadConfiguration(document, row, deep, version);
    list.Add(std::move(item));
}

void TSkippedRows::Warn(const QString& tableName)
{
    if (FCount > 0)
        MessageDlg(SkippedRowsMessage(tableName, FCount), TMsgDlgType::mtWarning, mbOK);
    FCount = 0;
}

QString SkippedRowsMessage(const QString& tableName, int count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" row of the table '") : QStringLiteral(" rows of the table '")) + tableName +
           QStringLiteral("' did not have the expected number of values and ") +
           (count == 1 ? QStringLiteral("was") : QStringLiteral("were")) + QStringLiteral(" left out.");
}

void TConfigTableList::ReadItemFromConfigRow(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    FSkipped.ReadRow(*this, document, row, deep, version);
}

void TConfigTableList::LoadFromDatabase(bool deep)
{
    LoadItemsFromElements(deep, QStringLiteral("tr"));
}

void TConfigTableList::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    // A deep save rewrites the elements and leaves writing the file to the caller; a shallow one
    // writes the document as it stands, without touching the elements.
    if (deep)
        RewriteItemElements(deep, QStringLiteral("tr"));
    else
        SaveDocumentFile(GetDocument());
}

void TConfigTableList::WriteTableRows(TXMLBase* document, TXMLNode table, int columns, bool deep,
                                      TConfigVersion version)
{
    TXMLBase::SetTableAttributes(table, columns, GetMaxCount());
    TXMLBase::RemoveAllChildren(table);
    // The rows go to the end of the table, one after the other.
    const TXMLBase::TTableRows rows(document, table);
    TFieldListDynamic::TRowsAhead ahead(*this);
    // A null item is passed over and leaves no empty row behind.
    for (int i = 0; i < GetCount(); ++i) {
        ahead.Fetch(i);
        TXMLNode row;
        if (TObjectBasic* item = GetItem(i))
            item->WriteToConfiguration(document, table, deep, version, row);
    }
}
