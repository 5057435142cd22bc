/*
 * Packs a device's two version texts into one number and stores it in the device record, with a
 * default for a device that reports neither text.
 */
#include "comms/n8/N8TransferUnit.h"

namespace {

bool DecimalInteger(const QString& text, qint32& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

bool VersionTextsToWord(const QString& major, const QString& minor, qint32 emptyWord, qint32& word)
{
    const QString majorText = major.trimmed();
    const QString minorText = minor.trimmed();
    if (majorText.isEmpty() && minorText.isEmpty()) {
        if (emptyWord <= 0)
            return false;
        word = emptyWord;
        return true;
    }
    // One empty text beside a filled one fails here, as an empty string is no integer.
    qint32 majorValue = 0;
    qint32 minorValue = 0;
    if (!DecimalInteger(majorText, majorValue) || !DecimalInteger(minorText, minorValue))
        return false;
    // "2" and "5" give 2 * 256 + 5 = 517; a minor of 300 counts as 44.
    word = qint32(quint32(majorValue) * 256u + quint32(minorValue & 255));
    return true;
}

bool DeviceInfoVersion(const TN8DeviceInfo& info, qint32& version, qint32 defaultVersion)
{
    return VersionTextsToWord(info.VersionMajor, info.VersionMinor, defaultVersion, version);
}

bool UpdateDeviceInfoVersion(TN8DeviceInfo& info, qint32 defaultVersion)
{
    qint32 version = 0;
    info.VersionValid = DeviceInfoVersion(info, version, defaultVersion);
    info.Version = info.VersionValid ? version : 0;
    return info.VersionValid;
}

IN8TransferUnit::~IN8TransferUnit() = default;
