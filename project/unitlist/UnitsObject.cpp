/*
 * Converts unit and I/O references between text and number, packs a mapping route into a 64-bit
 * key, and shows an I/O reference in a picker. The routines keep no state. Parsing tests the form
 * of the text first, then reads the digits after the "#", then checks the range, and failure comes
 * back as -1, empty text or key 0 instead of an exception.
 */
#include "project/unitlist/UnitsObject.h"

#include "foundation/text/TextConversions.h"

namespace {

const QChar HashChar = QLatin1Char('#');

// The rest of a "#" text as an integer; false when it is none.
bool HashRest(const QString& text, qint32& number)
{
    return TryPlainTextToInt(QStringView(text).mid(1), number);
}

} // namespace

// ---- General family ---------------------------------------------------------

bool IsIDRef(const QString& text)
{
    // "-1" and "NONE" pass this test too, so a caller that must tell them from IDs has to ask
    // IsNoneRef as well.
    return text.size() >= 2 && text.at(0) != HashChar;
}

bool IsHashRef(const QString& text)
{
    return text.size() >= 2 && text.at(0) == HashChar;
}

bool IsNoneRef(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("-1") || trimmed == QLatin1String("NONE");
}

QString AddressToHashRef(int number)
{
    if (number < 0 || number > 65535)
        return QString();
    return HashChar + QString::number(number);
}

int HashRefToAddress(const QString& text)
{
    qint32 number = 0;
    if (!IsHashRef(text) || !HashRest(text, number) || number < 0 || number > 65535)
        return -1;
    return number;
}

QString HashRefToAddressText(const QString& text)
{
    return IsHashRef(text) ? text.mid(1) : QStringLiteral("-1");
}

QString AddressTextToHashRef(const QString& text)
{
    // Nothing is checked here: "-1" becomes "#-1", which HashRefToAddress later answers with -1.
    return HashChar + text;
}

QString DecrementHashRef(const QString& text)
{
    if (!IsHashRef(text))
        return text;
    const int number = HashRefToAddress(text);
    // An unreadable or out-of-range number arrives as -1 and so stays unchanged like "#0"; "#1"
    // becomes "#0".
    return number >= 1 ? AddressToHashRef(number - 1) : text;
}

QString StripHashRefPrefix(const QString& text)
{
    return text.mid(1);
}

// ---- Unit family --------------------------------------------------------------

bool IsNoneUnitRef(const QString& text)
{
    return IsNoneRef(text);
}

QString UnitAddressToHashRef(int address)
{
    if (address < 1 || address > 127)
        return QString();
    return HashChar + QString::number(address);
}

QString UnitAddressTextToHashRef(const QString& text)
{
    return HashChar + text;
}

int HashRefToUnitAddress(const QString& text)
{
    qint32 number = 0;
    // "#" alone passes the form test, but number then still has to reach 1.
    if (!IsUnitHashRef(text) || !HashRest(text, number) || number < 1 || number > 127)
        return -1;
    return number;
}

// ---- Route keys ------------------------------------------------------------------

quint64 ShiftToByte(qint64 value, int byteIndex)
{
    // The mask keeps a value out of neighbouring bytes: 300 (0x12C) leaves 0x2C. byteIndex must be
    // 0..7, as a shift by 64 or more is undefined.
    return (static_cast<quint64>(value) & 0xFFu) << (8 * byteIndex);
}

quint64 PathKeyFromNumbers(int firstAddress, const QList<int>& repeaters, int secondAddress, int number)
{
    if (firstAddress < 1 || firstAddress > 127 || secondAddress < 1 || secondAddress > 127 || number < 0 ||
        number > 255)
        return 0;
    // With firstAddress at least 1, byte 7 is never zero, so a valid key cannot be mistaken for 0.
    quint64 key = ShiftToByte(firstAddress, 7) | ShiftToByte(secondAddress, 1) | ShiftToByte(number, 0);
    // Addresses 5 and 9, repeater 7 and number 3 give 0x0507000000000903. The fifth repeater lands
    // in byte 2, just above the second address.
    for (int i = 0; i < repeaters.size() && i < MaxRouteKeyRepeaters; ++i)
        key |= ShiftToByte(repeaters.at(i), 6 - i);
    return key;
}

// ---- Pickers ----------------------------------------------------------------------

IPickerEdit::~IPickerEdit() = default;
IPickerListView::~IPickerListView() = default;

void SelectHashRefInListView(const QString& ioReference, IPickerListView& view, IPickerEdit& edit)
{
    if (IsIDRef(ioReference)) {
        for (int i = 0; i < view.Count(); ++i) {
            if (view.ItemIOName(i) == ioReference) {
                view.SelectRow(i);
                edit.SetText(view.Caption(i));
                return;
            }
        }
        // "-1" and "NONE" normally end here, having taken the ID branch.
        view.SelectRow(-1);
        edit.SetText(QString());
    } else if (IsHashRef(ioReference)) {
        view.SelectRow(-1);
        const int number = HashRefToAddress(ioReference);
        edit.SetText(number == -1 ? QString() : QString::number(number));
    } else {
        view.SelectRow(-1);
        edit.SetText(QString());
    }
}
