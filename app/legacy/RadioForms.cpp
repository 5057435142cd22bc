/*
 * Retunes a legacy unit's synthesiser and steps its transmit power through two service dialogs. In
 * the frequency dialog a read fills Counters, whose band and reference select then decide which
 * frequencies a write accepts and how they become N and A; a write is therefore refused until a
 * read has succeeded since the dialog was shown. In the power dialog ReversalsOn is the shared
 * state: confirming sets it, Step needs it, and Done, closing and rejecting switch it off through
 * EndReversals. Both dialogs reach the unit through DoDllOperation, which hands a driver to a
 * callback.
 */
#include "app/legacy/RadioForms.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/LegacyServiceForms.h"
#include "app/shell/ProgramValues.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

const QString CommsError = QStringLiteral("Error communicating with module. Power down module if reversals is on.");

// A register of the connected unit as hex text ("RE"); false when the read
// failed or its reply is no hex number.
bool ReadHexRegister(IUnitDriver& driver, const QString& reg, quint16& value)
{
    QString text;
    if (!driver.ReadInt(reg, text, QStringLiteral("RE")))
        return false;
    bool ok = false;
    const uint number = text.trimmed().toUInt(&ok, 16);
    // The range is tested before the cast, which would drop the upper bits: "10000" parses as
    // 65536 and would otherwise come back as 0.
    if (!ok || number > 0xFFFF)
        return false;
    value = quint16(number);
    return true;
}

} // namespace

// ---- Synthesiser counters ------------------------------------------------------------

TSynthesiserCounters TSynthesiserCounters::FromRegisters(quint16 register3C, quint16 register3B)
{
    // Take 3C = 0x5A20 and 3B = 0x02AF: A is 0x20 = 32, HighByte 0x5A = 90, Reference 90 & 3 = 2,
    // Band the top five bits 01011 = 11, and N 687.
    TSynthesiserCounters counters;
    counters.A = register3C & 0xFF;
    // Kept whole so that WriteCounters can put the reference select, the band and the unused bit
    // 10 back unchanged when it replaces the A counter in the low byte.
    counters.HighByte = register3C >> 8;
    counters.Reference = (register3C >> 8) & 0x03;
    counters.Band = (register3C >> 11) & 0x1F;
    counters.N = register3B;
    return counters;
}

int ReferenceDivisor(int reference)
{
    static constexpr std::array<int, 4> divisors{50, 80, 100, 160};
    // The mask keeps the index inside the table for whatever int comes in: 2 gives 100, and so
    // does 6, which is masked to 2.
    return divisors[size_t(reference & 0x03)];
}

TBandLimits BandLimits(int band)
{
    // Indexed by the five-bit band of register 3C. A band may be a single frequency: for band 4
    // both limits are 468.2, so WriteCounters accepts that value alone.
    static constexpr std::array<TBandLimits, 14> limits{{{390, 490},
                                                         {472.0125, 472.1125},
                                                         {433.05, 434.79},
                                                         {448, 448.2},
                                                         {468.2, 468.2},
                                                         {400, 500},
                                                         {458.5, 458.6},
                                                         {440.5, 441.5},
                                                         {453.5, 454},
                                                         {400, 500},
                                                         {400, 500},
                                                         {438, 445},
                                                         {458.5, 458.95},
                                                         {405, 490}}};
    if (band >= 0 && band < int(limits.size()))
        return limits[size_t(band)];
    return {400, 500};
}

double CountersFrequency(const TSynthesiserCounters& counters)
{
    // The sum is an exact integer and only the division is done in double, so fractions of a
    // megahertz survive: N 687, A 32 and divisor 100 give 44000 / 100 = 440 MHz.
    return double(counters.N * 64 + counters.A) / ReferenceDivisor(counters.Reference);
}

void FrequencyToCounters(double megahertz, int divisor, int& n, int& a)
{
    // Rounds to the nearest step of 1 / divisor MHz before splitting. 440.004 MHz with divisor 100
    // gives floor(44000.9) = 44000, so N is 687 and A is 44000 - 43968 = 32, which reads back as
    // 440.0000. For a frequency of zero or more, A stays within 0 to 63 and so fits the low byte
    // of 3C.
    const auto total = qint64(std::floor(megahertz * divisor + 0.5));
    n = int(total / 64);
    a = int(total - 64 * qint64(n));
}

QString FrequencyText(double megahertz)
{
    return QString::number(megahertz, 'f', 4);
}

// ---- Frequency dialog ---------------------------------------------------------------------

TTheTxFrequency_Form::TTheTxFrequency_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheTxFrequency_Form"));
    setWindowTitle(QStringLiteral("Frequency Adjustment"));
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    Frequency_Edit = NewNamedControl<QLineEdit>("Frequency_Edit", this);
    SetActiveControl(Frequency_Edit);
    auto* frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(Frequency_Edit, 1);
    frequencyRow->addWidget(new QLabel(QStringLiteral("MHz"), this));
    fields->addRow(QStringLiteral("Frequency:"), frequencyRow);
    Range_Panel = NewNamedControl<QLabel>("Range_Panel", this);
    Range_Panel->setFrameShape(QFrame::Panel);
    Range_Panel->setFrameShadow(QFrame::Sunken);
    Range_Panel->setMinimumWidth(180);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(Range_Panel, 1);
    rangeRow->addWidget(new QLabel(QStringLiteral("MHz"), this));
    fields->addRow(QStringLiteral("Range"), rangeRow);
    column->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    Read_BitBtn = NewNamedControl<QPushButton>("Read_BitBtn", this, QStringLiteral("&Read Frequency"));
    Read_BitBtn->setToolTip(QStringLiteral("Read Configuration From Unit"));
    // Without this a dialog button can become the default one, and Enter in the frequency field
    // could then start a read; Write is treated the same way.
    Read_BitBtn->setAutoDefault(false);
    Write_BitBtn = NewNamedControl<QPushButton>("Write_BitBtn", this, QStringLiteral("&Write Frequency"));
    Write_BitBtn->setToolTip(QStringLiteral("Write Configuration To Unit"));
    Write_BitBtn->setAutoDefault(false);
    OK_BitBtn = NewOKButton(this);
    buttons->addWidget(Read_BitBtn);
    buttons->addWidget(Write_BitBtn);
    buttons->addStretch(1);
    buttons->addWidget(OK_BitBtn);
    column->addLayout(buttons);
    connect(Read_BitBtn, &QPushButton::clicked, this, [this] { Read_BitBtnClick(); });
    connect(Write_BitBtn, &QPushButton::clicked, this, [this] { Write_BitBtnClick(); });
    // OK closes the dialog and sends nothing: a typed frequency reaches the unit through the Write
    // button alone.
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

TTheTxFrequency_Form::~TTheTxFrequency_Form() = default;

void TTheTxFrequency_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

// Makes each showing start unread. The form object is kept between showings and may get another
// TargetUnit, so the band and divisor left in Counters must not serve a write until the new unit
// has been read.
void TTheTxFrequency_Form::FormShow()
{
    FrequencyRead = false;
    Range_Panel->clear();
    Frequency_Edit->clear();
}

bool TTheTxFrequency_Form::DoDllOperation(const std::function<bool(IUnitDriver&)>& operation)
{
    return TargetUnit && TargetUnit->RunDriverOperation(true, operation);
}

// Reads both registers before touching Counters or the fields, so a failure at either one leaves
// the earlier values in place. Read_BitBtnClick still takes the false result into FrequencyRead,
// which blocks writing until a later read succeeds.
bool TTheTxFrequency_Form::ReadCounters(IUnitDriver& driver)
{
    quint16 word3C = 0;
    if (!ReadHexRegister(driver, QStringLiteral("3C"), word3C)) {
        ShowError(QStringLiteral("Error reading a_counter."));
        return false;
    }
    quint16 word3B = 0;
    if (!ReadHexRegister(driver, QStringLiteral("3B"), word3B)) {
        ShowError(QStringLiteral("Error reading n_counter."));
        return false;
    }
    Counters = TSynthesiserCounters::FromRegisters(word3C, word3B);
    const TBandLimits band = BandLimits(Counters.Band);
    Range_Panel->setText(FrequencyText(band.Low) + QStringLiteral(" to ") + FrequencyText(band.High));
    Frequency_Edit->setText(FrequencyText(CountersFrequency(Counters)));
    return true;
}

// Turns the typed frequency into counters with the band and divisor of the last read; nothing is
// read from the unit here. Callers must have made sure that FrequencyRead is true, since a default
// Counters would mean band 0 and divisor 50.
bool TTheTxFrequency_Form::WriteCounters(IUnitDriver& driver)
{
    const QString text = Frequency_Edit->text().trimmed();
    if (!CheckFloatEntry(text))
        return false;
    const double frequency = QLocale().toDouble(text);
    const TBandLimits band = BandLimits(Counters.Band);
    // Both limits belong to the band: with band 11, 438 and 445 are accepted and 445.0001 is
    // refused before any register is written.
    if (frequency < band.Low || frequency > band.High) {
        ShowError(QStringLiteral("Value must be within the given range."));
        return false;
    }
    int n = 0;
    int a = 0;
    FrequencyToCounters(frequency, ReferenceDivisor(Counters.Reference), n, a);
    // HighByte goes back as it was read and only the low byte changes: 90 * 256 + 32 = 0x5A20.
    // Since A is at most 63 it cannot carry into the reference or band bits. Register 3B is
    // written only after this write succeeded.
    if (!driver.WriteInt(QStringLiteral("3C"), RegisterWordText(Counters.HighByte * 256 + a), QStringLiteral("WE"))) {
        ShowError(QStringLiteral("Unable to program a_counter."));
        return false;
    }
    if (!driver.WriteInt(QStringLiteral("3B"), RegisterWordText(n), QStringLiteral("WE"))) {
        ShowError(QStringLiteral("Unable to program n_counter."));
        return false;
    }
    return true;
}

void TTheTxFrequency_Form::Read_BitBtnClick()
{
    // The flag takes the result of the latest attempt, so a failed read after a good one locks
    // writing again.
    FrequencyRead = DoDllOperation([this](IUnitDriver& driver) { return ReadCounters(driver); });
}

void TTheTxFrequency_Form::Write_BitBtnClick()
{
    if (!FrequencyRead) {
        ShowError(QStringLiteral("Frequency must be read from module first."));
        return;
    }
    if (DoDllOperation([this](IUnitDriver& driver) { return WriteCounters(driver); }))
        MessageDlg(QStringLiteral("New frequency programmed successfully."), TMsgDlgType::mtInformation, mbOK);
}

// ---- Power dialog ----------------------------------------------------------------------------

const QString TTxPower_Form::ServicePassword = QStringLiteral("MOLVERANT");

TTxPower_Form::TTxPower_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TxPower_Form"));
    setWindowTitle(QStringLiteral("Tx Power Adjustment"));
    auto* column = new QVBoxLayout(this);

    auto* passwordRow = new QHBoxLayout;
    PassWord_Label = new QLabel(QStringLiteral("Enter Password to Enable:"), this);
    PassWord_MaskEdit = NewNamedControl<QLineEdit>("PassWord_MaskEdit", this);
    PassWord_MaskEdit->setEchoMode(QLineEdit::Password);
    ConfirmPassWord_BitBtn = NewNamedControl<QPushButton>("ConfirmPassWord_BitBtn", this, QStringLiteral("OK"));
    // The adjustment buttons and Done give up auto-default below, so Enter in the password field
    // presses this button.
    ConfirmPassWord_BitBtn->setDefault(true);
    passwordRow->addWidget(PassWord_Label);
    passwordRow->addWidget(PassWord_MaskEdit, 1);
    passwordRow->addWidget(ConfirmPassWord_BitBtn);
    column->addLayout(passwordRow);

    ToneRate_RadioGroup = NewNamedControl<QGroupBox>("ToneRate_RadioGroup", this, QStringLiteral("Tone Rate"));
    auto* rates = new QHBoxLayout(ToneRate_RadioGroup);
    ToneRate100_Radio =
        NewNamedControl<QRadioButton>("ToneRate100_Radio", ToneRate_RadioGroup, QStringLiteral("100   Hz"));
    ToneRate1800_Radio =
        NewNamedControl<QRadioButton>("ToneRate1800_Radio", ToneRate_RadioGroup, QStringLiteral("1800 Hz"));
    rates->addWidget(ToneRate100_Radio);
    rates->addWidget(ToneRate1800_Radio);
    column->addWidget(ToneRate_RadioGroup);

    auto* states = new QHBoxLayout;
    Enabled_Label = NewNamedControl<QLabel>("Enabled_Label", this, QStringLiteral("Disabled"));
    Reversals_Label = NewNamedControl<QLabel>("Reversals_Label", this, QStringLiteral("Reversals are OFF"));
    states->addWidget(Enabled_Label);
    states->addStretch(1);
    states->addWidget(Reversals_Label);
    column->addLayout(states);

    // Builds one adjustment box and hands its two buttons back through the reference parameters,
    // so the fine and the coarse pair get the same layout and both are real members by the time
    // the clicks are connected.
    const auto group = [this](const char* name, const QString& caption, QPushButton*& up, const char* upName,
                              QPushButton*& down, const char* downName) {
        auto* box = NewNamedControl<QGroupBox>(name, this, caption);
        auto* row = new QHBoxLayout(box);
        up = NewNamedControl<QPushButton>(upName, box, QStringLiteral("Increase"));
        down = NewNamedControl<QPushButton>(downName, box, QStringLiteral("Decrease"));
        up->setAutoDefault(false);
        down->setAutoDefault(false);
        row->addWidget(up);
        row->addWidget(down);
        return box;
    };
    auto* adjust = new QHBoxLayout;
    Fine_GroupBox = group("Fine_GroupBox", QStringLiteral("Fine Adjustment:"), Increase_BitBtn, "Increase_BitBtn",
                          Decrease_BitBtn, "Decrease_BitBtn");
    Course_GroupBox = group("Course_GroupBox", QStringLiteral("Course Adjustment:"), CourseIncrease_BitBtn,
                            "CourseIncrease_BitBtn", CourseDecrease_BitBtn, "CourseDecrease_BitBtn");
    adjust->addWidget(Fine_GroupBox);
    adjust->addWidget(Course_GroupBox);
    column->addLayout(adjust);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    Done_BitBtn = NewNamedControl<QPushButton>("Done_BitBtn", this, QStringLiteral("Do&ne"));
    Done_BitBtn->setAutoDefault(false);
    foot->addWidget(Done_BitBtn);
    column->addLayout(foot);

    connect(ConfirmPassWord_BitBtn, &QPushButton::clicked, this, [this] { ConfirmPassWord_BitBtnClick(); });
    connect(Increase_BitBtn, &QPushButton::clicked, this, [this] { Step(true, false); });
    connect(Decrease_BitBtn, &QPushButton::clicked, this, [this] { Step(false, false); });
    connect(CourseIncrease_BitBtn, &QPushButton::clicked, this, [this] { Step(true, true); });
    connect(CourseDecrease_BitBtn, &QPushButton::clicked, this, [this] { Step(false, true); });
    connect(Done_BitBtn, &QPushButton::clicked, this, [this] { Done_BitBtnClick(); });
}

TTxPower_Form::~TTxPower_Form() = default;

void TTxPower_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

// Puts the dialog into its locked state without sending anything to the unit. Production mode
// hides the password row's label and field but leaves its OK button, because that button is also
// what starts the adjustment. 1800 Hz is preselected, so the extra tone command in StartAdjustment
// goes out only after a deliberate choice of 100 Hz.
void TTxPower_Form::FormShow()
{
    DisplayButtons(false);
    PassWord_MaskEdit->clear();
    ShowReversals(false);
    const bool production = ProgramValues().ProductionMode;
    ToneRate_RadioGroup->setVisible(production);
    ToneRate1800_Radio->setChecked(true);
    PassWord_Label->setVisible(!production);
    PassWord_MaskEdit->setVisible(!production);
}

// Sets the flag and its label together; changing ReversalsOn anywhere else would let the label
// disagree with what Step and EndReversals test.
void TTxPower_Form::ShowReversals(bool on)
{
    ReversalsOn = on;
    Reversals_Label->setText(on ? QStringLiteral("Reversals are ON") : QStringLiteral("Reversals are OFF"));
}

void TTxPower_Form::DisplayButtons(bool enabled)
{
    for (QPushButton* button : {Increase_BitBtn, Decrease_BitBtn, CourseIncrease_BitBtn, CourseDecrease_BitBtn})
        button->setEnabled(enabled);
    Enabled_Label->setText(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

bool TTxPower_Form::DoDllOperation(const std::function<bool(IUnitDriver&)>& operation)
{
    if (!TargetUnit)
        return false;
    THourglass hourglass;
    return TargetUnit->RunDriverOperation(true, operation);
}

// Switches reversals on with "o3", and in production mode sends "o5" as well when 100 Hz is
// chosen. ReversalsOn follows the result of "o3" alone.
bool TTxPower_Form::StartAdjustment(IUnitDriver& driver)
{
    if (!driver.Write(QStringLiteral("o3"), QString())) {
        ShowReversals(false);
        ShowError(CommsError);
        return false;
    }
    if (ProgramValues().ProductionMode && ToneRate100_Radio->isChecked())
        driver.Write(QStringLiteral("o5"), QString());
    ShowReversals(true);
    return true;
}

// Clears ReversalsOn only once the unit has accepted "o4". After a failure the flag stays set, so
// the next call of EndReversals tries again.
bool TTxPower_Form::StopAdjustment(IUnitDriver& driver)
{
    if (!driver.Write(QStringLiteral("o4"), QString())) {
        ShowError(CommsError);
        return false;
    }
    ShowReversals(false);
    return true;
}

void TTxPower_Form::ConfirmPassWord_BitBtnClick()
{
    // The service password compares exactly, case and all.
    if (!ProgramValues().ProductionMode && PassWord_MaskEdit->text() != ServicePassword) {
        ShowError(QStringLiteral("Invalid Password."));
        return;
    }
    // The buttons are enabled only after the unit accepted the start; after a failure they stay as
    // they were.
    if (DoDllOperation([this](IUnitDriver& driver) { return StartAdjustment(driver); }))
        DisplayButtons(true);
}

// Sends "o1" to go up or "o2" to go down, once for a fine step and CoarseSteps = 20 times for a
// coarse one, all over one connection. The loop ends at the first failed write, and the steps sent
// before it are not taken back.
void TTxPower_Form::Step(bool increase, bool coarse)
{
    CoarseStep = coarse;
    if (!ReversalsOn) {
        ShowError(QStringLiteral("Reversals must be ON to alter Tx Power."));
        return;
    }
    const QString command = increase ? QStringLiteral("o1") : QStringLiteral("o2");
    const int times = coarse ? CoarseSteps : 1;
    DoDllOperation([&](IUnitDriver& driver) {
        for (int i = 0; i < times; ++i)
            if (!driver.Write(command, QString())) {
                ShowError(CommsError);
                return false;
            }
        return true;
    });
}

// Does nothing when reversals are already off, so overlapping ways of closing the dialog send the
// stop command once if it succeeds.
void TTxPower_Form::EndReversals()
{
    if (ReversalsOn)
        DoDllOperation([this](IUnitDriver& driver) { return StopAdjustment(driver); });
}

void TTxPower_Form::Done_BitBtnClick()
{
    EndReversals();
    done(mrOk);
}

void TTxPower_Form::closeEvent(QCloseEvent* event)
{
    EndReversals();
    TForm_View::closeEvent(event);
}

// Qt turns Escape in a dialog into reject() and not into a click on Done, so reversals have to be
// ended here too.
void TTxPower_Form::reject()
{
    EndReversals();
    TForm_View::reject();
}

TTheTxFrequency_Form* TheTxFrequency_Form()
{
    return LegacyServiceForm<TTheTxFrequency_Form>();
}

TTxPower_Form* TheTxPower_Form()
{
    return LegacyServiceForm<TTxPower_Form>();
}
