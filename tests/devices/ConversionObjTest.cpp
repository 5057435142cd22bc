// Display units of raw 16-bit values.
#include "devices/units/ConversionObj.h"

#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

using U = TDisplayUnits;

// Stands in for the unit list of a dialog. An Index of -1 means nothing is selected, and Text()
// then falls back to Shown. SetItemIndex only stores the number and calls nothing back, so a test
// that changes the selection must call SelectUnitFromCombo itself.
class TFakeCombo : public IDisplayUnitCombo
{
public:
    QStringList Items;
    int Index = -1;
    QString Shown;
    void SetItems(const QStringList& items) override { Items = items; }
    int Count() const override { return int(Items.size()); }
    QString ItemText(int index) const override { return Items.at(index); }
    QString Text() const override { return Index >= 0 ? Items.at(Index) : Shown; }
    void SetItemIndex(int index) override { Index = index; }
};

struct TEntry
{
    U Unit;
    const char* Text;
    // The loop looks only at the sign: a negative value means that the entry is refused. The two
    // refusals differ in their message, which the next test checks.
    int Raw; // -1 out of range, -2 invalid
};

// Turns each text into a raw value with a fresh conversion, so that no unit or value carries over
// from the row before.
TEST(ConversionObj, EntriesTakeTheirRawValue)
{
    // Rounding differs between units: 4 mA and 0 % both lie a quarter of the way up their ranges
    // (-4 to 28 and -50 to 150), yet they give 16384 and 16383. A formula shared by both would
    // move one of these rows by one. Hex takes bare digits without a prefix, and too many digits
    // are out of range, not invalid.
    const TEntry entries[] = {
        {U::DU_mA, "4", 16384},
        {U::DU_mA, "20", 49152},
        {U::DU_mA, "12", 32768},
        {U::DU_mA, "-4", 0},
        {U::DU_mA, "28", 65535},
        {U::DU_mA, "28.01", -1},
        {U::DU_mA, "-4.01", -1},
        {U::DU_mA, " 4.004 ", 16384},
        {U::DU_Percentage, "0", 16383},
        {U::DU_Percentage, "100", 49152},
        {U::DU_Percentage, "150", 65535},
        {U::DU_Percentage, "-50", 0},
        {U::DU_Percentage, "150.01", -1},
        {U::DU_DegC, "0", 24575},
        {U::DU_DegC, "25", 29695},
        {U::DU_DegC, "200", 65535},
        {U::DU_DegC, "-120", 0},
        {U::DU_V, "0", 16383},
        {U::DU_V, "60", 65535},
        {U::DU_mV, "-0.5", 0},
        {U::DU_mV, "0", 218},
        {U::DU_Hex, "ff", 255},
        {U::DU_Hex, "FF", 255},
        {U::DU_Hex, "10000", -1},
        {U::DU_Hex, "$FF", -2},
        {U::DU_Hex, "0xFF", -2},
        {U::DU_Hex, "", -2},
        {U::DU_Hex, "123456789ABCDEF0123", -1},
        {U::DU_Raw, "65536", -1},
        {U::DU_Raw, "-1", -1},
        {U::DU_Raw, "1.5", -2},
        {U::DU_Raw, "65535", 65535},
        {U::DU_OnOff, "Yes", 65535},
        {U::DU_OnOff, " TRUE ", 65535},
        {U::DU_OnOff, "on", 65535},
        {U::DU_OnOff, "No", 0},
        {U::DU_OnOff, "1", -2},
        {U::DU_mA, "abc", -2},
        {U::DU_mA, "nan", -2},
        {U::DU_mA, "1e300", -1},
        {U::DU_Undefined, "1", -2},
    };
    for (const TEntry& e : entries) {
        TUnitConversionObj conversion;
        // Without this, the refused rows would bring up their messages.
        conversion.Quiet = true;
        conversion.SetDisplayUnit(e.Unit);
        // A start value that no row expects, so a refused entry can be seen to leave RawValue as
        // it was.
        conversion.RawValue = 1234;
        const bool ok = conversion.TextToRaw(QString::fromLatin1(e.Text));
        EXPECT_EQ(ok, e.Raw >= 0) << int(e.Unit) << " " << e.Text;
        EXPECT_EQ(conversion.RawValue, e.Raw >= 0 ? e.Raw : 1234) << int(e.Unit) << " " << e.Text;
    }
}

TEST(ConversionObj, FailedEntriesShowTheirMessageUnlessQuiet)
{
    TestPrompt().SetLenient(false);
    TUnitConversionObj conversion;
    conversion.SetDisplayUnit(U::DU_mA);
    // One answer for each of the two messages, queued before the calls that show them.
    TestPrompt().Answer(mrOk).Answer(mrOk);
    EXPECT_FALSE(conversion.TextToRaw(QStringLiteral("28.01")));
    EXPECT_FALSE(conversion.TextToRaw(QStringLiteral("x")));
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("Value is outside valid range"), QStringLiteral("Invalid value entered")}));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 2);
    conversion.Quiet = true;
    // Drops the two earlier messages; the empty list below then speaks for the quiet call alone.
    TestPrompt().Clear();
    EXPECT_FALSE(conversion.TextToRaw(QStringLiteral("x")));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

TEST(ConversionObj, RawToText)
{
    TUnitConversionObj conversion;
    conversion.SetDisplayUnit(U::DU_mA);
    EXPECT_EQ(conversion.RawToText(0), QStringLiteral("-4.00"));
    EXPECT_EQ(conversion.RawToText(16384), QStringLiteral("4.00"));
    EXPECT_EQ(conversion.RawToText(49152), QStringLiteral("20.00"));
    EXPECT_EQ(conversion.RawToText(65535), QStringLiteral("28.00"));
    conversion.SetDisplayUnit(U::DU_Percentage);
    EXPECT_EQ(conversion.RawToText(16383), QStringLiteral("0.00")); // never "-0.00"
    conversion.SetDisplayUnit(U::DU_DegC);
    EXPECT_EQ(conversion.RawToText(65535), QStringLiteral("200.00"));
    conversion.SetDisplayUnit(U::DU_Hex);
    EXPECT_EQ(conversion.RawToText(255), QStringLiteral("00FF"));
    conversion.SetDisplayUnit(U::DU_Raw);
    EXPECT_EQ(conversion.RawToText(65535), QStringLiteral("65535"));
    conversion.SetDisplayUnit(U::DU_OnOff);
    // The switch from Off to On lies at half the raw range: 32767 is still Off, 32768 is On.
    EXPECT_EQ(conversion.RawToText(32768), QStringLiteral("On"));
    EXPECT_EQ(conversion.RawToText(32767), QStringLiteral("Off"));
    conversion.SetDisplayUnit(U::DU_Undefined);
    // Without a unit the result is an empty text, not the raw number.
    EXPECT_EQ(conversion.RawToText(1), QString());
}

TEST(ConversionObj, UnitTextsAndSets)
{
    EXPECT_EQ(TextToDisplayUnit(QStringLiteral(" Deg C ")), U::DU_DegC);
    EXPECT_EQ(TextToDisplayUnit(QStringLiteral("  V")), U::DU_V);
    // An unknown unit text falls back to Raw instead of failing.
    EXPECT_EQ(TextToDisplayUnit(QStringLiteral("furlongs")), U::DU_Raw);
    EXPECT_EQ(DisplayUnitText(U::DU_Percentage), QStringLiteral("  %"));
    EXPECT_EQ(DisplayUnitText(TDisplayUnits(42)), QString());
    // The number is a set of bits, one for each unit. 158 is 128 + 16 + 8 + 4 + 2 and gives five
    // lines; without the 128 it is 30, the set used in the combo test, and Deg C drops out.
    EXPECT_EQ(DisplayUnitsText(158), QStringLiteral("Raw\r\nHex\r\n mA\r\n  %\r\nDeg C"));
    EXPECT_EQ(DisplayUnitsText(0), QString());
    EXPECT_EQ(RawValueToText(-1), QString());
    // Values above 65535 are printed as they are, not capped.
    EXPECT_EQ(RawValueToText(70000), QStringLiteral("70000"));
    EXPECT_EQ(DigitalValueToText(-1), QString());
    EXPECT_EQ(DigitalValueToText(32768), QStringLiteral("ON"));
    EXPECT_EQ(DigitalValueToText(1), QStringLiteral("OFF"));
    EXPECT_EQ(AppendLine(QString(), QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(AppendLine(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a\r\nb"));
}

TEST(ConversionObj, ComboFollowsTheAllowedAndDefaultUnits)
{
    TFakeCombo combo;
    TUnitConversionObj conversion;
    conversion.UnitCombo = &combo;
    conversion.AllowedUnits = 30;
    conversion.DefaultUnit = U::DU_DegC;
    conversion.FillDisplayUnitCombo();
    EXPECT_EQ(combo.Items, (QStringList{QStringLiteral("Raw"), QStringLiteral("Hex"), QStringLiteral(" mA"),
                                        QStringLiteral("  %")}));
    // Deg C is not among the allowed units, so nothing is selected, but the conversion still works
    // in it.
    EXPECT_EQ(combo.Index, -1);
    EXPECT_EQ(conversion.DisplayUnit, U::DU_DegC);

    conversion.DefaultUnit = U::DU_mA;
    conversion.FillDisplayUnitCombo();
    // The index counts the listed entries (Raw, Hex, mA), not the unit's own number. Filling the
    // combo also sets the range of the unit, hence the low end of -4.
    EXPECT_EQ(combo.Index, 2);
    EXPECT_EQ(conversion.LowValue, -4.0);
    combo.Index = 1;
    conversion.SelectUnitFromCombo();
    EXPECT_EQ(conversion.DisplayUnit, U::DU_Hex);
    EXPECT_EQ(conversion.MaxRaw, 65535);
}

} // namespace
