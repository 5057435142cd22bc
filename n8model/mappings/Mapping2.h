// The mappings of N8 units: the common base of every kind. A mapping goes to
// a destination unit (by unit reference, through up to five store-and-forward
// repeaters) or, for the mesh kinds, to a destination IP address; it runs at
// its update period, names the registers that report a failure or force an
// update and, from configuration version 1.1 on, whether it is enabled and
// what it is called. The kinds (Parts of their own files) add their fields
// and their register bookkeeping.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/UnitReferenceField.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <memory>

class IUnitList;
class TIPAddressToNetworkDeviceTranslation;
class TMappingList;
class TMappings2;
class TNetworkList;
class TUnit;
class TUnitBase;
class TUnits;

// Mapping kind codes.
enum TMapping2Kind : int
{
    mk2LegacyWrite = 1,
    mk2LegacyIncoming = 2,
    mk2BlockWrite = 3,
    mk2BlockRead = 4,
    mk2GatherScatter = 5,
    mk2BlockWriteMesh = 6,
    mk2BlockReadMesh = 7,
    mk2GatherScatterMesh = 8,
    mk2Poll = 9,
    mk2None = 255,
};

// "IO", "Write Block", ...; empty for kind 2 and codes outside 1..9.
QString MappingKindText(int kind);
// The caption of mapping table column 0..29; empty otherwise.
QString MappingColumnCaption(int index);
// False only for the block reads (4 and 7).
bool IsNonReadMappingKind(int kind);

// A mesh destination as the edit form gives it.
struct TIPDeviceDestination
{
    QString UnitID;
    quint32 IPAddress = 0;
    QString DeviceID;
};

// The names "<prefix>1" .. "<prefix><count>" of numbered fields, made once:
// every mapping names its fields with them, and a copy of one shares its text
// without counting references. Made for the life of the program (fields may
// outlive static destruction).
class TNumberedNames
{
public:
    static const TNumberedNames& Make(const char* prefix, int count);
    // Number 1 .. count.
    const QString& At(int number) const { return FNames.at(number - 1); }

private:
    TNumberedNames(const char* prefix, int count);
    std::unique_ptr<char16_t[]> FStorage;
    QList<QString> FNames;
};

// A pair of a gather/scatter mapping: local register, remote register.
using TRegisterPair = QPair<qint32, qint32>;

// The values of the mapping edit form; each kind takes its own.
struct TMappingEditorValues
{
    bool Invert = false;
    bool Enabled = true;
    QString Destination;
    TIPDeviceDestination DeviceDestination;
    QStringList RepeaterPath;
    qint32 FailReg = 0;
    qint32 ForceReg = 0;
    QString Name;
    qint32 UpdatePeriod = 600;
    qint32 UpdateOffset = 0;
    qint32 COSDelay = 1;
    bool COSResetsUpdateTimer = false;
    bool COSEnabled = false;
    bool Ack = false;
    qint32 Count = 1;
    qint32 RegRemote = 1;
    qint32 RegLocal = 1;
    qint32 ResponseTimeout = 1;
    QList<TRegisterPair> Pairs;
    // The remote register of a legacy write ("#" and a number, or an I/O
    // identifier of the destination).
    QString RemoteRegister;
};

// The repeater path of a mapping.
class TMapping2Base : public TObjectBase
{
public:
    TMapping2Base(IObjectInterface* owner, int repeaterCount);

    int GetRepeaterCount() const { return int(FRepeaters.size()); }
    // The repeater texts from R1 up to the first without ID and without a
    // value of 1 or more.
    QStringList GetRepeaterPath() const;
    QString GetRepeaterText(int index) const;
    // R1.. from the texts ("#n", an ID, or none), every other repeater none.
    void SetRepeaterPath(const QStringList& texts);
    // Only the first min(count, texts) repeaters.
    void SetRepeaterTexts(const QStringList& texts);
    // A repeater with a unit ID names the unit (address references never
    // match).
    bool RepeaterUsesUnit(const TUnitBase* unit) const;
    // The value hook of unit references; -1 here.
    virtual qint32 LookupUnitAddress(TFieldDynamic* field, qint32 value);

protected:
    // Inside the mapping (most have five repeaters): made and freed with it.
    using TRepeaterFields = QVarLengthArray<TFieldUnitReference*, 5>;
    TFieldUnitReference* RepeaterField(int index) const { return FRepeaters.value(index); }
    const TRepeaterFields& RepeaterFields() const { return FRepeaters; }

private:
    TRepeaterFields FRepeaters;
};

class TMapping2 : public TMapping2Base
{
public:
    static constexpr int NameMaxLength = 31;
    static constexpr qint32 EnabledNameVersion = 257;

    ~TMapping2() override;
    static TMapping2* AsMapping2(TObjectBasic* object) { return dynamic_cast<TMapping2*>(object); }

    virtual bool HasEnabledField() const { return FEnabled != nullptr; }
    bool IsMesh() const { return FMesh; }
    virtual int GetKind() const;
    virtual QString GetLocalRegisterText(int index) const;
    virtual QString GetRemoteRegisterText(int index) const;
    virtual int GetMaxRegisterCount() const;
    virtual int GetRegisterCount() const;
    virtual bool UnitReferenceChanged(TUnitBase* unit, const QString& reference);
    virtual bool UnitAddressChanged(TUnitBase* unit, const QString& oldAddress, const QString& newAddress);
    // The destination and the repeaters that name a unit by the old ID name
    // it by the new one (a unit that took another's place); whether any
    // did. Not stored: the list applies the change.
    virtual bool UnitIDChanged(const QString& oldID, const QString& newID);
    // The register marks of the mapping (see TRegisterMarks): the remote
    // ones are those a unit's link or unlink moves; the whole usage also
    // what an edit moves. Here both hold or give up the marks.
    virtual void AddRemoteUsage();
    virtual void RemoveRemoteUsage();
    virtual void AddUsage();
    virtual void RemoveUsage();
    // The registers the mapping marks as it now stands: at which unit, of
    // which kind (0: the own register of an incoming mapping, 1: a register
    // written into), which blocks. None here.
    struct TRegisterBlock
    {
        qint32 First = 0;
        qint32 Count = 1;
        bool operator==(const TRegisterBlock&) const = default;
    };
    struct TRegisterMarks
    {
        TUnit* Unit = nullptr;
        int Kind = 1;
        QVarLengthArray<TRegisterBlock, 1> Blocks;
    };
    virtual TRegisterMarks GetRegisterMarks() const;
    // Makes the marks the mapping holds those it names now: what it marked
    // before (at the unit it marked then, while the project still holds
    // that unit) goes, what it names now is marked. Nothing moves when the
    // two are the same, so holding twice marks once.
    void HoldRegisterMarks();
    // Gives up what the mapping marked, if it holds marks.
    void ReleaseRegisterMarks();
    // A mapping that holds marks follows what it names now (its
    // destination resolved, the unit that stands at an address it names
    // changed); one that holds none stays without.
    void FollowRegisterMarks();
    bool HoldsRegisterMarks() const { return FHeldMarks != nullptr; }
    // Resolves the route again; whether it changed (and was stored).
    virtual bool UpdateRoute();
    // The destination, or a repeater with a unit ID, names the unit.
    virtual bool UsesUnit(const TUnitBase* unit) const;

    QString GetName() const override;
    void SetName(const QString& name) override;
    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    bool GetInvert() const;
    void SetInvert(bool invert);
    qint32 GetUpdatePeriod() const;
    void SetUpdatePeriod(qint32 seconds);
    qint32 GetUpdateOffset() const;
    void SetUpdateOffset(qint32 seconds);
    qint32 GetFailReg() const;
    void SetFailReg(qint32 reg);
    qint32 GetForceReg() const;
    void SetForceReg(qint32 reg);
    qint32 GetDestinationValue() const;
    quint32 GetDestinationIP() const;
    QString GetDestinationIPDeviceID() const;
    void SetDestinationIPDeviceID(const QString& id);
    int GetNameMaxLength() const { return NameMaxLength; }
    bool IsNameLengthValid() const;

    // Mesh kinds: the unit ID of the destination; others: "#n", an ID or empty.
    QString GetDestinationText() const;
    void SetDestinationText(const QString& text);
    // SetDestinationText of "#" and the number.
    void SetDestinationNumber(qint32 number);
    bool HasDestinationID() const;
    TUnit* GetDestinationUnit() const;
    // While one lives on this thread, GetDestinationUnit looks each
    // destination text up once: for a pass over whole tables in which no
    // unit comes, goes or changes its ID (the register use of a table given
    // back or taken again).
    class TDestinationsFound
    {
    public:
        TDestinationsFound();
        ~TDestinationsFound();
        TDestinationsFound(const TDestinationsFound&) = delete;
        TDestinationsFound& operator=(const TDestinationsFound&) = delete;

    private:
        friend class TMapping2;
        TDestinationsFound* const FOuter;
        // The units the texts were looked up in, and what each gave; a
        // reference by number ("#" and the number) is kept by its number.
        const IUnitList* FUnits = nullptr;
        // The units of the last mapping list asked about, as its mappings'
        // GetUnits answers (a cross cast): asked once per list.
        bool FListKnown = false;
        const TMappingList* FList = nullptr;
        const IUnitList* FListUnits = nullptr;
        QHash<QString, TUnit*> FFound;
        QHash<qint32, TUnit*> FFoundByNumber;
    };
    TMappingList* GetList() const;
    // Runs an edit of the mapping with its register usage following it: the
    // marks it holds move to the registers it names afterwards (also when
    // the edit raises: those it names by then). A mapping that holds no
    // marks (one its list does not hold yet: the list marks it once added)
    // gets none.
    void MoveUsageWith(const std::function<void()>& edit);
    TMappings2* GetMappings() const;
    TUnit* GetUnit() const;
    IUnitList* GetUnits() const;
    TUnits* GetProjectUnits() const;

    // The value hook of the destination and the repeaters: the value, or the
    // address of the unit an ID names ("Unable to lookup ID reference" when
    // no unit of the project has it).
    qint32 LookupUnitAddress(TFieldDynamic* field, qint32 value) override;
    // The address of the mesh destination's interface.
    quint32 LookupDestinationIP(const QString& id);
    // The project rewrites the destination and the path as seen from the
    // own unit; false without a project unit list.
    bool ResolveRoute(int mode, int option);
    bool ResolveRouteReversed(bool reverse, int mode, int option);
    // The destination text, then the repeater path: an UpdateRoute compares
    // them before and after the resolution to tell whether it changed them.
    QStringList GetRouteTexts() const;
    // A mesh mapping without destination ID takes the one interface of the
    // list with its address.
    bool UpdateMeshDestinations(const TNetworkList& networks, bool save);
    bool ApplyDestinationTranslation(const TIPAddressToNetworkDeviceTranslation& translation, bool save);

    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Its deep save is its field list's save into its element.
    bool RewriteDatabaseElement(TXMLBase* document, TXMLNode element) override;
    // Appends the mapping's row to the table.
    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;

protected:
    // Raises or lowers the marks of one block at the unit (kind 1 through
    // the unit's own marking).
    virtual void MarkRegisters(TUnit& unit, const TRegisterBlock& block, bool used);
    // Whether the unit a mapping marked at is the one the project holds
    // under the ID it had then (the own unit always is).
    bool IsHeldUnit(const TUnit* unit, const QString& unitID) const;

    struct TKindShape
    {
        bool Mesh = false;
        bool HasEnabled = true;
    };
    TMapping2(IObjectInterface* owner, TKindShape shape);
    // Appends the fields in the order of the configuration row.
    void AddFields(std::initializer_list<TFieldDynamic*> fields);
    // Enabled, Name, then DestinationMesh and its device ID (mesh) or the
    // repeaters.
    void AddHeadFields();
    // The change stored in the project and told to the observers and the
    // list; the file saved when asked.
    void ApplyMappingChange(IObjectInterface* view, bool saveFile);
    // The fields every kind takes from the edit form.
    void AssignCommonFromEditor(const TMappingEditorValues& values);

    TFieldBoolean* FEnabled = nullptr;
    TFieldString* FName = nullptr;
    TFieldIPAddressID* FDestinationMesh = nullptr;
    TFieldString* FDestinationIPDeviceID = nullptr;
    TFieldUnitReference* FDestination = nullptr;
    TFieldBoolean* FInvert = nullptr;
    TFieldInteger* FUpdatePeriod = nullptr;
    TFieldInteger* FUpdateOffset = nullptr;
    TFieldInteger* FFailReg = nullptr;
    TFieldInteger* FForceReg = nullptr;

private:
    // What the mapping marked: the unit, its ID then, and the blocks.
    struct THeldMarks
    {
        TUnit* Unit = nullptr;
        QString UnitID;
        TRegisterMarks Marks;
    };
    std::unique_ptr<THeldMarks> FHeldMarks;
    bool FMesh;
};

// The kinds that send: change-of-state sending and acknowledgement.
class TMappingOut : public TMapping2
{
public:
    qint32 GetCOSDelay() const;
    void SetCOSDelay(qint32 value);
    bool GetCOSEnabled() const;
    void SetCOSEnabled(bool value);
    bool GetCOSResetsUpdateTimer() const;
    void SetCOSResetsUpdateTimer(bool value);
    bool GetAck() const;
    void SetAck(bool value);

protected:
    TMappingOut(IObjectInterface* owner, TKindShape shape);
    void AssignOutFromEditor(const TMappingEditorValues& values);

    TFieldInteger* FCOSDelay;
    TFieldBoolean* FCOSEnabled;
    TFieldBoolean* FCOSResetsUpdateTimer;
    TFieldBoolean* FAck;
};

// The kinds that ask: a response time-out (the block reads have one).
class TMappingRequest : public TMapping2
{
public:
    qint32 GetResponseTimeout() const;
    void SetResponseTimeout(qint32 value);

protected:
    using TMapping2::TMapping2;
    TFieldInteger* FResponseTimeout = nullptr;
};
