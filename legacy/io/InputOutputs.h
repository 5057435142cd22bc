// The legacy I/O points of one unit.
//
// For a unit served by a driver library the list makes every point its unit
// type's capabilities name (Num_Ain, Solar, Batt_Volts, Num_Aot, Num_Din,
// Off_Update, ...; a supply text "0" means the type lacks that input), in a
// fixed order; register-programmed unit classes start from an empty list
// and add their own points. The list owns its points (legacy I/O points and
// digital I/O pins); freeing it keeps their rows, DeleteAll removes them.
//
// The unit programs and reads all points through its driver here, copies
// and deletes their rows, and asks for the unit's part of the compile check
// and of the configuration report; the mapping model and the views look
// points up by name, number, address or register. Every search takes the
// first match in list order.
#pragma once

#include "legacy/io/IOCommon.h"
#include "project/units/UnitInterfaces.h"

#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class ILegacyListView;
class ILegacyStaticReport;
class TAnalogueInput;
class TAnalogueOutput;
class TDigitalInput;
class TDigitalInputOutput;
class TDigitalOutput;
class TInputOutput;
class TObjectBasic;
class TPulsedInputCount;
class TPulsedInputRate;
class TPulsedOutput;
class TSetpoint;
class TUnit;
class TUpdateTime;

class TInputOutputs : public ILegacyIOList
{
public:
    // An empty list (register-programmed units add their points).
    explicit TInputOutputs(TUnit& unit);
    ~TInputOutputs() override;
    TInputOutputs(const TInputOutputs&) = delete;
    TInputOutputs& operator=(const TInputOutputs&) = delete;

    // Every point of the unit type, new (rows written) or loaded.
    static std::unique_ptr<TInputOutputs> Create(TUnit& unit, bool newUnit);
    static std::unique_ptr<TInputOutputs> CreateEmpty(TUnit& unit);
    static TInputOutputs* AsInputOutputs(ILegacyIOList* list);

    TUnit& GetUnit() const { return FUnit; }
    int Count() const override { return int(FItems.size()); }
    TObjectBasic* Item(int index) const { return FItems.at(std::size_t(index)).get(); }
    void Add(std::unique_ptr<TObjectBasic> item);

    // ---- Rows ----------------------------------------------------------------------------
    // From the last point to the first: its rows deleted, the point freed;
    // then whatever rows of the unit the I/O tables still hold (rows no
    // point reads, as older projects hold them) go too.
    void DeleteAll() override;
    // Copies of the points' rows for the unit ID, one for each row: a row
    // that two points read (the two words of a pulse count) is copied once.
    void CopyToUnit(const QString& unitID) override;
    void CopyFromUnit(const QString& unitID);
    void RefreshParalysis() override;
    // While CopyToUnit runs: whether the row of that ID is still to be
    // copied (true once for each ID; an empty ID, a row made anew, always).
    // Outside a copy always true.
    bool ClaimRowCopy(const QString& rowID);
    // Every other point (pin halves too) whose update time reads the same
    // row as `time` takes its text, as the row now holds it.
    void ShareUpdateTime(const TUpdateTime& time) const;
    // The pulse counts other than `count` that read the same PulsedIn row.
    std::vector<TPulsedInputCount*> CountsSharingRow(const TPulsedInputCount& count) const;

    // ---- Driver and register image ---------------------------------------------------
    // Each point of a known class in list order, under its progress text;
    // a failure is shown with the class's error text and the caption, and
    // the run goes on. True when none failed.
    bool ProgramAll(ILegacyDriver* driver) override;
    // The same reading; an exception ends the run, shown with the point it
    // happened at (a cancel passes on unshown).
    bool LoadAll(ILegacyDriver* driver) override;
    // False at the first point that fails; true for an empty list.
    bool WriteAllToRegisterImage();
    bool ReadAllFromRegisterImage();

    // ---- Lists shown to the user (each clears the view first) -------------------------
    void FillInputsView(ILegacyListView& view) const;
    void FillOutputsView(ILegacyListView& view) const;
    void FillDigitalAnalogueOutputsView(ILegacyListView& view) const;
    // Outputs with their address column.
    void FillOutputSelectionView(ILegacyListView& view) const;
    void FillInputUpdateTimesView(ILegacyListView& view) const;
    void FillOutputResetTimesView(ILegacyListView& view) const;
    void FillPulsedOutputTimesView(ILegacyListView& view) const;
    void FillSensitivitiesView(ILegacyListView& view) const;
    void FillSetpointsView(ILegacyListView& view) const;
    void FillPulsedOutputsView(ILegacyListView& view) const;
    void FillPulsedInputCountsView(ILegacyListView& view) const;
    void FillPulsedInputRatesView(ILegacyListView& view) const;
    // Adds (without clearing) the paralysis rows.
    void FillParalysisView(ILegacyListView& view) const;

    // ---- Finders --------------------------------------------------------------------------
    TDigitalInput* FindDigitalInput(TIOType type, int number) const;
    TAnalogueInput* FindAnalogueInput(TIOType type, int number) const;
    TDigitalOutput* FindDigitalOutput(TIOType type, int number) const;
    TAnalogueOutput* FindAnalogueOutput(TIOType type, int number) const;
    TSetpoint* FindSetpoint(TIOType type, int number) const;
    TPulsedInputCount* FindPulsedInputCount(TIOType type, int number) const;
    TPulsedInputRate* FindPulsedInputRate(TIOType type, int number) const;
    TPulsedOutput* FindPulsedOutput(TIOType type, int number) const;
    TDigitalInput* FindDioInput(TIOType type, int number) const;
    TDigitalOutput* FindDioOutput(TIOType type, int number) const;
    // A set point of the driver-library kind by its stored number.
    TSetpoint* FindSetpointByNumber(int number) const;
    // A point, or a pin whose input or output half matches (the pin itself);
    // nil otherwise (a negative address or register matches nothing).
    TObjectBasic* FindByAddress(int address) const;
    TObjectBasic* FindByRegister(int reg) const;
    TObjectBasic* FindByIOName(const QString& name) const;
    // The point or pin half of the name.
    TInputOutput* FindIOByName(const QString& name) const;

    // The caption of the point at the address; empty for a pin or nothing.
    QString GetCaptionAtAddress(int address) const override;
    QString GetCaptionAtAddress2(int address) const override;
    int GetImageIndexAtAddress(int address) const override;
    // The I/O name there (a pin: its input half); else "#" and the number
    // (empty outside 0..65535).
    QString GetIONameAtRegister(int reg) const;
    // Inputs left out: an input's address gives "#" and the address.
    QString GetIONameAtAddress(int address) const override { return GetIONameAtAddress(address, false); }
    QString GetIONameAtAddress(int address, bool includeInputs) const;
    TIOType IOTypeOfIOName(const QString& name) const;
    TIOType IOTypeAtRegister(int reg) const;
    int AddressOfIOName(const QString& name) const override;

    // ---- Register descriptions ----------------------------------------------------------
    TIORegisterDescriptionArray GetRegisterDescriptions(const TIOTypeBroadArray& kinds) const override;
    TIORegisterDescription DescribeRegisterAtAddress(int address) const override;
    TIORegisterDescription DescribeRegisterOfIOName(const QString& name) const override;

    // ---- Reports -------------------------------------------------------------------------------
    // The I/O sections of the unit configuration report.
    void AddToStaticReport(ILegacyStaticReport& report) const;
    // "Database Error in ..." for missing rows, then each point's own checks.
    void CheckDatabaseErrors() override;

    // ---- What the unit asks of its list (InputOutputsUnit.cpp) --------------------------------
    TObjectBasic* FindIOObjectByName(const QString& name) const override;
    TObjectBasic* FindIOObjectByNameAndKind(const QString& name, bool input) const override;
    QString GetDisplayCaptionAtAddress(int address) const override;
    QString GetDisplayCaptionOfName(const QString& name) const override;
    TObjectBasic* FindPulseCount(int number) const override;
    bool GetPulseCountFlags(int number, bool& fastPin, bool& shaftEncoder) const override;
    void SetPulseCountFlags(int number, bool fastPin, bool setShaftEncoder, bool shaftEncoder) override;
    // The view is also the list view of the rows (ILegacyListView).
    void FillSetpointList(IUnitIOListView& view) override;
    // The set-point dialog for the first selected set point; the others
    // take the same values.
    int EditSelectedSetpoints(IUnitIOListView& view) override;
    // The report is also the I/O sections' row setter (ILegacyStaticReport).
    void AddToReport(IUnitReport& report) const override;

private:
    void CreateAllIO(bool newUnit);
    void FillOutputRows(ILegacyListView& view, bool withPulsedOutputs) const;
    template <class T> T* FindOfClass(TIOType type, int number) const;
    template <class T, class F> void ForEach(F&& visit) const;
    // Every point, and both halves of every pin.
    template <class F> void ForEachPoint(F&& visit) const;

    TUnit& FUnit;
    std::vector<std::unique_ptr<TObjectBasic>> FItems;
    // The IDs of the rows copied so far while CopyToUnit runs.
    std::optional<QSet<QString>> FCopiedRows;
};

// The unit's legacy I/O list when it has one of this kind; nil otherwise.
TInputOutputs* InputOutputsOf(const TUnit* unit);
