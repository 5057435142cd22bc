// Writing a document (TXMLBase): the encodings written (UTF-16 widened
// from pugixml's UTF-8, characters an encoding cannot hold as references),
// the texts of table rows kept outside the tree and written in at their
// placeholders, and the saves to bytes, the held file and a file, each
// replacing the file whole.
#include "foundation/xml/XMLBase.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/FileReplace.h"
#include "foundation/xml/XMLBaseInternal.h"
#include "foundation/xml/XMLRowText.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using xmlbase_detail::DeclarableEncodingName;
using xmlbase_detail::ErrorText;
using xmlbase_detail::OpenAndLock;
using xmlbase_detail::RaiseCreateError;

// ----- Encodings -------------------------------------------------------------

namespace {

// Whether the named encoding holds the character; answers are kept.
class TEncodableCharacters
{
public:
    explicit TEncodableCharacters(QByteArray encoding) : FEncoding(std::move(encoding)) {}
    bool Holds(char32_t c)
    {
        if (c < 0x80)
            return true;
        const auto known = FKnown.constFind(c);
        if (known != FKnown.constEnd())
            return *known;
        QStringEncoder encoder(FEncoding.constData());
        const QByteArray bytes = encoder.encode(QString::fromUcs4(&c, 1)); // encoded only when taken
        Q_UNUSED(bytes);
        const bool holds = !encoder.hasError();
        FKnown.insert(c, holds);
        return holds;
    }

private:
    QByteArray FEncoding;
    QHash<char32_t, bool> FKnown;
};

// True when the XML declaration (whose pseudo-attributes are attributes)
// starts at `i`.
bool IsDeclarationAt(const QString& xml, qsizetype i)
{
    if (!QStringView(xml).mid(i).startsWith(QLatin1String("<?xml")) || i + 5 >= xml.size())
        return false;
    const char16_t next = xml[i + 5].unicode();
    return next == u' ' || next == u'\t' || next == u'\r' || next == u'\n' || next == u'?';
}

// The characters of text and of attribute values in `xml` (as pugixml writes
// it) that the encoding cannot hold, written as character references, as a
// document loaded from such references had them. Tags, comments, CDATA
// sections and processing instructions stay as they are: no reference can
// stand there.
QString EscapeUnencodable(const QString& xml, const QByteArray& encoding)
{
    TEncodableCharacters characters(encoding);
    QString out;
    out.reserve(xml.size() + 64);
    const qsizetype n = xml.size();
    qsizetype i = 0;
    // Copies what starts at `i` with `start` up to and with the next `end`.
    const auto copyThrough = [&](QLatin1StringView start, QLatin1StringView end) {
        qsizetype stop = xml.indexOf(end, i + start.size());
        stop = stop < 0 ? n : stop + end.size();
        out += QStringView(xml).mid(i, stop - i);
        i = stop;
    };
    const auto character = [&] {
        char32_t c = xml[i].unicode();
        qsizetype length = 1;
        if (xml[i].isHighSurrogate() && i + 1 < n && xml[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(xml[i], xml[i + 1]);
            length = 2;
        }
        if (characters.Holds(c))
            out += QStringView(xml).mid(i, length);
        else
            out += QStringLiteral("&#x") + QString::number(uint(c), 16).toUpper() + QLatin1Char(';');
        i += length;
    };
    while (i < n) {
        if (xml[i] != QLatin1Char('<')) {
            character();
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<!--"))) {
            copyThrough(QLatin1String("<!--"), QLatin1String("-->"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<![CDATA["))) {
            copyThrough(QLatin1String("<![CDATA["), QLatin1String("]]>"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<?")) && !IsDeclarationAt(xml, i)) {
            copyThrough(QLatin1String("<?"), QLatin1String("?>"));
        } else if (QStringView(xml).mid(i).startsWith(QLatin1String("<!"))) {
            copyThrough(QLatin1String("<!"), QLatin1String(">"));
        } else {
            // A tag or the declaration: names as they are, quoted attribute
            // values escaped.
            QChar quote;
            while (i < n) {
                const QChar c = xml[i];
                if (!quote.isNull()) {
                    if (c == quote) {
                        quote = QChar();
                        out += c;
                        ++i;
                    } else {
                        character();
                    }
                    continue;
                }
                out += c;
                ++i;
                if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                    quote = c;
                else if (c == QLatin1Char('>'))
                    break;
            }
        }
    }
    return out;
}

// pugixml's UTF-8 answers written on as UTF-16 little-endian behind its
// byte-order mark, as pugixml writes that encoding itself: each character of
// the UTF-8 text one unit (two above U+FFFF), a byte that begins no whole
// character dropped. ASCII, nearly all of it, is widened sixteen bytes at a
// time; a character split between two answers waits for the rest.
class TUtf16LEWriter : public pugi::xml_writer
{
public:
    explicit TUtf16LEWriter(pugi::xml_writer& target) : FTarget(target)
    {
        FOut[0] = '\xFF';
        FOut[1] = '\xFE';
        FUsed = 2;
    }
    void write(const void* data, size_t size) override
    {
        const auto* in = static_cast<const unsigned char*>(data);
        const unsigned char* const end = in + size;
        // A character begun in the answer before.
        while (FPendingSize > 0 && in < end) {
            FPending[FPendingSize++] = *in++;
            std::size_t at = 0;
            while (at < FPendingSize)
                if (const std::size_t taken = Decode(FPending + at, FPendingSize - at, false))
                    at += taken;
                else
                    break;
            std::memmove(FPending, FPending + at, FPendingSize - at);
            FPendingSize -= at;
        }
        while (in < end) {
#if defined(__SSE2__)
            while (end - in >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                if (_mm_movemask_epi8(bytes) != 0)
                    break;
                Room(32);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(FOut + FUsed),
                                 _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(FOut + FUsed + 16),
                                 _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
                FUsed += 32;
                in += 16;
            }
#endif
            if (in == end)
                break;
            const std::size_t taken = Decode(in, std::size_t(end - in), false);
            if (taken == 0) {
                // The rest of a character comes with the next answer.
                std::memcpy(FPending, in, std::size_t(end - in));
                FPendingSize = std::size_t(end - in);
                break;
            }
            in += taken;
        }
    }
    // Writes on what is held (a character left unfinished is dropped byte by
    // byte, as pugixml drops it).
    void Finish()
    {
        std::size_t at = 0;
        while (at < FPendingSize)
            at += Decode(FPending + at, FPendingSize - at, true);
        FPendingSize = 0;
        if (FUsed > 0)
            FTarget.write(FOut, FUsed);
        FUsed = 0;
    }

private:
    static constexpr std::size_t Capacity = 64 * 1024;

    // Room for `bytes` more in the buffer.
    void Room(std::size_t bytes)
    {
        if (FUsed + bytes > Capacity) {
            FTarget.write(FOut, FUsed);
            FUsed = 0;
        }
    }
    void Unit(unsigned unit)
    {
        Room(2);
        FOut[FUsed++] = static_cast<char>(unit & 0xFF);
        FOut[FUsed++] = static_cast<char>(unit >> 8);
    }
    // Writes the character at `in` (or drops a byte that begins none);
    // answers the bytes taken, 0 when the character may go on beyond `size`
    // (unless `last`).
    std::size_t Decode(const unsigned char* in, std::size_t size, bool last)
    {
        const unsigned lead = in[0];
        const auto follows = [&](std::size_t i) { return (in[i] & 0xC0) == 0x80; };
        const std::size_t length = lead < 0x80          ? 1
                                   : lead - 0xC0 < 0x20 ? 2
                                   : lead - 0xE0 < 0x10 ? 3
                                   : lead - 0xF0 < 0x08 ? 4
                                                        : 0;
        if (length == 0)
            return 1;
        // The bytes of it at hand must continue it; a byte that does not
        // shows the lead begins no whole character.
        for (std::size_t i = 1; i < length && i < size; ++i)
            if (!follows(i))
                return 1;
        if (size < length)
            return last ? 1 : 0;
        if (length == 1) {
            Unit(lead);
        } else if (length == 2) {
            Unit(((lead & 0x1F) << 6) | (in[1] & 0x3F));
        } else if (length == 3) {
            Unit(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
        } else {
            const unsigned code =
                (((lead & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F)) - 0x10000;
            Unit(0xD800 + (code >> 10));
            Unit(0xDC00 + (code & 0x3FF));
        }
        return length;
    }

    pugi::xml_writer& FTarget;
    char FOut[Capacity];
    std::size_t FUsed = 0;
    unsigned char FPending[4] = {};
    std::size_t FPendingSize = 0;
};

// pugixml's answers collected into one byte array, handed over whole. (The
// array grows in place where it can: a large document's bytes are neither
// copied at each growth nor once more at the end.)
class TByteWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override
    {
        FBytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray Bytes() { return std::move(FBytes); }
    // Appends bytes made whole elsewhere; the first are taken as they are.
    void Take(QByteArray&& bytes)
    {
        if (FBytes.isEmpty())
            FBytes = std::move(bytes);
        else
            FBytes.append(bytes);
    }

private:
    QByteArray FBytes;
};

// The indent of each level of an indented document.
constexpr char IndentText[] = "  ";

} // namespace

// ----- Saves -----------------------------------------------------------------

QByteArray TXMLBase::SaveToBytes()
{
    TByteWriter writer;
    SaveTo(writer);
    return writer.Bytes();
}

void TXMLBase::SaveTo(pugi::xml_writer& writer)
{
    // The declaration names the encoding the bytes are written in, by its
    // canonical name, so that whatever name the document was given the file
    // loads again.
    const bool utf16 = FEncoding.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive);
    const bool utf8 = FEncoding.isEmpty() || FEncoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    const bool bom = FEncoding.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive);
    std::optional<QStringEncoder> encoder;
    QString declared = utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
    if (!utf16 && !utf8) {
        encoder.emplace(FEncoding.toLatin1().constData(),
                        bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        declared = encoder->isValid() ? DeclarableEncodingName(encoder->name(), FEncoding) : QString();
        if (declared.isEmpty())
            throw EXMLBase(QStringLiteral("Cannot write XML in the encoding '%1'").arg(FEncoding));
    }
    TXMLNode declaration = FDocument.first_child();
    if (declaration.type() != pugi::node_declaration) {
        declaration = FDocument.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
    }
    if (FEncoding.isEmpty())
        declaration.remove_attribute("encoding");
    else
        SetAttribute(declaration, QStringLiteral("encoding"), true, declared);

    const unsigned int flags = pugi::format_no_declaration | (FAutoIndent ? pugi::format_indent : pugi::format_raw);
    // Without row texts pugixml writes the encodings it knows straight to
    // the writer.
    if (FRowTexts.empty() && (utf16 || !encoder)) {
        if (utf16) {
            // pugixml's UTF-8, widened here (its own conversion costs several
            // times the work).
            const auto wide = std::make_unique<TUtf16LEWriter>(writer);
            FDocument.save(*wide, IndentText, flags, pugi::encoding_utf8);
            wide->Finish();
            return;
        }
        FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
        return;
    }
    const auto put = [&writer](const QByteArray& bytes) {
        writer.write(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    QByteArray bytes = SaveUtf8(flags);
    if (utf16) {
        // As pugixml writes UTF-16: the byte-order mark, then the text.
        QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        put(toUtf16.encode(QString::fromUtf8(bytes)));
        return;
    }
    if (!encoder) {
        // Into memory, the document's bytes are handed on without a copy.
        if (auto* inMemory = dynamic_cast<TByteWriter*>(&writer))
            inMemory->Take(std::move(bytes));
        else
            put(bytes);
        return;
    }
    const QString text = QString::fromUtf8(bytes);
    QByteArray encoded = encoder->encode(text);
    if (!encoder->hasError()) {
        put(encoded);
        return;
    }
    // Characters the encoding cannot hold go as character references where
    // the document allows them.
    QStringEncoder escaped(FEncoding.toLatin1().constData(),
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    encoded = escaped.encode(EscapeUnencodable(text, FEncoding.toLatin1()));
    if (escaped.hasError())
        throw EXMLBase(
            QStringLiteral("The document holds characters that the encoding '%1' cannot hold").arg(FEncoding));
    put(encoded);
}

namespace {
// pugixml's answers put into an open file as they come. The disk is asked
// to begin writing what lies in the file every few megabytes, so that it
// writes while the rest is made, and the flush that ends the save (which
// waits for all of it) finds little left.
class TFileWriter : public pugi::xml_writer
{
public:
    explicit TFileWriter(int fd) : FFd(fd), FBuffer(fd) {}
    void write(const void* data, size_t size) override
    {
        FBuffer.Write(static_cast<const char*>(data), size);
        FGiven += size;
#if defined(__linux__)
        // (What the buffer may still hold is not in the file yet.)
        if (FGiven >= FStarted + StartEvery + BufferBytes) {
            const std::size_t upTo = FGiven - BufferBytes;
            ::sync_file_range(FFd, off_t(FStarted), off_t(upTo - FStarted), SYNC_FILE_RANGE_WRITE);
            FStarted = upTo;
        }
#endif
    }
    int Finish()
    {
        return FBuffer.Finish();
    }

private:
    static constexpr std::size_t StartEvery = std::size_t(4) << 20;
    // TFileWriteBuffer's room.
    static constexpr std::size_t BufferBytes = std::size_t(256) << 10;
    int FFd;
    TFileWriteBuffer FBuffer;
    std::size_t FGiven = 0;
    std::size_t FStarted = 0;
};
} // namespace

int TXMLBase::SaveToFileDescriptor(int fd)
{
    TFileWriter writer(fd);
    SaveTo(writer);
    return writer.Finish();
}

namespace {

// The name of the placeholder of a table's rows: a name no parsed document
// holds (the parser takes no "#" in a name).
constexpr char RowsPlaceholderName[] = "#rows";

// The placeholders of a document with their depths (as pugixml counts them
// when it writes the document: the root element at 0).
class TRowsPlaceholders : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pi && std::strcmp(node.name(), RowsPlaceholderName) == 0)
            Found.push_back({node, unsigned(depth())});
        return true;
    }
    struct TFound
    {
        pugi::xml_node Node;
        unsigned Depth;
    };
    std::vector<TFound> Found;
};

} // namespace

TXMLBase::TTableRows::TTableRows(TXMLBase* document, TXMLNode table)
    : FDocument(document), FTable(table), FOuter(FTableRows)
{
    FTableRows = this;
}

TXMLBase::TTableRows::~TTableRows()
{
    FTableRows = FOuter;
}

void TXMLBase::ForgetRowTexts()
{
    FRowTexts.clear();
    for (TTableRows* rows = FTableRows; rows; rows = rows->FOuter)
        if (rows->FDocument == this) {
            rows->FTable = TXMLNode();
            rows->FText = nullptr;
        }
}

TXMLRowText* TXMLBase::RowTextFor(TXMLNode table)
{
    if (!FRowsAsText || IsNilNode(table))
        return nullptr;
    TTableRows* rows = FTableRows;
    if (rows && rows->FDocument == this && rows->FTable == table) {
        if (rows->FText && table.last_child() == rows->FPlaceholder)
            return rows->FText;
        rows->FText = RowTextForNode(table);
        rows->FPlaceholder = rows->FText ? table.last_child() : TXMLNode();
        return rows->FText;
    }
    return RowTextForNode(table);
}

TXMLRowText* TXMLBase::RowTextForNode(TXMLNode table)
{
    if (table.type() != pugi::node_element)
        return nullptr;
    const TXMLNode last = table.last_child();
    if (!IsNilNode(last) && last.type() == pugi::node_pi && std::strcmp(last.name(), RowsPlaceholderName) == 0) {
        const char* value = last.value();
        std::size_t number = 0;
        const std::from_chars_result read = std::from_chars(value, value + std::strlen(value), number);
        if (read.ec == std::errc() && number < FRowTexts.size())
            return FRowTexts[number].get();
    }
    TXMLNode placeholder = table.append_child(pugi::node_pi);
    placeholder.set_name(RowsPlaceholderName);
    placeholder.set_value(std::to_string(FRowTexts.size()).c_str());
    FRowTexts.push_back(std::make_unique<TXMLRowText>());
    return FRowTexts.back().get();
}

QByteArray TXMLBase::SaveUtf8(unsigned int flags)
{
    TByteWriter writer;
    TRowsPlaceholders placeholders;
    if (!FRowTexts.empty())
        FDocument.traverse(placeholders);
    if (placeholders.Found.empty()) {
        FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
        return writer.Bytes();
    }
    // Each placeholder is written as "<?#rows number depth key?>"; the key,
    // new for each save, tells it from the same text in a CDATA section or a
    // comment, which pugixml writes as it is.
    const QByteArray key = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    std::size_t rowBytes = 0;
    for (TRowsPlaceholders::TFound& found : placeholders.Found) {
        const char* value = found.Node.value();
        std::size_t number = 0;
        std::from_chars(value, value + std::strlen(value), number);
        const QByteArray marked =
            QByteArray::number(qulonglong(number)) + ' ' + QByteArray::number(found.Depth) + ' ' + key;
        found.Node.set_value(marked.constData());
        if (number < FRowTexts.size())
            rowBytes += FRowTexts[number]->RawSize() + FRowTexts[number]->BreakCount() * (found.Depth + 2) * 2;
    }
    FDocument.save(writer, IndentText, flags, pugi::encoding_utf8);
    const QByteArray dom = writer.Bytes();
    const bool indented = (flags & pugi::format_indent) && !(flags & pugi::format_raw);
    QByteArray bytes;
    bytes.reserve(dom.size() + qsizetype(rowBytes));
    const QByteArray opening = QByteArray("<?") + RowsPlaceholderName + ' ';
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = dom.indexOf(opening, at);
        const qsizetype end = start < 0 ? -1 : dom.indexOf("?>", start);
        if (end < 0)
            break;
        // number, depth and key.
        const QList<QByteArray> parts = dom.mid(start + opening.size(), end - start - opening.size()).split(' ');
        bool numberOk = false;
        bool depthOk = false;
        const qulonglong number = parts.size() == 3 ? parts[0].toULongLong(&numberOk) : 0;
        const uint depth = parts.size() == 3 ? parts[1].toUInt(&depthOk) : 0;
        if (!numberOk || !depthOk || parts[2] != key || number >= FRowTexts.size()) {
            bytes.append(dom.constData() + at, end + 2 - at);
            at = end + 2;
            continue;
        }
        bytes.append(dom.constData() + at, start - at);
        FRowTexts[number]->WriteTo(bytes, indented, IndentText, depth);
        at = end + 2;
    }
    bytes.append(dom.constData() + at, dom.size() - at);
    // The placeholders keep their number alone.
    for (TRowsPlaceholders::TFound& found : placeholders.Found) {
        const char* value = found.Node.value();
        found.Node.set_value(std::string(value, std::strcspn(value, " ")).c_str());
    }
    return bytes;
}

void TXMLBase::SetAutoIndent()
{
    FAutoIndent = true;
}

namespace {

// Writes the bytes into a new file beside `target` and renames it over
// `target` (ReplaceFileWhole), so that the target holds either the old or the
// new document whatever happens. Answers the locked descriptor of the new
// file. On failure the target is untouched and the new file is gone.
int ReplaceFileSafely(const QString& target, const TFileContentWriter& content, int existingFd, bool ownerOnly)
{
    int fd = -1;
    if (const int error = ReplaceFileWhole(target, content, existingFd, &fd, ownerOnly); error != 0)
        RaiseCreateError(target, ErrorText(error));
    return fd;
}

// Replaces `path` as ReplaceFileSafely does. `heldFd` is the locked
// descriptor of the file when this document holds it; otherwise the existing
// file (if any) must be free: taking it first keeps another holder's file from
// being replaced under it. The old descriptor is closed once the new file
// stands (a held one stays open on failure); answers the new one.
int ReplaceLockedFile(const QString& path, const TFileContentWriter& content, int heldFd, bool ownerOnly)
{
    const int existing = heldFd >= 0 ? heldFd : OpenAndLock(path, true);
    int replaced = -1;
    try {
        replaced = ReplaceFileSafely(path, content, existing, ownerOnly);
    } catch (...) {
        if (heldFd < 0 && existing >= 0)
            ::close(existing);
        throw;
    }
    if (existing >= 0)
        ::close(existing);
    return replaced;
}

// A document without a root element would make a file that no load accepts.
void CheckSavable(const TXMLBase& document, const QString& path)
{
    if (document.IsEmpty())
        RaiseCreateError(path, QStringLiteral("The document has no root element."));
}
} // namespace

void TXMLBase::Save()
{
    CheckSavable(*this, FHeldFileName);
    if (FStampDateOnSave)
        StampDate();
    SetAutoIndent();
    FHeldFd = ReplaceLockedFile(
        FHeldFileName, [this](int fd) { return SaveToFileDescriptor(fd); }, FHeldFd, FOwnerOnly);
    FModified = false;
    if (!FKeepFileOpen)
        ReleaseStream();
}

void TXMLBase::SaveToFile(const QString& path)
{
    CheckSavable(*this, path);
    ::close(ReplaceLockedFile(
        path, [this](int fd) { return SaveToFileDescriptor(fd); }, -1, FOwnerOnly));
    FFileName = path;
    FModified = false;
}
