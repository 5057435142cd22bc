/*
 * Drives a TProgress through step counting, cancellation and worker runs. ResetSteps sets the
 * expected number of steps, StepIt turns the steps done into a rounded percentage, and a pending
 * RequestCancel surfaces as ECancelProgress thrown out of StepIt. The worker test reads the
 * scripted prompt to see which failures reach the user.
 */
#include "foundation/services/Progress.h"

#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <stdexcept>

using tarvix::test::TestPrompt;

namespace {

TEST(Progress, StepsRoundToPercentAndStopAtTheTop)
{
    TProgress progress;
    progress.ResetSteps(3);
    std::vector<int> positions;
    for (int i = 0; i < 4; ++i) {
        progress.StepIt();
        positions.push_back(progress.Position());
    }
    // One of three steps is 33.3 % and two are 66.7 %; the fourth exceeds the estimate and is held
    // at 100.
    EXPECT_EQ(positions, (std::vector<int>{33, 67, 100, 100}));
    EXPECT_TRUE(progress.IsShowing());
}

TEST(Progress, HalvesRoundToEven)
{
    TProgress progress;
    progress.ResetSteps(8); // 12.5 % per step
    progress.StepIt();
    // 12.5 goes down to the even 12, while 37.5 below goes up to the even 38; plain half-up
    // rounding would give 13 here.
    EXPECT_EQ(progress.Position(), 12);
    progress.StepIt();
    EXPECT_EQ(progress.Position(), 25);
    progress.StepIt(); // 37.5
    EXPECT_EQ(progress.Position(), 38);
}

TEST(Progress, CancelIsSeenOnlyWhenTheBarMoves)
{
    TProgress progress;
    progress.ResetSteps(1000);
    progress.RequestCancel();
    // 0.1 .. 0.5 % round to 0 (the half to even): the bar stays, no check.
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(progress.StepIt()) << i;
    EXPECT_THROW(progress.StepIt(), ECancelProgress); // 0.6 % → 1
    // Throwing consumes the request, so one cancel raises one exception.
    EXPECT_FALSE(progress.IsCancelRequested());
}

TEST(Progress, AnOperationThatOverranItsStepsCanStillBeCancelled)
{
    TProgress progress;
    progress.ResetSteps(2);
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.Position(), 100);
    // More steps than estimated: the bar stays full and Cancel still ends it.
    EXPECT_NO_THROW(progress.StepIt());
    EXPECT_EQ(progress.Position(), 100);
    progress.RequestCancel();
    EXPECT_THROW(progress.StepIt(), ECancelProgress);
    EXPECT_EQ(progress.Position(), 100);
    // The step that throws is counted too: two planned, two beyond them.
    EXPECT_EQ(progress.StepsDone(), 4);
}

TEST(Progress, TextsNeverRaiseAndResetClearsTheRequest)
{
    TProgress progress;
    progress.Reset();
    progress.RequestCancel();
    EXPECT_NO_THROW(progress.SetMainText(QStringLiteral("Stage")));
    EXPECT_NO_THROW(progress.SetSubText(QStringLiteral("Item")));
    EXPECT_EQ(progress.MainText(), QStringLiteral("Stage"));
    progress.Reset();
    EXPECT_FALSE(progress.IsCancelRequested());
    EXPECT_EQ(progress.SubText(), QString());
    // Reset empties the sub text but keeps the main text.
    EXPECT_EQ(progress.MainText(), QStringLiteral("Stage"));
    EXPECT_NO_THROW(progress.CheckCancel());
}

TEST(Progress, RunWorkerShowsOneMessageForAFailureAndNoneForACancel)
{
    TProgress progress;
    progress.RunWorker([] { throw ECancelProgress(); });
    EXPECT_TRUE(TestPrompt().Records().empty());
    EXPECT_FALSE(progress.IsShowing());

    progress.RunWorker([] { throw EUserAbort(); });
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records()[0].Text, QStringLiteral("User Abort"));
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);

    // An exception of a foreign type passes through to the caller, yet the progress is still
    // hidden.
    EXPECT_THROW(progress.RunWorker([] { throw std::runtime_error("not ours"); }), std::runtime_error);
    EXPECT_FALSE(progress.IsShowing());
}

} // namespace
