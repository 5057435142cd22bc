// The driver error texts: what the program shows for the numeric error code
// a driver library leaves after a failure.
#pragma once

#include <QString>

// The text of a driver error code: "93: Out of Mapping Memory". Codes 0..110
// have a text ("Not Defined" where nothing is held); any other code names
// its number with "Not Defined".
QString DriverErrorText(int code);
// The text held for a code without its number.
QString DriverErrorMeaning(int code);
constexpr int DriverErrorCodeCount = 111;

// The version text of a 240-family firmware byte: the high nibble, ".", the
// low nibble as two digits (0x3A gives "3.10", 0x41 "4.01").
QString FirmwareVersionText(int firmwareByte);
