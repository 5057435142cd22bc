// The worker thread base: state reporting, its notifications in the window
// thread, and the calls into the window thread with their exceptions.
#include "comms/threads/ThreadBase.h"

#include "common/ScriptedPrompt.h"
#include "comms/N8TestSupport.h"
#include "foundation/core/Exceptions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tarvix::test;

namespace {

class TLambdaThread : public TThreadBase
{
public:
    explicit TLambdaThread(std::function<void(TLambdaThread&)> body) : FBody(std::move(body)) {}
    // The thread is stopped here and not left to the base destructor: by then FBody is destroyed
    // and Execute no longer leads to this class, while the worker could still be in it.
    ~TLambdaThread() override { TerminateAndWait(); }

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaThread&)> FBody;
};

TEST(ThreadBase, StateLabels)
{
    // The place in the list is the state number. State 0 has an empty label, and so have numbers
    // outside the list, here 7 and -1.
    const QStringList labels = {QString(),
                                QStringLiteral("Running"),
                                QStringLiteral("Continue"),
                                QStringLiteral("Cancel"),
                                QStringLiteral("Cancelled"),
                                QStringLiteral("Failed"),
                                QStringLiteral("Finished")};
    for (int state = 0; state < labels.size(); ++state)
        EXPECT_EQ(ThreadStateLabel(state), labels[state]);
    EXPECT_EQ(ThreadStateLabel(7), QString());
    EXPECT_EQ(ThreadStateLabel(-1), QString());
}

TEST(ThreadBase, StatesStepsAndProgressAreReportedInTheWindowThread)
{
    struct TSeen
    {
        QString Status;
        QString Progress;
        int Step;
        int Total;
        bool InWindowThread;
    };
    std::vector<TSeen> statuses;
    std::vector<TSeen> progress;
    TLambdaThread thread([](TLambdaThread& self) {
        self.SetState(tsRunning, QStringLiteral("Login"), 5);
        self.AddProgress(QStringLiteral("Model"), 1);
        self.AddProgress(QStringLiteral("Device Type"), 2);
        self.SetState(tsRunning, QStringLiteral("Querying device"), -1);
        self.NextState(tsFailed, QStringLiteral("Login Failure"));
    });
    // The values are read when the handler runs, not when the worker set them. The expectations
    // below hold only if the worker has not gone on to its next change by then.
    const auto seen = [&thread] {
        return TSeen{thread.GetStatusText(), thread.GetProgressText(), thread.GetStep(), thread.GetProgressTotal(),
                     QThread::currentThread() == QCoreApplication::instance()->thread()};
    };
    // Both handlers are set before RunToEnd, since the first changes of the worker could otherwise
    // be missed.
    thread.SetOnStatusChange([&](TThreadBase*) { statuses.push_back(seen()); });
    thread.SetOnProgressChange([&](TThreadBase*) { progress.push_back(seen()); });
    ASSERT_TRUE(RunToEnd(thread));

    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].Step, 5);
    EXPECT_EQ(statuses[1].Status, QStringLiteral("Querying device"));
    EXPECT_EQ(statuses[1].Step, 5) << "step -1 leaves the step";
    EXPECT_EQ(statuses[1].Progress, QString()) << "a state change empties the progress text";
    EXPECT_EQ(statuses[1].Total, 0);
    EXPECT_EQ(statuses[2].Step, 6) << "NextState counts on";
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].Progress, QStringLiteral("Device Type"));
    // The second arguments of AddProgress add up, 1 + 2 = 3; the state change after them sets the
    // total back to 0.
    EXPECT_EQ(progress[1].Total, 3);
    for (const TSeen& each : statuses)
        EXPECT_TRUE(each.InWindowThread);
    EXPECT_EQ(thread.GetState(), tsFailed);
}

TEST(ThreadBase, TheStatusStaysReadableAfterTheThreadIsGone)
{
    // The shared pointer keeps the status alive; the inner block ends first, so the thread is
    // destroyed before the status is read.
    std::shared_ptr<const TThreadStatus> status;
    {
        TLambdaThread thread([](TLambdaThread& self) { self.SetState(tsFinished, QStringLiteral("Finished"), -1); });
        ASSERT_TRUE(RunToEnd(thread));
        status = thread.StatusHandle();
    }
    EXPECT_EQ(status->GetStatusText(), QStringLiteral("Finished"));
    EXPECT_EQ(status->GetState(), tsFinished);
}

TEST(ThreadBase, AnExceptionOfAWindowThreadCallIsRaisedInTheWorker)
{
    QString caught;
    bool ranInWindowThread = false;
    TLambdaThread thread([&](TLambdaThread& self) {
        try {
            self.CallInWindowThread([&](TThreadBase*) {
                ranInWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                // Thrown in the window thread and caught around the call in the worker, so the
                // call has to wait for its callback and carry the exception across.
                throw EUserAbort();
            });
        } catch (const EUserAbort& error) {
            caught = error.Message();
        }
    });
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(ranInWindowThread);
    EXPECT_EQ(caught, QStringLiteral("User Abort"));
}

TEST(ThreadBase, ACallWithAResultKeepsTheCallersValueWithoutACallback)
{
    bool withoutCallback = true;
    bool withCallback = true;
    bool startedFalse = true;
    TLambdaThread thread([&](TLambdaThread& self) {
        // An empty event leaves the caller's true as it is.
        self.CallInWindowThreadWithResult(withoutCallback, TThreadBase::TThreadResultEvent());
        self.CallInWindowThreadWithResult(withCallback, [&](TThreadBase*, bool& result) {
            // The callback finds false although withCallback went in as true, so one that sets
            // nothing answers false.
            startedFalse = !result;
            result = false;
        });
    });
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(withoutCallback);
    EXPECT_FALSE(withCallback);
    EXPECT_TRUE(startedFalse);
}

TEST(ThreadBase, DialogsRunInTheWindowThreadWithTheUsersAnswers)
{
    TestPrompt().SetLenient(false);
    // The answers are taken in the order the worker asks; nullopt stands for a cancelled entry.
    TestPrompt().Answer(mrNo).AnswerText(QStringLiteral("typed")).AnswerText(std::nullopt);
    int answer = 0;
    QString entered = QStringLiteral("proposal");
    bool accepted = false;
    bool cancelled = true;
    QString afterCancel = QStringLiteral("kept?");
    TLambdaThread thread([&](TLambdaThread& self) {
        answer = self.MessageDlgSync(QStringLiteral("Reset now?"), TMsgDlgType::mtConfirmation, mbYesNo);
        accepted = self.InputQuerySync(QStringLiteral("Login Error"), QStringLiteral("Name"), entered);
        // The last argument masks the entry. Even when cancelled, the call changes the caller's
        // text: "kept?" comes back empty.
        cancelled = !self.InputQuerySync(QStringLiteral("Login Error"), QStringLiteral("Password"), afterCancel, true);
    });
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(answer, mrNo);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(entered, QStringLiteral("typed"));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(afterCancel, QString()) << "the entry starts empty";
    EXPECT_TRUE(TestPrompt().Records().back().Masked);
}

TEST(ThreadBase, TheDestructorStopsAWorkerThatWaitsForTheWindowThread)
{
    // Atomic because the worker sets it while the window thread polls it.
    std::atomic<bool> asked{false};
    auto thread = std::make_unique<TLambdaThread>([&](TLambdaThread& self) {
        asked = true;
        // The destructor has to serve these calls while it waits for the worker. If it just
        // waited, the worker would hang in its call, waiting for the window thread, and would not
        // get back to test Terminated.
        while (!self.Terminated())
            self.CallInWindowThread([](TThreadBase*) {});
    });
    thread->Resume();
    // Sleeping handles no events, so a call of the worker can still be pending when the destructor
    // starts.
    while (!asked)
        QThread::msleep(1);
    thread.reset(); // must not hang: the worker's calls go through while it waits
    SUCCEED();
}

TEST(ThreadBase, TheTerminateEventRunsInTheWindowThreadAfterTheEnd)
{
    bool ended = false;
    TLambdaThread thread([](TLambdaThread&) {});
    // One flag checks two things: that the handler ran and that the thread counted as finished by
    // then.
    thread.SetOnTerminate([&](TThreadBase* self) { ended = self->IsFinished(); });
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(ended);
}

} // namespace
