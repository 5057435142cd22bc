// The comms monitor's input: whatever the unit sends (in pieces) and
// whatever a capture file holds goes through the packet assembly, the ring
// of lines and its colouring without raising and without growing past the
// ring's size.
#include "fuzz/FuzzSupport.h"
#include "views/n8connect/MonitorLines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QByteArray input = fuzz::Bytes(data, size);

    // Received text: the assembler's packets into the ring, raw and decoded.
    for (const bool raw : {false, true}) {
        TMonitorPacketAssembler assembler;
        TMonitorLines lines;
        lines.ShowRaw = raw;
        int captured = 0;
        lines.OnCompletedLine = [&captured](const QString&) { ++captured; };
        for (const QByteArray& piece : input.split('\n')) {
            for (const QString& text : assembler.AddReceivedLine(QString::fromLatin1(piece)))
                lines.AppendText(text + QStringLiteral("\r\n"));
            if (lines.Count() > TMonitorLines::MaxLines)
                abort();
        }
        for (int i = 0; i < lines.Count(); ++i) {
            (void)lines.ColourOf(i);
            (void)lines.FindRelatedLine(i, TMonitorLines::ColourWindow);
        }
    }

    // A capture file.
    TMonitorLines loaded;
    for (const QString& line : ReadCaptureLines(input)) {
        loaded.AddLoadedLine(line);
        if (loaded.Count() > TMonitorLines::MaxLines)
            abort();
    }
    return 0;
}
