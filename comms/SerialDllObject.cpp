/*
 * Loads the serial link library from the program's Drivers folder, reads its version texts for
 * display and passes it device paths for COM ports. Loading and version reading go through the one
 * module object held here, while the port path call uses no object state.
 */
#include "comms/SerialDllObject.h"

#include "foundation/services/Prompt.h"
#include "foundation/settings/ComPorts.h"
#include "platform/wirelane/WirelaneModule.h"

#include <QFileInfo>

TSerialDllObject::TSerialDllObject() : FModule(std::make_unique<TWirelaneModule>()) {}

// Defined here because the header only forward-declares the module class, and unique_ptr needs the
// complete type to delete it.
TSerialDllObject::~TSerialDllObject() = default;

bool TSerialDllObject::Load(const QString& programFolder)
{
    const QString folder = programFolder + QStringLiteral("/Drivers/");
    const QString path = folder + QLatin1String(TWirelaneModule::FileName);
    // The file test comes first, so a missing file never reaches the loader, which takes the
    // folder rather than the full path.
    if (!QFileInfo(path).isFile() || !FModule->Load(QFile::encodeName(folder).toStdString())) {
        ShowError(QStringLiteral("Unable to find ") + path);
        return false;
    }
    return true;
}

void TSerialDllObject::Free()
{
    FModule->Free();
}

bool TSerialDllObject::IsLoaded() const
{
    return FModule->IsLoaded();
}

bool TSerialDllObject::ReadVersion(QString& major, QString& minor, QString& description, QString& build)
{
    // Set before the first early return, so both failure paths leave question marks.
    major = minor = description = build = QStringLiteral("?");
    const auto version = reinterpret_cast<TWirelaneVersion>(FModule->Find("Version"));
    if (!version) {
        ShowError(QStringLiteral("Unable to find dll Function Version."));
        return false;
    }
    char texts[4][WIRELANE_TEXT_BUFFER] = {};
    // A failed call returns false without a message, unlike the missing export above.
    if (!version(texts[0], texts[1], texts[2], texts[3], WIRELANE_TEXT_BUFFER))
        return false;
    major = QString::fromLatin1(texts[0]);
    minor = QString::fromLatin1(texts[1]);
    description = QString::fromLatin1(texts[2]);
    build = QString::fromLatin1(texts[3]);
    return true;
}

QStringList TSerialDllObject::VersionRow(const QString& major, const QString& minor, const QString& description,
                                         const QString& build)
{
    // Major 2, minor 1 and build 7 give "2.1.7".
    return {major + QLatin1Char('.') + minor + QLatin1Char('.') + build, description};
}

void PublishComPortToWirelane(int number)
{
    // The encoded path is a temporary, so its pointer is valid only during this call.
    SetPortPath(number, QFile::encodeName(ComPortDevicePath(number)).constData());
}
