// What the N8 transfer needs of an N8 unit, and the identification a unit's
// shell reports.
//
// The N8 unit model (a later subsystem) implements `IN8TransferUnit`; the
// transfer thread and the window-thread connections call it in the window
// thread only.
#pragma once

#include "foundation/objects/ObjectBasic.h"

#include <QByteArray>
#include <QString>

class QObject;
class TConnectionHistory;

// The identification values read from a unit's shell ("cfg read ...").
struct TN8DeviceInfo
{
    QString ModelName;         // N8Config.webpage.MODEL_NAME
    QString ConfigurationType; // N8Config.Configuration.Type
    QString VersionMajor;      // N8Config.Configuration.Version_major
    QString VersionMinor;      // N8Config.Configuration.Version_minor
    qint32 Version = 0;        // major * 256 + (minor and 255)
    bool VersionValid = false;
    QString ProductName; // N8Config.identification.*
    QString Locale;
    QString DeviceName;
    QString Contact;
    QString Description;
    QString Owner;
    QString Location;
    QString CfgVersion;
    QString SystemAddress; // N8Config.KAVROProtocol.*
    QString UnitAddress;
    QString RadioIPAddress; // the radio network (er0); the shell query leaves them empty
    QString RadioNetmask;
};

// The version word of two version texts: major * 256 + (minor and 255).
// Both empty: `emptyWord` when it is above 0, else false. A text that is no
// decimal integer: false.
bool VersionTextsToWord(const QString& major, const QString& minor, qint32 emptyWord, qint32& word);
// The device's version word from its version texts, `defaultVersion` when
// it reports none.
bool DeviceInfoVersion(const TN8DeviceInfo& info, qint32& version, qint32 defaultVersion);
// The same, stored into the record's version word and success flag.
bool UpdateDeviceInfoVersion(TN8DeviceInfo& info, qint32 defaultVersion);

class IN8TransferUnit
{
public:
    virtual ~IN8TransferUnit();

    // The model text the device's MODEL_NAME is compared with.
    virtual QString GetModelName() const = 0;
    // The version word taken when the device reports no version texts.
    virtual qint32 GetDefaultConfigVersion() const = 0;
    // Seconds a reset of the device takes.
    virtual int GetResetTime() const = 0;
    // The unit's connection history (the unit owns it); may be nullptr.
    virtual TConnectionHistory* GetConnectionHistory() const = 0;
    // True when the configuration version is supported; else the message.
    virtual bool CheckFormatVersion(qint32 versionWord, QString& message) const = 0;
    // Before a read replaces the unit's configuration: 1 (OK) goes on.
    virtual int ConfirmConfigurationLoad(QObject* owner, const TN8DeviceInfo& device) = 0;
    // Before the unit's configuration is written to the device: 1 goes on.
    virtual int ConfirmConfigurationUpdate(QObject* owner, TConfigVersionRec version, const TN8DeviceInfo& device) = 0;
    // The unit reads the configuration XML fetched from the device; raises on
    // a parse error.
    virtual bool LoadConfigurationXML(QObject* owner, const QByteArray& xml, TConfigVersionRec version) = 0;
    // `xml` holds the device's current file (empty: start from an empty
    // document); the unit writes its configuration into it and replaces the
    // bytes with the merged document.
    virtual bool UpdateConfigurationXML(QObject* owner, QByteArray& xml, TConfigVersionRec version) = 0;
};
