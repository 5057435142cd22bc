// The step log of the serial port classes and their four exceptions.
#pragma once

#include "foundation/core/Exceptions.h"

#include <QFile>
#include <QString>

#include <memory>

// A port could not be used as a serial port.
TARVIX_DECLARE_EXCEPTION(ECommsError, Exception)
// Open of a port object that holds its port already.
TARVIX_DECLARE_EXCEPTION(EPortAlreadyOpen, Exception)
// The port is missing, in use, or cannot take the settings asked for.
TARVIX_DECLARE_EXCEPTION(EOpeningPortError, Exception)
// The step log file could not be created.
TARVIX_DECLARE_EXCEPTION(EOpeningLogFileError, Exception)

// Writes one line per step: the date in the user's short date format, two
// blanks, the time in the long time format, " - " and the message. With an
// empty file name it is inactive and every call is silent.
class TCommsDebugger
{
public:
    // Creates the file empty; raises EOpeningLogFileError "Unable to open log
    // file " + name when that fails.
    explicit TCommsDebugger(const QString& fileName);
    ~TCommsDebugger();
    TCommsDebugger(const TCommsDebugger&) = delete;
    TCommsDebugger& operator=(const TCommsDebugger&) = delete;

    bool IsActive() const { return FFile.isOpen(); }
    const QString& FileName() const { return FFileName; }

    void Log(const QString& message);
    // The message, " GetLastError returned: " and the code in double quotes.
    // The code is the system's error number (errno).
    void LogError(int code, const QString& message);

private:
    QString FFileName;
    QFile FFile;
};
