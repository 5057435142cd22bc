// The object root: observers and broadcasts, notification up the owner chain,
// model-to-model messages, liveness and the XML tag helpers.
#include "foundation/objects/ObjectBasic.h"

#include "foundation/objects/FieldDynamic.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tarvix::test::TCountingDocument;
using tarvix::test::TRecordingObject;
using tarvix::test::TRecordingView;

using TSharedLog = std::vector<std::pair<const TRecordingView*, TObjectMessage>>;

// Reduces a log to the views alone, in the order they were told, so that one comparison checks who
// was told, how often and in what order. Views are compared by address.
std::vector<const TRecordingView*> Receivers(const TSharedLog& log)
{
    std::vector<const TRecordingView*> receivers;
    for (const auto& entry : log)
        receivers.push_back(entry.first);
    return receivers;
}

TEST(ObjectMessage, InitFillsTheGivenMembersAndDefaultsTheRest)
{
    TObjectBasic sender;
    const TObjectMessage message = InitObjectMessage(1154, &sender, 7);
    EXPECT_EQ(message.Code, 1154);
    EXPECT_EQ(message.Sender, &sender);
    EXPECT_EQ(message.Parameter, 7);
    // Members not passed get defaults. Index starts at -1 rather than 0, so an unset index can't
    // be mistaken for the first position.
    EXPECT_EQ(message.Item, nullptr);
    EXPECT_EQ(message.Index, -1);
    EXPECT_EQ(message.Result, 0);
}

TEST(Observers, MostRecentFirstEachOnceAndReAddingMovesToFront)
{
    // The log is declared before the views that hold its address, so it is still there when they
    // are destroyed.
    TSharedLog log;
    TRecordingView a(&log), b(&log), c(&log);
    TObjectBasic object;
    object.AddObserver(&a);
    object.AddObserver(&b);
    object.AddObserver(&c);
    object.AddObserver(&a); // already listed: moves to the front, still once
    EXPECT_EQ(object.ObserverCount(), 3);

    object.NotifyObservers(&object, omValueChanged, nullptr);
    // After a, b, c are added the order is c, b, a. Adding a again lifts it to the front, giving
    // a, c, b, with the count still 3.
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&a, &c, &b}));
    EXPECT_EQ(log.front().second.Code, omValueChanged);
    EXPECT_EQ(log.front().second.Sender, &object);

    // Taking c out of a, c, b leaves a, b in the same relative order. The second removal finds
    // nothing and must not disturb the remaining two.
    object.RemoveObserver(&c);
    object.RemoveObserver(&c); // absent: no effect
    log.clear();
    object.NotifyObservers(&object, omRefresh, nullptr);
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&a, &b}));
}

TEST(Observers, SkipObserverAndObserversWithoutHandler)
{
    // These views share no log, so the checks read the Messages that each view keeps for itself.
    TRecordingView editor, other, silent;
    // The view stays in the list but offers no handler. The broadcast has to pass over it and
    // still reach the others.
    silent.GivesHandler = false;
    TObjectBasic object;
    object.AddObserver(&editor);
    object.AddObserver(&other);
    object.AddObserver(&silent);
    // The last argument names one observer to leave out of this broadcast, so a view that made a
    // change need not be told of it. The editor remains listed.
    object.NotifyObservers(&object, omValueChanged, &editor);
    EXPECT_TRUE(editor.Messages.empty());
    EXPECT_EQ(other.Messages.size(), 1u);
    EXPECT_TRUE(silent.Messages.empty());
}

// Re-entrancy during a broadcast: the snapshot taken at its start decides who
// may be told, the live list decides who still is.
TEST(Observers, ChangesToTheListDuringABroadcast)
{
    TSharedLog log;
    TRecordingView first(&log), later(&log), earlier(&log), added(&log);
    TObjectBasic object;
    object.AddObserver(&later);
    object.AddObserver(&earlier);
    object.AddObserver(&first); // order: first, earlier, later
    // Runs while first is being told, with the snapshot first, earlier, later. The live list goes
    // from first, earlier, later to first alone, then added, first, and ends as earlier, added,
    // first.
    first.OnNotify = [&](const TObjectMessage&) {
        object.RemoveObserver(&later);   // later in the snapshot: not told
        object.RemoveObserver(&earlier); // also removed: not told
        object.AddObserver(&added);      // added meanwhile: not told by this broadcast
        object.AddObserver(&earlier);    // re-added: listed again, so told
    };
    object.NotifyObservers(&object, omValueChanged, nullptr);
    // To be told, a view must be in both lists. later is only in the snapshot and added only in
    // the live list, while earlier is in both because it was listed again before its turn came.
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&first, &earlier}));

    log.clear();
    // The handler has to go first, or the second broadcast would rearrange the list again. The
    // order then seen is the one the first broadcast left behind.
    first.OnNotify = nullptr;
    object.NotifyObservers(&object, omValueChanged, nullptr);
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&earlier, &added, &first}));
}

TEST(Observers, AThrowingObserverDoesNotStopTheOthers)
{
    TSharedLog log;
    TRecordingView throwsException(&log), throwsOther(&log), last(&log);
    // Two kinds of throw are needed: the library's Exception here and a plain int below. A
    // broadcast that caught only Exception would let the 42 escape and end the round.
    throwsException.OnNotify = [](const TObjectMessage&) { throw Exception(QStringLiteral("view failed")); };
    throwsOther.OnNotify = [](const TObjectMessage&) { throw 42; };
    TRecordingObject target;
    target.OnMessage = [](const TObjectMessage&) { throw Exception(QStringLiteral("target failed")); };
    TObjectBasic object;
    // Added in reverse of the order told, since the newest comes first: throwsException,
    // throwsOther, target, last. So last is reached only if all three throws before it are
    // contained.
    object.AddObserver(&last);
    object.AddObserver(&target);
    object.AddObserver(&throwsOther);
    object.AddObserver(&throwsException);
    EXPECT_NO_THROW(object.NotifyObservers(&object, omValueChanged, nullptr));
    // Both throwing views appear in the log because they record the message before OnNotify runs.
    // target is no view and writes to no shared log, so its own Received is checked instead.
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&throwsException, &throwsOther, &last}));
    EXPECT_EQ(target.Received.size(), 1u);
}

TEST(Observers, AModelObjectObservesThroughItsMessageTarget)
{
    // Not added to the object at all; it only travels along as the observer to skip.
    TRecordingView editor;
    TRecordingObject watcher;
    TObjectBasic object;
    object.AddObserver(&watcher);
    TObjectMessage message = InitObjectMessage(1527, &object, 3);
    // InitObjectMessage leaves Index at -1, so it is set by hand. BroadcastMessage takes the whole
    // message, which lets Index and Parameter reach the watcher unchanged.
    message.Index = 5;
    object.BroadcastMessage(message, &editor);
    ASSERT_EQ(watcher.Received.size(), 1u);
    EXPECT_EQ(watcher.Received[0].Message.Code, 1527);
    EXPECT_EQ(watcher.Received[0].Message.Parameter, 3);
    EXPECT_EQ(watcher.Received[0].Message.Index, 5);
    EXPECT_EQ(watcher.Received[0].Skip, &editor); // passed on, so the editor is never told again
}

TEST(Observers, AnObserverThatFreesTheObjectEndsTheBroadcast)
{
    TSharedLog log;
    TRecordingView killer(&log), after(&log);
    // On the heap because the observer deletes it in the middle of the broadcast.
    auto* object = new TObjectBasic;
    object->AddObserver(&after);
    object->AddObserver(&killer);
    // When this returns, the object that is broadcasting no longer exists. The loop must learn
    // that without reading the object's members, and stop.
    killer.OnNotify = [&](const TObjectMessage&) { delete object; };
    object->NotifyObservers(object, omValueChanged, nullptr);
    // after was in the snapshot and never removed itself, yet it is not told, because the object
    // it observed has gone.
    EXPECT_EQ(Receivers(log), (std::vector<const TRecordingView*>{&killer}));
    // The pointer dangles here and serves only as an address to look up. Creating another
    // TObjectBasic between the delete and this check could reuse the address and make it read as
    // live.
    EXPECT_FALSE(TObjectBasic::IsValidObject(object));
}

TEST(Observers, NestedBroadcastsOnTheSameObject)
{
    TSharedLog log;
    TRecordingView outer(&log), inner(&log);
    TObjectBasic object;
    object.AddObserver(&inner);
    object.AddObserver(&outer);
    // Starts a second broadcast from inside the first. Passing &outer as the skip keeps outer out
    // of the nested round, so its handler is not entered again.
    outer.OnNotify = [&](const TObjectMessage& message) {
        if (message.Code == omValueChanged)
            object.NotifyObservers(&object, omRefresh, &outer);
    };
    object.NotifyObservers(&object, omValueChanged, nullptr);
    // The nested round finishes before the outer one goes on: outer gets omValueChanged, inner
    // gets omRefresh, and only then does inner get the omValueChanged that started it all.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].second.Code, omValueChanged);
    EXPECT_EQ(log[1].first, &inner);
    EXPECT_EQ(log[1].second.Code, omRefresh);
    EXPECT_EQ(log[2].first, &inner);
    EXPECT_EQ(log[2].second.Code, omValueChanged);
}

// An object owned by a TObjectBase: with `propagate` every TObjectBase owner up
// the chain tells its observers too, keeping the first sender and the skip.
TEST(Notify, PropagatesUpTheChainOfFieldBearingOwners)
{
    TRecordingView editor, childView, parentView, grandView;
    // The constructor argument is the owner, so the chain is child, parent, grand. Declaring
    // owners first means they are destroyed after what they own.
    TObjectBase grand;
    TObjectBase parent(&grand);
    TObjectBasic child(&parent);
    // The first pair spells out its type so that the braces after it can convert to the same one.
    for (auto [object, view] : {std::pair<TObjectBasic*, TRecordingView*>{&child, &childView},
                                {&parent, &parentView},
                                {&grand, &grandView}}) {
        object->AddObserver(view);
        // The editor observes all three levels, so it stays silent only if the skip is applied at
        // each level and not just at the child.
        object->AddObserver(&editor);
    }

    child.Notify(&child, omValueChanged, &editor, true);
    for (TRecordingView* view : {&childView, &parentView, &grandView}) {
        ASSERT_EQ(view->Messages.size(), 1u);
        // The parent's and grand's views also see child as the sender: an owner passes the message
        // on without putting itself in.
        EXPECT_EQ(view->Messages[0].Sender, &child);
        EXPECT_EQ(view->Messages[0].Code, omValueChanged);
    }
    EXPECT_TRUE(editor.Messages.empty());

    // Without propagation only the child's own observers are told. Its view goes from one message
    // to two, while the parent's stays at one.
    child.Notify(&child, omRefresh, nullptr, false);
    EXPECT_EQ(childView.Messages.size(), 2u);
    EXPECT_EQ(parentView.Messages.size(), 1u);
}

TEST(Notify, StopsAtAnOwnerThatIsNoFieldBearingObject)
{
    TRecordingView ownerView, topView;
    TObjectBase top;
    // Sits between child and top. It is a model object but no TObjectBase, which is what ends the
    // climb.
    TRecordingObject plainOwner(&top);
    TObjectBasic child(&plainOwner);
    plainOwner.AddObserver(&ownerView);
    top.AddObserver(&topView);
    child.Notify(&child, omValueChanged, nullptr, true);
    EXPECT_TRUE(ownerView.Messages.empty());
    // top is a TObjectBase and would qualify on its own, but propagation doesn't jump over
    // plainOwner to reach it.
    EXPECT_TRUE(topView.Messages.empty());
}

// A list that answers 1154 from an item by sending 1205 to every item, the
// way the unit list answers its units.
class TAnsweringList : public TObjectListBase
{
public:
    using TObjectListBase::TObjectListBase;
    std::vector<TObjectMessage> Received;
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override
    {
        Received.push_back(message);
        // Only 1154 is answered. The skip is handed on with the reply, so the items know which
        // observer to leave out. The items merely record 1205 and send nothing back, so the
        // exchange ends there.
        if (message.Code == 1154)
            SendMessageToChildren(InitObjectMessage(1205, this), skipObserver);
    }
};

// Keeps just the code and the skip of each message, which is enough to show that both came through
// the list unchanged.
class TRecordingItem : public TObjectBase
{
public:
    using TObjectBase::TObjectBase;
    std::vector<std::pair<int, IObjectInterface*>> Received;
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override
    {
        Received.emplace_back(message.Code, skipObserver);
    }
};

TEST(Messages, TravelToTheOwnerAndToTheChildren)
{
    TRecordingView editor;
    TAnsweringList list;
    // The list takes ownership in Add below. These raw pointers are kept to inspect the items
    // afterwards and are good only while the list holds them.
    auto* first = new TRecordingItem(&list);
    auto* second = new TRecordingItem(&list);
    list.Add(std::unique_ptr<TObjectBasic>(first));
    list.Add(std::unique_ptr<TObjectBasic>(second));

    // One call covers the round trip: first sends 1154 up, the list records it and sends 1205
    // down, and both items receive it, the one that asked included.
    first->SendMessageToOwner(InitObjectMessage(1154, first), &editor);
    ASSERT_EQ(list.Received.size(), 1u);
    EXPECT_EQ(list.Received[0].Sender, first);
    for (TRecordingItem* item : {first, second}) {
        ASSERT_EQ(item->Received.size(), 1u);
        EXPECT_EQ(item->Received[0].first, 1205);
        EXPECT_EQ(item->Received[0].second, &editor);
    }

    // Codes the framework does not know pass alike.
    for (int code : {1127, 1144, 1175, 1176, 1177, 1178, 1574})
        list.SendMessageToChildren(InitObjectMessage(code, &list), nullptr);
    // The single 1205 from before plus the seven codes just sent makes eight, with 1574 last, so
    // order is kept as well.
    EXPECT_EQ(first->Received.size(), 8u);
    EXPECT_EQ(first->Received.back().first, 1574);
}

TEST(Messages, SendMessageToIgnoresNilViewsAndFailingReceivers)
{
    TRecordingView view;
    TRecordingObject failing;
    // Throws once the message has been recorded, which is why Received still holds one entry after
    // the failure below.
    failing.OnMessage = [](const TObjectMessage&) { throw Exception(QStringLiteral("no")); };
    const TObjectMessage message = InitObjectMessage(1127, nullptr);
    EXPECT_NO_THROW(TObjectBasic::SendMessageTo(nullptr, message, nullptr));
    // A view is an observer but gives no message target, so there is nowhere to deliver and the
    // call does nothing.
    EXPECT_NO_THROW(TObjectBasic::SendMessageTo(&view, message, nullptr));
    EXPECT_TRUE(view.Messages.empty());
    EXPECT_NO_THROW(TObjectBasic::SendMessageTo(&failing, message, nullptr));
    EXPECT_EQ(failing.Received.size(), 1u);

    // Created without an owner, so sending upwards has no receiver and must pass quietly.
    TObjectBasic orphan;
    EXPECT_NO_THROW(orphan.SendMessageToOwner(message, nullptr));
}

// An owner that is no model object receives through its own dispatcher.
class TPlainTarget : public IObjectMessageTarget
{
public:
    int Handled = 0;
    TMessageDispatcher GetMessageDispatcher() override
    {
        // Captures nothing and works only on the target handed to it, forwarding message and skip
        // to that target's HandleMessage.
        return [](IObjectMessageTarget* target, TObjectMessage message, IObjectInterface* skip) {
            target->HandleMessage(message, skip);
        };
    }
    // Adds the result of the comparison, so 1144 counts as one and other codes as zero.
    void HandleMessage(TObjectMessage message, IObjectInterface*) override { Handled += message.Code == 1144; }
};

TEST(Messages, AnOwnerThatIsNoModelObject)
{
    // Declared before network, which refers to it as owner, so it outlives network.
    TPlainTarget owner;
    TObjectBase network(&owner);
    network.SendMessageToOwner(InitObjectMessage(1144, &network), nullptr);
    EXPECT_EQ(owner.Handled, 1);
    // The owner is no list that could hold network at a position, so the answer is -1.
    EXPECT_EQ(network.IndexInOwner(), -1);
}

TEST(Liveness, AnsweredFromTheRegistryWithoutReadingFreedObjects)
{
    auto* object = new TObjectBasic;
    // Keeps the old address, since FreeValidAndNil sets the variable it is given to nullptr.
    TObjectBasic* copy = object;
    EXPECT_TRUE(object->IsValid());
    EXPECT_TRUE(TObjectBasic::IsValidObject(copy));
    EXPECT_FALSE(TObjectBasic::IsValidObject(nullptr));

    // Takes the variable itself, not a copy of its value: it frees the object and then clears
    // object. copy is left dangling on purpose for the checks that follow.
    FreeValidAndNil(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(TObjectBasic::IsValidObject(copy));
    // Validity has to be looked up by address before anything else; reading or deleting through
    // copy would touch freed memory.
    EXPECT_NO_THROW(TObjectBasic::FreeIfValid(copy)); // freed already: left alone

    TObjectBasic* none = nullptr;
    EXPECT_NO_THROW(FreeValidAndNil(none));
    EXPECT_EQ(none, nullptr);

    auto* other = new TObjectBasic;
    SafeFreeAndNil(other);
    EXPECT_EQ(other, nullptr);
}

// Many objects, freed in a scattered order, so that the registry grows and
// closes the gaps its removals leave.
TEST(Liveness, ManyObjectsFreedOutOfOrder)
{
    std::vector<std::unique_ptr<TObjectBasic>> objects;
    for (int i = 0; i < 5000; ++i)
        objects.push_back(std::make_unique<TObjectBasic>());
    std::vector<const TObjectBasic*> freed;
    // The step depends on i, so the indices freed are 0, 1, 3, 7, 8, 10, 14 and so on: three out
    // of each seven. That leaves single and neighbouring gaps among the live objects.
    for (std::size_t i = 0; i < objects.size(); i += (i % 7) + 1) {
        freed.push_back(objects[i].get());
        // Leaves a null slot and keeps the vector's size, so the loop bound and the remaining
        // indices stay put.
        objects[i].reset();
    }
    // Counts both kinds of mistake, live objects reported as gone and freed ones reported as live,
    // so a broken registry gives one failure rather than thousands. Null slots are skipped in the
    // first loop, and no object is created in between that could reuse a freed address.
    int wrong = 0;
    for (const auto& object : objects)
        wrong += object && !TObjectBasic::IsValidObject(object.get());
    for (const TObjectBasic* object : freed)
        wrong += TObjectBasic::IsValidObject(object);
    EXPECT_EQ(wrong, 0);
}

TEST(Liveness, ClearOwnerReferenceClearsOnlyAVariableStillHoldingTheObject)
{
    TObjectBasic object;
    TObjectBasic* held = &object;
    // Remembers the variable, not just its value: ClearOwnerReference takes no argument and still
    // sets held to nullptr. The variable must therefore exist for as long as it is registered.
    object.SetOwnerReference(held);
    object.ClearOwnerReference();
    EXPECT_EQ(held, nullptr);

    TObjectBasic replacement;
    TObjectBasic* reused = &object;
    object.SetOwnerReference(reused);
    reused = &replacement; // the owner moved on
    // The variable now holds another object's address. Clearing it regardless would lose the
    // owner's pointer to replacement, so the stored object is compared first.
    object.ClearOwnerReference();
    EXPECT_EQ(reused, &replacement);
}

TEST(Tags, TagNameFallsBackToVal)
{
    TObjectBasic object;
    EXPECT_EQ(object.GetXMLTagName(), QStringLiteral("val"));
    // The arguments are element, attribute and value, in that order. The tag name is the element,
    // and "val" stands in only while the element is empty.
    object.SetXMLTagDescription(QStringLiteral("item"), QStringLiteral("name"), QStringLiteral("Enabled"));
    EXPECT_EQ(object.GetXMLTagName(), QStringLiteral("item"));
    EXPECT_EQ(object.GetXMLTagDescription().Value, QStringLiteral("Enabled"));
}

TEST(Tags, PathsAreValuesAndOutOfRangeStepsRaise)
{
    TObjectBasic first, second;
    first.AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("Server"));
    // Copies the path rather than sharing it: the "sub" added to second makes its count 2, while
    // first stays at 1.
    second.SetXMLConfigParentPath(first.GetXMLConfigParentPath());
    second.AddXMLConfigParentNodeDesc(QStringLiteral("sub"));
    EXPECT_EQ(first.GetXMLConfigParentNodeDescCount(), 1);
    EXPECT_EQ(second.GetXMLConfigParentNodeDescCount(), 2);
    EXPECT_EQ(second.GetXMLConfigParentNodeDescAtIndex(0).Value, QStringLiteral("Server"));

    first.AddDatabaseParentNodeDesc(QStringLiteral("Settings"));
    EXPECT_EQ(first.GetDatabaseParentNodeDescCount(), 1);
    // second took over the configuration path only. The database path is kept separately and per
    // object, so it is still empty.
    EXPECT_EQ(second.GetDatabaseParentNodeDescCount(), 0);

    // first has one entry, so 0 is the only valid index; -1 and 1 are the nearest values on either
    // side of it.
    for (int index : {-1, 1}) {
        try {
            first.GetXMLConfigParentNodeDescAtIndex(index);
            // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
            // because the message text is compared too.
            ADD_FAILURE() << "no exception for index " << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("TObjectBasic: GetXMLConfigParentNodeDescAtIndex index out of range"));
        }
    }
}

// Names, observers, owner references, tags and paths live apart from the
// object until one is set: each reads empty before, and setting one leaves
// the others empty.
TEST(RareParts, ReadEmptyUntilSetAndEachStaysApart)
{
    TObjectBasic object;
    // Tests for a null string, which is stricter than empty: a QString set to "" is empty but not
    // null.
    EXPECT_TRUE(object.GetName().isNull());
    EXPECT_EQ(object.ObserverCount(), 0);
    EXPECT_FALSE(object.HasObserver(&object));
    // Removing, clearing and notifying must all cope with parts that were never set up. Here each
    // simply finds nothing to do.
    object.RemoveObserver(&object);
    object.ClearOwnerReference();
    object.NotifyObservers(&object, omRefresh, nullptr);
    const TXMLTagDescription& tag = object.GetXMLTagDescription();
    EXPECT_TRUE(tag.Element.isEmpty() && tag.Attribute.isEmpty() && tag.Value.isEmpty());
    EXPECT_TRUE(object.GetXMLConfigParentPath().isEmpty());
    EXPECT_TRUE(object.GetDatabaseParentPath().isEmpty());

    TObjectBasic observed;
    TRecordingView view;
    observed.AddObserver(&view);
    EXPECT_EQ(observed.ObserverCount(), 1);
    EXPECT_TRUE(observed.GetXMLTagDescription().Element.isEmpty());
    EXPECT_EQ(observed.GetXMLConfigParentNodeDescCount(), 0);
    // Removing the last observer brings the count back to 0, the same reading as for an object
    // that never had one.
    observed.RemoveObserver(&view);
    EXPECT_EQ(observed.ObserverCount(), 0);

    TObjectBasic tagged;
    tagged.AssignXMLTagDescription(
        TXMLTagDescription{QStringLiteral("item"), QStringLiteral("name"), QStringLiteral("A")});
    EXPECT_EQ(tagged.GetXMLTagName(), QStringLiteral("item"));
    EXPECT_EQ(tagged.GetDatabaseParentNodeDescCount(), 0);
    EXPECT_EQ(tagged.ObserverCount(), 0);
    // Sets a second part on an object that already has its tag. The tag's value must survive, and
    // the configuration path must stay empty although the database path now has an entry.
    tagged.SetDatabaseParentPath({TXMLTagDescription{QStringLiteral("group"), QString(), QString()}});
    EXPECT_EQ(tagged.GetDatabaseParentPath().at(0).Element, QStringLiteral("group"));
    EXPECT_EQ(tagged.GetXMLConfigParentNodeDescCount(), 0);
    EXPECT_EQ(tagged.GetXMLTagDescription().Value, QStringLiteral("A"));

    TFieldString field(nullptr, QStringLiteral("Host"));
    EXPECT_TRUE(field.GetIDElementName().isEmpty());
    // No caption was set, so the name given to the constructor is returned. Setting the ID element
    // name below must not change that.
    EXPECT_EQ(field.GetCaption(), QStringLiteral("Host"));
    EXPECT_EQ(field.GetValueTagDescription().Element, QStringLiteral("val"));
    field.SetIDElementName(QStringLiteral("HostID"));
    EXPECT_EQ(field.GetCaption(), QStringLiteral("Host"));
    EXPECT_EQ(field.GetValueTagDescription().Element, QStringLiteral("val"));
    // Naming the ID element doesn't supply a text for it, so this stays false.
    EXPECT_FALSE(field.HasIDText());
    field.SetValueTagDescription(TXMLTagDescription{QStringLiteral("v"), QString(), QString()});
    EXPECT_EQ(field.GetValueTagDescription().Element, QStringLiteral("v"));
    EXPECT_EQ(field.GetIDElementName(), QStringLiteral("HostID"));
    // The field's tag now reads "v", but the shared default must be untouched, or other fields
    // relying on it would change their tag as well.
    EXPECT_EQ(ValTagDescription.Element, QStringLiteral("val"));
}

TEST(ChangeTracking, MarkModifiedNeedsAChangeTrackingAndADocument)
{
    TCountingDocument document;
    TObjectBasic object;
    // With no document bound there is nothing to mark, so the object still reads as saved
    // afterwards.
    object.MarkModified(true); // unbound: nothing
    object.MarkSaved();
    EXPECT_TRUE(object.GetSaved());

    object.BindDatabaseNode(&document, document.DocumentElement());
    // A document is bound now, but change tracking has not been switched on, so neither the object
    // nor the document is marked.
    object.MarkModified(true); // tracking off
    EXPECT_TRUE(object.GetSaved());
    EXPECT_FALSE(document.Modified());

    object.SetTrackChanges(true);
    // Passing false reports no change, so the object stays saved even with tracking on. Only the
    // true below flips it, and that also marks the document.
    object.MarkModified(false);
    EXPECT_TRUE(object.GetSaved());
    object.MarkModified(true);
    EXPECT_FALSE(object.GetSaved());
    EXPECT_TRUE(document.Modified());
}

TEST(Casts, AnswerTheObjectOnlyForItsClass)
{
    TObjectBasic basic;
    TObjectBase base;
    TObjectListBase list;
    TFieldInteger integer(nullptr, QStringLiteral("I"));
    TFieldString text(nullptr, QStringLiteral("S"));
    TFieldIntegerHashID hash(nullptr, QStringLiteral("H"));
    TRecordingView view;

    // A view shares the observer interface but is no TObjectBasic, so the cast answers nullptr
    // instead of a wrong pointer.
    EXPECT_EQ(AsObjectBasic(&view), nullptr);
    EXPECT_EQ(AsObjectBasic(&basic), &basic);
    EXPECT_EQ(AsObjectBase(&basic), nullptr);
    // A list also passes as its base class, while the next check shows that a plain TObjectBase
    // does not pass as a list.
    EXPECT_EQ(AsObjectBase(&list), &list);
    EXPECT_EQ(AsObjectListBase(&base), nullptr);
    EXPECT_EQ(AsObjectListBase(&list), &list);
    EXPECT_EQ(AsFieldDynamic(&base), nullptr);
    EXPECT_EQ(AsFieldDynamic(&text), &text);
    // The hash ID field counts as an integer field, but not the other way round: the plain integer
    // below is refused as a TFieldIntegerHashID.
    EXPECT_EQ(AsFieldInteger(&hash), &hash);
    EXPECT_EQ(AsFieldInteger(&text), nullptr);
    EXPECT_EQ(AsFieldString(&text), &text);
    EXPECT_EQ(AsFieldIntegerHashID(&integer), nullptr);
    EXPECT_EQ(ToFieldDynamic(nullptr), nullptr);
    EXPECT_EQ(basic.ClassName(), QStringLiteral("TObjectBasic"));
    // Gives the object's actual class, not the integer field class it can be cast to.
    EXPECT_EQ(hash.ClassName(), QStringLiteral("TFieldIntegerHashID"));
}

} // namespace
