/*
 * Edits the update time, sensitivity, setpoint, pulse count or pulse rate of one I/O row, each in
 * a modal dialog. The row is handed over first (SetRow or SetSetpoint), FormShow fills the
 * controls when the show event comes, and OK_BitBtnClick, run through ApplyInCommand, checks the
 * entry and stores it in the row. Limits come from the owning unit or from the row itself, through
 * check calls that take the text by reference and may rewrite it. Where an entry is refused, a
 * message appears and the dialog stays open.
 */
#include "app/legacy/LegacyIODialogs.h"

#include "app/dialogs/DialogControls.h"
#include "app/legacy/MappingDialogControls.h"
#include "devices/units/UnitDLL.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/PulsedIO.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/Setpoint.h"
#include "legacy/io/UpdateTime.h"
#include "project/units/UnitListInterface.h"
#include "project/units/UnitObject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Replaces the I/O type, number or setpoint name when a dialog's Multiple flag is set. The dialog
// still reads and stores the one row it was given.
const QString MultipleText = QStringLiteral("Multiple");

// Gives nullptr when there is no unit list, so a caller has to test the result before using it.
TUnit* UnitByID(const QString& id)
{
    const IUnitList* units = TheUnitList();
    return units ? units->FindByID(id) : nullptr;
}

// A unit whose values its driver library checks.
bool IsDriverUnit(const TUnit* unit)
{
    // A null unit gives false here, so the sensitivity, setpoint and rate dialogs fall back to the
    // row's own check when no unit is found.
    return dynamic_cast<const TUnitDLL*>(unit) != nullptr;
}

QLabel* NewLabel(const char* name, QWidget* parent, const QString& text = QString())
{
    return NewNamedControl<QLabel>(name, parent, text);
}

// A "Possible Range" style group with "Maximum" and "Minimum" labels.
QGroupBox* NewRangeGroup(QWidget* parent, const QString& caption, QLabel*& maximum, QLabel*& minimum,
                         const char* maximumName = "MaxValue_Label", const char* minimumName = "MinValue_Label",
                         const QString& maximumCaption = QStringLiteral("Maximum"),
                         const QString& minimumCaption = QStringLiteral("Minimum"))
{
    auto* group = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(group);
    // Both value labels start empty and go back to the caller through the reference parameters;
    // FormShow fills them later.
    maximum = NewLabel(maximumName, group);
    minimum = NewLabel(minimumName, group);
    grid->addWidget(new QLabel(maximumCaption, group), 0, 0);
    grid->addWidget(maximum, 0, 1);
    grid->addWidget(new QLabel(minimumCaption, group), 1, 0);
    grid->addWidget(minimum, 1, 1);
    grid->setColumnStretch(1, 1);
    return group;
}

// "Unit", "IO Type" and "IO Number" rows (the type row left out when
// `typeLabel` is nil).
void AddIdentityRows(QGridLayout* grid, QWidget* parent, QLabel*& unit, QLabel** type, const char* typeName,
                     QLabel*& address, const QString& addressCaption = QStringLiteral("IO Number"))
{
    // The rows taken depend on `type`: three with it, two without. The callers count on this when
    // they add their own row at 3 (sensitivity) or at 2 (rate).
    int row = 0;
    unit = NewLabel("Unit_Label", parent);
    grid->addWidget(new QLabel(QStringLiteral("Unit"), parent), row, 0);
    grid->addWidget(unit, row++, 1);
    if (type) {
        *type = NewLabel(typeName, parent);
        grid->addWidget(new QLabel(QStringLiteral("IO Type"), parent), row, 0);
        grid->addWidget(*type, row++, 1);
    }
    address = NewLabel("Address_Label", parent);
    grid->addWidget(new QLabel(addressCaption, parent), row, 0);
    grid->addWidget(address, row, 1);
    grid->setColumnStretch(1, 1);
}

// Pads to at least two digits: 7 gives "07" and 42 stays "42". The timer text passes no negative
// numbers.
QString TwoDigits(qint64 value)
{
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

} // namespace

// ---- Gateway timers -------------------------------------------------------------------------------

QString Gateway240cTimerText(qint64 days, qint64 hours, qint64 minutes, qint64 seconds)
{
    // Folding the fields into seconds lets one run past its usual limit: 90 minutes are 5400
    // seconds and come back as "00:01:30:00".
    qint64 total = days * 86400 + hours * 3600 + minutes * 60 + seconds;
    // Times from 1 to 9 seconds are raised to the 10 second minimum, while 0 stays 0.
    if (total >= 1 && total <= 9)
        total = 10;
    // These zeros are the result for a negative total; a total of 0 reaches the same text through
    // the next branch.
    qint64 d = 0, h = 0, m = 0, s = 0;
    if (total < 0) {
        // all zero
    } else if (total <= 1023) {
        // Up to 1023 seconds the time is kept to the second: 1000 gives "00:00:16:40".
        m = total / 60;
        s = total % 60;
    } else if (total <= 61380) {
        // Up to 61380 seconds, which is 1023 minutes, the time is kept in whole minutes and the
        // rest is dropped: 1025 gives "00:00:17:00".
        h = total / 3600;
        m = (total % 3600) / 60;
    } else if (total <= 3682800) {
        // Up to 3682800 seconds, which is 1023 hours, the time is kept in whole hours: 100000
        // gives "01:03:00:00", dropping the 2800 seconds left over.
        d = total / 86400;
        h = (total % 86400) / 3600;
    } else {
        // Longer times are held at 42 days 15 hours, which is 42 * 24 + 15 = 1023 hours, the top
        // of the branch before.
        d = 42;
        h = 15;
    }
    return TwoDigits(d) + u':' + TwoDigits(h) + u':' + TwoDigits(m) + u':' + TwoDigits(s);
}

// ---- Update times ---------------------------------------------------------------------------------

TTheUpdatetimesForm::TTheUpdatetimesForm(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheUpdatetimesForm"));
    setWindowTitle(QStringLiteral("Update Time Configuration"));
    auto* column = new QVBoxLayout(this);
    auto* identity = new QGridLayout;
    AddIdentityRows(identity, this, Unit_Label, &Type_Label, "Type_Label", Address_Label);
    column->addLayout(identity);

    auto* time = new QGroupBox(QStringLiteral("Update Time"), this);
    auto* grid = new QGridLayout(time);
    const auto box = [time](const char* name, int length) {
        auto* edit = NewNamedControl<QLineEdit>(name, time);
        edit->setMaxLength(length);
        edit->setMaximumWidth(48);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    };
    Days_Edit = box("Days_Edit", 3);
    SetActiveControl(Days_Edit);
    Hours_Edit = box("Hours_Edit", 2);
    Mins_Edit = box("Mins_Edit", 2);
    Secs_Edit = box("Secs_Edit", 2);
    const QStringList heads = {QStringLiteral("DD"), QStringLiteral("HH"), QStringLiteral("MM"), QStringLiteral("SS")};
    const QList<QLineEdit*> boxes = {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit};
    for (int i = 0; i < 4; ++i) {
        auto* head = new QLabel(heads[i], time);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, i * 2);
        // Boxes and their heads take the even columns 0 to 6; the colons go between them in
        // columns 1, 3 and 5.
        grid->addWidget(boxes[i], 1, i * 2);
        if (i < 3)
            grid->addWidget(new QLabel(QStringLiteral(":"), time), 1, i * 2 + 1);
    }
    Disable_CheckBox = NewNamedControl<QCheckBox>("Disable_CheckBox", time, QStringLiteral("Disable"));
    grid->addWidget(Disable_CheckBox, 2, 0, 1, 3);
    NotSet_Label = NewNamedControl<QLabel>("NotSet_Label", time, QStringLiteral("Not Set"));
    NotSet_Label->hide();
    grid->addWidget(NotSet_Label, 2, 3, 1, 4);
    column->addWidget(time);
    column->addWidget(NewRangeGroup(this, QStringLiteral("Possible Range"), MaxValue_Label, MinValue_Label));
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    // OK_BitBtnClick closes the dialog itself on success and leaves it open on a refused entry.
    // Only a false from ApplyInCommand closes it here, as cancelled. The other dialogs below
    // connect their OK button the same way.
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Disable_CheckBox, &QCheckBox::clicked, this, [this] { Disable_CheckBoxClick(); });
    // textEdited comes from typing and not from setText, so filling the boxes in code does not
    // hide the notice.
    for (QLineEdit* edit : boxes)
        connect(edit, &QLineEdit::textEdited, NotSet_Label, &QWidget::hide);
}

TTheUpdatetimesForm::~TTheUpdatetimesForm() = default;

// Sets both pointers on each call, so a row from an earlier use cannot linger. A row of neither
// type leaves both null, and OK then closes with mrOk and stores nothing. The caption is shown as
// the address of a gateway mapping; an update time shows its own number instead.
void TTheUpdatetimesForm::SetRow(TObjectBasic* data, const QString& caption)
{
    FUpdateTime = dynamic_cast<TUpdateTime*>(data);
    FMapping = dynamic_cast<TMap240c*>(data);
    FCaption = caption;
}

// The controls are filled on the show event, so the row and the Multiple flag have to be set
// before the dialog is shown.
void TTheUpdatetimesForm::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

void TTheUpdatetimesForm::SetBoxesEnabled(bool enabled)
{
    for (QLineEdit* edit : {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit})
        edit->setEnabled(enabled);
}

void TTheUpdatetimesForm::FormShow()
{
    if (FMapping) {
        FUnit = FMapping->GetOwnerUnit();
        // The side is reversed in the texts: the timer of an output mapping is presented as the
        // update of an input register, that of any other mapping as the timeout of an output
        // register.
        const bool op = FMapping->IsOutputMapping240c();
        setWindowTitle(op ? QStringLiteral("Input Update Configuration")
                          : QStringLiteral("Comm's Fail Timeout Configuration"));
        Type_Label->setText(op ? QStringLiteral("Input Register") : QStringLiteral("Output Register"));
        Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
        Address_Label->setText(FCaption);
        // Fixed texts, matching the limits that Gateway240cTimerText applies to a time other than
        // zero.
        MinValue_Label->setText(QStringLiteral("00:00:00:10"));
        MaxValue_Label->setText(QStringLiteral("42:15:00:00"));
        DisplayUpdateTime(FMapping->GetTimer());
    } else if (FUpdateTime) {
        FUnit = UnitByID(FUpdateTime->GetUnitID());
        QString name;
        FUpdateTime->GetStoredName(FUpdateTime->GetIOType(), name);
        setWindowTitle(name + QStringLiteral(" Configuration"));
        Type_Label->setText(name);
        Address_Label->setText(QString::number(FUpdateTime->GetNumber()));
        Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
        DisplayUpdateTime(FUpdateTime->GetUpdateTime());
        // The check works on a copy that the unit may change. A time that is accepted but altered
        // is stored and shown right away, before OK is pressed.
        QString time = FUpdateTime->GetUpdateTime();
        QString maximum, minimum;
        if (FUnit && FUnit->GetUpdateTimeValue(time, quint8(FUpdateTime->GetIOType()), false, maximum, minimum)) {
            if (time != FUpdateTime->GetUpdateTime()) {
                FUpdateTime->SetUpdateTime(time);
                DisplayUpdateTime(time);
            }
        }
        // Both limits stay empty when no unit is found.
        MaxValue_Label->setText(maximum);
        MinValue_Label->setText(minimum);
    }
    // Comes last so that it overrides the type and address texts set by either branch above.
    if (Multiple) {
        Type_Label->setText(MultipleText);
        Address_Label->setText(MultipleText);
    }
}

void TTheUpdatetimesForm::DisplayUpdateTime(const QString& text)
{
    const QList<QLineEdit*> boxes = {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit};
    // A time that is not set shows four empty boxes and says so: a "-1" in
    // the days box would make any time typed after it negative.
    const bool notSet = text.trimmed() == TUpdateTime::NotSet;
    // Splits at the colons. Fields that are missing stay empty and anything past the fourth is
    // dropped: "1:2:3" fills days, hours and minutes and leaves the seconds blank.
    QStringList fields(4);
    int index = 0;
    for (const QChar c : notSet ? QString() : text) {
        if (c == u':') {
            ++index;
            continue;
        }
        if (index < 4)
            fields[index] += c;
    }
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(fields[i]);
    NotSet_Label->setVisible(notSet);
    // Tested on the whole text after the boxes are filled, so a disabled time still shows its own
    // fields, locked until the tick is removed.
    const bool disabled = text == TUpdateTime::Disabled;
    Disable_CheckBox->setChecked(disabled);
    SetBoxesEnabled(!disabled);
}

void TTheUpdatetimesForm::Disable_CheckBoxClick()
{
    // Either way the user has now made a choice, so the notice no longer applies.
    NotSet_Label->hide();
    if (Disable_CheckBox->isChecked()) {
        // The tick itself is not stored. OK reads the boxes, so these zeros are what carries the
        // choice into the row.
        for (QLineEdit* edit : {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit})
            edit->setText(QStringLiteral("00"));
        SetBoxesEnabled(false);
    } else {
        // The zeros stay in the boxes as a starting point for typing.
        SetBoxesEnabled(true);
    }
}

namespace {

// Every box holds a whole number (the seconds of an I/O update time may
// carry a fraction); the message when one does not.
bool UpdateTimeBoxesReadable(const QList<QLineEdit*>& boxes, bool fractionalSeconds)
{
    // Stops at the first box that fails, so one click gives one message.
    for (int i = 0; i < boxes.size(); ++i) {
        const QString text = boxes[i]->text().trimmed();
        bool ok = false;
        // With fractions allowed, "2.5" passes in the last box and fails in the minutes box. A
        // negative number or an empty text fails in each of them.
        if (fractionalSeconds && i == boxes.size() - 1) {
            double seconds = 0;
            ok = TextToFiniteNumber(text, seconds) && seconds >= 0;
        } else {
            const qint64 value = text.toLongLong(&ok);
            ok = ok && value >= 0;
        }
        if (!ok) {
            ShowError(QStringLiteral("Please ensure that all edit boxes have an integer value entered"));
            return false;
        }
    }
    return true;
}

} // namespace

bool TTheUpdatetimesForm::Return240cUpdateTime()
{
    const QList<QLineEdit*> boxes = {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit};
    qint64 values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // An empty or non-numeric box gives ok = false, and the method returns before the mapping
        // is touched.
        values[i] = boxes[i]->text().toLongLong(&ok);
        if (!ok) {
            ShowError(QStringLiteral("Please ensure that all edit boxes have an integer value entered"));
            return false;
        }
    }
    // What is stored can differ from what was typed: 99 minutes 30 seconds are 5970 seconds, above
    // 1023, so the timer becomes "00:01:39:00".
    if (FMapping)
        FMapping->SetTimer(Gateway240cTimerText(values[0], values[1], values[2], values[3]));
    return true;
}

bool TTheUpdatetimesForm::StoreUpdateTime()
{
    const QList<QLineEdit*> boxes = {Days_Edit, Hours_Edit, Mins_Edit, Secs_Edit};
    // Empty boxes are looked for first because they have a message of their own; the next check
    // would report them as not being integers.
    if (std::any_of(boxes.begin(), boxes.end(), [](QLineEdit* edit) { return edit->text().isEmpty(); })) {
        ShowError(QStringLiteral("Please ensure that all edit boxes have a value entered"));
        return false;
    }
    if (!UpdateTimeBoxesReadable(boxes, true))
        return false;
    // The fields are joined as typed, without the folding into seconds that gateway timers get;
    // any adjustment is left to the unit.
    QString time = Days_Edit->text() + u':' + Hours_Edit->text() + u':' + Mins_Edit->text() + u':' + Secs_Edit->text();
    // The typed time goes in first and stays when there is no unit or the unit does not accept it.
    // An accepted time replaces it below, in the form the unit gave it.
    FUpdateTime->SetUpdateTime(time);
    QString maximum, minimum;
    TUnit* unit = UnitByID(FUpdateTime->GetUnitID());
    if (unit && unit->GetUpdateTimeValue(time, quint8(FUpdateTime->GetIOType()), false, maximum, minimum)) {
        FUpdateTime->SetUpdateTime(time);
        MaxValue_Label->setText(maximum);
        MinValue_Label->setText(minimum);
    }
    return true;
}

void TTheUpdatetimesForm::OK_BitBtnClick()
{
    // A time that cannot be stored is told and the dialog stays open.
    if (FMapping ? !Return240cUpdateTime() : FUpdateTime && !StoreUpdateTime())
        return;
    done(mrOk);
}

// ---- Sensitivities --------------------------------------------------------------------------------

int IOTypeToSensitivityKind(int ioType)
{
    // The number tells GetSensitivityValue which check to make. Kind 4 is missing here because it
    // belongs to setpoints, where TTheSetPointConfig_Form::CheckValue passes it. An I/O type not
    // listed raises an exception, so a new type needs a case before the sensitivity dialog can
    // store it.
    switch (TIOType(ioType)) {
    case TIOType::AIN:
        return 1;
    case TIOType::PINRATE:
        return 2;
    case TIOType::BATTVS:
        return 5;
    default:
        throw Exception(QStringLiteral("Application Error: Invalid IO Type for this form"));
    }
}

TTheSensConfig_Form::TTheSensConfig_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheSensConfig_Form"));
    setWindowTitle(QStringLiteral("Sensitivity Configuration"));
    HideBorderIcons();
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddIdentityRows(grid, this, Unit_Label, &IOType_Label, "IOType_Label", Address_Label);
    Sensitivity_Edit = NewNamedControl<QLineEdit>("Sensitivity_Edit", this);
    SetActiveControl(Sensitivity_Edit);
    Units_Label = NewLabel("Units_Label", this);
    auto* value = new QHBoxLayout;
    value->addWidget(Sensitivity_Edit);
    value->addWidget(Units_Label);
    grid->addWidget(new QLabel(QStringLiteral("Sensitivity"), this), 3, 0);
    grid->addLayout(value, 3, 1);
    column->addLayout(grid);
    column->addWidget(NewRangeGroup(this, QStringLiteral("Range"), MaxValue_Label, MinValue_Label));
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TTheSensConfig_Form::~TTheSensConfig_Form() = default;

void TTheSensConfig_Form::SetRow(TObjectBasic* data)
{
    // The row may be the sensitivity itself or an input/output that has one. When neither gives a
    // sensitivity the pointer stays null; FormShow then leaves the controls alone and OK closes
    // without storing.
    FSensitivity = dynamic_cast<TSensitivity*>(data);
    if (!FSensitivity)
        if (auto* io = dynamic_cast<TInputOutput*>(data))
            FSensitivity = io->GetSensitivity();
}

void TTheSensConfig_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

void TTheSensConfig_Form::FormShow()
{
    if (!FSensitivity)
        return;
    FUnit = UnitByID(FSensitivity->GetUnitID());
    QString type = QStringLiteral("NONE");
    QString units;
    int kind = 1;
    if (FSensitivity->GetIOType() == TIOType::AIN) {
        type = QStringLiteral("AIN");
        units = QStringLiteral("%");
    } else if (FSensitivity->GetIOType() == TIOType::PINRATE) {
        type = QStringLiteral("PINRATE");
        units = QStringLiteral("%");
        kind = 2;
    }
    IOType_Label->setText(type);
    Units_Label->setText(units);
    Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
    Address_Label->setText(QString::number(FSensitivity->GetNumber()));
    Sensitivity_Edit->setText(FSensitivity->GetValue());
    // A copy, passed along to obtain the limits. Whatever the check does to it is dropped, and the
    // box keeps showing the stored value.
    QString value = FSensitivity->GetValue();
    QString maximum, minimum;
    if (IsDriverUnit(FUnit))
        FUnit->GetSensitivityValue(value, maximum, minimum, kind);
    else
        FSensitivity->CheckValue(value, maximum, minimum);
    // The limits carry the same unit text as the entry, for example "%" for an AIN sensitivity.
    MaxValue_Label->setText(maximum + u' ' + units);
    MinValue_Label->setText(minimum + u' ' + units);
    if (Multiple) {
        IOType_Label->setText(MultipleText);
        Address_Label->setText(MultipleText);
    }
}

void TTheSensConfig_Form::OK_BitBtnClick()
{
    if (FSensitivity) {
        // Text that is not accepted as a number ends the click here, with the dialog open and the
        // row unchanged.
        if (!CheckFloatEntry(Sensitivity_Edit->text()))
            return;
        // Worked out before the unit is looked at, so an I/O type without a kind raises its
        // exception even when the row's own check would be used.
        const int kind = IOTypeToSensitivityKind(int(FSensitivity->GetIOType()));
        TUnit* unit = UnitByID(FSensitivity->GetUnitID());
        QString value = Sensitivity_Edit->text();
        QString maximum, minimum;
        const bool accepted = IsDriverUnit(unit) ? unit->GetSensitivityValue(value, maximum, minimum, kind)
                                                 : FSensitivity->CheckValue(value, maximum, minimum);
        if (!accepted) {
            ShowError(QStringLiteral("Sensitivity is outside specified range"));
            return;
        }
        // Stores the text as the check left it, which need not be the text in the box.
        FSensitivity->SetValue(value);
    }
    done(mrOk);
}

// ---- Set points -----------------------------------------------------------------------------------

TTheSetPointConfig_Form::TTheSetPointConfig_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("TheSetPointConfig_Form"));
    setWindowTitle(QStringLiteral("Setpoint Configuration"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Unit_Label = NewLabel("Unit_Label", this);
    Name_Label = NewLabel("Name_Label", this);
    grid->addWidget(new QLabel(QStringLiteral("Unit"), this), 0, 0);
    grid->addWidget(Unit_Label, 0, 1, 1, 2);
    grid->addWidget(Name_Label, 1, 0, 1, 3);
    High_Edit = NewNamedControl<QLineEdit>("High_Edit", this);
    SetActiveControl(High_Edit);
    HiSP_Label = NewLabel("HiSP_Label", this);
    Low_Edit = NewNamedControl<QLineEdit>("Low_Edit", this);
    LoSP_Label = NewLabel("LoSP_Label", this);
    grid->addWidget(new QLabel(QStringLiteral("High Setpoint"), this), 2, 0);
    grid->addWidget(High_Edit, 2, 1);
    grid->addWidget(HiSP_Label, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Low Setpoint"), this), 3, 0);
    grid->addWidget(Low_Edit, 3, 1);
    grid->addWidget(LoSP_Label, 3, 2);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addWidget(NewRangeGroup(this, QStringLiteral("Range"), MaxValue_Label, MinValue_Label));
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TTheSetPointConfig_Form::~TTheSetPointConfig_Form() = default;

// Keeps the pointer and not a copy, so the setpoint has to live as long as the dialog uses it.
void TTheSetPointConfig_Form::SetSetpoint(TSetpoint* setpoint)
{
    FSetpoint = setpoint;
}

void TTheSetPointConfig_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

bool TTheSetPointConfig_Form::CheckValue(QString& value, QString& maximum, QString& minimum) const
{
    // Relies on FUnit, so both callers fetch the owner unit before they call this.
    if (!IsDriverUnit(FUnit))
        return FSetpoint->CheckValue(value, maximum, minimum);
    // For a driver unit the caption picks the check: one containing "Battery" or "Supply" uses
    // sensitivity kind 4, others the setpoint check. The comparison is case-sensitive, so
    // rewording a caption can change the limits applied.
    const QString caption = FSetpoint->GetCaption();
    if (caption.contains(QLatin1String("Battery")) || caption.contains(QLatin1String("Supply")))
        return FUnit->GetSensitivityValue(value, maximum, minimum, 4);
    return FUnit->GetSetpointValue(value, maximum, minimum);
}

void TTheSetPointConfig_Form::FormShow()
{
    if (!FSetpoint)
        return;
    FUnit = FSetpoint->GetOwnerUnit();
    const QString units = FSetpoint->GetUnits();
    HiSP_Label->setText(units);
    LoSP_Label->setText(units);
    Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
    Name_Label->setText(Multiple ? MultipleText : FSetpoint->GetCaption());
    High_Edit->setText(FSetpoint->GetHighSetpoint());
    Low_Edit->setText(FSetpoint->GetLowSetpoint());
    // One range is shown for both boxes. It is asked for with a copy of the high setpoint, and the
    // verdict on that value is ignored here.
    QString value = FSetpoint->GetHighSetpoint();
    QString maximum, minimum;
    CheckValue(value, maximum, minimum);
    MaxValue_Label->setText(maximum + u' ' + units);
    MinValue_Label->setText(minimum + u' ' + units);
}

void TTheSetPointConfig_Form::OK_BitBtnClick()
{
    // With nothing to edit, OK still counts as accepted.
    if (!FSetpoint) {
        done(mrOk);
        return;
    }
    FUnit = FSetpoint->GetOwnerUnit();
    double high = 0;
    double low = 0;
    // Both texts have to be finite numbers before they can be compared, since the comparison below
    // works on the parsed values.
    if (!TextToFiniteNumber(High_Edit->text(), high) || !TextToFiniteNumber(Low_Edit->text(), low)) {
        ShowError(QStringLiteral("One of the values entered is not a valid number."));
        return;
    }
    // Equal values are refused too: 12 and 12 give the same message as 11 and 12.
    if (high <= low) {
        ShowError(QStringLiteral("High Setpoint is Lower than Low Setpoint"));
        return;
    }
    QString highText = High_Edit->text();
    QString lowText = Low_Edit->text();
    QString maximum, minimum;
    // Both values are checked before either is stored, so a refused low setpoint cannot leave a
    // new high one beside the old low one.
    if (!CheckValue(highText, maximum, minimum) || !CheckValue(lowText, maximum, minimum)) {
        ShowError(QStringLiteral("Error saving data."));
        return;
    }
    FSetpoint->SetHighSetpoint(highText);
    FSetpoint->SetLowSetpoint(lowText);
    done(mrOk);
}

int EditSetpointDialog(TSetpoint& setpoint, bool multiple)
{
    // The form lives for this call alone. The setpoint and the flag are set before ShowModal
    // because FormShow reads them, and the modal result tells the caller whether the values were
    // stored.
    TTheSetPointConfig_Form form;
    form.SetSetpoint(&setpoint);
    form.Multiple = multiple;
    return form.ShowModal();
}

// ---- Pulse counts ---------------------------------------------------------------------------------

TThePinConfig_Form::TThePinConfig_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("ThePinConfig_Form"));
    setWindowTitle(QStringLiteral("Pulsed Input Count Configuration"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Unit_Label = NewLabel("Unit_Label", this);
    Label_IO = NewLabel("Label_IO", this);
    grid->addWidget(new QLabel(QStringLiteral("Unit"), this), 0, 0);
    grid->addWidget(Unit_Label, 0, 1);
    grid->addWidget(Label_IO, 1, 0, 1, 2);
    Sens_Edit = NewNamedControl<QLineEdit>("Sens_Edit", this);
    SetActiveControl(Sens_Edit);
    SpinUp_Button = NewNamedControl<QToolButton>("SpinUp_Button", this);
    SpinUp_Button->setArrowType(Qt::UpArrow);
    SpinDown_Button = NewNamedControl<QToolButton>("SpinDown_Button", this);
    SpinDown_Button->setArrowType(Qt::DownArrow);
    auto* sensitivity = new QHBoxLayout;
    sensitivity->addWidget(Sens_Edit);
    sensitivity->addWidget(SpinUp_Button);
    sensitivity->addWidget(SpinDown_Button);
    grid->addWidget(new QLabel(QStringLiteral("Sensitivity"), this), 2, 0);
    grid->addLayout(sensitivity, 2, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    SensRange_GroupBox =
        NewRangeGroup(this, QStringLiteral("Sensitivity Range:"), SensMax_Label, SensMin_Label, "SensMax_Label",
                      "SensMin_Label", QStringLiteral("Maximum:"), QStringLiteral("Minimum:"));
    column->addWidget(SensRange_GroupBox);
    Div10_CheckBox = NewNamedControl<QCheckBox>("Div10_CheckBox", this, QStringLiteral("Divide Input by 10"));
    column->addWidget(Div10_CheckBox);
    auto* divide = new QHBoxLayout;
    DivideBy_Label = NewLabel("DivideBy_Label", this, QStringLiteral("Divide Input By"));
    DivideBy_SpinEdit = NewNamedControl<QSpinBox>("DivideBy_SpinEdit", this);
    // These bounds also supply the "Divide By Range" labels, so FormShow follows a change made
    // here.
    DivideBy_SpinEdit->setRange(1, 256);
    DivideBy_SpinEdit->setValue(1);
    divide->addWidget(DivideBy_Label);
    divide->addWidget(DivideBy_SpinEdit, 1);
    column->addLayout(divide);
    DivideRange_GroupBox =
        NewRangeGroup(this, QStringLiteral("Divide By Range:"), DivideMax_Label, DivideMin_Label, "DivideMax_Label",
                      "DivideMin_Label", QStringLiteral("Maximum:"), QStringLiteral("Minimum:"));
    column->addWidget(DivideRange_GroupBox);
    FastPins_CheckBox =
        NewNamedControl<QCheckBox>("FastPins_CheckBox", this, QStringLiteral("Enable Fast Pulsed Inputs"));
    ShaftEnc_CheckBox = NewNamedControl<QCheckBox>("ShaftEnc_CheckBox", this, QStringLiteral("Enable Shaft Encoder"));
    column->addWidget(FastPins_CheckBox);
    column->addWidget(ShaftEnc_CheckBox);
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(SpinUp_Button, &QToolButton::clicked, this, [this] { SpinButton1UpClick(); });
    connect(SpinDown_Button, &QToolButton::clicked, this, [this] { SpinButton1DownClick(); });
    // Reacts to typing alone; the setText in ShowCurrent does not lead back into Sens_EditChange.
    connect(Sens_Edit, &QLineEdit::textEdited, this, [this] { Sens_EditChange(); });
}

TThePinConfig_Form::~TThePinConfig_Form() = default;

// Any other kind of row gives null, which FormShow and OK both test for.
void TThePinConfig_Form::SetRow(TObjectBasic* data)
{
    FCount = dynamic_cast<TPulsedInputCount*>(data);
}

void TThePinConfig_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

void TThePinConfig_Form::ShowCurrent()
{
    Sens_Edit->setText(QString::number(FCurrent));
}

void TThePinConfig_Form::FormShow()
{
    if (!FCount)
        return;
    FUnit = FCount->GetOwnerUnit();
    // Set before anything reads FCurrent, because the arrows and OK clamp to these limits.
    FMinimum = SensitivityMinimum;
    FMaximum = SensitivityMaximum;
    Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
    Label_IO->setText(FCount->GetCaption());
    // Null without an owner unit, which turns off both the sensitivity and the shaft encoder
    // below.
    const TUnitTypeCapabilities* capabilities = FUnit ? &FUnit->Capabilities() : nullptr;
    if (capabilities && capabilities->Pin_Sensitivities) {
        Sens_Edit->setEnabled(true);
        Sens_Edit->setText(FCount->GetSensitivity());
        bool ok = false;
        const qint64 value = FCount->GetSensitivity().toLongLong(&ok);
        // A stored text that is no number is still shown as it is, but the arrows then count from
        // the minimum.
        FCurrent = ok ? value : FMinimum;
        SensMax_Label->setText(QString::number(FMaximum));
        SensMin_Label->setText(QString::number(FMinimum));
        SensRange_GroupBox->setVisible(true);
    } else {
        Sens_Edit->setEnabled(false);
        // This text is no number. OK tests whether the box is enabled before reading it, otherwise
        // it would be refused as an invalid sensitivity.
        Sens_Edit->setText(QStringLiteral("na"));
        SensRange_GroupBox->setVisible(false);
    }
    SpinUp_Button->setEnabled(Sens_Edit->isEnabled());
    SpinDown_Button->setEnabled(Sens_Edit->isEnabled());
    const bool fast = FCount->IsFastPinAllowed();
    FastPins_CheckBox->setEnabled(fast);
    // A stored flag is shown as unticked when the input does not allow it. The check box is then
    // disabled, so OK leaves the stored flag alone.
    FastPins_CheckBox->setChecked(fast && FCount->GetFastPin());
    // The shaft encoder is offered on odd input numbers: 1 and 3 qualify, 2 and 4 do not.
    const bool shaft = capabilities && capabilities->Shaft_Encoder && FCount->GetNumber() % 2 == 1;
    ShaftEnc_CheckBox->setEnabled(shaft);
    ShaftEnc_CheckBox->setChecked(shaft && FCount->GetShaftEncoder());
    DivideMax_Label->setText(QString::number(DivideBy_SpinEdit->maximum()));
    DivideMin_Label->setText(QString::number(DivideBy_SpinEdit->minimum()));
    // Three cases: a fixed divide by 10, a free divider, or neither. Besides showing the right
    // controls, each case sets their enabled state, and that state is what OK goes by when it
    // chooses what to store. In the last case the check box stays visible but disabled, so nothing
    // is stored for it.
    if (FCount->CanDivideBy10()) {
        Div10_CheckBox->setVisible(true);
        Div10_CheckBox->setEnabled(true);
        Div10_CheckBox->setChecked(FCount->GetDivideBy10());
        for (QWidget* control : {static_cast<QWidget*>(DivideBy_SpinEdit), static_cast<QWidget*>(DivideBy_Label),
                                 static_cast<QWidget*>(DivideRange_GroupBox)})
            control->setVisible(false);
        DivideBy_SpinEdit->setEnabled(false);
    } else if (FCount->HasDivider()) {
        Div10_CheckBox->setVisible(false);
        Div10_CheckBox->setEnabled(false);
        Div10_CheckBox->setChecked(false);
        for (QWidget* control : {static_cast<QWidget*>(DivideBy_SpinEdit), static_cast<QWidget*>(DivideBy_Label),
                                 static_cast<QWidget*>(DivideRange_GroupBox)})
            control->setVisible(true);
        DivideBy_SpinEdit->setEnabled(true);
        // A divider text that is no number converts to 0, which the spin box raises to its minimum
        // of 1; a value above 256 is cut to 256.
        DivideBy_SpinEdit->setValue(FCount->GetDivider().toInt());
    } else {
        Div10_CheckBox->setVisible(true);
        Div10_CheckBox->setEnabled(false);
        Div10_CheckBox->setChecked(false);
        for (QWidget* control : {static_cast<QWidget*>(DivideBy_SpinEdit), static_cast<QWidget*>(DivideBy_Label),
                                 static_cast<QWidget*>(DivideRange_GroupBox)})
            control->setVisible(false);
        DivideBy_SpinEdit->setEnabled(false);
    }
}

void TThePinConfig_Form::SpinButton1UpClick()
{
    // Clamping after the step stops the count at the maximum and also brings back a typed value
    // that lies outside the range.
    FCurrent = std::clamp(FCurrent + 1, FMinimum, FMaximum);
    ShowCurrent();
}

void TThePinConfig_Form::SpinButton1DownClick()
{
    FCurrent = std::clamp(FCurrent - 1, FMinimum, FMaximum);
    ShowCurrent();
}

void TThePinConfig_Form::Sens_EditChange()
{
    bool ok = false;
    const qint64 value = Sens_Edit->text().toLongLong(&ok);
    // Unreadable text keeps the last number, so the arrows go on from there. The value is not
    // clamped yet, because a number still being typed may be too small for a moment.
    if (ok)
        FCurrent = value;
}

void TThePinConfig_Form::OK_BitBtnClick()
{
    if (FCount) {
        // A sensitivity that is no number is told before anything is stored.
        if (Sens_Edit->isEnabled()) {
            bool ok = false;
            const qint64 value = Sens_Edit->text().toLongLong(&ok);
            if (!ok) {
                ShowError(QStringLiteral("Invalid sensitivity entered"));
                return;
            }
            // A number outside the range is not refused but moved to the nearest limit, and the
            // box is updated to what gets stored.
            FCurrent = std::clamp(value, FMinimum, FMaximum);
            ShowCurrent();
            FCount->SetSensitivity(QString::number(FCurrent));
        }
        // FormShow enables at most one of the two divide controls, so at most one of these setters
        // runs.
        if (Div10_CheckBox->isEnabled())
            FCount->SetDivideBy10(Div10_CheckBox->isChecked());
        else if (DivideBy_SpinEdit->isEnabled())
            FCount->SetDivider(QString::number(DivideBy_SpinEdit->value()));
        // A disabled box may show no tick although the flag is stored, so its state must not be
        // written back. The same holds for the shaft encoder below.
        if (FastPins_CheckBox->isEnabled())
            FCount->SetFastPin(FastPins_CheckBox->isChecked());
        if (ShaftEnc_CheckBox->isEnabled())
            FCount->SetShaftEncoder(ShaftEnc_CheckBox->isChecked());
    }
    // The caller refreshes its list whatever the result.
    done(mrCancel);
}

// ---- Pulse rates ----------------------------------------------------------------------------------

TThePulsedInputRate_Form::TThePulsedInputRate_Form(QWidget* owner) : TForm_View(owner)
{
    setObjectName(QStringLiteral("ThePulsedInputRate_Form"));
    setWindowTitle(QStringLiteral("Pulsed Input Rate Configuration"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The two null arguments leave out the type row, so the rate entry follows in row 2.
    AddIdentityRows(grid, this, Unit_Label, nullptr, nullptr, Address_Label);
    Rate_Edit = NewNamedControl<QLineEdit>("Rate_Edit", this);
    SetActiveControl(Rate_Edit);
    auto* rate = new QHBoxLayout;
    rate->addWidget(Rate_Edit);
    rate->addWidget(new QLabel(QStringLiteral("Hz"), this));
    grid->addWidget(new QLabel(QStringLiteral("Rate"), this), 2, 0);
    grid->addLayout(rate, 2, 1);
    column->addLayout(grid);
    column->addWidget(NewRangeGroup(this, QStringLiteral("Possible Range"), MaxValue_Label, MinValue_Label));
    OK_BitBtn = NewOKButton(this);
    Cancel_BitBtn = NewCancelButton(this);
    AddOKCancelRow(column, OK_BitBtn, Cancel_BitBtn);
    connect(OK_BitBtn, &QPushButton::clicked, this, [this] {
        if (!ApplyInCommand([this] { OK_BitBtnClick(); }))
            done(mrCancel);
    });
    connect(Cancel_BitBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TThePulsedInputRate_Form::~TThePulsedInputRate_Form() = default;

void TThePulsedInputRate_Form::SetRow(TObjectBasic* data)
{
    FRate = dynamic_cast<TPulsedInputRate*>(data);
}

void TThePulsedInputRate_Form::showEvent(QShowEvent* event)
{
    TForm_View::showEvent(event);
    FormShow();
}

bool TThePulsedInputRate_Form::CheckRate(QString& value, QString& maximum, QString& minimum) const
{
    // The driver check is also given the input number, while the row's own check works without it.
    // FRate must be set and FUnit fetched before this is called.
    if (IsDriverUnit(FUnit))
        return FUnit->GetPulsedRateValue(value, maximum, minimum, FRate->GetNumber());
    return FRate->GetPulsedRateValue(value, maximum, minimum);
}

void TThePulsedInputRate_Form::FormShow()
{
    if (!FRate)
        return;
    FUnit = FRate->GetOwnerUnit();
    QString value = FRate->GetRateScale();
    QString maximum, minimum;
    CheckRate(value, maximum, minimum);
    MaxValue_Label->setText(maximum);
    MinValue_Label->setText(minimum);
    Unit_Label->setText(FUnit ? FUnit->GetUnitName() : QString());
    Address_Label->setText(Multiple ? MultipleText : QString::number(FRate->GetNumber()));
    // Shows the text as the check left it, so a rate adjusted there appears adjusted; the row
    // itself is not changed until OK.
    Rate_Edit->setText(value);
}

void TThePulsedInputRate_Form::OK_BitBtnClick()
{
    if (FRate) {
        FUnit = FRate->GetOwnerUnit();
        QString value = Rate_Edit->text();
        QString maximum, minimum;
        // There is no separate test for a number, so whatever the check refuses gets this one
        // message and leaves the stored rate as it was.
        if (!CheckRate(value, maximum, minimum)) {
            ShowError(QStringLiteral("Rate is outside specified range"));
            return;
        }
        // The checked text is stored, including any change CheckRate made to it.
        FRate->SetRateScale(value);
    }
    done(mrOk);
}
