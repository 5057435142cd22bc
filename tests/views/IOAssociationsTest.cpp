// The I/O associations (single, block, random) on their own and with N8
// units: validity and its messages, the pair rules, the two-register
// normalisation, and the hand-over to and from the mapping model.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/units/UnitsN8.h"
#include "views/n8/associations/IOAssociations.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvix::test;

namespace {

// Builds a register list from brace pairs, local register first and remote second. The values go
// in as given, with order, duplicates and the -1 of an unset register kept, so a test can hand
// over lists that the association itself has to clean up.
TIORegs Pairs(std::initializer_list<std::pair<int, int>> pairs)
{
    TIORegs result;
    for (const auto& [local, remote] : pairs)
        result.append({local, remote});
    return result;
}

TEST(IOAssociations, ValidityAndItsMessages)
{
    struct TCase
    {
        const char* Name;
        // A factory instead of a finished object, so that each row's association is made inside
        // the loop, under the trace that names the row.
        std::function<std::unique_ptr<TIOAssociationBase>()> Make;
        bool Valid;
        QString Message;
    };
    // The outer lambda runs while the table is built, the inner one only when the loop calls Make.
    // The inner one therefore captures by value: the outer parameters are gone by then and a
    // reference to them would dangle.
    const auto random = [](TIORegs pairs) {
        return [pairs] {
            auto association = std::make_unique<TIOAssociationRandom>();
            association->SetRegisterPairs(pairs);
            return std::unique_ptr<TIOAssociationBase>(std::move(association));
        };
    };
    const auto single = [](int local, const QString& reference) {
        return [local, reference] {
            auto association = std::make_unique<TIOAssociationSingle>();
            association->SetLocalRegisterValue(local);
            association->SetRemoteReference(reference);
            return std::unique_ptr<TIOAssociationBase>(std::move(association));
        };
    };
    const auto block = [](int local, int remote, int count) {
        return [local, remote, count] {
            auto association = std::make_unique<TIOAssociationBlock>();
            association->SetLocalStart(local);
            association->SetRemoteStart(remote);
            association->SetCount(count);
            return std::unique_ptr<TIOAssociationBase>(std::move(association));
        };
    };
    const QString remoteNotSet = QStringLiteral("Remote Register Not set");
    const QString localNotSet = QStringLiteral("Local Register Not set");
    // For a random association a wholly empty pair is skipped, while a half-filled one makes the
    // whole association invalid and names the missing side, even after a good pair. With nothing
    // but empty pairs it is invalid without a message. The single association gives no message in
    // any of its invalid rows, and neither does a block whose starts are set but whose count is 0.
    const TCase cases[] = {
        {"a new random association",
         [] { return std::unique_ptr<TIOAssociationBase>(std::make_unique<TIOAssociationRandom>()); }, false,
         QString()},
        {"random: a pair and an empty pair", random(Pairs({{10, 40001}, {-1, -1}})), true, QString()},
        {"random: no remote register", random(Pairs({{10, -1}})), false, remoteNotSet},
        {"random: no local register", random(Pairs({{-1, 40001}})), false, localNotSet},
        {"random: a bad pair after a good one", random(Pairs({{10, 40001}, {11, -1}})), false, remoteNotSet},
        {"random: only empty pairs", random(Pairs({{-1, -1}, {-1, -1}})), false, QString()},
        {"single: local 0", single(0, QStringLiteral("#12")), false, QString()},
        {"single: reference #-1", single(5, QStringLiteral("#-1")), false, QString()},
        {"single: reference -1", single(5, QStringLiteral("-1")), false, QString()},
        {"single: reference NONE", single(5, QStringLiteral("NONE")), false, QString()},
        {"single: no reference", single(5, QString()), false, QString()},
        {"single: #12", single(5, QStringLiteral("#12")), true, QString()},
        {"single: an I/O name", single(5, QStringLiteral("DOUT1")), true, QString()},
        {"block: count 0", block(10001, 1, 0), false, QString()},
        {"block: count 3", block(10001, 1, 3), true, QString()},
        {"block: no local start", block(-1, 1, 3), false, localNotSet},
        {"block: no remote start", block(10001, -1, 3), false, remoteNotSet},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TIOAssociationBase> association = c.Make();
        EXPECT_EQ(association->IsValid(), c.Valid);
        EXPECT_EQ(association->GetInvalidText(), c.Message);
    }
}

TEST(IOAssociations, RandomPairsKeepAtLeastOneAndAtMostThirtyTwo)
{
    // A new association already holds one empty pair. The steps below share this object, and most
    // begin by replacing the whole list.
    TIOAssociationRandom random;
    ASSERT_EQ(random.RegisterPairs(), Pairs({{-1, -1}}));
    EXPECT_EQ(random.GetMaxCount(), 32);

    random.DeletePair(0);
    EXPECT_EQ(random.RegisterPairs(), Pairs({{-1, -1}})) << "the only pair stays";

    random.SetRegisterPairs(Pairs({{-1, -1}, {-1, -1}, {-1, -1}}));
    random.RemoveEmptyPairs();
    EXPECT_EQ(random.RegisterPairs(), Pairs({{-1, -1}}));

    // Empty pairs go from the front, the middle and the end, and the filled ones keep their order:
    // six pairs become {1, 2} and {3, 4}.
    random.SetRegisterPairs(Pairs({{-1, -1}, {1, 2}, {-1, -1}, {-1, -1}, {3, 4}, {-1, -1}}));
    random.RemoveEmptyPairs();
    EXPECT_EQ(random.RegisterPairs(), Pairs({{1, 2}, {3, 4}}));

    // Forty pairs run from {1, 40001} to {40, 40040}, and the setter cuts the list to its first
    // 32. AddPair then does nothing, so the last valid index is 31, holding local register 32.
    // Indexes 32 and -1 lie outside the list and read as -1 instead of failing.
    TIORegs forty;
    for (int i = 0; i < 40; ++i)
        forty.append({i + 1, 40001 + i});
    random.SetRegisterPairs(forty);
    EXPECT_EQ(random.RegisterPairs(), forty.mid(0, 32));
    random.AddPair();
    EXPECT_EQ(random.GetCount(), 32);
    EXPECT_EQ(random.GetLocalRegisterAt(31), 32);
    EXPECT_EQ(random.GetLocalRegisterAt(32), -1);
    EXPECT_EQ(random.GetRemoteRegisterAt(-1), -1);

    random.SetRegisterPairs({});
    EXPECT_EQ(random.RegisterPairs(), Pairs({{-1, -1}})) << "an empty hand-over leaves one empty pair";

    // A pair is a duplicate only when both numbers match: {1, 3} shares its local register with
    // {1, 2} and stays. The first occurrence is the one kept, which fixes the resulting order.
    random.SetRegisterPairs(Pairs({{1, 2}, {3, 4}, {1, 2}, {1, 3}, {3, 4}}));
    random.RemoveDuplicatePairs();
    EXPECT_EQ(random.RegisterPairs(), Pairs({{1, 2}, {3, 4}, {1, 3}}));

    // Index 5 is past the three remaining pairs and is ignored; index 1 then removes {3, 4}.
    random.DeletePair(5);
    random.DeletePair(1);
    EXPECT_EQ(random.RegisterPairs(), Pairs({{1, 2}, {1, 3}}));
}

TEST(IOAssociations, ObserversHearOfTheChangesThatNotify)
{
    // One observer listens to all three associations, so its counts are sums. Messages is cleared
    // before each new group to start again from 0.
    TRecordingObserver observer;
    TIOAssociationSingle single;
    TIOAssociationBlock block;
    TIOAssociationRandom random;
    for (TObjectBasic* object : std::initializer_list<TObjectBasic*>{&single, &block, &random})
        object->AddObserver(&observer);

    // Three calls give three messages. The out-of-range 70000 counts too, since it empties the
    // reference "#12" set just before.
    single.SetRemoteRegister(0, 12);
    EXPECT_EQ(single.GetRemoteReference(), "#12");
    single.SetRemoteRegister(0, 70000);
    EXPECT_EQ(single.GetRemoteReference(), "") << "outside 0..65535 there is no reference";
    single.SetLocalRegister(0, 5);
    EXPECT_EQ(observer.CountOf(omValueChanged), 3);

    // The block's starts are plain stores; its count notifies.
    observer.Messages.clear();
    block.SetLocalRegister(0, 10001);
    block.SetRemoteRegister(0, 1);
    EXPECT_EQ(observer.CountOf(omValueChanged), 0);
    block.SetCount(4);
    EXPECT_EQ(observer.CountOf(omValueChanged), 1);
    EXPECT_EQ(block.GetLocalStart(), 10001);
    block.Clear();
    EXPECT_EQ(block.GetLocalStart(), -1);
    EXPECT_EQ(block.GetRemoteStart(), -1);

    observer.Messages.clear();
    // Each of the four calls notifies once. AddPair appends at index 1, and that is the pair
    // DeletePair(1) takes away again.
    random.SetLocalRegister(0, 3);
    random.SetRemoteRegister(0, 4);
    random.AddPair();
    random.DeletePair(1);
    EXPECT_EQ(observer.CountOf(omValueChanged), 4);
    // The quiet setter replaces the list, yet the count stays at 4.
    random.SetRegisterPairsQuiet(Pairs({{7, 8}}));
    EXPECT_EQ(observer.CountOf(omValueChanged), 4);
    EXPECT_EQ(random.RegisterPairs(), Pairs({{7, 8}}));

    // Detaches the observer while all the locals are still alive, so none of them is destroyed
    // with the observer attached.
    for (TObjectBasic* object : std::initializer_list<TObjectBasic*>{&single, &block, &random})
        object->RemoveObserver(&observer);
}

// ---- With N8 units ---------------------------------------------------------------------------

class IOAssociationsN8 : public TN8ProjectTest
{
protected:
    // The base fixture is set up before units are added. A fatal failure in SetUp keeps the test
    // body from running, so the tests use both pointers without checking them.
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        Local = AddN8(12);
        Remote = AddN8(20);
        ASSERT_TRUE(Local && Remote);
    }
    TUnitN8* Local = nullptr;
    TUnitN8* Remote = nullptr;
};

TEST_F(IOAssociationsN8, TwoRegisterValuesBecomePairsOfTheirLowerAndUpperRegister)
{
    // On an N8 36001.. are 32-bit values (type 4), 38001.. and 48001..
    // floating-point values (types 5 and 7); 40001.. are words.
    struct TCase
    {
        const char* Name;
        // When false, the remote unit is null and the type of the remote register cannot be looked
        // up. The upper remote register is then simply the next number: 36001 to 40001 gains
        // {36002, 40002}, whereas with the unit known 40001 is a word and the upper pair gets -1.
        bool WithRemote;
        TIORegs Pairs;
        TIORegs Expected;
    };
    // The upper word 38002 shows the longest path: the pair {38002, 48002} first moves down to
    // {38001, 48001}, then gains its upper pair. 36002 is not moved, as that step applies to
    // floating-point values only.
    const TCase cases[] = {
        {"a word stays", true, Pairs({{30001, 40001}}), Pairs({{30001, 40001}})},
        {"a lower word to a word gets an unset upper pair", true, Pairs({{36001, 40001}}),
         Pairs({{36001, 40001}, {36002, -1}})},
        {"a lower word to a value gets its upper pair", true, Pairs({{38001, 48001}}),
         Pairs({{38001, 48001}, {38002, 48002}})},
        {"without a destination the upper pair follows the remote register", false, Pairs({{36001, 40001}}),
         Pairs({{36001, 40001}, {36002, 40002}})},
        {"a complete value stays", true, Pairs({{38001, 48001}, {38002, 48002}}),
         Pairs({{38001, 48001}, {38002, 48002}})},
        {"the upper word of a floating-point value moves down", true, Pairs({{38002, 48002}}),
         Pairs({{38001, 48001}, {38002, 48002}})},
        {"the upper word of a 32-bit value stays", true, Pairs({{36002, 40005}}), Pairs({{36002, 40005}})},
        {"an unset remote register stays unset", true, Pairs({{38001, -1}}), Pairs({{38001, -1}, {38002, -1}})},
        {"duplicates go", true, Pairs({{30001, 40001}, {30001, 40001}}), Pairs({{30001, 40001}})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOAssociationRandom random;
        // Both units and the pairs must be in place before the normalisation, whose result depends
        // on all three.
        random.SetLocalUnit(Local);
        random.SetRemoteUnit(c.WithRemote ? Remote : nullptr);
        random.SetRegisterPairs(c.Pairs);
        random.NormaliseTwoRegisterPairs();
        EXPECT_EQ(random.RegisterPairs(), c.Expected);
    }

    // A full association takes no further pair.
    TIOAssociationRandom full;
    full.SetLocalUnit(Local);
    TIORegs pairs;
    for (int i = 0; i < 32; ++i)
        pairs.append({30001 + i, 40001 + i});
    // Only the last of the 32 pairs starts a two-register value. Its upper pair, {38002, 48002},
    // would be the 33rd and is not added.
    pairs[31] = {38001, 48001};
    full.SetRegisterPairs(pairs);
    full.NormaliseTwoRegisterPairs();
    EXPECT_EQ(full.GetCount(), 32);
}

TEST_F(IOAssociationsN8, MappingsLoadIntoTheirShapeAndTheFormTakesTheRegistersBack)
{
    TMappings2* mappings = Local->GetMappings();
    TMappingEditorValues values;
    values.Destination = Remote->GetUnitID();
    values.Name = QStringLiteral("Block");
    values.RegLocal = 30001;
    values.RegRemote = 40010;
    values.Count = 5;
    // Both block mappings come from the same values, so they differ in kind only: 3 for the write,
    // 4 for the read.
    TMapping2* write = mappings->GetBlockWrite()->CreateFromEditor(nullptr, values);
    TMapping2* read = mappings->GetBlockRead()->CreateFromEditor(nullptr, values);
    // The pairs are filled in after the block mappings exist; the gather/scatter mapping takes its
    // registers from them and not from RegLocal and RegRemote.
    values.Pairs = {{30001, 40001}, {10001, 1}};
    TMapping2* gather = mappings->GetGatherScatter()->CreateFromEditor(nullptr, values);
    ASSERT_TRUE(write && read && gather);

    // The same object is loaded three times. The read comes first, so that the later change from 4
    // to 3 can only stem from loading the write mapping.
    TIOAssociationBlock block;
    block.LoadFromMapping(read);
    EXPECT_EQ(block.GetMappingKind(), 4);
    block.LoadFromMapping(gather);
    EXPECT_EQ(block.GetMappingKind(), 4) << "a mapping of another shape changes nothing";
    block.LoadFromMapping(write);
    EXPECT_EQ(block.GetMappingKind(), 3);
    EXPECT_EQ(block.GetLocalStart(), 30001);
    EXPECT_EQ(block.GetRemoteStart(), 40010);
    EXPECT_EQ(block.GetCount(), 5);

    TIOAssociationRandom random;
    random.LoadFromMapping(gather);
    EXPECT_EQ(random.RegisterPairs(), Pairs({{30001, 40001}, {10001, 1}}));

    // One set of values passes through all three associations, each writing the fields of its own
    // shape: start registers and count, the pair list, or a local register with a remote
    // reference.
    TMappingEditorValues back;
    block.AssignToEditorValues(back);
    EXPECT_EQ(back.RegLocal, 30001);
    EXPECT_EQ(back.RegRemote, 40010);
    EXPECT_EQ(back.Count, 5);
    random.AssignToEditorValues(back);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(back.Pairs, (QList<TRegisterPair>{{30001, 40001}, {10001, 1}}));

    TIOAssociationSingle single;
    single.SetLocalRegisterValue(30001);
    single.SetRemoteReference(QStringLiteral("#12"));
    single.AssignToEditorValues(back);
    EXPECT_EQ(back.RegLocal, 30001);
    // The single association hands over its remote side as text, "#12", not as a number.
    EXPECT_EQ(back.RemoteRegister, "#12");
}

} // namespace
