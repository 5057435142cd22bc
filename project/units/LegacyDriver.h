// What a legacy unit's driver library does for the unit's I/O list and
// mapping list while the unit is being programmed or read.
//
// The unit's program and read runs load the driver library named by the
// unit type, open the port and log on; for the length of the run they hand
// this interface to the I/O list (ILegacyIOList::ProgramAll, LoadAll) and to
// the mapping list (IUnitMapList::ProgramMappings, ReadMappings). The
// driver-library binding (TDllObject) implements it; tests use a fake.
//
// Every call answers whether the library did it; after a false answer
// ErrorText describes the failure. Numbers are the I/O numbers from 1.
#pragma once

#include "foundation/services/Seam.h"
#include "project/images/UserConfigEncrypt.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

// One mapping as ProgramAMapping takes it and ReadMappings gives it back.
// Store-and-forward addresses go first on the path first; "-1" is none.
struct TDriverMapping
{
    int Kind = 0;         // 1 communications fail, 2 start-up poll, 3 I/O mapping
    int SourceCode = 0;   // the driver input code of the source (0: a start-up poll of a unit by ID)
    int SourceNumber = 0; // the source's number within its code
    int OutputField = 0;  // the destination output from 0; -1 for a start-up poll
    // The destination's unit address as text. Read back, it and the
    // repeaters come as "#" and the address, or unchanged when they are a
    // none reference.
    QString Destination;
    bool Invert = false;
    std::array<QString, 5> Repeaters = {QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"),
                                        QStringLiteral("-1"), QStringLiteral("-1")};

    friend bool operator==(const TDriverMapping&, const TDriverMapping&) = default;
};

class ILegacyDriver : public ISecurityCodeDriver
{
public:
    // The text of the last failure: its number, ": " and the driver's text
    // for it, or "Driver ERROR" when the library gives no error code.
    virtual QString ErrorText() = 0;

    // Update times ("DD:HH:MM:SS"); the I/O code is the update-time driver
    // code of the I/O type (1..19).
    virtual bool ProgramUpdateTime(const QString& time, int ioCode, int number) = 0;
    // On true, `time` holds the unit's text; otherwise it is unchanged.
    virtual bool ReadUpdateTime(QString& time, int ioCode, int number) = 0;

    virtual bool ProgramSetpoint(const QString& low, const QString& high, int number) = 0;
    virtual bool ReadSetpoint(QString& low, QString& high, int number) = 0;

    virtual bool ProgramPulsedOutput(bool enabled, int number) = 0;
    virtual bool ReadPulsedOutput(bool& enabled, int number) = 0;

    virtual bool ProgramPulsedInputCount(bool divideBy10, bool fastPin, bool shaftEncoder, const QString& sensitivity,
                                         int number) = 0;
    // On true, `sensitivity` holds the unit's text.
    virtual bool ReadPulsedInputCount(bool& divideBy10, bool& fastPin, bool& shaftEncoder, QString& sensitivity,
                                      int number) = 0;
    // The free divider of a pulse input (libraries of the K models only).
    virtual bool ProgramDividers(const QString& divider, int number) = 0;
    virtual bool ReadDividers(QString& divider, int number) = 0;

    virtual bool ProgramPulsedInputRate(const QString& rateScale, int number) = 0;
    virtual bool ReadPulsedInputRate(QString& rateScale, int number) = 0;

    // Kind 1 analogue input, 2 pulse rate.
    virtual bool ProgramSensitivity(const QString& value, int number, int kind) = 0;
    virtual bool ReadSensitivity(QString& value, int number, int kind) = 0;

    // Writing mappings: start, one call per mapping, stop.
    virtual bool StartProgrammingMapping() = 0;
    virtual bool ProgramAMapping(const TDriverMapping& mapping) = 0;
    virtual bool StopProgrammingMapping() = 0;
    // Reading them: start, then one call per mapping until `end` is set (the
    // values of that last call mean nothing).
    virtual bool StartReadingMapping() = 0;
    virtual bool ReadMappings(TDriverMapping& mapping, bool& endOfList) = 0;
};

// The driver-library binding a unit holds for one operation on a connected
// unit (a program or read run, a firmware query, tone reversals): the
// library of the unit type loaded, the port opened through it, the unit
// logged on; the calls of the I/O and mapping lists (ILegacyDriver) and the
// unit-wide ones below; then the port closed and the library unloaded. The
// device models' binding implements it.
class IUnitDriver : public ILegacyDriver
{
public:
    // The library of that bare file name from the program's Drivers folder;
    // a failure is shown.
    virtual bool Load(const QString& fileName) = 0;
    virtual bool Unload() = 0;
    // Opens COM `port` through the library and binds its calls; a failure
    // is shown.
    virtual bool OpenCommPort(int port) = 0;
    virtual bool CloseCommPort() = 0;
    // A refusal is shown.
    virtual bool LoggOn() = 0;
    // The library's four version texts ("?" each when it cannot tell).
    virtual bool GetVersion(QString& major, QString& minor, QString& release, QString& build) = 0;

    virtual bool ClearMappings() = 0;
    virtual bool ProgramAinDebounce(const QString& seconds) = 0;
    virtual bool ReadAinDebounce(QString& seconds) = 0;
    virtual bool ProgramDinDebounce(const QString& seconds) = 0;
    virtual bool ReadDinDebounce(QString& seconds) = 0;
    // The unit-wide settings of the 360 family: the fast-pin and
    // shaft-encoder flags of the first pulse count, a third flag, then the
    // number of transmissions, the two paralysis lists, the sample time and
    // the warm-up time.
    virtual bool ProgramPulsedMode360(bool fastPin, bool shaftEncoder, bool third, const QString& transmissions,
                                      const QString& dinParalysis, const QString& pinParalysis,
                                      const QString& sampleTime, const QString& warmUpTime) = 0;
    virtual bool ReadPulsedMode360(bool& fastPin, bool& shaftEncoder, bool& third, QString& transmissions,
                                   QString& dinParalysis, QString& pinParalysis, QString& sampleTime,
                                   QString& warmUpTime) = 0;
    // The address word (as decimal text) and the system address.
    virtual bool ProgramUnitInfo(const QString& unitAddress, const QString& systemAddress) = 0;
    // A failure is shown.
    virtual bool ReadUnitAddresses(QString& unitAddress, QString& systemAddress) = 0;

    // Raw register and command access (the 360 family's libraries).
    virtual bool ReadInt(const QString& reg, QString& value, const QString& command) = 0;
    // A number register as decimal text (the K units' libraries).
    virtual bool ReadFloat(const QString& reg, QString& value, const QString& command) = 0;
    virtual bool WriteInt(const QString& reg, const QString& value, const QString& command) = 0;
    virtual bool Write(const QString& command, const QString& second) = 0;
    virtual bool Read(const QString& command, const QString& expected, QString& reply) = 0;
    // Resets the connected unit ("oz"): through the library's Write, or, for
    // a library without one, through the serial link the library opened.
    virtual bool ResetUnit() = 0;
};

// What the unit list's driver tools need without a unit: a new binding, and
// the version of the serial library. The device models install them; empty
// members stand for no driver libraries at all.
struct TDriverLibraryServices
{
    std::function<std::unique_ptr<IUnitDriver>()> CreateDriver;
    // The serial library's four version texts; false (with the message shown)
    // when it cannot be found.
    std::function<bool(QString& major, QString& minor, QString& release, QString& build)> ReadSerialLibraryVersion;
};

TSeam<TDriverLibraryServices>& DriverLibrarySeam();
// A new binding; nullptr without driver libraries.
std::unique_ptr<IUnitDriver> CreateUnitDriver();
