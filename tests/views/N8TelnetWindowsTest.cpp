// The N8 unit's telnet windows: the terminal's character table, the comms
// monitor's packet assembly, line ring, colours and capture files, the I/O
// diagnostics grid, and each window opened by the unit against the telnet
// peer.
#include "n8model/N8UnitTestSupport.h"

#include "app/ColumnTexts.h"
#include "common/ScriptedModal.h"
#include "common/TestSupport.h"
#include "comms/N8TestSupport.h"
#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/EthernetConnection.h"
#include "comms/radio/RadioUnit.h"
#include "peers/N8TelnetPeer.h"
#include "views/ViewsServices.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8connect/IODiagGrid.h"
#include "views/n8connect/MonitorLines.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitIODiagnosticsForm.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/n8connect/UnitMonitorCommsForm.h"
#include "views/n8connect/UnitTelnetForm.h"
#include "views/n8connect/UnitTerminalForm.h"
#include "views/tables/ColumnFitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>

namespace {

using namespace tarvix::test;
using tarvix::peers::TN8PeerScript;
using tarvix::peers::TN8TelnetPeer;

// ---- Terminal ----

TEST(N8TerminalText, CharacterTable)
{
    // The expected lines record the terminal's rules. A backspace takes two characters off the
    // open line, so "abcd" becomes "ab", and "a" becomes an empty line. NUL and a lone carriage
    // return vanish, a line feed opens a new line, a tab becomes four spaces, and other control
    // codes and high bytes turn into readable names or hex.
    const struct
    {
        // The embedded NUL case needs the explicit length 5; built from a plain char pointer, the
        // array would end after "x".
        QByteArray Received;
        QStringList Lines; // after the line "Terminal"
    } cases[] = {
        {"abc\r\ndef", {"abc", "def"}},
        {"abcd\b", {"ab"}},
        {"a\b", {""}},
        {QByteArray("x\0y\rz", 5), {"xyz"}},
        {"\tq", {"    q"}},
        {"\x1b[", {"<esc>["}},
        {"\x01\x07\x0b\x1f", {"<soh><bel><vt><us>"}},
        {"\xb5\x80\xff", {"[$B5][$80][$FF]"}},
        {"one\n\ntwo", {"one", "", "two"}},
    };
    for (const auto& c : cases) {
        // The last entry is the open line that received text is appended to. It starts empty here,
        // so the first text fills it instead of adding a line, and the result is "Terminal"
        // followed directly by the expected lines.
        QStringList lines{QStringLiteral("Terminal"), QString()};
        // Latin-1 maps each byte to the character with the same code, so the byte B5 reaches the
        // terminal as one character and can be shown as [$B5].
        AppendTerminalText(lines, QString::fromLatin1(c.Received));
        EXPECT_EQ(lines, QStringList{QStringLiteral("Terminal")} + c.Lines) << c.Received.toHex().toStdString();
    }
}

TEST(N8TerminalText, TheTerminalKeepsAboutAHundredLines)
{
    // After 99 lines the list holds "Terminal", the 99 texts and the empty open line, 101 entries
    // in all. That is exactly the limit checked below, so the first entry is still there.
    QStringList lines{QStringLiteral("Terminal"), QString()};
    for (int i = 0; i < 99; ++i)
        AppendTerminalText(lines, QStringLiteral("line %1\n").arg(i));
    EXPECT_EQ(lines.first(), QStringLiteral("Terminal")) << "pushed out only past 100 lines";
    for (int i = 99; i < 250; ++i)
        AppendTerminalText(lines, QStringLiteral("line %1\n").arg(i));
    EXPECT_EQ(lines.size(), TerminalMaxLines + 1);
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("line 249"));
    EXPECT_EQ(lines.first(), QStringLiteral("line 150"));
}

// ---- Comms monitor: packets, ring, colours, capture files ----

TEST(N8MonitorPackets, AssemblyOfHeaderAndDataLines)
{
    // The number in round brackets at the end of a header is the byte count the assembler waits
    // for; three bytes on the data line satisfy this one.
    const QString tx3 = QStringLiteral("12:00:01 Tx :A1 [5] (3)");
    const QString tx5 = QStringLiteral("12:00:02 Tx :A1 [6] (5)");
    const struct
    {
        const char* Name;
        QStringList Received;
        // Needs one inner list for every entry of Received, since both are indexed with the same
        // i. An empty inner list means the assembler holds the line back.
        QList<QStringList> Shown; // after each received line
    } cases[] = {
        {"three bytes complete on the data line", {tx3, "data (3) 00 05 03"}, {{}, {tx3 + " data (3) 00 05 03"}}},
        {"five bytes announced, three came: shown at the next header",
         {tx5, "data (5) 00 05 03", tx3},
         {{}, {}, {tx5 + " data (5) 00 05 03"}}},
        {"a plain line goes at once", {"Ready"}, {{"Ready"}}},
        {"lines of letters and digits continue a packet",
         {tx5, "data (5) 00 05", "03 01 80", "end of"},
         {{}, {}, {}, {}}},
        {"a data line with other characters ends the packet", {tx3, "data (3) 00 zz"}, {{}, {tx3, "data (3) 00 zz"}}},
        {"no count: complete only when another line comes",
         {"12:00:03 Rx :B1 ch7 (x)", "data (2) 00 05", "--"},
         {{}, {}, {"12:00:03 Rx :B1 ch7 (x) data (2) 00 05", "--"}}},
    };
    // In the continuation case the second and third lines together bring the five announced bytes,
    // yet nothing is returned: a continuation is appended without completing the packet, which
    // waits for a line that cannot belong to it. "end of" consists of letters and blanks, so it is
    // taken as a continuation too.
    for (const auto& c : cases) {
        // The assembler keeps an unfinished packet between calls, so a new one is made per case;
        // otherwise the packet left open by one case would come out in the next.
        TMonitorPacketAssembler assembler;
        for (int i = 0; i < c.Received.size(); ++i)
            EXPECT_EQ(assembler.AddReceivedLine(c.Received.at(i)), c.Shown.at(i)) << c.Name << " line " << i;
    }
}

// An N8 unit as the radio decoders see it: address 1, system address 5.
class TRadioUnit : public IRadioUnit
{
public:
    int GetAddress() const override { return 1; }
    quint32 GetSystemAddress() const override { return 5; }
    // Answers false without writing to the two references, so a caller has no interface values to
    // go on.
    bool GetRadioInterface(quint32&, quint32&) const override { return false; }
    QString DescribeOutput(int, int, int, const QList<int>&, int) const override { return QString(); }
};

// Packet lines of system 5.
QString Rx(const char* bytes)
{
    // Latin-1 text of two-digit bytes separated by single blanks. The blanks matter, because the
    // byte count is taken by splitting at them.
    const QString data = QString::fromLatin1(bytes);
    // The first arg call fills both places marked %1, so the header and the data line announce the
    // same count; the second fills %2. "00 05 03 01 00" gives "(5) data (5) 00 05 03 01 00", a
    // packet already joined as the assembler would return it.
    return QStringLiteral("12:00:02 Rx :B1 ch7 (%1) data (%1) %2").arg(data.split(' ').size()).arg(data);
}
QString Tx(const char* bytes)
{
    // Same layout as Rx with a sent packet's header, so the line ring decodes it as coming from
    // this unit's side.
    const QString data = QString::fromLatin1(bytes);
    return QStringLiteral("12:00:01 Tx :A1 [5] (%1) data (%1) %2").arg(data.split(' ').size()).arg(data);
}

// The two colours that packets alternate between, also used for the live monitor window further
// down.
const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);

// Colours depend on the order of the packets already in the ring, so each case builds its own ring
// and the positions counted from the end stay the same whatever the filler.
TEST(N8MonitorLines, ColoursOfRequestsAcknowledgementsAndOtherPackets)
{
    TRadioUnit unit;
    // A request from 3 for this unit (1), needing an acknowledgement, its
    // acknowledgement, and unrelated packets.
    const QString request = Rx("00 05 03 01 00 80 02 00 07");
    const QString ack = Tx("00 05 03 01 00");
    // Two unrelated packets are needed, not one. They take yellow and lime, so an acknowledgement
    // that merely alternates would be yellow, while one tied to its request is lime. With a single
    // packet in between, both outcomes would be lime.
    const QString other1 = Rx("00 05 04 01 00 80 02 00 07");
    const QString other2 = Rx("00 05 06 01 00 80 02 00 07");
    const struct
    {
        const char* Name;
        int Filler; // plain lines between the request and the others
        QColor AckColour;
    } cases[] = {
        {"related within 100 lines", 97, Lime},
        // Without the request the acknowledgement alternates on from the
        // last lime.
        {"too far back", 98, Yellow},
    };
    for (const auto& c : cases) {
        TMonitorLines lines;
        // The ring holds a plain pointer to the unit. The unit is declared before the rings, so it
        // outlives them.
        lines.Unit = &unit;
        lines.AppendText(request);
        for (int i = 0; i < c.Filler; ++i)
            lines.Add(QStringLiteral("filler"));
        lines.AppendText(other1);
        lines.AppendText(other2);
        lines.AppendText(ack);
        const int last = lines.Count() - 1;
        // Object is the decoded packet, and it is null for plain text. Stopping here keeps a
        // decoding failure from showing up as a list of wrong colours.
        ASSERT_NE(lines.At(last).Object, nullptr) << c.Name;
        EXPECT_EQ(lines.ColourOf(0), Lime) << c.Name;
        EXPECT_EQ(lines.ColourOf(last - 2), Yellow) << c.Name << ": unrelated packets alternate";
        EXPECT_EQ(lines.ColourOf(last - 1), Lime) << c.Name;
        EXPECT_EQ(lines.ColourOf(last), c.AckColour) << c.Name;
        EXPECT_EQ(lines.ColourOf(1), QColor(Qt::white)) << "plain text";
    }

    // The third byte is the source and the fourth the destination. Source 1 is this unit, so its
    // request gets the teal of sent requests; destination 9 is some other unit, so that packet is
    // grey and takes no part in the alternation.
    TMonitorLines schemes;
    schemes.Unit = &unit;
    schemes.AppendText(Tx("00 05 01 03 00 80 02 00 07")); // sent request
    schemes.AppendText(Rx("00 05 03 09 00 80 02 00 07")); // for another unit
    schemes.AppendText(QStringLiteral("not a packet"));
    EXPECT_EQ(schemes.ColourOf(0), QColor(0, 128, 128));
    EXPECT_EQ(schemes.ColourOf(1), QColor(192, 192, 192));
    EXPECT_EQ(schemes.ColourOf(2), QColor(Qt::white));
    EXPECT_EQ(schemes.At(2).Object, nullptr);
}

// No unit is set on this ring, and the packet lines are still decoded into objects.
TEST(N8MonitorLines, TheRingKeepsAThousandLinesAndTheirPackets)
{
    TMonitorLines lines;
    // Even numbers are plain text and odd ones packets. Of 0 to 1499 the last thousand stay, so
    // index 0 is "plain 500" and index 1 is packet 501, whose object must have survived the wrap
    // along with its text.
    for (int i = 0; i < 1500; ++i)
        lines.AppendText(i % 2 ? Rx("00 05 03 01 00 80 02 00 07") : QStringLiteral("plain %1").arg(i));
    EXPECT_EQ(lines.Count(), TMonitorLines::MaxLines);
    EXPECT_EQ(lines.At(0).Text, QStringLiteral("plain 500"));
    EXPECT_NE(lines.At(1).Object, nullptr);
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
}

TEST(N8MonitorLines, CaptureFileLines)
{
    const struct
    {
        // A carriage return ends a line and takes a following line feed with it. A line feed on
        // its own stays inside the text, so "a\nb" is one line. A last line without an ending is
        // kept, while a final ending adds no empty line, and an empty file has no lines.
        QByteArray File;
        QStringList Lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}}, {"a\rb", {"a", "b"}}, {"a\nb\r\n", {"a\nb"}}, {"\r\n\r\n", {"", ""}}, {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadCaptureLines(c.File), c.Lines) << c.File.toHex().toStdString();
    // The written ending is the pair that the reader above takes as one line end, so a captured
    // line comes back unchanged.
    EXPECT_EQ(CaptureLineBytes(QStringLiteral("x y")), QByteArray("x y\r\n"));
}

// ---- I/O diagnostics grid ----

class TN8WindowsTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The views' classes first: units made afterwards find their pages.
        FForms.emplace();
        // The registrations live as long as the scope object, which is why it is a member and is
        // released last in TearDown.
        RegisterViewClasses(*FForms);
        TN8ProjectTest::SetUp();
        // System 12 and unit 12 are 0C in packet bytes, which is why the monitor tests of this
        // fixture carry 0C where the line tests above have 05 and 01.
        Project->SetSystemAddress(12);
        Unit = AddN8(12);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use Unit
        // without checking it.
        ASSERT_NE(Unit, nullptr);
    }
    void TearDown() override
    {
        // The widgets go first, while the project and the unit they are attached to still exist,
        // and the class registrations go last: the reverse of SetUp.
        Host.reset();
        TN8ProjectTest::TearDown();
        FForms.reset();
    }
    // The unit's page, shown, as the navigator makes it.
    TFrame_ViewUnitBase* Page()
    {
        // Host is the page's parent. Calling Page again replaces Host, so a page pointer from an
        // earlier call must not be used afterwards.
        Host = std::make_unique<QWidget>();
        // Gives null when the unit makes no frame or one of another kind; callers assert on the
        // result before using it.
        auto* page = dynamic_cast<TFrame_ViewUnitBase*>(Unit->CreateUnitFrame(Host.get()));
        if (page) {
            page->AttachToModel();
            Host->resize(900, 700);
            Host->show();
        }
        return page;
    }

    // A borrowed pointer that is set in SetUp and is not freed by the fixture.
    TUnitN8* Unit = nullptr;
    std::unique_ptr<QWidget> Host;
    // The folder and the capture files in it are removed when the fixture is destroyed.
    QTemporaryDir Folder;

private:
    // Optional, so that the scope opens in SetUp and closes in TearDown after the project is gone,
    // instead of following the fixture's own construction and destruction.
    std::optional<TServiceScope> FForms;
};

TEST_F(TN8WindowsTest, TheGridLaysBlocksOverRowsOfEightValues)
{
    TForm_ViewUnitN8IODiagnostics window(nullptr, Unit);
    TGridViewUnitN8IO& grid = *window.Grid();
    ASSERT_EQ(grid.Blocks.size(), 13u);
    EXPECT_EQ(grid.ValuesPerRow(), 8);
    // 12 blocks of up to 8 values and an empty Custom block: one row each.
    EXPECT_EQ(grid.GetRowCount(), 1 + 13);
    // Row 0 of CellText is the heading row, so the first block is row 1. Columns 0 to 2 hold
    // description, address and count, and columns 3 to 10 the eight values, which puts the heading
    // "8" in column 10.
    EXPECT_EQ(grid.CellText(0, 0, 0), "Description");
    EXPECT_EQ(grid.CellText(0, 10, 0), "8");
    EXPECT_EQ(grid.CellText(1, 0, 0), "Digital Inputs");
    EXPECT_EQ(grid.CellText(1, 1, 0), "10001");
    EXPECT_EQ(grid.CellText(1, 2, 0), "8");

    grid.SetCustomFirst(40001);
    grid.SetCustomCount(20);
    const int custom = grid.FirstRowOfBlock(grid.CustomBlock());
    // Twenty registers at eight per row need rows of 8, 8 and 4, so the Custom block grows from
    // one row to three, after the heading and the twelve other blocks.
    EXPECT_EQ(grid.GetRowCount(), 1 + 12 + 3);
    const struct
    {
        int Row;
        QString Address;
        QString Count;
    } rows[] = {{custom, "40001", "8"}, {custom + 1, "40009", "8"}, {custom + 2, "40017", "4"}};
    // A continued row shows the address of its own first register and the number of values in that
    // row, not those of the whole block: 40001 plus 16 is 40017, with four values left.
    for (const auto& r : rows) {
        EXPECT_EQ(grid.CellText(r.Row, 1, 0), r.Address);
        EXPECT_EQ(grid.CellText(r.Row, 2, 0), r.Count);
    }
    // Column 4 is the second value column. Two full rows of eight come before this one, so the
    // zero-based index in the block is 16 + 1 = 17.
    const TIOBlockCell cell = grid.CellAt(custom + 2, 4);
    EXPECT_EQ(cell.Block, grid.CustomBlock());
    EXPECT_EQ(cell.Field, ibfValue);
    EXPECT_EQ(cell.ValueIndex, 17);
    // Column 8 would be index 16 + 5 = 21, past the last index 19, so the cell is empty instead of
    // showing the "-" of an unread value.
    EXPECT_EQ(grid.CellText(custom + 2, 8, 0), QString()) << "beyond the count";
    // The float outputs: two registers per value.
    const int outputs = grid.FirstRowOfBlock(11);
    EXPECT_EQ(grid.CellText(outputs, 0, 0), "Analogue Outputs");
    // Value indexes count from zero and a float takes two registers, so value 1 of the block
    // starting at 48001 is at 48001 + 2 = 48003.
    EXPECT_EQ(grid.RegisterOfValue(11, 1), 48003);
}

TEST_F(TN8WindowsTest, TheCustomBlockStaysInsideItsRange)
{
    TForm_ViewUnitN8IODiagnostics window(nullptr, Unit);
    TGridViewUnitN8IO& grid = *window.Grid();
    // A reference into the grid's own block list, so the effect of the setters can be read back
    // through it.
    TIOBlockRecord& custom = grid.Blocks.back();
    const struct
    {
        int First;
        int Count;
        int WantFirst;
        int WantCount;
    } cases[] = {
        {38002, 10, 38001, 10},                       // even register of a float range: the odd one before it
        {38035, 10, 38035, 3},                        // 38035/37/39 are the last floats
        {38040, 1, 38039, 1},     {2999, 8, 2999, 2}, // bits up to 3000
        {40001, 200, 40001, 200}, {5000, 7, 5000, 7}, // in no range: nothing cut
    };
    for (const auto& c : cases) {
        // The count is put straight into the record, so the limits checked below come from
        // SetCustomFirst alone. For 38035 the floats left are 38035, 38037 and 38039, hence 10 is
        // cut to 3; for 2999 the bits 2999 and 3000 are left, hence 2.
        custom.Count = c.Count;
        grid.SetCustomFirst(c.First);
        EXPECT_EQ(custom.First, c.WantFirst) << c.First;
        EXPECT_EQ(custom.Count, c.WantCount) << c.First;
    }
    grid.SetCustomFirst(38001);
    grid.SetCustomCount(500);
    // The odd registers from 38001 to 38039 are (38039 - 38001) / 2 + 1 = 20 floats, so 500 is cut
    // to 20.
    EXPECT_EQ(custom.Count, 20);
    grid.SetCustomFirst(5000);
    // An address that belongs to no range has no end to measure against, so the fixed limit of 200
    // applies.
    EXPECT_EQ(grid.CustomCountLimit(), 200);
    const int row = grid.FirstRowOfBlock(grid.CustomBlock());
    EXPECT_TRUE(grid.BlockFieldInRed(grid.CellAt(row, ibfAddress))) << "an address in no range";
}

TEST_F(TN8WindowsTest, ValueTextsByRangeAndState)
{
    TForm_ViewUnitN8IODiagnostics window(nullptr, Unit);
    TGridViewUnitN8IO& grid = *window.Grid();
    const auto state = [](quint8 s, double v) {
        TRegReadValueState value;
        value.State = s;
        value.Value = v;
        return value;
    };
    // Blocks 0, 2 and 4 stand for bits, whole numbers and floats. A bit other than 0 or 1 shows
    // "-". Of the floats, 4.5678 gets two decimals, while 123.456 is rounded to a tenth and still
    // written with two, giving "123.50". States 1 and 3 show "-" and state 5 shows "x", whatever
    // the value.
    const struct
    {
        int Block;
        TRegReadValueState Value;
        QString Text;
    } cases[] = {
        {0, state(0, 0), "OFF"},         {0, state(0, 1), "ON"},        {0, state(0, 3), "-"},
        {2, state(0, 123456), "123456"}, {4, state(0, 4.5678), "4.57"}, {4, state(0, 123.456), "123.50"},
        {4, state(1, 0), "-"},           {4, state(3, -1), "-"},        {4, state(5, -1), "x"},
    };
    for (const auto& c : cases) {
        grid.Blocks.at(size_t(c.Block)).Values = {c.Value};
        EXPECT_EQ(grid.ValueText(c.Block, 0), c.Text) << c.Block << " " << int(c.Value.State) << " " << c.Value.Value;
    }
    // With an empty value list there is nothing to index, and the text must fall back to "-".
    grid.Blocks.at(0).Values.clear();
    EXPECT_EQ(grid.ValueText(0, 0), "-") << "not read yet";
}

// The values change with every read: a longer value widens its column,
// and a shorter one read later leaves it as wide, so that the columns stay
// put while the grid is watched; the blocks changed, the columns fit them
// anew, never below the widths the grid gives them.
TEST_F(TN8WindowsTest, AValueWidensItsColumnWhichKeepsItsWidthWhileTheGridIsWatched)
{
    TForm_ViewUnitN8IODiagnostics window(nullptr, Unit);
    window.show();
    // (The first read, without a connection, is done.)
    WaitUntil([&] { return !window.Busy; }, 2000);
    // Lets pending events run before the width is measured, since that width is the baseline for
    // the comparisons below.
    QCoreApplication::processEvents();
    TGridViewUnitN8IO& grid = *window.Grid();
    QTableView& table = *window.GridFrame->Frame_Table->DrawGrid;
    const QHeaderView& header = *table.horizontalHeader();
    // The number of fixed columns is also the index of the first column after them, the one
    // holding the first value of a block.
    const int column = grid.FixedColumns;
    const int given = header.sectionSize(column);
    EXPECT_GE(given, 64);
    // Replaces the values of block 2 as a finished read would, has the window show them, and lets
    // the resulting events run so that the caller can measure the column right away.
    const auto read = [&](double value) {
        TRegReadValueState state;
        state.State = TRegReadValueState::Read;
        state.Value = value;
        grid.Blocks.at(2).Values = {state};
        window.ShowInputs();
        QCoreApplication::processEvents();
        return grid.ValueText(2, 0);
    };
    // Eleven characters, close to the longest text a signed 32-bit value can have. The assertion
    // after it guards the test itself: if the text fitted the given width, nothing would have to
    // widen.
    const QString wide = read(-2147483647.0);
    ASSERT_GT(table.fontMetrics().horizontalAdvance(wide), given) << wide.toStdString();
    ExpectColumnTextsWhole(table, {column});
    const int widened = header.sectionSize(column);
    read(1);
    EXPECT_EQ(header.sectionSize(column), widened);

    // The Custom block given 20 registers: the blocks are laid out anew,
    // their columns fit the values shown now.
    grid.SetCustomFirst(40001);
    grid.SetCustomCount(20);
    QCoreApplication::processEvents();
    // Block 2 still holds the 1 from the second read, which needs no more than the given width, so
    // the fit goes all the way back.
    EXPECT_EQ(header.sectionSize(column), given);
}

TEST_F(TN8WindowsTest, SetOnAndOffAreOfferedOnOutputBitsOnly)
{
    TForm_ViewUnitN8IODiagnostics window(nullptr, Unit);
    // Size and show come before the loop because the popup is asked for at cell rectangles, which
    // depend on the table's layout.
    window.resize(900, 700);
    window.show();
    TDrawGrid* grid = window.GridFrame->Frame_Table->DrawGrid;
    // Model rows: 0 digital inputs, 1 digital outputs, 11 analogue outputs.
    const struct
    {
        int Row;
        int Column;
        bool OnOff;
        bool SetValue;
    } cases[] = {
        {1, 3, true, false}, {0, 3, false, false}, {11, 4, false, true}, {11, 5, false, false}, {1, 1, false, false}};
    for (const auto& c : cases) {
        // Indexes of the table model do not count the heading row, so model row 1 is the digital
        // outputs, which CellText would call row 2.
        const QRect cell = grid->visualRect(grid->model()->index(c.Row, c.Column));
        window.ShowMousePopup(cell.center(), true);
        EXPECT_EQ(window.pum_SetOn->isVisible(), c.OnOff) << c.Row << "," << c.Column;
        EXPECT_EQ(window.pum_SetOFF->isVisible(), c.OnOff) << c.Row << "," << c.Column;
        EXPECT_EQ(window.pum_SetValue->isVisible(), c.SetValue) << c.Row << "," << c.Column;
    }
    // Continuous reading and a single update exclude each other, so the Update button follows the
    // check box in both directions.
    window.CheckBox_Continuous->setChecked(true);
    EXPECT_FALSE(window.BitBtn_Update->isEnabled());
    window.CheckBox_Continuous->setChecked(false);
    EXPECT_TRUE(window.BitBtn_Update->isEnabled());
    window.Busy = true; // no first read without a unit
    window.close();
    window.Busy = false;
}

// ---- Comms monitor window without a unit ----

TEST_F(TN8WindowsTest, CaptureStartAndStopLinesAreNotInTheFile)
{
    TForm_ViewUnitMonitorComms window(nullptr, Unit);
    window.Busy = false;
    const QString path = Folder.filePath(QStringLiteral("capture.txt"));
    window.StartCapture(path);
    ASSERT_TRUE(window.Capturing());
    EXPECT_EQ(window.BitBtnCapture->text(), "End Capture");
    EXPECT_TRUE(window.StatusCapture->text().startsWith("Capturing to "));
    // The header alone is held back by the packet assembly. It reaches the window and the file
    // joined with the data line that follows, as one line.
    window.AddReceivedLine(QStringLiteral("12:00:02 Rx :B1 ch7 (9)"));
    window.AddReceivedLine(QStringLiteral("data (9) 00 0C 03 0C 00 80 02 00 07"));
    window.AddReceivedLine(QStringLiteral("plain"));
    window.StopCapture();
    EXPECT_EQ(window.BitBtnCapture->text(), "Capture to File");
    EXPECT_EQ(window.StatusCapture->text(), "Capture OFF");
    QStringList shown;
    for (int i = 0; i < window.Lines().Count(); ++i)
        shown << window.Lines().At(i).Text;
    EXPECT_EQ(shown, (QStringList{"Log to File Start. (" + path + ")",
                                  "12:00:02 Rx :B1 ch7 (9) data (9) 00 0C 03 0C 00 80 02 00 07", "plain",
                                  "Log to File Stop. (" + path + ")"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the comparison sees the real line endings. The
    // start and stop notes appear in the window's lines above but must stay out of the file, or
    // loading it back would show them as received lines.
    EXPECT_EQ(file.readAll(), "12:00:02 Rx :B1 ch7 (9) data (9) 00 0C 03 0C 00 80 02 00 07\r\nplain\r\n");

    // The folder part does not exist, so opening the file fails. The window must then hold neither
    // a capturing state nor the path.
    window.StartCapture(Folder.filePath(QStringLiteral("no such folder/capture.txt")));
    EXPECT_FALSE(window.Capturing()) << "a file that cannot be made leaves capture off";
    EXPECT_TRUE(window.CapturePath.isEmpty());
}

// A prompt that answers file dialogs with a path and keeps their options.
class TFilePrompt : public IPrompt
{
public:
    QString Path;
    std::vector<TFileDialogOptions> Asked;
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        // Kept in the order in which the dialogs were opened, so a test can tell them apart by
        // index.
        Asked.push_back(options);
        fileName = Path;
        return true;
    }
    bool SaveFileDialog(const TFileDialogOptions& options, QString& fileName) override
    {
        // Save requests go through the open handler, so both kinds end up in the same list and get
        // the same path.
        return OpenFileDialog(options, fileName);
    }
    bool SelectFolder(const QString&, QString&) override { return false; }
};

TEST_F(TN8WindowsTest, CaptureDialogsOfferTextAndAllFiles)
{
    TForm_ViewUnitMonitorComms window(nullptr, Unit);
    window.Busy = false;
    TFilePrompt prompt;
    prompt.Path = Folder.filePath(QStringLiteral("c.txt"));
    // Installed after the prompt is declared, so the seam is given up before the prompt it points
    // to is destroyed.
    TScopedInstall<IPrompt*> install(PromptSeam(), &prompt);
    window.BitBtnCapture->click();
    // The second click ends the capture and opens no dialog, so three clicks leave two entries:
    // one for saving and one for loading the same file.
    window.BitBtnCapture->click();
    window.BitBtnloadCaptureFile->click();
    ASSERT_EQ(prompt.Asked.size(), 2u);
    EXPECT_EQ(prompt.Asked[0].Title, "Save Text File");
    EXPECT_EQ(prompt.Asked[1].Title, "Capture to Text File");
    for (const TFileDialogOptions& options : prompt.Asked) {
        EXPECT_EQ(options.Filter, "Log Files (*.txt);;All Files (*)");
        EXPECT_EQ(options.DefaultExt, "txt");
    }
    EXPECT_EQ(window.Lines().At(window.Lines().Count() - 1).Text, "End (" + prompt.Path + ")");
}

// ---- Against the telnet peer ----

class TN8WindowsPeerTest : public TN8WindowsTest
{
protected:
    // The base comes first because the unit must exist. The ports are installed before a test
    // opens a window, so connections go to the peer's port.
    void SetUp() override
    {
        TN8WindowsTest::SetUp();
        TN8Ports ports;
        ports.Telnet = Telnet.Port();
        ports.Timeouts = TestTimeouts();
        FPorts.emplace(N8PortsSeam(), ports);
        ConnectionHistoryOf(Unit)->SetOpDiagLast(QStringLiteral("asEthernet"));
    }
    void TearDown() override
    {
        // The port settings are withdrawn before the base takes the project down, the reverse of
        // SetUp.
        FPorts.reset();
        TN8WindowsTest::TearDown();
    }
    // The connect dialog's step: the peer's address, Connect.
    static void ConnectToPeer(TForm_ViewUnitConnect& form)
    {
        // The dialog is worked as a user would: connection type, then address, then the button
        // that connects. The port is not entered, since it comes from the installed ports.
        form.FrameConnection->rbEthernet->click();
        form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        form.BitBtn_OK->click();
    }
    bool PeerSaw(const std::string& command, int ms = 5000)
    {
        // Looks at all the commands received so far, so it is true at once for one that came
        // earlier. To prove a repeated or ordered command, use the count or the command list, as
        // the diagnostics test does.
        return WaitUntil([&] { return Telnet.CountOf(command) > 0; }, ms);
    }

    // Constructed with the fixture, so its port is known when SetUp needs it, and still running
    // while TearDown closes things.
    TN8TelnetPeer Telnet;

private:
    std::optional<TScopedInstall<TN8Ports>> FPorts;
};

TEST_F(TN8WindowsPeerTest, TheTerminalShowsTheShellAndSendsTheCommandLine)
{
    // Windows are expected in the order they are listed. Each handler acts as the user of its
    // window and must close it, or the call that opened the window does not return.
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitConnect>(&ConnectToPeer);
    modal.Expect<TForm_ViewUnitTerminal>([this](TForm_ViewUnitTerminal& form) {
        EXPECT_EQ(form.windowTitle(), "Terminal Communications");
        EXPECT_EQ(form.leModelName->text(), "N8-Radio");
        EXPECT_EQ(form.leDeviceName->text(), "Pump Station");
        form.Edit_TermCommandLine->setText(QStringLiteral("ls"));
        QTest::keyClick(form.Edit_TermCommandLine, Qt::Key_Return);
        EXPECT_TRUE(PeerSaw("ls"));
        EXPECT_TRUE(form.Edit_TermCommandLine->text().isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return form.Lines().contains(QStringLiteral("-sh: ls: command not found")); }))
            << form.Lines().join('|').toStdString();
        EXPECT_EQ(form.Lines().first(), "Terminal");
        // A key typed in the window goes at once.
        QTest::keyClick(form.lbTermWindow, Qt::Key_Q);
        // The carriage return belongs to the command line sent before. The "q" follows with none
        // of its own, which shows that single keys are passed on without waiting for Enter.
        EXPECT_TRUE(WaitUntil([&] { return Telnet.ReceivedData().find("ls\rq") != std::string::npos; }));
        form.reject();
    });
    TFrame_ViewUnitBase* page = Page();
    ASSERT_NE(page, nullptr);
    page->Button_Terminal->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    // The connect dialog ends with OK, and the terminal with Cancel because its handler calls
    // reject.
    EXPECT_EQ(modal.Results(), (std::vector<int>{mrOk, mrCancel}));
}

TEST_F(TN8WindowsPeerTest, ACancelledConnectLeavesTheWindowsUnshown)
{
    TScriptedModal modal;
    const auto cancel = [](TForm_ViewUnitConnect& form) { form.BitBtn_Cancel->click(); };
    modal.Expect<TForm_ViewUnitConnect>(cancel);
    modal.Expect<TForm_ViewUnitConnect>(cancel);
    modal.Expect<TForm_ViewUnitConnect>(cancel);
    // The result of the cancelled dialog is handed through, and the list of shown windows below
    // proves that the terminal, monitor and session windows did not open.
    EXPECT_EQ(Unit->ShowTerminal(), mrCancel);
    EXPECT_EQ(Unit->ShowCommsMonitor(), mrCancel);
    Unit->OpenTelnetSession();
    EXPECT_EQ(modal.Shown(), (QStringList{"TForm_ViewUnitConnect", "TForm_ViewUnitConnect", "TForm_ViewUnitConnect"}));
    // Cancelling is a choice, not an error, so no failure message may appear.
    EXPECT_FALSE(TestPrompt().Texts().join('|').contains("Failed")) << TestPrompt().Texts().join('|').toStdString();
}

TEST_F(TN8WindowsPeerTest, TheMonitorShowsColouredPacketsAndLoadsItsCaptureBack)
{
    // This unit is 12 of system 12: a request from 3, its acknowledgement,
    // one packet in two data lines.
    const std::string monitor = "12:00:02 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 03 0C 00 80 02 00 07\r\n"
                                "12:00:03 Tx :A1 [5] (5)\r\ndata (5) 00 0C 03 0C 00\r\n"
                                "12:00:04 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 04 0C 00 80\r\n02 00 07\r\n"
                                "12:00:05 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 05 0C 00 80 02 00 07\r\n";
    const QString path = Folder.filePath(QStringLiteral("monitor.txt"));
    TScriptedModal modal;
    // The handler waits for the delayed start of the monitor and for several replies, so the
    // watchdog gets a longer limit.
    modal.WatchdogMs = 15000;
    modal.Expect<TForm_ViewUnitConnect>(&ConnectToPeer);
    modal.Expect<TForm_ViewUnitMonitorComms>([&](TForm_ViewUnitMonitorComms& form) {
        EXPECT_EQ(form.leModelName->text(), "N8-Radio");
        ASSERT_TRUE(PeerSaw("rx monitor detail")) << "the monitor starts after a second";
        EXPECT_TRUE(PeerSaw("tty-pipe /dev/ttyS2"));
        EXPECT_TRUE(PeerSaw("tx monitor detail"));
        // "Ready." as the first line shows that the window is taking in output, so nothing is sent
        // by the peer before that.
        ASSERT_TRUE(WaitUntil([&] { return form.Lines().Count() > 0 && form.Lines().At(0).Text == "Ready."; }));
        form.CheckBox_RawMonitorData->setChecked(true);
        // The answer must be in place before the click, because the click itself opens the file
        // dialog.
        TestPrompt().AnswerText(path);
        form.BitBtnCapture->click();
        ASSERT_TRUE(form.Capturing());
        ASSERT_TRUE(Telnet.SendMonitorOutput(monitor));
        // Collects the lines that hold a decoded packet and so skips "Ready." and the start and
        // stop notes. It reads the form anew on every call and is used again after the file is
        // loaded.
        const auto packets = [&form] {
            QStringList texts;
            for (int i = 0; i < form.Lines().Count(); ++i)
                if (form.Lines().At(i).Object)
                    texts << form.Lines().At(i).Text;
            return texts;
        };
        // The third packet announces nine bytes but has six on its data line and three on the
        // next, so it appears when the fourth header arrives. The fourth is complete on its own
        // data line and needs nothing after it.
        ASSERT_TRUE(WaitUntil([&] { return packets().size() == 4; })) << packets().join('|').toStdString();
        EXPECT_EQ(packets().at(2), "12:00:04 Rx :B1 ch7 (9) data (9) 00 0C 04 0C 00 80 02 00 07");
        QList<QColor> colours;
        for (int i = 0; i < form.Lines().Count(); ++i)
            if (form.Lines().At(i).Object)
                colours << form.Lines().ColourOf(i);
        // The request takes lime and its acknowledgement the same; the packets from 4 and 5 belong
        // to neither and alternate to yellow and back to lime.
        EXPECT_EQ(colours, (QList<QColor>{Lime, Lime, Yellow, Lime}));
        // The details of the selected (last) packet.
        EXPECT_TRUE(form.GroupBox_TesselNet->isVisible());
        EXPECT_FALSE(form.gbUnitInfo->isVisible());
        // Read from the bytes 00 0C 05: system 0x000C is 12, and the source is 5.
        EXPECT_EQ(form.SrcAdd_Label->text(), "5");
        EXPECT_EQ(form.SysAdd_Label->text(), "12");

        // Monitoring off: the unit keeps sending, nothing shows.
        form.btn_Monitor->click();
        EXPECT_EQ(form.btn_Monitor->text(), "Turn Monitoring ON");
        EXPECT_EQ(form.StatusMonitoring->text(), "Monitoring OFF");
        const int before = form.Lines().Count();
        ASSERT_TRUE(Telnet.SendMonitorOutput("12:00:06 Tx :A1 [5] (5)\r\ndata (5) 00 0C 03 0C 00\r\n"));
        // That nothing appears cannot be waited for as a condition, so the test gives the output a
        // fixed time to arrive before comparing the count.
        QTest::qWait(200);
        EXPECT_EQ(form.Lines().Count(), before);
        form.btn_Monitor->click();
        EXPECT_EQ(form.Lines().At(form.Lines().Count() - 1).Text, "Monitor Start");

        // Capture ends before the file is loaded, and the ring is cleared so that the packets
        // counted afterwards come from the file alone.
        form.BitBtnCapture->click();
        EXPECT_FALSE(form.Capturing());
        form.BitBtn_ClearComms->click();
        EXPECT_EQ(form.Lines().Count(), 0);
        TestPrompt().AnswerText(path);
        form.BitBtnloadCaptureFile->click();
        EXPECT_EQ(form.Lines().At(0).Text, "Load From File. (" + path + ")");
        // Four, not five: the packet sent while monitoring was off was not captured either.
        EXPECT_EQ(packets().size(), 4);
        QList<QColor> loaded;
        for (int i = 0; i < form.Lines().Count(); ++i)
            if (form.Lines().At(i).Object)
                loaded << form.Lines().ColourOf(i);
        // The colour slots go on from the live packets: the same pairs.
        ASSERT_EQ(loaded.size(), 4);
        // Only relations between the colours are compared, because the alternation does not
        // restart at lime when the ring is cleared.
        EXPECT_EQ(loaded[1], loaded[0]) << "the acknowledgement takes its request's colour";
        EXPECT_NE(loaded[2], loaded[1]);
        EXPECT_EQ(loaded[3], loaded[1]);
        EXPECT_EQ(form.Lines().At(form.Lines().Count() - 1).Text, "End (" + path + ")");

        // The filter reaches the unit through the monitor commands.
        form.cbSendRecFilter->setCurrentIndex(2);
        EXPECT_TRUE(PeerSaw("tx monitor none"));
        form.BitBtnClose->click();
    });
    TFrame_ViewUnitBase* page = Page();
    ASSERT_NE(page, nullptr);
    page->Button_MonitorComms->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_TRUE(PeerSaw("^C")) << "closing ends the pipe";
}

TEST_F(TN8WindowsPeerTest, ARefusedLoginLeavesTheMonitorUnshown)
{
    // With no accepted login the connection is refused. The connect dialog stays open after the
    // failure, so its handler can still press Cancel, and that result is what the caller receives.
    Telnet.UpdateScript([](TN8PeerScript& script) { script.Accepted.clear(); });
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitConnect>([](TForm_ViewUnitConnect& form) {
        ConnectToPeer(form);
        form.BitBtn_Cancel->click();
    });
    EXPECT_EQ(Unit->ShowCommsMonitor(), mrCancel);
    EXPECT_TRUE(TestPrompt().Texts().join('|').contains("Connection failed - Bad Login"));
}

TEST_F(TN8WindowsPeerTest, DiagnosticsReadTheBlocksAndWriteOutputs)
{
    Telnet.UpdateScript([](TN8PeerScript& script) {
        // Odd addresses get 0 and even ones 1, so the first two cells of the inputs must read OFF
        // and ON and a shift by one register would show.
        for (int r = 0; r < 8; ++r) {
            script.Registers[10001 + r] = r % 2 ? "1" : "0";
            script.Registers[1 + r] = "0";
        }
        script.Registers[38001] = "4.5";
        // The peer answers register by register.
        script.Registers[38002] = "~";
        // The values are placed in the order of the reply, so "~" lands in the second float cell
        // and 12.25 in the third; the fourth gets nothing.
        script.Registers[38003] = "12.25";
    });
    TScriptedModal modal;
    modal.WatchdogMs = 15000;
    modal.Expect<TForm_ViewUnitConnect>(&ConnectToPeer);
    modal.Expect<TForm_ViewUnitN8IODiagnostics>([&](TForm_ViewUnitN8IODiagnostics& form) {
        EXPECT_EQ(form.windowTitle(), "IO Diagnostics");
        EXPECT_FALSE(form.BitBtn_Reset->isVisible());
        // The first activation reads every block.
        ASSERT_TRUE(PeerSaw("reg-read 1 0")) << "the Custom block is the last";
        ASSERT_TRUE(WaitUntil([&] { return !form.Busy; }));
        TGridViewUnitN8IO& grid = *form.Grid();
        // Takes model rows, as the table calls below do, and adds one for the heading row that
        // CellText counts.
        const auto text = [&](int modelRow, int column) { return grid.CellText(modelRow + 1, column, 0); };
        EXPECT_EQ(text(0, 3), "OFF");
        EXPECT_EQ(text(0, 4), "ON");
        EXPECT_EQ(text(4, 3), "4.50");
        EXPECT_EQ(text(4, 4), "-") << "~";
        EXPECT_EQ(text(4, 5), "12.25");
        EXPECT_EQ(text(4, 6), "-") << "not in the reply";
        int reads = 0;
        // Matches commands that begin with the text. The first activation sends one read for each
        // of the thirteen blocks, the empty Custom block included.
        for (const std::string& command : Telnet.Commands())
            reads += command.rfind("reg-read ", 0) == 0;
        EXPECT_EQ(reads, 13);

        // Custom from 38002 reads from 38001.
        grid.SetCustomFirst(38002);
        grid.SetCustomCount(3);
        form.BitBtn_Update->click();
        EXPECT_TRUE(PeerSaw("reg-read 38001 3"));

        // A digital output set ON with the key 1.
        TDrawGrid* table = form.GridFrame->Frame_Table->DrawGrid;
        table->setFocus();
        // Column 5 is the third value, so the command names offset 2.
        table->setCurrentIndex(table->model()->index(1, 5));
        QTest::keyClick(table, Qt::Key_1);
        EXPECT_TRUE(PeerSaw("io-write dot 2 1 1"));
        // And through the menu of a float output.
        form.ShowMousePopup(table->visualRect(table->model()->index(11, 4)).center(), true);
        ASSERT_TRUE(form.pum_SetValue->isVisible());
        // The write is called directly once the menu entry is known to be offered. The offset
        // counts registers, not values: value 1 of the floats is two registers on, hence "real_aot
        // 2".
        form.WriteValueGuarded(11, 1, true, 2.5);
        EXPECT_TRUE(PeerSaw("io-write real_aot 2 1 2.5"));

        // A write asked for while a read runs goes between the blocks.
        Telnet.UpdateScript([](TN8PeerScript& script) { script.HoldCommand = "reg-read 10001 8"; });
        // Fires while the click below is still waiting for the held reply, so the write is asked
        // for in the middle of a read. Tied to the form, the timer is dropped if the form goes
        // first.
        QTimer::singleShot(300, &form, [&form] { form.WriteValueGuarded(1, 0, true, 1); });
        // Returns when the whole pass is over, so the command list can be copied straight away.
        form.BitBtn_Update->click();
        const std::vector<std::string> commands = Telnet.Commands();
        // The same read was sent by the passes before, so the search runs from the end to find the
        // held one.
        const auto last = std::find(commands.rbegin(), commands.rend(), std::string("reg-read 10001 8"));
        // The base of a reverse iterator is one past the element found; stepping back one makes
        // the held read entry 0 of the new list and what followed it entries 1 to 3.
        const std::vector<std::string> after(last.base() - 1, commands.end());
        ASSERT_GE(after.size(), 4u);
        EXPECT_EQ(after[1], "io-write dot 0 1 1");
        EXPECT_EQ(after[2], "reg-read 1 8") << "the block is read again after the write";
        EXPECT_EQ(after[3], "reg-read 1 8") << "then the reads go on";
        EXPECT_EQ(text(0, 3), "x") << "the held read timed out";
        EXPECT_TRUE(form.PendingWrites().empty());

        // A refused read marks the whole block.
        Telnet.UpdateScript([](TN8PeerScript& script) {
            // The hold is lifted so that the "x" marks checked next come from the refusal and not
            // from another timeout.
            script.HoldCommand.clear();
            script.RegReadFails = true;
        });
        form.BitBtn_Update->click();
        for (int column = 3; column < 11; ++column)
            EXPECT_EQ(text(0, column), "x");
        form.BitBtn_Done->click();
    });
    TFrame_ViewUnitBase* page = Page();
    ASSERT_NE(page, nullptr);
    page->Button_IODiagnostics->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(modal.Shown(), (QStringList{"TForm_ViewUnitConnect", "TForm_ViewUnitN8IODiagnostics"}));
}

TEST_F(TN8WindowsPeerTest, InPlaceEditorsSendValuesAndMoveTheCustomBlock)
{
    Telnet.UpdateScript([](TN8PeerScript& script) { script.Registers[48001] = "7.25"; });
    Tn8TelnetConnection connection(Unit->GetTransferUnit());
    // This test opens its own connection and hands it to the form, so no connect dialog is
    // scripted. It is declared before the form and closed after it.
    connection.Host = QStringLiteral("127.0.0.1");
    connection.Port = Telnet.Port();
    ASSERT_EQ(connection.Open(true), orConnectionOK) << "the other model is accepted";
    TForm_ViewUnitN8IODiagnostics form(nullptr, Unit);
    form.SetConnection(&connection);
    EXPECT_EQ(form.LoadAndConnect(), mrOk);
    form.show();
    // Waiting for the last block's read first matters, because Busy may also be false before
    // reading has begun.
    ASSERT_TRUE(PeerSaw("reg-read 1 0"));
    ASSERT_TRUE(WaitUntil([&] { return !form.Busy; }));
    TDrawGrid* table = form.GridFrame->Frame_Table->DrawGrid;

    // A float output: a text editor that starts with the value read.
    const QModelIndex output = table->model()->index(11, 3);
    table->setCurrentIndex(output);
    table->edit(output);
    // The table makes the editor as its child when editing starts, so it is looked up by type and
    // is null if the cell offers no such editor.
    auto* text = table->findChild<TEditTempN8IODebug*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "7.25");
    EXPECT_EQ(text->toolTip(), "Press Enter to Send");
    text->setText(QStringLiteral("3.5"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(PeerSaw("io-write real_aot 0 1 3.5"));
    EXPECT_EQ(Telnet.CountOf("io-write real_aot 0 1 3.5"), 1) << "sent once, on Enter or on close";

    // The Custom block's address.
    const QModelIndex address = table->model()->index(12, 1);
    table->setCurrentIndex(address);
    table->edit(address);
    auto* spin = table->findChild<TSpinEditTempN8IODiagnostics*>();
    ASSERT_NE(spin, nullptr);
    spin->setValue(38002);
    QTest::keyClick(spin, Qt::Key_Return);
    // The editor takes the same path as a direct call: the even address 38002 moves to the float's
    // first register, 38001.
    EXPECT_EQ(form.Grid()->Blocks.back().First, 38001);
    // No editor on an input value. (The table closes an editor after Enter
    // through a queued call, then frees it.)
    QCoreApplication::processEvents();
    // Processing events does not by itself carry out deletions deferred at this level, so they are
    // sent explicitly. Without this the old spin box would still be found and the check on the
    // input cell would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(table->findChild<TSpinEditTempN8IODiagnostics*>(), nullptr) << "the closed editor is gone";
    const QModelIndex input = table->model()->index(0, 3);
    table->setCurrentIndex(input);
    table->edit(input);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->findChild<TSpinEditTempN8IODiagnostics*>(), nullptr);
    form.BitBtn_Done->click();
    connection.Close();
}

} // namespace
