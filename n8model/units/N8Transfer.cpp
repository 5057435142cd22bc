/*
 * Connects a unit to the N8 transfer with two small adapters and one conversion. The history
 * answers the unit's password questions from the values its base class keeps. The link forwards
 * every call except the model name to the unit it refers to. Device details change type on the
 * way: the transfer's record becomes the model's before a confirmation reaches the unit. The link
 * owns nothing and keeps no state of its own, so the unit must outlive it.
 */
#include "n8model/units/N8Transfer.h"

#include "n8model/units/UnitN8Base.h"
#include "n8model/units/XMLConfig.h"

TN8ConnectionHistory::TN8ConnectionHistory(IObjectInterface* unit) : TConnectionHistory(unit) {}

QString TN8ConnectionHistory::GetLastProgrammedPassword() const
{
    return GetPasswordLastProgrammed();
}

void TN8ConnectionHistory::SetLastProgrammedPassword(const QString& password)
{
    SetPasswordLastProgrammed(password);
}

QString TN8ConnectionHistory::GetLastSuccessfulPassword() const
{
    return GetPasswordLastSuccessful();
}

void TN8ConnectionHistory::SetLastSuccessfulPassword(const QString& password)
{
    SetPasswordLastSuccessful(password);
}

TN8DeviceInfoRec ToN8DeviceInfoRec(const TN8DeviceInfo& device)
{
    // Some values change their name on the way: RadioIPAddress becomes IPAddress,
    // ConfigurationType becomes ConfigType and Version becomes VersionWord.
    TN8DeviceInfoRec record;
    record.ModelName = device.ModelName;
    record.DeviceName = device.DeviceName;
    record.Location = device.Location;
    record.Description = device.Description;
    record.Owner = device.Owner;
    record.Contact = device.Contact;
    record.SystemAddress = device.SystemAddress;
    record.UnitAddress = device.UnitAddress;
    record.CfgVersion = device.CfgVersion;
    record.IPAddress = device.RadioIPAddress;
    record.IPNetmask = device.RadioNetmask;
    record.ConfigType = device.ConfigurationType;
    record.VersionMajor = device.VersionMajor;
    record.VersionMinor = device.VersionMinor;
    record.VersionWord = device.Version;
    record.VersionValid = device.VersionValid;
    record.Locale = device.Locale;
    record.ProductName = device.ProductName;
    return record;
}

QString TN8TransferLink::GetModelName() const
{
    return QStringLiteral("N8");
}

qint32 TN8TransferLink::GetDefaultConfigVersion() const
{
    return FUnit.GetDefaultConfigVersion();
}

int TN8TransferLink::GetResetTime() const
{
    return FUnit.GetResetTime();
}

TConnectionHistory* TN8TransferLink::GetConnectionHistory() const
{
    // Null when the unit's history is absent or is not a TConnectionHistory.
    return dynamic_cast<TConnectionHistory*>(FUnit.GetConnectionHistory());
}

bool TN8TransferLink::CheckFormatVersion(qint32 versionWord, QString& message) const
{
    return FUnit.CheckFormatVersion(versionWord, message);
}

int TN8TransferLink::ConfirmConfigurationLoad(QObject*, const TN8DeviceInfo& device)
{
    return FUnit.ConfirmConfigurationLoad(ToN8DeviceInfoRec(device));
}

int TN8TransferLink::ConfirmConfigurationUpdate(QObject*, TConfigVersionRec version, const TN8DeviceInfo& device)
{
    return FUnit.ListConfigurationChanges(ToUnitDeviceInfo(ToN8DeviceInfoRec(device)), version);
}

bool TN8TransferLink::LoadConfigurationXML(QObject* owner, const QByteArray& xml, TConfigVersionRec version)
{
    // The result is true whenever the call returns; a failing read can show itself only as an
    // exception passing through.
    FUnit.ReadConfigurationBytes(owner, xml, version);
    return true;
}

bool TN8TransferLink::UpdateConfigurationXML(QObject* owner, QByteArray& xml, TConfigVersionRec version)
{
    return FUnit.WriteUnitConfigurationToStream(owner, xml, version);
}
