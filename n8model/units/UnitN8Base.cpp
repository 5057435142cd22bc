/*
 * Builds the model side of an N8 unit and moves it between memory, the project XML and the unit's
 * configuration XML. The constructor makes the fields; CreateChildObjects puts them into the field
 * list and makes the children, and BindToXML ties the children to the project nodes that loading
 * and saving then use. Writing a configuration merges the unit into a document that may already
 * hold a device's settings. Reading replaces fields and tables under a rollback, so a failing
 * document leaves the earlier state.
 */
#include "n8model/units/UnitN8Base.h"

#include "comms/n8/EthernetConnection.h"
#include "comms/n8/LoginList.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/FixedFormats.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/core/IOAddressRestrictions.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/io/ThermoCouple.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/N8Transfer.h"
#include "project/folder/DatabaseModuleObject.h"

#include <QScopeGuard>

#include <optional>
#include <vector>

namespace {

const QString Identification = QStringLiteral("identification");

// Gives a field its place in the configuration file. The groups run from the outermost inwards, so
// "Radio", "Transmit" with item "Hopset" means item Hopset in group Transmit in group Radio. The
// field is returned so that the call can wrap NewField.
template <class TField> TField* ConfigItem(TField* field, std::initializer_list<const char*> groups, const char* item)
{
    for (const char* group : groups)
        field->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), QString::fromLatin1(group));
    field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), QString::fromLatin1(item));
    return field;
}

// A text of the identification group, stored in the project's
// identification group too (`stored`).
TFieldString* IdentificationText(TFieldString* field, const char* item, qint32 minimum, bool stored)
{
    ConfigItem(field, {"identification"}, item);
    // A minimum of 1, as for Username and Password, rules out an empty text; the other texts pass
    // 0.
    field->SetLengthLimits(minimum, 50);
    if (stored) {
        field->AddDatabaseParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), Identification);
        field->SetDatabaseElementName(QString::fromLatin1(item));
    } else {
        field->SetInDatabase(false);
    }
    return field;
}

// The unit's own list of a table-backed child.
template <class T> void ResetChild(T* child, bool all, IObjectInterface* skipObserver)
{
    // Which children exist depends on the model, and a missing one is skipped. The false below
    // keeps the child from saving the project file: the unit's reset does that once, after all
    // children are done.
    if (!child)
        return;
    if (all)
        child->DoResetToDefaults(false, skipObserver);
    else
        child->DoResetConfigToDefaults(false, skipObserver);
}

} // namespace

// A replaceable clock for the stamp that BuildConfigurationXML writes; while it holds no function,
// the current time is used. The static is made at the first call, so every caller gets the same
// seam whatever the start-up order.
TSeam<std::function<QDateTime()>>& N8ClockSeam()
{
    static TSeam<std::function<QDateTime()>> seam;
    return seam;
}

// The link receives the unit while it is still being built, which works because the link only
// stores the reference. The fields made here enter the field list later, in CreateChildObjects.
TUnitN8Base::TUnitN8Base(IObjectInterface* owner)
    : TUnitN8Class(owner), FTransferLink(std::make_unique<TN8TransferLink>(*this))
{
    // After a reset the unit page counts down the time the unit takes to
    // come back.
    SetExpiryPeriod(ResetTimeSeconds);
    FUsername = IdentificationText(NewField<TFieldString>(QStringLiteral("Username")), "Username", 1, true);
    // A new unit starts with the default login rather than an empty one, which the minimum length
    // of 1 would not allow.
    FUsername->SetDefault(DefaultN8LoginName());
    FUsername->ResetToDefault();
    FPassword = IdentificationText(NewField<TFieldString>(QStringLiteral("Password")), "Password", 1, true);
    FPassword->SetDefault(DefaultN8LoginPassword());
    FPassword->ResetToDefault();
    FOwner = IdentificationText(NewField<TFieldString>(QStringLiteral("Owner")), "Owner", 0, true);
    FContact = IdentificationText(NewField<TFieldString>(QStringLiteral("Contact")), "Contact", 0, true);
    FDescription = IdentificationText(NewField<TFieldString>(QStringLiteral("Description")), "Description", 0, true);
    FLocation = IdentificationText(NewField<TFieldString>(QStringLiteral("Location")), "Location", 0, true);
    IdentificationText(GetConfigVersionField(), "CfgVersion", 0, true);
    // Read-only marks the stamp as something the program sets: BuildConfigurationXML still puts a
    // new time into it.
    GetConfigVersionField()->SetReadOnly(true);
    FConfigType = NewField<TFieldString>(QStringLiteral("ConfigType"));
    ConfigItem(FConfigType, {"Configuration"}, "Type");
    FConfigType->SetLengthLimits(0, 50);
    FConfigType->SetInDatabase(false);
    FProductName =
        IdentificationText(NewField<TFieldString>(QStringLiteral("ID_ProductName")), "ProductName", 0, false);
    FLocale = IdentificationText(NewField<TFieldString>(QStringLiteral("ID_Locale")), "Locale", 0, false);
    // Limits after the value: 0 until reset, read or filled.
    FConfigVerMajor =
        ConfigItem(NewField<TFieldInteger>(QStringLiteral("ConfigVerMajor")), {"Configuration"}, "Version_major");
    FConfigVerMajor->SetRange(-1, 2147483647, -1);
    FConfigVerMajor->SetInDatabase(false);
    FConfigVerMinor =
        ConfigItem(NewField<TFieldInteger>(QStringLiteral("ConfigVerMinor")), {"Configuration"}, "Version_minor");
    FConfigVerMinor->SetRange(-1, 2147483647, -1);
    FConfigVerMinor->SetInDatabase(false);
    FRadioHopSet = ConfigItem(NewField<TFieldInteger>(QStringLiteral("RadioHopSet")), {"Radio", "Transmit"}, "Hopset");
    FRadioHopSet->SetRange(0, 1, 0);
    FRadioHopSet->SetInDatabase(false);

    TFieldInteger* system = GetSystemAddressField();
    ConfigItem(system, {"KAVROProtocol"}, "SystemAddress");
    // The default equals the upper end of the range, so a new unit gets system address 95. The
    // reset is needed because setting the limits does not change the value.
    system->SetRange(0, 95, 95);
    system->ResetToDefault();
    ConfigItem(GetSecurityEnabledField(), {"Radio"}, "Encryption");
    ConfigItem(GetSecurityCodeField(), {"Radio"}, "EncryptionKey");
}

TUnitN8Base::~TUnitN8Base()
{
    // The interfaces leave the unit's interface list before it goes.
    FRadio.reset();
    FEthernet.reset();
}

IN8TransferUnit* TUnitN8Base::GetTransferUnit() const
{
    return FTransferLink.get();
}

int TUnitN8Base::ConfirmConfigurationLoad(const TN8DeviceInfoRec& record)
{
    // The record is converted to the base's device type, and the base's method is called by its
    // full name because this overload hides it.
    return TUnitBase::ConfirmConfigurationLoad(ToUnitDeviceInfo(record));
}

IConnectionPasswords* TUnitN8Base::GetConnectionPasswords() const
{
    // Null unless the history is of the class that CreateChildObjects installs.
    return dynamic_cast<TN8ConnectionHistory*>(GetConnectionHistory());
}

// The device descriptions go below the node of the I/O list, not below the unit's, so they appear
// only when there is an I/O list. Children the unit does not have are skipped.
void TUnitN8Base::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    TUnitN8Class::AddTreeChildNodes(itemOwner, tree, node);
    for (TObjectBase* child :
         std::initializer_list<TObjectBase*>{FEthernet.get(), FRS232.get(), FRS485.get(), FModbusTCP.get()})
        if (child)
            child->AddTreeNode(itemOwner, tree, node);
    if (TObjectBase* ios = AsObjectBase(GetN8IOList())) {
        TTreeNode* iosNode = ios->AddTreeNode(itemOwner, tree, node);
        if (TObjectBase* devices = AsObjectBase(GetRBXDescriptionList()))
            devices->AddTreeNode(itemOwner, tree, iosNode);
    }
    for (TObjectBase* child : std::initializer_list<TObjectBase*>{FUpdateFailures.get(), FSensitivityBlocks.get()})
        if (child)
            child->AddTreeNode(itemOwner, tree, node);
}

// Completes a constructed unit; the order matters. The device descriptions exist before
// CreateUnitChildren runs, because MakeStandardChildren passes GetRBXDevices() to the I/O list.
// FLocale is left out of the field list, which is why BuildConfigurationXML loads it by itself.
void TUnitN8Base::CreateChildObjects()
{
    SetConnectionHistory(std::make_unique<TN8ConnectionHistory>(this));
    AddLeadingFields();
    for (TFieldDynamic* field :
         {static_cast<TFieldDynamic*>(FUsername), static_cast<TFieldDynamic*>(FPassword),
          static_cast<TFieldDynamic*>(FOwner), static_cast<TFieldDynamic*>(FContact),
          static_cast<TFieldDynamic*>(FDescription), static_cast<TFieldDynamic*>(FLocation),
          static_cast<TFieldDynamic*>(GetConfigVersionField()), static_cast<TFieldDynamic*>(FConfigType),
          static_cast<TFieldDynamic*>(FConfigVerMajor), static_cast<TFieldDynamic*>(FConfigVerMinor),
          static_cast<TFieldDynamic*>(FProductName), static_cast<TFieldDynamic*>(FRadioHopSet)})
        GetFieldList()->AddField(field);
    SetRBXDescriptionList(std::make_unique<TRBXDeviceDescriptionList>(this));
    FThermocouple = std::make_unique<TThermoCoupleDevice>(this);
    CreateUnitChildren();
}

// With `mesh` the unit gets the N8M mappings, a radio network besides Ethernet and another project
// element name for the sensitivity blocks. Other methods later tell this case by FRadio being set.
void TUnitN8Base::MakeStandardChildren(bool mesh)
{
    const QString group = ProtocolGroupName();
    if (mesh)
        SetMappingContainer(std::make_unique<TMappingsN8M>(this));
    else
        SetMappingContainer(std::make_unique<TMappingsN8>(this));
    // Made before the ports because each port keeps a plain pointer to it. Replacing this object
    // later would mean calling SetModbusTCP on both ports again.
    FModbusTCP = std::make_unique<TModbusTCP>(this);
    FRS232 = std::make_unique<TRS232>(this);
    FRS232->SetModbusTCP(FModbusTCP.get());
    FRS485 = std::make_unique<TRS485>(this);
    FRS485->SetModbusTCP(FModbusTCP.get());
    auto ios = std::make_unique<TIOsN8>(this);
    // The list gets its devices while it is still held here; after the move below `ios` is empty.
    ios->SetRBXDevices(GetRBXDevices());
    SetN8IOList(std::move(ios));
    FSensitivityBlocks = std::make_unique<TSensitivityBlocks>(this);
    FSensitivityBlocks->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), group);
    FSensitivityBlocks->SetDatabaseElementName(mesh ? QStringLiteral("Sensitivity")
                                                    : QStringLiteral("SensitivityBlocks"));
    FUpdateFailures = std::make_unique<TUpdateFailures>(this);
    FUpdateFailures->SetDatabaseElementName(QStringLiteral("UpdateFailures"));
    // The network list gets plain pointers, while the unit owns the interfaces and frees them in
    // its destructor. On a mesh unit the radio is appended first and eth0 second; otherwise only
    // eth0 is appended.
    TIPAddressInformation* networks = GetNetworks();
    if (mesh) {
        FRadio = std::make_unique<TNetworkRadio>(networks, QStringLiteral("IPRadio0"));
        if (networks)
            networks->Append(FRadio.get());
    }
    FEthernet = std::make_unique<TNetwork>(networks, QStringLiteral("eth0"));
    if (networks)
        networks->Append(FEthernet.get());
}

TIPAddressInformation* TUnitN8Base::GetNetworks() const
{
    // CreateNetworkInformation makes this type, so the cast gives null only for a missing or
    // different object. MakeStandardChildren tests for that.
    return dynamic_cast<TIPAddressInformation*>(GetNetworkInformation());
}

// Nothing to fill at this level. BuildConfigurationXML calls it after loading the locale and
// before writing the field list, so values set in listed fields here reach the file.
void TUnitN8Base::FillIdentification(TConfigVersionRec) {}

QString TUnitN8Base::GetUsername() const
{
    return FUsername->GetValue();
}
QString TUnitN8Base::GetPassword() const
{
    return FPassword->GetValue();
}
QString TUnitN8Base::GetLocale() const
{
    return FLocale->GetValue();
}
QString TUnitN8Base::GetConfigType() const
{
    return FConfigType->GetValue();
}
QString TUnitN8Base::GetProductName() const
{
    return FProductName->GetValue();
}
qint32 TUnitN8Base::GetConfigVerMajor() const
{
    return FConfigVerMajor->GetValue();
}
qint32 TUnitN8Base::GetConfigVerMinor() const
{
    return FConfigVerMinor->GetValue();
}
qint32 TUnitN8Base::GetRadioHopSet() const
{
    return FRadioHopSet->GetValue();
}
QString TUnitN8Base::GetConfigVersionStamp() const
{
    return GetConfigVersionField()->GetValue();
}

// Adds to the base's copy what this family needs. A result that is not a TUnitN8Base goes back
// just as the base made it.
std::unique_ptr<TUnitBase> TUnitN8Base::CreateCopy(IObjectInterface* owner) const
{
    std::unique_ptr<TUnitBase> made = TUnitN8Class::CreateCopy(owner);
    auto* copy = AsUnitN8Base(made.get());
    if (!copy)
        return made;
    copy->AssignTypeName(GetStoredTypeName());
    copy->SetProtocolType(GetProtocolTypeIndex());
    copy->MutableCapabilities().Num_OPChannels = Capabilities().Num_OPChannels;
    copy->MutableCapabilities().Numb_Addr = Capabilities().Numb_Addr;
    copy->AssignUnitName(GetUnitName());
    copy->AssignAddressText(GetAddressText());
    // Without this the copy could claim a place below the original's parent.
    copy->SetParentUnitID(QString());
    // The address list is made for this unit's ID; the list or the
    // replacement gives the copy its own ID.
    copy->SetName(GetUnitID());
    copy->SetAddresses(copy->CreateAddressList());
    // Cleared as soon as the address list is made; left in place, the copy and this unit would
    // share one ID.
    copy->SetName(QString());
    return made;
}

// Null when no field has the name or when the field is not a text field.
TFieldString* TUnitN8Base::FieldOf(const QString& name) const
{
    return dynamic_cast<TFieldString*>(GetFieldList()->FieldByName(name));
}

// Finds the range that holds the register and turns it into a kind and a zero-based index. With an
// output range of DataType 2 whose First is 401, register 405 gives "aot" and index 4. Use kind
// and index only after a true result: the early returns leave them unset.
bool TUnitN8Base::GetIOWriteTarget(qint32 reg, QString& kind, int& index) const
{
    TIOAddressRestrictionRangeArray ranges;
    GetIOGridRestrictions()(ranges);
    int position = 0;
    if (!FindIORestrictionRange(ranges, reg, position))
        return false;
    const TIOAddressRestrictionRange& range = ranges.at(position);
    if (range.Direction != ioDirectionOutput)
        return false;
    // Slot 0 is a filler so that DataType indexes the table directly; the check below keeps the
    // index within 1 to 4 and off the null entry.
    static const char* const kinds[] = {nullptr, "dot", "aot", "pot", "real_aot"};
    if (range.DataType < 1 || range.DataType > 4)
        return false;
    kind = QString::fromLatin1(kinds[range.DataType]);
    index = reg - range.First;
    return index >= 0;
}

// ---- The configuration file ------------------------------------------------------------------

std::unique_ptr<TUnitConfigDocument> TUnitN8Base::CreateConfigDocument(QObject* owner) const
{
    return std::make_unique<TXMLConfig>(owner);
}

namespace {

// Makes a form of the class and hands it out under its load interface. The result is null when no
// class is installed or when the form lacks that interface; in the second case the form is freed
// here.
std::unique_ptr<IUnitLoadForm> LoadFormOf(const TFormViewClass* formClass, QObject* owner, TObjectBasic* unit)
{
    std::unique_ptr<IViewForm> form = formClass ? formClass->CreateForObject(owner, unit) : nullptr;
    auto* loadForm = dynamic_cast<IUnitLoadForm*>(form.get());
    if (!loadForm)
        return nullptr;
    // Both pointers mean the same form, so the first owner must let go before the second takes it,
    // or it would be deleted twice. From here on the form is deleted through IUnitLoadForm, which
    // therefore needs a virtual destructor.
    form.release();
    return std::unique_ptr<IUnitLoadForm>(loadForm);
}

} // namespace

std::unique_ptr<IUnitLoadForm> TUnitN8Base::CreateLoadForm(QObject* owner)
{
    return LoadFormOf(N8ViewClasses().UnitLoadForm, owner, this);
}

std::unique_ptr<IUnitLoadForm> TUnitN8Base::CreateProgramForm(QObject* owner)
{
    return LoadFormOf(N8ViewClasses().UnitProgramForm, owner, this);
}

// ---- Telnet windows ----------------------------------------------------------------------------

namespace {

// A telnet window of the class for the unit; nil when none is installed.
struct TTelnetWindow
{
    std::unique_ptr<IViewForm> Form;
    // A second view of the object that Form owns, valid only as long as Form is.
    IN8TelnetForm* Telnet = nullptr;
};

TTelnetWindow TelnetWindowOf(const TFormViewClass* formClass, TObjectBasic* unit)
{
    // Either both members are set or both are empty, since a form without the telnet interface is
    // freed here. Callers therefore test only Form before they use Telnet.
    TTelnetWindow window;
    window.Form = formClass ? formClass->CreateForObject(nullptr, unit) : nullptr;
    window.Telnet = dynamic_cast<IN8TelnetForm*>(window.Form.get());
    if (!window.Telnet)
        window.Form.reset();
    return window;
}

} // namespace

// Two windows share one connection: the first connects it and the second runs diagnostics over it.
// The connection is declared ahead of the windows, so it outlives them, and the guard closes an
// open connection on every way out, an exception included.
void TUnitN8Base::OpenTelnetSession()
{
    Tn8TelnetConnection connection(GetTransferUnit());
    const auto closeConnection = qScopeGuard([&connection] {
        if (connection.IsConnected())
            connection.Close();
    });
    {
        // The surrounding block frees this window before the diagnostics window is made, while the
        // connection stays open for it.
        TTelnetWindow connect = TelnetWindowOf(N8ViewClasses().UnitConnectForm, this);
        if (!connect.Form)
            return;
        connect.Telnet->SetConnection(&connection);
        // The result is not looked at here; what the user ends the modal window with decides
        // whether the session goes on.
        connect.Telnet->LoadAndConnect();
        if (connect.Form->ShowModal() != mrOk)
            return;
    }
    TTelnetWindow diagnostics = TelnetWindowOf(N8ViewClasses().IODiagnosticsForm, this);
    if (!diagnostics.Form)
        return;
    diagnostics.Telnet->SetConnection(&connection);
    if (diagnostics.Telnet->LoadAndConnect() == mrOk)
        diagnostics.Form->ShowModal();
}

// Connects before showing: the window opens only when LoadAndConnect gives mrOk, and any other
// result goes to the caller unchanged. mrNone comes back when there is no such window.
int TUnitN8Base::ShowTerminal()
{
    TTelnetWindow terminal = TelnetWindowOf(N8ViewClasses().TerminalForm, this);
    if (!terminal.Form)
        return mrNone;
    const int result = terminal.Telnet->LoadAndConnect();
    return result == mrOk ? terminal.Form->ShowModal() : result;
}

// Works like ShowTerminal, except that mrAbort also brings up an error message; the remaining
// results go back without one.
int TUnitN8Base::ShowCommsMonitor()
{
    TTelnetWindow monitor = TelnetWindowOf(N8ViewClasses().MonitorCommsForm, this);
    if (!monitor.Form)
        return mrNone;
    const int result = monitor.Telnet->LoadAndConnect();
    if (result == mrOk)
        return monitor.Form->ShowModal();
    if (result == mrAbort)
        ShowError(QStringLiteral("Failed to Connect to the Device"));
    return result;
}

// Hands out the builder function, not the ranges: the caller passes an array for it to fill, as
// GetIOWriteTarget does. The getters below work the same way with their own builders.
TIORestrictionBuilder TUnitN8Base::GetIOGridRestrictions() const
{
    return &BuildN8RegisterMap;
}

TIORestrictionBuilder TUnitN8Base::GetWriteRestrictions() const
{
    return &BuildN8SourceRegisterRanges;
}

TIORestrictionBuilder TUnitN8Base::GetReadRestrictions() const
{
    return &BuildN8WritableRegisterRanges;
}

TIORestrictionBuilder TUnitN8Base::GetSensitivityBlockRestrictions() const
{
    return &BuildN8WordRegisterRanges;
}

TIORestrictionBuilder TUnitN8Base::GetUpdateFailureRestrictions() const
{
    return &BuildN8OutputRegisterRanges;
}

TIORestrictionBuilder TUnitN8Base::GetAuxRestrictions() const
{
    return &BuildN8WordRegisterRanges;
}

std::unique_ptr<IUnitNetworkInformation> TUnitN8Base::CreateNetworkInformation()
{
    return std::make_unique<TIPAddressInformation>(this);
}

// Gives the root group of the document and makes one when the document is empty. False means that
// there is no document. A root of another kind throws, so that a foreign file is not taken for a
// configuration.
bool TUnitN8Base::ReadConfigurationXML(TXMLBase* document, TXMLNode& root)
{
    root = TXMLNode();
    if (!document)
        return false;
    if (const TXMLNode existing = document->DocumentElement()) {
        if (!TXMLConfig::IsConfigRoot(existing))
            throw EUnitXMLConfigReadError(document->FileName(), GetTypeName());
        root = existing;
        return true;
    }
    root = document->SetDocumentElement(QStringLiteral("group"));
    TXMLBase::SetAttribute(root, QStringLiteral("name"), true, N8ConfigRootName);
    return true;
}

// Serves both directions: BuildConfigurationXML writes the children and ReadInto loads them in
// this order. Missing children, such as FRadio on a unit without mesh, are dropped so that the
// callers need no null test.
QList<TObjectBase*> TUnitN8Base::ChildrenInWriteOrder() const
{
    QList<TObjectBase*> children;
    for (TObjectBase* child :
         {static_cast<TObjectBase*>(FThermocouple.get()), static_cast<TObjectBase*>(FRS232.get()),
          static_cast<TObjectBase*>(FRS485.get()), static_cast<TObjectBase*>(FSensitivityBlocks.get()),
          static_cast<TObjectBase*>(FUpdateFailures.get()), static_cast<TObjectBase*>(FEthernet.get()),
          static_cast<TObjectBase*>(FRadio.get()), static_cast<TObjectBase*>(FModbusTCP.get())})
        if (child)
            children.append(child);
    return children;
}

// Works by finding or adding nodes, so a device's own file can be passed in and receives this
// unit's values. The stamp is renewed after the base class has written its part and before the
// field list is written.
void TUnitN8Base::BuildConfigurationXML(TXMLBase* document, TXMLNode root, bool deep, TConfigVersionRec version)
{
    TXMLNode own;
    // Loaded, not written: FLocale is not in the field list, so it is taken from the device's file
    // here, ahead of FillIdentification, which can then go by it.
    FLocale->LoadConfiguration(document, root, own, deep, version);
    FillIdentification(version);
    document->SetEncoding(QStringLiteral("UTF-8"));
    const TXMLNode identification =
        TXMLBase::FindOrAddNamedChild(root, QStringLiteral("group"), Identification, true, true);
    const TXMLNode deviceName =
        TXMLBase::FindOrAddNamedChild(identification, QStringLiteral("item"), QStringLiteral("DeviceName"), true, true);
    const TXMLNode value = TXMLBase::FindOrAddChildElement(deviceName, QStringLiteral("val"), true);
    // ReadInto fetches the name with GetCDataOrText, so a CDATA section left beside the new text
    // could bring back the old name.
    TXMLBase::RemoveCDataChildren(value);
    TXMLBase::SetNodeText(value, GetUnitName());
    for (TFieldDynamic* field :
         {static_cast<TFieldDynamic*>(GetSystemAddressField()), static_cast<TFieldDynamic*>(GetSecurityEnabledField()),
          static_cast<TFieldDynamic*>(GetSecurityCodeField())})
        field->WriteToConfiguration(document, root, deep, version, own);
    TUnitN8Class::BuildConfigurationXML(document, root, deep, version);

    const std::function<QDateTime()>& clock = N8ClockSeam().Get();
    // Must come before the field list is written below, or that write would put the previous stamp
    // into the file.
    GetConfigVersionField()->SetValue(
        DateTimeToText(clock ? clock() : QDateTime::currentDateTime(), GetDateFormatSettings()));
    ApplyChange(false, false, nullptr);

    GetFieldList()->WriteToConfiguration(document, root, deep, version, own);
    // A shallow build ends here, without the children of ChildrenInWriteOrder.
    if (!deep)
        return;
    for (TObjectBase* child : ChildrenInWriteOrder())
        child->WriteToConfiguration(document, root, deep, version, own);
}

// The rows of the unit's tables, taken out while a read fills the tables
// anew: freed when the read succeeds, put back when it fails.
struct TUnitN8Base::TTablesSetAside
{
    struct TTable
    {
        // Not owned: the unit keeps the list, and only its rows move into Items.
        TObjectListBase* List = nullptr;
        // Taken from the end: the last item first.
        std::vector<std::unique_ptr<TObjectBasic>> Items;
    };
    // Whether the tables were emptied (the mappings' register use given back).
    bool Emptied = false;
    // One entry for each list reached so far. RestoreTables goes by these entries, so a list that
    // was not reached before a failure is left alone.
    std::vector<TTable> Tables;
};

// Collects the mapping lists, the two block tables and the Modbus TCP mappings, as far as the unit
// has them. A table that a read fills but that is missing here would neither be emptied before the
// read nor put back after a failure.
QList<TObjectListBase*> TUnitN8Base::TableLists() const
{
    QList<TObjectListBase*> lists;
    if (TMappings2* mappings = GetMappings())
        for (TMappingList* list : mappings->Lists())
            lists.append(list);
    for (TObjectListBase* list :
         {static_cast<TObjectListBase*>(FSensitivityBlocks.get()), static_cast<TObjectListBase*>(FUpdateFailures.get()),
          static_cast<TObjectListBase*>(FModbusTCP ? FModbusTCP->GetMappings() : nullptr)})
        if (list)
            lists.append(list);
    return lists;
}

// Gives back the register use first, while the rows that name the registers are still in their
// lists, and then moves the rows into `aside`. Emptied is set before the first change, so a
// failure half-way leads to a restore too.
void TUnitN8Base::EmptyTables(TTablesSetAside& aside)
{
    TMappings2* mappings = GetMappings();
    TMappingsV1Incoming* incoming = mappings ? mappings->GetLegacyIncoming() : nullptr;
    aside.Emptied = true;
    if (mappings) {
        mappings->RemoveRemoteRegisterUsage();
        if (incoming)
            for (int i = 0; i < incoming->GetCount(); ++i) {
                incoming->FetchAhead(i);
                incoming->Incoming(i)->ReleaseRegister();
            }
    }
    for (TObjectListBase* list : TableLists()) {
        // The reference holds for this round only, as the next emplace_back may move the entries.
        TTablesSetAside::TTable& table = aside.Tables.emplace_back();
        table.List = list;
        table.Items.reserve(std::size_t(list->GetCount()));
        // Taking the last row leaves the positions of the others alone. Rows A, B, C are stored as
        // C, B, A, and RestoreTables walks them backwards to add A, B, C again.
        while (list->GetCount() > 0)
            table.Items.push_back(list->Delete(list->GetCount() - 1));
    }
    // The index was made for rows that are no longer in the list.
    if (incoming)
        incoming->InvalidateIndex();
}

// Reverses EmptyTables: the rows of the failed read give up their registers and are freed, the old
// rows return in their order and reserve theirs again. When the read failed before the tables were
// emptied, nothing is done.
void TUnitN8Base::RestoreTables(TTablesSetAside& aside)
{
    if (!aside.Emptied)
        return;
    TMappings2* mappings = GetMappings();
    TMappingsV1Incoming* incoming = mappings ? mappings->GetLegacyIncoming() : nullptr;
    // The rows read so far give back what they took, as the rows set aside
    // did when they were taken out.
    if (incoming)
        for (int i = 0; i < incoming->GetCount(); ++i)
            incoming->Incoming(i)->ReleaseRegister();
    for (TTablesSetAside::TTable& table : aside.Tables) {
        while (table.List->GetCount() > 0)
            table.List->Delete(table.List->GetCount() - 1).reset();
        for (auto item = table.Items.rbegin(); item != table.Items.rend(); ++item)
            table.List->Add(std::move(*item));
        table.Items.clear();
    }
    if (incoming) {
        // Reserving waits until the rows of the failed read have released their registers. The
        // index goes first because the rows behind it have been exchanged.
        incoming->InvalidateIndex();
        for (int i = 0; i < incoming->GetCount(); ++i)
            incoming->Incoming(i)->ReserveRegister();
    }
    // The counterpart of RemoveRemoteRegisterUsage in EmptyTables; it comes last, when the old
    // rows are back in the lists.
    if (mappings)
        mappings->AddRemoteRegisterUsage();
}

namespace {

// Holds back the notes a read shows (warnings with an OK button alone)
// until the read has succeeded: a read that fails shows its error alone.
// Every other question goes through at once.
class TNotesAfterRead : public IPrompt
{
public:
    // FNext has to be read before this object goes into the seam; afterwards Get() would return
    // the object itself.
    TNotesAfterRead() : FNext(PromptSeam().Get()) { FInstall.emplace(PromptSeam(), this); }

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        // Only a message with OK alone has a known answer, so it is held and answered with mrOk at
        // once. A question with a choice, such as mbOKCancel, goes on to the earlier prompt.
        if (buttons != mbOK)
            return Next().MessageDlg(text, type, buttons);
        FNotes.push_back({text, type, false});
        return mrOk;
    }
    void ShowMessage(const QString& text) override { FNotes.push_back({text, TMsgDlgType::mtInformation, true}); }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override
    {
        return Next().InputQuery(caption, prompt, value, password);
    }
    bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        return Next().OpenFileDialog(options, fileName);
    }
    bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        return Next().SaveFileDialog(options, fileName);
    }
    bool SelectFolder(const QString& caption, QString& folder) override { return Next().SelectFolder(caption, folder); }

    // Puts the prompt back and shows the held notes through it, in order.
    void Release()
    {
        // The earlier prompt has to be back before the loop. With this object still installed, the
        // messages would return here and be added to FNotes while the loop walks it.
        FInstall.reset();
        for (const TNote& note : FNotes) {
            if (note.Plain)
                ::ShowMessage(note.Text);
            else
                ::MessageDlg(note.Text, note.Type, mbOK);
        }
        FNotes.clear();
    }

private:
    struct TNote
    {
        QString Text;
        TMsgDlgType Type;
        // True for a note from ShowMessage, false for one from MessageDlg, so that Release shows
        // each the way it came.
        bool Plain;
    };
    IPrompt& Next()
    {
        // While this object is in the seam, asking Prompt() would lead back here, so with no
        // earlier prompt the seam is set to null for the moment of the call.
        if (FNext)
            return *FNext;
        // The quiet prompt, which answers for a nil seam.
        TScopedInstall<IPrompt*> none(PromptSeam(), nullptr);
        return Prompt();
    }

    IPrompt* FNext;
    // Optional so that Release can end the installation early. When the read fails and Release is
    // not reached, the destructor ends it and the held notes are dropped.
    std::optional<TScopedInstall<IPrompt*>> FInstall;
    std::vector<TNote> FNotes;
};

} // namespace

// Both checks come before any change, so a missing document or a wrong root needs no undoing.
// After that ReadInto does the work, and this method keeps what is needed to take it back.
void TUnitN8Base::ReadConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version)
{
    if (!document)
        throw EUnitXMLConfigReadError();
    if (!TXMLConfig::IsConfigRoot(node))
        throw EUnitXMLConfigReadError(document->FileName(), GetTypeName());
    // Committed only at the end; an exception leaves the method with the batch uncommitted.
    TDocumentSaveBatch batch;
    TNotesAfterRead notes;
    // What the read changes, kept so that a document that fails part-way
    // leaves the unit as it was: the fields' values, the tables' rows, the
    // name and the address.
    TFieldValueLog values;
    TTablesSetAside aside;
    const QString name = GetUnitName();
    const QString address = GetAddressText();
    TXMLBase* project = GetDocument();
    const bool projectModified = project && project->Modified();
    try {
        ReadInto(document, node, deep, version, aside);
    } catch (...) {
        // Reached by any exception, also one by which the user gives up. The same exception goes
        // on to the caller once the unit is restored.
        values.Undo();
        RestoreTables(aside);
        if (GetUnitName() != name)
            SetUnitName(name);
        if (GetAddressText() != address)
            SetAddressText(address);
        // Comes after the undo steps, which may touch the project themselves, so that the flag
        // ends as it was before the read.
        if (project)
            project->SetModified(projectModified);
        throw;
    }
    notes.Release();
    batch.Commit();
}

// May throw at any point and cleans up nothing itself; ReadConfiguration does that. For this
// reason `aside` belongs to the caller and outlives a failure in here.
void TUnitN8Base::ReadInto(TXMLBase* document, TXMLNode root, bool deep, TConfigVersion version, TTablesSetAside& aside)
{
    const TXMLNode identification = TXMLBase::FindNamedChild(root, QStringLiteral("group"), Identification, true, true);
    const TXMLNode deviceName =
        TXMLBase::FindNamedChild(identification, QStringLiteral("item"), QStringLiteral("DeviceName"), true, true);
    const QString name =
        TXMLBase::GetCDataOrText(TXMLBase::FindChildElement(deviceName, QStringLiteral("val"), true)).trimmed();
    // The name goes into the Units table: one it cannot hold is refused as
    // a name typed on the unit's page is, and the unit stays as it was.
    if (const QString fault = ProjectTextFault(QStringLiteral("A unit name"), name); !fault.isEmpty())
        throw EUnitXMLConfigReadError(fault);
    // A name that is empty after trimming, so also one of blanks alone, becomes "Device", the same
    // name a reset gives.
    SetUnitName(name.isEmpty() ? QStringLiteral("Device") : name);

    TXMLNode own;
    for (TFieldDynamic* field :
         {static_cast<TFieldDynamic*>(GetSystemAddressField()), static_cast<TFieldDynamic*>(GetSecurityEnabledField()),
          static_cast<TFieldDynamic*>(GetSecurityCodeField())})
        field->LoadConfiguration(document, root, own, deep, version);
    // Done before the base class and the children read, so that rows from the document do not join
    // the old ones. A shallow read takes no rows out.
    if (deep)
        EmptyTables(aside);
    TUnitN8Class::ReadConfiguration(document, root, deep, version);
    // Drops the old stamp before the field list is read, so that it cannot pass for the stamp of
    // this document.
    GetConfigVersionField()->ResetToDefault();
    // The address is kept both in the unit and in a field. It goes into the field first, the read
    // may replace it there, and SyncAddressFromField brings the outcome back. Without this step a
    // field the document does not fill could overwrite the address with an outdated value.
    SyncFieldFromAddress();
    GetFieldList()->ReadConfiguration(document, root, deep, version);
    SyncAddressFromField();
    if (deep)
        for (TObjectBase* child : ChildrenInWriteOrder())
            child->LoadConfiguration(document, root, own, deep, version);
}

// Each side of version 256 has its own check. At 257 two overlong names throw EMappingsNames(2),
// and disabled mappings pass unasked. At 256 the names are not checked, but a disabled mapping
// brings up the question.
void TUnitN8Base::CheckMappingsForVersion(TConfigVersionRec version)
{
    const TMappings2* mappings = GetMappings();
    if (!mappings)
        return;
    if (version.VersionNumber > 256) {
        if (const int overlong = mappings->CountOverlongNames(); overlong > 0)
            throw EMappingsNames(overlong);
        return;
    }
    // The count is tested first, so the question appears only when a mapping is disabled. Any
    // answer but OK ends in EUserAbort.
    if (mappings->CountDisabledMappings() > 0 &&
        MessageDlg(QStringLiteral("Mappings that are marked as disabled will not be disabled in this module!") + CRLF +
                       CRLF + QStringLiteral("Continue?"),
                   TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
        throw EUserAbort();
}

// ---- Reset -----------------------------------------------------------------------------------

void TUnitN8Base::ResetChildren(bool all, IObjectInterface* skipObserver)
{
    // The connection history and, at the end, the device descriptions are reset only with `all`. A
    // configuration reset thus keeps the remembered passwords.
    if (all)
        ResetChild(AsObjectBase(GetConnectionHistory()), true, skipObserver);
    ResetChild(GetMappings(), all, skipObserver);
    ResetChild(FModbusTCP.get(), all, skipObserver);
    ResetChild(FRS232.get(), all, skipObserver);
    ResetChild(FRS485.get(), all, skipObserver);
    ResetChild(FEthernet.get(), all, skipObserver);
    ResetChild(FRadio.get(), all, skipObserver);
    ResetChild(GetIOs(), all, skipObserver);
    ResetChild(FSensitivityBlocks.get(), all, skipObserver);
    ResetChild(FUpdateFailures.get(), all, skipObserver);
    if (all)
        ResetChild(GetRBXDevices(), true, skipObserver);
}

// Resets the fields, takes the address over from its field, resets the children and then saves
// everything once. The file is written only with `saveFile`, after the deep save has put the new
// values into the project.
void TUnitN8Base::DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    SetUnitName(QStringLiteral("Device"));
    GetFieldList()->ResetAllFields();
    SyncAddressFromField();
    ResetChildren(true, skipObserver);
    SaveToDatabase(true);
    if (saveFile)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

// Differs from DoResetToDefaults in two calls: ResetConfigFields takes the place of
// ResetAllFields, and ResetChildren gets false, so the history and the device descriptions stay.
void TUnitN8Base::DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver)
{
    TDocumentSaveBatch batch;
    SetUnitName(QStringLiteral("Device"));
    GetFieldList()->ResetConfigFields();
    SyncAddressFromField();
    ResetChildren(false, skipObserver);
    SaveToDatabase(true);
    if (saveFile)
        SaveDocumentFile(GetDocument());
    batch.Commit();
}

void TUnitN8Base::ResetSensitivityBlocks()
{
    if (FSensitivityBlocks)
        FSensitivityBlocks->AddDefaultBlocks();
}

// ---- Project XML ---------------------------------------------------------------------------------

void TUnitN8Base::BindToXML(TXMLBase* document, TXMLNode unitElement)
{
    TUnitN8Class::BindToXML(document, unitElement);
    // Without an element there is nothing to bind the children to.
    if (!unitElement)
        return;
    // Adds the element when it is missing, so binding a unit from a project that lacks one of
    // these nodes still gives every child a place.
    const auto child = [&unitElement](const QString& name) {
        return TXMLBase::FindOrAddChildElement(unitElement, name, false);
    };
    const TXMLNode networking = child(QStringLiteral("networking"));
    if (FEthernet)
        FEthernet->BindDatabaseNode(document, networking);
    if (FRadio)
        FRadio->BindDatabaseNode(document, networking);
    if (FRS232)
        FRS232->BindDatabaseElement(document, unitElement);
    if (FRS485)
        FRS485->BindDatabaseElement(document, unitElement);
    if (FModbusTCP)
        FModbusTCP->BindDatabaseNode(document, child(QStringLiteral("modbus")));
    const TXMLNode ios = child(QStringLiteral("IOs"));
    if (TIOs* list = GetIOs())
        list->BindDatabaseNode(document, ios);
    // The N8M keeps no thermocouple settings in the project.
    if (FThermocouple && !FRadio)
        FThermocouple->BindDatabaseElement(document, ios);
    if (FUpdateFailures)
        FUpdateFailures->BindDatabaseNode(document, child(QStringLiteral("UpdateFailures")));
    if (TMappings2* mappings = GetMappings()) {
        // The sensitivity blocks share the container of the mappings, so they are bound only when
        // the unit has mappings.
        const TXMLNode container = child(ProtocolGroupName());
        mappings->BindDatabaseNode(document, container);
        if (FSensitivityBlocks)
            FSensitivityBlocks->BindDatabaseElement(document, container);
    }
}

// Loads the children that BindToXML binds. The thermocouple is left out when FRadio is set,
// because it was not bound then.
void TUnitN8Base::LoadChildren(bool deep)
{
    for (TObjectBase* child :
         {static_cast<TObjectBase*>(FEthernet.get()), static_cast<TObjectBase*>(FRadio.get()),
          static_cast<TObjectBase*>(FRS232.get()), static_cast<TObjectBase*>(FRS485.get()),
          static_cast<TObjectBase*>(FModbusTCP.get()), static_cast<TObjectBase*>(FSensitivityBlocks.get()),
          static_cast<TObjectBase*>(GetIOs()), static_cast<TObjectBase*>(FRadio ? nullptr : FThermocouple.get()),
          static_cast<TObjectBase*>(FUpdateFailures.get()), static_cast<TObjectBase*>(GetMappings())})
        if (child)
            child->LoadFromDatabase(deep);
}

// Names the same children as LoadChildren, with the same rule for the thermocouple. A new child
// belongs in both lists and in BindToXML, or it would be saved without being loaded, or the
// reverse.
void TUnitN8Base::SaveChildren(bool deep)
{
    for (TObjectBase* child :
         {static_cast<TObjectBase*>(FEthernet.get()), static_cast<TObjectBase*>(FRadio.get()),
          static_cast<TObjectBase*>(FRS232.get()), static_cast<TObjectBase*>(FRS485.get()),
          static_cast<TObjectBase*>(FModbusTCP.get()), static_cast<TObjectBase*>(FSensitivityBlocks.get()),
          static_cast<TObjectBase*>(GetIOs()), static_cast<TObjectBase*>(FRadio ? nullptr : FThermocouple.get()),
          static_cast<TObjectBase*>(FUpdateFailures.get()), static_cast<TObjectBase*>(GetMappings())})
        if (child)
            child->SaveToDatabase(deep);
}

// A shallow load ends with the base class's part; the children need `deep`.
void TUnitN8Base::LoadFromDatabase(bool deep)
{
    TUnitN8Class::LoadFromDatabase(deep);
    if (deep)
        LoadChildren(true);
}

// One batch spans the unit and its children and is committed only when all of them have been
// saved. The reset methods call this inside a batch of their own.
void TUnitN8Base::SaveToDatabase(bool deep)
{
    TDocumentSaveBatch batch;
    TUnitN8Class::SaveToDatabase(deep);
    if (deep)
        SaveChildren(true);
    batch.Commit();
}
