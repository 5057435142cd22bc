// Numbers and dates stored as text read the same on every PC, whatever the
// user's regional settings: '.' is the decimal separator, ',' the thousands
// separator, and month names are English.
#pragma once

#include "foundation/text/TextConversions.h"

#include <QChar>
#include <QDateTime>
#include <QString>

// A set of number and date formats. The patterns are QLocale patterns
// ("d-MMM-yyyy", "h:mm:ss AP"), always applied with English names.
struct TFormatSettings
{
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    QChar DateSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString LongTimeFormat;
};

// The date and time of `moment` in the short date and long time patterns
// of `settings`, joined by a blank; the time is left out when the moment is
// exactly midnight.
QString DateTimeToText(const QDateTime& moment, const TFormatSettings& settings);

// The general text of a float: up to 15 significant digits, trailing zeros
// removed and the decimal separator only where needed. Fixed notation while
// the value's decimal exponent lies in -4..14, else the scientific form
// "1.5E20" / "1E-5" ('E', a minus sign only for negative exponents, no
// leading zeros); "NAN", "INF" and "-INF" for the special values.
QString FloatToGeneralText(double value, QChar decimalSeparator = QLatin1Char('.'));
// The float a text spells: blanks around it, an optional sign, digits with
// at most one decimal separator, an optional exponent ('E' or 'e', optional
// sign, digits); also "INF", "-INF" and "NAN" in any case. Thousands
// separators are not accepted. False when the text is no float.
bool TryGeneralTextToFloat(const QString& text, double& value, QChar decimalSeparator = QLatin1Char('.'));

// Stored numbers: FloatToGeneralText and its reverse with '.'; the reverse
// raises EConvertError "'<text>' is not a valid floating point value".
double StoredTextToFloat(const QString& text);
bool TryStoredTextToFloat(const QString& text, double& value);
QString FloatToStoredText(double value);
// The same with the invariant number format (also '.').
double TextToFloatInvariant(const QString& text);
QString FloatToTextInvariant(double value);

// Fixes the program's one number form, for the window as for the files: the
// point, as the stored texts have it, whatever the user's regional settings.
// Numbers are shown, typed and read in that form everywhere, and what goes to
// the tables, images and driver libraries needs no translation. Sets the
// default QLocale (which validators, spin boxes, item views and our own entry
// checks and table texts follow) to the C locale without group separators,
// and the C library's numeric category (the driver libraries and any other C
// code in the process) to "C". Called once at start-up, after the application
// object, whose construction takes the user's locale from the environment.
// Dates and times keep the user's form through QLocale::system().
void FixProgramNumberFormat();

// The stored date-time text: day, month and four-digit year, then the time
// in hours, minutes, seconds and AM/PM ("5/03/2024 1:05:07 PM"); the `Date`
// attribute of the XML documents.
QString DateTimeToStoredText(const QDateTime& moment);
// A copy of the fixed date formats: ',' thousands, '.' decimal, '-' date
// separator, short date "d-MMM-yyyy", long date "dddd, d MMMM yyyy", long
// time "h:mm:ss AP". For callers that format dates themselves.
TFormatSettings GetDateFormatSettings();
