// Motorola S1 record lines and the update-time word of gateway modules.
//
// A record line is upper-case hexadecimal text without a line end: "S1", the
// count byte (the bytes after it: two address bytes, the data and the
// checksum), the 16-bit address high byte first, the data bytes and the
// checksum, which is the one's complement of the low byte of the sum of the
// count, address and data bytes. Positions are 1-based: the count at 3, the
// address at 5, the first data byte at 9. Everything here is a pure function
// of its arguments (apart from the remembered unit address below).
#pragma once

#include "foundation/core/Exceptions.h"

#include <QByteArray>
#include <QString>

// Every failure of the module dialogue and of the record codec.
TARVIX_DECLARE_EXCEPTION(ESRecError, Exception)
// A read that the module answered with nothing at all before the time-out.
TARVIX_DECLARE_EXCEPTION(ESRecNoDataError, ESRecError)

// 0..15 as an upper-case hexadecimal digit.
QChar HexDigit(int value);
// Appends the byte as two upper-case digits.
void AppendHexByte(QString& text, quint8 value);

// The value of `digits` hexadecimal digits at 1-based `position`; a line too
// short or a character that is no digit raises EConvertError.
int HexFieldValue(const QString& line, int position, int digits);
int SRecordCount(const QString& line);         // 2 digits at 3
int SRecordAddress(const QString& line);       // 4 digits at 5
int SRecordSystemAddress(const QString& line); // 4 digits at 9
// 4 digits at 13 (the unit address of an address record); also remembered
// as LastSRecordUnitAddress.
int SRecordUnitAddress(const QString& line);
int LastSRecordUnitAddress();
// The `index`-th data byte (0-based), as HexFieldValue.
int SRecordDataByte(const QString& line, int index);

// True when the record address lies in [windowStart, windowStart +
// windowSize) and the checksum matches the bytes before it.
bool ValidateSRecord(const QString& line, int windowStart, int windowSize);
// The window of a module's register image: 0x8000..0xFFFF.
bool ValidateImageSRecord(const QString& line);

// An S1 line of `data` (at most 252 bytes; more raises ESRecError) at
// `address`.
QString BuildS1Record(quint16 address, const QByteArray& data);

// The update-time word: bits 0-9 a count, bits 10-11 its unit (00 tens of
// seconds, 01 minutes, 11 hours; 10 plain seconds). EncodeUpdateTime takes
// "DD:HH:MM:SS": below 1024 s tens of seconds rounded up, up to 61380 s whole
// minutes, above that whole hours. A field that is no integer raises
// EConvertError; a time below zero or above 1023 hours, which the word
// cannot hold, raises ESRecError.
quint16 EncodeUpdateTime(const QString& timeText);
// The word back as "DD:HH:MM:SS": below 1024 s minutes and seconds, up to
// 61380 s hours and minutes, above that days and hours.
QString DecodeUpdateTime(quint16 word);
