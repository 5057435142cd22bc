// Table rows of a unit configuration file read into new list items. A row
// whose number of cells is not the item's number of fields for the version
// (a damaged file, or one of another version) is skipped: it would become an
// item of zeros that the next write sends back to the unit. The reader
// counts the skipped rows and the list warns once about them.
#pragma once

#include "foundation/objects/ObjectListBase.h"

// Counts the rows a list skipped while it read one table.
class TSkippedRows
{
public:
    // Appends a new item read from the row, or counts the row as skipped.
    void ReadRow(TObjectListBase& list, TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version);
    // Shows one warning naming the table when rows were skipped; resets the
    // count.
    void Warn(const QString& tableName);
    int Count() const { return FCount; }

private:
    int FCount = 0;
};

// The warning for `count` rows skipped in the table.
QString SkippedRowsMessage(const QString& tableName, int count);

// A list stored as one table of the unit configuration file (a row per
// item, rows that do not fit skipped) and as "tr" elements in the project.
class TConfigTableList : public TObjectListBase
{
public:
    using TObjectListBase::TObjectListBase;
    void ReadItemFromConfigRow(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version) override;
    void LoadFromDatabase(bool deep) override;
    // Unless `deep` only the project file is saved.
    void SaveToDatabase(bool deep) override;

protected:
    // Sets the table's column count and row limit and replaces its rows by
    // one row per item.
    void WriteTableRows(TXMLBase* document, TXMLNode table, int columns, bool deep, TConfigVersion version);

    TSkippedRows FSkipped;
};
