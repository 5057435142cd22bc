// The revision record of a 360-K family unit: what its answer to the "rv"
// command tells (model, firmware and hardware versions, two further lines)
// and the text the program shows for it.
#pragma once

#include <QString>

struct TRevisionRecord
{
    QString RawText; // the reply as received, after the cuts
    QString Model;   // "720U-K" or "730U-K"
    QString FirmwareVersion;
    QString HardwareVersion; // empty when the reply has none
    QString ExtraLine1;
    QString ExtraLine2;
    // Firmware version, CR LF, the two further lines (CR LF between), and
    // "Hardware Version " with the hardware version when there is one.
    QString DisplayText;
};

// The answer to "rv" as the serial query gives it, cut to the revision
// lines: from just after "rv" to before the reply's last character, then to
// before the prompt ">", trimmed at each step.
QString CutRevisionReply(const QString& reply);

// Parses the revision lines (separated by CR; lines trimmed) into `record`.
// False for fewer than four lines, for a first line of no known model, or
// for a firmware or hardware version line with an empty version.
bool ParseRevisionReply(const QString& reply, TRevisionRecord& record);
