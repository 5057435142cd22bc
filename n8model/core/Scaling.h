// Linear scaling between raw register values and engineering values, and the
// validators of the numbers typed into the edit boxes of the I/O views.
//
// A scaling is an integer offset, a floating gain and a mode: without the
// mode flag the scaled value is offset + gain * x, with it gain * (x + offset).
// Nothing here keeps state. The validators never raise; the scaling
// functions refuse what would divide by zero with EScaling.
#pragma once

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"

#include <QString>

TARVIX_DECLARE_EXCEPTION(EScaling, Exception)

// The message when the two reference points of a scaling coincide.
QString ScalingEqualPointsMessage();
// The message when a zero gain would be divided by.
QString ScalingZeroGainMessage();

// The scaling that maps x1 to y1 and x2 to y2; the offset is rounded to the
// nearest integer, halves to even. Raises EScaling when x1 equals x2, when
// the mode flag is set and y1 equals y2 (the gain would be 0), and when the
// offset does not fit 32 bits.
void ComputeScaling(qint32& offset, double& gain, bool flag, double x1, double x2, double y1, double y2);
double ScaleForward(qint32 offset, bool flag, double gain, double x);
// The reverse of ScaleForward; raises EScaling for a zero gain.
double ScaleInverse(qint32 offset, bool flag, double gain, double y);

// The trimmed text as an integer within the limits. A text that is no
// integer gives the conversion message, one outside the limits the range
// message (the number still goes to `value`); with `show` the message is
// also shown in an error box.
bool ValidateIntegerText(const QString& text, const QString& conversionMessage, const QString& rangeMessage,
                         const TIntRange& limits, qint32& value, QString& message, bool show);
// The trimmed text as a float ('.' decimal point whatever the user's locale).
bool ValidateFloatText(const QString& text, const QString& conversionMessage, double& value, QString& message,
                       bool show);
bool ValidateFloatTextInRange(const QString& text, const QString& conversionMessage, const QString& rangeMessage,
                              const TFloatRange& limits, double& value, QString& message, bool show);
