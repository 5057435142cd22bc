// The Communications Log window offscreen: starting and stopping a capture
// on a simulated unit, the terminal, log files, closing during a capture,
// the lines drawn while another window is active, and the debug socket
// settings dialog.
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "foundation/settings/ComPorts.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheSocketForm.h"

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "comms/CommsTestSupport.h"
#include "peers/FramedModule.h"
#include "peers/ScriptedPeer.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using tarvix::peers::TFramedTcpModule;
using tarvix::peers::TPtyPeer;
using tarvix::peers::TScriptedPeer;
using tarvix::test::TScriptedPrompt;
using namespace std::chrono_literals;

namespace {

// Runs the log window against a scripted peer whose slave path is registered as this port number.
// StartCommsClick and TerminalClick return only once the capture or terminal has ended, so
// whatever must happen meanwhile is handed to RunWhen beforehand, as a condition and an action.
// Prompt answers are queued before the click that raises the prompt, for the same reason. The
// later tests feed lines straight into the engine, exercise the socket settings dialog against a
// TCP module, and count drawn pixels.
constexpr int Port = 46;

using TUnit240G = tarvix::test::TFakeCommsLogUnit;
using tarvix::test::RunWhen;

class CommsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The form is already constructed here, but it is shown only after the port is registered;
        // the assertion below then proves that the port box lists it.
        RegisterComPort(Port, QString::fromStdString(Peer.SlavePath()));
        Form.show();
        ASSERT_GE(ComboSelectComPortIndex(), 0);
    }
    void TearDown() override
    {
        Form.hide();
        UnregisterComPort(Port);
    }
    int ComboSelectComPortIndex()
    {
        // An unknown name gives -1, which also clears the box's selection; SetUp relies on that
        // return value to fail early.
        const int index = Form.PortBox()->findText(ComPortName(Port));
        Form.PortBox()->setCurrentIndex(index);
        return index;
    }
    TUnit240G* BindUnit()
    {
        auto unit = std::make_unique<TUnit240G>();
        unit->Patterns = {{QStringLiteral("#OK#"), QStringLiteral("[ready]")}};
        // The form takes over the unit, so the plain pointer is fetched before the move and is
        // good only while the form keeps that unit.
        TUnit240G* raw = unit.get();
        Form.SetCommsUnit(std::move(unit));
        return raw;
    }

    TScriptedPeer Peer;
    TScriptedPrompt Prompt;
    TFramedLink Link;
    TDebugSocket Socket;
    // Declared last so that it is destroyed first: it holds pointers to the socket and the link
    // above.
    TTheComms_Form Form{nullptr, &Socket, &Link, 1000};
};

TEST_F(CommsFormTest, StartWithoutAPortOrAConnectionStartsNothing)
{
    Form.PortBox()->setCurrentIndex(-1);
    Prompt.Answer(mrOk);
    Form.StartCommsClick();
    EXPECT_EQ(Prompt.Texts(), QStringList{QStringLiteral("Please select a Communications port")});
    EXPECT_EQ(Prompt.Records().front().Type, TMsgDlgType::mtInformation);

    ComboSelectComPortIndex();
    // Dropping the first prompt's record lets the next check compare the whole list with a single
    // text. The port is tested before the connection, so the connection message appears only now
    // that a port is selected.
    Prompt.Clear();
    Prompt.Answer(mrOk);
    Form.StartCommsClick();
    EXPECT_EQ(Prompt.Texts(), QStringList{QStringLiteral("Select a Connection Type.")});
    EXPECT_TRUE(Peer.Received().empty());
    EXPECT_EQ(Form.StatusText(0), QStringLiteral("Monitor Comms Disabled."));
}

TEST_F(CommsFormTest, BindingAUnitSetsTheCaptionAndTheWrapBox)
{
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Communications Log"));
    TUnit240G* unit = BindUnit();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Communication Log... Unit Type: 240G,  Unit Name: North Gate"));
    EXPECT_TRUE(Form.findChild<QPushButton*>(QStringLiteral("DebugIO_Button"))->isEnabled());
    EXPECT_TRUE(Form.Engine().GetWrap());
    unit->CommsFail = false;
    Form.SetCommsUnit(nullptr);
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Communication Log"));
    EXPECT_FALSE(Form.Engine().GetWrap());
}

TEST_F(CommsFormTest, ACaptureListsDecodesAndStops)
{
    BindUnit();
    Form.SetConnection(0);
    Prompt.Answer(mrOk); // the unit is in its monitor mode
    QStringList duringCapture;
    RunWhen([&] { return Form.Engine().IsCapturing(); },
            [&] {
                duringCapture = {Form.StatusText(0), Form.StopButton()->text()};
                EXPECT_FALSE(Form.CloseButton()->isEnabled());
                Peer.Send("RX:000583010080010005\r\n");
            });
    // The capture must be stopped from here, or StartCommsClick below would not return. Waiting
    // for the row first makes sure the peer's line has been listed before the stop.
    RunWhen([&] { return Form.Engine().List().RowCount() == 1; }, [&] { Form.StopClick(); });
    Form.StartCommsClick();
    EXPECT_EQ(duringCapture, (QStringList{QStringLiteral("Monitor Comms Enabled."), QStringLiteral("Stop Comms")}));
    EXPECT_EQ(Form.StatusText(0), QStringLiteral("Monitor Comms Disabled."));
    EXPECT_EQ(Form.StatusText(1), QStringLiteral("Log to File Disabled."));
    EXPECT_EQ(Form.StopButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(Form.CloseButton()->isEnabled());
    // The new line was selected and decoded.
    EXPECT_EQ(Form.CaptureList()->currentIndex().row(), 0);
    // The sixth byte of the line sent, 80, appears as the 0x80 command, and the bytes after it, 01
    // and 00 05, as number 1 with the value 0x0005.
    EXPECT_EQ(Form.DecodeText(), QStringLiteral("5|3|-->|1|0|0|0|0|0|OK||0x80  Command.|{Ouput #1 = 0x0005}"));
}

TEST_F(CommsFormTest, ClosingDuringACaptureStopsItThenCloses)
{
    Form.SetConnection(0);
    // The first answer goes to the prompt raised on starting, the second to CloseClick's refusal,
    // which is why the refusal is looked up at index 1 below.
    Prompt.Answer(mrOk).Answer(mrOk);
    RunWhen([&] { return Form.Engine().IsCapturing(); },
            [&] {
                Form.CloseClick(); // refused while it runs
                Form.close();      // the window's own close: stops first
            });
    Form.StartCommsClick();
    EXPECT_EQ(Prompt.Texts().value(1), QStringLiteral("Select \"Stop Comms\" Before Exiting."));
    EXPECT_FALSE(Form.Engine().IsActive());
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(CommsFormTest, TerminalShowsTheUnitAndSendsTypedKeys)
{
    BindUnit();
    // SetUp showed the form before the unit was bound, so it has to be shown again to pick up the
    // patterns, and the port is then selected anew.
    Form.hide();
    Form.show(); // the patterns are taken on show
    ComboSelectComPortIndex();
    RunWhen([&] { return Form.Engine().IsTerminalActive(); },
            [&] {
                EXPECT_EQ(Form.StatusText(0), QStringLiteral("Terminal Enabled."));
                Peer.Send("login: #OK#");
                QTest::keyClick(Form.TerminalMemo(), Qt::Key_A);
            });
    // The peer's text and the typed key travel in opposite directions and may finish in either
    // order, so the stop waits for both. The key is not echoed: the memo holds only the peer's
    // text, with #OK# replaced by [ready].
    RunWhen(
        [&] {
            return Form.TerminalMemo()->toPlainText() == QStringLiteral("login: [ready]") && !Peer.Received().empty();
        },
        [&] { Form.StopClick(); });
    Form.TerminalClick();
    EXPECT_EQ(Form.TerminalMemo()->toPlainText(), QStringLiteral("login: [ready]"));
    EXPECT_EQ(Peer.Received(), "a");
    EXPECT_EQ(Form.StatusText(0), QStringLiteral("Terminal Disabled."));
    EXPECT_EQ(Form.StopButton()->text(), QStringLiteral("Stop"));
}

TEST_F(CommsFormTest, LogToFileThenOpenLogFileListsOnlyParseableLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    Form.SetGatewayMode(true);
    Form.Engine().AddLine(QStringLiteral("RX:0005830100FE00"));
    Prompt.AnswerText(path);
    Form.LogToFileClick();
    EXPECT_EQ(Form.StatusText(1), QStringLiteral("Logging Comms to log.txt"));
    Prompt.Answer(mrOk);
    Form.OpenLogFileClick();
    EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("You must stop Log to File before opening a new Log File."));
    Form.StopClick(); // ends file logging
    EXPECT_EQ(Form.StatusText(1), QStringLiteral("Log to file Disabled."));

    // Adds one line that cannot be parsed and one that can to what logging left in the file.
    // Opening it must then list two rows, with the last one selected and decoded.
    tarvix::test::WriteFileBytes(path,
                                 tarvix::test::ReadFileBytes(path) + "garbage\r\nTx: 00 05 01 83 00 90 00 00 00\r\n");
    Prompt.AnswerText(path);
    Form.OpenLogFileClick();
    ASSERT_EQ(Form.Engine().List().RowCount(), 2);
    EXPECT_EQ(Form.Engine().List().RowText(0), QStringLiteral("RX: 00 05 83 01 00 FE 00   "));
    EXPECT_EQ(Form.Engine().List().RowText(1), QStringLiteral("Tx: 00 05 01 83 00 90 00 00 00"));
    EXPECT_EQ(Form.CaptureList()->currentIndex().row(), 1);
    EXPECT_TRUE(Form.DecodeText().contains(QStringLiteral("0x90  Invalid Data Request.")));

    // An existing file is overwritten only when the user agrees.
    Prompt.AnswerText(path).Answer(mrCancel);
    // The answers are used in order: first the file name, then the refusal to overwrite. Logging
    // must stay off after the refusal.
    Form.LogToFileClick();
    EXPECT_FALSE(Form.Engine().IsLogging());
    EXPECT_EQ(Prompt.Texts().last(), QStringLiteral("Overwrite the contents of ") + path + QStringLiteral("?"));
}

// A line longer than the capture list shows whole: the list scrolls
// sideways to its end, and every other line is as wide as the list.
TEST_F(CommsFormTest, ALongCapturedLineShowsWhole)
{
    Form.SetGatewayMode(true);
    Form.Engine().AddLine(QStringLiteral("RX:0005830100FE00"));
    Form.Engine().AddLine(QStringLiteral("TX:") + QStringLiteral("0005830100FE00").repeated(10));
    Form.Engine().AddLine(QStringLiteral("RX:0005830100FE00"));
    QListView* list = Form.CaptureList();
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The scroll range follows from the list's layout, which may come later than the added rows.
    // The result is not asserted; the width checks below decide.
    tarvix::test::WaitUntil([&] { return list->horizontalScrollBar()->maximum() > 0; }, 1000);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        EXPECT_GE(list->visualRect(index).width(), list->fontMetrics().horizontalAdvance(index.data().toString()))
            << index.data().toString().toStdString();
        EXPECT_GE(list->visualRect(index).width(), list->viewport()->width());
    }
}

TEST(SocketFormTest, SettingsAddressAndTheConnectedPanel)
{
    TScriptedPrompt prompt;
    TFramedTcpModule module;
    TDebugSocket socket;
    TTheSocket_Form form(nullptr, &socket);
    EXPECT_EQ(form.GetIPAddressText(), QStringLiteral("255.255.255.255"));
    form.SetIPAddressText(QStringLiteral("127.0.0.1"));
    form.SetDebugPort(module.Port());
    form.ApplySocketSettings();
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("127.0.0.1"));
    // An Ethernet image's address, most significant octet first.
    form.ShowIPAddress(0xC0A8000Au);
    EXPECT_EQ(form.GetIPAddressText(), QStringLiteral("192.168.0.10"));
    form.ShowIPAddress(0x7F000001u);

    // A byte edit left empty reads 255.
    form.IPByteEdit(3)->clear();
    // QLineEdit does not emit this signal for clear(), only when the user finishes editing, so the
    // test emits it itself.
    emit form.IPByteEdit(3)->editingFinished();
    EXPECT_EQ(form.GetIPAddressText(), QStringLiteral("127.0.0.255"));

    // CloseConnection below takes no label yet changes this one's text: the form remembers it from
    // OpenConnection, so it must outlive the connection.
    QLabel panel;
    ASSERT_TRUE(form.OpenConnection(&panel));
    EXPECT_EQ(panel.text(), QStringLiteral("Connected"));
    prompt.Answer(mrOk);
    form.EditSettings(); // refused while connected; the dialog is not shown
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Connection must be closed before altering settings.")});
    EXPECT_EQ(socket.GetAddress(), QStringLiteral("127.0.0.1"));
    form.CloseConnection();
    EXPECT_EQ(panel.text(), QStringLiteral("Disconnected"));
}

} // namespace

namespace {

// How many pixels of a grab differ from the colour its widget fills with.
int DrawnPixels(QWidget* widget, const QColor& background)
{
    // The background must be the exact colour the widget fills with, since one slightly off would
    // count nearly the whole area as drawn.
    const QImage image = widget->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                ++drawn;
    return drawn;
}

} // namespace

// The log draws its lines and its Port box while another window is the
// active one, as it does while it is active itself.
TEST_F(CommsFormTest, TheLinesAndThePortBoxAreDrawnWhileAnotherWindowIsActive)
{
    Form.SetGatewayMode(true);
    Form.Engine().AddLine(QStringLiteral("RX:0005830100FE00"));
    Form.Engine().AddLine(QStringLiteral("TX:0005830100FE00"));
    QListView* list = Form.CaptureList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    Form.activateWindow();
    tarvix::test::WaitUntil([&] { return Form.isActiveWindow(); }, 2000);
    const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
    const int drawnActive = DrawnPixels(list->viewport(), base);
    ASSERT_GT(drawnActive, 0);

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(tarvix::test::WaitUntil([&] { return other.isActiveWindow() && !Form.isActiveWindow(); }, 2000));
    EXPECT_TRUE(Form.PortBox()->isVisible());
    // The inactive palette group may have another base colour; counting against the active one
    // could take plain background for text.
    const QColor inactiveBase = list->palette().color(QPalette::Inactive, QPalette::Base);
    // Half is enough because colours, such as those of a selected row, may differ in an inactive
    // window; the check is for lines that vanish.
    EXPECT_GT(DrawnPixels(list->viewport(), inactiveBase), drawnActive / 2);
    EXPECT_GT(DrawnPixels(Form.PortBox(), Form.palette().color(QPalette::Inactive, QPalette::Window)), 0);
    other.hide();
}
