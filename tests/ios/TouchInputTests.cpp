/*
 * Feeds scripted finger and acceleration events to the touch input and checks the records each
 * frame publishes. Events go in through ProcessTouchEvents together with the full set of fingers
 * down; AdvanceTouches closes the frame, and only then do GetTouchCount and GetTouch show the
 * result. The input state is global, so InitTouchInput clears it before each test and between the
 * cases of the phase table.
 */
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/TouchInput.h"
#include "tests/ios/InputTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using iostest::LogRecorder;
using iostest::RecordingHost;

namespace
{
// A scripted system side: fingers down stay in the event's full touch set
// until they end; a finger can also vanish without an end (stale).
class TouchScript
{
public:
    explicit TouchScript(const InputView* view) : m_View(view) {}

    // Updates one finger and reports it as the single changed touch, along with every finger that
    // is down. An ended finger is still in the full set during its own event and leaves it
    // afterwards.
    void Event(uint64_t finger, int phase, float x, float y, double time, int taps = 1, const InputView* view = nullptr)
    {
        InputTouch& t = m_Touches[finger];
        // A new map entry has identifier 0, so finger numbers in the scripts start at 1. A fresh
        // finger gets its own position as the previous one; otherwise its first event would show a
        // jump from the origin.
        const bool fresh = t.identifier == 0 || phase == kTouchBegan;
        t.identifier = finger;
        t.view = view != nullptr ? view : m_View;
        t.phase = phase;
        t.previousX = fresh ? x : t.x;
        t.previousY = fresh ? y : t.y;
        t.x = x;
        t.y = y;
        t.timestamp = time;
        t.tapCount = taps;
        // Force is sent with every event, whether or not the host has force touch. What is
        // published depends on the host.
        t.force = 2.0f;
        t.maximumPossibleForce = 6.0f;
        std::vector<const InputTouch*> all = Down();
        const InputTouch* changed[] = {&t};
        ProcessTouchEvents(changed, 1, all.data(), all.size());
        // The touch set holds pointers into the map, so the entry may go only after the call has
        // returned.
        if (phase == kTouchEnded || phase == kTouchCanceled)
            m_Touches.erase(finger);
    }
    // The finger disappears from the system without an event; the next event
    // of another finger reveals it.
    void Vanish(uint64_t finger) { m_Touches.erase(finger); }
    // The map is sorted, so fingers come in the order of their numbers and slots are handed out
    // predictably.
    std::vector<const InputTouch*> Down() const
    {
        std::vector<const InputTouch*> all;
        for (const auto& entry : m_Touches)
            all.push_back(&entry.second);
        return all;
    }

private:
    const InputView* m_View;
    std::map<uint64_t, InputTouch> m_Touches;
};

class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTouchInput();
        ResetMouseEmulation();
    }
    void TearDown() override { ShutdownTouchInput(); }

    std::vector<Touch> Published()
    {
        std::vector<Touch> out(GetTouchCount());
        for (uint32_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(GetTouch(i, out[i]));
        return out;
    }

    // Declared before the script, which takes the address of its main view.
    RecordingHost host;
    TouchScript script{&host.mainView};
};

struct Ev
{
    uint64_t finger;
    int phase;
    float x, y;
    double time;
};
// The id is the number of the slot, not that of the finger.
struct Expect
{
    int id;
    int phase;
};
// One frame of a script. The fingers in vanish are removed before the events are sent, because
// only the event of another finger reveals that they are gone.
struct FrameStep
{
    std::vector<Ev> events;
    std::vector<uint64_t> vanish;
    std::vector<Expect> published;
};
struct PhaseCase
{
    const char* name;
    std::vector<FrameStep> frames;
};

TEST_F(TouchInputTest, PhasesFollowTheFrameRules)
{
    // Phases are 0 began, 1 moved, 2 stationary, 3 ended and 4 cancelled. Each frame lists its
    // events, vanished fingers and published records. In the slot case finger 2 ends in frame two
    // and is still published there as {1, 3}; finger 4 then takes id 1 in frame three. In the
    // sweep case finger 2 keeps id 1 after slot 0 is free: records close up, ids do not change.
    const PhaseCase cases[] = {
        {"began and ended in one frame: began, then ended, then freed",
         {{{{1, 0, 10, 10, 0.0}, {1, 3, 10, 10, 0.01}}, {}, {{0, 0}}}, {{}, {}, {{0, 3}}}, {{}, {}, {}}}},
        {"began, moved and cancelled in one frame: the cancel waits a frame",
         {{{{1, 0, 10, 10, 0.0}, {1, 1, 12, 10, 0.01}, {1, 4, 12, 10, 0.02}}, {}, {{0, 0}}},
          {{}, {}, {{0, 4}}},
          {{}, {}, {}}}},
        {"a finger without events is stationary",
         {{{{1, 0, 10, 10, 0.0}}, {}, {{0, 0}}}, {{}, {}, {{0, 2}}}, {{{1, 1, 20, 10, 0.05}}, {}, {{0, 1}}}}},
        {"stationary then moved in one frame reads moved",
         {{{{1, 0, 10, 10, 0.0}}, {}, {{0, 0}}}, {{{1, 2, 10, 10, 0.02}, {1, 1, 11, 10, 0.03}}, {}, {{0, 1}}}}},
        {"moved then stationary in one frame stays moved",
         {{{{1, 0, 10, 10, 0.0}}, {}, {{0, 0}}}, {{{1, 1, 11, 10, 0.02}, {1, 2, 11, 10, 0.03}}, {}, {{0, 1}}}}},
        {"moved then ended in one frame reads ended",
         {{{{1, 0, 10, 10, 0.0}}, {}, {{0, 0}}},
          {{{1, 1, 11, 10, 0.02}, {1, 3, 11, 10, 0.03}}, {}, {{0, 3}}},
          {{}, {}, {}}}},
        {"fingers take the lowest free slot and ids are reused after the trim",
         {{{{1, 0, 1, 1, 0.0}, {2, 0, 2, 2, 0.0}, {3, 0, 3, 3, 0.0}}, {}, {{0, 0}, {1, 0}, {2, 0}}},
          {{{2, 3, 2, 2, 0.1}}, {}, {{0, 2}, {1, 3}, {2, 2}}},
          {{{4, 0, 4, 4, 0.2}}, {}, {{0, 2}, {1, 0}, {2, 2}}},
          {{{1, 3, 1, 1, 0.3}, {3, 3, 3, 3, 0.3}, {4, 3, 4, 4, 0.3}}, {}, {{0, 3}, {1, 3}, {2, 3}}},
          {{{5, 0, 5, 5, 0.4}}, {}, {{0, 0}}}}},
        {"a finger missing from the full set is cancelled by the sweep",
         {{{{1, 0, 1, 1, 0.0}, {2, 0, 2, 2, 0.0}}, {}, {{0, 0}, {1, 0}}},
          {{{2, 1, 3, 2, 0.1}}, {1}, {{0, 4}, {1, 1}}},
          {{}, {}, {{1, 2}}}}},
    };
    for (const PhaseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Slots left in use by the case before would shift the ids of this one.
        InitTouchInput();
        TouchScript local(&host.mainView);
        int frameIndex = 0;
        for (const FrameStep& frame : c.frames)
        {
            SCOPED_TRACE(frameIndex++);
            for (uint64_t f : frame.vanish)
                local.Vanish(f);
            {
                LogRecorder quiet;
                for (const Ev& e : frame.events)
                    local.Event(e.finger, e.phase, e.x, e.y, e.time);
            }
            AdvanceTouches();
            const std::vector<Touch> touches = Published();
            // The loop below indexes the expected records by the published ones, so a different
            // count must stop the test here.
            ASSERT_EQ(touches.size(), frame.published.size());
            for (size_t i = 0; i < touches.size(); ++i)
            {
                EXPECT_EQ(touches[i].id, frame.published[i].id) << "record " << i;
                EXPECT_EQ(touches[i].phase, frame.published[i].phase) << "record " << i;
            }
        }
    }
}

TEST_F(TouchInputTest, DeltasAndTimesAddUpWithinAFrame)
{
    // Screen 640 x 960 over a 320 x 480 view: one point is two pixels.
    script.Event(1, kTouchBegan, 100, 100, 5.0, 1);
    AdvanceTouches();
    Touch t;
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_EQ(t.deltaTime, 0.0f); // the began event is its own reference time
    EXPECT_FLOAT_EQ(t.pos.x, 200.0f);
    // The view counts y downwards and the screen upwards: 100 points are 200 pixels from the top,
    // which is 760 from the bottom.
    EXPECT_FLOAT_EQ(t.pos.y, 960.0f - 200.0f);
    EXPECT_FLOAT_EQ(t.rawPos.x, 100.0f);

    // Two moves in one frame add up: x goes 100, 110, 115, which is 15 points or 30 pixels, and y
    // goes up by 10 points or 20 pixels. The time runs from the began event at 5.0 to the last
    // move at 5.05.
    script.Event(1, kTouchMoved, 110, 100, 5.02);
    script.Event(1, kTouchMoved, 115, 90, 5.05);
    AdvanceTouches();
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(t.deltaPos.x, 30.0f);
    EXPECT_FLOAT_EQ(t.deltaPos.y, 20.0f); // moving up the view is up on the screen
    EXPECT_NEAR(t.deltaTime, 0.05f, 1e-5f);

    // With no event in the frame the touch turns stationary and its movement is cleared, but the
    // time is not.
    AdvanceTouches();
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_EQ(t.phase, kTouchStationary);
    EXPECT_EQ(t.deltaPos.x, 0.0f);
    EXPECT_EQ(t.deltaPos.y, 0.0f);
    EXPECT_NEAR(t.deltaTime, 0.05f, 1e-5f); // the last value stays
    EXPECT_EQ(GetActiveTouchCount(), 1u);
    EXPECT_FALSE(GetTouch(1, t));
}

TEST_F(TouchInputTest, TimestampsKeepTheirPrecisionAfterLongUptime)
{
    // Near three million a float moves in steps of 0.25, so a timestamp narrowed to float would
    // lose the 0.016 entirely. The difference has to be taken in double first.
    const double uptime = 3.0e6; // five weeks of seconds
    script.Event(1, kTouchBegan, 10, 10, uptime);
    AdvanceTouches();
    script.Event(1, kTouchMoved, 11, 10, uptime + 0.016);
    AdvanceTouches();
    Touch t;
    ASSERT_TRUE(GetTouch(0, t));
    EXPECT_NEAR(t.deltaTime, 0.016f, 1e-4f);
}

TEST_F(TouchInputTest, OutOfFreeTouches)
{
    LogRecorder log;
    // One finger more than there are slots. The vector is not resized later, so the pointers
    // collected from it stay valid.
    std::vector<InputTouch> touches(kMaxTouchSlots + 1);
    std::vector<const InputTouch*> all;
    for (size_t i = 0; i < touches.size(); ++i)
    {
        touches[i].identifier = i + 1;
        touches[i].view = &host.mainView;
        touches[i].phase = kTouchBegan;
        all.push_back(&touches[i]);
    }
    ProcessTouchEvents(all.data(), all.size(), all.data(), all.size());
    EXPECT_EQ(log.CountExact("Out of free touches!"), 1u);
    AdvanceTouches();
    EXPECT_EQ(GetTouchCount(), static_cast<uint32_t>(kMaxTouchSlots));
    Touch last;
    ASSERT_TRUE(GetTouch(kMaxTouchSlots - 1, last));
    EXPECT_EQ(last.id, kMaxTouchSlots - 1);

    // A slot frees: the waiting finger gets it on its next event.
    touches[5].phase = kTouchEnded;
    const InputTouch* ended[] = {&touches[5]};
    ProcessTouchEvents(ended, 1, all.data(), all.size());
    AdvanceTouches();
    touches[kMaxTouchSlots].phase = kTouchMoved;
    const InputTouch* late[] = {&touches[kMaxTouchSlots]};
    ProcessTouchEvents(late, 1, all.data(), all.size());
    AdvanceTouches();
    Touch t;
    ASSERT_TRUE(GetTouch(5, t));
    EXPECT_EQ(t.id, 5);
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_EQ(log.CountExact("Out of free touches!"), 1u);
}

TEST_F(TouchInputTest, StaleTouchIsLoggedOnce)
{
    LogRecorder log;
    script.Event(1, kTouchBegan, 1, 1, 0.0);
    script.Event(2, kTouchBegan, 2, 2, 0.0);
    // The first move of finger 2 finds finger 1 missing and logs it; the second finds nothing new.
    script.Vanish(1);
    script.Event(2, kTouchMoved, 3, 3, 0.01);
    script.Event(2, kTouchMoved, 4, 4, 0.02);
    EXPECT_EQ(log.CountExact("Stale touch detected!"), 1u);
}

TEST_F(TouchInputTest, ViewPoliciesAndForceTouch)
{
    InputView toolbar{0, 400, 320, 80};
    InputView banner{0, 0, 160, 40};
    SetViewTouchPolicy(&toolbar, kTouchViewIgnored);
    SetViewTouchPolicy(&banner, kTouchViewMeasuredInMainView);

    LogRecorder log;
    // The ignored toolbar finger takes no slot, so the only record is the banner's.
    script.Event(1, kTouchBegan, 10, 10, 0.0, 1, &toolbar);
    script.Event(2, kTouchBegan, 160, 20, 0.0, 1, &banner);
    AdvanceTouches();
    std::vector<Touch> touches = Published();
    ASSERT_EQ(touches.size(), 1u);
    // Measured in the main view: (160, 20) of the banner is (160, 20) of the
    // main view, half its width.
    EXPECT_FLOAT_EQ(touches[0].pos.x, 320.0f);
    EXPECT_FLOAT_EQ(touches[0].pos.y, 960.0f * (1.0f - 20.0f / 480.0f));
    // Without force touch on the host, pressure reads 1 of 1 although the script sends 2 of 6.
    EXPECT_EQ(touches[0].pressure, 1.0f);
    EXPECT_EQ(touches[0].maximumPossiblePressure, 1.0f);

    // The default policy measures in the banner's own bounds.
    DropViewTouchPolicy(&banner);
    // A policy value without a name of its own acts like the default: the touch is published and
    // measured in the toolbar's own bounds.
    SetViewTouchPolicy(&toolbar, 7);
    // Drops finger 2 without an end event, so the new script starts at slot 0 and logs no stale
    // touch.
    InitTouchInput();
    host.forceTouch = true;
    TouchScript fresh(&host.mainView);
    fresh.Event(3, kTouchBegan, 0, 0, 0.0, 1, &toolbar);
    fresh.Event(4, kTouchBegan, 160, 40, 0.0, 1, &banner);
    AdvanceTouches();
    touches = Published();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_FLOAT_EQ(touches[0].pos.x, 0.0f);
    EXPECT_FLOAT_EQ(touches[0].pos.y, 960.0f);
    // (160, 40) is the far corner of the banner, so measured in its own bounds it lands on the
    // right and bottom edges of the screen.
    EXPECT_FLOAT_EQ(touches[1].pos.x, 640.0f);
    EXPECT_FLOAT_EQ(touches[1].pos.y, 0.0f);
    EXPECT_EQ(touches[1].pressure, 2.0f);
    EXPECT_EQ(touches[1].maximumPossiblePressure, 6.0f);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    EXPECT_TRUE(log.Messages().empty());
    // The policy belongs to the address of a local view, so it is dropped before that view goes
    // out of scope.
    DropViewTouchPolicy(&toolbar);
}

TEST_F(TouchInputTest, AccelerationQueueKeepsTheFirst120OfAFrame)
{
    // Events 0 to 119 fill the queue and the last ten are left out of it. The latest acceleration
    // still follows every event, hence 129 below.
    for (int i = 0; i < 130; ++i)
        QueueAccelerationEvent(static_cast<float>(i), 0, 0, 1.0 + i * 0.01);
    AccelerationEvent events[kMaxAccelerationEventsPerFrame];
    EXPECT_EQ(GetAccelerationEvents(events, kMaxAccelerationEventsPerFrame), 120u);
    EXPECT_EQ(events[0].deltaTime, 0.0f);
    EXPECT_EQ(events[119].x, 119.0f);
    EXPECT_NEAR(events[1].deltaTime, 0.01f, 1e-5f);
    float last[3];
    GetLastAcceleration(last);
    EXPECT_EQ(last[0], 129.0f);

    AdvanceTouches(); // a new frame restarts the queue
    QueueAccelerationEvent(1, 2, 3, 3.0);
    EXPECT_EQ(GetAccelerationEvents(events, kMaxAccelerationEventsPerFrame), 1u);
    // Time is measured from the last event received, even one the full queue left out: event 129
    // came at 1.0 + 1.29 = 2.29, so the difference is 0.71.
    EXPECT_NEAR(events[0].deltaTime, 3.0f - 2.29f, 1e-4f);
}
} // namespace
