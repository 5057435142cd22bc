// The base of every I/O point of a legacy unit: one digital or analogue
// input or output, pulse input, pulsed output or set point of a unit that is
// programmed through a driver library or by register access.
//
// A point belongs to the I/O list of one unit, knows its I/O type code and
// number, its caption from the unit type's settings section, its address as
// the unit reports it and usually owns one update time. The subclasses add
// their settings and table rows; unit classes of the device models derive
// register-programmed variants from them.
//
// Construction has two steps, because the update time depends on a virtual
// (HasUpdateTime): the C++ constructor records list, type and number, and
// the class's Create (driver-library units: captions from the settings, rows
// new or loaded) or CreateWithAddress (register-programmed units: caption
// and addresses given) completes the object. The static New functions of
// each class do both.
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "legacy/io/IOCommon.h"
#include "legacy/io/UpdateTime.h"

#include <QString>

#include <memory>

class ILegacyDriver;
class ILegacyListView;
class ILegacyStaticReport;
class TInputOutputs;
class TSensitivity;
class TUnit;

// The values a register-programmed unit gives a point.
struct TIOAddressArgs
{
    bool NewUnit = true;
    QString Caption;
    int Address = -1;
    int Register = -1;
    int WordAddress = 0;
    int BitValue = 0;
};

// The progress and error texts of a class of points in the I/O list's
// program and read runs (the error texts are followed by the caption).
struct TIOStageTexts
{
    QString Programming;
    QString ProgramError;
    QString Loading;
    QString LoadError;
};

// The driver's text for its last failure; "Driver ERROR" without a driver.
QString DriverErrorText(ILegacyDriver* driver);
// Shows the text and the driver's text for its failure when `ok` is false;
// answers `ok`.
bool ReportDriverFailure(bool ok, const QString& text, ILegacyDriver* driver);

class TInputOutput : public TObjectBasic, public IIORegisterOwner
{
public:
    ~TInputOutput() override;

    static TInputOutput* AsInputOutput(TObjectBasic* object);

    virtual TIOType GetIOType() const { return FIOType; }
    virtual QString GetIOName() const { return FIOName; }
    virtual int GetNumber() const { return FNumber; }
    virtual int GetRegister() const { return FRegister; }
    virtual int GetAddress() const { return FAddress; }
    virtual int GetWordAddress() const { return FWordAddress; }
    virtual int GetBitOffset() const { return FBitValue; }
    // The device models' classes without update times answer false.
    virtual bool HasUpdateTime() const { return true; }
    // Register-programmed classes encode and decode the unit's register
    // image; false here.
    virtual bool WriteToRegisterImage() { return false; }
    virtual bool ReadFromRegisterImage() { return false; }
    // Checks a value text for the point: whether it is valid, with the
    // allowed limits as text. Only points with such a setting are asked;
    // here an Exception "Application Error: ..." (the sensitivity's check for
    // a point that has one).
    virtual bool GetSensitivityValue(QString& value, QString& maximum, QString& minimum);
    virtual bool GetSetPointValue(QString& value, QString& maximum, QString& minimum);
    virtual bool GetPulsedRateValue(QString& value, QString& maximum, QString& minimum);
    // The point's row in an output selection list: flag 1 adds the row, 4
    // the address column. The row's index; -1 when none was added.
    virtual int AddOutputListItem(ILegacyListView& view, int flags);
    virtual void AddUpdateTimeListItem(ILegacyListView& view);
    // Deletes the point's rows (here the update time's and the
    // sensitivity's).
    virtual void DeleteRecords();
    virtual void AddSensitivityListItem(ILegacyListView& view);
    // Copies of the point's rows for another unit ID (here the update time
    // and the sensitivity).
    virtual void CopyToUnit(const QString& unitID);
    // Takes over what the rows of the same point of another unit hold.
    virtual void CopyFromUnit(const QString& unitID);
    // Whether the row of that ID is still to be copied by the list's copy
    // that runs (a row two points read is copied by the first); true
    // outside a copy.
    bool ClaimRowCopy(const QString& rowID) const;
    // Takes over another point's settings in memory (here the update time
    // text); subclasses take only a point of their own class.
    virtual void AssignFrom(TInputOutput* other);

    // The I/O list's runs through the unit's driver; failures are shown.
    virtual bool Program(ILegacyDriver* driver);
    virtual bool Load(ILegacyDriver* driver);
    // Empty texts for a class the runs do not know (it is passed over).
    virtual TIOStageTexts StageTexts() const;
    // The point's row in the unit configuration report; none here.
    virtual void AddToStaticReport(ILegacyStaticReport& report);
    // The point's own compile checks; none here.
    virtual void CheckCompile();
    // The caption and picture of the update-time list row for this class;
    // "ERROR" and 0 for a class the lists do not know.
    virtual void GetUpdateTimeRowLook(QString& caption, int& image) const;

    TUpdateTime* GetUpdateTime() const { return FUpdateTime.get(); }
    // "na" without an update time, else its report text.
    QString UpdateTimeReportText() const;
    // The change sensitivity of an analogue input or pulse rate; nil for
    // points without one.
    TSensitivity* GetSensitivity() const { return FSensitivity.get(); }
    // The sensitivity's value; "na" without one.
    QString SensitivityReportText() const;
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    bool IsRowMissing() const { return FRowMissing; }
    void SetRowMissing(bool missing) { FRowMissing = missing; }
    bool IsSensitivityRowMissing() const { return FSensitivityRowMissing; }
    void SetSensitivityRowMissing(bool missing) { FSensitivityRowMissing = missing; }
    TInputOutputs* GetOwnerList() const { return FOwnerList; }
    TUnit* GetOwnerUnit() const { return FOwnerUnit; }
    // The owner unit's ID (empty without a unit).
    QString GetUnitID() const;
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index) { FImageIndex = index; }
    QString GetStoredName(TIOType type) const { return IOTypeStoredName(type); }
    bool IsNonInput() const { return IsNonInputIOType(GetIOType()); }

    // The point as a register: its address, the caption, its type, used by
    // MappingCount mappings.
    TIORegisterDescription DescribeRegister() const;
    // The number of the unit's mappings that use the point's I/O name.
    int MappingCount() const;

protected:
    TInputOutput(TInputOutputs* list, TIOType type, int number);

    // The construction for units served by a driver library: addresses
    // cleared, the update time (when the class has one) and the address the
    // unit's driver gives.
    void CreateBase(bool newUnit, bool notApplicable = false);
    // The construction for register-programmed units: CreateBase, then the
    // caption and addresses given.
    void CreateBaseWithAddress(const TIOAddressArgs& args);
    void SetAddressFromDriver();
    void SetIOName(const QString& name) { FIOName = name; }
    void SetSensitivity(std::unique_ptr<TSensitivity> sensitivity);
    // The sensitivity through the driver; true without one.
    bool ProgramSensitivity(ILegacyDriver* driver);
    bool LoadSensitivity(ILegacyDriver* driver);
    void SetAddressValues(int address, int reg, int wordAddress, int bitValue);

    // A required key of the unit type's settings section; false (and
    // nothing set) when it is missing or the unit has no section.
    bool ReadTypeText(const QString& key, QString& value) const;
    // The caption from the key; "ERROR" and the row-missing flag when the
    // key is missing.
    void ReadCaption(const QString& key);
    // " On" when the unit type has separate off points; empty otherwise.
    QString OnSuffixForUnit() const;
    // The row of an output: the caption, and the in-use picture when a
    // mapping uses the output's I/O name. Its index.
    int AddOutputRow(ILegacyListView& view, int freeImage, int inUseImage);
    // The output selection row: nothing without flag 1; with flag 4 the
    // address column (empty for a negative address).
    int AddOutputSelectionRow(ILegacyListView& view, int flags, int freeImage, int inUseImage);
    // The static report's suffix of an input: with separate off points " On"
    // when the stored name of its type holds "ON", else " Off".
    QString OnOffReportSuffix() const;

private:
    int FNumber;
    TIOType FIOType;
    int FRegister = -1;
    int FAddress = -1;
    int FWordAddress = 0;
    int FBitValue = 0;
    std::unique_ptr<TUpdateTime> FUpdateTime;
    // Freed before the update time.
    std::unique_ptr<TSensitivity> FSensitivity;
    QString FCaption;
    bool FRowMissing = false;
    bool FSensitivityRowMissing = false;
    TInputOutputs* FOwnerList;
    TUnit* FOwnerUnit;
    QString FIOName;
    int FImageIndex = 0;
};

// ---- Points of either family (I/O point or digital I/O pin) ----------------------------

// The address of a point, or of a pin's input half; -1 otherwise.
int InputOutputAddress(TObjectBasic* object);
QString InputOutputIOName(TObjectBasic* object);
QString InputOutputCaption(TObjectBasic* object);
// A point itself, a pin's output half; nil otherwise.
TInputOutput* InputOutputOrDioInput(TObjectBasic* object);
// The I/O-list row of any point, chosen by its class: inputs their plain row
// (off points none), outputs and pins their output row.
void AddInputListItemOf(TObjectBasic* object, ILegacyListView& view);
// The same for inputs alone; false for an object of no input class.
bool AddInputRowOf(TObjectBasic* object, ILegacyListView& view);
