// What the register image dialog and the gateway entry editor decide without
// a widget: cells and values, the slave-location ranges, the block command
// captions, the picker keys and the command check of block mappings to
// units other than a 240-G gateway.
#include "common/ScriptedPrompt.h"
#include "views/gateway/EntryEditorLogic.h"
#include "views/gateway/RegisterCells.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// A page holds 100 locations in ten rows of ten, so 457 is page 4, row 5, column 7. CellLocation
// goes the other way: 4 * 100 + 5 * 10 + 7.
TEST(RegisterCells, ALocationLiesOnItsPageRowAndColumn)
{
    int row = 0;
    int column = 0;
    EXPECT_TRUE(LocationToCell(457, 4, row, column));
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(PageOfLocation(457), 4);
    EXPECT_EQ(CellLocation(4, 5, 7), 457);
    EXPECT_FALSE(LocationToCell(457, 3, row, column)) << "not on the page shown";
    EXPECT_FALSE(LocationToCell(-1, 0, row, column));
    // After the refusals both outputs read -1, not the 5 and 7 of the first call, so a caller
    // cannot take a stale cell for a hit.
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);
}

TEST(RegisterCells, ValuesReadAsTheirFormatAndBack)
{
    struct TCase
    {
        quint16 Value;
        int Format;
        const char* Text;
        // Kept apart from Value because the discrete format loses information: it shows the top
        // bit alone. 0xFFFF reads "1" and comes back as 0x8000, and 0x7FFF reads "0" and comes
        // back as 0.
        quint16 ReadBack;
    };
    const TCase cases[] = {
        {255, cfHex, "0x00FF", 255},  {0xABCD, cfHex, "0xABCD", 0xABCD}, {65535, cfDecimal, "65535", 65535},
        {0, cfDecimal, "0", 0},       {0x8000, cfDiscrete, "1", 0x8000}, {0xFFFF, cfDiscrete, "1", 0x8000},
        {0x7FFF, cfDiscrete, "0", 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ValueToCellText(c.Value, c.Format), QString::fromLatin1(c.Text)) << c.Value;
        EXPECT_EQ(CellTextToValue(QString::fromLatin1(c.Text), c.Format), c.ReadBack) << c.Text;
    }
    EXPECT_EQ(CellTextToValue(QStringLiteral("?"), cfHex), 0);
    // 70000 does not fit 16 bits. It gives 0, as unreadable text does, and not the wrapped value
    // 4464.
    EXPECT_EQ(CellTextToValue(QStringLiteral("70000"), cfDecimal), 0) << "beyond a register";
}

TEST(RegisterCells, MaskColoursAreStoredRedFirstAndTextTurnsWhiteOnDarkRegions)
{
    EXPECT_EQ(MaskColour(ColourTeal, Qt::white, Qt::darkBlue), QColor(0, 128, 128));
    // The three parts of this colour all differ, so a swap of red and blue would show.
    EXPECT_EQ(MaskColour(ColourSkyBlue, Qt::white, Qt::darkBlue), QColor(166, 202, 240));
    // The highlight is no fixed colour: it resolves to the last argument. It still counts as dark
    // below, so text on it turns white.
    EXPECT_EQ(MaskColour(ColourHighlight, Qt::white, Qt::darkBlue), QColor(Qt::darkBlue));
    EXPECT_TRUE(IsDarkMaskColour(ColourBlue));
    EXPECT_TRUE(IsDarkMaskColour(ColourHighlight));
    EXPECT_FALSE(IsDarkMaskColour(ColourTeal));
}

TEST(EntryEditorLogic, TheSlaveLocationFollowsTheCommandAndDataKind)
{
    struct TCase
    {
        // 0 reads, 1 writes and -1 stands for no command chosen.
        int Command;
        // 0 is bits and 1 is registers.
        int DataKind;
        const char* Before;
        const char* After;
    };
    // Command and kind pick the range: 10001 for reading bits, 1 for writing them, 30001 for
    // reading registers and 40001 for writing them. A location that already fits stays, as 10001
    // does. A 0 survives for bits but moves to the start of the range for registers, and without a
    // command nothing is changed.
    const TCase cases[] = {
        {0, 0, "30001", "10001"}, {1, 1, "30001", "40001"}, {1, 0, "40001", "1"}, {0, 1, "20000", "30001"},
        {0, 0, "0", "0"},         {1, 0, "0", "0"},         {0, 1, "0", "30001"}, {1, 1, "0", "40001"},
        {0, 0, "10001", "10001"}, {-1, 1, "5", "5"},
    };
    for (const TCase& c : cases) {
        TModbusMasterPanel panel;
        panel.Command = c.Command;
        panel.DataKind = c.DataKind;
        panel.SlaveLcn = QString::fromLatin1(c.Before);
        AdjustSlaveLocation(panel);
        EXPECT_EQ(panel.SlaveLcn, QString::fromLatin1(c.After)) << c.Command << c.DataKind << c.Before;
    }
}

// A read lights two hints because outputs can be read as well as inputs: flags 0 and 1 for bits, 2
// and 3 for registers. A register write lights flag 3 alone, as inputs cannot be written.
TEST(EntryEditorLogic, TheHintsThatFitTheCommandTurnBlack)
{
    TModbusMasterPanel panel;
    panel.SlaveLcn = QStringLiteral("1");
    panel.Command = 0;
    panel.DataKind = 0;
    EXPECT_EQ(AdjustSlaveLocation(panel), (TSlaveLocationHints{true, true, false, false, false}));
    panel.DataKind = 1;
    panel.SlaveLcn = QStringLiteral("30001");
    EXPECT_EQ(AdjustSlaveLocation(panel), (TSlaveLocationHints{false, false, true, true, false}));
    panel.Command = 1;
    panel.SlaveLcn = QStringLiteral("40001");
    EXPECT_EQ(AdjustSlaveLocation(panel), (TSlaveLocationHints{false, false, false, true, false}));
    panel.Command = -1;
    EXPECT_EQ(AdjustSlaveLocation(panel), TSlaveLocationHints{}) << "no command: all grey";
}

// Here the influence runs the other way from AdjustSlaveLocation: the location typed decides
// command and data kind, and a command that already suits the location is kept.
TEST(EntryEditorLogic, LeavingTheSlaveLocationChoosesTheCommand)
{
    TModbusMasterPanel panel;
    panel.Command = 0;
    panel.SlaveLcn = QStringLiteral("0");
    SlaveLocationExit(panel);
    EXPECT_EQ(panel.Command, -1) << "the special poll has no command";

    panel.Command = -1;
    panel.IOCount = 2;
    // With no command chosen, a location among the output registers selects a register write. With
    // a read already chosen, the same 45000 further down leaves the read alone.
    panel.SlaveLcn = QStringLiteral("45000");
    SlaveLocationExit(panel);
    EXPECT_EQ(panel.Command, 1);
    EXPECT_EQ(panel.DataKind, 1);
    EXPECT_EQ(panel.SlaveLcn, QStringLiteral("45000"));

    panel.Command = 0;
    panel.SlaveLcn = QStringLiteral("45000");
    SlaveLocationExit(panel);
    EXPECT_EQ(panel.Command, 0) << "a read command reads output registers";
    // 12 lies among the output bits, so the write stays and the data kind drops from registers to
    // bits.
    panel.SlaveLcn = QStringLiteral("12");
    panel.Command = 1;
    SlaveLocationExit(panel);
    EXPECT_EQ(panel.Command, 1);
    EXPECT_EQ(panel.DataKind, 0);
    panel.SlaveLcn = QStringLiteral("10005");
    SlaveLocationExit(panel);
    EXPECT_EQ(panel.Command, 0) << "input bits are read";
    EXPECT_EQ(panel.DataKind, 0);
}

TEST(EntryEditorLogic, InvertAndTheChangeOfStateCaptionsFollowTheBlockCommand)
{
    // Indexed by command + 1, since the loop starts at -1. Invert shows for no command and for
    // commands 0 and 1, and is hidden for 2, 3 and 4.
    const bool visible[] = {true, true, true, false, false, false};
    for (int command = -1; command <= 4; ++command)
        EXPECT_EQ(InvertVisible(command), visible[command + 1]) << command;
    for (int command = 0; command < 5; ++command) {
        // The captions are looked up by the command's text, not its index. Commands 2 and 3 get
        // the read captions; command 4 shares those of the writes.
        const TCosCaptions captions = CosCaptions(BlockCommandTexts()[command]);
        const bool read = command == 2 || command == 3;
        EXPECT_EQ(captions.Read, read);
        EXPECT_EQ(captions.DelayLabel, read ? QStringLiteral("Response Timeout") : QStringLiteral("COS Delay"));
        EXPECT_EQ(captions.DisableSwitch, read ? QStringLiteral("Disable") : QStringLiteral("Disable COS"));
    }
    TBlockMappingPanel panel;
    panel.DisableCOS = true;
    // The click handler expects the switch to hold its new state already, so the field is set
    // first. Switched on, it forces the delay to 255 and locks it; switched off, it gives 5 and
    // unlocks it.
    DisableCOSClick(panel);
    EXPECT_EQ(panel.Delay, 255);
    EXPECT_FALSE(panel.DelayEnabled);
    panel.DisableCOS = false;
    DisableCOSClick(panel);
    EXPECT_EQ(panel.Delay, 5);
    EXPECT_TRUE(panel.DelayEnabled);
    EXPECT_EQ(BlockPeriodTexts().size(), 16);
    EXPECT_EQ(BlockPeriodTexts()[9], QStringLiteral("7.5 Minutes"));
}

TEST(EntryEditorLogic, F10AndTypingIntoAReadOnlyFieldOpenThePicker)
{
    // The second argument says whether the field is read-only, the third whether the picker is
    // enabled. A typing key opens the picker in a read-only field; in an editable one it has to
    // remain ordinary input.
    for (int key :
         {int(Qt::Key_A), int(Qt::Key_Z), int(Qt::Key_0), int(Qt::Key_9), int(Qt::Key_Space), int(Qt::Key_Backspace)}) {
        EXPECT_TRUE(KeyOpensPicker(key, true, true)) << key;
        EXPECT_FALSE(KeyOpensPicker(key, false, true)) << key;
    }
    EXPECT_TRUE(KeyOpensPicker(Qt::Key_F10, false, true));
    EXPECT_FALSE(KeyOpensPicker(Qt::Key_F10, true, false)) << "the picker is disabled";
    EXPECT_FALSE(KeyOpensPicker(Qt::Key_Minus, true, true));
    EXPECT_EQ(DestinationRegisterOf(QStringLiteral(" 12 ")), 12);
    // Text that is no number gives -1, the value the command check below refuses as an invalid
    // register.
    EXPECT_EQ(DestinationRegisterOf(QStringLiteral("x")), -1);
}

// Instance 0 means switched off. Switching on again gives 1, not the 4 that was there before.
TEST(EntryEditorLogic, TheInstanceSwitchTurnsTheInstanceOffAndOn)
{
    TEntryEditor editor;
    editor.Anybus.Instance = 4;
    editor.Anybus.DisableInstance = true;
    DisableIPClick(editor);
    EXPECT_EQ(editor.Anybus.Instance, 0);
    editor.Anybus.DisableInstance = false;
    DisableIPClick(editor);
    EXPECT_EQ(editor.Anybus.Instance, 1);
}

TEST(EntryEditorLogic, A720RMRTakesWritesIntoItsFourRegisters)
{
    struct TCase
    {
        int Command;
        int Register;
        int Count;
        bool Is720RMR;
        const char* Message; // nullptr: passes
    };
    // The last register used is register + count - 1 and may not pass 3 on a 720RMR: 2 and 2 end
    // at 3 and pass, 3 and 2 end at 4 and fail. Other units have no such limit, so 900 with 50
    // passes, and their command message is the shorter one.
    const TCase cases[] = {
        {0, 2, 2, true, nullptr},
        {1, 0, 4, true, nullptr},
        {0, 3, 2, true, "There is at least one unrecognised destination io register in this mapping"},
        {2, 0, 1, true, "A valid Command Type must be selected.\r\n\r\nWrite Word or Write Bit"},
        {0, -1, 1, true, "Invalid I/O Register."},
        {3, 0, 1, false, "A valid Command Type must be selected."},
        {1, 900, 50, false, nullptr},
    };
    for (const TCase& c : cases) {
        // The prompt is shared by the cases, and the check below reads text 0, which would
        // otherwise come from an earlier case.
        TestPrompt().Clear();
        TBlockMappingPanel panel;
        panel.Command = c.Command;
        panel.DestinationRegister = c.Register;
        panel.IOCount = c.Count;
        EXPECT_EQ(ValidateDestinationCommand(panel, true, c.Is720RMR), c.Message == nullptr) << c.Register;
        if (c.Message) {
            EXPECT_EQ(TestPrompt().Texts().value(0), QString::fromLatin1(c.Message));
        }
    }
    TBlockMappingPanel none;
    // Command 4 with no destination unit passes: without a unit there is nothing to check the
    // command against.
    none.Command = 4;
    EXPECT_TRUE(ValidateDestinationCommand(none, false, false)) << "no destination unit";
}

} // namespace
} // namespace tarvix::test
