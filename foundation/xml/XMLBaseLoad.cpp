// Reading a document (TXMLBase): the encoding found and the text decoded,
// the fast paths that hand plain UTF-16 and plain UTF-8 text to the parser
// without decoding it, and the loads from bytes, the held file and a file.
#include "foundation/xml/XMLBase.h"

#include "foundation/core/Exceptions.h"
#include "foundation/xml/XMLBaseInternal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using xmlbase_detail::DeclarableEncodingName;
using xmlbase_detail::ErrorText;
using xmlbase_detail::RaiseOpenError;

// ----- Encodings -------------------------------------------------------------

namespace {

// The text of an XML file and the encoding it was written in.
struct TDecodedXML
{
    QString Text;
    QString Encoding;
};

// The encoding named in the XML declaration of 8-bit data, or empty. The
// declaration's pseudo-attributes are read one after the other, so that only
// the one named "encoding" counts.
QString DeclaredEncoding(const QByteArray& bytes)
{
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.mid(pos, 5) != "<?xml")
        return {};
    pos += 5;
    const auto isBlank = [&](qsizetype at) {
        return at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n');
    };
    const auto skipBlanks = [&] {
        while (isBlank(pos))
            ++pos;
    };
    for (;;) {
        if (!isBlank(pos))
            return {}; // the end of the declaration, or no pseudo-attribute
        skipBlanks();
        const qsizetype nameStart = pos;
        while (pos < bytes.size() && !isBlank(pos) && bytes[pos] != '=' && bytes[pos] != '?' && bytes[pos] != '>')
            ++pos;
        const QByteArray name = bytes.mid(nameStart, pos - nameStart);
        skipBlanks();
        if (name.isEmpty() || pos >= bytes.size() || bytes[pos] != '=')
            return {};
        ++pos;
        skipBlanks();
        if (pos >= bytes.size() || (bytes[pos] != '"' && bytes[pos] != '\''))
            return {};
        const char quote = bytes[pos++];
        const qsizetype close = bytes.indexOf(quote, pos);
        if (close < 0)
            return {};
        if (name == "encoding")
            return QString::fromLatin1(bytes.mid(pos, close - pos)).trimmed();
        pos = close + 1;
    }
}

bool IsXmlEncodingName(const QString& name)
{
    static const QRegularExpression encName(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    return encName.match(name).hasMatch();
}
} // namespace

namespace xmlbase_detail {

// The name a declaration carries for an encoding: the converter's standard
// name, else the name it was given, whichever is first an XML encoding name
// (a letter, then letters, digits, '.', '_' or '-'); empty when neither is.
// The converter may have no standard name (nullptr).
QString DeclarableEncodingName(const char* converterName, const QString& givenName)
{
    const QString standard = converterName != nullptr ? QString::fromLatin1(converterName) : QString();
    if (IsXmlEncodingName(standard))
        return standard;
    return IsXmlEncodingName(givenName) ? givenName : QString();
}
} // namespace xmlbase_detail

namespace {

bool IsUnicodeName(const QString& name)
{
    return name.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("UCS-"), Qt::CaseInsensitive);
}

// Detects the encoding from a byte-order mark, the pattern of the first
// characters or the declaration, and decodes the whole file; raises on data
// that is not valid in the encoding found.
TDecodedXML DecodeXML(const QByteArray& bytes, const QString& sourceName)
{
    QStringConverter::Encoding unicode = QStringConverter::Utf8;
    QString name;
    bool isUnicode = true;
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
        unicode = QStringConverter::Utf32BE;
        name = QStringLiteral("UTF-32");
    } else if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
        unicode = QStringConverter::Utf32LE;
        name = QStringLiteral("UTF-32");
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\x00?\x00", 4))) {
        unicode = QStringConverter::Utf16LE;
        name = QStringLiteral("UTF-16");
    } else if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\x00<\x00?", 4))) {
        unicode = QStringConverter::Utf16BE;
        name = QStringLiteral("UTF-16");
    } else {
        name = DeclaredEncoding(bytes);
        if (name.isEmpty() || IsUnicodeName(name) || name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
            name = QStringLiteral("UTF-8");
            unicode = QStringConverter::Utf8;
        } else
            isUnicode = false;
    }
    // The whole file in one go: a sequence cut off at its end is an error too.
    constexpr auto flags = QStringConverter::Flag::Stateless;
    QStringDecoder decoder =
        isUnicode ? QStringDecoder(unicode, flags) : QStringDecoder(name.toLatin1().constData(), flags);
    if (!decoder.isValid())
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': unsupported encoding '%2'").arg(sourceName, name));
    // Converter names are matched loosely ("ISO<TAB>8859-1" finds ISO-8859-1):
    // the document keeps the standard name, the one a save writes.
    if (!isUnicode) {
        const QString declarable = DeclarableEncodingName(decoder.name(), name);
        if (declarable.isEmpty())
            throw EXMLBase(
                QStringLiteral("Error loading XML file '%1': unsupported encoding '%2'").arg(sourceName, name));
        name = declarable;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EXMLBase(
            QStringLiteral("Error loading XML file '%1': the data is not valid %2 text").arg(sourceName, name));
    return {std::move(text), name};
}

// ----- Plain text to the parser ----------------------------------------------

bool IsXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

#if defined(__SSE2__)
// Sixteen bytes from `at` (which may stand anywhere).
inline __m128i LoadSixteen(const char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit for each of the sixteen bytes (the first the lowest) that is `c`.
inline unsigned BytesAre(__m128i block, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The first byte from `at` on that is no XML white space, or `end`.
const char* SkipXMLSpace(const char* at, const char* end)
{
#if defined(__SSE2__)
    for (; end - at >= 16; at += 16) {
        const __m128i block = LoadSixteen(at);
        const unsigned space =
            BytesAre(block, ' ') | BytesAre(block, '\t') | BytesAre(block, '\n') | BytesAre(block, '\r');
        if (space != 0xFFFF)
            return at + std::countr_one(space);
    }
#endif
    while (at < end && IsXMLSpace(*at))
        ++at;
    return at;
}

// The '>' that ends a tag whose bytes after its '<' begin at `at`: the first
// outside a quoted attribute value; `end` when there is none.
const char* TagEnd(const char* at, const char* end)
{
    for (;;) {
#if defined(__SSE2__)
        for (; end - at >= 16; at += 16) {
            const __m128i block = LoadSixteen(at);
            if (const unsigned stops = BytesAre(block, '>') | BytesAre(block, '"') | BytesAre(block, '\'')) {
                at += std::countr_zero(stops);
                break;
            }
        }
#endif
        while (at < end && *at != '>' && *at != '"' && *at != '\'')
            ++at;
        if (at == end || *at == '>')
            return at;
        // A quoted value: on after its closing quote.
        const auto* close = static_cast<const char*>(std::memchr(at + 1, *at, size_t(end - at - 1)));
        if (!close)
            return end;
        at = close + 1;
    }
}

// Drops from UTF-8 XML text, in place, the white space between tags that the
// parser drops (with TXMLBase::ParseOptions): a run of white space alone from
// a tag's '>' up to the next '<', unless a start tag is followed by an end
// tag (white space as an element's only content, which the parser keeps).
// Everything else stays as it is: text, attribute values, comments, CDATA
// and processing instructions (and the white space after them, which the
// parser drops anyway), and from a document type declaration on the whole
// rest. Answers the new length.
size_t DropIgnorableWhiteSpace(char* text, size_t length)
{
    const char* const end = text + length;
    // The bytes before `in` are settled (those kept now before `out`); the
    // scan stands at `at`.
    const char* in = text;
    char* out = text;
    const char* at = text;
    // Keeps the bytes from `in` up to `to`. Sixteen at a time while the bytes
    // kept stand at least sixteen before their place (a block written then
    // lands only on bytes already read) and the text goes on far enough for
    // the last block's read.
    const auto keepTo = [&](const char* to) {
        const size_t count = size_t(to - in);
        if (out != in) {
#if defined(__SSE2__)
            if (in - out >= 16 && size_t(end - in) >= count + 15) {
                for (size_t i = 0; i < count; i += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LoadSixteen(in + i));
            } else
#endif
                std::memmove(out, in, count);
        }
        out += count;
        in = to;
    };
    const auto startsWith = [&](const char* from, std::string_view prefix) {
        return size_t(end - from) >= prefix.size() && std::memcmp(from, prefix.data(), prefix.size()) == 0;
    };
    // Past the first `close` from `from`, or the end.
    const auto past = [&](const char* from, std::string_view close) {
        const std::string_view rest(from, size_t(end - from));
        const size_t found = rest.find(close);
        return found == std::string_view::npos ? end : from + found + close.size();
    };
    while (at < end) {
        const char* open = *at == '<' ? at : static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
        if (!open)
            break;
        if (open + 1 < end && (open[1] == '!' || open[1] == '?')) {
            if (startsWith(open, "<!--"))
                at = past(open + 4, "-->");
            else if (startsWith(open, "<![CDATA["))
                at = past(open + 9, "]]>");
            else if (open[1] == '?')
                at = past(open + 2, "?>");
            else
                break;
            continue;
        }
        const char* close = TagEnd(open + 1, end);
        if (close == end)
            break;
        at = close + 1;
        const bool startTag = open[1] != '/' && close[-1] != '/';
        const char* run = SkipXMLSpace(at, end);
        if (run != at && run < end && *run == '<' && !(startTag && run + 1 < end && run[1] == '/')) {
            keepTo(at);
            in = run;
        }
        // (White space kept is text: there is no '<' in it.)
        at = run;
    }
    keepTo(end);
    return size_t(out - text);
}

// UTF-16 little-endian text behind its byte-order mark, the form in which
// the program writes its files, that pugixml reads exactly as the decoder
// and a UTF-8 parse would: no NUL, no further byte-order mark, no surrogate
// (the decoder keeps a lone one, which then becomes '?'; pugixml drops it)
// and no character reference (the long way checks what they refer to).
// Such text goes to pugixml as UTF-8, made here into a buffer the document
// then owns: text of ASCII units alone (the usual) in one pass that checks
// and writes them; any other in a pass that checks the units and counts the
// bytes and a second that writes them. pugixml would make the same bytes of
// the units (every unit is one character below U+10000) in two passes of its
// own that cost several times these; the document is the same.
class TPlainUtf16LE
{
public:
    explicit TPlainUtf16LE(const QByteArray& bytes);
    // The text of a file of `size` bytes, read from its descriptor a piece at
    // a time straight into the UTF-8 buffer, so that a large file is never
    // whole in memory in both forms: plain only while every unit is ASCII
    // and the file holds `size` bytes (the usual; any other, as the bytes
    // would be read whole, goes the long way).
    TPlainUtf16LE(int fd, qsizetype size);
    ~TPlainUtf16LE()
    {
        if (FText)
            pugi::get_memory_deallocation_function()(FText);
    }
    TPlainUtf16LE(const TPlainUtf16LE&) = delete;
    TPlainUtf16LE& operator=(const TPlainUtf16LE&) = delete;

    // Whether the text is plain; its UTF-8 bytes are there then.
    bool IsPlain() const { return FText != nullptr; }
    // Parses the UTF-8 bytes into the document, which takes them.
    // The text the document lives on (its names and values point into it)
    // keeps only what the parser reads: the white space between tags that it
    // drops goes first (an indented file's indents are about half of it), in
    // a buffer of the size that is left.
    pugi::xml_parse_result ParseInto(pugi::xml_document& document, unsigned int options)
    {
        char* text = std::exchange(FText, nullptr);
        const size_t length = DropIgnorableWhiteSpace(text, FLength);
        if (length < FLength)
            if (char* fitted = static_cast<char*>(pugi::get_memory_allocation_function()(length))) {
                std::memcpy(fitted, text, length);
                pugi::get_memory_deallocation_function()(text);
                text = fitted;
            }
        return document.load_buffer_inplace_own(text, length, options, pugi::encoding_utf8);
    }

private:
    // Writes the units behind the mark as they are (one byte each) while each
    // is plain and ASCII; false at the first that is not.
    bool WriteAscii(char* out) const;
    // The UTF-8 length of the units behind the mark, or -1 when one is not
    // plain.
    qsizetype Utf8Length() const;
    void WriteUtf8(char* out) const;
    // Calls `unit` with the place of each unit behind the mark, in order,
    // until it answers false (then false); a block of sixteen simple ASCII
    // units (AreSimpleAscii) goes to `block` packed into bytes instead.
    template <class TBlock, class TUnit> bool EachUnit(TBlock block, TUnit unit) const;
    unsigned UnitAt(qsizetype at) const { return unsigned(FData[at] | (unsigned(FData[at + 1]) << 8)); }
    // A '&' at `at` that begins a character reference.
    bool ReferenceAt(qsizetype at) const { return at + 3 < FSize && UnitAt(at + 2) == u'#'; }

    // The units EachUnit walks: behind the mark, up to FEnd (a piece of a
    // file read in pieces ends short of its last unit, which the next piece
    // begins with, so that a '&' still sees the unit after it).
    const unsigned char* FData;
    qsizetype FSize;
    qsizetype FEnd;
    char* FText = nullptr;
    size_t FLength = 0;
};

#if defined(__SSE2__)
// Sixteen units (two blocks of eight) packed into bytes; a unit beyond 0xFF
// (read as a signed number) packs as 0 or 0xFF.
inline __m128i PackUnits(const unsigned char* at)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)));
}

// Whether the packed units are all ASCII and none of them 0 or '&': each is
// then its own UTF-8 byte. Every unit beyond 0x7F packs as a byte that is 0
// or negative.
inline bool AreSimpleAscii(__m128i packed)
{
    const __m128i positive = _mm_cmpgt_epi8(packed, _mm_setzero_si128());
    const __m128i ampersand = _mm_cmpeq_epi8(packed, _mm_set1_epi8('&'));
    return _mm_movemask_epi8(_mm_andnot_si128(ampersand, positive)) == 0xFFFF;
}

// Writes the packed units, one byte each.
inline void StorePacked(char*& out, __m128i packed)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    out += 16;
}
#endif

TPlainUtf16LE::TPlainUtf16LE(const QByteArray& bytes)
    : FData(reinterpret_cast<const unsigned char*>(bytes.constData())), FSize(bytes.size()), FEnd(FSize)
{
    if (FSize < 4 || FSize % 2 != 0 || !bytes.startsWith("\xFF\xFE"))
        return;
    // pugixml needs at least one byte; there is one unit or more.
    const qsizetype units = (FSize - 2) / 2;
    if (char* ascii = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(units)))) {
        if (WriteAscii(ascii)) {
            FText = ascii;
            FLength = static_cast<size_t>(units);
            return;
        }
        pugi::get_memory_deallocation_function()(ascii);
    }
    const qsizetype length = Utf8Length();
    if (length < 0)
        return;
    // pugixml needs at least one byte; the first unit is one or more.
    FText = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(length)));
    if (!FText)
        return;
    FLength = static_cast<size_t>(length);
    WriteUtf8(FText);
}

TPlainUtf16LE::TPlainUtf16LE(int fd, qsizetype size) : FData(nullptr), FSize(0), FEnd(0)
{
    if (size < 4 || size % 2 != 0)
        return;
    const qsizetype units = (size - 2) / 2;
    char* const ascii = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(units)));
    if (!ascii)
        return;
    // Each piece's units stand behind two bytes, as a whole file's stand
    // behind its mark: the first piece's are the mark itself. A piece that is
    // not the last leaves its last unit (and a byte of one read short) to
    // begin the next.
    constexpr qsizetype Piece = 256 * 1024;
    QByteArray buffer(2 + Piece, Qt::Uninitialized);
    char* out = ascii;
    qsizetype read = 0;
    // The bytes in the buffer, the two in front included.
    qsizetype held = 0;
    bool plain = true;
    for (bool first = true;; first = false) {
        ssize_t got = 0;
        do
            got =
                ::pread(fd, buffer.data() + held, static_cast<size_t>(buffer.size() - held), static_cast<off_t>(read));
        while (got < 0 && errno == EINTR);
        if (got < 0 || read + got > size) {
            plain = false;
            break;
        }
        read += got;
        held += got;
        if (first && (held < 2 || buffer[0] != '\xFF' || buffer[1] != '\xFE')) {
            plain = false;
            break;
        }
        if (got == 0 && read != size) {
            plain = false;
            break;
        }
        const bool end = read == size;
        FData = reinterpret_cast<const unsigned char*>(buffer.constData());
        FSize = held;
        FEnd = end ? held : std::max<qsizetype>(2, 2 + ((held - 2) / 2 - 1) * 2);
        if (FEnd > 2 && !WriteAscii(out)) {
            plain = false;
            break;
        }
        if (end)
            break;
        out += (FEnd - 2) / 2;
        std::memmove(buffer.data() + 2, buffer.constData() + FEnd, static_cast<size_t>(held - FEnd));
        held = 2 + (held - FEnd);
    }
    FData = nullptr;
    FSize = FEnd = 0;
    if (!plain || read != size) {
        pugi::get_memory_deallocation_function()(ascii);
        return;
    }
    FText = ascii;
    FLength = static_cast<size_t>(units);
}

template <class TBlock, class TUnit> bool TPlainUtf16LE::EachUnit(TBlock block, TUnit unit) const
{
    qsizetype i = 2;
#if defined(__SSE2__)
    for (; i + 32 <= FEnd; i += 32) {
        const __m128i packed = PackUnits(FData + i);
        if (AreSimpleAscii(packed)) {
            block(packed);
            continue;
        }
        // A '&' (which may begin no reference) or a unit beyond ASCII.
        for (qsizetype at = i; at < i + 32; at += 2)
            if (!unit(at))
                return false;
    }
#else
    Q_UNUSED(block);
#endif
    for (; i < FEnd; i += 2)
        if (!unit(i))
            return false;
    return true;
}

bool TPlainUtf16LE::WriteAscii(char* out) const
{
    return EachUnit([&](auto packed) { StorePacked(out, packed); },
                    [&](qsizetype at) {
                        const unsigned unit = UnitAt(at);
                        if (unit == 0 || unit >= 0x80 || (unit == u'&' && ReferenceAt(at)))
                            return false;
                        *out++ = static_cast<char>(unit);
                        return true;
                    });
}

qsizetype TPlainUtf16LE::Utf8Length() const
{
    qsizetype length = 0;
    const bool plain = EachUnit([&](auto) { length += 16; },
                                [&](qsizetype at) {
                                    const unsigned unit = UnitAt(at);
                                    if (unit < 0x80) {
                                        if (unit == 0 || (unit == u'&' && ReferenceAt(at)))
                                            return false;
                                        length += 1;
                                    } else if (unit < 0x800) {
                                        length += 2;
                                    } else {
                                        if (unit == 0xFEFF || (unit >= 0xD800 && unit <= 0xDFFF))
                                            return false;
                                        length += 3;
                                    }
                                    return true;
                                });
    return plain ? length : -1;
}

void TPlainUtf16LE::WriteUtf8(char* out) const
{
    EachUnit([&](auto packed) { StorePacked(out, packed); },
             [&](qsizetype at) {
                 const unsigned unit = UnitAt(at);
                 if (unit < 0x80) {
                     *out++ = static_cast<char>(unit);
                 } else if (unit < 0x800) {
                     *out++ = static_cast<char>(0xC0 | (unit >> 6));
                     *out++ = static_cast<char>(0x80 | (unit & 0x3F));
                 } else {
                     *out++ = static_cast<char>(0xE0 | (unit >> 12));
                     *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                     *out++ = static_cast<char>(0x80 | (unit & 0x3F));
                 }
                 return true;
             });
}

// UTF-8 text (no byte-order mark, no declaration of another encoding) of
// ASCII bytes alone, with no NUL and no character reference: the decoder
// and the encoder the long way takes would give back the same bytes, and
// there is nothing for it to check. Such text is copied once, checked on the
// way, into a buffer the document then owns, as pugixml's own load copies
// it.
class TPlainUtf8
{
public:
    explicit TPlainUtf8(const QByteArray& bytes);
    ~TPlainUtf8()
    {
        if (FText)
            pugi::get_memory_deallocation_function()(FText);
    }
    TPlainUtf8(const TPlainUtf8&) = delete;
    TPlainUtf8& operator=(const TPlainUtf8&) = delete;

    // Whether the text is plain; its copy is there then.
    bool IsPlain() const { return FText != nullptr; }
    // Parses the copy into the document, which takes it.
    pugi::xml_parse_result ParseInto(pugi::xml_document& document, unsigned int options)
    {
        return document.load_buffer_inplace_own(std::exchange(FText, nullptr), FLength, options, pugi::encoding_utf8);
    }

private:
    // Copies the bytes to `out`; false at the first that is not plain.
    static bool CopyPlain(const char* in, qsizetype size, char* out);

    char* FText = nullptr;
    size_t FLength = 0;
};

TPlainUtf8::TPlainUtf8(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // As DecodeXML names the encoding of 8-bit data: only text it reads as
    // UTF-8. (A byte-order mark is no ASCII: the copy refuses it.)
    if (const QString declared = DeclaredEncoding(bytes);
        !declared.isEmpty() && !IsUnicodeName(declared) &&
        declared.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return;
    const auto length = static_cast<size_t>(bytes.size());
    char* text = static_cast<char*>(pugi::get_memory_allocation_function()(length));
    if (!text)
        return;
    if (!CopyPlain(bytes.constData(), bytes.size(), text)) {
        pugi::get_memory_deallocation_function()(text);
        return;
    }
    FText = text;
    FLength = length;
}

bool TPlainUtf8::CopyPlain(const char* in, qsizetype size, char* out)
{
    // A NUL or a byte beyond ASCII, or a '&' that begins a character
    // reference.
    const auto odd = [&](qsizetype at) {
        return static_cast<signed char>(in[at]) <= 0 || (in[at] == '&' && at + 1 < size && in[at + 1] == '#');
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
        // A byte beyond ASCII reads as a negative one.
        const __m128i positive = _mm_cmpgt_epi8(block, _mm_setzero_si128());
        const __m128i ampersand = _mm_cmpeq_epi8(block, _mm_set1_epi8('&'));
        if (_mm_movemask_epi8(_mm_andnot_si128(ampersand, positive)) == 0xFFFF)
            continue;
        for (qsizetype at = i; at < i + 16; ++at)
            if (odd(at))
                return false;
    }
#endif
    for (; i < size; ++i) {
        if (odd(i))
            return false;
        out[i] = in[i];
    }
    return true;
}

bool HasOneRoot(const pugi::xml_document& document)
{
    int roots = 0;
    for (TXMLNode child = document.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++roots;
    return roots == 1 && document.document_element();
}
} // namespace

// ----- Loads -----------------------------------------------------------------

namespace {
// The document of plain UTF-16 text, when the text makes one; should it not,
// the long way names the fault.
bool ParsePlain(TPlainUtf16LE& plain, pugi::xml_document& parsed)
{
    return plain.IsPlain() && plain.ParseInto(parsed, TXMLBase::ParseOptions) && HasOneRoot(parsed);
}
} // namespace

void TXMLBase::LoadFromBytes(const QByteArray& bytes, const QString& sourceName)
{
    if (TPlainUtf16LE plain(bytes); plain.IsPlain()) {
        pugi::xml_document parsed;
        if (ParsePlain(plain, parsed)) {
            TakeParsed(parsed, QStringLiteral("UTF-16"));
            return;
        }
    }
    if (TPlainUtf8 plain(bytes); plain.IsPlain()) {
        pugi::xml_document parsed;
        if (plain.ParseInto(parsed, ParseOptions) && HasOneRoot(parsed)) {
            TakeParsed(parsed, QStringLiteral("UTF-8"));
            return;
        }
    }
    const TDecodedXML decoded = DecodeXML(bytes, sourceName);
    // XML allows no character U+0000, written or referenced; the parser would
    // end the text there and drop what follows it.
    const auto refuseNull = [&] {
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document holds the character 0, which XML "
                                      "does not allow")
                           .arg(sourceName));
    };
    if (decoded.Text.contains(QChar(0)))
        refuseNull();
    // Nor a reference to a surrogate or to a code point beyond U+10FFFF: the
    // parser would keep bytes that are no text, and the document, once
    // saved, would not load again.
    static const QRegularExpression reference(QStringLiteral("&#(?:[xX]([0-9A-Fa-f]+)|([0-9]+));"));
    for (auto match = reference.globalMatch(decoded.Text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const bool hex = found.capturedLength(1) > 0;
        bool ok = false;
        const qulonglong code = (hex ? found.capturedView(1) : found.capturedView(2)).toULongLong(&ok, hex ? 16 : 10);
        if (ok && code == 0)
            refuseNull();
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document refers to a character XML does "
                                          "not allow (%2)")
                               .arg(sourceName, found.captured(0)));
    }
    const QByteArray utf8 = decoded.Text.toUtf8();
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), ParseOptions, pugi::encoding_utf8);
    if (!result)
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': %2 at character %3")
                           .arg(sourceName, QString::fromUtf8(result.description()),
                                QString::number(QString::fromUtf8(utf8.left(result.offset)).size() + 1)));
    if (!HasOneRoot(parsed))
        throw EXMLBase(QStringLiteral("Error loading XML file '%1': the document must hold exactly one root element")
                           .arg(sourceName));
    TakeParsed(parsed, decoded.Encoding);
}

void TXMLBase::TakeParsed(pugi::xml_document& parsed, const QString& encoding)
{
    FDocument = std::move(parsed);
    ForgetRowTexts();
    FEncoding = encoding;
}

namespace {
QByteArray ReadAll(int fd, const QString& path)
{
    // Read straight into one buffer of the file's size (and a byte more, to
    // see the end without growing it); a file that grows meanwhile is read on.
    struct stat info
    {};
    const qsizetype expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) : 0;
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const size_t asked = static_cast<size_t>(bytes.size() - size);
        const ssize_t got = ::pread(fd, bytes.data() + size, asked, static_cast<off_t>(size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EXMLBase(
                QStringLiteral("Error reading file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrorText(errno)));
        }
        size += got;
        // Nothing more, or all the bytes the file's size promised and less
        // than asked: the end.
        if (got == 0 || (size == expected && static_cast<size_t>(got) < asked)) {
            bytes.truncate(size);
            return bytes;
        }
    }
}
} // namespace

void TXMLBase::Load()
{
    try {
        OpenFile();
        // The program's own files (plain UTF-16) are read a piece at a time
        // into the text the document keeps; any other the long way.
        struct stat info
        {};
        pugi::xml_document parsed;
        if (TPlainUtf16LE plain(FHeldFd, ::fstat(FHeldFd, &info) == 0 ? qsizetype(info.st_size) : 0);
            ParsePlain(plain, parsed))
            TakeParsed(parsed, QStringLiteral("UTF-16"));
        else
            LoadFromBytes(ReadAll(FHeldFd, FHeldFileName), FHeldFileName);
        FModified = false;
        if (!FKeepFileOpen)
            ReleaseStream();
        SetAutoIndent();
        AfterLoad();
    } catch (...) {
        ReleaseStream();
        throw;
    }
}

void TXMLBase::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseOpenError(path, file.errorString());
    LoadFromBytes(file.readAll(), path);
    FFileName = path;
    FModified = false;
}
