// The serial expansion modules (RBX family) an N8 unit polls on a serial
// port: one description per module (name, device type, device id) kept in
// the project XML only. A module with device id d occupies the offsets
// 20 d + 1 .. 20 d + 20 of the register spaces 0, 1, 3 and 4 of its unit;
// the unit's register lists and names include those registers.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/FieldBinding.h"
#include "project/units/IORegisterTypes.h"

class TRBXDeviceDescriptionList;

// The register blocks of a device type (1..3) at device id 0; empty for
// other types. Built once and shared.
const TRegBlockDescriptionArray& RBXBlockTable(int deviceType);
// The name of a device type: "260S-11", "260S-12", "260S-13"; empty otherwise.
QString RBXDeviceTypeName(int deviceType);

class TRBXDeviceDescription : public TFieldElementsObject
{
public:
    static constexpr int RegistersPerDevice = 20;

    explicit TRBXDeviceDescription(IObjectInterface* owner = nullptr);
    static TRBXDeviceDescription* AsRBXDeviceDescription(TObjectBasic* object)
    {
        return dynamic_cast<TRBXDeviceDescription*>(object);
    }

    // The module's name.
    QString GetName() const override;
    int GetDeviceID() const;
    int GetDeviceType() const;
    QString GetDeviceTypeName() const;
    TRBXDeviceDescriptionList* GetList() const;

    TRegBlockDescriptionArray GetBlockTable() const;
    // The module's registers, placed at its device id and named
    // "<name>.<block><n>", in block order.
    TIORegisterDescriptionArray GetRegisterDescriptions() const;
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const;
    // Over the kinds in their order; every register for an empty array.
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds) const;

    qint32 ToBaseRegister(qint32 reg) const;
    qint32 ToDeviceRegister(qint32 reg) const;
    // The description of a register of the module; cleared when no block of
    // its type holds it.
    TIORegisterDescription GetRegisterDescription(qint32 reg) const;
    quint8 IOTypeOfBaseRegister(qint32 baseRegister) const;
    QString NameOfBaseRegister(qint32 baseRegister) const;
    TIORegisterDescription GetBaseRegisterDescription(qint32 baseRegister) const;
    int ImageIndexOfRegister(qint32 reg) const;
    // "<name>.<block><n>" of a register of the module; empty when none.
    QString RegisterName(qint32 reg) const;

    bool IsDeviceIDUniqueInList(int id) const;
    bool IsNameUniqueInList(const QString& name) const;

    // Takes the three values, saves itself (and the project file when
    // bound), tells its observers (1125 with its index, the sender left
    // out) and its owner the same.
    void SetFromForm(const QString& name, int deviceID, IObjectInterface* sender, int deviceType);
    // A new description with the same values, owned by the target list (not
    // added to it).
    std::unique_ptr<TRBXDeviceDescription> Clone(TRBXDeviceDescriptionList* target) const;

private:
    TFieldString* FName;
    TFieldInteger* FDeviceID;
    TFieldInteger* FDeviceType;
};

class TRBXDeviceDescriptionList : public TObjectListBase
{
public:
    static constexpr int MaxDevices = 24;

    explicit TRBXDeviceDescriptionList(IObjectInterface* owner = nullptr);
    static TRBXDeviceDescriptionList* AsRBXDeviceDescriptionList(TObjectBasic* object)
    {
        return dynamic_cast<TRBXDeviceDescriptionList*>(object);
    }

    TRBXDeviceDescription* Device(int index) const;
    // A new description from the dialog's values, added as a new "tr".
    TRBXDeviceDescription* AddDevice(const QString& name, int deviceID, IObjectInterface* sender, int deviceType);

    // The device id a register belongs to; 0 for none.
    static int DeviceIDOfRegister(qint32 reg);
    TRBXDeviceDescription* FindDeviceOfRegister(qint32 reg) const;
    TRBXDeviceDescription* FindByDeviceID(int id) const;
    QList<int> GetDeviceIDs() const;
    // The smallest id from 1 that no description uses; -1 when 1..24 are
    // all taken.
    int FreeDeviceID() const;
    bool IsDeviceIDUnique(int id, const TRBXDeviceDescription* except) const;
    bool IsNameUnique(const QString& name, const TRBXDeviceDescription* except) const;

    TIORegisterDescriptionArray GetRegisterDescriptions() const;
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKind(TIOTypeBroad kind) const;
    TIORegisterDescriptionArray GetRegisterDescriptionsOfKinds(const TIOTypeBroadArray& kinds) const;
    // The module's description of the register; cleared without a module.
    TIORegisterDescription GetRegisterDescription(qint32 reg) const;
    static QString GetDefaultNamePrefix();

    // Empties the target list, then appends a clone of each description,
    // stored under the target's project element.
    void CopyTo(TRBXDeviceDescriptionList* target) const;

    // 1125 from a description: 1527 to the list's observers, then 1574 to
    // the owning unit.
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
};
