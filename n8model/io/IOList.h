// The I/O list of an N8 unit: its I/O points, and the unit's authority on
// its registers. It answers what register n is called and which type it
// has, how many mappings use it and which registers are free for a new
// mapping, and hands the views the register lists they offer. The register
// knowledge lives in a holder (TIOsInfo) over shared description records
// and the unit's register map; registers of the unit's RBX expansion
// devices follow the unit's own.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/AddressIntegerList.h"
#include "n8model/io/IOPoints.h"
#include "project/units/UnitInterfaces.h"

#include <memory>

class TIOs;
class TRBXDeviceDescriptionList;
class IProjectTree;

// The description records and register map behind an I/O list.
class TIOsInfo
{
public:
    explicit TIOsInfo(TIOs* owner) : FOwner(owner) {}
    virtual ~TIOsInfo() = default;

    TIOs* GetOwner() const { return FOwner; }
    // Makes the record entry 0 of the sub-unit records.
    void SetPrimaryRecord(const TIODescListsRecord* record);
    // Makes the record entry 1.
    void SetSecondRecord(const TIODescListsRecord* record);
    void SetRestrictionRanges(const TIOAddressRestrictionRangeArray& ranges) { FRanges = ranges; }
    const TIODescListsRecord* GetPrimaryRecord() const { return FPrimary; }
    const TIOAddressRestrictionRangeArray& GetRestrictionRanges() const { return FRanges; }

    // The index of the address among the primary record's registers; -1.
    int IndexOfRegister(qint32 address) const;
    // The primary record's entry of the address, else one made from the
    // register map.
    virtual TIORegisterDescription GetRegisterDescription(qint32 address) const;
    virtual TIORegisterDescriptionArray GetAllRegisterDescriptions() const;
    // Kinds 1..4 select the record's list of that kind; others give none.
    virtual TIORegisterDescriptionArray GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const;
    virtual TIORegisterDescriptionArray GetSubUnitRegisterDescriptionsOfKind(int index, TIOTypeBroad kind) const;
    // The lists of the kinds in their order (a kind given twice is listed
    // twice); none for an empty array or an index without record.
    virtual TIORegisterDescriptionArray GetSubUnitRegisterDescriptionsOfKinds(int index,
                                                                              const TIOTypeBroadArray& kinds) const;
    QString GetRegisterName(qint32 address) const;
    int GetImageIndex(qint32 address) const;
    bool FindAddressRange(qint32 address, TIOAddressRestrictionRange& range) const;
    TIOAddressRestrictionRangeArray GetSubUnitRestrictionRanges(int index) const;
    const TIODescListsRecord* SubUnitRecord(int index) const;

private:
    TIOs* FOwner;
    const TIODescListsRecord* FPrimary = nullptr;
    QList<const TIODescListsRecord*> FRecords;
    TIOAddressRestrictionRangeArray FRanges;
};

class TIOs : public TObjectListBase, public IUnitIORegisters
{
public:
    explicit TIOs(IObjectInterface* ownerUnit);
    ~TIOs() override;

    static TIOs* AsIOs(TObjectBasic* object) { return dynamic_cast<TIOs*>(object); }

    TIO* Point(int index) const;
    TIO* FindByAddress(qint32 address) const;
    // No other point has the text as its default or display name (exact).
    bool IsNameUnique(const QString& name, const TIO* point) const;
    TIOsInfo* GetInfo() const { return FInfo.get(); }
    TAddressIntegerList* GetUsage() const { return FUsage.get(); }
    // The unit's RBX devices, consulted after its own registers.
    void SetRBXDevices(TRBXDeviceDescriptionList* devices) { FRBXDevices = devices; }
    TRBXDeviceDescriptionList* GetRBXDevices() const { return FRBXDevices; }

    // ---- Register descriptions (names of the points and usage applied) ----
    TIORegisterDescriptionArray GetRegisterDescriptions(bool withRBX) const;
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKind(TIOTypeBroad kind, bool withRBX) const;
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds, bool withRBX) const;
    TIORegisterDescriptionArray GetSubUnitRegisterDescriptions(int index, const TIOTypeBroadArray& kinds,
                                                               bool withRBX) const;
    int GetRegisterImageIndex(qint32 address) const;

    // ---- Register usage ----
    // Kind 0: local registers of legacy incoming mappings.
    void MarkRegistersUsedBy(qint32 first, qint32 count);
    void UnmarkRegistersUsedBy(qint32 first, qint32 count);
    // Kind 1: registers other mappings write into.
    void MarkRegistersUsedAs(qint32 first, qint32 count);
    void UnmarkRegistersUsedAs(qint32 first, qint32 count);
    void ApplyRegisterUsage(TIORegisterDescriptionArray& descriptions) const;
    void ApplyRegisterUsageOne(TIORegisterDescription& description) const;
    // Free for a legacy incoming mapping: no kind-0 use.
    bool IsRegisterFree(qint32 address) const;
    qint32 FindFreeAddress(qint32 start, qint32 last) const;
    // The first free register of an output (or any-direction) area at or
    // above the start; -1 when none.
    qint32 FindFreeRegister(int recordIndex, qint32 start) const;

    // ---- IUnitIORegisters ----
    // The record's entry of the address, else one made from the register
    // map, else the RBX device's when the name is still empty.
    TIORegisterDescription GetRegisterDescription(int address) const override;
    // With the RBX devices' registers.
    TIORegisterDescriptionArray GetSubUnitRegisterDescriptions(int subUnit,
                                                               const TIOTypeBroadArray& kinds) const override;
    // The point's display name, else the record's name, else the RBX
    // device's; empty when none.
    QString GetRegisterName(int address) const override;
    QString GetDefaultRegisterName(int address) const override;
    // The sum of both usage counts.
    int GetRegisterCount(int address) const override;
    bool FindAddressRange(int address, TIOAddressRestrictionRange& range) const override;
    // A copy of the ranges of sub-unit record 0 (IORegisterListFull) or 1.
    TIOAddressRestrictionRangeArray GetAddressRanges(int list) const override;

    // ---- Views ----
    // The node "IO" of the list (marked to expand when selected) under the
    // parent, and below it the nodes of the five kinds of point: Digital
    // Inputs, Digital Outputs, Pulsed Outputs, Analogue Inputs, Analogue
    // Outputs. Answers the "IO" node (nil without a tree).
    TTreeNode* AddTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode) override;
    virtual TTreeNode* AddIOTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    TTreeNode* AddDigitalInputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    TTreeNode* AddDigitalOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    TTreeNode* AddPulsedOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    TTreeNode* AddAnalogueInputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    TTreeNode* AddAnalogueOutputsTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode);
    // The table page of one kind of point in `parent`, over the points of
    // that class and its descendants in list order, with this list as its
    // model; nil while the views have no such page.
    QWidget* CreateDigitalInputsFrame(QWidget* parent);
    QWidget* CreateDigitalOutputsFrame(QWidget* parent);
    QWidget* CreatePulsedOutputsFrame(QWidget* parent);
    QWidget* CreateAnalogueInputsFrame(QWidget* parent);
    QWidget* CreateAnalogueOutputsFrame(QWidget* parent);
    // The points the test accepts, in list order.
    TObjectArray PointsWhere(bool (*accepts)(TObjectBasic* point)) const;

    // ---- Project XML ----
    // Each point binds to the child "IO" element with its name as "ID".
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;

protected:
    // Appends a point the list owns.
    template <class T> T* AddPoint(std::unique_ptr<T> point)
    {
        T* added = point.get();
        Add(std::move(point));
        return added;
    }

private:
    // An untitled child of the parent whose item is made by the class
    // registered under the name (the class gives the caption).
    TTreeNode* AddKindTreeNode(QObject* itemOwner, IViewTree* tree, TTreeNode* parentNode, const char* itemClassName);
    QWidget* CreateKindFrame(QWidget* parent, const TFrameViewClass* frameClass, bool (*accepts)(TObjectBasic* point));
    void ApplyNames(TIORegisterDescriptionArray& descriptions) const;
    void AppendRBX(TIORegisterDescriptionArray& descriptions, const TIOTypeBroadArray& kinds, bool withRBX) const;

    std::unique_ptr<TIOsInfo> FInfo;
    std::unique_ptr<TAddressIntegerList> FUsage;
    TRBXDeviceDescriptionList* FRBXDevices = nullptr;
};
