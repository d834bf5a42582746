// Horizontal and vertical layout groups: totals from the children, the
// blend between min and preferred sizes, sharing surplus by flexible weight,
// alignment of a smaller block, the cross axis, and which children count.
#include "tests/managed/ui/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace layouttest;
using VE::UI::CanvasRebuildRegistry;
using VE::UI::HorizontalLayoutGroup;
using VE::UI::LayoutElement;
using VE::UI::LayoutInsets;
using VE::UI::LayoutRebuildTask;
using VE::UI::LinearLayoutGroup;
using VE::UI::VerticalLayoutGroup;

// Each test gets its own world, and the fixture builds small rect trees in it, runs a layout pass
// and reads the results back as insets from the parent's left and top edges.
struct LayoutGroupTest : ::testing::Test
{
    uitest::UIWorld world;
    // Flushes whatever is still queued for rebuild, because several tests assert on the exact
    // content of the queue and an entry left behind would show up there.
    void SetUp() override { CanvasRebuildRegistry::RunRebuild(); }
    template <typename T> T* Add(RectTransform* r) { return world.Add<T>(r->get_gameObject()); }

    // A child with an element of these widths and heights (flexible unset).
    RectTransform* Child(RectTransform* parent, const char* name, float minW, float prefW, float minH = 0,
                         float prefH = 0)
    {
        // The 7 x 7 start size serves as a marker: no expected layout result here equals 7, so a
        // child that still measures 7 was not sized by the group.
        RectTransform* c = NewRect(world, name, parent, Vector2{7, 7});
        auto* e = Add<LayoutElement>(c);
        e->set_widthMin(minW);
        e->set_widthPreferred(prefW);
        e->set_heightMin(minH);
        e->set_heightPreferred(prefH);
        return c;
    }
    // The horizontal group of the examples: insets 10, spacing 5, children of
    // preferred widths 40 and 60, no expansion.
    HorizontalLayoutGroup* Row(RectTransform* rect, int32_t anchor)
    {
        // The group starts with both expand flags off, so its children have no flexible weight and
        // surplus space goes into alignment. Tests that want stretching switch a flag back on
        // after this call.
        auto* g = Add<HorizontalLayoutGroup>(rect);
        g->set_insets(LayoutInsets::New(10, 10, 10, 10));
        g->set_itemSpacing(5);
        g->set_expandChildWidth(false);
        g->set_expandChildHeight(false);
        g->set_childAnchor(anchor);
        return g;
    }
};

TEST_F(LayoutGroupTest, RowTotalsAndPlacementBetweenAndAboveThem)
{
    // Insets 10 + 10, spacing 5 and widths 40 + 60 give a preferred total of 125; the min total is
    // 25. At width 200 the spare 75 is split by the anchor's column: centred starts at 10 + 37.5 =
    // 47.5, right at 10 + 75 = 85. At 75 the blend is (75 - 25) / 100 = 0.5, so the widths are 20
    // and 30. At 225 the spare 100 is shared equally, giving 90 and 110.
    struct Case
    {
        const char* name;
        float width;
        int32_t anchor;
        bool expand;
        float x0, w0, x1, w1;
    } cases[] = {
        {"preferred fits, centred", 200, 1, false, 47.5f, 40, 92.5f, 60},
        {"preferred fits, left", 200, 0, false, 10, 40, 55, 60},
        {"lower right: against the right inset", 200, 8, false, 85, 40, 130, 60},
        {"between the totals: half way", 75, 1, false, 10, 20, 35, 30},
        {"below the min total: min sizes", 10, 0, false, 10, 0, 15, 0},
        {"expanded: surplus shared by weight", 225, 1, true, 10, 90, 105, 110},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(world, "Row", nullptr, Vector2{c.width, 100});
        HorizontalLayoutGroup* g = Row(rect, c.anchor);
        g->set_expandChildWidth(c.expand);
        RectTransform* a = Child(rect, "A", 0, 40);
        RectTransform* b = Child(rect, "B", 0, 60);
        LayoutRebuildTask::RebuildNow(rect);
        // Both children have min 0, so only the insets and the one gap remain: 20 + 5.
        EXPECT_EQ(g->get_widthMin(), 25.0f) << c.name;
        EXPECT_EQ(g->get_widthPreferred(), 125.0f) << c.name;
        // Expansion raises each child's unset weight to 1, hence 2 for two children. Without it
        // the unset weights count as 0, not as -1 each.
        EXPECT_EQ(g->get_widthFlexible(), c.expand ? 2.0f : 0.0f) << c.name;
        EXPECT_FLOAT_EQ(InsetLeft(a), c.x0) << c.name;
        EXPECT_FLOAT_EQ(Width(a), c.w0) << c.name;
        EXPECT_FLOAT_EQ(InsetLeft(b), c.x1) << c.name;
        EXPECT_FLOAT_EQ(Width(b), c.w1) << c.name;
    }
}

TEST_F(LayoutGroupTest, CrossAxisTakesThePreferredSizeAlignedOrFillsWhenExpanded)
{
    // The row of the anchor, anchor / 3, picks top, middle or bottom. The child needs 30 + 20
    // insets = 50 of the 100, so bottom lands at 10 + 50 = 60. Expanded, it takes the whole inner
    // height, 100 - 20 = 80.
    struct Case
    {
        const char* name;
        int32_t anchor;
        bool expand;
        float y, h;
    } cases[] = {
        {"top", 1, false, 10, 30},
        {"middle", 4, false, 35, 30}, // 10 + (100 - 50) x 0.5
        {"bottom", 7, false, 60, 30},
        {"expanded", 4, true, 10, 80},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(world, "Row", nullptr, Vector2{200, 100});
        // Has to follow Row(), which turns the flag off.
        Row(rect, c.anchor)->set_expandChildHeight(c.expand);
        RectTransform* a = Child(rect, "A", 0, 40, 0, 30);
        LayoutRebuildTask::RebuildNow(rect);
        EXPECT_FLOAT_EQ(InsetTop(a), c.y) << c.name;
        EXPECT_FLOAT_EQ(Height(a), c.h) << c.name;
    }
}

TEST_F(LayoutGroupTest, ColumnStacksFromTheTopWithSpacing)
{
    RectTransform* rect = NewRect(world, "Column", nullptr, Vector2{100, 300});
    auto* g = Add<VerticalLayoutGroup>(rect);
    // The arguments are left, right, top, bottom, and the four differ so that a mix-up between
    // them would change a checked number: left 4, top 8, inner width 100 - 4 - 6 = 90.
    g->set_insets(LayoutInsets::New(4, 6, 8, 2));
    g->set_itemSpacing(10);
    g->set_expandChildHeight(false);
    RectTransform* a = Child(rect, "A", 0, 0, 20, 50);
    RectTransform* b = Child(rect, "B", 0, 0, 0, 70);
    LayoutRebuildTask::RebuildNow(rect);
    // Only A has a min height, but the gap between the two still counts: 10 + 20 + 10 = 40.
    EXPECT_EQ(g->get_heightMin(), 8 + 2 + 20 + 10 + 0.0f);
    EXPECT_EQ(g->get_heightPreferred(), 8 + 2 + 50 + 10 + 70.0f);
    EXPECT_FLOAT_EQ(InsetTop(a), 8);
    EXPECT_FLOAT_EQ(Height(a), 50);
    // Top inset 8, A's height 50 and the spacing 10. The 160 units left over in the height of 300
    // stay below B, since no child has flexible height.
    EXPECT_FLOAT_EQ(InsetTop(b), 68);
    EXPECT_FLOAT_EQ(Height(b), 70);
    // Width: expanded by default, so each fills the inner width.
    EXPECT_FLOAT_EQ(InsetLeft(a), 4);
    EXPECT_FLOAT_EQ(Width(a), 90);
}

TEST_F(LayoutGroupTest, ExcludedAndInactiveChildrenAreLeftAlone)
{
    RectTransform* rect = NewRect(world, "Row", nullptr, Vector2{200, 100});
    HorizontalLayoutGroup* g = Row(rect, 0);
    RectTransform* a = Child(rect, "A", 0, 40);
    RectTransform* excluded = Child(rect, "Excluded", 0, 30);
    // Exclusion and inactivity are separate reasons to be skipped. Both children sit between A and
    // B, so counting either one would push B to the right and widen the preferred total.
    excluded->GetComponent<LayoutElement>()->set_excludeFromLayout(true);
    RectTransform* inactive = Child(rect, "Inactive", 0, 30);
    inactive->get_gameObject()->SetActive(false);
    RectTransform* b = Child(rect, "B", 0, 60);
    LayoutRebuildTask::RebuildNow(rect);
    // 10 + 40 + 5: a skipped child takes up neither width nor a gap.
    EXPECT_FLOAT_EQ(InsetLeft(b), 55) << "B follows A directly";
    EXPECT_EQ(g->get_widthPreferred(), 125.0f);
    EXPECT_EQ(excluded->get_sizeDelta().x, 7.0f) << "not sized";
    EXPECT_EQ(inactive->get_sizeDelta().x, 7.0f) << "not sized";
    // Still excluded while its element is disabled; a second element that does
    // not exclude takes it back in.
    excluded->GetComponent<LayoutElement>()->set_enabled(false);
    LayoutRebuildTask::RebuildNow(rect);
    EXPECT_EQ(excluded->get_sizeDelta().x, 7.0f);
    // The new element has no sizes set, so the child adds just one more spacing to the total.
    Add<LayoutElement>(excluded);
    LayoutRebuildTask::RebuildNow(rect);
    EXPECT_EQ(g->get_widthPreferred(), 125.0f + 5.0f) << "counted now, with no width of its own";
    (void)a;
}

TEST_F(LayoutGroupTest, NestedGroupsWrapTheirChildrenAndNoChildrenGiveTheInsets)
{
    RectTransform* outer = NewRect(world, "Outer", nullptr, Vector2{300, 300});
    auto* column = Add<VerticalLayoutGroup>(outer);
    // With expansion on, the column would stretch the row to its full 300 instead of leaving it at
    // its preferred 125 x 50.
    column->set_expandChildWidth(false);
    column->set_expandChildHeight(false);
    RectTransform* rowRect = NewRect(world, "Row", outer);
    HorizontalLayoutGroup* row = Row(rowRect, 0);
    Child(rowRect, "A", 0, 40, 0, 30);
    Child(rowRect, "B", 0, 60, 0, 20);
    // Marking a leaf queues the outer group; one pass sizes the row from its
    // children and the column from the row.
    LayoutRebuildTask::MarkForRebuild(rowRect->GetChild(0)->GetComponent<RectTransform>());
    CanvasRebuildRegistry::RunRebuild();
    // Across the row the tallest child counts, not the sum: 30 + 20 insets.
    EXPECT_EQ(row->get_heightPreferred(), 50.0f);
    EXPECT_FLOAT_EQ(Width(rowRect), 125);
    EXPECT_FLOAT_EQ(Height(rowRect), 50);
    EXPECT_EQ(column->get_widthPreferred(), 125.0f);

    RectTransform* empty = NewRect(world, "Empty", nullptr, Vector2{50, 50});
    HorizontalLayoutGroup* none = Row(empty, 4);
    LayoutRebuildTask::RebuildNow(empty);
    // Counting gaps as children minus one would give -1 for an empty group and a total of 15.
    EXPECT_EQ(none->get_widthMin(), 20.0f) << "the insets; no spacing taken off";
    EXPECT_EQ(none->get_widthPreferred(), 20.0f);
    EXPECT_EQ(none->get_heightPreferred(), 20.0f);
}

TEST_F(LayoutGroupTest, SettersMarkDirtyOnlyOnChange)
{
    RectTransform* rect = NewRect(world, "Row", nullptr, Vector2{200, 100});
    HorizontalLayoutGroup* g = Row(rect, 0);
    // Kept so that the same object can be assigned again below; the setter compares objects, not
    // the four numbers in them.
    LayoutInsets* insets = g->get_insets();
    // Building the row has queued it, and the checks below need an empty queue to start from.
    CanvasRebuildRegistry::RunRebuild();
    g->set_itemSpacing(5);
    g->set_childAnchor(0);
    g->set_insets(insets);
    g->set_expandChildWidth(false);
    EXPECT_TRUE(QueuedRoots().empty());
    g->set_childAnchor(2);
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Row"});
    // Without emptying the queue here, the next check would pass on the entry left by the anchor
    // change.
    CanvasRebuildRegistry::RunRebuild();
    g->set_insets(LayoutInsets::New(10, 10, 10, 10)); // another object: a change
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Row"});
    CanvasRebuildRegistry::RunRebuild();
    g->set_enabled(false); // disabling rebuilds what contained the group
    EXPECT_TRUE(QueuedRoots().empty()) << "no driver left on a root without a parent group";
}
} // namespace

namespace
{
TEST_F(LayoutGroupTest, ASteadyRelayoutAllocatesNothing)
{
    RectTransform* rect = NewRect(world, "Column", nullptr, Vector2{200, 300});
    auto* column = Add<VerticalLayoutGroup>(rect);
    column->set_itemSpacing(3);
    column->set_expandChildHeight(false);
    std::vector<LayoutElement*> elements;
    for (const char* name : {"A", "B", "C"})
        elements.push_back(Child(rect, name, 10, 40, 5, 20)->GetComponent<LayoutElement>());
    float preferred = 40;
    auto relayout = [&]
    {
        // The value has to differ on each call, since a setter given the same value marks nothing
        // and the measured pass would then do no work.
        preferred += 1;
        elements[1]->set_widthPreferred(preferred); // marks the column
        CanvasRebuildRegistry::RunRebuild();
    };
    relayout();
    relayout(); // pools and lists have grown to their steady size
    // The baseline is read after two warm-up passes, so growth of reused buffers is not counted
    // against the third.
    const int64_t before = ambrel::GetTotalAllocatedBytes();
    relayout();
    EXPECT_EQ(ambrel::GetTotalAllocatedBytes() - before, 0);
    // Shows that the measured pass did lay out the column: C sits below two children of 20 and two
    // gaps of 3, at 46.
    EXPECT_FLOAT_EQ(InsetTop(rect->GetChild(2)->GetComponent<RectTransform>()), 2 * (20 + 3));
}
} // namespace

namespace
{
TEST_F(LayoutGroupTest, OnlyTheOutermostGroupMarksItselfWhenItsRectChanges)
{
    RectTransform* outer = NewRect(world, "Outer", nullptr, Vector2{300, 300});
    auto* outerGroup = Add<VerticalLayoutGroup>(outer);
    RectTransform* inner = NewRect(world, "Inner", outer);
    auto* innerGroup = Add<HorizontalLayoutGroup>(inner);
    // Adding the groups has queued work; it is run here so that only the resizes below can fill
    // the queue.
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_TRUE(outerGroup->get_isOutermostGroup());
    EXPECT_FALSE(innerGroup->get_isOutermostGroup());

    // The inner group notices the change but leaves marking to the outermost one, so the queue
    // stays empty.
    inner->set_sizeDelta(Vector2{50, 60});
    EXPECT_TRUE(QueuedRoots().empty()) << "a nested group is rebuilt from its root";
    outer->set_sizeDelta(Vector2{310, 300});
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Outer"});
    CanvasRebuildRegistry::RunRebuild();

    // A disabled parent group still makes the inner one nested, but no
    // longer carries the chain: marking the inner group queues it alone.
    outerGroup->set_enabled(false);
    CanvasRebuildRegistry::RunRebuild();
    // Being nested depends on the parent having a group at all, while the walk that picks the root
    // to queue passes only through enabled ones.
    EXPECT_FALSE(innerGroup->get_isOutermostGroup());
    innerGroup->set_itemSpacing(9);
    EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Inner"});
}
} // namespace
