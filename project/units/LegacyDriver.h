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

#include "project/images/UserConfigEncrypt.h"

#include <QString>

#include <array>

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
