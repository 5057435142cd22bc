/*
 * Turns two kinds of driver number into display text: an error code into its meaning, and a
 * firmware byte into a dotted version. The error path runs from DriverErrorText through
 * DriverErrorMeaning to one constant table that both share, so a wording changed there reaches
 * both. The firmware conversion is pure arithmetic and does not touch the table. No input is
 * rejected: an unlisted code gets a fallback text, and surplus firmware bits are dropped.
 */
#include "devices/dll/DriverErrorTexts.h"

#include <QHash>

namespace {

// The table is built on the first call and kept until the program ends, so callers can hold the
// returned reference. Being local to the function, it is also ready for a call made while other
// static objects are still being constructed. Keys must stay unique, since a later entry with the
// same code would replace the earlier one.
const QHash<int, QString>& Texts()
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("No Error")},
        {1, QStringLiteral("Cannot Log On")},
        {2, QStringLiteral("Not Correct Unit or Model")},
        {3, QStringLiteral("Unable to Log off Unit")},
        {10, QStringLiteral("Unknown Update/Drop time for Unit Type")},
        {11, QStringLiteral("Unable to Program Update Time")},
        {12, QStringLiteral("Unable to Read Update Time")},
        {13, QStringLiteral("Unable to Program Drop Time")},
        {14, QStringLiteral("Unable to Read Drop Time")},
        {15, QStringLiteral("Unable to Program Pot Time")},
        {16, QStringLiteral("Unable to Read Pot Time")},
        {17, QStringLiteral("Unable to Convert Update Time")},
        {20, QStringLiteral("Unknown Sensitivity Type for this Unit")},
        {21, QStringLiteral("Unable to program Analogue Sensitivity")},
        {22, QStringLiteral("Unable to Read Analogue Sensitivity")},
        {23, QStringLiteral("Unable to Program Pulsed Input Sensitivity")},
        {24, QStringLiteral("Unable to Read Pulsed Input Sensitivity")},
        {30, QStringLiteral("Unknown Pulsed Input Rate for this Unit")},
        {31, QStringLiteral("Unable to Program Pulsed Input Rate")},
        {32, QStringLiteral("Unable to Read Pulsed Input Rate")},
        {40, QStringLiteral("Unknown Pulsed Input Count for this Unit")},
        {41, QStringLiteral("Unable to Program Div10")},
        {42, QStringLiteral("Unable to Read Div10")},
        {43, QStringLiteral("Unable to Program Fast Pins")},
        {44, QStringLiteral("Unable to Read Fast Pins")},
        {45, QStringLiteral("Unable to Program Shaft Encoder")},
        {46, QStringLiteral("Unable to Read Shaft Encoder")},
        {47, QStringLiteral("Unable to Program Pulsed Count Sensitivity")},
        {48, QStringLiteral("Unable to Read Pulsed Count Sensitivity")},
        {50, QStringLiteral("Unknown Pulsed Output for this Unit")},
        {51, QStringLiteral("Unable to Program Pulsed Output")},
        {52, QStringLiteral("Unable to Read Pulsed Output")},
        {53, QStringLiteral("Unable to Program Timers")},
        {54, QStringLiteral("Unable to Read Timers")},
        {60, QStringLiteral("Unknown Setpoint for this Unit")},
        {61, QStringLiteral("Unable to Program Setpoint")},
        {62, QStringLiteral("Unable to Read Setpoint")},
        {70, QStringLiteral("Unknown Debounce for this Unit")},
        {71, QStringLiteral("Unable to Program Digital Debounce")},
        {72, QStringLiteral("Unable to Read Digital Debounce")},
        {73, QStringLiteral("Unable to Program Analogue Debounce")},
        {74, QStringLiteral("Unable to Read Analogue Debounce")},
        {80, QStringLiteral("Unable to Read Unit Address")},
        {81, QStringLiteral("Unable to Program Unit Address")},
        {82, QStringLiteral("Unable to Read System Address")},
        {83, QStringLiteral("Unable to Program System Address")},
        {84, QStringLiteral("Unable to Read Unit and System Address")},
        {85, QStringLiteral("Unable to Program Unit and System Address")},
        {90, QStringLiteral("Unable to Start Programming Mappings")},
        {91, QStringLiteral("Unable to Write Mapping to Memory")},
        {92, QStringLiteral("Unable to Program Store and Forward")},
        {93, QStringLiteral("Out of Mapping Memory")},
        {94, QStringLiteral("Unknown Input Type")},
        {95, QStringLiteral("Unable to Stop Programming Mappings")},
        {96, QStringLiteral("Unable to Set DIO Input or Output")},
        {97, QStringLiteral("Unable to Start Read Mappings")},
        {98, QStringLiteral("Unable to Read Mapping Memory Location")},
        {99, QStringLiteral("Unable to Decode Store and Forward")},
    };
    return texts;
}

} // namespace

QString DriverErrorMeaning(int code)
{
    // The codes have gaps, such as 4 to 9, and the default covers them as well as negative or
    // larger numbers. The lookup adds nothing to the table. Code 0 has its own entry, so it reads
    // "No Error" and not the fallback.
    return Texts().value(code, QStringLiteral("Not Defined"));
}

QString DriverErrorText(int code)
{
    // The number stays in front so that an unlisted code can still be identified: 55 gives "55:
    // Not Defined".
    return QString::number(code) + QStringLiteral(": ") + DriverErrorMeaning(code);
}

QString FirmwareVersionText(int firmwareByte)
{
    // The mask keeps a sign-extended byte from giving a negative major part: -1 becomes 255 and
    // ends as "15.15".
    const int byte = firmwareByte & 0xFF;
    // Each nibble is printed in decimal, 0 to 15. Padding the second one keeps 0x21 ("2.01")
    // clearly apart from 0x2A ("2.10").
    return QString::number(byte >> 4) + QLatin1Char('.') +
           QStringLiteral("%1").arg(byte & 0x0F, 2, 10, QLatin1Char('0'));
}
