// The timeline of every tween: the position and loop count after each time
// step (loops, yoyo, backwards, endless, partial and overshooting steps, a
// loop without length), reversing, completing, and the order in which a
// tweener raises its callbacks.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include "Platform/ambrel/IteratorStep.h"
#include "managed/engine-api/Objects.h"

#include <cmath>
#include <initializer_list>
#include <sstream>

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

// The tests drive a tweener by hand through StepTime or Update, so the times are exact and no
// frame is needed; one goes through the engine's UpdateAll instead. The world is there for the
// managed classes and for an empty journal.
class TimelineTest : public ::testing::Test
{
protected:
    // A tweener of a probe, not in the engine, with one loop of `duration`.
    Tweener* Timeline(float duration, int32_t loops, TweenLoopType type = TweenLoopType::Restart)
    {
        TweenParameters* p = NewParameters()->SetLoops(loops, type);
        return NewTweener(NewProbe(), 1.0f, duration, p);
    }
    // As a tween that plays from its end: reversed at its end.
    static void PlayFromEnd(Tweener* t, float at)
    {
        // The fields are set directly, without Reverse or any step. Direction goes first, because
        // the loop count depends on it: backwards a begun loop counts as still to be undone, so
        // 1.5 s of one-second loops is 2, where forward play has 1.
        t->isBackwards = true;
        t->fullElapsed = at;
        t->completedLoops = t->LoopsAt(at);
    }

    TweenWorld world;
};

// Each case takes its steps in order and checks only what the last one left. While time is left,
// fullElapsed takes in the whole step, but elapsed stops at a loop boundary: with one-second loops
// 1.25 s shows the loop's end (1), the next step to 1.5 s shows the new loop's start (0), and the
// one after, to 1.75 s, is in step again at 0.75.
TEST_F(TimelineTest, EachStepGivesThePositionInsideTheLoopAndTheLoopsBehindIt)
{
    constexpr float kEnd = -1.0f; // start a backward case at the end of its timeline
    struct Case
    {
        const char* name;
        float duration;
        int32_t loops;
        TweenLoopType type;
        float backwardsFrom; // < 0 kEnd, 0 forwards, > 0 that time
        std::initializer_list<float> steps;
        // after the last step
        float elapsed, fullElapsed, position;
        int32_t completedLoops;
        // backHalf is true in a yoyo loop that plays back; the position is then the mirror of
        // elapsed, as 1 - 0.75 = 0.25 at 1.75 s.
        bool backHalf, loopCompleted, complete;
    } cases[] = {
        {"a part of one loop", 1, 1, TweenLoopType::Restart, 0, {0.25f}, 0.25f, 0.25f, 0.25f, 0, false, false, false},
        {"to the end of one loop", 1, 1, TweenLoopType::Restart, 0, {0.5f, 0.5f}, 1, 1, 1, 1, false, true, true},
        {"past the end: clamped", 1, 1, TweenLoopType::Restart, 0, {3}, 1, 1, 1, 1, false, true, true},
        {"crossing into loop 2: the loop's end first", 1, 3, TweenLoopType::Restart, 0, {1.25f}, 1, 1.25f, 1, 1,
         false, true, false},
        {"the step after a boundary: the new loop's start", 1, 3, TweenLoopType::Restart, 0, {1.25f, 0.25f}, 0, 1.5f,
         0, 1, false, false, false},
        {"then in step again", 1, 3, TweenLoopType::Restart, 0, {1.25f, 0.25f, 0.25f}, 0.75f, 1.75f, 0.75f, 1, false,
         false, false},
        {"two boundaries in one step: one loop completion", 1, 4, TweenLoopType::Restart, 0, {2.5f}, 1, 2.5f, 1, 2,
         false, true, false},
        {"yoyo: the first loop's end", 1, 2, TweenLoopType::Yoyo, 0, {1.25f}, 1, 1.25f, 1, 1, false, true, false},
        {"yoyo: the second loop plays back", 1, 2, TweenLoopType::Yoyo, 0, {1.25f, 0.25f, 0.25f}, 0.75f, 1.75f, 0.25f,
         1, true, false, false},
        {"yoyo: two loops end at the start", 1, 2, TweenLoopType::Yoyo, 0, {1, 1}, 1, 2, 0, 2, true, true, true},
        {"a long step after a boundary ends at the end", 1, 2, TweenLoopType::Restart, 0, {0.5f, 0.5f, 2}, 1, 2, 1,
         2, false, true, true},
        {"longer loops", 2, 2, TweenLoopType::Restart, 0, {0.5f, 0.5f, 0.5f}, 1.5f, 1.5f, 1.5f, 0, false, false,
         false},
        {"backwards: a part", 1, 1, TweenLoopType::Restart, kEnd, {0.25f}, 0.75f, 0.75f, 0.75f, 1, false, false,
         false},
        {"backwards: to the start", 1, 1, TweenLoopType::Restart, kEnd, {0.5f, 0.5f}, 0, 0, 0, 0, false, true, true},
        {"backwards over two loops: the loop's start first", 1, 2, TweenLoopType::Restart, kEnd, {0.75f, 0.5f}, 0,
         0.75f, 0, 1, false, true, false},
        {"endless forwards never completes", 1, -1, TweenLoopType::Restart, 0, {10.5f, 0.25f}, 0, 10.75f, 0, 10,
         false, false, false},
        {"endless backwards completes at 0", 1, -1, TweenLoopType::Restart, 2.5f, {1, 2}, 0, 0, 0, 0, false, true,
         true},
        {"no loops: complete, unmoved", 1, 0, TweenLoopType::Restart, 0, {0.5f}, 0, 0, 0, 0, false, false, true},
        {"no length: complete at once", 0, 1, TweenLoopType::Restart, 0, {0.5f}, 0, 0, 0, 1, false, true, true},
        {"no length, endless forwards: runs on", 0, -1, TweenLoopType::Restart, 0, {0.5f, 0.25f}, 0, 0.75f, 0, 0,
         false, false, false},
        {"no length, endless backwards: complete at once", 0, -1, TweenLoopType::Restart, 2.5f, {0.5f}, 0, 0, 0, 0,
         false, true, true},
        {"no length, backwards", 0, 2, TweenLoopType::Restart, kEnd, {0.5f}, 0, 0, 0, 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tweener* t = Timeline(c.duration, c.loops, c.type);
        // 0 is taken to mean forwards, so a backward case cannot start at time 0 here; kEnd stands
        // for the length of all loops, which is read from the tweener itself.
        if (c.backwardsFrom != 0)
            PlayFromEnd(t, c.backwardsFrom < 0 ? t->fullDuration : c.backwardsFrom);
        bool completed = false;
        for (float step : c.steps)
            completed = t->StepTime(step);
        // The cases without length are the ones at risk, where a time divided by the loop's length
        // would be 0/0 or infinite.
        EXPECT_FALSE(std::isnan(t->elapsed) || std::isnan(t->fullElapsed));
        EXPECT_FLOAT_EQ(t->elapsed, c.elapsed);
        EXPECT_FLOAT_EQ(t->fullElapsed, c.fullElapsed);
        EXPECT_FLOAT_EQ(t->PlayPosition(), c.position);
        EXPECT_EQ(t->completedLoops, c.completedLoops);
        EXPECT_EQ(t->isYoyoBackHalf, c.backHalf);
        EXPECT_EQ(t->loopCompletedThisStep, c.loopCompleted);
        EXPECT_EQ(completed, c.complete);
        EXPECT_EQ(t->state == TweenState::Complete, c.complete);
    }
}

// Follows the flags over a boundary. A step that lands on one (0.5 + 0.5 = 1) only makes the loop
// start due; the next step puts the tweener at the new loop's start and uses the due mark up. A
// step that completes the tween leaves nothing due, as no loop follows.
TEST_F(TimelineTest, AStepAfterABoundaryOrAtTheEndMakesTheNextLoopStartDue)
{
    Tweener* t = Timeline(1, 3);
    t->StepTime(0.5f);
    EXPECT_FALSE(t->loopStartPending);
    t->StepTime(0.5f); // on the boundary
    EXPECT_TRUE(t->loopStartPending);
    EXPECT_TRUE(t->isOnLoopBoundary);
    t->StepTime(0.25f);
    EXPECT_TRUE(t->isAtStart);
    EXPECT_FALSE(t->loopStartPending);
    t->StepTime(10); // completes: nothing more is due
    EXPECT_FALSE(t->loopStartPending);
    EXPECT_FALSE(t->isOnLoopBoundary);
}

// A loop of no length ends at position 0, which for a longer tween is the start value. The probe
// must get 7, not its old 2, so the end value cannot come from position over length.
TEST_F(TimelineTest, AZeroLengthTweenerCompletesOnItsFirstUpdateWithTheEndValue)
{
    Probe* probe = NewProbe(2.0f);
    Tweener* t = NewTweener(probe, 7.0f, 0.0f);
    EXPECT_TRUE(t->Update(0.02f));
    EXPECT_EQ(t->state, TweenState::Complete);
    EXPECT_FLOAT_EQ(probe->value, 7.0f) << "no 0/0 position reaches the property";
}

// Endless forwards never completes, whatever the loop's length: the engine
// keeps an auto-killed one running, at its end value, until it is reversed.
TEST_F(TimelineTest, AnEndlessZeroLengthTweenerRunsOnUntilItPlaysBackwards)
{
    Probe* probe = NewProbe(2.0f);
    Tweener* t = NewTweener(probe, 7.0f, 0.0f,
                            NewParameters()
                                ->SetLoops(-1)
                                ->SetOnUpdate(NoteCallback("update"))
                                ->SetOnComplete(NoteCallback("complete")));
    // With auto-kill on, a completion would show as a killed tween outside the running list, so
    // the state and slot checks below are both evidence that none happened.
    t->autoKill = true;
    TweenEngine::Add(t);
    for (int i = 0; i < 3; ++i)
        TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.02f);
    EXPECT_EQ(t->state, TweenState::Running);
    EXPECT_NE(t->engineSlot, 0) << "still in the running list";
    EXPECT_EQ(Journal(), (Lines{"update", "update", "update"}));
    EXPECT_FLOAT_EQ(probe->value, 7.0f);
    t->Complete();
    EXPECT_EQ(t->state, TweenState::Running) << "an endless tween cannot be completed";

    // The time gathered so far does not have to be played back: without length, the first backward
    // step goes straight to 0 and completes there, after its update callback.
    t->Reverse();
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.02f);
    EXPECT_EQ(t->state, TweenState::Killed) << "backwards it completes at 0 and is auto-killed";
    EXPECT_EQ(Journal(), (Lines{"update", "update", "update", "update", "complete"}));
}

TEST_F(TimelineTest, ReverseTurnsTheDirectionAndReArmsTheStartOnlyAtTheNewStart)
{
    // At position 0 of a forward tween: backwards, nothing re-armed.
    Tweener* atZero = Timeline(1, 2);
    // Both flags are set by hand to their used-up values, so that a Reverse that re-armed them
    // would show.
    atZero->beginFromStartFired = true;
    atZero->loopStartPending = false;
    atZero->Reverse();
    EXPECT_TRUE(atZero->isBackwards);
    EXPECT_EQ(atZero->completedLoops, 0);
    EXPECT_TRUE(atZero->beginFromStartFired);
    EXPECT_FALSE(atZero->loopStartPending);

    // At its end: backwards at its new start, both re-armed.
    Tweener* atEnd = Timeline(1, 2);
    atEnd->StepTime(2);
    atEnd->beginFromStartFired = true;
    atEnd->Reverse();
    EXPECT_TRUE(atEnd->isBackwards);
    EXPECT_EQ(atEnd->completedLoops, 2);
    EXPECT_FALSE(atEnd->beginFromStartFired);
    EXPECT_TRUE(atEnd->loopStartPending);

    // Part-way: the loop count follows the direction (ceiling backwards).
    Tweener* partWay = Timeline(1, 3);
    partWay->StepTime(1.5f);
    // At 1.5 s one loop is behind and the second is half played: reversed, the count is 2, and
    // reversed once more it is 1 again.
    partWay->Reverse();
    EXPECT_EQ(partWay->completedLoops, 2);
    partWay->Reverse();
    EXPECT_EQ(partWay->completedLoops, 1);
}

// The end of play depends on direction: the full length forwards, 0 backwards. Endless forward
// play has no such end, so neither its time nor its state may change.
TEST_F(TimelineTest, CompleteGoesToTheEndOfPlayAndLeavesEndlessTweensAlone)
{
    Probe* probe = NewProbe(0.0f);
    Tweener* forwards = NewTweener(probe, 4.0f, 1.0f);
    forwards->Complete();
    EXPECT_EQ(forwards->state, TweenState::Complete);
    EXPECT_FLOAT_EQ(probe->value, 4.0f);

    Tweener* backwards = Timeline(1, 2);
    PlayFromEnd(backwards, 1.5f);
    backwards->Complete();
    EXPECT_FLOAT_EQ(backwards->fullElapsed, 0.0f);
    EXPECT_EQ(backwards->state, TweenState::Complete);

    Tweener* endless = Timeline(1, -1);
    endless->StepTime(0.5f);
    endless->Complete();
    EXPECT_FLOAT_EQ(endless->fullElapsed, 0.5f);
    EXPECT_EQ(endless->state, TweenState::Running);
}

// Four steps of 0.5 s cover the two loops exactly. A loop's start is raised on the step after the
// boundary, not together with the loop's completion, so the third step opens the second loop;
// after the last update only the completions follow, the loop's before the tween's.
TEST_F(TimelineTest, ATweenerRaisesItsCallbacksInTheTimelinesOrder)
{
    TweenParameters* p = NewParameters()
                             ->SetLoops(2)
                             ->SetOnStart(NoteCallback("start"))
                             ->SetOnBeginFromStart(NoteCallback("begin"))
                             ->SetOnLoopStart(NoteCallback("loopStart"))
                             ->SetOnUpdate(NoteCallback("update"))
                             ->SetOnLoopComplete(NoteCallback("loopComplete"))
                             ->SetOnComplete(NoteCallback("complete"));
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f, p);
    for (int i = 0; i < 4; ++i)
    {
        Journal().push_back("|");
        t->Update(0.5f);
    }
    EXPECT_EQ(Journal(), (Lines{"|", "start", "begin", "loopStart", "update", "|", "update", "loopComplete", "|",
                                "loopStart", "update", "|", "update", "loopComplete", "complete"}));
}

TEST_F(TimelineTest, AStepOverTwoBoundariesRaisesOneLoopCompletion)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f,
                            NewParameters()->SetLoops(5)->SetOnLoopComplete(NoteCallback("loopComplete")));
    // Passes the boundaries at 1 and 2; the callback tells that loops were completed, not how
    // many.
    t->Update(2.5f);
    EXPECT_EQ(Journal(), (Lines{"loopComplete"}));
}

// The start is marked as raised only when it could be raised. If the first update marked it
// regardless, the callback would be lost for good; the fourth update shows that it still comes
// only once.
TEST_F(TimelineTest, WithCallbacksDisabledTheStartIsTriedAgainUntilTheyAreEnabled)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f, NewParameters()->SetOnStart(NoteCallback("start")));
    t->callbacksEnabled = false;
    t->Update(0.1f);
    t->Update(0.1f);
    EXPECT_FALSE(t->started);
    EXPECT_EQ(Journal(), Lines{});
    t->callbacksEnabled = true;
    t->Update(0.1f);
    t->Update(0.1f);
    EXPECT_TRUE(t->started);
    EXPECT_EQ(Journal(), (Lines{"start"}));
}

// Steps the enumerator by hand, one MoveNext after each change, as a coroutine's frames would:
// true means go on waiting. The second tweener is never updated, so its end comes from Kill alone.
TEST_F(TimelineTest, WaitForCompletionYieldsUntilTheTweenCompletesOrIsKilled)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f);
    ambrel::Object* waiter = t->WaitForCompletion().ToEnumerator();
    ambrel::Class* enumerator = ambrel::FindClass(ambrel::GetCorlib(), "System.Collections", "IEnumerator");
    const ambrel::Method* moveNext = ambrel::DeclaredMethod(enumerator, "MoveNext", 0);
    // waiter is captured by reference; assigning the second tweener's enumerator to it further
    // down makes the same lambda step that one.
    auto step = [&]
    {
        const ambrel::IteratorStepResult result = ambrel::StepIterator(waiter, moveNext);
        EXPECT_TRUE(result.stepped);
        EXPECT_EQ(result.exception, nullptr);
        EXPECT_EQ(result.current, nullptr);
        return result.more;
    };
    EXPECT_TRUE(step());
    t->Update(0.5f);
    EXPECT_TRUE(step());
    t->Update(0.5f);
    EXPECT_FALSE(step()) << "complete";

    Tweener* killed = NewTweener(NewProbe(), 1.0f, 1.0f);
    waiter = killed->WaitForCompletion().ToEnumerator();
    EXPECT_TRUE(step());
    killed->Kill();
    EXPECT_FALSE(step());
}
} // namespace
