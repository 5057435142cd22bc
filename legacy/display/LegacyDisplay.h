// What the legacy I/O and mapping model fills on screen and in reports,
// without knowing a widget:
//
// - ILegacyListView: a list view of rows, each a caption, a picture, sub-items
//   and the model object it shows. The views implement it over their list
//   widgets; TLegacyListRows keeps the rows in memory (a list no widget shows,
//   and the tests).
// - ILegacyStaticReport, ILegacyMappingReport: the row setters of the unit
//   configuration report and the mapping report.
// - TLegacyHost: the few things the model asks of the main window: the list
//   of units to reprogram, its mapping list, and the set-point dialog.
#pragma once

#include "foundation/services/Seam.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TObjectBasic;
class TUnit;
class TSetpoint;

class ILegacyListView
{
public:
    virtual ~ILegacyListView();

    // Removes every row.
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    // Appends a row showing the object (nil for none); answers its index.
    virtual int AddRow(TObjectBasic* data, const QString& caption, int imageIndex) = 0;
    virtual TObjectBasic* RowData(int row) const = 0;
    virtual QString Caption(int row) const = 0;
    virtual void SetCaption(int row, const QString& caption) = 0;
    virtual int ImageIndex(int row) const = 0;
    virtual void SetImageIndex(int row, int imageIndex) = 0;
    virtual int SubItemCount(int row) const = 0;
    // Empty text for an index the row does not have.
    virtual QString SubItem(int row, int index) const = 0;
    virtual void AddSubItem(int row, const QString& text) = 0;
    virtual void ClearSubItems(int row) = 0;
    // The columns: the caption column and one per sub-item.
    virtual int ColumnCount() const = 0;
    virtual void SetColumnCaption(int column, const QString& caption) = 0;
};

// Rows kept in memory.
class TLegacyListRows : public ILegacyListView
{
public:
    explicit TLegacyListRows(int columnCount = 8);

    void Clear() override { FRows.clear(); }
    int Count() const override { return int(FRows.size()); }
    int AddRow(TObjectBasic* data, const QString& caption, int imageIndex) override;
    TObjectBasic* RowData(int row) const override { return FRows.at(row).Data; }
    QString Caption(int row) const override { return FRows.at(row).Caption; }
    void SetCaption(int row, const QString& caption) override { FRows[row].Caption = caption; }
    int ImageIndex(int row) const override { return FRows.at(row).ImageIndex; }
    void SetImageIndex(int row, int imageIndex) override { FRows[row].ImageIndex = imageIndex; }
    int SubItemCount(int row) const override { return int(FRows.at(row).SubItems.size()); }
    QString SubItem(int row, int index) const override { return FRows.at(row).SubItems.value(index); }
    void AddSubItem(int row, const QString& text) override { FRows[row].SubItems.append(text); }
    void ClearSubItems(int row) override { FRows[row].SubItems.clear(); }
    int ColumnCount() const override { return int(FColumnCaptions.size()); }
    void SetColumnCaption(int column, const QString& caption) override;
    QString ColumnCaption(int column) const { return FColumnCaptions.value(column); }

    // Caption and sub-items of a row joined by '|', for comparisons.
    QString RowText(int row) const;

private:
    struct TRow
    {
        TObjectBasic* Data = nullptr;
        QString Caption;
        int ImageIndex = -1;
        QStringList SubItems;
    };
    QList<TRow> FRows;
    QStringList FColumnCaptions;
};

// The caption the static report shows for an I/O kind the unit lacks.
inline const QString NotAvailableForUnitType = QStringLiteral("Not available for this unit type");

// The row setters of the unit configuration report, one per I/O section.
class ILegacyStaticReport
{
public:
    virtual ~ILegacyStaticReport();
    virtual void SetAinRow(const QString& name, const QString& updateTime, const QString& sensitivity) = 0;
    virtual void SetAotRow(const QString& name, const QString& resetTime) = 0;
    virtual void SetDinRow(const QString& name, const QString& updateTime) = 0;
    virtual void SetDotRow(const QString& name, const QString& resetTime) = 0;
    virtual void SetDioRow(const QString& name, const QString& updateTime, const QString& resetTime) = 0;
    virtual void SetPinCountRow(const QString& name, const QString& updateTime, const QString& sensitivity,
                                const QString& shaftEncoder, const QString& fastPin, const QString& divider) = 0;
    virtual void SetPinRateRow(const QString& name, const QString& updateTime, const QString& sensitivity) = 0;
    virtual void SetPotRow(const QString& name, const QString& enabled) = 0;
    virtual void SetSetpointRow(const QString& name, const QString& updateTime, const QString& high, const QString& low,
                                const QString& units) = 0;
};

// One row of the mapping report.
struct TMappingReportRow
{
    QString Type;
    QString SourceIO;
    QString Invert;
    QString Destination;
    QString DestinationIO;
    std::array<QString, 5> Repeaters;

    friend bool operator==(const TMappingReportRow&, const TMappingReportRow&) = default;
};

class ILegacyMappingReport
{
public:
    virtual ~ILegacyMappingReport();
    virtual void SetRowFields(const TMappingReportRow& row) = 0;
};

// What the legacy model asks of the main window; every member may be empty
// (nothing happens, no dialog: the answer is Cancel).
struct TLegacyHost
{
    // Adds both units (nil for none) to the list of units that must be
    // reprogrammed for new mappings to take effect.
    std::function<void(const TUnit* unit, const TUnit* other)> AddUnitsToReprogram;
    // The main window's mapping list (nil when it shows none).
    std::function<ILegacyListView*()> MainMappingListView;
    // The set-point dialog shown modally on the set point; its modal result.
    std::function<int(TSetpoint& setpoint, bool multiple)> EditSetpoint;
};

// The main window installs its answers; empty members answer as above.
TSeam<TLegacyHost>& LegacyHostSeam();
inline const TLegacyHost& LegacyHost()
{
    return LegacyHostSeam().Get();
}
