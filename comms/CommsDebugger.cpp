/*
 * Keeps a step log in a text file that is opened once, on construction. LogError only extends the
 * message and passes it to Log, so the open file decides for both whether anything is written.
 */
#include "comms/CommsDebugger.h"

#include <QDateTime>
#include <QLocale>

TCommsDebugger::TCommsDebugger(const QString& fileName) : FFileName(fileName)
{
    // Leaves FFile closed, which is the state IsActive tests, so later calls return without
    // writing.
    if (fileName.isEmpty())
        return;
    FFile.setFileName(fileName);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw EOpeningLogFileError(QStringLiteral("Unable to open log file ") + fileName);
}

TCommsDebugger::~TCommsDebugger() = default; // the file flushes and closes itself

void TCommsDebugger::Log(const QString& message)
{
    if (!IsActive())
        return;
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
                         locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral(" - ") + message +
                         QLatin1Char('\n');
    FFile.write(line.toUtf8());
}

void TCommsDebugger::LogError(int code, const QString& message)
{
    Log(message + QStringLiteral(" GetLastError returned: \"") + QString::number(code) + QLatin1Char('"'));
}
