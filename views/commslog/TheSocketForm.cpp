/*
 * Edits the address and port of a debug socket and opens and closes that socket for other forms.
 * Typed values stay in the controls until ApplySocketSettings copies them to FSocket, which OK
 * does and the loopback form does when it is shown. OpenConnection does not copy them, so the
 * settings have to be applied before it.
 */
#include "views/commslog/TheSocketForm.h"

#include "comms/framed/DebugSocket.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/TarvixRegistry.h"
#include "views/commslog/OctetEdits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// The form does not own the socket, so a socket passed in has to outlive it.
TTheSocket_Form::TTheSocket_Form(QWidget* owner, TDebugSocket* socket)
    : TForm_Base(owner), FSocket(socket ? socket : &DebugSocket())
{
    setObjectName(QStringLiteral("TheSocket_Form"));
    setWindowTitle(QStringLiteral("TCP Connection Options"));
    auto* layout = new QFormLayout(this);
    auto* address = new QHBoxLayout;
    // The same octet handling as the Ethernet settings page's address edits.
    auto* octets = new TOctetEdits(this);
    for (std::size_t i = 0; i < FBytes.size(); ++i) {
        QLineEdit* edit = new QLineEdit(QStringLiteral("255"), this);
        edit->setObjectName(QStringLiteral("IPByte%1_Edit").arg(i + 1));
        edit->setMaxLength(3);
        octets->Add(edit);
        FBytes[i] = edit;
        address->addWidget(edit);
        if (i + 1 < FBytes.size())
            address->addWidget(new QLabel(QStringLiteral("."), this));
    }
    layout->addRow(QStringLiteral("IP Address:"), address);
    SetActiveControl(FBytes[0]);
    FPort = new QSpinBox(this);
    FPort->setObjectName(QStringLiteral("DebugPort_SpinEdit"));
    FPort->setRange(0, 65535);
    FPort->setValue(DefaultDebugPort);
    layout->addRow(QStringLiteral("Debug Port:"), FPort);
    auto* portHint = new QLabel(QStringLiteral("The port the module listens on for debugging: the Debug Port of its "
                                               "Ethernet settings (%1 unless changed there).")
                                    .arg(DefaultDebugPort),
                                this);
    portHint->setObjectName(QStringLiteral("DebugPort_Label"));
    portHint->setWordWrap(true);
    layout->addRow(portHint);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The socket takes the new values before the dialog closes; Cancel leaves it as it was.
        ApplySocketSettings();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

TTheSocket_Form::~TTheSocket_Form() = default;

QString TTheSocket_Form::GetIPAddressText() const
{
    QStringList parts;
    for (const QLineEdit* edit : FBytes)
        parts.append(edit->text());
    return parts.join(QLatin1Char('.'));
}

void TTheSocket_Form::SetIPAddressText(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    // Missing parts become 255 and parts after the fourth are ignored: "1.2.3" gives 1, 2, 3, 255.
    for (std::size_t i = 0; i < FBytes.size(); ++i)
        FBytes[i]->setText(parts.value(qsizetype(i), QStringLiteral("255")));
}

void TTheSocket_Form::ShowIPAddress(quint32 address)
{
    // The shift runs 24, 16, 8, 0, so 0x01020304 fills the edits with 1, 2, 3 and 4.
    for (std::size_t i = 0; i < FBytes.size(); ++i)
        FBytes[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

quint16 TTheSocket_Form::GetDebugPort() const
{
    return quint16(FPort->value());
}

void TTheSocket_Form::SetDebugPort(quint16 port)
{
    FPort->setValue(port);
}

void TTheSocket_Form::ApplySocketSettings()
{
    FSocket->SetAddress(GetIPAddressText());
    FSocket->SetPort(GetDebugPort());
}

bool TTheSocket_Form::OpenConnection(QLabel* statusPanel)
{
    // The callback outlives this call and may report a disconnect after the label has been
    // destroyed, so it holds a QPointer and not the bare pointer.
    QPointer<QLabel> panel(statusPanel);
    TSocketStatusPanel show;
    if (statusPanel) {
        show = [panel](const QString& caption, bool connected) {
            if (!panel)
                return;
            panel->setText(caption);
            // Without the background fill a label does not paint its Window colour, and the green
            // would not show.
            panel->setAutoFillBackground(true);
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window,
                             connected ? QColor(Qt::green) : panel->palette().color(QPalette::Button));
            panel->setPalette(palette);
        };
    }
    return FSocket->OpenConnection(show);
}

void TTheSocket_Form::CloseConnection()
{
    FSocket->CloseConnection();
}

void TTheSocket_Form::EditSettings()
{
    // The dialog is refused while the socket is open, so that its address and port are not changed
    // from here under a live connection.
    if (FSocket->IsOpen()) {
        MessageDlg(QStringLiteral("Connection must be closed before altering settings."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    ShowModal();
}
