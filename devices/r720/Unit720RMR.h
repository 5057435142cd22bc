// The 720R-MR and 240R-MR output units: one analogue and three digital
// outputs that other units drive through their mappings. The program writes
// the outputs' reset times, a fixed set of default output settings, the
// calibration, the addresses and the encryption, and reads the reset times
// back; the "IO Read/Write" window reads the output states and radio signal
// strength and sets single outputs.
//
// Registers (besides the family's):
//   18, 20     factory calibration of the analogue output (read only)
//   78, 79     217, 229
//   80, 82     calibration in use
//   84, 85     15, 0
//   96         analogue output 1 reset time (time code)
//   98..102    digital outputs 1..3 reset times
//   104, 106   0
//   112..123   6 words 0;  128..139  6 words 0
//   144..155   word i holds i
#pragma once

#include "devices/r720/IO720RM.h"
#include "devices/r720/Unit720RM.h"

#include <array>
#include <functional>

// What the output unit's diagnostics read.
struct T720RMRDiagnostics
{
    QStringList Status;
    int Rssi = -1;
    int Analogue = -1;
    std::array<int, 3> Digital{0, 0, 0};
};

// The outputs of an "RO" reply: its entries split at blanks; false for
// fewer than six entries. A malformed analogue value or digital state
// raises an Exception naming it.
bool ParseOutputsReply(const QString& reply, T720RMRDiagnostics& record);
// The radio signal strength of an "RR" reply; raises an Exception for a
// reply that is no decimal number.
int ParseRssiReply(const QString& reply);

class TUnit720RMR : public TUnit720RM
{
public:
    TUnit720RMR();
    ~TUnit720RMR() override;

    // ---- Overrides -------------------------------------------------------------------------------------
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override;
    bool GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const override;
    bool SupportsCommsFailTimes() const override { return true; }
    bool HasNoOutputs() const override { return false; }
    bool IsReceiveOnly() const override { return true; }
    void MarkRegistersUsed(int firstRegister, int count) override;
    void MarkRegistersFree(int firstRegister, int count) override;
    void CopyFrom(TUnit* other) override;
    // The identification alone: no firmware or address read.
    bool LogOn() override;
    bool IsValidIORegister(int /*reg*/) const override { return true; }
    // A block mapping's registers must all be outputs of the unit (0..3);
    // a single register is taken as IsValidIORegister takes it.
    bool IsValidMappingRegister(int start, int count, bool block, QString& message) const override;
    // The output selection dialog of the main window for the first of
    // `count` outputs, preset with the field's output (the gateway entry
    // dialog: else its start number `value`); after OK the field takes the
    // chosen output (the gateway entry dialog: its caption, or the dialog's
    // number without one, which `value` keeps). A gateway field that is a
    // destination field also keeps the output. Cancel without the dialog.
    int FillMappingForm(QObject* owner, IDestinationField& field, int kind, int count) override;
    int ShowUserConfigEntryForm(QObject* owner, int& value, IPickerEdit& control, int kind, int count) override;
    // Nothing is mapped from this unit.
    bool HasMappingOnRoute(const QString&, const QString&, bool, const QStringList&) const override { return false; }
    // The output of that I/O name takes `count` registers from its own.
    bool CheckMappingDestinations(const QString& ioName, int count) override;

    // ---- Program and load ------------------------------------------------------------------------------
    bool ProgramUnit() override;
    bool LoadFromUnit(bool newUnit) override;

    // ---- Diagnostics -----------------------------------------------------------------------------------
    // `progress` is called after each of the three reads. Malformed replies
    // raise with their message; a failed read shows "Serial communications
    // interupted!". The port is always closed.
    // The readings back to not read: no status texts, RSSI, analogue word and
    // digital states -1.
    static void ClearReadings(T720RMRDiagnostics& record);
    bool ReadOutputs(T720RMRDiagnostics& record, const std::function<void()>& progress = {});
    bool WriteDigitalOutput(int number, bool on);
    bool WriteAnalogueOutput(int number, quint16 value);

    TAnalogueOutput* GetAnalogueOutput() const;
    // n = 1..3.
    TDigitalOutput* GetDigitalOutput(int n) const;

private:
    // The dialog preset with the field's output; nil `first` when it holds
    // none.
    int SelectOutputs(const IDestinationField* field, int count, TInputOutput*& first, int& number);
    bool ProgramUnitStep();
    bool WriteDefaultOutputs();
    bool CheckCalibration(bool ask);
    bool CopyUserCalibration();
    bool LoadUnitStep(quint8 argument);
    bool WriteOnSerialComponent(const QByteArray& command, int number, const QByteArray& value,
                                const QByteArray& valueReply);
};
