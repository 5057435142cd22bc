// The per-I/O dialogs of the legacy pages on a unit of every point kind
// (its checks left to the points' own ranges), the gateway timer rule, the
// register dialog's formats and the list of units to reprogram.
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/ImageEditForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/shell/UnitsToReprogram.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "legacy/LegacyTestSupport.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "legacy/io/UpdateTime.h"
#include "project/folder/ProjectChangeScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

TEST(GatewayTimer, StoresTheTimeAtTheResolutionTheGatewayHolds)
{
    struct TCase
    {
        // The four parts are added up to one total, so a part may be negative or larger than its
        // usual range.
        qint64 Days, Hours, Minutes, Seconds;
        const char* Stored;
    };
    // Each resolution counts up to 1023: 1023 s, then 1023 min = 61380 s, then 1023 h = 3682800 s
    // = 42 days and 15 hours. What does not fill a whole step is dropped, so 17 min 4 s becomes 17
    // min. One second above 61380 is already too much for minutes: 17:03:59 falls to 17 hours, not
    // to 17:03. 1 day 2 hours is 26 whole hours and stays as it is.
    const TCase cases[] = {
        {0, 0, 0, 5, "00:00:00:10"},    // 1 to 9 s become 10 s
        {0, 0, 0, 9, "00:00:00:10"},    //
        {0, 0, 17, 3, "00:00:17:03"},   // 1023 s: still seconds
        {0, 0, 17, 4, "00:00:17:00"},   // 1024 s: minutes
        {0, 17, 3, 0, "00:17:03:00"},   // 61380 s: still minutes
        {0, 17, 3, 59, "00:17:00:00"},  // above: hours
        {42, 15, 0, 0, "42:15:00:00"},  // 3682800 s: the largest
        {50, 0, 0, 0, "42:15:00:00"},   // beyond it
        {0, 0, 0, 0, "00:00:00:00"},    // all zero stays zero
        {0, 0, 0, -30, "00:00:00:00"},  // negative totals store zero
        {1, 2, 0, 0, "01:02:00:00"},    //
        {100, 0, 0, 0, "42:15:00:00"},  //
        {0, 0, 0, 1023, "00:00:17:03"}, // the seconds box may hold more
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Gateway240cTimerText(c.Days, c.Hours, c.Minutes, c.Seconds), QLatin1String(c.Stored))
            << c.Days << ' ' << c.Hours << ' ' << c.Minutes << ' ' << c.Seconds;
}

TEST(SensitivityKind, ComesFromTheIOType)
{
    EXPECT_EQ(IOTypeToSensitivityKind(int(TIOType::AIN)), 1);
    EXPECT_EQ(IOTypeToSensitivityKind(int(TIOType::PINRATE)), 2);
    EXPECT_EQ(IOTypeToSensitivityKind(int(TIOType::BATTVS)), 5);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too. A digital
    // input has no sensitivity kind, so the call must throw instead of returning a default.
    try {
        IOTypeToSensitivityKind(int(TIOType::DIN));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Application Error: Invalid IO Type for this form"));
    }
}

// ---- The register dialog ----

TEST(ImageEditForm, ReadsEachFormatWithinSixteenBits)
{
    using F = TImageEdit_Form;
    struct TCase
    {
        const char* Text;
        int Format;
        // Readable values run from 0 to 65535, so -1 can stand for an empty result.
        int Value; // -1: fails
    };
    // Hex takes either case but no "0x" prefix, and "10000" is 65536, one more than sixteen bits
    // hold. Decimal refuses signs and letters. Discrete knows just "0" and "1", and its 1 sets all
    // sixteen bits, hence 0xFFFF. An empty text is refused, not read as zero.
    const TCase cases[] = {
        {"FFFF", F::Hex, 65535},    {"ffff", F::Hex, 65535}, {"10", F::Hex, 16},     {"10000", F::Hex, -1},
        {"", F::Hex, -1},           {"0x10", F::Hex, -1},    {"G1", F::Hex, -1},     {"65535", F::Decimal, 65535},
        {"65536", F::Decimal, -1},  {"-1", F::Decimal, -1},  {"1A", F::Decimal, -1}, {"0", F::Discrete, 0},
        {"1", F::Discrete, 0xFFFF}, {"2", F::Discrete, -1},  {"", F::Discrete, -1},
    };
    for (const TCase& c : cases) {
        const std::optional<quint16> value = F::ReadValue(QLatin1String(c.Text), c.Format);
        if (c.Value < 0)
            EXPECT_FALSE(value) << c.Text << ' ' << c.Format;
        else
            EXPECT_EQ(value.value_or(0), c.Value) << c.Text << ' ' << c.Format;
    }
}

class ImageEditFormats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prompt is installed before a test touches the form, so that refusals arrive in
        // TestPrompt, where the tests read them, and open no message box.
        Services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
    }
    // setText emits textChanged but not textEdited, so the form gets no more notice than that of
    // text entered this way.
    void Type(const QString& text) { Form.RegisterValue_Edit->setText(text); }
    QString Shown() const { return Form.RegisterValue_Edit->text(); }

    // Declared before the form, so the installed services are still there while the form is
    // destroyed.
    TServiceScope Services;
    TImageEdit_Form Form;
};

TEST_F(ImageEditFormats, ChangingTheFormatKeepsTheValue)
{
    // The text is read in the old format and written in the new one: hex 10 is decimal 16, and
    // going back gives "0010", as Hex is shown with four digits.
    Form.SetValue(0, TImageEdit_Form::Hex);
    Type(QStringLiteral("10"));
    Form.Decimal_RadioButton->click();
    EXPECT_EQ(Shown(), QStringLiteral("16"));
    Form.Hex_RadioButton->click();
    EXPECT_EQ(Shown(), QStringLiteral("0010"));

    // A value Discrete cannot show keeps its value while only shown there.
    Type(QStringLiteral("5"));
    Form.Decimal_RadioButton->click();
    Type(QStringLiteral("5"));
    // Discrete shows 5 as "0", but that text must not be read back when the format changes again.
    // Otherwise merely looking at the value in Discrete would turn 5 into 0.
    Form.Discrete_RadioButton->click();
    EXPECT_EQ(Shown(), QStringLiteral("0"));
    Form.Decimal_RadioButton->click();
    EXPECT_EQ(Shown(), QStringLiteral("5"));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
}

TEST_F(ImageEditFormats, AnUnreadableTextIsReportedAndTheLastValueShown)
{
    // 300 is 0x012C. 70000 does not fit sixteen bits, so the change to Hex reports the text,
    // naming the format being left, and then goes ahead with the last good value.
    Form.SetValue(300, TImageEdit_Form::Decimal);
    Type(QStringLiteral("70000"));
    Form.Hex_RadioButton->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid or out of range Decimal value.")});
    EXPECT_EQ(Shown(), QStringLiteral("012C"));

    TestPrompt().Clear();
    Type(QStringLiteral("FFFF"));
    // The form has to be visible before OK, or the checks on whether OK closed it would say
    // nothing.
    Form.show();
    Form.OK_BitBtnClick();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_EQ(Form.Value(), 65535);

    // On OK a value that cannot be read is told and the dialog stays open.
    Form.show();
    // Hex 10000 is 65536, one too many. Value must still give the 65535 accepted by the OK before.
    Type(QStringLiteral("10000"));
    Form.OK_BitBtnClick();
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.Value(), 65535);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid or out of range Hex value.")});

    TestPrompt().Clear();
    Form.Discrete_RadioButton->click();
    // The box still held the unreadable "10000" when the format changed, and a change of format
    // can report that. Clearing again leaves just the message of the OK below to compare.
    TestPrompt().Clear();
    Type(QStringLiteral("2"));
    Form.OK_BitBtnClick();
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid or out of range Discrete value.")});
    // The refused OK left the dialog open, so the test closes it itself.
    Form.done(mrCancel);
}

// ---- Units to reprogram ----

class UnitsToReprogramList : public TLegacyProjectTest
{
protected:
    void SetUp() override
    {
        // The units to reprogram and the flag for the warning live in the program's values, not in
        // the fixture. They are reset before the project is set up and again after it is gone, so
        // nothing passes from one test to another.
        ResetProgramValues();
        TLegacyProjectTest::SetUp();
        Pump10 = Add(QStringLiteral("ALL"), 5);
        Pump1 = Add(QStringLiteral("ALL"), 6);
        Gateway = Add(QStringLiteral("ALL"), 7);
        ASSERT_TRUE(Pump10 && Pump1 && Gateway);
        // "Pump1" is the beginning of "Pump10". Looking a unit up by searching the text of names
        // would take Pump1 as already listed.
        Pump10->SetUnitName(QStringLiteral("Pump10"));
        Pump1->SetUnitName(QStringLiteral("Pump1"));
        Gateway->SetUnitName(QStringLiteral("Gateway"));
        ProgramValues().ProjectOpen = true;
    }
    void TearDown() override
    {
        TLegacyProjectTest::TearDown();
        ResetProgramValues();
    }
    TUnit* Pump10 = nullptr;
    TUnit* Pump1 = nullptr;
    TUnit* Gateway = nullptr;
};

// Each unit once, whatever the names of the others; the names as they are
// when the warning shows.
TEST_F(UnitsToReprogramList, UnitsAreKeptOnceByIdentity)
{
    // The three calls name Pump10, Gateway, Pump1, Pump10, nothing and Gateway. The repeats and
    // the null are passed over, and the rest keep the order in which they first came.
    AddUnitsToReprogramOf(Pump10, Gateway);
    AddUnitsToReprogramOf(Pump1, Pump10);
    AddUnitsToReprogramOf(nullptr, Gateway);
    EXPECT_EQ(UnitsToReprogramText(), QStringLiteral("Pump10, Gateway, Pump1"));
    // The unit is renamed after it was added and the text follows, so the list must hold something
    // that leads to the unit, not its name.
    Gateway->SetUnitName(QStringLiteral("Gate"));
    EXPECT_EQ(UnitsToReprogramText(), QStringLiteral("Pump10, Gate, Pump1"));
}

TEST_F(UnitsToReprogramList, TheWarningIsShownOnceWithAProjectOpen)
{
    AddUnitsToReprogramOf(Pump1, Gateway);
    ProgramValues().ProjectOpen = false;
    // Without an open project the call shows nothing and also keeps the list, which is why the
    // next call can still show the warning. Once shown, both the list and the flag are cleared.
    EXPECT_FALSE(ShowReprogramWarning()) << "no project open";
    ProgramValues().ProjectOpen = true;
    EXPECT_TRUE(ShowReprogramWarning());
    EXPECT_FALSE(ShowReprogramWarning());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("The following units MUST be reprogrammed for the new mappings to take "
                                         "effect: \r\rPump1, Gateway")});
    EXPECT_TRUE(ProgramValues().UnitsToReprogram.isEmpty());
    EXPECT_FALSE(ProgramValues().ReprogramWarningDue);
}

// A deleted unit is not named; with none of its units left the warning is
// not shown at all.
TEST_F(UnitsToReprogramList, DeletedUnitsAreNotNamed)
{
    AddUnitsToReprogramOf(Pump1, Gateway);
    // The ID is fetched while the unit exists; the test does not use the pointer after the
    // deletion.
    Units->DeleteUnitByID(Gateway->GetUnitID());
    EXPECT_EQ(UnitsToReprogramText(), QStringLiteral("Pump1"));
    Units->DeleteUnitByID(Pump1->GetUnitID());
    EXPECT_EQ(UnitsToReprogramText(), QString());
    TestPrompt().Clear();
    // Nothing is shown because no listed unit is left, yet the flag is cleared as well, so the
    // empty warning does not stay due.
    EXPECT_FALSE(ShowReprogramWarning());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    EXPECT_FALSE(ProgramValues().ReprogramWarningDue);
}

// ---- The dialogs on a unit's points ----

class LegacyIODialogs : public TLegacyProjectTest
{
protected:
    void SetUp() override
    {
        TLegacyProjectTest::SetUp();
        Unit = Add(QStringLiteral("ALL"), 5);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use Unit
        // and IO without checking them again.
        ASSERT_NE(Unit, nullptr);
        IO = InputOutputsOf(Unit);
        ASSERT_NE(IO, nullptr);
    }
    TInputOutput* Point(const QString& name) const { return TInputOutput::AsInputOutput(IO->FindByIOName(name)); }
    TSensitivity* SensitivityOfType(TIOType type) const
    {
        // Returns the first match in list order. Entries that are not a TInputOutput, or have no
        // sensitivity, are passed over, and a unit without the type gives nullptr, which the
        // caller has to check.
        for (int i = 0; i < IO->Count(); ++i)
            if (const TInputOutput* io = TInputOutput::AsInputOutput(IO->Item(i)))
                if (io->GetSensitivity() && io->GetSensitivity()->GetIOType() == type)
                    return io->GetSensitivity();
        return nullptr;
    }

    // OK as the page's Edit button runs it: inside the page's command.
    template <class TForm> void OKInCommand(TForm& form)
    {
        // The command returns true whether or not the form accepted the entry. Tests therefore
        // judge by the stored value, the messages and the form's result. It is a template because
        // it calls the click handler on the form's own type.
        RunProjectChange(Project.get(), [&form] {
            form.OK_BitBtnClick();
            return true;
        });
    }

    TLegacyTestUnit* Unit = nullptr;
    TInputOutputs* IO = nullptr;
};

TEST_F(LegacyIODialogs, UpdateTimeBoxesDisableAndStoreAsTyped)
{
    TUpdateTime* time = Point(QStringLiteral("DIN1"))->GetUpdateTime();
    ASSERT_NE(time, nullptr);
    // The text reads days, hours, minutes, seconds, so this is 1 hour, 2 minutes and 3 seconds.
    // The different parts show that each box gets its own.
    time->SetUpdateTime(QStringLiteral("00:01:02:03"));
    TTheUpdatetimesForm form;
    form.SetRow(time, QStringLiteral("Input 1"));
    form.FormShow();
    EXPECT_EQ(form.Days_Edit->text(), QStringLiteral("00"));
    EXPECT_EQ(form.Hours_Edit->text(), QStringLiteral("01"));
    EXPECT_EQ(form.Secs_Edit->text(), QStringLiteral("03"));
    EXPECT_FALSE(form.Disable_CheckBox->isChecked());
    EXPECT_EQ(form.Type_Label->text(), QStringLiteral("DINON"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DINON Configuration"));

    // "Disable": every box "00", stored as the disabled time.
    form.Disable_CheckBox->click();
    EXPECT_FALSE(form.Mins_Edit->isEnabled());
    OKInCommand(form);
    EXPECT_EQ(time->GetUpdateTime(), TUpdateTime::Disabled);
    EXPECT_EQ(form.result(), mrOk);

    // An empty box stores nothing.
    form.FormShow();
    EXPECT_TRUE(form.Disable_CheckBox->isChecked());
    // Unticking makes the boxes usable again. The minutes then get a good value and the seconds
    // none, and the stored time must stay disabled: one empty box holds back the whole entry, not
    // just its own part.
    form.Disable_CheckBox->click();
    form.Mins_Edit->setText(QStringLiteral("5"));
    form.Secs_Edit->clear();
    OKInCommand(form);
    EXPECT_EQ(time->GetUpdateTime(), TUpdateTime::Disabled);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Please ensure that all edit boxes have a value entered")});

    // Several rows: the type and number read "Multiple".
    form.Multiple = true;
    form.FormShow();
    EXPECT_EQ(form.Type_Label->text(), QStringLiteral("Multiple"));
    EXPECT_EQ(form.Address_Label->text(), QStringLiteral("Multiple"));
}

TEST_F(LegacyIODialogs, SetpointsMustRiseFromLowToHigh)
{
    TSetpoint* setpoint = IO->FindSetpoint(TIOType::SETPOINT, 1);
    ASSERT_NE(setpoint, nullptr);
    setpoint->SetHighSetpoint(QStringLiteral("70"));
    setpoint->SetLowSetpoint(QStringLiteral("30"));
    struct TCase
    {
        const char* High;
        const char* Low;
        const char* Message; // nullptr: stored
    };
    // Equal values are refused like reversed ones, so high must be strictly above low. 150 over 20
    // is a number and in the right order, so it passes those checks and fails when it is stored,
    // with a different message.
    const TCase cases[] = {
        {"50", "50", "High Setpoint is Lower than Low Setpoint"},
        {"40", "60", "High Setpoint is Lower than Low Setpoint"},
        {"x", "20", "One of the values entered is not a valid number."},
        {"150", "20", "Error saving data."},
        {"80", "20", nullptr},
    };
    TTheSetPointConfig_Form form;
    form.SetSetpoint(setpoint);
    for (const TCase& c : cases) {
        TestPrompt().Clear();
        // Read anew in each pass, to compare with after a refusal.
        const QString high = setpoint->GetHighSetpoint();
        // Shown without a modal loop, so that OK can be called directly and isVisible then tells
        // whether it closed the form.
        form.show();
        form.FormShow();
        form.High_Edit->setText(QLatin1String(c.High));
        form.Low_Edit->setText(QLatin1String(c.Low));
        OKInCommand(form);
        // A refused pair is told and the dialog stays open.
        EXPECT_EQ(form.isVisible(), c.Message != nullptr);
        if (c.Message) {
            EXPECT_EQ(TestPrompt().Texts(), QStringList{QLatin1String(c.Message)}) << c.High << ' ' << c.Low;
            EXPECT_EQ(setpoint->GetHighSetpoint(), high);
        } else {
            // Stored with two decimals, as the Setpoint table gives them back.
            EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
            EXPECT_EQ(form.result(), mrOk);
            EXPECT_EQ(setpoint->GetHighSetpoint(), QLatin1String(c.High) + QLatin1String(".00"));
            EXPECT_EQ(setpoint->GetLowSetpoint(), QLatin1String(c.Low) + QLatin1String(".00"));
        }
    }
    form.FormShow();
    EXPECT_EQ(form.Name_Label->text(), setpoint->GetCaption());
    EXPECT_EQ(form.HiSP_Label->text(), QStringLiteral("%"));
}

TEST_F(LegacyIODialogs, PulseCountSensitivityStaysInItsRange)
{
    TPulsedInputCount* count = IO->FindPulsedInputCount(TIOType::PINCOUNT, 1);
    ASSERT_NE(count, nullptr);
    TThePinConfig_Form form;
    form.SetRow(count);
    form.FormShow();
    ASSERT_TRUE(form.Sens_Edit->isEnabled());
    // 40000 is above the limit of 32000. It is not refused but cut down and stored, and the dialog
    // then closes with the cancel result. A caller cannot take that result to mean that nothing
    // changed.
    form.Sens_Edit->setText(QStringLiteral("40000"));
    OKInCommand(form);
    EXPECT_EQ(count->GetSensitivity(), QStringLiteral("32000"));
    EXPECT_EQ(form.result(), mrCancel) << "closed as cancelled; the caller refreshes anyway";

    form.FormShow();
    form.SpinUp_Button->click();
    EXPECT_EQ(form.Sens_Edit->text(), QStringLiteral("32000"));
    form.Sens_Edit->setText(QStringLiteral("1"));
    // The change handler is called by hand after setText, so that the spin buttons count from the
    // typed 1. Down then stays at the lower limit of 1, and up gives 2.
    form.Sens_EditChange();
    form.SpinDown_Button->click();
    EXPECT_EQ(form.Sens_Edit->text(), QStringLiteral("1"));
    form.SpinUp_Button->click();
    EXPECT_EQ(form.CurrentSensitivity(), 2);

    TestPrompt().Clear();
    // The stored value is still the 32000 of the first OK: neither the spin steps, which no OK
    // followed, nor this unreadable text reached it.
    form.Sens_Edit->setText(QStringLiteral("lots"));
    OKInCommand(form);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid sensitivity entered")});
    EXPECT_EQ(count->GetSensitivity(), QStringLiteral("32000"));

    // Input 1 divides by 10 (its divider hidden); input 2 has a free divider.
    EXPECT_TRUE(form.Div10_CheckBox->isEnabled());
    EXPECT_TRUE(form.DivideBy_SpinEdit->isHidden());
    TPulsedInputCount* second = IO->FindPulsedInputCount(TIOType::PINCOUNT, 2);
    ASSERT_NE(second, nullptr);
    // The same form is given another row and shown again, so what was hidden or disabled for input
    // 1 has to be set anew for input 2.
    form.SetRow(second);
    form.FormShow();
    EXPECT_TRUE(form.Div10_CheckBox->isHidden());
    EXPECT_TRUE(form.DivideBy_SpinEdit->isEnabled());
    EXPECT_FALSE(form.ShaftEnc_CheckBox->isEnabled()) << "shaft encoders on odd inputs only";
}

TEST_F(LegacyIODialogs, SensitivityTypesAndRange)
{
    TSensitivity* battery = SensitivityOfType(TIOType::BATTVS);
    ASSERT_NE(battery, nullptr);
    TTheSensConfig_Form form;
    form.SetRow(battery);
    form.FormShow();
    EXPECT_EQ(form.IOType_Label->text(), QStringLiteral("NONE"));
    EXPECT_TRUE(form.Units_Label->text().isEmpty());

    TSensitivity* analogue = Point(QStringLiteral("AIN1"))->GetSensitivity();
    ASSERT_NE(analogue, nullptr);
    form.SetRow(analogue);
    form.FormShow();
    EXPECT_EQ(form.IOType_Label->text(), QStringLiteral("AIN"));
    EXPECT_EQ(form.Units_Label->text(), QStringLiteral("%"));
    const QString before = analogue->GetValue();
    form.show();
    // 250 is a number outside the range and "x" is no number. The loop checks just that one
    // message came, not its text.
    for (const char* refused : {"250", "x"}) {
        TestPrompt().Clear();
        form.Sensitivity_Edit->setText(QLatin1String(refused));
        OKInCommand(form);
        EXPECT_TRUE(form.isVisible()) << "told, and left open: " << refused;
        EXPECT_EQ(analogue->GetValue(), before);
        EXPECT_EQ(TestPrompt().Texts().size(), 1) << refused;
    }
    form.Sensitivity_Edit->setText(QStringLiteral("5"));
    OKInCommand(form);
    EXPECT_FALSE(form.isVisible());
    // Compared as a number, because the stored text may write 5 with decimals.
    EXPECT_EQ(analogue->GetValue().toDouble(), 5.0);
}

// Each value dialog opens with the focus in its value box and the value
// selected, also when it is shown again (the dialogs live for the program):
// the keys the user types replace the value.
TEST_F(LegacyIODialogs, TheKeysTypedLandInTheValueBoxEachTimeADialogOpens)
{
    TTheSensConfig_Form sensitivity;
    sensitivity.SetRow(Point(QStringLiteral("AIN1"))->GetSensitivity());
    TTheSetPointConfig_Form setpoint;
    setpoint.SetSetpoint(IO->FindSetpoint(TIOType::SETPOINT, 1));
    TThePinConfig_Form count;
    count.SetRow(IO->FindPulsedInputCount(TIOType::PINCOUNT, 1));
    TUpdateTime* time = Point(QStringLiteral("DIN1"))->GetUpdateTime();
    ASSERT_NE(time, nullptr);
    time->SetUpdateTime(QStringLiteral("00:01:02:03"));
    TTheUpdatetimesForm update;
    update.SetRow(time, QStringLiteral("Input 1"));
    TImageEdit_Form image;
    image.SetValue(0x1234, TImageEdit_Form::Hex);
    struct TCase
    {
        const char* Name;
        // The common base class lets one loop open five different dialogs with ShowModal.
        TForm_Base* Form;
        QLineEdit* Value;
    };
    const TCase cases[] = {
        {"sensitivity", &sensitivity, sensitivity.Sensitivity_Edit},
        {"set point", &setpoint, setpoint.High_Edit},
        {"pulse count", &count, count.Sens_Edit},
        {"update time", &update, update.Days_Edit},
        {"register value", &image, image.RegisterValue_Edit},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second round opens the same form object again, which catches focus or selection that
        // is set up for the first showing alone.
        for (const int showing : {1, 2}) {
            SCOPED_TRACE(showing);
            QString shown;
            QString typed;
            TScriptedModal modal;
            // The expectation names a base class, so one script serves whichever of the five
            // dialogs opens.
            modal.Expect<TForm_View>([&](TForm_View& form) {
                // A window may get the focus some time after it is shown, so the test waits up to
                // two seconds and, on failure, prints the name of the widget that has the focus
                // instead.
                EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == c.Value; }, 2000))
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                    : std::string("none"));
                shown = c.Value->text();
                EXPECT_EQ(c.Value->selectedText(), shown);
                // Without a widget given, the keys go to whatever has the focus, as a user's
                // would. Naming the box here would pass even with the focus elsewhere.
                QTest::keyClicks(nullptr, QStringLiteral("7"));
                typed = c.Value->text();
                // The user leaves by another control: the next showing
                // starts afresh.
                for (auto* button : form.findChildren<QPushButton*>())
                    if (button->isVisible()) {
                        button->setFocus();
                        break;
                    }
                // Leaving by reject stores nothing, so the typed 7 does not become the value the
                // second showing starts from.
                form.reject();
            });
            c.Form->ShowModal();
            EXPECT_TRUE(modal.ScriptUsedUp());
            // With an empty box the typed 7 would appear whether or not the old value was
            // selected, so the value must not be empty for the last check to mean anything.
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(typed, QStringLiteral("7"));
        }
    }
}

} // namespace
} // namespace tarvix::test
