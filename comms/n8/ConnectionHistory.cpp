/*
 * Keeps what was last used to reach a unit, such as passwords, addresses, paths and connection
 * kinds, as fields stored in the project's XML document. The constructor creates the fields and
 * then lists them; the list carries out binding, loading and saving. Setters go through SetText or
 * SetAddress, which report a real change so that the project becomes modified. BindDatabaseNode
 * has to come before loading or saving, as both work on the bound document and node.
 */
#include "comms/n8/ConnectionHistory.h"

#include "comms/n8/LoginList.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/xml/XMLProject.h"

// Positions run from 0 for asEthernet to 5 for asUnknown; any code that uses an index into this
// list depends on that order.
const QStringList ConnectionKindNames = {
    QStringLiteral("asEthernet"), QStringLiteral("asUSB_Ext"), QStringLiteral("asUSB_boot"),
    QStringLiteral("asFile"),     QStringLiteral("asRadio"),   QStringLiteral("asUnknown"),
};

TConnectionHistory::TConnectionHistory(IObjectInterface* unit) : TObjectBase(unit)
{
    SetDatabaseElementName(QStringLiteral("ConnectionHistory"));
    // A changed value marks the project document modified.
    SetTrackChanges(true);
    // Created in this order; listed (which orders loading and saving) below.
    FPasswordDefault = AddText(QStringLiteral("PasswordDefault"), QString());
    // SetDefault comes first because ResetToDefault then copies that default into the current
    // value.
    FPasswordDefault->SetDefault(DefaultN8LoginPassword());
    FPasswordDefault->ResetToDefault();
    FPasswordLastProgrammed = AddText(QStringLiteral("PasswordLastProgrammed"), QStringLiteral("PWProg"));
    FPasswordLastSuccessful = AddText(QStringLiteral("PasswordLastSuccessful"), QStringLiteral("PWLast"));
    FOpDiagLast = AddText(QStringLiteral("OpDiagLast"), QStringLiteral("OpDiagLast"));
    FOpProgLast = AddText(QStringLiteral("OpProgLast"), QStringLiteral("OpProgLast"));
    FUSBMSDPathLastSuccessful = AddText(QStringLiteral("USBMSDPathLastSuccessful"), QStringLiteral("USBLast"));
    FFileSaveLoadLastSuccessful = AddText(QStringLiteral("FileSaveLoadLastSuccessful"), QStringLiteral("FilePathLast"));
    FEthernetIPAddressLastProgrammed =
        AddAddress(QStringLiteral("EthernetIPAddressLastProgrammed"), QStringLiteral("EthProg"));
    FEthernetIPAddressLastSuccessful =
        AddAddress(QStringLiteral("EthernetIPAddressLastSuccessful"), QStringLiteral("EthLast"));
    FEthernetConfigFile = AddText(QStringLiteral("EthernetConfigFile"), QString());
    FRadioIPAddrLastProg = AddAddress(QStringLiteral("RadioIPAddrLastProg"), QStringLiteral("RadioIPAddrLastProg"));
    FRadioIPGateLastProg = AddAddress(QStringLiteral("RadioIPGateLastProg"), QStringLiteral("RadioIPAGateLastProg"));

    TFieldListDynamic* list = GetFieldList();
    // The order differs from creation: OpDiagLast and OpProgLast are created fourth and fifth from
    // the password fields but listed last. A new field needs an entry here as well as its creation
    // above.
    for (TFieldDynamic* field : std::initializer_list<TFieldDynamic*>{
             FPasswordDefault, FPasswordLastProgrammed, FPasswordLastSuccessful, FUSBMSDPathLastSuccessful,
             FFileSaveLoadLastSuccessful, FEthernetIPAddressLastProgrammed, FEthernetIPAddressLastSuccessful,
             FEthernetConfigFile, FRadioIPAddrLastProg, FRadioIPGateLastProg, FOpDiagLast, FOpProgLast})
        list->AddField(field);
}

TConnectionHistory::~TConnectionHistory() = default;

// Creates a text field that stays out of the unit configuration. The element name is what the
// saved XML holds, so renaming one means that values in existing projects are no longer found.
TFieldString* TConnectionHistory::AddText(const QString& name, const QString& element)
{
    TFieldString* field = NewField<TFieldString>(name);
    field->SetInConfig(false);
    // An empty element name marks a field that is not stored in the project at all.
    if (element.isEmpty())
        field->SetInDatabase(false);
    else
        field->SetDatabaseElementName(element);
    return field;
}

// Unlike AddText, this has no case for an empty element name: address fields are meant for the
// project document.
TFieldIPAddress* TConnectionHistory::AddAddress(const QString& name, const QString& element)
{
    TFieldIPAddress* field = NewField<TFieldIPAddress>(name);
    field->SetInConfig(false);
    field->SetDatabaseElementName(element);
    // A new address therefore reads as 0 until one is loaded or set.
    field->SetDefault(0);
    field->ResetToDefault();
    return field;
}

void TConnectionHistory::SetText(TFieldString* field, const QString& value)
{
    // The comparison must precede SetValue, which overwrites the old value. Storing "abc" over
    // "abc" gives false, so using the same connection again does not by itself mark the project
    // modified.
    const bool changed = field->GetValue() != value;
    field->SetValue(value);
    MarkModified(changed);
}

// The same rule as SetText, comparing addresses as 32-bit numbers.
void TConnectionHistory::SetAddress(TFieldIPAddress* field, quint32 value)
{
    const bool changed = field->GetValue() != value;
    field->SetValue(value);
    MarkModified(changed);
}

QString TConnectionHistory::GetPasswordDefault() const
{
    return FPasswordDefault->GetValue();
}

QString TConnectionHistory::GetPasswordLastProgrammed() const
{
    return FPasswordLastProgrammed->GetValue();
}

void TConnectionHistory::SetPasswordLastProgrammed(const QString& password)
{
    SetText(FPasswordLastProgrammed, password);
}

QString TConnectionHistory::GetPasswordLastSuccessful() const
{
    return FPasswordLastSuccessful->GetValue();
}

void TConnectionHistory::SetPasswordLastSuccessful(const QString& password)
{
    SetText(FPasswordLastSuccessful, password);
}

QString TConnectionHistory::GetOpDiagLast() const
{
    return FOpDiagLast->GetValue();
}

void TConnectionHistory::SetOpDiagLast(const QString& kind)
{
    SetText(FOpDiagLast, kind);
}

QString TConnectionHistory::GetOpProgLast() const
{
    return FOpProgLast->GetValue();
}

void TConnectionHistory::SetOpProgLast(const QString& kind)
{
    SetText(FOpProgLast, kind);
}

QString TConnectionHistory::GetUSBMSDPathLastSuccessful() const
{
    return FUSBMSDPathLastSuccessful->GetValue();
}

void TConnectionHistory::SetUSBMSDPathLastSuccessful(const QString& path)
{
    SetText(FUSBMSDPathLastSuccessful, path);
}

QString TConnectionHistory::GetFileSaveLoadLastSuccessful() const
{
    return FFileSaveLoadLastSuccessful->GetValue();
}

void TConnectionHistory::SetFileSaveLoadLastSuccessful(const QString& path)
{
    SetText(FFileSaveLoadLastSuccessful, path);
}

quint32 TConnectionHistory::GetEthernetIPAddressLastProgrammed() const
{
    return FEthernetIPAddressLastProgrammed->GetValue();
}

void TConnectionHistory::SetEthernetIPAddressLastProgrammed(quint32 address)
{
    SetAddress(FEthernetIPAddressLastProgrammed, address);
}

quint32 TConnectionHistory::GetEthernetIPAddressLastSuccessful() const
{
    return FEthernetIPAddressLastSuccessful->GetValue();
}

void TConnectionHistory::SetEthernetIPAddressLastSuccessful(quint32 address)
{
    SetAddress(FEthernetIPAddressLastSuccessful, address);
}

QString TConnectionHistory::GetEthernetConfigFile() const
{
    return FEthernetConfigFile->GetValue();
}

quint32 TConnectionHistory::GetRadioIPAddrLastProg() const
{
    return FRadioIPAddrLastProg->GetValue();
}

void TConnectionHistory::SetRadioIPAddrLastProg(quint32 address)
{
    SetAddress(FRadioIPAddrLastProg, address);
}

quint32 TConnectionHistory::GetRadioIPGateLastProg() const
{
    return FRadioIPGateLastProg->GetValue();
}

void TConnectionHistory::SetRadioIPGateLastProg(quint32 address)
{
    SetAddress(FRadioIPGateLastProg, address);
}

// The base class and the field list are bound to the same node, so the fields' elements belong to
// this object's own node.
void TConnectionHistory::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    GetFieldList()->BindDatabaseNode(document, node);
}

void TConnectionHistory::LoadFromDatabase(bool deep)
{
    // Starts out as an empty node and is dropped after the call; nothing here uses what the list
    // may put in it.
    TXMLNode element;
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}

void TConnectionHistory::SaveToDatabase(bool deep)
{
    // Saving is silently skipped unless the document is an XML project and a node is bound, so a
    // caller gets no sign that nothing was written.
    if (!TXMLProject::AsXMLProject(GetDocument()) || !GetDatabaseNode())
        return;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), deep, element);
}
