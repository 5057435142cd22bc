// The debug modes of the register image dialog: register debug over the
// debug socket or the serial link, and the Modbus TCP tester.
#include "comms/VVCommModuleLink.h"
#include "comms/framed/DebugSocket.h"
#include "comms/framed/ModbusTcp.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "gateways/images/GatewayConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"
#include "views/gateway/GatewayModuleConfiguration.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/RegisterCells.h"
#include "views/gateway/RegisterDebug.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// ReadCycle aims at this time from the start of one read to the start of the next, so the time the
// read took is subtracted from the wait.
constexpr int SocketCycleMs = 500;
constexpr int SerialCycleMs = 1000;
constexpr int ModbusCycleMs = 500;

// The address and quantity the tester showed last, one pair for the program.
int GLastModbusAddress = 0;
// Both stay 0 until the first SetModbusRange, a value neither spin box can hold because their
// ranges start at 1.
int GLastModbusQuantity = 0;

// Runs a transfer; a socket or line failure is reported (unless quiet) and
// answers false.
template <class F> bool Guarded(F transfer, bool quiet)
{
    // Only Exception is caught; any other type passes on to the caller. False can therefore mean a
    // transfer that answered false without a message as well as one that threw.
    try {
        return transfer();
    } catch (const Exception& e) {
        if (!quiet)
            ShowError(e.Message());
        return false;
    }
}

std::optional<quint16> AskRegisterValue(QWidget* owner, quint16 value, int format, int location)
{
    // A cancelled dialog gives nullopt, which DoubleClickCell takes as "leave the cell and the
    // register as they are".
    bool ok = false;
    const QString text = QInputDialog::getText(owner, QStringLiteral("Modify I/O Register"),
                                               QStringLiteral("I/O Register ") + QString::number(location) + u':',
                                               QLineEdit::Normal, ValueToEntryText(value, format), &ok);
    if (!ok)
        return std::nullopt;
    return EntryTextToValue(text.trimmed(), format);
}

} // namespace

void TImageLcn_Form::BuildDebugControls(QLayout* column)
{
    FDebugGroup = new QGroupBox(QStringLiteral("Debug Options: "), this);
    FDebugGroup->setObjectName(QStringLiteral("Debug_GroupBox"));
    auto* layout = new QVBoxLayout(FDebugGroup);
    auto* display = new QGroupBox(QStringLiteral("Display"), FDebugGroup);
    auto* displayRow = new QHBoxLayout(display);
    auto* formats = new QButtonGroup(display);
    const QStringList formatTexts = {QStringLiteral("Hex"), QStringLiteral("Decimal"), QStringLiteral("Discrete")};
    // The button ids are the format numbers themselves (0 Hex, 1 Decimal, 2 Discrete), so
    // idClicked goes to SetDisplayFormat unchanged and DisplayFormat can answer with the array
    // index.
    for (std::size_t i = 0; i < FFormats.size(); ++i) {
        FFormats[i] = new QRadioButton(formatTexts[int(i)], display);
        formats->addButton(FFormats[i], int(i));
        displayRow->addWidget(FFormats[i]);
    }
    FFormats[0]->setChecked(true);
    layout->addWidget(display);

    auto* connection = new QHBoxLayout;
    FConnect = new QPushButton(QStringLiteral("Connect"), FDebugGroup);
    FConnect->setObjectName(QStringLiteral("Connect_Button"));
    FDisconnect = new QPushButton(QStringLiteral("Disconnect"), FDebugGroup);
    FDisconnect->setObjectName(QStringLiteral("Disconnect_Button"));
    FStatus = new QLabel(QStringLiteral("Disconnected"), FDebugGroup);
    FStatus->setObjectName(QStringLiteral("SocketConnected_Panel"));
    FStatus->setAlignment(Qt::AlignCenter);
    FStatus->setMinimumWidth(90);
    FStatus->setAutoFillBackground(true);
    connection->addWidget(FConnect);
    connection->addWidget(FDisconnect);
    connection->addWidget(FStatus);
    layout->addLayout(connection);

    FRegisterGroup = new QGroupBox(FDebugGroup);
    auto* registers = new QGridLayout(FRegisterGroup);
    FRead = new QPushButton(QStringLiteral("Read"), FRegisterGroup);
    FRead->setObjectName(QStringLiteral("Read_Button"));
    FContinuous = new QCheckBox(QStringLiteral("Continuous.............."), FRegisterGroup);
    FSuspendWrite = new QCheckBox(QStringLiteral("Disable Write Area"), FRegisterGroup);
    FSuspendRead = new QCheckBox(QStringLiteral("Disable Read Area"), FRegisterGroup);
    registers->addWidget(FRead, 0, 0);
    registers->addWidget(FContinuous, 0, 1);
    registers->addWidget(FSuspendWrite, 1, 0, 1, 2);
    registers->addWidget(FSuspendRead, 2, 0, 1, 2);
    layout->addWidget(FRegisterGroup);

    FModbusGroup = new QGroupBox(QStringLiteral("Modbus TCP"), FDebugGroup);
    FModbusGroup->setObjectName(QStringLiteral("ModbusTCP_GroupBox"));
    auto* modbus = new QGridLayout(FModbusGroup);
    FFunction = new QComboBox(FModbusGroup);
    FFunction->setObjectName(QStringLiteral("ModbusTCP_ComboBox"));
    FFunction->addItems(ModbusFunctionTexts());
    FFunction->setCurrentIndex(3);
    FAddress = new QSpinBox(FModbusGroup);
    FAddress->setRange(1, 65535);
    FAddress->setObjectName(QStringLiteral("ModbusTCPAddr_SpinEdit"));
    FQuantity = new QSpinBox(FModbusGroup);
    FQuantity->setRange(1, ModbusMaxQuantity);
    FQuantity->setObjectName(QStringLiteral("ModbusTCPQty_SpinEdit"));
    FExecute = new QPushButton(QStringLiteral("Execute"), FModbusGroup);
    FExecute->setObjectName(QStringLiteral("ModbusTCPExecute_BitBtn"));
    FModbusContinuous = new QCheckBox(QStringLiteral("Continuous"), FModbusGroup);
    modbus->addWidget(FFunction, 0, 0, 1, 2);
    modbus->addWidget(new QLabel(QStringLiteral("Address:"), FModbusGroup), 1, 0);
    modbus->addWidget(FAddress, 1, 1);
    modbus->addWidget(new QLabel(QStringLiteral("Quantity:"), FModbusGroup), 2, 0);
    modbus->addWidget(FQuantity, 2, 1);
    modbus->addWidget(FExecute, 3, 0);
    modbus->addWidget(FModbusContinuous, 3, 1);
    layout->addWidget(FModbusGroup);
    FDebugGroup->hide();
    column->addWidget(FDebugGroup);

    FCycle = new QTimer(this);
    // Single shot, because each cycle starts the timer again itself after its transfer has ended.
    // A slow module then delays the next cycle instead of letting timeouts pile up.
    FCycle->setSingleShot(true);
    connect(FCycle, &QTimer::timeout, this, [this] {
        if (FModbus)
            ExecuteCycle();
        else
            ReadCycle();
    });
    // The signals are connected last, so the starting index and the spin box ranges set above do
    // not yet run SetModbusFunction or SetModbusRange.
    connect(FConnect, &QPushButton::clicked, this, [this] { ConnectClick(); });
    connect(FDisconnect, &QPushButton::clicked, this, [this] { DisconnectClick(); });
    connect(FRead, &QPushButton::clicked, this, [this] { ReadClick(); });
    connect(FSuspendRead, &QCheckBox::clicked, this, [this] { SuspendClick(); });
    connect(FSuspendWrite, &QCheckBox::clicked, this, [this] { SuspendClick(); });
    connect(FExecute, &QPushButton::clicked, this, [this] { ExecuteClick(); });
    // idClicked comes only from a user's click, not from setChecked, so SetDisplayFormat and
    // SetModbusFunction can check a button without being called again.
    connect(formats, &QButtonGroup::idClicked, this, [this](int format) { SetDisplayFormat(format); });
    connect(FFunction, &QComboBox::currentIndexChanged, this, [this](int index) { SetModbusFunction(index); });
    // Both values are read at the time of the signal, so a change in either spin box passes on the
    // complete pair.
    const auto rangeChanged = [this] { SetModbusRange(FAddress->value(), FQuantity->value()); };
    connect(FAddress, &QSpinBox::valueChanged, this, rangeChanged);
    connect(FQuantity, &QSpinBox::valueChanged, this, rangeChanged);
}

// ---- State -----------------------------------------------------------------------------------------------------

int TImageLcn_Form::DisplayFormat() const
{
    for (std::size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i]->isChecked())
            return int(i);
    return cfHex;
}

QString TImageLcn_Form::RowCaption(int row) const
{
    // The row is not checked and must be a valid index of FRowLabels.
    return FRowLabels[std::size_t(row)]->text();
}

QString TImageLcn_Form::StatusText() const
{
    return FStatus->text();
}

QString TImageLcn_Form::ReadCaption() const
{
    return FRead->text();
}

QString TImageLcn_Form::ExecuteCaption() const
{
    return FExecute->text();
}

bool TImageLcn_Form::SocketOpen() const
{
    return FSocket->IsOpen();
}

TVVComm* TImageLcn_Form::SerialComm() const
{
    // Null when there is no serial link or it is of another kind; the callers test for that before
    // they use the port.
    auto* link = dynamic_cast<TVVCommModuleLink*>(FSerialLink.get());
    return link ? &link->Comm() : nullptr;
}

void TImageLcn_Form::SetStatus(bool connected)
{
    FStatus->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    FStatus->setStyleSheet(connected ? QStringLiteral("background: lime") : QString());
}

int TImageLcn_Form::ProtocolType() const
{
    // -1 stands for a displayed image that is not a 240C map or has no gateway image. ConnectClick
    // uses the answer to choose the text for a refused debug mode.
    const auto* maps = dynamic_cast<const TMaps240c*>(FDisplay);
    const TUserConfig* image = maps ? maps->GetGatewayImage() : nullptr;
    return image ? image->GetTypeWord() : -1;
}

QStringList TImageLcn_Form::GridTexts() const
{
    QStringList texts;
    // Cell i lies in row i / CellsPerRow and column i % CellsPerRow, so the list runs row by row.
    // ShowModbusCells and ShowPageValues use the same order, and so must lists passed between
    // them.
    for (int i = 0; i < CellsPerPage; ++i)
        texts.append(FGrid->item(i / CellsPerRow, i % CellsPerRow)->text());
    return texts;
}

void TImageLcn_Form::ShowModbusCells(const QStringList& cells)
{
    // value(i) gives an empty string past the end, so a list shorter than the page blanks the
    // remaining cells.
    for (int i = 0; i < CellsPerPage; ++i)
        FGrid->item(i / CellsPerRow, i % CellsPerRow)->setText(cells.value(i));
}

void TImageLcn_Form::ShowPageValues()
{
    const int format = DisplayFormat();
    // value(i) gives 0 past the end, so the page shows zeros when FValues is empty or short.
    for (int i = 0; i < CellsPerPage; ++i)
        FGrid->item(i / CellsPerRow, i % CellsPerRow)->setText(ValueToCellText(FValues.value(i), format));
}

// ---- Connecting -------------------------------------------------------------------------------------------------

void TImageLcn_Form::ConnectClick()
{
    const auto status = [this](const QString&, bool connected) { SetStatus(connected); };
    if (FModbus) {
        // The tester shares FSocket with the register debug but uses its own port, which must be
        // set before opening. DisconnectClick and StopDebug put FDebugPort back.
        FSocket->SetPort(FModbusPort);
        const bool open = FSocket->OpenConnection(status);
        SetStatus(SocketOpen());
        if (!open)
            ShowError(FSocket->ConnectFailureText());
        return;
    }
    if (!FSerial) {
        FSocket->SetPort(FDebugPort);
        const bool open = FSocket->OpenConnection(status);
        // The module is told the state of the two area check boxes at once, since they may have
        // been changed while there was no connection.
        if (open)
            SendAreaSwitches();
        // The label is taken from the socket itself, before any error is shown, so it is right
        // whatever the callback reported.
        SetStatus(SocketOpen());
        if (!open)
            ShowError(FSocket->ConnectFailureText());
        return;
    }
    TVVComm* comm = SerialComm();
    if (!comm || FSerialConnected)
        return;
    bool started = false;
    try {
        // Debug mode is requested only when the link has opened. A throw and a plain false both
        // lead to Close below, so a failed attempt does not keep the link open.
        started = FSerialLink->Open() && StartDebugMode(*comm);
    } catch (const Exception& e) {
        FSerialLink->Close();
        ShowError(e.Message());
        return;
    }
    if (!started) {
        FSerialLink->Close();
        ShowError(DebugModeRefusal(ProtocolType()));
        return;
    }
    // Set before SendAreaSwitches, which chooses between the serial line and the socket by this
    // flag.
    FSerialConnected = true;
    SendAreaSwitches();
    SetStatus(true);
    // Over the serial link reading is always continuous: the box is checked and locked, and Read
    // is disabled, until DisconnectClick enables both again.
    FContinuous->setChecked(true);
    FContinuous->setEnabled(false);
    FRead->setEnabled(false);
    // The same flags ToggleLoop sets for a socket. Without them ReadCycle would end the loop on
    // its first test.
    FStop = false;
    FLooping = true;
    FContinuousLoop = true;
    ReadCycle();
}

void TImageLcn_Form::SendAreaSwitches()
{
    const bool read = FSuspendRead->isChecked();
    const bool write = FSuspendWrite->isChecked();
    if (FSerialConnected) {
        if (TVVComm* comm = SerialComm())
            Guarded([&] { return FLink.SuspendImageAreasSerial(*comm, read, write); }, false);
    } else if (SocketOpen()) {
        Guarded(
            [&] {
                // The lambda answers true itself, so only an exception counts as a failure here.
                FLink.SuspendImageAreasTcp(FSocket->Socket(), read, write);
                return true;
            },
            false);
    }
}

void TImageLcn_Form::SuspendClick()
{
    // The box keeps its new state although nothing is sent; the next connection for register debug
    // passes it on.
    if (!SocketOpen() && !FSerialConnected) {
        MessageDlg(QStringLiteral("Connection must be active for changes to take effect."), TMsgDlgType::mtInformation,
                   mbOK);
        return;
    }
    SendAreaSwitches();
}

void TImageLcn_Form::DisconnectClick()
{
    // The loop ends first, so that no timed cycle starts while the connection is being taken down.
    FStop = true;
    EndLoop();
    if (FSerialConnected) {
        TVVComm* comm = SerialComm();
        if (comm) {
            // Both areas are switched on again before debug mode is left. This is quiet and its
            // answer is not used, so a failure does not hold up the remaining steps.
            Guarded([&] { return FLink.SuspendImageAreasSerial(*comm, false, false); }, true);
            const auto leave = [&] { return Guarded([&] { return FLink.StopDebugModeSerial(*comm); }, true); };
            // Leaving debug mode is tried a second time only when the first try fails, and the
            // error appears only when both do. The link is closed in either case.
            if (!leave() && !leave())
                ShowError(QStringLiteral("Lost communication with module."));
        }
        FSerialLink->Close();
        FSerialConnected = false;
        FContinuous->setEnabled(true);
        FRead->setEnabled(true);
        SetStatus(false);
        return;
    }
    if (SocketOpen()) {
        // The area command belongs to the register debug, so it is not sent when the socket is
        // connected for the Modbus tester.
        if (!FModbus)
            Guarded(
                [&] {
                    FLink.SuspendImageAreasTcp(FSocket->Socket(), false, false);
                    return true;
                },
                true);
        FSocket->CloseConnection();
    }
    FSocket->SetPort(FDebugPort);
    SetStatus(false);
}

void TImageLcn_Form::StopDebug()
{
    FStop = true;
    EndLoop();
    if (SocketOpen()) {
        FSocket->CloseConnection();
        SetStatus(false);
    } else if (FSerialConnected) {
        // A serial connection needs the full sequence, because the module must be taken out of
        // debug mode and the locked controls released; the socket branch only closes the
        // connection.
        DisconnectClick();
    }
    FSocket->SetPort(FDebugPort);
}

// ---- Reading and writing registers -------------------------------------------------------------------------

void TImageLcn_Form::EndLoop()
{
    // Both captions are reset because ToggleLoop may have turned either button into "Stop". FStop
    // is left alone, so callers that want to block further cycles set it themselves.
    FCycle->stop();
    FLooping = false;
    FRead->setText(QStringLiteral("Read"));
    FExecute->setText(QStringLiteral("Execute"));
}

void TImageLcn_Form::ToggleLoop(bool connected, QCheckBox* continuous, QPushButton* button)
{
    // The running loop is tested before the connection, so pressing "Stop" works even when the
    // connection has been lost in the meantime.
    if (FLooping) {
        FStop = true;
        EndLoop();
        return;
    }
    if (!connected) {
        ShowError(QStringLiteral("Connection is not Active."));
        return;
    }
    FStop = false;
    FLooping = true;
    // The check box is read once, at the start. Changing it during a loop has no effect until the
    // next start.
    FContinuousLoop = continuous->isChecked();
    if (FContinuousLoop)
        button->setText(QStringLiteral("Stop"));
    // The first cycle runs directly from the click; the later ones come from FCycle.
    if (FModbus)
        ExecuteCycle();
    else
        ReadCycle();
}

void TImageLcn_Form::ReadClick()
{
    ToggleLoop(SocketOpen() || FSerialConnected, FContinuous, FRead);
}

void TImageLcn_Form::ReadCycle()
{
    if (FStop || !FLooping) {
        EndLoop();
        return;
    }
    FCycleStart.start();
    // No current page (a negative number) counts as page 0. Page 2, for example, starts at
    // register 2 * CellsPerPage.
    const quint16 start = static_cast<quint16>(std::max(CurrentPage(), 0) * CellsPerPage);
    QVector<quint16> words;
    bool read = false;
    if (FSerialConnected) {
        TVVComm* comm = SerialComm();
        read = comm && Guarded([&] { return FLink.ReadRegistersSerial(*comm, start, CellsPerPage, words); }, true);
    } else if (SocketOpen()) {
        read = Guarded([&] { return FLink.ReadRegistersTcp(FSocket->Socket(), start, CellsPerPage, words); }, true);
    }
    if (!read) {
        // A later format change shows zeros.
        FValues.fill(0, CellsPerPage);
        // A failed read ends the loop without a message. A serial connection is also taken down,
        // while the socket is not closed here.
        EndLoop();
        if (FSerialConnected)
            DisconnectClick();
        return;
    }
    // The raw words are kept so that SetDisplayFormat can redraw the page in another format
    // without reading the module again.
    FValues = words;
    ShowPageValues();
    if (!FContinuousLoop) {
        EndLoop();
        return;
    }
    const int period = FSerialConnected ? SerialCycleMs : SocketCycleMs;
    // A socket read that took 120 ms is followed by a wait of 380 ms. One that took 700 ms would
    // give -200, which becomes 0, so the next read starts as soon as the event loop runs again.
    FCycle->start(int(std::max<qint64>(0, period - FCycleStart.elapsed())));
}

bool TImageLcn_Form::WriteRegister(int location, quint16 value)
{
    const quint16 start = static_cast<quint16>(location);
    if (FSerialConnected) {
        TVVComm* comm = SerialComm();
        if (!comm)
            return false;
        const auto write = [&] { return FLink.WriteRegistersSerial(*comm, start, {value}); };
        // The first failure stays quiet, because the module may only have left debug mode. Debug
        // mode is then started again and the write repeated once, and only this second write
        // reports its error.
        if (Guarded(write, true))
            return true;
        return Guarded([&] { return StartDebugMode(*comm); }, true) && Guarded(write, false);
    }
    return SocketOpen() && Guarded([&] { return FLink.WriteRegistersTcp(FSocket->Socket(), start, {value}); }, false);
}

void TImageLcn_Form::DoubleClickCell(int row, int column)
{
    if (!SocketOpen() && !FSerialConnected) {
        ShowError(QStringLiteral("Connection is not Active."));
        return;
    }
    const QString text = FGrid->item(row, column)->text();
    const int format = DisplayFormat();
    // In the tester the Address box gives the register of the first cell, so with address 100 the
    // cell in row 0, column 3 is register 103. In the register debug the location follows from the
    // page.
    const int location =
        FModbus ? row * CellsPerRow + FAddress->value() + column : CellLocation(CurrentPage(), row, column);
    // The value the cell stands for: in the tester its text; in the register
    // debug the register as read (a Discrete "1" shows only bit 15), none
    // before a read of the page.
    const int index = row * CellsPerRow + column;
    const quint16 shown = FModbus ? CellTextToValue(text, format) : text.isEmpty() ? quint16(0) : FValues.value(index);
    const std::optional<quint16> value =
        OnEditRegister ? OnEditRegister(shown, format, location) : AskRegisterValue(this, shown, format, location);
    // In the tester an edit changes only the cell's text. The value reaches the module when
    // ExecuteCycle collects the grid for a write function.
    if (FModbus) {
        if (value)
            FGrid->item(row, column)->setText(ValueToCellText(*value, format));
        return;
    }
    if (value)
        WriteRegister(location, *value);
    // A single read shows what the module holds after the edit. During a continuous loop the next
    // cycle does this, and calling ReadClick would stop the loop, since it works as a toggle.
    if (!(FLooping && FContinuousLoop))
        ReadClick();
}

void TImageLcn_Form::SetDisplayFormat(int format)
{
    // In the tester the chosen function has a say in the format, so the button checked in the end
    // may differ from the one clicked.
    if (FModbus)
        format = FormatForFunction(FFunction->currentIndex(), format);
    FFormats[std::size_t(std::clamp(format, 0, 2))]->setChecked(true);
    if (!FModbus) {
        ShowPageValues();
        return;
    }
    // The cells are redrawn from the answer of the last successful transfer, not from their own
    // texts, so values typed since then are replaced.
    if (FLastFunction != 255)
        ShowModbusCells(ModbusAnswerCells(FLastAnswer, FLastAnswerQuantity, IsBitFunction(FLastFunction), format));
}

// ---- The Modbus TCP tester -----------------------------------------------------------------------------------

void TImageLcn_Form::SetModbusFunction(int index)
{
    // The box is only cleared for these two functions, not disabled, so continuous execution has
    // to be chosen again on purpose.
    if (index == 4 || index == 5)
        FModbusContinuous->setChecked(false);
    // Only the button changes here; setChecked does not emit idClicked, so the cells keep their
    // texts until the next answer or format click.
    FFormats[std::size_t(FormatForFunction(index, DisplayFormat()))]->setChecked(true);
}

void TImageLcn_Form::SetModbusRange(int address, int quantity)
{
    // Each caption is the address of the first cell in its row, so row 0 shows the address itself
    // and row 1 the address plus CellsPerRow.
    for (int row = 0; row < 10; ++row)
        FRowLabels[std::size_t(row)]->setText(QString::number(address + row * CellsPerRow));
    // The texts in the grid still belong to the previous range, so the previous pair must be
    // passed along with them and may be overwritten only afterwards.
    ShowModbusCells(ModbusRangeCells(GridTexts(), address, quantity, GLastModbusAddress, GLastModbusQuantity));
    GLastModbusAddress = address;
    GLastModbusQuantity = quantity;
}

void TImageLcn_Form::ExecuteClick()
{
    // Only the socket counts as a connection here, since the tester does not use the serial link.
    ToggleLoop(SocketOpen(), FModbusContinuous, FExecute);
}

void TImageLcn_Form::ExecuteCycle()
{
    // The connection is tested again in each cycle, because the socket may have closed while the
    // timer was running.
    if (FStop || !FLooping || !SocketOpen()) {
        EndLoop();
        return;
    }
    FCycleStart.start();
    const TModbusRequest request = ModbusRequestOf(FFunction->currentIndex(), FAddress->value(), FQuantity->value());
    // Function 0 means the selection gives no request to send, so the loop ends before anything
    // reaches the socket.
    if (request.Function == 0) {
        EndLoop();
        return;
    }
    QString status;
    bool last = !FContinuousLoop;
    try {
        QVector<quint16> words;
        if (request.Write) {
            // The words to write come from the grid's texts in the current display format. When
            // they cannot be converted nothing is sent, and the loop ends so that the message does
            // not return with each cycle.
            if (!ModbusWriteWords(GridTexts(), request.Quantity, request.Bits, DisplayFormat(), words)) {
                ShowError(QStringLiteral("Valid Register Values must be entered for all registers in the specified "
                                         "range."));
                last = true;
            } else if (ModbusTcpWriteMultiple(FLink, FSocket->Socket(), request.Start, request.Quantity, status, words,
                                              request.Function)) {
                FLastFunction = request.Function;
                // The words just written are kept like a read answer, so a later format change can
                // redraw them.
                FLastAnswer = words;
                FLastAnswerQuantity = request.Quantity;
            }
        } else if (ModbusTcpReadRegisters(FLink, FSocket->Socket(), request.Start, request.Quantity, status, words,
                                          request.Function)) {
            FLastFunction = request.Function;
            FLastAnswer = words;
            FLastAnswerQuantity = request.Quantity;
            ShowModbusCells(ModbusAnswerCells(words, request.Quantity, request.Bits, DisplayFormat()));
        }
    } catch (const Exception& e) {
        // An exception becomes the status text instead of a message box and does not end a
        // continuous loop; the next cycle tries again as long as the socket is open.
        status = e.Message();
    }
    FDescription->setText(status);
    if (last || FStop) {
        EndLoop();
        return;
    }
    const qint64 took = FCycleStart.elapsed();
    FCycle->start(int(took < ModbusCycleMs ? took : 0));
}

// ---- The whole configuration -------------------------------------------------------------------------------

bool TImageLcn_Form::TransferConfig(IRegisterSelection* image,
                                    const std::function<bool(IModuleConfiguration&)>& transfer, const QString& success,
                                    const QString& failure, const std::function<void()>& afterDone)
{
    // The transfer needs the unit and the images of a 240C map, so any other selection, or none,
    // is turned away before the socket is touched.
    auto* maps = dynamic_cast<TMaps240c*>(image);
    if (!maps) {
        ShowError(QStringLiteral("Unable to perform operation."));
        return false;
    }
    bool done = false;
    // Taken before the change, so that comparing it afterwards shows whether the project was put
    // back and read again in between.
    const int readAgain = ProjectReadAgainCount();
    {
        THourglass hourglass;
        if (!FSocket->OpenConnection()) {
            // Never silent: the message says why the module was not reached.
            ShowError(failure + CRLF + FSocket->ConnectFailureText());
            return false;
        }
        QString reason;
        // What the transfer stores (a configuration read) and what follows
        // it is one command: a write that fails puts the project back and
        // reads it again, and only that failure is shown.
        RunProjectChange(maps->GetUnit().GetProject(), [&] {
            TGatewayModuleConfiguration configuration(*maps);
            // A throwing transfer is turned into a reason and a false answer here, so the change
            // ends in the ordinary way. An exception from afterDone is not caught at this point
            // and passes to RunProjectChange.
            try {
                done = transfer(configuration);
                // A transfer that failed without a message of its own: the
                // socket's error, when it had one, says what failed.
                if (!done)
                    reason = FSocket->LastErrorText();
            } catch (const Exception& e) {
                reason = e.Message();
            }
            if (done && afterDone)
                afterDone();
            return done;
        });
        // The connection serves this one transfer and is closed before the outcome is examined,
        // whether it succeeded or not.
        FSocket->CloseConnection();
        if (ProjectReadAgainCount() != readAgain)
            return false;
        // A failure can show two messages: first the specific reason, if one is known, then the
        // general failure text.
        if (!reason.isEmpty())
            ShowError(reason);
    }
    if (!done) {
        ShowError(failure);
        return false;
    }
    MessageDlg(success, TMsgDlgType::mtInformation, mbOK);
    return true;
}

bool TImageLcn_Form::ReadConfig(IRegisterSelection* image)
{
    // OnConfigurationLoaded is passed as the follow-up step, so it runs only after a successful
    // read and still inside the same project change.
    return TransferConfig(
        image,
        [this](IModuleConfiguration& configuration) {
            return ReadConfigurationTcp(FLink, FSocket->Socket(), configuration, false);
        },
        QStringLiteral("Loading Complete."), QStringLiteral("Socket Read Error. Unable to Read Configuration."),
        [this] {
            if (OnConfigurationLoaded)
                OnConfigurationLoaded();
        });
}

bool TImageLcn_Form::WriteConfig(IRegisterSelection* image)
{
    // No follow-up step is passed, so a successful upload goes straight to its closing message.
    return TransferConfig(
        image,
        [this](IModuleConfiguration& configuration) {
            return UploadConfigurationTcp(FLink, FSocket->Socket(), configuration);
        },
        QStringLiteral("Programming Complete."), QStringLiteral("Socket Write Error. Unable to Programme module."));
}
