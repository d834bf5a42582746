// The director: graphs played by players, their registration in the phase
// lists and callback tables, time advances, topology checks and releases.
#include "Runtime/animation/director/Director.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using velto::test::ScopedLogCapture;

namespace
{
// One entry per callback call, with the players in the order the director passed them. Two players
// in one entry thus show a shared call, which two separate entries would disprove.
struct Call
{
    int32_t phase;
    std::vector<DirectorPlayer*> players;
};
// The callbacks are plain functions with no context argument, so they can report only through a
// global. SetUp empties it, or calls from an earlier test would be counted.
std::vector<Call> gCalls;

// The callback receives entries and a count but no phase, so the phase is fixed as a template
// argument. Each phase gets its own function, and the recorded number tells which one ran.
template <int32_t Phase>
void Record(DirectorUpdateEntry* entries, uint32_t count)
{
    Call call{Phase, {}};
    for (uint32_t i = 0; i < count; ++i)
        call.players.push_back(entries[i].player);
    gCalls.push_back(call);
}

// A player with an evaluate and a write callback, like the animator's.
class TestPlayer : public DirectorPlayer
{
public:
    int32_t mode = 1;
    int32_t phase = kDirectorPhaseAfterUpdate;
    int topologyChanges = 0;

    TestPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
    void GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>& callbacks) override
    {
        // Every TestPlayer hands out the same two function pointers, which lets the director merge
        // players into one call per phase.
        callbacks.push_back({&Record<kDirectorPhaseEvaluate>, kDirectorPhaseEvaluate});
        callbacks.push_back({&Record<kDirectorPhaseWrite>, kDirectorPhaseWrite});
    }
    void OnGraphTopologyChanged(const DirectorFrameData&, Playable*, int32_t) override { ++topologyChanges; }
    int32_t GetTimeUpdateMode() const override { return mode; }
    void SetGraphUpdatePhase() override
    {
        // A started graph keeps its phase, and a player without a graph is left alone. Tests must
        // therefore set the phase field before calling Play.
        if (m_Graph && !m_Graph->m_Started)
            m_Graph->m_Phase = phase;
    }
};

class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartDirector();
        gCalls.clear();
    }
    void TearDown() override
    {
        // The order matters: OnBeforeDestroy takes a player's graph out of the manager, so it has
        // to run while the director still exists. The playables in roots go later, with the
        // fixture, and so outlive the players.
        for (auto& p : players)
            p->OnBeforeDestroy();
        players.clear();
        StopDirector();
    }
    TestPlayer& NewPlayer()
    {
        // Each player is held by its own pointer, so references returned earlier stay valid when
        // the vector grows.
        players.push_back(std::make_unique<TestPlayer>());
        return *players.back();
    }
    Playable* NewRoot()
    {
        roots.push_back(std::make_unique<Playable>());
        return roots.back().get();
    }
    DirectorManager& Manager() { return *GetDirectorManager(); }

    std::vector<std::unique_ptr<Playable>> roots;
    std::vector<std::unique_ptr<TestPlayer>> players;
};
} // namespace

TEST_F(DirectorTest, ThePlayerClassIsAnAbstractBehaviourAndTheLoopStepsAreSet)
{
    EnsureClassRegistered(kClassDirectorPlayer);
    EXPECT_STREQ(ClassIDToName(kClassDirectorPlayer), "DirectorPlayer");
    EXPECT_EQ(GetSuperClassID(kClassDirectorPlayer), kClassBehaviour);
    // The null callbacks only fill the struct. The loop looks up stage and order, and two rows
    // share kStageAnimation with different orders.
    const PlayerLoopCallbackEntry kSteps[] = {
        {kStagePreFixedUpdate, kOrderDirector, nullptr},  {kStageFixedStepBegin, kOrderDirector, nullptr},
        {kStageFixedUpdate, kOrderDirector, nullptr},     {kStageFixedUpdateEnd, kOrderDirector, nullptr},
        {kStageUpdate, kOrderDirector, nullptr},          {kStageAnimation, kOrderDirector, nullptr},
        {kStageAnimation, kOrderDirectorWrite, nullptr},  {kStageLateUpdate, kOrderDirector, nullptr},
        {kStagePreRenderDevice, kOrderDirector, nullptr},
    };
    for (const PlayerLoopCallbackEntry& step : kSteps)
        EXPECT_NE(FindPlayerLoopCallback(step.stage, step.order), nullptr) << step.stage << " " << step.order;
}

TEST_F(DirectorTest, PlayersOfOnePhaseShareOneCallbackCall)
{
    TestPlayer& a = NewPlayer();
    TestPlayer& b = NewPlayer();
    a.Play(NewRoot(), nullptr);
    b.Play(NewRoot(), nullptr);
    EXPECT_EQ(Manager().GetPerFrameGraphs().size(), 2u);
    // Plain playables allow a prepare on the workers.
    EXPECT_EQ(Manager().GetWorkerEntries(kDirectorPhaseAfterUpdate).size(), 2u);
    // Two players are registered, but they share function and phase, so the count is 1.
    EXPECT_EQ(Manager().GetCallbackCount(kDirectorPhaseEvaluate), 1u);
    // TestPlayer supplies callbacks for evaluate and write only, so running this phase records
    // nothing even though both graphs belong to it.
    Manager().RunPhase(kDirectorPhaseAfterUpdate);
    EXPECT_TRUE(gCalls.empty());
    Manager().RunPhase(kDirectorPhaseEvaluate);
    Manager().RunPhase(kDirectorPhaseWrite);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].phase, kDirectorPhaseEvaluate);
    EXPECT_EQ(gCalls[0].players, (std::vector<DirectorPlayer*>{&a, &b}));
    EXPECT_EQ(gCalls[1].phase, kDirectorPhaseWrite);
}

TEST_F(DirectorTest, AStoppedGraphIsGoneBeforeTheNextPhaseRunSeesIt)
{
    TestPlayer& a = NewPlayer();
    a.Play(NewRoot(), nullptr);
    // Kept for comparing addresses only; the graph may be gone by the time of the check. The
    // replacement is created while the old one is still listed, so the two addresses differ.
    DirectorGraph* old = a.GetGraph();
    a.Stop();
    a.Play(NewRoot(), nullptr);
    // Still listed until the next phase run takes the pending release.
    EXPECT_EQ(Manager().GetPerFrameGraphs().size(), 2u);
    // The release is taken before the callbacks are called, which is why the one recorded call
    // holds one player and not two.
    Manager().RunPhase(kDirectorPhaseEvaluate);
    ASSERT_EQ(Manager().GetPerFrameGraphs().size(), 1u);
    EXPECT_NE(Manager().GetPerFrameGraphs()[0], old);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].players.size(), 1u);
}

TEST_F(DirectorTest, GraphsAdvanceByTheirModesStep)
{
    TestPlayer& frame = NewPlayer();
    TestPlayer& unscaled = NewPlayer();
    TestPlayer& manual = NewPlayer();
    TestPlayer& fixed = NewPlayer();
    unscaled.mode = kDirectorTimeUnscaled;
    manual.mode = kDirectorTimeManual;
    // The phase, not the time mode, puts this graph in the fixed list. The per-frame list then
    // holds frame and unscaled, and manual is in neither.
    fixed.phase = kDirectorPhaseFixedEvaluate;
    for (TestPlayer* p : {&frame, &unscaled, &manual, &fixed})
        p->Play(NewRoot(), nullptr);
    EXPECT_EQ(Manager().GetPerFrameGraphs().size(), 2u);
    EXPECT_EQ(Manager().GetFixedGraphs().size(), 1u);
    // The first step drives the default mode and the second the unscaled one, so the different
    // values show which step each graph took.
    Manager().AdvancePerFrame(0.5f, 0.25f);
    Manager().AdvanceFixed(0.02f);
    Manager().AdvanceFixed(0.02f);
    EXPECT_DOUBLE_EQ(frame.GetTime(), 0.5);
    EXPECT_DOUBLE_EQ(unscaled.GetTime(), 0.25);
    EXPECT_DOUBLE_EQ(manual.GetTime(), 0.0); // never registered, never advanced
    // 0.02f has no exact binary form, so the sum of two steps is compared with a tolerance. The
    // 0.5 and 0.25 above are exact.
    EXPECT_NEAR(fixed.GetTime(), 0.04, 1e-7);
    EXPECT_EQ(fixed.GetGraph()->m_FrameData.updateCount, 2u);
    // The previous time is the time before the latest step: 0.02 after the graph has moved on to
    // 0.04.
    EXPECT_NEAR(fixed.GetGraph()->m_FrameData.previousTime, 0.02, 1e-7);
    manual.SetTime(3);
    EXPECT_DOUBLE_EQ(manual.GetTime(), 3.0);
}

TEST_F(DirectorTest, ATopologyChangeIsReportedOnceInTheNextCheckingRun)
{
    TestPlayer& a = NewPlayer();
    Playable* root = NewRoot();
    a.Play(root, nullptr);
    Manager().RunPhase(kDirectorPhaseAfterUpdate);
    EXPECT_EQ(a.topologyChanges, 0);
    Playable* input = NewRoot();
    // The connection is made after the graph has started, and nothing is reported until a run of
    // the graph's own phase.
    ConnectPlayables(input, root, 0, -1);
    Manager().RunPhase(kDirectorPhaseEvaluate); // the graph's roots are checked in its own phase only
    EXPECT_EQ(a.topologyChanges, 0);
    Manager().RunPhase(kDirectorPhaseAfterUpdate);
    EXPECT_EQ(a.topologyChanges, 1);
    EXPECT_EQ(a.GetGraph()->m_FrameFlags & 1, 1);
    // A second run without a new connection must not report again, so the count stays at 1.
    Manager().RunPhase(kDirectorPhaseAfterUpdate);
    EXPECT_EQ(a.topologyChanges, 1);
    // The flag bit set by the report lasts through further phase runs and is cleared by the time
    // advance.
    Manager().AdvancePerFrame(0.1f, 0.1f);
    EXPECT_EQ(a.GetGraph()->m_FrameFlags, 0);
}

TEST_F(DirectorTest, BindingNothingIsAnErrorAndTheRootIsConnectedToThePlayer)
{
    TestPlayer& a = NewPlayer();
    {
        ScopedLogCapture log;
        a.Play(nullptr, nullptr);
        EXPECT_TRUE(log.Contains("The playable you are trying to bind is null."));
        EXPECT_EQ(a.GetGraph()->m_Roots.size(), 0u);
        // A null playable is logged and adds no root, yet the graph exists and counts as started.
        EXPECT_TRUE(a.GetGraph()->m_Started);
        DirectorGraph graph;
        graph.Bind(NewRoot(), nullptr, -1, nullptr);
        EXPECT_TRUE(log.Contains("The player you are trying to bind is null."));
    }
    Playable* root = NewRoot();
    a.Play(root, nullptr);
    EXPECT_EQ(root->GetOutput(0), PlayerOutputMarker());
    EXPECT_EQ(a.GetGraph()->m_Ports[0], 0);
    // Without a graph: no time.
    TestPlayer& idle = NewPlayer();
    // With no graph there is nowhere to keep the time: the 4 is dropped and the player still reads
    // 0.
    idle.SetTime(4);
    EXPECT_DOUBLE_EQ(idle.GetTime(), 0.0);
}

TEST_F(DirectorTest, DestroyingAPlayerUnregistersAndReleasesItsGraph)
{
    TestPlayer& a = NewPlayer();
    a.Play(NewRoot(), nullptr);
    // TearDown calls this again on the same player, so a second call with no graph left must be
    // harmless.
    a.OnBeforeDestroy();
    EXPECT_EQ(a.GetGraph(), nullptr);
    // The graph leaves the list at once here, whereas after Stop it stays listed until the next
    // phase run.
    EXPECT_EQ(Manager().GetPerFrameGraphs().size(), 0u);
    EXPECT_EQ(Manager().GetWorkerEntries(kDirectorPhaseAfterUpdate).size(), 0u);
    Manager().RunPhase(kDirectorPhaseEvaluate);
    EXPECT_TRUE(gCalls.empty());
}
