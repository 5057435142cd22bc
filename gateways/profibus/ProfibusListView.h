// The lists the Profibus master shows its stations, module slots and
// parameters in (the network editor's station list, its module list, the
// parameter and hex lists of the property dialogs).
//
// The model fills them through this interface and never includes a widget
// header; the views implement it. A row has a caption (the first column,
// hidden in the station and module lists), the texts of the further columns
// and one piece of data: the master database, a slave, a module slot or a
// parameter.
#pragma once

#include "gateways/profibus/ProfibusUserPrmValues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

class TProfibusDatabase;
class TProfibusDatabaseEntry;
class TModule;

using TProfibusRowData =
    std::variant<std::monostate, TProfibusDatabase*, TProfibusDatabaseEntry*, TModule*, TPrmValueRow>;

struct TProfibusListColumn
{
    QString Caption;
    int Width = 0;
};

class IProfibusListView
{
public:
    virtual ~IProfibusListView();
    virtual QStringList ColumnCaptions() const = 0;
    virtual void SetColumns(const QList<TProfibusListColumn>& columns) = 0;
    // Removes every row.
    virtual void Clear() = 0;
    // Appends a row; answers its index.
    virtual int AddRow(const QString& caption) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCaption(int row, const QString& caption) = 0;
    virtual void SetRowTexts(int row, const QStringList& texts) = 0;
    virtual void SetRowData(int row, const TProfibusRowData& data) = 0;
    // None outside the rows.
    virtual TProfibusRowData RowData(int row) const = 0;
};
