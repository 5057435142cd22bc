// How an N8 unit was last reached: the passwords that worked or were last
// written into it, the connection kinds last used for programming and for
// diagnostics, the last USB drive and file paths, and the last Ethernet and
// radio addresses.
//
// The values are fields of the object framework stored in the project XML
// under the unit's own element (the unit binds the history to it); none is
// ever written into a unit's configuration. The passwords are stored as the
// file format has them, and are never logged or shown.
#pragma once

#include "foundation/objects/ObjectBase.h"

#include <QString>
#include <QStringList>

class TFieldString;
class TFieldIPAddress;

// The connection-kind words the views store as the last programming and
// diagnostics kinds, in kind order.
extern const QStringList ConnectionKindNames;

class TConnectionHistory : public TObjectBase
{
public:
    explicit TConnectionHistory(IObjectInterface* unit);
    ~TConnectionHistory() override;

    QString GetPasswordDefault() const;
    QString GetPasswordLastProgrammed() const;
    void SetPasswordLastProgrammed(const QString& password);
    QString GetPasswordLastSuccessful() const;
    void SetPasswordLastSuccessful(const QString& password);
    QString GetOpDiagLast() const;
    void SetOpDiagLast(const QString& kind);
    QString GetOpProgLast() const;
    void SetOpProgLast(const QString& kind);
    QString GetUSBMSDPathLastSuccessful() const;
    void SetUSBMSDPathLastSuccessful(const QString& path);
    QString GetFileSaveLoadLastSuccessful() const;
    void SetFileSaveLoadLastSuccessful(const QString& path);
    quint32 GetEthernetIPAddressLastProgrammed() const;
    void SetEthernetIPAddressLastProgrammed(quint32 address);
    quint32 GetEthernetIPAddressLastSuccessful() const;
    void SetEthernetIPAddressLastSuccessful(quint32 address);
    QString GetEthernetConfigFile() const;
    quint32 GetRadioIPAddrLastProg() const;
    void SetRadioIPAddrLastProg(quint32 address);
    quint32 GetRadioIPGateLastProg() const;
    void SetRadioIPGateLastProg(quint32 address);

    // The object and its field list are bound to the same node (the unit's).
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    // Stores the fields in the node; unless `deep`, the file is saved too.
    void SaveToDatabase(bool deep) override;

private:
    TFieldString* AddText(const QString& name, const QString& element);
    TFieldIPAddress* AddAddress(const QString& name, const QString& element);
    void SetText(TFieldString* field, const QString& value);
    void SetAddress(TFieldIPAddress* field, quint32 value);

    TFieldString* FPasswordDefault;
    TFieldString* FPasswordLastProgrammed;
    TFieldString* FPasswordLastSuccessful;
    TFieldString* FOpDiagLast;
    TFieldString* FOpProgLast;
    TFieldString* FUSBMSDPathLastSuccessful;
    TFieldString* FFileSaveLoadLastSuccessful;
    TFieldIPAddress* FEthernetIPAddressLastProgrammed;
    TFieldIPAddress* FEthernetIPAddressLastSuccessful;
    TFieldString* FEthernetConfigFile;
    TFieldIPAddress* FRadioIPAddrLastProg;
    TFieldIPAddress* FRadioIPGateLastProg;
};
