// The I/O points of the 720R-M units: the inputs, pulse counters and set
// points of the 720R-MT and the outputs of the 720R-MR, with the settings
// the project keeps for them in its tables (sensitivities in sensitiv,
// pulse sensitivities in PulsedIn, set points in Setpoint, the outputs'
// reset times in UpdateTi), and the unit's list of them.
//
// The address of a point is its input register (the register of the
// read-inputs command and of a mapping's source byte) or its output index;
// its register is the one above it.
#pragma once

#include "devices/units/UnitClass.h"

#include <QString>

#include <memory>
#include <vector>

class TUnit720RM;

// I/O type codes of the 720R-M points.
namespace R720IOType {
constexpr int DIN = 0;
constexpr int DOT = 3;
constexpr int AIN = 4;
constexpr int AOT = 6;
constexpr int PINCOUNT = 8;
constexpr int SETPOINT = 20;
} // namespace R720IOType

class T720RMIO
{
public:
    T720RMIO(TUnit& unit, const QString& caption, int type, int number, int address, int reg);
    virtual ~T720RMIO();
    T720RMIO(const T720RMIO&) = delete;
    T720RMIO& operator=(const T720RMIO&) = delete;

    // Writes the point's rows with their defaults (a new unit) or reads them.
    virtual void CreateRows(bool newUnit);
    virtual void DeleteRecords() {}
    virtual void CopyToUnit(const QString& /*unitID*/) {}
    virtual bool IsInput() const { return true; }
    // The 720R-M points keep no update times, but for the outputs' reset
    // times.
    virtual bool HasUpdateTime() const { return false; }

    const QString& GetCaption() const { return FCaption; }
    // Type name and number ("AIN9").
    QString GetIOName() const;
    int GetIOType() const { return FType; }
    int GetNumber() const { return FNumber; }
    int GetAddress() const { return FAddress; }
    int GetRegister() const { return FRegister; }
    TUnit& GetUnit() const { return FUnit; }

private:
    TUnit& FUnit;
    QString FCaption;
    int FType;
    int FNumber;
    int FAddress;
    int FRegister;
};

// An analogue input with a sensitivity: the percentage of full scale whose
// change makes the unit send.
class T720RMSensitivityInput : public T720RMIO
{
public:
    using T720RMIO::T720RMIO;
    void CreateRows(bool newUnit) override;
    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    const QString& GetSensitivityText() const { return FSensitivity; }
    // Stores the text and writes the row when it changed.
    void SetSensitivityText(const QString& text);
    // The register word: percentage / 100 × 32768, rounded (3 % when the
    // text is no number).
    quint16 SensitivityWord() const;

private:
    QString FRowID;
    QString FSensitivity = QStringLiteral("3");
};

class TInputCurrentLoopRMT : public T720RMSensitivityInput
{
    using T720RMSensitivityInput::T720RMSensitivityInput;
};
class TInputBatteryVoltageRMT : public T720RMSensitivityInput
{
    using T720RMSensitivityInput::T720RMSensitivityInput;
};
class TInputThermocoupleRMT : public T720RMSensitivityInput
{
    using T720RMSensitivityInput::T720RMSensitivityInput;
};
class TInputUnitTemperatureRMT : public T720RMSensitivityInput
{
    using T720RMSensitivityInput::T720RMSensitivityInput;
};

class TDigitalInputRMT : public T720RMIO
{
    using T720RMIO::T720RMIO;
};

// The low word of a pulse counter, with its sensitivity (a count).
class TPulsedInputCountLow16RMT : public T720RMIO
{
public:
    using T720RMIO::T720RMIO;
    void CreateRows(bool newUnit) override;
    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    const QString& GetSensitivityText() const { return FSensitivity; }
    void SetSensitivity(const QString& text);
    // The decimal text of the unsigned word.
    void SetSensitivityFromWord(quint16 word);
    // The text as an integer (0 when it is none).
    quint16 SensitivityWord() const;

private:
    QString FRowID;
    QString FSensitivity = QStringLiteral("10");
};

class TPulsedInputCountHigh16RMT : public T720RMIO
{
    using T720RMIO::T720RMIO;
};

// A set point; its script kind (1 set point, 2 rotary-switch set point) is
// the trigger a block mapping of it uses.
class T720RMSetPoint : public T720RMIO
{
public:
    T720RMSetPoint(TUnit& unit, const QString& caption, int number, int address, int scriptKind);
    int GetScriptKind() const { return FScriptKind; }
    // Writes the set point into the unit; true when it has nothing to write.
    virtual bool Program(TUnit720RM& unit);

private:
    int FScriptKind;
};

// The rotary-switch set points: the unit's rotary switch tables take the
// place of two set points; the program sequence writes them.
class TSetPointCurrentLoopRotarySwitchRMT : public T720RMSetPoint
{
public:
    TSetPointCurrentLoopRotarySwitchRMT(TUnit& unit, const QString& caption, int number, int address)
        : T720RMSetPoint(unit, caption, number, address, 2)
    {}
};
class TSetPointThermocoupleRotarySwitchRMT : public T720RMSetPoint
{
public:
    TSetPointThermocoupleRotarySwitchRMT(TUnit& unit, const QString& caption, int number, int address)
        : T720RMSetPoint(unit, caption, number, address, 2)
    {}
};

// A set point of two values, scaled linearly onto the 16-bit register words.
class TSetPointScriptedRMT : public T720RMSetPoint
{
public:
    TSetPointScriptedRMT(TUnit& unit, const QString& caption, int number, int address, int firstRegister, double lowEnd,
                         double span);
    void CreateRows(bool newUnit) override;
    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    // Both values checked and scaled, written as words: low to the first
    // register, high to the second. False when a value is no number or a
    // write fails.
    bool Program(TUnit720RM& unit) override;
    quint16 ValueToRaw(double value) const;
    double RawToValue(quint16 raw) const;
    // The values of two register words, with two decimals.
    void SetFromRaw(quint16 low, quint16 high);
    const QString& GetLowSetpoint() const { return FLow; }
    const QString& GetHighSetpoint() const { return FHigh; }
    void SetLowSetpoint(const QString& text);
    void SetHighSetpoint(const QString& text);
    int GetFirstRegister() const { return FFirstRegister; }

private:
    void WriteRow();

    int FFirstRegister;
    double FLowEnd;
    double FSpan;
    QString FRowID;
    QString FLow;
    QString FHigh;
};

// Registers 936 and 938; about -120 to 200 degrees C.
class TSetPointUnitTempRMT : public TSetPointScriptedRMT
{
public:
    TSetPointUnitTempRMT(TUnit& unit, const QString& caption, int number, int address);
};

// Registers 940 and 942; about -20 to 60 V.
class TSetPointBatteryLowRMT : public TSetPointScriptedRMT
{
public:
    TSetPointBatteryLowRMT(TUnit& unit, const QString& caption, int number, int address);
};

// An output of the 720R-MR with its reset time ("DD:HH:MM:SS"), kept as the
// output's update time.
class T720RMROutput : public T720RMIO
{
public:
    using T720RMIO::T720RMIO;
    bool IsInput() const override { return false; }
    bool HasUpdateTime() const override { return true; }
    void CreateRows(bool newUnit) override;
    void DeleteRecords() override;
    void CopyToUnit(const QString& unitID) override;
    const QString& GetUpdateTimeText() const { return FUpdateTime; }
    // Stores the text and writes the row when it changed.
    void SetUpdateTimeText(const QString& text);

private:
    QString FRowID;
    QString FUpdateTime = QStringLiteral("00:00:00:00");
};

class TAnalogueOutputRMR : public T720RMROutput
{
    using T720RMROutput::T720RMROutput;
};
class TDigitalOutputRMR : public T720RMROutput
{
    using T720RMROutput::T720RMROutput;
};

// The unit's points, in the order the unit made them.
class T720RMIOList : public ILegacyIOList, public IUnitClassIOList
{
public:
    template <class T> T* Add(std::unique_ptr<T> point)
    {
        T* added = point.get();
        FPoints.push_back(std::move(point));
        return added;
    }
    int Count() const { return int(FPoints.size()); }
    T720RMIO* Items(int index) const { return FPoints.at(std::size_t(index)).get(); }
    T720RMIO* FindByIOName(const QString& name) const;
    T720RMIO* FindByAddress(int address, bool inputsToo) const;

    void DeleteAll() override;
    void CopyToUnit(const QString& unitID) override;
    void RefreshParalysis() override {}
    QString GetIONameAtAddress(int address) const override;

    bool FindIOByRegister(int reg, TUnitClassIO& io) const override;
    bool FindIOByName(const QString& name, TUnitClassIO& io) const override;
    bool FindIOByAddress(int address, bool inputsToo, TUnitClassIO& io) const override;

private:
    static void Describe(const T720RMIO& point, TUnitClassIO& io);
    std::vector<std::unique_ptr<T720RMIO>> FPoints;
};
