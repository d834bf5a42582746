// The delayed-call queue against a plain ordered-multiset model of it: random
// calls (delays, repetition, frame conditions, modes), passes by mask, calls
// that queue and cancel from inside a pass, and objects destroyed midway must
// produce the same calls and cleanups in the same order; also when the waits
// for the next frame go through CallDelayedNextFrame.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace objects_test;

namespace
{
// The model: every step as the queue is described, on a std::multiset.
class ModelQueue
{
public:
    void CallDelayed(DelayedCallFunction call, InstanceID object, void* userData, DelayedCallCleanupFunction cleanup,
                     int mode, float delay, float repeatRate)
    {
        const GameClock clock = GetGameClock();
        const bool fixed = (mode & kRunFixedFrameRate) != 0, dynamic = (mode & kRunDynamicFrameRate) != 0;
        // The delay counts from the clock the call will run on. With both frame bits set the
        // earlier clock is used: fixed 1.02 and frame 1.03 give a base of 1.02, so the call is not
        // late for either kind of pass.
        const double base = fixed && dynamic ? std::min(clock.fixedTime, clock.frameTime)
                            : fixed          ? clock.fixedTime
                            : dynamic        ? clock.frameTime
                                             : clock.curTime;
        // A frame of -1 never exceeds the frame count, so it means no wait. The last field records
        // the pass in which the call was queued, and Update uses it to skip calls queued during
        // the running pass.
        DelayedCall c{static_cast<double>(delay) + base,
                      (mode & kWaitForNextFrame) ? clock.frameCount + 1 : -1,
                      repeatRate,
                      repeatRate != 0.0f,
                      userData,
                      call,
                      cleanup,
                      object,
                      mode,
                      m_Pass};
        // A multiset inserts an equal key behind those already present, so calls that compare
        // equal run in the order they were queued.
        m_Queue.insert(c);
    }
    void Cancel(InstanceID object, DelayedCallFunction call, DelayedCallMatchFunction match, void* matchData)
    {
        for (auto it = m_Queue.begin(); it != m_Queue.end();)
        {
            if (it->object != object || it->call != call || (match != nullptr && !match(it->userData, matchData)))
            {
                ++it;
                continue;
            }
            const DelayedCall removed = *it;
            // Update continues from m_Next after a call returns. If that call cancels the very
            // entry m_Next points to, the iterator must move on before the erase invalidates it.
            if (it == m_Next)
                ++m_Next;
            it = m_Queue.erase(it);
            if (removed.cleanup != nullptr)
                removed.cleanup(removed.userData);
        }
    }
    void Update(int mask)
    {
        const GameClock clock = GetGameClock();
        // Raised before the loop: calls queued earlier carry a smaller number and may run, while
        // calls queued from inside this pass carry the new number and are skipped.
        ++m_Pass;
        auto it = m_Queue.begin();
        // The set is in time order, so the first entry that is not yet due ends the pass.
        while (it != m_Queue.end() && it->time <= clock.curTime)
        {
            m_Next = std::next(it);
            DelayedCall c = *it;
            if ((c.mode & mask) == 0 || c.timeStamp == m_Pass || c.frame > clock.frameCount)
            {
                it = m_Next;
                continue;
            }
            Object* object = Object::IDToPointer(c.object);
            // Taken out before the call runs, so a call cannot cancel its own current entry. A
            // repeating call is put back first, which lets it cancel its next run.
            m_Queue.erase(it);
            if (object != nullptr && c.repeat)
            {
                DelayedCall again = c;
                // The repeat keeps its old pass number, so it can run again in this pass if it
                // lands behind m_Next. At time 1.05, a call due at 1.00 with rate 0.03 returns at
                // 1.03: with another entry at 1.02 it is reached again, but if the next entry is
                // at 1.04 it waits for a later pass.
                again.time += again.repeatRate;
                if (again.mode & kWaitForNextFrame)
                    again.frame = clock.frameCount + 1;
                m_Queue.insert(again);
                c.call(object, c.userData);
            }
            else
            {
                if (object != nullptr)
                    c.call(object, c.userData);
                // Cleanup runs once the user data is finished with: after a single call, or
                // without a call when the object is gone. A repeating call on a live object skips
                // it, because its queued repeat still uses the data.
                if (c.cleanup != nullptr)
                    c.cleanup(c.userData);
            }
            it = m_Next;
        }
        // Outside a pass m_Next rests at the end, so Cancel never matches it there.
        m_Next = m_Queue.end();
    }
    size_t Count() const { return m_Queue.size(); }

private:
    std::multiset<DelayedCall> m_Queue;
    std::multiset<DelayedCall>::iterator m_Next = m_Queue.end();
    int m_Pass = 0;
};

// What a call does when it runs, decided up front so both queues see the same.
struct Action
{
    int queueCount = 0;   // further calls it queues
    bool cancel = false;  // cancels the calls of another object
    int cancelTarget = 0; // object index
    int cancelParity = 0; // only calls whose id has this parity
};

struct Script
{
    std::vector<Action> actions;
    std::vector<int> modes, objects;
    std::vector<float> delays, rates;
    bool nextFrameCalls = false; // the real queue takes those through CallDelayedNextFrame
};

// The callbacks are plain functions without room for context, so they reach the current run
// through these globals. A non-null gModel sends calls to the model; otherwise they go to gReal.
std::vector<std::string> gLog;
Script* gScript = nullptr;
ModelQueue* gModel = nullptr;
DelayedCallManager* gReal = nullptr;
std::vector<InstanceID> gObjects;
int gNextID = 0;

void Act(Object*, void* user);
void Clean(void* user)
{
    gLog.push_back("cleanup " + std::to_string(reinterpret_cast<intptr_t>(user)));
}
// The id itself is the user data, so its lowest bit is the parity: id 7 matches 1 and id 8 matches
// 0.
bool SameParity(void* callUser, void* match)
{
    return (reinterpret_cast<intptr_t>(callUser) & 1) == reinterpret_cast<intptr_t>(match);
}

const DelayedCallKind kActKind = {&Act, &Clean, nullptr, nullptr};

void Queue(int id)
{
    const Script& s = *gScript;
    const size_t k = size_t(id) % s.modes.size();
    void* user = reinterpret_cast<void*>(intptr_t(id));
    const InstanceID object = gObjects[size_t(s.objects[k])];
    // CallDelayedNextFrame takes no mode, delay or rate, so a call qualifies when it has exactly
    // these mode bits and neither delay nor repetition.
    const bool nextFrame =
        s.modes[k] == (kRunDynamicFrameRate | kWaitForNextFrame) && s.delays[k] == 0.0f && s.rates[k] == 0.0f;
    if (gModel != nullptr)
        gModel->CallDelayed(&Act, object, user, &Clean, s.modes[k], s.delays[k], s.rates[k]);
    else if (s.nextFrameCalls && nextFrame)
        gReal->CallDelayedNextFrame(kActKind, object, user);
    else
        gReal->CallDelayed(&Act, object, user, &Clean, s.modes[k], s.delays[k], s.rates[k]);
}

void Act(Object*, void* user)
{
    const int id = int(reinterpret_cast<intptr_t>(user));
    gLog.push_back("call " + std::to_string(id));
    const Action& a = gScript->actions[size_t(id) % gScript->actions.size()];
    // The id limit keeps calls that queue further calls from feeding the run without end.
    for (int i = 0; i < a.queueCount && gNextID < 4000; ++i)
        Queue(gNextID++);
    if (a.cancel)
    {
        void* parity = reinterpret_cast<void*>(intptr_t(a.cancelParity));
        const InstanceID object = gObjects[size_t(a.cancelTarget)];
        if (gModel != nullptr)
            gModel->Cancel(object, &Act, &SameParity, parity);
        else
            gReal->CancelCallDelayed(object, &Act, &SameParity, parity);
    }
}

Script MakeScript(unsigned seed, bool nextFrameCalls)
{
    // The standard fixes the output of mt19937, and the values are reduced with % instead of a
    // distribution, so a seed gives the same script on every platform.
    std::mt19937 rng(seed);
    Script s;
    s.nextFrameCalls = nextFrameCalls;
    const int modeChoices[] = {kRunDynamicFrameRate | kWaitForNextFrame, kRunDynamicFrameRate, kRunFixedFrameRate,
                               kEndOfFrame, 7, 3, kRunStartupFrame};
    for (int i = 0; i < 97; ++i)
    {
        s.modes.push_back(modeChoices[rng() % 7]);
        s.objects.push_back(int(rng() % 4));
        const unsigned d = rng() % 6;
        // A delay of -1 is due the moment it is queued, so what holds it back inside a pass is the
        // pass number or the frame condition.
        s.delays.push_back(d == 0 ? 0.0f : d == 1 ? -1.0f : d == 2 ? 0.05f : float(rng() % 100) * 0.01f);
        const unsigned r = rng() % 8;
        // Repeating calls need a positive rate or the next-frame bit.
        s.rates.push_back(r == 0 ? 0.03f : r == 1 ? 0.1f : 0.0f);
        if (s.rates.back() < 0.0f)
            s.modes.back() |= kWaitForNextFrame;
        // Many waits for the next frame among the rest.
        if (nextFrameCalls && rng() % 3 == 0)
        {
            // Exactly the combination that Queue recognises as a next-frame call.
            s.modes.back() = kRunDynamicFrameRate | kWaitForNextFrame;
            s.delays.back() = 0.0f;
            s.rates.back() = 0.0f;
        }
    }
    // 97 call shapes and 53 actions share no factor, so the pairing of shape and action repeats
    // only after 5141 ids.
    for (int i = 0; i < 53; ++i)
    {
        Action a;
        const unsigned kind = rng() % 10;
        a.queueCount = kind < 4 ? 1 : kind == 4 ? 2 : 0;
        a.cancel = kind == 9;
        a.cancelTarget = int(rng() % 4);
        a.cancelParity = int(rng() % 2);
        s.actions.push_back(a);
    }
    return s;
}

// One run of the script against either queue; returns the log.
std::vector<std::string> RunScript(Script& script, bool model, unsigned seed, size_t* leftOver)
{
    EnsureObjectModel();
    // The time manager is needed in the model run as well, since the model takes its times from
    // the game clock.
    TimeManager* time = NewObject<TimeManager>();
    DelayedCallManager* real = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, time);
    SetManagerSlot(kDelayedCallManagerSlot, real);
    ModelQueue modelQueue;
    gModel = model ? &modelQueue : nullptr;
    gReal = real;
    gScript = &script;
    gLog.clear();
    // Ids restart at 0 and the log names calls by id, not by pointer or instance ID, so the logs
    // of two runs can be compared line by line.
    gNextID = 0;
    std::vector<Mesh*> meshes;
    gObjects.clear();
    for (int i = 0; i < 4; ++i)
    {
        meshes.push_back(NewObject<Mesh>());
        gObjects.push_back(meshes.back()->GetInstanceID());
    }
    std::mt19937 rng(seed);
    double frameTime = 1.0, fixedTime = 1.0;
    for (int frame = 1; frame <= 60; ++frame)
    {
        time->SetFrameCount(frame);
        for (int i = 0; i < 6; ++i)
            Queue(gNextID++);
        auto pass = [&](int mask) {
            gLog.push_back("pass " + std::to_string(mask));
            if (model)
                modelQueue.Update(mask);
            else
                real->Update(mask);
        };
        // This pass sees the new frame count but still the times of the previous frame.
        pass(kRunStartupFrame);
        frameTime += 0.01 + double(rng() % 5) * 0.01;
        // Fixed time catches up in steps of 0.02: from 1.00 with a frame time of 1.05 it runs at
        // 1.02 and 1.04, then stops because 1.06 is too late. A short frame may have no fixed
        // step.
        while (fixedTime + 0.02 <= frameTime)
        {
            fixedTime += 0.02;
            time->SetTimes(frameTime, fixedTime);
            time->SetInsideFixedStep(true);
            pass(kRunFixedFrameRate);
            time->SetInsideFixedStep(false);
        }
        time->SetTimes(frameTime, fixedTime);
        pass(kRunDynamicFrameRate);
        // A second pass in the same frame can run what the first one queued if it is due, but not
        // calls that wait for the next frame.
        pass(kRunDynamicFrameRate);
        pass(kEndOfFrame);
        if (frame == 30)
        {
            // An object goes: its calls are dropped with their cleanups.
            DeleteObject(meshes[3]);
            // Nulled so that the final loop does not delete it twice. Its ID stays in gObjects, so
            // later calls are still queued for it and end in their cleanup alone.
            meshes[3] = nullptr;
        }
    }
    *leftOver = model ? modelQueue.Count() : real->GetQueuedCount();
    gLog.push_back("left " + std::to_string(*leftOver));
    // The model keeps its calls; the real queue's clear runs their cleanups,
    // so both are compared before that.
    std::vector<std::string> log = gLog;
    gModel = nullptr;
    DeleteObject(real);
    DeleteObject(time);
    for (Mesh* m : meshes)
        if (m != nullptr)
            DeleteObject(m);
    return log;
}
} // namespace

// Seeds 1 to 24 use CallDelayed alone; 25 to 48 also use the next-frame path. Both runs of a seed
// share one script and one sequence of frame times, so a difference in the logs comes from the
// queues.
TEST(DelayedCallOrder, MatchesTheOrderedMultisetModel)
{
    for (unsigned seed = 1; seed <= 48; ++seed)
    {
        Script script = MakeScript(seed, seed > 24);
        size_t modelLeft = 0, realLeft = 0;
        const std::vector<std::string> expected = RunScript(script, true, seed, &modelLeft);
        const std::vector<std::string> actual = RunScript(script, false, seed, &realLeft);
        // Guards against two nearly empty logs agreeing. The size check below then makes indexing
        // both logs valid.
        ASSERT_GT(expected.size(), 500u) << "the script exercises the queue";
        EXPECT_EQ(realLeft, modelLeft) << "seed " << seed;
        ASSERT_EQ(actual.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "seed " << seed << ", event " << i;
    }
}
