// The tree items of the N8 model's project tree nodes.
//
// An item is a node's data: it knows the model object the node stands for,
// the node's kind and images, and how to make the view frame the navigator
// shows for the node. Unit and unit-detail items observe their unit, follow
// its renames and hand its deletion (1126) and replacement (1128) to their
// owner, the navigator. Model objects build the items through the classes
// registered in ViewClasses() under the items' class names.
#pragma once

#include "foundation/objects/ObjectBase.h"
#include "foundation/objects/ViewFactories.h"
#include "views/frames/ModelObservation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QObject;
class TServiceScope;
class TTreeNode;
class TTreeViewUnitNode;
class TUnitBase;
class IViewTree;

class TTreeViewItem : public IObjectObserver
{
public:
    // The item of `node`, owned by `owner` (the navigator or the main
    // window), standing for `object`; kind and images 0.
    TTreeViewItem(QObject* owner, TObjectBase* object, TTreeNode* node);
    // DetachFromModel (what it raises is swallowed); a frame still alive
    // goes with the item.
    ~TTreeViewItem() override;
    TTreeViewItem(const TTreeViewItem&) = delete;
    TTreeViewItem& operator=(const TTreeViewItem&) = delete;

    // The node's view frame in `parent`: the bound object's view; nil
    // without one.
    virtual QWidget* CreateFrame(QWidget* parent);
    // "" here.
    virtual QString GetCaption() const;
    // Image index := image, selected index := selected image, state index
    // := state image, when the item has a node.
    virtual void ApplyImages();

    // ---- IObjectObserver: nothing here -------------------------------------------
    bool CanLeaveView() override;
    void Notify(TObjectMessage message) override;
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;
    void LoadView() override;
    void RefreshView() override;
    TNotifyHandler GetNotifyHandler() override;
    TNotifyFromHandler GetNotifyFromHandler() override;

    // The node's text := GetCaption, when the item has a node.
    void ApplyCaption();
    // The bound object's list frame when it is a model list, else nil.
    QWidget* CreateListFrame(QWidget* parent);
    // The node's data when it is a tree item, else nil.
    static TTreeViewItem* TreeItemOfNode(const TTreeNode* node);
    virtual TTreeViewUnitNode* AsTreeViewUnitNode();

    int GetKind() const { return FKind; }
    int GetImage() const { return FImage; }
    int GetSelectedImage() const { return FSelectedImage; }
    int GetStateImage() const { return FStateImage; }
    TObjectBase* GetBoundObject() const { return FBoundObject; }
    QObject* GetOwner() const { return FOwner; }
    TTreeNode* GetNode() const { return FNode; }
    // The node's frame: made by the navigator when the node is first
    // selected, owned and freed by it.
    QWidget* GetFrame() const { return FFrame; }
    void SetFrame(QWidget* frame) { FFrame = frame; }
    // The navigator expands the node when the user selects it.
    bool GetExpandOnSelect() const { return FExpandOnSelect; }
    void SetExpandOnSelect(bool expand) { FExpandOnSelect = expand; }

protected:
    // Kind and images (all three the same), then ApplyImages.
    void SetKindAndImage(int kind, int image);
    // Hands the message to the owner's NotifyFrom, this item as sender, when
    // the owner observes; drops it otherwise.
    void ForwardToOwner(TObjectMessage message);

private:
    int FKind = 0;
    int FSelectedImage = 0;
    int FStateImage = 0;
    int FImage = 0;
    TObjectBase* FBoundObject = nullptr;
    QPointer<QWidget> FFrame;
    QObject* FOwner = nullptr;
    TTreeNode* FNode = nullptr;
    bool FExpandOnSelect = false;
};

// Items of a unit or of one of its parts.
class TTreeViewUnit : public TTreeViewItem
{
public:
    TTreeViewUnit(QObject* owner, TObjectBase* object, TTreeNode* node);
};

// The unit's node: its caption is the unit's name.
class TTreeViewUnitNode : public TTreeViewUnit
{
public:
    TTreeViewUnitNode(QObject* owner, TObjectBase* object, TTreeNode* node);
    ~TTreeViewUnitNode() override;
    // The unit page.
    QWidget* CreateFrame(QWidget* parent) override;
    // From the bound unit only: 1125 and 1127 set the node's text to the
    // unit's name; 1126 and 1128 go to the owner.
    void Notify(TObjectMessage message) override;
    // Joins (leaves) the unit's observers when the bound object is a unit.
    void AttachToModel() override;
    void DetachFromModel() override;
    TTreeViewUnitNode* AsTreeViewUnitNode() override;
    TUnitBase* GetUnit() const;
    // Asks the unit to delete itself from the project (the user confirms);
    // the unit's 1126 then removes the node.
    void DeleteUnit();

private:
    TModelObservation FObservation{this};
};

// The "Unit Details" node of an N8 unit.
class TTreeViewUnitDetailNode : public TTreeViewUnit
{
public:
    TTreeViewUnitDetailNode(QObject* owner, TObjectBase* object, TTreeNode* node);
    ~TTreeViewUnitDetailNode() override;
    // The unit details page.
    QWidget* CreateFrame(QWidget* parent) override;
    // From the bound unit only: 1126 and 1128 go to the owner.
    void Notify(TObjectMessage message) override;
    void AttachToModel() override;
    void DetachFromModel() override;
    TUnitBase* GetUnit() const;

private:
    TModelObservation FObservation{this};
};

// A group of a unit's settings.
class TTreeViewUnitItemGroup : public TTreeViewUnit
{
public:
    using TTreeViewUnit::TTreeViewUnit;
};

class TTreeViewUnitMappings : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitMappings(QObject* owner, TObjectBase* object, TTreeNode* node);
};

class TTreeViewUnitEthernet : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitEthernet(QObject* owner, TObjectBase* object, TTreeNode* node);
    // The network interface's settings page (nil for any other object).
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitSensitivityBlocks : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitSensitivityBlocks(QObject* owner, TObjectBase* object, TTreeNode* node);
    // The block table (nil unless the object is the sensitivity block list).
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitUpdateFailures : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitUpdateFailures(QObject* owner, TObjectBase* object, TTreeNode* node);
    // The block table (nil unless the object is the fail-safe block list).
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitModbusTCP : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitModbusTCP(QObject* owner, TObjectBase* object, TTreeNode* node);
    // The Modbus TCP page (nil unless the object is the Modbus TCP settings).
    QWidget* CreateFrame(QWidget* parent) override;
};

// The RBX expansion devices; always captioned "Expansion".
class TTreeViewUnitRBXDescriptions : public TTreeViewUnitItemGroup
{
public:
    TTreeViewUnitRBXDescriptions(QObject* owner, TObjectBase* object, TTreeNode* node);
    // The description list's frame.
    QWidget* CreateFrame(QWidget* parent) override;
    QString GetCaption() const override;
    // ApplyImages, then ApplyCaption.
    void LoadView() override;
};

class TTreeViewUnitSerial : public TTreeViewUnitItemGroup
{
public:
    using TTreeViewUnitItemGroup::TTreeViewUnitItemGroup;
    // The port page (nil unless the object is a serial port).
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitRS232 : public TTreeViewUnitSerial
{
public:
    TTreeViewUnitRS232(QObject* owner, TObjectBase* object, TTreeNode* node);
};

class TTreeViewUnitRS485 : public TTreeViewUnitSerial
{
public:
    TTreeViewUnitRS485(QObject* owner, TObjectBase* object, TTreeNode* node);
};

// The unit's I/O list; its node keeps the tree's default image.
class TTreeViewUnitIOs : public TTreeViewUnitItemGroup
{
public:
    using TTreeViewUnitItemGroup::TTreeViewUnitItemGroup;
    // The I/O page (nil unless the object is an I/O list).
    QWidget* CreateFrame(QWidget* parent) override;
};

// The I/O tables of one kind of point: the I/O list's table page of that
// kind (nil unless the object is an I/O list).
class TTreeViewUnitPulsedOutputs : public TTreeViewUnitIOs
{
public:
    TTreeViewUnitPulsedOutputs(QObject* owner, TObjectBase* object, TTreeNode* node);
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitDigitalOutputs : public TTreeViewUnitIOs
{
public:
    TTreeViewUnitDigitalOutputs(QObject* owner, TObjectBase* object, TTreeNode* node);
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitDigitalInputs : public TTreeViewUnitIOs
{
public:
    TTreeViewUnitDigitalInputs(QObject* owner, TObjectBase* object, TTreeNode* node);
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitAnalogueInputs : public TTreeViewUnitIOs
{
public:
    TTreeViewUnitAnalogueInputs(QObject* owner, TObjectBase* object, TTreeNode* node);
    QWidget* CreateFrame(QWidget* parent) override;
};

class TTreeViewUnitAnalogueOutputs : public TTreeViewUnitIOs
{
public:
    TTreeViewUnitAnalogueOutputs(QObject* owner, TObjectBase* object, TTreeNode* node);
    QWidget* CreateFrame(QWidget* parent) override;
};

// The factory of an item class. Model adders that add an untitled node
// (TObjectBase::AddTreeNode) get the class's caption on the node; an
// expanding class marks its items to expand when selected.
class TTreeViewItemClassBase : public TTreeViewItemClass
{
public:
    explicit TTreeViewItemClassBase(QString caption = QString(), bool expandOnSelect = false);
    IObjectObserver* CreateForNode(QObject* owner, TObjectBase* object, TTreeNode* node) const final;
    // The item, not yet set up for the node.
    virtual std::unique_ptr<TTreeViewItem> Make(QObject* owner, TObjectBase* object, TTreeNode* node) const = 0;
    const QString& GetCaption() const { return FCaption; }

private:
    QString FCaption;
    bool FExpandOnSelect;
};

template <class T> class TTreeViewItemClassOf : public TTreeViewItemClassBase
{
public:
    using TTreeViewItemClassBase::TTreeViewItemClassBase;
    std::unique_ptr<TTreeViewItem> Make(QObject* owner, TObjectBase* object, TTreeNode* node) const override
    {
        return std::make_unique<T>(owner, object, node);
    }
};

// Adds a child captioned `caption` under `parentNode`, makes an item of the
// class for `object` its data, calls the item's LoadView and answers the
// node (nil without a tree).
TTreeNode* AddTreeViewItemNode(QObject* owner, IViewTree* tree, TTreeNode* parentNode, TObjectBase* object,
                               const QString& caption, const TTreeViewItemClass* itemClass);

// Registers the item classes in ViewClasses() under their class names and
// the unit details node in N8ViewClasses(); both are put back when the
// scope ends.
void RegisterTreeViewItemClasses(TServiceScope& services);
