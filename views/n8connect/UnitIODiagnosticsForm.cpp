/*
 * Shows the I/O values of a unit, read on demand or in rounds. The base window drives a reading:
 * the Update button or a timer tick puts up a status text and calls the virtual ReadInputs, and a
 * failure leads to ResetDisplay. The N8 window reads block after block over Connection into
 * FGrid->Blocks and redraws the grid after each one. Values go the other way from a key, a menu
 * item or the cell editor through WriteValueGuarded, which sends them at once or queues them for
 * ReadInputs to send between two blocks. Busy and FReading decide which of these happens.
 */
#include "views/n8connect/UnitIODiagnosticsForm.h"

#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "n8model/units/UnitN8Base.h"
#include "views/tables/ColumnFitter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// ---- TForm_ViewUnitIODiagnostics --------------------------------------------------------------------

TForm_ViewUnitIODiagnostics::TForm_ViewUnitIODiagnostics(QWidget* owner, TObjectBasic* object)
    : TForm_View(owner, object)
{
    setWindowTitle(QStringLiteral("Read Inputs"));
    auto* layout = new QVBoxLayout(this);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    layout->addWidget(ScrollBox, 1);
    Panel_Buttons = new QWidget(this);
    Panel_Buttons->setObjectName(QStringLiteral("Panel_Buttons"));
    auto* buttons = new QHBoxLayout(Panel_Buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Makes a button in the button row and hands it back. Auto-default is off, so that Enter in
    // the dialog does not press it.
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), Panel_Buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BitBtn_Reset = button("BitBtn_Reset", "&Reset");
    CheckBox_Continuous = new QCheckBox(QStringLiteral("Continuous"), Panel_Buttons);
    CheckBox_Continuous->setObjectName(QStringLiteral("CheckBox_Continuous"));
    buttons->addWidget(CheckBox_Continuous);
    buttons->addStretch(1);
    BitBtn_Update = button("BitBtn_Update", "&Update");
    BitBtn_Done = button("BitBtn_Done", "&Done");
    layout->addWidget(Panel_Buttons);
    Inputs_Status = new QLabel(this);
    Inputs_Status->setObjectName(QStringLiteral("Inputs_Status"));
    Inputs_Status->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Inputs_Status);
    Timer_ContinuosUpdateTimer = new QTimer(this);
    Timer_ContinuosUpdateTimer->setInterval(5000);
    connect(BitBtn_Update, &QPushButton::clicked, this, [this] { BitBtn_UpdateClick(); });
    connect(BitBtn_Done, &QPushButton::clicked, this, [this] { BitBtn_DoneClick(); });
    connect(BitBtn_Reset, &QPushButton::clicked, this, [this] { BitBtn_ResetClick(); });
    connect(CheckBox_Continuous, &QCheckBox::toggled, this, [this] { CheckBox_ContinuousClick(); });
    // The lambda makes a virtual call at each tick, so an override in a derived window runs.
    connect(Timer_ContinuosUpdateTimer, &QTimer::timeout, this, [this] { Timer_ContinuosUpdateTimerTimer(); });
    // Called from a constructor, so the version of this class runs and never an override. A
    // derived window arranges its own controls in its own constructor, as Build does.
    SetupLayout();
    // The timer runs from the start and its ticks do nothing until Continuous is checked, so the
    // first reading comes between 0 and 5 seconds after the check.
    Timer_ContinuosUpdateTimer->start();
}

void TForm_ViewUnitIODiagnostics::SetupLayout() {}

void TForm_ViewUnitIODiagnostics::ClearStatus()
{
    Inputs_Status->clear();
    // Painted at once, since the event loop may be held up by a reading.
    Inputs_Status->repaint();
}

void TForm_ViewUnitIODiagnostics::ShowReadingStatus()
{
    // This only schedules a paint; during a reading the text appears with the first dot, which
    // repaints.
    Inputs_Status->setText(QStringLiteral(" Reading IO: "));
}

void TForm_ViewUnitIODiagnostics::ShowWritingStatus()
{
    Inputs_Status->setText(QStringLiteral(" Writing IO: "));
}

void TForm_ViewUnitIODiagnostics::AddStatusDot()
{
    // After three blocks the line reads " Reading IO: ...".
    Inputs_Status->setText(Inputs_Status->text() + QLatin1Char('.'));
    Inputs_Status->repaint();
}

QString TForm_ViewUnitIODiagnostics::StatusText() const
{
    return Inputs_Status->text();
}

void TForm_ViewUnitIODiagnostics::BitBtn_UpdateClick()
{
    if (Busy)
        return;
    ShowReadingStatus();
    if (ReadInputs())
        ShowInputs();
    else
        ResetDisplay();
    ClearStatus();
}

void TForm_ViewUnitIODiagnostics::CheckBox_ContinuousClick()
{
    // While Update is disabled, a click() on it from code, such as the one for F5, has no effect
    // either.
    BitBtn_Update->setEnabled(!CheckBox_Continuous->isChecked());
}

void TForm_ViewUnitIODiagnostics::Timer_ContinuosUpdateTimerTimer()
{
    if (Busy || !CheckBox_Continuous->isChecked())
        return;
    // Stopped during the reading, so that the interval counts from its end: a reading of 3 seconds
    // gives a round of 8.
    Timer_ContinuosUpdateTimer->stop();
    try {
        ShowReadingStatus();
        // ShowInputs is not called after a success, so ReadInputs has to bring new values to the
        // screen itself, as the N8 window does after each block.
        if (!ReadInputs()) {
            // Unchecking emits toggled, which enables Update again.
            CheckBox_Continuous->setChecked(false);
            ResetDisplay();
        }
        ClearStatus();
    } catch (...) {
        // An exception that left this handler would skip the restart below, and Qt does not carry
        // exceptions through its event loop.
        CheckBox_Continuous->setChecked(false);
    }
    Timer_ContinuosUpdateTimer->start();
}

void TForm_ViewUnitIODiagnostics::BitBtn_DoneClick()
{
    // Unchecked first, so that continuous reading ends even if closeEvent refuses the close.
    CheckBox_Continuous->setChecked(false);
    close();
}

void TForm_ViewUnitIODiagnostics::BitBtn_ResetClick()
{
    if (!Busy)
        ResetDisplay();
}

void TForm_ViewUnitIODiagnostics::closeEvent(QCloseEvent* event)
{
    // A reading or writing in progress still uses the window. The close is refused and not put
    // off, so the user has to ask again.
    if (Busy) {
        event->ignore();
        return;
    }
    Timer_ContinuosUpdateTimer->stop();
    TForm_View::closeEvent(event);
}

void TForm_ViewUnitIODiagnostics::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here and does not reach the base class, so it does not close the window. With
    // Reset hidden, as in the N8 window, it does nothing.
    if (event->key() == Qt::Key_Escape) {
        if (BitBtn_Reset->isVisible())
            BitBtn_Reset->click();
        return;
    }
    TForm_View::keyPressEvent(event);
}

// ---- TForm_ViewUnitN8IODiagnostics ---------------------------------------------------------------------

TForm_ViewUnitN8IODiagnostics::TForm_ViewUnitN8IODiagnostics(QWidget* owner, TObjectBasic* object)
    : TForm_ViewUnitIODiagnostics(owner, object)
{
    Build();
}

// The list is not used; the item is bound as if it had been opened alone.
TForm_ViewUnitN8IODiagnostics::TForm_ViewUnitN8IODiagnostics(QWidget* owner, TObjectListBase*, TObjectBasic* item)
    : TForm_ViewUnitIODiagnostics(owner, item)
{
    Build();
}

TForm_ViewUnitN8IODiagnostics::~TForm_ViewUnitN8IODiagnostics()
{
    Timer_ContinuosUpdateTimer->stop();
    // FGrid is a member and goes before the child widgets, which the base class deletes. The table
    // must let go of it first, or it would keep a pointer to a deleted grid.
    if (GridFrame)
        GridFrame->Frame_Table->ClearGridItem();
}

// Runs from both constructors, after the base has made its controls. GridFrame and FGrid both have
// to exist before InitGrid joins them.
void TForm_ViewUnitN8IODiagnostics::Build()
{
    setObjectName(QStringLiteral("Form_ViewUnitN8IODiagnostics"));
    setWindowTitle(QStringLiteral("IO Diagnostics"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    BitBtn_Reset->setVisible(false);
    GridFrame = new TFrame_ViewUnitIODiagGrid(ScrollBox, BoundObject);
    ScrollBox->setWidget(GridFrame);
    FGrid = TListViewItem::CreateWithIndex<TGridViewUnitN8IO>(this, BoundObject, 0);
    FGrid->SetOwnerView(this);
    FGrid->OnRowsChanged = [this] { RowsChanged(); };
    FGrid->OnSendValue = [this](int block, int valueIndex, double value) {
        // Sent after the editor has gone.
        QMetaObject::invokeMethod(
            this, [this, block, valueIndex, value] { WriteValueGuarded(block, valueIndex, true, value); },
            Qt::QueuedConnection);
    };
    InitGrid();
    TDrawGrid* grid = GridFrame->Frame_Table->DrawGrid;
    grid->installEventFilter(this);
    // The values change with every read: a longer one widens its column,
    // which keeps that width until the blocks change, so the columns do not
    // jump while the grid is watched.
    GridFrame->Frame_Table->ColumnFitter()->SetWidensOnly(true);
    const int widths[] = {144, 64, 64, 64, 64};
    // Column 0 is 144 wide and the other ten are 64. The widths array covers columns 0 to 4 only,
    // and the test on c keeps the index inside it.
    for (int c = 0; c < 11; ++c)
        GridFrame->Frame_Table->SetGivenColumnWidth(c, c < 5 ? widths[c] : 64);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(22);

    QMenu* menu = GridFrame->PopupMenu;
    pum_SetValue = menu->addAction(QStringLiteral("Set Value (F2 - Enter to Send)"));
    pum_SetOn = menu->addAction(QStringLiteral("Set ON (1)"));
    pum_SetOFF = menu->addAction(QStringLiteral("Set OFF (0)"));
    menu->addSeparator();
    pum_Refresh = menu->addAction(QStringLiteral("Refresh (R)"));
    pum_RefreshAll = menu->addAction(QStringLiteral("Refresh All (F5)"));
    // They stay hidden until ShowCellPopup or ShowMousePopup has looked at the cell.
    for (QAction* hidden : {pum_SetValue, pum_SetOn, pum_SetOFF})
        hidden->setVisible(false);
    connect(pum_SetValue, &QAction::triggered, this, [this] { pum_SetValueClick(); });
    connect(pum_SetOn, &QAction::triggered, this, [this] { pum_SetOnClick(); });
    connect(pum_SetOFF, &QAction::triggered, this, [this] { pum_SetOFFClick(); });
    connect(pum_Refresh, &QAction::triggered, this, [this] { pum_RefreshClick(); });
    connect(pum_RefreshAll, &QAction::triggered, this, [this] { pum_RefreshAllClick(); });
    // Timer ticks are skipped while FPopupShown is set, so it has to be cleared however the menu
    // closes. FPopupCell stays, because the chosen action still needs it.
    connect(menu, &QMenu::aboutToHide, this, [this] { FPopupShown = false; });
    GridFrame->OnKeyPopup = [this](TFrame_ViewUnitIODiagGrid*) { ShowCellPopup(); };
    GridFrame->OnRightClick = [this](TFrame_ViewUnitIODiagGrid*, const QPoint& position) { ShowMousePopup(position); };
    resize(880, 620);
}

// Runs from Build and again at each LoadView. Queued writes name their target by block and value
// index, so they are dropped before the grid is set up anew. Of the 11 columns 3 are fixed, which
// leaves 8 beside them.
void TForm_ViewUnitN8IODiagnostics::InitGrid()
{
    FPendingWrites.clear();
    Unit = TUnitN8Base::AsUnitN8Base(BoundObject);
    FGrid->SetColumnCount(11);
    FGrid->FixedColumns = 3;
    FGrid->HeadingRowCount = 1;
    GridFrame->Frame_Table->SetGridItemByCounts(FGrid.get());
}

// The result is mrOk whether or not there is a connection; ReadBlock and WriteValue check it each
// time they need it.
int TForm_ViewUnitN8IODiagnostics::LoadAndConnect()
{
    LoadView();
    return mrOk;
}

void TForm_ViewUnitN8IODiagnostics::LoadView()
{
    TForm_ViewUnitIODiagnostics::LoadView();
    InitGrid();
}

void TForm_ViewUnitN8IODiagnostics::SetupLayout()
{
    TForm_ViewUnitIODiagnostics::SetupLayout();
}

void TForm_ViewUnitN8IODiagnostics::showEvent(QShowEvent* event)
{
    TForm_ViewUnitIODiagnostics::showEvent(event);
    // Only the first show starts a reading. The click is queued, so the show event is finished
    // before the reading begins.
    if (!FActivated) {
        FActivated = true;
        QTimer::singleShot(0, BitBtn_Update, &QPushButton::click);
    }
}

void TForm_ViewUnitN8IODiagnostics::Repaint()
{
    GridFrame->Frame_Table->GridModel()->RefreshAll();
}

void TForm_ViewUnitN8IODiagnostics::RowsChanged()
{
    GridFrame->Frame_Table->Invalidate();
}

void TForm_ViewUnitN8IODiagnostics::ShowInputs()
{
    // ReadBlock has already stored the values, so only the drawing is left.
    Repaint();
}

void TForm_ViewUnitN8IODiagnostics::ResetDisplay()
{
    // Nothing is cleared: the blocks keep their values and are drawn again.
    Repaint();
}

void TForm_ViewUnitN8IODiagnostics::ReadBlock(int block)
{
    TIOBlockRecord& record = FGrid->Blocks.at(size_t(block));
    // The reply goes into a local array and moves to the block only if the size still fits. If 8
    // registers were asked for and the user sets the block to 16 during the wait, the reply is
    // dropped.
    TRegReadValueStateArray values(size_t(std::max(record.Count, 0)));
    const int result = Connection && Connection->IsConnected()
                           ? Connection->ReadRegisters(record.First, record.Count, values)
                           : int(wrNotConnected);
    if (result != wrExpected) {
        // Made anew, so that nothing of a partial reply stays, and sized by the present Count, so
        // that the marks fit a block that changed during the wait.
        values.assign(size_t(std::max(record.Count, 0)), TRegReadValueState());
        for (TRegReadValueState& value : values)
            value.State = TRegReadValueState::RequestFailed;
    }
    // The grid's blocks stay as they are while the reply was awaited, except
    // the Custom block, which the user may have changed meanwhile.
    if (int(values.size()) == record.Count)
        record.Values = std::move(values);
}

// Gives false only when the window is Busy. A block that fails is marked and the next one is read,
// so a lost connection shows in the cells and does not end continuous mode.
bool TForm_ViewUnitN8IODiagnostics::ReadInputs()
{
    if (Busy)
        return false;
    Busy = true;
    // Tells WriteValueGuarded to queue a value that arrives during the loop and not to drop it.
    FReading = true;
    {
        THourglass hourglass;
        SendPendingWrites();
        for (int b = 0; b < int(FGrid->Blocks.size()); ++b) {
            ReadBlock(b);
            AddStatusDot();
            // A queued value waits for the block being read and not for the rest of the round.
            SendPendingWrites();
            Repaint();
        }
    }
    // Cleared before the messages are processed, because no SendPendingWrites follows in this
    // round: a write that arrives now, with Busy still set, is dropped and not left in the queue.
    FReading = false;
    ProcessMessagesIfBusy();
    return true;
}

// Does not look at Busy itself: its callers run inside RunBusy or a running ReadInputs.
void TForm_ViewUnitN8IODiagnostics::RefreshBlock(int block)
{
    ShowReadingStatus();
    ReadBlock(block);
    Repaint();
    ClearStatus();
}

// FReading is set by ReadInputs alone, so a value that arrives while a single block is refreshed
// is dropped. The queue does not keep `refresh`; SendPendingWrites asks for it each time.
void TForm_ViewUnitN8IODiagnostics::WriteValueGuarded(int block, int valueIndex, bool refresh, double value)
{
    if (!Busy) {
        RunBusy([&] { WriteValue(block, valueIndex, refresh, value); });
    } else if (FReading) {
        FPendingWrites.push_back({block, valueIndex, value});
    }
}

bool TForm_ViewUnitN8IODiagnostics::WriteValue(int block, int valueIndex, bool refresh, double value)
{
    ShowWritingStatus();
    // The value's own register: two registers per value in 32-bit and
    // floating-point ranges.
    const int reg = FGrid->RegisterOfValue(block, valueIndex);
    QString kind;
    int offset = 0;
    bool written = false;
    // Nothing is sent, and the result is false, when Unit is null, the register has no output to
    // write to, or the connection is missing or closed.
    if (Unit && Unit->GetIOWriteTarget(reg, kind, offset) && Connection && Connection->IsConnected())
        written = Connection->WriteIO(offset, kind, {value}) == wrExpected;
    // The block's values are not changed here. After a failed write the old value is drawn again;
    // after a successful one the new value comes from the unit, through RefreshBlock.
    Repaint();
    ClearStatus();
    if (refresh && written)
        RefreshBlock(block);
    return written;
}

void TForm_ViewUnitN8IODiagnostics::SendPendingWrites()
{
    if (FPendingWrites.empty())
        return;
    // WriteValue leaves the status line empty, so the reading's text and its dots are kept and put
    // back at the end.
    const QString status = StatusText();
    while (!FPendingWrites.empty()) {
        // Copied and removed before the write, so that it goes out once even if the queue grows
        // meanwhile. The loop also sends what was added.
        const TPendingWrite write = FPendingWrites.front();
        FPendingWrites.pop_front();
        WriteValue(write.Block, write.ValueIndex, true, write.Value);
    }
    Inputs_Status->setText(status);
}

TIOBlockCell TForm_ViewUnitN8IODiagnostics::CurrentCell() const
{
    const QModelIndex current = GridFrame->Frame_Table->DrawGrid->currentIndex();
    if (!current.isValid())
        return {};
    // The model's rows leave out the heading and CellAt counts it: with one heading row, model row
    // 0 is grid row 1.
    return FGrid->CellAt(current.row() + FGrid->HeadingRowCount, current.column());
}

void TForm_ViewUnitN8IODiagnostics::Timer_ContinuosUpdateTimerTimer()
{
    // The tick is skipped but the timer runs on, so reading resumes at the first tick after the
    // menu has closed.
    if (FPopupShown)
        return;
    TForm_ViewUnitIODiagnostics::Timer_ContinuosUpdateTimerTimer();
    // An open value editor shows over the new values.
    GridFrame->Frame_Table->DrawGrid->viewport()->update();
}

void TForm_ViewUnitN8IODiagnostics::ShowCellPopup(bool prepareOnly)
{
    const TIOBlockCell cell = CurrentCell();
    // The menu's actions take their target from here and not from the current cell, which may
    // move.
    FPopupCell = cell;
    const bool bit = FGrid->IsOutputBitValue(cell);
    pum_SetOn->setVisible(bit);
    pum_SetOFF->setVisible(bit);
    // Only ShowMousePopup offers Set Value.
    pum_SetValue->setVisible(false);
    if (prepareOnly || Busy)
        return;
    // Set before the menu opens, so that no tick starts a reading under it.
    FPopupShown = true;
    GridFrame->Frame_Table->PopupAtSelection(GridFrame->PopupMenu);
}

void TForm_ViewUnitN8IODiagnostics::ShowMousePopup(const QPoint& position, bool prepareOnly)
{
    const QModelIndex index = GridFrame->Frame_Table->DrawGrid->indexAt(position);
    const TIOBlockCell cell =
        index.isValid() ? FGrid->CellAt(index.row() + FGrid->HeadingRowCount, index.column()) : TIOBlockCell();
    FPopupCell = cell;
    const bool output = FGrid->IsOutputValue(cell);
    const bool bit = FGrid->IsOutputBitValue(cell);
    // An output bit gets ON and OFF, another output gets Set Value, and a cell that is neither
    // gets just the two Refresh items.
    pum_SetValue->setVisible(output && !bit);
    pum_SetOn->setVisible(bit);
    pum_SetOFF->setVisible(bit);
    if (prepareOnly || Busy)
        return;
    FPopupShown = true;
    // The position is in viewport coordinates, as indexAt expects, while popup() takes screen
    // coordinates.
    GridFrame->PopupMenu->popup(GridFrame->Frame_Table->DrawGrid->viewport()->mapToGlobal(position));
}

bool TForm_ViewUnitN8IODiagnostics::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of a key and then passes the event on, so the grid still gets it.
    if (GridFrame && watched == GridFrame->Frame_Table->DrawGrid && event->type() == QEvent::KeyRelease)
        Frame_TableDrawGridKeyUp(static_cast<QKeyEvent*>(event));
    return TForm_ViewUnitIODiagnostics::eventFilter(watched, event);
}

void TForm_ViewUnitN8IODiagnostics::Frame_TableDrawGridKeyUp(QKeyEvent* event)
{
    if (Busy)
        return;
    const int key = event->key();
    if (key == Qt::Key_Menu) {
        ShowCellPopup();
        return;
    }
    const TIOBlockCell cell = CurrentCell();
    // The remaining keys, F5 included, need a current cell in a block whose first register lies in
    // a known range.
    if (!cell.Valid() || !FGrid->RangeOf(FGrid->Blocks.at(size_t(cell.Block)).First))
        return;
    if ((key == Qt::Key_0 || key == Qt::Key_1) && FGrid->IsOutputBitValue(cell))
        WriteValueGuarded(cell.Block, cell.ValueIndex, true, key == Qt::Key_1 ? 1 : 0);
    else if (key == Qt::Key_R || key == Qt::Key_F3)
        RunBusy([&] { RefreshBlock(cell.Block); });
    else if (key == Qt::Key_F5)
        BitBtn_Update->click();
}

void TForm_ViewUnitN8IODiagnostics::pum_RefreshClick()
{
    if (Busy || !FPopupCell.Valid())
        return;
    RunBusy([&] { RefreshBlock(FPopupCell.Block); });
}

void TForm_ViewUnitN8IODiagnostics::pum_RefreshAllClick()
{
    // Goes through the button, so it has no effect while Continuous keeps Update disabled.
    BitBtn_Update->click();
}

void TForm_ViewUnitN8IODiagnostics::pum_SetOnClick()
{
    if (FPopupCell.Valid())
        WriteValueGuarded(FPopupCell.Block, FPopupCell.ValueIndex, true, 1);
}

void TForm_ViewUnitN8IODiagnostics::pum_SetOFFClick()
{
    if (FPopupCell.Valid())
        WriteValueGuarded(FPopupCell.Block, FPopupCell.ValueIndex, true, 0);
}

void TForm_ViewUnitN8IODiagnostics::pum_SetValueClick()
{
    if (Busy || !FPopupCell.Valid())
        return;
    RunBusy([&] {
        TDrawGrid* grid = GridFrame->Frame_Table->DrawGrid;
        // Turns a value index back into a model cell. With one heading row, 3 fixed columns, 8
        // values per row and a block that starts at grid row 5, value 10 is at row 5 - 1 + 10 / 8
        // = 5 and column 3 + 10 % 8 = 5. The max() keeps the divisor from being zero.
        const int row = FGrid->FirstRowOfBlock(FPopupCell.Block) - FGrid->HeadingRowCount +
                        FPopupCell.ValueIndex / std::max(1, FGrid->ValuesPerRow());
        const int column = FGrid->FixedColumns + FPopupCell.ValueIndex % std::max(1, FGrid->ValuesPerRow());
        const QModelIndex cell = grid->model()->index(row, column);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
    });
}
