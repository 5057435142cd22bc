#include "foundation/settings/IniFile.h"

#include "foundation/core/FileReplace.h"

#include "foundation/text/TextConversions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Characters 0x80..0x9F of Windows-1252; the five unassigned codes map to the
// control characters of the same number, as Windows does.
constexpr std::array<char16_t, 32> Cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

// Trims the blanks the profile functions trim (not every Unicode space: a
// no-break space belongs to the value).
QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text.at(first)))
        ++first;
    while (last > first && IsBlank(text.at(last - 1)))
        --last;
    return text.sliced(first, last - first);
}

QString TrimBlanks(const QString& text)
{
    const QStringView trimmed = TrimBlanks(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

// Names match whatever their case: ASCII text folds to its lower case,
// which is what Unicode's folding makes of it, without the Unicode tables.
QString Fold(const QString& name)
{
    QString text = TrimBlanks(name);
    bool upper = false;
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() >= 0x80)
            return text.toCaseFolded();
        upper |= c >= u'A' && c <= u'Z';
    }
    if (upper)
        for (QChar& c : text)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

// Up to this many sections of a file, or keys of a section, are looked
// through name by name; more are found through an index of their folded
// names.
constexpr size_t LinearSearchLimit = 16;

bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// A name asked for, to be compared with the names of a file one by one:
// trimmed, and compared as Fold compares, ASCII names without folding them
// into copies.
class TAskedName
{
public:
    explicit TAskedName(const QString& name) : FText(TrimBlanks(QStringView(name))), FAscii(IsAscii(FText)) {}

    // Whether a name as the file holds it (trimmed; `ascii` when it is
    // plain ASCII) folds to what this one folds to.
    bool Matches(const QString& name, bool ascii) const
    {
        if (!ascii || !FAscii)
            return Fold(name) == Fold(FText.toString());
        const qsizetype size = name.size();
        if (size != FText.size())
            return false;
        const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
        const char16_t* asked = FText.utf16();
        for (qsizetype at = 0; at < size; ++at)
            if (LowerAscii(units[at]) != LowerAscii(asked[at]))
                return false;
        return true;
    }

private:
    QStringView FText;
    bool FAscii;
};

// A name as the indexes hold it, for a lookup: Fold's text. A short ASCII
// name is folded into the object itself, without an allocation.
class TFoldedName
{
public:
    explicit TFoldedName(const QString& name)
    {
        const QStringView text = TrimBlanks(QStringView(name));
        if (text.size() <= qsizetype(FUnits.size())) {
            qsizetype at = 0;
            for (; at < text.size(); ++at) {
                const char16_t c = text[at].unicode();
                if (c >= 0x80)
                    break;
                FUnits[at] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            }
            if (at == text.size()) {
                FView = QStringView(FUnits.data(), at);
                return;
            }
        }
        FText = Fold(name);
        FView = FText;
    }
    TFoldedName(const TFoldedName&) = delete;
    TFoldedName& operator=(const TFoldedName&) = delete;

    QStringView View() const { return FView; }

private:
    std::array<char16_t, 64> FUnits;
    QString FText;
    QStringView FView;
};

QString StripQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A value written must stay on its line.
QString OneLine(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

// A value as its line holds it: a value the reader would trim or unquote
// (blanks around it, or a pair of quotes around it as in 'North' 'South')
// goes between a pair of double quotes, which the reader takes off again and
// nothing else, so every value reads back as it was written.
QString StoredValue(const QString& value)
{
    if (TrimBlanks(QStringView(value)).size() == value.size() && StripQuotes(value).size() == value.size())
        return value;
    return u'"' + value + u'"';
}

// The file's bytes, read in as few calls as it takes (open, the reads, close).
enum class TFileRead
{
    Read,
    Absent,
    Unreadable
};

TFileRead ReadFileBytes(const QString& fileName, QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    // Only a failed open asks whether the file is there (as a Qt file
    // answers it: a dangling link is there).
    if (fd < 0)
        return QFile(fileName).exists() ? TFileRead::Unreadable : TFileRead::Absent;
    constexpr qsizetype Step = 16384;
    qsizetype size = 0;
    TFileRead result = TFileRead::Read;
    for (;;) {
        if (bytes.size() == size)
            bytes.resize(size + Step);
        const ssize_t got = ::read(fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
        if (got > 0) {
            size += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A folder opens but does not read: it is no file to read. Another
        // failure keeps what was read, as a stream's read of it all does.
        if (got < 0 && errno == EISDIR)
            result = TFileRead::Unreadable;
        break;
    }
    ::close(fd);
    bytes.truncate(size);
    return result;
}

// The next number of a text read or written, for every file object.
quint64 NextGeneration()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The lines of a file's text: a line ends with CR LF, CR or LF, and a final
// line end does not start another line.
QStringList FileLines(QStringView text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, at - start).toString());
        if (c == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName)
{
    Reload();
}

QString TIniFile::DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = (code >= 0x80 && code <= 0x9F) ? QChar(Cp1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

namespace {

bool InWindows1252(char16_t code)
{
    return code < 0x80 || (code >= 0xA0 && code <= 0xFF) ||
           std::find(Cp1252High.begin(), Cp1252High.end(), code) != Cp1252High.end();
}

} // namespace

QString TIniFile::CharactersOutsideWindows1252(QStringView text)
{
    QString outside;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the first plane is a surrogate pair: kept whole.
        const qsizetype size = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = text.sliced(i, size);
        if ((size == 2 || !InWindows1252(character.at(0).unicode())) && !outside.contains(character))
            outside += character;
        i += size - 1;
    }
    return outside;
}

int TIniFile::FirstMalformedLine() const
{
    for (int i = 0; i < FLines.size(); ++i) {
        const QString& text = FLines.at(i);
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; }))
            return i;
        const QStringView line = TrimBlanks(QStringView(text));
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') ? line.lastIndexOf(u']') > 0 : line.indexOf(u'=') > 0)
            continue;
        return i;
    }
    return -1;
}

QByteArray TIniFile::EncodeWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes.append(static_cast<char>(code));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (Cp1252High[i] == code) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        bytes.append(mapped);
    }
    return bytes;
}

bool TIniFile::Reload()
{
    FLines.clear();
    FEncoding = TEncoding::Windows1252;
    FReadOk = true;
    QByteArray bytes;
    const TFileRead read = ReadFileBytes(FFileName, bytes);
    if (read != TFileRead::Absent) {
        if (read == TFileRead::Unreadable) {
            FReadOk = false;
        } else {
            QString text;
            if (bytes.startsWith("\xEF\xBB\xBF")) {
                FEncoding = TEncoding::Utf8Bom;
                text = QString::fromUtf8(bytes.mid(3));
            } else if (bytes.startsWith("\xFF\xFE")) {
                FEncoding = TEncoding::Utf16LeBom;
                QStringDecoder decoder(QStringConverter::Utf16LE);
                text = decoder(bytes.mid(2));
            } else {
                text = DecodeWindows1252(bytes);
            }
            FLines = FileLines(text);
        }
    }
    Parse();
    return FReadOk;
}

void TIniFile::Parse()
{
    FGeneration = NextGeneration();
    FSections.clear();
    FSectionIndex.clear();
    TSection* current = nullptr;
    for (int i = 0; i < FLines.size(); ++i) {
        const QStringView line = TrimBlanks(QStringView(FLines.at(i)));
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                TSection section;
                section.Name = TrimBlanks(line.sliced(1, close - 1)).toString();
                section.AsciiName = IsAscii(section.Name);
                section.Line = i;
                section.LastLine = i;
                FSections.push_back(std::move(section));
                current = &FSections.back();
                continue;
            }
        }
        if (!current)
            continue; // lines before the first section belong to none
        current->LastLine = i;
        TKeyLine key;
        key.Line = i;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            key.Name = line.size() == FLines.at(i).size() ? FLines.at(i) : line.toString();
        } else {
            key.Name = TrimBlanks(line.first(equals)).toString();
            key.Value = TrimBlanks(line.sliced(equals + 1)).toString();
            key.HasValue = true;
        }
        if (key.Name.isEmpty())
            continue;
        key.AsciiName = IsAscii(key.Name);
        current->Keys.push_back(std::move(key));
    }
    // The first section of a name, and the first key of a name in it, is
    // the one that is read. (Fold of a trimmed name is its Unicode case
    // folding.)
    if (FSections.size() > LinearSearchLimit)
        for (size_t i = 0; i < FSections.size(); ++i)
            FSectionIndex.try_emplace(Fold(FSections[i].Name), static_cast<int>(i));
    for (TSection& section : FSections)
        if (section.Keys.size() > LinearSearchLimit)
            for (size_t i = 0; i < section.Keys.size(); ++i)
                section.KeyIndex.try_emplace(Fold(section.Keys[i].Name), static_cast<int>(i));
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const
{
    if (FSections.size() <= LinearSearchLimit) {
        const TAskedName asked(section);
        for (const TSection& s : FSections)
            if (asked.Matches(s.Name, s.AsciiName))
                return &s;
        return nullptr;
    }
    const auto found = FSectionIndex.find(TFoldedName(section).View());
    return found == FSectionIndex.end() ? nullptr : &FSections[found->second];
}

const TIniFile::TKeyLine* TIniFile::FindKey(const TSection& section, const QString& key)
{
    if (section.Keys.size() <= LinearSearchLimit) {
        const TAskedName asked(key);
        for (const TKeyLine& k : section.Keys)
            if (asked.Matches(k.Name, k.AsciiName))
                return &k;
        return nullptr;
    }
    const auto found = section.KeyIndex.find(TFoldedName(key).View());
    return found == section.KeyIndex.end() ? nullptr : &section.Keys[found->second];
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TSection* s = FindSection(section);
    const TKeyLine* k = s ? FindKey(*s, key) : nullptr;
    if (!k || !k->HasValue)
        return defaultValue;
    return StripQuotes(k->Value).left(MaxValueLength);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    qint32 value = 0;
    return TryTextToInt(TrimBlanks(ReadString(section, key, QString())), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TSection* s = FindSection(section);
    return s && FindKey(*s, key);
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection& section : FSections)
        if (FindSection(section.Name) == &section)
            names.append(section.Name);
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList names;
    if (const TSection* s = FindSection(section))
        for (const TKeyLine& key : s->Keys)
            if (FindKey(*s, key.Name) == &key)
                names.append(key.Name);
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    for (const QString& key : ReadSection(section))
        lines.append(key + u'=' + ReadString(section, key, QString()));
    return lines;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString keyName = OneLine(TrimBlanks(key));
    const QString text = OneLine(value);
    if (FEncoding == TEncoding::Windows1252) {
        const QString outside = CharactersOutsideWindows1252(section + keyName + text);
        if (!outside.isEmpty())
            throw EIniFileException(
                QStringLiteral("The file '") + FFileName +
                QStringLiteral("' holds Western European (Windows-1252) text and cannot store ") +
                (outside.size() == 1 ? QStringLiteral("the character \"") : QStringLiteral("the characters \"")) +
                outside + QStringLiteral("\"."));
    }
    const QString stored = StoredValue(text);
    if (const TSection* s = FindSection(section)) {
        if (const TKeyLine* k = FindKey(*s, keyName)) {
            FLines[k->Line] = k->Name + u'=' + stored;
        } else {
            // After the section's last key or comment, before the blank lines
            // that separate it from the next section.
            FLines.insert(s->LastLine + 1, keyName + u'=' + stored);
        }
    } else {
        FLines.append(u'[' + OneLine(TrimBlanks(section)) + u']');
        FLines.append(keyName + u'=' + stored);
    }
    Parse();
    Save();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section)
{
    const QString folded = Fold(section);
    bool erased = false;
    // From the last section back, so that earlier line numbers stay valid.
    for (auto it = FSections.rbegin(); it != FSections.rend(); ++it) {
        if (Fold(it->Name) != folded)
            continue;
        FLines.remove(it->Line, it->LastLine - it->Line + 1);
        erased = true;
    }
    if (!erased)
        return;
    Parse();
    Save();
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const TSection* s = FindSection(section);
    const TKeyLine* k = s ? FindKey(*s, key) : nullptr;
    if (!k)
        return;
    FLines.removeAt(k->Line);
    Parse();
    Save();
}

void TIniFile::Save()
{
    const QString failure = QStringLiteral("Unable to write to ") + FFileName;
    const QFileInfo info(FFileName);
    if (info.exists() && !info.isWritable())
        throw EIniFileException(failure);
    QString text = FLines.join(QLatin1String("\r\n"));
    if (!FLines.isEmpty())
        text += QLatin1String("\r\n");
    QByteArray bytes;
    switch (FEncoding) {
    case TEncoding::Windows1252:
        bytes = EncodeWindows1252(text);
        break;
    case TEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case TEncoding::Utf16LeBom: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        bytes = QByteArray("\xFF\xFE", 2) + QByteArray(encoder(text));
        break;
    }
    }
    // Written beside the file and renamed over it, so that a failed write
    // leaves the old file whole.
    if (ReplaceFileWhole(FFileName, bytes) != 0)
        throw EIniFileException(failure);
}
