// The radio, calibration and read-inputs windows of legacy units: their
// arithmetic, then each window from the unit page of the running main
// window against a simulated unit on a pseudo-terminal, through the unit
// type's real driver library.
#include "FixtureProjects.h"

#include "app/legacy/AinCalibrationForms.h"
#include "app/legacy/RadioForms.h"
#include "app/legacy/ReadInputsForms.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "common/ScriptedModal.h"
#include "common/TestSupport.h"
#include "devices/units/UnitClass.h"
#include "foundation/settings/ComPorts.h"
#include "peers/LegacyUnitSimulator.h"
#include "peers/R720UnitSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace tarvix::test {
namespace {

// Joins the lines so that a failed comparison prints readable text, and a missing, extra or
// reordered line shows up in one check.
std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// ---- Arithmetic -------------------------------------------------------------------------------

TEST(RadioArithmetic, FrequencyAndCountersAgreeWithinTheBands)
{
    // Band 12 with reference select 3 (divisor 160).
    int n = 0;
    int a = 0;
    // With divisor 160 the frequency in MHz is (64 * N + A) / 160. For 458.525 that is 73364 = 64
    // * 1146 + 20, hence N 1146 and A 20.
    FrequencyToCounters(458.525, ReferenceDivisor(3), n, a);
    EXPECT_EQ(n, 1146);
    EXPECT_EQ(a, 20);
    // The first register packs three values: the band from bit 11 up, the reference select in bits
    // 8 to 10 and the A counter in the low byte. Here that makes 0x6314; N has a register of its
    // own.
    TSynthesiserCounters counters = TSynthesiserCounters::FromRegisters(quint16((12 << 11) | (3 << 8) | a), n);
    EXPECT_EQ(counters.Band, 12);
    // The high byte holds band and reference select together, 0x63 here, and has to survive when a
    // new A counter goes into the low byte.
    EXPECT_EQ(counters.HighByte, (12 << 3) | 3);
    // Going back from the counters must give the starting frequency, with four decimals.
    EXPECT_EQ(FrequencyText(CountersFrequency(counters)), QStringLiteral("458.5250"));

    // The table covers a band of zero width (4), where low and high are the same frequency, and
    // band 31, the highest that five bits can hold, which gets the same limits as band 14.
    struct TCase
    {
        int Band;
        double Low;
        double High;
    };
    for (const TCase& c : {TCase{0, 390, 490}, TCase{4, 468.2, 468.2}, TCase{12, 458.5, 458.95}, TCase{13, 405, 490},
                           TCase{14, 400, 500}, TCase{31, 400, 500}}) {
        EXPECT_DOUBLE_EQ(BandLimits(c.Band).Low, c.Low) << c.Band;
        EXPECT_DOUBLE_EQ(BandLimits(c.Band).High, c.High) << c.Band;
    }
    EXPECT_EQ((std::vector<int>{ReferenceDivisor(0), ReferenceDivisor(1), ReferenceDivisor(2), ReferenceDivisor(3)}),
              (std::vector<int>{50, 80, 100, 160}));
}

// A calibration is the straight line through two points, each pairing a raw reading with the value
// it ought to give. The targets come first, then gain and offset computed from them.
TEST(RadioArithmetic, CalibrationTargetsGainAndOffset)
{
    // The low end of the range maps to 16384 and the high end to 49152, linearly between. 12 mA in
    // 4 to 20 lies halfway: 16384 + 32768 / 2 = 32768.
    EXPECT_EQ(CalibrationTarget(4, 4, 20), 16384);
    EXPECT_EQ(CalibrationTarget(20, 4, 20), 49152);
    EXPECT_EQ(CalibrationTarget(12, 4, 20), 32768);

    // Both raw readings and both targets go in; result, gain and offset are what must come out.
    struct TCase
    {
        int RawLow;
        int RawHigh;
        int TargetLow;
        int TargetHigh;
        TCalibrationResult Result;
        int Gain;
        int Offset;
    };
    // In the first row the readings are 8192 apart and the targets 32768, a slope of 4. The gain
    // is held in 256ths, so 4 * 256 = 1024, and the offset is 16384 - 4 * 2048 = 8192. In the last
    // row the slope is 8 and the offset 16384 - 8 * 24576 = -180224, far below the limit.
    const TCase cases[] = {
        {0x0800, 0x2800, 16384, 49152, TCalibrationResult::Ok, 1024, 8192},
        // Equal readings give no gain.
        {0x2800, 0x2800, 16384, 49152, TCalibrationResult::Invalid, 0, 0},
        // Reversed readings: a negative gain, never written.
        {0x2800, 0x0800, 16384, 49152, TCalibrationResult::OutOfRange, 0, 0},
        // A gain a register cannot hold.
        {0x0000, 0x0100, 0, 65536, TCalibrationResult::OutOfRange, 0, 0},
        // An offset of 40000.
        {0x0000, 0x0100, 40000, 40001, TCalibrationResult::OutOfRange, 0, 0},
        // An offset below -32767.
        {0x6000, 0x7000, 16384, 49152, TCalibrationResult::OutOfRange, 0, 0},
    };
    for (const TCase& c : cases) {
        // The target stands before the raw reading in the point. Both are plain integers, so
        // swapping them would compile and give a wrong line.
        TProcessPoint low{QString(), c.TargetLow, c.RawLow, true};
        TProcessPoint high{QString(), c.TargetHigh, c.RawHigh, true};
        int gain = 0;
        int offset = 0;
        EXPECT_EQ(ComputeCalibration(low, high, gain, offset), c.Result) << c.RawLow << " " << c.RawHigh;
        // Gain and offset mean something for an Ok result alone; the zeros in the other rows are
        // not compared.
        if (c.Result == TCalibrationResult::Ok) {
            EXPECT_EQ(gain, c.Gain);
            EXPECT_EQ(offset, c.Offset);
        }
    }
}

TEST(RadioArithmetic, ReadInputValueTexts)
{
    // The analogue texts use the same scale as the calibration targets: 16384 is the low end and
    // 32768 the middle, so one raw value reads 12.00 mA in 4 to 20 and 5.00 V in 0 to 10.
    EXPECT_EQ(AnalogueText(32768, 4, 20, QStringLiteral("mA")), QStringLiteral("12.00 mA"));
    EXPECT_EQ(AnalogueText(32768, 0, 10, QStringLiteral("V")), QStringLiteral("5.00 V"));
    EXPECT_EQ(AnalogueText(16384, 4, 20, QStringLiteral("mA")), QStringLiteral("4.00 mA"));
    // Firmware before 1.3 and from 1.3 on.
    EXPECT_EQ(VoltsText((24576.0 - 8192) / 2048), QStringLiteral("8.00 V"));
    // The same raw 24576 as above gives another voltage on the newer scale: 8192 / 1092.27 = 7.50.
    EXPECT_EQ(VoltsText((24576.0 - 16384) / (16384.0 / 15)), QStringLiteral("7.50 V"));
    // The switch point is 0x8000 itself: that value is on, one less is off.
    EXPECT_EQ(OnOffText(0x8000), QStringLiteral("ON"));
    EXPECT_EQ(OnOffText(0x7FFF), QStringLiteral("OFF"));
    // The first argument is the high word: 1 * 65536 + 2 = 65538.
    EXPECT_EQ(PulsedTotalText(1, 2), QStringLiteral("65538"));
    // A negative word stands for one that was not read, and no total is shown for it.
    EXPECT_EQ(PulsedTotalText(-1, 2), QString());
    // A high word of 0x8000 would make a total of 2147483648, past the signed 32-bit range, and
    // gives an empty text instead.
    EXPECT_EQ(PulsedTotalText(0x8000, 0), QString());

    struct TScale
    {
        const char* Firmware;
        double Divisor;
        double Offset;
    };
    // The version is found inside the banner text. 1.2 and 1.3 mark the two sides of the change,
    // 2.0.1 shows that a three-part version is understood, and a banner with no version falls back
    // to the older scale.
    for (const TScale& c : {TScale{"KAVRO 720U-K V1.2", 2048, 8192}, TScale{"KAVRO 720U-K V1.3", 16384.0 / 15, 16384},
                            TScale{"KAVRO 720U-K V2.0.1", 16384.0 / 15, 16384}, TScale{"no version", 2048, 8192}}) {
        double divisor = 0;
        double offset = 0;
        BatteryScaleOf(QLatin1String(c.Firmware), divisor, offset);
        EXPECT_DOUBLE_EQ(divisor, c.Divisor) << c.Firmware;
        EXPECT_DOUBLE_EQ(offset, c.Offset) << c.Firmware;
    }
}

// The readings are put straight into the form, so display and text checking are tried without a
// unit or a serial line.
TEST(R720MRReadInputs, OutputsShowAndAnUnreadableSetTextIsNotSent)
{
    TForm_720RMRReadInputs form;
    form.Readings.Status = {QStringLiteral("OK"), QStringLiteral("12.4"), QStringLiteral("23.9")};
    // The strength is stored as a positive number and shown with a minus sign.
    form.Readings.Rssi = 85;
    // -1 marks an analogue value that was not read; its field must stay empty and not show a
    // number.
    form.Readings.Analogue = -1;
    // Output states are 1 for on and 0 for off. The 7 is neither, so the third lamp shows Unread
    // and its field stays empty.
    form.Readings.Digital = {1, 0, 7};
    form.ShowInputs();
    EXPECT_EQ(form.Edit_RSSI->text(), QStringLiteral("-85"));
    EXPECT_EQ(form.Edit_SupplyV->text(), QStringLiteral("12.4"));
    EXPECT_EQ(form.Edit_Aot1->text(), QString());
    EXPECT_EQ(form.KrLed_Dot[0]->State(), TStatusLed::TState::On);
    EXPECT_EQ(form.KrLed_Dot[1]->State(), TStatusLed::TState::Off);
    EXPECT_EQ(form.KrLed_Dot[2]->State(), TStatusLed::TState::Unread);
    EXPECT_EQ(form.Edit_DOT[2]->text(), QString());
    // Clearing empties the fields without touching the readings' source, as is done when a read
    // fails.
    form.ClearInputs();
    EXPECT_EQ(form.Edit_RSSI->text(), QString());
    EXPECT_EQ(form.Edit_DOT[0]->text(), QString());

    quint16 raw = 0;
    form.ComboBox_AnalogueSet->setEditText(QStringLiteral("12"));
    // 12 is taken in mA over 4 to 20, so it lands in the middle of the raw scale, 32768.
    EXPECT_TRUE(form.CheckAnalogueSetText(raw));
    EXPECT_EQ(raw, 32768);
    form.ComboBox_AnalogueSet->setEditText(QStringLiteral("twelve"));
    // A text that is no number returns false, so a caller has nothing to send, and the field turns
    // red to show why.
    EXPECT_FALSE(form.CheckAnalogueSetText(raw));
    EXPECT_EQ(form.ComboBox_AnalogueSet->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
}

// ---- Through the window -------------------------------------------------------------------------

constexpr int ServiceFormsPort = 66;

// The analogue input's text in the window's default units (mA).
QString TheAinShownAt(quint16 raw)
{
    // The expected text comes from the program's own conversion. The tests using it therefore
    // check which raw value reaches the window, not how it is formatted.
    TUnitConversionObj conversion;
    conversion.SetDisplayUnit(TDisplayUnits::DU_mA);
    return conversion.RawToText(raw);
}

// Brings up the main window on a scratch copy of a stored project, with the simulated unit behind
// a registered COM port. A test sets up Line, fetches the unit's page with PageOf(), scripts the
// modal windows and then clicks the page's button.
class LegacyServiceForms : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the window, the services and the scratch folder are all
        // used from here on.
        TProgramServicesTest::SetUp();
        // The driver libraries of the build beside the program.
        ASSERT_TRUE(QFile::link((tarvix::test::TestBinDir() + QStringLiteral("/Drivers")),
                                FilePath(QStringLiteral("Drivers"))));
        // The program knows ports by number, so the pseudo-terminal's path is entered under one.
        // TearDown() takes it out again, or the next test would find a port leading to a line that
        // is gone.
        RegisterComPort(ServiceFormsPort, QString::fromStdString(Line.SlavePath()));
        // Session pauses return at once, so the tests do not wait out real delays.
        Services->Install(SessionPauseSeam(), [](int) {});
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        // The tests add units and save them, so they work on a copy and leave the fixture project
        // as it is.
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        // A 360-2 and a 720-K join the stored project; they show in the
        // tree once it is opened again.
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        TUnits& units = *Window->Session->Units();
        for (const auto& [type, name, address] :
             {std::tuple{QStringLiteral("360-2"), QStringLiteral("Tank"), 20},
              std::tuple{QStringLiteral("720-K"), QStringLiteral("Well Head"), 21}}) {
            // Each AddUnit() call uses up its own address and confirmation, which is why they are
            // set inside the loop.
            Dialogs.PickAnswer = true;
            Dialogs.PickedAddress = address;
            TestPrompt().Answer(mrYes);
            TUnit* added = units.AddUnit(units.GetCount(), type, 0xFFFF);
            ASSERT_NE(added, nullptr) << type.toStdString();
            added->SetUnitName(name);
            // The name is given after the unit was added and so has to be saved separately;
            // PageOf() finds the unit by this name once the project is opened again.
            added->SaveUnitRow();
        }
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen);
        ChooseComPortFromMenu(*Window, ServiceFormsPort);
        // Drops the texts collected while setting up, so that a test can compare the whole list of
        // prompts with what its own steps caused.
        TestPrompt().Clear();
    }
    void TearDown() override
    {
        UnregisterComPort(ServiceFormsPort);
        TProgramServicesTest::TearDown();
    }

    // The unit's page, its node selected.
    TUnitPage* PageOf(const QString& name, TUnit*& unit)
    {
        // The unit is handed out even when no page can be returned, and is null if the name is
        // unknown. Callers therefore assert the page before using either.
        unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name));
        EXPECT_NE(unit, nullptr) << name.toStdString();
        // The node is selected before the page is asked for, because the page shown depends on the
        // selection.
        if (!unit || !Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)))
            return nullptr;
        return qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    }

    // Gives the requests starting with the prefix in the order they arrived, so both their number
    // and their sequence can be checked.
    QStringList Requests(const std::string& prefix) const
    {
        QStringList lines;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a starts-with test.
        for (const std::string& line : Line.Requests())
            if (line.rfind(prefix, 0) == 0)
                lines.append(QString::fromStdString(line));
        return lines;
    }

    QString Folder;
    // Plays the unit at the far end of the line: it holds the registers, answers the commands and
    // records requests and connections.
    peers::TLegacyUnitSimulator Line;
};

TEST_F(LegacyServiceForms, FrequencyIsReadWrittenAsCountersAndReadBack)
{
    Line.ActAs3602Unit();
    // Band 12, reference select 3; N 1146, A 0 (458.4 MHz).
    Line.SetWord('E', 0x3C, quint16((12 << 11) | (3 << 8)));
    Line.SetWord('E', 0x3B, 1146);
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Tank"), unit);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Frequency_BitBtn->isEnabled());

    // The script runs inside the click that opens the window, so what it sees is kept in locals
    // and compared after the window has closed.
    QString range;
    QString readBack;
    TScriptedModal modal;
    // The script has to be registered before the button is clicked: the click does not return
    // until the modal window has closed.
    modal.Expect<TTheTxFrequency_Form>([&](TTheTxFrequency_Form& form) {
        // Writing before a read is refused.
        form.Frequency_Edit->setText(QStringLiteral("458.525"));
        form.Write_BitBtn->click();
        form.Read_BitBtn->click();
        range = form.Range_Panel->text();
        // 458.4 lies below the band's range and is still shown: the limits apply to writing, not
        // to what the unit already holds.
        EXPECT_EQ(form.Frequency_Edit->text(), QStringLiteral("458.4000"));
        // Outside the band, then inside it.
        form.Frequency_Edit->setText(QStringLiteral("459"));
        form.Write_BitBtn->click();
        form.Frequency_Edit->setText(QStringLiteral("458.525"));
        form.Write_BitBtn->click();
        // The field is emptied first, so the text found after the read must come from the unit and
        // not from the earlier typing.
        form.Frequency_Edit->clear();
        form.Read_BitBtn->click();
        readBack = form.Frequency_Edit->text();
        form.OK_BitBtn->click();
    });
    page->Frequency_BitBtn->click();
    EXPECT_EQ(range, QStringLiteral("458.5000 to 458.9500"));
    EXPECT_EQ(readBack, QStringLiteral("458.5250"));
    // The A counter of 20 has gone into the low byte while band and reference select kept their
    // bits.
    EXPECT_EQ(Line.Word('E', 0x3C), quint16((12 << 11) | (3 << 8) | 20));
    // 0x047A is 1146: N is the same for 458.4 and 458.525, as the two differ in the A counter
    // alone.
    EXPECT_EQ(Line.Word('E', 0x3B), 0x047A);
    // One text for each write, in order: the one before any read, the one outside the band and the
    // one that went through. The reads themselves say nothing.
    EXPECT_EQ(Lines(TestPrompt().Texts()),
              Lines(QStringList{QStringLiteral("Frequency must be read from module first."),
                                QStringLiteral("Value must be within the given range."),
                                QStringLiteral("New frequency programmed successfully.")}));
    // The main window must be usable again after the dialog and its serial traffic.
    EXPECT_TRUE(Window->isEnabled());
}

TEST_F(LegacyServiceForms, TxPowerNeedsThePasswordStepsAndEndsReversalsOnClose)
{
    Line.ActAs3602Unit();
    // The simulated unit confirms each command by repeating it, so the steps run through without
    // an error.
    for (const char* command : {"o1", "o2", "o3", "o4", "o5"})
        Line.SetAnswer(command, {command});
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Tank"), unit);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->TxPower_BitBtn->isEnabled());

    TScriptedModal modal;
    modal.Expect<TTxPower_Form>([&](TTxPower_Form& form) {
        // Before the password is confirmed the power buttons are locked.
        EXPECT_FALSE(form.Increase_BitBtn->isEnabled());
        EXPECT_FALSE(form.ToneRate_RadioGroup->isVisibleTo(&form));
        // The password compares exactly.
        form.PassWord_MaskEdit->setText(QStringLiteral("molverant"));
        form.ConfirmPassWord_BitBtn->click();
        EXPECT_FALSE(form.Increase_BitBtn->isEnabled());
        form.PassWord_MaskEdit->setText(TTxPower_Form::ServicePassword);
        // The right password does more than unlock the buttons: it logs on and sends o3, which
        // turns the reversals on.
        form.ConfirmPassWord_BitBtn->click();
        EXPECT_TRUE(form.Increase_BitBtn->isEnabled());
        EXPECT_EQ(form.Enabled_Label->text(), QStringLiteral("Enabled"));
        EXPECT_EQ(form.Reversals_Label->text(), QStringLiteral("Reversals are ON"));
        // A coarse step is twenty single steps: o1 goes out twenty times. The plain decrease after
        // it sends o2 once.
        form.CourseIncrease_BitBtn->click();
        form.Decrease_BitBtn->click();
        // Closed with reversals on: they are switched off.
        form.close();
    });
    page->TxPower_BitBtn->click();
    // The one text comes from the wrong password; unlocking, stepping and closing are silent.
    EXPECT_EQ(Lines(TestPrompt().Texts()), "Invalid Password.");
    EXPECT_EQ(Requests("o1").size(), 20);
    EXPECT_EQ(Requests("o2").size(), 1);
    EXPECT_EQ(Requests("o3").size(), 1);
    // The single o4 is sent by closing the window. Without it the unit would be left transmitting
    // reversals.
    EXPECT_EQ(Requests("o4").size(), 1);
    EXPECT_TRUE(Requests("o5").isEmpty());
}

TEST_F(LegacyServiceForms, AinCalibrationProcessesBothPointsAndWritesGainAndOffset)
{
    // The banner names a K unit with firmware 1.3, and its lines are what the unit gives when
    // asked with rv.
    Line.ActAsKUnit({"KAVRO 720U-K V1.3", "Build 5", "Radio 2", "Ready"});
    Line.SetAnswer("o6", {"o6"});
    // o7 carries the raw reading in its answer. It is 0800 for the low point and is changed to
    // 2800 before the high one is taken.
    Line.SetAnswer("o7", {"o7 0800"});
    Line.SetAnswer("o8", {"o8"});
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Well Head"), unit);
    ASSERT_NE(page, nullptr);
    // For this unit type the page's power button serves the analogue calibration and carries its
    // name.
    ASSERT_EQ(page->TxPower_BitBtn->text(), QStringLiteral("Ain Calibration"));
    // The wait for the input to settle is set to nothing. This is the same form object that the
    // page opens, so the setting holds when the window appears.
    TheAinCalibration_Form()->SettleMilliseconds = 0;
    // Forgets what went over the line so far, so the connections compared at the end are those of
    // the calibration window.
    Line.ClearRequests();

    QStringList panels;
    TScriptedModal modal;
    TTheAinCalibration_Form* calibration = TheAinCalibration_Form();
    // The calibration dialog asks for the range at once; the range dialog's
    // step then drives the calibration dialog once its modal loop is back.
    modal.Expect<TTheAinCalibration_Form>([](TTheAinCalibration_Form&) {});
    modal.Expect<TTheAinRange_Form>([&](TTheAinRange_Form& range) {
        range.Presets[0]->click();
        range.OK_BitBtn->click();
        // A zero timer runs the step once control is back in the calibration window's event loop,
        // after the range dialog has closed. The captured locals stay valid because the click on
        // the page's button returns only after Close.
        QTimer::singleShot(0, calibration, [&] {
            TTheAinCalibration_Form& form = *calibration;
            panels.append(form.Range_Panel->text());
            // 21 mA lies outside the range.
            form.LowValue_Edit->setText(QStringLiteral("21"));
            form.ProcessLo_BitBtn->click();
            // With neither point processed the write is refused, and no connection is opened for
            // it or for the value before it.
            form.Write_BitBtn->click();
            form.LowValue_Edit->setText(QStringLiteral("4"));
            form.ProcessLo_BitBtn->click();
            panels.append(form.LowValue_Panel->text());
            // Stands for connecting 20 mA to the input: the same command now reads another raw
            // value.
            Line.SetAnswer("o7", {"o7 2800"});
            form.HiValue_Edit->setText(QStringLiteral("20"));
            form.ProcessHi_BitBtn->click();
            panels.append(form.HiValue_Panel->text());
            form.Write_BitBtn->click();
            // Taken before the check button is used, so it is the write itself that sets this
            // text.
            panels.append(form.Result_Panel->text());
            form.CheckCal_BitBtn->click();
            // A calibration that cannot be read tells no state.
            Line.RefuseRegister('E', 0x10);
            // Register 10 is refused, so register 11 is no longer asked for and the panel shows an
            // error instead of the state found before.
            form.CheckCal_BitBtn->click();
            panels.append(form.Result_Panel->text());
            form.Close_BitBtn->click();
        });
    });
    page->TxPower_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(
        Lines(panels),
        Lines(QStringList{QStringLiteral("4 - 20 mA"), QStringLiteral(" Low Value processed. Raw input = 0x0800"),
                          QStringLiteral(" High Value processed. Raw input = 0x2800"),
                          QStringLiteral("User calibration configured"), QStringLiteral("User calibration error")}));
    // 0x0400 is 1024 and 0x2000 is 8192: readings 0x0800 and 0x2800 against 4 and 20 mA, the same
    // line as in the arithmetic test.
    EXPECT_EQ(Line.Word('E', 0x10), 0x0400);
    EXPECT_EQ(Line.Word('E', 0x11), 0x2000);
    // One connection for each point, the write and each check; the points
    // are taken without a log-on.
    EXPECT_TRUE(WaitUntil([&] { return Line.LineCloses() == Line.LineOpens(); }, 5000));
    // Each point is a bare CR followed by o6, o7 and o8. The write closes with oz, the command the
    // reset button of the inputs window also sends.
    EXPECT_EQ(Line.Connections(), (std::vector<std::vector<std::string>>{{"", "o6", "o7", "o8"},
                                                                         {"", "o6", "o7", "o8"},
                                                                         {"rv", "WE:W10=0400", "WE:W11=2000", "oz"},
                                                                         {"rv", "RE:W10", "RE:W11"},
                                                                         {"rv", "RE:W10"}}));
    // The first two texts come from the refused value and the early write; a connect prompt
    // appears once for each point that was really taken.
    EXPECT_EQ(Lines(TestPrompt().Texts()),
              Lines(QStringList{
                  QStringLiteral("Value out of range or invalid."),
                  QStringLiteral("Both Low Value and High Value must be processed with the same input range."),
                  QStringLiteral("Connect 4 mA to analog input. Hit OK when done."),
                  QStringLiteral("Connect 20 mA to analog input. Hit OK when done."),
                  QStringLiteral("User Analog Calibration complete."),
                  QStringLiteral("The connected module already has user calibration."),
                  QStringLiteral("Error communicating with module. Ensure module is connected and turned on.")}));
}

TEST_F(LegacyServiceForms, ReadInputsShowsTheUnitsValuesAndSavesThePulsedCounts)
{
    Line.ActAs3602Unit();
    // Configuration word: analogue in use. Digital 1 on, 2 off; pulsed
    // counts; analogue mid-range; battery set point off, analogue set point
    // on.
    Line.SetWord('E', 0x3D, 0x0100);
    Line.SetWord('I', 0x0, 0x8000);
    Line.SetWord('I', 0x1, 0x0000);
    // 0x04D2 is 1234 and 0x0038 is 56; this unit keeps its pulsed counts as words among the
    // inputs.
    Line.SetWord('I', 0x4, 0x04D2);
    Line.SetWord('I', 0x5, 0x0038);
    Line.SetWord('I', 0x8, 32768);
    Line.SetWord('I', 0x9, 0x0000);
    Line.SetWord('I', 0xA, 0x8000);
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Tank"), unit);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ReadInputs_BitBtn->isEnabled());

    QStringList shown;
    TScriptedModal modal;
    modal.Expect<TTheReadInputs_Form>([&](TTheReadInputs_Form& form) {
        EXPECT_EQ(form.Unit_Label->text(), QStringLiteral("Tank"));
        // This unit type has no battery reading, so the field says N/A before the first update and
        // still does after it.
        EXPECT_EQ(form.Edit_Battery->text(), QStringLiteral("N/A"));
        form.Update_BitBtn->click();
        // The fields are listed in the order of the expected texts below, with the analogue set
        // point ahead of the battery one.
        for (QLineEdit* edit : {form.Edit_Din1, form.Edit_Din2, form.Edit_Pin1, form.Edit_Pin2, form.Edit_Analog,
                                form.Edit_Setpoint, form.Edit_BattSP, form.Edit_Battery})
            shown.append(edit->text());
        EXPECT_EQ(form.KrLed_Din1->State(), TStatusLed::TState::On);
        EXPECT_EQ(form.KrLed_Din2->State(), TStatusLed::TState::Off);
        // Counts a 32-bit word cannot hold are refused before anything is
        // written (the Save button serves analogue-capable units; its
        // handler is the same for every unit).
        for (const char* bad : {"-1", "4294967296", "x"}) {
            form.Edit_Pin1->setText(QLatin1String(bad));
            form.SavePins_SpeedButtonClick();
        }
        // 4294967295 is the largest 32-bit count, one below the value refused in the loop. The
        // second count was valid all along, so the refusals were due to the first.
        form.Edit_Pin1->setText(QStringLiteral("4294967295"));
        form.Edit_Pin2->setText(QStringLiteral("77"));
        // Queued after the refused values, since the question about overwriting is asked only once
        // both counts are valid.
        TestPrompt().Answer(mrOk);
        form.SavePins_SpeedButtonClick();
        // Continuous reads on the timer until a read fails.
        form.Timer->setInterval(10);
        form.CheckBox_Continuous->setChecked(true);
        Line.FallSilentAt("RI:W4");
        // Waiting keeps the event loop running, which the timer needs. The box is cleared by the
        // form itself when a read meets the silent unit.
        EXPECT_TRUE(WaitUntil([&] { return !form.CheckBox_Continuous->isChecked(); }, 20000));
        // The form must be released after a failed read too, or Done could not be clicked.
        EXPECT_TRUE(form.isEnabled());
        form.Done_BitBtn->click();
    });
    page->ReadInputs_BitBtn->click();
    EXPECT_EQ(Lines(shown), Lines(QStringList{QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("1234"),
                                              QStringLiteral("56"), QStringLiteral("12.00 mA"), QStringLiteral("ON"),
                                              QStringLiteral("OFF"), QStringLiteral("N/A")}));
    // Three refusals, one question and a single communication error: continuous reading stops at
    // the first failure and does not report it again with each tick.
    EXPECT_EQ(Lines(TestPrompt().Texts()),
              Lines(QStringList{QStringLiteral("PIN Values must be valid integers."),
                                QStringLiteral("PIN Values must be valid integers."),
                                QStringLiteral("PIN Values must be valid integers."),
                                QStringLiteral("Overwrite the existing Pulsed Input Values?"),
                                QStringLiteral("Error communicating with module. Ensure "
                                               "module is connected and turned on.")}));
    // The counts go out as eight hexadecimal digits, 77 as 0000004D. The refused values left no
    // request behind.
    EXPECT_EQ(Lines(Requests("WP:")),
              Lines(QStringList{QStringLiteral("WP:L0=FFFFFFFF"), QStringLiteral("WP:L1=0000004D")}));
}

TEST_F(LegacyServiceForms, AnalogueCapableReadInputsFollowTheFirmwareAndTheChosenRange)
{
    // The firmware is read over the program's own serial link, which types
    // "rv" and awaits each echo; the inputs then over the driver library.
    Line.ActAsKUnit({"KAVRO 720U-K V1.2", "Build 5", "Radio 2", "Ready"});
    Line.SetTypedEcho(true);
    for (const char* command : {"o5", "o6", "o8"})
        Line.SetAnswer(command, {command});
    // A reading other than the analogue register's value, so the 12.00 mA shown below is known to
    // come from register D.
    Line.SetAnswer("o7", {"o7 2800"});
    // Configuration word 0A: analogue in use. Digital 1 on, 2 off; pulsed
    // counts as numbers; analogue mid-range; battery 0x6000; battery set
    // point off, analogue set point on.
    Line.SetWord('E', 0x0A, 0x2000);
    Line.SetWord('I', 0x0, 0x8000);
    Line.SetWord('I', 0x1, 0x0000);
    // These counts are held as decimal numbers and not as words, and are read with RP instead of
    // RI.
    Line.SetNumber('P', 0, "123456");
    Line.SetNumber('P', 1, "7");
    Line.SetWord('I', 0xD, 32768);
    // 0x6000 is 24576: firmware 1.2 makes (24576 - 8192) / 2048 = 8.00 V of it, firmware 1.3 makes
    // 7.50 V.
    Line.SetWord('I', 0xC, 0x6000);
    Line.SetWord('I', 0xE, 0x0000);
    Line.SetWord('I', 0xF, 0x8000);
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Well Head"), unit);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ReadInputs_BitBtn->isEnabled());
    // The form's waits are scaled down to nothing; the protocol steps stay the same.
    TheReadInputs_Form()->WaitScale = 0;
    Line.ClearRequests();

    QStringList shown;
    QStringList battery;
    std::vector<std::vector<std::string>> connections;
    std::vector<std::vector<std::string>> resetConnections;
    TScriptedModal modal;
    // The step talks to the simulated unit five times over, a silent unit's
    // time-out among them: it runs longer than the usual watchdog allows on
    // a loaded machine.
    modal.WatchdogMs = 30000;
    modal.Expect<TTheReadInputs_Form>([&](TTheReadInputs_Form& form) {
        EXPECT_TRUE(form.SavePins_SpeedButton->isEnabled());
        EXPECT_TRUE(form.Range_SpeedButton->isEnabled());
        form.Update_BitBtn->click();
        for (QLineEdit* edit : {form.Edit_Din1, form.Edit_Din2, form.Edit_Pin1, form.Edit_Pin2, form.Edit_Analog,
                                form.Edit_Setpoint, form.Edit_BattSP, form.Edit_Battery})
            shown.append(edit->text());
        EXPECT_EQ(form.KrLed_Din1->State(), TStatusLed::TState::On);
        // Kept after the first update, before later steps add to the record, so it holds one
        // complete read from firmware query to inputs.
        connections = Line.Connections();
        // Firmware 1.3 scales the battery otherwise.
        Line.ActAsKUnit({"KAVRO 720U-K V1.3", "Build 5", "Radio 2", "Ready"});
        form.Update_BitBtn->click();
        // The register has not changed, so the new voltage shows that the firmware is asked for at
        // each update and not remembered.
        battery.append(form.Edit_Battery->text());
        // The range of the analogue input as the range dialog gives it.
        form.Range_SpeedButton->click();
        form.Update_BitBtn->click();
        // The raw value is still 32768. It reads 5.00 V because the chosen preset runs from 0 to
        // 10 V.
        shown.append(form.Edit_Analog->text());
        // Reset: "oz", then the unit is logged on again over the same
        // connection.
        Line.ClearRequests();
        form.btn_BattReset->click();
        EXPECT_TRUE(WaitUntil([&] { return Line.LineCloses() == Line.LineOpens(); }, 5000));
        resetConnections = Line.Connections();
        // After a reset the old values are gone: the field is empty until the next update.
        shown.append(form.Edit_Din1->text());
        // A unit that does not answer its firmware query reads nothing.
        Line.SetSilent(true);
        Line.ClearRequests();
        form.Update_BitBtn->click();
        shown.append(form.Edit_Din1->text());
        shown.append(form.Edit_Battery->text());
        // One connection, the firmware query's. As it got no answer, the driver library was never
        // set to reading the inputs.
        EXPECT_EQ(Line.Connections().size(), 1u);
        form.Done_BitBtn->click();
    });
    // This step is used when the range button in the script above is clicked, so it has to be
    // registered before the page's button is pressed.
    modal.Expect<TTheAinRange_Form>([](TTheAinRange_Form& range) {
        range.Presets[2]->click();
        range.OK_BitBtn->click();
    });
    page->ReadInputs_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    // The twelve texts are the eight fields of the first update, the analogue value in volts, the
    // empty field after the reset and the two errors of the silent unit.
    EXPECT_EQ(Lines(shown), Lines(QStringList{QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("123456"),
                                              QStringLiteral("7"), QStringLiteral("12.00 mA"), QStringLiteral("ON"),
                                              QStringLiteral("OFF"), QStringLiteral("8.00 V"), QStringLiteral("5.00 V"),
                                              QString(), QStringLiteral("Error"), QStringLiteral("Error")}));
    EXPECT_EQ(Lines(battery), "7.50 V");
    // One connection for the firmware query, one for the inputs.
    const std::vector<std::vector<std::string>> expected = {{"", "rv"},
                                                            {"rv", "RE:W0A", "o6", "o7", "o5", "RI:W0", "RI:W1",
                                                             "RP:F0", "RP:F1", "RI:WD", "RI:WC", "RI:WE", "RI:WF",
                                                             "o8"}};
    EXPECT_EQ(connections, expected);
    EXPECT_EQ(resetConnections, (std::vector<std::vector<std::string>>{{"rv", "oz", "rv"}}));
    // The silent unit causes the one text here; reset and range selection pass without a message.
    EXPECT_EQ(Lines(TestPrompt().Texts()),
              Lines(QStringList{QStringLiteral("Error connecting to the unit.\r\nPlease check the connection and try "
                                               "again.")}));
}

TEST_F(LegacyServiceForms, EachOperationOpensAndClosesTheLineOnceAlsoWhenItFails)
{
    Line.ActAs3602Unit();
    Line.SetWord('E', 0x3C, quint16((12 << 11) | (3 << 8)));
    Line.SetWord('E', 0x3B, 1146);
    for (const char* command : {"o1", "o2", "o3", "o4"})
        Line.SetAnswer(command, {command});
    Line.SetWord('E', 0x3D, 0x0100);
    TUnit* unit = nullptr;
    TUnitPage* page = PageOf(QStringLiteral("Tank"), unit);
    ASSERT_NE(page, nullptr);
    Line.ClearRequests();
    // Opens are counted from this point, because the page may have used the line already.
    const int opened = Line.LineOpens();
    // The line is closed again once an operation is over: as many closes
    // as opens, and one open for each operation so far.
    int operations = 0;
    // Call it exactly once after each operation, since it raises the expected number of opens
    // itself. It waits because the simulated unit may notice the closing a little later than the
    // form.
    const auto operationOver = [&] {
        ++operations;
        return WaitUntil(
            [&] { return Line.LineOpens() - opened == operations && Line.LineCloses() == Line.LineOpens(); }, 5000);
    };

    TScriptedModal modal;
    modal.Expect<TTheTxFrequency_Form>([&](TTheTxFrequency_Form& form) {
        form.Read_BitBtn->click();
        EXPECT_TRUE(operationOver());
        // Refused after the log-on, inside the operation.
        form.Frequency_Edit->setText(QStringLiteral("459"));
        // The value is refused after the log-on, which leaves a connection holding the log-on
        // alone.
        form.Write_BitBtn->click();
        EXPECT_TRUE(operationOver());
        form.Frequency_Edit->setText(QStringLiteral("458.525"));
        form.Write_BitBtn->click();
        EXPECT_TRUE(operationOver());
        form.OK_BitBtn->click();
    });
    modal.Expect<TTxPower_Form>([&](TTxPower_Form& form) {
        form.PassWord_MaskEdit->setText(TTxPower_Form::ServicePassword);
        // Confirming the password is an operation of its own: it logs on and sends o3.
        form.ConfirmPassWord_BitBtn->click();
        EXPECT_TRUE(operationOver());
        form.CourseDecrease_BitBtn->click();
        EXPECT_TRUE(operationOver());
        // The unit stops answering in the middle of the steps.
        Line.FallSilentAt("o1");
        // The first of the twenty steps gets no answer, and the rest are given up: the connection
        // shows a single o1.
        form.CourseIncrease_BitBtn->click();
        EXPECT_TRUE(operationOver());
        // Nobody answers the log-on now.
        form.Done_BitBtn->click();
        EXPECT_TRUE(operationOver());
    });
    // The two windows are opened one after the other, in the order their scripts were registered.
    page->Frequency_BitBtn->click();
    page->TxPower_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());

    // Each connection begins with the library's log-on (a CR, then the
    // unit's register 00); a unit that does not answer is tried three times.
    const auto loggedOn = [](std::vector<std::string> requests) {
        requests.insert(requests.begin(), {"", "RE:W00"});
        return requests;
    };
    // Seven connections for the seven operations. 6314 is band 12, reference select 3 and A 20;
    // 047A is N 1146. The last one is the attempt to switch the reversals off on closing, which
    // gets no further than three bare CRs.
    const std::vector<std::vector<std::string>> expected = {loggedOn({"RE:W3C", "RE:W3B"}),
                                                            loggedOn({}),
                                                            loggedOn({"WE:W3C=6314", "WE:W3B=047A"}),
                                                            loggedOn({"o3"}),
                                                            loggedOn(std::vector<std::string>(20, "o2")),
                                                            loggedOn({"o1"}),
                                                            {"", "", ""}};
    EXPECT_EQ(Line.Connections(), expected);
    // One text for the refused value, one for the write, one for the broken steps and one for the
    // failed log-on; the successful steps add none.
    EXPECT_EQ(
        Lines(TestPrompt().Texts()),
        Lines(QStringList{QStringLiteral("Value must be within the given range."),
                          QStringLiteral("New frequency programmed successfully."),
                          QStringLiteral("Error communicating with module. Power down module if reversals is on."),
                          QStringLiteral("Unable to Log on. Check module for correct connections.")}));
}

// The 720R-MT's window reads its input registers over the register
// protocol.
class R720ReadInputs : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        RegisterComPort(ServiceFormsPort, QString::fromStdString(Line.SlavePath()));
        // As for the other units, session pauses take no time here.
        Services->Install(SessionPauseSeam(), [](int) {});
    }
    void TearDown() override
    {
        UnregisterComPort(ServiceFormsPort);
        TProgramServicesTest::TearDown();
    }
    peers::TR720UnitSimulator Line;
};

TEST_F(R720ReadInputs, TheInputRegistersAreShownInTheirUnits)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    ChooseComPortFromMenu(*Window, ServiceFormsPort);
    // This unit is already in the fixture project, so nothing has to be added and the project is
    // opened once.
    auto* unit = dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(QStringLiteral("Reservoir")));
    ASSERT_NE(unit, nullptr);
    // The simulated unit gets the project's system address and the stored unit's lowest address,
    // so that both ends agree. The values come from the opened project, which is why they are set
    // this late.
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(unit->GetLowestAddress()));
    Line.SetByte(927, 255);
    Line.SetInput(0, 0x8000);
    // Inputs 4 and 5 are the high and low word of one total: 1 * 65536 + 2 = 65538.
    Line.SetInput(4, 1);
    Line.SetInput(5, 2);
    Line.SetInput(8, 32768);
    // Input 15 is the battery set point. Input 1 is left unset and reads as off.
    Line.SetInput(15, 0x8000);
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ReadInputs_BitBtn->isEnabled());

    QStringList shown;
    TScriptedModal modal;
    modal.Expect<TForm_720RMTReadInputs>([&](TForm_720RMTReadInputs& form) {
        form.Update_BitBtn->click();
        for (QLineEdit* edit : {form.Edit_Din1, form.Edit_Din2, form.Edit_Pic1Total, form.Edit_Ain1, form.Edit_BattSP})
            shown.append(edit->text());
        EXPECT_EQ(form.KrLed_BattSP->State(), TStatusLed::TState::On);
        // Reset only clears the display.
        form.Reset_BitBtn->click();
        // The total is empty after the reset, which is the last text in the expected list.
        shown.append(form.Edit_Pic1Total->text());
        form.Done_BitBtn->click();
    });
    page->ReadInputs_BitBtn->click();
    // On a mismatch the collected prompts are printed too, since a failed read would explain
    // itself there.
    EXPECT_EQ(Lines(shown), Lines(QStringList{QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("65538"),
                                              TheAinShownAt(32768), QStringLiteral("ON"), QString()}))
        << Lines(TestPrompt().Texts());
}

// The 720R-MR's window reads its outputs over the register protocol and sets
// them on the program's own serial component.
TEST_F(R720ReadInputs, The720RMRShowsItsOutputsAndSetsThem)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    {
        // The reference to the unit list is confined to this block, which ends by closing the
        // project; the unit is looked up anew after the reopening.
        TUnits& units = *Window->Session->Units();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 22;
        TestPrompt().Answer(mrYes);
        TUnit* added = units.AddUnit(units.GetCount(), QStringLiteral("720R-MR"), 0xFFFF);
        ASSERT_NE(added, nullptr);
        added->SetUnitName(QStringLiteral("Sluice"));
        // Stores the name given after adding, without which the search for Sluice would fail in
        // the reopened project.
        added->SaveUnitRow();
        Window->Projects->CloseProject();
    }
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    ChooseComPortFromMenu(*Window, ServiceFormsPort);
    TestPrompt().Clear();
    // The cast also checks that the stored type brings back the unit's own class and not just a
    // general unit.
    auto* unit = dynamic_cast<TUnit720RMR*>(Window->Session->Units()->FindByName(QStringLiteral("Sluice")));
    ASSERT_NE(unit, nullptr);
    Line.SetModel("T720R-MR");
    Line.SetWord(74, quint16(Window->Session->Project()->GetSystemAddress()));
    Line.SetByte(76, quint8(unit->GetLowestAddress()));
    Line.SetByte(927, 255);
    // One answer carries state, supply and loop supply, separated by blanks; the second and third
    // words are shown as they are.
    Line.SetStatusWords("OK 12.4 23.9");
    Line.SetRssi("85");
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(unit)));
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->ReadInputs_BitBtn->isEnabled());

    // Expected texts come from the program's conversion, so what is checked is the raw value: 0
    // before the output is set, 32768 after.
    const auto shownIn = [](quint16 raw) {
        TUnitConversionObj conversion;
        conversion.SetDisplayUnit(TDisplayUnits::DU_mA);
        return conversion.RawToText(raw);
    };
    QStringList shown;
    QStringList refused;
    TScriptedModal modal;
    modal.Expect<TForm_720RMRReadInputs>([&](TForm_720RMRReadInputs& form) {
        form.Update_BitBtn->click();
        for (QLineEdit* edit : {form.Edit_SupplyV, form.Edit_LoopSupply, form.Edit_RSSI, form.Edit_Aot1,
                                form.Edit_DOT[0], form.Edit_DOT[1], form.Edit_DOT[2]})
            shown.append(edit->text());
        // Output 2 on: written, then read back.
        form.BitBtn_DOTON[1]->click();
        // The text comes from the read that follows the write, so it shows what the unit holds and
        // not what was clicked.
        shown.append(form.Edit_DOT[1]->text());
        EXPECT_EQ(form.KrLed_Dot[1]->State(), TStatusLed::TState::On);
        // 12 mA on Enter, then read back.
        form.ComboBox_AnalogueSet->setEditText(QStringLiteral("12"));
        // Pressing Enter is what sends the value; setting the text alone does not.
        QTest::keyClick(form.ComboBox_AnalogueSet->lineEdit(), Qt::Key_Return);
        shown.append(form.Edit_Aot1->text());
        // A text that does not parse in the chosen units goes nowhere.
        const std::size_t before = Line.Requests().size();
        form.ComboBox_AnalogueSet->setEditText(QStringLiteral("twelve"));
        QTest::keyClick(form.ComboBox_AnalogueSet->lineEdit(), Qt::Key_Return);
        // Counted over all requests: the unreadable text must not even open a log-on.
        EXPECT_EQ(Line.Requests().size(), before);
        // A read that fails after the supplies were read (the log-on, "ri"
        // and "RW" answered, "RR" not) empties the window.
        Line.FallSilentAfter(3);
        form.Update_BitBtn->click();
        // Supply voltage had been read before the failure and is emptied as well, so old and new
        // values never stand side by side.
        for (QLineEdit* edit : {form.Edit_SupplyV, form.Edit_RSSI, form.Edit_Aot1, form.Edit_DOT[1]})
            refused.append(edit->text());
        EXPECT_EQ(form.KrLed_Dot[1]->State(), TStatusLed::TState::Unread);
        EXPECT_TRUE(form.isEnabled());
        form.Done_BitBtn->click();
    });
    page->ReadInputs_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(Lines(shown), Lines(QStringList{QStringLiteral("12.4"), QStringLiteral("23.9"), QStringLiteral("-85"),
                                              shownIn(0), QStringLiteral("OFF"), QStringLiteral("OFF"),
                                              QStringLiteral("OFF"), QStringLiteral("ON"), shownIn(32768)}));
    EXPECT_EQ(Lines(refused), Lines(QStringList{QString(), QString(), QString(), QString()}));
    // The unit counts outputs from 1 and the form's arrays from 0, so button 1 switches output 2.
    // Output 1 must stay off.
    EXPECT_EQ(Line.DigitalOutput(2), 1);
    EXPECT_EQ(Line.DigitalOutput(1), 0);
    // 12 mA is halfway between 4 and 20, which is 32768.
    EXPECT_EQ(Line.AnalogueOutput(1), 32768);
    // The failed read gives the one text; the text that did not parse was refused without a
    // prompt.
    EXPECT_EQ(Lines(TestPrompt().Texts()), "Serial communications interupted!");
}

} // namespace
} // namespace tarvix::test
