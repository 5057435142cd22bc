// The I/O points of N8 units: names, scaling, their configuration rows and
// project elements, and the thermocouple settings.
#include "n8model/core/Scaling.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/ThermoCouple.h"

#include "N8TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// Gives null when there is no point at the address or when it is of another class. The tests use
// the result without a check, so address and class must fit.
template <class T> T* PointAt(const TIOs& list, qint32 address)
{
    return dynamic_cast<T*>(list.FindByAddress(address));
}

TEST(IOPoints, DefaultNamesComeFromTheRegisterDescriptions)
{
    TIOsN8 list(nullptr);
    const struct
    {
        qint32 Address;
        const char* Name;
    } cases[] = {{30001, "AI1 (0-20mA)"}, {30005, "VSupply"},    {30006, "24V"},
                 {30009, "AI1 (0-20V)"},  {30011, "AI3 (0-5V)"}, {30013, "PinRate1"},
                 {46005, "PO3"},          {10008, "DI8"},        {1, "DO1"},
                 {40002, "AO2"}};
    for (const auto& c : cases)
        EXPECT_EQ(list.FindByAddress(c.Address)->GetDefaultName(), QString::fromLatin1(c.Name)) << c.Address;
    // The caption stands in only where the descriptions lack the address.
    TIOAin loose(nullptr, "AI1(0-20mA)", "Ain1", 30001);
    // Without a source of descriptions the caption is the default name. Once a source is set, the
    // name is looked up there on the next call, as the space in it shows.
    EXPECT_EQ(loose.GetDefaultName(), "AI1(0-20mA)");
    loose.SetDescriptionSource(&N8RegisterRecordFull());
    EXPECT_EQ(loose.GetDefaultName(), "AI1 (0-20mA)");
}

TEST(IOPoints, UserNames)
{
    TIOsN8 list(nullptr);
    TIO* ain1 = list.FindByAddress(30001);
    TIO* ain2 = list.FindByAddress(30002);
    // A user name equal to the default name is dropped, so the point keeps following its default.
    ain1->SetUserName("AI1 (0-20mA)");
    EXPECT_TRUE(ain1->GetUserName().isEmpty());
    ain1->SetUserName("  Tank level ");
    EXPECT_EQ(ain1->GetDisplayName(), "Tank level");

    QString message;
    // A blank name is allowed, as it means no user name.
    EXPECT_TRUE(ain2->ValidateName("  ", message));
    EXPECT_FALSE(ain2->ValidateName("Tank level", message));
    EXPECT_EQ(message, "IO Name is not Unique");
    // Another point's default name is taken even when it shows a user name.
    EXPECT_FALSE(ain2->ValidateName("AI1 (0-20mA)", message));
    // A point does not collide with itself. The message still holds the text of the refusal
    // before, so the next line shows that success clears it.
    EXPECT_TRUE(ain1->ValidateName("Tank level", message));
    EXPECT_TRUE(message.isEmpty());
    // A name that is too long raises an exception, while a name already taken returns false with a
    // message.
    EXPECT_THROW(ain2->ValidateName(QString(31, QLatin1Char('x')), message), EStringFieldLength);
    // The second argument is the point to leave out of the comparison, here the owner of the name.
    EXPECT_TRUE(list.IsNameUnique("AI1 (0-20mA)", ain1));
    EXPECT_FALSE(list.IsNameUnique("AI1 (0-20mA)", ain2));
}

TEST(IOPoints, EngineeringValuesOfTheDefaultScalings)
{
    TIOsN8 list(nullptr);
    // An input computes (raw - zero) / span: (49152 - 8192) / 2048 = 20, and a raw value of 8192
    // gives 0.
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30001)->RawToValue(49152), 20.0);
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30001)->RawToValue(8192), 0.0);
    // This point has its zero at 16384 and a span of 327.68: (49152 - 16384) / 327.68 = 100.
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30013)->RawToValue(49152), 100.0);
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30013)->GetZeroScaleValue(), 0.0);
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30005)->GetFullScaleValue(), 40.0);
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 30009)->GetFullScaleValue(), 20.0);
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 40001)->RawToValue(8192), 0.0);
    // An output adds its negative zero and then multiplies: (49152 - 8192) * 0.00048828125 = 20.
    EXPECT_DOUBLE_EQ(PointAt<TIOAnalogue>(list, 40001)->RawToValue(49152), 20.0);

    // Values the list gave are not restored by a reset.
    TIOAnalogue* fiveVolt = PointAt<TIOAnalogue>(list, 30011);
    EXPECT_DOUBLE_EQ(fiveVolt->RawToValue(49152), 5.0);
    // The 5 V scaling came from the list when it created the point. A reset returns to the general
    // default, so the same raw value now reads as 40.
    fiveVolt->ResetToDefaults(false, nullptr);
    EXPECT_DOUBLE_EQ(fiveVolt->RawToValue(49152), 40.0);

    TIOAin* supply = PointAt<TIOAin>(list, 30005);
    EXPECT_EQ(supply->GetSetPointLow(), 16);
    EXPECT_EQ(supply->GetSetPointHigh(), 17);
    // The set points 16 and 17 also came from the list and are 0 after a reset.
    supply->ResetToDefaults(false, nullptr);
    EXPECT_EQ(supply->GetSetPointLow(), 0);
    EXPECT_EQ(supply->GetSetPointHigh(), 0);

    // With 2048 raw steps per mA above 8192, a zero of 16384 stands for (16384 - 8192) / 2048 = 4
    // mA.
    EXPECT_EQ(PointAt<TIOAnalogue>(list, 30013)->GetZeroScaleText(), "4mA");
    EXPECT_EQ(PointAt<TIOAnalogue>(list, 30001)->GetZeroScaleText(), "0mA");
    EXPECT_EQ(PointAt<TIOAnalogue>(list, 40001)->GetZeroScaleText(), "0mA");
}

TEST(IOPoints, ZeroAndSpanFromTwoValues)
{
    TIOsN8 list(nullptr);
    qint32 zero = 0;
    double span = 0;
    // The two values belong to the raw values at zero and full scale. For an input the span is raw
    // steps per unit: (49152 - 8192) / 20 = 2048.
    PointAt<TIOAnalogue>(list, 30001)->ComputeZeroSpan(0, 20, zero, span);
    EXPECT_EQ(zero, 8192);
    EXPECT_DOUBLE_EQ(span, 2048);
    // For an output the span is the reverse, units per raw step: 20 / 40960 = 0.00048828125. The
    // zero is negative because it is added.
    PointAt<TIOAnalogue>(list, 40001)->ComputeZeroSpan(0, 20, zero, span);
    EXPECT_EQ(zero, -8192);
    EXPECT_DOUBLE_EQ(span, 0.00048828125);
    // The same calculation from a higher zero: (49152 - 16384) / 100 = 327.68.
    PointAt<TIOAnalogue>(list, 30013)->ComputeZeroSpan(0, 100, zero, span);
    EXPECT_EQ(zero, 16384);
    EXPECT_DOUBLE_EQ(span, 327.68);

    // Equal values and a zero span give a message, not a division by zero.
    EXPECT_THROW(PointAt<TIOAnalogue>(list, 30001)->ComputeZeroSpan(5, 5, zero, span), EScaling);
    TIOAnalogue* input = PointAt<TIOAnalogue>(list, 30002);
    // SetSpan accepts 0; the exception comes only when an input has to divide by it.
    input->SetSpan(0);
    EXPECT_THROW(input->RawToValue(49152), EScaling);
    // An output multiplies by its span: 0 is a plain (if useless) scaling.
    TIOAnalogue* output = PointAt<TIOAnalogue>(list, 40002);
    output->SetSpan(0);
    EXPECT_DOUBLE_EQ(output->RawToValue(49152), 0.0);
}

TEST(IOPoints, EditFlagsPerKind)
{
    TIOsN8 list(nullptr);
    // The flags depend on the kind of point. All the masks here share the bits 0x0003, and the
    // points at 30001 and 30013 have the same mask.
    EXPECT_EQ(list.FindByAddress(1)->GetEditFlags(), 0x0143);
    EXPECT_EQ(list.FindByAddress(46001)->GetEditFlags(), 0x8003);
    EXPECT_EQ(list.FindByAddress(10001)->GetEditFlags(), 0x4003);
    EXPECT_EQ(list.FindByAddress(30001)->GetEditFlags(), 0x3E0F);
    EXPECT_EQ(list.FindByAddress(30013)->GetEditFlags(), 0x3E0F);
    EXPECT_EQ(list.FindByAddress(40001)->GetEditFlags(), 0x00C3);
}

TEST(IOPoints, ConfigurationRowsAndTheirCells)
{
    TIOsN8 list(nullptr);
    TXMLBase document;
    const TXMLNode table = document.SetDocumentElement("table");
    const struct
    {
        qint32 Address;
        // The number of cells is fixed for each kind, and readers use it to tell whether a row
        // fits.
        int Cells;
        const char* FirstCell;
    } cases[] = {{1, 3, "DO1"}, {46001, 2, "PO1"}, {10001, 2, "DI1"}, {30001, 8, "AI1 (0-20mA)"}, {40001, 5, "AO1"}};
    for (const auto& c : cases) {
        TXMLNode row;
        list.FindByAddress(c.Address)->WriteToConfiguration(&document, table, true, N8V257, row);
        const QStringList cells = CellTexts(row);
        EXPECT_EQ(cells.size(), c.Cells) << c.Address;
        // No user name is set, so the first cell holds the default name.
        EXPECT_EQ(cells.value(0), QString::fromLatin1(c.FirstCell)) << c.Address;
    }
    TXMLNode row;
    list.FindByAddress(40001)->WriteToConfiguration(&document, table, true, N8V256, row);
    // The second and third cells are zero and span, the same values that ComputeZeroSpan gives for
    // 0 to 20.
    EXPECT_EQ(CellTexts(row), (QStringList{"AO1", "-8192", "0.00048828125", "120", "1"}));

    // A negative offset reads back as written.
    TIOAot reread(nullptr, "AO1", "Aot1", 40001);
    // Changed first, so that -8192 afterwards can only come from the row.
    reread.SetZero(0);
    reread.ReadConfiguration(&document, row, true, N8V256);
    EXPECT_EQ(reread.GetZero(), -8192);
    // A name read from a row is kept as the user name even though it equals the default, unlike
    // one passed to SetUserName.
    EXPECT_EQ(reread.GetUserName(), "AO1");

    // A row with another cell count leaves the point as it was.
    TXMLNode shortRow = TXMLBase::AddElement(table, "tr");
    // One cell instead of the five that this kind of point needs.
    TXMLBase::SetNodeText(TXMLBase::AddElement(shortRow, "val"), "Renamed");
    reread.ReadConfiguration(&document, shortRow, true, N8V256);
    EXPECT_EQ(reread.GetUserName(), "AO1");
}

TEST(IOPoints, ProjectElements)
{
    TN8CountingDocument document;
    const TXMLNode root = document.DocumentElement();
    TIOsN8 list(nullptr);
    list.BindDatabaseNode(&document, root);
    TIOAin* ain1 = PointAt<TIOAin>(list, 30001);
    ain1->SetFilterTime(2.5);
    ain1->SaveToDatabase(false);
    EXPECT_EQ(document.Saves, 1);
    // The element is found by its ID, which is the point's fixed name and not the one displayed.
    // Renaming a point therefore does not lose its element.
    const TXMLNode element = TXMLBase::FindChildByAttribute(root, "IO", "ID", "Ain1", true, true);
    ASSERT_TRUE(element);
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, "Name", true)), "AI1 (0-20mA)");
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, "FilterTime", true)), "2.5");
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, "SPLow", true)), "0");

    TXMLBase::SetNodeText(TXMLBase::FindChildElement(element, "FilterTime", true), "5000");
    TXMLBase::SetNodeText(TXMLBase::FindChildElement(element, "Zero", true), "x");
    // Neither this 5 nor the text "x" may survive the load: an unreadable zero becomes the default
    // 8192, not the value the point had before.
    ain1->SetZero(5);
    ain1->LoadFromDatabase(true);
    EXPECT_EQ(ain1->GetFilterTime(), 5); // out of range: the default
    EXPECT_EQ(ain1->GetZero(), 8192);
    // The displayed name came back as the user name.
    EXPECT_EQ(ain1->GetUserName(), "AI1 (0-20mA)");
}

TEST(Thermocouple, ValuesTextsAndTheIOGroup)
{
    TThermoCoupleDevice device(nullptr);
    EXPECT_EQ(device.GetType(), 0);
    EXPECT_EQ(device.GetPolarity(), 0);
    EXPECT_EQ(device.GetTypeText(), "None");
    EXPECT_EQ(device.GetPolarityText(), "Normal");

    TXMLBase document;
    const TXMLNode root = document.SetDocumentElement("group");
    TXMLBase::SetAttribute(root, "name", true, "N8Config");
    TXMLNode own;
    device.WriteToConfiguration(&document, root, true, N8V257, own);
    // Both settings are items directly in the IO group, which is created here because the root was
    // still empty.
    EXPECT_EQ(RawXML(root), "<group name=\"N8Config\"><group name=\"IO\"><item name=\"T_C_Type\"><val>0</val></item>"
                            "<item name=\"T_C_Polarity\"><val>0</val></item></group></group>");

    // An unknown type reads as it is and is written back as the default.
    TXMLBase::SetNodeText(FindPath(root, {"group=IO", "item=T_C_Type", "val"}), "7");
    TXMLBase::SetNodeText(FindPath(root, {"group=IO", "item=T_C_Polarity", "val"}), "4");
    device.LoadConfiguration(&document, root, own, true, N8V257);
    // Loading keeps the unknown number so that the text can show it. It is replaced only on
    // writing.
    EXPECT_EQ(device.GetType(), 7);
    EXPECT_EQ(device.GetTypeText(), "Invalid Value - 7");
    EXPECT_EQ(device.GetPolarityText(), "Invalid Value - 4");
    device.WriteToConfiguration(&document, root, true, N8V257, own);
    EXPECT_EQ(TXMLBase::GetNodeText(FindPath(root, {"group=IO", "item=T_C_Type", "val"})), "0");
    // An unknown polarity is written as 1, although a new device starts with 0.
    EXPECT_EQ(TXMLBase::GetNodeText(FindPath(root, {"group=IO", "item=T_C_Polarity", "val"})), "1");
}

TEST(Thermocouple, ProjectElementBelowIOs)
{
    TN8CountingDocument document;
    TThermoCoupleDevice device(nullptr);
    const TXMLNode unitIOs = TXMLBase::AddElement(document.DocumentElement(), "IOs");
    // The device creates its own IOs element below the one it is given, so the name appears twice
    // in the saved text. The second device must be bound to the same outer element to find the
    // values.
    device.BindDatabaseElement(&document, unitIOs);
    // Both values are set in one call and cause one save.
    device.SetTypeAndPolarity(nullptr, 2, 1);
    EXPECT_EQ(document.Saves, 1);
    EXPECT_EQ(
        RawXML(unitIOs),
        "<IOs><IOs><Thermocouple><T_C_Type>2</T_C_Type><T_C_Polarity>1</T_C_Polarity></Thermocouple></IOs></IOs>");
    TThermoCoupleDevice loaded(nullptr);
    loaded.BindDatabaseElement(&document, unitIOs);
    // The texts are derived from the numbers loaded: type 2 and polarity 1.
    loaded.LoadFromDatabase(true);
    EXPECT_EQ(loaded.GetTypeText(), "Type K");
    EXPECT_EQ(loaded.GetPolarityText(), "Reverse");
}

} // namespace
