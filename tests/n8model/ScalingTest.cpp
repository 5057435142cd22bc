// Linear scaling of raw values and the number validators of the I/O views.
#include "n8model/core/Scaling.h"
#include "foundation/core/Rescale.h"

#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

using tarvix::test::TestPrompt;

// The reference points (0, 4) and (100, 20) give a gain of (20 - 4) / (100 - 0) = 0.16 in both
// modes. With false the offset is added after the gain, so 50 maps to 50 * 0.16 + 4 = 12.
TEST(Scaling, BothModesMapTheReferencePoints)
{
    qint32 offset = 0;
    double gain = 0;
    ComputeScaling(offset, gain, false, 0, 100, 4, 20);
    EXPECT_DOUBLE_EQ(gain, 0.16);
    EXPECT_EQ(offset, 4);
    EXPECT_DOUBLE_EQ(ScaleForward(4, false, 0.16, 50), 12);
    EXPECT_DOUBLE_EQ(ScaleInverse(4, false, 0.16, 12), 50);

    // With true the offset is added to the raw value before the gain, so it is 4 / 0.16 = 25 and
    // 50 maps to (50 + 25) * 0.16 = 12.
    ComputeScaling(offset, gain, true, 0, 100, 4, 20);
    EXPECT_EQ(offset, 25);
    EXPECT_DOUBLE_EQ(ScaleForward(25, true, 0.16, 50), 12);
    EXPECT_DOUBLE_EQ(ScaleInverse(25, true, 0.16, 12), 50);
}

TEST(Scaling, OffsetsRoundHalvesToEven)
{
    // Rounding halves away from zero would give 3 and -3 here; 3.5 gives 4 under either rule.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    qint32 offset = 0;
    double gain = 0;
    // y1 - x1 * gain = 2.5 - 0 = 2.5.
    ComputeScaling(offset, gain, false, 0, 1, 2.5, 3.5);
    EXPECT_EQ(offset, 2);
}

TEST(Scaling, WhatWouldDivideByZeroIsRefused)
{
    // The odd starting values show that a refused call leaves both outputs untouched.
    qint32 offset = 7;
    double gain = 3;
    try {
        ComputeScaling(offset, gain, false, 10, 10, 0, 20);
        FAIL();
    } catch (const EScaling& e) {
        EXPECT_EQ(e.Message(), "The Low and High values must not be the same value");
    }
    // Equal outputs make the gain 0, and this mode divides by the gain to find its offset.
    EXPECT_THROW(ComputeScaling(offset, gain, true, 0, 100, 4, 4), EScaling);
    // The inputs differ, but 1e300 / 1e-300 is beyond the range of a double.
    EXPECT_THROW(ComputeScaling(offset, gain, false, 0, 1e-300, 0, 1e300), EScaling);
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(gain, 3);
    EXPECT_THROW(ScaleInverse(0, false, 0, 5), EScaling);
    EXPECT_THROW(ScaleInverse(0, true, 0, 5), EScaling);
    // Forward scaling only multiplies by the gain, so a gain of 0 is allowed there and refused in
    // the inverse.
    EXPECT_DOUBLE_EQ(ScaleForward(0, true, 0, 5), 0);
}

TEST(Scaling, IntegerValidator)
{
    const TIntRange limits{0, 100, 0};
    qint32 value = -1;
    QString message;
    EXPECT_TRUE(ValidateIntegerText("  42 ", "conv", "range", limits, value, message, false));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(ValidateIntegerText("abc", "conv", "range", limits, value, message, false));
    EXPECT_EQ(message, "conv");
    // Text that is no number leaves the earlier value in place, while a number out of range is
    // stored all the same, as the 101 below shows.
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(ValidateIntegerText("101", "conv", "range", limits, value, message, true));
    EXPECT_EQ(message, "range");
    EXPECT_EQ(value, 101);
    // Only the last call passed true, so it alone showed its message.
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
}

TEST(Scaling, FloatValidators)
{
    const TFloatRange limits{1.5, 2.0, 1.5};
    double value = 0;
    QString message;
    EXPECT_TRUE(ValidateFloatTextInRange("1.5", "conv", "range", limits, value, message, false));
    // The upper limit is compared without a tolerance.
    EXPECT_FALSE(ValidateFloatTextInRange("2.0000001", "conv", "range", limits, value, message, false));
    EXPECT_EQ(message, "range");
    EXPECT_FALSE(ValidateFloatTextInRange("NaN", "conv", "range", limits, value, message, false));
    // The decimal separator is a point whatever the locale.
    EXPECT_FALSE(ValidateFloatText("1,5", "conv", value, message, false));
    EXPECT_EQ(message, "conv");
    EXPECT_TRUE(ValidateFloatText(" -3.25 ", "conv", value, message, false));
    EXPECT_DOUBLE_EQ(value, -3.25);
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 0);
}

} // namespace
