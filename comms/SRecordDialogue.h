// The character dialogue with a legacy gateway module in configuration mode.
//
// The module answers a carriage return with the prompt 'O', takes
// single-letter commands, accepts its configuration as S1 record lines and
// sends its memory back as S1 record lines. Every function works on an open
// TVVComm in the window thread and raises ESRecError on failure; the port
// stays open for the caller's own clean-up. Uploads and reads step the
// installed progress display, whose Cancel ends them with ECancelProgress.
#pragma once

#include "comms/SRecord.h"
#include "foundation/services/ModuleLink.h"

#include <QString>
#include <QStringList>

class TVVComm;

// Sends "v" and keeps what the module says in ModuleState() (the
// foundation's record of the connected module).
void QueryModuleVersion(TVVComm& port);
// CR to the module; true when `expected` comes back within `timeoutMs`.
bool WaitForModuleByte(TVVComm& port, int timeoutMs, char expected);
// Erases the module's flash with `command` ("E", "ER", ...).
void EraseModuleFlash(TVVComm& port, const QString& command);
// Sends `command`, then every line paced at 1.1 ms a character plus 100 ms
// (by the installed PacingClock), one progress step a line; the module must
// end with `finalByte`, which is read after the echo of the last line.
void UploadSRecords(TVVComm& port, const QStringList& lines, const QString& command, char finalByte);
void UploadSRecordsConfirmed(TVVComm& port, const QStringList& lines, const QString& command); // final 'O'
void UploadMappingLines(TVVComm& port, const QStringList& lines);                              // command "U"
// Sends `command` and collects records up to a bare "S9" line; the records
// joined without separator. Nothing at all within 5 s raises
// ESRecNoDataError.
QString ReadSRecordsUntilEnd(TVVComm& port, const QString& command);
// All records the module sends after "R", each checked against the image
// window.
QStringList ReadModuleRecords(TVVComm& port);
// One record of `byteCount` bytes from `start`, read with `command` ("r").
QString ReadMemorySRecord(TVVComm& port, char command, int start, int byteCount);
// A memory range in records of 36 bytes (the last one shorter).
QStringList ReadMemoryBlock(TVVComm& port, char command, int byteCount, int start);
