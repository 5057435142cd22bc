// A project unit as the Communications Log sees it: its addresses, its
// capabilities, its radio interface and the output names found through the
// project's unit list.
#include "views/commslog/CommsLogUnit.h"

#include "project/UnitListTestSupport.h"

#include <optional>

namespace tarvix::test {
namespace {

// A unit that names the outputs that radio commands address at it.
class TNamingUnit : public TTestUnit
{
public:
    QString DescribeIO(int command, int address, int outputNumber, const QList<int>&, int) const override
    {
        return QStringLiteral("DOT %1 of #%2 (0x%3)").arg(outputNumber).arg(address).arg(command, 0, 16);
    }
};

class CommsLogUnitTest : public TUnitListTest
{
protected:
    void SetUp() override
    {
        TUnitListTest::SetUp();
        Naming.emplace();
        Naming->Register(UnitClasses(), QStringLiteral("RADIO"), {[](IObjectInterface*) -> std::unique_ptr<TUnitBase> {
                             return std::make_unique<TNamingUnit>();
                         }});
    }
    void TearDown() override
    {
        Naming.reset();
        TUnitListTest::TearDown();
    }

    std::optional<TServiceScope> Naming;
};

TEST_F(CommsLogUnitTest, AnswersForTheProjectUnit)
{
    TTestUnit* bound = Add(QStringLiteral("TXONLY"), 3);
    Add(QStringLiteral("RADIO"), 7);
    ASSERT_NE(bound, nullptr);
    const TCommsLogUnit unit(*bound);
    EXPECT_EQ(unit.GetAddress(), 3);
    EXPECT_EQ(unit.GetSystemAddress(), quint32(bound->GetSystemAddress()));
    EXPECT_EQ(unit.GetCommsCaptureKind(), -1);
    EXPECT_TRUE(unit.AcceptCapturePort(4));
    EXPECT_EQ(unit.GetUnitName(), bound->GetUnitName());
    quint32 address = 0;
    quint32 network = 0;
    EXPECT_FALSE(unit.GetRadioInterface(address, network));

    // The output of a command to address 7 is named by the unit there.
    EXPECT_EQ(unit.DescribeOutput(0x80, 2, 7, {}, 3), QStringLiteral("DOT 2 of #7 (0x80)"));
    // Nobody owns address 9; the unit at 3 has no outputs.
    EXPECT_TRUE(unit.DescribeOutput(0x80, 2, 9, {}, 3).isEmpty());
    EXPECT_TRUE(unit.DescribeOutput(0x80, 2, 3, {}, 7).isEmpty());
}

} // namespace
} // namespace tarvix::test
