/*
 * Connects tree nodes to model objects: an item sits on a node, gives it its pictures, creates the
 * frame that shows the bound object and, for unit nodes, follows the unit's messages. Adding runs
 * in a fixed order: the node is made and captioned, a registered item class creates the item, the
 * node receives it as its data, and then the item loads its view. Unit items rename their node
 * themselves but hand refresh and replacement messages to their owner, which may free them in
 * response. The item classes are registered by name at the end, for the lifetime of a service
 * scope.
 */
#include "views/tree/TreeViewItemObject.h"

#include "foundation/objects/ObjectListBase.h"
#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/io/IOList.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "project/units/UnitBaseObject.h"
#include "views/frames/FrameView.h"
#include "views/tree/ProjectTreeModel.h"

#include <QObject>

// ---- TTreeViewItem -----------------------------------------------------------------------------------

TTreeViewItem::TTreeViewItem(QObject* owner, TObjectBase* object, TTreeNode* node)
    : FBoundObject(object), FOwner(owner), FNode(node)
{}

// Derived parts are already destroyed here, so this reaches just the empty base detach; a class
// that observes something has to detach in its own destructor, as the unit items do.
TTreeViewItem::~TTreeViewItem()
{
    try {
        TTreeViewItem::DetachFromModel();
    } catch (...) {
        // An item being freed cannot do anything about it.
    }
    // The navigator frees a node's frame before its item; a frame still
    // here would show (and read) a model object nobody follows any more.
    if (QWidget* frame = FFrame.data()) {
        // Cleared first, so that code run while the frame is detached and deleted no longer finds
        // it through this item.
        FFrame = nullptr;
        // A failure here is swallowed so that the frame is still deleted and no exception leaves
        // the destructor.
        try {
            if (TFrame_View* view = AsFrame_View(frame))
                view->DetachFromModel();
        } catch (...) {
        }
        delete frame;
    }
}

QWidget* TTreeViewItem::CreateFrame(QWidget* parent)
{
    return FBoundObject ? FBoundObject->CreateView(parent) : nullptr;
}

// Empty by default. A class that calls ApplyCaption without overriding this would blank its node's
// text.
QString TTreeViewItem::GetCaption() const
{
    return QString();
}

// Copies the item's three image indexes to the node, so it has to be called again after they
// change. An item may have no node.
void TTreeViewItem::ApplyImages()
{
    if (!FNode)
        return;
    FNode->SetImageIndex(FImage);
    FNode->SetSelectedIndex(FSelectedImage);
    FNode->SetStateIndex(FStateImage);
}

bool TTreeViewItem::CanLeaveView()
{
    return true;
}

// The hooks from here to RefreshView do nothing, so a derived item overrides just those it needs.
void TTreeViewItem::Notify(TObjectMessage) {}

void TTreeViewItem::NotifyFrom(IObjectObserver*, TObjectMessage) {}

void TTreeViewItem::AttachToModel() {}

void TTreeViewItem::DetachFromModel() {}

void TTreeViewItem::LoadView() {}

void TTreeViewItem::RefreshView() {}

// The handler captures nothing and gets the observer as an argument, so it holds no pointer to
// this item. The cast finds the item behind the interface, and the virtual call then reaches the
// derived class's Notify; an observer that is no tree item is ignored.
IObjectObserver::TNotifyHandler TTreeViewItem::GetNotifyHandler()
{
    return [](IObjectObserver* observer, TObjectMessage message) {
        if (auto* item = dynamic_cast<TTreeViewItem*>(observer))
            item->Notify(message);
    };
}

IObjectObserver::TNotifyFromHandler TTreeViewItem::GetNotifyFromHandler()
{
    return [](IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message) {
        if (auto* item = dynamic_cast<TTreeViewItem*>(observer))
            item->NotifyFrom(sender, message);
    };
}

void TTreeViewItem::ApplyCaption()
{
    if (FNode)
        FNode->SetText(GetCaption());
}

// Gives nil when the bound object is nil or not a list, since the cast fails in both cases.
QWidget* TTreeViewItem::CreateListFrame(QWidget* parent)
{
    auto* list = dynamic_cast<TObjectListBase*>(FBoundObject);
    return list ? list->CreateListView(parent) : nullptr;
}

TTreeViewItem* TTreeViewItem::TreeItemOfNode(const TTreeNode* node)
{
    return node ? node->GetTreeItem() : nullptr;
}

TTreeViewUnitNode* TTreeViewItem::AsTreeViewUnitNode()
{
    return nullptr;
}

// Uses one picture for the normal, selected and state image, so selecting the node does not change
// it: SetKindAndImage(4, 2) gives kind 4 and picture 2 three times. The node shows it at once,
// which lets constructors call this.
void TTreeViewItem::SetKindAndImage(int kind, int image)
{
    FKind = kind;
    FImage = image;
    FSelectedImage = image;
    FStateImage = image;
    ApplyImages();
}

// An owner that is not an observer gets nothing, and the message is dropped. The item passes
// itself as the sender, so the owner can tell which node it came from.
void TTreeViewItem::ForwardToOwner(TObjectMessage message)
{
    auto* owner = dynamic_cast<IObjectObserver*>(FOwner);
    if (!owner)
        return;
    // The handler and the owner pointer are locals, and this call is the last step, so nothing of
    // the item is read if the owner frees it during the call.
    if (IObjectObserver::TNotifyFromHandler handler = owner->GetNotifyFromHandler())
        handler(owner, this, message);
}

// ---- Units ---------------------------------------------------------------------------------------------

TTreeViewUnit::TTreeViewUnit(QObject* owner, TObjectBase* object, TTreeNode* node) : TTreeViewItem(owner, object, node)
{
    // While a base constructor runs, a virtual call cannot reach a derived override. Each derived
    // unit item therefore calls AttachToModel in its own constructor.
    TTreeViewItem::AttachToModel();
}

TTreeViewUnitNode::TTreeViewUnitNode(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnit(owner, object, node)
{
    SetKindAndImage(4, 2);
    AttachToModel();
}

// Has to detach here: once this body ends, the override is out of reach for the base destructor.
TTreeViewUnitNode::~TTreeViewUnitNode()
{
    try {
        DetachFromModel();
    } catch (...) {
    }
}

QWidget* TTreeViewUnitNode::CreateFrame(QWidget* parent)
{
    TUnitBase* unit = GetUnit();
    return unit ? unit->CreateUnitFrame(parent) : nullptr;
}

void TTreeViewUnitNode::Notify(TObjectMessage message)
{
    // The unit is looked up anew for each message, so one arriving after the unit has gone is
    // ignored, as is one sent by another object.
    TUnitBase* unit = GetUnit();
    if (!unit || message.Sender != unit)
        return;
    switch (message.Code) {
    // Both codes lead to reading the name again, as a general value change may include the name.
    case omValueChanged:
    case omUnitNameChanged:
        if (GetNode())
            GetNode()->SetText(unit->GetUnitName());
        break;
    case omRefresh:
    case omUnitReplacedBy:
        // The owner may free this item: nothing of it is used afterwards.
        ForwardToOwner(message);
        break;
    default:
        break;
    }
}

void TTreeViewUnitNode::AttachToModel()
{
    FObservation.Attach(GetUnit());
}

void TTreeViewUnitNode::DetachFromModel()
{
    FObservation.DetachAll();
}

TTreeViewUnitNode* TTreeViewUnitNode::AsTreeViewUnitNode()
{
    return this;
}

namespace {

// The unit a node stands for, while it lives.
TUnitBase* LiveUnit(TObjectBase* bound)
{
    // The order matters: dynamic_cast reads the object, so the pointer is first checked against
    // the living objects. A unit that was freed gives nil instead of a read of dead memory.
    return bound && TObjectBasic::IsValidObject(bound) ? dynamic_cast<TUnitBase*>(bound) : nullptr;
}

} // namespace

TUnitBase* TTreeViewUnitNode::GetUnit() const
{
    return LiveUnit(GetBoundObject());
}

// Asking the user and deleting are left to the unit; without a living unit nothing happens.
void TTreeViewUnitNode::DeleteUnit()
{
    if (TUnitBase* unit = GetUnit())
        unit->ConfirmAndDelete();
}

// Has the same kind and picture as the unit's own node (4 and 2), so neither number tells the two
// apart.
TTreeViewUnitDetailNode::TTreeViewUnitDetailNode(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnit(owner, object, node)
{
    SetKindAndImage(4, 2);
    AttachToModel();
}

TTreeViewUnitDetailNode::~TTreeViewUnitDetailNode()
{
    try {
        DetachFromModel();
    } catch (...) {
    }
}

QWidget* TTreeViewUnitDetailNode::CreateFrame(QWidget* parent)
{
    TUnitBase* unit = GetUnit();
    return unit ? unit->CreateDetailsFrame(parent) : nullptr;
}

void TTreeViewUnitDetailNode::Notify(TObjectMessage message)
{
    // Name changes are not handled, because this node's caption does not come from the unit's
    // name. After forwarding, the item may be gone, so nothing may follow that call.
    TUnitBase* unit = GetUnit();
    if (unit && message.Sender == unit && (message.Code == omRefresh || message.Code == omUnitReplacedBy))
        ForwardToOwner(message);
}

void TTreeViewUnitDetailNode::AttachToModel()
{
    FObservation.Attach(GetUnit());
}

void TTreeViewUnitDetailNode::DetachFromModel()
{
    FObservation.DetachAll();
}

TUnitBase* TTreeViewUnitDetailNode::GetUnit() const
{
    return LiveUnit(GetBoundObject());
}

// ---- Setting groups ----------------------------------------------------------------------------------

namespace {

// The bound object's view when it is a T, else nil.
template <class T> QWidget* ViewOf(TObjectBase* object, QWidget* parent)
{
    // T serves just as a check on the type; the view comes from the object's own CreateView. A nil
    // object fails the cast and gives nil.
    return dynamic_cast<T*>(object) ? object->CreateView(parent) : nullptr;
}

// The bound object's list frame when it is a T, else nil.
template <class T> QWidget* ListViewOf(TObjectBase* object, QWidget* parent)
{
    T* list = dynamic_cast<T*>(object);
    return list ? list->CreateListView(parent) : nullptr;
}

} // namespace

TTreeViewUnitMappings::TTreeViewUnitMappings(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    // In these calls the first number is the item's kind and the second an index into TreeImages,
    // here 8, the mappings picture.
    SetKindAndImage(18, 8);
}

TTreeViewUnitEthernet::TTreeViewUnitEthernet(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    SetKindAndImage(31, 9);
}

QWidget* TTreeViewUnitEthernet::CreateFrame(QWidget* parent)
{
    return ViewOf<TNetwork>(GetBoundObject(), parent);
}

TTreeViewUnitSensitivityBlocks::TTreeViewUnitSensitivityBlocks(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    SetKindAndImage(6, 4);
}

QWidget* TTreeViewUnitSensitivityBlocks::CreateFrame(QWidget* parent)
{
    return ListViewOf<TSensitivityBlocks>(GetBoundObject(), parent);
}

TTreeViewUnitUpdateFailures::TTreeViewUnitUpdateFailures(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    SetKindAndImage(28, 3);
}

QWidget* TTreeViewUnitUpdateFailures::CreateFrame(QWidget* parent)
{
    return ListViewOf<TUpdateFailures>(GetBoundObject(), parent);
}

TTreeViewUnitModbusTCP::TTreeViewUnitModbusTCP(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    // Shares picture 8 with the mappings group; the kinds, 30 and 18, keep them distinct.
    SetKindAndImage(30, 8);
}

QWidget* TTreeViewUnitModbusTCP::CreateFrame(QWidget* parent)
{
    return ViewOf<TModbusTCP>(GetBoundObject(), parent);
}

TTreeViewUnitRBXDescriptions::TTreeViewUnitRBXDescriptions(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitItemGroup(owner, object, node)
{
    SetKindAndImage(29, 1);
}

QWidget* TTreeViewUnitRBXDescriptions::CreateFrame(QWidget* parent)
{
    // Accepts any bound list object, where the groups above check for one particular class.
    return CreateListFrame(parent);
}

QString TTreeViewUnitRBXDescriptions::GetCaption() const
{
    return QStringLiteral("Expansion");
}

// Runs after the node was captioned, so "Expansion" replaces whatever caption the caller gave when
// adding the node.
void TTreeViewUnitRBXDescriptions::LoadView()
{
    ApplyImages();
    ApplyCaption();
}

// Shared by the RS232 and RS485 items, which differ in kind (26 and 27) but not in picture or
// frame.
QWidget* TTreeViewUnitSerial::CreateFrame(QWidget* parent)
{
    return ViewOf<TSerial>(GetBoundObject(), parent);
}

TTreeViewUnitRS232::TTreeViewUnitRS232(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitSerial(owner, object, node)
{
    SetKindAndImage(26, 6);
}

TTreeViewUnitRS485::TTreeViewUnitRS485(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitSerial(owner, object, node)
{
    SetKindAndImage(27, 6);
}

// Shows the IO list as a whole. The five classes below may be bound to the same kind of list, but
// each asks it for the frame of one group of points.
QWidget* TTreeViewUnitIOs::CreateFrame(QWidget* parent)
{
    return ViewOf<TIOs>(GetBoundObject(), parent);
}

TTreeViewUnitPulsedOutputs::TTreeViewUnitPulsedOutputs(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitIOs(owner, object, node)
{
    SetKindAndImage(10, 7);
}

QWidget* TTreeViewUnitPulsedOutputs::CreateFrame(QWidget* parent)
{
    // Without an IO list behind the bound object there is no frame, and the result is nil.
    TIOs* list = TIOs::AsIOs(GetBoundObject());
    return list ? list->CreatePulsedOutputsFrame(parent) : nullptr;
}

TTreeViewUnitDigitalOutputs::TTreeViewUnitDigitalOutputs(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitIOs(owner, object, node)
{
    SetKindAndImage(13, 7);
}

QWidget* TTreeViewUnitDigitalOutputs::CreateFrame(QWidget* parent)
{
    TIOs* list = TIOs::AsIOs(GetBoundObject());
    return list ? list->CreateDigitalOutputsFrame(parent) : nullptr;
}

TTreeViewUnitDigitalInputs::TTreeViewUnitDigitalInputs(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitIOs(owner, object, node)
{
    SetKindAndImage(12, 6);
}

QWidget* TTreeViewUnitDigitalInputs::CreateFrame(QWidget* parent)
{
    TIOs* list = TIOs::AsIOs(GetBoundObject());
    return list ? list->CreateDigitalInputsFrame(parent) : nullptr;
}

TTreeViewUnitAnalogueInputs::TTreeViewUnitAnalogueInputs(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitIOs(owner, object, node)
{
    SetKindAndImage(16, 13);
}

QWidget* TTreeViewUnitAnalogueInputs::CreateFrame(QWidget* parent)
{
    TIOs* list = TIOs::AsIOs(GetBoundObject());
    return list ? list->CreateAnalogueInputsFrame(parent) : nullptr;
}

TTreeViewUnitAnalogueOutputs::TTreeViewUnitAnalogueOutputs(QObject* owner, TObjectBase* object, TTreeNode* node)
    : TTreeViewUnitIOs(owner, object, node)
{
    SetKindAndImage(17, 13);
}

QWidget* TTreeViewUnitAnalogueOutputs::CreateFrame(QWidget* parent)
{
    TIOs* list = TIOs::AsIOs(GetBoundObject());
    return list ? list->CreateAnalogueOutputsFrame(parent) : nullptr;
}

// ---- Classes and adding ------------------------------------------------------------------------------

TTreeViewItemClassBase::TTreeViewItemClassBase(QString caption, bool expandOnSelect)
    : FCaption(std::move(caption)), FExpandOnSelect(expandOnSelect)
{}

// The caller takes over the returned item. Until the release, the unique_ptr frees it should one
// of the steps between throw.
IObjectObserver* TTreeViewItemClassBase::CreateForNode(QObject* owner, TObjectBase* object, TTreeNode* node) const
{
    std::unique_ptr<TTreeViewItem> item = Make(owner, object, node);
    if (FExpandOnSelect)
        item->SetExpandOnSelect(true);
    // The class caption is just a fallback: a node added with an empty text becomes "RS232", while
    // one added as "Port 1" keeps that name.
    if (node && node->GetText().isEmpty() && !FCaption.isEmpty())
        node->SetText(FCaption);
    return item.release();
}

TTreeNode* AddTreeViewItemNode(QObject* owner, IViewTree* tree, TTreeNode* parentNode, TObjectBase* object,
                               const QString& caption, const TTreeViewItemClass* itemClass)
{
    if (!tree)
        return nullptr;
    TTreeNode* node = tree->AddChildNode(parentNode);
    // Has to come before the item is created, because CreateForNode looks at the node's text to
    // decide whether to use the class caption.
    if (node)
        node->SetText(caption);
    IObjectObserver* item = itemClass ? itemClass->CreateForNode(owner, object, node) : nullptr;
    // Hands the item to the node. Without an item class this passes nil, which leaves a node with
    // a caption and no data.
    tree->SetNodeData(node, item);
    // Comes last, so that the item already belongs to its node when it changes captions or images.
    if (item)
        item->LoadView();
    return node;
}

void RegisterTreeViewItemClasses(TServiceScope& services)
{
    // Returns the class it registered, so that a caller can keep the pointer, as is done for the
    // details class below.
    const auto add = [&services](const char* name, const TTreeViewItemClass& itemClass) {
        services.Register(ViewClasses(), QString::fromLatin1(name), &itemClass);
        return &itemClass;
    };
    // Registered without a caption, so the text has to come from whoever adds the node; an empty
    // one stays empty until the unit reports a change.
    add("TTreeViewUnitNode", services.Make<TTreeViewItemClassOf<TTreeViewUnitNode>>());
    const TTreeViewItemClass* details =
        add("TTreeViewUnitDetailNode",
            services.Make<TTreeViewItemClassOf<TTreeViewUnitDetailNode>>(QStringLiteral("Unit Details")));
    add("TTreeViewUnitMappings",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitMappings>>(QStringLiteral("Mappings")));
    add("TTreeViewUnitRS232", services.Make<TTreeViewItemClassOf<TTreeViewUnitRS232>>(QStringLiteral("RS232")));
    add("TTreeViewUnitRS485", services.Make<TTreeViewItemClassOf<TTreeViewUnitRS485>>(QStringLiteral("RS485")));
    // The one class here registered with expand on select.
    add("TTreeViewUnitIOs", services.Make<TTreeViewItemClassOf<TTreeViewUnitIOs>>(QStringLiteral("IO"), true));
    add("TTreeViewUnitPulsedOutputs",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitPulsedOutputs>>(QStringLiteral("Pulsed Outputs")));
    add("TTreeViewUnitDigitalOutputs",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitDigitalOutputs>>(QStringLiteral("Digital Outputs")));
    add("TTreeViewUnitDigitalInputs",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitDigitalInputs>>(QStringLiteral("Digital Inputs")));
    add("TTreeViewUnitAnalogueInputs",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitAnalogueInputs>>(QStringLiteral("Analogue Inputs")));
    add("TTreeViewUnitAnalogueOutputs",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitAnalogueOutputs>>(QStringLiteral("Analogue Outputs")));
    add("TTreeViewUnitEthernet",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitEthernet>>(QStringLiteral("Ethernet")));
    add("TTreeViewUnitSensitivityBlocks",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitSensitivityBlocks>>(QStringLiteral("Sensitivity Blocks")));
    add("TTreeViewUnitUpdateFailures",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitUpdateFailures>>(QStringLiteral("Fail Safe Blocks")));
    add("TTreeViewUnitModbusTCP",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitModbusTCP>>(QStringLiteral("Modbus")));
    add("TTreeViewUnitRBXDescriptions",
        services.Make<TTreeViewItemClassOf<TTreeViewUnitRBXDescriptions>>(QStringLiteral("Expansion")));

    TN8ViewClasses& classes = N8ViewClasses();
    // The old value is captured before it is overwritten and put back when the scope ends, so the
    // global entry does not go on pointing at a class of a finished scope. With nested scopes, the
    // outer one's class becomes current again.
    services.AtEnd([previous = classes.UnitDetailsNode] { N8ViewClasses().UnitDetailsNode = previous; });
    classes.UnitDetailsNode = details;
}
