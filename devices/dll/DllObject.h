// The program's side of a driver library: TDllObject loads one library from
// the program's Drivers folder by its bare file name, opens the serial port
// through it, binds its exports by name and wraps each in a method that
// takes and gives the program's own texts. Failures to load, bind or open
// are shown in a message box; the caller reads the reason of a failed call
// with ErrorText and adds it to its own words.
//
// An object serves one operation or one connection to a unit, in the window
// thread: Load, OpenCommPort, LoggOn, the programming and reading calls,
// CloseCommPort, Unload. The value conversions need no port (Load, call,
// Unload).
#pragma once

#include "project/units/LegacyDriver.h"

#include <QString>

#include <array>
#include <memory>

// It is the binding a unit holds for a run on a connected unit (IUnitDriver),
// and so the driver the legacy I/O and mapping lists program and read
// through.
class TDllObject : public IUnitDriver
{
public:
    // The number of exports every library must have.
    static constexpr int MandatoryExportCount = 27;

    TDllObject();
    // A library still loaded is unloaded.
    ~TDllObject() override;
    TDllObject(const TDllObject&) = delete;
    TDllObject& operator=(const TDllObject&) = delete;

    // Loads ProgramFolder() + "/Drivers/" + `fileName`. The name must be a
    // bare file name. A missing file shows "Unable to find the dll file " and
    // the path, a file that does not load "Unable to get a handle on the
    // Dll. Error is " and the system's reason; false then. Binds nothing yet.
    bool Load(const QString& fileName) override;
    // Frees the library; true when the system freed it.
    bool Unload() override;
    bool IsLoaded() const;
    const QString& DriverFileName() const { return FDriverFileName; }
    // The Drivers folder handed to the library, with its closing separator.
    const QString& DriverFolder() const { return FDriverFolder; }

    // Opens COM `port` through the library and binds its exports. A port
    // that does not open shows "Unable to open COM<n>. The port may be in
    // use, or not present."; exports that are missing are named one message
    // each and then "dll not opened correctly.  Please try again or report
    // previous error.", and the port is closed again. False in both cases.
    bool OpenCommPort(int port) override;
    // Closes the port ("Unable to Close Serial Port." when the library
    // refuses); always true.
    bool CloseCommPort() override;
    // Exports bound by the last OpenCommPort.
    int BoundExportCount() const { return FBoundCount; }
    // Whether the library programs and reads the radio security code.
    bool UsesSecurity() const { return FUsesSecurity; }

    // Logs on to the connected unit; a refusal is shown (Cancel button) and
    // names the model the library found attached, if it tells.
    bool LoggOn() override;
    // The library's four version texts ("?" each when it cannot tell);
    // always true.
    bool GetVersion(QString& major, QString& minor, QString& release, QString& build) override;
    // The reason of the last failure: "93: Out of Mapping Memory", or
    // "Driver ERROR" when the library gives no error codes.
    QString ErrorText() override;

    // ---- Programming and reading (an unbound export answers false) ----
    bool ProgramSetpoint(const QString& low, const QString& high, int number) override;
    bool ReadSetpoint(QString& low, QString& high, int number) override;
    bool ProgramPulsedOutput(bool enabled, int number) override;
    bool ReadPulsedOutput(bool& enabled, int number) override;
    bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const QString& sensitivity,
                                 int number) override;
    bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, QString& sensitivity,
                              int number) override;
    bool ProgramPulsedInputRate(const QString& rate, int number) override;
    bool ReadPulsedInputRate(QString& rate, int number) override;
    bool ProgramDividers(const QString& divider, int number) override;
    bool ReadDividers(QString& divider, int number) override;
    bool ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const QString& transmissions,
                              const QString& dinParalysis, const QString& pinParalysis, const QString& sampleTime,
                              const QString& warmUpTime) override;
    bool ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, QString& transmissions,
                           QString& dinParalysis, QString& pinParalysis, QString& sampleTime,
                           QString& warmUpTime) override;
    // `kind`: 1 analogue input, 2 pulsed-input rate.
    bool ProgramSensitivity(const QString& sensitivity, int number, int kind) override;
    bool ReadSensitivity(QString& sensitivity, int number, int kind) override;
    // `code`: the driver I/O code of the time (1..19).
    bool ProgramUpdateTime(const QString& time, int code, int number) override;
    bool ReadUpdateTime(QString& time, int code, int number) override;
    bool ProgramDinDebounce(const QString& seconds) override;
    bool ReadDinDebounce(QString& seconds) override;
    bool ProgramAinDebounce(const QString& seconds) override;
    bool ReadAinDebounce(QString& seconds) override;
    bool ProgramUnitInfo(const QString& unitAddress, const QString& systemAddress) override;
    // Shows "Unable to read unit addresses.  Driver not initialised." or
    // "Error reading unit addresses." when it fails.
    bool ReadUnitAddresses(QString& unitAddress, QString& systemAddress) override;

    bool ClearMappings() override;
    bool StartProgrammingMapping() override;
    bool ProgramAMapping(const TDriverMapping& mapping) override;
    bool StopProgrammingMapping() override;
    bool StartReadingMapping() override;
    // The next mapping; its destination and store-and-forward addresses come
    // back as unit references ("#" and the address; none-references as they
    // are). `endOfList` is set when no mapping is left.
    bool ReadMappings(TDriverMapping& mapping, bool& endOfList) override;

    // True without a call when the library has no security code.
    bool ProgramSecurity(const TWordArrayDynamic& words) override;
    // 0xFFFF (-1) when the library has no security code or cannot read it.
    quint16 ReadSecurity() override;

    // Raw register and command access of the 360 family.
    bool ReadInt(const QString& reg, QString& value, const QString& command) override;
    bool ReadFloat(const QString& reg, QString& value, const QString& command) override;
    bool WriteInt(const QString& reg, const QString& value, const QString& command) override;
    bool Write(const QString& command, const QString& second) override;
    // The reply comes back whenever the export is there, also after false.
    bool Read(const QString& command, const QString& expected, QString& reply) override;
    // "oz" through the library's Write; the 240 family's libraries have
    // none, so their units are reset through the serial link the library
    // opened (the program's Wirelane reaches the same port).
    bool ResetUnit() override;
    // Whether the library exports the name (the bound entry points of the
    // last OpenCommPort, or any export when asked before).
    bool HasExport(const char* name) const;

    // ---- Value conversions (no port; a missing export is shown) ----
    // Each rounds `value` to what the unit holds and gives the allowed range;
    // the texts change only when the library answers true.
    bool GetSetpointValue(QString& value, QString& maximum, QString& minimum);
    bool GetPulsedRateValue(QString& value, QString& maximum, QString& minimum, int number);
    bool GetSensitivityValue(QString& value, QString& maximum, QString& minimum, int kind);
    bool ReturnUpdateTimeValue(QString& time, int code, QString& maximum, QString& minimum);
    bool GetDinDebounce(QString& value, QString& maximum, QString& minimum);
    bool GetAinDebounce(QString& value, QString& maximum, QString& minimum);
    // The library's output field of a destination output and back; true
    // whenever the export is there.
    bool ReturnOutputAddressandType(int& registerIndex, int& number, int& kind, int& addressOffset);
    bool ReturnOutputNumber(int& registerIndex, int number, int kind, int& addressOffset);

private:
    struct TExports;

    void* Find(const char* name) const;
    bool Bind();
    template <typename TFunction> bool BindExport(const char* name, TFunction& slot);
    template <typename TFunction> TFunction Lookup(const char* name) const;
    bool Conversion(const char* name, QString& value, QString& maximum, QString& minimum, int numberOrKind,
                    bool numbered);

    void* FHandle = nullptr;
    QString FDriverFolder;
    QString FDriverFileName;
    bool FUsesSecurity = false;
    int FBoundCount = 0;
    std::unique_ptr<TExports> FExports;
};

// Waits of the serial link the driver libraries share let the progress
// display paint and give up once the user cancelled an operation shown on it
// (the program installs this when it starts; false removes it).
void InstallWirelaneWaitHook(bool install);

// Loads a driver library for one operation: the object, or nullptr when the
// library could not be loaded (the reason was shown).
std::unique_ptr<TDllObject> LoadDriverLibrary(const QString& fileName);
