/*
 * Checks replaceable values and the ways to put them back. TSeam holds one value and TRegistry
 * holds values by key; both keep a generation number that moves when their content is changed.
 * TScopedInstall and TScopedRegistration restore the earlier state on destruction, so nested ones
 * have to end in reverse order, as blocks ensure. TServiceScope gathers installs, registrations,
 * callbacks and owned objects and undoes them together when it ends.
 */
#include "foundation/services/Seam.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

namespace {

TEST(Seam, ScopedInstallsNestAndPutBackWhatWasThere)
{
    TSeam<int> seam(7);
    EXPECT_EQ(seam.Get(), 7);
    // The test compares against this starting point, so it does not depend on where the count
    // begins.
    const quint64 before = seam.Generation();
    {
        const TScopedInstall outer(seam, 1);
        EXPECT_EQ(seam.Get(), 1);
        {
            const TScopedInstall inner(seam, 2);
            EXPECT_EQ(seam.Get(), 2);
        }
        EXPECT_EQ(seam.Get(), 1);
    }
    EXPECT_EQ(seam.Get(), 7);
    EXPECT_EQ(seam.Generation(), before + 4) << "every install and every restore counts";
    // Install hands back the value it displaced, which is what a caller needs to restore it later.
    EXPECT_EQ(seam.Install(9), 7);
    EXPECT_EQ(seam.Get(), 9);
}

TEST(ServiceRegistry, KeysFollowTheKeyRuleAndScopedRegistrationsRestore)
{
    // The key rule is applied on storing and on look-up alike: outer blanks and tabs go and letter
    // case is ignored, so n8 is found as N8. Keys returns the normalised form.
    TRegistry<int> registry(&NormalisedRegistryKey);
    EXPECT_TRUE(registry.IsEmpty());
    EXPECT_FALSE(registry.Register(QStringLiteral(" 240-1 "), 1));
    EXPECT_EQ(registry.Value(QStringLiteral("240-1")), 1);
    EXPECT_EQ(*registry.Find(QStringLiteral("240-1\t")), 1);
    EXPECT_EQ(registry.Keys(), QList<QString>({QStringLiteral("240-1")}));
    {
        const TScopedRegistration replaced(registry, QStringLiteral("240-1"), 2);
        const TScopedRegistration added(registry, QStringLiteral("n8"), 3);
        EXPECT_EQ(registry.Value(QStringLiteral("240-1")), 2);
        EXPECT_EQ(registry.Value(QStringLiteral("N8")), 3);
    }
    EXPECT_EQ(registry.Value(QStringLiteral("240-1")), 1) << "the replaced value comes back";
    EXPECT_FALSE(registry.Contains(QStringLiteral("N8"))) << "an added key goes again";
    EXPECT_EQ(registry.Value(QStringLiteral("none"), -1), -1);
    EXPECT_EQ(registry.Take(QStringLiteral("240-1")), 1);
    EXPECT_TRUE(registry.IsEmpty());

    TRegistry<int> exact;
    exact.Register(QStringLiteral("TFrame_ViewFieldString"), 1);
    EXPECT_FALSE(exact.Contains(QStringLiteral("TFRAME_VIEWFIELDSTRING"))) << "no key rule: exact names";
}

// A reader that keeps what it found asks the generation whether it still
// holds: every registration and removal counts, a look-up or a removal of
// nothing does not.
TEST(ServiceRegistry, GenerationCountsEveryChangeOfTheEntries)
{
    TRegistry<int> registry;
    quint64 seen = registry.Generation();
    // A call also moves seen forward, so the next one reports just the steps in between.
    const auto changed = [&] {
        const bool differs = registry.Generation() != seen;
        seen = registry.Generation();
        return differs;
    };
    registry.Register(QStringLiteral("a"), 1);
    EXPECT_TRUE(changed()) << "added";
    registry.Register(QStringLiteral("a"), 2);
    EXPECT_TRUE(changed()) << "replaced";
    EXPECT_EQ(registry.Value(QStringLiteral("a")), 2);
    EXPECT_FALSE(registry.Take(QStringLiteral("none")));
    EXPECT_FALSE(changed()) << "looked up, nothing taken";
    {
        const TScopedRegistration scoped(registry, QStringLiteral("b"), 3);
        EXPECT_TRUE(changed());
    }
    EXPECT_TRUE(changed()) << "the scoped one went again";
    EXPECT_EQ(registry.Take(QStringLiteral("a")), 2);
    EXPECT_TRUE(changed()) << "taken";
}

TEST(ServiceScope, UndoesItsInstallsInReverseOrderAndOwnsItsObjects)
{
    TSeam<int> seam(0);
    TRegistry<QString> registry;
    // One key exists before the scope and one does not, so the end has to restore the first and
    // remove the second.
    registry.Register(QStringLiteral("kept"), QStringLiteral("before"));
    QStringList events;
    struct TService
    {
        explicit TService(QStringList& events) : Events(events) {}
        QStringList& Events;
        // The destructor writes to the list, which shows when the scope frees the object. The list
        // is declared before the scope and so outlives it.
        ~TService() { Events.append(QStringLiteral("freed")); }
    };
    {
        TServiceScope scope;
        scope.BeginSubsystem(QStringLiteral("first"));
        scope.Install(seam, 1);
        // Two installs on one seam show the undo order: backwards gives 1 and then 0, while
        // forwards would leave the seam at 1.
        scope.Install(seam, 2);
        scope.Register(registry, QStringLiteral("kept"), QStringLiteral("during"));
        scope.Register(registry, QStringLiteral("new"), QStringLiteral("during"));
        TService& service = scope.Make<TService>(events);
        // Added last and therefore run first, the callback still sees the seam at 2. The object
        // from Make is freed after the undos, so a callback may still use it.
        scope.AtEnd([&] { events.append(QStringLiteral("undone ") + QString::number(seam.Get())); });
        scope.BeginSubsystem(QStringLiteral("second"));
        EXPECT_EQ(&service.Events, &events);
        EXPECT_EQ(seam.Get(), 2);
        EXPECT_EQ(registry.Value(QStringLiteral("kept")), QStringLiteral("during"));
        EXPECT_EQ(scope.Subsystems(), QStringList({"first", "second"}));
    }
    // The undo ran while the seam still held the scope's last value, and the
    // objects went after every undo.
    EXPECT_EQ(events, QStringList({"undone 2", "freed"}));
    EXPECT_EQ(seam.Get(), 0);
    EXPECT_EQ(registry.Value(QStringLiteral("kept")), QStringLiteral("before"));
    EXPECT_FALSE(registry.Contains(QStringLiteral("new")));
}

} // namespace
