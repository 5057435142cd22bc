// Settings files and Project.ini: whatever a file holds, reading every
// section and key works, and a write changes only the key it writes: after
// it the file reads back with that key's new value, as it was written
// (quotes and blanks around it too), and every other value as it was.
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/settings/IniFile.h"
#include "fuzz/FuzzSupport.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

using TValues = QMap<QPair<QString, QString>, QString>;

// Every value that a read reaches, by folded section and key name.
TValues ReadAll(const TIniFile& ini)
{
    TValues values;
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section))
            values.insert({section.toCaseFolded(), key.toCaseFolded()}, ini.ReadString(section, key, QString()));
    return values;
}

void WriteAndCompare(const QString& path, const QString& section, const QString& key, const QString& value)
{
    TValues expected;
    {
        TIniFile ini(path);
        expected = ReadAll(ini);
        try {
            ini.WriteString(section, key, value);
        } catch (const EIniFileException&) {
            fuzz::Require(false, "a write failed");
        }
    }
    expected.insert({section.toCaseFolded(), key.toCaseFolded()}, value); // names as the reader gave them
    const TIniFile again(path);
    fuzz::Require(again.ReadString(section, key, QStringLiteral("<missing>")) == value,
                  "the written value does not read back");
    const TValues now = ReadAll(again);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        fuzz::Require(now.value(it.key(), QStringLiteral("<missing>")) == it.value(), "a write changed another value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QString path = fuzz::WriteScratchFile(QStringLiteral("Project.ini"), data, size);
    QString section = QStringLiteral("PROJECT_DETAILS");
    QString key = QStringLiteral("NAME");
    {
        const TIniFile ini(path);
        const QStringList sections = ini.ReadSections();
        for (const QString& name : sections)
            (void)ini.ReadSectionValues(name);
        if (!sections.isEmpty() && !ini.ReadSection(sections.first()).isEmpty()) {
            section = sections.first();
            key = ini.ReadSection(section).first();
        }
    }
    // The start-up's check of a settings file names any damage without
    // failing itself.
    try {
        const TConfigDB settings(path);
        (void)settings.DamageDescription();
    } catch (const Exception&) {
    }
    // A key the file has, then one in a section of its own; a plain value,
    // then the input's first line as a value (any blanks and quotes around
    // it; line ends would read as blanks).
    QString line = TIniFile::DecodeWindows1252(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, TIniFile::MaxValueLength))));
    if (const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))); end >= 0)
        line.truncate(end);
    for (const QString& value : {QStringLiteral("written value 42"), line}) {
        fuzz::WriteScratchFile(QStringLiteral("Project.ini"), data, size);
        // (A key line "[name=...]" reads as a section header, as with the
        // Windows functions: such a key keeps only values without ']'.)
        if (!key.startsWith(u'[') || !value.contains(u']'))
            WriteAndCompare(path, section, key, value);
        fuzz::WriteScratchFile(QStringLiteral("Project.ini"), data, size);
        WriteAndCompare(path, QStringLiteral("FUZZ"), QStringLiteral("Written"), value);
    }
    return 0;
}
