/*
 * Computes and applies linear scalings and checks typed numbers. Two reference points give a gain
 * and a rounded offset, which the forward and inverse functions then use with the same mode flag;
 * mixing flags gives other values. The validators share one failure path that stores the message,
 * shows it on request and reports false.
 */
#include "n8model/core/Scaling.h"

#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <cmath>
#include <limits>

namespace {

// Returns false in every case, so that a validator can fail in a single return statement.
bool Fail(const QString& text, QString& message, bool show)
{
    message = text;
    if (show)
        ShowError(text);
    return false;
}

} // namespace

QString ScalingEqualPointsMessage()
{
    return QStringLiteral("The Low and High values must not be the same value");
}

QString ScalingZeroGainMessage()
{
    return QStringLiteral("The Span must not be 0");
}

void ComputeScaling(qint32& offset, double& gain, bool flag, double x1, double x2, double y1, double y2)
{
    if (x1 == x2 || (flag && y1 == y2))
        throw EScaling(ScalingEqualPointsMessage());
    // Example: x 0 to 100 and y 10 to 60 give a gain of 0.5. Without the flag the offset is 10 - 0
    // * 0.5 = 10; with it, 10 / 0.5 - 0 = 20, and 0.5 * (0 + 20) is 10 again.
    const double newGain = (y2 - y1) / (x2 - x1);
    // The limits below follow from rounding halves to even: the minimum less 0.5 still rounds to
    // the minimum, but the maximum plus 0.5 would round up out of range. The negated comparisons
    // also refuse NaN.
    const double exact = flag ? y1 / newGain - x1 : y1 - x1 * newGain;
    // Only a value that rounds into the integer range is rounded.
    if (!std::isfinite(newGain) || !(exact >= std::numeric_limits<qint32>::min() - 0.5) ||
        !(exact < std::numeric_limits<qint32>::max() + 0.5))
        throw EScaling(QStringLiteral("The scaling values are out of range"));
    // The results are assigned after the last check, so an exception leaves the caller's gain and
    // offset unchanged.
    gain = newGain;
    offset = RoundHalfEven(exact);
}

double ScaleForward(qint32 offset, bool flag, double gain, double x)
{
    return flag ? gain * (x + offset) : offset + gain * x;
}

double ScaleInverse(qint32 offset, bool flag, double gain, double y)
{
    if (gain == 0)
        throw EScaling(ScalingZeroGainMessage());
    return flag ? y / gain - offset : (y - offset) / gain;
}

bool ValidateIntegerText(const QString& text, const QString& conversionMessage, const QString& rangeMessage,
                         const TIntRange& limits, qint32& value, QString& message, bool show)
{
    qint32 number = 0;
    if (!TryTextToInt(text.trimmed(), number))
        return Fail(conversionMessage, message, show);
    // Stored before the range check: an out-of-range number reaches the caller, while a text that
    // does not convert leaves the old value.
    value = number;
    if (number < limits.Minimum || number > limits.Maximum)
        return Fail(rangeMessage, message, show);
    return true;
}

bool ValidateFloatText(const QString& text, const QString& conversionMessage, double& value, QString& message,
                       bool show)
{
    double number = 0;
    if (!TryStoredTextToFloat(text.trimmed(), number))
        return Fail(conversionMessage, message, show);
    value = number;
    return true;
}

bool ValidateFloatTextInRange(const QString& text, const QString& conversionMessage, const QString& rangeMessage,
                              const TFloatRange& limits, double& value, QString& message, bool show)
{
    if (!ValidateFloatText(text, conversionMessage, value, message, show))
        return false;
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(limits.Minimum <= value && value <= limits.Maximum))
        return Fail(rangeMessage, message, show);
    return true;
}
