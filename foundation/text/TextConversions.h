// Number texts in the runtime library's forms.
//
// Whole numbers are written in decimal or, with a leading '$' or "0x", in
// hexadecimal; leading blanks are skipped, anything else makes the text no
// number. A conversion that cannot proceed raises `EConvertError`.
#pragma once

#include "foundation/core/Exceptions.h"

#include <QString>

// A text that is no number of the wanted kind.
TARVIX_DECLARE_EXCEPTION(EConvertError, Exception)

// The 32-bit signed integer the text spells; false when it spells none
// (`value` is then left alone).
bool TryTextToInt(const QString& text, qint32& value);
bool TryTextToInt64(const QString& text, qint64& value);
// The same, raising EConvertError "'<text>' is not a valid integer value".
qint32 TextToInt(const QString& text);
qint64 TextToInt64(const QString& text);
// The integer, or `fallback` when the text spells none.
qint32 TextToIntDef(const QString& text, qint32 fallback);
