/*
 * Describes the RBX expansion devices of a unit and translates between their registers and the
 * unit's register numbers. Each device type has a shared block table in base registers, as if the
 * device ID were 0; a device adds RegistersPerDevice times its ID to place them, and puts its own
 * name and a dot before each register name. The list goes the other way: it works out the device
 * ID from a register number, finds the device and lets it answer. Edits are saved first, then
 * travel as messages from the device to its list and on to the list's owner.
 */
#include "n8model/io/RBXDescriptions.h"

#include "foundation/text/StringDef.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/core/FieldBinding.h"
#include "project/units/IORegisterBlocks.h"
#include "project/units/UnitBaseObject.h"

#include <array>

namespace {

// These codes end up in the IOType of the blocks. IsBlockOfKind and ImageIndexOfRegister pass them
// to shared functions, so they must agree with the codes used there.
constexpr quint8 TypeDO = 3;
constexpr quint8 TypeDI = 0;
constexpr quint8 TypeAI = 4;
constexpr quint8 TypeAO = 6;
constexpr quint8 TypePinCount = 8;
constexpr quint8 RBXTypePinRate = 11;
constexpr quint8 TypePO = 13;
constexpr quint8 TypeError = 24;
constexpr quint8 TypeDetect = 25;
constexpr quint8 TypeErrorCount = 26;
constexpr quint8 TypeErrorCode = 27;
constexpr quint8 TypeModuleType = 28;
constexpr quint8 TypeLostLinkCount = 29;

void AddBlock(TRegBlockDescriptionArray& blocks, const QString& name, qint32 first, qint32 count, quint8 type)
{
    AddRegBlockDescription(blocks, first, count, name, type, 1, QString(), 1, QString(), QString());
}

// The status registers every type has.
void AddStatusBlocks(TRegBlockDescriptionArray& blocks, bool withAnalogueInputs, bool withPulseInputs)
{
    const auto& b = AppStrings().RBXBlocks;
    AddBlock(blocks, b.Error, 10019, 1, TypeError);
    AddBlock(blocks, b.Detect, 10020, 1, TypeDetect);
    if (withPulseInputs) {
        AddBlock(blocks, b.PinRate, 30001, 4, RBXTypePinRate);
        // Four pin rates fill 30001 to 30004, so the counts follow at 30005 and end at 30012.
        AddBlock(blocks, b.PinCount, 30005, 8, TypePinCount);
    }
    if (withAnalogueInputs)
        AddBlock(blocks, b.AI, 30001, 8, TypeAI);
    AddBlock(blocks, b.ErrorCount, 30017, 1, TypeErrorCount);
    AddBlock(blocks, b.ErrorCode, 30018, 1, TypeErrorCode);
    AddBlock(blocks, b.LostLinkCount, 30019, 1, TypeLostLinkCount);
    AddBlock(blocks, b.ModuleType, 30020, 1, TypeModuleType);
}

// The index is the device type itself. Entry 0 stays empty, as type 0 has no registers.
std::array<TRegBlockDescriptionArray, 4> BuildBlockTables()
{
    const auto& b = AppStrings().RBXBlocks;
    std::array<TRegBlockDescriptionArray, 4> tables;
    // 260S-11: 16 digital I/O, pulse inputs, pulsed outputs.
    AddBlock(tables[1], b.DO, 1, 16, TypeDO);
    AddBlock(tables[1], b.DI, 10001, 16, TypeDI);
    AddStatusBlocks(tables[1], false, true);
    AddBlock(tables[1], b.PO, 40009, 8, TypePO);
    // 260S-12: 8 digital I/O, 8 analogue inputs.
    AddBlock(tables[2], b.DO, 1, 8, TypeDO);
    AddBlock(tables[2], b.DI, 10001, 8, TypeDI);
    AddStatusBlocks(tables[2], true, false);
    AddBlock(tables[2], b.PO, 40009, 8, TypePO);
    // 260S-13: 8 digital I/O, 8 analogue outputs.
    AddBlock(tables[3], b.DO, 1, 8, TypeDO);
    AddBlock(tables[3], b.DI, 10001, 8, TypeDI);
    AddStatusBlocks(tables[3], false, false);
    AddBlock(tables[3], b.AO, 40001, 8, TypeAO);
    AddBlock(tables[3], b.PO, 40009, 8, TypePO);
    return tables;
}

bool IsBlockOfKind(const TRegBlockDescription& block, TIOTypeBroad kind)
{
    return IOTypeToBroadType(block.IOType) == kind;
}

} // namespace

// The tables are built once, on the first call, and the returned reference stays valid. Types
// outside 1 to 3 get an empty table, so callers can search or loop without checking the type.
const TRegBlockDescriptionArray& RBXBlockTable(int deviceType)
{
    static const std::array<TRegBlockDescriptionArray, 4> tables = BuildBlockTables();
    static const TRegBlockDescriptionArray none;
    return deviceType >= 1 && deviceType <= 3 ? tables[deviceType] : none;
}

QString RBXDeviceTypeName(int deviceType)
{
    const auto& t = AppStrings().RBXTypes;
    switch (deviceType) {
    case 1:
        return t.Type11;
    case 2:
        return t.Type12;
    case 3:
        return t.Type13;
    default:
        return QString();
    }
}

// ---- TRBXDeviceDescription ---------------------------------------------------------

TRBXDeviceDescription::TRBXDeviceDescription(IObjectInterface* owner) : TFieldElementsObject(owner)
{
    // None of them is in the configuration.
    FName = NewField<TFieldString>(QStringLiteral("RBX_Name"), [](TFieldString& field) {
        field.SetDatabaseElementName(QStringLiteral("Name"));
        field.SetInConfig(false);
    });
    FDeviceID = NewField<TFieldInteger>(QStringLiteral("RBX_DeviceID"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("DeviceID"));
        field.SetRange(1, 255, 1);
        field.SetInConfig(false);
    });
    // Type 0 is within the range but has no blocks and no type name, so such a device yields no
    // registers.
    FDeviceType = NewField<TFieldInteger>(QStringLiteral("RBX_DeviceType"), [](TFieldInteger& field) {
        field.SetDatabaseElementName(QStringLiteral("DeviceType"));
        field.SetRange(0, 3, 0);
        field.SetInConfig(false);
    });
    TFieldDynamic* const fields[] = {FName, FDeviceID, FDeviceType};
    GetFieldList()->AddFields(fields);
    // The reset comes after AddFields because the list can only reset fields it already holds.
    GetFieldList()->ResetAllFields();
    SetEditFormClass(N8ViewClasses().RBXDescriptionForm);
    SetListItemClass(N8ViewClasses().RBXDescriptionHeadingRow);
    SetListDataItemClass(N8ViewClasses().RBXDescriptionRow);
}

QString TRBXDeviceDescription::GetName() const
{
    return FName->GetValue();
}

int TRBXDeviceDescription::GetDeviceID() const
{
    return FDeviceID->GetValue();
}

int TRBXDeviceDescription::GetDeviceType() const
{
    return FDeviceType->GetValue();
}

QString TRBXDeviceDescription::GetDeviceTypeName() const
{
    return RBXDeviceTypeName(GetDeviceType());
}

// Gives null when the device has no owner or the owner is not such a list; callers have to allow
// for that.
TRBXDeviceDescriptionList* TRBXDeviceDescription::GetList() const
{
    return dynamic_cast<TRBXDeviceDescriptionList*>(GetOwner());
}

TRegBlockDescriptionArray TRBXDeviceDescription::GetBlockTable() const
{
    return RBXBlockTable(GetDeviceType());
}

// An empty list of kinds means all blocks, not none.
TIORegisterDescriptionArray TRBXDeviceDescription::GetRegisterDescriptions() const
{
    return GetRegisterDescriptionsOfKinds({});
}

TIORegisterDescriptionArray TRBXDeviceDescription::GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const
{
    return GetRegisterDescriptionsOfKinds({kind});
}

// Blocks are copied, shifted and renamed before they are expanded, because the table is shared by
// all devices of the type. The result is grouped in the order of kinds and, within a kind, in
// table order; a kind named twice brings its registers twice. With no kinds given, the whole table
// comes in its own order.
TIORegisterDescriptionArray TRBXDeviceDescription::GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds) const
{
    const TRegBlockDescriptionArray& table = RBXBlockTable(GetDeviceType());
    const QString prefix = GetName() + QLatin1Char('.');
    // For device ID 2, the error register 10019 becomes 10019 + 2 * RegistersPerDevice.
    const qint32 offset = RegistersPerDevice * GetDeviceID();
    TIORegisterDescriptionArray descriptions;
    const auto expand = [&](const TRegBlockDescription& block) {
        TRegBlockDescription placed = block;
        placed.StartRegister += offset;
        placed.Name = prefix + block.Name;
        ExpandRegBlock(descriptions, placed);
    };
    if (kinds.isEmpty()) {
        for (const TRegBlockDescription& block : table)
            expand(block);
        return descriptions;
    }
    for (TIOTypeBroad kind : kinds)
        for (const TRegBlockDescription& block : table)
            if (IsBlockOfKind(block, kind))
                expand(block);
    return descriptions;
}

// Undoes ToDeviceRegister. It does not check that the register belongs to this device; for a
// foreign one the later search of the block table decides.
qint32 TRBXDeviceDescription::ToBaseRegister(qint32 reg) const
{
    return reg - RegistersPerDevice * GetDeviceID();
}

qint32 TRBXDeviceDescription::ToDeviceRegister(qint32 reg) const
{
    return reg + RegistersPerDevice * GetDeviceID();
}

// Finds the block first and expands only that one, then picks the register from the result. The
// name and number are still those of the base table. A default description means that no block
// holds the register.
TIORegisterDescription TRBXDeviceDescription::GetBaseRegisterDescription(qint32 baseRegister) const
{
    const TRegBlockDescriptionArray& table = RBXBlockTable(GetDeviceType());
    int block = -1;
    int offset = 0;
    if (!FindRegBlockOfRegister(table, baseRegister, block, offset))
        return TIORegisterDescription();
    TIORegisterDescriptionArray expanded;
    ExpandRegBlock(expanded, table.at(block));
    const int index = IndexOfIORegister(expanded, baseRegister);
    return index >= 0 ? expanded.at(index) : TIORegisterDescription();
}

TIORegisterDescription TRBXDeviceDescription::GetRegisterDescription(qint32 reg) const
{
    TIORegisterDescription d = GetBaseRegisterDescription(ToBaseRegister(reg));
    // A negative register number marks the default description returned when nothing was found.
    // Without this test the device name would be put before an empty name.
    if (d.Register < 0)
        return TIORegisterDescription();
    d.Name = GetName() + QLatin1Char('.') + d.Name;
    d.Register = reg;
    // Both numbers came from the base table, so both are replaced by the register that was asked
    // for.
    d.BlockRegister = reg;
    return d;
}

quint8 TRBXDeviceDescription::IOTypeOfBaseRegister(qint32 baseRegister) const
{
    int block = -1;
    int offset = 0;
    const TRegBlockDescriptionArray& table = RBXBlockTable(GetDeviceType());
    return FindRegBlockOfRegister(table, baseRegister, block, offset) ? table.at(block).IOType : IOTypeNone;
}

QString TRBXDeviceDescription::NameOfBaseRegister(qint32 baseRegister) const
{
    int block = -1;
    int offset = 0;
    const TRegBlockDescriptionArray& table = RBXBlockTable(GetDeviceType());
    if (!FindRegBlockOfRegister(table, baseRegister, block, offset))
        return QString();
    // Only a positive offset becomes part of the name: offset 3 gives the block name followed by
    // 3, offset 0 the bare block name.
    return offset > 0 ? table.at(block).Name + QString::number(offset) : table.at(block).Name;
}

int TRBXDeviceDescription::ImageIndexOfRegister(qint32 reg) const
{
    return IOTypeImageIndex(IOTypeOfBaseRegister(ToBaseRegister(reg)), false);
}

QString TRBXDeviceDescription::RegisterName(qint32 reg) const
{
    const QString name = NameOfBaseRegister(ToBaseRegister(reg));
    // An unknown register gives an empty string rather than the device name with a trailing dot.
    return name.isEmpty() ? QString() : GetName() + QLatin1Char('.') + name;
}

// A device outside a list has nothing to clash with, so any ID counts as unique. The device itself
// is left out of the comparison, which lets it keep its current ID while it is edited.
bool TRBXDeviceDescription::IsDeviceIDUniqueInList(int id) const
{
    const TRBXDeviceDescriptionList* list = GetList();
    return !list || list->IsDeviceIDUnique(id, this);
}

bool TRBXDeviceDescription::IsNameUniqueInList(const QString& name) const
{
    const TRBXDeviceDescriptionList* list = GetList();
    return !list || list->IsNameUnique(name, this);
}

// Sets the three values without testing them for duplicates; IsDeviceIDUniqueInList and
// IsNameUniqueInList answer that question separately.
void TRBXDeviceDescription::SetFromForm(const QString& name, int deviceID, IObjectInterface* sender, int deviceType)
{
    FName->SetValue(name);
    FDeviceID->SetValue(deviceID);
    FDeviceType->SetValue(deviceType);
    {
        // The batch has its own scope so that it is committed and closed before the messages go
        // out. Receivers then run after the save, not in the middle of it.
        TDocumentSaveBatch batch;
        SaveToDatabase(false);
        batch.Commit();
    }
    TObjectMessage message = InitObjectMessage(omValueChanged, this, IndexInOwner());
    BroadcastMessage(message, sender);
    SendMessageToOwner(message, sender);
}

// Copies the three values into a new device that names target as its owner but is not yet in it.
// The caller owns the result until it hands it to AddItem, as CopyTo does.
std::unique_ptr<TRBXDeviceDescription> TRBXDeviceDescription::Clone(TRBXDeviceDescriptionList* target) const
{
    auto copy = std::make_unique<TRBXDeviceDescription>(target);
    copy->FName->SetValue(GetName());
    copy->FDeviceID->SetValue(GetDeviceID());
    copy->FDeviceType->SetValue(GetDeviceType());
    return copy;
}

// ---- TRBXDeviceDescriptionList -------------------------------------------------------

TRBXDeviceDescriptionList::TRBXDeviceDescriptionList(IObjectInterface* owner) : TObjectListBase(owner)
{
    SetMaxCount(MaxDevices);
    SetItemClass(&MakeObjectOfClass<TRBXDeviceDescription>);
    SetDatabaseElementName(QStringLiteral("RBXs"));
    SetItemEditFormClass(N8ViewClasses().RBXDescriptionForm);
    SetListItemClass(N8ViewClasses().RBXDescriptionHeadingRow);
    SetListFrameClass(N8ViewClasses().RBXDescriptionsFrame);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitRBXDescriptions")));
}

TRBXDeviceDescription* TRBXDeviceDescriptionList::Device(int index) const
{
    return TRBXDeviceDescription::AsRBXDeviceDescription(GetItem(index));
}

TRBXDeviceDescription* TRBXDeviceDescriptionList::AddDevice(const QString& name, int deviceID, IObjectInterface* sender,
                                                            int deviceType)
{
    auto device = std::make_unique<TRBXDeviceDescription>(this);
    // The values are set before the device joins the list. HandleMessage ignores a sender that is
    // not among its items, so this step raises no item change in the list.
    device->SetFromForm(name, deviceID, sender, deviceType);
    return static_cast<TRBXDeviceDescription*>(AddItem(std::move(device), QStringLiteral("tr"), sender, false));
}

// Reverses the shift by device ID and returns 0 when no ID fits. This works only while
// RegistersPerDevice is at least 20, the highest register offset in the block tables (30020); with
// a smaller value the last registers would count towards the next ID.
int TRBXDeviceDescriptionList::DeviceIDOfRegister(qint32 reg)
{
    if (reg < 0)
        return 0;
    // The ten-thousands digit is the register space: 0 and 1 for digital, 3 and 4 for analogue
    // registers. 2 and everything from 5 up are refused.
    const int space = reg / 10000;
    if (space != 0 && space != 1 && space != 3 && space != 4)
        return 0;
    // Registers count from 1 within a space, hence the - 1: the last register of a device would
    // otherwise fall to the next one. Base registers, such as 10001, give 0 and so belong to no
    // device.
    const int id = ((reg % 10000) - 1) / TRBXDeviceDescription::RegistersPerDevice;
    return id >= 1 && id <= 255 ? id : 0;
}

TRBXDeviceDescription* TRBXDeviceDescriptionList::FindDeviceOfRegister(qint32 reg) const
{
    const int id = DeviceIDOfRegister(reg);
    return id > 0 ? FindByDeviceID(id) : nullptr;
}

TRBXDeviceDescription* TRBXDeviceDescriptionList::FindByDeviceID(int id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i); device && device->GetDeviceID() == id)
            return device;
    return nullptr;
}

QList<int> TRBXDeviceDescriptionList::GetDeviceIDs() const
{
    QList<int> ids;
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i))
            ids.append(device->GetDeviceID());
    return ids;
}

// Gives the lowest unused ID. As long as the list holds fewer than MaxDevices devices, one of the
// IDs 1 to MaxDevices must be free; -1 means that all of them are taken.
int TRBXDeviceDescriptionList::FreeDeviceID() const
{
    const QList<int> ids = GetDeviceIDs();
    for (int id = 1; id <= MaxDevices; ++id)
        if (!ids.contains(id))
            return id;
    return -1;
}

// The device passed as except is compared by address and left out; with null, every device counts.
bool TRBXDeviceDescriptionList::IsDeviceIDUnique(int id, const TRBXDeviceDescription* except) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i); device && device != except && device->GetDeviceID() == id)
            return false;
    return true;
}

bool TRBXDeviceDescriptionList::IsNameUnique(const QString& name, const TRBXDeviceDescription* except) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i); device && device != except && device->GetName() == name)
            return false;
    return true;
}

TIORegisterDescriptionArray TRBXDeviceDescriptionList::GetRegisterDescriptions() const
{
    return GetRegisterDescriptionsOfKinds({});
}

TIORegisterDescriptionArray TRBXDeviceDescriptionList::GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const
{
    return GetRegisterDescriptionsOfKinds({kind});
}

// Devices follow each other in list order, and kinds are grouped within each device, not across
// the whole list.
TIORegisterDescriptionArray
TRBXDeviceDescriptionList::GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds) const
{
    TIORegisterDescriptionArray descriptions;
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i))
            descriptions += device->GetRegisterDescriptionsOfKinds(kinds);
    return descriptions;
}

// Gives a default description both when the number fits no device ID and when no device in the
// list has that ID.
TIORegisterDescription TRBXDeviceDescriptionList::GetRegisterDescription(qint32 reg) const
{
    const TRBXDeviceDescription* device = FindDeviceOfRegister(reg);
    return device ? device->GetRegisterDescription(reg) : TIORegisterDescription();
}

QString TRBXDeviceDescriptionList::GetDefaultNamePrefix()
{
    return QStringLiteral("EXP_IO_");
}

void TRBXDeviceDescriptionList::CopyTo(TRBXDeviceDescriptionList* target) const
{
    // Copying a list onto itself would delete the items before they could be cloned.
    if (!target || target == this)
        return;
    // The batch spans the deletion, the additions and the save, and is committed only after the
    // last of them.
    TDocumentSaveBatch batch;
    target->DeleteAllItems(false, true, nullptr);
    for (int i = 0; i < GetCount(); ++i)
        if (TRBXDeviceDescription* device = Device(i))
            target->AddItem(device->Clone(target), QStringLiteral("tr"), nullptr, true);
    SaveDocumentFile(target->GetDocument());
    batch.Commit();
}

// Turns a value change of one device into two messages: observers of the list hear that an item
// changed, the owner that an RBX description changed. Other codes and senders that are not in the
// list end here.
void TRBXDeviceDescriptionList::HandleMessage(TObjectMessage message, IObjectInterface* skipObserver)
{
    if (message.Code != omValueChanged)
        return;
    TObjectBasic* item = message.Sender;
    const int index = IndexOf(item);
    if (index < 0)
        return;
    TObjectMessage changed = InitObjectMessage(omItemChanged, this, -1);
    changed.Item = item;
    changed.Index = index;
    BroadcastMessage(changed, skipObserver);
    // The incoming message is reused for the owner, so fields not set here keep what the device
    // put in them. The sender becomes the list and the device moves to Item.
    message.Code = omRBXDescriptionChanged;
    message.Sender = this;
    message.Item = item;
    SendMessageToOwner(message, skipObserver);
}

void TRBXDeviceDescriptionList::LoadFromDatabase(bool deep)
{
    LoadItemsFromElements(deep, QStringLiteral("tr"));
}

void TRBXDeviceDescriptionList::SaveToDatabase(bool deep)
{
    if (!IsDatabaseBound())
        return;
    // A deep save rewrites the row elements of all items; a shallow one only saves the document
    // with the elements as they are. A list without a database element does neither.
    if (deep)
        RewriteItemElements(deep, QStringLiteral("tr"));
    else
        SaveDocumentFile(GetDocument());
}
