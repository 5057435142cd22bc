/*
 * Answers version questions about the running program from numbers compiled into it.
 * GetProgramVersionAndBuild runs the whole chain: ReadVersionInfoStrings checks that the asked
 * file is the running executable and builds the name and value list, VersionInfoValue picks
 * "FileVersion" from it, and SplitFileVersion cuts that text in two. GetProgramVersionText
 * supplies the version both inside the list and as the fallback, so either way gives the same
 * result.
 */
#include "foundation/text/VersionInfo.h"

#include "foundation/text/ProgramVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

// The string values the program file would carry on a platform with version
// resources.
TVersionInfoStrings ProgramVersionStrings()
{
    const QString fileVersion = GetProgramVersionText();
    const QPair<QString, QString> values[] = {
        {QStringLiteral("CompanyName"), QStringLiteral("KavroTech")},
        {QStringLiteral("FileDescription"), QStringLiteral("Tarvix Configuration Utility")},
        {QStringLiteral("FileVersion"), fileVersion},
        {QStringLiteral("InternalName"), QStringLiteral("Tarvix")},
        {QStringLiteral("LegalCopyright"), QString()},
        {QStringLiteral("OriginalFilename"), QStringLiteral("Tarvix")},
        {QStringLiteral("ProductName"), QStringLiteral("Tarvix Configuration Utility")},
        {QStringLiteral("ProductVersion"), fileVersion},
    };
    TVersionInfoStrings strings;
    for (const auto& value : values) {
        if (!value.second.isEmpty())
            strings.append(value);
    }
    return strings;
}

bool IsProgramFile(const QString& fileName)
{
    // Without an application object Qt cannot tell the executable's path, so no file counts as the
    // program then.
    if (fileName.isEmpty() || QCoreApplication::instance() == nullptr)
        return false;
    // Canonical paths resolve symbolic links and relative parts, so a link to the executable
    // matches too. A missing file gives an empty path, which the last test refuses.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString file = QFileInfo(fileName).canonicalFilePath();
    return !file.isEmpty() && file == program;
}

} // namespace

QString GetProgramVersionText()
{
    // Made once: the open of a project asks for it several times.
    static const QString text =
        QStringLiteral("%1.%2.%3.%4")
            .arg(QString::number(TARVIX_VERSION_MAJOR), QString::number(TARVIX_VERSION_MINOR),
                 QString::number(TARVIX_VERSION_RELEASE), QString::number(TARVIX_VERSION_BUILD));
    return text;
}

TVersionInfoStrings ReadVersionInfoStrings(const QString& fileName)
{
    return IsProgramFile(fileName) ? ProgramVersionStrings() : TVersionInfoStrings();
}

QString VersionInfoValue(const TVersionInfoStrings& strings, const QString& name)
{
    for (const auto& entry : strings) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QString();
}

void SplitFileVersion(const QString& fileVersion, QString& version, QString& build)
{
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    version = part(0) + QLatin1Char('.') + part(1);
    if (!part(2).isEmpty() && part(2) != QLatin1String("0"))
        version += QLatin1Char('.') + part(2);
    build = part(3);
}

void GetProgramVersionAndBuild(QString& version, QString& build)
{
    const TVersionInfoStrings strings =
        ReadVersionInfoStrings(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
    QString fileVersion = VersionInfoValue(strings, QStringLiteral("FileVersion"));
    // The list is empty when there is no application object or the executable's path no longer
    // resolves.
    if (fileVersion.isEmpty())
        fileVersion = GetProgramVersionText();
    SplitFileVersion(fileVersion, version, build);
}
