/*
 * Shows user parameter bytes in two list views, one of named values and one of hex, and carries a
 * single value through an edit. ShowPrmData resolves the references to definitions, and ShowInRow
 * stores the parameter with its row, so that BeginEdit and EndEdit need just that row. EndEdit
 * itself refreshes neither list.
 */
#include "gateways/profibus/ProfibusUserPrmValues.h"

#include "foundation/srecord/SRecordText.h"
#include "foundation/text/TextConversions.h"
#include "gateways/profibus/ProfibusListView.h"

#include <algorithm>

IProfibusListView::~IProfibusListView() = default;

TPrmValueEditor BeginEdit(const TPrmValueRow& row)
{
    TPrmValueEditor editor;
    const TPrmText* table = row.Definition->PrmText;
    if (table != nullptr) {
        editor.IsList = true;
        // The texts keep the table's order, because EndEdit uses the selected position as an index
        // into the same table.
        for (const TPrmTextItem& item : table->Items)
            editor.Items.append(item.Text);
        editor.Selected = table->IndexOf(row.Value);
    } else {
        editor.Text = QString::number(row.Value);
    }
    return editor;
}

void EndEdit(TPrmValueRow& row, int selectedItem, const QString& text)
{
    const TPrmText* table = row.Definition->PrmText;
    // A selection outside the table, such as -1, falls through to the typed number, even for a
    // definition with a table.
    if (table != nullptr && selectedItem >= 0 && selectedItem < static_cast<int>(table->Items.size()))
        row.WriteValue(table->Items[static_cast<std::size_t>(selectedItem)].Value);
    else
        row.WriteValue(TextToInt64(text.trimmed()));
}

void ShowInRow(IProfibusListView& list, const TExtUserPrmData& definition, IUserPrmBytes& bytes, int offset)
{
    TPrmValueRow parameter{&definition, &bytes, offset, 0};
    // Replaces the initial 0 before the row data and the value text are taken from the parameter.
    parameter.ReadValue();
    const int row = list.AddRow(QString());
    list.SetRowData(row, parameter);
    list.SetRowTexts(row, {definition.Name, parameter.ValueText()});
}

void ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex, const std::vector<TPrmReference>& references,
                 const TExtUserPrmDataList& definitions, IUserPrmBytes& bytes, int byteCount)
{
    parameters.Clear();
    for (const TPrmReference& reference : references) {
        // A reference without a definition gets no row, so row numbers can differ from positions
        // in the references.
        if (const TExtUserPrmData* definition = definitions.FindByReference(reference.Reference))
            ShowInRow(parameters, *definition, bytes, reference.Offset);
    }
    hex.Clear();
    for (int first = 0; first < byteCount; first += 8) {
        // The last row may be shorter: 20 bytes give rows 0 - 7, 8 - 15 and 16 - 19.
        const int count = std::min(8, byteCount - first);
        const int row = hex.AddRow(
            QStringLiteral("User_Prm_Data %1 - %2").arg(QString::number(first), QString::number(first + count - 1)));
        QStringList texts;
        for (int n = first; n < first + count; ++n) {
            QString text;
            AppendHexByte(text, bytes.GetPrmByte(n));
            texts.append(text);
        }
        hex.SetRowTexts(row, texts);
    }
}
