/*
 * Works out from a project tree node which page it opens, which unit it stands for and which list
 * or host that unit sits under. A node with a navigator item answers from that item; other nodes
 * answer from their image index and attached data. The group and host lookups start from the kind
 * and then step up through the parents.
 */
#include "app/pages/NodeKinds.h"

#include "devices/r720/Unit720RMT.h"
#include "gateways/images/SensConfig.h"
#include "project/units/UnitObject.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

TUnit* UnitOfNode(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    if (TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node))
        return TUnit::AsUnit(item->GetBoundObject());
    if (node->GetDataKind() == TTreeNode::TDataKind::Unit)
        return TUnit::AsUnit(node->GetObject());
    return nullptr;
}

int NodeKindOf(const TTreeNode* node)
{
    using namespace NodeKinds;
    if (!node)
        return Blank;
    if (TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node))
        return item->GetKind();
    // Image numbers and kinds are separate numberings: image 3 gives kind 14, for example. Images
    // not listed, such as 10 and 15, give Blank.
    switch (node->GetImageIndex()) {
    case 0:
        return Project;
    case 1:
        return Units;
    case 2:
    case 19:
        return Unit;
    case 3:
        return UpdateTimes;
    case 4:
        return dynamic_cast<const TSensConfig*>(node->GetUserConfig()) ? GatewaySensitivity : Sensitivities;
    case 5:
        return SetPoints;
    case 6:
        return PulsedInputs;
    case 7:
        return PulsedOutputs;
    case 8:
        // The parent's unit is tested first, so a node under such a unit keeps this kind even when
        // it carries a user config.
        if (dynamic_cast<const TUnit720RMT*>(UnitOfNode(node->GetParent())))
            return Mappings720RMT;
        if (node->GetUserConfig())
            return ImageMappings;
        return Mappings;
    case 9:
        return GatewayConfiguration;
    case 11:
        return ResetTimes;
    case 12:
        return UnitDetails;
    case 13:
        return Debounce;
    case 14:
        return LinkMappings;
    case 16:
        return Tables720RMT;
    case 17:
        return HostSerialUnits;
    case 18:
        return UnassociatedSerialUnits;
    default:
        return Blank;
    }
}

bool IsSettingGroupKind(int kind)
{
    // Kinds 12, 13 and 23 fall outside, so a LinkMappings node gets no group and no host node.
    return (kind >= 5 && kind <= 11) || kind == 14 || (kind >= 18 && kind <= 22) || kind == 24;
}

TNodeGroup NodeGroupOf(const TTreeNode* node)
{
    const int kind = NodeKindOf(node);
    switch (kind) {
    case NodeKinds::Units:
        return TNodeGroup::RadioUnits;
    case NodeKinds::HostSerialUnits:
        return TNodeGroup::HostSerialUnits;
    case NodeKinds::UnassociatedSerialUnits:
        return TNodeGroup::UnassociatedSerialUnits;
    default:
        // Climbs until a list node decides: Debounce, then Unit, then Units gives RadioUnits. A
        // missing parent has kind Blank, which ends the climb with None.
        if (kind == NodeKinds::Unit || IsSettingGroupKind(kind))
            return NodeGroupOf(node->GetParent());
        return TNodeGroup::None;
    }
}

TTreeNode* HostUnitNodeOf(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    const int kind = NodeKindOf(node);
    TTreeNode* parent = node->GetParent();
    if (kind == NodeKinds::Unit) {
        const TUnit* unit = UnitOfNode(node);
        // A null parent has kind Blank, so the parent is only dereferenced when it exists.
        if (unit && unit->HasVirtualAddress() && NodeKindOf(parent) == NodeKinds::HostSerialUnits)
            return parent->GetParent();
        return nullptr;
    }
    if (kind == NodeKinds::HostSerialUnits || IsSettingGroupKind(kind))
        return parent;
    return nullptr;
}
