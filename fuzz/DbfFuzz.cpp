// dBase table files: opening and reading every field of every record of
// whatever lies in a project folder raises a clear error or succeeds, and
// every field's text reads as its value does. A component that keeps its
// buffer from the inputs before, and a file opened ahead of its open, give
// what a fresh component gives.
#include "fuzz/FuzzSupport.h"
#include "platform/dbase/Dbf.h"

#include <exception>
#include <vector>

namespace {

// What an open of the file gives: its failure, or its records' bytes.
struct TOpened
{
    QString Failure;
    int Fields = 0;
    std::vector<QByteArray> Records;

    bool operator==(const TOpened&) const = default;
};

TOpened Summary(TDbf& table, const QString& fileName, bool ahead)
{
    TOpened opened;
    try {
        if (ahead && !table.OpenAhead(fileName))
            __builtin_trap(); // the file is there
        table.SetTableName(fileName);
        table.Open();
        opened.Fields = table.FieldCount();
        for (int record = 0; record < table.RecordCount(); ++record)
            opened.Records.push_back(table.Record(record).Bytes());
    } catch (const EDbfError& error) {
        opened.Failure = error.Message();
    }
    table.Close();
    table.CloseAhead();
    return opened;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    TDbf table;
    const QString fileName = fuzz::WriteScratchFile("Units.DBF", data, size);
    table.SetTableName(fileName);
    try {
        table.Open();
        for (int record = 0; record < table.RecordCount(); ++record) {
            (void)table.IsDeleted(record);
            // Every other record is read whole first (some fields skipped,
            // one read alone before), the others field by field first.
            const bool whole = record % 2 == 0;
            const quint64 skip = quint64(record) * 0x9E3779B97F4A7C15ull;
            if (whole && table.FieldCount() > 2)
                (void)table.Text(record, 2);
            const TDbfTextStore::TRow texts = whole ? table.RecordTexts(record, skip) : TDbfTextStore::TRow();
            for (int field = 0; field < table.FieldCount(); ++field) {
                const QVariant value = table.Value(record, field);
                // The texts the table keeps decoded read as the value does,
                // the first time and again, and as the whole record's.
                const QString text = table.Text(record, field);
                if (text != value.toString() || table.Text(record, field) != text ||
                    !table.TextEquals(record, field, text))
                    __builtin_trap();
                if (texts.Has(field) && (texts.Text(field) != text || texts.View(field) != text))
                    __builtin_trap();
                if (table.Field(field).Type == dbf::ftCharacter &&
                    (!table.RecordHolds(record, field, TDbfTextKey(text)) ||
                     table.RecordHolds(record, field, TDbfTextKey(text + QLatin1Char('x')))))
                    __builtin_trap();
            }
            if (!whole)
                (void)table.RecordTexts(record, skip);
        }
    } catch (const EDbfError&) {
    }
    table.Close();

    static TDbf kept;
    static TDbf keptAhead;
    TDbf fresh;
    const TOpened expected = Summary(fresh, fileName, false);
    if (Summary(kept, fileName, false) != expected || Summary(keptAhead, fileName, true) != expected)
        __builtin_trap();
    return 0;
}
