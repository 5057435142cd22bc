// The 360 and 380 family units: input units programmed through a driver
// library. They are radio units without outputs whose registers are shifted
// by their output offset; the K models read their revision straight from
// the unit over a plain serial port with the "rv" command.
//
// TUnit360U serves the 360-1 and 360-2, TUnit360K the 360-K and 720-K,
// TUnit380K (which behaves as TUnit360K) the 360-K2, 720-K2, 380-K and
// 730-K.
#pragma once

#include "devices/units/UnitDLL.h"
#include "devices/units360/RevisionRecord.h"

class TUnit360 : public TUnitDLL
{
public:
    void AfterLoad() override;
    bool HasRadioAddress() const override { return true; }
    bool HasVirtualAddress() const override { return false; }
    bool IsReceiveOnly() const override { return false; }
    bool HasNoOutputs() const override { return true; }
    bool UsesOutputOffset() const override { return true; }
    // Registers less (more) the unit's positive output offset.
    int ToLocalRegister(int reg) const override;
    int FromLocalRegister(int reg) const override;
    // A number converted by ToLocalRegister; any other text unchanged.
    QString ToLocalRegisterText(const QString& reg) const override;
    // The source register "#n" is stored as "#" n less the output offset
    // (empty text when that is no register).
    TMapping* ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                    const QString& destinationIO, const QString& destinationRef, bool invert) override;

protected:
    // The radio address class and no host, then the unit's diagnostics.
    void CreateAsRadioUnit(const TUnitCreateParams& params);
};

class TUnit360U : public TUnit360
{
public:
    TUnit360U();
    void Create(const TUnitCreateParams& params) override;
    bool IsSerialExpansionUnit() const override { return true; }
};

class TUnit360K : public TUnit360
{
public:
    TUnit360K();
    void Create(const TUnitCreateParams& params) override;
    // 3 for the 720-K kind (sections "720K", "720K2", "730K"), else 2.
    int SupportsFeature(int feature) const override;
    QString TimeUnitText() const override;
    int ToLocalRegister(int reg) const override { return reg; }
    int FromLocalRegister(int reg) const override { return reg; }
    QString ToLocalRegisterText(const QString& reg) const override { return reg; }
    TMapping* ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                    const QString& destinationIO, const QString& destinationRef, bool invert) override;
    bool IsSerialExpansionUnit() const override { return false; }
    // The revision over the project's serial port ("rv"); the display text.
    bool ReadFirmwareVersionText(QString& text) override;
    // The firmware version of the revision read.
    static bool ReadFirmwareVersionOnly(TUnit360K& unit, QString& text);
    const TRevisionRecord& GetRevision() const { return FRevision; }

private:
    TRevisionRecord FRevision;
};

class TUnit380K : public TUnit360K
{};
