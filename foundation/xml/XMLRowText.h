// Table rows written as text instead of as nodes.
//
// A unit configuration document holds tables of thousands of rows, each row
// a "tr" element of value cells. Built as nodes, every cell costs two nodes
// and their strings, and the nodes are then serialised once and thrown away.
// A document that is built only to be saved can instead take its rows as
// text: the rows of a table go into a TXMLRowText behind one placeholder
// node of the table, and saving the document writes them where the
// placeholder stands, with exactly the bytes (escapes, empty elements,
// indenting) that pugixml writes for the same nodes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Fills `bytes` with the text as UTF-8 and a terminating NUL. ASCII texts
// (nearly all) are copied as they are checked, in one pass.
template <qsizetype Prealloc> void AssignUtf8Terminated(QVarLengthArray<char, Prealloc>& bytes, const QString& text)
{
    const qsizetype size = text.size();
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    bytes.resize(size + 1);
    char* out = bytes.data();
    char16_t bits = 0;
    for (qsizetype i = 0; i < size; ++i) {
        bits |= units[i];
        out[i] = static_cast<char>(units[i]);
    }
    out[size] = '\0';
    if (bits >= 0x80) {
        const QByteArray utf8 = text.toUtf8();
        bytes.clear();
        bytes.append(utf8.constData(), utf8.size() + 1);
    }
}

// What a field writes into one value cell: nothing, a text, or a CDATA
// section, held as UTF-8 (cut at a NUL, as a node's value is).
class TXMLCellValue
{
public:
    enum TKind
    {
        None,
        Text,
        CData
    };

    TKind Kind() const { return FKind; }
    // The value, NUL-terminated (empty for None).
    const char* Data() const;
    // Whether the value is a number (SetInteger, SetBoolean), whose text
    // holds nothing XML escapes, and the number.
    bool IsNumber() const { return FIsNumber; }
    qint32 Number() const { return FNumber; }
    // The length of a text's bytes up to their end (a NUL within them ends
    // the value earlier, as Data() reads it); 0 for None and numbers.
    std::size_t TextSize() const { return FIsNumber || FKind == None ? 0 : std::size_t(FBytes.size() - 1); }

    void SetText(const QString& text) { Assign(Text, text); }
    void SetCData(const QString& text) { Assign(CData, text); }
    // The decimal digits QString::number writes.
    void SetInteger(qint32 value)
    {
        FKind = Text;
        FIsNumber = true;
        FNumber = value;
    }
    // "1" or "0".
    void SetBoolean(bool value) { SetInteger(value ? 1 : 0); }
    // Nothing again (one value serves the cells of a row in turn).
    void Clear()
    {
        FKind = None;
        FIsNumber = false;
    }

    // Writes the value into a node as the node toolkit does
    // (TXMLBase::SetNodeText, SetCDataText): the first text (or CDATA) child
    // takes it, or a new one.
    void WriteTo(pugi::xml_node node) const;

private:
    void Assign(TKind kind, const QString& text);

    TKind FKind = None;
    // A number is kept as it is and written out where it goes.
    bool FIsNumber = false;
    qint32 FNumber = 0;
    // A number's text, made when Data() asks for it.
    mutable char FDigits[12] = {};
    QVarLengthArray<char, 32> FBytes{'\0'};
};

// The rows of one table, as text. Rows are written whole: BeginRow, each
// cell, EndRow. The text is the raw form (no whitespace between elements);
// the places where an indented document breaks a line or writes a space
// are kept beside it, so that one text serves both forms.
class TXMLRowText
{
public:
    // `name`: the row's element name, UTF-8.
    void BeginRow(std::string_view name);
    // One cell named `name` (UTF-8) holding the value.
    void AddCell(std::string_view name, const TXMLCellValue& value);
    void EndRow();

    int RowCount() const { return FRows; }

    // Appends the rows as pugixml writes them: raw, or indented by `indent`
    // with the rows at `depth` (the depth of the element that would hold
    // them, counted from the root element at 0).
    void WriteTo(QByteArray& out, bool indented, const char* indent, unsigned depth) const;
    // The bytes WriteTo appends in the raw form.
    std::size_t RawSize() const { return FText.Size(); }
    std::size_t BreakCount() const { return FBreakCount; }

private:
    enum TBreak : std::uint32_t
    {
        // A line break, then the indent of the row (or of a cell).
        RowLine = 0,
        CellLine = 1,
        // The space before "/>" of an empty element.
        EmptySpace = 2,
        // No break: the next break's distance goes on from here (a distance
        // too long for one entry).
        Skip = 3
    };
    // The longest distance one entry holds.
    static constexpr std::uint32_t LongestStep = (std::uint32_t(1) << 30) - 1;
    // Values kept in blocks of one size: a table of thousands of rows grows
    // without moving what it holds, and the blocks of one save are used
    // again by the next.
    template <class T> class TBlocks
    {
    public:
        static constexpr std::size_t BlockLength = 65536 / sizeof(T);

        void Append(const T* values, std::size_t count)
        {
            FetchAhead();
            while (count > 0) {
                if (FAt == FEnd)
                    NewBlock();
                const std::size_t taken = std::min(count, std::size_t(FEnd - FAt));
                std::copy(values, values + taken, FAt);
                FAt += taken;
                values += taken;
                count -= taken;
            }
        }
        void Append(std::string_view text) requires std::is_same_v<T, char> { Append(text.data(), text.size()); }
        void Push(T value)
        {
            if (FAt == FEnd)
                NewBlock();
            *FAt++ = value;
        }
        // Where `count` values can be written on at once, within the block
        // (then Advance to the end of what was written), or null where the
        // block ends sooner.
        T* Room(std::size_t count)
        {
            if (std::size_t(FEnd - FAt) < count)
                return nullptr;
            FetchAhead();
            return FAt;
        }
        void Advance(T* end) { FAt = end; }
        // The offset of a place in the block Room answered.
        std::size_t OffsetOf(const T* at) const { return FBlockStart + std::size_t(at - FBlockBegin); }
        std::size_t Size() const { return FBlockStart + std::size_t(FAt - FBlockBegin); }
        // The values from..to (to at most Size()), span by span.
        template <class F> void ForEachSpan(std::size_t from, std::size_t to, F&& f) const
        {
            while (from < to) {
                const std::size_t block = from / BlockLength;
                const std::size_t offset = from % BlockLength;
                const std::size_t taken = std::min(to - from, BlockLength - offset);
                f(FBlocks[block].get() + offset, taken);
                from += taken;
            }
        }

    private:
        // The lines a little further on in the block are asked for before
        // they are written to.
        void FetchAhead() const
        {
            constexpr std::size_t Ahead = 512 / sizeof(T);
            if (std::size_t(FEnd - FAt) > Ahead)
                __builtin_prefetch(FAt + Ahead, 1);
        }
        void NewBlock()
        {
            FBlockStart = FBlocks.size() * BlockLength;
            FBlocks.push_back(std::make_unique_for_overwrite<T[]>(BlockLength));
            FAt = FBlockBegin = FBlocks.back().get();
            FEnd = FAt + BlockLength;
        }
        std::vector<std::unique_ptr<T[]>> FBlocks;
        // The offset of the block being written, and its first value.
        std::size_t FBlockStart = 0;
        T* FBlockBegin = nullptr;
        T* FAt = nullptr;
        T* FEnd = nullptr;
    };

    void Break(TBreak kind) { BreakAt(kind, FText.Size()); }
    // A break at `offset` in the text (where the text stands, or where a
    // value written straight into the block is about to be).
    void BreakAt(TBreak kind, std::size_t offset)
    {
        const std::size_t step = offset - FLastBreak;
        if (step > LongestStep) [[unlikely]]
            BreakFar(kind, step);
        else
            FBreaks.Push(std::uint32_t(step) << 2 | kind);
        FLastBreak = offset;
        ++FBreakCount;
    }
    // A break further on than one entry holds.
    void BreakFar(TBreak kind, std::size_t step);
    // Appends "<name>text</name>" for a text that needs no escapes.
    void AppendPlainCell(std::string_view name, const char* text, std::size_t size);
    // Appends "<name>digits</name>".
    void AppendNumberCell(std::string_view name, qint32 number);

    TBlocks<char> FText;
    // Each break's distance in FText from the break before shifted left by
    // two, its kind in the low bits.
    TBlocks<std::uint32_t> FBreaks;
    std::size_t FLastBreak = 0;
    std::size_t FBreakCount = 0;
    // A cell's text while it is escaped.
    std::string FEscaped;
    std::string FRowName;
    int FRows = 0;
    int FCellsInRow = 0;
};

// Appends text as pugixml escapes character data: &, <, > and the control
// characters but tab, line feed and carriage return as references. Stops at
// a NUL.
void AppendEscapedXMLText(std::string& out, const char* text);
// Appends a CDATA section (sections split where the text holds "]]>").
void AppendXMLCData(std::string& out, const char* text);
