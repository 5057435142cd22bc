/*
 * Shows the live inputs of a unit in one of three windows, picked by ShowUnitReadInputs from the
 * unit's class. The legacy window reads registers itself through a driver, collects eight texts in
 * a fixed order and formats them. The two newer windows share a base that runs the cycle of
 * disabling the window, reading, showing or clearing, and enabling it again, while the derived
 * forms supply the reading and the display. In all of them a timer repeats the read while
 * Continuous is ticked, and a failed read unticks it or clears the values.
 */
#include "app/legacy/ReadInputsForms.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/AinCalibrationForms.h"
#include "app/legacy/LegacyServiceForms.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramValues.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/VersionObj.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Shared by reading the inputs and saving the pulsed counts, the two operations of the legacy
// window that report a failed exchange themselves.
const QString ModuleCommsError =
    QStringLiteral("Error communicating with module. Ensure module is connected and turned on.");

// Read-only unless asked otherwise, since nearly all of these fields only display; the legacy
// pulsed counts pass false because the user may type new counts there.
QLineEdit* NewValueEdit(const char* name, QWidget* parent, bool readOnly = true)
{
    auto* edit = NewNamedControl<QLineEdit>(name, parent);
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(90);
    return edit;
}

TStatusLed* NewLed(const char* name, QWidget* parent)
{
    return NewNamedControl<TStatusLed>(name, parent);
}

QPushButton* NewButton(const char* name, QWidget* parent, const QString& caption)
{
    auto* button = NewNamedControl<QPushButton>(name, parent, caption);
    // Keeps Enter in a field from pressing whichever of these buttons Qt would otherwise make the
    // default.
    button->setAutoDefault(false);
    return button;
}

// A hex text as a word; false for a text that is no hex number.
bool HexWord(const QString& text, quint32& value)
{
    bool ok = false;
    value = text.trimmed().toUInt(&ok, 16);
    return ok;
}

} // namespace

// ---- Lamps and combos ----------------------------------------------------------------------------

TStatusLed::TStatusLed(QWidget* parent) : QFrame(parent)
{
    setFixedSize(14, 14);
    setFrameShape(QFrame::Box);
    // The colour is set as the palette's Window role, and a child widget paints that role as its
    // background only with auto-fill on.
    setAutoFillBackground(true);
    SetState(TState::Unread);
}

void TStatusLed::SetState(TState state)
{
    FState = state;
    QPalette colours = palette();
    // Unread takes the button colour of the default palette, not of this lamp's own palette, so
    // the lamp goes back to neutral after having been green or red.
    const QColor colour = state == TState::On    ? QColor(0x00, 0xFF, 0x00)
                          : state == TState::Off ? QColor(0xFF, 0x00, 0x00)
                                                 : QPalette().color(QPalette::Button);
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
}

// The adapter lets a conversion object fill and select in a combo box without knowing the widget.
// Until Bind has given it a combo, its methods do nothing or return 0 or an empty text.
void TUnitComboAdapter::SetItems(const QStringList& items)
{
    if (!FCombo)
        return;
    // clear and addItems change the current index. Unblocked, that would run the
    // currentIndexChanged handlers, which select a unit from the combo while it is still half
    // filled.
    const QSignalBlocker blocker(FCombo);
    FCombo->clear();
    FCombo->addItems(items);
}

int TUnitComboAdapter::Count() const
{
    return FCombo ? FCombo->count() : 0;
}

QString TUnitComboAdapter::ItemText(int index) const
{
    return FCombo ? FCombo->itemText(index) : QString();
}

QString TUnitComboAdapter::Text() const
{
    return FCombo ? FCombo->currentText() : QString();
}

void TUnitComboAdapter::SetItemIndex(int index)
{
    if (!FCombo)
        return;
    // A selection made by code must not look like a choice by the user, so the forms' unit
    // handlers are kept from running.
    const QSignalBlocker blocker(FCombo);
    FCombo->setCurrentIndex(index);
}

// ---- Value texts ------------------------------------------------------------------------------

QString OnOffText(quint32 word)
{
    // Tests the top bit of a 16-bit word: 0x7FFF is OFF, 0x8000 is ON.
    return word >= 0x8000 ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Maps a raw word linearly so that 16384 gives low and 49152 gives high. For 4 to 20 mA the word
// 32768 gives 16384 * 16 / 32768 + 4 = 12, shown as "12.00 mA". Nothing is clamped: the word 0
// gives "-4.00 mA".
QString AnalogueText(quint32 word, double low, double high, const QString& units)
{
    const double value = (double(word) - 16384) * (high - low) / 32768 + low;
    // Rounds to four significant digits first and only then prints two decimals, so 123.456
    // becomes 123.5 and shows as "123.50".
    const double rounded = QString::number(value, 'g', 4).toDouble();
    return QString::number(rounded, 'f', 2) + u' ' + units;
}

QString VoltsText(double volts)
{
    // Same rounding as in AnalogueText: 13.806 becomes 13.81 and shows as "13.81 V".
    return QString::number(QString::number(volts, 'g', 4).toDouble(), 'f', 2) + QStringLiteral(" V");
}

// Picks the divisor and offset that ShowValues uses as (word - offset) / divisor. The first dotted
// number in the firmware text is compared with 1.3, and results 4 and 5 choose the first scale.
// The choice matters: the word 32768 is 16384 / (16384 / 15) = 15 V on the first scale and 24576 /
// 2048 = 12 V on the second.
void BatteryScaleOf(const QString& firmware, double& divisor, double& offset)
{
    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)+)"));
    const QRegularExpressionMatch match = number.match(firmware);
    // A text without a dotted number, such as "13", does not match; order is then 0 and the second
    // scale applies.
    const int order = match.hasMatch() ? CompareVersionTexts(match.captured(1), QStringLiteral("1.3")) : 0;
    if (order == 4 || order == 5) {
        divisor = 16384.0 / 15;
        offset = 16384;
    } else {
        divisor = 2048;
        offset = 8192;
    }
}

// Joins two 16-bit halves into one count: high 1 and low 5 give 65541. A negative half means "not
// read" and gives an empty text.
QString PulsedTotalText(int high, int low)
{
    if (high < 0 || low < 0)
        return QString();
    // The multiplication is done in 64 bits because high 32768 alone already passes the int range.
    // The largest total shown is high 32767 with low 65535, which is 2147483647; anything above
    // gives an empty text.
    const qint64 total = qint64(high) * 65536 + low;
    return total > 2147483647 ? QString() : QString::number(total);
}

// ---- Legacy units ---------------------------------------------------------------------------------

TTheReadInputs_Form::TTheReadInputs_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheReadInputs_Form"));
    setWindowTitle(QStringLiteral("Inputs"));
    auto* column = new QVBoxLayout(this);
    Unit_Label = NewNamedControl<QLabel>("Unit_Label", this);
    QFont bold = Unit_Label->font();
    bold.setBold(true);
    Unit_Label->setFont(bold);
    column->addWidget(Unit_Label);

    auto* grid = new QGridLayout;
    int row = 0;
    const auto caption = [&](const QString& text) { grid->addWidget(new QLabel(text, this), row, 0); };
    caption(QStringLiteral("Digital"));
    Edit_Din1 = NewValueEdit("Edit_Din1", this);
    KrLed_Din1 = NewLed("KrLed_Din1", this);
    Edit_Din2 = NewValueEdit("Edit_Din2", this);
    KrLed_Din2 = NewLed("KrLed_Din2", this);
    grid->addWidget(Edit_Din1, row, 1);
    grid->addWidget(KrLed_Din1, row, 2);
    grid->addWidget(Edit_Din2, row, 3);
    grid->addWidget(KrLed_Din2, row, 4);
    ++row;
    caption(QStringLiteral("Pulsed"));
    // The two pulsed fields can be edited because SavePins_SpeedButtonClick writes their contents
    // to the unit.
    Edit_Pin1 = NewValueEdit("Edit_Pin1", this, false);
    Edit_Pin2 = NewValueEdit("Edit_Pin2", this, false);
    SavePins_SpeedButton = NewButton("SavePins_SpeedButton", this, QStringLiteral("Save"));
    SavePins_SpeedButton->setToolTip(QStringLiteral("Save Pulsed Input Values"));
    grid->addWidget(Edit_Pin1, row, 1);
    grid->addWidget(Edit_Pin2, row, 3);
    grid->addWidget(SavePins_SpeedButton, row, 5);
    ++row;
    caption(QStringLiteral("Analog"));
    Edit_Analog = NewValueEdit("Edit_Analog", this);
    Range_SpeedButton = NewButton("Range_SpeedButton", this, QStringLiteral("..."));
    grid->addWidget(Edit_Analog, row, 1);
    grid->addWidget(Range_SpeedButton, row, 2);
    ++row;
    caption(QStringLiteral("Setpoint"));
    Edit_Setpoint = NewValueEdit("Edit_Setpoint", this);
    grid->addWidget(Edit_Setpoint, row, 1);
    ++row;
    caption(QStringLiteral("Batt Status:"));
    Edit_BattSP = NewValueEdit("Edit_BattSP", this);
    grid->addWidget(Edit_BattSP, row, 1);
    ++row;
    caption(QStringLiteral("Batt Volts:"));
    Edit_Battery = NewValueEdit("Edit_Battery", this);
    grid->addWidget(Edit_Battery, row, 1);
    ++row;
    Raw_Label = new QLabel(QStringLiteral("Raw:"), this);
    Edit_Raw = NewValueEdit("Edit_Raw", this);
    grid->addWidget(Raw_Label, row, 0);
    grid->addWidget(Edit_Raw, row, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    Update_BitBtn = NewButton("Update_BitBtn", this, QStringLiteral("&Update"));
    btn_BattReset = NewButton("btn_BattReset", this, QStringLiteral("&Reset"));
    Done_BitBtn = NewButton("Done_BitBtn", this, QStringLiteral("&Done"));
    CheckBox_Continuous = NewNamedControl<QCheckBox>("CheckBox_Continuous", this, QStringLiteral("Continuous"));
    buttons->addWidget(Update_BitBtn);
    buttons->addWidget(btn_BattReset);
    buttons->addWidget(CheckBox_Continuous);
    buttons->addStretch(1);
    buttons->addWidget(Done_BitBtn);
    column->addLayout(buttons);
    Inputs_Status = NewNamedControl<QStatusBar>("Inputs_Status", this);
    Inputs_Status->setSizeGripEnabled(false);
    column->addWidget(Inputs_Status);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // The timer runs as long as the window is shown; TimerTick decides at each tick whether
    // Continuous asks for a read.
    Timer->setInterval(2500);

    connect(Update_BitBtn, &QPushButton::clicked, this, [this] { Update_BitBtnClick(); });
    connect(btn_BattReset, &QPushButton::clicked, this, [this] { btn_BattResetClick(); });
    connect(Done_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(SavePins_SpeedButton, &QPushButton::clicked, this, [this] { SavePins_SpeedButtonClick(); });
    connect(Range_SpeedButton, &QPushButton::clicked, this, [this] { Range_SpeedButtonClick(); });
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    // Ticking Continuous reads at once instead of waiting for the next tick. Stopping the timer
    // first and starting it afterwards puts a full 2.5 seconds between the end of this read and
    // the next one. Unticking needs no action, because TimerTick looks at the box.
    connect(CheckBox_Continuous, &QCheckBox::toggled, this, [this](bool on) {
        if (!on || Busy || !isEnabled())
            return;
        Timer->stop();
        Update_BitBtnClick();
        Timer->start();
    });
}

TTheReadInputs_Form::~TTheReadInputs_Form() = default;

void TTheReadInputs_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

// Stops the ticks with the window, so a hidden form with Continuous still ticked does not go on
// talking to the unit.
void TTheReadInputs_Form::hideEvent(QHideEvent* event)
{
    Timer->stop();
    TForm_View::hideEvent(event);
}

int TTheReadInputs_Form::DigitalInputs() const
{
    return TargetUnit ? TargetUnit->Capabilities().Num_Din : 0;
}

int TTheReadInputs_Form::AnalogueInputs() const
{
    return TargetUnit ? TargetUnit->Capabilities().Num_Ain : 0;
}

// Also replaces the text: an enabled field becomes empty and a disabled one says "N/A". Calling it
// therefore discards whatever value was shown.
void TTheReadInputs_Form::SetEditEnable(QLineEdit* edit, bool enabled)
{
    edit->setEnabled(enabled);
    edit->setText(enabled ? QString() : QStringLiteral("N/A"));
}

// Leaves a disabled field alone, which is what keeps its "N/A" through ClearValues and ShowValues.
void TTheReadInputs_Form::SetEditText(QLineEdit* edit, const QString& text)
{
    // Enabled as the form set it (the whole window is disabled during a
    // read).
    if (edit->isEnabledTo(this))
        edit->setText(text);
}

void TTheReadInputs_Form::SetStatus(const QString& text)
{
    if (text.isEmpty())
        Inputs_Status->clearMessage();
    else
        Inputs_Status->showMessage(text);
    // Painted at once, because the callers go straight on to the driver calls and do not return to
    // the event loop first.
    Inputs_Status->repaint();
}

// Sleeps for the given time multiplied by WaitScale: with a scale of 0.5, Wait(200) sleeps 100 ms,
// and with 0 it does not sleep at all. The calling thread is blocked meanwhile.
void TTheReadInputs_Form::Wait(int milliseconds) const
{
    const auto scaled = ulong(std::lround(milliseconds * WaitScale));
    if (scaled > 0)
        QThread::msleep(scaled);
}

// Empties the enabled fields and turns the lamps neutral. Fields that show "N/A" keep it, since
// SetEditText skips them.
void TTheReadInputs_Form::ClearValues()
{
    for (QLineEdit* edit :
         {Edit_Din1, Edit_Din2, Edit_Pin1, Edit_Pin2, Edit_Analog, Edit_Setpoint, Edit_BattSP, Edit_Battery, Edit_Raw})
        SetEditText(edit, QString());
    KrLed_Din1->SetState(TStatusLed::TState::Unread);
    KrLed_Din2->SetState(TStatusLed::TState::Unread);
}

// Fits the form to the current TargetUnit, which must be set before the form is shown.
// AnalogueCapable is decided first because the fields, the buttons and later the choice of
// registers depend on it. The battery scale and the 4 to 20 mA range go back to their defaults, so
// nothing chosen for an earlier unit carries over.
void TTheReadInputs_Form::FormShow()
{
    BatteryDivisor = 16384.0 / 15;
    BatteryOffset = 16384;
    Raw_Label->setVisible(false);
    Edit_Raw->setVisible(false);
    Edit_BattSP->setEnabled(true);
    AnalogueCapable = TargetUnit && TargetUnit->SupportsFeature(3) == 3;
    SetEditEnable(Edit_Battery, AnalogueCapable);
    SavePins_SpeedButton->setEnabled(AnalogueCapable);
    Range_SpeedButton->setEnabled(AnalogueCapable);
    // The raw row appears only in the case where Update also fetches a raw reply: production mode
    // with a unit that is not AnalogueCapable.
    if (!AnalogueCapable && ProgramValues().ProductionMode) {
        Raw_Label->setVisible(true);
        Edit_Raw->setVisible(true);
    }
    RangeLow = 4;
    RangeHigh = 20;
    RangeUnits = QStringLiteral("mA");
    Unit_Label->setText(TargetUnit ? TargetUnit->GetUnitName() : QString());
    // The second digital and the second pulsed field share one condition, since both hang on the
    // number of digital inputs.
    SetEditEnable(Edit_Din2, DigitalInputs() > 1);
    SetEditEnable(Edit_Pin2, DigitalInputs() > 1);
    SetEditEnable(Edit_Analog, AnalogueInputs() > 0);
    SetEditEnable(Edit_Setpoint, AnalogueInputs() > 0);
    ClearValues();
    Timer->start();
    Busy = false;
}

// versionRead is false without a unit or when the version could not be read; the scale then stays
// as it was, and Update_BitBtnClick marks the fields with "Error" instead of converting with it.
void TTheReadInputs_Form::SelectBatteryScale(bool& versionRead)
{
    QString text;
    versionRead = TargetUnit && TargetUnit->ReadFirmwareVersionText(text);
    if (!versionRead)
        return;
    BatteryScaleOf(text, BatteryDivisor, BatteryOffset);
}

// Reads the unit's configuration word and enables the fields by it, so they follow the unit at
// every read and not just when the window opens. A false result means that the word could not be
// read or is no hex number, and the fields are then untouched.
bool TTheReadInputs_Form::ReadConfigWord(IUnitDriver& driver)
{
    QString text;
    if (!driver.ReadInt(AnalogueCapable ? QStringLiteral("0A") : QStringLiteral("3D"), text, QStringLiteral("RE")))
        return false;
    quint32 word = 0;
    if (!HexWord(text, word))
        return false;
    // The register and the bit go together: 0x2000 in register 0A for AnalogueCapable units,
    // 0x0100 in register 3D for the others. With the word 0x0100 an AnalogueCapable unit gets
    // "N/A" in the analogue fields, but its battery fields stay enabled because the word is not
    // zero.
    const bool analogue = (word & (AnalogueCapable ? 0x2000u : 0x0100u)) != 0;
    SetEditEnable(Edit_Analog, analogue && AnalogueInputs() > 0);
    SetEditEnable(Edit_Setpoint, analogue && AnalogueInputs() > 0);
    if (AnalogueCapable) {
        SetEditEnable(Edit_Battery, word != 0);
        SetEditEnable(Edit_BattSP, word != 0);
    } else {
        SetEditEnable(Edit_Battery, false);
        SetEditEnable(Edit_BattSP, word != 0);
    }
    return true;
}

// Runs one complete read: the battery scale, then the configuration word, then eight values in one
// driver operation, and last the display. The window is disabled and Busy is set for the whole
// time, so neither a click nor a timer tick can start a second read inside the first.
void TTheReadInputs_Form::Update_BitBtnClick()
{
    if (Busy || !isEnabled() || !TargetUnit)
        return;
    setEnabled(false);
    Busy = true;
    SetStatus(QStringLiteral("Reading Inputs..."));
    bool complete = false;
    {
        // The inner block ends the hourglass's life before the window is enabled again.
        THourglass hourglass;
        bool versionRead = true;
        if (AnalogueCapable)
            SelectBatteryScale(versionRead);
        // Without the version the battery scale is unknown, so no registers are read at all.
        // complete stays false, which also ends a continuous read below.
        if (!versionRead) {
            for (QLineEdit* edit :
                 {Edit_Din1, Edit_Din2, Edit_Pin1, Edit_Pin2, Edit_Analog, Edit_Setpoint, Edit_BattSP, Edit_Battery})
                SetEditText(edit, QStringLiteral("Error"));
        } else {
            QStringList values;
            QString raw;
            bool readFailed = false;
            TargetUnit->RunDriverOperation(true, [&](IUnitDriver& driver) {
                if (!ReadConfigWord(driver)) {
                    readFailed = true;
                    return false;
                }
                QString reply;
                if (AnalogueCapable) {
                    // These three commands precede the reads in this order, each followed by its
                    // pause; their replies are not evaluated.
                    driver.Read(QStringLiteral("o6"), QStringLiteral("o6"), reply);
                    Wait(200);
                    driver.Read(QStringLiteral("o7"), QStringLiteral("o7"), reply);
                    Wait(50);
                    driver.Read(QStringLiteral("o5"), QStringLiteral("o5"), reply);
                    Wait(50);
                }
                // The register number goes out as upper-case hex, so 13 is sent as "D". readFloat
                // below sends its number in decimal.
                const auto readInt = [&](int reg) {
                    QString text;
                    if (!driver.ReadInt(QString::number(reg, 16).toUpper(), text, QStringLiteral("RI")))
                        return false;
                    values.append(text);
                    return true;
                };
                const auto readFloat = [&](int reg) {
                    QString text;
                    if (!driver.ReadFloat(QString::number(reg), text, QStringLiteral("RP")))
                        return false;
                    values.append(text);
                    return true;
                };
                // Digital 1 and 2, pulsed 1 and 2, analogue, battery volts,
                // battery set point, analogue set point.
                bool ok = false;
                if (AnalogueCapable) {
                    // The && chain stops at the first failed read, and the order of the calls
                    // fixes the slots in values: register 13 is the analogue value in slot 4, 12
                    // the battery volts in slot 5, 14 the battery set point in slot 6 and 15 the
                    // analogue set point in slot 7.
                    ok = readInt(0) && readInt(1) && readFloat(0) && readFloat(1) && readInt(13) && readInt(12) &&
                         readInt(14) && readInt(15);
                    if (ok)
                        driver.Read(QStringLiteral("o8"), QStringLiteral("o8"), reply);
                } else {
                    ok = readInt(0) && readInt(1) && readInt(4) && readInt(5) && readInt(8);
                    // These units deliver no battery voltage. An empty text holds slot 5, so that
                    // registers 9 and 10 land in slots 6 and 7, where ShowValues looks for them.
                    if (ok)
                        values.append(QString());
                    ok = ok && readInt(9) && readInt(10);
                    if (ok && ProgramValues().ProductionMode) {
                        ok = driver.Read(QStringLiteral("o7"), QStringLiteral("o7"), reply);
                        raw = QStringLiteral("0x") + TTheAinCalibration_Form::RemoveSpace(reply.trimmed());
                    }
                }
                readFailed = !ok;
                return ok;
            });
            if (readFailed)
                ShowError(ModuleCommsError);
            // Empties the fields after a success too, so a field that ShowValues does not fill
            // cannot keep an older reading.
            ClearValues();
            SetStatus(QString());
            // Both tests are needed. If the operation fails before the callback runs, readFailed
            // is still false but values is empty, and ShowValues would index past its end.
            complete = !readFailed && values.size() == 8;
            if (complete)
                ShowValues(values, raw);
        }
    }
    // Ends the continuous read after any failure, so that the timer does not repeat the same error
    // every 2.5 seconds.
    if (!complete)
        CheckBox_Continuous->setChecked(false);
    // Cleared only after the checkbox has been dealt with, so the window counts as busy until its
    // state is settled.
    Busy = false;
    setEnabled(true);
}

// Formats the eight texts by position and needs all eight slots to exist. Each field is judged by
// itself: a text that is no hex number gives "Error" in its own field and leaves a lamp neutral,
// while the others still show their values.
void TTheReadInputs_Form::ShowValues(const QStringList& values, const QString& raw)
{
    const auto word = [&](int index, quint32& value) { return HexWord(values[index], value); };
    const auto show = [&](QLineEdit* edit, int index, const std::function<QString(quint32)>& text) {
        quint32 value = 0;
        SetEditText(edit, word(index, value) ? text(value) : QStringLiteral("Error"));
    };
    const auto lamp = [&](TStatusLed* led, QLineEdit* edit, int index) {
        quint32 value = 0;
        // A lamp whose field is disabled stays neutral, since its value does not apply to this
        // unit.
        if (edit->isEnabledTo(this) && word(index, value))
            led->SetState(value >= 0x8000 ? TStatusLed::TState::On : TStatusLed::TState::Off);
    };
    show(Edit_Din1, 0, OnOffText);
    lamp(KrLed_Din1, Edit_Din1, 0);
    if (DigitalInputs() > 1) {
        show(Edit_Din2, 1, OnOffText);
        lamp(KrLed_Din2, Edit_Din2, 1);
    }
    // The two kinds of unit deliver counts differently. AnalogueCapable ones send a decimal number
    // that is rounded, so "12.6" shows 13 and a negative one shows "Error"; the others send hex,
    // so "001F" shows 31.
    const auto pulsed = [&](QLineEdit* edit, int index) {
        if (AnalogueCapable) {
            bool ok = false;
            const double count = values[index].trimmed().toDouble(&ok);
            SetEditText(edit,
                        ok && count >= 0 ? QString::number(qulonglong(std::llround(count))) : QStringLiteral("Error"));
        } else {
            show(edit, index, [](quint32 value) { return QString::number(value); });
        }
    };
    pulsed(Edit_Pin1, 2);
    if (DigitalInputs() > 1)
        pulsed(Edit_Pin2, 3);
    if (AnalogueInputs() > 0) {
        show(Edit_Analog, 4, [this](quint32 value) { return AnalogueText(value, RangeLow, RangeHigh, RangeUnits); });
        show(Edit_Setpoint, 7, OnOffText);
    }
    // For the other units slot 5 is only the empty placeholder, so there is nothing to convert.
    if (AnalogueCapable)
        show(Edit_Battery, 5,
             [this](quint32 value) { return VoltsText((double(value) - BatteryOffset) / BatteryDivisor); });
    show(Edit_BattSP, 6, OnOffText);
    if (Edit_Raw->isVisible())
        Edit_Raw->setText(raw);
}

// Sends the battery reset and leaves the fields empty afterwards; new values appear only with the
// next read.
void TTheReadInputs_Form::btn_BattResetClick()
{
    if (Busy || !isEnabled() || !TargetUnit)
        return;
    SetStatus(QStringLiteral("Resetting Battery Status..."));
    THourglass hourglass;
    ClearValues();
    TargetUnit->RunDriverOperation(true, [this](IUnitDriver& driver) {
        const bool reset = driver.Write(QStringLiteral("oz"), QString());
        // An AnalogueCapable unit that accepted the reset gets a pause of 2.1 seconds, scaled by
        // WaitScale, before LoggOn is called on the same connection.
        if (reset && AnalogueCapable) {
            Wait(2100);
            driver.LoggOn();
        }
        return reset;
    });
    SetStatus(QString());
}

// Checks both counts before asking, and asks before writing, so an invalid second count never
// leaves just the first one written.
void TTheReadInputs_Form::SavePins_SpeedButtonClick()
{
    // A continuous read would replace the typed counts, even while the confirmation is open,
    // because timers keep firing behind a modal message.
    CheckBox_Continuous->setChecked(false);
    if (!TargetUnit)
        return;
    // The counts are written as 32-bit words: anything else would be cut.
    const auto count = [](const QLineEdit* edit, quint32& value) {
        bool ok = false;
        const qlonglong number = edit->text().trimmed().toLongLong(&ok);
        if (!ok || number < 0 || number > 4294967295LL)
            return false;
        value = quint32(number);
        return true;
    };
    // With a single digital input the second field shows "N/A", which is no number, so it is
    // neither checked nor written.
    const bool second = Edit_Pin2->isEnabledTo(this);
    quint32 first = 0;
    quint32 other = 0;
    if (!count(Edit_Pin1, first) || (second && !count(Edit_Pin2, other))) {
        ShowError(QStringLiteral("PIN Values must be valid integers."));
        return;
    }
    if (MessageDlg(QStringLiteral("Overwrite the existing Pulsed Input Values?"), TMsgDlgType::mtConfirmation,
                   mbOKCancel) != mrOk)
        return;
    SetStatus(QStringLiteral("Writing Pulsed Inputs..."));
    THourglass hourglass;
    // Always eight digits, padded with zeros: 31 becomes "0000001F".
    const auto hex8 = [](quint32 value) { return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(); };
    // The second count is written only when the first write succeeded, and one failure makes the
    // whole save report an error.
    const bool written = TargetUnit->RunDriverOperation(true, [&](IUnitDriver& driver) {
        return driver.WriteInt(QStringLiteral("0"), hex8(first), QStringLiteral("WP")) &&
               (!second || driver.WriteInt(QStringLiteral("1"), hex8(other), QStringLiteral("WP")));
    });
    if (!written)
        ShowError(ModuleCommsError);
    SetStatus(QString());
}

// Goes back to 4 to 20 mA before anything else, so that cancelling the range dialog, or a unit for
// which IsModel720K is false, ends with that default and not with the previous choice. A new range
// takes effect at the next read; the value on show is not converted again.
void TTheReadInputs_Form::Range_SpeedButtonClick()
{
    CheckBox_Continuous->setChecked(false);
    RangeLow = 4;
    RangeHigh = 20;
    RangeUnits = QStringLiteral("mA");
    if (!TargetUnit || !TargetUnit->IsModel720K())
        return;
    TTheAinRange_Form* range = TheAinRange_Form();
    if (range->ShowModal() != mrOk)
        return;
    RangeLow = range->LowValue;
    RangeHigh = range->HighValue;
    RangeUnits = range->UnitsText;
}

void TTheReadInputs_Form::TimerTick()
{
    if (CheckBox_Continuous->isChecked() && !Busy)
        Update_BitBtnClick();
}

// ---- The newer windows ----------------------------------------------------------------------

TForm_ReadInputsGeneric::TForm_ReadInputsGeneric(QWidget* owner, int interval) : TForm_View(owner)
{
    setWindowTitle(QStringLiteral("Read Inputs"));
    auto* column = new QVBoxLayout(this);
    Body = new QWidget(this);
    column->addWidget(Body, 1);
    auto* buttons = new QHBoxLayout;
    Update_BitBtn = NewButton("Update_BitBtn", this, QStringLiteral("&Update"));
    Reset_BitBtn = NewButton("Reset_BitBtn", this, QStringLiteral("&Reset"));
    Done_BitBtn = NewButton("Done_BitBtn", this, QStringLiteral("&Done"));
    CheckBox_Continuous = NewNamedControl<QCheckBox>("CheckBox_Continuous", this, QStringLiteral("Continuous"));
    buttons->addWidget(Update_BitBtn);
    buttons->addWidget(Reset_BitBtn);
    buttons->addWidget(CheckBox_Continuous);
    buttons->addStretch(1);
    buttons->addWidget(Done_BitBtn);
    column->addLayout(buttons);
    StatusBar = NewNamedControl<QStatusBar>("StatusBar", this);
    StatusBar->setSizeGripEnabled(false);
    Status_Panel = new QLabel(StatusBar);
    StatusBar->addWidget(Status_Panel, 1);
    column->addWidget(StatusBar);
    Timer = new QTimer(this);
    Timer->setInterval(interval);
    connect(Update_BitBtn, &QPushButton::clicked, this, [this] { Update_BitBtnClick(); });
    // Reset only clears what this window shows; nothing is sent to the unit.
    connect(Reset_BitBtn, &QPushButton::clicked, this, [this] { ClearInputs(); });
    connect(Done_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TForm_ReadInputsGeneric::~TForm_ReadInputsGeneric() = default;

// The defaults of ReadInputs, ShowInputs and ClearInputs make an empty but working window: a read
// succeeds at once and displays nothing.
bool TForm_ReadInputsGeneric::ReadInputs()
{
    return true;
}

void TForm_ReadInputsGeneric::ShowInputs() {}

void TForm_ReadInputsGeneric::ClearInputs() {}

void TForm_ReadInputsGeneric::ShowIdleStatus()
{
    Status_Panel->clear();
}

void TForm_ReadInputsGeneric::ShowReadingStatus()
{
    Status_Panel->setText(QStringLiteral(" Reading IO: "));
    Status_Panel->repaint();
}

// Passed by the derived forms as the progress callback of their reads. The repaint makes each dot
// visible during the read, while the event loop is not running.
void TForm_ReadInputsGeneric::AddProgressDot()
{
    Status_Panel->setText(Status_Panel->text() + u'.');
    Status_Panel->repaint();
}

void TForm_ReadInputsGeneric::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    Timer->start();
}

void TForm_ReadInputsGeneric::hideEvent(QHideEvent* event)
{
    Timer->stop();
    TForm_View::hideEvent(event);
}

// One read on request. The disabled window serves as the busy mark that TimerTick and RunWrite
// also test, so it has to be enabled again after both the normal and the caught path. A false
// result clears the values without a message; an exception shows its text and then clears them.
void TForm_ReadInputsGeneric::Update_BitBtnClick()
{
    if (!isEnabled())
        return;
    setEnabled(false);
    ShowReadingStatus();
    try {
        if (ReadInputs())
            ShowInputs();
        else
            ClearInputs();
    } catch (const Exception& error) {
        ShowError(error.Message());
        ClearInputs();
    }
    ShowIdleStatus();
    setEnabled(true);
}

// One read of the continuous mode. The timer is stopped meanwhile, so the interval counts from the
// end of one read to the next, however long the read takes. Any failure unticks Continuous, which
// keeps an error from returning at each tick.
void TForm_ReadInputsGeneric::TimerTick()
{
    if (!isEnabled() || !CheckBox_Continuous->isChecked())
        return;
    setEnabled(false);
    Timer->stop();
    ShowReadingStatus();
    try {
        if (ReadInputs()) {
            ShowInputs();
        } else {
            CheckBox_Continuous->setChecked(false);
            ClearInputs();
        }
    } catch (const Exception& error) {
        // Unlike a read that returns false, an exception leaves the last values on show here.
        CheckBox_Continuous->setChecked(false);
        ShowError(error.Message());
    }
    ShowIdleStatus();
    Timer->start();
    setEnabled(true);
}

// ---- 720R-MT ----------------------------------------------------------------------------------

TForm_720RMTReadInputs::TForm_720RMTReadInputs(QWidget* owner) : TForm_ReadInputsGeneric(owner, 1500)
{
    setObjectName(QStringLiteral("Form_720RMTReadInputs"));
    auto* grid = new QGridLayout(Body);
    int row = 0;
    // Each of these helpers adds one row, stores the new widgets in the members passed by
    // reference and moves row on, so the order of the calls is the order on screen.
    const auto digital = [&](const QString& caption, QLineEdit*& edit, const char* editName, TStatusLed*& led,
                             const char* ledName) {
        grid->addWidget(new QLabel(caption, Body), row, 0);
        edit = NewValueEdit(editName, Body);
        led = NewLed(ledName, Body);
        grid->addWidget(edit, row, 1);
        grid->addWidget(led, row, 2);
        ++row;
    };
    digital(QStringLiteral("Digtal input 1"), Edit_Din1, "Edit_Din1", KrLed_Din1, "KrLed_Din1");
    digital(QStringLiteral("Digtal input 2"), Edit_Din2, "Edit_Din2", KrLed_Din2, "KrLed_Din2");
    grid->addWidget(new QLabel(QStringLiteral("Total"), Body), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("High Word"), Body), row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Low Word"), Body), row, 3);
    ++row;
    const auto pulsed = [&](const QString& caption, QLineEdit*& total, const char* totalName, QLineEdit*& high,
                            const char* highName, QLineEdit*& low, const char* lowName) {
        grid->addWidget(new QLabel(caption, Body), row, 0);
        total = NewValueEdit(totalName, Body);
        high = NewValueEdit(highName, Body);
        low = NewValueEdit(lowName, Body);
        grid->addWidget(total, row, 1);
        grid->addWidget(high, row, 2);
        grid->addWidget(low, row, 3);
        ++row;
    };
    pulsed(QStringLiteral("Pulsed input count 1"), Edit_Pic1Total, "Edit_Pic1Total", Edit_Pic1High, "Edit_Pic1High",
           Edit_Pic1Low, "Edit_Pic1Low");
    pulsed(QStringLiteral("Pulsed input count 2"), Edit_Pic2Total, "Edit_Pic2Total", Edit_Pic2High, "Edit_Pic2High",
           Edit_Pic2Low, "Edit_Pic2Low");
    grid->addWidget(new QLabel(QStringLiteral("Value"), Body), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Setpoint State"), Body), row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Units"), Body), row, 4);
    ++row;
    const auto analogue = [&](const QString& caption, QLineEdit*& value, const char* valueName, QLineEdit*& state,
                              const char* stateName, TStatusLed*& led, const char* ledName, QComboBox*& combo,
                              const char* comboName) {
        grid->addWidget(new QLabel(caption, Body), row, 0);
        value = NewValueEdit(valueName, Body);
        state = NewValueEdit(stateName, Body);
        led = NewLed(ledName, Body);
        combo = NewNamedControl<QComboBox>(comboName, Body);
        grid->addWidget(value, row, 1);
        grid->addWidget(state, row, 2);
        grid->addWidget(led, row, 3);
        grid->addWidget(combo, row, 4);
        ++row;
    };
    analogue(QStringLiteral("Analog"), Edit_Ain1, "Edit_Ain1", Edit_Ain1SP, "Edit_Ain1SP", KrLed_Ain1Sp, "KrLed_Ain1Sp",
             ComboBox_Ain, "ComboBox_Ain");
    analogue(QStringLiteral("Thermocouple"), Edit_Thermo, "Edit_Thermo", Edit_ThermoSP, "Edit_ThermoSP", KrLed_ThermoSP,
             "KrLed_ThermoSP", ComboBox_Thermo, "ComboBox_Thermo");
    analogue(QStringLiteral("Unit Temperature"), Edit_Temp, "Edit_Temp", Edit_TempSP, "Edit_TempSP", KrLed_TempSP,
             "KrLed_TempSP", ComboBox_Temp, "ComboBox_Temp");
    analogue(QStringLiteral("Battery Voltage"), Edit_Batt, "Edit_Batt", Edit_BattSP, "Edit_BattSP", KrLed_BattSP,
             "KrLed_BattSP", ComboBox_Batt, "ComboBox_Batt");
    auto* loopLabel = new QLabel(QStringLiteral("Analogue Loop Supply"), Body);
    Edit_LoopSupply = NewValueEdit("Edit_LoopSupply", Body);
    grid->addWidget(loopLabel, row, 0);
    grid->addWidget(Edit_LoopSupply, row, 1);
    // The loop supply row is created, so its member is valid, but it stays hidden.
    loopLabel->hide();
    Edit_LoopSupply->hide();

    // Each conversion reaches its combo through an adapter that is a member of the form. The
    // adapters are bound before the conversions point to them, so a conversion never meets an
    // unbound one.
    FAinCombo.Bind(ComboBox_Ain);
    FThermoCombo.Bind(ComboBox_Thermo);
    FTempCombo.Bind(ComboBox_Temp);
    FBattCombo.Bind(ComboBox_Batt);
    AinConversion.UnitCombo = &FAinCombo;
    ThermoConversion.UnitCombo = &FThermoCombo;
    TempConversion.UnitCombo = &FTempCombo;
    BattConversion.UnitCombo = &FBattCombo;
    const std::array<std::pair<QComboBox*, TUnitConversionObj*>, 4> combos{{{ComboBox_Ain, &AinConversion},
                                                                            {ComboBox_Thermo, &ThermoConversion},
                                                                            {ComboBox_Temp, &TempConversion},
                                                                            {ComboBox_Batt, &BattConversion}}};
    // Choosing another unit shows the raw words already held in Values again, without a new read.
    // The pointer is copied into the lambda because the loop variable no longer exists when the
    // signal fires.
    for (const auto& [combo, conversion] : combos)
        connect(combo, &QComboBox::currentIndexChanged, this, [this, conversion = conversion] {
            conversion->SelectUnitFromCombo();
            ShowValues();
        });
    // -1 marks a register as not read. Real words are 0 to 65535, so the two cannot be confused,
    // and a true 0 is still shown.
    Values = QList<int>(R720::InputRegisterCount, -1);
}

TForm_720RMTReadInputs::~TForm_720RMTReadInputs() = default;

// Clears the values before the window appears, because the form is kept and could still hold
// another unit's words. The conversions are set up for this unit before the modal loop starts, so
// the first read is already shown in its units.
void TForm_720RMTReadInputs::ShowForUnit(TUnit720RMT& unit)
{
    Unit = &unit;
    ClearInputs();
    unit.SetUpReadInputConversions(AinConversion, ThermoConversion, TempConversion, BattConversion);
    ShowModal();
}

// Without a unit this counts as a failed read, which makes the base class clear the values.
bool TForm_720RMTReadInputs::ReadInputs()
{
    return Unit && Unit->ReadInputValues(Values, [this] { AddProgressDot(); });
}

void TForm_720RMTReadInputs::ShowInputs()
{
    ShowValues();
}

void TForm_720RMTReadInputs::ClearInputs()
{
    Values = QList<int>(R720::InputRegisterCount, -1);
    ShowValues();
}

void TForm_720RMTReadInputs::ShowReadingStatus()
{
    Status_Panel->setText(QStringLiteral(" Reading Inputs: "));
    Status_Panel->repaint();
}

// Draws everything from Values: registers 0 and 1 are the digital inputs, 4 to 7 the high and low
// words of the two counts, 8 to 11 the converted values and 12 to 15 their set points in the same
// order. It only displays, so it can be called after a read, a clear or a change of units.
void TForm_720RMTReadInputs::ShowValues()
{
    // A list shorter than expected counts as unread registers instead of being indexed past its
    // end.
    const auto value = [this](int reg) { return reg < Values.size() ? Values[reg] : -1; };
    const auto lamp = [&](TStatusLed* led, int reg) {
        const int word = value(reg);
        // Unread is tested first, because -1 has bit 15 set and would otherwise light the lamp as
        // On.
        led->SetState(word < 0               ? TStatusLed::TState::Unread
                      : (word & 0x8000) != 0 ? TStatusLed::TState::On
                                             : TStatusLed::TState::Off);
    };
    Edit_Din1->setText(DigitalValueToText(value(0)));
    lamp(KrLed_Din1, 0);
    Edit_Din2->setText(DigitalValueToText(value(1)));
    lamp(KrLed_Din2, 1);
    Edit_Pic1High->setText(RawValueToText(value(4)));
    Edit_Pic1Low->setText(RawValueToText(value(5)));
    Edit_Pic1Total->setText(PulsedTotalText(value(4), value(5)));
    Edit_Pic2High->setText(RawValueToText(value(6)));
    Edit_Pic2Low->setText(RawValueToText(value(7)));
    Edit_Pic2Total->setText(PulsedTotalText(value(6), value(7)));
    const auto converted = [&](QLineEdit* edit, const TUnitConversionObj& conversion, int reg) {
        const int word = value(reg);
        // The negative mark is handled before the cast, which would turn -1 into the valid-looking
        // word 65535.
        edit->setText(word < 0 ? QString() : conversion.RawToText(quint16(word)));
    };
    converted(Edit_Ain1, AinConversion, 8);
    converted(Edit_Thermo, ThermoConversion, 9);
    converted(Edit_Temp, TempConversion, 10);
    converted(Edit_Batt, BattConversion, 11);
    Edit_Ain1SP->setText(DigitalValueToText(value(12)));
    lamp(KrLed_Ain1Sp, 12);
    Edit_ThermoSP->setText(DigitalValueToText(value(13)));
    lamp(KrLed_ThermoSP, 13);
    Edit_TempSP->setText(DigitalValueToText(value(14)));
    lamp(KrLed_TempSP, 14);
    Edit_BattSP->setText(DigitalValueToText(value(15)));
    lamp(KrLed_BattSP, 15);
}

// ---- 720R-MR ----------------------------------------------------------------------------------

TForm_720RMRReadInputs::TForm_720RMRReadInputs(QWidget* owner) : TForm_ReadInputsGeneric(owner, 2500)
{
    setObjectName(QStringLiteral("Form_720RMRReadInputs"));
    setWindowTitle(QStringLiteral("IO Read/Write"));
    auto* grid = new QGridLayout(Body);
    int row = 0;
    const auto field = [&](const QString& caption, QLineEdit*& edit, const char* name, const QString& units) {
        grid->addWidget(new QLabel(caption, Body), row, 0);
        edit = NewValueEdit(name, Body);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(units, Body), row, 2);
        ++row;
    };
    field(QStringLiteral("Supply Voltage"), Edit_SupplyV, "Edit_SupplyV", QStringLiteral("V"));
    field(QStringLiteral("Loop Supply"), Edit_LoopSupply, "Edit_LoopSupply", QStringLiteral("V"));
    field(QStringLiteral("RSSI"), Edit_RSSI, "Edit_RSSI", QStringLiteral("dBm"));
    grid->addWidget(new QLabel(QStringLiteral("Current Analogue State"), Body), row, 0);
    Edit_Aot1 = NewValueEdit("Edit_Aot1", Body);
    ComboBox_AotUnits = NewNamedControl<QComboBox>("ComboBox_AotUnits", Body);
    grid->addWidget(Edit_Aot1, row, 1);
    grid->addWidget(ComboBox_AotUnits, row, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Set Output"), Body), row, 0);
    ComboBox_AnalogueSet = NewNamedControl<QComboBox>("ComboBox_AnalogueSet", Body);
    ComboBox_AnalogueSet->setEditable(true);
    // A typed value must not join the list of presets, which Qt would do on Enter with its default
    // policy.
    ComboBox_AnalogueSet->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(ComboBox_AnalogueSet, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Current Digital State"), Body), row, 1);
    ++row;
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Digital Output %1").arg(i + 1), Body), row, 0);
        // The temporary byte array lives until the end of the full expression, so the name pointer
        // is valid during the call. The names count from 1 while the arrays count from 0.
        Edit_DOT[size_t(i)] = NewValueEdit(QStringLiteral("Edit_DOT%1").arg(i + 1).toLatin1().constData(), Body);
        KrLed_Dot[size_t(i)] = NewLed(QStringLiteral("KrLed_Dot%1").arg(i + 1).toLatin1().constData(), Body);
        BitBtn_DOTON[size_t(i)] =
            NewButton(QStringLiteral("BitBtn_DOT%1ON").arg(i + 1).toLatin1().constData(), Body, QStringLiteral("ON"));
        BitBtn_DOTOFF[size_t(i)] =
            NewButton(QStringLiteral("BitBtn_DOT%1OFF").arg(i + 1).toLatin1().constData(), Body, QStringLiteral("OFF"));
        grid->addWidget(Edit_DOT[size_t(i)], row, 1);
        grid->addWidget(KrLed_Dot[size_t(i)], row, 2);
        grid->addWidget(BitBtn_DOTON[size_t(i)], row, 3);
        grid->addWidget(BitBtn_DOTOFF[size_t(i)], row, 4);
        // i is captured by value, since the loop is over when the button is clicked.
        // WriteDigitalOutput counts outputs from 1, so index 0 becomes output 1.
        connect(BitBtn_DOTON[size_t(i)], &QPushButton::clicked, this, [this, i] { WriteDigitalOutput(i + 1, true); });
        connect(BitBtn_DOTOFF[size_t(i)], &QPushButton::clicked, this, [this, i] { WriteDigitalOutput(i + 1, false); });
        ++row;
    }

    FAotCombo.Bind(ComboBox_AotUnits);
    AotConversion.UnitCombo = &FAotCombo;
    AotConversion.Quiet = true;
    AotConversion.AllowedUnits = 30;
    // Set before the combo is filled, so that the filling already finds the allowed units and the
    // default.
    AotConversion.DefaultUnit = TDisplayUnits::DU_mA;
    AotConversion.FillDisplayUnitCombo();
    FShownUnits = AotConversion.DisplayUnit;
    // Runs before the signals are connected, so building the window triggers neither a conversion
    // nor a write.
    ClearInputs();

    connect(ComboBox_AotUnits, &QComboBox::currentIndexChanged, this, [this] { UnitsChanged(); });
    // Called for its colouring: each change of the text turns it red or normal at once, and the
    // raw value is dropped.
    connect(ComboBox_AnalogueSet, &QComboBox::editTextChanged, this, [this] {
        quint16 raw = 0;
        CheckAnalogueSetText(raw);
    });
    // Picking a preset writes it immediately, without a confirmation. FFilling keeps the
    // rebuilding of the list from counting as a pick.
    connect(ComboBox_AnalogueSet, &QComboBox::activated, this, [this] {
        if (!FFilling)
            WriteAnalogueOutput();
    });
    // The combo and its line edit are separate objects and either may receive the key press, so
    // both are watched.
    ComboBox_AnalogueSet->installEventFilter(this);
    if (ComboBox_AnalogueSet->lineEdit())
        ComboBox_AnalogueSet->lineEdit()->installEventFilter(this);
}

TForm_720RMRReadInputs::~TForm_720RMRReadInputs() = default;

void TForm_720RMRReadInputs::showEvent(QShowEvent* event)
{
    TForm_ReadInputsGeneric::showEvent(event);
    // Focus starts on a read-only field, away from the combo where Enter or leaving the field sets
    // the output.
    Edit_SupplyV->setFocus();
    FillAnalogueSetList();
}

bool TForm_720RMRReadInputs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            WriteAnalogueOutput();
            // The key is consumed, so Enter sets the output once and does not go on to the combo
            // or the dialog.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == ComboBox_AnalogueSet->lineEdit()) {
        // Leaving the combo sets the output, as Enter does.
        if (isEnabled() && !ComboBox_AnalogueSet->currentText().trimmed().isEmpty())
            WriteAnalogueOutput();
    }
    return TForm_ReadInputsGeneric::eventFilter(watched, event);
}

bool TForm_720RMRReadInputs::ReadInputs()
{
    return Unit && Unit->ReadOutputs(Readings, [this] { AddProgressDot(); });
}

void TForm_720RMRReadInputs::ShowInputs()
{
    // Entries 1 and 2 are used, so the list needs at least three; a shorter one leaves both supply
    // fields empty.
    const bool supplies = Readings.Status.size() >= 3;
    Edit_SupplyV->setText(supplies ? Readings.Status[1] : QString());
    Edit_LoopSupply->setText(supplies ? Readings.Status[2] : QString());
    // The reading is held without its sign and a negative number means "not read": 87 shows as
    // "-87".
    Edit_RSSI->setText(Readings.Rssi < 0 ? QString() : QStringLiteral("-") + QString::number(Readings.Rssi));
    Edit_Aot1->setText(Readings.Analogue < 0 ? QString() : AotConversion.RawToText(quint16(Readings.Analogue)));
    for (size_t i = 0; i < 3; ++i) {
        const int state = Readings.Digital[i];
        // 1 is ON and 0 is OFF; any other number means no reading and gives an empty field with a
        // neutral lamp.
        Edit_DOT[i]->setText(state == 1 ? QStringLiteral("ON") : state == 0 ? QStringLiteral("OFF") : QString());
        KrLed_Dot[i]->SetState(state == 1   ? TStatusLed::TState::On
                               : state == 0 ? TStatusLed::TState::Off
                                            : TStatusLed::TState::Unread);
    }
}

void TForm_720RMRReadInputs::ClearInputs()
{
    TUnit720RMR::ClearReadings(Readings);
    ShowInputs();
}

// Rebuilds the presets as texts in the current display unit and keeps what the user had typed. The
// kept text is not converted here; UnitsChanged replaces it when it was valid.
void TForm_720RMRReadInputs::FillAnalogueSetList()
{
    FFilling = true;
    const QString text = ComboBox_AnalogueSet->currentText();
    ComboBox_AnalogueSet->clear();
    for (const quint16 preset : Presets)
        ComboBox_AnalogueSet->addItem(AotConversion.RawToText(preset));
    // Adding the first item to an empty combo selects it, which would put a preset into the edit
    // field. The selection is removed first and the saved text restored after it.
    ComboBox_AnalogueSet->setCurrentIndex(-1);
    ComboBox_AnalogueSet->setEditText(text);
    FFilling = false;
}

// Tells whether the text is a value of the current unit, and colours it. The result is taken from
// AotConversion.RawValue, so an invalid text has the earlier value put back there. Callers may use
// raw only when the result is true.
bool TForm_720RMRReadInputs::CheckAnalogueSetText(quint16& raw)
{
    const QString text = ComboBox_AnalogueSet->currentText().trimmed();
    const quint16 kept = AotConversion.RawValue;
    const bool valid = !text.isEmpty() && AotConversion.TextToRaw(text);
    raw = AotConversion.RawValue;
    if (!valid)
        AotConversion.RawValue = kept;
    QPalette colours = ComboBox_AnalogueSet->palette();
    colours.setColor(QPalette::Text, valid ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    ComboBox_AnalogueSet->setPalette(colours);
    // The line edit is a widget of its own, so it is given the palette directly as well.
    if (QLineEdit* edit = ComboBox_AnalogueSet->lineEdit())
        edit->setPalette(colours);
    return valid;
}

// Common path of the output writes. It returns before calling write when Unit is null, which is
// why the callbacks may use Unit without a test. After a successful write the state is read back
// from the unit; after a failure the display is cleared, since the actual state is then unknown.
void TForm_720RMRReadInputs::RunWrite(const std::function<bool()>& write)
{
    if (!isEnabled() || !Unit)
        return;
    setEnabled(false);
    Timer->stop();
    bool written = false;
    try {
        written = write();
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
    // Must come before the read-back: Update_BitBtnClick returns at once while the window is
    // disabled.
    setEnabled(true);
    if (written)
        Update_BitBtnClick();
    else
        ClearInputs();
    Timer->start();
}

void TForm_720RMRReadInputs::WriteDigitalOutput(int output, bool on)
{
    RunWrite([&] { return Unit->WriteDigitalOutput(output, on); });
}

// An invalid text writes nothing and gives no message; its red colour is the only sign.
void TForm_720RMRReadInputs::WriteAnalogueOutput()
{
    quint16 raw = 0;
    if (!CheckAnalogueSetText(raw))
        return;
    RunWrite([&] { return Unit->WriteAnalogueOutput(1, raw); });
}

// Carries a typed value over to the new unit by way of its raw word. The text has to be read
// before SelectUnitFromCombo changes the unit, and it is written back in the new unit after the
// list has been rebuilt.
void TForm_720RMRReadInputs::UnitsChanged()
{
    // The set text is read in the units it was typed in.
    quint16 raw = 0;
    const bool valid = CheckAnalogueSetText(raw);
    AotConversion.SelectUnitFromCombo();
    FShownUnits = AotConversion.DisplayUnit;
    ShowInputs();
    FillAnalogueSetList();
    if (valid)
        ComboBox_AnalogueSet->setEditText(AotConversion.RawToText(raw));
    // Colours the final text by the new unit; this matters for an invalid text, which was left as
    // typed and may now be acceptable.
    CheckAnalogueSetText(raw);
}

// ---- Openers ------------------------------------------------------------------------------------

TTheReadInputs_Form* TheReadInputs_Form()
{
    return LegacyServiceForm<TTheReadInputs_Form>();
}

TForm_720RMTReadInputs* The720RMTReadInputs_Form()
{
    return LegacyServiceForm<TForm_720RMTReadInputs>();
}

// Chooses the window by the unit's class and returns after the modal window has closed. A unit of
// neither newer class gets the legacy window.
void ShowUnitReadInputs(TUnit& unit)
{
    if (auto* rmt = dynamic_cast<TUnit720RMT*>(&unit)) {
        The720RMTReadInputs_Form()->ShowForUnit(*rmt);
        return;
    }
    if (auto* rmr = dynamic_cast<TUnit720RMR*>(&unit)) {
        IMainWindow* window = TheMainWindow();
        // This form is made afresh for each showing and destroyed on return, unlike the other two,
        // which are reused. Without a main window it has no parent.
        auto form = std::make_unique<TForm_720RMRReadInputs>(window ? window->Widget() : nullptr);
        form->Unit = rmr;
        form->ShowModal();
        return;
    }
    TTheReadInputs_Form* form = TheReadInputs_Form();
    // Has to be set before ShowModal, because showing the form runs FormShow, which reads the
    // unit's name and abilities.
    form->TargetUnit = &unit;
    form->ShowModal();
}
