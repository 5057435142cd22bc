// The units programmed and read through a driver library.
//
// TUnitDLL is the class of every legacy unit whose configuration goes
// through the driver library its unit type names (the 240 and 720 families,
// the 360 and 380 families, and any model no other class takes). The runs
// on a connected unit are the project unit's (TUnit::ProgramUnit,
// LoadFromUnit); this class answers what they and the I/O and mapping
// lists ask of the library without a run: value conversions, the output
// registers and I/O names the library decodes, and the unit details.
//
// TUnitLimitedAddr adds units whose addresses the program reads and writes
// as raw registers during a run (the firmware byte D001, the secondary
// address B7FE), over the serial link the library opened; the 240-1..240-4
// classes derive from it, and TUnit2401234B adds the broadcast address
// register B632 and the parent's secondary address B7FF.
#pragma once

#include "devices/units/UnitDetails.h"
#include "project/units/UnitObject.h"

#include <memory>

class TDllObject;

// The text of a mapping I/O type ("DOT" and the number; type 19 the bare
// number; "NONE" for any type beyond).
QString MappingIOTypeText(int mappingIOType, int number);

class TUnitDLL : public TUnit
{
public:
    TUnitDLL();
    ~TUnitDLL() override;

    static TUnitDLL* AsUnitDLL(TObjectBasic* object);

    // No driver-library unit counts as a gateway with the 240C image.
    void LoadTypeCapabilities() override;
    // The legacy I/O list and mapping list of the unit type; the library is
    // kept loaded while the list asks for its points' addresses.
    bool CreateIOAndMaps(bool newUnit) override;
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override;
    std::unique_ptr<IUnitMapList> CreateMaps() override;
    bool UsesDriverLibrary() const override { return true; }
    // Any of the unit-wide capabilities the details list shows.
    bool HasUnitDetails() const override;
    // The unit of the sample time: "Minutes".
    virtual QString TimeUnitText() const;
    // "min" or "sec" as TimeUnitText says.
    QString SampleTimeUnitText() const override;

    // ---- Value conversions of the library (each loads it for the call) ----
    bool GetUpdateTimeValue(QString& time, quint8 ioType, bool allInputs, QString& maximum, QString& minimum) override;
    bool GetDinDebounceValue(QString& value, QString& maximum, QString& minimum) override;
    bool GetAinDebounceValue(QString& value, QString& maximum, QString& minimum) override;
    bool GetSensitivityValue(QString& value, QString& maximum, QString& minimum, int kind) override;
    bool GetSetpointValue(QString& value, QString& maximum, QString& minimum) override;
    bool GetPulsedRateValue(QString& value, QString& maximum, QString& minimum, int number) override;

    // ---- Output registers and I/O names ----
    bool GetOutputAddressAndType(int& registerIndex, int number, int kind, int& address) const override;
    bool GetIOAddressAndType(int& registerIndex, int& number, int& kind, int address) const override;
    QString GetIONumberText(int number) const override;
    QString GetIONumberTextByKind(int number, int address) const override;
    bool ResolveIOReference(const QString& ioText, bool keepSecondAddress, int& unitAddress,
                            int& ioNumber) const override;
    // The register of a legacy I/O point (its type and number) and the unit
    // address that serves it; without `keepAddress` a point served by the
    // second address is register + 8 at the unit's own address.
    bool GetIOAddress(quint8 ioType, int number, bool keepAddress, int& unitAddress, int& address) const override;

    // ---- Unit details ----
    // The rows of the unit's "Unit Details" page. The configuration report
    // prints these settings in its own rows ("Number of Tx", "Analogue
    // Sample Time", ...), so the details add none there.
    void AddUnitDetails(IUnitDetailListView& view) override;
    bool EditUnitDetail(TUnitDetail* detail) override;
    const TUnitDetails& GetUnitDetails() const { return FDetails; }

    // ---- The connected unit ----
    // Reads the connected unit's addresses (and, for units with limited
    // addresses, its firmware and address registers) and checks them
    // against the project.
    bool ReadConnectedUnitDetails(bool loading, bool newUnit) override;
    // The connected unit's address from the address word the library reads.
    virtual int ConnectedUnitAddressOf(int word) const { return word; }

protected:
    // The I/O text and number at the address (the base address for numbers
    // above 7).
    QString IONumberTextAt(int number, int address) const;
    // Runs a call of the unit's library: the library of the running
    // operation, the one kept for a list build, or one loaded for the call.
    bool WithLibrary(const std::function<bool(TDllObject&)>& call) const;

private:
    void BuildDetails();

    TUnitDetails FDetails;
    // The library kept while the unit's lists are built (one load for all
    // the points' addresses).
    mutable std::unique_ptr<TDllObject> FListLibrary;
    bool FKeepLibrary = false;
    mutable bool FKeptLoadFailed = false;
};

class TUnitLimitedAddr : public TUnitDLL
{
public:
    // 0 undecided (the project unit's address tests), 1 radio, 2 serial.
    quint8 GetAddressClass() const { return FAddressClass; }
    int GetFirmwareVersionValue() const { return FFirmwareVersion; }

    void Create(const TUnitCreateParams& params) override;
    bool HasLimitedAddresses() const override { return true; }
    bool ReadFirmwareVersion() override;
    bool ReadAddressRegisters() override;
    // The unit address and system address through the library, then the
    // secondary address register.
    virtual bool WriteAddressRegisters();
    bool CheckBroadcastSupport(bool loading) override;
    // Reads and checks the connected unit; a programming run then writes
    // the address registers ("Error Programming UnitDetails" when that
    // fails, which stops the run).
    quint8 ReadUnitDetails(bool loading, bool newUnit) override;
    bool CanLoadIntoNode(int connectedAddress) override;
    bool HasRadioAddress() const override;
    bool HasVirtualAddress() const override;
    bool HasSecondaryAddress() const override { return HasVirtualAddress(); }
    bool IsSerialExpansionUnit() const override { return true; }
    // Numbers above 7 are number - 8 at the base address + 1.
    QString GetIONumberText(int number) const override;

    // Byte registers of the unit's memory over the serial link of the
    // running operation.
    static bool WriteRegister(int address, int value);
    static bool ReadRegister(int address, int& value);

protected:
    void SetFirmwareVersionValue(int value) { FFirmwareVersion = value; }

private:
    int FFirmwareVersion = 0;
    quint8 FAddressClass = 0;
};

class TUnit2401234 : public TUnitLimitedAddr
{
public:
    // The address list trimmed to the unit's address count.
    void AfterLoad() override;
};

class TUnit2401 : public TUnit2401234
{};

class TUnit2402 : public TUnit2401234
{};

class TUnit2403 : public TUnit2401234
{};

class TUnit2404 : public TUnit2401234
{
public:
    bool IsSerialExpansionUnit() const override { return false; }
};

// The broadcast-capable kind: a broadcast address register, and the
// parent's secondary address for a serial unit.
class TUnit2401234B : public TUnitLimitedAddr
{
public:
    void AfterLoad() override;
    bool IsSerialExpansionUnit() const override { return false; }
    bool SupportsBroadcastAddress() const override { return true; }
    virtual int BroadcastAddressRegister() const;
    bool ReadFirmwareVersion() override;
    bool ReadAddressRegisters() override;
    bool WriteAddressRegisters() override;
    bool CheckBroadcastSupport(bool loading) override;
    // A read takes the broadcast address back from its register (0 when
    // the register holds none of 1..95).
    quint8 ReadUnitDetails(bool loading, bool newUnit) override;
    // The low byte: the high byte of the address word is the broadcast
    // address register.
    int ConnectedUnitAddressOf(int word) const override;
};

class TUnit2402B : public TUnit2401234B
{};
