// The gateway loopback test against a Modbus TCP server on a free port: a
// server that loops the written block back answers "Success.", a silent one
// "Loopback timed out." after the time-out; Stop ends a run at once with an
// empty result and the written values kept; IO Count stays within the
// value tables. And the comms-log filter dialog.
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheFilterCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/commslog/TheSocketForm.h"

#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "peers/ModbusTcpServer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using tarvix::peers::TModbusTcpServer;
using tarvix::test::TScriptedPrompt;

namespace {

// A port of 127.0.0.1 nobody listens on.
quint16 FreeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Each request first drops what is pending, waiting a second for it: a
// test waits less.
void ShortenFlush(TTheLoopback_Form& form)
{
    TFramedTimeouts timeouts = form.Link().Timeouts();
    timeouts.FlushMs = 10;
    form.Link().SetTimeouts(timeouts);
}

// Runs `action` once `condition` holds, checked every 10 ms from the window
// loop the running test lets through (at most `ms`).
void WhenThen(QObject* context, std::function<bool()> condition, std::function<void()> action, int ms = 5000)
{
    auto* timer = new QTimer(context);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (!condition() && clock->elapsed() < ms)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        action();
    });
    timer->start(10);
}

class LoopbackFormTest : public ::testing::Test
{
protected:
    LoopbackFormTest() : Server(2048), Settings(nullptr, &Socket), Form(nullptr, &Settings)
    {
        Settings.SetIPAddressText(QStringLiteral("127.0.0.1"));
        Form.ModbusPort = Server.Port();
        Form.FailedIterationMs = 50;
        Form.ReadIntervalMs = 20;
        ShortenFlush(Form);
        Form.show();
    }
    ~LoopbackFormTest() override { Form.close(); }

    QString LastIteration() const
    {
        for (int row = Form.Comms_ListBox->count() - 1; row >= 0; --row)
            if (Form.Comms_ListBox->item(row)->text().contains(QStringLiteral("Iteration #")))
                return Form.Comms_ListBox->item(row)->text();
        return {};
    }

    TScriptedPrompt Prompt;
    TModbusTcpServer Server;
    TDebugSocket Socket;
    TTheSocket_Form Settings;
    TTheLoopback_Form Form;
};

TEST_F(LoopbackFormTest, AnEchoingGatewaySucceedsASilentOneTimesOut)
{
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("720G Loopback Test"));
    EXPECT_EQ(Socket.GetPort(), Server.Port());
    Server.SetLoopback(TTheLoopback_Form::WriteBase);
    Form.IOCount_SpinEdit->setValue(130); // more than one read request
    Form.Offset_SpinEdit->setValue(7);
    const quint16 first = Form.WrittenValue(7);
    Form.LoopbackExecute_BitBtn->click();
    EXPECT_TRUE(LastIteration().contains(QStringLiteral("Iteration #1: Success. Elapsed time = ")))
        << LastIteration().toStdString();
    EXPECT_EQ(Form.SuccessCount_Edit->text(), QStringLiteral("1"));
    EXPECT_EQ(Form.FailCount_Edit->text(), QStringLiteral("0"));
    EXPECT_EQ(Form.LoopbackExecute_BitBtn->text(), QStringLiteral("Execute"));
    EXPECT_TRUE(Form.Comms_ListBox->item(Form.Comms_ListBox->count() - 1)
                    ->text()
                    .endsWith(QStringLiteral(" Execution stopped.")));
    EXPECT_FALSE(Socket.IsOpen());
    // The next run writes new values: each one more.
    EXPECT_EQ(Form.WrittenValue(7), quint16(first + 1));
    const auto requests = Server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().Function, 16);
    EXPECT_EQ(requests.front().Start, 1024 + 7);

    // Continuous runs until Stop.
    Form.Continuous_CheckBox->setChecked(true);
    WhenThen(
        &Form, [this] { return Form.Successes() >= 3; }, [this] { Form.LoopbackExecute_BitBtn->click(); });
    Form.LoopbackExecute_BitBtn->click();
    EXPECT_GE(Form.Successes(), 3);
    EXPECT_EQ(Form.Failures(), 0);
    Form.Continuous_CheckBox->setChecked(false);

    // The server stops looping back: the run times out after the time-out.
    Server.SetLoopback(-1);
    Form.Timeout_SpinEdit->setValue(1000);
    QElapsedTimer took;
    took.start();
    Form.LoopbackExecute_BitBtn->click();
    EXPECT_GE(took.elapsed(), 1000);
    EXPECT_TRUE(LastIteration().contains(QStringLiteral(": Loopback timed out. Elapsed time = ")))
        << LastIteration().toStdString();
    EXPECT_EQ(Form.FailCount_Edit->text(), QStringLiteral("1"));

    // Clear Display resets the counters and the list.
    Form.ClearComms_BitBtn->click();
    EXPECT_EQ(Form.Comms_ListBox->count(), 0);
    EXPECT_EQ(Form.SuccessCount_Edit->text(), QStringLiteral("0"));
    EXPECT_EQ(Form.Iterations(), 0);
}

TEST_F(LoopbackFormTest, StopEndsARunAtOnceAndClearDisplayWaits)
{
    Form.Offset_SpinEdit->setValue(3);
    Form.Timeout_SpinEdit->setValue(30000);
    const quint16 before = Form.WrittenValue(3);
    int listed = -1;
    WhenThen(
        &Form, [this] { return Server.Requests().size() >= 3; },
        [this, &listed] {
            // Clear Display while running does nothing.
            listed = Form.Comms_ListBox->count();
            Form.ClearComms_BitBtn->click();
            listed = Form.Comms_ListBox->count() == listed ? listed : -2;
            Form.LoopbackExecute_BitBtn->click();
        });
    QElapsedTimer took;
    took.start();
    Form.LoopbackExecute_BitBtn->click();
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(listed, 1);
    // The result text is empty and the values written stay as they were.
    EXPECT_TRUE(LastIteration().contains(QStringLiteral("Iteration #1:  Elapsed time = ")))
        << LastIteration().toStdString();
    EXPECT_EQ(Form.WrittenValue(3), before);
    EXPECT_EQ(Form.FailCount_Edit->text(), QStringLiteral("1"));
    EXPECT_EQ(Form.LoopbackExecute_BitBtn->text(), QStringLiteral("Execute"));
}

TEST_F(LoopbackFormTest, IOCountStaysWithinTheValueTables)
{
    struct TCase
    {
        int Offset;
        int Maximum;
    };
    for (const TCase& c : {TCase{0, 1024}, TCase{1000, 24}, TCase{1023, 1}}) {
        Form.Offset_SpinEdit->setValue(c.Offset);
        Form.IOCount_SpinEdit->setValue(1024);
        EXPECT_EQ(Form.IOCount_SpinEdit->value(), c.Maximum) << c.Offset;
    }
    // A run asked beyond the tables keeps within them.
    Server.SetLoopback(TTheLoopback_Form::WriteBase);
    ASSERT_TRUE(Settings.OpenConnection(nullptr));
    QString result;
    EXPECT_TRUE(Form.RunLoopbackOnce(1024, 2000, 1000, result));
    EXPECT_EQ(result, QStringLiteral("Success."));
    EXPECT_EQ(Server.Requests().front().Quantity, 24);
    Settings.CloseConnection();
}

TEST_F(LoopbackFormTest, NoServerFailsTheFirstIterationAndEnds)
{
    Form.ModbusPort = FreeTcpPort();
    Form.show();
    Socket.SetPort(Form.ModbusPort);
    Form.Continuous_CheckBox->setChecked(true);
    Form.LoopbackExecute_BitBtn->click();
    EXPECT_EQ(Form.Iterations(), 1);
    EXPECT_EQ(Form.Failures(), 1);
    EXPECT_EQ(Form.SocketConnected_Panel->text(), QStringLiteral("Disconnected"));
}

TEST(FilterCommsFormTest, TheTextNarrowsTheCommsLog)
{
    TScriptedPrompt prompt;
    tarvix::test::TScriptedModal modal;
    TTheFilterComms_Form filter;
    TTheComms_Form comms(nullptr, nullptr, nullptr);
    comms.FilterDialog = [&filter, &comms](QString& text) { return filter.Ask(&comms, text); };
    comms.SetGatewayMode(true);
    ASSERT_TRUE(comms.Engine().AddLine(QStringLiteral("RX:0005830100FE00")));
    ASSERT_EQ(comms.Engine().List().RowCount(), 1);

    struct TCase
    {
        QString Typed;
        bool Ok;
        int Rows;
    };
    // Cancel leaves the list alone; a text no message holds empties it; a
    // blank text lists every message again.
    for (const TCase& c : {TCase{QStringLiteral("nothing like it"), false, 1},
                           TCase{QStringLiteral("nothing like it"), true, 0}, TCase{QString(), true, 1}}) {
        SCOPED_TRACE(c.Typed.toStdString());
        modal.Expect<TTheFilterComms_Form>([&c](TTheFilterComms_Form& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Filter Comms Log"));
            form.DestIOFilter_Edit->clear();
            QTest::keyClicks(form.DestIOFilter_Edit, c.Typed);
            (c.Ok ? form.OK_BitBtn : form.Cancel_BitBtn)->click();
        });
        comms.FilterClick();
        EXPECT_EQ(comms.Engine().List().RowCount(), c.Rows);
    }
    EXPECT_TRUE(modal.ScriptUsedUp());
}

} // namespace
