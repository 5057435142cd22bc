// The concrete units of the N8 family: the N8 radio I/O unit, the mesh unit
// N8M, and the N8B broadcast group (a pseudo-unit whose address several N8
// units listen to). The model factory makes them for the model texts "N8",
// "N8M" and "N8B".
#pragma once

#include "n8model/core/UnitReferenceField.h"
#include "n8model/units/UnitN8Base.h"

class TMappingV1Write;

class TUnitN8 : public TUnitN8Base
{
public:
    explicit TUnitN8(IObjectInterface* owner);
    static TUnitN8* AsUnitN8(TObjectBasic* object) { return dynamic_cast<TUnitN8*>(object); }

    // ConfigType and ProductName "N8", the version items, and the hop set:
    // 1 only for locale "US" with an odd system address.
    void FillIdentification(TConfigVersionRec version) override;
    qint32 GetUnitAddressValue() const;
    qint32 GetAckTxCount() const;
    qint32 GetNoAckTxCount() const;

    // The unit base's answers to its smaller device record stay visible
    // beside the N8 answers to the full record.
    using TUnitBase::CheckConfigurationFile;
    using TUnitBase::CheckConnectedDevice;
    using TUnitBase::ConfirmConfigurationLoad;
    // Before a configuration read from a device or a file replaces this
    // unit's: mrOk goes on.
    int ConfirmConfigurationLoad(const TN8DeviceInfoRec& record) override;
    // 1 (go on) or 2 (stop, after the message) for a file to load or
    // overwrite, and for the unit the connect dialog reached.
    int CheckConfigurationFile(const TN8DeviceInfoRec& record);
    int CheckConnectedDevice(const TN8DeviceInfoRec& record);
    // A legacy unit maps an I/O to this unit: a new legacy-protocol write
    // mapping from the source register ("#" and a number, else "Invalid
    // Source IO").
    TMappingV1Write* ValidateMappingSource(const QString& sourceIO, const QString& destination,
                                           const QString& destinationIO, const QStringList& repeaters);
    // The same as asked of any unit (the mapping linker): the destination
    // I/O taken into the unit's numbering; never inverted. The mapping made
    // is no legacy mapping, so the answer is nil.
    TMapping* ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                    const QString& destinationIO, const QString& destinationRef, bool invert) override;
    bool AfterLoadFromUnit(bool loaded) override;
    // The branch of every N8 family unit, then a "Unit Details" node.
    void AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node) override;
    bool IsMappingEndpointOnly() const override { return true; }
    bool SupportsBroadcastAddress() const override { return true; }
    // The unit page and the "Unit Details" page, loaded.
    QWidget* CreateUnitFrame(QWidget* parent) override;
    QWidget* CreateDetailsFrame(QWidget* parent) override;

protected:
    QString ProtocolGroupName() const override { return QStringLiteral("KAVROProtocol"); }
    void AddLeadingFields() override;
    void CreateUnitChildren() override;
    void SyncAddressFromField() override;
    void SyncFieldFromAddress() override;

private:
    TFieldInteger* FUnitAddress = nullptr;
    TFieldUnitReference* FBroadcastAddress = nullptr;
    TFieldInteger* FAckTxCount = nullptr;
    TFieldInteger* FNoAckTxCount = nullptr;
};

class TUnitN8M : public TUnitN8Base
{
public:
    explicit TUnitN8M(IObjectInterface* owner);
    static TUnitN8M* AsUnitN8M(TObjectBasic* object) { return dynamic_cast<TUnitN8M*>(object); }
    // The mesh unit's page, loaded.
    QWidget* CreateUnitFrame(QWidget* parent) override;

protected:
    QString ProtocolGroupName() const override { return QStringLiteral("KAVROMesh"); }
    void CreateUnitChildren() override;
};

class TUnitN8BroadcastGroup : public TUnitN8Class
{
public:
    explicit TUnitN8BroadcastGroup(IObjectInterface* owner);
    static TUnitN8BroadcastGroup* AsUnitN8BroadcastGroup(TObjectBasic* object)
    {
        return dynamic_cast<TUnitN8BroadcastGroup*>(object);
    }

    // A group reads no version settings: only its model code.
    void LoadTypeCapabilities() override;
    void CreateChildObjects() override;
    // Only the RBX devices' node.
    void AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node) override;
    bool IsBroadcastGroup() const override { return true; }
    // The group's page (the N8 unit page), loaded.
    QWidget* CreateUnitFrame(QWidget* parent) override;
    bool SupportsIOMappings() const override { return false; }

private:
    TFieldInteger* FUnitAddress = nullptr;
};

// The model texts and unit type codes of the family.
constexpr int N8UnitTypeCode = 27;
constexpr int N8BroadcastGroupTypeCode = 28;
constexpr int N8MUnitTypeCode = 29;
