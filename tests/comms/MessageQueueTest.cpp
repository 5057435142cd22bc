// The message queues: ring growth, order, limits and the locked queue under
// two threads.
#include "comms/threads/MessageQueue.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Pushes the numbers (positive) and pops (0) in order; answers the numbers
// popped.
std::vector<int> RunSteps(TCircularMessageQueue& queue, const std::vector<int>& steps,
                          std::vector<bool>* pushed = nullptr)
{
    std::vector<int> popped;
    for (const int step : steps) {
        // A pop on an empty queue adds nothing to the result, so the numbers returned can be fewer
        // than the zeros in the steps.
        if (step > 0) {
            const bool stored = queue.PushText(MessageTelnetData, QString::number(step));
            if (pushed)
                pushed->push_back(stored);
            continue;
        }
        TMessageQueueRec record;
        if (queue.Pop(record))
            popped.push_back(record.Text.toInt());
    }
    return popped;
}

// Empties the queue as it reads, so anything that depends on its content, such as Count, has to be
// checked before.
std::vector<int> Drain(TCircularMessageQueue& queue)
{
    std::vector<int> rest;
    TMessageQueueRec record;
    while (queue.Pop(record))
        rest.push_back(record.Text.toInt());
    return rest;
}

TEST(MessageQueue, RingCases)
{
    // One slot of the ring stays free, so a capacity of 2 holds one record, 4 holds three and 8
    // holds seven. In the wrapped case 1 and 2 are popped from a ring of 4, then 4 and 5 fill it
    // past its end. Pushing 6 makes it grow to 8, and 3 to 9 must still come out in order.
    struct TCase
    {
        const char* Name;
        std::vector<int> Steps;
        int Capacity;
        std::vector<int> Popped;
        std::vector<int> Rest;
    };
    const std::vector<TCase> cases = {
        {"a new queue has two slots", {}, 2, {}, {}},
        {"two slots hold one record", {1}, 2, {}, {1}},
        {"the second record grows the ring", {1, 2}, 4, {}, {1, 2}},
        {"pops come in push order", {1, 2, 3, 0, 0}, 4, {1, 2}, {3}},
        {"a wrapped ring keeps its order when it grows",
         {1, 2, 3, 0, 0, 4, 5, 6, 7, 8, 9},
         8,
         {1, 2},
         {3, 4, 5, 6, 7, 8, 9}},
        {"pop on an empty queue gives nothing", {0, 0, 1, 0, 0}, 2, {1}, {}},
    };
    for (const TCase& test : cases) {
        TCircularMessageQueue queue;
        EXPECT_EQ(RunSteps(queue, test.Steps), test.Popped) << test.Name;
        EXPECT_EQ(queue.Capacity(), test.Capacity) << test.Name;
        EXPECT_EQ(queue.Count(), int(test.Rest.size())) << test.Name;
        EXPECT_EQ(Drain(queue), test.Rest) << test.Name;
    }
}

TEST(MessageQueue, AFullRingAtItsMaximumRefusesOrDropsTheOldest)
{
    TCircularMessageQueue queue;
    std::vector<int> steps;
    // 9999 is the most that the largest ring can hold, as one of its 10000 slots stays free.
    // Doubling alone would not stop at 10000, so growth is cut off at the maximum.
    for (int i = 1; i <= 9999; ++i)
        steps.push_back(i);
    std::vector<bool> pushed;
    RunSteps(queue, steps, &pushed);
    ASSERT_EQ(queue.Count(), 9999);
    EXPECT_EQ(queue.Capacity(), 10000);
    EXPECT_TRUE(std::all_of(pushed.begin(), pushed.end(), [](bool stored) { return stored; }));

    auto watched = std::make_unique<QObject>();
    // A QPointer turns null when its object is destroyed. Ownership moves into the call, so a
    // refused push has to free the object itself.
    QPointer<QObject> watch(watched.get());
    EXPECT_FALSE(queue.PushObject(7, std::move(watched)));
    EXPECT_TRUE(watch.isNull()) << "a refused record frees what it owns";
    EXPECT_EQ(queue.Count(), 9999);

    // With overwriting on, a full ring accepts the record and gives up its oldest: 1 is lost,
    // 10000 is added and the count stays at 9999.
    queue.SetOverwrite(true);
    EXPECT_TRUE(queue.PushText(MessageTelnetData, QStringLiteral("10000")));
    EXPECT_EQ(queue.Count(), 9999);
    const std::vector<int> rest = Drain(queue);
    EXPECT_EQ(rest.front(), 2);
    EXPECT_EQ(rest.back(), 10000);
}

TEST(MessageQueue, PopHandsOverTheRecordAndLeavesOutputsAloneWhenEmpty)
{
    TCircularMessageQueue queue;
    auto object = std::make_unique<QObject>();
    // The address is kept to show that the very same object comes out again.
    QObject* raw = object.get();
    ASSERT_TRUE(queue.Push(9, std::make_unique<QByteArray>("block"), QStringLiteral("text"), std::move(object), 42));
    ASSERT_TRUE(queue.PushText(MessageTelnetData, QStringLiteral("chunk")));

    TMessageQueueRec record;
    ASSERT_TRUE(queue.PopRecord(record));
    EXPECT_EQ(record.Msg, 9);
    EXPECT_EQ(*record.Block, QByteArray("block"));
    EXPECT_EQ(record.Obj.get(), raw);
    EXPECT_EQ(record.Param, 42);
    EXPECT_EQ(record.Text, QStringLiteral("text"));

    // The record is reused on purpose: a text-only entry must reset the block, the object and the
    // parameter left by the previous pop. A failed pop, tested after it, changes nothing.
    ASSERT_TRUE(queue.Pop(record));
    EXPECT_EQ(record.Msg, MessageTelnetData);
    EXPECT_EQ(record.Block, nullptr);
    EXPECT_EQ(record.Obj, nullptr);
    EXPECT_EQ(record.Param, -1);

    EXPECT_FALSE(queue.Pop(record));
    EXPECT_EQ(record.Text, QStringLiteral("chunk"));
}

TEST(MessageQueue, ClearFreesWhatTheRecordsOwn)
{
    TCircularMessageQueueCS queue;
    auto object = std::make_unique<QObject>();
    QPointer<QObject> watch(object.get());
    queue.PushObject(1, std::move(object));
    queue.PushBlock(2, std::make_unique<QByteArray>(10, 'x'), 5);
    // The records are still queued here, so the watched object can only disappear if Clear
    // destroys what they own.
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(watch.isNull());
}

// One thread pushes, the other pops: every record arrives once, in order.
// Built with -DTARVIX_TSAN=ON this runs under ThreadSanitizer.
TEST(MessageQueue, TheLockedQueueCarriesRecordsFromOneThreadToAnother)
{
    constexpr int Total = 200000;
    TCircularMessageQueueCS queue;
    // Lets the producer tell the consumer that it gave up, so the loop below ends without waiting
    // for its own deadline.
    std::atomic<bool> failed{false};
    std::thread producer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < Total && !failed; ++i) {
            // Overwriting is off by default, so a full queue refuses the record. Retrying the same
            // number keeps the sequence complete, and the deadline prevents an endless wait if
            // nothing is popped.
            while (!queue.PushText(MessageTelnetData, QString::number(i))) {
                if (std::chrono::steady_clock::now() > deadline) {
                    failed = true;
                    return;
                }
                std::this_thread::yield();
            }
        }
    });
    std::vector<int> received;
    received.reserve(Total);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    TMessageQueueRec record;
    while (int(received.size()) < Total && std::chrono::steady_clock::now() < deadline && !failed) {
        if (queue.Pop(record))
            received.push_back(record.Text.toInt());
        else
            std::this_thread::yield();
    }
    // The join comes before the assertions: a failing ASSERT returns at once, and destroying a
    // thread that is still joinable ends the program.
    producer.join();
    ASSERT_FALSE(failed);
    ASSERT_EQ(int(received.size()), Total);
    for (int i = 0; i < Total; ++i)
        ASSERT_EQ(received[size_t(i)], i);
    EXPECT_LE(queue.Capacity(), TCircularMessageQueue::DefaultMaxCapacity);
}

} // namespace
