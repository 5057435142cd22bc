/*
 * A console window on the telnet connection: received text becomes a list of lines shown in a list
 * widget, while keys and commands go out through an event filter. LoadView creates the connection,
 * runs the connect dialog and fills in the device's values; ReceiveData then passes text to
 * AppendTerminalText and calls ShowLines. FLines holds the text and the widget merely mirrors it,
 * so a change to the lines shows only after ShowLines.
 */
#include "views/n8connect/UnitTerminalForm.h"

#include "comms/n8/EthernetConnection.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TerminalText.h"
#include "views/tables/ColumnFitter.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

void AppendTerminalText(QStringList& lines, const QString& text)
{
    // The cut happens once per call, before the new text, so the list may run over the limit in
    // between: 100 lines and a text with three line feeds leave 103, and the next call first drops
    // three.
    while (lines.size() > TerminalMaxLines)
        lines.removeFirst();
    if (lines.isEmpty())
        lines.append(QString());
    for (const QChar c : text) {
        // Fetched anew for each character, because the append for a line feed can move the list's
        // storage and makes another line the current one.
        QString& line = lines.last();
        const ushort code = c.unicode();
        switch (code) {
        case 0:
        case 13:
            break;
        case 8:
            line.chop(2);
            break;
        case 9:
            line += QStringLiteral("    ");
            break;
        case 10:
            lines.append(QString());
            break;
        default:
            // Code 233 becomes "[$E9]". What reaches the last branch is below 32, and the code
            // itself is the index into ControlCharNames.
            if (code >= 32 && code <= 127)
                line += c;
            else if (code >= 128)
                line += QStringLiteral("[$%1]").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
            else
                line += ControlCharNames[code];
            break;
        }
    }
}

namespace {

// White text in the terminal's font on its dark blue.
void StyleAsTerminal(QWidget* widget)
{
    QFont font(QStringLiteral("Terminal"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFamilies({QStringLiteral("Terminal"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setPixelSize(13);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, QColor(0, 64, 128));
    palette.setColor(QPalette::Text, Qt::white);
    widget->setPalette(palette);
}

} // namespace

TForm_ViewUnitTerminal::TForm_ViewUnitTerminal(QWidget* owner, TObjectBasic* object)
    : TForm_ViewUnitTelnet(owner, object)
{
    Build();
}

TForm_ViewUnitTerminal::TForm_ViewUnitTerminal(QWidget* owner, TObjectListBase*, TObjectBasic* item)
    : TForm_ViewUnitTelnet(owner, item)
{
    Build();
}

void TForm_ViewUnitTerminal::Build()
{
    setObjectName(QStringLiteral("Form_ViewUnitTerminal"));
    setWindowTitle(QStringLiteral("Terminal Communications"));
    auto* layout = new QHBoxLayout(this);
    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    auto* terminalLayout = new QVBoxLayout(terminal);
    lbTermWindow = new QListWidget(terminal);
    lbTermWindow->setObjectName(QStringLiteral("lbTermWindow"));
    lbTermWindow->setUniformItemSizes(true);
    // A line longer than the list scrolls it sideways.
    new TColumnFitter(lbTermWindow);
    lbTermWindow->setMinimumSize(560, 400);
    StyleAsTerminal(lbTermWindow);
    // Keys typed in the list reach eventFilter first; the list would otherwise use them for its
    // own search and navigation.
    lbTermWindow->installEventFilter(this);
    terminalLayout->addWidget(lbTermWindow, 1);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(new QLabel(QStringLiteral("Command:"), terminal));
    Edit_TermCommandLine = new QLineEdit(terminal);
    Edit_TermCommandLine->setObjectName(QStringLiteral("Edit_TermCommandLine"));
    StyleAsTerminal(Edit_TermCommandLine);
    Edit_TermCommandLine->installEventFilter(this);
    commandRow->addWidget(Edit_TermCommandLine, 1);
    terminalLayout->addLayout(commandRow);
    layout->addWidget(terminal, 1);

    auto* communications = new QGroupBox(QStringLiteral("Communications"), this);
    auto* side = new QVBoxLayout(communications);
    side->addWidget(BuildUnitInformation(QStringLiteral("Unit Information")));
    side->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), communications);
    close->setObjectName(QStringLiteral("BitBtn_Close"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise press Close.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    side->addWidget(close);
    layout->addWidget(communications);
    ShowLines();
}

void TForm_ViewUnitTerminal::LoadView()
{
    TForm_View::LoadView();
    CreateConnection();
    Paused = false;
    // The dialog's answer becomes the window's result, which LoadAndConnect returns. The device's
    // values depend on the live connection instead, since mrOk can come back without one.
    setResult(ConnectFirst());
    if (Connection()->IsConnected())
        ShowUnitInformation(Connection()->GetDeviceInfo());
}

void TForm_ViewUnitTerminal::ReceiveData(const QString& text)
{
    // Text that arrives during the connect dialog is dropped, not kept for later.
    if (Paused)
        return;
    AppendTerminalText(FLines, text);
    ShowLines();
}

void TForm_ViewUnitTerminal::ShowLines()
{
    lbTermWindow->setUpdatesEnabled(false);
    // takeItem hands over ownership, hence the delete. Surplus rows go from the top because lines
    // are cut from the front, so the remaining rows mostly match already and need no new text.
    while (lbTermWindow->count() > FLines.size())
        delete lbTermWindow->takeItem(0);
    // Lines only change at the end, or move up as the first ones go.
    for (int i = 0; i < FLines.size(); ++i) {
        if (i < lbTermWindow->count()) {
            QListWidgetItem* item = lbTermWindow->item(i);
            if (item->text() != FLines.at(i))
                item->setText(FLines.at(i));
        } else {
            lbTermWindow->addItem(FLines.at(i));
        }
    }
    // The newest line becomes current, so each received text brings the view back to the end.
    lbTermWindow->setCurrentRow(lbTermWindow->count() - 1);
    lbTermWindow->scrollToBottom();
    lbTermWindow->setUpdatesEnabled(true);
}

bool TForm_ViewUnitTerminal::eventFilter(QObject* watched, QEvent* event)
{
    Tn8TelnetConnection* connection = Connection();
    if (watched == lbTermWindow && event->type() == QEvent::KeyPress) {
        // The text is empty for keys such as the arrows, which are left to the list. A key that is
        // sent is not added to FLines here; it shows only if the unit sends it back.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && connection) {
            connection->SendChar(typed.at(0));
            return true;
        }
    } else if (watched == Edit_TermCommandLine && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && connection) {
            // An empty edit still sends the carriage return alone.
            connection->SendText(Edit_TermCommandLine->text() + QLatin1Char('\r'));
            Edit_TermCommandLine->clear();
            return true;
        }
    } else if (watched == Edit_TermCommandLine && event->type() == QEvent::KeyPress) {
        // Enter sends on its release; it never presses a button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return TForm_ViewUnitTelnet::eventFilter(watched, event);
}
