// Stand-ins for the unit list, the address list and the settings file, and
// a concrete project unit, for the unit tests.
#pragma once

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarvix::test {

// What the test units are made with: their address list (the project's own
// when empty), I/O list and mapping list (none when empty). Fixtures install
// theirs for the test.
struct TTestUnitParts
{
    // Each factory gets the unit under construction by reference, so what it makes can keep hold
    // of that unit, as TFakeAddresses does.
    std::function<std::unique_ptr<IUnitAddresses>(TUnit& unit)> AddressList;
    std::function<std::unique_ptr<ILegacyIOList>(TUnit& unit, bool newUnit)> IOList;
    std::function<std::unique_ptr<IUnitMapList>(TUnit& unit)> Maps;
};
inline TSeam<TTestUnitParts>& TestUnitParts()
{
    // A local static of an inline function is one object for the whole program, built on first
    // use, so a fixture and the test units in other source files meet at the same seam.
    static TSeam<TTestUnitParts> seam;
    return seam;
}

// The network interfaces and the configuration document the N8 test units
// make; none when empty.
using TNetworksFactory = std::function<std::unique_ptr<IUnitNetworkInformation>()>;
using TConfigDocumentFactory = std::function<std::unique_ptr<TUnitConfigDocument>()>;
inline TSeam<TNetworksFactory>& TestUnitNetworks()
{
    static TSeam<TNetworksFactory> seam;
    return seam;
}
inline TSeam<TConfigDocumentFactory>& TestConfigDocuments()
{
    static TSeam<TConfigDocumentFactory> seam;
    return seam;
}

// A unit class whose mapping container, N8 I/O list and connection history
// are whatever the test places (SetMappingContainer, SetN8IOList,
// SetConnectionHistory), answering as the interfaces they implement.
template <class TBase> class TPlacedObjectsUnit : public TBase
{
public:
    using TBase::TBase;
    IUnitMappingContainer* GetUnitMappingContainer() const override
    {
        // The cast yields null both when nothing is placed and when the placed object does not
        // implement the interface, so callers see one answer for the two cases. The explicit
        // this-> is needed because the base is a template parameter.
        return dynamic_cast<IUnitMappingContainer*>(this->GetMappingContainer());
    }
    IUnitIORegisters* GetN8IORegisters() const override { return dynamic_cast<IUnitIORegisters*>(this->GetN8IOList()); }
    IConnectionPasswords* GetConnectionPasswords() const override
    {
        return dynamic_cast<IConnectionPasswords*>(this->GetConnectionHistory());
    }
};

// A unit of the N8 generation built on the unit base alone: its network
// interfaces and configuration document from the test's factories.
class TN8TestUnit : public TPlacedObjectsUnit<TUnitBase>
{
public:
    using TPlacedObjectsUnit::TPlacedObjectsUnit;
    std::unique_ptr<IUnitNetworkInformation> CreateNetworkInformation() override
    {
        // An empty std::function throws when called, so it is tested first and a unit without a
        // factory gets null.
        const TNetworksFactory& make = TestUnitNetworks().Get();
        return make ? make() : nullptr;
    }
    std::unique_ptr<TUnitConfigDocument> CreateConfigDocument(QObject*) const override
    {
        // The factory takes no arguments, so the parent passed in is not handed on; ownership goes
        // to the caller through the unique_ptr alone.
        const TConfigDocumentFactory& make = TestConfigDocuments().Get();
        return make ? make() : nullptr;
    }
};

// A project unit of no model in particular.
class TTestUnit : public TPlacedObjectsUnit<TUnit>
{
public:
    bool UsesDriverLibrary() const override { return true; }
    bool HasUnitDetails() const override { return false; }
    std::unique_ptr<IUnitAddresses> CreateAddressList() override
    {
        // The seam is read at each call, so a unit gets the factories installed when its list is
        // made, not those in place when the unit was constructed.
        const TTestUnitParts& parts = TestUnitParts().Get();
        return parts.AddressList ? parts.AddressList(*this) : TUnit::CreateAddressList();
    }
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override
    {
        const TTestUnitParts& parts = TestUnitParts().Get();
        return parts.IOList ? parts.IOList(*this, newUnit) : nullptr;
    }
    std::unique_ptr<IUnitMapList> CreateMaps() override
    {
        const TTestUnitParts& parts = TestUnitParts().Get();
        return parts.Maps ? parts.Maps(*this) : nullptr;
    }

    // Outputs or none, and the addresses the unit would otherwise get from
    // its type and the unit list.
    void SetOutputs(bool outputs) { MutableCapabilities().Num_Dot = outputs ? 4 : 0; }
    // TFakeAddresses::AddAddressesAt loops up to this number, so set it before addresses are
    // allocated.
    void SetAddressCount(int count) { MutableCapabilities().Numb_Addr = count; }
};

// A unit that only receives.
class TReceiveOnlyTestUnit : public TTestUnit
{
public:
    bool IsReceiveOnly() const override { return true; }
};

// Network interfaces of a unit: a name and an IP address each.
class TFakeNetwork : public IUnitNetwork
{
public:
    TFakeNetwork(QString name, quint32 address) : FName(std::move(name)), FAddress(address) {}
    QString GetName() const override { return FName; }
    quint32 GetIPAddress() const override { return FAddress; }

private:
    QString FName;
    quint32 FAddress;
};

class TFakeNetworks : public IUnitNetworkInformation
{
public:
    // The vector owns the interfaces; Network and FindByName hand out bare pointers that end with
    // their entry here.
    std::vector<std::unique_ptr<TFakeNetwork>> Items;
    int Count() const override { return int(Items.size()); }
    // at() throws on an index out of range. A negative index becomes a huge unsigned number in the
    // cast and so throws as well.
    IUnitNetwork* Network(int index) const override { return Items.at(std::size_t(index)).get(); }
    IUnitNetwork* FindByName(const QString& name) const override
    {
        for (const auto& item : Items)
            if (item->GetName() == name)
                return item.get();
        return nullptr;
    }
};

// An address list over plain numbers; allocation takes the block from
// `AllocateFrom`.
class TFakeAddresses : public IUnitAddresses
{
public:
    explicit TFakeAddresses(TUnit& unit) : FUnit(unit) {}

    // Shared by every fake list, not held per unit; TUnitTest::SetUp puts it back to 1 so that one
    // test's value does not reach the next.
    static inline int AllocateFrom = 1;

    // The order matters: RemoveAddressText protects the first entry, and SetBaseAddress numbers by
    // position. Nothing here sorts the list or rejects duplicates.
    QList<int> Addresses;

    int Count() const override { return int(Addresses.size()); }
    QString AddressText(int index) const override { return QString::number(Addresses.at(index)); }
    // The row index is passed on only to satisfy the signature, since AddAddressesAt ignores it.
    void AllocateAddresses(int rowIndexBase) override { AddAddressesAt(rowIndexBase, AllocateFrom); }
    void AddAddressesAt(int, int baseAddress) override
    {
        // Appends a run without clearing first: with Numb_Addr 3 and base 5, a list holding 1
        // becomes 1, 5, 6, 7. Call DeleteAll before it when the block should replace the old one.
        for (int i = 0; i < FUnit.Capabilities().Numb_Addr; ++i)
            Addresses.append(baseAddress + i);
    }
    void DeleteAll() override { Addresses.clear(); }
    int GetLowestAddress() const override
    {
        // The search starts from 127, so an empty list answers 127, and so does one whose
        // addresses are all above it.
        int lowest = 127;
        for (int address : Addresses)
            lowest = std::min(lowest, address);
        return lowest;
    }
    bool ContainsAddress(int address) const override { return Addresses.contains(address); }
    int FindConflict(int start, int count) const override
    {
        // The block runs from start to start + count - 1, both included. The answer is the first
        // hit in list order, not the lowest: for addresses 12, 10 and a block of 3 from 10 it is
        // 12. A count of 0 matches nothing and gives -1.
        for (int address : Addresses)
            if (address >= start && address <= start + count - 1)
                return address;
        return -1;
    }
    TUnitAddressSet GetAddressSet() const override
    {
        TUnitAddressSet set;
        // Addresses outside 0 to 255 are left out of the set, although the list itself still holds
        // them.
        for (int address : Addresses)
            if (address >= 0 && address < 256)
                set.set(address);
        return set;
    }
    void SetBaseAddress(int baseAddress) override
    {
        // Renumbers by position, so gaps close: 7, 9, 20 with base 30 become 30, 31, 32. The
        // number of entries stays as it was.
        for (int i = 0; i < Addresses.size(); ++i)
            Addresses[i] = baseAddress + i;
        // The unit keeps its address as text of its own, so it is updated along with the list,
        // even when the list is empty.
        FUnit.SetAddressText(QString::number(baseAddress));
    }
    void AddAddress(int address) override { Addresses.append(address); }
    void RemoveAddressText(const QString& text) override
    {
        // Stops at index 1, so the first address stays even if its text matches: removing "5" from
        // 5, 6, 5 leaves 5, 6. Walking backwards keeps the indexes still to be visited valid after
        // a removal.
        for (qsizetype i = Addresses.size() - 1; i >= 1; --i)
            if (QString::number(Addresses.at(i)) == text)
                Addresses.removeAt(i);
    }
    QString AddressListText() const override
    {
        QStringList texts;
        for (int address : Addresses)
            texts.append(QString::number(address));
        return texts.join(QStringLiteral(", "));
    }
    void CompileCheck() override { ++CompileChecks; }
    void MarkInAddressMapView(IAddressMapView&, int, int, int, int) const override {}
    // Reports only whether there are addresses to show; the view is left untouched.
    bool AddToAddressMapRows(IAddressMapView&, int) const override { return !Addresses.isEmpty(); }

    int CompileChecks = 0;

private:
    TUnit& FUnit;
};

// Gives null when the unit has no address list or one of another type, so a test that installs its
// own factory has to reckon with null.
inline TFakeAddresses* FakeAddressesOf(const TUnit& unit)
{
    return dynamic_cast<TFakeAddresses*>(unit.GetAddresses());
}

// A unit list over units the test keeps (Units) or hands over (AddUnit).
class TFakeUnitList : public TObjectBasic, public IUnitList
{
public:
    // The list searched by the lookups, in the order units were added. These pointers own nothing:
    // a unit added with Add must stay alive as long as it is listed.
    QList<TUnitBase*> Units;
    // Only units that came through AddUnit are here, and each was entered in Units at the same
    // time.
    std::vector<std::unique_ptr<TUnitBase>> Owned;
    bool Project = true;
    int SystemAddress = 4321;
    bool SecurityCodeSet = false;
    QByteArray SecurityCode;
    QString LastFolder;
    QStringList ProtocolTypes;
    QMap<QString, QString> RadioModels;
    bool ConfirmDeleteAnswer = true;
    // Log of the requests in call order, with the unit or interface name where one is recorded.
    // Lookups and RemoveUnit leave no entry.
    QStringList Calls;
    // Model messages the list received.
    std::vector<TObjectMessage> Received;

    void HandleMessage(TObjectMessage message, IObjectInterface*) override { Received.push_back(message); }

    void Add(TUnitBase* unit) { Units.append(unit); }
    // Leaves out units that are not a TUnit, such as TN8TestUnit, and keeps the list order. The
    // lookups that return TUnit go through here, while FindByName and UnitsOfClassArray see every
    // unit.
    QList<TUnit*> LegacyUnits() const
    {
        QList<TUnit*> units;
        for (TUnitBase* unit : Units)
            if (TUnit* legacy = dynamic_cast<TUnit*>(unit))
                units.append(legacy);
        return units;
    }

    TProject* ProjectFolder = nullptr;
    TProject* GetProject() const override { return ProjectFolder; }
    bool HasProject() const override { return Project; }
    int GetSystemAddress() const override { return Project ? SystemAddress : -1; }
    bool GetModuleSecurityCode(QByteArray& code) const override
    {
        // The code is written out even when the answer is false, so the caller has to go by the
        // result, not by the content of the array.
        code = SecurityCode;
        return SecurityCodeSet;
    }
    quint32 GetDefRadIPNetAddr() const override { return 0x0A000000u; }
    quint32 GetDefRadIPNetMask() const override { return 0xFF000000u; }
    QString GetLastConfigFolder() const override { return LastFolder; }
    void SetLastConfigFolder(const QString& folder) override { LastFolder = folder; }

    TUnitBase* FindByName(const QString& name) const override
    {
        for (TUnitBase* unit : Units)
            if (unit->GetUnitName() == name)
                return unit;
        return nullptr;
    }
    QString UniqueName(const QString& name, const TUnitBase* unit) const override
    {
        // The number is always added to the original name, not to the last candidate: with Pump
        // and Pump (1) taken, the answer is Pump (2). A name held by the given unit itself counts
        // as free; with a null unit, any holder is a clash.
        QString candidate = name;
        for (int n = 1;; ++n) {
            const TUnitBase* holder = FindByName(candidate);
            if (!holder || holder == unit)
                return candidate;
            candidate = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        }
    }
    TUnit* FindByID(const QString& id) const override
    {
        for (TUnit* unit : LegacyUnits())
            if (unit->GetUnitID() == id)
                return unit;
        return nullptr;
    }
    TUnit* FindByAddress(int address) const override
    {
        for (TUnit* unit : LegacyUnits())
            if (unit->HoldsAddress(address))
                return unit;
        return nullptr;
    }
    TUnit* FindByAddressAndSecondary(const QString& addressText, int secondaryAddress) const override
    {
        // The address arrives as text but is matched as a number through HoldsAddress, and the
        // secondary address must be equal too.
        const int address = TextToIntDef(addressText, -1);
        for (TUnit* unit : LegacyUnits())
            if (unit->HoldsAddress(address) && unit->GetSecondaryAddress() == secondaryAddress)
                return unit;
        return nullptr;
    }
    TUnit* FindPlainRadioUnitByAddress(int address) const override
    {
        // Compares the texts, so a unit whose address text is "007" is not found for address 7.
        for (TUnit* unit : LegacyUnits())
            if (unit->HasPlainRadioAddress() && unit->GetAddressText() == QString::number(address))
                return unit;
        return nullptr;
    }
    QList<TUnit*> ListUnitsOwningAddress(int address) const override
    {
        QList<TUnit*> found;
        for (TUnit* unit : LegacyUnits())
            if (unit->HoldsAddress(address))
                found.append(unit);
        return found;
    }
    // This list draws no line between owning and containing an address, so both questions get the
    // same answer.
    QList<TUnit*> ListUnitsContainingAddress(int address) const override { return ListUnitsOwningAddress(address); }
    QList<TUnit*> ListChildUnits(const QString& parentID) const override
    {
        QList<TUnit*> found;
        for (TUnit* unit : LegacyUnits())
            if (unit->GetParentUnitID() == parentID)
                found.append(unit);
        return found;
    }
    QList<TUnitBase*> UnitsOfClassArray(const TUnitClassTest& isOfClass) const override
    {
        QList<TUnitBase*> found;
        for (TUnitBase* unit : Units)
            if (isOfClass(unit))
                found.append(unit);
        // The stable sort leaves units with equal addresses in list order, which keeps the result
        // predictable for tests.
        std::stable_sort(found.begin(), found.end(),
                         [](TUnitBase* a, TUnitBase* b) { return a->GetAddress() < b->GetAddress(); });
        return found;
    }
    QString TranslateTypeName(const QString& typeName, bool radio) const override
    {
        // A type without an entry in RadioModels comes back unchanged, as does any type when radio
        // is false.
        return radio ? RadioModels.value(typeName, typeName) : typeName;
    }
    QStringList GetProtocolTypes() const override { return ProtocolTypes; }
    quint32 FindFreeIPAddress(TUnitBase*, const QString& interfaceName, quint32 low, quint32) override
    {
        Calls.append(QStringLiteral("FindFreeIPAddress ") + interfaceName);
        // No search takes place: the answer depends on low alone, so repeated calls with the same
        // low give the same address. For 0x0A000000 it is 0x0A000001.
        return low + 1;
    }
    void CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase*) override
    {
        Calls.append(QStringLiteral("CheckConnectedUnit ") + projectUnit->GetUnitName());
    }
    void AddUnit(std::unique_ptr<TUnitBase> unit) override
    {
        // The bare pointer has to be taken before the move on the next line, which leaves unit
        // null.
        Units.append(unit.get());
        Owned.push_back(std::move(unit));
        Calls.append(QStringLiteral("AddUnit"));
    }
    void NotifyUnitDeleted(TUnitBase* unit) override
    {
        // Recorded before the throw, so a test can see that the notice was asked for even when it
        // fails.
        Calls.append(QStringLiteral("NotifyUnitDeleted ") + unit->GetUnitName());
        if (NotifyFails)
            throw Exception(QStringLiteral("an observer failed"));
    }
    // The deletion notice raises (an observer that fails).
    bool NotifyFails = false;
    std::unique_ptr<TObjectBasic> RemoveUnit(TUnitBase* unit) override
    {
        // Delists the unit whoever owns it. Only a unit from AddUnit is then handed to the caller;
        // for one the test keeps, the result is null and the unit lives on.
        Units.removeAll(unit);
        for (auto it = Owned.begin(); it != Owned.end(); ++it)
            if (it->get() == unit) {
                // release() must come before the erase, which would otherwise destroy the unit
                // being returned.
                std::unique_ptr<TObjectBasic> held(it->release());
                Owned.erase(it);
                return held;
            }
        return nullptr;
    }
    bool ConfirmDeleteUnit(TUnit* unit) override
    {
        Calls.append(QStringLiteral("ConfirmDeleteUnit ") + unit->GetUnitName());
        return ConfirmDeleteAnswer;
    }
    void DeleteUnitByID(const QString& id) override
    {
        Calls.append(QStringLiteral("DeleteUnitByID"));
        TUnit* unit = FindByID(id);
        // An unknown ID ends here, with the request itself already logged.
        if (!unit)
            return;
        // DeleteUnit runs while the unit is still listed and alive. The next line drops it from
        // the list and destroys it if the list owns it, so the pointer must not be used after
        // that.
        unit->DeleteUnit();
        RemoveUnit(unit).reset();
    }
    void UpdateChildParentAddress(TUnit* unit) override
    {
        Calls.append(QStringLiteral("UpdateChildParentAddress ") + unit->GetUnitName());
    }
};

// Dialogs of the main window with scripted answers.
class TFakeUnitDialogs : public IUnitDialogs
{
public:
    bool PickAnswer = false;
    int PickedAddress = 0;
    // The starting value of -1 lets a test tell that no address was asked for yet; PickUnitAddress
    // overwrites it with the mode it was given.
    int LastPickMode = -1;
    int LastPickCount = -1;
    bool LastPickNewUnit = false;
    bool NumberAnswer = false;
    int Number = 0;
    bool MonitorAnswer = true;
    int SelectorResult = mrOk;

    bool PickUnitAddress(TUnit*, int mode, int count, bool newUnit, int& address) override
    {
        LastPickMode = mode;
        LastPickCount = count;
        LastPickNewUnit = newUnit;
        // The address is set even when the scripted answer is false, so code that ignores the
        // result would take up PickedAddress.
        address = PickedAddress;
        return PickAnswer;
    }
    bool InputNumber(const QString&, const QString&, int& value, int, int) override
    {
        // The limits passed in are not applied, so a test can return a number outside them. As
        // with the address, the value is written whatever the answer.
        value = Number;
        return NumberAnswer;
    }
    bool CloseCommsMonitorForDelete() override { return MonitorAnswer; }
    int ShowBroadcastUnitSelector(QObject*, TUnitBase*) override { return SelectorResult; }
};

// A legacy I/O list that records what it is asked; I/O names by address.
class TFakeIOList : public ILegacyIOList
{
public:
    // Points to a log the test keeps, which must outlive any recording here; while it is null,
    // calls go unrecorded.
    QStringList* Log = nullptr;
    QMap<int, QString> Names;

    // The prefix "io." sets these entries apart from the "maps." entries of TFakeMapList when both
    // write to one log.
    void DeleteAll() override { Record(QStringLiteral("io.DeleteAll")); }
    void CopyToUnit(const QString& unitID) override { Record(QStringLiteral("io.CopyToUnit ") + unitID); }
    void RefreshParalysis() override { Record(QStringLiteral("io.RefreshParalysis")); }
    // An address without an entry gives a null QString, which counts as empty.
    QString GetIONameAtAddress(int address) const override { return Names.value(address); }

private:
    void Record(const QString& call)
    {
        if (Log)
            Log->append(call);
    }
};

// A mapping list that records what it is asked.
class TFakeMapList : public IUnitMapList
{
public:
    QStringList* Log = nullptr;
    bool GatewayImage = false;
    bool PlainList = true;
    bool GatewayDestination = false;
    QString UnknownRouteUnit;
    QList<const TUnit*> Referenced;
    // Unit addresses the mappings name; the output channels the gateway's
    // remote at an address reference takes at most; destinations with their
    // repeater paths.
    QList<int> ReferencedAddresses;
    QMap<QString, int> RemoteChannelLimits;
    QList<QPair<QString, QStringList>> Paths;
    // How often the unit asked for the images keyed by its address word.
    mutable int KeyedImageAsks = 0;

    bool IsGatewayImage() const override { return GatewayImage; }
    bool IsPlainMappingList() const override { return PlainList; }
    void DeleteAllMappings(bool release) override
    {
        // Without release the entry still ends in a space, so a test must compare with
        // "maps.DeleteAllMappings " including that space.
        Record(QStringLiteral("maps.DeleteAllMappings ") + (release ? QStringLiteral("release") : QString()));
    }
    void CopyMappingsFromUnit(const QString& unitID) override { Record(QStringLiteral("maps.Copy ") + unitID); }
    bool HasGatewayDestination() const override { return GatewayDestination; }
    bool ReferencesUnit(const TUnit* unit) const override { return Referenced.contains(unit); }
    void RemoveReferencesToUnit(const TUnit* unit) override
    {
        // Takes out every entry for the unit, so ReferencesUnit answers false for it afterwards.
        Referenced.removeAll(unit);
        Record(QStringLiteral("maps.RemoveReferences"));
    }
    void ResolveAllUnitRefs() override { Record(QStringLiteral("maps.Resolve")); }
    void MarkOutputsInUse() override { Record(QStringLiteral("maps.MarkOutputsInUse")); }
    QString FindUnknownRouteUnit() const override { return UnknownRouteUnit; }
    // Leaves the caller's list as it is and only counts. The counter is mutable because this
    // method is const.
    void CollectAddressKeyedImages(QList<TUserConfig*>&) const override { ++KeyedImageAsks; }
    void ChangeGatewayConfig(int protocolType) override
    {
        Record(QStringLiteral("maps.ChangeGatewayConfig ") + QString::number(protocolType));
    }
    bool ReferencesAddress(int address) const override { return ReferencedAddresses.contains(address); }
    bool RemoteTakesChannels(const QString& remote, int channels) const override
    {
        // A remote without an entry takes any number of channels. With a limit of 4, four channels
        // pass and five do not.
        return !RemoteChannelLimits.contains(remote) || channels <= RemoteChannelLimits.value(remote);
    }
    bool HasMappingWithPath(const QString& destination, const QStringList& path) const override
    {
        // The destination and the whole path must match, repeaters in the same order; a part of a
        // path is not enough.
        return Paths.contains(qMakePair(destination, path));
    }
    void CheckCompile() override { Record(QStringLiteral("maps.CheckCompile")); }
    void LoadRemoteRow(const TRmts240cRecord& record) override { Record(QStringLiteral("maps.Remote ") + record.ID); }
    bool TakeImageMappingRow(const TMaps240cRecord& record) override
    {
        // The row is logged whether or not it is taken; the result comes from TakesImageMappings
        // alone.
        Record(QStringLiteral("maps.Image ") + record.ID);
        return TakesImageMappings;
    }
    void LoadMappingRow(int rowIndex) override { Record(QStringLiteral("maps.Mapping ") + QString::number(rowIndex)); }
    bool TakesImageMappings = false;

private:
    // Can be const, as the const methods need, because it changes the list Log points to and not
    // this object.
    void Record(const QString& call) const
    {
        if (Log)
            Log->append(call);
    }
};

// The settings file of a test: the given text in a scratch folder, made the
// program's application settings while the object lives.
class TScopedSettings
{
public:
    explicit TScopedSettings(const QByteArray& text)
    {
        // FDir is already built when the constructor body runs, so the folder exists; the text is
        // written before TConfigDB is given the path.
        const QString path = FDir.filePath(QStringLiteral("Test.cpf"));
        WriteFileBytes(path, text);
        SetConfigDB(std::make_unique<TConfigDB>(path));
    }
    // Uses the file where it lies, without a copy in the scratch folder. The argument type decides
    // between the two constructors: a QByteArray is content, a QString is a path.
    explicit TScopedSettings(const QString& existingFile) { SetConfigDB(std::make_unique<TConfigDB>(existingFile)); }
    // The settings are dropped here, before FDir as a member removes the folder. Settings that
    // were set earlier are not put back, so objects of this class should not be nested.
    ~TScopedSettings() { SetConfigDB(nullptr); }
    TScopedSettings(const TScopedSettings&) = delete;
    TScopedSettings& operator=(const TScopedSettings&) = delete;

private:
    QTemporaryDir FDir;
};

// The unit types of the project tests (tests/fixtures/settings/UnitTypes.cpf).
inline QString UnitTypesSettingsPath()
{
    return FixturePath(QStringLiteral("settings/UnitTypes.cpf"));
}

// The shipped application settings.
inline QString ShippedSettingsPath()
{
    // Climbs from the fixtures folder two levels up and then into app, so it depends on where the
    // fixtures lie in the source tree.
    return FixturePath(QStringLiteral("../../app/Tarvix.cpf"));
}

// Installs the fake address list and clears every hook and the unit-list
// global after the test.
class TUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is static and may have been changed by an earlier test in the same process.
        TFakeAddresses::AllocateFrom = 1;
        TTestUnitParts parts;
        parts.AddressList = [](TUnit& unit) { return std::make_unique<TFakeAddresses>(unit); };
        // The lambda captures the fixture because every list made records in its Log. I/O and
        // mapping lists share that one log, so the order of calls across both can be checked.
        parts.IOList = [this](TUnit&, bool) {
            auto list = std::make_unique<TFakeIOList>();
            list->Log = &Log;
            return list;
        };
        parts.Maps = [this](TUnit&) {
            auto list = std::make_unique<TFakeMapList>();
            list->Log = &Log;
            return list;
        };
        Parts.emplace(TestUnitParts(), parts);
        DialogsInstall.emplace(UnitDialogsSeam(), &Dialogs);
        SetTheUnitList(&List);
    }
    void TearDown() override
    {
        // The installs are undone here, while the fixture's members are still alive. Left to the
        // destructor, they would go only after Dialogs and Log, which are declared later and so
        // destroyed first.
        DialogsInstall.reset();
        Parts.reset();
        SetTheUnitList(nullptr);
    }
    // The parts of this fixture's test units; a test may install others over
    // them.
    std::optional<TScopedInstall<TTestUnitParts>> Parts;
    std::optional<TScopedInstall<IUnitDialogs*>> DialogsInstall;

    // A unit at the addresses (the first is its address text), with or
    // without outputs, in the list.
    TTestUnit& Place(std::unique_ptr<TTestUnit>& holder, const QString& name, QList<int> addresses, bool outputs,
                     const QString& offset = QStringLiteral("0"))
    {
        // The caller's holder owns the unit while List keeps a bare pointer, so the holder must
        // last as long as the list is used, and each unit needs a holder of its own.
        holder = std::make_unique<TTestUnit>();
        holder->SetName(name + QStringLiteral("-id"));
        holder->SetUnitName(name);
        holder->SetOutputs(outputs);
        // The count is at least 1, so a unit placed without addresses still has an address count.
        holder->SetAddressCount(std::max<int>(1, int(addresses.size())));
        holder->CreateIOAndMaps(false);
        auto list = std::make_unique<TFakeAddresses>(*holder);
        // The addresses are put in directly rather than through AddAddressesAt, which makes
        // consecutive runs only; a test can thus place 3, 8, 20.
        list->Addresses = addresses;
        holder->SetAddresses(std::move(list));
        // A unit without addresses gets the text "-1"; otherwise the text follows the first entry,
        // so the order of the argument matters.
        holder->SetAddressText(addresses.isEmpty() ? QStringLiteral("-1") : QString::number(addresses.first()));
        holder->SetOutputOffset(offset);
        List.Add(holder.get());
        return *holder;
    }

    // Null when the unit has no mapping list or a test has installed a factory that makes another
    // type; IOOf behaves the same for the I/O list.
    static TFakeMapList* MapsOf(const TUnit& unit) { return dynamic_cast<TFakeMapList*>(unit.GetMaps()); }
    static TFakeIOList* IOOf(const TUnit& unit) { return dynamic_cast<TFakeIOList*>(unit.GetInputOutputs()); }

    TFakeUnitList List;
    TFakeUnitDialogs Dialogs;
    // What the fake I/O and mapping lists were asked, in order.
    QStringList Log;
};

} // namespace tarvix::test
