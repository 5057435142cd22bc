// The RBX configuration window on the offscreen platform against a
// simulated RBX module (libmodbus's RTU slave) on a pseudo-terminal: the
// connection and module detection, the general settings, every page of the
// three module types, and a picture of each page under build/screenshots/.
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/FormRBXPulsedOut.h"
#include "app/rbx/RBXWidgets.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/widgets/ControlUtilities.h"
#include "peers/RBXModuleSimulator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace tarvix::test {
namespace {

using peers::TModbusRtuSlave;
using peers::TRBXModuleSimulator;

// The COM number has no hardware behind it. StartModule maps it to the simulator's pseudo-terminal
// path, and both the window and a competing TVVComm2 then reach the simulator by this number.
constexpr int Port = 57;

// Every character of the value box's text shows (beside the label's indent
// of half an "x" at its edge).
bool ShowsWhole(const QLabel* box)
{
    // contentsRect() already leaves out the label's frame and margins, so the indent alone has to
    // be added to the text width. The overload for edits compares with the full widget width and
    // has to add the frame itself.
    const QFontMetrics metrics = box->fontMetrics();
    return metrics.horizontalAdvance(box->text()) + metrics.horizontalAdvance(u'x') / 2 <= box->contentsRect().width();
}

// The same for an edit: its frame and text margins of two pixels a side.
bool ShowsWhole(const QLineEdit* edit)
{
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * frame + 4 <= edit->width();
}

// Drives one configuration window against a simulated module. A test calls StartModule, presets
// the registers that the connection should read, then calls Connect; registers changed after that
// reach the window through a poll or a read action. Connect stops the poll timer, so each
// ModbusTimerTimer() call in a test is one deliberate poll and no request comes from the timer in
// between.
class RBXWindow : public ::testing::Test
{
protected:
    // The port registration lives outside the fixture and would otherwise carry over into the next
    // test. One test has already unregistered the port by the time this runs, so the call must
    // also cope with a port that is no longer registered.
    ~RBXWindow() override { UnregisterComPort(Port); }

    // A module of the type on COM 57 and the window prepared for it.
    void StartModule(quint16 type)
    {
        // May be called again within a test to swap the module type. The new simulator is built
        // before the old one is destroyed, and registering the port again points the same COM
        // number at the new path. Presets made on the old simulator are gone, and the window must
        // connect again.
        Module = std::make_unique<TRBXModuleSimulator>(type);
        RegisterComPort(Port, QString::fromStdString(Module->SlavePath()));
        // Turned on for every test by default. A test that wants the pages off must say so after
        // StartModule, because this line would turn them on again.
        Form.SetCalibrationPagesEnabled(true);
    }

    // The window for any module (or for one type), connected at `baud`.
    void Connect(bool allModules = true, quint16 expected = 0, const QString& baud = QStringLiteral("9600"))
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with an
        // unconnected window and fails at its own checks. The baud rate is chosen after the
        // preparation and before the connection, since connecting takes the rate from the box.
        ASSERT_TRUE(Form.PrepareForModule(allModules, expected, Port));
        Form.show();
        Form.BaudRateBox->setCurrentText(baud);
        Form.ConnectButtClick();
        // The test polls by hand.
        Form.ModbusTimer->stop();
    }

    QStringList VisiblePages() const
    {
        // Pages are listed in tab order, so comparing with a QStringList checks the order of the
        // pages as well as which ones are shown.
        QStringList pages;
        for (int i = 0; i < Form.PageControl_RBX->count(); ++i)
            if (Form.PageControl_RBX->isTabVisible(i))
                pages << Form.PageControl_RBX->tabText(i);
        return pages;
    }

    void ShowPage(QWidget* sheet)
    {
        // The tab is made visible first, so a test can open a sheet that the connected module's
        // type or hardware leaves hidden. The tab then stays visible and VisiblePages() would list
        // it, so check the list of pages before calling this.
        Form.PageControl_RBX->setTabVisible(Form.PageControl_RBX->indexOf(sheet), true);
        Form.PageControl_RBX->setCurrentWidget(sheet);
    }

    // Saves the window with the page in view as build/screenshots/rbx_<name>.png.
    void Screenshot(QWidget* sheet, const QString& name)
    {
        ShowPage(sheet);
        // Lets pending layout and show events run before the grab; without them the picture could
        // show the page at its old geometry.
        QApplication::processEvents();
        const QImage image = Form.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString folder = (tarvix::test::TestBinDir() + QStringLiteral("/../screenshots"));
        // The result is not checked here: an existing folder is fine, and a folder that could not
        // be made shows up as a failed save on the next line.
        QDir().mkpath(folder);
        ASSERT_TRUE(image.save(folder + QStringLiteral("/rbx_") + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Declared before Form so that it is destroyed after it: the window goes away while the other
    // end of its serial line still exists.
    std::unique_ptr<TRBXModuleSimulator> Module;
    TForm_RBXConfigure Form;
};

// ---- Opening, connection, module detection --------------------------------------------------------

TEST_F(RBXWindow, OpeningForAnUnknownTypeOfOneModuleIsRefused)
{
    // Type 300 belongs to no module. Asked for as the one expected type it refuses the window,
    // while with all modules allowed the expected type does not matter and the same number passes.
    StartModule(rbx::ModuleTypeDIO);
    EXPECT_FALSE(Form.ShowForModule(false, 300, Port));
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.PrepareForModule(true, 300, Port));
    EXPECT_EQ(ComboSelectedComPort(Form.CommsPortBox), Port);
    EXPECT_EQ(VisiblePages(), QStringList{QStringLiteral("Connect")});
}

TEST_F(RBXWindow, ConnectingReadsTheTypeAndTheIdentification)
{
    StartModule(rbx::ModuleTypeDIO);
    // Set before Connect because the identification is read while connecting. 0x0105 becomes
    // "01.05". 0x2141 splits into the digits 2 and 1 and the character 0x41, "A", giving "2.1A".
    // Registers 803 and 804 form one number with the high word first: 0x0012 and 0x3456 give
    // "00123456".
    Module->SetInput(801, 0x0105);
    Module->SetInput(802, 0x2141);
    Module->SetInput(803, 0x0012);
    Module->SetInput(804, 0x3456);
    Connect(true, 0, QStringLiteral("1200"));
    EXPECT_EQ(Form.Session().GetConnectedModuleType(), rbx::ModuleTypeDIO);
    EXPECT_EQ(Form.RBXModelLabel->text(), QStringLiteral("260S-11 (DIO)"));
    EXPECT_EQ(Form.RBXTypeLabel->text(), QStringLiteral("Digital I/O module"));
    EXPECT_EQ(Form.FirmwareValueLabel->text(), QStringLiteral("01.05"));
    EXPECT_EQ(Form.PCBRevisionValueLabel->text(), QStringLiteral("2.1A"));
    EXPECT_EQ(Form.PCBSerialValueLabel->text(), QStringLiteral("00123456"));
    EXPECT_FALSE(Form.UpdateStatusBut->isHidden());
    // The poll interval follows the connection's baud rate: 2500 ms at 1200 baud here, and 1000 ms
    // after the reconnection at 9600 below.
    EXPECT_EQ(Form.ModbusTimer->interval(), 2500);
    EXPECT_EQ(Form.CommsBaudRateBox->currentText(), QStringLiteral("1200"));
    // The pages of a digital module (the results page with calibration on).
    EXPECT_EQ(VisiblePages(), (QStringList{"Connect", "Comms", "Pulse Inputs Setup", "Pulsed Outputs Setup",
                                           "DIO Check", "DIO Results"}));

    // Connects without the Connect helper, which would stop the timer before the test could see
    // that connecting started it.
    Form.BaudRateBox->setCurrentText(QStringLiteral("9600"));
    Form.ConnectButtClick();
    EXPECT_EQ(Form.ModbusTimer->interval(), 1000);
    EXPECT_TRUE(Form.ModbusTimer->isActive());
    Form.ModbusTimer->stop();
}

TEST_F(RBXWindow, OneModuleTypeOffersOnlyItsCheckPage)
{
    StartModule(rbx::ModuleTypeAIN);
    // Must follow StartModule, which turns the calibration pages on; with them on, the list of
    // pages below could differ.
    Form.SetCalibrationPagesEnabled(false);
    Connect(false, rbx::ModuleTypeAIN);
    EXPECT_EQ(VisiblePages(), (QStringList{"Connect", "AIN Check"}));
    EXPECT_EQ(Form.PageControl_RBX->currentWidget(), Form.AINCheck.Sheet);
    EXPECT_FALSE(Form.BaudRateBox->isEnabled());
    EXPECT_EQ(Form.SlaveAddressEdit->value(), 100);
}

TEST_F(RBXWindow, AnotherTypeThanTheOneAskedForIsRefused)
{
    // The module answers properly but is an AOT where a DIO is expected. The window has to end as
    // if unconnected, with the Connect page alone and no status button.
    StartModule(rbx::ModuleTypeAOT);
    TestPrompt().Clear();
    Connect(false, rbx::ModuleTypeDIO);
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Incorrect device type connected")));
    EXPECT_EQ(VisiblePages(), QStringList{QStringLiteral("Connect")});
    EXPECT_FALSE(Form.UpdateStatusBut->isVisible());
}

TEST_F(RBXWindow, AModuleOfNoKnownTypeConnectsWithoutPages)
{
    // Type 0 answers on the line, so this is not a communication failure: the connection runs
    // through, but no pages are offered and the type label carries the error.
    StartModule(0);
    Connect();
    EXPECT_EQ(VisiblePages(), QStringList{QStringLiteral("Connect")});
    EXPECT_EQ(Form.RBXTypeLabel->text(), QStringLiteral("Error: Module not detected"));
}

TEST_F(RBXWindow, NoModuleNoPortAndAModuleThatChanged)
{
    StartModule(rbx::ModuleTypeDIO);
    TestPrompt().Clear();
    // The simulator stays on the line but gives no replies, so the request runs into its timeout
    // as it would with a wrong slave address.
    Module->SetFault(TModbusRtuSlave::TFault::Silent);
    Connect();
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{"Error connecting to module! Check slave address and Modbus connection. "});
    EXPECT_EQ(VisiblePages(), QStringList{QStringLiteral("Connect")});

    Module->SetFault(TModbusRtuSlave::TFault::None);
    Form.ConnectButtClick();
    Form.ModbusTimer->stop();
    // Another module on the line: the actions refuse, the status says so.
    Module->SetInput(195, rbx::ModuleTypeAIN);
    // Input register 195 holds the module type, and changing it stands for swapping the module
    // behind an open window. The action compares it with the connected type before it reads any
    // settings, so the prompt is the sole result.
    TestPrompt().Clear();
    Form.ReadPulseInputSetup();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Wrong module type."});
    EXPECT_EQ(Form.ModuleTypeLabel->text(), QStringLiteral("Wrong module type!"));

    // No port selected, and none at all.
    UnregisterComPort(Port);
    // Clearing the box as well as the registration leaves no port to select. The connection must
    // stop with the message and must not fall back on the port used before.
    Form.CommsPortBox->clear();
    TestPrompt().Clear();
    Form.ConnectButtClick();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"A serial port is required to configure these modules"});
}

TEST_F(RBXWindow, APollThatCannotOpenThePortStopsPolling)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    ShowPage(Form.DIOCheck.Sheet);
    // Connect stopped the timer, so it is started again here; otherwise the check that the failed
    // poll stopped it would pass without proving anything.
    Form.ModbusTimer->start();
    // A second owner of the same port makes the window's own attempt to open it fail. This relies
    // on the window releasing the port between exchanges, or holder.Open() could not succeed after
    // Connect.
    TVVComm2 holder;
    holder.SetCommPort(Port);
    holder.SetDataBits(db8);
    ASSERT_TRUE(holder.Open());
    TestPrompt().Clear();
    Form.ModbusTimerTimer();
    holder.Close();
    EXPECT_FALSE(Form.ModbusTimer->isActive());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Modbus error! Try connecting again."});
}

TEST_F(RBXWindow, AButtonWhosePortCannotBeOpenedShowsWhyAndTheWindowStays)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    // Set after connecting, so the window has not read it yet. The "5" that 60005 stands for can
    // appear in the edit only through a later read that works, which tells the failed click from
    // the successful one.
    Module->SetConfiguration(101, 60005);
    TVVComm2 holder;
    holder.SetCommPort(Port);
    holder.SetDataBits(db8);
    ASSERT_TRUE(holder.Open());
    TestPrompt().Clear();
    // Real button clicks, not direct calls of the handlers, so the failure takes the path it takes
    // for a user. The first prompt's wording is left open; it only must not be empty.
    Form.DIOSetupReadRBXButton->click();
    Form.ConnectButt->click();
    holder.Close();
    // Each click told its failure; nothing reached the module.
    ASSERT_EQ(TestPrompt().Texts().size(), 2) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(TestPrompt().Texts().first().isEmpty());
    EXPECT_NE(Form.PulseRateEdits[0]->text(), QStringLiteral("5"));

    // With the holder closed, the same two buttons must work again in the same window: the earlier
    // failures may leave no state behind that blocks a new connection or a read.
    TestPrompt().Clear();
    Form.ConnectButt->click();
    Form.ModbusTimer->stop();
    Form.DIOSetupReadRBXButton->click();
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Form.PulseRateEdits[0]->text(), QStringLiteral("5"));
}

// ---- General settings ---------------------------------------------------------------------------

TEST_F(RBXWindow, SetCommsWritesTheModulesSerialSettings)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    Form.CommsBaudRateBox->setCurrentText(QStringLiteral("19200"));
    Form.CommsParityBox->setCurrentText(QStringLiteral("Odd"));
    Form.CommsStopBitsBox->setCurrentText(QStringLiteral("2"));
    Form.CommsTimeoutPicker->setTime(QTime(0, 0, 10));
    TestPrompt().Clear();
    Form.SetCommsBtnClick();
    // The baud rate is stored in hundreds, 19200 as 192. The timeout is stored in units of 32 ms:
    // 10 s / 0.032 = 312.5, which is stored as 312.
    EXPECT_EQ(Module->Holding(202), 192);
    EXPECT_EQ(Module->Holding(203), 0x1122);
    EXPECT_EQ(Module->Holding(204), 312);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Module comms set. \r\nYou must reset the module for the new settings to take "
                                         "effect.")});
}

TEST_F(RBXWindow, TimePickersStopAt34Minutes57)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    QTimeEdit* picker = Form.UpdateTimePickers[0];
    // Times are kept in 16-bit registers in units of 32 ms. 34:57 is 2097 s and gives 65531.25,
    // stored as 65531; one second more would give 65562.5, which no longer fits in 65535. The
    // picker therefore stops at 34:57.
    picker->setTime(QTime(0, 40, 0));
    EXPECT_EQ(picker->time(), QTime(0, 34, 57));
    Form.UpdateTimePickers[1]->setTime(QTime(0, 0, 10));
    // Clears the log so that Commands() holds just what this save sends. All the times are written
    // first and stored by a single command.
    Module->ClearRequests();
    Form.SaveUpdateTimes();
    EXPECT_EQ(Module->Holding(109), 65531);
    EXPECT_EQ(Module->Holding(110), 312);
    EXPECT_EQ(Module->Commands(), std::vector<std::string>{"save 194"});

    // Picker n belongs to register 109 + n, so register 111 shows in picker 2. 31 units are 0.992
    // s, which must round to 1 s and not be cut down to 0.
    Module->SetHolding(111, 31);
    Form.ReadUpdateTimes();
    EXPECT_EQ(Form.UpdateTimePickers[2]->time(), QTime(0, 0, 1));

    // A module that refuses the store.
    Module->SetRefuseUnlock(true);
    // The simulator now rejects the unlocking that precedes a store. The window has to report the
    // failed save, though the times themselves are valid.
    TestPrompt().Clear();
    Form.SaveUpdateTimes();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Error saving update times"});
}

// Minutes and seconds typed into a picker as a user types them: after Home
// (the cursor in the filled minutes), over the whole text, or after End.
TEST_F(RBXWindow, TypedMinutesAndSecondsAreTaken)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    // Start and Modifiers are the key pressed before typing, which sets the cursor or the
    // selection; Typed goes in as single key presses, and Shown is the text expected once the
    // picker loses focus.
    struct TCase
    {
        Qt::Key Start;
        Qt::KeyboardModifiers Modifiers;
        const char* Typed;
        const char* Shown;
    };
    // The cases cover a part typed alone ("12" after Home gives 12:00, "30" after End gives
    // 00:30), a whole time with and without the colon, and values over the limit: both "35" in the
    // minutes and "34:59" end at 34:57.
    const TCase cases[] = {
        {Qt::Key_Home, Qt::NoModifier, "12", "12:00"},     {Qt::Key_A, Qt::ControlModifier, "12:30", "12:30"},
        {Qt::Key_A, Qt::ControlModifier, "0507", "05:07"}, {Qt::Key_End, Qt::NoModifier, "30", "00:30"},
        {Qt::Key_Home, Qt::NoModifier, "35", "34:57"},     {Qt::Key_A, Qt::ControlModifier, "34:59", "34:57"},
    };
    auto type = [](QTimeEdit* picker, const TCase& c) {
        // Starting from 00:00 keeps one case from leaking into the next, and clearing the focus at
        // the end makes the picker take over what was typed. The picker's page must be in view, or
        // it cannot get the focus.
        picker->setTime(QTime(0, 0));
        picker->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(picker, c.Start, c.Modifiers);
        QTest::keyClicks(picker, QString::fromLatin1(c.Typed));
        picker->clearFocus();
    };
    ShowPage(Form.PoutSetupSheet);
    // A copy of the list, so appending the timeout picker below does not add it to the form's own
    // pickers, which are matched to registers by position.
    QList<QTimeEdit*> pickers = Form.UpdateTimePickers;
    ShowPage(Form.CommsSheet);
    pickers << Form.CommsTimeoutPicker;
    for (QTimeEdit* picker : pickers) {
        ShowPage(picker == Form.CommsTimeoutPicker ? Form.CommsSheet : Form.PoutSetupSheet);
        for (const TCase& c : cases) {
            type(picker, c);
            EXPECT_EQ(picker->text(), QString::fromLatin1(c.Shown)) << c.Typed;
            EXPECT_EQ(picker->time().toString(QStringLiteral("mm:ss")), QString::fromLatin1(c.Shown)) << c.Typed;
        }
    }

    // What was typed is what the module gets.
    ShowPage(Form.PoutSetupSheet);
    type(Form.UpdateTimePickers[0], {Qt::Key_A, Qt::ControlModifier, "01:10", "01:10"});
    // A lone "2" stays pending in the picker until it is read.
    type(Form.UpdateTimePickers[7], {Qt::Key_Home, Qt::NoModifier, "2", "2:00"});
    // Saving must first make each picker interpret its pending text, so the "2" counts as two
    // minutes. 70 s / 0.032 = 2187.5 is stored as 2188, whereas 312.5 became 312 for 10 s: halves
    // go to the even neighbour.
    Form.SaveUpdateTimes();
    EXPECT_EQ(Form.UpdateTimePickers[7]->text(), QStringLiteral("02:00"));
    EXPECT_EQ(Module->Holding(109), 2188); // 70 s
    EXPECT_EQ(Module->Holding(116), 3750); // 120 s
    ShowPage(Form.CommsSheet);
    // Single digits on either side of the colon are filled up, so "1:0" is one minute: 60 s /
    // 0.032 = 1875.
    type(Form.CommsTimeoutPicker, {Qt::Key_A, Qt::ControlModifier, "1:0", "01:00"});
    Form.SetCommsBtnClick();
    EXPECT_EQ(Module->Holding(204), 1875);

    // The results pages' date box takes a typed date over its whole text.
    for (TRBXResultsPage* page : {&Form.DIOResults, &Form.AINResults, &Form.AOTResults}) {
        ShowPage(page->Sheet);
        page->Date->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(page->Date, Qt::Key_A, Qt::ControlModifier);
        // The day comes first, so this is 3 February. Both numbers would also be valid as a month,
        // so a box that swapped them would silently give 2 March and fail the check.
        QTest::keyClicks(page->Date, QStringLiteral("03/02/2024"));
        EXPECT_EQ(page->Date->date(), QDate(2024, 2, 3)) << page->Date->text().toStdString();
    }
}

// ---- Digital I/O module -------------------------------------------------------------------------

TEST_F(RBXWindow, MaximumPulseRates)
{
    StartModule(rbx::ModuleTypeDIO);
    // Up to 60000 the register holds the shown rate times 60: 1000 / 60 shows as 16.67 and 60000
    // as 1000. Above 60000 the excess itself is the rate and the Div10 box is ticked, so 60005
    // shows as 5.
    Module->SetConfiguration(101, 60005);
    Module->SetConfiguration(102, 60000);
    Module->SetConfiguration(103, 1000);
    Connect();
    const QStringList shown{Form.PulseRateEdits[0]->text(), Form.PulseRateEdits[1]->text(),
                            Form.PulseRateEdits[2]->text()};
    EXPECT_EQ(shown, (QStringList{"5", "1000", "16.67"}));
    EXPECT_TRUE(Form.Div10Boxes[0]->isChecked());
    EXPECT_FALSE(Form.Div10Boxes[1]->isChecked());
    EXPECT_FALSE(Form.Div10Boxes[2]->isChecked());

    // The four inputs cover the edges of both ranges. 2.5 * 60 = 150. 0.4 with the box ticked is
    // raised to the smallest code, 60001. 5000 is capped at 1000, thus 60000. Text that is no
    // number counts as the maximum, which is 61000 with the box ticked.
    const QString texts[4] = {"2.5", "0.4", "5000", "abc"};
    const bool div10[4] = {false, true, false, true};
    for (int n = 0; n < 4; ++n) {
        Form.PulseRateEdits[n]->setText(texts[n]);
        Form.Div10Boxes[n]->setChecked(div10[n]);
    }
    Form.SavePulseInputSetup();
    EXPECT_EQ(Module->Holding(101), 150);
    EXPECT_EQ(Module->Holding(102), 60001);
    EXPECT_EQ(Module->Holding(103), 60000);
    EXPECT_EQ(Module->Holding(104), 61000);
    EXPECT_EQ(Module->Commands(), std::vector<std::string>{"save 191"});
    // Read back after the save.
    EXPECT_EQ(Form.PulseRateEdits[3]->text(), QStringLiteral("1000"));
    EXPECT_TRUE(Form.Div10Boxes[3]->isChecked());
}

TEST_F(RBXWindow, TheDigitalCheckPageLive)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    ShowPage(Form.DIOCheck.Sheet);
    // An input's lamp is lit by enabling its widget, hence the isEnabled() checks. For outputs,
    // Checked() gives 1 for a coil that is on and 2 for one that is off.
    Module->SetInputBit(0, true);
    Module->SetInputBit(15, true);
    Module->SetCoil(2, true);
    // A pulse count takes two registers with the high word first: 0x0001 and 0x0002 make
    // 0x00010002, or 65538. Rates, output counts and targets are single registers, which is why
    // they show four hexadecimal digits and the counts eight.
    Module->SetInput(17, 0x0001);
    Module->SetInput(18, 0x0002);
    Module->SetInput(1, 25);
    Module->SetInput(9, 7);
    Module->SetHolding(9, 100);
    Form.ModbusTimerTimer();
    EXPECT_TRUE(Form.DIOCheck.Inputs[0]->isEnabled());
    EXPECT_FALSE(Form.DIOCheck.Inputs[1]->isEnabled());
    EXPECT_TRUE(Form.DIOCheck.Inputs[15]->isEnabled());
    EXPECT_EQ(Form.DIOCheck.Outputs[2]->Checked(), 1);
    EXPECT_EQ(Form.DIOCheck.Outputs[3]->Checked(), 2);
    EXPECT_EQ(Form.DIOCheck.PulseInputCounts[0]->text(), QStringLiteral("65538"));
    EXPECT_EQ(Form.DIOCheck.PulseInputRates[0]->text(), QStringLiteral("25"));
    EXPECT_EQ(Form.DIOCheck.PulseOutputCounts[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(Form.DIOCheck.PulseOutputTargets[0]->text(), QStringLiteral("100"));
    Form.Hex1Click();
    Form.ModbusTimerTimer();
    EXPECT_EQ(Form.DIOCheck.PulseInputCounts[0]->text(), QStringLiteral("$00010002"));
    EXPECT_EQ(Form.DIOCheck.PulseOutputTargets[0]->text(), QStringLiteral("$0064"));
    EXPECT_TRUE(Form.Hex1->isChecked());
    EXPECT_TRUE(Form.HexSpeedButton->isChecked());

    // The widest counts show whole, in either format.
    const std::pair<std::uint16_t, std::uint16_t> widest[] = {{0x8000, 0}, {0x5FFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
    // The counts are signed 32-bit values: 0x80000000 shows as -2147483648, the longest decimal
    // text, and 0x5FFFFFFF as 1610612735. The loop below goes through hexadecimal first and ends
    // in decimal, which the two text checks after it depend on.
    for (int n = 0; n < 3; ++n) {
        Module->SetInput(17 + 2 * n, widest[n].first);
        Module->SetInput(18 + 2 * n, widest[n].second);
    }
    for (bool hex : {true, false}) {
        hex ? Form.Hex1Click() : Form.Dec1Click();
        Form.ModbusTimerTimer();
        for (QLabel* box : Form.DIOCheck.PulseInputCounts)
            EXPECT_TRUE(ShowsWhole(box)) << box->text().toStdString() << " in " << box->width();
    }
    EXPECT_EQ(Form.DIOCheck.PulseInputCounts[0]->text(), QStringLiteral("-2147483648"));
    EXPECT_EQ(Form.DIOCheck.PulseInputCounts[1]->text(), QStringLiteral("1610612735"));
    Form.Hex1Click();

    // Edit: polling leaves the choices alone; Send writes all sixteen coils.
    Form.DIOCheck.Edit->setChecked(true);
    EXPECT_TRUE(Form.DIOCheck.Send->isEnabled());
    // Chosen against the module's state: coil 2 is on and coil 9 is off. A poll that refreshed the
    // choices during editing would turn output 2 back to 1.
    Form.DIOCheck.Outputs[2]->Check(2);
    Form.DIOCheck.Outputs[9]->Check(1);
    Form.ModbusTimerTimer();
    EXPECT_EQ(Form.DIOCheck.Outputs[2]->Checked(), 2);
    // Drops the requests of the polls, so the count shows that Send needs exactly one: function
    // 15, the Modbus write of multiple coils.
    Module->ClearRequests();
    Form.DIOCheck.Send->click();
    ASSERT_EQ(Module->Requests().size(), 1u);
    EXPECT_EQ(Module->Requests()[0].Function, 15);
    EXPECT_EQ(Module->Requests()[0].Quantity, 16);
    EXPECT_FALSE(Module->Coil(2));
    EXPECT_TRUE(Module->Coil(9));
}

TEST_F(RBXWindow, EditTargetsWritesTheTargets)
{
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    ShowPage(Form.DIOCheck.Sheet);
    Module->SetHolding(9, 100);
    Form.ModbusTimerTimer();
    Form.Hex1Click();
    TForm_RBXPulsedOut* dialog = Form.PulsedOutForm();
    QString shown;
    // The click on EditTargets below comes back after the dialog has closed, so the input is
    // queued beforehand and runs in the dialog's event loop. It must press OK itself, or the test
    // would hang. The check of `shown` afterwards proves that it ran.
    QTimer::singleShot(0, dialog, [&] {
        shown = dialog->TargetEdits[0]->text();
        dialog->TargetEdits[0]->setText(QStringLiteral("70000"));
        dialog->TargetEdits[1]->setText(QStringLiteral("$0064"));
        dialog->TargetEdits[2]->setText(QStringLiteral("100"));
        dialog->TargetEdits[3]->setText(QStringLiteral("x"));
        dialog->OKButton->click();
    });
    Form.DIOCheck.EditTargets->click();
    EXPECT_EQ(shown, QStringLiteral("$0064"));
    // 70000 does not fit in 16 bits and "x" is no number, so both are written as 0. "$0064" is
    // read as hexadecimal and gives 100, while "100" without the $ stays decimal even though the
    // window shows hexadecimal.
    EXPECT_EQ(Module->Holding(9), 0);
    EXPECT_EQ(Module->Holding(10), 100);
    EXPECT_EQ(Module->Holding(11), 100);
    EXPECT_EQ(Module->Holding(12), 0);
    // No poll has run since the dialog closed, so the page must have been refreshed by the edit
    // itself.
    EXPECT_EQ(Form.DIOCheck.PulseOutputTargets[1]->text(), QStringLiteral("$0064"));
}

// ---- Analogue input module ----------------------------------------------------------------------

TEST_F(RBXWindow, TheAnalogueInputPanelAndScales)
{
    StartModule(rbx::ModuleTypeAIN);
    for (int reg = 133; reg <= 140; ++reg)
        Module->SetConfiguration(reg, rbx::HardwareCurrentSingle);
    for (int reg = 101; reg <= 108; ++reg)
        Module->SetConfiguration(reg, 0x0203);
    // Registers 101 to 108 hold the scale codes of channels 1 to 8, and 133 to 140 their hardware
    // types. The low byte of a code is the number of the radio button: 0x0203 ticks button 3,
    // 0x0202 button 2. Channel 3 thus differs from its neighbours.
    Module->SetConfiguration(103, 0x0202);
    Connect();
    EXPECT_EQ(Form.RBXHWLabel->text(), QStringLiteral("Current, single-ended"));
    EXPECT_EQ(Form.RBXChannelLabels[0]->text(), QStringLiteral("AIN1: 4 to 20mA"));
    EXPECT_EQ(Form.RBXChannelLabels[2]->text(), QStringLiteral("AIN3: 0 to 20mA"));
    TRBXConfigPage& current = Form.AINConfig[2];
    EXPECT_EQ(current.Scale.Rows[0]->Checked(), 3);
    EXPECT_EQ(current.Scale.Rows[2]->Checked(), 2);
    EXPECT_FALSE(current.Scale.Group->isEnabled());

    // 0 to 20 mA is hidden: channel 3 cannot be saved so.
    current.DipTick->setChecked(true);
    // Ticking DipTick is what unlocks the page's scales and save buttons. It holds for one page at
    // a time: ticking it on the voltage page further down clears it here.
    EXPECT_TRUE(current.SaveScales->isEnabled());
    EXPECT_TRUE(current.Scale.Rows[2]->Button(2)->isHidden());
    TestPrompt().Clear();
    Module->ClearRequests();
    current.SaveScales->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Please make a current range selection for analogue input 3"});
    // The rows are checked before anything is sent, so one channel without a valid choice keeps
    // the other seven from being written too.
    EXPECT_TRUE(Module->Requests().empty());
    current.Scale.All->Button(1)->click();
    current.SaveScales->click();
    for (int reg = 101; reg <= 108; ++reg)
        EXPECT_EQ(Module->Holding(reg), 0x0201) << reg;
    EXPECT_EQ(Form.RBXChannelLabels[2]->text(), QStringLiteral("AIN3: 0 to 10mA"));

    // Reading the scales of a voltage page unticks every row: the codes are
    // current codes.
    TRBXConfigPage& voltage = Form.AINConfig[0];
    voltage.DipTick->setChecked(true);
    EXPECT_FALSE(current.DipTick->isChecked());
    // Ticked on purpose, so that the read has something to clear and the zeros below are not
    // merely the rows' starting state.
    voltage.Scale.Rows[0]->Check(1);
    voltage.ReadButton->click();
    for (TRadioArray* row : voltage.Scale.Rows)
        EXPECT_EQ(row->Checked(), 0);
}

TEST_F(RBXWindow, DifferentialPagesShowTheFirstChannelOfEachPair)
{
    StartModule(rbx::ModuleTypeAIN);
    // Rows 0 and 1 stand for the pairs 1/2 and 3/4, so they show channels 1 and 3, with codes
    // 0x1102 and 0x1103. Channel 2 carries the different code 0x1101, which must not reach row 0.
    const quint16 codes[8] = {0x1102, 0x1101, 0x1103, 0x1101, 0x1101, 0x1101, 0x1101, 0x1101};
    for (int n = 0; n < 8; ++n) {
        Module->SetConfiguration(101 + n, codes[n]);
        Module->SetConfiguration(133 + n, rbx::HardwareVoltageDifferential);
    }
    Connect();
    TRBXConfigPage& pairs = Form.AINConfig[1];
    EXPECT_EQ(pairs.Scale.Rows[0]->Checked(), 2); // "0 to 10V"
    EXPECT_EQ(pairs.Scale.Rows[1]->Checked(), 3); // "1 to 5V"

    // Saving the hardware configuration of the page.
    pairs.DipTick->setChecked(true);
    pairs.SaveConfiguration->click();
    EXPECT_EQ(Module->Holding(141), 0);
    EXPECT_EQ(Module->Holding(133), rbx::HardwareVoltageDifferential);
    EXPECT_EQ(Module->Commands(), std::vector<std::string>{"save 193"});
    // The last of the four rows covers channels 7 and 8, so saving puts its code into both
    // registers, 107 and 108.
    pairs.Scale.Rows[3]->Check(1);
    pairs.SaveScales->click();
    EXPECT_EQ(Module->Holding(107), 0x1101);
    EXPECT_EQ(Module->Holding(108), 0x1101);
}

TEST_F(RBXWindow, CalibrationFromTheGrid)
{
    StartModule(rbx::ModuleTypeAIN);
    Connect();
    TRBXCalibrationPage& page = Form.AINCalibration;
    ShowPage(page.Sheet);
    // The span is the raw difference over the reading difference, (9000 - 1000) / (20 - 4) = 500,
    // and the offset is the low raw value less span times low reading, 1000 - 500 * 4 = -1000.
    page.RawLow[0]->setText(QStringLiteral("1000"));
    page.ReadingLow[0]->setText(QStringLiteral("4"));
    page.RawHigh[0]->setText(QStringLiteral("9000"));
    page.ReadingHigh[0]->setText(QStringLiteral("20"));
    // Both readings are 2, so the division has no divisor. The span is set to 65535 without a
    // prompt, and the offset follows from it as 100 - 2 * 65535 = -130970, which the save further
    // down has to refuse.
    page.RawLow[1]->setText(QStringLiteral("100"));
    page.ReadingLow[1]->setText(QStringLiteral("2"));
    page.RawHigh[1]->setText(QStringLiteral("300"));
    page.ReadingHigh[1]->setText(QStringLiteral("2"));
    // Channel 3 gets a reading but no raw values, and it is the one channel reported as out of
    // range. Channel 5's "abc" is replaced by 0 and raises no prompt.
    page.ReadingHigh[2]->setText(QStringLiteral("200"));
    page.ReadingHigh[4]->setText(QStringLiteral("abc"));
    TestPrompt().Clear();
    page.Calculate->click();
    EXPECT_EQ(page.Span[0]->text(), QStringLiteral("500"));
    EXPECT_EQ(page.Offset[0]->text(), QStringLiteral("-1000"));
    EXPECT_EQ(page.Span[1]->text(), QStringLiteral("65535"));
    EXPECT_EQ(page.Offset[1]->text(), QString::number(100 - 2 * 65535));
    EXPECT_EQ(page.Span[2]->text(), QStringLiteral("65535"));
    EXPECT_EQ(page.Offset[2]->text(), QStringLiteral("0"));
    EXPECT_EQ(page.ReadingHigh[4]->text(), QStringLiteral("0"));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Data out of range: Channel  3"});

    // An offset beyond 16 bits is refused before anything is written.
    Module->ClearRequests();
    TestPrompt().Clear();
    page.Save->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Offset data invalid. Nothing written to module"});
    EXPECT_TRUE(Module->Requests().empty());
    page.Offset[1]->setText(QStringLiteral("0"));
    page.Save->click();
    // Channel n has its offset at register 116 + n and its span at 124 + n. The negative offset is
    // stored as a 16-bit two's complement: -1000 becomes 0xFC18.
    EXPECT_EQ(Module->Holding(125), 500);
    EXPECT_EQ(Module->Holding(117), static_cast<std::uint16_t>(-1000));
    EXPECT_EQ(Module->Commands(), std::vector<std::string>{"save 192"});

    // Read back, in hexadecimal.
    Form.Hex1Click();
    page.Read->click();
    // Spans are unsigned and show four digits. Offsets and raw values are signed and are extended
    // to 32 bits for display, so 0xFC18 reads $FFFFFC18 and a raw -5 reads $FFFFFFFB.
    EXPECT_EQ(page.Span[0]->text(), QStringLiteral("$01F4"));
    EXPECT_EQ(page.Offset[0]->text(), QStringLiteral("$FFFFFC18"));

    // Live raw values and the copy buttons.
    Module->SetInput(17, static_cast<std::uint16_t>(-5));
    Form.ModbusTimerTimer();
    EXPECT_EQ(page.LiveRaw[0]->text(), QStringLiteral("$FFFFFFFB"));
    // The copy takes over the live value in the format shown, so the grid must also accept and
    // fully display the eight-digit form.
    page.CopyHigh[0]->click();
    EXPECT_EQ(page.RawHigh[0]->text(), QStringLiteral("$FFFFFFFB"));
    // Shown whole.
    EXPECT_TRUE(ShowsWhole(page.LiveRaw[0]));
    EXPECT_TRUE(ShowsWhole(page.RawHigh[0]));
    EXPECT_TRUE(ShowsWhole(page.Offset[0]));
}

TEST_F(RBXWindow, ConvertToTheFullScaleAndDefaults)
{
    StartModule(rbx::ModuleTypeAIN);
    for (int n = 0; n < 8; ++n) {
        Module->SetConfiguration(101 + n, 0x0203);
        Module->SetConfiguration(133 + n, rbx::HardwareCurrentSingle);
    }
    Connect();
    TRBXCalibrationPage& page = Form.AINCalibration;
    ShowPage(page.Sheet);
    EXPECT_TRUE(page.Convert->isEnabled());
    // Converting halves the span, 233 to 116, and raises the offset from 32 to 1424. Defaults then
    // fills every channel from fixed values and not from the converted ones, as the untouched
    // channel 8 shows.
    page.Span[0]->setText(QStringLiteral("233"));
    page.Offset[0]->setText(QStringLiteral("32"));
    page.Convert->click();
    EXPECT_EQ(page.Span[0]->text(), QStringLiteral("116"));
    EXPECT_EQ(page.Offset[0]->text(), QStringLiteral("1424"));
    page.Defaults->click();
    EXPECT_EQ(page.Span[7]->text(), QStringLiteral("232"));
    EXPECT_EQ(page.Offset[7]->text(), QStringLiteral("32"));

    // Not every channel at 4 to 20 mA: no conversion offered.
    Module->SetConfiguration(104, 0x0201);
    // The window learns of the changed scale through this refresh. The button's state is then set
    // when the page comes into view, and selecting the page that is already current would do
    // nothing, hence the detour over the check page.
    Form.RefreshModuleInfo();
    ShowPage(Form.AINCheck.Sheet);
    ShowPage(page.Sheet);
    EXPECT_FALSE(page.Convert->isEnabled());
}

TEST_F(RBXWindow, TheAnalogueInputCheckPage)
{
    StartModule(rbx::ModuleTypeAIN);
    Connect();
    ShowPage(Form.AINCheck.Sheet);
    // Registers count from 1 and the page's boxes from 0, so register 4 fills ScaledValues[3].
    // Input bits count from 0 on both sides.
    Module->SetInput(4, 4321);
    Module->SetInputBit(7, true);
    Form.ModbusTimerTimer();
    EXPECT_EQ(Form.AINCheck.ScaledValues[3]->text(), QStringLiteral("4321"));
    EXPECT_TRUE(Form.AINCheck.Inputs[7]->isEnabled());
}

// ---- Analogue output module ---------------------------------------------------------------------

TEST_F(RBXWindow, CurrentOutputCodes)
{
    StartModule(rbx::ModuleTypeAOT);
    Connect();
    TRBXConfigPage& page = Form.AOTConfig[1];
    page.DipTick->setChecked(true);
    // The code's high byte is the source/sink choice and its low byte the scale, so scale 3 with
    // choice 2 gives 0x0203. Row 1 has no source/sink choice and is saved with 1, as 0x0101, which
    // the page then shows. Row 2 has no scale and is saved as 0xFFFF, "Scale not set".
    page.Scale.Rows[0]->Check(3);
    page.Scale.SourceSinkRows[0]->Check(2);
    page.Scale.Rows[1]->Check(1);
    page.Scale.SourceSinkRows[1]->Check(0);
    page.Scale.Rows[2]->Check(0);
    for (int n = 3; n < 8; ++n)
        page.Scale.Rows[n]->Check(3);
    page.SaveScales->click();
    EXPECT_EQ(Module->Holding(101), 0x0203);
    EXPECT_EQ(Module->Holding(102), 0x0101);
    EXPECT_EQ(page.Scale.SourceSinkRows[1]->Checked(), 1);
    EXPECT_EQ(Module->Holding(103), 0xFFFF);
    EXPECT_EQ(Form.RBXChannelLabels[0]->text(), QStringLiteral("AOT1: 4 to 20mA, sink"));
    EXPECT_EQ(Form.RBXChannelLabels[2]->text(), QStringLiteral("AOT3: Scale not set"));

    // Codes of a voltage configuration untick every row of the page.
    Module->SetConfiguration(101, 0x1101);
    page.ReadButton->click();
    for (TRadioArray* row : page.Scale.Rows)
        EXPECT_EQ(row->Checked(), 0);
    Module->SetConfiguration(101, 0x0202);
    page.ReadButton->click();
    EXPECT_EQ(page.Scale.SourceSinkRows[0]->Checked(), 2);
}

TEST_F(RBXWindow, TheOutputCalibrationDrivesAllOutputs)
{
    StartModule(rbx::ModuleTypeAOT);
    for (int reg = 133; reg <= 140; ++reg)
        Module->SetConfiguration(reg, rbx::HardwareVoltageSingle);
    Connect();
    TRBXCalibrationPage& page = Form.AOTCalibration;
    ShowPage(page.Sheet);
    page.Low->click();
    EXPECT_EQ(page.AllAOT->text(), QStringLiteral("16384"));
    // The poll on this page also writes: it sends the common value to all eight output registers,
    // so they are checked after it.
    Form.ModbusTimerTimer();
    for (int reg = 1; reg <= 8; ++reg)
        EXPECT_EQ(Module->Holding(reg), 16384) << reg;
    page.Defaults->click();
    EXPECT_EQ(page.Span[0]->text(), QStringLiteral("160"));
    EXPECT_EQ(page.Offset[0]->text(), QStringLiteral("2048"));

    // The check page writes the eight edits and reads them when shown.
    Module->SetHolding(3, 777);
    // Showing the page loads the edits from the module. That has to come before the first poll,
    // which writes the edits back and would otherwise overwrite the 777 with whatever they held.
    ShowPage(Form.AOTCheck.Sheet);
    EXPECT_EQ(Form.AOTCheck.ScaledEdits[2]->text(), QStringLiteral("777"));
    Form.AOTCheck.CopyText->setText(QStringLiteral("1234"));
    Form.AOTCheck.Copy->click();
    Form.ModbusTimerTimer();
    EXPECT_EQ(Module->Holding(8), 1234);
}

// ---- Pictures of every page -------------------------------------------------------------------------

TEST_F(RBXWindow, PicturesOfEveryPage)
{
    // Each module type with its own pages, the panel showing that module.
    StartModule(rbx::ModuleTypeDIO);
    Connect();
    Screenshot(Form.ConnectSheet, QStringLiteral("connect"));
    Screenshot(Form.CommsSheet, QStringLiteral("comms"));
    Screenshot(Form.DIOSetupSheet, QStringLiteral("pulse_inputs_setup"));
    Screenshot(Form.PoutSetupSheet, QStringLiteral("pulsed_outputs_setup"));
    // The check page with counts of every width, in both formats.
    // (The pulse counts last: their registers follow the rates' and the
    // output counts'.)
    for (int n = 1; n <= 16; ++n)
        Module->SetInput(n <= 4 ? n : 8 + n - 4, n <= 4 ? 1000 * n : 65535);
    // Four counts of two registers each, high word first: the most negative value, 0x5FFFFFFF, 7
    // and -1, so that long and short texts stand in one picture.
    const std::uint16_t counts[] = {0x8000, 0x0000, 0x5FFF, 0xFFFF, 0x0000, 0x0007, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 8; ++i)
        Module->SetInput(17 + i, counts[i]);
    ShowPage(Form.DIOCheck.Sheet);
    Form.ModbusTimerTimer();
    Screenshot(Form.DIOCheck.Sheet, QStringLiteral("dio_check"));
    Form.Hex1Click();
    Form.ModbusTimerTimer();
    Screenshot(Form.DIOCheck.Sheet, QStringLiteral("dio_check_hex"));
    // The number format belongs to the window and not to a page, so it is set back for the
    // pictures that follow.
    Form.Dec1Click();
    Screenshot(Form.DIOResults.Sheet, QStringLiteral("dio_results"));

    // The same window goes on with a new simulator. The scales and hardware types are set before
    // Connect, so the panel in each picture shows them from the start.
    StartModule(rbx::ModuleTypeAIN);
    for (int n = 0; n < 8; ++n) {
        Module->SetConfiguration(101 + n, 0x1103);
        Module->SetConfiguration(133 + n, rbx::HardwareVoltageSingle);
    }
    Connect();
    const std::pair<QWidget*, const char*> inputs[] = {
        {Form.AINConfig[0].Sheet, "single_ended_voltage_input"},
        {Form.AINConfig[1].Sheet, "differential_voltage_input"},
        {Form.AINConfig[2].Sheet, "single_ended_current_input"},
        {Form.AINConfig[3].Sheet, "differential_current_input"},
        {Form.AINCalibration.Sheet, "ain_calibration"},
        {Form.AINCheck.Sheet, "ain_check"},
        {Form.AINResults.Sheet, "ain_results"},
    };
    for (const auto& [sheet, name] : inputs)
        Screenshot(sheet, QLatin1String(name));
    // Live raw values and offsets below zero, in hexadecimal, the live
    // values copied into the grid.
    for (int n = 0; n < 8; ++n) {
        // Raw values from -32768 upwards and offsets from -1000 downwards show eight digits in
        // hexadecimal, and 65535 is the largest span. Together they make the widest content the
        // grid has to show.
        Module->SetInput(17 + n, static_cast<std::uint16_t>(-32768 + n));
        Module->SetConfiguration(117 + n, static_cast<std::uint16_t>(-1000 - n));
        Module->SetConfiguration(125 + n, 65535);
    }
    ShowPage(Form.AINCalibration.Sheet);
    Form.Hex1Click();
    // The poll fills the live values and Read fills the grid. The copies come last, since they
    // take the live values and a later read could change the grid again.
    Form.ModbusTimerTimer();
    Form.AINCalibration.Read->click();
    for (QPushButton* copy : Form.AINCalibration.CopyLow)
        copy->click();
    Screenshot(Form.AINCalibration.Sheet, QStringLiteral("ain_calibration_hex"));
    Form.Dec1Click();

    StartModule(rbx::ModuleTypeAOT);
    for (int n = 0; n < 8; ++n) {
        // Both halves use scale 3 but differ in the source/sink byte, so the panel shows either
        // wording.
        Module->SetConfiguration(101 + n, n < 4 ? 0x0103 : 0x0203);
        Module->SetConfiguration(133 + n, rbx::HardwareCurrentSingle);
    }
    Connect();
    const std::pair<QWidget*, const char*> outputs[] = {
        {Form.AOTConfig[0].Sheet, "voltage_output"},    {Form.AOTConfig[1].Sheet, "current_output"},
        {Form.AOTCalibration.Sheet, "aot_calibration"}, {Form.AOTCheck.Sheet, "aot_check"},
        {Form.AOTResults.Sheet, "aot_results"},
    };
    for (const auto& [sheet, name] : outputs)
        Screenshot(sheet, QLatin1String(name));

    TForm_RBXPulsedOut* dialog = Form.PulsedOutForm();
    // Shown with show() and not run as a modal dialog, so the test keeps control and can grab it.
    // The folder exists by now, as the screenshots above have created it.
    dialog->show();
    QApplication::processEvents();
    const QString folder = (tarvix::test::TestBinDir() + QStringLiteral("/../screenshots"));
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/rbx_edit_targets.png")));
    dialog->hide();
}

} // namespace
} // namespace tarvix::test
