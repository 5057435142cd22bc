/*
 * Gives a unit its settings-based capabilities, its reading from a connected module, its broadcast
 * group, and the mapping and register queries other units put to it. A read unit is first settled
 * with its broadcast group, then bound into the project or swapped for the old unit, and only then
 * are routes resolved, addresses rebuilt, mappings linked and the result stored. The mapping, I/O
 * and RBX children are fetched by casts that give null when absent, and the methods then fall back
 * to an empty answer or do nothing. Register marks are shared between units, so linking and
 * unlinking must stay paired around a replacement.
 */
#include "n8model/units/UnitN8Class.h"

#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"
#include "legacy/mappings/Mapping.h"
#include "n8model/io/IOList.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "project/unitlist/UnitsObject.h"

namespace {

// A settings failure of the configuration version keys.
[[noreturn]] void RaiseIniError(const QString& section, const QString& message)
{
    // The error can be raised while no settings database is open, so the file name then comes from
    // the settings path instead.
    const QString file = ConfigDB() ? ConfigDB()->GetFileName() : SettingsFileName();
    throw EConfigDBException(QStringLiteral("Application INI file error!") + CRLF + CRLF + QStringLiteral("  File: '") +
                             file + QStringLiteral("'") + CRLF + QStringLiteral("    [") + section +
                             QStringLiteral("]  ") + QStringLiteral("ConfigVersion...") + CRLF +
                             QStringLiteral("      ") + message);
}

QStringList TrimmedCommaList(const QString& text)
{
    // Entries are trimmed after the split, so "1, 2" and "1,2" give the same items and the number
    // conversion sees no stray blanks.
    QStringList items = SplitCommaText(text);
    TrimStringArray(items);
    return items;
}

} // namespace

TUnitN8Class::TUnitN8Class(IObjectInterface* owner) : TUnit(owner)
{
    // The unit's data lives in the project XML; its tree node shows the
    // object model.
    SetDataInProjectXML(true);
    SetTreeNodeIsView(true);
    // A 240-C gateway gives the remote of a unit of the family (the sender
    // of legacy-protocol write mappings) as many channels as the unit has
    // output channels: any of the 256 registers it may write.
    MutableCapabilities().Num_OPChannels = 256;
    MutableCapabilities().Numb_Addr = 1;
}

TUnitN8Class::~TUnitN8Class() = default;

// Reads what the settings say about this model, using the model code as the section name. The USB
// and product texts may be absent; inconsistent configuration version lists raise an
// EConfigDBException that names the file and section.
void TUnitN8Class::LoadTypeCapabilities()
{
    QString section;
    try {
        // When this throws, the next line is skipped and the section stays empty. The reader below
        // takes an empty section to mean that each key has its fallback.
        LoadModelCode();
        section = GetModelCode();
    } catch (const EConfigDBException&) {
        // A type the settings do not describe keeps the class defaults.
    }
    const auto read = [&section](const char* key, const QString& fallback) {
        return section.isEmpty() ? fallback : ReadIniString(section, QString::fromLatin1(key), fallback);
    };
    FUsbVendorID = read("USB_DEV_VID", QString());
    FUsbProductID = read("USB_DEV_PID", QString());
    FUsbProductIDs = TrimmedCommaList(read("USB_DEV_PIDs", QString()));
    // Blank entries are dropped so that an absent key, or a stray comma in the list, leaves no
    // empty product ID to compare with.
    FUsbProductIDs.removeAll(QString());
    FDeviceInfoProductName = read("DEVICE_INFO_Product_Name", QString());
    try {
        // Options and values are parallel lists: entry n of one belongs to entry n of the other.
        // They are parsed into locals first, so a failure below leaves the members as they were.
        const QStringList options = TrimmedCommaList(read("ConfigVersionOptions", FDefaultConfigVersionOptions));
        const QList<qint32> values =
            StringArrayToIntArray(TrimmedCommaList(read("ConfigVersionValues", FDefaultConfigVersionValues)));
        qint32 index = 0;
        // Without a configured index the last version is the default: three values give index 2,
        // and an empty list gives -1. Text that is not a number is an error, but the range is not
        // checked here; GetConfigVersionDefaultIndex limits it.
        if (!TryTextToInt(read("ConfigVersionDefaultIndex", QString::number(values.size() - 1)).trimmed(), index))
            throw Exception(QStringLiteral("Invalid 'ConfigVersionDefaultIndex'"));
        if (options.size() != values.size())
            throw Exception(QStringLiteral("lists are different lengths"));
        FConfigVersionOptions = options;
        FConfigVersionValues = values;
        FConfigVersionDefaultIndex = index;
    } catch (const std::exception& e) {
        // The application's own exceptions carry their text in Message(); for other standard
        // exceptions what() is used. Either way the caller sees a single exception type.
        const auto* own = dynamic_cast<const Exception*>(&e);
        RaiseIniError(section, own ? own->Message() : QString::fromUtf8(e.what()));
    }
    // Reached only when the lists were accepted, so the supported versions match the stored
    // values.
    SetSupportedConfigVersions(FConfigVersionValues);
}

// Gives an index that can be used on the version lists, or -1 when there are none. With three
// values, a configured 7 becomes 2 and a configured -4 becomes 0.
int TUnitN8Class::GetConfigVersionDefaultIndex() const
{
    if (FConfigVersionValues.isEmpty())
        return -1;
    return qBound(0, FConfigVersionDefaultIndex, int(FConfigVersionValues.size()) - 1);
}

// ---- Children ------------------------------------------------------------------------------

TMappings2* TUnitN8Class::GetMappings() const
{
    // The cast gives null both for a unit without a container and for a container of another
    // class, so callers must test the result.
    return dynamic_cast<TMappings2*>(GetMappingContainer());
}

TIOs* TUnitN8Class::GetIOs() const
{
    return dynamic_cast<TIOs*>(GetN8IOList());
}

TRBXDeviceDescriptionList* TUnitN8Class::GetRBXDevices() const
{
    return dynamic_cast<TRBXDeviceDescriptionList*>(GetRBXDescriptionList());
}

IUnitIORegisters* TUnitN8Class::GetN8IORegisters() const
{
    return GetIOs();
}

IUnitMappingContainer* TUnitN8Class::GetUnitMappingContainer() const
{
    return GetMappings();
}

// ---- Broadcast groups ----------------------------------------------------------------------------

bool TUnitN8Class::CheckBroadcastGroup(TUnitN8Class*)
{
    // True means that the caller may go on, not that a group exists: a unit without broadcast
    // support, without a group type or with an address of 0 or less has nothing to settle. False
    // is returned only when the user cancels.
    const int address = GetBroadcastFieldValue(this);
    if (!SupportsBroadcastAddress() || FBroadcastGroupType.isEmpty() || address <= 0)
        return true;
    IUnitList* units = GetUnitList();
    if (!units)
        throw EUnit(QStringLiteral("Failed to lookup exist broadcast groups"));
    // Three cases follow. A free address gets a new group, an address held by one unit of the
    // group class joins that group, and any other owner is a conflict the user must decide on.
    const QList<TUnit*> owners = units->ListUnitsOwningAddress(address);
    if (owners.isEmpty()) {
        TUnitBase* group = CreateBroadcastGroup(address);
        if (!group)
            throw EUnit(QStringLiteral("Failed to create a new Broadcast Group with address ") +
                        QString::number(address));
        // The reference holds the group's unit ID, not its address; ReleaseBroadcastMembers later
        // finds the members by comparing that ID.
        SetBroadcastAddressRef(group->GetUnitID());
        return true;
    }
    if (owners.size() == 1 && IsOfBroadcastGroupClass(owners.first())) {
        SetBroadcastAddressRef(owners.first()->GetUnitID());
        return true;
    }
    const QString text = QStringLiteral("The connected units broadcast address (") + QString::number(address) +
                         QStringLiteral(") ") +
                         (owners.size() == 1 ? QStringLiteral("is used by any existing unit in the system")
                                             : QStringLiteral("is used by existing units in the system.")) +
                         CRLF + CRLF + QStringLiteral("Disable the broadcast group feature and continue?");
    // Cancel abandons the load that asked. OK keeps the unit but clears its broadcast reference,
    // so it belongs to no group.
    if (MessageDlg(text, TMsgDlgType::mtError, mbOKCancel) != mrOk)
        return false;
    SetBroadcastAddressRef(QString());
    return true;
}

// Returns null when no group type or group class is set, when the unit list is not a TUnits, or
// when the list adds no unit. The caller turns null into an EUnit.
TUnitBase* TUnitN8Class::CreateBroadcastGroup(int address)
{
    auto* units = dynamic_cast<TUnits*>(GetUnitList());
    if (FBroadcastGroupType.isEmpty() || !GetBroadcastGroupClass() || !units)
        return nullptr;
    TUnit* group = units->AddUnitToProject(true, FBroadcastGroupType, QString(), 1, true, 0xFFFF);
    if (!group)
        return nullptr;
    if (IUnitAddresses* addresses = group->GetAddresses()) {
        // Whatever addresses the unit was created with are removed, so the group owns the
        // broadcast address alone and a later lookup by that address finds it.
        addresses->DeleteAll();
        addresses->AddAddress(address);
    }
    group->SetAddressText(QString::number(address));
    // The name is built from the address text, so that text has to be set first. For address 5 the
    // proposed name is the type name followed by "#5", which is then made unique.
    group->SetUnitName(group->MakeUniqueName(group->GetTypeName() + QStringLiteral("#") + group->GetAddressText()));
    group->ApplyChange(false, true, nullptr);
    return group;
}

// Same as the load below, with no owner object for the windows it opens.
bool TUnitN8Class::LoadFromUnit(bool newUnit)
{
    return LoadFromConnectedUnit(nullptr, newUnit);
}

// Reads a connected module either into this unit (asNewUnit) or into a copy that takes this unit's
// place in the list. After the second way succeeds this object no longer exists, so the caller
// must not use its pointer again. False means that nothing was taken over.
bool TUnitN8Class::LoadFromConnectedUnit(QObject* owner, bool asNewUnit)
{
    auto* units = dynamic_cast<TUnitsBase*>(GetUnitList());
    if (!units)
        return false;
    // The read name is taken by value: renaming the unit changes the text
    // a reference to its name would see.
    // `replaced` is the unit whose place the read one takes: its name is
    // free for it.
    const auto noteRename = [units](TUnitBase* unit, QString readName, const TUnitBase* replaced) {
        // One unit is left out of the comparison: the one being replaced, or else the unit itself.
        // Otherwise a unit would clash with its own name and be renamed on each read.
        const QString unique = units->UniqueName(readName, replaced ? replaced : unit);
        if (unique == readName)
            return;
        // The unit takes the unique name, and its note keeps the name that was read, since that is
        // shown nowhere else once the unit is renamed.
        unit->SetUnitName(unique);
        unit->SetNoteValue(unit->GetNote() + CRLF + QStringLiteral("  Loaded Unit Name: '") + readName +
                           QStringLiteral("' (This unit name is not unigue in this system)"));
    };
    if (asNewUnit) {
        // mrNone is told apart from a cancelled window: it gets a message, while any other result
        // but mrOk ends the load silently.
        const int result = ShowLoadForm(owner, nullptr);
        if (result == mrNone)
            // A unit without a load window (a broadcast group) is no module.
            MessageDlg(QStringLiteral("A unit of the type '") + GetTypeName() +
                           QStringLiteral("' cannot be read from a connected module."),
                       TMsgDlgType::mtError, mbOK);
        if (result != mrOk)
            return false;
        units->CheckConnectedUnit(this, this);
        noteRename(this, GetUnitName(), nullptr);
        if (!CheckBroadcastGroup(nullptr))
            return false;
        // Binding comes before the steps below because the closing save writes into the project
        // document.
        BindToXMLByID(GetDocument() ? GetDocument() : nullptr);
        ResolveMappingRefs();
        RefreshAddresses();
        LinkMappings();
        // What was read is stored whole, its mappings with it: a shallow
        // save kept them only until the project was closed.
        ApplyChangeSaveIf(true, true, true, nullptr);
        return true;
    }
    if (!ConfirmReplaceWithConnected())
        return false;
    // Owns the read unit until the list takes it over, so each early return below frees it. The
    // plain pointers beside it only look at the same object.
    std::unique_ptr<TUnitBase> created;
    TUnitBase* copy = CreateFromConnectedUnit(owner, false, &created);
    auto* unit = dynamic_cast<TUnitN8Class*>(copy);
    if (!unit)
        return false;
    // Asked before this unit is touched: up to here a refusal leaves its links, marks and place in
    // the list as they were.
    if (!unit->CheckBroadcastGroup(this))
        return false;
    // The old unit's links and remote register marks must go while it is still in the list. If
    // they stayed, registers in other units would remain marked for a unit that is about to be
    // freed.
    UnlinkMappings();
    // The device descriptions of this unit are carried over to the one that replaces it.
    if (GetRBXDevices() && unit->GetRBXDevices())
        GetRBXDevices()->CopyTo(unit->GetRBXDevices());
    noteRename(unit, unit->GetUnitName(), this);
    // On success the old unit, which is this object, comes back for the caller to free. Null means
    // that the swap did not happen, and the links removed above are put back.
    std::unique_ptr<TObjectBasic> old = units->ReplaceUnit(this, created);
    if (!old) {
        LinkMappings();
        return false;
    }
    // Routes and addresses are worked out after the swap, when lookups through the unit list find
    // the new unit instead of the old one.
    unit->ResolveMappingRefs();
    unit->RefreshAddresses();
    // The other units' mappings that write into the unit mark the registers
    // of the one that took its place.
    for (TUnitBase* other : units->UnitsOfClassArray([](const TUnitBase*) { return true; }))
        if (auto* n8 = dynamic_cast<TUnitN8Class*>(other); n8 && n8 != unit)
            if (TMappings2* mappings = n8->GetMappings())
                mappings->FollowRegisterMarks();
    unit->ApplyChange(false, true, nullptr);
    // This object is freed now; the caller takes the new unit from the list.
    old.reset();
    return true;
}

// Counterpart of UnlinkMappings: the first links the legacy write mappings, the second marks the
// registers used in remote units. A change to one of the two methods needs the matching change in
// the other.
void TUnitN8Class::LinkMappings()
{
    if (TMappings2* mappings = GetMappings()) {
        mappings->LinkLegacyWriteMappings();
        mappings->AddRemoteRegisterUsage();
    }
}

void TUnitN8Class::UnlinkMappings()
{
    if (TMappings2* mappings = GetMappings()) {
        mappings->UnlinkLegacyWriteMappings();
        mappings->RemoveRemoteRegisterUsage();
    }
}

// ---- Answers ----------------------------------------------------------------------------------------

void TUnitN8Class::DeleteUnit()
{
    // The unit's node and its pages go before the unit does.
    try {
        // An observer that throws must not keep the unit from being deleted, so its exception is
        // dropped.
        BroadcastToObservers(omRefresh);
    } catch (...) {
    }
    TUnit::DeleteUnit();
}

// More than a question: once the user agrees, the members of a broadcast group are released and
// saved here, before the deletion itself. Without a unit list there is nobody to ask and the
// answer is yes.
bool TUnitN8Class::ConfirmDelete()
{
    IUnitList* units = GetUnitList();
    if (!units)
        return true;
    if (!units->ConfirmDeleteUnit(this))
        return false;
    ReleaseBroadcastMembers();
    return true;
}

// Clears the reference of each unit that belongs to this group, so that none keeps the ID of a
// deleted unit. Does nothing for a unit that is not a broadcast group.
void TUnitN8Class::ReleaseBroadcastMembers()
{
    IUnitList* units = GetUnitList();
    if (!units || !IsBroadcastGroup())
        return;
    QList<TUnitBase*> changed;
    for (TUnitBase* member : units->UnitsOfClassArray([](const TUnitBase*) { return true; })) {
        TFieldIntegerHashID* field = member != this ? member->GetBroadcastField() : nullptr;
        // Membership is decided by unit ID; a unit that merely has the same broadcast address is
        // left alone.
        if (field && field->GetIDText() == GetUnitID()) {
            member->SetBroadcastAddressRef(QString());
            member->SaveToDatabase(true);
            changed.append(member);
        }
    }
    // The members are saved one by one, but the project file is written once for them together,
    // and not at all when no member was found. Observers are told last, when the stored state is
    // already final.
    if (!changed.isEmpty())
        SaveDocumentFile(GetDocument());
    // The members' pages show the group no more.
    for (TUnitBase* member : changed)
        member->NotifyObservers(member, omBroadcastAddressChanged, nullptr);
}

void TUnitN8Class::RefreshLegacyWriteMappings()
{
    if (TMappings2* mappings = GetMappings())
        mappings->ReleaseLegacyLinks(true);
}

void TUnitN8Class::BindToXML(TXMLBase* document, TXMLNode unitElement)
{
    // The base binds first; the RBX descriptions then bind to the same unit element.
    TUnit::BindToXML(document, unitElement);
    if (TRBXDeviceDescriptionList* devices = GetRBXDevices())
        devices->BindDatabaseElement(document, unitElement);
}

void TUnitN8Class::RefreshAddresses()
{
    TUnit::RefreshAddresses();
    if (IUnitAddresses* addresses = GetAddresses()) {
        // The list is rebuilt from nothing, so the address of a sender whose incoming mapping is
        // gone drops out. The unit's own address comes first and is not repeated: own 5 with
        // senders 5 and 9 gives 5, 9.
        addresses->DeleteAll();
        const int own = GetAddress();
        addresses->AddAddress(own);
        for (int address : GetIncomingSourceAddresses())
            if (address != own)
                addresses->AddAddress(address);
    }
    LinkMappings();
}

void TUnitN8Class::LoadFromDatabase(bool deep)
{
    // A shallow load leaves the RBX descriptions in memory untouched; SaveToDatabase makes the
    // same distinction.
    TUnit::LoadFromDatabase(deep);
    if (deep)
        if (TRBXDeviceDescriptionList* devices = GetRBXDevices())
            devices->LoadFromDatabase(true);
}

void TUnitN8Class::SaveToDatabase(bool deep)
{
    TDocumentSaveBatch batch;
    // The project finds its units by their rows: name, type and address go
    // there too.
    SaveUnitRow();
    TUnit::SaveToDatabase(deep);
    if (deep)
        if (TRBXDeviceDescriptionList* devices = GetRBXDevices())
            devices->SaveToDatabase(true);
    // Reached only when the unit row, the unit and, for a deep save, the RBX descriptions were
    // saved without an exception.
    batch.Commit();
}

// Takes a register with or without a leading "#". "#25" and "25" give the name of register 25, or
// "I/O Reg 25" when it has none; text that is no number is shown as it came, after "I/O Reg ".
QString TUnitN8Class::GetIODisplayName(const QString& ioText) const
{
    if (ioText.isEmpty())
        return QStringLiteral("ERROR");
    qint32 number = -1;
    const bool isNumber =
        ioText.startsWith(QLatin1Char('#')) ? TryTextToInt(ioText.mid(1), number) : TryTextToInt(ioText, number);
    if (!isNumber)
        return QStringLiteral("I/O Reg ") + ioText;
    const TIOs* ios = GetIOs();
    const QString name = ios ? ios->GetRegisterName(number) : QString();
    return name.isEmpty() ? QStringLiteral("I/O Reg ") + QString::number(number) : name;
}

// Finds the incoming legacy mapping by sender, repeater path, address and output number, and names
// the register it is mapped to. Empty when the unit keeps no incoming mappings or none matches.
QString TUnitN8Class::DescribeIO(int, int address, int outputNumber, int source, const QList<int>& repeaters) const
{
    const TMappings2* mappings = GetMappings();
    TMappingsV1Incoming* incoming = mappings ? mappings->GetLegacyIncoming() : nullptr;
    if (!incoming)
        return {};
    QStringList path;
    for (const int repeater : repeaters)
        path.append(UnitAddressToHashRef(repeater));
    const TMappingV1Incoming* mapping = incoming->FindByAddress(source, path, address, outputNumber);
    return mapping ? GetIODisplayName(QString::number(mapping->GetIMReg())) : QString();
}

int TUnitN8Class::SelectSourceIO(QObject* owner, int /*kind*/, int& number)
{
    // Stays -1 if the window reports no choice. The caller's number changes only for mrOk with a
    // real register, so after Cancel it still holds the earlier selection.
    int chosen = -1;
    const int result = SelectIO(owner, number, ioDirectionAny, AllDataTypes(), IORegisterListFull, chosen, 1);
    if (result == mrOk && chosen >= 0)
        number = chosen;
    return result;
}

int TUnitN8Class::SelectDestinationIO(QObject* owner, int kind, int& number)
{
    // The window offers registers of any direction, so the same selection serves a destination.
    return SelectSourceIO(owner, kind, number);
}

void TUnitN8Class::MarkRegistersUsed(int firstRegister, int count)
{
    if (TIOs* ios = GetIOs())
        ios->MarkRegistersUsedAs(firstRegister, count);
}

void TUnitN8Class::MarkRegistersFree(int firstRegister, int count)
{
    if (TIOs* ios = GetIOs())
        ios->UnmarkRegistersUsedAs(firstRegister, count);
}

void TUnitN8Class::LoadUserConfigs()
{
    if (TMappings2* mappings = GetMappings())
        mappings->AddRemoteRegisterUsage();
}

void TUnitN8Class::MarkMappedOutputs()
{
    TUnit::MarkMappedOutputs();
    // The legacy write mappings count the legacy output each writes, as they
    // do when made or kept, now that every destination is loaded.
    if (TMappings2* mappings = GetMappings())
        mappings->LinkLegacyWriteMappings();
}

void TUnitN8Class::ResolveMappingRefs()
{
    // The project file is written only when a route was resolved anew.
    TMappings2* mappings = GetMappings();
    if (!mappings)
        return;
    // A changed route decides only whether the file is written; the marks below are brought up to
    // date in either case.
    const bool changed = mappings->UpdateAllRoutes();
    // Whatever names a unit by its address or ID may name another unit
    // now: the marks follow (the mesh mappings' too, which have no route).
    mappings->FollowRegisterMarks();
    if (changed)
        SaveDocumentFile(GetDocument());
}

void TUnitN8Class::ReplaceMappingUnit(TUnit* oldUnit, const QString& oldReference, const QString& newReference)
{
    TMappings2* mappings = GetMappings();
    // The list is asked only when there is an old unit to replace, and the file is written only if
    // a mapping named it.
    if (oldUnit && mappings && mappings->UnitAddressChanged(oldUnit, oldReference, newReference))
        SaveDocumentFile(GetDocument());
}

void TUnitN8Class::DeleteMappingsTo(TUnit* unit)
{
    TMappings2* mappings = GetMappings();
    if (!mappings)
        return;
    try {
        mappings->DeleteMappingsOfUnit(unit);
    } catch (...) {
        // Mappings may already have been removed when the deletion fails, so the file is brought
        // in line with memory before the exception goes on.
        SaveDocumentFile(GetDocument());
        throw;
    }
    SaveDocumentFile(GetDocument());
}

bool TUnitN8Class::HasMappingsTo(TUnit* unit) const
{
    const TMappings2* mappings = GetMappings();
    return mappings && mappings->UsesUnit(unit);
}

bool TUnitN8Class::HasMappingWithPath(const QString& destination, const QStringList& path) const
{
    const TMappings2* mappings = GetMappings();
    return mappings && mappings->FindLegacyWriteMappingByDestination(destination, path);
}

QList<int> TUnitN8Class::GetIncomingSourceAddresses() const
{
    const TMappings2* mappings = GetMappings();
    return mappings ? mappings->GetIncomingSourceAddresses() : QList<int>();
}

// Gives a register number as text: the lowest free one from start upward in the I/O list, or empty
// text when none is free. Fixed texts are returned when the I/O list is not to be used or does not
// exist.
QString TUnitN8Class::GetFreeIORegisterText(int start, bool useIOList, bool outputs) const
{
    if (!useIOList)
        return QStringLiteral("10001");
    const TIOs* ios = GetIOs();
    if (!ios)
        return QStringLiteral("1");
    int best = -1;
    const TIOTypeBroadArray kinds{TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_DigIn, TIOTypeBroad::tIOB_AnalogueIn,
                                  TIOTypeBroad::tIOB_AnalogueOut};
    // The descriptions need not be in order, so each is compared with the best so far. With start
    // 1, registers 7, 3, 5 and 3 in use, best becomes 7, then 5, and the answer is "5".
    for (const TIORegisterDescription& d : ios->GetSubUnitRegisterDescriptions(outputs ? 0 : 1, kinds, false))
        if (d.Register >= start && ios->IsRegisterFree(d.Register) && (best < 0 || d.Register < best))
            best = d.Register;
    return best < 0 ? QString() : QString::number(best);
}

QString TUnitN8Class::GetIONameByDirection(int start) const
{
    return GetFreeIORegisterText(start, true, true);
}

QString TUnitN8Class::GetOutputName() const
{
    // The search begins at register 1, while GetIONameByDirection lets the caller choose where it
    // begins.
    return GetFreeIORegisterText(1, true, true);
}

bool TUnitN8Class::IsValidIORegister(qint32 reg) const
{
    // A unit without legacy incoming mappings (the N8M) has no register a
    // sender of the older protocol could write: a mapping to it could not
    // be linked and would keep no remote register.
    const TMappings2* mappings = GetMappings();
    if (!mappings || !mappings->GetLegacyIncoming())
        return false;
    const TIOs* ios = GetIOs();
    // A register already in use is refused, so a new sender cannot be given one that is taken.
    return ios && ios->IsRegisterFree(reg);
}

bool TUnitN8Class::IsValidMappingDestination(const QString& destination, const QString& ioText, int,
                                             const QStringList& path) const
{
    const TMappings2* mappings = GetMappings();
    // The register text must match as well; HasMappingWithPath asks only for the destination and
    // the path.
    return mappings && mappings->FindLegacyWriteMapping(destination, ioText, path);
}

// ---- Legacy incoming mappings ---------------------------------------------------------------------

namespace {

// Null for a unit without mappings as well as for one whose mappings have no legacy incoming list,
// so the methods below need a single test.
TMappingsV1Incoming* IncomingOf(const TUnitN8Class& unit)
{
    const TMappings2* mappings = unit.GetMappings();
    return mappings ? mappings->GetLegacyIncoming() : nullptr;
}

} // namespace

// Adds the incoming mapping that serves a sender's record and hands back the register and virtual
// address texts the sender has to use. Both texts keep the caller's values when the unit has no
// incoming list.
void TUnitN8Class::CreateIncomingMapping(TMappingV1InputRecord& record, qint32 imReg, const QString& legacyRegisterText,
                                         QString& registerText, QString& virtualAddressText)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    if (!incoming)
        return;
    QString iRegText;
    incoming->AddFromRecord(record, legacyRegisterText, imReg, iRegText, virtualAddressText);
    registerText = QStringLiteral("#") + iRegText;
}

bool TUnitN8Class::DeleteIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    return incoming && incoming->DeleteForRecord(record, legacyRegisterText);
}

bool TUnitN8Class::HasIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    return incoming && incoming->HasForRecord(record, legacyRegisterText);
}

QString TUnitN8Class::GetIncomingMappingText(const TMappingV1InputRecord& record,
                                             const QString& legacyRegisterText) const
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    return incoming ? incoming->IMRegTextForRecord(record, legacyRegisterText) : QString();
}

void TUnitN8Class::LinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    // A record without a matching mapping is passed over silently. UnlinkIncomingMapping looks the
    // mapping up in the same way and releases the register reserved here.
    if (TMappingV1Incoming* mapping = incoming ? incoming->FindByRecord(record, legacyRegisterText) : nullptr)
        mapping->ReserveRegister();
}

void TUnitN8Class::UnlinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    if (TMappingV1Incoming* mapping = incoming ? incoming->FindByRecord(record, legacyRegisterText) : nullptr)
        mapping->ReleaseRegister();
}

// ---- Incoming mappings of legacy units ----------------------------------------------------------------

namespace {

// The record of a legacy mapping and the legacy register text ("#" and
// IReg) it sends to: its destination I/O number less one, in the sending
// unit's own count of registers; empty when the I/O names no register.
QString LegacyRegisterTextOf(const TMapping& mapping, TMappingV1InputRecord& record)
{
    // The record is filled before the I/O name is examined, so the caller has it even when the
    // returned text is empty.
    mapping.ToV1IncomingRecord(record);
    const QString& io = mapping.GetDestinationIOName();
    // I/O numbers begin at 1 here: "#0" is refused because taking one off would give register -1.
    if (!IsHashRef(io) || HashRefToAddress(io) < 1)
        return {};
    // "#5" becomes register 4, which the sending unit then converts to its own numbering; with no
    // source unit known the result is "#4".
    const int reg = HashRefToAddress(io) - 1;
    return QStringLiteral("#") + QString::number(record.SourceUnit ? record.SourceUnit->FromLocalRegister(reg) : reg);
}

} // namespace

// Not a plain query: the incoming mapping that matches the legacy one is deleted, and the result
// tells whether that was done.
bool TUnitN8Class::ContainsIncomingMapping(TMapping* mapping)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    if (!incoming || !mapping)
        return false;
    TMappingV1InputRecord record;
    const QString legacyRegisterText = LegacyRegisterTextOf(*mapping, record);
    return incoming->DeleteForRecord(record, legacyRegisterText);
}

QString TUnitN8Class::GetIncomingMappingText(TMapping* mapping) const
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    if (!incoming || !mapping)
        return {};
    TMappingV1InputRecord record;
    const QString legacyRegisterText = LegacyRegisterTextOf(*mapping, record);
    return incoming->IMRegTextForRecord(record, legacyRegisterText);
}

// Obtains an incoming mapping for the legacy one at the register given in location, then points
// the legacy mapping at it. The destination text and the mapping are changed only on success.
bool TUnitN8Class::FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO)
{
    TMappingsV1Incoming* incoming = IncomingOf(*this);
    bool isNumber = false;
    // The location must be a bare number; a leading "#" makes the conversion fail and the method
    // return false.
    const qint32 imReg = location.toInt(&isNumber);
    if (!incoming || !mapping || !isNumber)
        return false;
    TMappingV1InputRecord record;
    const QString legacyRegisterText = LegacyRegisterTextOf(*mapping, record);
    QString iRegText, virtualAddressText;
    TMappingV1Incoming* served =
        incoming->AddFromRecord(record, legacyRegisterText, imReg, iRegText, virtualAddressText);
    if (!served)
        return false;
    // Turns the register back into the sender's I/O number, the reverse of LegacyRegisterTextOf: a
    // register of 4 that needs no offset gives "#5".
    int reg = iRegText.toInt();
    if (record.SourceUnit && record.SourceUnit->UsesOutputOffset())
        reg = record.SourceUnit->ToLocalRegister(reg);
    destinationIO = QStringLiteral("#") + QString::number(reg + 1);
    // The legacy mapping is sent to the virtual address of the incoming mapping, not to this
    // unit's own address, so that telegrams to it can be told apart by that address.
    mapping->RedirectToAddressOfDestination(QStringLiteral("#") + QString::number(served->GetVirtualAddress()));
    return true;
}
