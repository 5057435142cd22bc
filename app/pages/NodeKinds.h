// The kinds of the project tree's nodes (the page table's index) and what a
// node stands for: its kind, its unit, the unit list it belongs to and the
// node of its host unit.
#pragma once

class TTreeNode;
class TUnit;

// Kinds of tree nodes: the page table's index.
namespace NodeKinds {
constexpr int Project = 0;
constexpr int Units = 1;
constexpr int HostSerialUnits = 2;
constexpr int UnassociatedSerialUnits = 3;
constexpr int Unit = 4;
constexpr int Debounce = 5;
constexpr int Sensitivities = 6;
constexpr int GatewaySensitivity = 7;
constexpr int SetPoints = 8;
constexpr int PulsedInputs = 9;
constexpr int PulsedOutputs = 10;
constexpr int ResetTimes = 11;
constexpr int UpdateTimes = 14;
constexpr int Mappings = 18;
constexpr int Mappings720RMT = 19;
constexpr int ImageMappings = 20;
constexpr int GatewayConfiguration = 21;
constexpr int UnitDetails = 22;
constexpr int LinkMappings = 23;
constexpr int Tables720RMT = 24;
constexpr int Blank = 25;
constexpr int Count = 26;
} // namespace NodeKinds

// The unit the node stands for (directly or through its tree item), or nullptr.
TUnit* UnitOfNode(const TTreeNode* node);
// The kind of a node (the page table's index): a navigator item's kind,
// else by the node's image (and, for images 4 and 8, its data and its
// parent's unit); 25 for none.
int NodeKindOf(const TTreeNode* node);
// Kinds of a unit's setting-group nodes (and the 720R-MT nodes): they take
// their parent's group, and their parent is their unit's node.
bool IsSettingGroupKind(int kind);
// Which unit list a node belongs to (for copying units).
enum class TNodeGroup
{
    None,
    RadioUnits,
    HostSerialUnits,
    UnassociatedSerialUnits,
};
TNodeGroup NodeGroupOf(const TTreeNode* node);
// The node of the host unit: for a serial unit under a host's "Serial
// Units" node that host's node; for a host's "Serial Units" node and a
// unit's setting-group nodes their parent; else nil.
TTreeNode* HostUnitNodeOf(const TTreeNode* node);
