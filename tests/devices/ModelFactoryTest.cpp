// The model factory: classes and type codes by model text, the driver
// question, the table's registration and the 240-C and 240-G units it makes.
#include "Gateway240TestSupport.h"

#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// Checks how a model text leads to a type code, a unit object and a driver answer, and then how
// the gateway units behave inside a project. The first fixture registers the device services in a
// scope of its own, so its lookups find the class table filled. The second fixture adds units
// through a project instead, and its last test reopens that project to see the same classes come
// back under the same IDs.
class ModelFactory : public ::testing::Test
{
protected:
    ModelFactory() { RegisterDevicesServices(Services); }
    // The registrations last as long as this scope, so they are taken back with the fixture after
    // each test.
    TServiceScope Services;
};

TEST_F(ModelFactory, TypeCodesFollowTheTrimmedUpperCaseModelText)
{
    // Case and outer blanks do not count, but the hyphen does: " 720r-mt " gives 11 and "720RMT"
    // gives 0. For the 260S models the start of the text decides, so "260S-12" and "260S-12 (AIN)"
    // both give 24, while a leading X gives 0.
    const struct
    {
        const char* Model;
        int Code;
    } cases[] = {
        {"240-1", 1},          {"720-4", 8},    {" 720r-mt ", 11}, {"720RMT", 0},         {"360-K", 15}, {"720-K2", 18},
        {"240-C", 19},         {"720-C", 20},   {"240-G", 21},     {"720-G", 22},         {"380-K", 0},  {"730-K", 0},
        {"260S-12 (AIN)", 24}, {"260S-12", 24}, {"X260S-12", 0},   {"260S-14 (IAO)", 26}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitTypeCodeForModel(QString::fromLatin1(c.Model)), c.Code) << c.Model;
    // A model without a type code yields 0, which must count neither as a radio node nor as a
    // serial node.
    EXPECT_FALSE(IsRadioNodeTypeCode(UnitTypeCodeForModel(QStringLiteral("380-K"))));
    EXPECT_FALSE(IsSerialNodeTypeCode(UnitTypeCodeForModel(QStringLiteral("380-K"))));
    EXPECT_TRUE(IsRadioNodeTypeCode(21));
    EXPECT_TRUE(IsSerialNodeTypeCode(24));
}

TEST_F(ModelFactory, TheGatewayModelsMakeTheGatewayClasses)
{
    for (const char* model : {"240-C", " 720-c "}) {
        const std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(QString::fromLatin1(model), nullptr);
        ASSERT_NE(unit, nullptr) << model;
        EXPECT_NE(dynamic_cast<TUnit240C*>(unit.get()), nullptr);
        // The two gateway classes must stay apart: a C unit that also passed as a G unit would
        // satisfy casts meant for the other model.
        EXPECT_EQ(dynamic_cast<TUnit240G*>(unit.get()), nullptr);
    }
    for (const char* model : {"240-G", "720-G"}) {
        const std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(QString::fromLatin1(model), nullptr);
        // A cast of a null pointer is null again, so this check also covers the case that no unit
        // was made.
        EXPECT_NE(dynamic_cast<TUnit240G*>(unit.get()), nullptr) << model;
    }
    // The models served by a driver library take their rows over.
    EXPECT_NE(CreateUnitOfModel(QStringLiteral("240-1"), nullptr), nullptr);
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("240-1")), 1);
    EXPECT_NE(UnitClassForModel(QStringLiteral("anything")), nullptr) << "the fallback row";
}

TEST_F(ModelFactory, OnlyTheModelsTheProgramProgramsItselfNeedNoDriver)
{
    for (const char* model :
         {"240R-MR", "240R-MT", "720R-MR", " 720r-mt", "N8", "N8M", "N8B", "260S-11 (DIO)", "260S-14"})
        EXPECT_FALSE(IsDriverProgrammedModel(QString::fromLatin1(model))) << model;
    // The answer is yes unless the text starts like one of the listed models, so the empty text
    // and "x260S-11" count as driver programmed too.
    for (const char* model : {"240-1", "240-C", "380-K", "", "x260S-11"})
        EXPECT_TRUE(IsDriverProgrammedModel(QString::fromLatin1(model))) << model;
    EXPECT_TRUE(IsLoadableModel(QStringLiteral("anything")));
}

TEST_F(ModelFactory, EveryRowOfTheTableIsRegisteredAndTakenBackWithTheScope)
{
    // Walking the table itself means that a row added later is checked without a change here.
    for (const TModelFactoryRow& row : ModelFactoryTable()) {
        const auto& classes = UnitClasses();
        EXPECT_TRUE(classes.Contains(QString::fromLatin1(row.ModelText))) << row.ModelText;
    }
    {
        // The inner scope puts a row with code 0 over the existing "240-C" row. When the block
        // ends its destructor brings the earlier row back, which is why the code is 19 again
        // below.
        TServiceScope inner;
        inner.Register(UnitClasses(), QStringLiteral("240-C"), {nullptr, 0});
        EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("240-C")), 0);
    }
    EXPECT_EQ(UnitTypeCodeForModel(QStringLiteral("240-C")), 19);
}

class GatewayUnits : public TGatewayProjectTest
{};

TEST_F(GatewayUnits, TheGatewaysAnswerAsRadioUnitsWithARegisterImage)
{
    auto* c = dynamic_cast<TUnit240C*>(Add(QStringLiteral("240-C"), 40));
    auto* g = dynamic_cast<TUnit240G*>(Add(QStringLiteral("240-G"), 41));
    // A failed cast gives null, so the test must stop here before the pointers are used.
    ASSERT_TRUE(c && g);
    EXPECT_TRUE(c->IsType240C());
    EXPECT_FALSE(c->Is240G());
    EXPECT_TRUE(g->Is240G());
    EXPECT_FALSE(c->UsesDriverLibrary());
    EXPECT_FALSE(c->Commands().Copy);
    EXPECT_TRUE(g->Commands().Copy);
    // 0 and 128 lie just outside the numbers that get a text; 127 is the last one inside.
    EXPECT_EQ(c->GetIONumberText(0), "");
    EXPECT_EQ(c->GetIONumberText(128), "");
    EXPECT_EQ(c->GetIONumberText(127), "#127");
    // The number may come with or without the leading #; a negative number or plain text gives
    // "ERROR".
    EXPECT_EQ(c->GetIODisplayName(QStringLiteral("#12")), "I/O Reg 12");
    EXPECT_EQ(c->GetIODisplayName(QStringLiteral("7")), "I/O Reg 7");
    EXPECT_EQ(c->GetIODisplayName(QStringLiteral("-3")), "ERROR");
    EXPECT_EQ(c->GetIODisplayName(QStringLiteral("abc")), "ERROR");

    QString message;
    // The whole block must fit, not just its first register: 4990 with 10 registers ends at 4999,
    // while 4991 would end at 5000. With the flag false the last register is lower and depends on
    // the class, 4499 for the G unit and 4799 for the C unit.
    EXPECT_TRUE(g->IsValidMappingRegister(4990, 10, true, message));
    EXPECT_FALSE(g->IsValidMappingRegister(4991, 10, true, message));
    EXPECT_TRUE(g->IsValidMappingRegister(4499, 1, false, message));
    EXPECT_FALSE(g->IsValidMappingRegister(4500, 1, false, message));
    EXPECT_TRUE(c->IsValidMappingRegister(4799, 1, false, message));
    EXPECT_FALSE(c->IsValidMappingRegister(4800, 1, false, message));

    EXPECT_EQ(c->GetIORegisterDescription(4800).Register, -1);
    EXPECT_EQ(g->GetIORegisterDescription(4999).Register, 4999);
    EXPECT_EQ(g->GetIORegisterDescription(4999).IOType, 30);
    // Two usage flags in one call count as two uses of the register.
    TMaps240c::Of(g)->MarkRegisterUsage(4999, 1, ruBlockInput | ruBusInput);
    EXPECT_EQ(g->GetIORegisterDescription(4999).UsageCount, 2);
}

TEST_F(GatewayUnits, TheDetailEntriesAreCheckedAgainstTheirRanges)
{
    int value = 0;
    QString message;
    EXPECT_FALSE(TUnit240G::CheckTxRetriesEntry(QStringLiteral("5"), value, message));
    EXPECT_EQ(message, "Please enter the maximum number of Tx retries\r\n\r\nValid range: 0 to 4");
    // Blanks around the number are accepted, and 0 is the lower bound here, whereas the count
    // checked next starts at 1.
    EXPECT_TRUE(TUnit240G::CheckTxRetriesEntry(QStringLiteral(" 0 "), value, message));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(TUnit240G::CheckNoAckTxCountEntry(QStringLiteral("0"), value, message));
    EXPECT_TRUE(message.endsWith("Valid range: 1 to 5"));
    EXPECT_FALSE(TUnit240G::CheckNoAckTxCountEntry(QStringLiteral("x"), value, message));
}

TEST_F(GatewayUnits, AProjectWithGatewaysOpensWithItsUnits)
{
    TUnit* c = Add(QStringLiteral("240-C"), 40);
    TUnit* g = Add(QStringLiteral("720-G"), 41);
    ASSERT_TRUE(c && g);
    // The IDs are taken as text before the reopening, so that the units can be looked up
    // afterwards without the old pointers.
    const QString cID = c->GetUnitID();
    const QString gID = g->GetUnitID();
    Reopen();
    EXPECT_NE(dynamic_cast<TUnit240C*>(ByID(cID)), nullptr);
    EXPECT_NE(dynamic_cast<TUnit240G*>(ByID(gID)), nullptr);
    EXPECT_EQ(ByID(gID)->GetAddressText(), "41");
}

} // namespace
} // namespace tarvix::test
