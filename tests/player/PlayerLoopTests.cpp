#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using objects_test::LogCapture;

namespace
{
std::vector<int> gCalls;
void (*gDuring)(int slot) = nullptr;

template <int Slot> void Record()
{
    gCalls.push_back(Slot);
    if (gDuring)
        gDuring(Slot);
}

template <int... Slots> void InstallAll(std::integer_sequence<int, Slots...>)
{
    ((GetPlayerLoopHooks().slots[Slots] = &Record<Slots>), ...);
}

int Count(int slot)
{
    int n = 0;
    for (int s : gCalls)
        n += s == slot;
    return n;
}

size_t IndexOf(int slot)
{
    for (size_t i = 0; i < gCalls.size(); ++i)
        if (gCalls[i] == slot)
            return i;
    return gCalls.size();
}

struct Loop
{
    player_test::ManualClock clock;
    TimeManager* time;
    InputManager* input;
    Loop()
    {
        objects_test::EnsureObjectModel();
        time = NewObject<TimeManager>();
        time->ResetTime(true);
        input = NewObject<InputManager>();
        SetManagerSlot(kTimeManagerSlot, time);
        SetManagerSlot(kInputManagerSlot, input);
        InstallAll(std::make_integer_sequence<int, kPlayerLoopHookCount>());
        gCalls.clear();
        gDuring = nullptr;
    }
    ~Loop()
    {
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        gDuring = nullptr;
        DestroySingleObject(time);
        DestroySingleObject(input);
    }
    void Frame(double dt)
    {
        clock.Advance(dt);
        gCalls.clear();
        PlayerLoop();
    }
};
} // namespace

TEST(PlayerLoop, HookOrderAndCounts)
{
    Loop loop;
    loop.Frame(0.0); // first frame after reset: one fixed step
    EXPECT_EQ(GetPlayerFrameTimings().fixedStepCount, 0) << "present clears the record";
    EXPECT_EQ(Count(6), 1);
    EXPECT_EQ(Count(10), 2);
    EXPECT_EQ(Count(14), 2);
    EXPECT_EQ(Count(9), 0);
    EXPECT_EQ(Count(35), 0);
    EXPECT_EQ(Count(4), 0);
    const std::vector<int> head(gCalls.begin(), gCalls.begin() + 8);
    EXPECT_EQ(head, (std::vector<int>{18, 17, 37, 34, 19, 14, 30, 31}));
    // Fixed step, then the frame's blocks in order.
    const std::vector<int> order = {31, 6, 25, 10, 2, 8, 28, 3, 7, 41, 0, 32, 23, 1, 26};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(IndexOf(order[i - 1]), IndexOf(order[i])) << order[i - 1] << " before " << order[i];
    const std::vector<int> late(gCalls.end() - 20, gCalls.end());
    EXPECT_EQ(late, (std::vector<int>{26, 10, 27, 20, 14, 15, 16, 36, 38, 24, 22, 5, 21, 33, 29, 11, 12, 13, 40, 39}));

    // Three whole fixed steps: hook 6 still once, hook 10 once per step and once more.
    loop.Frame(0.02);
    loop.Frame(0.06);
    EXPECT_EQ(Count(31), 3);
    EXPECT_EQ(Count(6), 1);
    EXPECT_EQ(Count(10), 4);
    // A frame without fixed steps runs no hook 6.
    loop.Frame(0.001);
    EXPECT_EQ(Count(31), 0);
    EXPECT_EQ(Count(6), 0);
}

// Loading, application events and native messages run between given hooks:
// each hook records whether the service's work is still pending.
TEST(PlayerLoop, FrameServicesRunBetweenTheirHooks)
{
    Loop loop;
    static std::vector<std::string> seen;
    seen.clear();
    gDuring = [](int slot)
    {
        switch (slot)
        {
            case 34:
                // Preloading creates the queue again on its first use.
                ReleasePreloadOperationQueue();
                seen.push_back("34 queue " + std::to_string(GetPreloadOperationQueueIfExists() != nullptr));
                SetBecameActiveFlag();
                break;
            case 19:
                seen.push_back("19 queue " + std::to_string(GetPreloadOperationQueueIfExists() != nullptr));
                seen.push_back("19 event " + std::to_string(GetApplicationEventFlags().becameActive));
                break;
            case 30:
                seen.push_back("30 event " + std::to_string(GetApplicationEventFlags().becameActive));
                break;
            case 33:
                SendNativeMessage("NoSuchObject", "Ping", NativeMessageValue());
                seen.push_back("33 messages " + std::to_string(GetNativeMessageQueue().GetCount()));
                break;
            case 29:
                seen.push_back("29 messages " + std::to_string(GetNativeMessageQueue().GetCount()));
                break;
        }
    };
    loop.Frame(0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"34 queue 0", "19 queue 1", "19 event 1", "30 event 0", "33 messages 1",
                                              "29 messages 0"}));
}

TEST(PlayerLoop, TimeScaleZeroRunsHook4)
{
    Loop loop;
    loop.Frame(0.0);
    EXPECT_EQ(Count(4), 0);
    loop.time->SetTimeScale(0.0f);
    loop.Frame(0.02);
    EXPECT_EQ(Count(4), 1);
    EXPECT_EQ(Count(31), 0);
}

TEST(PlayerLoop, RecursionIsRefusedAndTheGuardStays)
{
    Loop loop;
    LogCapture log;
    int nested = 0;
    static int* nestedCount;
    nestedCount = &nested;
    gDuring = [](int slot)
    {
        if (slot == 0)
        {
            EXPECT_TRUE(IsInsidePlayerLoop());
            PlayerLoop();
            ++*nestedCount;
            EXPECT_TRUE(IsInsidePlayerLoop()) << "the outer call keeps the guard";
        }
    };
    loop.Frame(0.02);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 1u);
    EXPECT_FALSE(IsInsidePlayerLoop());
    // The nested call advanced time and ran hooks 18 and 17 only.
    EXPECT_EQ(Count(18), 2);
    EXPECT_EQ(Count(37), 1);
}

TEST(PlayerLoop, InputFrameEndResetRuleAndGUIQueue)
{
    Loop loop;
    const int a = StringToKey("a");
    loop.input->SetKeyState(a, true);
    EventData e;
    e.type = kGUIEventMouseDown;
    GetGUIEventManager().QueueEvent(e);
    // A reset requested during the frame clears the held keys at its end.
    static InputManager* input;
    input = loop.input;
    gDuring = [](int slot)
    {
        if (slot == 1)
            input->SetResetRequested(true);
    };
    loop.Frame(0.02);
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0u);
    EXPECT_FALSE(loop.input->GetKey(a));
    // Still requested at the start of the next frame: no second reset.
    gDuring = nullptr;
    loop.input->SetKeyState(a, true);
    loop.Frame(0.02);
    EXPECT_TRUE(loop.input->GetKey(a));
    loop.input->SetResetRequested(false);
}

TEST(PlayerLoop, TargetFrameRate)
{
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(1), 60.0f);
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(2), 30.0f);
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(0), 1000.0f) << "no target rate set";
}

// The screen: the pointer test before loading, the pending resolution request
// applied only after present, and free temporary render textures released
// once they are more than 15 frames old.
TEST(PlayerLoop, ScreenRequestsPointerAndTemporaryRenderTextures)
{
    Loop loop;
    InitializeScreenManager();
    ScreenManager& screen = GetScreenManager();
    InitTemporaryRenderTexturePool();
    TempRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    Mesh* texture = NewObject<Mesh>();
    const InstanceID textureID = texture->GetInstanceID();
    pool.freeList.push_back({pool.currentFrame, textureID});

    static ScreenManager* seenScreen;
    static std::vector<int> requestAtHook;
    seenScreen = &screen;
    requestAtHook.clear();
    gDuring = [](int slot)
    {
        if (slot == 39)
            requestAtHook.push_back(seenScreen->GetResolutionRequest().width);
    };
    loop.input->mousePositionX = -1.0f;
    loop.input->mousePositionY = 0.0f;
    screen.RequestResolution(320, 480, true, -1);
    loop.Frame(0.02);
    EXPECT_FALSE(screen.GetFocusState());
    EXPECT_EQ(requestAtHook, (std::vector<int>{320})) << "still pending while the frame renders";
    EXPECT_EQ(screen.GetResolutionRequest().width, -1) << "applied after present";

    loop.input->mousePositionX = 0.0f;
    loop.Frame(0.02);
    EXPECT_TRUE(screen.GetFocusState());

    for (int i = 0; i < 13; ++i)
        loop.Frame(0.02);
    EXPECT_NE(Object::IDToPointer(textureID), nullptr) << "15 frames old";
    loop.Frame(0.02);
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_TRUE(pool.freeList.empty());
    CleanupTemporaryRenderTexturePool();
    DestroyScreenManager();
}
