// One table of the project, bound to its table file.
//
// Every project table keeps its row key `ID` (text) in field 0 and its own
// soft-delete flag `DELETED` (logical) in field 1. Rows whose `DELETED` is
// false are live; position-based access counts live rows only, in physical
// order, and rows that the table layer has marked deleted are still seen.
// Fields are addressed by position, so a newer table structure only adds
// fields at the end.
//
// The wrapper keeps an index of the live rows and of the first row of each
// ID, updated on every post, so position and key access never walk the
// table. Every posted row is written through to the file at once.
//
// A wrapper of one table is a table of its columns (TColumnTable: field
// position, name, record field, form); ReadColumns and WriteColumns read and
// write the rows of every wrapper from and into its record.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/core/OutermostScope.h"
#include "foundation/services/Seam.h"
#include "platform/dbase/Dbf.h"
#include "platform/dbase/DbfTextPool.h"
#include "project/folder/KeyRowIndex.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// A failure of a project table: its file missing, in use or damaged, a write
// that did not reach the disk, a field index beyond the table's fields, a
// value a field cannot take. The message names the table file.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(const QString& message, const QString& fileName = QString());
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

// While an object of this class lives (the project load holds one), the
// user's decimal separator that decimal columns are read with is asked of
// the locale once: a change of the default locale within the scope is seen
// by the next one.
struct TDecimalSeparatorCache;
using TDecimalSeparatorScope = TOutermostScope<TDecimalSeparatorCache>;

// How a column's stored value becomes its record field and back.
enum class TColumnForm
{
    Text,        // text, as stored
    Logical,     // a logical
    Integer,     // an integer; null reads 0
    Decimal2,    // a decimal stored in invariant form ("-1" for an empty text), read with 2 decimals
    Decimal3,    // the same, read with 3 decimals
    DecimalText, // a decimal stored in invariant form, read back as stored
    DecimalList, // decimals separated by ';', each stored as a decimal
};

// One column of a table wrapper: its field position and name in the table,
// the record field it fills and its form.
template <class TRecord> struct TColumn
{
    using TMember = std::variant<QString TRecord::*, bool TRecord::*, qint32 TRecord::*>;
    int Field;
    const char* Name;
    TMember Member;
    TColumnForm Form = TColumnForm::Text;
};
// A wrapper's columns in field order, the ID column first; every record has
// its row key in `ID`. A column table is a static of its wrapper: a table
// reads through a plan it makes once for each column table it is given.
template <class TRecord> using TColumnTable = std::vector<TColumn<TRecord>>;

// Whether every member of a record type is a column of its table, so that a
// read may fill a record in place instead of building a new one and moving it
// over (a record with a member of its own, such as the live position of a
// 240C row, keeps the other way). A record type says so explicitly; the read
// also checks that its columns fill as many distinct members as the record
// has, and reads the other way when they do not.
template <class TRecord> inline constexpr bool ColumnsFillRecord = false;

namespace column_detail {

// Converts to anything: counts the initializers an aggregate takes.
struct TAnyMember
{
    template <class T> operator T() const;
};

// The number of members of an aggregate record.
template <class TRecord, class... TGiven> constexpr std::size_t MemberCount()
{
    if constexpr (requires { TRecord{TGiven{}..., TAnyMember{}}; })
        return MemberCount<TRecord, TGiven..., TAnyMember>();
    else
        return sizeof...(TGiven);
}

} // namespace column_detail

class TCustomDB
{
public:
    // Binds `table` to `fileName` (closing it first). With `createFile` the
    // file is created empty with the table's declared fields and language
    // driver ID 3 and the project is marked changed. Then the table is opened
    // exclusively; a missing, locked or damaged file raises EDatabaseError.
    TCustomDB(TDbf& table, bool createFile, const QString& fileName) : TCustomDB(table, createFile, fileName, -1, -1) {}
    virtual ~TCustomDB();
    TCustomDB(const TCustomDB&) = delete;
    TCustomDB& operator=(const TCustomDB&) = delete;

    TDbf& Table() const { return *FTable; }
    const QString& FileName() const { return FTable->TableName(); }
    quint8 LanguageID() const { return FLanguageID; }

    // ---- Rows ----
    int GetLiveCount() const { return int(FLiveRows.size()); }
    // Makes the n-th live row (from 0) the current row; false when there are
    // not more than n live rows (no row is current then).
    bool GoToLiveRecord(int n)
    {
        if (n < 0 || n >= GetLiveCount()) {
            GoToRecord(-1);
            return false;
        }
        GoToRecord(FLiveRows[size_t(n)]);
        return true;
    }
    bool EditLiveRecord(int n, bool edit);
    // Makes the first row from the top whose ID equals `id` exactly the
    // current row; dead rows count. False when there is none.
    bool LocateByID(const QString& id, bool edit);
    // Appends a live row with that ID, posts it and marks the project changed.
    void AppendWithID(const QString& id);
    // Sets the row's DELETED, posts, marks the row deleted in the table layer
    // and marks the project changed. An unknown ID does nothing.
    void DeleteByID(const QString& id);
    // Deletes, as DeleteByID does, every live row whose text field `field`
    // equals `text` (whatever their IDs); the number deleted.
    int DeleteLiveRowsWhere(int field, const QString& text);
    // Appends every live row of `source`, in order, copying field k of the
    // source into field k of this table; a null source value gives this
    // field's default expression. Raises before writing anything when this
    // table has fewer fields than the source. The project folder is for
    // overrides that need it.
    virtual void CopyRecordsFrom(TCustomDB& source, const QString& projectFolder);

    // ---- The current row ----
    bool HasCurrentRow() const { return FCurrent >= 0 || FEditing; }
    bool IsEditing() const { return FEditing; }
    QVariant GetFieldValue(int field) const;
    // The value as GetFieldValue's toString, toBool and toInt give it.
    QString GetFieldText(int field) const;
    bool GetFieldBool(int field) const;
    qint32 GetFieldInteger(int field) const;
    bool IsFieldNull(int field) const { return !GetFieldValue(field).isValid(); }
    // Edit mode: changes go into a copy of the row until `Post` writes it.
    // Moving to another row, or a failure before the post, drops the copy.
    void Edit();
    void Append(); // a new row, every field null, written by `Post`
    void SetFieldValue(int field, const QVariant& value);
    void SetFieldText(int field, const QString& text) { SetFieldValue(field, text); }
    void SetFieldBool(int field, bool value) { SetFieldValue(field, value); }
    void SetFieldInteger(int field, qint32 value) { SetFieldValue(field, value); }
    void Post();
    void Cancel();

    // ---- Decimal texts ----
    // An empty text gives "-1"; otherwise the text is read as a number in the
    // form the window shows (the default locale's separator, which the
    // program's start-up fixes to '.'; EConvertError when it is none) and
    // written with '.'.
    static QString NormaliseDecimalText(const QString& text);
    // Reads a stored decimal whatever separator it holds: digits and '-' up
    // to the first other character, which is skipped, then fraction digits.
    // Written with `decimals` decimals and the window's separator, rounded to
    // `width` significant digits. Never fails.
    static QString FormatNumberText(const QString& text, int width, int decimals);
    static QString FormatNumberView(QStringView text, int width, int decimals);
    static QString FormatFixed8x2(const QString& text) { return FormatNumberText(text, 8, 2); }
    // Lists of decimals separated by ';': every piece followed by ';' is
    // converted and kept with its ';'; a last piece is converted only when it
    // is not empty ("1;;2" is stored as "1;-1;2").
    static QString NormaliseDecimalList(const QString& text);
    static QString FormatDecimalList(const QString& text);

    // Where the main window's MarkProjectChanged is installed; nothing
    // happens without it.
    static TSeam<std::function<void()>>& MarkProjectChangedSeam();
    // Calls the installed one.
    static void MarkProjectChanged();

    static constexpr int FieldID = 0;
    static constexpr int FieldDeleted = 1;

protected:
    // Also indexes the live rows by the two text columns `keyFirst` and
    // `keySecond` (a unit and an I/O key) for `FindLiveByKeys`.
    TCustomDB(TDbf& table, bool createFile, const QString& fileName, int keyFirst, int keySecond);

    // The write of every wrapper: the row of that ID (dead or live) in edit
    // mode, else a new live row; then `setColumns` and the post. Callers
    // convert and check their values first; should anything still fail, the
    // row is dropped unwritten.
    void WriteRowByID(const QString& id, const std::function<void()>& setColumns);

    // ---- Rows as records, through the wrapper's column table ----
    // The current row's columns into a new record, which then replaces
    // `record`.
    template <class TRecord> void ReadColumns(const TColumnTable<TRecord>& columns, TRecord& record) const
    {
        ReadColumns(columns, record, nullptr, nullptr);
    }
    // The n-th live row into the record; false (the record left alone) when
    // there is none.
    template <class TRecord> bool ReadLiveRecord(int n, const TColumnTable<TRecord>& columns, TRecord& record)
    {
        if (!GoToLiveRecord(n))
            return false;
        ReadColumns(columns, record);
        return true;
    }
    // Writes the record's row by its ID (WriteRowByID) with every column but
    // the ID. Every value is converted and checked before the row is touched.
    template <class TRecord> void WriteColumns(const TColumnTable<TRecord>& columns, const TRecord& record)
    {
        TColumnValues values;
        for (const TColumn<TRecord>& column : columns) {
            if (column.Field != FieldID)
                std::visit(
                    [&](auto member) {
                        values.emplace_back(column.Field, StoredColumnValue(record.*member, column.Form));
                    },
                    column.Member);
        }
        WriteRowValues(record.ID, values);
    }

    // Search by the two key columns given at construction. Visits the live rows once each, starting at the last hit and
    // going on from the first live row after the last: the first row whose two columns equal the texts becomes current
    // and its position the last hit.
    bool FindLiveByKeys(const QString& first, const QString& second);
    // FindLiveByKeys, then the found row into the record (left alone when
    // none is found).
    template <class TRecord>
    bool FindRow(const QString& first, const QString& second, const TColumnTable<TRecord>& columns, TRecord& record)
    {
        if (!FindLiveByKeys(first, second))
            return false;
        // The row holds the key texts: its key columns take them as they are.
        ReadColumns(columns, record, &first, &second);
        return true;
    }
    // The first such live row from the top, made current; false when none.
    bool FirstLiveByKeys(const QString& first, const QString& second);
    int LastHit() const { return FLastHit; }

    // In every live row, each of `fields` equal to `oldText` becomes
    // `newText`; only changed rows are written. True when any changed.
    bool ReplaceInLiveRows(const std::vector<int>& fields, const QString& oldText, const QString& newText);

    // Copies the live rows of `source`; `convert` may change a non-null
    // source value (field position, value) before it is stored.
    void CopyLiveRows(TCustomDB& source, const std::function<QVariant(int, const QVariant&)>& convert);

private:
    using TColumnValues = std::vector<std::pair<int, QVariant>>;
    // Marks the record deleted and drops it from the table.
    void DeleteRecordAt(int record);
    // The value of the current row's field in the form, as text, logical or
    // integer.
    QVariant ReadColumnValue(int field, TColumnForm form) const;
    // The stored value of a record field in the form; raises EConvertError
    // for a decimal that is no number.
    static QVariant StoredColumnValue(const QString& value, TColumnForm form);
    static QVariant StoredColumnValue(bool value, TColumnForm form);
    static QVariant StoredColumnValue(qint32 value, TColumnForm form);
    // The value of the current row's field in the form into a record field,
    // as ReadColumnValue's toString, toBool or toInt gives it.
    void ReadColumnInto(QString& member, int field, TColumnForm form) const;
    void ReadColumnInto(bool& member, int field, TColumnForm form) const;
    void ReadColumnInto(qint32& member, int field, TColumnForm form) const;
    // The current row's bytes and where its fields lie: of the buffer while
    // editing, else of the table's row.
    struct TRowView
    {
        const TDbfLayout* Layout;
        const char* Data;
        int Record; // the table's row; -1 for the edit buffer
    };
    // A text read from the row's bytes: of the table's row, its decoded copy
    // that the table keeps.
    QString RowText(const TRowView& row, int field, const TDbfFieldDef& def, const char* data) const;
    TRowView CurrentRow() const
    {
        if (!FEditing && FCurrent >= 0 && FTable->Active() && FCurrent < FTable->RecordCount())
            return {&FTable->Layout(), FTable->RecordBytes(FCurrent), FCurrent};
        return CheckedCurrentRow();
    }
    TRowView CheckedCurrentRow() const;
    // ReadColumnInto from the row's bytes.
    void ReadColumnInto(QString& member, const TRowView& row, int field, TColumnForm form) const;
    void ReadColumnInto(bool& member, const TRowView& row, int field, TColumnForm form) const;
    void ReadColumnInto(qint32& member, const TRowView& row, int field, TColumnForm form) const;
    // The field's definition and bytes in the row; nullptr for a field the
    // row does not hold (the table's own readers then raise).
    const TDbfFieldDef* FieldInRow(const TRowView& row, int field, const char*& data) const;
    // The text a decimal column of a read plan gave last, for the pooled
    // stored text it gave it for (a column mostly holds the same text row
    // after row; a pooled text is known by where its characters lie).
    struct TLastDecimal
    {
        QString Stored; // pooled
        QString Text;
        std::uint64_t Pool = 0; // the serial of the pool then; 0: nothing kept
        QChar Separator;
    };
    // How a column table reads a row of this table: each column's field and
    // member by what the column takes. Made for columns that read without
    // fail from a table's row: texts of character fields as stored or as
    // decimals, logicals of logical fields, integers of integer fields.
    template <class TRecord> struct TReadPlan
    {
        std::shared_ptr<const TDbfLayout> Layout; // of the table it was made for
        bool InPlace = false;                     // every column reads so, and every member is a column
        // The kinds of steps the plan has (the others are not looked at).
        enum TKinds : unsigned
        {
            HasKeyTexts = 1,
            HasDecimals = 2,
            HasValues = 4, // logicals or integers
        };
        unsigned Kinds = 0;
        // The bits of the key fields (FieldBit), which a read with the key
        // texts given skips.
        quint64 FirstBit = 0;
        quint64 SecondBit = 0;
        struct TText
        {
            QString TRecord::*Member;
            int Slot; // of the field's text in the row's texts
        };
        struct TKeyText
        {
            QString TRecord::*Member;
            int Slot;
            bool First; // of the first key field, else of the second
        };
        struct TDecimal
        {
            QString TRecord::*Member;
            TColumnForm Form;
            int Slot; // of the field's text in the row's texts
            mutable TLastDecimal Last;
        };
        template <class TValue> struct TValueStep
        {
            TValue TRecord::*Member;
            int Offset; // of the field in the record's bytes
        };
        std::vector<TText> Texts;
        std::vector<TKeyText> KeyTexts;
        std::vector<TDecimal> Decimals;
        std::vector<TValueStep<bool>> Logicals;
        std::vector<TValueStep<qint32>> Integers;
    };
    // The plan of `columns` for the table as it is open.
    template <class TRecord>
    const TReadPlan<TRecord>& ReadPlan(const TColumnTable<TRecord>& columns, const TDbfLayout* layout) const
    {
        if (FReadPlanColumns != &columns ||
            static_cast<const TReadPlan<TRecord>*>(FReadPlan.get())->Layout.get() != layout)
            MakeReadPlan(columns);
        return *static_cast<const TReadPlan<TRecord>*>(FReadPlan.get());
    }
    template <class TRecord> void MakeReadPlan(const TColumnTable<TRecord>& columns) const
    {
        auto plan = std::make_shared<TReadPlan<TRecord>>();
        plan->Layout = FTable->SharedLayout();
        const TDbfLayout& layout = *plan->Layout;
        const auto keyOf = [&](int field) { return field == FKeyFirst ? 1 : field == FKeySecond ? 2 : 0; };
        bool planned = ColumnsFillRecord<TRecord>;
        std::vector<typename TColumn<TRecord>::TMember> members;
        members.reserve(columns.size());
        plan->Texts.reserve(columns.size());
        for (const TColumn<TRecord>& column : columns) {
            if (std::find(members.begin(), members.end(), column.Member) == members.end())
                members.push_back(column.Member);
            const int field = column.Field;
            const auto typed = [&](dbf::TFieldType type) {
                return field >= 0 && size_t(field) < layout.Fields.size() && layout.Fields[size_t(field)].Type == type;
            };
            if (const auto* text = std::get_if<QString TRecord::*>(&column.Member)) {
                if (!FTable->KeepsText(field))
                    planned = false;
                else if ((column.Form == TColumnForm::Text || column.Form == TColumnForm::DecimalText) &&
                         keyOf(field) == 0)
                    plan->Texts.push_back({*text, FTable->TextSlot(field)});
                else if (column.Form == TColumnForm::Text || column.Form == TColumnForm::DecimalText)
                    plan->KeyTexts.push_back({*text, FTable->TextSlot(field), keyOf(field) == 1});
                else if (keyOf(field) == 0 && column.Form != TColumnForm::Logical &&
                         column.Form != TColumnForm::Integer)
                    plan->Decimals.push_back({*text, column.Form, FTable->TextSlot(field), {}});
                else
                    planned = false;
            } else if (const auto* logical = std::get_if<bool TRecord::*>(&column.Member)) {
                if (column.Form == TColumnForm::Logical && typed(dbf::ftLogical))
                    plan->Logicals.push_back({*logical, layout.Offsets[size_t(field)]});
                else
                    planned = false;
            } else if (const auto* integer = std::get_if<qint32 TRecord::*>(&column.Member)) {
                if (column.Form == TColumnForm::Integer && typed(dbf::ftInteger))
                    plan->Integers.push_back({*integer, layout.Offsets[size_t(field)]});
                else
                    planned = false;
            }
        }
        plan->InPlace = planned && members.size() == column_detail::MemberCount<TRecord>();
        plan->Kinds = (plan->KeyTexts.empty() ? 0u : TReadPlan<TRecord>::HasKeyTexts) |
                      (plan->Decimals.empty() ? 0u : TReadPlan<TRecord>::HasDecimals) |
                      (plan->Logicals.empty() && plan->Integers.empty() ? 0u : TReadPlan<TRecord>::HasValues);
        plan->FirstBit = FieldBit(FKeyFirst);
        plan->SecondBit = FieldBit(FKeySecond);
        FReadPlan = std::move(plan);
        FReadPlanColumns = &columns;
    }
    // Whether `text` is a member of `record` (which an in-place read could
    // change before it is read).
    template <class TRecord> static bool Within(const TRecord& record, const QString* text)
    {
        return reinterpret_cast<std::uintptr_t>(text) - reinterpret_cast<std::uintptr_t>(&record) < sizeof(TRecord);
    }
    // Gives a record's text the text `make` answers. A text that owns no
    // data (null, or pooled) needs no destruction: the new text is built
    // where it lies instead of aside, then swapped in and read back.
    template <class TMake> static void PutText(QString& member, TMake make)
    {
        if (member.data_ptr().isMutable())
            member = make();
        else
            new (&member) QString(make());
    }
    // ReadColumns into the record itself, by its plan, from a table's row
    // (a record number of the open table). The row's texts are taken as the
    // table gives them, inline (a read is mostly a few dozen instructions).
    template <class TRecord>
    [[gnu::noinline, gnu::flatten]] void ReadInPlace(const TReadPlan<TRecord>& plan, int row, TRecord& record,
                                                     const QString* first, const QString* second) const
    {
        const TDbfTextStore::TRow texts =
            FTable->RecordTexts(row, (first ? plan.FirstBit : 0) | (second ? plan.SecondBit : 0));
        for (const typename TReadPlan<TRecord>::TText& step : plan.Texts)
            PutText(record.*step.Member, [&] { return texts.TextAt(step.Slot); });
        const unsigned kinds = plan.Kinds;
        if (kinds & TReadPlan<TRecord>::HasKeyTexts) {
            for (const typename TReadPlan<TRecord>::TKeyText& step : plan.KeyTexts) {
                const QString* given = step.First ? first : second;
                PutText(record.*step.Member, [&] { return given ? *given : texts.TextAt(step.Slot); });
            }
        }
        if (kinds & TReadPlan<TRecord>::HasDecimals) {
            QChar separator;
            for (const typename TReadPlan<TRecord>::TDecimal& step : plan.Decimals)
                PutText(record.*step.Member,
                        [&] { return DecimalColumnText(texts.TextAt(step.Slot), step.Form, separator, step.Last); });
        }
        if (kinds & TReadPlan<TRecord>::HasValues) {
            const char* data = FTable->RecordBytes(row);
            for (const auto& step : plan.Logicals)
                record.*step.Member = dbf::LogicalIsTrue(data[step.Offset]);
            for (const auto& step : plan.Integers)
                record.*step.Member = dbf::IntegerOf(data + step.Offset);
        }
    }
    // ReadColumns; the text columns of the key fields take `first` and
    // `second` when given (the current row holds them).
    template <class TRecord>
    void ReadColumns(const TColumnTable<TRecord>& columns, TRecord& record, const QString* first,
                     const QString* second) const
    {
        if constexpr (ColumnsFillRecord<TRecord>) {
            // A table's row (as CurrentRow finds it) read by the plan.
            if (!FEditing && FCurrent >= 0 && FTable->Active() && FCurrent < FTable->RecordCount()) {
                const TReadPlan<TRecord>& plan = ReadPlan(columns, FTable->SharedLayout().get());
                if (plan.InPlace && !Within(record, first) && !Within(record, second)) {
                    ReadInPlace(plan, FCurrent, record, first, second);
                    return;
                }
            }
        }
        ReadColumnsBuilt(columns, record, first, second);
    }
    // ReadColumns into a new record, which then replaces `record`.
    template <class TRecord>
    [[gnu::noinline]] void ReadColumnsBuilt(const TColumnTable<TRecord>& columns, TRecord& record, const QString* first,
                                            const QString* second) const
    {
        const TRowView row = CurrentRow();
        // A table's row: its texts decoded at once, but the key fields whose
        // texts are given.
        const TDbfTextStore::TRow texts = row.Record >= 0
                                              ? FTable->RecordTexts(row.Record, (first ? FieldBit(FKeyFirst) : 0) |
                                                                                    (second ? FieldBit(FKeySecond) : 0))
                                              : TDbfTextStore::TRow();
        QChar separator; // the user's decimal separator, asked once when needed
        TRecord read;
        for (const TColumn<TRecord>& column : columns) {
            // Most columns are texts as stored.
            const auto* text = std::get_if<QString TRecord::*>(&column.Member);
            if (text && (column.Form == TColumnForm::Text || column.Form == TColumnForm::DecimalText)) {
                QString& member = read.*(*text);
                if (first && column.Field == FKeyFirst) {
                    member = *first;
                    continue;
                }
                if (second && column.Field == FKeySecond) {
                    member = *second;
                    continue;
                }
                if (texts.Has(column.Field)) {
                    member = texts.Text(column.Field);
                    continue;
                }
            }
            std::visit([&](auto member) { ReadOtherColumn(read.*member, column, row, texts, separator); },
                       column.Member);
        }
        record = std::move(read);
    }
    // A column of ReadColumns that is no text as stored: decimals from the
    // row's texts, logicals and integers from its bytes, the rest as
    // ReadColumnInto reads them.
    template <class TRecord>
    void ReadOtherColumn(QString& member, const TColumn<TRecord>& column, const TRowView& row,
                         const TDbfTextStore::TRow& texts, QChar& separator) const
    {
        switch (column.Form) {
        case TColumnForm::Decimal2:
        case TColumnForm::Decimal3:
        case TColumnForm::DecimalList:
            if (texts.Has(column.Field)) {
                member = DecimalColumnText(texts.View(column.Field), column.Form, separator);
                return;
            }
            break;
        case TColumnForm::Text:
        case TColumnForm::DecimalText:
        case TColumnForm::Logical:
        case TColumnForm::Integer:
            break;
        }
        ReadColumnInto(member, row, column.Field, column.Form);
    }
    template <class TRecord, class TMember>
    void ReadOtherColumn(TMember& member, const TColumn<TRecord>& column, const TRowView& row,
                         const TDbfTextStore::TRow&, QChar&) const
    {
        // A logical or an integer read as such from the row's bytes.
        constexpr bool logical = std::is_same_v<TMember, bool>;
        if (column.Form == (logical ? TColumnForm::Logical : TColumnForm::Integer) && row.Layout && column.Field >= 0 &&
            size_t(column.Field) < row.Layout->Fields.size()) {
            const TDbfFieldDef& def = row.Layout->Fields[size_t(column.Field)];
            const char* data = row.Data + row.Layout->Offsets[size_t(column.Field)];
            if constexpr (logical)
                member = dbf::DecodeLogical(def, data);
            else
                member = dbf::DecodeInteger(def, data);
            return;
        }
        ReadColumnInto(member, row, column.Field, column.Form);
    }
    // A decimal column's text from its stored text, as ReadColumnInto gives
    // it; `separator` is the user's decimal separator, asked when still null.
    static QString DecimalColumnText(QStringView stored, TColumnForm form, QChar& separator);
    // DecimalColumnText of a stored text as the row gives it, answered by
    // `last` when it is the text given last.
    static QString DecimalColumnText(const QString& stored, TColumnForm form, QChar& separator, TLastDecimal& last)
    {
        if (separator.isNull())
            separator = UserSeparator();
        if (!stored.data_ptr().isMutable() && stored.data_ptr().data() == last.Stored.data_ptr().data() &&
            stored.size() == last.Stored.size() && separator == last.Separator && last.Pool != 0 &&
            last.Pool == TDbfTextPool::Serial())
            return last.Text;
        return RememberedDecimal(stored, form, separator, last);
    }
    static QString RememberedDecimal(const QString& stored, TColumnForm form, QChar separator, TLastDecimal& last);
    static QChar UserSeparator();
    // FormatNumberView and FormatDecimalList with that decimal separator.
    static QString FormatNumberWith(QStringView text, int width, int decimals, QChar separator);
    static QString FormatDecimalListWith(QStringView text, QChar separator);
    void WriteRowValues(const QString& id, const TColumnValues& values);
    static quint64 FieldBit(int field) { return field >= 0 && field < 64 ? quint64(1) << field : 0; }

    struct TRowKeys
    {
        QString ID;
        bool Live = false;
        QPair<QString, QString> Key;
    };
    TRowKeys KeysOf(const TDbfRecord& record) const;
    TRowKeys KeysOfRow(int record) const;
    // The live rows; the ID and key indexes are built when first asked.
    void BuildIndex();
    void BuildIDIndex() const;
    void BuildKeyIndex() const;
    void IndexPostedRow(int record, const std::optional<TRowKeys>& before, const TRowKeys& after);
    void GoToRecord(int record)
    {
        if (FEditing)
            Cancel();
        FCurrent = record;
    }
    // A field of the current row: of the buffer while editing, else of the
    // table's row.
    template <class TFromBuffer, class TFromTable> auto ReadCurrent(TFromBuffer fromBuffer, TFromTable fromTable) const;
    const std::vector<int>* KeyRows(const QString& first, const QString& second) const;
    // The same with the key texts prepared (key fields of text).
    const std::vector<int>* KeyRows(const QString& first, const QString& second, const TDbfTextKey& firstKey,
                                    const TDbfTextKey& secondKey) const;
    // Whether both key fields are text fields of the table (their texts are
    // then compared with the rows' bytes); known from the open.
    bool TextKeys() const { return FTextKeys; }
    // FindLiveByKeys of any keys, from any last hit.
    bool FindLiveByKeysAny(const QString& first, const QString& second);
    // The row of `rows` (the live rows holding the keys, ascending; none:
    // no such row) that FindLiveByKeys makes current.
    bool FindLiveByKeysIn(const std::vector<int>* rows);
    // FindLiveByKeys (text keys) from the row of the last hit, or (`from`
    // 1) from the live row after it, by the index when neither holds them;
    // the second key is FSecondKeys[slot].
    bool FindLiveByKeysFrom(const QString& first, const QString& second, int slot, int from);
    // While the table is unchanged since the last hit (text keys): the row of
    // that hit when `sameKeysKnown` (it held the first key) and it holds
    // FSecondKeys[slot], else the live row after it when it holds both keys,
    // becomes current and the last hit.
    bool HitOrNextHolds(const TDbfTextKey& firstKey, int slot, bool sameKeysKnown);
    // The row of the last hit, or the live row after it, when `holds` says
    // it holds the keys (the second key is asked first: rows of one unit
    // follow each other); it is then the current row. `from` (0 or 1) skips
    // the row of the last hit when it is known not to hold them.
    template <class THolds> bool FindNearLastHit(THolds holds, int from = 0);
    // Where the key fields lie in a row of the layout they were taken from
    // (text keys).
    struct TKeyField
    {
        int Offset = 0; // in the row
        int Length = 0;
        int After = 0; // bytes of the row from the field on
    };
    struct TKeyPlaces
    {
        std::shared_ptr<const TDbfLayout> Layout;
        qsizetype RowLength = 0;
        TKeyField First, Second;
    };
    // Whether the key field of a row holds the key.
    static bool Holds(const TDbfTextKey& key, const TKeyField& field, const char* row)
    {
        const char* data = row + field.Offset;
        return key.ImageInRecord(field.Length, data, field.After) ||
               key.MatchesInRecord(field.Length, data, field.Offset, field.After);
    }
    // FKeyPlaces of the table as it is open.
    const TKeyPlaces& KeyPlaces();
    // The key index holds rows by a hash of their two key texts, taken from
    // the table's bytes; a lookup keeps the rows that hold the texts.
    static std::size_t KeyHash(QStringView first, QStringView second);
    static constexpr std::size_t KeyHashSeed = 14695981039346656037ull;
    [[noreturn]] void Fail(const QString& message) const;

    TDbf* FTable;
    quint8 FLanguageID = 3;

    int FCurrent = -1;      // record number of the current row; -1 none
    bool FEditing = false;  // FBuffer holds a row not yet posted
    int FBufferRecord = -1; // the row being edited; -1 for a new row
    TDbfRecord FBuffer;

    std::vector<int> FLiveRows;                // record numbers of the live rows, ascending
    mutable QHash<QString, int> FFirstRowByID; // first record holding each ID
    mutable bool FIDIndexBuilt = false;
    int FKeyFirst = -1;
    int FKeySecond = -1;
    bool FTextKeys = false;
    mutable TKeyRowIndex FKeyRows; // live records by KeyHash
    mutable bool FKeyIndexBuilt = false;
    mutable std::vector<int> FKeyMatches; // the rows of the last lookup that hold its key, ascending
    // The first key text of the last lookup, prepared (a unit's rows are
    // looked up one after the other).
    QString FFirstKeyText;
    std::optional<TDbfTextKey> FFirstKey;
    // The second key texts, prepared: of the last hit's lookup and of the
    // lookup at hand, in turn.
    TDbfTextKey FSecondKeys[2];
    int FLastHit = 0;
    TKeyPlaces FKeyPlaces;
    // What the row of the last hit (FLiveRows[FLastHit]) held when known
    // (text keys): the first key as prepared and FSecondKeys[FHitKey], while
    // the table's changes stay FHitChanges.
    bool FHitKnown = false;
    int FHitKey = 0;
    quint64 FHitChanges = 0;
    const char* FHitRows = nullptr; // the table's rows then (FKeyPlaces are their places)
    // The read plan of the column table read last (a TReadPlan of its record).
    mutable const void* FReadPlanColumns = nullptr;
    mutable std::shared_ptr<const void> FReadPlan;
};
