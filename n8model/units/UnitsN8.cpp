/*
 * Gives the concrete unit types N8, N8M and N8B their fields, child objects, load checks and
 * pages. The two module types set their version defaults in the constructor and then read the type
 * settings, while the N8B group derives straight from the family base and makes a much smaller set
 * of children. An N8 keeps its radio address both as the unit's address and in an XML field; the
 * two Sync methods and a before-write handler carry the value between them. Loading a
 * configuration is gated by methods that return mrOk or mrCancel after showing the user any
 * message themselves.
 */
#include "n8model/units/UnitsN8.h"

#include "foundation/services/Prompt.h"
#include "foundation/text/StringDef.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/unitlist/UnitsObject.h"

namespace {

const QString DefaultVersionOption = QStringLiteral("(Default) Firmware version 1.2 (Config file version 1.1)");

// Returns the field it was given, so that making a field and placing it in the protocol group fit
// in one expression.
TFieldInteger* ProtocolItem(TFieldInteger* field, const char* item)
{
    field->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("KAVROProtocol"));
    field->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), QString::fromLatin1(item));
    return field;
}

// The version numbers hold major and minor in one byte each: 257 is 1 * 256 + 1, the 1.1 named in
// the option text, and 256 is 1.0.
void SetVersionDefaults(QString& options, QString& values, qint32& defaultVersion, TConfigVersionRec& current)
{
    options = DefaultVersionOption;
    values = QStringLiteral("257");
    defaultVersion = 256;
    current = TConfigVersionRec{0, 257};
}

} // namespace

// ---- TUnitN8 ------------------------------------------------------------------------------------

TUnitN8::TUnitN8(IObjectInterface* owner) : TUnitN8Base(owner)
{
    AssignTypeName(QStringLiteral("N8"));
    SetVersionDefaults(FDefaultConfigVersionOptions, FDefaultConfigVersionValues, FDefaultConfigVersion,
                       FCurrentConfigVersion);
    FBroadcastGroupType = QStringLiteral("N8B");
    // Recognises a group by its C++ class, not its type name; the cast gives null for any other
    // unit.
    SetBroadcastGroupClass([](const TUnitBase* unit) { return dynamic_cast<const TUnitN8BroadcastGroup*>(unit); });
    MutableCapabilities().Allow_Invert_Map = true;
    MutableCapabilities().Allow_Block_Maps = true;
    // Stays last: the version defaults above have to be in place before the settings are read.
    LoadTypeCapabilities();
}

// The order of these fields matters twice, as their slot number and as their place in the field
// list.
void TUnitN8::AddLeadingFields()
{
    FUnitAddress = ProtocolItem(NewField<TFieldInteger>(QStringLiteral("UnitAddress")), "UnitAddress");
    // The database leaves this field out because the unit's own address is the master; the handler
    // below copies it in just before each write, so a value set here by hand does not survive into
    // the output.
    FUnitAddress->SetInDatabase(false);
    FUnitAddress->SetRange(1, 95, 51);
    FUnitAddress->SetOnBeforeWrite([this](TFieldDynamic*) { FUnitAddress->SetValue(GetAddress()); });

    FBroadcastAddress = NewField<TFieldUnitReference>(QStringLiteral("UnitBroadcastAddress"));
    FBroadcastAddress->AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"),
                                                  QStringLiteral("KAVROProtocol"));
    FBroadcastAddress->SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"),
                                            QStringLiteral("BroadcastAddress"));
    FBroadcastAddress->SetDatabaseElementName(QStringLiteral("BroadcastAddress"));
    FBroadcastAddress->SetIDElementName(QStringLiteral("BroadcastAddrID"));
    FBroadcastAddress->SetRange(0, 95, 95);
    FBroadcastAddress->SetLowestNumber(1);
    // Starts at 0 explicitly, where the two counts below start from their range's default.
    FBroadcastAddress->SetValue(0);
    // A field without an ID passes its number through. With an ID the number is ignored and the
    // referenced unit's present address is used, so a group moved from 12 to 20 is followed
    // without touching this field. A missing unit list or an unknown ID raises EUnit instead of
    // yielding a stale address.
    FBroadcastAddress->SetOnMapValue([this](TFieldDynamic*, qint32 value) {
        if (!FBroadcastAddress->HasIDText())
            return value;
        const IUnitList* units = GetUnitList();
        const TUnit* group = units ? units->FindByID(FBroadcastAddress->GetIDText()) : nullptr;
        if (!group)
            throw EUnit(QStringLiteral("Error looking up broadcast group address"));
        return group->GetAddress();
    });

    FAckTxCount = ProtocolItem(NewField<TFieldInteger>(QStringLiteral("AckTxCount")), "AckTxCount");
    FAckTxCount->SetCaption(QStringLiteral("Ack Tx Count"));
    FAckTxCount->SetDatabaseElementName(QStringLiteral("AckTxCount"));
    FAckTxCount->SetRange(1, 5, 3);
    FAckTxCount->ResetToDefault();
    FNoAckTxCount = ProtocolItem(NewField<TFieldInteger>(QStringLiteral("NoAckTxCount")), "NoAckTxCount");
    FNoAckTxCount->SetCaption(QStringLiteral("No Ack Tx Count"));
    FNoAckTxCount->SetDatabaseElementName(QStringLiteral("NoAckTxCount"));
    FNoAckTxCount->SetRange(1, 5, 3);
    FNoAckTxCount->ResetToDefault();

    const TFieldDynamic* leading[] = {FUnitAddress, FBroadcastAddress, FAckTxCount, FNoAckTxCount};
    // The bound is written out, so a field added to the array needs it raised too. Slots run from
    // 0 for the unit address to 3 for the count without acknowledgement.
    for (int slot = 0; slot < 4; ++slot) {
        SetSubclassField(slot, const_cast<TFieldDynamic*>(leading[slot]));
        GetFieldList()->AddField(const_cast<TFieldDynamic*>(leading[slot]));
    }
}

void TUnitN8::CreateUnitChildren()
{
    MakeStandardChildren(false);
}

// Carries a value that arrived in the field over to the unit. A field below its minimum is
// repaired first: with the range 1 to 95 and default 51, a 0 becomes 51 and the address text "51".
// Does nothing before AddLeadingFields has made the field.
void TUnitN8::SyncAddressFromField()
{
    if (!FUnitAddress)
        return;
    if (FUnitAddress->GetValue() < FUnitAddress->GetRange().Minimum)
        FUnitAddress->ResetToDefault();
    SetAddressText(QString::number(FUnitAddress->GetValue()));
}

// The opposite direction of SyncAddressFromField. An address below the minimum puts the default in
// the field, but the unit's own address is not changed here.
void TUnitN8::SyncFieldFromAddress()
{
    if (!FUnitAddress)
        return;
    FUnitAddress->SetValue(GetAddress());
    if (FUnitAddress->GetValue() < FUnitAddress->GetRange().Minimum)
        FUnitAddress->ResetToDefault();
}

void TUnitN8::FillIdentification(TConfigVersionRec version)
{
    FConfigType->SetValue(QStringLiteral("N8"));
    FProductName->SetValue(QStringLiteral("N8"));
    // The high byte is the major number and the low byte the minor: 257 gives 1 and 1, 256 gives 1
    // and 0.
    FConfigVerMajor->SetValue((version.VersionNumber >> 8) & 255);
    FConfigVerMinor->SetValue(version.VersionNumber & 255);
    // Hop set 1 needs both the US locale and an odd system address: US with address 7 gives 1, US
    // with 8 gives 0, and another locale gives 0 for either.
    FRadioHopSet->SetValue(GetLocale() == QLatin1String("US") && (GetSystemAddress() % 2) != 0 ? 1 : 0);
}

qint32 TUnitN8::GetUnitAddressValue() const
{
    // Reads the field, not the unit's address, so the two can differ until the next sync or write.
    // The field must already have been made.
    return FUnitAddress->GetValue();
}

qint32 TUnitN8::GetAckTxCount() const
{
    return FAckTxCount->GetValue();
}

qint32 TUnitN8::GetNoAckTxCount() const
{
    return FNoAckTxCount->GetValue();
}

// Collects one line for each value the load would change, then decides: no change and a named
// device passes silently, a different unit address is refused outright, and other changes are left
// to the user.
int TUnitN8::ConfirmConfigurationLoad(const TN8DeviceInfoRec& record)
{
    QString lines;
    // The name is compared in the form MakeUniqueName gives it, so the message shows the name the
    // unit would get. An empty device name adds no line.
    const QString newName = record.DeviceName.isEmpty() ? QString() : MakeUniqueName(record.DeviceName);
    if (!newName.isEmpty() && newName != GetUnitName())
        lines += FormatChangeLine(QStringLiteral("  Name: "), GetUnitName(), newName) + CRLF;
    const QString system = QString::number(GetSystemAddress());
    if (system != record.SystemAddress)
        lines += FormatChangeLine(QStringLiteral("  System Address: "), system, record.SystemAddress) + CRLF;
    const bool unitAddressDiffers = GetAddressText() != record.UnitAddress;
    if (unitAddressDiffers)
        lines += FormatChangeLine(QStringLiteral("  Unit Address: "), GetAddressText(), record.UnitAddress) + CRLF;
    if (lines.isEmpty()) {
        // Reached when nothing differs. A missing device name then hints at a blank configuration,
        // so the user is asked; when an address differs as well, this question is skipped and the
        // change list is shown instead.
        if (!record.DeviceName.isEmpty())
            return mrOk;
        return MessageDlg(QStringLiteral("The configuration being loaded may be blank or unitialised.") + CRLF + CRLF +
                              QStringLiteral("The Device Name has not been Set.") + CRLF + CRLF +
                              QStringLiteral("Continue with Load ?"),
                          TMsgDlgType::mtWarning, mbOKCancel);
    }
    QString text = unitAddressDiffers
                       ? QStringLiteral("The connected devices configuration may not be loaded because the unit "
                                        "address does not match.") +
                             CRLF + CRLF + QStringLiteral("Details:") + CRLF + CRLF
                       : QStringLiteral("The configuration being loaded will change the following configuration "
                                        "value(s).") +
                             CRLF + CRLF;
    text += lines;
    // For information: the version takes no part in the decision, and is shown with the refusal as
    // well as with the question.
    if (!record.CfgVersion.isEmpty())
        text += QStringLiteral("  Configuration version: ") + record.CfgVersion + CRLF + CRLF;
    if (unitAddressDiffers) {
        MessageDlg(text, TMsgDlgType::mtError, mbOK);
        return mrCancel;
    }
    text += CRLF + CRLF + QStringLiteral("Continue with configuration load?");
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel);
}

// Both the configuration type and the product name must be N8, and the format version must pass
// too, before mrOk is returned.
int TUnitN8::CheckConfigurationFile(const TN8DeviceInfoRec& record)
{
    if (record.ConfigType != QLatin1String("N8") || record.ProductName != QLatin1String("N8")) {
        // An N8M file offered to an N8 unit gets the wording "in this mode", which tells the user
        // that the file belongs to the mesh type.
        const bool meshFile = GetTypeName() == QLatin1String("N8") && record.ProductName == QLatin1String("N8M");
        MessageDlg(QStringLiteral("This configuration file is not for a '") + GetTypeName() + QStringLiteral("'") +
                       (meshFile ? QStringLiteral(" in this mode.") : QStringLiteral(".")) + CRLF + CRLF +
                       QStringLiteral("Aborting operation!"),
                   TMsgDlgType::mtError, mbOK);
        return mrCancel;
    }
    QString message;
    if (!CheckFormatVersion(record.VersionWord, message)) {
        MessageDlg(message, TMsgDlgType::mtError, mbOK);
        return mrCancel;
    }
    return mrOk;
}

// The same identity test as for a file, but without the format version check.
int TUnitN8::CheckConnectedDevice(const TN8DeviceInfoRec& record)
{
    if (record.ConfigType == QLatin1String("N8") && record.ProductName == QLatin1String("N8"))
        return mrOk;
    MessageDlg(QStringLiteral("The connected device is not a '") + GetTypeName() + QStringLiteral("'") + CRLF + CRLF +
                   QStringLiteral("Aborting operation!"),
               TMsgDlgType::mtError, mbOK);
    return mrCancel;
}

// Goes beyond checking: a valid source leads to a legacy write mapping made through the unit's
// mapping container. A bad source raises EMapping2, while a unit without a legacy write list gives
// null.
TMappingV1Write* TUnitN8::ValidateMappingSource(const QString& sourceIO, const QString& destination,
                                                const QString& destinationIO, const QStringList& repeaters)
{
    // The form alone is not enough, since a reference that looks right can still yield a negative
    // address; past this test RegLocal is never negative.
    if (!IsUnitHashRef(sourceIO) || HashRefToAddress(sourceIO) < 0)
        throw EMapping2(QStringLiteral("Invalid Source IO"));
    TMappings2* mappings = GetMappings();
    TMappingsV1Write* writes = mappings ? mappings->GetLegacyWrite() : nullptr;
    if (!writes)
        return nullptr;
    // The caller supplies source, destination and path; every other setting is fixed here.
    TMappingEditorValues values;
    values.Invert = false;
    values.Enabled = true;
    values.FailReg = 0;
    values.ForceReg = 0;
    values.Name.clear();
    values.COSDelay = 5;
    values.COSEnabled = true;
    values.COSResetsUpdateTimer = true;
    values.UpdateOffset = 0;
    values.UpdatePeriod = 600;
    values.Ack = true;
    values.RegLocal = HashRefToAddress(sourceIO);
    values.Destination = destination;
    values.RemoteRegister = destinationIO;
    values.RepeaterPath = repeaters;
    return writes->CreateFromValues(nullptr, values);
}

// Takes the destination I/O before the destination unit, the reverse of the overload it calls. The
// numbering is converted first according to `oneBased`.
TMapping* TUnitN8::ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                         const QString& destinationIO, const QString& destinationRef, bool /*invert*/)
{
    ValidateMappingSource(sourceIOName, destinationRef, ToUnitIONumbering(destinationIO, oneBased), repeaters);
    // Null is the normal result, not a sign of failure; an invalid source shows itself as the
    // exception from the call above.
    return nullptr;
}

bool TUnitN8::AfterLoadFromUnit(bool loaded)
{
    if (!loaded)
        ResetSensitivityBlocks();
    return true;
}

void TUnitN8::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    TUnitN8Base::AddTreeChildNodes(itemOwner, tree, node);
    if (!tree)
        return;
    TTreeNode* details = tree->AddChildNode(node);
    tree->SetNodeCaption(details, QStringLiteral("Unit Details"));
    // Without a registered item class the node stays in the tree with its caption and no item
    // behind it.
    if (const TTreeViewItemClass* itemClass = N8ViewClasses().UnitDetailsNode) {
        IObjectObserver* item = itemClass->CreateForNode(itemOwner, this, details);
        if (item)
            item->LoadView();
        tree->SetNodeData(details, item);
    }
}

// ---- TUnitN8M ----------------------------------------------------------------------------------

TUnitN8M::TUnitN8M(IObjectInterface* owner) : TUnitN8Base(owner)
{
    // Unlike the N8 constructor, this one names no broadcast group type and sets neither the
    // invert nor the block mapping capability.
    AssignTypeName(QStringLiteral("N8M"));
    SetVersionDefaults(FDefaultConfigVersionOptions, FDefaultConfigVersionValues, FDefaultConfigVersion,
                       FCurrentConfigVersion);
    LoadTypeCapabilities();
}

void TUnitN8M::CreateUnitChildren()
{
    MakeStandardChildren(true);
}

// ---- TUnitN8BroadcastGroup ------------------------------------------------------------------------

TUnitN8BroadcastGroup::TUnitN8BroadcastGroup(IObjectInterface* owner) : TUnitN8Class(owner)
{
    AssignTypeName(QStringLiteral("N8B"));
}

// Replaces the family's reading of USB and version settings with the model code alone. A
// configuration database error is dropped, so it does not stop the group from being used; other
// exceptions still pass.
void TUnitN8BroadcastGroup::LoadTypeCapabilities()
{
    try {
        LoadModelCode();
    } catch (const EConfigDBException&) {
    }
}

// A group has an address but no broadcast address or transmit counts, so slot 0 is the one filled,
// matching the N8's slot for the same field.
void TUnitN8BroadcastGroup::CreateChildObjects()
{
    FUnitAddress = ProtocolItem(NewField<TFieldInteger>(QStringLiteral("UnitAddress")), "UnitAddress");
    FUnitAddress->SetInDatabase(false);
    FUnitAddress->SetRange(1, 95, 51);
    FUnitAddress->SetOnBeforeWrite([this](TFieldDynamic*) { FUnitAddress->SetValue(GetAddress()); });
    SetSubclassField(0, FUnitAddress);
    GetFieldList()->AddField(FUnitAddress);
    SetRBXDescriptionList(std::make_unique<TRBXDeviceDescriptionList>(this));
    auto ios = std::make_unique<TIOsN8>(this);
    // The device list has to be set on the unit before this line, because the I/O list is handed
    // the unit's own list here.
    ios->SetRBXDevices(GetRBXDevices());
    SetN8IOList(std::move(ios));
}

// The device descriptions are what a group shows below its node; the base class's nodes are not
// added.
void TUnitN8BroadcastGroup::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (TObjectBase* devices = AsObjectBase(GetRBXDescriptionList()))
        devices->AddTreeNode(itemOwner, tree, node);
}

// ---- Pages ----------------------------------------------------------------------------------------------
// The views' page classes load a page as they make it.

QWidget* TUnitN8::CreateUnitFrame(QWidget* parent)
{
    return CreateViewOfClass(parent, N8ViewClasses().UnitN8Frame);
}

QWidget* TUnitN8::CreateDetailsFrame(QWidget* parent)
{
    return CreateViewOfClass(parent, N8ViewClasses().UnitDetailsN8Frame);
}

QWidget* TUnitN8M::CreateUnitFrame(QWidget* parent)
{
    return CreateViewOfClass(parent, N8ViewClasses().UnitN8MFrame);
}

QWidget* TUnitN8BroadcastGroup::CreateUnitFrame(QWidget* parent)
{
    // A group shares the N8's page class, so a change to that page has to work for both unit
    // types.
    return CreateViewOfClass(parent, N8ViewClasses().UnitN8Frame);
}
