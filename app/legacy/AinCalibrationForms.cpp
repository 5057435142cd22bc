/*
 * Calibrates a unit's analog input from two points: the user applies a low and a high value, the
 * raw reading of each is taken, and the gain and offset of the line through them are written to
 * the unit. The range dialog leaves its limits and units text in its own fields, and the
 * calibration dialog reads them there. The order is range, both points, then write; a newly
 * accepted range discards the points. Unit traffic goes through RunOnUnit, which fails when there
 * is no target unit.
 */
#include "app/legacy/AinCalibrationForms.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/LegacyServiceForms.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// One ready-made range: Low and High are in the unit that Units names, and Caption is just the
// button text.
struct TRangePreset
{
    const char* Caption;
    double Low;
    double High;
    const char* Units;
};

// The range dialog makes its buttons in this order and finds the chosen preset by the button's
// index, so the two must stay in step.
constexpr std::array<TRangePreset, 3> RangePresets{
    {{"4  -  20 mA", 4, 20, "mA"}, {"0   -   5 V", 0, 5, "V"}, {"0   - 10 V", 0, 10, "V"}}};

const QString InvalidValue = QStringLiteral("Value out of range or invalid.");

// Reads the number in the user's locale, so the decimal sign follows the system settings. Empty
// text fails; value means something only when the result is true.
bool ParseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

QLabel* NewPanel(const char* name, QWidget* parent)
{
    auto* panel = NewNamedControl<QLabel>(name, parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

} // namespace

// ---- Calibration arithmetic -------------------------------------------------------------

double CalibrationScale(double low, double high)
{
    // The span of the range is spread over 32768 counts: for 4 to 20 that is 32768 / 16 = 2048 per
    // unit. The ends must differ, or this divides by zero; ProcessPoint refuses such a range
    // before it gets here.
    return 32768.0 / (high - low);
}

int CalibrationTarget(double value, double low, double high)
{
    const double scale = CalibrationScale(low, high);
    // Puts the low end at 16384 and the high end at 49152. For 12 in a range of 4 to 20: 12 * 2048
    // = 24576, less 4 * 2048 = 8192, plus 16384 gives 32768, the middle.
    return int(std::lround(value * scale) - std::lround(scale * low) + 16384);
}

// Solves target = raw / 256 * gain + offset for the two points. Raw 0x4000 and 0xC000 become 64
// and 192; with targets 16384 and 49152 the gain is 32768 / 128 = 256 and the offset 49152 - 192 *
// 256 = 0. The two output values are set only when the result is Ok.
TCalibrationResult ComputeCalibration(const TProcessPoint& low, const TProcessPoint& high, int& gain, int& offset)
{
    const double rawLow = low.Raw / 256.0;
    const double rawHigh = high.Raw / 256.0;
    // Equal readings leave no slope to compute, and the division below would be by zero.
    if (rawHigh == rawLow)
        return TCalibrationResult::Invalid;
    const double g = (high.Target - low.Target) / (rawHigh - rawLow);
    const double o = high.Target - rawHigh * g;
    if (!std::isfinite(g) || !std::isfinite(o))
        return TCalibrationResult::Invalid;
    // A gain word of 0 or 0xFFFF would read back as "no user calibration";
    // a gain of 0 or below reverses the readings; neither is written.
    const double roundedGain = std::round(g);
    const double roundedOffset = std::round(o);
    // Tested while still doubles, because converting a double that int cannot hold is undefined.
    // Readings just one count apart show how fast the gain grows: targets 32768 apart over 1 / 256
    // give 8388608, which is refused.
    if (o < -32767 || roundedOffset > 32767 || roundedGain < 1 || roundedGain > 65534)
        return TCalibrationResult::OutOfRange;
    gain = int(roundedGain);
    offset = int(roundedOffset);
    return TCalibrationResult::Ok;
}

// ---- Range dialog ------------------------------------------------------------------------------

TTheAinRange_Form::TTheAinRange_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheAinRange_Form"));
    setWindowTitle(QStringLiteral("AIN Range Selection"));
    auto* column = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    VoltRange_RadioGroup = NewNamedControl<QGroupBox>("VoltRange_RadioGroup", this, QStringLiteral("Ain Range:"));
    auto* presets = new QVBoxLayout(VoltRange_RadioGroup);
    for (const TRangePreset& preset : RangePresets) {
        auto* button = new QRadioButton(QLatin1String(preset.Caption), VoltRange_RadioGroup);
        Presets.append(button);
        presets->addWidget(button);
        // Picking a preset empties the custom fields, because a complete custom range would win
        // over the preset on OK. The fields are created further down, which works since this runs
        // on a later click.
        connect(button, &QRadioButton::clicked, this, [this] {
            LoValue_Edit->clear();
            HiValue_Edit->clear();
            Units_Edit->clear();
        });
    }
    groups->addWidget(VoltRange_RadioGroup);
    auto* custom = new QGroupBox(QStringLiteral("Custom Ain Range:"), this);
    auto* fields = new QFormLayout(custom);
    LoValue_Edit = NewNamedControl<QLineEdit>("LoValue_Edit", custom);
    SetActiveControl(LoValue_Edit);
    HiValue_Edit = NewNamedControl<QLineEdit>("HiValue_Edit", custom);
    Units_Edit = NewNamedControl<QLineEdit>("Units_Edit", custom);
    fields->addRow(QStringLiteral("Low Value:"), LoValue_Edit);
    fields->addRow(QStringLiteral("High Value:"), HiValue_Edit);
    fields->addRow(QStringLiteral("Units:"), Units_Edit);
    groups->addWidget(custom);
    column->addLayout(groups);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] { OK_BitBtnClick(); });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TTheAinRange_Form::~TTheAinRange_Form() = default;

void TTheAinRange_Form::OK_BitBtnClick()
{
    // The old limits are about to be wiped, so the calibration dialog must not go on with them. It
    // sets RangeSelected again once this dialog has returned mrOk; an OK refused here and then
    // cancelled therefore leaves it without a range.
    if (auto* calibration =
            static_cast<TTheAinCalibration_Form*>(FindLegacyServiceForm(typeid(TTheAinCalibration_Form))))
        calibration->RangeSelected = false;
    LowValue = 0;
    HighValue = 0;
    UnitsText.clear();
    double low = 0;
    double high = 0;
    // Both limits must be numbers for the custom range to count, and it then goes before a checked
    // preset. With just one of them filled in, the preset is used if there is one.
    if (ParseNumber(LoValue_Edit->text(), low) && ParseNumber(HiValue_Edit->text(), high)) {
        LowValue = low;
        HighValue = high;
        UnitsText = Units_Edit->text();
        done(mrOk);
        return;
    }
    // The button's position is the index into RangePresets.
    for (int i = 0; i < Presets.size(); ++i)
        if (Presets[i]->isChecked()) {
            LowValue = RangePresets[size_t(i)].Low;
            HighValue = RangePresets[size_t(i)].High;
            UnitsText = QLatin1String(RangePresets[size_t(i)].Units);
            done(mrOk);
            return;
        }
    // Neither a whole custom range nor a preset: told, and the dialog stays
    // open.
    ShowError(InvalidValue);
}

// ---- Calibration dialog ------------------------------------------------------------------------

TTheAinCalibration_Form::TTheAinCalibration_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheAinCalibration_Form"));
    setWindowTitle(QStringLiteral("Analog Calibration"));
    auto* column = new QVBoxLayout(this);
    auto* rangeRow = new QHBoxLayout;
    Range_Panel = NewPanel("Range_Panel", this);
    Range_Panel->setMinimumWidth(260);
    Range_SpeedButton = NewNamedControl<QPushButton>("Range_SpeedButton", this, QStringLiteral("..."));
    // Without this, Enter in a value field could press the button.
    Range_SpeedButton->setAutoDefault(false);
    rangeRow->addWidget(Range_Panel, 1);
    rangeRow->addWidget(Range_SpeedButton);
    column->addLayout(rangeRow);

    // Builds one line of the form for a point. The widget pointers are taken by reference, so each
    // call fills in the members passed to it.
    const auto pointRow = [&](QLineEdit*& edit, const char* editName, QPushButton*& process, const char* processName,
                              const QString& caption, QLabel*& panel, const char* panelName) {
        auto* row = new QHBoxLayout;
        edit = NewNamedControl<QLineEdit>(editName, this);
        edit->setMaximumWidth(90);
        process = NewNamedControl<QPushButton>(processName, this, caption);
        process->setAutoDefault(false);
        panel = NewPanel(panelName, this);
        panel->setMinimumWidth(300);
        row->addWidget(edit);
        row->addWidget(process);
        row->addWidget(panel, 1);
        column->addLayout(row);
    };
    pointRow(LowValue_Edit, "LowValue_Edit", ProcessLo_BitBtn, "ProcessLo_BitBtn", QStringLiteral("Process &Low Value"),
             LowValue_Panel, "LowValue_Panel");
    pointRow(HiValue_Edit, "HiValue_Edit", ProcessHi_BitBtn, "ProcessHi_BitBtn", QStringLiteral("Process &High Value"),
             HiValue_Panel, "HiValue_Panel");

    auto* actions = new QHBoxLayout;
    Write_BitBtn = NewNamedControl<QPushButton>("Write_BitBtn", this, QStringLiteral("&Write Calibration"));
    Clear_BitBtn = NewNamedControl<QPushButton>("Clear_BitBtn", this, QStringLiteral("&Clear Calibration"));
    CheckCal_BitBtn = NewNamedControl<QPushButton>("CheckCal_BitBtn", this, QStringLiteral("&Check Calibration"));
    Close_BitBtn = NewNamedControl<QPushButton>("Close_BitBtn", this, QStringLiteral("&Done"));
    for (QPushButton* button : {Write_BitBtn, Clear_BitBtn, CheckCal_BitBtn, Close_BitBtn}) {
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    // Index 3 lies between the third and fourth button, which pushes Close_BitBtn to the right
    // edge.
    actions->insertStretch(3, 1);
    column->addLayout(actions);

    Calibrate_Status = NewNamedControl<QStatusBar>("Calibrate_Status", this);
    Calibrate_Status->setSizeGripEnabled(false);
    Activity_Panel = NewNamedControl<QLabel>("Activity_Panel", Calibrate_Status);
    Result_Panel = NewNamedControl<QLabel>("Result_Panel", Calibrate_Status);
    Calibrate_Status->addWidget(Activity_Panel, 1);
    Calibrate_Status->addWidget(Result_Panel, 1);
    column->addWidget(Calibrate_Status);

    connect(Range_SpeedButton, &QPushButton::clicked, this, [this] { Range_SpeedButtonClick(); });
    // Both points share one handler; the flag tells it which panel gets the result.
    connect(ProcessLo_BitBtn, &QPushButton::clicked, this,
            [this] { ProcessPoint(LowPoint, LowValue_Edit->text(), false); });
    connect(ProcessHi_BitBtn, &QPushButton::clicked, this,
            [this] { ProcessPoint(HighPoint, HiValue_Edit->text(), true); });
    connect(Write_BitBtn, &QPushButton::clicked, this, [this] { Write_BitBtnClick(); });
    connect(Clear_BitBtn, &QPushButton::clicked, this, [this] { Clear_BitBtnClick(); });
    connect(CheckCal_BitBtn, &QPushButton::clicked, this, [this] { CheckCal_BitBtnClick(); });
    connect(Close_BitBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

TTheAinCalibration_Form::~TTheAinCalibration_Form() = default;

double TTheAinCalibration_Form::GetScale() const
{
    // Read from the range dialog at each call, so the scale follows the range last accepted there.
    const TTheAinRange_Form* range = TheAinRange_Form();
    return CalibrationScale(range->LowValue, range->HighValue);
}

QString TTheAinCalibration_Form::GetUnits() const
{
    return TheAinRange_Form()->UnitsText;
}

void TTheAinCalibration_Form::Status(int panel, const QString& text)
{
    (panel == 0 ? Activity_Panel : Result_Panel)->setText(text);
    // Painted at once, because the callers go on to unit traffic before the event loop could paint
    // the new text.
    Calibrate_Status->repaint();
}

// Takes out inner spaces as well as outer ones, so "40 00" becomes "4000" and can be read as one
// number.
QString TTheAinCalibration_Form::RemoveSpace(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

// Both points go together: a target depends on the range it was computed for, so points of two
// ranges cannot share one line.
void TTheAinCalibration_Form::ClearPoints()
{
    LowPoint = TProcessPoint();
    HighPoint = TProcessPoint();
    LowValue_Panel->setText(QStringLiteral(" Low Value unprocessed"));
    HiValue_Panel->setText(QStringLiteral(" High Value unprocessed"));
}

void TTheAinCalibration_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

void TTheAinCalibration_Form::FormShow()
{
    // Each showing starts from the beginning: the range has to be accepted again and both points
    // processed, whatever was left from the time before.
    RangeSelected = false;
    ClearPoints();
    Range_Panel->setText(QStringLiteral("Select the required Ain range  ------>"));
    LowValue_Edit->clear();
    HiValue_Edit->clear();
    Status(1, QString());
    // The range is asked at once, as "..." would.
    if (AskRangeOnShow)
        QMetaObject::invokeMethod(
            this, [this] { Range_SpeedButtonClick(); }, Qt::QueuedConnection);
}

void TTheAinCalibration_Form::Range_SpeedButtonClick()
{
    TTheAinRange_Form* range = TheAinRange_Form();
    // A cancelled range dialog changes nothing here, so points already processed stay.
    if (range->ShowModal() != mrOk)
        return;
    Range_Panel->setText(QString::number(range->LowValue) + QStringLiteral(" - ") + QString::number(range->HighValue) +
                         u' ' + range->UnitsText);
    // The points go before the new range is released for use, since their targets belong to the
    // old one.
    ClearPoints();
    RangeSelected = true;
}

// Without a target unit the operation is never called and the result is false, so callers must not
// count on values the operation would have set.
bool TTheAinCalibration_Form::RunOnUnit(bool logOn, const std::function<bool(IUnitDriver&)>& operation)
{
    return TargetUnit && TargetUnit->RunDriverOperation(logOn, operation);
}

void TTheAinCalibration_Form::ProcessPoint(TProcessPoint& point, const QString& text, bool high)
{
    if (!RangeSelected) {
        ShowError(QStringLiteral("An input voltage range must be selected"));
        return;
    }
    const TTheAinRange_Form* range = TheAinRange_Form();
    double value = 0;
    // The limits themselves are allowed. The test for a high limit above the low one also keeps
    // CalibrationTarget from dividing by zero.
    if (!ParseNumber(text, value) || !(range->HighValue > range->LowValue) || value < range->LowValue ||
        value > range->HighValue) {
        ShowError(InvalidValue);
        return;
    }
    // Kept as typed, because the prompt in ProcessValue shows it to the user.
    point.ValueText = text.trimmed();
    point.Target = CalibrationTarget(value, range->LowValue, range->HighValue);
    ProcessValue(point, high);
}

void TTheAinCalibration_Form::ProcessValue(TProcessPoint& point, bool high)
{
    // Waits for the user to connect the input before the unit is asked for a reading.
    MessageDlg(QStringLiteral("Connect ") + point.ValueText + u' ' + GetUnits() +
                   QStringLiteral(" to analog input. Hit OK when done."),
               TMsgDlgType::mtInformation, mbOK);
    THourglass hourglass;
    Status(0, QStringLiteral("Processing raw value..."));
    // Starts as failed and is cleared after the last step, so a refused command, an unreadable
    // reply and a missing unit all end in the same error message.
    bool failed = true;
    RunOnUnit(false, [&](IUnitDriver& driver) {
        QString reply;
        if (!driver.Read(QStringLiteral("\r"), QStringLiteral(">"), reply) ||
            !driver.Read(QStringLiteral("o6"), QStringLiteral("o6"), reply))
            return false;
        // Waits between the two commands before the reading is taken. The sleep is in the calling
        // thread, so the window does not react meanwhile.
        QThread::msleep(ulong(SettleMilliseconds));
        if (!driver.Read(QStringLiteral("o7"), QStringLiteral("o7"), reply))
            return false;
        const QString rawText = RemoveSpace(reply.trimmed());
        bool ok = false;
        // The reply is a hexadecimal number of at most 16 bits: "4000" gives 16384. Empty text or
        // other characters clear ok, and a larger number is refused too.
        const uint raw = rawText.toUInt(&ok, 16);
        if (!ok || raw > 0xFFFF)
            return false;
        point.Raw = int(raw);
        point.Processed = true;
        (high ? HiValue_Panel : LowValue_Panel)
            ->setText((high ? QStringLiteral(" High Value processed. Raw input = 0x")
                            : QStringLiteral(" Low Value processed. Raw input = 0x")) +
                      rawText);
        if (!driver.Read(QStringLiteral("o8"), QStringLiteral("o8"), reply))
            return false;
        failed = false;
        return true;
    });
    if (failed)
        ShowError(QStringLiteral("Error reading raw analog value. Point has not been processed."));
    Status(0, QString());
}

// Writes both words and then sends the closing command. The flag for clearing changes just the
// texts shown, not what is sent.
void TTheAinCalibration_Form::WriteCalibration(int gain, int offset, bool clearing)
{
    THourglass hourglass;
    Status(0, QStringLiteral("Writing User Calibration..."));
    // The steps stop at the first that fails, so the gain may already be in the unit when the
    // offset is not. That is why the error texts leave the state of the calibration open.
    const bool written = RunOnUnit(true, [&](IUnitDriver& driver) {
        return driver.WriteInt(QStringLiteral("10"), RegisterWordText(gain), QStringLiteral("WE")) &&
               driver.WriteInt(QStringLiteral("11"), RegisterWordText(offset), QStringLiteral("WE")) &&
               driver.Write(QStringLiteral("oz"), QString());
    });
    Status(0, QString());
    if (written) {
        MessageDlg(clearing ? QStringLiteral("User Analog Calibration cleared.")
                            : QStringLiteral("User Analog Calibration complete."),
                   TMsgDlgType::mtInformation, mbOK);
        Status(1,
               clearing ? QStringLiteral("User calibration cleared") : QStringLiteral("User calibration configured"));
    } else {
        ShowError(clearing ? QStringLiteral("Error clearing calibration. Calibration may still be present.")
                           : QStringLiteral("Error calibrating module. Calibration may be incorrect."));
        Status(1, QStringLiteral("User calibration error"));
    }
}

// Reads both words as hexadecimal. The outputs can already be overwritten when the result is
// false, so callers must test it before using them.
bool TTheAinCalibration_Form::ReadCalibration(int& gain, int& offset)
{
    THourglass hourglass;
    Status(0, QStringLiteral("Reading User Calibration..."));
    const bool read = RunOnUnit(true, [&](IUnitDriver& driver) {
        QString gainText;
        QString offsetText;
        if (!driver.ReadInt(QStringLiteral("10"), gainText, QStringLiteral("RE")) ||
            !driver.ReadInt(QStringLiteral("11"), offsetText, QStringLiteral("RE")))
            return false;
        bool gainOk = false;
        bool offsetOk = false;
        gain = int(gainText.trimmed().toUInt(&gainOk, 16));
        offset = int(offsetText.trimmed().toUInt(&offsetOk, 16));
        // Both texts must be valid numbers: a failed conversion gives 0, which would otherwise
        // pass for a gain of 0.
        return gainOk && offsetOk;
    });
    Status(0, QString());
    return read;
}

void TTheAinCalibration_Form::Write_BitBtnClick()
{
    // An accepted range discards both points, so two processed points belong to the same range.
    if (!LowPoint.Processed || !HighPoint.Processed) {
        ShowError(QStringLiteral("Both Low Value and High Value must be processed with the same input range."));
        return;
    }
    int gain = 0;
    int offset = 0;
    // Only an Ok result reaches the unit; the other two leave its present calibration untouched.
    switch (ComputeCalibration(LowPoint, HighPoint, gain, offset)) {
    case TCalibrationResult::Invalid:
        ShowError(QStringLiteral("At least one of the processed values is invalid. Check analog connections and try "
                                 "processing again."));
        return;
    case TCalibrationResult::OutOfRange:
        ShowError(QStringLiteral("The difference between the raw Lo and Hi values is out of range.\n\rTry increasing "
                                 "the difference between these values. Calibration has not been written"));
        Status(1, QStringLiteral("Calibration out of range."));
        return;
    case TCalibrationResult::Ok:
        WriteCalibration(gain, offset, false);
        return;
    }
}

void TTheAinCalibration_Form::Clear_BitBtnClick()
{
    if (MessageDlg(QStringLiteral("User Analog calibration will be lost. Are you sure?"), TMsgDlgType::mtConfirmation,
                   mbOKCancel) != mrOk)
        return;
    // A gain word of 0xFFFF is what CheckCal_BitBtnClick reports as no user calibration.
    WriteCalibration(0xFFFF, 0xFFFF, true);
}

void TTheAinCalibration_Form::CheckCal_BitBtnClick()
{
    int gain = 0;
    int offset = 0;
    if (!ReadCalibration(gain, offset)) {
        // No state can be told without the gain.
        ShowError(QStringLiteral("Error communicating with module. Ensure module is connected and turned on."));
        Status(1, QStringLiteral("User calibration error"));
        return;
    }
    // The gain alone decides; the offset is read but not looked at. ComputeCalibration allows
    // gains of 1 to 65534, so a calibration written here is never taken for a cleared one: 256
    // reads as configured, 65535 as cleared.
    if (gain != 0 && gain != 0xFFFF) {
        MessageDlg(QStringLiteral("The connected module already has user calibration."), TMsgDlgType::mtInformation,
                   mbOK);
        Status(1, QStringLiteral("User calibration configured"));
    } else {
        MessageDlg(QStringLiteral("The connected module has no user calibration."), TMsgDlgType::mtInformation, mbOK);
        Status(1, QStringLiteral("User calibration cleared"));
    }
}

// The calibration dialog fetches the range dialog anew through this each time it needs the limits,
// so it relies on getting the same form that the user filled in.
TTheAinRange_Form* TheAinRange_Form()
{
    return LegacyServiceForm<TTheAinRange_Form>();
}

TTheAinCalibration_Form* TheAinCalibration_Form()
{
    return LegacyServiceForm<TTheAinCalibration_Form>();
}
