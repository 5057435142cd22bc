// The observer plumbing of the views: joining and leaving observer lists,
// objects that die before their views, and delivery of notifications.
#include "views/frames/ModelObservation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records what it is told, so that the tests can compare the codes and their order with what was
// sent. Both NotifyFrom and Notify append to Codes, but only NotifyFrom adds a sender, so the two
// lists can differ in length. The two handler getters hand out the static dispatchers of
// TModelObservation, which lead back into these methods.
class TCountingObserver : public IObjectObserver
{
public:
    std::vector<int> Codes;
    std::vector<IObjectObserver*> Senders;

    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return &TModelObservation::DispatchNotifyFrom; }
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override
    {
        Senders.push_back(sender);
        Codes.push_back(message.Code);
    }
    void Notify(TObjectMessage message) override { Codes.push_back(message.Code); }
    TNotifyHandler GetNotifyHandler() override { return &TModelObservation::DispatchNotify; }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
};

TEST(ModelObservation, AttachesOnceAndLeavesEveryListOnDestruction)
{
    // Both objects are declared outside the inner block so that they outlive the observation.
    // Their counts after the block show what its destructor did.
    TObjectBasic first;
    TObjectBasic second;
    TCountingObserver observer;
    {
        TModelObservation observation(&observer);
        observation.Attach(&first);
        observation.Attach(&first);
        observation.Attach(&second);
        observation.Attach(nullptr);
        EXPECT_EQ(first.ObserverCount(), 1);
        EXPECT_TRUE(second.HasObserver(&observer));
        EXPECT_EQ(observation.Objects(), (QList<TObjectBasic*>{&first, &second}));
        EXPECT_TRUE(observation.IsAttachedTo(&second));

        // A single code here shows that the second Attach of the same object did not double the
        // delivery.
        first.NotifyObservers(&first, omValueChanged, nullptr);
        EXPECT_EQ(observer.Codes, std::vector<int>{omValueChanged});

        // Only the first object is detached by hand. The second stays attached, so that the
        // destructor still has a list to leave.
        observation.Detach(&first);
        EXPECT_FALSE(first.HasObserver(&observer));
        EXPECT_FALSE(observation.IsAttachedTo(&first));
        EXPECT_TRUE(second.HasObserver(&observer));
    }
    EXPECT_EQ(first.ObserverCount(), 0);
    EXPECT_EQ(second.ObserverCount(), 0);
}

TEST(ModelObservation, AnObjectFreedFirstIsOnlyForgotten)
{
    TObjectBasic survivor;
    TCountingObserver observer;
    TModelObservation observation(&observer);
    // Held by pointer so that it can die while it is still attached and the observation lives on.
    auto victim = std::make_unique<TObjectBasic>();
    observation.Attach(victim.get());
    observation.Attach(&survivor);
    victim.reset();

    // The freed object's pointer is compared with the registry, never followed.
    observation.DetachAll();
    EXPECT_TRUE(observation.Objects().isEmpty());
    EXPECT_EQ(survivor.ObserverCount(), 0);
}

TEST(ModelObservation, DispatchReachesNotifyAndNotifyFrom)
{
    TCountingObserver observer;
    TCountingObserver sender;
    TModelObservation::DispatchNotify(&observer, InitObjectMessage(omRefresh, nullptr));
    TModelObservation::DispatchNotifyFrom(&observer, &sender, InitObjectMessage(omItemAdded, nullptr));
    // A null receiver is skipped: Codes below holds just the two entries sent to the observer.
    TModelObservation::DispatchNotify(nullptr, InitObjectMessage(omRefresh, nullptr));
    EXPECT_EQ(observer.Codes, (std::vector<int>{omRefresh, omItemAdded}));
    EXPECT_EQ(observer.Senders, std::vector<IObjectObserver*>{&sender});
}

} // namespace
