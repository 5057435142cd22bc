// A cast that remembers its answer per class answers as dynamic_cast does,
// whatever the order of the objects it meets.
#include "foundation/objects/RememberedCast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct IShape
{
    virtual ~IShape() = default;
};
struct TTarget
{
    virtual ~TTarget() = default;
    int Value = 0;
};
struct TLeft : IShape
{
    int Left = 1;
};
struct TRight : IShape
{
    int Right = 2;
};
// The target after the shape, and before it.
struct TTargetAfter : TLeft, TTarget
{};
struct TTargetBefore : TTarget, TRight
{};
// No target at all.
struct TPlain : TLeft
{};
// The shape twice: the same object is reached through either.
struct TShapeTwice : TLeft, TRight, TTarget
{};

TEST(RememberedCast, AnswersAsTheCastForEachObjectInTurn)
{
    TTargetAfter after1;
    TTargetAfter after2;
    TTargetBefore before;
    TPlain plain;
    TShapeTwice twice1;
    TShapeTwice twice2;
    struct TCase
    {
        std::string Name;
        IShape* Object;
    };
    const std::vector<TCase> cases = {
        {"first of a class", static_cast<TLeft*>(&after1)},
        {"another of the class", static_cast<TLeft*>(&after2)},
        {"the same again", static_cast<TLeft*>(&after1)},
        {"a class with the target first", static_cast<TRight*>(&before)},
        {"a class without the target", static_cast<TLeft*>(&plain)},
        {"without the target again", static_cast<TLeft*>(&plain)},
        {"nil", nullptr},
        {"the first class after nil", static_cast<TLeft*>(&after2)},
        {"a shape held twice, through the first", static_cast<TLeft*>(&twice1)},
        {"the same object through the second", static_cast<TRight*>(&twice1)},
        {"another through the second", static_cast<TRight*>(&twice2)},
        {"and through the first", static_cast<TLeft*>(&twice2)},
        {"back to the first class", static_cast<TLeft*>(&after1)},
    };
    TRememberedCast<TTarget> cast;
    TRememberedCast<const TTarget> constCast;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarget* expected = dynamic_cast<TTarget*>(c.Object);
        EXPECT_EQ(cast(c.Object), expected);
        EXPECT_EQ(constCast(static_cast<const IShape*>(c.Object)), expected);
    }
}

} // namespace
