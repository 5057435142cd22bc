/*
 * Keeps list rows and column captions in memory behind the list view interface, and holds the one
 * shared seam through which the model reaches the main window.
 */
#include "legacy/display/LegacyDisplay.h"

ILegacyListView::~ILegacyListView() = default;
ILegacyStaticReport::~ILegacyStaticReport() = default;
ILegacyMappingReport::~ILegacyMappingReport() = default;

// The empty captions fix the column count: SetColumnCaption ignores an index outside 0 to
// columnCount - 1, and no method adds a column later.
TLegacyListRows::TLegacyListRows(int columnCount)
{
    for (int i = 0; i < columnCount; ++i)
        FColumnCaptions.append(QString());
}

int TLegacyListRows::AddRow(TObjectBasic* data, const QString& caption, int imageIndex)
{
    FRows.append({data, caption, imageIndex, {}});
    return int(FRows.size()) - 1;
}

void TLegacyListRows::SetColumnCaption(int column, const QString& caption)
{
    if (column >= 0 && column < FColumnCaptions.size())
        FColumnCaptions[column] = caption;
}

QString TLegacyListRows::RowText(int row) const
{
    QStringList parts{Caption(row)};
    parts.append(FRows.at(row).SubItems);
    return parts.join(QLatin1Char('|'));
}

TSeam<TLegacyHost>& LegacyHostSeam()
{
    static TSeam<TLegacyHost> seam;
    return seam;
}
