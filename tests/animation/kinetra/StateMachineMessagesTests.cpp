// Delivery of state-machine-behaviour messages through a sender and a fake
// scripting side: key lookup, argument lists, skipped behaviours, unknown
// messages, exceptions, and a callback that destroys the animator.
#include "Runtime/animation/kinetra/StateMachineMessages.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kinetra;
using velto::test::ScopedLogCapture;

namespace
{
// One scripted behaviour held as plain data. The flags decide whether it resolves, the map answers
// the method lookup, and onCall lets a test change the world in the middle of a delivery.
struct FakeBehaviour
{
    bool exists = true;
    bool enabled = true;
    std::map<std::string, int32_t> methods; // name -> parameter count
    bool throws = false;
    std::vector<std::pair<std::string, int32_t>> calls; // method, argument count
    std::function<void()> onCall;
};

class FakeScripts final : public IStateMachineBehaviourScripts
{
public:
    std::map<int32_t, FakeBehaviour> behaviours;
    std::vector<const void*> lastArguments;

    // Hands out a pointer into the map. Map nodes do not move when other entries are added, so the
    // pointer holds for as long as the entry is not erased.
    void* ResolveEnabledBehaviour(int32_t reference) override
    {
        auto it = behaviours.find(reference);
        if (it == behaviours.end() || !it->second.exists || !it->second.enabled)
            return nullptr;
        return &it->second;
    }
    // Returns the parameter count, or -1 for an absent method. The tests vary this number to see
    // how many arguments the sender then passes.
    int32_t FindMethod(void* behaviour, const char* method) override
    {
        auto& m = static_cast<FakeBehaviour*>(behaviour)->methods;
        auto it = m.find(method);
        return it == m.end() ? -1 : it->second;
    }
    bool Invoke(void* behaviour, const char* method, const void* const* arguments, int32_t count) override
    {
        FakeBehaviour& b = *static_cast<FakeBehaviour*>(behaviour);
        b.calls.push_back({method, count});
        // Copies the argument pointers so a test can inspect them after the send returns. Each
        // call overwrites the list, so it describes the behaviour that was invoked last.
        lastArguments.assign(arguments, arguments + count);
        // Runs after the call is recorded, so a callback that invalidates the sender still leaves
        // its own call in the list.
        if (b.onCall)
            b.onCall();
        // An exception on the scripting side is modelled as a false result; nothing is thrown in
        // C++.
        return !b.throws;
    }
};

class FakeSender final : public IStateMachineBehaviourSender
{
public:
    bool valid = true;
    std::vector<int32_t> references;
    StateMachineBehaviourVectorDescription description;

    bool IsValid() const override { return valid; }
    bool IsSecondaryQuery() const override { return false; }
    const int32_t* GetBehaviours(uint32_t& count) const override
    {
        count = uint32_t(references.size());
        return references.data();
    }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override { return &description; }

    // Appends one keyed run to the shared index table. The indices are positions in the references
    // list, not references: {3, 0} means references 103 and 100 in the fixture. Calls have to come
    // in ascending state and layer order to keep the ranges sorted.
    void AddRange(uint32_t state, int32_t layer, std::vector<uint32_t> indices)
    {
        StateMachineBehaviourRange r;
        r.first.m_StateID = state;
        r.first.m_LayerIndex = layer;
        // Read before the loop below grows the table. The three fixture ranges therefore start at
        // 0, 2 and 3.
        r.second.m_StartIndex = uint32_t(description.m_StateMachineBehaviourIndices.size());
        r.second.m_Count = uint32_t(indices.size());
        for (uint32_t i : indices)
            description.m_StateMachineBehaviourIndices.push_back(i);
        description.m_StateMachineBehaviourRanges.push_back(r);
    }
};

// Wires a record to the fakes. The record holds raw pointers to members of this same object, so a
// copied fixture would still point into the one it came from.
struct Fixture
{
    FakeScripts scripts;
    FakeSender sender;
    StateMachineBehaviourSenderRecord record;
    int animator = 0, playable = 0;

    Fixture()
    {
        record.m_Animator = &animator;
        record.m_AnimatorInstanceID = 42;
        record.m_PlayableObject = &playable;
        record.m_Sender = &sender;
        record.m_Scripts = &scripts;
        // Sorted keys: state 7 on layers 0 and 1, state 0x90000000 (above
        // the signed range) on layer 0.
        sender.references = {100, 101, 102, 103};
        sender.AddRange(7, 0, {0, 1});
        sender.AddRange(7, 1, {2});
        sender.AddRange(0x90000000u, 0, {3, 0});
        // Indexing the map creates the entry with its defaults: existing, enabled and without
        // methods. Each test then adds only the methods it needs.
        for (int32_t r : sender.references)
            scripts.behaviours[r];
    }
};
} // namespace

TEST(KinetraStateMachineMessages, KeysAreFoundByStateThenLayer)
{
    Fixture f;
    struct Case
    {
        // Unsigned on purpose: read as a signed number, 0x90000000 is negative and would order
        // before 7. The misses lie before the first key (0), between keys (8) and past the last
        // layer of a state (7 on layer 2).
        uint32_t state;
        int32_t layer;
        bool found;
        uint32_t count;
    } cases[] = {{7, 0, true, 2}, {7, 1, true, 1}, {0x90000000u, 0, true, 2}, {7, 2, false, 0}, {8, 0, false, 0},
                 {0, 0, false, 0}};
    for (const Case& c : cases)
    {
        StateKey key;
        key.m_StateID = c.state;
        key.m_LayerIndex = c.layer;
        const StateRange* r = FindStateMachineBehaviourRange(f.sender.description, key);
        EXPECT_EQ(r != nullptr, c.found) << c.state << "/" << c.layer;
        if (r)
        {
            EXPECT_EQ(r->m_Count, c.count);
        }
    }
}

TEST(KinetraStateMachineMessages, BehavioursReceiveTheArgumentsTheirMethodTakes)
{
    Fixture f;
    f.scripts.behaviours[100].methods = {{"OnStateEnter", 4}, {"OnStateMachineEnter", 3}};
    f.scripts.behaviours[101].methods = {{"OnStateEnter", 3}, {"OnStateMachineEnter", 2}};
    int info = 0;
    EXPECT_TRUE(SendStateMessage(f.record, &info, 7, 0, kOnStateEnter));
    ASSERT_EQ(f.scripts.behaviours[100].calls.size(), 1u);
    EXPECT_EQ(f.scripts.behaviours[100].calls[0].second, 4); // the playable added
    EXPECT_EQ(f.scripts.behaviours[101].calls[0].second, 3);
    // Behaviour 101 is second in the range, so this is its list of three, without the playable.
    ASSERT_EQ(f.scripts.lastArguments.size(), 3u);
    EXPECT_EQ(f.scripts.lastArguments[0], &f.animator);
    EXPECT_EQ(f.scripts.lastArguments[1], &info);
    // This message carries no state info, so both counts drop by one against OnStateEnter.
    EXPECT_TRUE(SendStateMachineMessage(f.record, 7, 0, kOnStateMachineEnter));
    EXPECT_EQ(f.scripts.behaviours[100].calls[1].second, 3);
    EXPECT_EQ(f.scripts.behaviours[101].calls[1].second, 2);
    // No behaviours for the key: nothing called, false.
    EXPECT_FALSE(SendStateMessage(f.record, &info, 9, 0, kOnStateEnter));
}

TEST(KinetraStateMachineMessages, MissingDisabledAndMethodlessBehavioursAreSkippedSilently)
{
    Fixture f;
    // Each behaviour fails for its own reason: 100 has the method but is disabled, 101 is enabled
    // but has no OnStateExit.
    f.scripts.behaviours[100].enabled = false;
    f.scripts.behaviours[100].methods = {{"OnStateExit", 3}};
    f.scripts.behaviours[101].methods = {{"OnStateUpdate", 3}}; // no OnStateExit
    f.scripts.behaviours[103].methods = {{"OnStateExit", 3}};
    f.scripts.behaviours[103].throws = true;
    f.sender.references.pop_back(); // 103's index now points past the list
    ScopedLogCapture log;
    int info = 0;
    EXPECT_FALSE(SendStateMessage(f.record, &info, 7, 0, kOnStateExit));
    // This range holds indices 3 and 0. Index 3 is past the three remaining references and index 0
    // leads to the disabled 100, so nobody is called and the result is false.
    EXPECT_FALSE(SendStateMessage(f.record, &info, 0x90000000u, 0, kOnStateExit));
    EXPECT_TRUE(f.scripts.behaviours[100].calls.empty());
    EXPECT_TRUE(f.scripts.behaviours[103].calls.empty());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(KinetraStateMachineMessages, AnExceptionInOneBehaviourDoesNotStopTheOthers)
{
    Fixture f;
    f.scripts.behaviours[103].methods = {{"OnStateIK", 3}};
    f.scripts.behaviours[103].throws = true;
    f.scripts.behaviours[100].methods = {{"OnStateIK", 3}};
    int info = 0;
    // The range visits 103 first, which fails, then 100, which succeeds. One successful call is
    // enough for true; once both throw, the second send returns false.
    EXPECT_TRUE(SendStateMessage(f.record, &info, 0x90000000u, 0, kOnStateIK));
    EXPECT_EQ(f.scripts.behaviours[100].calls.size(), 1u);
    f.scripts.behaviours[100].throws = true;
    EXPECT_FALSE(SendStateMessage(f.record, &info, 0x90000000u, 0, kOnStateIK));
}

TEST(KinetraStateMachineMessages, AnUnknownMessageIsLoggedOncePerEnabledBehaviour)
{
    Fixture f;
    f.scripts.behaviours[101].enabled = false;
    ScopedLogCapture log;
    int info = 0;
    // With 101 disabled, 100 is the one enabled behaviour of the range, hence a single log line.
    // The message is rejected before any method is invoked.
    EXPECT_FALSE(SendStateMessage(f.record, &info, 7, 0, 3));
    EXPECT_EQ(log.Count("Unknow Message ID: 3"), 1u);
    EXPECT_TRUE(f.scripts.behaviours[100].calls.empty());
}

TEST(KinetraStateMachineMessages, ACallbackThatDestroysTheAnimatorStopsTheRange)
{
    Fixture f;
    f.scripts.behaviours[100].methods = {{"OnStateEnter", 3}};
    f.scripts.behaviours[101].methods = {{"OnStateEnter", 3}};
    f.scripts.behaviours[100].onCall = [&] { f.sender.valid = false; };
    int info = 0;
    // True because 100 completed its call before the sender was found invalid; 101, next in the
    // range, must not be touched.
    EXPECT_TRUE(SendStateMessage(f.record, &info, 7, 0, kOnStateEnter));
    EXPECT_TRUE(f.scripts.behaviours[101].calls.empty());
    EXPECT_TRUE(IsControllerInvalidated(&f.record));
    // A missing record counts as not invalidated, so evaluation without a message sender can carry
    // on.
    EXPECT_FALSE(IsControllerInvalidated(nullptr));
}

// A range whose start and count reach past the index table (damaged asset
// data) ends at the table's end.
TEST(KinetraStateMachineMessages, ARangeBeyondTheIndexTableStopsAtItsEnd)
{
    Fixture f;
    f.scripts.behaviours[100].methods = {{"OnStateEnter", 3}};
    // The table has five entries, so a walk from 0 with a count of 1000 has to end after them. 100
    // is reached on the way, which makes the send succeed.
    f.sender.description.m_StateMachineBehaviourRanges[0].second.m_Count = 1000;
    // The key is left intact, so the range is still found, but its start is far past the table and
    // nothing is called.
    f.sender.description.m_StateMachineBehaviourRanges[2].second.m_StartIndex = 0xFFFFFFF0u;
    int info = 0;
    EXPECT_TRUE(SendStateMessage(f.record, &info, 7, 0, kOnStateEnter));
    EXPECT_FALSE(SendStateMessage(f.record, &info, 0x90000000u, 0, kOnStateEnter));
}
