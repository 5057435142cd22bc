// The configuration file of N8-family units: one XML document with the root
// group "N8Config", fetched from and written to the unit, or saved to and
// loaded from a file the user picks. The device-information reader takes
// the identification and the configuration version out of a document
// without building a unit.
#pragma once

#include "project/units/UnitInterfaces.h"

#include <QObject>

// The identification of one configuration, from a document or from a unit's
// answers.
struct TN8DeviceInfoRec
{
    QString ModelName;
    QString DeviceName;
    QString Location;
    QString Description;
    QString Owner;
    QString Contact;
    QString SystemAddress;
    QString UnitAddress;
    QString CfgVersion;
    QString IPAddress;
    QString IPNetmask;
    QString ConfigType;
    QString VersionMajor;
    QString VersionMinor;
    qint32 VersionWord = 0;
    bool VersionValid = false;
    QString Locale;
    QString ProductName;
    QString Radio;
};

// The root group of every N8 configuration document.
extern const QString N8ConfigRootName;

void ClearDeviceInfo(TN8DeviceInfoRec& record);
// major << 8 | minor (each cut to its low byte). Both texts empty: the
// default when it is above 0 (true), else false; a text that is no integer:
// false. `word` is only written on success.
bool VersionTextToWord(const QString& major, const QString& minor, qint32& word, qint32 defaultWord);
bool UpdateDeviceInfoVersion(TN8DeviceInfoRec& record, qint32 defaultWord);
bool DeviceInfoVersion(const TN8DeviceInfoRec& record, qint32& word, qint32 defaultWord);
// The smaller record the unit base compares configurations with.
TDeviceInfoRec ToUnitDeviceInfo(const TN8DeviceInfoRec& record);

class TXMLConfig : public TUnitConfigDocument
{
public:
    explicit TXMLConfig(QObject* owner = nullptr);

    // Fills the record from the loaded document; a document of another kind
    // gives the empty record (VersionValid false).
    void ReadDeviceInfo(QObject* owner, TN8DeviceInfoRec& record, qint32 defaultWord) const;
    void ReadDeviceInfoGroups(QObject* owner, TXMLNode root, TN8DeviceInfoRec& record) const;
    void ReadConfigurationGroup(QObject* owner, TXMLNode root, TN8DeviceInfoRec& record) const;
    // The unit base's form: the default version 256.
    TDeviceInfoRec ReadDeviceInfo(const QString& productText) const override;

    // Whether the node is the root group "N8Config".
    static bool IsConfigRoot(TXMLNode node);

private:
    QObject* FOwner;
};

// Parses the file (its parse failure passes on) and reads its record.
void ReadDeviceInfoFromConfigFile(QObject* owner, const QString& fileName, TN8DeviceInfoRec& record,
                                  qint32 defaultWord);
