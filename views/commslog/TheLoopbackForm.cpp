/*
 * Sends a block of random registers through the settings form's socket and polls until the same
 * block comes back, logging one list line per iteration. LoopbackExecute_BitBtnClick drives the
 * run: it connects, calls RunLoopbackOnce once or repeatedly, updates the counters and
 * disconnects. It handles messages while it waits, so other handlers run in the middle of it and
 * ask it to end by clearing FRunning. FWrite holds the values to send and moves on after a
 * completed run.
 */
#include "views/commslog/TheLoopbackForm.h"

#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "comms/framed/ModbusTcp.h"
#include "foundation/widgets/NamedControls.h"
#include "views/ViewsServices.h"
#include "views/commslog/TheSocketForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString TimeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// Lets window messages through for `ms` milliseconds.
void PauseWithMessages(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sleeps at most 10 ms a turn, or less near the end: with 4 ms left it sleeps 4. Handling
        // events can overrun ms, and the lower bound of 0 keeps a negative remainder from becoming
        // a huge unsigned sleep.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, std::max<qint64>(0, ms - timer.elapsed()))));
    }
}

} // namespace

TTheLoopback_Form::TTheLoopback_Form(QWidget* owner, TTheSocket_Form* socketSettings)
    : TForm_Base(owner), FSettings(socketSettings), FLink(std::make_unique<TFramedLink>())
{
    setObjectName(QStringLiteral("TheLoopback_Form"));
    setWindowTitle(QStringLiteral("720G Loopback Test"));
    auto* column = new QVBoxLayout(this);
    Comms_ListBox = Named<QListWidget>("Comms_ListBox", this);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Comms_ListBox->setFont(fixed);
    Comms_ListBox->setStyleSheet(QStringLiteral("QListWidget { background: navy; color: white; }"));
    Comms_ListBox->setMinimumSize(540, 220);
    column->addWidget(Comms_ListBox, 1);

    auto* row = new QHBoxLayout;
    auto* settings = new QFormLayout;
    IOCount_SpinEdit = Named<QSpinBox>("IOCount_SpinEdit", this);
    IOCount_SpinEdit->setRange(1, TableSize);
    Offset_SpinEdit = Named<QSpinBox>("Offset_SpinEdit", this);
    Offset_SpinEdit->setRange(0, TableSize - 1);
    Timeout_SpinEdit = Named<QSpinBox>("Timeout_SpinEdit", this);
    Timeout_SpinEdit->setRange(1000, 65535);
    Timeout_SpinEdit->setValue(10000);
    settings->addRow(QStringLiteral("IO Count"), IOCount_SpinEdit);
    settings->addRow(QStringLiteral("Offset"), Offset_SpinEdit);
    settings->addRow(QStringLiteral("Timeout (ms)"), Timeout_SpinEdit);
    row->addLayout(settings);

    auto* counts = new QFormLayout;
    SuccessCount_Edit = Named<QLineEdit>("SuccessCount_Edit", this);
    SuccessCount_Edit->setReadOnly(true);
    SuccessCount_Edit->setText(QStringLiteral("0"));
    FailCount_Edit = Named<QLineEdit>("FailCount_Edit", this);
    FailCount_Edit->setReadOnly(true);
    FailCount_Edit->setText(QStringLiteral("0"));
    Continuous_CheckBox = Named<QCheckBox>("Continuous_CheckBox", this);
    Continuous_CheckBox->setText(QStringLiteral("Continuous"));
    counts->addRow(QStringLiteral("Success"), SuccessCount_Edit);
    counts->addRow(QStringLiteral("Fail"), FailCount_Edit);
    counts->addRow(Continuous_CheckBox);
    row->addLayout(counts);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    LoopbackExecute_BitBtn = Named<QPushButton>("LoopbackExecute_BitBtn", this);
    LoopbackExecute_BitBtn->setText(QStringLiteral("Execute"));
    LoopbackExecute_BitBtn->setAutoDefault(false);
    SocketConnected_Panel = Named<QLabel>("SocketConnected_Panel", this);
    SocketConnected_Panel->setText(QStringLiteral("Disconnected"));
    SocketConnected_Panel->setAlignment(Qt::AlignCenter);
    SocketConnected_Panel->setFrameShape(QFrame::Panel);
    SocketConnected_Panel->setMinimumWidth(110);
    ClearComms_BitBtn = Named<QPushButton>("ClearComms_BitBtn", this);
    ClearComms_BitBtn->setText(QStringLiteral("Clear Display"));
    ClearComms_BitBtn->setAutoDefault(false);
    Close_BitBtn = Named<QPushButton>("Close_BitBtn", this);
    Close_BitBtn->setText(QStringLiteral("Close"));
    Close_BitBtn->setAutoDefault(false);
    buttons->addWidget(LoopbackExecute_BitBtn);
    buttons->addWidget(SocketConnected_Panel);
    buttons->addStretch(1);
    buttons->addWidget(ClearComms_BitBtn);
    buttons->addWidget(Close_BitBtn);
    column->addLayout(buttons);

    connect(LoopbackExecute_BitBtn, &QPushButton::clicked, this, [this] { LoopbackExecute_BitBtnClick(); });
    connect(ClearComms_BitBtn, &QPushButton::clicked, this, [this] { ClearComms_BitBtnClick(); });
    connect(Close_BitBtn, &QPushButton::clicked, this, [this] { close(); });
    // Clear Display is also the Escape button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { ClearComms_BitBtnClick(); });
    connect(Offset_SpinEdit, &QSpinBox::valueChanged, this, [this] { LimitIOCount(); });
    RandomiseLoopbackValues();
}

TTheLoopback_Form::~TTheLoopback_Form()
{
    FRunning = false;
}

// Resolved again on each call, so a form built without a settings form uses the program's one;
// callers test for nullptr.
TTheSocket_Form* TTheLoopback_Form::Settings() const
{
    return FSettings ? FSettings : TheSocketForm();
}

void TTheLoopback_Form::LimitIOCount()
{
    // Offset 1000 leaves a maximum of 24. QSpinBox lowers a larger count to the new maximum, and
    // moving the offset back does not restore it.
    IOCount_SpinEdit->setMaximum(TableSize - Offset_SpinEdit->value());
}

void TTheLoopback_Form::RandomiseLoopbackValues()
{
    QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    for (int offset = 0; offset < TableSize; ++offset) {
        FWrite[std::size_t(offset)] = static_cast<quint16>(random.bounded(65535));
        FRead[std::size_t(offset)] = static_cast<quint16>(random.bounded(65535));
    }
}

void TTheLoopback_Form::showEvent(QShowEvent* event)
{
    TForm_Base::showEvent(event);
    if (TTheSocket_Form* settings = Settings()) {
        // ApplySocketSettings sets the port to the debug port, so ModbusPort has to follow it; in
        // the other order the test would connect to the debug port.
        settings->ApplySocketSettings();
        settings->Socket().SetPort(ModbusPort);
    }
    RandomiseLoopbackValues();
    LimitIOCount();
}

void TTheLoopback_Form::closeEvent(QCloseEvent* event)
{
    if (SocketActive()) {
        // FRunning goes first so that a run still on the stack below this event ends at its next
        // test instead of starting another iteration.
        FRunning = false;
        Disconnect();
    }
    TForm_Base::closeEvent(event);
}

bool TTheLoopback_Form::SocketActive() const
{
    return Settings() && Settings()->Socket().IsOpen();
}

bool TTheLoopback_Form::Connect()
{
    return Settings() && Settings()->OpenConnection(SocketConnected_Panel);
}

void TTheLoopback_Form::Disconnect()
{
    if (SocketActive())
        Settings()->CloseConnection();
}

void TTheLoopback_Form::AddLine(const QString& text)
{
    Comms_ListBox->addItem(text);
}

// FRunning must be true on entry: otherwise the run gives up after the first read that does not
// match. A failed write or a stopped run leaves FWrite as it was.
bool TTheLoopback_Form::RunLoopbackOnce(int count, int timeoutMs, int offset, QString& result)
{
    result.clear();
    // Within the tables whatever the controls hold.
    offset = std::clamp(offset, 0, TableSize - 1);
    // The offset is clamped first because the room for count depends on it: offset 1020 with count
    // 10 becomes count 4.
    count = std::clamp(count, 1, TableSize - offset);
    if (!Settings())
        return false;
    QTcpSocket& socket = Settings()->Socket().Socket();
    const QVector<quint16> written(FWrite.begin() + offset, FWrite.begin() + offset + count);
    QString error;
    // With offset 10 and count 5 this writes registers 1034 to 1038, and the reads below fetch 10
    // to 14.
    if (!ModbusTcpWriteMultiple(*FLink, socket, static_cast<quint16>(WriteBase + offset), count, error, written, 16)) {
        result = error.isEmpty() ? QStringLiteral("Loopback timed out.") : error;
        return false;
    }
    bool matched = false;
    QElapsedTimer elapsed;
    // The time-out runs from the end of the write and is tested between reads. At 10000 ms and a
    // 100 ms interval there are at most about 100 reads.
    elapsed.start();
    while (!matched && elapsed.elapsed() < timeoutMs) {
        QVector<quint16> values;
        if (!ModbusTcpReadRegisters(*FLink, socket, static_cast<quint16>(offset), count, error, values, 4))
            break;
        for (int i = 0; i < count && i < values.size(); ++i)
            FRead[std::size_t(offset + i)] = values[i];
        // The size test must come first: std::equal takes its length from written and would run
        // past a shorter reply.
        matched = values.size() >= count && std::equal(written.begin(), written.end(), values.begin());
        if (matched)
            break;
        PauseWithMessages(ReadIntervalMs);
        if (!FRunning)
            return false;
    }
    // Each value sent moves on by one, so that the next run cannot match the block left from this
    // one; 65535 wraps to 0 through the cast.
    for (int i = offset; i < offset + count; ++i)
        FWrite[std::size_t(i)] = static_cast<quint16>(FWrite[std::size_t(i)] + 1);
    if (matched)
        result = QStringLiteral("Success.");
    else if (error.isEmpty())
        result = QStringLiteral("Loopback timed out.");
    else
        result = error;
    return matched;
}

void TTheLoopback_Form::LoopbackExecute_BitBtnClick()
{
    // The caption doubles as the state. A click during a run arrives while the first call is still
    // on the stack, so this one clears the flag and leaves the tidying up to that call.
    if (LoopbackExecute_BitBtn->text() == QLatin1String("Stop")) {
        FRunning = false;
        return;
    }
    // If the connection fails, the loop below still logs one failed iteration and then ends at its
    // socket test.
    if (!SocketActive())
        Connect();
    LoopbackExecute_BitBtn->setText(QStringLiteral("Stop"));
    FRunning = true;
    // The guard turns null if a handler run from here destroys the form, which the loop tests
    // after calls that process messages.
    QPointer<TTheLoopback_Form> self(this);
    do {
        ++FIterations;
        AddLine(TimeOfDay() + QStringLiteral(" Iteration #") + QString::number(FIterations) + QStringLiteral(": "));
        QListWidgetItem* line = Comms_ListBox->item(Comms_ListBox->count() - 1);
        // Follows the newest line when the view is near the end: with 100 lines a top row of 75
        // selects row 99, while a top row of 20 leaves the view where it was scrolled. indexAt
        // gives -1 where no item lies.
        const int top = Comms_ListBox->indexAt(QPoint(1, 1)).row();
        if (Comms_ListBox->count() - 30 < top || top < 0)
            Comms_ListBox->setCurrentRow(Comms_ListBox->count() - 1);
        QElapsedTimer run;
        run.start();
        QString result;
        bool ok = false;
        if (SocketActive())
            ok =
                RunLoopbackOnce(IOCount_SpinEdit->value(), Timeout_SpinEdit->value(), Offset_SpinEdit->value(), result);
        else
            result = QStringLiteral("Loopback timed out.");
        if (!self)
            return;
        ok ? ++FSuccesses : ++FFailures;
        const qint64 took = run.elapsed();
        line->setText(line->text() + result + QStringLiteral(" Elapsed time = ") + QString::number(took));
        // An iteration that fails quickly is stretched to FailedIterationMs, so Continuous does
        // not race through failures: 200 ms taken leaves a wait of 800. Stop skips the wait.
        if (!ok && took < FailedIterationMs && FRunning)
            PauseWithMessages(int(FailedIterationMs - took));
        if (!self)
            return;
        SuccessCount_Edit->setText(QString::number(FSuccesses));
        FailCount_Edit->setText(QString::number(FFailures));
        QCoreApplication::processEvents();
        if (!self)
            return;
        if (!FRunning || !SocketActive())
            break;
    } while (Continuous_CheckBox->isChecked());
    // Also reached with FRunning still true, after a lost socket or without Continuous; left set,
    // it would keep Clear Display blocked.
    FRunning = false;
    LoopbackExecute_BitBtn->setText(QStringLiteral("Execute"));
    AddLine(TimeOfDay() + QStringLiteral(" Execution stopped."));
    Comms_ListBox->setCurrentRow(Comms_ListBox->count() - 1);
    Disconnect();
}

void TTheLoopback_Form::ClearComms_BitBtnClick()
{
    if (FRunning)
        return;
    RandomiseLoopbackValues();
    FIterations = FSuccesses = FFailures = 0;
    SuccessCount_Edit->setText(QStringLiteral("0"));
    FailCount_Edit->setText(QStringLiteral("0"));
    Comms_ListBox->clear();
}
