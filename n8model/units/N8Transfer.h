// What an N8-family unit hands to the N8 transfer (telnet and FTP): its
// connection history, which remembers the passwords that worked, and the
// transfer link through which the transfer thread and the window-thread
// connections reach the unit's configuration.
#pragma once

#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/N8TransferUnit.h"
#include "project/units/UnitInterfaces.h"

class TUnitN8Base;
struct TN8DeviceInfoRec;

// The connection history of an N8 unit, also the unit base's view of the
// passwords it remembers.
class TN8ConnectionHistory : public TConnectionHistory, public IConnectionPasswords
{
public:
    explicit TN8ConnectionHistory(IObjectInterface* unit);

    QString GetLastProgrammedPassword() const override;
    void SetLastProgrammedPassword(const QString& password) override;
    QString GetLastSuccessfulPassword() const override;
    void SetLastSuccessfulPassword(const QString& password) override;
};

// The shell's identification of a unit as the model's device record.
TN8DeviceInfoRec ToN8DeviceInfoRec(const TN8DeviceInfo& device);

// The unit as the transfer sees it; every call runs in the window thread.
// A read goes through the unit's own configuration read (a failing document
// leaves the unit as it was); a write merges the unit into the device's
// file, keeping what the model does not know.
class TN8TransferLink : public IN8TransferUnit
{
public:
    explicit TN8TransferLink(TUnitN8Base& unit) : FUnit(unit) {}

    // "N8": the model every unit of the family expects.
    QString GetModelName() const override;
    qint32 GetDefaultConfigVersion() const override;
    int GetResetTime() const override;
    TConnectionHistory* GetConnectionHistory() const override;
    bool CheckFormatVersion(qint32 versionWord, QString& message) const override;
    int ConfirmConfigurationLoad(QObject* owner, const TN8DeviceInfo& device) override;
    int ConfirmConfigurationUpdate(QObject* owner, TConfigVersionRec version, const TN8DeviceInfo& device) override;
    bool LoadConfigurationXML(QObject* owner, const QByteArray& xml, TConfigVersionRec version) override;
    bool UpdateConfigurationXML(QObject* owner, QByteArray& xml, TConfigVersionRec version) override;

private:
    TUnitN8Base& FUnit;
};
