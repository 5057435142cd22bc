// The revision reply of a 360-K family unit: its cuts and its lines.
#include "devices/units360/RevisionRecord.h"

#include "foundation/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString Lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

TEST(RevisionRecord, TheFormsOfTheReply)
{
    struct TCase
    {
        QStringList Reply;
        bool Ok;
        QString Model;
        QString Firmware;
        QString Hardware;
        QString Display;
    } cases[] = {
        // Four lines: the version in the first, further lines third and fourth.
        {{"KAVRO 720U-K V1.2", "Build 5", "Line A", "Line B"}, true, "720U-K", "1.2", "", "1.2\r\nLine A\r\nLine B"},
        // Five lines with the hardware in the second.
        {{"KAVRO 720U-K V1.5", "Hardware: V2.2", "x", "E1", "E2"},
         true,
         "720U-K",
         "1.5",
         "2.2",
         "1.5\r\nE1\r\nE2\r\nHardware Version 2.2 "},
        {{"KAVRO 730U-K V1.1", "Hardware: V3", "x", "E1", "E2"},
         true,
         "730U-K",
         "1.1",
         "3",
         "1.1\r\nE1\r\nE2\r\nHardware Version 3 "},
        // Six lines with firmware and hardware lines; "2" after the model
        // token is a 730U-K.
        {{"KAVRO 720U-K V2", "Firmware: V3.1", "Hardware: V1.0", "x", "E1", "E2"},
         true,
         "730U-K",
         "3.1",
         "1.0",
         "3.1\r\nE1\r\nE2\r\nHardware Version 1.0 "},
        {{"KAVRO 720U-K V", "Firmware: V3.1", "Hardware: V1.0", "x", "E1", "E2"},
         true,
         "720U-K",
         "3.1",
         "1.0",
         "3.1\r\nE1\r\nE2\r\nHardware Version 1.0 "},
        // Failures.
        {{"KAVRO 720U-K V1.2", "A", "B"}, false},
        {{"KAVRO 720U-K V", "Firmware: V3.1", "Hardware: V1.0", "x", "E1"}, false},
        {{"KAVRO 720U-K V", "Firmware: V3.1", "Hardware:", "x", "E1", "E2"}, false},
        {{"KAVRO 730U-K V1.1", "Hardware: V3", "x", "E1"}, false},
        {{"KAVRO 360U V1.1", "A", "B", "C", "D"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reply.join(QStringLiteral(" | ")).toStdString());
        TRevisionRecord record;
        EXPECT_EQ(ParseRevisionReply(Lines(c.Reply), record), c.Ok);
        if (!c.Ok)
            continue;
        EXPECT_EQ(record.Model, c.Model);
        EXPECT_EQ(record.FirmwareVersion, c.Firmware);
        EXPECT_EQ(record.HardwareVersion, c.Hardware);
        EXPECT_EQ(record.DisplayText, c.Display);
        EXPECT_EQ(record.RawText, Lines(c.Reply));
    }
}

TEST(RevisionRecord, RunsOfLineEndsCountAsOne)
{
    TRevisionRecord record;
    ASSERT_TRUE(ParseRevisionReply(QStringLiteral("  KAVRO 720U-K V1.2 \r\r\rBuild\rA\r\rB  "), record));
    EXPECT_EQ(record.ExtraLine1, QStringLiteral("A"));
    EXPECT_EQ(record.ExtraLine2, QStringLiteral("B"));
}

TEST(RevisionRecord, CutsOfTheSerialReply)
{
    EXPECT_EQ(CutRevisionReply(QStringLiteral("\r\nKAVRO 720U-K V1.2\r\nA\r\n>")),
              QStringLiteral("KAVRO 720U-K V1.2\r\nA")); // no "rv": only the prompt cut
    EXPECT_EQ(CutRevisionReply(QStringLiteral("rv\r\nKAVRO 720U-K V1.2\r\nA\r\nB\r\nC\r\n>")),
              QStringLiteral("KAVRO 720U-K V1.2\r\nA\r\nB\r\nC"));
    EXPECT_EQ(CutRevisionReply(QStringLiteral("rv")), QString());
    EXPECT_EQ(CutRevisionReply(QStringLiteral("x> y")), QStringLiteral("x"));
}

} // namespace
