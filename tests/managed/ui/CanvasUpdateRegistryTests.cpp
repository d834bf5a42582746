// The canvas rebuild registry: stage order, parents before children, one
// entry per target and frame, refused graphic registrations and removals
// while their stages run, destroyed targets, exceptions of one target, and
// the clipping pass of every frame.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "tests/managed/ui/UITestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace registrytest
{
namespace VE = VeltoEngine;
using VeltoEngine::UI::CanvasRebuildRegistry;
using VeltoEngine::UI::CanvasRebuildStage;

// Declared ahead because the hook's signature names the type, while the type's Rebuild calls the
// hook.
struct RebuildTarget;
// Runs inside Rebuild after the target noted itself.
std::function<void(RebuildTarget*, CanvasRebuildStage)> gDuring;

// A rebuild target that does no work but notes each call in the journal, so that a test can
// compare the whole order of a pass. Through gDuring a test can act on the registry from inside a
// stage, and throwAtStage makes one stage fail.
struct RebuildTarget : VE::MonoBehaviour
{
    // Has to be set after creation, as Target() does. Left at zero it would make the target raise
    // in stage 0.
    int32_t throwAtStage; // -1: never

    std::string Name() { return uitest::NameOf(this); }
    void Rebuild(CanvasRebuildStage stage)
    {
        // Noted before the hook and the raise, so that a failing stage shows up in the journal
        // too.
        uitest::Journal().push_back(Name() + ":" + std::to_string(int(stage)));
        if (gDuring)
            gDuring(this, stage);
        if (int32_t(stage) == throwAtStage)
            ambrel::RaiseArgument("rebuild failed");
    }
    VE::Transform* GetTransform() { return get_transform(); }
    void OnLayoutRebuilt() { uitest::Journal().push_back(Name() + ":layout done"); }
    void OnGraphicRebuilt() { uitest::Journal().push_back(Name() + ":graphic done"); }
    // A destroyed engine object can still be referenced from a queue. This lets the registry ask
    // before it rebuilds; the name noted for such a target is "destroyed".
    bool IsDestroyed() { return !VE::EngineObject::op_Implicit(this); }
};
} // namespace registrytest

AMBREL_MANAGED_NAME(registrytest::RebuildTarget, "Tests", "RebuildTarget")

AMBREL_REGISTER(UIRegistryTestClasses)
{
    using namespace ambrel;
    using registrytest::RebuildTarget;
    // The C++ struct does not derive from the interface. The runtime learns here that the class
    // implements it, and finds the five methods under the names they are registered with.
    DefineClass<RebuildTarget>(uitest::kTestAssembly, "Tests", "RebuildTarget")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "ICanvasRebuildTarget")
        .Field("throwAtStage", &RebuildTarget::throwAtStage)
        .Method<&RebuildTarget::Rebuild>("Rebuild", kMethodPublic | kMethodVirtual)
        .Method<&RebuildTarget::GetTransform>("GetTransform", kMethodPublic | kMethodVirtual)
        .Method<&RebuildTarget::OnLayoutRebuilt>("OnLayoutRebuilt", kMethodPublic | kMethodVirtual)
        .Method<&RebuildTarget::OnGraphicRebuilt>("OnGraphicRebuilt", kMethodPublic | kMethodVirtual)
        .Method<&RebuildTarget::IsDestroyed>("IsDestroyed", kMethodPublic | kMethodVirtual);
}

namespace
{
using namespace registrytest;
using uitest::Journal;
using Lines = std::vector<std::string>;

// The registry's queues, the hook, the clip pass and the journal are static and outlive a test, so
// the fixture resets them on both sides of each one.
struct RegistryTest : ::testing::Test
{
    uitest::UIWorld world;
    void SetUp() override
    {
        // Cleared before the pass below: the hooks capture locals of their test by reference, and
        // leftover targets would call one whose locals are gone.
        gDuring = nullptr;
        CanvasRebuildRegistry::RunRebuild(); // whatever an earlier test left
        // After the pass, not before it, because targets left in the queues note themselves while
        // it runs.
        Journal().clear();
    }
    void TearDown() override
    {
        gDuring = nullptr;
        // A clip pass left installed would add its own line to the journals of later tests.
        CanvasRebuildRegistry::SetClipPass(nullptr);
    }
    RebuildTarget* Target(const char* name, VE::GameObject* parent = nullptr)
    {
        RebuildTarget* t = world.Add<RebuildTarget>(world.NewGameObject(name, parent));
        t->throwAtStage = -1;
        return t;
    }
};

// Stages form the outer loop and targets the inner one: the whole queue finishes a stage before
// any target enters the next. The layout notices follow stage 2 for the whole queue, and the
// graphic stages 3 and 4 come after them.
TEST_F(RegistryTest, LayoutStagesRunParentsFirstThenTheGraphicStages)
{
    RebuildTarget* root = Target("Root");
    RebuildTarget* child = Target("Child", root->get_gameObject());
    RebuildTarget* grandchild = Target("Grandchild", child->get_gameObject());
    // Registered deepest first; the pass sorts by depth.
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayout(grandchild));
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayout(child));
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForLayout(root));
    EXPECT_FALSE(CanvasRebuildRegistry::TryRegisterForLayout(child)); // queued once
    // The two queues are independent: being queued for layout does not stop the same target from
    // being queued for graphics.
    EXPECT_TRUE(CanvasRebuildRegistry::TryRegisterForGraphic(child));
    EXPECT_FALSE(CanvasRebuildRegistry::TryRegisterForGraphic(child));

    VE::Canvas::SendWillRenderCanvases(); // the pass runs from the canvases' event
    EXPECT_EQ(Journal(), (Lines{"Root:0", "Child:0", "Grandchild:0", "Root:1", "Child:1", "Grandchild:1", "Root:2",
                                "Child:2", "Grandchild:2", "Root:layout done", "Child:layout done",
                                "Grandchild:layout done", "Child:3", "Child:4", "Child:graphic done"}));

    // The queues are empty afterwards.
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_TRUE(Journal().empty());
}

TEST_F(RegistryTest, RegistrationsDuringThePassFollowTheStageRules)
{
    RebuildTarget* a = Target("A");
    RebuildTarget* late = Target("Late");
    RebuildTarget* graphic = Target("Graphic");
    RebuildTarget* next = Target("Next");
    struct Seen
    {
        // Each flag starts at the opposite of what is expected, so a hook that never ran fails the
        // test.
        bool graphicInLayout = false, graphicInRender = true, layoutInRender = false;
    } seen;
    uitest::LogRecorder log;
    gDuring = [&](RebuildTarget* t, CanvasRebuildStage stage)
    {
        // Just A acts, so each registration below is attempted once; otherwise Late and Graphic
        // would repeat them from their own stages.
        if (t != a)
            return;
        if (stage == CanvasRebuildStage::BeforeLayout)
        {
            CanvasRebuildRegistry::RegisterForLayout(late); // reached in this stage, behind A
            seen.graphicInLayout = CanvasRebuildRegistry::TryRegisterForGraphic(graphic);
        }
        if (stage == CanvasRebuildStage::BeforeRender)
        {
            seen.graphicInRender = CanvasRebuildRegistry::TryRegisterForGraphic(next);
            seen.layoutInRender = CanvasRebuildRegistry::TryRegisterForLayout(next);
        }
    };
    CanvasRebuildRegistry::RegisterForLayout(a);
    // A needs an entry in the graphic queue as well, or its hook would never see the BeforeRender
    // stage.
    CanvasRebuildRegistry::RegisterForGraphic(a);
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_TRUE(seen.graphicInLayout);
    EXPECT_FALSE(seen.graphicInRender);
    EXPECT_TRUE(seen.layoutInRender);
    // Late joins while stage 0 is running and still gets that stage, so the loop has to cope with
    // a queue that grows under it. Graphic, registered during layout, is in time for the graphic
    // stages of the same pass.
    EXPECT_EQ(Journal(), (Lines{"A:0", "Late:0", "A:1", "Late:1", "A:2", "Late:2", "A:layout done", "Late:layout done",
                                "A:3", "Graphic:3", "A:4", "Graphic:4", "A:graphic done", "Graphic:graphic done"}));
    EXPECT_EQ(log.Count("graphic rebuild"), 1u) << "the refused graphic registration is logged";

    // The layout registration of the render stages waits for the next frame.
    Journal().clear();
    gDuring = nullptr;
    CanvasRebuildRegistry::RunRebuild();
    // Layout lines alone: the refused graphic registration was dropped, not postponed to this
    // pass.
    EXPECT_EQ(Journal(), (Lines{"Next:0", "Next:1", "Next:2", "Next:layout done"}));
}

// Unregister treats the two queues separately. For each it either refuses, if that queue is being
// rebuilt, or removes the target and notifies it, even when the target was not queued there.
TEST_F(RegistryTest, UnregisterNotifiesAlwaysButIsRefusedWhileItsQueueRebuilds)
{
    RebuildTarget* never = Target("Never");
    CanvasRebuildRegistry::Unregister(never);
    EXPECT_EQ(Journal(), (Lines{"Never:layout done", "Never:graphic done"}));

    RebuildTarget* queued = Target("Queued");
    CanvasRebuildRegistry::RegisterForLayout(queued);
    CanvasRebuildRegistry::RegisterForGraphic(queued);
    CanvasRebuildRegistry::Unregister(queued);
    // Unregister has just noted its two notices; they are cleared so that what follows shows the
    // pass alone.
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_TRUE(Journal().empty()) << "removed from both queues";

    // Inside the layout stages the layout part is refused, the graphic part
    // done; inside the render stages the other way round.
    RebuildTarget* self = Target("Self");
    RebuildTarget* other = Target("Other");
    uitest::LogRecorder log;
    gDuring = [&](RebuildTarget* t, CanvasRebuildStage stage)
    {
        // Self removes Other twice, once in each half of the pass. In Layout the graphic entry
        // goes and the layout part is refused; in BeforeRender the layout part goes through and
        // the graphic part is refused. That makes the two refusals counted in the log.
        if (t == self && (stage == CanvasRebuildStage::Layout || stage == CanvasRebuildStage::BeforeRender))
            CanvasRebuildRegistry::Unregister(other);
    };
    CanvasRebuildRegistry::RegisterForLayout(self);
    CanvasRebuildRegistry::RegisterForLayout(other);
    CanvasRebuildRegistry::RegisterForGraphic(self);
    CanvasRebuildRegistry::RegisterForGraphic(other);
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    const Lines& j = Journal();
    auto count = [&](const std::string& line) { return std::count(j.begin(), j.end(), line); };
    EXPECT_EQ(count("Other:2"), 1) << "still in the layout queue after the refused removal";
    EXPECT_EQ(count("Other:3"), 0) << "taken out of the graphic queue during the layout stages";
    EXPECT_EQ(count("Other:graphic done"), 1) << "by the removal only: it left the graphic queue";
    EXPECT_EQ(count("Other:layout done"), 2) << "at the end of the layout stages, then by the removal";
    EXPECT_EQ(log.Count("being rebuilt"), 2u);
}

// Covers the ways a queued target can drop out: destroyed before the pass, destroyed during it by
// another target, and raising in one stage. None of them may keep the remaining targets from their
// stages.
TEST_F(RegistryTest, DestroyedAndFailingTargetsNeverStopThePass)
{
    RebuildTarget* doomed = Target("Doomed");
    RebuildTarget* dying = Target("Dying");
    RebuildTarget* failing = Target("Failing");
    RebuildTarget* after = Target("After");
    failing->throwAtStage = int32_t(CanvasRebuildStage::Layout);
    for (RebuildTarget* t : {doomed, dying, failing, after})
        CanvasRebuildRegistry::RegisterForLayout(t);
    // Destroyed while it sits in the queue, so the pass meets a reference to a dead object from
    // its first stage on.
    VE::EngineObject::DestroyImmediate(doomed, false);
    gDuring = [&](RebuildTarget* t, CanvasRebuildStage stage)
    {
        // After is last in the queue, so Dying has already run stage 0 under its own name by then
        // and has to be skipped from stage 1.
        if (t == after && stage == CanvasRebuildStage::BeforeLayout)
            VE::EngineObject::DestroyImmediate(dying, false);
    };
    uitest::LogRecorder log;
    CanvasRebuildRegistry::RunRebuild();
    const Lines& j = Journal();
    auto has = [&](const std::string& line) { return std::find(j.begin(), j.end(), line) != j.end(); };
    EXPECT_FALSE(has("destroyed:0") || has("destroyed:1")) << "a destroyed target never rebuilds";
    EXPECT_TRUE(has("destroyed:layout done")) << "but is told it left the queue";
    EXPECT_TRUE(has("Failing:1"));
    EXPECT_TRUE(has("Failing:2")) << "a failing stage does not drop the target";
    EXPECT_TRUE(has("After:1") && has("After:2")) << "nor stop the others";
    EXPECT_TRUE(has("Failing:layout done"));
    // Failing raises in the Layout stage alone, so one entry shows that the exception was caught
    // and logged once.
    EXPECT_EQ(log.Count("rebuild failed"), 1u);
}

// Global because the clip pass is a lambda without captures and cannot count in a local.
int gClipRuns = 0;
TEST_F(RegistryTest, EveryPassRunsTheClippingCullBetweenLayoutAndGraphics)
{
    gClipRuns = 0;
    CanvasRebuildRegistry::SetClipPass(
        []
        {
            ++gClipRuns;
            // Neither half of the pass counts as running here: layout has already ended, including
            // its notices, and graphics have not begun.
            EXPECT_FALSE(CanvasRebuildRegistry::IsLayoutRebuilding());
            EXPECT_FALSE(CanvasRebuildRegistry::IsGraphicRebuilding());
            Journal().push_back("clip");
        });
    // Clipping does not depend on the queues: it runs even when nothing is registered.
    CanvasRebuildRegistry::RunRebuild(); // an empty frame
    EXPECT_EQ(gClipRuns, 1);
    RebuildTarget* t = Target("T");
    CanvasRebuildRegistry::RegisterForLayout(t);
    CanvasRebuildRegistry::RegisterForGraphic(t);
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_EQ(gClipRuns, 2);
    EXPECT_EQ(Journal(), (Lines{"T:0", "T:1", "T:2", "T:layout done", "clip", "T:3", "T:4", "T:graphic done"}));
}

// The depth is the number of parents above a transform, so a root has 0 and C, below B and A, has
// 2. Null counts as 0 instead of failing. The layout pass handles smaller depths first, which puts
// parents ahead of their children.
TEST_F(RegistryTest, ParentDepthCountsAncestors)
{
    EXPECT_EQ(CanvasRebuildRegistry::ParentDepth(nullptr), 0);
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B", a);
    VE::GameObject* c = world.NewGameObject("C", b);
    EXPECT_EQ(CanvasRebuildRegistry::ParentDepth(a->get_transform()), 0);
    EXPECT_EQ(CanvasRebuildRegistry::ParentDepth(c->get_transform()), 2);
}
} // namespace
