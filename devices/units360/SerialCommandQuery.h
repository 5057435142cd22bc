// One text command to a unit on a plain serial port, and the unit's answer.
#pragma once

#include <QString>

class TVVComm;

// Opens `port`, wakes the unit with a carriage return, waits briefly for it
// to say anything, and sends `command` (each character's echo awaited) until
// the unit answers with `expected` and its prompt ">": up to `retries` + 1
// attempts, a carriage return after each failed one. On success `reply` is
// what the unit sent after the first `expected` (the prompt included; the
// whole text when `expected` is missing from it); on failure `reply` stays
// as it was. The port is closed and its receive-data handler put back in
// every case; a port that does not open raises its exception.
bool SendCommandAndRead(TVVComm& port, int retries, const QString& command, const QString& expected, QString& reply);
