#include "project/folder/CustomDBObject.h"

#include "foundation/core/OutermostScopeImpl.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "platform/dbase/DbfTextPool.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

[[noreturn]] void Rethrow(const EDbfError& error, const QString& fileName)
{
    const EDbfError named = error.FileName().isEmpty() ? error.WithFile(fileName) : error;
    throw EDatabaseError(named.Message(), named.FileName());
}

// Runs a call into the table layer, turning its failure into the program's.
template <class F> auto Translated(const QString& fileName, F&& call) -> decltype(call())
{
    try {
        return call();
    } catch (const EDbfError& error) {
        Rethrow(error, fileName);
    }
}

} // namespace

struct TDecimalSeparatorCache
{
    QChar Separator; // null until asked
};
template class TOutermostScope<TDecimalSeparatorCache>;

namespace {

// The decimal separator of the window's numbers: the default locale's
// (the program's start-up makes it '.').
QChar UserDecimalSeparator()
{
    // Within a scope the answer is kept: even a default locale (built and
    // destroyed) costs per record.
    TDecimalSeparatorCache* const kept = TDecimalSeparatorScope::Active();
    if (kept && !kept->Separator.isNull())
        return kept->Separator;
    // Asking the locale is costly (the system locale answers through a
    // query); the answer holds while the default locale stays the same.
    thread_local QLocale asked(QLocale::c());
    thread_local QChar separator;
    const QLocale current;
    if (separator.isNull() || current != asked) {
        const QString point = current.decimalPoint();
        separator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
        asked = current;
    }
    if (kept)
        kept->Separator = separator;
    return separator;
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Which bytes of a logical DELETED field mark the row deleted, as the
// table reads the field.
const std::array<bool, 256>& DeletedMarks()
{
    static const std::array<bool, 256> marks = [] {
        std::array<bool, 256> made{};
        const TDbfFieldDef deleted = TDbfFieldDef::Logical(QStringLiteral("DELETED"));
        for (int byte = 0; byte < 256; ++byte) {
            const char data = char(byte);
            made[size_t(byte)] = dbf::DecodeLogical(deleted, &data);
        }
        return made;
    }();
    return marks;
}

void InsertSorted(std::vector<int>& rows, int record)
{
    rows.insert(std::lower_bound(rows.begin(), rows.end(), record), record);
}

void EraseSorted(std::vector<int>& rows, int record)
{
    const auto at = std::lower_bound(rows.begin(), rows.end(), record);
    if (at != rows.end() && *at == record)
        rows.erase(at);
}

// Up to this many digits are formatted without a heap buffer.
constexpr int InlineDigits = 64;

// The decimal digits `digits` (ASCII, no sign) with the decimal point after
// `pointAt` of them, rounded half away from zero to at most `width`
// significant digits and `decimals` decimals, in fixed notation; in
// scientific notation when more integer digits remain than `width` allows.
QString FormatDecimalDigits(bool negative, const char* given, int count, int pointAt, int width, int decimals,
                            QChar separator)
{
    // value = 0.digits × 10^exponent; one spare place in front for a carry
    QVarLengthArray<char, InlineDigits + 1> buffer(count + 1);
    char* digits = buffer.data() + 1;
    std::copy(given, given + count, digits);
    int size = count;
    int exponent = pointAt;
    while (size > 0 && digits[0] == '0') {
        ++digits;
        --size;
        --exponent;
    }
    while (size > 0 && digits[size - 1] == '0')
        --size;

    const int keep = std::min(width, exponent + decimals);
    if (size == 0 || keep < 0) {
        size = 0;
    } else if (keep < size) {
        const bool up = digits[keep] >= '5';
        size = keep;
        if (up) {
            int at = size - 1;
            while (at >= 0 && digits[at] == '9')
                digits[at--] = '0';
            if (at >= 0) {
                ++digits[at];
            } else {
                *--digits = '1';
                ++size;
                ++exponent;
            }
        }
        while (size > 0 && digits[size - 1] == '0')
            --size;
    }

    // Built in place, then made a QString once.
    QVarLengthArray<QChar, InlineDigits + 32> text;
    text.reserve(size + std::max(exponent, 0) + decimals + 16);
    const auto appendDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            text.append(QLatin1Char(digits[i]));
    };
    const auto appendZeros = [&](int n) {
        for (int i = 0; i < n; ++i)
            text.append(QLatin1Char('0'));
    };
    const auto result = [&] { return QString(text.constData(), text.size()); };
    if (size == 0) {
        text.append(QLatin1Char('0'));
        if (decimals > 0) {
            text.append(separator);
            appendZeros(decimals);
        }
        return result();
    }
    if (negative)
        text.append(QLatin1Char('-'));
    if (exponent > width) {
        appendDigits(0, 1);
        if (size > 1) {
            text.append(separator);
            appendDigits(1, size);
        }
        text.append(QLatin1Char('E'));
        for (const QChar c : QString::number(exponent - 1))
            text.append(c);
        return result();
    }
    // The integer part, then the fraction padded to `decimals` (rounding
    // left no more fraction digits than that).
    if (exponent > 0) {
        appendDigits(0, std::min(exponent, size));
        appendZeros(exponent - std::min(exponent, size));
    } else {
        text.append(QLatin1Char('0'));
    }
    if (decimals > 0) {
        text.append(separator);
        const qsizetype fractionStart = text.size();
        if (exponent >= 0) {
            appendDigits(std::min(exponent, size), size);
        } else {
            appendZeros(-exponent);
            appendDigits(0, size);
        }
        appendZeros(decimals - int(text.size() - fractionStart));
    }
    return result();
}

// The texts of the stored decimals read last, formatted, by a hash of the
// stored text: a project's decimal columns hold few distinct texts (defaults
// and a handful of settings), and formatting one costs a parse and an
// allocation. Texts longer than a decimal list's field are not kept. Both
// texts are pooled copies where the pool takes them (TDbfTextPool), so that
// a read hands out a text without an atomic reference count.
struct TRememberedDecimal
{
    QString Stored;
    QString Formatted;
    int Form = -1;
    char16_t Separator = 0;
    std::uint64_t Pool = 0; // the serial of the pool the texts were pooled in
};
constexpr qsizetype LongestRememberedDecimal = 32;
constexpr std::size_t RememberedDecimals = 64;

template <class TFormat> QString Remembered(QStringView stored, int form, QChar separator, TFormat format)
{
    if (stored.size() > LongestRememberedDecimal)
        return format();
    thread_local std::array<TRememberedDecimal, RememberedDecimals> remembered;
    const std::size_t hash = dbf::TextHash(stored, std::size_t(form) << 16 | separator.unicode());
    TRememberedDecimal& entry = remembered[hash % RememberedDecimals];
    // The pooled texts of a pool that has ended (a test's) are not read.
    if (entry.Form == form && entry.Separator == separator.unicode() && entry.Pool == TDbfTextPool::Serial() &&
        entry.Stored == stored)
        return entry.Formatted;
    const QString formatted = format();
    const char16_t* pooled = TDbfTextPool::InternHere(stored.utf16(), stored.size());
    entry.Stored = pooled ? TDbfTextPool::Text(pooled, stored.size()) : stored.toString();
    pooled = TDbfTextPool::InternHere(reinterpret_cast<const char16_t*>(formatted.constData()), formatted.size());
    entry.Formatted = pooled ? TDbfTextPool::Text(pooled, formatted.size()) : formatted;
    entry.Form = form;
    entry.Separator = separator.unicode();
    entry.Pool = TDbfTextPool::Serial();
    return entry.Formatted;
}

// Splits a ';' list and converts its pieces (see NormaliseDecimalList).
QString ConvertList(const QString& text, QString (*convert)(const QString&))
{
    if (!text.contains(QLatin1Char(';'))) // one piece, converted when not empty
        return text.isEmpty() ? QString() : convert(text);
    const QStringList pieces = text.split(QLatin1Char(';'));
    QString result;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        result += convert(pieces.at(i)) + QLatin1Char(';');
    if (!pieces.back().isEmpty())
        result += convert(pieces.back());
    return result;
}

} // namespace

EDatabaseError::EDatabaseError(const QString& message, const QString& fileName)
    : Exception(message), FFileName(fileName)
{}

TSeam<std::function<void()>>& TCustomDB::MarkProjectChangedSeam()
{
    static TSeam<std::function<void()>> seam;
    return seam;
}

void TCustomDB::MarkProjectChanged()
{
    if (const std::function<void()>& mark = MarkProjectChangedSeam().Get())
        mark();
}

TCustomDB::TCustomDB(TDbf& table, bool createFile, const QString& fileName, int keyFirst, int keySecond)
    : FTable(&table), FKeyFirst(keyFirst), FKeySecond(keySecond)
{
    Translated(fileName, [&] {
        table.Close();
        table.SetTableName(fileName);
        if (createFile) {
            table.SetLanguageID(FLanguageID);
            table.CreateTable();
        }
    });
    if (createFile)
        MarkProjectChanged();
    Translated(fileName, [&] { table.Open(); });
    try {
        BuildIndex();
    } catch (...) {
        table.Close();
        throw;
    }
}

TCustomDB::~TCustomDB()
{
    Cancel();
    FTable->Close();
}

void TCustomDB::Fail(const QString& message) const
{
    throw EDatabaseError(QStringLiteral("Table file '%1': %2").arg(FileName(), message), FileName());
}

// ---- Index ----

TCustomDB::TRowKeys TCustomDB::KeysOf(const TDbfRecord& record) const
{
    return Translated(FileName(), [&] {
        TRowKeys keys;
        keys.ID = record.Text(FieldID);
        keys.Live = !record.Logical(FieldDeleted);
        if (FKeyFirst >= 0)
            keys.Key = {record.Text(FKeyFirst), record.Text(FKeySecond)};
        return keys;
    });
}

TCustomDB::TRowKeys TCustomDB::KeysOfRow(int record) const
{
    return Translated(FileName(), [&] {
        TRowKeys keys;
        keys.ID = FTable->Text(record, FieldID);
        keys.Live = !FTable->Logical(record, FieldDeleted);
        if (FKeyFirst >= 0)
            keys.Key = {FTable->Text(record, FKeyFirst), FTable->Text(record, FKeySecond)};
        return keys;
    });
}

void TCustomDB::BuildIndex()
{
    if (FTable->FieldCount() < 2 || FTable->Field(FieldID).Type != dbf::ftCharacter ||
        FTable->Field(FieldDeleted).Type != dbf::ftLogical)
        Fail(QStringLiteral("not a project table: its first fields must be a text ID and a logical DELETED"));
    FLiveRows.clear();
    FHitKnown = false;
    FFirstRowByID.clear();
    FKeyRows.Clear();
    FIDIndexBuilt = false;
    FKeyIndexBuilt = false;
    FTextKeys = FKeyFirst >= 0 && FKeySecond >= 0 && std::max(FKeyFirst, FKeySecond) < FTable->FieldCount() &&
                FTable->Field(FKeyFirst).Type == dbf::ftCharacter && FTable->Field(FKeySecond).Type == dbf::ftCharacter;
    const int count = FTable->RecordCount();
    FLiveRows.reserve(size_t(count));
    if (count == 0)
        return;
    Translated(FileName(), [&] {
        // Straight from the rows' DELETED bytes (a logical field, checked
        // above), which lie one record length apart.
        const TDbfLayout& layout = FTable->Layout();
        const char* deleted = FTable->RecordBytes(0) + layout.Offsets[size_t(FieldDeleted)];
        const qsizetype step = layout.RecordLength;
        const std::array<bool, 256>& marksDeleted = DeletedMarks();
        for (int record = 0; record < count; ++record, deleted += step)
            if (!marksDeleted[quint8(*deleted)])
                FLiveRows.push_back(record);
    });
}

void TCustomDB::BuildIDIndex() const
{
    if (FIDIndexBuilt)
        return;
    const int count = FTable->RecordCount();
    FFirstRowByID.clear();
    FFirstRowByID.reserve(count);
    Translated(FileName(), [&] {
        for (int record = 0; record < count; ++record) {
            QString id = FTable->Text(record, FieldID);
            if (!FFirstRowByID.contains(id))
                FFirstRowByID.insert(std::move(id), record);
        }
    });
    FIDIndexBuilt = true;
}

void TCustomDB::BuildKeyIndex() const
{
    if (FKeyIndexBuilt || FKeyFirst < 0)
        return;
    FKeyRows.Clear();
    FKeyRows.Reserve(FLiveRows.size());
    Translated(FileName(), [&] {
        // The live rows are rows of the table and the key fields are among
        // its fields; the texts hashed are then kept for the lookups and reads.
        FTable->Field(FKeyFirst);
        FTable->Field(FKeySecond);
        for (const int record : FLiveRows) {
            FKeyRows.Insert(
                FTable->RecordTextHash(record, FKeySecond, FTable->RecordTextHash(record, FKeyFirst, KeyHashSeed)),
                record);
        }
    });
    FKeyIndexBuilt = true;
}

void TCustomDB::IndexPostedRow(int record, const std::optional<TRowKeys>& before, const TRowKeys& after)
{
    // The ID and key indexes follow the post once they are built; until
    // then they are built from the table as it stands when first asked.
    const bool keys = FKeyFirst >= 0 && FKeyIndexBuilt;
    if (!before) { // appended: the highest record number
        if (after.Live) {
            FLiveRows.push_back(record);
            if (keys)
                FKeyRows.Insert(KeyHash(after.Key.first, after.Key.second), record);
        }
        if (FIDIndexBuilt && !FFirstRowByID.contains(after.ID))
            FFirstRowByID.insert(after.ID, record);
        return;
    }
    if (before->Live != after.Live) {
        if (after.Live)
            InsertSorted(FLiveRows, record);
        else
            EraseSorted(FLiveRows, record);
    }
    if (keys && (before->Live != after.Live || before->Key != after.Key)) {
        if (before->Live)
            FKeyRows.Erase(KeyHash(before->Key.first, before->Key.second), record);
        if (after.Live)
            FKeyRows.Insert(KeyHash(after.Key.first, after.Key.second), record);
    }
    if (FIDIndexBuilt && before->ID != after.ID) {
        const auto first = FFirstRowByID.find(before->ID);
        if (first != FFirstRowByID.end() && *first == record) {
            // The old ID may still be held further down.
            int next = -1;
            for (int row = record + 1; row < FTable->RecordCount() && next < 0; ++row) {
                if (Translated(FileName(), [&] { return FTable->Text(row, FieldID); }) == before->ID)
                    next = row;
            }
            if (next >= 0)
                *first = next;
            else
                FFirstRowByID.erase(first);
        }
        const auto current = FFirstRowByID.find(after.ID);
        if (current == FFirstRowByID.end() || *current > record)
            FFirstRowByID.insert(after.ID, record);
    }
}

// ---- Rows ----

bool TCustomDB::EditLiveRecord(int n, bool edit)
{
    if (!GoToLiveRecord(n))
        return false;
    if (edit)
        Edit();
    return true;
}

bool TCustomDB::LocateByID(const QString& id, bool edit)
{
    BuildIDIndex();
    const auto found = FFirstRowByID.constFind(id);
    if (found == FFirstRowByID.constEnd()) {
        GoToRecord(-1);
        return false;
    }
    GoToRecord(*found);
    if (edit)
        Edit();
    return true;
}

void TCustomDB::AppendWithID(const QString& id)
{
    try {
        Append();
        SetFieldBool(FieldDeleted, false);
        SetFieldText(FieldID, id);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
    MarkProjectChanged();
}

void TCustomDB::DeleteByID(const QString& id)
{
    if (!LocateByID(id, false))
        return;
    DeleteRecordAt(FCurrent);
    MarkProjectChanged();
}

void TCustomDB::DeleteRecordAt(int record)
{
    GoToRecord(record);
    try {
        Edit();
        SetFieldBool(FieldDeleted, true);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
    Translated(FileName(), [&] { FTable->DeleteRecord(record); });
}

int TCustomDB::DeleteLiveRowsWhere(int field, const QString& text)
{
    std::vector<int> records;
    for (int n = 0; GoToLiveRecord(n); ++n)
        if (GetFieldText(field) == text)
            records.push_back(FCurrent);
    for (const int record : records)
        DeleteRecordAt(record);
    GoToRecord(-1);
    if (!records.empty())
        MarkProjectChanged();
    return int(records.size());
}

void TCustomDB::CopyRecordsFrom(TCustomDB& source, const QString& projectFolder)
{
    Q_UNUSED(projectFolder);
    CopyLiveRows(source, {});
}

void TCustomDB::CopyLiveRows(TCustomDB& source, const std::function<QVariant(int, const QVariant&)>& convert)
{
    const int fields = source.Table().FieldCount();
    if (FTable->FieldCount() < fields)
        Fail(QStringLiteral("cannot take the rows of '%1': it has %2 fields, the source has %3")
                 .arg(source.FileName(), QString::number(FTable->FieldCount()), QString::number(fields)));
    const int count = source.GetLiveCount();
    for (int i = 0; i < count; ++i) {
        if (!source.GoToLiveRecord(i))
            continue;
        try {
            Append();
            for (int k = 0; k < fields; ++k) {
                QVariant value = source.GetFieldValue(k);
                if (!value.isValid())
                    value = FTable->Field(k).DefaultExpr.value_or(QString());
                else if (convert)
                    value = convert(k, value);
                SetFieldValue(k, value);
            }
            Post();
        } catch (...) {
            Cancel();
            throw;
        }
        MarkProjectChanged();
    }
}

// ---- The current row ----

template <class TFromBuffer, class TFromTable>
auto TCustomDB::ReadCurrent(TFromBuffer fromBuffer, TFromTable fromTable) const
{
    if (FEditing)
        return Translated(FileName(), [&] { return fromBuffer(FBuffer); });
    if (FCurrent < 0)
        Fail(QStringLiteral("there is no current row"));
    return Translated(FileName(), [&] { return fromTable(*FTable, FCurrent); });
}

QVariant TCustomDB::GetFieldValue(int field) const
{
    return ReadCurrent([field](const TDbfRecord& row) { return row.Value(field); },
                       [field](const TDbf& table, int record) { return table.Value(record, field); });
}

QString TCustomDB::GetFieldText(int field) const
{
    return ReadCurrent([field](const TDbfRecord& row) { return row.Text(field); },
                       [field](const TDbf& table, int record) { return table.Text(record, field); });
}

bool TCustomDB::GetFieldBool(int field) const
{
    return ReadCurrent([field](const TDbfRecord& row) { return row.Logical(field); },
                       [field](const TDbf& table, int record) { return table.Logical(record, field); });
}

qint32 TCustomDB::GetFieldInteger(int field) const
{
    return ReadCurrent([field](const TDbfRecord& row) { return row.Integer(field); },
                       [field](const TDbf& table, int record) { return table.Integer(record, field); });
}

void TCustomDB::Edit()
{
    if (FEditing && FBufferRecord >= 0 && FBufferRecord == FCurrent)
        return;
    if (FCurrent < 0)
        Fail(QStringLiteral("there is no current row to edit"));
    const int record = FCurrent;
    Cancel();
    FBuffer = Translated(FileName(), [&] { return FTable->Record(record); });
    FBufferRecord = record;
    FCurrent = record;
    FEditing = true;
}

void TCustomDB::Append()
{
    Cancel();
    FBuffer = Translated(FileName(), [&] { return FTable->NewRecord(); });
    FBufferRecord = -1;
    FCurrent = -1;
    FEditing = true;
}

void TCustomDB::SetFieldValue(int field, const QVariant& value)
{
    if (!FEditing)
        Fail(QStringLiteral("the table is not in edit mode"));
    Translated(FileName(), [&] { FBuffer.SetValue(field, value); });
}

void TCustomDB::Post()
{
    if (!FEditing)
        Fail(QStringLiteral("the table is not in edit mode"));
    std::optional<TRowKeys> before;
    if (FBufferRecord >= 0)
        before = KeysOfRow(FBufferRecord);
    const TRowKeys after = KeysOf(FBuffer);
    int record = FBufferRecord;
    try {
        if (record >= 0)
            FTable->WriteRecord(record, FBuffer);
        else
            record = FTable->AppendRecord(FBuffer);
    } catch (const EDbfError& error) {
        Cancel();
        Rethrow(error, FileName());
    }
    IndexPostedRow(record, before, after);
    FEditing = false;
    FBuffer = TDbfRecord();
    FBufferRecord = -1;
    FCurrent = record;
}

void TCustomDB::Cancel()
{
    if (!FEditing)
        return;
    FEditing = false;
    FBuffer = TDbfRecord();
    FBufferRecord = -1;
}

void TCustomDB::WriteRowByID(const QString& id, const std::function<void()>& setColumns)
{
    try {
        if (!LocateByID(id, true)) {
            Append();
            SetFieldBool(FieldDeleted, false);
        }
        SetFieldText(FieldID, id);
        setColumns();
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// ---- Rows as records ----

QVariant TCustomDB::ReadColumnValue(int field, TColumnForm form) const
{
    switch (form) {
    case TColumnForm::Logical:
        return GetFieldBool(field);
    case TColumnForm::Integer:
        return GetFieldInteger(field);
    case TColumnForm::Decimal2:
        return FormatNumberText(GetFieldText(field), 8, 2);
    case TColumnForm::Decimal3:
        return FormatNumberText(GetFieldText(field), 8, 3);
    case TColumnForm::DecimalList:
        return FormatDecimalList(GetFieldText(field));
    case TColumnForm::Text:
    case TColumnForm::DecimalText:
        break;
    }
    return GetFieldText(field);
}

void TCustomDB::ReadColumnInto(QString& member, int field, TColumnForm form) const
{
    switch (form) {
    case TColumnForm::Logical:
        member = GetFieldBool(field) ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case TColumnForm::Integer:
        member = QString::number(GetFieldInteger(field));
        return;
    case TColumnForm::Text:
    case TColumnForm::DecimalText:
        member = GetFieldText(field);
        return;
    case TColumnForm::Decimal2:
    case TColumnForm::Decimal3:
    case TColumnForm::DecimalList:
        break;
    }
    member = ReadColumnValue(field, form).toString();
}

void TCustomDB::ReadColumnInto(bool& member, int field, TColumnForm form) const
{
    member = form == TColumnForm::Logical ? GetFieldBool(field) : ReadColumnValue(field, form).toBool();
}

void TCustomDB::ReadColumnInto(qint32& member, int field, TColumnForm form) const
{
    member = form == TColumnForm::Integer ? GetFieldInteger(field) : ReadColumnValue(field, form).toInt();
}

TCustomDB::TRowView TCustomDB::CheckedCurrentRow() const
{
    if (FEditing)
        return {FBuffer.Layout(), FBuffer.Bytes().constData(), -1};
    if (FCurrent < 0)
        Fail(QStringLiteral("there is no current row"));
    return Translated(FileName(), [&]() -> TRowView {
        return {&FTable->Layout(), FTable->RecordBytes(FCurrent), FCurrent};
    });
}

QString TCustomDB::RowText(const TRowView& row, int field, const TDbfFieldDef& def, const char* data) const
{
    if (row.Record >= 0)
        return FTable->RecordText(row.Record, field);
    return dbf::DecodeText(def, data);
}

const TDbfFieldDef* TCustomDB::FieldInRow(const TRowView& row, int field, const char*& data) const
{
    if (!row.Layout || field < 0 || size_t(field) >= row.Layout->Fields.size())
        return nullptr;
    data = row.Data + row.Layout->Offsets[size_t(field)];
    return &row.Layout->Fields[size_t(field)];
}

void TCustomDB::ReadColumnInto(QString& member, const TRowView& row, int field, TColumnForm form) const
{
    const char* data = nullptr;
    const TDbfFieldDef* found = FieldInRow(row, field, data);
    if (!found) {
        ReadColumnInto(member, field, form); // raises as the table does
        return;
    }
    const TDbfFieldDef& def = *found;
    Translated(FileName(), [&] {
        switch (form) {
        case TColumnForm::Logical:
            member = dbf::DecodeLogical(def, data) ? QStringLiteral("true") : QStringLiteral("false");
            return;
        case TColumnForm::Integer:
            member = QString::number(dbf::DecodeInteger(def, data));
            return;
        case TColumnForm::Text:
        case TColumnForm::DecimalText:
            member = RowText(row, field, def, data);
            return;
        case TColumnForm::Decimal2:
            member = FormatNumberText(RowText(row, field, def, data), 8, 2);
            return;
        case TColumnForm::Decimal3:
            member = FormatNumberText(RowText(row, field, def, data), 8, 3);
            return;
        case TColumnForm::DecimalList:
            member = FormatDecimalList(RowText(row, field, def, data));
            return;
        }
    });
}

void TCustomDB::ReadColumnInto(bool& member, const TRowView& row, int field, TColumnForm form) const
{
    const char* data = nullptr;
    const TDbfFieldDef* def = form == TColumnForm::Logical ? FieldInRow(row, field, data) : nullptr;
    if (!def) {
        ReadColumnInto(member, field, form);
        return;
    }
    Translated(FileName(), [&] { member = dbf::DecodeLogical(*def, data); });
}

void TCustomDB::ReadColumnInto(qint32& member, const TRowView& row, int field, TColumnForm form) const
{
    const char* data = nullptr;
    const TDbfFieldDef* def = form == TColumnForm::Integer ? FieldInRow(row, field, data) : nullptr;
    if (!def) {
        ReadColumnInto(member, field, form);
        return;
    }
    Translated(FileName(), [&] { member = dbf::DecodeInteger(*def, data); });
}

QVariant TCustomDB::StoredColumnValue(const QString& value, TColumnForm form)
{
    switch (form) {
    case TColumnForm::Decimal2:
    case TColumnForm::Decimal3:
    case TColumnForm::DecimalText:
        return NormaliseDecimalText(value);
    case TColumnForm::DecimalList:
        return NormaliseDecimalList(value);
    case TColumnForm::Text:
    case TColumnForm::Logical:
    case TColumnForm::Integer:
        break;
    }
    return value;
}

QVariant TCustomDB::StoredColumnValue(bool value, TColumnForm)
{
    return value;
}

QVariant TCustomDB::StoredColumnValue(qint32 value, TColumnForm)
{
    return value;
}

void TCustomDB::WriteRowValues(const QString& id, const TColumnValues& values)
{
    WriteRowByID(id, [&] {
        for (const auto& [field, value] : values)
            SetFieldValue(field, value);
    });
}

// ---- Key search ----

std::size_t TCustomDB::KeyHash(QStringView first, QStringView second)
{
    return dbf::TextHash(second, dbf::TextHash(first, KeyHashSeed));
}

const std::vector<int>* TCustomDB::KeyRows(const QString& first, const QString& second, const TDbfTextKey& firstKey,
                                           const TDbfTextKey& secondKey) const
{
    BuildKeyIndex();
    FKeyRows.Find(KeyHash(first, second), FKeyMatches);
    // Another key with the same hash: its rows are left out.
    std::erase_if(FKeyMatches, [&](int record) {
        return !FTable->RecordHolds(record, FKeySecond, secondKey) || !FTable->RecordHolds(record, FKeyFirst, firstKey);
    });
    return FKeyMatches.empty() ? nullptr : &FKeyMatches;
}

const std::vector<int>* TCustomDB::KeyRows(const QString& first, const QString& second) const
{
    if (TextKeys())
        return KeyRows(first, second, TDbfTextKey(first), TDbfTextKey(second));
    BuildKeyIndex();
    FKeyRows.Find(KeyHash(first, second), FKeyMatches);
    if (FKeyMatches.empty())
        return nullptr;
    Translated(FileName(), [&] {
        // Another key with the same hash: its rows are left out.
        std::erase_if(FKeyMatches, [&](int record) {
            return !FTable->TextEquals(record, FKeyFirst, first) || !FTable->TextEquals(record, FKeySecond, second);
        });
    });
    return FKeyMatches.empty() ? nullptr : &FKeyMatches;
}

inline const TCustomDB::TKeyPlaces& TCustomDB::KeyPlaces()
{
    // Kept with the layout, which stays while it is held.
    const std::shared_ptr<const TDbfLayout>& layout = FTable->SharedLayout();
    if (FKeyPlaces.Layout != layout) {
        const auto place = [&](int field) {
            const int offset = layout->Offsets[size_t(field)];
            return TKeyField{offset, layout->Fields[size_t(field)].Length, layout->RecordLength - offset};
        };
        FKeyPlaces = {layout, layout->RecordLength, place(FKeyFirst), place(FKeySecond)};
    }
    return FKeyPlaces;
}

bool TCustomDB::FindLiveByKeys(const QString& first, const QString& second)
{
    // Mostly the keys of a lookup follow those of the last hit, with the
    // same first key text (the same unit), and the row of the last hit or
    // the live row after it holds them. While the table is unchanged since
    // that hit (FHitKnown is set only for a hit by text keys), its places
    // and rows hold; a field holds a key exactly when its text without the
    // padding is the key's text, so the row of the last hit holds the
    // second key exactly when it is the same as then.
    if (FHitKnown && first.constData() == FFirstKeyText.constData() && first.size() == FFirstKeyText.size() &&
        FHitChanges == FTable->Changes()) {
        const int slot = FHitKey ^ 1;
        FSecondKeys[slot].Prepare(second);
        return HitOrNextHolds(*FFirstKey, slot, true) || FindLiveByKeysFrom(first, second, slot, 1);
    }
    return FindLiveByKeysAny(first, second);
}

// (Inline in both lookups' quick paths.)
[[gnu::always_inline]] inline bool TCustomDB::HitOrNextHolds(const TDbfTextKey& firstKey, int slot, bool sameKeysKnown)
{
    const TDbfTextKey& secondKey = FSecondKeys[slot];
    if (sameKeysKnown && secondKey.SameAs(FSecondKeys[FHitKey])) {
        GoToRecord(FLiveRows[size_t(FLastHit)]);
        return true;
    }
    // Mostly the live row after it: the places and rows of the last hit
    // hold while the table is unchanged.
    const size_t next = size_t(FLastHit) + 1;
    if (next < FLiveRows.size()) {
        const int record = FLiveRows[next];
        const char* row = FHitRows + qsizetype(record) * FKeyPlaces.RowLength;
        if (Holds(secondKey, FKeyPlaces.Second, row) && Holds(firstKey, FKeyPlaces.First, row)) {
            FLastHit = int(next);
            GoToRecord(record);
            FHitKnown = true;
            FHitKey = slot;
            return true;
        }
    }
    return false;
}

bool TCustomDB::FindLiveByKeysAny(const QString& first, const QString& second)
{
    // Rows are mostly looked for in the order they were written: when the
    // row of the last hit, or the live row after it, holds the keys, it is
    // the first that does from the last hit on, and no index is needed.
    const int count = GetLiveCount();
    if (count == 0 || !TextKeys()) {
        // Keys of other types: compared as their decoded texts.
        if (FKeyFirst >= 0 && count > 0 && std::max(FKeyFirst, FKeySecond) < FTable->FieldCount() &&
            Translated(FileName(), [&] {
                return FindNearLastHit([&](int record) {
                    return FTable->RecordTextEquals(record, FKeySecond, second) &&
                           FTable->RecordTextEquals(record, FKeyFirst, first);
                });
            }))
            return true;
        return FindLiveByKeysIn(KeyRows(first, second));
    }
    // The key texts put into the code page once, then compared with the
    // rows' bytes. The same text as last time keeps its prepared key.
    // A field holds a key exactly when its text without the padding is the
    // key's text in the code page. So the row of the last hit, unchanged
    // since, holds the first key (prepared then) and no other, and holds
    // the second exactly when it is the same as then.
    const bool unchanged = FHitKnown && FHitChanges == FTable->Changes();
    int from = 0;
    // (The texts of a unit's ID are mostly of one length: compared as bytes.)
    const bool sameFirst =
        first.size() == FFirstKeyText.size() &&
        (first.constData() == FFirstKeyText.constData() ||
         std::memcmp(first.constData(), FFirstKeyText.constData(), size_t(first.size()) * sizeof(QChar)) == 0);
    if (!FFirstKey || !sameFirst) {
        FFirstKey.emplace(first);
        FFirstKeyText = first;
        FHitKnown = false; // the last hit's row held another first key
    }
    const TDbfTextKey& firstKey = *FFirstKey;
    const int slot = FHitKey ^ 1;
    TDbfTextKey& secondKey = FSecondKeys[slot];
    secondKey.Prepare(second);
    if (unchanged) {
        if (HitOrNextHolds(firstKey, slot, FHitKnown))
            return true;
        from = 1;
    }
    return FindLiveByKeysFrom(first, second, slot, from);
}

bool TCustomDB::FindLiveByKeysFrom(const QString& first, const QString& second, int slot, int from)
{
    const TDbfTextKey& firstKey = *FFirstKey;
    const TDbfTextKey& secondKey = FSecondKeys[slot];
    const TKeyPlaces& places = KeyPlaces();
    const char* rows = FTable->RecordBytes(0);
    if (!FindNearLastHit(
            [&](int record) {
                const char* row = rows + qsizetype(record) * places.RowLength;
                return Holds(secondKey, places.Second, row) && Holds(firstKey, places.First, row);
            },
            from) &&
        !FindLiveByKeysIn(KeyRows(first, second, firstKey, secondKey)))
        return false;
    FHitKnown = true;
    FHitKey = slot;
    FHitChanges = FTable->Changes();
    FHitRows = rows;
    return true;
}

template <class THolds> bool TCustomDB::FindNearLastHit(THolds holds, int from)
{
    const int count = GetLiveCount();
    const int start = (FLastHit < 0 || FLastHit >= count) ? 0 : FLastHit;
    for (int n = start + from; n < count && n < start + 2; ++n) {
        const int record = FLiveRows[size_t(n)];
        if (holds(record)) {
            FLastHit = n;
            GoToRecord(record);
            return true;
        }
    }
    return false;
}

bool TCustomDB::FindLiveByKeysIn(const std::vector<int>* rows)
{
    if (!rows) {
        GoToRecord(-1);
        return false;
    }
    const int start = (FLastHit < 0 || FLastHit >= GetLiveCount()) ? 0 : FLastHit;
    const int startRecord = FLiveRows[size_t(start)];
    const auto at = std::lower_bound(rows->begin(), rows->end(), startRecord);
    const int record = at != rows->end() ? *at : rows->front();
    FLastHit = int(std::lower_bound(FLiveRows.begin(), FLiveRows.end(), record) - FLiveRows.begin());
    GoToRecord(record);
    return true;
}

bool TCustomDB::FirstLiveByKeys(const QString& first, const QString& second)
{
    const std::vector<int>* rows = KeyRows(first, second);
    GoToRecord(rows ? rows->front() : -1);
    return rows != nullptr;
}

bool TCustomDB::ReplaceInLiveRows(const std::vector<int>& fields, const QString& oldText, const QString& newText)
{
    bool changed = false;
    const std::vector<int> rows = FLiveRows; // posting may not reorder them, but stay safe
    for (const int record : rows) {
        const bool holds = std::any_of(fields.begin(), fields.end(), [&](int field) {
            return Translated(FileName(), [&] { return FTable->Text(record, field); }) == oldText;
        });
        if (!holds)
            continue;
        GoToRecord(record);
        try {
            Edit();
            for (const int field : fields) {
                if (GetFieldText(field) == oldText)
                    SetFieldText(field, newText);
            }
            Post();
        } catch (...) {
            Cancel();
            throw;
        }
        changed = true;
    }
    return changed;
}

// ---- Decimal texts ----

QString TCustomDB::NormaliseDecimalText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("-1");
    double value = 0;
    if (!TryGeneralTextToFloat(text, value, UserDecimalSeparator()) || !std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return FloatToTextInvariant(value);
}

QString TCustomDB::FormatNumberText(const QString& text, int width, int decimals)
{
    return FormatNumberView(text, width, decimals);
}

QString TCustomDB::FormatNumberView(QStringView text, int width, int decimals)
{
    return FormatNumberWith(text, width, decimals, UserDecimalSeparator());
}

QString TCustomDB::FormatNumberWith(QStringView text, int width, int decimals, QChar separator)
{
    // The integer digits, then the fraction digits, back to back.
    QVarLengthArray<char, InlineDigits> digits;
    bool negative = false;
    qsizetype at = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('-'))
            negative = true;
        else if (IsAsciiDigit(c))
            digits.append(char(c.unicode()));
        else
            break;
    }
    const int integerDigits = int(digits.size());
    ++at; // the character that ended the digits, whatever it is
    for (; at < text.size() && IsAsciiDigit(text.at(at)); ++at)
        digits.append(char(text.at(at).unicode()));
    return FormatDecimalDigits(negative, digits.constData(), int(digits.size()), integerDigits, width,
                               std::max(decimals, 0), separator);
}

QString TCustomDB::NormaliseDecimalList(const QString& text)
{
    return ConvertList(text, &TCustomDB::NormaliseDecimalText);
}

QString TCustomDB::FormatDecimalList(const QString& text)
{
    return FormatDecimalListWith(text, UserDecimalSeparator());
}

QString TCustomDB::FormatDecimalListWith(QStringView text, QChar separator)
{
    // As ConvertList does it, piece by piece in place.
    if (!text.contains(QLatin1Char(';')))
        return text.isEmpty() ? QString() : FormatNumberWith(text, 8, 2, separator);
    QString result;
    QStringView rest(text);
    for (;;) {
        const qsizetype end = rest.indexOf(QLatin1Char(';'));
        if (end < 0) {
            if (!rest.isEmpty())
                result += FormatNumberWith(rest, 8, 2, separator);
            return result;
        }
        result += FormatNumberWith(rest.left(end), 8, 2, separator);
        result += QLatin1Char(';');
        rest = rest.mid(end + 1);
    }
}

QChar TCustomDB::UserSeparator()
{
    return UserDecimalSeparator();
}

QString TCustomDB::RememberedDecimal(const QString& stored, TColumnForm form, QChar separator, TLastDecimal& last)
{
    QString text = DecimalColumnText(stored, form, separator);
    // Kept for a pooled or empty text (the characters of one that owns
    // them may change in place).
    if (!stored.data_ptr().isMutable()) {
        last.Stored = stored;
        last.Text = text;
        last.Pool = TDbfTextPool::Serial();
        last.Separator = separator;
    }
    return text;
}

QString TCustomDB::DecimalColumnText(QStringView stored, TColumnForm form, QChar& separator)
{
    if (separator.isNull())
        separator = UserDecimalSeparator();
    switch (form) {
    case TColumnForm::Decimal2:
        return Remembered(stored, int(form), separator, [&] { return FormatNumberWith(stored, 8, 2, separator); });
    case TColumnForm::Decimal3:
        return Remembered(stored, int(form), separator, [&] { return FormatNumberWith(stored, 8, 3, separator); });
    case TColumnForm::DecimalList:
        return Remembered(stored, int(form), separator, [&] { return FormatDecimalListWith(stored, separator); });
    case TColumnForm::Text:
    case TColumnForm::DecimalText:
    case TColumnForm::Logical:
    case TColumnForm::Integer:
        break;
    }
    return stored.toString();
}
