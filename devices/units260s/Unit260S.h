// The 260S serial I/O expansion modules as units of a project. The program
// configures them itself over Modbus RTU on the unit's own serial port
// (device address 100, 9600 baud), without a driver library:
//
// | model         | class       | module type | I/O                                               |
// |---------------|-------------|-------------|---------------------------------------------------|
// | 260S-11 (DIO) | TUnit260S11 | 257         | 16 digital I/O, 4 pulse counts with rates          |
// | 260S-12 (AIN) | TUnit260S12 | 513         | 8 digital I/O, 8 analogue inputs, 8 set points     |
// | 260S-13 (AOT) | TUnit260S13 | 769         | 8 digital I/O, 8 analogue outputs                  |
// | 260S-14 (IAO) | TUnit260S14 | 1025        | 8 digital I/O, 4 analogue outputs                  |
//
// and on every model 8 pulsed outputs and the supply voltage. A module's
// configuration is one image of registers (Image260S.h): the unit compiles
// it from its I/O points and mappings and programs it by erasing the
// module's configuration, activating a new one and writing the image;
// loading reads the image back into the same objects. Everything runs in
// the window thread under the progress display.
#pragma once

#include "devices/rbx/RBXModbus.h"
#include "devices/units/UnitClass.h"
#include "devices/units260s/Image260S.h"

class TInputOutputs;
class TPulsedInputCount;

class TUnit260SBase : public TUnitClass
{
public:
    static constexpr quint8 ModbusDeviceAddress = 100;
    // Added to the progress after every full Modbus request of 50 registers.
    static constexpr int ProgressStep = 10;

    TUnit260SBase();
    ~TUnit260SBase() override;

    // ---- The unit base ------------------------------------------------------------------------------
    // Its new-unit address is a serial one (address kind 2).
    void Create(const TUnitCreateParams& params) override;
    std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit) override;
    std::unique_ptr<IUnitMapList> CreateMaps() override;
    // The mappings are rows of the Mapping table like a driver unit's.
    bool LoadsMappingTableRows() const override { return true; }
    bool SupportsUpdateTimes() const override { return false; }
    bool HasRadioAddress() const override { return false; }
    bool HasVirtualAddress() const override { return true; }
    bool NeedsSeveralAddresses() const override { return false; }
    bool HasSecondaryAddress() const override { return true; }
    // I/O number n below 8 counts from the unit address given (the module
    // holds three): n + 8 x (address - the unit's address); empty outside
    // them. The I/O name at that address.
    QString GetIONumberTextByKind(int number, int address) const override;
    QString GetIONumberTextByKind(int number, int address, bool inputs) const;
    TObjectBasic* GetInputOutputByKind(int number, int address) const override;
    // The module type (register 195) and its firmware (801).
    bool LogOn() override;
    bool ReadFirmwareVersionText(QString& text) override;
    // The module's address word (302): the unit address in the low byte.
    bool ReadAddresses(int& systemAddress, int& unitAddress) override;
    // The module takes its address with the image; nothing is written here.
    bool WriteAddresses(int systemAddress, int unitAddress, int secondaryAddress) override;
    // The module's address and secondary address checked against the unit:
    // loading (as a new unit, or into a unit of the same address, or from a
    // blank module) or programming (asking when they differ).
    bool ReadConnectedUnitDetails(bool loading, bool newUnit) override;

    // ---- Commands of the main window -------------------------------------------------------------------
    bool ProgramUnit() override;
    void AfterProgramming() override;
    bool LoadFromUnit(bool newUnit) override;
    // The RBX window for the module type on the project's COM port.
    void ShowReadInputs() override;
    // A value typed in, normalised to what the module can hold.
    bool GetDinDebounceValue(QString& value, QString& maximum, QString& minimum) override;
    bool GetAinDebounceValue(QString& value, QString& maximum, QString& minimum) override;
    // An update time in whole ticks of 0.032 s, at most 65535 (34:57), from
    // the update-time text of 1 second up; true.
    bool GetUpdateTimeValue(QString& time, quint8 ioType, bool allInputs, QString& maximum, QString& minimum) override;

    // ---- The module's configuration -----------------------------------------------------------------
    virtual void CompileDebounceRegisters();
    virtual void CompileAddressRegister();
    virtual void ExtractDebounceRegisters();
    // Digital I/O 1..8, the model's own points, the pulsed outputs and the
    // supply; the unit's capability values with them.
    virtual void CreateModuleIO(bool newUnit, TInputOutputs& list);
    virtual bool ReadImageFromModule();
    virtual bool WriteImageToModule();
    virtual bool CheckFirmwareSupport(bool programming);

    s260::TImage& Image() { return FImage; }
    const s260::TImage& Image() const { return FImage; }
    quint16 GetExpectedModuleType() const { return FExpectedModuleType; }
    // The firmware version word of the last log-on.
    quint16 GetFirmwareWord() const { return FFirmwareWord; }
    bool GetSecuritySupported() const { return FSecuritySupported; }
    // The pulse count "PINCOUNT" n; nil without one.
    TPulsedInputCount* FindCount(int number) const;

protected:
    void CreateNew(const TUnitCreateParams& params) override;
    // The points between the digital I/O and the pulsed outputs; none here.
    virtual void CreateModelIO(bool /*newUnit*/, TInputOutputs& /*list*/) {}
    void SetExpectedModuleType(quint16 type) { FExpectedModuleType = type; }

    // The module's registers on the unit's serial port.
    TModbusProgress ProgressCallback() const;
    bool ReadHolding(int reg, int count, TRBXWords& words, QString& error, bool progress = true);
    bool WriteWords(int reg, const TRBXWords& words, QString& error, bool progress = true);
    // Shows the text with the master's words (error box); false.
    static bool Fail(const QString& text, const QString& error);

private:
    // Registers 301..377 and 770..773 0, the slots and 774 0xFFFF, the pulse
    // words 0; then the address, debounces, security code, I/O and mappings.
    bool CompileImage();
    void CompileSecurityCode();
    bool CheckModuleType();

    quint16 FExpectedModuleType = 0;
    quint16 FFirmwareWord = 0;
    bool FSecuritySupported = false;
    s260::TImage FImage;
};

class TUnit260S11 : public TUnit260SBase
{
public:
    TUnit260S11();
    void CreateModelIO(bool newUnit, TInputOutputs& list) override;
    // The base's image and the maximum pulse rates (101..104).
    bool ReadImageFromModule() override;
    bool WriteImageToModule() override;
    // Divide-by-10 counts need firmware 1.06 (word above 261).
    bool CheckFirmwareSupport(bool programming) override;
};

class TUnit260S12 : public TUnit260SBase
{
public:
    TUnit260S12();
    void CreateModelIO(bool newUnit, TInputOutputs& list) override;
};

class TUnit260S13 : public TUnit260SBase
{
public:
    TUnit260S13();
    void CreateModelIO(bool newUnit, TInputOutputs& list) override;
};

class TUnit260S14 : public TUnit260SBase
{
public:
    TUnit260S14();
    void CreateModelIO(bool newUnit, TInputOutputs& list) override;
};
