// Values of user parameters as a slave's or a module's list shows them.
//
// A parameter definition of the GSD file (TExtUserPrmData) placed by a
// reference line at a byte offset describes a value in the slave's user
// parameter data or in a module slot's parameter bytes. A row of the
// parameter list binds the definition to those bytes and that offset and
// keeps the working value; the hex list shows the raw bytes eight to a row.
#pragma once

#include "gateways/profibus/GSDUserPrm.h"

#include <QString>
#include <QStringList>

#include <vector>

class IProfibusListView;

// A parameter shown in a row: the definition, the bytes it lives in, its
// offset there and the working value.
struct TPrmValueRow
{
    const TExtUserPrmData* Definition = nullptr;
    IUserPrmBytes* Bytes = nullptr;
    int Offset = 0;
    qint64 Value = 0;

    // The working value read from the bytes.
    void ReadValue() { Value = Definition->ReadValue(*Bytes, Offset); }
    // Writes a value limited to the range; the working value is the value
    // written.
    void WriteValue(qint64 value) { Value = Definition->WriteValue(*Bytes, Offset, value); }
    QString ValueText() const { return Definition->ValueText(Value); }
};

// What the in-place editor of a value holds when it opens: the texts of the
// PrmText table with the item of the value selected (-1 when the value is
// not listed), or, without a table, the value in decimal.
struct TPrmValueEditor
{
    bool IsList = false;
    QStringList Items;
    int Selected = -1;
    QString Text;
};

TPrmValueEditor BeginEdit(const TPrmValueRow& row);
// Takes the editor's answer: with a list and an item selected, that item's
// value; otherwise the text as a 64-bit integer (EConvertError when it is
// none). The value is written as WriteValue does.
void EndEdit(TPrmValueRow& row, int selectedItem, const QString& text);

// Adds a row for the definition at `offset` of `bytes`: the row's data is
// the parameter, its texts the name and the value text.
void ShowInRow(IProfibusListView& list, const TExtUserPrmData& definition, IUserPrmBytes& bytes, int offset);

// Fills the parameter list with one row per reference whose definition
// exists, in order, and the hex list with the first `byteCount` bytes, eight
// to a row: "User_Prm_Data 0 - 7" and the bytes as two upper-case
// hexadecimal digits each (the last row with the rest, no row for none).
void ShowPrmData(IProfibusListView& parameters, IProfibusListView& hex, const std::vector<TPrmReference>& references,
                 const TExtUserPrmDataList& definitions, IUserPrmBytes& bytes, int byteCount);
