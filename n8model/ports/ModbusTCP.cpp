/*
 * Holds a unit's Modbus TCP settings in typed fields and moves those fields between memory, the
 * project database and the configuration XML. TModbusTCP owns the server and client fields and one
 * TModbusTCPMappings list, whose rows are TModbusTCPMapping objects. Deep loads and saves enter at
 * TModbusTCP, which handles its own fields first and then passes the call on to the list. A
 * dialog's values enter through AddMapping or SetFromForm, where they are checked before a field
 * is set. A mapping's server address and port alone decide whether it counts as a serial gateway
 * mapping or a network one.
 */
#include "n8model/ports/ModbusTCP.h"

#include "foundation/text/ModbusFunctions.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/core/FieldBinding.h"

namespace {

// Client and Server name both the XML groups and the database parent nodes, so changing the text
// changes where stored settings are looked for. Client is shared by the client fields and the
// mappings list, which puts both in the same group.
const QString Client = QStringLiteral("Client");
const QString Server = QStringLiteral("Server");

// The offset of the remote register's space for a command.
qint32 CommandSpaceOffset(qint32 command)
{
    // A command without a space yields a negative number and so an offset of 0, which leaves the
    // register as it was read. Space 4 yields 40000, which turns a stored 1 back into 40001.
    const int space = ModbusCommandToSpace(command);
    return space < 0 ? 0 : space * 10000;
}

} // namespace

// ---- TModbusTCPMapping -----------------------------------------------------------------

TModbusTCPMapping::TModbusTCPMapping(IObjectInterface* owner) : TFieldElementsObject(owner)
{
    // The generic parameter returns the field with its own type, so one helper can fill the
    // integer and the address members alike. The nine fields added with it match
    // TModbusTCPMappings::ColumnCount, and the two must change together.
    const auto add = [this](auto* field, const char* element) {
        field->SetDatabaseElementName(QString::fromLatin1(element));
        GetFieldList()->AddField(field);
        return field;
    };
    FRegLocal = add(NewField<TFieldInteger>(QStringLiteral("RegLocal")), "LocalRegister");
    FRegLocal->SetRange(1, 65535, 10001);
    FCount = add(NewField<TFieldInteger>(QStringLiteral("Count")), "IOCount");
    FCount->SetRange(1, 125, 1);
    FFunctionCode = add(NewField<TFieldInteger>(QStringLiteral("FunctionCode")), "FunctionCode");
    FFunctionCode->SetRange(0, 5, 5);
    // In memory this field holds the full address, where the ten-thousands digit is the space:
    // 40001 is register 1 of space 4. The mapping below reduces that to 1 for the unit, so the
    // space can be recovered only from the function code of the same row.
    FRegRemote = add(NewField<TFieldInteger>(QStringLiteral("RegRemote")), "DestinationRegister");
    FRegRemote->SetRange(1, 65535, 10001);
    // The unit keeps the register number within its space.
    FRegRemote->SetOnMapValue([](TFieldDynamic*, qint32 value) { return value % 10000; });
    FDeviceID = add(NewField<TFieldInteger>(QStringLiteral("DeviceID")), "DeviceId");
    FDeviceID->SetRange(1, 255, 1);
    FServerIP = add(NewField<TFieldIPAddress>(QStringLiteral("ServerIP")), "ServerIPAddress");
    FServerPort = add(NewField<TFieldInteger>(QStringLiteral("ServerPort")), "ServerPort");
    // 502 is the standard Modbus TCP port. The unit's own serial gateways use 503 and 504 instead.
    FServerPort->SetRange(0, 65535, 502);
    FResponseTimeout = add(NewField<TFieldInteger>(QStringLiteral("ResponseTimeout")), "ResponseTimeout");
    FResponseTimeout->SetRange(50, 65535, 1000);
    FRegCommFail = add(NewField<TFieldInteger>(QStringLiteral("RegCommFail")), "CommFailRegister");
    FRegCommFail->SetRange(0, 49999, 0);
    // Setting a range does not change a field's value, so the defaults take effect only with this
    // reset, which has to follow the SetRange calls.
    GetFieldList()->ResetAllFields();
    SetEditFormClass(N8ViewClasses().ModbusTCPMappingForm);
    SetListDataItemClass(N8ViewClasses().ModbusMappingRow);
}

qint32 TModbusTCPMapping::GetRegLocal() const
{
    return FRegLocal->GetValue();
}
qint32 TModbusTCPMapping::GetCount() const
{
    return FCount->GetValue();
}
qint32 TModbusTCPMapping::GetFunctionCode() const
{
    return FFunctionCode->GetValue();
}
qint32 TModbusTCPMapping::GetRegRemote() const
{
    return FRegRemote->GetValue();
}
qint32 TModbusTCPMapping::GetDeviceID() const
{
    return FDeviceID->GetValue();
}
quint32 TModbusTCPMapping::GetServerIP() const
{
    return FServerIP->GetValue();
}
qint32 TModbusTCPMapping::GetServerPort() const
{
    return FServerPort->GetValue();
}
qint32 TModbusTCPMapping::GetResponseTimeout() const
{
    return FResponseTimeout->GetValue();
}
qint32 TModbusTCPMapping::GetRegCommFail() const
{
    return FRegCommFail->GetValue();
}
void TModbusTCPMapping::SetRegLocal(qint32 value)
{
    FRegLocal->SetValue(value);
}
void TModbusTCPMapping::SetCount(qint32 value)
{
    FCount->SetValue(value);
}
void TModbusTCPMapping::SetFunctionCode(qint32 value)
{
    FFunctionCode->SetValue(value);
}
void TModbusTCPMapping::SetRegRemote(qint32 value)
{
    FRegRemote->SetValue(value);
}
void TModbusTCPMapping::SetDeviceID(qint32 value)
{
    FDeviceID->SetValue(value);
}
void TModbusTCPMapping::SetServerIP(quint32 value)
{
    FServerIP->SetValue(value);
}
void TModbusTCPMapping::SetServerPort(qint32 value)
{
    FServerPort->SetValue(value);
}
void TModbusTCPMapping::SetResponseTimeout(qint32 value)
{
    FResponseTimeout->SetValue(value);
}
void TModbusTCPMapping::SetRegCommFail(qint32 value)
{
    FRegCommFail->SetValue(value);
}
// The limit getters pass on the ranges set in the constructor, which keeps each bound in one place
// for the callers.
TIntRange TModbusTCPMapping::GetRegLocalLimits() const
{
    return FRegLocal->GetRange();
}
TIntRange TModbusTCPMapping::GetCountLimits() const
{
    return FCount->GetRange();
}
TIntRange TModbusTCPMapping::GetRegRemoteLimits() const
{
    return FRegRemote->GetRange();
}
TIntRange TModbusTCPMapping::GetDeviceIDLimits() const
{
    return FDeviceID->GetRange();
}
TIntRange TModbusTCPMapping::GetServerPortLimits() const
{
    return FServerPort->GetRange();
}
TIntRange TModbusTCPMapping::GetResponseTimeoutLimits() const
{
    return FResponseTimeout->GetRange();
}
TIntRange TModbusTCPMapping::GetRegCommFailLimits() const
{
    return FRegCommFail->GetRange();
}
TIntRange TModbusTCPMapping::GetFunctionCodeLimits() const
{
    return FFunctionCode->GetRange();
}

// Both parts must match: port 503 on another host is an ordinary network mapping, and so is port
// 502 on the loopback address.
bool TModbusTCPMapping::IsRS232Mapping() const
{
    return GetServerIP() == LoopbackAddress && GetServerPort() == RS232GatewayPort;
}

bool TModbusTCPMapping::IsRS485Mapping() const
{
    return GetServerIP() == LoopbackAddress && GetServerPort() == RS485GatewayPort;
}

bool TModbusTCPMapping::IsSerialMapping() const
{
    return IsRS232Mapping() || IsRS485Mapping();
}

// Runs all the checks on the arguments before the first setter, so a refused set of values leaves
// the mapping as it was. Serves both a listed mapping being edited and the new one that AddMapping
// has just built.
void TModbusTCPMapping::SetFromForm(IObjectInterface* sender, qint32 localRegister, qint32 failRegister,
                                    qint32 responseTimeout, qint32 serverPort, quint32 serverAddress, qint32 deviceID,
                                    qint32 remoteRegister, int ioTypeSpace, bool read, qint32 count)
{
    if (count < 1)
        throw EModbusTCPMapping(QStringLiteral("Register count must be greater or equal to 1"));
    const int space = ModbusAddressSpace(remoteRegister);
    // The last register must lie in the same space as the first. 49999 with a count of 2 ends at
    // 50000, giving 5 against 4, and is refused; 40001 with 125 ends at 40125 and passes. The
    // 64-bit sum keeps a large count from overflowing.
    if ((qint64(remoteRegister) + count - 1) / 10000 != space)
        throw EModbusTCPMapping(QStringLiteral("The address range is to large"));
    // The selected IO type and the typed register each imply a space. A difference means one of
    // them is mistaken, and the function code below could not suit both.
    if (space != ioTypeSpace)
        throw EModbusTCPMapping(QStringLiteral("The register value does not match the selected IO type"));
    // Spaces 1 and 3, addresses from 10001 and from 30001, are inputs, which a Modbus client can
    // only read.
    if (!read && (space == 1 || space == 3))
        throw EModbusTCPMapping(QStringLiteral("Can not write to input registers"));
    // Direction and space together select the command. ReadConfiguration later derives the space
    // back from it, so the command and the remote register must be set as a pair.
    SetFunctionCode(ModbusSpaceToCommand(read, space));
    SetRegLocal(localRegister);
    SetCount(count);
    SetRegRemote(remoteRegister);
    SetDeviceID(deviceID);
    SetServerIP(serverAddress);
    SetServerPort(serverPort);
    SetResponseTimeout(responseTimeout);
    SetRegCommFail(failRegister);
    // The second argument depends on whether the mapping already has a place in its owner.
    // AddMapping comes here before AddItem, so its mapping is not listed yet and is stored by
    // AddItem afterwards.
    ApplyChange(false, IndexInOwner() >= 0, sender);
}

// Returns the dialog's modal result, or 0 when there is no form class or the class creates no
// form. The dialog is destroyed on return.
int TModbusTCPMapping::EditModal(QObject* formOwner)
{
    const TFormViewClass* form = GetEditFormClass();
    std::unique_ptr<IViewForm> dialog =
        form ? form->CreateForListItem(formOwner, this, AsObjectListBase(GetOwner())) : nullptr;
    return dialog ? dialog->ShowModal() : 0;
}

void TModbusTCPMapping::ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version)
{
    TObjectBase::ReadConfiguration(document, row, deep, version);
    // A value below 10000 lacks its space digit: 1 with a command of space 4 becomes 40001. A full
    // address is left alone, so the offset is not added twice. The base call must come first, as
    // it reads both the register and the command.
    if (GetRegRemote() < 10000)
        SetRegRemote(GetRegRemote() + CommandSpaceOffset(GetFunctionCode()));
}

void TModbusTCPMapping::WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                                             TXMLNode& row)
{
    GetFieldList()->WriteRowToConfig(document, table, deep, version, row);
}

// ---- TModbusTCPMappings ---------------------------------------------------------------

TModbusTCPMappings::TModbusTCPMappings(IObjectInterface* owner) : TConfigTableList(owner)
{
    SetMaxCount(MaxMappings);
    SetItemClass(&MakeObjectOfClass<TModbusTCPMapping>);
    SetItemEditFormClass(N8ViewClasses().ModbusTCPMappingForm);
    SetDatabaseElementName(QStringLiteral("ClientMappings"));
    AddDatabaseParentNodeDesc(Client);
    // The database parent and the XML parent are described separately, and both place the list
    // below Client, beside the client's own fields.
    SetXMLTagDescription(QStringLiteral("table"), QStringLiteral("name"), QStringLiteral("Mappings"));
    AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), Client);
}

// Gives null for an index outside the list, so callers can pass a selection index of -1 without a
// check of their own.
TModbusTCPMapping* TModbusTCPMappings::GetMapping(int index) const
{
    return index >= 0 && index < GetCount() ? TModbusTCPMapping::AsModbusTCPMapping(GetItem(index)) : nullptr;
}

QList<TModbusTCPMapping*> TModbusTCPMappings::GetRS232Mappings() const
{
    QList<TModbusTCPMapping*> found;
    for (TModbusTCPMapping* mapping : GetItemsOfClass<TModbusTCPMapping>())
        if (mapping->IsRS232Mapping())
            found.append(mapping);
    return found;
}

QList<TModbusTCPMapping*> TModbusTCPMappings::GetRS485Mappings() const
{
    QList<TModbusTCPMapping*> found;
    for (TModbusTCPMapping* mapping : GetItemsOfClass<TModbusTCPMapping>())
        if (mapping->IsRS485Mapping())
            found.append(mapping);
    return found;
}

// The complement of the two gateway lists: a mapping appears in exactly one of the three results,
// because its port cannot be 503 and 504 at once.
QList<TModbusTCPMapping*> TModbusTCPMappings::GetNetworkMappings() const
{
    QList<TModbusTCPMapping*> found;
    for (TModbusTCPMapping* mapping : GetItemsOfClass<TModbusTCPMapping>())
        if (!mapping->IsSerialMapping())
            found.append(mapping);
    return found;
}

void TModbusTCPMappings::CheckCanAdd()
{
    if (IsFull())
        throw EModbusTCPLimit(GetMaxCount());
}

TModbusTCPMapping* TModbusTCPMappings::AddMapping(IObjectInterface* sender, qint32 localRegister, qint32 failRegister,
                                                  qint32 responseTimeout, qint32 serverPort, quint32 serverAddress,
                                                  qint32 deviceID, qint32 remoteRegister, int ioTypeSpace, bool read,
                                                  qint32 count)
{
    // The mapping is held by a unique_ptr until AddItem takes it over, so an exception from
    // SetFromForm frees it and the list stays unchanged.
    auto mapping = std::make_unique<TModbusTCPMapping>(this);
    mapping->SetFromForm(sender, localRegister, failRegister, responseTimeout, serverPort, serverAddress, deviceID,
                         remoteRegister, ioTypeSpace, read, count);
    return static_cast<TModbusTCPMapping*>(AddItem(std::move(mapping), QStringLiteral("tr"), sender, false));
}

// Checks for room before the dialog opens, so that nobody fills in a mapping the full list would
// refuse. Returns 0 when no form can be created, otherwise the modal result.
int TModbusTCPMappings::AddGatewayMapping(QObject* formOwner, int port)
{
    CheckCanAdd();
    std::unique_ptr<IViewForm> form = CreateItemEditForm(formOwner);
    if (!form)
        return 0;
    // The preset is an optional hook of the view layer; without it the dialog opens with its own
    // values. It has to run before ShowModal, which returns only when the dialog closes.
    if (N8ViewClasses().PresetModbusTCPMappingLocalPort)
        N8ViewClasses().PresetModbusTCPMappingLocalPort(*form, LoopbackAddress, port);
    return form->ShowModal();
}

int TModbusTCPMappings::AddRS232Mapping(QObject* formOwner)
{
    return AddGatewayMapping(formOwner, RS232GatewayPort);
}

int TModbusTCPMappings::AddRS485Mapping(QObject* formOwner)
{
    return AddGatewayMapping(formOwner, RS485GatewayPort);
}

void TModbusTCPMappings::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                              TXMLNode& ownNode)
{
    // Without a document or parent node nothing is written and ownNode keeps the caller's value.
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    WriteTableRows(document, ownNode, ColumnCount, deep, version);
}

// Meant to be called after a load, as TModbusTCP::ReadConfiguration does, since it reports on rows
// collected by then.
void TModbusTCPMappings::WarnSkippedRows()
{
    FSkipped.Warn(QStringLiteral("Mappings"));
}

// ---- TModbusTCP ---------------------------------------------------------------------------

TModbusTCP::TModbusTCP(IObjectInterface* ownerUnit) : TObjectBase(ownerUnit)
{
    SetReadFieldsByName(true);
    SetReadFieldsByPosition(false);
    SetXMLTagDescription(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("modbus"));
    // The group is needed to tell fields apart, since Server and Client each have an item called
    // "Enabled". The scan rate, for example, is the item "ScanRate" in the group "Client" of the
    // group "modbus".
    const auto add = [this](auto* field, const QString& group, const char* item) {
        field->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), group);
        field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), QString::fromLatin1(item));
        field->AddDatabaseParentNodeDesc(group);
        field->SetDatabaseElementName(QString::fromLatin1(item));
        GetFieldList()->AddField(field);
        return field;
    };
    FServer = add(NewField<TFieldBoolean>(QStringLiteral("Server")), Server, "Enabled");
    FServerDeviceID = add(NewField<TFieldByte>(QStringLiteral("ServerDeviceID")), Server, "DeviceId");
    FServerDeviceID->SetRange(1, 255, 1);
    FClient = add(NewField<TFieldBoolean>(QStringLiteral("Client")), Client, "Enabled");
    FScanRate = add(NewField<TFieldInteger>(QStringLiteral("ScanRate")), Client, "ScanRate");
    FScanRate->SetRange(1, 65535, 1000);
    GetFieldList()->ResetAllFields();
    FMappings = std::make_unique<TModbusTCPMappings>(this);
    SetFrameClass(N8ViewClasses().ModbusTCPFrame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitModbusTCP")));
}

TModbusTCP::~TModbusTCP() = default;

bool TModbusTCP::GetServerEnabled() const
{
    return FServer->GetValue();
}
quint8 TModbusTCP::GetServerDeviceID() const
{
    return FServerDeviceID->GetValue();
}
bool TModbusTCP::GetClientEnabled() const
{
    return FClient->GetValue();
}
qint32 TModbusTCP::GetScanRate() const
{
    return FScanRate->GetValue();
}
void TModbusTCP::SetServerEnabled(bool value)
{
    FServer->SetValue(value);
}
void TModbusTCP::SetServerDeviceID(quint8 value)
{
    FServerDeviceID->SetValue(value);
}
void TModbusTCP::SetClientEnabled(bool value)
{
    FClient->SetValue(value);
}
void TModbusTCP::SetScanRate(qint32 value)
{
    FScanRate->SetValue(value);
}

// Common last step of the Change methods. They assign the value first, so that what is applied
// here is already the new state, and the view that made the change is passed along to be left out
// of the notification.
void TModbusTCP::Changed(IObjectInterface* view)
{
    ApplyChange(false, false, view);
}

void TModbusTCP::ChangeServerEnabled(IObjectInterface* view, bool value)
{
    SetServerEnabled(value);
    Changed(view);
}
void TModbusTCP::ChangeServerDeviceID(IObjectInterface* view, quint8 value)
{
    SetServerDeviceID(value);
    Changed(view);
}
void TModbusTCP::ChangeClientEnabled(IObjectInterface* view, bool value)
{
    SetClientEnabled(value);
    Changed(view);
}
void TModbusTCP::ChangeScanRate(IObjectInterface* view, qint32 value)
{
    SetScanRate(value);
    Changed(view);
}
void TModbusTCP::ChangeCommsFailReset(IObjectInterface* view, bool value)
{
    SetCommsFailReset(value);
    Changed(view);
}
void TModbusTCP::ChangeCommsFailTimeOut(IObjectInterface* view, qint32 value)
{
    SetCommsFailTimeOut(value);
    Changed(view);
}

void TModbusTCP::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    // The mappings are reset first and without a file save. The base call then carries the
    // caller's saveFile, so a requested save comes after both parts are reset.
    FMappings->DoResetToDefaults(false, skipObserver);
    TObjectBase::DoResetToDefaults(saveFile, skipObserver);
}

void TModbusTCP::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    FMappings->DoResetConfigToDefaults(false, skipObserver);
    TObjectBase::DoResetConfigToDefaults(saveFile, skipObserver);
}

// The fields bind to the unit's node itself, while the list looks for its own element below it.
// Loading and saving do nothing until this has run.
void TModbusTCP::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    TObjectBase::BindDatabaseNode(document, node);
    GetFieldList()->BindDatabaseNode(document, node);
    FMappings->BindDatabaseElement(document, node);
}

void TModbusTCP::LoadFromDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    TXMLNode element;
    // The own fields are loaded whatever deep says; the flag decides only whether the mappings
    // follow.
    GetFieldList()->LoadFromDatabaseNode(GetDocument(), GetDatabaseNode(), true, element);
    if (deep)
        FMappings->LoadFromDatabase(true);
}

void TModbusTCP::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    // The batch spans the field and mapping saves so that they belong to one save of the document.
    // An exception on the way skips Commit.
    TDocumentSaveBatch batch;
    TXMLNode element;
    GetFieldList()->SaveToDatabaseNode(GetDocument(), GetDatabaseNode(), true, element);
    if (deep)
        FMappings->SaveToDatabase(true);
    else
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TModbusTCP::ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version)
{
    TObjectBase::ReadConfiguration(document, ownNode, deep, version);
    // A shallow read stops after the own fields, leaving the mappings in memory untouched.
    if (!deep)
        return;
    TXMLNode table;
    FMappings->LoadConfiguration(document, ownNode, table, true, version);
    FMappings->WarnSkippedRows();
}

void TModbusTCP::WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                                      TXMLNode& ownNode)
{
    if (!document || !node)
        return;
    ownNode = FindOrAddConfigNode(document, node);
    // Makes sure the Client group exists before the field list is written. The Server fields come
    // first in that list, so the order of newly created groups would otherwise follow them.
    TXMLBase::FindOrAddNamedChild(ownNode, QStringLiteral("group"), Client, true, true);
    TXMLNode unused;
    GetFieldList()->WriteToConfiguration(document, ownNode, deep, version, unused);
    FMappings->WriteToConfiguration(document, ownNode, deep, version, unused);
}
