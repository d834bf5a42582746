// Delayed calls: due times on the game clocks, passes by mask, frame
// conditions, repetition, cancellation during a pass and the final clear.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace objects_test;

namespace
{
std::vector<std::string> gCalls;
std::vector<std::string> gCleanups;

struct Frame
{
    TimeManager* time;
    DelayedCallManager* calls;

    Frame()
    {
        EnsureObjectModel();
        time = NewObject<TimeManager>();
        calls = NewObject<DelayedCallManager>();
        SetManagerSlot(kTimeManagerSlot, time);
        SetManagerSlot(kDelayedCallManagerSlot, calls);
        gCalls.clear();
        gCleanups.clear();
    }
    ~Frame()
    {
        DeleteObject(calls);
        DeleteObject(time);
    }
    void Begin(int frame, double seconds)
    {
        time->SetFrameCount(frame);
        time->SetTimes(seconds, seconds);
    }
};

void Named(Object*, void* user)
{
    gCalls.push_back(static_cast<const char*>(user));
}

void Cleanup(void* user)
{
    gCleanups.push_back(static_cast<const char*>(user));
}

InstanceID gTarget = 0;
void QueueAnother(Object*, void*)
{
    gCalls.push_back("queuer");
    GetDelayedCallManager().CallDelayed(&Named, gTarget, const_cast<char*>("queued"), nullptr, kRunDynamicFrameRate,
                                        0.0f, 0.0f);
}

void CancelNext(Object*, void*)
{
    gCalls.push_back("canceller");
    GetDelayedCallManager().CancelCallDelayed(gTarget, &Named, nullptr, nullptr);
}
} // namespace

TEST(DelayedCalls, ACallQueuedDuringAPassWaitsForTheNextPass)
{
    Frame frame;
    Mesh* target = NewObject<Mesh>();
    gTarget = target->GetInstanceID();
    frame.Begin(1, 1.0);
    frame.calls->CallDelayed(&QueueAnother, gTarget, nullptr, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    frame.calls->Update(kRunDynamicFrameRate); // after the behaviours
    EXPECT_EQ(gCalls, std::vector<std::string>{"queuer"});
    frame.calls->Update(kRunDynamicFrameRate); // after the late behaviours
    EXPECT_EQ(gCalls, (std::vector<std::string>{"queuer", "queued"}));
    DeleteObject(target);
}

TEST(DelayedCalls, NextFrameCallsSkipTheRestOfTheCurrentFrame)
{
    Frame frame;
    Mesh* target = NewObject<Mesh>();
    frame.Begin(5, 2.0);
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("next frame"), nullptr,
                             kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, 0.0f);
    frame.calls->Update(kRunDynamicFrameRate);
    frame.calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(gCalls.empty());
    frame.Begin(6, 2.02);
    frame.calls->Update(kRunStartupFrame);
    EXPECT_TRUE(gCalls.empty()) << "not a pass of its mode";
    frame.calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gCalls, std::vector<std::string>{"next frame"});
    DeleteObject(target);
}

TEST(DelayedCalls, EqualDueTimesRunInQueueOrderAndCancellingTheNextSkipsIt)
{
    Frame frame;
    Mesh* target = NewObject<Mesh>();
    gTarget = target->GetInstanceID();
    frame.Begin(1, 0.0);
    frame.calls->CallDelayed(&Named, gTarget, const_cast<char*>("first"), &Cleanup, kRunDynamicFrameRate, 1.0f, 0.0f);
    frame.calls->CallDelayed(&CancelNext, gTarget, nullptr, nullptr, kRunDynamicFrameRate, 1.0f, 0.0f);
    frame.calls->CallDelayed(&Named, gTarget, const_cast<char*>("cancelled"), &Cleanup, kRunDynamicFrameRate, 1.0f,
                             0.0f);
    frame.Begin(2, 0.5);
    frame.calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(gCalls.empty()) << "not due yet";
    frame.Begin(3, 1.0);
    frame.calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "canceller"}));
    EXPECT_EQ(gCleanups, (std::vector<std::string>{"first", "cancelled"}));
    EXPECT_EQ(frame.calls->GetQueuedCount(), 0u);
    DeleteObject(target);
}

TEST(DelayedCalls, RepeatingCallsOfDestroyedObjectsAreDroppedWithOneCleanup)
{
    Frame frame;
    Mesh* target = NewObject<Mesh>();
    frame.Begin(1, 0.0);
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("tick"), &Cleanup, kRunDynamicFrameRate,
                             0.5f, 0.5f);
    for (int i = 1; i <= 3; ++i)
    {
        frame.Begin(i + 1, 0.5 * i);
        frame.calls->Update(kRunDynamicFrameRate);
    }
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tick", "tick", "tick"}));
    EXPECT_TRUE(gCleanups.empty()) << "a repeating call keeps its user data";
    DeleteObject(target);
    frame.Begin(5, 2.0);
    frame.calls->Update(kRunDynamicFrameRate);
    frame.calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCleanups, std::vector<std::string>{"tick"});
}

TEST(DelayedCalls, TheClockFollowsTheModeBits)
{
    Frame frame;
    Mesh* target = NewObject<Mesh>();
    frame.time->SetFrameCount(1);
    frame.time->SetTimes(10.0, 4.0); // frame time, fixed time
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("fixed"), nullptr, kRunFixedFrameRate,
                             1.0f, 0.0f);
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("frame"), nullptr, kRunDynamicFrameRate,
                             1.0f, 0.0f);
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("both"), nullptr,
                             kRunFixedFrameRate | kRunDynamicFrameRate, 1.0f, 0.0f);
    std::vector<double> due;
    for (const DelayedCall& c : frame.calls->GetCalls())
        due.push_back(c.time);
    EXPECT_EQ(due, (std::vector<double>{5.0, 5.0, 11.0})) << "fixed, the smaller of both, frame";
    DeleteObject(target);
}

TEST(DelayedCalls, ClearingRunsMarkedCallsOfLiveObjectsAndEveryCleanup)
{
    Frame frame;
    Velto::GameObject& doomed = NewGameObject("Doomed");
    const InstanceID doomedID = doomed.GetInstanceID();
    Mesh* target = NewObject<Mesh>();
    frame.Begin(1, 0.0);
    DestroyObjectDelayed(&doomed, 100.0f);
    frame.calls->CallDelayed(&Named, target->GetInstanceID(), const_cast<char*>("unmarked"), &Cleanup,
                             kRunDynamicFrameRate, 100.0f, 0.0f);
    frame.calls->ClearAll();
    WaitForBatchDeletes();
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr) << "the delayed destruction was carried out";
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gCleanups, std::vector<std::string>{"unmarked"});
    EXPECT_EQ(frame.calls->GetQueuedCount(), 0u);
    DeleteObject(target);
}
