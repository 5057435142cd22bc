/*
 * Edits a 32-bit IPv4 value through four text boxes. Typing only checks: the octet is tested
 * alone, then the address it would produce is tested against the mask editor, if there is one. The
 * stored value changes when SetAddress is called or when a box is committed by Return, a dot or
 * losing the focus, and only a commit calls OnAddressChange. The marks do not hold back a commit,
 * so owners ask HasError for the verdict. Octet indexes count from the lowest byte, so index 3 is
 * the leftmost box.
 */
#include "views/n8/FrameIPAddress.h"

#include "foundation/text/Utilities.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// The octet's value in the box's text: an integer, or false.
bool OctetNumber(const QLineEdit* edit, int& value)
{
    bool ok = false;
    // The validator admits blanks, so outer ones are trimmed here. An empty box or a blank between
    // digits gives no number.
    value = edit->text().trimmed().toInt(&ok);
    return ok;
}

quint32 WithOctet(quint32 address, int index, int value)
{
    const int shift = index * 8;
    return (address & ~(0xFFu << shift)) | (static_cast<quint32>(value & 0xFF) << shift);
}

} // namespace

TFrame_IPAddress::TFrame_IPAddress(QWidget* parent) : TFrame_Base(parent, QStringLiteral("Frame_IPAddress"))
{
    ComboWheelGuard = true;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel_IPAddress"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (int position = 0; position < 4; ++position) {
        // Boxes are made from left to right while indexes fall: position 0 holds index 3, the
        // highest byte.
        const int index = 3 - position;
        if (position > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), panel));
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Edit_Octet%1").arg(index));
        edit->setMaxLength(3);
        // This limits the characters, not the value: 999 can be typed and is left for
        // ValidateOctet to refuse.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,3}")), edit));
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        edit->setAlignment(Qt::AlignCenter);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, index] { OctetTextChanged(index); });
        Edit_Octets[position] = edit;
        layout->addWidget(edit);
    }
    outer->addWidget(panel);
    // All four boxes must exist by now, since ShowAddress writes to each of them.
    RunUpdating([this] { ShowAddress(); });
    setFixedSize(sizeHint());
}

// The value is stored before it is shown, because each changed box checks itself against FAddress.
// A box whose text stays the same sends no signal and is not checked again, so after a change of
// mask the caller needs Validate.
void TFrame_IPAddress::SetAddress(quint32 value)
{
    FAddress = value;
    ShowAddress();
}

void TFrame_IPAddress::ShowAddress()
{
    for (int index = 3; index >= 0; --index)
        OctetEdit(index)->setText(QString::number((FAddress >> (index * 8)) & 0xFF));
}

// Changes the rules for later checks only; the present marks stay until the next one.
void TFrame_IPAddress::SetAddressKind(quint8 kind)
{
    FAddressKind = kind;
    setFixedSize(sizeHint());
}

void TFrame_IPAddress::MarkOctet(int index, bool valid, const QString& message)
{
    FValid[index] = valid;
    QLineEdit* edit = OctetEdit(index);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, valid ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red));
    edit->setPalette(palette);
    edit->setToolTip(valid ? QString() : message);
}

bool TFrame_IPAddress::ValidateOctet(int index)
{
    int value = 0;
    QString message;
    if (!OctetNumber(OctetEdit(index), value))
        message = QStringLiteral("Invalid Value");
    else if (value < 0 || value > 255)
        message = QStringLiteral("Value outside valid range");
    else if (index == 3 && value == 0 && (FAddressKind == HostAddress || FAddressKind == PlainAddress))
        message = QStringLiteral("Value may not be Zero");
    MarkOctet(index, message.isEmpty(), message);
    return message.isEmpty();
}

bool TFrame_IPAddress::CrossCheck(quint32 address)
{
    if (!FMaskFrame || FAddressKind != HostAddress)
        return true;
    const quint32 mask = FMaskFrame->GetAddress();
    const quint32 network = address & mask;
    const quint32 highestHost = network | (~mask - 1u);
    FValid = {true, true, true, true};
    FCrossCheckMessage.clear();
    if (address == network)
        FCrossCheckMessage = QStringLiteral("Not a valid IP Address");
    else if (address > highestHost)
        FCrossCheckMessage = QStringLiteral("This is a broadcast address");
    if (!FCrossCheckMessage.isEmpty()) {
        // Marks the octets that contain host bits: prefix 24 gives (8 + 7) / 8 = 1 octet, prefix
        // 20 gives (12 + 7) / 8 = 2. Bounding the prefix keeps the count at four or less, within
        // FValid.
        const int prefix = qBound(0, NetMaskToPrefixLength(mask), 32);
        // A single-host mask has no host bits, yet every address is refused:
        // the last octet shows it, so that HasError reports the refusal.
        const int hostOctets = qMax(1, (32 - prefix + 7) / 8);
        for (int index = 0; index < hostOctets; ++index)
            FValid[index] = false;
    }
    for (int index = 0; index < 4; ++index)
        MarkOctet(index, FValid[index], FCrossCheckMessage);
    return FCrossCheckMessage.isEmpty();
}

bool TFrame_IPAddress::Validate()
{
    FCrossCheckMessage.clear();
    bool valid = true;
    // ValidateOctet stands before the && so that it runs, and marks its box, even after another
    // octet has failed.
    for (int index = 3; index >= 0; --index)
        valid = ValidateOctet(index) && valid;
    // The cross-check rewrites all four marks, so it waits until every octet has passed. It tests
    // the stored address, not the text.
    if (valid && FMaskFrame)
        valid = CrossCheck(FAddress);
    return valid;
}

bool TFrame_IPAddress::HasError() const
{
    return !(FValid[0] && FValid[1] && FValid[2] && FValid[3]);
}

void TFrame_IPAddress::SetEditEnabled(bool enabled)
{
    setEnabled(enabled);
    for (QLineEdit* edit : Edit_Octets)
        edit->setEnabled(enabled);
}

void TFrame_IPAddress::OctetTextChanged(int index)
{
    QLineEdit* edit = OctetEdit(index);
    if (ValidateOctet(index)) {
        int value = 0;
        OctetNumber(edit, value);
        // Tests the address as it would become; FAddress keeps its value until the commit.
        CrossCheck(WithOctet(FAddress, index, value));
    }
    if (OnTextChange)
        OnTextChange(edit);
}

// Stores the octet and tells the owner, even if the value is the same as before. Text that is no
// number from 0 to 255 is replaced by the stored octet, and the owner hears nothing.
void TFrame_IPAddress::CommitOctet(int index)
{
    if (Updating)
        return;
    int value = 0;
    if (!OctetNumber(OctetEdit(index), value) || value < 0 || value > 255) {
        RunUpdating([this] {
            ShowAddress();
            Validate();
        });
        return;
    }
    FAddress = WithOctet(FAddress, index, value);
    if (OnAddressChange)
        OnAddressChange(this);
}

void TFrame_IPAddress::MoveToNextOctet(int index)
{
    // A dot typed ends the octet, as in any address box: the octet is
    // committed as leaving the box commits it, and the next octet's text is
    // selected to be typed over. The fourth octet has no next one.
    if (index == 0)
        return;
    QLineEdit* edit = OctetEdit(index);
    QLineEdit* next = OctetEdit(index - 1);
    // Must be read before the focus moves, as it tells whether the move itself commits the octet.
    const bool hadFocus = edit->hasFocus();
    next->setFocus(Qt::TabFocusReason);
    // Leaving the box committed it; a box without the focus commits here.
    if (!hadFocus || !next->hasFocus())
        CommitOctet(index);
    next->selectAll();
}

bool TFrame_IPAddress::eventFilter(QObject* watched, QEvent* event)
{
    for (int index = 0; index < 4; ++index) {
        if (watched != OctetEdit(index))
            continue;
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            // The key is consumed here, so Return commits the octet without also pressing a
            // dialog's default button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitOctet(index);
                return true;
            }
            if (keyEvent->text() == QLatin1String(".")) {
                MoveToNextOctet(index);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Opening a popup menu or switching to another window is no end of editing, so the
            // text stays uncommitted.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                CommitOctet(index);
        }
        break;
    }
    return TFrame_Base::eventFilter(watched, event);
}
