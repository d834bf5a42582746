// Layout rebuild: the four passes and their order, finding the layout root
// to queue, one task per root and frame, and the size queries' choice among
// several size sources of one object.
#include "managed/ui/LayoutRebuild.h"
#include "tests/managed/ui/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace layouttest;
using uitest::Journal;
using VE::UI::CanvasRebuildRegistry;
using VE::UI::LayoutElement;
using VE::UI::LayoutQuery;
using VE::UI::LayoutRebuildTask;
using VE::UI::VerticalLayoutGroup;
using Lines = std::vector<std::string>;

// The rebuild registry and the journal outlive a single test, so each test starts by emptying
// both; otherwise a root queued by an earlier test would show up in QueuedRoots.
struct LayoutRebuildTest : ::testing::Test
{
    uitest::UIWorld world;
    void SetUp() override
    {
        // Run before the journal is cleared, because the passes of a leftover task may write notes
        // of their own.
        CanvasRebuildRegistry::RunRebuild();
        Journal().clear();
    }
    template <typename T> T* Add(RectTransform* r) { return world.Add<T>(r->get_gameObject()); }
};

TEST_F(LayoutRebuildTest, PassesRunChildrenFirstForSizesAndParentsFirstForDrivers)
{
    RectTransform* root = NewRect(world, "Root");
    RectTransform* child = NewRect(world, "Child", root);
    RectTransform* leaf = NewRect(world, "Leaf", child);
    RectTransform* unsized = NewRect(world, "Unsized", root); // no size source: not visited by size passes
    NewRect(world, "Below", unsized);
    Add<FixedSizes>(root);
    Add<NotingChildDriver>(root);
    Add<NotingSelfDriver>(root); // after the child driver, yet applied first
    Add<FixedSizes>(child);
    Add<NotingChildDriver>(child);
    Add<FixedSizes>(leaf);
    // Below2 has a size source, but its parent Unsized has none, so the size passes never reach it
    // and no Below2 note may appear.
    Add<FixedSizes>(NewRect(world, "Below2", unsized));

    // The climb starts at a leaf without a driver of its own: Child and then Root each hold an
    // enabled child driver, so only Root is queued.
    LayoutRebuildTask::MarkForRebuild(leaf);
    EXPECT_EQ(QueuedRoots(), (Lines{"Root"}));
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    // The whole journal is compared, so a missing, extra or misplaced note fails. The width
    // drivers have all run before the first height is asked for, which lets a height depend on the
    // width an object was given.
    EXPECT_EQ(Journal(), (Lines{"Leaf:sizeH", "Child:sizeH", "Root:sizeH",     // children first
                                "Root:selfH", "Root:driverH", "Child:driverH", // self drivers first
                                "Leaf:sizeV", "Child:sizeV", "Root:sizeV",     // every width before heights
                                "Root:selfV", "Root:driverV", "Child:driverV"}));
}

// Each row builds Outer > Inner > Text and marks Text. The climb goes parent by parent and ends at
// the first one without an enabled group: with a group on Outer alone, Inner already breaks the
// chain and nothing is queued.
TEST_F(LayoutRebuildTest, MarkingQueuesTheTopOfAnUnbrokenChainOfEnabledChildDrivers)
{
    struct Case
    {
        const char* name;
        bool outerGroup, innerGroup, outerEnabled, textDriver;
        Lines queued;
    } cases[] = {
        {"no layout anywhere", false, false, true, false, {}},
        {"text in a group in a group", true, true, true, false, {"Outer"}},
        {"disabled outer group stops the climb", true, true, false, false, {"Inner"}},
        {"no inner group: the chain is broken at once", true, false, true, false, {}},
        {"a driver of its own, no group above", false, false, true, true, {"Text"}},
    };
    for (const Case& c : cases)
    {
        // Works off the task that the row before left queued, so that it is not counted for this
        // row.
        CanvasRebuildRegistry::RunRebuild();
        RectTransform* outer = NewRect(world, "Outer");
        RectTransform* inner = NewRect(world, "Inner", outer);
        RectTransform* text = NewRect(world, "Text", inner);
        if (c.outerGroup)
            Add<VerticalLayoutGroup>(outer)->set_enabled(c.outerEnabled);
        if (c.innerGroup)
            Add<VerticalLayoutGroup>(inner);
        if (c.textDriver)
            Add<NotingSelfDriver>(text);
        CanvasRebuildRegistry::RunRebuild(); // what enabling the groups queued
        LayoutRebuildTask::MarkForRebuild(text);
        LayoutRebuildTask::MarkForRebuild(text); // twice: one task
        EXPECT_EQ(QueuedRoots(), c.queued) << c.name;
    }
    // A null rect has to be tolerated; nothing more is checked than that the call returns.
    LayoutRebuildTask::MarkForRebuild(nullptr);
}

TEST_F(LayoutRebuildTest, TheSameRootMarkedTwiceRebuildsOnceAndTasksGoBackToThePool)
{
    RectTransform* root = NewRect(world, "Root");
    Add<FixedSizes>(root);
    Add<NotingChildDriver>(root);
    RectTransform* a = NewRect(world, "A", root);
    RectTransform* b = NewRect(world, "B", root);
    CanvasRebuildRegistry::RunRebuild();
    Journal().clear();
    for (int frame = 0; frame < 3; ++frame)
    {
        LayoutRebuildTask::MarkForRebuild(a);
        LayoutRebuildTask::MarkForRebuild(b);
        LayoutRebuildTask::MarkForRebuild(root);
        EXPECT_EQ(QueuedRoots(), (Lines{"Root"}));
        CanvasRebuildRegistry::RunRebuild();
    }
    // The journal is not cleared inside the loop, so it spans all three frames: 3 means one pass
    // per frame, where one task per mark would give 9.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Root:driverH"), 3);
}

TEST_F(LayoutRebuildTest, SizeQueriesTakeTheHighestPriorityThenTheLargestValue)
{
    // A negative size means unset and lets a lower priority answer, while 0 counts as set and wins
    // with its priority.
    struct Provider
    {
        float min, preferred, flexible;
        int32_t priority;
        bool enabled;
    };
    struct Case
    {
        const char* name;
        std::vector<Provider> providers;
        // The expected answers. In the row with equal priorities, min is the larger of 10 and 30;
        // both preferred sizes are unset, so preferred is raised to that min of 30; flexible is
        // the larger of 2 and 1. A size nobody sets comes out as 0.
        float min, preferred, flexible;
    } cases[] = {
        {"nothing set", {}, 0, 0, 0},
        {"element beats group", {{30, 120, -1, 0, true}, {-1, 50, -1, 1, true}}, 30, 50, 0},
        {"element unset: group's value", {{30, 120, -1, 0, true}, {-1, -1, -1, 1, true}}, 30, 120, 0},
        {"equal priorities: the largest", {{10, -1, 2, 0, true}, {30, -1, 1, 0, true}}, 30, 30, 2},
        {"min above preferred", {{80, 40, -1, 0, true}}, 80, 80, 0},
        {"a disabled provider is ignored", {{30, 120, 3, 0, true}, {90, 200, 9, 1, false}}, 30, 120, 3},
        {"0 is a set value", {{25, 60, 1, 0, true}, {0, 0, 0, 1, true}}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new object for each row, so that the providers of earlier rows take no part in the
        // queries.
        RectTransform* r = NewRect(world, "R");
        for (const Provider& p : c.providers)
        {
            auto* s = Add<FixedSizes>(r);
            s->Set(p.min, p.preferred, p.flexible, p.priority);
            // Set fills in the widths only. The heights get the same numbers, so one set of
            // expectations serves both axes.
            s->hMin = p.min, s->hPreferred = p.preferred, s->hFlexible = p.flexible;
            s->set_enabled(p.enabled);
        }
        EXPECT_EQ(LayoutQuery::GetWidthMin(r), c.min) << c.name;
        EXPECT_EQ(LayoutQuery::GetWidthPreferred(r), c.preferred) << c.name;
        EXPECT_EQ(LayoutQuery::GetWidthFlexible(r), c.flexible) << c.name;
        EXPECT_EQ(LayoutQuery::GetAxisMin(r, 1), c.min) << c.name;
        EXPECT_EQ(LayoutQuery::GetAxisPreferred(r, 1), c.preferred) << c.name;
        EXPECT_EQ(LayoutQuery::GetAxisFlexible(r, 7), c.flexible) << c.name;
    }
    // Without a rect the answer is 0, neither the 5 of the getter nor the 7 passed as the third
    // argument.
    EXPECT_EQ(LayoutQuery::GetLayoutValue(
                  nullptr, [](ambrel::Object*) { return 5.0f; }, 7.0f),
              0.0f);
    ambrel::Object* source = nullptr;
    RectTransform* r = NewRect(world, "Sourced");
    auto* low = Add<FixedSizes>(r);
    low->Set(10, 10, 10, 0);
    // The getter may cast without a check because FixedSizes is the only size source on this rect.
    // The last argument receives the component whose value was taken.
    EXPECT_EQ(LayoutQuery::GetLayoutValue(
                  r, [](ambrel::Object* s) { return static_cast<FixedSizes*>(s)->wMin; }, 3.0f, source),
              10.0f);
    EXPECT_EQ(source, low);
}

TEST_F(LayoutRebuildTest, LayoutElementSettersMarkOnlyOnChangeAndDisabledElementsStopTheSizePass)
{
    RectTransform* root = NewRect(world, "Root");
    // With expansion off, the item can stay at its preferred width of 50 inside a root that is 100
    // wide.
    Add<VerticalLayoutGroup>(root)->set_expandChildWidth(false);
    RectTransform* item = NewRect(world, "Item", root);
    auto* element = Add<LayoutElement>(item);
    EXPECT_EQ(element->get_widthMin(), -1.0f);
    EXPECT_EQ(element->get_heightFlexible(), -1.0f);
    EXPECT_FALSE(element->get_excludeFromLayout());
    CanvasRebuildRegistry::RunRebuild();

    element->set_widthPreferred(-1); // unchanged: nothing queued
    EXPECT_EQ(QueuedRoots(), Lines{});
    element->set_widthPreferred(50);
    EXPECT_EQ(QueuedRoots(), (Lines{"Root"}));
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_EQ(Width(item), 50.0f) << "the group sized the item from the element";

    // The element is the item's only size source: disabled, the size pass
    // does not descend below the item.
    Add<FixedSizes>(NewRect(world, "Deep", item));
    element->set_enabled(false);
    Journal().clear();
    // Runs the passes at once instead of through the queue, so the journal can be read right
    // after.
    LayoutRebuildTask::RebuildNow(root);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Deep:sizeH"), 0);
    element->set_enabled(true);
    Journal().clear();
    LayoutRebuildTask::RebuildNow(root);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Deep:sizeH"), 1);
}
} // namespace

namespace
{
TEST_F(LayoutRebuildTest, ReappliedDrivenPropertiesMarkAndADestroyedRootIsDropped)
{
    RectTransform* root = NewRect(world, "Root");
    Add<FixedSizes>(root);
    Add<NotingChildDriver>(root);
    RectTransform* child = NewRect(world, "Child", root);
    CanvasRebuildRegistry::RunRebuild();
    LayoutRebuildTask::MarkForRebuild(child); // subscribes the handler on first use
    CanvasRebuildRegistry::RunRebuild();

    // The engine's event for a loaded or deactivated rect transform.
    RectTransform::SendReapplyDrivenProperties(child);
    EXPECT_EQ(QueuedRoots(), (Lines{"Root"}));
    // Kept so that the task can still be looked at after it has left the queue. Its text is read
    // while the root is still alive.
    ambrel::Object* task = CanvasRebuildRegistry::get_instance()->m_LayoutQueue->get_Item(0);
    EXPECT_EQ(ambrel::StringToUTF8(static_cast<LayoutRebuildTask*>(task)->ToString()), "(Layout Rebuilder for) Root");

    // The root goes while its task is still queued, so the next rebuild meets a task whose root is
    // dead.
    VE::EngineObject::DestroyImmediate(root->get_gameObject(), false);
    Journal().clear();
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_TRUE(Journal().empty()) << "no pass over a destroyed root";
    EXPECT_EQ(static_cast<LayoutRebuildTask*>(task)->m_Root, nullptr) << "the task went back to its pool";
}
} // namespace
