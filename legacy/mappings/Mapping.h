// Legacy mappings.
//
// A mapping tells a legacy radio unit to carry the value of one of its
// inputs to an output of another unit, optionally through up to five
// store-and-forward repeaters. The same record expresses two housekeeping
// kinds: a start-up poll of another unit, and a communications-fail action
// that switches one of the unit's own outputs when the link to another unit
// (destination "0": to all units) fails. A mapping belongs to the unit that
// sends, its source unit, and lives in that unit's mapping list.
//
// TMapping holds what every legacy mapping class shares: the fields, the
// rules of I/O names, unit references and repeater paths, and the list and
// report rows. TMap is the mapping of a unit programmed through its driver
// library: one row of the project's Mapping table (every change written
// through at once), encoded for the driver's mapping calls and decoded from
// them. The 240C image mapping and the register-image mapping of serial
// expansion hosts derive from these.
//
// Unit references: a unit ID, "#" and a unit address, or "-1" for none.
// Destination I/O names: an I/O name (DOT2), "#" and an I/O number from 1, a
// gateway register, "None" or "-1".
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "legacy/io/IOCommon.h"
#include "project/units/V1IncomingDestination.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ILegacyDriver;
class ILegacyListView;
class ILegacyMappingReport;
class TInputOutput;
class TMappings;
class TUnit;
struct TDriverMapping;
struct TMappingsRecord;

enum class TMappingKind : quint8
{
    CommsFail = 0,
    Startup = 1,
    IO = 2,
    IP = 3,
    OP = 4,
    Other = 5,
};

// The stored kind text of a kind code ("NONE" for codes other than 0..4).
QString MappingKindText(TMappingKind kind);

class TMapping : public TObjectBasic
{
public:
    static constexpr int RepeaterCount = 5;

    ~TMapping() override;

    static TMapping* AsMapping(TObjectBasic* object);

    // ---- Fields --------------------------------------------------------------------------
    const QString& GetID() const { return FID; }
    QString GetName() const override { return FName; }
    const QString& GetKindText() const { return FKindText; }
    TMappingKind GetKind() const { return FKind; }
    const QString& GetSourceUnitRef() const { return FSourceUnitRef; }
    const QString& GetSourceIOName() const { return FSourceIOName; }
    bool GetInvert() const { return FInvert; }
    const QString& GetDestinationIOName() const { return FDestinationIOName; }
    // Repeater 1..5; "-1" for any other position.
    QString GetRepeater(int position) const;
    bool HasNameError() const { return FNameError; }
    TMappingIOType GetSourceIOType() const { return FSourceIOType; }
    TMappingIOType GetDestinationIOType() const { return FDestinationIOType; }
    int GetSourceIONumber() const { return FSourceIONumber; }
    int GetDestinationIONumber() const { return FDestinationIONumber; }
    TMappings* GetOwner() const { return FOwner; }
    int GetListRow() const { return FListRow; }
    bool IsOutputRegistered() const { return FOutputRegistered; }

    // ---- Virtual operations ----------------------------------------------------------------
    // The owning unit has no outputs.
    virtual bool IsNonAcknowledged() const;
    virtual void SetNonAcknowledged(bool) {}
    virtual void SetDestinationUnit(const QString& reference) = 0;
    virtual void SetDestinationIO(const QString& name) = 0;
    // Each moves a gateway destination's link when the address changes.
    virtual void SetRepeater1(const QString& reference);
    virtual void SetRepeater2(const QString& reference);
    virtual void SetRepeater3(const QString& reference);
    virtual void SetRepeater4(const QString& reference);
    // No other CommsFail row of the view has the same source address,
    // destination unit and destination I/O.
    virtual bool IsCommsFailUnique(const ILegacyListView& view) const = 0;
    virtual QStringList GetRepeaterPath() const;
    virtual TUnit* GetOwnerUnit() const;
    virtual QString GetDestinationUnitRef() const { return FDestinationUnitRef; }
    virtual void AssignValues(TMappingKind kind, const QString& sourceUnitID, const QString& sourceIOName,
                              const QStringList& repeaters, const QString& ignoredText, const QString& destinationRef,
                              const QString& destinationIOName, bool invert, bool ignoredFlag);
    virtual void Save() = 0;
    // Releases the output and deletes the row.
    virtual void DeleteRecord() = 0;
    virtual void SetDestinationIOByType(TMappingIOType type, int number, bool flag) = 0;
    virtual void AddToReport(ILegacyMappingReport& report) = 0;
    // Each repeater whose address text is the given one goes; the later
    // ones move up.
    virtual void RemoveRepeaterRef(const QString& addressText);
    // The same comparing each repeater with the unit's ID.
    virtual void RemoveRepeaterUnit(const TUnit* unit);
    // RemoveRepeaterUnit for a unit that leaves the project: a destination
    // of the 240-C kind that linked the mapping on its old path links it
    // again on the new one, at the same place. Not saved here.
    void RemoveRepeaterUnitMovingLink(const TUnit* unit);
    virtual void DeleteRepeaterAt(int position);
    // Used repeaters first in their order, "-1" after them; saved when that
    // changed them.
    virtual void CompactRepeaters();
    // "#" references of the destination and the route turned into the IDs
    // of the units they reach (units read back from a unit, or added).
    virtual void ResolveUnitRefs();

    // Gateway image mappings answer these differently.
    virtual bool IsImageMapping() const { return false; }
    virtual bool IsImageOutputMapping() const { return false; }
    // A start-up mapping gets a row of its own in a list view.
    virtual bool ShowsStartupRow(const ILegacyListView&) const { return true; }
    // The source column of a CommsFail row.
    virtual QString CommsFailSourceText() const { return QStringLiteral("No O/P CF"); }

    // ---- Changes (each saves when the value differs) ------------------------------------------
    void SetName(const QString& name) override;
    void SetSourceUnit(const QString& reference);
    void SetInvert(bool invert);
    void SetKind(TMappingKind kind);
    void SetSourceIOName(const QString& name);
    void SetSourceIO(TMappingIOType type, int number, bool invert);
    // Stored without moving a gateway link.
    void SetRepeater5(const QString& reference);
    // Positions 1..5; others do nothing.
    void SetRepeater(int position, const QString& reference);

    // ---- I/O names ---------------------------------------------------------------------------
    // The keyword of the type and the number: (DIN, 3) DIN3, (register, 12)
    // 12, NONE "NONE".
    static QString BuildIOName(TMappingIOType type, int number);
    // Letters and blanks make the keyword, digits the number; any other
    // character stops the scan and sets the name-error flag. NONE for a
    // keyword no type has; -1 without digits.
    void ParseIOName(const QString& name, int& number, TMappingIOType& type);
    static bool UnitRefToAddressText(const QString& reference, QString& text);

    // ---- Destination ---------------------------------------------------------------------------
    // Registers (or releases) the destination output as used by a mapping
    // with the unit that owns it.
    void SetOutputInUse(bool inUse);
    // The destination's I/O object (a pin: its output half); nil.
    TInputOutput* GetDestinationOutput() const;
    bool MatchesDestinationAndPath(const QString& unitRef, const QStringList& path) const;
    bool MatchesDestinationAddressAndPath(int address, const QList<int>& path) const;
    QStringList GetRepeaterPathArray() const;

    // ---- Rows ---------------------------------------------------------------------------------------
    // A new row in the view (some mappings show none), or with `update` the
    // row it was last shown in.
    void ShowInListView(ILegacyListView& view, bool update);
    void AddToListView(ILegacyListView& view) { ShowInListView(view, false); }
    void UpdateListRow(ILegacyListView& view) { ShowInListView(view, true); }
    void UpdateMainFormRow();
    // "LOWVOLTS" for a volts set point source, "SUPVOLTS" for BATTVS on a
    // 720-K unit; false when neither.
    bool AddSupplySourceColumn(ILegacyListView& view, int row) const;
    void ToV1IncomingRecord(TMappingV1InputRecord& record) const;
    // Points the mapping at another address of the same destination unit
    // (an N8 unit's virtual address) without moving its link there.
    void RedirectToAddressOfDestination(const QString& reference) { FDestinationUnitRef = reference; }

protected:
    explicit TMapping(TMappings* owner);

    // The stored fields from a Mapping row (its texts taken), and to it.
    void ApplyRecord(TMappingsRecord&& record);
    TMappingsRecord MakeRecord() const;
    void SetRepeaterRef(QString& field, const QString& reference);
    // Runs the change of the repeater path; a destination of the 240-C kind
    // that held a link for the mapping on the old path gives it up first
    // and links it again on the new path at the same place.
    void ChangePathMovingLink(const std::function<void()>& change);
    void ParseSourceName();
    void ParseDestinationName();
    // The unit the reference names (an ID, or a gateway by address).
    static TUnit* FindUnitByRef(const QString& reference);

    QString FID;
    QString FName;
    QString FKindText = QStringLiteral("IO");
    QString FSourceUnitRef;
    QString FSourceIOName = QStringLiteral("None");
    bool FInvert = false;
    QString FDestinationUnitRef = QStringLiteral("None");
    QString FDestinationIOName = QStringLiteral("None");
    std::array<QString, RepeaterCount> FRepeaters;
    bool FNameError = false;
    TMappingKind FKind = TMappingKind::IO;
    TMappingIOType FSourceIOType = TMappingIOType::NONE;
    TMappingIOType FDestinationIOType = TMappingIOType::NONE;
    int FSourceIONumber = -1;
    int FDestinationIONumber = -1;
    TMappings* FOwner;
    int FListRow = -1;
    bool FOutputRegistered = false;
};

// A mapping of a unit served by a driver library: a row of the Mapping table.
class TMap : public TMapping
{
public:
    // A new mapping "Mapping" + index of the source unit, of kind IO with
    // no I/O, written at once.
    static std::unique_ptr<TMap> CreateNew(TMappings* owner, const QString& sourceUnitRef, int index);
    // The mapping of the n-th live Mapping row; `record`, when given, is
    // that row as already read, and the mapping takes its texts.
    static std::unique_ptr<TMap> Load(TMappings* owner, int rowIndex, TMappingsRecord* record = nullptr);

    void SetDestinationUnit(const QString& reference) override;
    void SetDestinationIO(const QString& name) override;
    void SetRepeater1(const QString& reference) override;
    void SetRepeater2(const QString& reference) override;
    void SetRepeater3(const QString& reference) override;
    void SetRepeater4(const QString& reference) override;
    bool IsCommsFailUnique(const ILegacyListView& view) const override;
    void AssignValues(TMappingKind kind, const QString& sourceUnitID, const QString& sourceIOName,
                      const QStringList& repeaters, const QString& ignoredText, const QString& destinationRef,
                      const QString& destinationIOName, bool invert, bool ignoredFlag) override;
    void Save() override;
    void DeleteRecord() override;
    void SetDestinationIOByType(TMappingIOType type, int number, bool flag) override;
    void AddToReport(ILegacyMappingReport& report) override;
    QString CommsFailSourceText() const override { return QStringLiteral("Comms Fail"); }

    // Register-image units encode and decode the mapping there; false here.
    virtual bool WriteToRegisterImage() { return false; }
    virtual bool ReadFromRegisterImage() { return false; }

    // A new ID and a row of its own (a copy taken from another unit).
    void NewID();
    // The unit address serving the destination output; "-1" unless the
    // mapping ends in an output of an existing unit.
    QString GetDestinationOutputAddress() const;

    // The values the driver's ProgramAMapping takes; false (and nothing
    // called) when the mapping cannot be encoded.
    bool EncodeForDriver(TDriverMapping& values) const;
    // Encodes and programs the mapping; a failure is shown.
    bool ProgramMapping(ILegacyDriver* driver);
    // Fills a mapping just added to the list from the values a driver read.
    bool ReadMapping(const TDriverMapping& values);

protected:
    explicit TMap(TMappings* owner) : TMapping(owner) {}
    // The steps of CreateNew and Load, for the device models' mapping
    // classes.
    void InitNew(const QString& sourceUnitRef, int index);
    void LoadRow(int rowIndex, TMappingsRecord* record = nullptr);

private:
    // Runs the change and saves when it changed a stored field.
    void SaveIfChanged(const std::function<void()>& change);
};

// The warnings after a CommsFail mapping was confirmed in its dialog: an IO
// mapping to the same unit must exist; a digital output whose reset time is
// disabled latches. False for other mappings and when the IO mapping is
// missing.
bool CheckCommsFailMapping(TMapping* mapping);

// The driver's input code of a source I/O type (1 DIN ... 16 PINCOUNTHI);
// 0 for types that are no source.
int MappingIOTypeToDriverSourceCode(TMappingIOType type);
// The keyword of a driver input code; empty for codes other than 1..16.
QString DriverSourceCodeKeyword(int code);
