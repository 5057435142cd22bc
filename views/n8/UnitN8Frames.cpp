/*
 * Builds the pages that show and edit a project unit: its name, type, notes, addresses and
 * identification fields, with buttons to program, load and delete it. A base page holds the common
 * boxes; one branch adds the address and broadcast rows and then the N8 extras, the other adds the
 * radio network box. A page is built and bound to its unit in the constructors, and LoadView then
 * fills it through LoadAllFields, which each level extends or replaces. Edits run the other way:
 * Enter or loss of focus commits them as project edits, and messages from the model reload the
 * parts concerned. Load and delete are queued, because the page may be gone when they end.
 */
#include "views/n8/UnitN8Frames.h"

#include "foundation/core/Exceptions.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/Utilities.h"
#include "n8model/network/Networks.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/frames/FrameViewFieldDynamic.h"
#include "views/frames/FrameViewFieldString.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Says which pair of cookies a queued command uses: FLoadCookies for a load, FDeleteCookies for a
// delete.
enum TDeferredCommand
{
    DeferredLoad,
    DeferredDelete
};

// Zero is kept to mean that no command is waiting, so a cookie must not be zero. The upper bound
// is exclusive, so the draw gives 1 to 2147483646.
quint32 DrawCookie()
{
    quint32 cookie = 0;
    while (cookie == 0)
        cookie = static_cast<quint32>(QRandomGenerator::global()->bounded(1, 2147483647));
    return cookie;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A label draws its text with the WindowText role; the rest of its palette is copied unchanged.
void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QColor WindowTextColour()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// The names of the identification fields an N8 page edits, in order.
const QStringList IdentificationFields = {"Username",    "Password", "Owner",         "Contact",
                                          "Description", "Location", "Config Version"};

// The unit's login password is typed and shown masked; the field keeps
// and writes it as it is.
void MaskPasswordEditor(TFieldListDynamic& fields, const TFieldDynamic* field, TFrame_View* editor)
{
    // The fields are compared by address, so only the list's own Password field matches. Without
    // such a field the lookup cannot equal a real one, and no editor is masked.
    if (field != fields.FieldByName(QStringLiteral("Password")))
        return;
    if (auto* text = dynamic_cast<TFrame_ViewFieldString*>(editor))
        text->Edit_FieldValue->setEchoMode(QLineEdit::Password);
}

} // namespace

// Radio and serial addresses meet without a gap or overlap: 95 is a radio address, 96 a serial
// one, and 0 or 128 neither.
bool IsRadioUnitAddress(qint32 address)
{
    return address >= 1 && address <= 95;
}

bool IsSerialUnitAddress(qint32 address)
{
    return address >= 96 && address <= 127;
}

// ---- TFrame_ViewUnitBase ------------------------------------------------------------------------------

TFrame_ViewUnitBase::TFrame_ViewUnitBase(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_ViewUnitBase(parent, object, TObjectArray(), componentName)
{}

// While this constructor runs, the calls reach this class's own Build and BindUnit, even if a
// derived class has its own. That is why each derived constructor calls its versions again
// afterwards. No values are shown until LoadView.
TFrame_ViewUnitBase::TFrame_ViewUnitBase(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                         const QString& componentName)
    : TFrame_View(parent, object, objects, componentName)
{
    Build();
    BindUnit();
}

void TFrame_ViewUnitBase::Build()
{
    // The page scrolls when the navigator's pane is shorter than it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox_Page"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("Panel_Page"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    // Derived pages insert their widgets by position, so the order here matters: title 0, details
    // 1, communications 2, notes 3, options 4, then the stretch. Adding a box in front of one of
    // these shifts what they insert.
    PageLayout = layout;
    Label_Title = new QLabel(this);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    QFont titleFont = Label_Title->font();
    titleFont.setBold(true);
    // The title is half as large again as the label's normal font; 10 points become 15.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    Label_Title->setFont(titleFont);
    layout->addWidget(Label_Title);

    GroupBox_UnitDetails = new QGroupBox(QStringLiteral("Unit Details"), this);
    GroupBox_UnitDetails->setObjectName(QStringLiteral("GroupBox_UnitDetails"));
    DetailsLayout = new QFormLayout(GroupBox_UnitDetails);
    Label_UnitType = new QLabel(GroupBox_UnitDetails);
    Label_UnitType->setObjectName(QStringLiteral("Label_UnitType"));
    DetailsLayout->addRow(QStringLiteral("Unit Type"), Label_UnitType);
    Edit_UnitName = new QLineEdit(GroupBox_UnitDetails);
    Edit_UnitName->setObjectName(QStringLiteral("Edit_UnitName"));
    Edit_UnitName->setMaxLength(50);
    // Enter, Escape and leaving the field are handled in eventFilter; without the filter a typed
    // name would not be committed by them.
    Edit_UnitName->installEventFilter(this);
    DetailsLayout->addRow(QStringLiteral("Device Name"), Edit_UnitName);
    layout->addWidget(GroupBox_UnitDetails);

    GroupBox_Communications = new QGroupBox(QStringLiteral("Communications"), this);
    GroupBox_Communications->setObjectName(QStringLiteral("GroupBox_Communications"));
    auto* comms = new QHBoxLayout(GroupBox_Communications);
    Button_ProgramUnit =
        MakeButton(GroupBox_Communications, QStringLiteral("Button_ProgramUnit"), QStringLiteral("&Program Unit"));
    Button_ProgramUnit->setToolTip(QStringLiteral("Write Configuration To Unit"));
    Button_LoadUnit =
        MakeButton(GroupBox_Communications, QStringLiteral("Button_LoadUnit"), QStringLiteral("&Load Unit"));
    Button_LoadUnit->setToolTip(QStringLiteral("Read Configuration From Unit"));
    Button_MonitorComms =
        MakeButton(GroupBox_Communications, QStringLiteral("Button_MonitorComms"), QStringLiteral("Monitor Comms"));
    Button_IODiagnostics =
        MakeButton(GroupBox_Communications, QStringLiteral("Button_IODiagnostics"), QStringLiteral("IO Diagnostics"));
    Button_Terminal =
        MakeButton(GroupBox_Communications, QStringLiteral("Button_Terminal"), QStringLiteral("Terminal"));
    Label_ResetCountdown = new QLabel(GroupBox_Communications);
    Label_ResetCountdown->setObjectName(QStringLiteral("Label_ResetCountdown"));
    // Hidden until UpdateResetCountdown finds time left.
    Label_ResetCountdown->hide();
    // The casts give the list one element type; the buttons and the label are of different
    // classes, and the type could not be deduced otherwise.
    for (QWidget* control : {static_cast<QWidget*>(Button_ProgramUnit), static_cast<QWidget*>(Button_LoadUnit),
                             static_cast<QWidget*>(Button_MonitorComms), static_cast<QWidget*>(Button_IODiagnostics),
                             static_cast<QWidget*>(Button_Terminal), static_cast<QWidget*>(Label_ResetCountdown)})
        comms->addWidget(control);
    comms->addStretch(1);
    layout->addWidget(GroupBox_Communications);

    GroupBox_Notes = new QGroupBox(QStringLiteral("Notes"), this);
    GroupBox_Notes->setObjectName(QStringLiteral("GroupBox_Notes"));
    GroupBox_Notes->setMinimumSize(517, 125);
    auto* notes = new QVBoxLayout(GroupBox_Notes);
    Memo_Notes = new QPlainTextEdit(GroupBox_Notes);
    Memo_Notes->setObjectName(QStringLiteral("Memo_Notes"));
    Memo_Notes->setMinimumWidth(485);
    // The notes keep their few lines; the page's other boxes keep their room.
    Memo_Notes->setFixedHeight(93);
    Memo_Notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_Notes->installEventFilter(this);
    notes->addWidget(Memo_Notes);
    layout->addWidget(GroupBox_Notes);

    GroupBox_UnitOptions = new QGroupBox(QStringLiteral("Unit Options"), this);
    GroupBox_UnitOptions->setObjectName(QStringLiteral("GroupBox_UnitOptions"));
    auto* options = new QHBoxLayout(GroupBox_UnitOptions);
    Button_DeleteUnit =
        MakeButton(GroupBox_UnitOptions, QStringLiteral("Button_DeleteUnit"), QStringLiteral("Delete Unit"));
    options->addWidget(Button_DeleteUnit);
    options->addStretch(1);
    layout->addWidget(GroupBox_UnitOptions);
    layout->addStretch(1);

    // The timer is only set up here. UpdateResetCountdown starts it when there is time left and
    // stops it again when there is none.
    Timer_ResetCountdown = new QTimer(this);
    Timer_ResetCountdown->setObjectName(QStringLiteral("Timer_ResetCountdown"));
    Timer_ResetCountdown->setInterval(1000);
    connect(Timer_ResetCountdown, &QTimer::timeout, this, [this] { UpdateResetCountdown(); });

    connect(Button_ProgramUnit, &QPushButton::clicked, this, [this] { ProgramUnitClick(); });
    connect(Button_LoadUnit, &QPushButton::clicked, this, [this] { LoadUnitClick(); });
    connect(Button_DeleteUnit, &QPushButton::clicked, this, [this] { DeleteUnitClick(); });
    connect(Button_Terminal, &QPushButton::clicked, this, [this] { TerminalClick(); });
    connect(Button_MonitorComms, &QPushButton::clicked, this, [this] { MonitorCommsClick(); });
    connect(Button_IODiagnostics, &QPushButton::clicked, this, [this] { IODiagnosticsClick(); });
}

// A bound object that is not a unit leaves FUnit null, and the page then loads nothing and ignores
// its buttons. FUnits is null when the unit's owner is not a unit list. The radio network is left
// null for derived pages to fill in, so they must call this first.
void TFrame_ViewUnitBase::BindUnit()
{
    FUnit = dynamic_cast<TUnit*>(BoundObject);
    FUnits = FUnit ? dynamic_cast<TUnits*>(FUnit->GetOwner()) : nullptr;
    FRadioNetwork = nullptr;
}

// The base page shows nothing of a network; Notify calls this when the radio network reports a
// change, and a page with network rows does the work.
void TFrame_ViewUnitBase::LoadNetworkDetails() {}

void TFrame_ViewUnitBase::LoadAllFields()
{
    LoadUnitName();
    LoadUnitType();
    LoadNotes();
    UpdateResetCountdown();
}

// Messages from the objects attached here arrive in Notify. The radio network is attached only
// when a derived BindUnit has found one.
void TFrame_ViewUnitBase::AttachToModel()
{
    Observation().Attach(FUnit);
    if (FRadioNetwork)
        Observation().Attach(FRadioNetwork);
}

void TFrame_ViewUnitBase::LoadView()
{
    if (FUnit)
        RunUpdating([this] { LoadAllFields(); });
}

// Only a name still being typed needs committing here, since leaving the field has already
// committed it otherwise. A refused name gives false, which keeps the user on the page.
bool TFrame_ViewUnitBase::CanLeaveView()
{
    if (QApplication::focusWidget() == Edit_UnitName)
        return RunProjectEdit([this] { return CommitUnitName(); });
    return true;
}

// A general change reloads the whole page, a name change only the name and title, so that other
// entries are not disturbed. The reloads run under RunUpdating because eventFilter commits nothing
// while Updating is set.
void TFrame_ViewUnitBase::Notify(TObjectMessage message)
{
    if (!FUnit)
        return;
    if (message.Sender == FUnit) {
        switch (message.Code) {
        case omValueChanged:
            RunUpdating([this] { LoadAllFields(); });
            break;
        case omUnitNameChanged:
            RunUpdating([this] { LoadUnitName(); });
            break;
        case omExpiryTimerRestarted:
            UpdateResetCountdown();
            break;
        default:
            break;
        }
    } else if (FRadioNetwork && message.Sender == FRadioNetwork)
        LoadNetworkDetails();
}

void TFrame_ViewUnitBase::LoadUnitName()
{
    const QString name = FUnit ? FUnit->GetUnitName() : QString();
    Edit_UnitName->setText(name);
    Label_Title->setText(name);
}

void TFrame_ViewUnitBase::LoadUnitType()
{
    Label_UnitType->setText(FUnit ? FUnit->GetTypeName() : QString());
}

void TFrame_ViewUnitBase::LoadNotes()
{
    Memo_Notes->setPlainText(FUnit ? FUnit->GetNote() : QString());
}

// Runs on each tick of the timer, when the unit restarts its expiry timer and with each full load.
// It works the remaining time out anew from the clock, so a late or missed tick does not make the
// display drift.
void TFrame_ViewUnitBase::UpdateResetCountdown()
{
    qint64 seconds = 0;
    try {
        const QDateTime& expiry = FUnit ? FUnit->GetExpiryEnd() : QDateTime();
        // Rounded to the nearest second: 12400 ms left shows 12 and 12600 ms shows 13. With 400 ms
        // left the result is 0 and the countdown ends. An expiry in the past gives a negative
        // number, which ends it too.
        if (expiry.isValid())
            seconds = std::llround(QDateTime::currentDateTime().msecsTo(expiry) / 1000.0);
    } catch (...) {
        // An expiry time that cannot be read counts as no countdown.
        seconds = 0;
    }
    if (seconds > 0) {
        Label_ResetCountdown->setText(QStringLiteral("Reset countdown: %1s").arg(seconds));
        // Starting a running QTimer begins its interval again, so it is started only when idle.
        if (!Timer_ResetCountdown->isActive())
            Timer_ResetCountdown->start();
        if (Label_ResetCountdown->isHidden())
            Label_ResetCountdown->show();
    } else {
        Timer_ResetCountdown->stop();
        Label_ResetCountdown->hide();
    }
}

// The result tells the caller whether the name is settled. It is true when nothing changed, when
// the name was stored, and when unusable text was replaced by the old name; it is false only when
// the project refuses the name.
bool TFrame_ViewUnitBase::CommitUnitName()
{
    // A name left as it stands is no edit: nothing is written.
    if (!FUnit || Edit_UnitName->text() == FUnit->GetUnitName())
        return true;
    // A name the project's tables cannot hold is refused as a legacy unit's
    // page refuses it: the message, and the name in force shown again.
    if (const QString fault = ProjectTextFault(QStringLiteral("A unit name"), Edit_UnitName->text().trimmed());
        !fault.isEmpty()) {
        // The old name goes back before the message appears, so a commit triggered while the
        // message is up finds nothing changed and does not complain again.
        RunUpdating([this] { LoadUnitName(); });
        ShowError(fault);
        return true;
    }
    try {
        FUnit->SetNameChecked(Edit_UnitName->text());
        return true;
    } catch (const EProject& error) {
        // The refused text stays in the field for correction, with the reason shown beside it,
        // unlike the case above.
        ShowFieldErrorHint(error.Message(), true, Edit_UnitName, 200, 100);
        return false;
    }
}

// Unchanged text is not written. The result is true or an exception, as a note has no refused
// state that would hold the user on the page.
bool TFrame_ViewUnitBase::CommitNotes()
{
    if (FUnit && Memo_Notes->toPlainText() != FUnit->GetNote()) {
        try {
            FUnit->SetNote(Memo_Notes->toPlainText());
        } catch (...) {
            // A note the project could not store is not shown as stored.
            RunUpdating([this] { LoadNotes(); });
            // The exception goes on to the surrounding project edit, which has to learn that the
            // write failed.
            throw;
        }
    }
    return true;
}

void TFrame_ViewUnitBase::ProgramUnitClick()
{
    if (!FUnit)
        return;
    // What the window stores (the stamp of the written configuration, the
    // connection used) is one command: a write that fails puts the project
    // back and reads it again (this page with it) before its one message.
    TUnit* unit = FUnit;
    RunProjectChange(unit->GetProject(), [unit, this] {
        unit->ShowProgramForm(this);
        return true;
    });
}

// The load is queued instead of run here, because it may replace the unit and remove this page
// while the button's click is still being handled.
void TFrame_ViewUnitBase::LoadUnitClick()
{
    if (FUnit)
        PostDeferred(DeferredLoad);
}

// Queued for the same reason as the load: a delete takes the page away, and the button that was
// clicked with it.
void TFrame_ViewUnitBase::DeleteUnitClick()
{
    if (FUnit)
        PostDeferred(DeferredDelete);
}

void TFrame_ViewUnitBase::TerminalClick()
{
    if (FUnit)
        FUnit->ShowTerminal();
}

void TFrame_ViewUnitBase::MonitorCommsClick()
{
    if (FUnit)
        FUnit->ShowCommsMonitor();
}

void TFrame_ViewUnitBase::IODiagnosticsClick()
{
    if (FUnit)
        FUnit->OpenTelnetSession();
}

// Ctrl+Shift+F8 shows or hides the Terminal button. Alt is part of the mask and so must be up,
// while other modifiers such as the keypad flag are ignored. A held mouse button blocks the
// toggle. True means the key was used.
bool TFrame_ViewUnitBase::ToggleTerminalButton(int key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers chord = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key != Qt::Key_F8 || chord != (Qt::ShiftModifier | Qt::ControlModifier) ||
        QApplication::mouseButtons() != Qt::NoButton)
        return false;
    // isHidden reports the button's own state, even while the page around it is not on screen, so
    // this flips it reliably.
    Button_Terminal->setVisible(Button_Terminal->isHidden());
    return true;
}

// Stores a new pair of cookies and queues the command with a copy of them. Two quick clicks on
// Load queue two calls, but the second click replaces the pair, so the first call finds a mismatch
// and only the last one runs.
void TFrame_ViewUnitBase::PostDeferred(int command)
{
    quint32* cookies = command == DeferredLoad ? FLoadCookies : FDeleteCookies;
    cookies[0] = DrawCookie();
    cookies[1] = DrawCookie();
    // The lambda needs the values as they are now; the array may hold a newer pair by the time it
    // runs.
    const quint32 first = cookies[0];
    const quint32 second = cookies[1];
    // With the page as context object, Qt drops the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, command, first, second] { RunDeferred(command, first, second); }, Qt::QueuedConnection);
}

void TFrame_ViewUnitBase::RunDeferred(int command, quint32 first, quint32 second)
{
    quint32* cookies = command == DeferredLoad ? FLoadCookies : FDeleteCookies;
    if (first == 0 || second == 0 || first != cookies[0] || second != cookies[1])
        return;
    // The pair is cleared before the command starts, so the same request cannot run again while a
    // dialog of the command keeps the event loop going.
    cookies[0] = cookies[1] = 0;
    // The unit may have gone meanwhile (deleted or replaced elsewhere).
    if (!FUnit || !TObjectBasic::IsValidObject(FUnit))
        return;
    if (command == DeferredDelete) {
        // The delete is one command: a record the files refuse puts the
        // project back and reads it again before its one message. This
        // page is gone afterwards, whichever way it ends.
        TUnit* unit = FUnit;
        // Only the unit is captured, not the page, since the page does not outlast the delete.
        RunProjectChange(unit->GetProject(), [unit] { return unit->ConfirmAndDelete(); });
        return;
    }
    // The load is one command: what was read is stored when the worker
    // ends, whole or not at all; a write that fails puts the project back
    // and reads it again (this page with it) before its one message. A read
    // that ends early on a comms error keeps what it stored, as it always
    // did. The page may be gone afterwards either way (a unit read replaces
    // the one shown).
    TUnit* unit = FUnit;
    // A QPointer turns null when the page is destroyed, so the load is handed either a live owner
    // or null and not a stale address.
    const QPointer<QObject> owner(this);
    RunProjectChange(unit->GetProject(), [unit, owner] {
        try {
            if (auto* n8 = TUnitN8Class::AsUnitN8Class(unit))
                n8->LoadFromConnectedUnit(owner.data(), false);
            else
                unit->LoadFromUnit(false);
        } catch (const Exception& error) {
            // Two kinds of failure are told apart. A failed project write is thrown on, so that
            // the change is undone and reported by its command. Any other error, such as a lost
            // connection, is shown here, and the true below keeps what was stored before it.
            if (TProjectChangeScope::FailureNoted())
                throw;
            ShowError(error.Message());
        }
        return true;
    });
}

// Handles the keys and the loss of focus for the name and the notes alike. Errors are shown here
// because Qt does not support exceptions leaving an event handler.
bool TFrame_ViewUnitBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit_UnitName || watched == Memo_Notes) {
        try {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Enter commits only the name; in the notes it has to stay an ordinary line break,
                // so it is passed on there.
                if (watched == Edit_UnitName && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                    if (!Updating)
                        RunProjectEdit([this] { return CommitUnitName(); });
                    return true;
                }
                // Escape drops the typed text by reading the stored value again, and the key goes
                // no further.
                if (key == Qt::Key_Escape) {
                    if (watched == Edit_UnitName)
                        RunUpdating([this] { LoadUnitName(); });
                    else
                        RunUpdating([this] { LoadNotes(); });
                    return true;
                }
            } else if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // A context menu or a switch to another window takes the focus only for a while,
                // so neither commits a half-typed entry. Nothing is committed during a reload
                // either.
                if (!Updating && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    // The name or the note is one command; a failed write
                    // reads the project again once this event is done.
                    if (watched == Edit_UnitName)
                        RunProjectEdit([this] { return CommitUnitName(); });
                    else
                        RunProjectEdit([this] { return CommitNotes(); });
                }
            }
        } catch (const Exception& error) {
            ShowError(error.Message());
        }
    }
    return TFrame_View::eventFilter(watched, event);
}

// ---- TFrame_ViewUnit ----------------------------------------------------------------------------------------

TFrame_ViewUnit::TFrame_ViewUnit(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_ViewUnit(parent, object, TObjectArray(), componentName)
{}

// Build here is this class's own and adds rows to the details box the base constructor has already
// made, so the order of construction matters.
TFrame_ViewUnit::TFrame_ViewUnit(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                 const QString& componentName)
    : TFrame_ViewUnitBase(parent, object, objects, componentName)
{
    Build();
}

void TFrame_ViewUnit::Build()
{
    GroupBox_UnitDetails->setTitle(QStringLiteral("Device Name"));
    // Adds one form row with a caption, a value and a "..." button, and hands the three widgets
    // back through the reference parameters. The name UnitAddress gives the object names
    // Label_UnitAddress and Button_UnitAddress.
    auto row = [this](QLabel*& caption, QLabel*& value, QPushButton*& button, const QString& text,
                      const QString& name) {
        // The value and its button share one holder, so hiding the value's parent hides both; the
        // N8 page relies on this for broadcast groups.
        auto* holder = new QWidget(GroupBox_UnitDetails);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        value = new QLabel(holder);
        value->setObjectName(QStringLiteral("Label_") + name);
        button = MakeButton(holder, QStringLiteral("Button_") + name, QStringLiteral("..."));
        button->setFixedWidth(30);
        layout->addWidget(value, 1);
        layout->addWidget(button);
        caption = new QLabel(text, GroupBox_UnitDetails);
        DetailsLayout->addRow(caption, holder);
    };
    row(Label_UnitAddressCaption, Label_UnitAddress, Button_UnitAddress, QStringLiteral("Unit Address"),
        QStringLiteral("UnitAddress"));
    row(Label_BroadcastCaption, Label_BroadcastAddress, Button_BroadcastAddress, QStringLiteral("Broadcast Address"),
        QStringLiteral("BroadcastAddress"));
    connect(Button_UnitAddress, &QPushButton::clicked, this, [this] { UnitAddressClick(); });
    connect(Button_BroadcastAddress, &QPushButton::clicked, this, [this] { BroadcastAddressClick(); });
}

void TFrame_ViewUnit::LoadUnitAddress()
{
    Label_UnitAddress->setText(FUnit ? QString::number(FUnit->GetAddress()) : QString());
    // The address is picked for a unit of a project's unit list.
    Button_UnitAddress->setEnabled(FUnit && FUnit->GetUnitList());
}

// The stored reference takes one of several forms. None shows DISABLED, a hash reference shows as
// it is, and a unit ID shows the name of the unit it points to. An ID without a unit in the list,
// or any other text, shows an error in red.
void TFrame_ViewUnit::LoadBroadcastAddress()
{
    QString text;
    QColor colour = WindowTextColour();
    if (FUnit) {
        const QString ref = FUnit->GetBroadcastAddressRef().trimmed();
        if (IsNoneUnitRef(ref))
            text = QStringLiteral("DISABLED");
        else if (IsUnitHashRef(ref))
            text = ref;
        else if (IsUnitIDRef(ref)) {
            // Without a unit list no ID can be resolved, so it ends as a unit ID error as well.
            TUnit* target = FUnits ? FUnits->FindByID(ref) : nullptr;
            if (target)
                text = target->GetUnitName();
            else {
                text = QStringLiteral("Unit ID ERROR");
                colour = Qt::red;
            }
        } else {
            text = QStringLiteral("ERROR");
            colour = Qt::red;
        }
    }
    Label_BroadcastAddress->setText(text);
    // The colour is set each time, so a red left by an earlier error goes once the reference is
    // good.
    SetTextColour(Label_BroadcastAddress, colour);
}

// Replaces the base list instead of calling it, so a field added to the base page's loading has to
// be added here too.
void TFrame_ViewUnit::LoadAllFields()
{
    LoadUnitAddress();
    LoadUnitName();
    LoadUnitType();
    LoadBroadcastAddress();
    LoadNotes();
    UpdateResetCountdown();
}

// Handles the unit's messages in full without calling the base version, so each code the base
// handles is listed again. Messages from other senders end here; a derived page that attaches more
// objects must look at them itself.
void TFrame_ViewUnit::Notify(TObjectMessage message)
{
    if (!FUnit || message.Sender != FUnit)
        return;
    switch (message.Code) {
    case omValueChanged:
        RunUpdating([this] { LoadAllFields(); });
        break;
    case omUnitNameChanged:
        RunUpdating([this] { LoadUnitName(); });
        break;
    case 1174:
        RunUpdating([this] { LoadUnitAddress(); });
        break;
    case omBroadcastAddressChanged:
        RunUpdating([this] { LoadBroadcastAddress(); });
        break;
    case omExpiryTimerRestarted:
        UpdateResetCountdown();
        break;
    default:
        break;
    }
}

void TFrame_ViewUnit::UnitAddressClick()
{
    if (!FUnit)
        return;
    // The tables and Config.Dat take the new address together or not at
    // all: a write they refuse puts the project back and reads it again
    // (this page with it) before the one message.
    TUnit* unit = FUnit;
    // The pointers are copied because the command may read the project again, and the lambda
    // should not depend on the page's members meanwhile.
    TUnits* units = FUnits;
    RunProjectChange(unit->GetProject(), [unit, units] {
        // False ends the command when the address was not changed, and the mappings are left
        // alone.
        if (!unit->ChangeAddress(unit->GetAddress()))
            return false;
        // Mappings are resolved only after the address has changed, so that they are worked out
        // against the new one.
        if (units)
            units->ResolveAllMappingRefs();
        return true;
    });
}

void TFrame_ViewUnit::BroadcastAddressClick()
{
    if (!FUnit)
        return;
    // The group chosen is one command: a write that fails puts the project
    // back and reads it again (this page with it) before the one message.
    TUnit* unit = FUnit;
    // Only a choice confirmed with OK counts as a change.
    RunProjectChange(unit->GetProject(), [unit, this] { return unit->SelectBroadcastGroup(this) == mrOk; });
}

// ---- TFrame_ViewUnitN8 ---------------------------------------------------------------------------------

TFrame_ViewUnitN8::TFrame_ViewUnitN8(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewUnitN8(parent, object, TObjectArray())
{}

// The field editors depend on the unit type found by BindUnit, so it comes first. The minimum size
// is taken last, when the editors' rows count towards the size hint.
TFrame_ViewUnitN8::TFrame_ViewUnitN8(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewUnit(parent, object, objects, QStringLiteral("Frame_ViewUnitN8"))
{
    Build();
    BindUnit();
    BuildFieldEditors();
    setMinimumSize(sizeHint());
}

// The editors are freed here, before the base classes take down the box that parents them, so Qt
// does not delete them a second time.
TFrame_ViewUnitN8::~TFrame_ViewUnitN8()
{
    for (TFrame_View* editor : FieldEditors)
        TFrame_Base::SafeFreeAndNil(editor);
}

void TFrame_ViewUnitN8::Build()
{
    Button_ProgramUnit->setText(QStringLiteral("Program Unit"));
    Button_LoadUnit->setText(QStringLiteral("Load Unit"));
    // Hidden at the start; ToggleTerminalButton brings it back.
    Button_Terminal->hide();
    Label_BroadcastCaption->setText(QStringLiteral("Broadcast Group"));
    const QString hint = QStringLiteral("This makes this unit a member of the selected broadcast group so it "
                                        "listens for messages sent to this group.");
    Label_BroadcastCaption->setToolTip(hint);
    Label_BroadcastAddress->setToolTip(hint);
    Label_EthernetAddress = new QLabel(this);
    Label_EthernetAddress->setObjectName(QStringLiteral("Label_EthernetAddress"));
    // A plain label has no clicked signal, so clicks and hovering are picked up in eventFilter.
    Label_EthernetAddress->installEventFilter(this);
    // Position 1 lies between the title and the unit details.
    PageLayout->insertWidget(1, Label_EthernetAddress);
}

// The base call must come first: it sets FUnit, on which the lines below depend, and clears
// FRadioNetwork, which is then set again here. Each pointer may be null, depending on the kind of
// unit, and is tested where it is used.
void TFrame_ViewUnitN8::BindUnit()
{
    TFrame_ViewUnitBase::BindUnit();
    FUnitN8Base = TUnitN8Base::AsUnitN8Base(FUnit);
    FUnitN8 = TUnitN8::AsUnitN8(FUnit);
    FBroadcastGroup = TUnitN8BroadcastGroup::AsUnitN8BroadcastGroup(FUnit);
    FEthernet = FUnitN8 ? FUnitN8->GetEthernet() : nullptr;
    FRadioNetwork = FUnitN8Base ? FUnitN8Base->GetRadioNetwork() : nullptr;
}

// The Ethernet interface is attached as well, so Notify can renew the address line when the
// interface changes.
void TFrame_ViewUnitN8::AttachToModel()
{
    TFrame_ViewUnitBase::AttachToModel();
    if (FEthernet)
        Observation().Attach(FEthernet);
}

void TFrame_ViewUnitN8::BuildFieldEditors()
{
    for (TFrame_View* editor : FieldEditors)
        TFrame_Base::SafeFreeAndNil(editor);
    FieldEditors.clear();
    // A broadcast group has no identification fields to edit, so its page gets no editors even if
    // a field list exists.
    if (FBroadcastGroup || !FUnitN8Base || !FUnitN8Base->GetFieldList())
        return;
    // The editors follow the order of IdentificationFields and not that of the field list; a name
    // the unit does not have is skipped.
    for (const QString& name : IdentificationFields) {
        TFieldDynamic* field = FUnitN8Base->GetFieldList()->FieldByName(name);
        if (!field)
            continue;
        if (auto* editor = AsFrame_View(field->CreateView(GroupBox_UnitDetails))) {
            MaskPasswordEditor(*FUnitN8Base->GetFieldList(), field, editor);
            DetailsLayout->addRow(editor);
            // Each editor follows the one before it in the tab order, and the first follows the
            // device name: name, Username, Password and so on.
            setTabOrder(FieldEditors.isEmpty() ? static_cast<QWidget*>(Edit_UnitName) : FieldEditors.last(), editor);
            FieldEditors.append(editor);
        }
    }
}

// Makes the editors show their fields again, dropping entries not yet stored. Each has its own
// try, so one that fails does not keep the rest from being renewed.
void TFrame_ViewUnitN8::RevertFieldEditors()
{
    for (TFrame_View* editor : FieldEditors) {
        try {
            if (auto* field = dynamic_cast<TFrame_ViewFieldDynamic*>(editor))
                field->RevertEdit();
        } catch (...) {
        }
    }
}

// A broadcast group is not itself a member of a group and is not programmed, so the rows for both
// are hidden. The value's parent is the row's holder, which takes the "..." button with it.
void TFrame_ViewUnitN8::LoadView()
{
    TFrame_ViewUnit::LoadView();
    if (FBroadcastGroup) {
        Label_BroadcastCaption->hide();
        Label_BroadcastAddress->parentWidget()->hide();
        GroupBox_Communications->hide();
    }
}

// The base version does not know the field editors or the Ethernet line, so both are renewed here
// around its call.
void TFrame_ViewUnitN8::LoadAllFields()
{
    LoadEthernetAddress();
    TFrame_ViewUnit::LoadAllFields();
    RevertFieldEditors();
}

// Asks the name first and then each editor in turn, and stops at the first that refuses, so the
// user deals with one problem at a time.
bool TFrame_ViewUnitN8::CanLeaveView()
{
    if (!TFrame_ViewUnit::CanLeaveView())
        return false;
    for (TFrame_View* editor : FieldEditors)
        if (!editor->CanLeaveView())
            return false;
    return true;
}

// The base version ignores senders other than the unit, so the Ethernet interface is checked
// separately here.
void TFrame_ViewUnitN8::Notify(TObjectMessage message)
{
    TFrame_ViewUnit::Notify(message);
    if (FEthernet && message.Sender == FEthernet)
        LoadEthernetAddress();
}

void TFrame_ViewUnitN8::HandleFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    ToggleTerminalButton(key, shift);
}

// Keys other than the Terminal chord go on to the base class, which keeps Qt's normal handling.
void TFrame_ViewUnitN8::keyPressEvent(QKeyEvent* event)
{
    if (!ToggleTerminalButton(event->key(), event->modifiers()))
        TFrame_ViewUnit::keyPressEvent(event);
}

void TFrame_ViewUnitN8::LoadEthernetAddress()
{
    // Cleared first, so that a missing interface or a failed read leaves the line empty and not
    // showing an old address.
    Label_EthernetAddress->clear();
    try {
        if (!FUnit || !FEthernet)
            return;
        if (!FEthernet->GetIPEnabled())
            Label_EthernetAddress->setText(QStringLiteral("Ethernet is disabled"));
        else if (!FEthernet->GetDHCPServiceUse())
            Label_EthernetAddress->setText(QStringLiteral("Ethernet Address:   ") + FEthernet->GetIPAddressText());
    } catch (...) {
    }
}

// The address works as a link only when it is shown: the interface is enabled and uses a fixed
// address.
bool TFrame_ViewUnitN8::EthernetLinkActive() const
{
    return FUnit && FEthernet && FEthernet->GetIPEnabled() && !FEthernet->GetDHCPServiceUse();
}

// The state is tested again at the click, because the settings may have changed since the pointer
// entered the label.
void TFrame_ViewUnitN8::EthernetAddressClick()
{
    if (EthernetLinkActive())
        QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + FEthernet->GetIPAddressText()));
}

bool TFrame_ViewUnitN8::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label_EthernetAddress) {
        if (event->type() == QEvent::MouseButtonRelease)
            EthernetAddressClick();
        else if (event->type() == QEvent::Enter && EthernetLinkActive()) {
            Label_EthernetAddress->setCursor(Qt::PointingHandCursor);
            SetTextColour(Label_EthernetAddress, Qt::blue);
            QFont font = Label_EthernetAddress->font();
            font.setUnderline(true);
            Label_EthernetAddress->setFont(font);
        } else if (event->type() == QEvent::Leave) {
            // The look is reset without asking whether the link is still active; otherwise a label
            // whose address was switched off while hovered would stay blue and underlined.
            Label_EthernetAddress->unsetCursor();
            SetTextColour(Label_EthernetAddress, WindowTextColour());
            QFont font = Label_EthernetAddress->font();
            font.setUnderline(false);
            Label_EthernetAddress->setFont(font);
        }
    }
    return TFrame_ViewUnit::eventFilter(watched, event);
}

// ---- TFrame_ViewUnitN8M --------------------------------------------------------------------------------

TFrame_ViewUnitN8M::TFrame_ViewUnitN8M(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewUnitN8M(parent, object, TObjectArray())
{}

// This page derives straight from the base page, so it has no unit address or broadcast rows. It
// makes an editor for each dynamic field in the unit's list, in list order, and not just for a
// fixed set of names.
TFrame_ViewUnitN8M::TFrame_ViewUnitN8M(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_ViewUnitBase(parent, object, objects, QStringLiteral("Frame_ViewUnitN8M"))
{
    Build();
    BindUnit();
    if (FUnitN8Base && FUnitN8Base->GetFieldList()) {
        TFieldListDynamic* fields = FUnitN8Base->GetFieldList();
        for (int i = 0; i < fields->GetCount(); ++i) {
            auto* field = dynamic_cast<TFieldDynamic*>(fields->GetItem(i));
            if (!field)
                continue;
            if (auto* editor = AsFrame_View(field->CreateView(GroupBox_UnitDetails))) {
                MaskPasswordEditor(*fields, field, editor);
                DetailsLayout->addRow(editor);
                FieldEditors.append(editor);
            }
        }
    }
    setMinimumSize(sizeHint());
}

// Frees the editors while their parent box still exists, as the N8 page does.
TFrame_ViewUnitN8M::~TFrame_ViewUnitN8M()
{
    for (TFrame_View* editor : FieldEditors)
        TFrame_Base::SafeFreeAndNil(editor);
}

void TFrame_ViewUnitN8M::Build()
{
    Button_Terminal->hide();
    GroupBox_RadioNetwork = new QGroupBox(QStringLiteral("Radio Network Configuration"), this);
    GroupBox_RadioNetwork->setObjectName(QStringLiteral("GroupBox_RadioNetwork"));
    auto* form = new QFormLayout(GroupBox_RadioNetwork);
    Label_RadioNote = new QLabel(GroupBox_RadioNetwork);
    Label_RadioNote->setObjectName(QStringLiteral("Label_RadioNote"));
    form->addRow(Label_RadioNote);
    // The two address lines are for display only, read-only and disabled; changes go through the
    // Edit button and its warning.
    auto edit = [this](const QString& name) {
        auto* line = new QLineEdit(GroupBox_RadioNetwork);
        line->setObjectName(name);
        line->setMaxLength(50);
        line->setReadOnly(true);
        line->setEnabled(false);
        return line;
    };
    Edit_RadioIPAddress = edit(QStringLiteral("Edit_RadioIPAddress"));
    Edit_RadioNetworkMask = edit(QStringLiteral("Edit_RadioNetworkMask"));
    form->addRow(QStringLiteral("IP Address"), Edit_RadioIPAddress);
    form->addRow(QStringLiteral("Network Mask"), Edit_RadioNetworkMask);
    Button_RadioEdit = MakeButton(GroupBox_RadioNetwork, QStringLiteral("Button_RadioEdit"), QStringLiteral("Edit"));
    form->addRow(Button_RadioEdit);
    // Position 3 puts the box after the communications box and before the notes.
    PageLayout->insertWidget(3, GroupBox_RadioNetwork);
    connect(Button_RadioEdit, &QPushButton::clicked, this, [this] { RadioEditClick(); });
}

// Runs after the base version, which sets FUnit and clears FRadioNetwork. The network found here
// is the one AttachToModel observes and LoadNetworkDetails shows.
void TFrame_ViewUnitN8M::BindUnit()
{
    TFrame_ViewUnitBase::BindUnit();
    FUnitN8Base = TUnitN8Base::AsUnitN8Base(FUnit);
    FUnitN8M = TUnitN8M::AsUnitN8M(FUnit);
    FRadioNetwork = FUnitN8Base ? FUnitN8Base->GetRadioNetwork() : nullptr;
}

// Called with each full load and when the network reports a change; without a network both lines
// are emptied.
void TFrame_ViewUnitN8M::LoadNetworkDetails()
{
    if (FRadioNetwork) {
        Edit_RadioIPAddress->setText(IPAddressToText(FRadioNetwork->GetIPAddress()));
        Edit_RadioNetworkMask->setText(IPAddressToText(FRadioNetwork->GetIPNetworkMask()));
    } else {
        Edit_RadioIPAddress->clear();
        Edit_RadioNetworkMask->clear();
    }
    Label_RadioNote->clear();
}

void TFrame_ViewUnitN8M::LoadAllFields()
{
    TFrame_ViewUnitBase::LoadAllFields();
    LoadNetworkDetails();
    // Each editor has its own try, so one that cannot be renewed does not stop the others.
    for (TFrame_View* editor : FieldEditors) {
        try {
            if (auto* field = dynamic_cast<TFrame_ViewFieldDynamic*>(editor))
                field->RevertEdit();
        } catch (...) {
        }
    }
}

// The name is settled first, then each field editor; the first refusal keeps the user on the page.
bool TFrame_ViewUnitN8M::CanLeaveView()
{
    if (!TFrame_ViewUnitBase::CanLeaveView())
        return false;
    for (TFrame_View* editor : FieldEditors)
        if (!editor->CanLeaveView())
            return false;
    return true;
}

void TFrame_ViewUnitN8M::HandleFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    ToggleTerminalButton(key, shift);
}

void TFrame_ViewUnitN8M::keyPressEvent(QKeyEvent* event)
{
    if (!ToggleTerminalButton(event->key(), event->modifiers()))
        TFrame_ViewUnitBase::keyPressEvent(event);
}

void TFrame_ViewUnitN8M::RadioEditClick()
{
    if (!FUnit)
        return;
    const QString text = QStringLiteral("Radio IP Addresses are automatically assigned.\r\n\r\n"
                                        "Normally there should be no need to change this setting!\r\n\r\n"
                                        "Use the Units Panel (...) button to set the default network address.\r\n\r\n"
                                        "It is important that this address is configured for the same network "
                                        "address range as all other modules mapped to/from this module.\r\n\r\n"
                                        "Continue?");
    // Any answer but OK ends here with nothing changed.
    if (MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) != mrOk || !FRadioNetwork)
        return;
    // The page does not reload itself after the edit; Notify renews the two lines when the
    // observed network reports a change.
    FRadioNetwork->EditRadioSettings(this);
}
