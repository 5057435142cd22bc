// Settings files in the Windows profile-file format.
//
// The program's settings files (".cpf", "_Dev.ini", "_ETC.ini") and the
// project file Project.ini were written for the Windows profile functions, so
// they are read with the same rules:
// - a section starts with a line "[name]"; a key line is "key=value";
// - section and key names are compared without regard to case and without the
//   blanks around them; the first matching section and, in it, the first
//   matching key win (a later section of the same name is never read);
// - a value is trimmed of surrounding blanks, and one pair of matching
//   surrounding quotes (' or ") is removed; everything else is kept as
//   written (commas, backslashes, semicolons inside the value);
// - a line whose first non-blank character is ';' is a comment;
// - a value read is at most 2047 characters long;
// - the text is Windows-1252 (UTF-8 or UTF-16 when the file starts with its
//   byte order mark).
// Writes change only the line they touch and save the file at once with
// Windows line ends. A value the reader would change (blanks or a pair of
// quotes around it) is written between double quotes, so that it reads back
// as written; a file written so reads the same with the Windows functions.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/text/TextKeys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Raised when a settings file cannot be written.
TARVIX_DECLARE_EXCEPTION(EIniFileException, Exception)

class TIniFile
{
public:
    // The longest value a read gives, as with the Windows profile functions.
    static constexpr int MaxValueLength = 2047;

    // Reads the file when it exists; a missing file reads as empty and is
    // created by the first write.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    // False when the file exists but could not be read.
    bool ReadOk() const { return FReadOk; }
    // Reads the file again (after another program changed it).
    bool Reload();
    // The number of the text as it was read or last written: a new one at
    // every read and write, never the number of another text of this or any
    // other file. A reader that keeps what it read knows it is still so
    // while the number stays.
    quint64 Generation() const { return FGeneration; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, "$hex" or "0xhex"; the default for anything else.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // ReadInteger of the key is not 0.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The section names of the file, in file order, each once.
    QStringList ReadSections() const;
    // The key names of the first section of that name, each once, in file order.
    QStringList ReadSection(const QString& section) const;
    // "key=value" for every key of ReadSection, with the value as ReadString gives it.
    QStringList ReadSectionValues(const QString& section) const;

    // Writes raise EIniFileException when the file cannot be written, or
    // cannot hold the value: a Windows-1252 file refuses characters it lacks
    // rather than store '?' for them. A value reads back as written (a line
    // end in it reads as a blank).
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Removes every section of that name with its keys.
    void EraseSection(const QString& section);
    // Removes the key's line from the first section of that name.
    void DeleteKey(const QString& section, const QString& key);

    // The first line (counted from 0) that is none of a blank line, a
    // comment, a section header and a "key=value" line, or that holds a
    // control character other than a tab: what a file cut short in a line or
    // overwritten shows. -1 when every line is one of them.
    int FirstMalformedLine() const;
    // The text of a line as read; empty past the last.
    QString LineText(int line) const { return line >= 0 && line < FLines.size() ? FLines.at(line) : QString(); }

    // The characters of the text that Windows-1252 lacks, each once, in
    // text order; empty when it holds them all.
    static QString CharactersOutsideWindows1252(QStringView text);

    // Text conversion of the files' code page, exposed for tests.
    static QString DecodeWindows1252(const QByteArray& bytes);
    static QByteArray EncodeWindows1252(const QString& text);

private:
    enum class TEncoding
    {
        Windows1252,
        Utf8Bom,
        Utf16LeBom
    };
    struct TKeyLine
    {
        QString Name;
        QString Value;
        bool HasValue = false;
        bool AsciiName = false; // (its case folds without Unicode's tables)
        int Line = 0;
    };
    struct TSection
    {
        QString Name;
        bool AsciiName = false;
        int Line = 0;     // line of the header
        int LastLine = 0; // last line that belongs to the section
        std::vector<TKeyLine> Keys;
        TTextKeyMap<int> KeyIndex; // folded name -> first key (of a section of many keys)
    };

    void Parse();
    const TSection* FindSection(const QString& section) const;
    static const TKeyLine* FindKey(const TSection& section, const QString& key);
    void Save();

    QString FFileName;
    bool FReadOk = true;
    TEncoding FEncoding = TEncoding::Windows1252;
    QStringList FLines;
    std::vector<TSection> FSections;
    TTextKeyMap<int> FSectionIndex; // folded name -> first section (of a file of many sections)
    quint64 FGeneration = 0;
};
