// The unit classes by model text, and the node kinds of unit type codes.
#include "project/units/UnitHooks.h"

#include "UnitTestSupport.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Checks how a model text leads to a unit class and a type code, and which type codes count as
// radio or serial nodes. The registered classes make units that carry the name given at
// registration, and ModelOf reads that name back, so a test sees which registration was chosen.
// The first checks need an empty registry, so they run before anything is registered.
class TModelUnit : public TTestUnit
{
public:
    explicit TModelUnit(QString model) : Model(std::move(model)) {}
    QString Model;
};

// The lambda keeps the bare pointer, not a copy of the text, so name must stay valid as long as
// the class can be called. String literals do.
TUnitModelClass ClassNamed(const char* name, int typeCode)
{
    return {[name](IObjectInterface*) -> std::unique_ptr<TUnitBase> {
                return std::make_unique<TModelUnit>(QString::fromLatin1(name));
            },
            typeCode};
}

QString ModelOf(const QString& model)
{
    const std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(model, nullptr);
    const auto* made = dynamic_cast<const TModelUnit*>(unit.get());
    return made ? made->Model : QStringLiteral("<none>");
}

TEST(UnitClasses, OwnKeyThenLongestPrefixThenTheFallback)
{
    EXPECT_EQ(UnitClassForModel(QStringLiteral("240-1")), nullptr) << "nothing registered";
    EXPECT_EQ(CreateUnitOfModel(QStringLiteral("240-1"), nullptr), nullptr);
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("240-1")), 0);

    TServiceScope scope;
    scope.Register(UnitClasses(), QStringLiteral("240-1"), ClassNamed("2401", 1));
    scope.Register(UnitClasses(), QStringLiteral("260S*"), ClassNamed("260S", 0));
    scope.Register(UnitClasses(), QStringLiteral("260S-11*"), ClassNamed("260S11", 23));
    EXPECT_EQ(ModelOf(QStringLiteral(" 240-1 ")), QStringLiteral("2401")) << "trimmed";
    // Both 260S* and 260S-11* match here; the seven characters of the second beat the four of the
    // first.
    EXPECT_EQ(ModelOf(QStringLiteral("260s-11 (DIO)")), QStringLiteral("260S11")) << "upper-cased, longest prefix";
    EXPECT_EQ(ModelOf(QStringLiteral("260S-12 (AIN)")), QStringLiteral("260S"));
    EXPECT_EQ(ModelOf(QStringLiteral("380-K")), QStringLiteral("<none>")) << "no fallback yet";
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("260S-11 (DIO)")), 23);

    scope.Register(UnitClasses(), QStringLiteral("*"), ClassNamed("DLL", 0));
    EXPECT_EQ(ModelOf(QStringLiteral("380-K")), QStringLiteral("DLL"));
    EXPECT_EQ(ModelOf(QStringLiteral("240-1")), QStringLiteral("2401")) << "an own key wins over the fallback";
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("380-K")), 0);
}

TEST(UnitClasses, NodeKindsOfTypeCodes)
{
    QList<int> radio, serial;
    for (int code = 0; code <= 30; ++code) {
        if (IsRadioNodeTypeCode(code))
            radio.append(code);
        if (IsSerialNodeTypeCode(code))
            serial.append(code);
    }
    // Codes 1 to 4 are in both lists, while 0, 17, 18 and 27 to 30 are in neither.
    EXPECT_EQ(radio, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22}));
    EXPECT_EQ(serial, QList<int>({1, 2, 3, 4, 23, 24, 25, 26}));
}

} // namespace
} // namespace tarvix::test
