/*
 * Checks how TIniFile reads and writes profile text, with one fixture file and many small files
 * made in temporary folders. The read tests build a TIniFile on a path and compare its values and
 * its listings of sections and keys with expected answers. The write tests share a fixture class
 * whose Write puts the starting bytes on disk; a TIniFile then changes them, and the test compares
 * the raw bytes or reads them back through a second TIniFile. Where a test prepares a file, the
 * bytes go to disk before the TIniFile is built, and a new object is built to see bytes the test
 * has put there since.
 */
#include "foundation/settings/IniFile.h"

#include "QtPrinters.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

using tarvix::test::FixturePath;
using tarvix::test::ReadFileBytes;
using tarvix::test::WriteFileBytes;

namespace {

// Passed as the default of a read, so that a missing value can be told from an empty one: an empty
// value comes back as "", a missing one as this text.
const QString NotThere = QStringLiteral("<default>");

// Gives a new reader at each call, so no test sees state left behind by another.
TIniFile Fixture()
{
    return TIniFile(FixturePath(QStringLiteral("settings/profile_rules.cpf")));
}

// One lookup and its answer. The names pass through QLatin1String, so they can hold Latin-1
// characters only; the answer is a QString because it may hold others, such as the euro sign.
struct TReadCase
{
    const char* Section;
    const char* Key;
    QString Expected;
};

TEST(IniFileRead, ValuesFollowTheProfileRules)
{
    const TIniFile ini = Fixture();
    // Stops the test here if the fixture cannot be read; otherwise each case below would fail with
    // a misleading message of its own.
    ASSERT_TRUE(ini.ReadOk());
    // Qt compares a null QString equal to an empty one, so the expected QString() of "Empty" and
    // "Blank" accepts either. What it does not accept is NotThere, which proves that these keys
    // were found.
    const TReadCase cases[] = {
        {"APPLICATION", "BRANDSTR", QStringLiteral("Tarvix Configuration Utility")},
        // names without regard to case or surrounding blanks
        {"application", "brandstr", QStringLiteral("Tarvix Configuration Utility")},
        {"  APPLICATION ", " BRANDSTR  ", QStringLiteral("Tarvix Configuration Utility")},
        {"APPLICATION", "Spaced Key", QStringLiteral("padded value")},
        {"WIN", "FormBuxFix", QStringLiteral("FALSE")},
        // one pair of matching quotes goes, blanks inside stay
        {"APPLICATION", "Quoted", QStringLiteral("  kept inside quotes  ")},
        {"APPLICATION", "SingleQuoted", QStringLiteral("single")},
        {"APPLICATION", "HalfQuoted", QStringLiteral("\"only one side")},
        {"APPLICATION", "MixedQuotes", QStringLiteral("\"mixed'")},
        // kept as written: commas, backslashes, ';' and '=' inside a value
        {"APPLICATION", "Commas", QStringLiteral("one, two,three")},
        {"APPLICATION", "Backslashes", QStringLiteral("C:\\Program Files\\Tarvix\\Logo.bmp")},
        {"APPLICATION", "Semicolon", QStringLiteral("value ; not a comment")},
        {"APPLICATION", "Equals", QStringLiteral("a=b=c")},
        {"APPLICATION", "Empty", QString()},
        {"APPLICATION", "Blank", QString()},
        // a key without '=' gives the default; a comment is no key
        {"APPLICATION", "NoEquals", NotThere},
        {"APPLICATION", "; indented comment", NotThere},
        // the first key and the first section of a name win
        {"APPLICATION", "Duplicate", QStringLiteral("first")},
        {"APPLICATION", "OnlyHere", NotThere},
        {"NOSUCH", "BRANDSTR", NotThere},
        {"APPLICATION", "NoSuchKey", NotThere},
        // Windows-1252
        {"MISC", "Currency", QString::fromUtf8("\u20AC caf\u00E9")},
    };
    // The names go into the failure message, since one EXPECT line serves the whole table and its
    // line number would not tell which case failed.
    for (const TReadCase& c : cases)
        EXPECT_EQ(ini.ReadString(QLatin1String(c.Section), QLatin1String(c.Key), NotThere), c.Expected)
            << c.Section << " / " << c.Key;
}

TEST(IniFileRead, IntegersAndListings)
{
    const TIniFile ini = Fixture();
    // The defaults -1 and 7 differ from the numbers stored, so a read that falls back to the
    // default cannot pass for a successful one.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("Number"), -1), 42);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("Hex"), -1), 31);
    // The text "one, two,three" is no number, so the default comes back although the key exists.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("Commas"), -1), -1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("Missing"), 7), 7);
    // The value is 42, so a number other than 1 counts as true as well; the default is false to
    // show that the answer comes from the file.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("APPLICATION"), QStringLiteral("Number"), false));

    EXPECT_TRUE(ini.SectionExists(QStringLiteral("win")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("WINDOWS")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("APPLICATION"), QStringLiteral("empty")));
    // Existence and value are separate questions: this key line has no '=', so ReadString gives
    // the default for it, yet the key counts as present.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("APPLICATION"), QStringLiteral("NoEquals")));
    // Agrees with ReadString above, which gives the default for this key in this section.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("APPLICATION"), QStringLiteral("OnlyHere")));

    // Each section name once, as first written.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("APPLICATION"), QStringLiteral("Win"),
                                               QStringLiteral("LISTS"), QStringLiteral("MISC")}));
    // Keys are listed in a fixed order and in their stored spelling, even though the section is
    // asked for in lower case.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("lists")),
              (QStringList{QStringLiteral("X0"), QStringLiteral("X1"), QStringLiteral("X3"), QStringLiteral("Y1"),
                           QStringLiteral("Z0"), QStringLiteral("Z1"), QStringLiteral("Z2")}));
    const QStringList app = ini.ReadSection(QStringLiteral("APPLICATION"));
    // The filter ignores case, so a second spelling of the same key would be counted too and make
    // the size 2.
    EXPECT_EQ(app.filter(QStringLiteral("Duplicate"), Qt::CaseInsensitive).size(), 1);
    // Each entry is the key, '=' and the value as ReadString would give it: the quotes are gone
    // and the blanks inside them remain.
    EXPECT_TRUE(
        ini.ReadSectionValues(QStringLiteral("APPLICATION")).contains(QStringLiteral("Quoted=  kept inside quotes  ")));
}

TEST(IniFileRead, LongValuesAreCutAsByTheWindowsFunctions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.ini"));
    // 3000 characters are more than MaxValueLength, so the size read back must be the limit itself
    // and not the stored length.
    WriteFileBytes(path, "[S]\r\nLong=" + QByteArray(3000, 'x') + "\r\n");
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("Long"), QString()).size(),
              TIniFile::MaxValueLength);
}

TEST(IniFileRead, MissingFileReadsEmptyAndLineEndsOfAnyKind)
{
    QTemporaryDir dir;
    // Nothing is written to this path. A file that does not exist counts as read and empty, so
    // ReadOk stays true; it turns false for something that exists but cannot be opened.
    const TIniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(missing.ReadOk());
    EXPECT_TRUE(missing.ReadSections().isEmpty());

    const QString path = dir.filePath(QStringLiteral("ends.ini"));
    // Mixes the three line ends in one file: "\n" after [A], a lone "\r" after Unix=1 and after
    // [B], and "\r\n" from Mac=2 on. The last line has no end at all and must still be read.
    WriteFileBytes(path, "[A]\nUnix=1\r[B]\rMac=2\r\n[C]\r\nDos=3");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("Unix"), NotThere), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("Mac"), NotThere), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("Dos"), NotThere), QStringLiteral("3"));

    // The three leading bytes are the UTF-8 byte order mark. With it, C3 A9 is read as the single
    // letter U+00E9; as Windows-1252 the same two bytes would be two characters.
    WriteFileBytes(path, "\xEF\xBB\xBF[U]\r\nName=caf\xC3\xA9\r\n");
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("U"), QStringLiteral("Name"), NotThere),
              QString::fromUtf8("caf\u00E9"));
}

// The file is read with plain calls: whatever stands at the path, the read
// succeeds or fails, and gives the lines, as a Qt file that is asked whether
// it exists, opened and read whole does.
TEST(IniFileRead, AnythingAtThePathReadsAsAQtFileReadsIt)
{
    QTemporaryDir dir;
    // Folds the read status and the whole content into one string, for instance "ok: [S]|A=1", so
    // a single comparison covers both.
    const auto summary = [](const TIniFile& ini) {
        QStringList lines;
        for (const QString& section : ini.ReadSections())
            lines << QLatin1Char('[') + section + QLatin1Char(']') << ini.ReadSectionValues(section);
        return (ini.ReadOk() ? QStringLiteral("ok: ") : QStringLiteral("not read: ")) + lines.join(u'|');
    };
    // Makes text of a chosen length: filler keys are added until there are enough bytes, the
    // surplus is cut off, and a closing section of 15 bytes follows, so sized(70000) gives 70015
    // bytes. A read that stops early loses [E] and shows up in the summary.
    const auto sized = [](qsizetype size) {
        QByteArray bytes = "[S]\r\nA=1\r\n";
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "K" + QByteArray::number(i) + "=" + QByteArray(40, char('a' + i % 26)) + "\r\n";
        // The cut may fall in the middle of a key line. The line end put before [E] closes that
        // line, so the header still starts on a line of its own.
        bytes.truncate(size);
        return bytes + "\r\n[E]\r\nLast=end";
    };
    // A state of the path to try. Make produces it, and Name serves as the trace text and also
    // picks the special path in the loop below.
    struct TCase
    {
        const char* Name;
        std::function<void(const QString& path)> Make;
    };
    // The UTF-16 case passes its length, 16 bytes, because the text holds zero bytes: without the
    // length QByteArray would stop at the first of them and keep three bytes, the mark FF FE and
    // '['.
    const std::vector<TCase> cases = {
        {"missing", [](const QString&) {}},
        {"empty", [](const QString& path) { WriteFileBytes(path, QByteArray()); }},
        {"small", [](const QString& path) { WriteFileBytes(path, "[P]\r\nNAME=Bench\r\n[Q]\r\nX=\xE9"); }},
        {"UTF-16",
         [](const QString& path) { WriteFileBytes(path, QByteArray("\xFF\xFE[\0P\0]\0\n\0A\0=\0\xE9\0", 16)); }},
        {"just under a read", [&](const QString& path) { WriteFileBytes(path, sized(16384 - 20)); }},
        {"a read's length", [&](const QString& path) { WriteFileBytes(path, sized(16384 - 18)); }},
        {"just over a read", [&](const QString& path) { WriteFileBytes(path, sized(16384 - 17)); }},
        {"several reads", [&](const QString& path) { WriteFileBytes(path, sized(70000)); }},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a link to a file",
         [&](const QString& path) {
             // The target lies in the shared root folder, outside the numbered folder of the case,
             // and is written first so that the link leads to a real file.
             WriteFileBytes(dir.filePath(QStringLiteral("target.ini")), "[L]\r\nLinked=1");
             QFile::link(dir.filePath(QStringLiteral("target.ini")), path);
         }},
        {"a dangling link", [&](const QString& path) { QFile::link(dir.filePath(QStringLiteral("gone")), path); }},
        {"beneath a file", [](const QString& path) { WriteFileBytes(QFileInfo(path).absolutePath(), "[F]"); }},
        {"not readable",
         [](const QString& path) {
             WriteFileBytes(path, "[P]\r\nA=1");
             // The permissions are taken away after the bytes are written. If the process may read
             // the file regardless, the test still holds, because the expected text comes from
             // what QFile manages on the same path.
             QFile::setPermissions(path, QFileDevice::WriteOwner);
         }},
    };
    int made = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A numbered folder for each case keeps what one case leaves behind away from the next.
        const QString folder = dir.filePath(QString::number(++made));
        QDir().mkpath(folder);
        // In this one case the parent of the path is itself a regular file: Make writes "[F]" at
        // ".../file", and the reader is then asked for ".../file/Project.ini".
        const QString path = folder + (std::string(c.Name) == "beneath a file" ? "/file/Project.ini" : "/Project.ini");
        c.Make(path);
        // A Qt file's reading, its bytes parsed from a plain copy.
        QString expected = QStringLiteral("ok: ");
        // Stays "ok: " with no content when nothing exists at the path, since then neither branch
        // below is taken.
        QFile file(path);
        if (file.exists() && !file.open(QIODevice::ReadOnly)) {
            // No content follows the prefix, so a TIniFile that could not read must also list no
            // sections.
            expected = QStringLiteral("not read: ");
        } else if (file.isOpen()) {
            // The copy is parsed by TIniFile too. A difference can therefore come only from how
            // the bytes were fetched from the path, not from how they are parsed.
            const QString copy = dir.filePath(QStringLiteral("copy%1.ini").arg(made));
            WriteFileBytes(copy, file.readAll());
            expected = summary(TIniFile(copy));
        }
        EXPECT_EQ(summary(TIniFile(path)), expected);
    }
}

// Section and key names match as Unicode's case folding matches them, ASCII
// or not (the Kelvin sign folds to "k", a title-case letter to its lower
// case, a sharp s stays as it is).
TEST(IniFileRead, NamesMatchAsUnicodeFoldsTheirCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.ini"));
    // No two of these names fold to the same text, so each lookup has at most one right answer.
    // The one made of signs holds the neighbours of the ASCII letters, '@', '[', '`' and '{': a
    // fold that merely flips the case bit would wrongly turn '@' into '`' and '[' into '{'.
    const QStringList names = {QStringLiteral("Name"),          QStringLiteral("NAME2"),
                               QStringLiteral("mixed_Case-9"),  QStringLiteral("\u00C4bc"),
                               QStringLiteral("\u212Aelvin"),   QStringLiteral("\u01C5x"),
                               QStringLiteral("Stra\u00DFe"),   QStringLiteral("@[\\]^_`{|}~"),
                               QStringLiteral("\u0130stanbul"), QStringLiteral("\u03A3\u03C3")};
    // The byte order mark makes the file UTF-8; several of these names have no form in
    // Windows-1252.
    QByteArray bytes = "\xEF\xBB\xBF";
    // Each section holds each key, and the value spells out both, such as "Name/NAME2". A lookup
    // that lands in the wrong place thus shows where it landed.
    for (const QString& section : names) {
        bytes += "[" + section.toUtf8() + "]\r\n";
        for (const QString& key : names)
            bytes += key.toUtf8() + "=" + (section + QLatin1Char('/') + key).toUtf8() + "\r\n";
    }
    WriteFileBytes(path, bytes);
    const TIniFile ini(path);
    // Asks for each name as stored, in upper case, in lower case, and folded with a blank before
    // and a tab after it.
    QStringList asked = names;
    for (const QString& name : names)
        asked << name.toUpper() << name.toLower() << QStringLiteral(" ") + name.toCaseFolded() + QStringLiteral("\t");
    // "kelvin" with a plain k must find the name stored with the Kelvin sign, while "STRASSE" must
    // find nothing, since the sharp s does not fold to "ss". The last one ends in a final sigma,
    // which folds like the other sigmas.
    asked << QStringLiteral("kelvin") << QStringLiteral("STRASSE") << QStringLiteral("\u01C4X")
          << QStringLiteral("\u01C6x") << QStringLiteral("istanbul") << QStringLiteral("\u03C3\u03C2");
    // Works out the right answer independently of TIniFile, with Qt's own folding, and gives the
    // name in its stored spelling. An empty result means not found, which is clear because no
    // stored name is empty.
    const auto match = [&](const QString& name) {
        for (const QString& stored : names)
            if (stored.toCaseFolded() == name.trimmed().toCaseFolded())
                return stored;
        return QString();
    };
    // Pairs each spelling with each other one: 10 names, 30 variants and 6 extras make 46
    // spellings and 2116 lookups.
    for (const QString& section : asked)
        for (const QString& key : asked) {
            const QString expected = match(section).isEmpty() || match(key).isEmpty()
                                         ? NotThere
                                         : match(section) + QLatin1Char('/') + match(key);
            EXPECT_EQ(ini.ReadString(section, key, NotThere), expected)
                << section.toStdString() << " / " << key.toStdString();
        }
}

// A file of few sections and keys and one of many (past the count up to
// which names are looked through one by one) find the same names: in any
// case, ASCII or not, the first of the same name winning, in the listings too.
TEST(IniFileRead, FewAndManyNamesAreFoundAlike)
{
    QTemporaryDir dir;
    // Unlike the list in the test before, this one holds doubles on purpose: 0 and 1, 2 and 3, and
    // 4 and 5 fold alike, so 7 distinct names remain of 10. The sharp s and "ss" spellings stay
    // two names.
    const QStringList names = {QStringLiteral("Name"),        QStringLiteral("NAME"),        QStringLiteral("\u00C4bc"),
                               QStringLiteral("\u00E4BC"),    QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin"),
                               QStringLiteral("Stra\u00DFe"), QStringLiteral("strasse"),     QStringLiteral("\u01C5x"),
                               QStringLiteral("\u03A3\u03C3")};
    QStringList asked = names;
    for (const QString& name : names)
        asked << name.toUpper() << name.toLower() << QStringLiteral(" ") + name.toCaseFolded() + QStringLiteral("\t");
    // Near misses, one letter shorter and one longer than "name", and the empty name, which no
    // section or key here has.
    asked << QStringLiteral("nam") << QStringLiteral("names") << QString();
    // Builds a file with the given number of extra sections and extra keys, asks the same
    // questions of it in the same order, and returns the answers as a flat list. The extras are
    // filtered out of the listings, so lists from files of different size can be compared
    // directly.
    const auto answers = [&](int filler) {
        QByteArray bytes = "\xEF\xBB\xBF";
        // The extra sections stand before the real ones and the extra keys after them, so both
        // counts grow without changing which real name comes first.
        for (int f = 0; f < filler; ++f)
            bytes += "[filler" + QByteArray::number(f) + "]\r\nk=1\r\n";
        for (int s = 0; s < names.size(); ++s) {
            // The blanks inside the brackets and around '=' are not part of the names or values,
            // so they must not alter an answer.
            bytes += "[ " + names[s].toUtf8() + " ]\r\n";
            for (int k = 0; k < names.size(); ++k)
                bytes += names[k].toUtf8() + " = " + QByteArray::number(s) + "/" + QByteArray::number(k) + "\r\n";
            for (int f = 0; f < filler; ++f)
                bytes += "f" + QByteArray::number(f) + "=x\r\n";
        }
        const QString path = dir.filePath(QStringLiteral("names%1.ini").arg(filler));
        WriteFileBytes(path, bytes);
        const TIniFile ini(path);
        QStringList found;
        for (const QString& section : asked) {
            // A bool turns into "0" or "1" here, and below the same digit is joined to the value:
            // "0/0" found and existing becomes "0/01".
            found << QString::number(ini.SectionExists(section));
            for (const QString& key : asked)
                found << ini.ReadString(section, key, NotThere) + QString::number(ini.ValueExists(section, key));
            QStringList keys = ini.ReadSection(section);
            // The extra keys are "f0", "f1" and so on; no real name starts with 'f', so only the
            // extras go.
            keys.removeIf([](const QString& key) { return key.size() > 1 && key.startsWith(u'f'); });
            found << keys.join(u',');
        }
        QStringList sections = ini.ReadSections();
        sections.removeIf([](const QString& section) { return section.startsWith(QLatin1String("filler")); });
        found << sections.join(u',');
        return found;
    };
    // The file without extras is the measure; those with 20 and with 7 must answer exactly alike.
    const QStringList few = answers(0);
    EXPECT_EQ(answers(20), few);
    EXPECT_EQ(answers(7), few);
    // (Both first-of-a-name winners read, and a folded spelling finds them.)
    EXPECT_TRUE(few.contains(QStringLiteral("0/01")));
    // Section 2 and key 4, followed by 1 for existing. Asking for "kelvin" must give this as well,
    // since key 5 is only a second spelling of key 4.
    EXPECT_TRUE(few.contains(QStringLiteral("2/41")));
    // The 7 distinct names in file order, each in the spelling that came first.
    EXPECT_TRUE(few.contains(QStringLiteral("Name,\u00C4bc,\u212Aelvin,Stra\u00DFe,strasse,\u01C5x,\u03A3\u03C3")));
}

// Names of every length, short and long, ASCII or not (also where the only
// non-ASCII character comes last), match in any case and with blanks around
// them; an empty section name "[]" is a section like any other.
TEST(IniFileRead, NamesOfEveryLengthMatch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lengths.ini"));
    QStringList names;
    // The lengths lie on and next to 4, 8, 16 and 64, where code that compares several characters
    // at a time changes its path. Each length gives two names: one of K only, and one of m's
    // ending in U+00C9, which for length 1 is that letter alone.
    for (const int length : {1, 3, 4, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200})
        names << QString(length, QLatin1Char('K')) << QString(length - 1, QLatin1Char('m')) + QChar(0x00C9);
    QByteArray bytes = "\xEF\xBB\xBF[]\r\nkey=empty section\r\n";
    // The names of K differ from each other in length only, so a comparison that stops at the
    // shorter name would return the number of another key.
    for (int s = 0; s < names.size(); ++s) {
        bytes += "[" + names[s].toUtf8() + "]\r\n";
        for (int k = 0; k < names.size(); ++k)
            bytes += names[k].toUtf8() + "=" + QByteArray::number(s) + "/" + QByteArray::number(k) + "\r\n";
    }
    WriteFileBytes(path, bytes);
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("KEY"), NotThere), QStringLiteral("empty section"));
    // A blank asked for as a section is trimmed to the empty name and so finds "[]".
    EXPECT_EQ(ini.ReadString(QStringLiteral(" "), QStringLiteral("key"), NotThere), QStringLiteral("empty section"));
    // An empty section name can be found, but an empty key name gives the default.
    EXPECT_EQ(ini.ReadString(names.front(), QString(), NotThere), NotThere);
    for (int s = 0; s < names.size(); ++s)
        for (int k = 0; k < names.size(); ++k) {
            const QString& key = names[k];
            const QString expected = QString::number(s) + u'/' + QString::number(k);
            // Covers the stored spelling, lower case, and lower case with a tab and blanks around
            // it. The section is asked for in lower case each time, so both names have to fold in
            // one lookup.
            for (const QString& asked : {key, key.toLower(), QStringLiteral("\t ") + key.toLower() + u' '})
                EXPECT_EQ(ini.ReadString(names[s].toLower(), asked, NotThere), expected)
                    << names[s].size() << " / " << asked.toStdString();
            // One character more than a stored name must not match it.
            EXPECT_EQ(ini.ReadString(names[s], key + u'x', NotThere), NotThere);
        }
}

// Lines of odd shapes: a header ends at its last ']' (text after it is
// dropped), a '[' line without ']' is a key line, a line without a name
// before '=' is no key, keys before the first header belong to no section.
TEST(IniFileRead, OddLinesReadAsTheProfileFunctionsReadThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.ini"));
    // "[b]c]" shows the rule of the last bracket, giving the name "b]c", and "[\t]" trims to the
    // empty name. The words after "[ A ]" are lost, and "  [open  " has no closing bracket and so
    // becomes a key of A.
    WriteFileBytes(path, "Orphan=before any section\r\n"
                         "[ A ] trailing words\r\n"
                         "  [open  \r\n"
                         "=no name\r\n"
                         "   =\r\n"
                         " \tBare Key \t\r\n"
                         "Tabs\t=\tvalue\twith\ttabs\t\r\n"
                         "[b]c]\r\n"
                         "K=in b]c\r\n"
                         "[\t]\r\n"
                         "K=in the blank section\r\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("b]c"), QString()}));
    // The two lines with nothing before '=' are not listed, and the three names that remain are
    // trimmed.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("a")),
              (QStringList{QStringLiteral("[open"), QStringLiteral("Bare Key"), QStringLiteral("Tabs")}));
    // "[OPEN" and "bare key" are listed as keys but have no '=', hence the default. Tabs inside a
    // value stay while those at its ends go. Orphan is not found under the empty section name
    // either, so keys before the first header do not fall into a blank section.
    const TReadCase cases[] = {
        {"a", "[OPEN", NotThere},
        {"a", "bare key", NotThere},
        {"a", "", NotThere},
        {"a", "tabs", QStringLiteral("value\twith\ttabs")},
        {"B]C", "k", QStringLiteral("in b]c")},
        {"", "K", QStringLiteral("in the blank section")},
        {"", "Orphan", NotThere},
    };
    for (const TReadCase& c : cases)
        EXPECT_EQ(ini.ReadString(QLatin1String(c.Section), QLatin1String(c.Key), NotThere), c.Expected)
            << c.Section << " / " << c.Key;
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("  BARE KEY")));
}

TEST(IniFileRead, Windows1252RoundTrip)
{
    QByteArray all;
    // Takes in the five byte values that Windows-1252 leaves undefined, such as 0x81. They too
    // must come back unchanged, or rewriting a file would alter bytes nobody touched.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(TIniFile::EncodeWindows1252(TIniFile::DecodeWindows1252(all)), all);
    EXPECT_EQ(TIniFile::DecodeWindows1252("\x80\x9F"), QString::fromUtf8("\u20AC\u0178"));
    // A character without a place in the code page becomes '?', one byte for the one character.
    EXPECT_EQ(TIniFile::EncodeWindows1252(QString::fromUtf8("\u4E2D")), QByteArray("?"));
}

// ---------------------------------------------------------------------------

class IniFileWrite : public ::testing::Test
{
protected:
    // Replaces the whole file at a fixed path, so a test may call it repeatedly and each call
    // starts afresh.
    QString Write(const QByteArray& bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("Project.ini"));
        WriteFileBytes(path, bytes);
        return path;
    }
    // GoogleTest builds a new fixture object for each test, so each gets an empty folder, which is
    // removed with its content when the object goes.
    QTemporaryDir FDir;
};

TEST_F(IniFileWrite, ChangesOnlyTheLinesItTouches)
{
    const QString path = Write("; header comment\r\n"
                               "[PROJECT_DETAILS]\r\n"
                               "ProjectName = Old\r\n"
                               "; keep me\r\n"
                               "Other=x,y\\z\r\n"
                               "\r\n"
                               "[TEMPLATE]\r\n"
                               "A=1\r\n");
    TIniFile ini(path);
    // Finds the line regardless of case and keeps the key as the file spells it. The touched line
    // is rewritten as key, '=' and value, so the blanks around the old '=' disappear.
    ini.WriteString(QStringLiteral("project_details"), QStringLiteral("PROJECTNAME"), QStringLiteral("New"));
    // A new key goes after the last filled line of its section, ahead of the blank line that
    // separates it from the next one.
    ini.WriteString(QStringLiteral("PROJECT_DETAILS"), QStringLiteral("SystemAddress"), QStringLiteral("12"));
    // The section does not exist yet, so its header is added at the end of the file, followed by
    // the key.
    ini.WriteInteger(QStringLiteral("STAMP"), QStringLiteral("Count"), -3);
    // Read while the writer is still alive: each write must be on disk when the call returns, not
    // only when the object is destroyed.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("; header comment\r\n"
                                              "[PROJECT_DETAILS]\r\n"
                                              "ProjectName=New\r\n"
                                              "; keep me\r\n"
                                              "Other=x,y\\z\r\n"
                                              "SystemAddress=12\r\n"
                                              "\r\n"
                                              "[TEMPLATE]\r\n"
                                              "A=1\r\n"
                                              "[STAMP]\r\n"
                                              "Count=-3\r\n"));
    // A fresh reader sees what the writer wrote.
    const TIniFile again(path);
    EXPECT_EQ(again.ReadString(QStringLiteral("PROJECT_DETAILS"), QStringLiteral("ProjectName"), NotThere),
              QStringLiteral("New"));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("STAMP"), QStringLiteral("Count"), 0), -3);
}

// Every kind of line end, and runs of them, make the lines a write keeps:
// a write gives them back with Windows line ends, one per line.
TEST_F(IniFileWrite, LineEndsOfEveryKindMakeTheLinesKept)
{
    // "\r\n" counts as one line end, while "\r\r\n" and "\n\r" count as two and therefore leave a
    // blank line. A last line without an end gains one, and blank lines at the start or end of the
    // file survive.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"[A]\r\r\nk=1", "[A]\r\n\r\nk=2\r\n"},
        {"[A]\n\rk=1\n", "[A]\r\n\r\nk=2\r\n"},
        {"[A]\r\nk=1\r\n\r\n", "[A]\r\nk=2\r\n\r\n"},
        {"[A]\rk=1\r", "[A]\r\nk=2\r\n"},
        {"[A]\n\n\nk=1\r\r", "[A]\r\n\r\n\r\nk=2\r\n\r\n"},
        {"", "[A]\r\nk=2\r\n"},
        {"\n", "\r\n[A]\r\nk=2\r\n"},
        {"\r\n\r\n[A]\r\nk=1", "\r\n\r\n[A]\r\nk=2\r\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before.toStdString());
        const QString path = Write(before);
        TIniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        EXPECT_EQ(ReadFileBytes(path), after);
    }
}

TEST_F(IniFileWrite, EraseSectionAndDeleteKey)
{
    const QString path = Write("[A]\r\nK=1\r\nL=2\r\n[TEMPLATE]\r\nX=1\r\n[B]\r\nM=3\r\n[template]\r\nY=2\r\n");
    TIniFile ini(path);
    // Takes away both [TEMPLATE] and [template]. Reading uses the first section of a name only, so
    // removing just that one would bring the second to light.
    ini.EraseSection(QStringLiteral("Template"));
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("k"));
    // Deleting a key that is not there is no error and changes nothing.
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("NoSuchKey"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TEMPLATE")));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nL=2\r\n[B]\r\nM=3\r\n"));
}

TEST_F(IniFileWrite, ValueStaysOnItsLineAndCodePageIsKept)
{
    const QString path = Write("[S]\r\n");
    TIniFile ini(path);
    // A line break written as it stands would start a header and a key of their own on the next
    // lines. Each break becomes one blank instead, "\r\n" together counting as one.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Note"), QStringLiteral("one\r\n[Evil]\nInjected=1"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Money"), QString::fromUtf8("\u20AC5"));
    const TIniFile again(path);
    EXPECT_FALSE(again.SectionExists(QStringLiteral("Evil")));
    EXPECT_EQ(again.ReadString(QStringLiteral("S"), QStringLiteral("Note"), NotThere),
              QStringLiteral("one [Evil] Injected=1"));
    // The file has no byte order mark, so the euro sign is written as the Windows-1252 byte 0x80.
    // The literal is split because a hex escape takes in all hex digits that follow, and the 5
    // would become part of it.
    EXPECT_TRUE(ReadFileBytes(path).contains("Money=\x80"
                                             "5\r\n"));
}

// A value the reader would trim or unquote is written between double quotes
// and reads back as written, by this reader and by a fresh one; any other
// value is written plainly, as before.
TEST_F(IniFileWrite, ValuesReadBackAsWrittenWithQuotesAndBlanks)
{
    // Quotes are added only where reading would change the value. "'North' 'South'" begins and
    // ends with the same quote and would lose both, while a lone "'" or "\"half" has no matching
    // pair and stays plain.
    const struct
    {
        QString Value;
        QByteArray Line;
    } cases[] = {
        {QStringLiteral("'North' 'South'"), "K=\"'North' 'South'\""},
        {QStringLiteral("\"North\""), "K=\"\"North\"\""},
        {QStringLiteral("  North "), "K=\"  North \""},
        {QStringLiteral("\t/srv/backup"), "K=\"\t/srv/backup\""},
        {QStringLiteral("   "), "K=\"   \""},
        {QStringLiteral("''"), "K=\"''\""},
        {QStringLiteral("'"), "K='"},
        {QStringLiteral("\"half"), "K=\"half"},
        {QStringLiteral("it's 'x'"), "K=it's 'x'"},
        {QStringLiteral("North South"), "K=North South"},
        {QString(), "K="},
    };
    const QString path = Write("[S]\r\nK=old\r\n");
    TIniFile ini(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), c.Value);
        // The three checks cover the writer's own text, a second reader's, and the exact bytes, so
        // a fault in writing cannot be hidden by an equal one in reading.
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), NotThere), c.Value);
        EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("K"), NotThere), c.Value);
        EXPECT_EQ(ReadFileBytes(path), "[S]\r\n" + c.Line + "\r\n");
    }
    // The longest value kept keeps its length.
    const QString longest = u' ' + QString(TIniFile::MaxValueLength - 1, u'x');
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), longest);
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("K"), NotThere), longest);
}

// Every read and every change of the text gives it a number no text had
// before, of this file or another; a change that changes nothing keeps it.
TEST_F(IniFileWrite, EveryNewTextHasANewGeneration)
{
    const QString path = Write("[A]\r\nK=1\r\n");
    TIniFile ini(path);
    TIniFile other(path);
    // Holds each number seen so far, including one from a second object on the same file, and
    // grows with each step below.
    std::vector<quint64> seen = {ini.Generation(), other.Generation()};
    // The order matters: the section erased last is the one made by "new key", and the key deleted
    // is the one written before, so each step finds something to change.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"reload", [&] { ini.Reload(); }},
        {"write", [&] { ini.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2")); }},
        {"new key", [&] { ini.WriteInteger(QStringLiteral("B"), QStringLiteral("N"), 3); }},
        {"delete key", [&] { ini.DeleteKey(QStringLiteral("a"), QStringLiteral("k")); }},
        {"erase section", [&] { ini.EraseSection(QStringLiteral("b")); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        // Looks for the number among all earlier ones and not just the last, so returning to an
        // old number fails too.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), ini.Generation()), 0);
        seen.push_back(ini.Generation());
    }
    const quint64 last = ini.Generation();
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("NoSuchKey"));
    ini.EraseSection(QStringLiteral("NoSuchSection"));
    // The key was deleted above, so the default comes back; the read must not move the number
    // either.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("K"), NotThere), NotThere);
    EXPECT_EQ(ini.Generation(), last);
}

TEST_F(IniFileWrite, UnwritablePlacesRaise)
{
    // Building the object on a path whose folder does not exist raises nothing; the exception
    // comes from the write.
    TIniFile nowhere(FDir.filePath(QStringLiteral("no/such/folder/Project.ini")));
    EXPECT_THROW(nowhere.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")), EIniFileException);
}

TEST_F(IniFileWrite, ReadOnlyFileRaisesAndStaysWhole)
{
    const QByteArray before("[S]\r\nK=1\r\n");
    const QString path = Write(before);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    // Some accounts, such as root, may write in spite of the permissions. The write would then
    // succeed and the test would prove nothing, so it is skipped.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2")), EIniFileException);
    // The failed write must not have emptied or shortened the file before raising.
    EXPECT_EQ(ReadFileBytes(path), before);
}

} // namespace
