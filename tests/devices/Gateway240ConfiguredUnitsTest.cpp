// A 240-C gateway's output mappings to units the program configures itself
// (a 720R-M unit's set point or output, a 260S module's output): the
// destination's number, type and channel are the unit's own, whatever the
// output's name says, and they stay so through the project's save and open.
#include "Gateway240TestSupport.h"

#include "foundation/srecord/SRecordText.h"
#include "legacy/SRecordImage240c.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

class Gateway240ConfiguredUnits : public TGatewayProjectTest
{
protected:
    // The channel byte of the gateway's record for the image location.
    static int ChannelByteAt(const QStringList& lines, int location)
    {
        for (const QString& line : lines)
            if (SRecordAddress(line) == Image240cMappingTable + Image240cMappingSize * location)
                return SRecordDataByte(line, 0);
        return -1;
    }
    static const TInputOutput* PointOf(TUnit* unit, const QString& name)
    {
        const TInputOutputs* list = TInputOutputs::AsInputOutputs(unit->GetInputOutputs());
        return list ? list->FindIOByName(name) : nullptr;
    }
};

TEST_F(Gateway240ConfiguredUnits, AnOutputOfAConfiguredUnitIsTheUnitsOwn)
{
    TUnit* gateway = Add(QStringLiteral("240-C"), 40);
    ASSERT_NE(gateway, nullptr);
    const QString gatewayID = gateway->GetUnitID();
    struct TCase
    {
        const char* Model;
        int Address;
        const char* Output;
        int Location;
        // The unit's own: the name's digits say otherwise.
        int Number;
        TMappingIOType Type;
        QString UnitID = {};
        QString MappingID = {};
    };
    TCase cases[] = {
        // A set point: no output kind the gateway resolves by itself.
        {"720R-MT", 12, "SETPOINT14", 3, 12, TMappingIOType::SETPOINT},
        {"720R-MR", 30, "AOT1", 4, 0, TMappingIOType::AOT},
        {"260S-13 (AOT)", 100, "AOT2", 5, 9, TMappingIOType::AOT},
        {"260S-11 (DIO)", 110, "DIOOUTPUT3", 6, 2, TMappingIOType::DIOOUTPUT},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Model);
        const QString output = QLatin1String(c.Output);
        TUnit* unit = Add(QLatin1String(c.Model), c.Address);
        ASSERT_NE(unit, nullptr);
        c.UnitID = unit->GetUnitID();
        const TInputOutput* point = PointOf(unit, output);
        ASSERT_NE(point, nullptr);
        ASSERT_EQ(point->GetAddress(), c.Number);
        ASSERT_EQ(IOTypeToMappingIOType(point->GetIOType()), c.Type);

        TMap240c* mapping = MapOutput(gateway, c.Location, unit, output);
        ASSERT_NE(mapping, nullptr);
        c.MappingID = mapping->GetID();
        EXPECT_EQ(mapping->GetDestinationIOName(), output);
        EXPECT_EQ(mapping->GetDestinationIONumber(), c.Number);
        EXPECT_EQ(mapping->GetDestinationIOType(), c.Type);
        EXPECT_EQ(mapping->ChannelIndex(), c.Number);
        // The route goes out from the gateway itself, so its record can be
        // written.
        EXPECT_EQ(mapping->GetRemote()->Row().T240CADDR, gatewayID);
        EXPECT_EQ(mapping->GetRemote()->Row().REMOTEADDR, c.UnitID);
    }
    const QStringList lines = TMaps240c::Of(gateway)->BuildConfigurationLines();
    for (const TCase& c : cases)
        EXPECT_EQ(ChannelByteAt(lines, c.Location), c.Number) << c.Model;

    // The project keeps the same records; every output is marked in use
    // once as the project opens.
    Reopen();
    gateway = ByID(gatewayID);
    ASSERT_NE(gateway, nullptr);
    TMaps240c* maps = TMaps240c::Of(gateway);
    EXPECT_EQ(maps->BuildConfigurationLines(), lines);
    for (const TCase& c : cases)
        EXPECT_EQ(ByID(c.UnitID)->GetOutputInUseCount(QLatin1String(c.Output)), 1) << c.Model;

    // A mapping deleted gives its output free again.
    const TCase& first = cases[0];
    maps->DeleteMappingByID(first.MappingID);
    EXPECT_EQ(ByID(first.UnitID)->GetOutputInUseCount(QLatin1String(first.Output)), 0);
    EXPECT_EQ(ByID(cases[1].UnitID)->GetOutputInUseCount(QLatin1String(cases[1].Output)), 1);
}

} // namespace
} // namespace tarvix::test
