// The unit base (TUnitBase): construction, identity, context, fields, the
// broadcast address, model messages, forms, the project tree and deletion.
// Its configuration versions and files are in UnitBaseObjectConfig.cpp, its
// binding to the project XML in UnitBaseObjectXML.cpp, its I/O registers and
// the I/O selector in UnitBaseObjectIO.cpp.
#include "project/units/UnitBaseObject.h"

#include "foundation/objects/ObjectChange.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/RememberedCast.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/StringDef.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/unitlist/UnitGoing.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"

#include <exception>
#include <functional>

namespace {

// The view classes are looked up by these texts through FindViewClass, so the unit base names no
// concrete view class.
const QString UnitListRowClassName = QStringLiteral("TListViewUnit");
const QString UnitTreeNodeClassName = QStringLiteral("TTreeViewUnitNode");
// The program's default radio network.
constexpr quint32 DefaultRadioNetAddress = 0xC0A86400u; // 192.168.100.0
constexpr quint32 DefaultRadioNetMask = 0xFFFFFF00u;    // 255.255.255.0

} // namespace

// ---- Construction -------------------------------------------------------------------

TUnitBase::TUnitBase(IObjectInterface* owner) : TObjectBase(owner)
{
    // Creates the full set of fields. The TLegacyUnit constructor makes only the programmed mark
    // and the note, so code shared by both kinds tests the other field pointers before use.
    CreateFrameworkFields();
    SetListItemClass(FindViewClass<TListViewItemClass>(UnitListRowClassName));
}

TUnitBase::TUnitBase(TLegacyUnit) : TObjectBase(nullptr)
{
    CreateUnitElementFields();
}

// Must run after construction: called from the constructor, CreateNetworkInformation and
// CreateChildObjects would reach only this class's versions, which give nullptr and do nothing.
// The network information comes first so that child objects can use it.
void TUnitBase::CompleteWithOwner()
{
    FNetworkInformation = CreateNetworkInformation();
    CreateChildObjects();
}

TUnitBase::~TUnitBase() = default;

void TUnitBase::CreateFrameworkFields()
{
    FSystemAddress = NewField<TFieldInteger>(QStringLiteral("SystemAddress"));
    FSystemAddress->SetDatabaseElementName(QStringLiteral("SystemAddress"));
    FSystemAddress->SetInDatabase(false);
    // Runs before the field is written and takes the address from the project's list. Without a
    // list or a project the field keeps the value it holds, which GetOwnSystemAddress also reads.
    FSystemAddress->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        if (list && list->HasProject())
            FSystemAddress->SetValue(list->GetSystemAddress());
    });

    FConfigVersion = NewField<TFieldString>(QStringLiteral("Config Version"));
    FConfigVersion->SetDatabaseElementName(QStringLiteral("CfgVersion"));

    FSecurityEnabled = NewField<TFieldBoolean>(QStringLiteral("ESecEn"));
    FSecurityEnabled->SetDatabaseElementName(QStringLiteral("ESecEn"));
    FSecurityEnabled->SetInDatabase(false);
    FSecurityEnabled->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        // The call needs somewhere to put the code, but only its yes or no answer goes into this
        // field.
        QByteArray code;
        if (list && list->HasProject())
            FSecurityEnabled->SetValue(list->GetModuleSecurityCode(code));
    });

    FSecurityCode = NewField<TFieldAnsiString>(QStringLiteral("ESecCode"));
    FSecurityCode->SetDatabaseElementName(QStringLiteral("ESecCode"));
    FSecurityCode->SetInDatabase(false);
    FSecurityCode->SetOnBeforeWrite([this](TFieldDynamic*) {
        const IUnitList* list = GetUnitList();
        QByteArray code;
        // The code is stored as hex text. When the list answers false the field is emptied, so an
        // earlier code is not written again.
        if (list && list->HasProject())
            FSecurityCode->SetValue(list->GetModuleSecurityCode(code) ? BytesToHexText(code) : QString());
    });

    CreateUnitElementFields();
}

// Makes the fields both constructors share. They are kept out of the configuration, the reverse of
// the system address and security fields, which are kept out of the database.
void TUnitBase::CreateUnitElementFields()
{
    FProgrammed = NewField<TFieldBoolean>(QStringLiteral("Unit Programmed"));
    FProgrammed->SetDatabaseElementName(QStringLiteral("Programmed"));
    FProgrammed->SetInConfig(false);

    FNote = NewField<TFieldString>(QStringLiteral("Unit Note"));
    FNote->SetDatabaseElementName(QStringLiteral("Note"));
    FNote->SetInConfig(false);
}

TUnitBase* TUnitBase::AsUnitBase(TObjectBasic* object)
{
    // Gives nullptr for a null object as well as for one of another class, so callers need only
    // one test.
    return dynamic_cast<TUnitBase*>(object);
}

// ---- Identity --------------------------------------------------------------------------

void TUnitBase::SetName(const QString& id)
{
    // Sets the ID and not the unit's name; that one goes through SetUnitName or SetNameChecked.
    FUnitID = id;
}

void TUnitBase::SetUnitName(const QString& name)
{
    FUnitName = name;
}

QString TUnitBase::GetTypeName() const
{
    return FTypeName;
}

void TUnitBase::SetTypeName(const QString& typeName)
{
    FTypeName = typeName;
}

QString TUnitBase::GetAddressText() const
{
    return FAddressText;
}

void TUnitBase::SetAddressText(const QString& text)
{
    FAddressText = text;
    // The number is read again at each change of the text, so FAddressNumber and FAddressIsNumber
    // keep in step with FAddressText.
    ReadAddressNumber();
}

void TUnitBase::ReadAddressNumber()
{
    qint32 number = -1;
    FAddressIsNumber = TryTrimmedTextToInt(FAddressText, number);
    // Text that is no number leaves -1, and so does the text "-1". FAddressIsNumber tells them
    // apart, being true only for the second.
    FAddressNumber = FAddressIsNumber ? number : -1;
}

void TUnitBase::SetAddress(int address, bool)
{
    // Goes through the text so that one path sets both forms of the address; the flag is ignored
    // here.
    SetAddressText(QString::number(address));
}

void TUnitBase::SetBroadcastAddress(int) {}

// ---- Context ------------------------------------------------------------------------------

IUnitList* TUnitBase::GetUnits() const
{
    // The owners of units are nearly always of one class (the project's list).
    static thread_local TRememberedCast<IUnitList> asUnitList;
    // The remembered cast is kept per thread, so no lock guards it. The result is null when the
    // owner is no unit list, and callers must test for that.
    return asUnitList(GetOwner());
}

IUnitList* TUnitBase::GetUnitList() const
{
    return GetUnits();
}

TProject* TUnitBase::GetProject() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetProject() : nullptr;
}

int TUnitBase::GetSystemAddress() const
{
    const IUnitList* list = GetUnitList();
    // The list's answer wins over the unit's own field. The field counts only for a unit outside a
    // list, and a unit without the field answers 0.
    return list ? list->GetSystemAddress() : GetOwnSystemAddress();
}

int TUnitBase::GetOwnSystemAddress() const
{
    return FSystemAddress ? FSystemAddress->GetValue() : 0;
}

quint32 TUnitBase::GetDefaultRadioNetAddress() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetDefRadIPNetAddr() : DefaultRadioNetAddress;
}

quint32 TUnitBase::GetDefaultRadioNetMask() const
{
    const IUnitList* list = GetUnitList();
    return list ? list->GetDefRadIPNetMask() : DefaultRadioNetMask;
}

QString TUnitBase::MakeUniqueName(const QString& name) const
{
    const IUnitList* list = GetUnitList();
    // Without a list there are no other units to clash with, so the name comes back unchanged.
    return list ? list->UniqueName(name, this) : name;
}

QList<IUnitNetwork*> TUnitBase::GetNetworkList() const
{
    QList<IUnitNetwork*> networks;
    if (!FNetworkInformation)
        return networks;
    // Empty slots are left out, so a position in the result may differ from the index in the
    // network information: with slot 1 empty, the network of slot 2 lands at position 1.
    for (int i = 0; i < FNetworkInformation->Count(); ++i)
        if (IUnitNetwork* network = FNetworkInformation->Network(i))
            networks.append(network);
    return networks;
}

// Gives 0 without a network. With a list the address is searched between low and high; without one
// the network's present address comes back and the limits are not looked at.
quint32 TUnitBase::AllocateRadioIPAddress(IUnitNetwork* network, quint32 low, quint32 high)
{
    if (!network)
        return 0;
    if (IUnitList* list = GetUnitList())
        return list->FindFreeIPAddress(this, network->GetName(), low, high);
    return network->GetIPAddress();
}

// ---- Fields -----------------------------------------------------------------------------------

void TUnitBase::BroadcastToObservers(int code)
{
    NotifyObservers(this, code, nullptr);
}

bool TUnitBase::IsProgrammed() const
{
    return FProgrammed && FProgrammed->GetValue();
}

void TUnitBase::SetProgrammed(bool programmed)
{
    if (!FProgrammed)
        return;
    FProgrammed->SetValue(programmed);
    TXMLNode element;
    // Writes this field's element alone rather than the whole unit. The observers hear of the
    // change before the document is saved.
    FProgrammed->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, element);
    BroadcastToObservers(omUnitProgrammedChanged);
    SaveDocumentFile(GetDocument());
}

QString TUnitBase::GetNote() const
{
    return FNote ? FNote->GetValue() : QString();
}

void TUnitBase::SetNote(const QString& note)
{
    if (!FNote)
        return;
    // Read before anything is changed, as the rollback below needs the old text.
    const QString previous = FNote->GetValue();
    // Sets the field and its element in the tree together. The same steps serve the new note and
    // the rollback, so the two cannot drift apart.
    const auto store = [this](const QString& text) {
        FNote->SetValue(text);
        TXMLNode element;
        FNote->SaveToDatabaseNode(GetDocument(), GetUnitElement(), true, element);
    };
    try {
        store(note);
        SaveDocumentFile(GetDocument());
    } catch (...) {
        // The note the file holds stays in force, in the tree too, so that
        // no later save writes the refused one.
        store(previous);
        // Sent on failure as well, so that a view showing the refused text reads the old one
        // again.
        BroadcastToObservers(omUnitNoteChanged);
        throw;
    }
    BroadcastToObservers(omUnitNoteChanged);
}

// Sets the field only. Tree, file and observers are left to the caller, where SetNote takes care
// of all three.
void TUnitBase::SetNoteValue(const QString& note)
{
    if (FNote)
        FNote->SetValue(note);
}

void TUnitBase::SetConfigVersionText(const QString& text)
{
    if (!FConfigVersion)
        return;
    FConfigVersion->SetValue(text);
    // Saved before the message goes out, so an error from the save reaches the caller and
    // observers are not told of the change.
    SaveToDatabase(false);
    BroadcastToObservers(omValueChanged);
}

void TUnitBase::SetNameChecked(const QString& name)
{
    // All checks and the stored value use the trimmed name, so " Pump " and "Pump" count as the
    // same and a name of blanks is too short.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EUnit_Name(EUnit_Name::TooShort);
    // The Units table keeps the name: a character it cannot hold would be
    // stored as another one.
    if (const QString fault = ProjectTextFault(QStringLiteral("A unit name"), trimmed); !fault.isEmpty())
        throw EUnit(fault);
    if (const IUnitList* list = GetUnitList()) {
        const TUnitBase* holder = list->FindByName(trimmed);
        // Finding this unit itself is no clash, so entering the present name again passes.
        if (holder && holder != this)
            throw EUnit_Name(EUnit_Name::Duplicate);
    }
    const QString previous = GetUnitName();
    try {
        SetUnitName(trimmed);
        SaveToDatabase(false);
    } catch (...) {
        // The name the files hold stays in force: back into the unit, its
        // row and its tree (the file still holds it), and every view shows
        // it again before the error reaches the user.
        TUnitBase::SetUnitName(previous);
        // The old name went back through this class's own setter, passing by any override. The
        // pause covers only this block, where the tree is written again. A second error here is
        // dropped so that it cannot take the place of the first.
        try {
            TDocumentSavePause pause;
            SaveToDatabase(false);
        } catch (...) {
        }
        BroadcastToObservers(omUnitNameChanged);
        // The inner handler has ended by now, so this passes on the error that refused the name
        // and not one from the restore.
        throw;
    }
    BroadcastToObservers(omUnitNameChanged);
}

// ---- Broadcast address ----------------------------------------------------------------------------

void TUnitBase::ChangeBroadcastAddress(int address)
{
    // The setter of this class does nothing, so the unit's class must override it for the address
    // to change. Saving comes before the message, so observers hear only of an address that was
    // saved.
    SetBroadcastAddress(address);
    SaveToDatabase(false);
    BroadcastToObservers(omBroadcastAddressChanged);
}

// Gives -1 for a null object, for an object that is no unit and for a unit without a broadcast
// field; FBroadcastAddress is not consulted.
int TUnitBase::GetBroadcastFieldValue(TObjectBasic* object)
{
    const TUnitBase* unit = AsUnitBase(object);
    const TFieldIntegerHashID* field = unit ? unit->GetBroadcastField() : nullptr;
    return field ? field->GetValue() : -1;
}

TFieldIntegerHashID* TUnitBase::GetBroadcastField() const
{
    // The first field of the hash ID type wins, so a class that has several must put its broadcast
    // field before the others.
    for (TFieldDynamic* field : FSubclassFields)
        if (TFieldIntegerHashID* hashField = AsFieldIntegerHashID(field))
            return hashField;
    return nullptr;
}

// The address lives in the subclass's field when there is one and in FBroadcastAddress otherwise.
// SetBroadcastAddressRef makes the same choice, and the two must stay alike or a reference would
// be set in one place and read from the other.
QString TUnitBase::GetBroadcastAddressRef() const
{
    if (const TFieldIntegerHashID* field = GetBroadcastField())
        return field->GetIDText();
    return UnitAddressToHashRef(FBroadcastAddress);
}

void TUnitBase::SetBroadcastAddressRef(const QString& reference)
{
    if (TFieldIntegerHashID* field = GetBroadcastField()) {
        field->SetIDText(reference);
        return;
    }
    // An empty text, "0" and "-1" all clear the address to 0, and "#12" is converted. Any other
    // text, such as a bare "12", leaves the address as it was. A field, handled above, takes the
    // text without these cases.
    if (reference.isEmpty() || reference == QLatin1String("0") || reference == QLatin1String("-1"))
        FBroadcastAddress = 0;
    else if (reference.startsWith(QLatin1Char('#')))
        FBroadcastAddress = HashRefToUnitAddress(reference);
}

// Unlike ChangeBroadcastAddress, this sends no message to observers, and a failed save does not
// reach the caller.
void TUnitBase::SetBroadcastAddressRefAndSave(const QString& reference)
{
    SetBroadcastAddressRef(reference);
    try {
        SaveToDatabase(false);
    } catch (const std::exception&) {
        // The reference is set; the next save writes it.
    }
}

void TUnitBase::EditBroadcastAddress()
{
    if (!GetUnitList())
        return;
    // The dialog starts from this value and writes the entry back into it, within 0 to 95. The
    // unit is changed only when the dialog is accepted.
    int address = GetBroadcastAddress();
    if (UnitDialogs().InputNumber(QStringLiteral("Change Broadcast Address"), QStringLiteral("Broadcast Address"),
                                  address, 0, 95))
        ChangeBroadcastAddress(address);
}

// ---- Model messages ---------------------------------------------------------------------------------

void TUnitBase::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    switch (message.Code) {
    case omUnitAddressesChanged:
        // A change reported by something else is passed on in this unit's name. One that already
        // carries this unit as sender stops here, which keeps the message from going round for
        // ever between the unit and its owner.
        if (message.Sender && message.Sender != this) {
            message.Sender = this;
            SendMessageToOwner(message, skipObserver);
            BroadcastMessage(message, skipObserver);
        }
        break;
    case omUnitListAddressesChanged: {
        // Cast to the sender's type so that the two pointers can be compared. The null test
        // matters: without a list, a message with no sender would otherwise match.
        const TObjectBasic* list = dynamic_cast<TObjectBasic*>(GetUnits());
        if (list && message.Sender == list) {
            // The mapping container handles the message before it is broadcast, so receivers that
            // read the mappings find them already dealt with.
            if (FMappingContainer)
                FMappingContainer->HandleMessage(message, skipObserver);
            BroadcastMessage(message, skipObserver);
        }
        break;
    }
    case omRBXDescriptionChanged:
        // Only the unit's own description list counts, and the news goes to the mappings alone,
        // without a broadcast.
        if (FRBXDescriptionList && message.Sender == FRBXDescriptionList.get() && FMappingContainer)
            FMappingContainer->HandleMessage(message, skipObserver);
        break;
    default:
        break;
    }
}

void TUnitBase::NotifyAddressesChanged()
{
    SendMessageToOwner(InitObjectMessage(omUnitAddressesChanged, this), nullptr);
}

void TUnitBase::RefreshAddresses()
{
    // The destinations are brought up to date first, so whoever reacts to the message reads the
    // new ones.
    RefreshMeshDestinations();
    NotifyAddressesChanged();
}

void TUnitBase::RefreshMeshDestinations()
{
    IUnitMappingContainer* container = GetUnitMappingContainer();
    if (!container)
        return;
    container->UpdateMeshDestinationsFromUnit();
    container->UpdateMeshDestinationsFromProject();
    // Counted last, since either update above can change which destinations are resolved.
    container->CountUnresolvedDestinations();
}

int TUnitBase::RefreshMeshDestinationsAfterLoad(QObject* owner, bool askForDevices)
{
    IUnitMappingContainer* container = GetUnitMappingContainer();
    if (!container)
        return mrOk;
    container->UpdateMeshDestinationsFromUnit();
    container->UpdateMeshDestinationsFromProject();
    // Only askForDevices brings up the selection, whose result is then the answer; otherwise it is
    // mrOk. Unlike RefreshMeshDestinations, no count of unresolved destinations is made here.
    return askForDevices ? container->SelectDestinationDevices(owner) : int(mrOk);
}

void TUnitBase::RestartExpiryTimer()
{
    // A period of zero or less means no expiry: both times become invalid and no message is sent.
    if (FExpiryPeriod <= 0) {
        FExpiryStart = QDateTime();
        FExpiryEnd = QDateTime();
        return;
    }
    FExpiryStart = QDateTime::currentDateTime();
    // Counted from the stored start and not from a second look at the clock, so the two lie
    // exactly one period apart. The period is in seconds: 3600 ends one hour after the start.
    FExpiryEnd = FExpiryStart.addSecs(FExpiryPeriod);
    BroadcastToObservers(omExpiryTimerRestarted);
}

// ---- What the unit class provides -------------------------------------------------------------

std::unique_ptr<IUnitNetworkInformation> TUnitBase::CreateNetworkInformation()
{
    return nullptr;
}

std::unique_ptr<TUnitConfigDocument> TUnitBase::CreateConfigDocument(QObject*) const
{
    return nullptr;
}

IUnitIORegisters* TUnitBase::GetN8IORegisters() const
{
    return nullptr;
}

IUnitMappingContainer* TUnitBase::GetUnitMappingContainer() const
{
    // Stands for a unit without mappings. The methods here that ask for the container test for
    // this and then skip the mapping work.
    return nullptr;
}

IConnectionPasswords* TUnitBase::GetConnectionPasswords() const
{
    return nullptr;
}

std::unique_ptr<IUnitLoadForm> TUnitBase::CreateLoadForm(QObject*)
{
    return nullptr;
}

std::unique_ptr<IUnitLoadForm> TUnitBase::CreateProgramForm(QObject*)
{
    return nullptr;
}

bool TUnitBase::IsProjectUnit() const
{
    // CreateFromConnectedUnit refuses a copy that answers false, so a class that can be added from
    // a connected unit must override this.
    return false;
}

// ---- Forms ---------------------------------------------------------------------------------------------

int TUnitBase::ShowForm(std::unique_ptr<IUnitLoadForm> form, TUnitBase* connectedUnit)
{
    // A class without such a form gives 0, which the callers do not take for mrOk, so their
    // follow-up steps are skipped.
    if (!form)
        return 0;
    // Set before LoadView, so that the view is filled with the connected unit already known.
    if (connectedUnit)
        form->SetConnectedUnit(connectedUnit);
    form->LoadView();
    return form->ShowModal();
}

int TUnitBase::ShowLoadForm(QObject* owner, TUnitBase* connectedUnit)
{
    const int result = ShowForm(CreateLoadForm(owner), connectedUnit);
    // Asks nothing, so the result can be dropped: without the selection it is mrOk in any case.
    if (result == mrOk)
        RefreshMeshDestinationsAfterLoad(owner, false);
    return result;
}

int TUnitBase::ShowProgramForm(QObject* owner)
{
    const int result = ShowForm(CreateProgramForm(owner), nullptr);
    if (result == mrOk)
        AfterProgramForm();
    return result;
}

void TUnitBase::AfterProgramForm() {}

// Called on the connected unit, it makes a project unit of the same model and loads it from this
// one. The returned pointer does not own the unit: the list does when addToProject is set,
// otherwise the caller's `created`.
TUnitBase* TUnitBase::CreateFromConnectedUnit(QObject* owner, bool addToProject, std::unique_ptr<TUnitBase>* created)
{
    IUnitList* list = GetUnitList();
    if (!list)
        return nullptr;
    std::unique_ptr<TUnitBase> copy = CreateCopy(dynamic_cast<IObjectInterface*>(list));
    if (!copy || !copy->IsProjectUnit())
        throw EUnit(QStringLiteral("Not a TUnit"));
    const IConnectionPasswords* ourPasswords = GetConnectionPasswords();
    IConnectionPasswords* theirPasswords = copy->GetConnectionPasswords();
    // The passwords are handed over before the load form opens, so the new unit has them while it
    // loads. Either side may have none, and then nothing is copied.
    if (ourPasswords && theirPasswords) {
        theirPasswords->SetLastProgrammedPassword(ourPasswords->GetLastProgrammedPassword());
        theirPasswords->SetLastSuccessfulPassword(ourPasswords->GetLastSuccessfulPassword());
    }
    // Any other result, a cancelled form included, frees the copy on return and leaves the project
    // as it was.
    if (copy->ShowLoadForm(owner, this) != mrOk)
        return nullptr;
    list->CheckConnectedUnit(this, copy.get());
    // Taken before the move below, which leaves `copy` empty.
    TUnitBase* unit = copy.get();
    if (addToProject) {
        list->AddUnit(std::move(copy));
        return unit;
    }
    // With nowhere to put the copy it is freed on return, so nullptr is given in place of a
    // pointer to a freed unit.
    if (!created)
        return nullptr;
    *created = std::move(copy);
    return unit;
}

bool TUnitBase::ConfirmReplaceWithConnected()
{
    QString text = AppStrings().RBXQuestions.ReplaceWithModule;
    text.replace(QStringLiteral("%s"), GetUnitName());
    return MessageDlg(text, TMsgDlgType::mtWarning, mbYesNo) == mrYes;
}

// Only the model carries over: the new unit is made from the type name and gets none of this
// unit's name, address or field values.
std::unique_ptr<TUnitBase> TUnitBase::CreateCopy(IObjectInterface* owner) const
{
    return CreateUnitOfModel(FTypeName, owner);
}

// ---- Project tree ----------------------------------------------------------------------------------------

TTreeNode* TUnitBase::InsertTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* before, TTreeNode* parent)
{
    if (!tree)
        return nullptr;
    // With `before` given, the new node goes in front of it and `parent` is not used; otherwise it
    // is added under `parent`.
    TTreeNode* node = before ? tree->InsertNodeBefore(before) : tree->AddChildNode(parent);
    // The unit's own node: a subclass's AttachTreeNode adds one below the node.
    TUnitBase::AttachTreeNode(itemOwner, tree, node);
    return node;
}

void TUnitBase::AttachTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (!tree || !node)
        return;
    tree->SetNodeCaption(node, GetUnitName());
    // Stays null when the node's view class is not found. The node is then still captioned and
    // gets its children, but has no item as data and no observer that follows the unit.
    IObjectObserver* item = nullptr;
    if (const auto* itemClass = FindViewClass<TTreeViewItemClass>(UnitTreeNodeClassName))
        item = itemClass->CreateForNode(itemOwner, this, node);
    if (item)
        AddObserver(item);
    tree->SetNodeData(node, item);
    AddTreeChildNodes(itemOwner, tree, node);
}

void TUnitBase::AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node)
{
    if (IUnitMappingContainer* container = GetUnitMappingContainer())
        container->AddTreeNodes(itemOwner, tree, node);
}

// ---- Address changes and deletion ----------------------------------------------------------------------

int TUnitBase::PickNewAddress(int)
{
    // ChangeAddress takes this as nothing picked, so a unit's address can be changed that way only
    // if its class overrides this method.
    return -1;
}

bool TUnitBase::CanChangeAddress(int)
{
    return true;
}

bool TUnitBase::ChangeAddress(int address)
{
    if (!GetUnits() || !CanChangeAddress(address))
        return false;
    // The given address is only the starting point; the picked one is stored. Asked with 12 and
    // answered with 14, the unit gets 14, while 0 or less leaves the address alone.
    const int picked = PickNewAddress(address);
    if (picked <= 0)
        return false;
    SetAddress(picked, false);
    BroadcastToObservers(omValueChanged);
    return true;
}

bool TUnitBase::ConfirmDelete()
{
    return true;
}

void TUnitBase::ReleaseBroadcastMembers() {}

// ConfirmAndDelete calls this before the unit leaves the list, so an override can still find the
// unit there.
void TUnitBase::RefreshLegacyWriteMappings() {}

bool TUnitBase::ConfirmAndDelete()
{
    IUnitList* list = GetUnitList();
    if (!list)
        return false;
    // ConfirmDelete comes second, so a class's own question is put only after the user has said
    // yes to this one.
    if (MessageDlg(QStringLiteral("Are you sure you want to delete unit '") + GetUnitName() +
                       QStringLiteral("' from this project?"),
                   TMsgDlgType::mtWarning, mbYesNo) != mrYes ||
        !ConfirmDelete())
        return false;
    // Once the deletion begins it runs to the end: a step that raises does
    // not stop the next, the unit leaves the list and is freed, and then the
    // first failure passes on. Nothing is left holding a half-deleted unit.
    std::exception_ptr failure;
    // Keeps the first failure only; later ones are dropped, as they may just follow from it.
    const auto step = [&failure](const std::function<void()>& run) {
        try {
            run();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // Holds the unit once the list let go of it, so that it is freed
    // whatever happens below.
    std::unique_ptr<TObjectBasic> held;
    // The order matters: the list hears of the deletion while the unit is still in it, and the
    // records go after the unit has left. The last messages can still use the unit, because `held`
    // keeps it alive.
    step([&] { list->NotifyUnitDeleted(this); });
    step([&] { RefreshLegacyWriteMappings(); });
    step([&] { held = list->RemoveUnit(this); });
    step([&] { DeleteRecords(); });
    step([&] { BroadcastToObservers(omRefresh); });
    // Whoever shows rows of the other units reads them again: some of their
    // mappings, links and marks went with this unit.
    step([&] { AnnounceOthersChanged(this); });
    if (failure)
        std::rethrow_exception(failure);
    // Returning, like the rethrow above, destroys `held` and with it this unit. The caller must
    // not touch the unit afterwards.
    return true;
}

void TUnitBase::DeleteRecords()
{
    // Fetched before the node is deleted, so the save does not depend on the unit still being tied
    // to its document.
    TXMLBase* document = GetDocument();
    DeleteDatabaseNode();
    SaveDocumentFile(document);
}

// ---- Slots the N8 classes fill -----------------------------------------------------------------------------

void TUnitBase::OpenTelnetSession() {}

int TUnitBase::ShowTerminal()
{
    return 1;
}

int TUnitBase::ShowCommsMonitor()
{
    return 0;
}

QWidget* TUnitBase::CreateUnitFrame(QWidget*)
{
    return nullptr;
}

QWidget* TUnitBase::CreateDetailsFrame(QWidget*)
{
    return nullptr;
}

void TUnitBase::ApplyDefaultRadioNetwork() {}

void TUnitBase::ResetSensitivityBlocks() {}

// Called at the end of CompleteWithOwner, so an override finds the network information already
// set.
void TUnitBase::CreateChildObjects() {}

void TUnitBase::FreeChildObjects() {}
