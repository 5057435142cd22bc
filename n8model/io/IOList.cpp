/*
 * Answers questions about a unit's registers: which exist, what they are called, how often they
 * are used and which are free. Fixed descriptions come from the records held by the info object;
 * the list then lays the names of its own points and the usage counts over them and can append the
 * registers of RBX devices. Mark and release calls maintain the usage counts, which the
 * descriptions and the search for a free register read. The rest builds tree nodes and frames for
 * each kind of point and stores the list in the project.
 */
#include "n8model/io/IOList.h"

#include "n8model/N8ViewClasses.h"
#include "n8model/io/RBXDescriptions.h"
#include "project/units/IORegisterBlocks.h"

// ---- TIOsInfo --------------------------------------------------------------------

void TIOsInfo::SetPrimaryRecord(const TIODescListsRecord* record)
{
    // The record is kept as the primary one and as sub-unit 0, and both must change together:
    // address lookups use the first, lookups by kind the second. Only the pointer is stored, so
    // the record has to outlive this object.
    FPrimary = record;
    if (FRecords.isEmpty())
        FRecords.append(record);
    else
        FRecords[0] = record;
}

void TIOsInfo::SetSecondRecord(const TIODescListsRecord* record)
{
    // Fills up with null so that index 1 exists even when no primary record has been set; setting
    // that one later replaces the null at index 0.
    while (FRecords.size() < 2)
        FRecords.append(nullptr);
    FRecords[1] = record;
}

const TIODescListsRecord* TIOsInfo::SubUnitRecord(int index) const
{
    // Gives null for an index out of range as well as for a place not yet filled, so callers need
    // only one test.
    return index >= 0 && index < int(FRecords.size()) ? FRecords.at(index) : nullptr;
}

int TIOsInfo::IndexOfRegister(qint32 address) const
{
    return FPrimary ? IndexOfIORegister(FPrimary->AllDescriptions, address) : -1;
}

TIORegisterDescription TIOsInfo::GetRegisterDescription(qint32 address) const
{
    // The primary record has precedence. An address it does not list, or a missing record, gets a
    // description derived from the address ranges instead.
    const int index = IndexOfRegister(address);
    if (index >= 0)
        return FPrimary->AllDescriptions.at(index);
    return DescribeRegisterFromRestrictions(FRanges, address);
}

TIORegisterDescriptionArray TIOsInfo::GetAllRegisterDescriptions() const
{
    return FPrimary ? FPrimary->AllDescriptions : TIORegisterDescriptionArray();
}

TIORegisterDescriptionArray TIOsInfo::GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const
{
    return GetSubUnitRegisterDescriptionsOfKind(0, kind);
}

TIORegisterDescriptionArray TIOsInfo::GetSubUnitRegisterDescriptionsOfKind(int index, TIOTypeBroad kind) const
{
    const TIODescListsRecord* record = SubUnitRecord(index);
    if (!record)
        return {};
    switch (kind) {
    case TIOTypeBroad::tIOB_DigIn:
        return record->DigitalInputDescriptions;
    case TIOTypeBroad::tIOB_DigOut:
        return record->DigitalOutputDescriptions;
    case TIOTypeBroad::tIOB_AnalogueIn:
        return record->AnalogueInputDescriptions;
    case TIOTypeBroad::tIOB_AnalogueOut:
        return record->AnalogueOutputDescriptions;
    // Any other kind has no list of its own in the record and gives an empty result.
    default:
        return {};
    }
}

TIORegisterDescriptionArray TIOsInfo::GetSubUnitRegisterDescriptionsOfKinds(int index,
                                                                            const TIOTypeBroadArray& kinds) const
{
    // The result follows the order of the kinds, not of the addresses, and a kind named twice
    // brings its registers twice.
    TIORegisterDescriptionArray descriptions;
    for (TIOTypeBroad kind : kinds)
        descriptions += GetSubUnitRegisterDescriptionsOfKind(index, kind);
    return descriptions;
}

QString TIOsInfo::GetRegisterName(qint32 address) const
{
    const int index = IndexOfRegister(address);
    return index >= 0 ? FPrimary->AllDescriptions.at(index).Name : QString();
}

int TIOsInfo::GetImageIndex(qint32 address) const
{
    const int index = IndexOfRegister(address);
    return index >= 0 ? IOTypeImageIndex(FPrimary->AllDescriptions.at(index).IOType, false) : -1;
}

bool TIOsInfo::FindAddressRange(qint32 address, TIOAddressRestrictionRange& range) const
{
    // The position is used only after a successful search; on failure the caller's range stays
    // unchanged.
    int position = 0;
    if (!FindIORestrictionRange(FRanges, address, position))
        return false;
    range = FRanges.at(position);
    return true;
}

TIOAddressRestrictionRangeArray TIOsInfo::GetSubUnitRestrictionRanges(int index) const
{
    const TIODescListsRecord* record = SubUnitRecord(index);
    return record ? record->RestrictionRanges : TIOAddressRestrictionRangeArray();
}

// ---- TIOs ------------------------------------------------------------------------

TIOs::TIOs(IObjectInterface* ownerUnit)
    : TObjectListBase(ownerUnit), FInfo(std::make_unique<TIOsInfo>(this)),
      FUsage(std::make_unique<TAddressIntegerList>())
{
    SetKeepItemsOnReset(true);
    SetTreeItemClass(FindViewClass<TTreeViewItemClass>(QStringLiteral("TTreeViewUnitIOs")));
}

TIOs::~TIOs()
{
    // The points go first: they refer to the list.
    while (GetCount() > 0) {
        // Deleting from the end avoids moving the remaining points. The points go while the info
        // and usage members still exist, since members are destroyed after this body. An exception
        // must not leave a destructor, as that would end the program, so it is dropped and the
        // loop goes on.
        try {
            Delete(GetCount() - 1).reset();
        } catch (...) {
        }
    }
}

TIO* TIOs::Point(int index) const
{
    return TIO::AsIO(GetItem(index));
}

TIO* TIOs::FindByAddress(qint32 address) const
{
    // Searches from the start and returns the first point with the address, so the earlier of two
    // points with equal addresses wins.
    for (int i = 0; i < GetCount(); ++i)
        if (TIO* point = Point(i); point && point->GetAddress() == address)
            return point;
    return nullptr;
}

bool TIOs::IsNameUnique(const QString& name, const TIO* point) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TIO* other = Point(i);
        if (!other || other == point)
            continue;
        // Both names of another point are taken, even when its display name hides the default one.
        // Otherwise that point could not return to its default name without a clash. The point
        // being named is skipped, so it may keep its own name; with a null point every name
        // counts.
        if (other->GetDefaultName() == name || other->GetDisplayName() == name)
            return false;
    }
    return true;
}

void TIOs::ApplyNames(TIORegisterDescriptionArray& descriptions) const
{
    for (TIORegisterDescription& description : descriptions) {
        // An empty display name leaves the name from the record in place. The usage count is set
        // for each description, whether or not a point exists for it.
        if (const TIO* point = FindByAddress(description.Register)) {
            const QString name = point->GetDisplayName();
            if (!name.isEmpty())
                description.Name = name;
        }
        ApplyRegisterUsageOne(description);
    }
}

void TIOs::AppendRBX(TIORegisterDescriptionArray& descriptions, const TIOTypeBroadArray& kinds, bool withRBX) const
{
    // Does nothing without a device list. It runs after the names have been applied, so the
    // appended registers keep the names and counts their devices supply.
    if (withRBX && FRBXDevices)
        descriptions += FRBXDevices->GetRegisterDescriptionsOfKinds(kinds);
}

TIORegisterDescriptionArray TIOs::GetRegisterDescriptions(bool withRBX) const
{
    TIORegisterDescriptionArray descriptions = FInfo->GetAllRegisterDescriptions();
    ApplyNames(descriptions);
    AppendRBX(descriptions, {}, withRBX);
    return descriptions;
}

TIORegisterDescriptionArray TIOs::GetRegisterDescriptionsOfKind(TIOTypeBroad kind, bool withRBX) const
{
    TIORegisterDescriptionArray descriptions = FInfo->GetRegisterDescriptionsOfKind(kind);
    ApplyNames(descriptions);
    // The comparison relies on the declared order of the kinds. A kind outside these limits adds
    // no device registers.
    if (kind >= TIOTypeBroad::tIOB_DigIn && kind <= TIOTypeBroad::tIOB_AnalogueOut)
        AppendRBX(descriptions, {kind}, withRBX);
    return descriptions;
}

TIORegisterDescriptionArray TIOs::GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds, bool withRBX) const
{
    // No kinds means no restriction here, so the complete list is returned. The sub-unit variant
    // below has no such rule: there an empty list brings none of the sub-unit's own registers.
    if (kinds.isEmpty())
        return GetRegisterDescriptions(withRBX);
    TIORegisterDescriptionArray descriptions = FInfo->GetSubUnitRegisterDescriptionsOfKinds(0, kinds);
    ApplyNames(descriptions);
    AppendRBX(descriptions, kinds, withRBX);
    return descriptions;
}

TIORegisterDescriptionArray TIOs::GetSubUnitRegisterDescriptions(int index, const TIOTypeBroadArray& kinds,
                                                                 bool withRBX) const
{
    TIORegisterDescriptionArray descriptions = FInfo->GetSubUnitRegisterDescriptionsOfKinds(index, kinds);
    ApplyNames(descriptions);
    AppendRBX(descriptions, kinds, withRBX);
    return descriptions;
}

TIORegisterDescription TIOs::GetRegisterDescription(int address) const
{
    TIORegisterDescription description = FInfo->GetRegisterDescription(address);
    // An empty name is taken as the sign that the unit itself does not describe the register, and
    // only then are the devices asked. Their answer counts if its register number is not negative;
    // otherwise the first description remains.
    if (description.Name.isEmpty() && FRBXDevices)
        if (const TRBXDeviceDescription* device = FRBXDevices->FindDeviceOfRegister(address)) {
            const TIORegisterDescription fromDevice = device->GetRegisterDescription(address);
            if (fromDevice.Register >= 0)
                description = fromDevice;
        }
    // Wrapped in an array of one so that the point's name and the usage count are applied by the
    // same code as for whole lists. A point's name therefore also replaces a device's name.
    TIORegisterDescriptionArray one{description};
    ApplyNames(one);
    return one.first();
}

TIORegisterDescriptionArray TIOs::GetSubUnitRegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const
{
    return GetSubUnitRegisterDescriptions(subUnit, kinds, true);
}

QString TIOs::GetRegisterName(int address) const
{
    // A point decides the name alone: its display name is returned as it is, and the default is
    // looked up only for an address without a point.
    if (const TIO* point = FindByAddress(address))
        return point->GetDisplayName();
    return GetDefaultRegisterName(address);
}

QString TIOs::GetDefaultRegisterName(int address) const
{
    // The unit's own record comes before the devices. An address known to neither gives a null
    // string.
    const QString name = FInfo->GetRegisterName(address);
    if (!name.isEmpty())
        return name;
    if (FRBXDevices)
        if (const TRBXDeviceDescription* device = FRBXDevices->FindDeviceOfRegister(address))
            return device->RegisterName(address);
    return QString();
}

int TIOs::GetRegisterImageIndex(qint32 address) const
{
    // Tested first because the info object reports an unknown register as -1, whereas this method
    // ends with image 0 for a register that nobody knows.
    if (FInfo->IndexOfRegister(address) >= 0)
        return FInfo->GetImageIndex(address);
    if (FRBXDevices)
        if (const TRBXDeviceDescription* device = FRBXDevices->FindDeviceOfRegister(address))
            return device->ImageIndexOfRegister(address);
    return 0;
}

int TIOs::GetRegisterCount(int address) const
{
    // A total below zero is reported as no use.
    return qMax(0, FUsage->GetUsageTotal(address));
}

bool TIOs::FindAddressRange(int address, TIOAddressRestrictionRange& range) const
{
    return FInfo->FindAddressRange(address, range);
}

TIOAddressRestrictionRangeArray TIOs::GetAddressRanges(int list) const
{
    // Any list other than the full one means the second record; if that was not set, the result is
    // empty.
    return FInfo->GetSubUnitRestrictionRanges(list == IORegisterListFull ? 0 : 1);
}

// ---- Usage ----------------------------------------------------------------------

namespace {

// One register unless the count is above 1.
qint32 MarkCount(qint32 count)
{
    return count > 1 ? count : 1;
}

// Lowers only counts that are above 0, so that a release without its mark
// cannot take away another kind's use of the register.
void UnmarkGuarded(TAddressIntegerList& usage, qint32 first, qint32 count, int kind)
{
    // For first 501 and count 3 this visits 501, 502 and 503. The sum is formed in 64 bits because
    // first plus count could overflow 32 bits near the upper limit. Each register is tested by
    // itself, since part of a block may already have been released.
    for (qint64 address = first; address < qint64(first) + MarkCount(count); ++address)
        if (usage.GetUsage(qint32(address), kind) > 0)
            usage.RemoveUsage(qint32(address), kind);
}

} // namespace

void TIOs::MarkRegistersUsedBy(qint32 first, qint32 count)
{
    // Kind 0 is the count that decides whether a register is free; kind 1, used by the other pair
    // of methods, is kept apart from it. A block must be released with the same kind, first
    // register and count, or some counts stay raised.
    FUsage->AddUsageRange(first, MarkCount(count), 0);
}

void TIOs::UnmarkRegistersUsedBy(qint32 first, qint32 count)
{
    UnmarkGuarded(*FUsage, first, count, 0);
}

void TIOs::MarkRegistersUsedAs(qint32 first, qint32 count)
{
    FUsage->AddUsageRange(first, MarkCount(count), 1);
}

void TIOs::UnmarkRegistersUsedAs(qint32 first, qint32 count)
{
    UnmarkGuarded(*FUsage, first, count, 1);
}

void TIOs::ApplyRegisterUsage(TIORegisterDescriptionArray& descriptions) const
{
    for (TIORegisterDescription& description : descriptions)
        ApplyRegisterUsageOne(description);
}

void TIOs::ApplyRegisterUsageOne(TIORegisterDescription& description) const
{
    description.UsageCount = qMax(0, FUsage->GetUsageTotal(description.Register));
}

bool TIOs::IsRegisterFree(qint32 address) const
{
    // Looks at kind 0 only, so a register marked solely through MarkRegistersUsedAs is still
    // reported as free.
    return FUsage->GetUsage(address, 0) <= 0;
}

qint32 TIOs::FindFreeAddress(qint32 start, qint32 last) const
{
    return FUsage->FindFreeAddress(start, last);
}

qint32 TIOs::FindFreeRegister(int recordIndex, qint32 start) const
{
    // Falls back to the primary record when the requested one is missing; without either there are
    // no ranges to search and the result is -1.
    const TIODescListsRecord* record = FInfo->SubUnitRecord(recordIndex);
    if (!record)
        record = FInfo->SubUnitRecord(0);
    if (!record)
        return -1;
    const TIOAddressRestrictionRangeArray& ranges = record->RestrictionRanges;
    int position = 0;
    // The result is not tested because a start between two ranges is valid too: the loop then
    // raises the candidate to the first address of the next range.
    FindIORestrictionRange(ranges, start, position);
    // Held in 64 bits because the step past a range's last address could overflow a 32-bit number.
    qint64 candidate = start;
    for (; position < int(ranges.size()); ++position) {
        const TIOAddressRestrictionRange& range = ranges.at(position);
        if (candidate < range.First)
            candidate = range.First;
        // Input ranges are passed over, and so are ranges that the candidate has already left
        // behind. With ranges 1 to 3000 and 501 to 3000 and a start of 600, the first search
        // covers 600 to 3000. If it finds nothing, the candidate becomes 3001 and the second range
        // is not searched again.
        if (DirectionMatches(range.Direction, ioDirectionOutput) && candidate <= range.Last) {
            const qint32 found = FUsage->FindFreeAddress(qint32(candidate), range.Last);
            if (found >= 0)
                return found;
        }
        candidate = qint64(range.Last) + 1;
    }
    return -1;
}

// ---- Views and project XML ------------------------------------------------------

TTreeNode* TIOs::AddTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddIOTreeNode(itemOwner, tree, parentNode);
}

TTreeNode* TIOs::AddIOTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    if (!tree)
        return nullptr;
    // The item class of the list marks the node to expand when selected.
    TTreeNode* node = TObjectListBase::AddTreeNode(itemOwner, tree, parentNode);
    // The call order is the order in which the child nodes appear under the list's node.
    AddDigitalInputsTreeNode(itemOwner, tree, node);
    AddDigitalOutputsTreeNode(itemOwner, tree, node);
    AddPulsedOutputsTreeNode(itemOwner, tree, node);
    AddAnalogueInputsTreeNode(itemOwner, tree, node);
    AddAnalogueOutputsTreeNode(itemOwner, tree, node);
    return node;
}

TTreeNode* TIOs::AddKindTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode, const char* itemClassName)
{
    if (!tree)
        return nullptr;
    TTreeNode* node = tree->AddChildNode(parentNode);
    // The class is looked up by name. If none is registered the node is still added, with null as
    // its data and no view to load.
    const auto* itemClass = FindViewClass<TTreeViewItemClass>(QString::fromLatin1(itemClassName));
    IObjectObserver* item = itemClass ? itemClass->CreateForNode(itemOwner, this, node) : nullptr;
    // The item is attached to its node before its view loads, so code run by the loading finds the
    // node complete.
    tree->SetNodeData(node, item);
    if (item)
        item->LoadView();
    return node;
}

TTreeNode* TIOs::AddDigitalInputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddKindTreeNode(itemOwner, tree, parentNode, "TTreeViewUnitDigitalInputs");
}

TTreeNode* TIOs::AddDigitalOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddKindTreeNode(itemOwner, tree, parentNode, "TTreeViewUnitDigitalOutputs");
}

TTreeNode* TIOs::AddPulsedOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddKindTreeNode(itemOwner, tree, parentNode, "TTreeViewUnitPulsedOutputs");
}

TTreeNode* TIOs::AddAnalogueInputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddKindTreeNode(itemOwner, tree, parentNode, "TTreeViewUnitAnalogueInputs");
}

TTreeNode* TIOs::AddAnalogueOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode)
{
    return AddKindTreeNode(itemOwner, tree, parentNode, "TTreeViewUnitAnalogueOutputs");
}

// Collects the points the test accepts, in list order; null entries never reach the test. The test
// is a plain function pointer, so the lambdas passed below must not capture anything.
TObjectArray TIOs::PointsWhere(bool (*accepts)(TObjectBasic* point)) const
{
    TObjectArray points;
    for (int i = 0; i < GetCount(); ++i)
        if (TIO* point = Point(i); point && accepts(point))
            points.append(point);
    return points;
}

QWidget* TIOs::CreateKindFrame(QWidget* parent, const TFrameViewClass* frameClass, bool (*accepts)(TObjectBasic* point))
{
    // Without a frame class for the kind no widget is created and the caller gets null. The points
    // are selected anew on each call.
    return frameClass ? frameClass->CreateForObjects(parent, PointsWhere(accepts), this) : nullptr;
}

QWidget* TIOs::CreateDigitalInputsFrame(QWidget* parent)
{
    // The cast gives null for a point of another kind, which makes it the test for membership; the
    // four methods below select their points in the same way.
    return CreateKindFrame(parent, N8ViewClasses().DigitalInputsFrame,
                           [](TObjectBasic* point) { return TIODin::AsIODin(point) != nullptr; });
}

QWidget* TIOs::CreateDigitalOutputsFrame(QWidget* parent)
{
    return CreateKindFrame(parent, N8ViewClasses().DigitalOutputsFrame,
                           [](TObjectBasic* point) { return TIODot::AsIODot(point) != nullptr; });
}

QWidget* TIOs::CreatePulsedOutputsFrame(QWidget* parent)
{
    return CreateKindFrame(parent, N8ViewClasses().PulsedOutputsFrame,
                           [](TObjectBasic* point) { return TIOPot::AsIOPot(point) != nullptr; });
}

QWidget* TIOs::CreateAnalogueInputsFrame(QWidget* parent)
{
    return CreateKindFrame(parent, N8ViewClasses().AnalogueInputsFrame,
                           [](TObjectBasic* point) { return TIOAin::AsIOAin(point) != nullptr; });
}

QWidget* TIOs::CreateAnalogueOutputsFrame(QWidget* parent)
{
    return CreateKindFrame(parent, N8ViewClasses().AnalogueOutputsFrame,
                           [](TObjectBasic* point) { return TIOAot::AsIOAot(point) != nullptr; });
}

void TIOs::BindDatabaseNode(TXMLBase* document, TXMLNode node)
{
    // The list binds its own node first; its points are then matched to their elements by ID, so
    // the order of the elements need not be that of the points.
    TObjectListBase::BindDatabaseNode(document, node);
    BindItemsByID(document, node);
}

void TIOs::LoadFromDatabase(bool deep)
{
    LoadItems(deep);
}

void TIOs::SaveToDatabase(bool deep)
{
    TDocumentSaveBatch batch;
    // The points are saved as deep whatever the caller asked for, which leaves the writing of the
    // project file to the single call below and avoids one write per point.
    SaveItems(true);
    if (!deep)
        SaveDocumentFile(GetDocument());
    // Reached only when all saves have succeeded; an exception before it leaves the batch without
    // a commit.
    batch.Commit();
}
