// Grid layout group: counts of columns and rows under each rule, fill order
// from each corner, alignment of a partly filled block, and grids whose cell
// sizes or counts are zero or negative, which lay out nothing and stay finite.
#include "managed/ui/GridLayoutGroup.h"
#include "tests/managed/ui/LayoutTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace layouttest;
using VE::UI::CanvasRebuildRegistry;
using VE::UI::GridCountRule;
using VE::UI::GridFillAxis;
using VE::UI::GridLayoutGroup;
using VE::UI::GridStartCorner;
using VE::UI::LayoutInsets;
using VE::UI::LayoutRebuildTask;

// Each test builds a root rect, attaches a configured group with Grid, adds plain rects with
// Children, then runs LayoutRebuildTask::RebuildNow and reads back the group's sizes and the
// children's insets. Settings and children have to be in place before the rebuild, because the
// expectations describe what that one pass wrote. The rebuild registry is reached through static
// calls and so outlives a single test, while the world belongs to the fixture.
struct GridTest : ::testing::Test
{
    uitest::UIWorld world;
    // Runs whatever is still queued in the shared registry, so the test body starts after that
    // work and not in the middle of it.
    void SetUp() override { CanvasRebuildRegistry::RunRebuild(); }

    // Insets, count rule, corner and child anchor keep their defaults here; a test that depends on
    // one sets it afterwards, before the rebuild.
    GridLayoutGroup* Grid(RectTransform* rect, Vector2 cell, Vector2 spacing)
    {
        auto* g = world.Add<GridLayoutGroup>(rect->get_gameObject());
        g->set_cellExtent(cell);
        g->set_cellSpacing(spacing);
        return g;
    }
    // The 7 x 7 size matches no cell size used in these tests, so a child still 7 wide after a
    // rebuild was not laid out.
    std::vector<RectTransform*> Children(RectTransform* parent, int n)
    {
        std::vector<RectTransform*> children;
        for (int i = 0; i < n; ++i)
            children.push_back(NewRect(world, ("C" + std::to_string(i)).c_str(), parent, Vector2{7, 7}));
        return children;
    }
    // (column, row) of a child from its insets.
    static std::pair<int, int> Cell(RectTransform* c, float startX, float startY, float stepX, float stepY)
    {
        // Inverts the placement: with a start of 0 and a step of 55, a left inset of 110 is column
        // 2. Rounding absorbs float error but also hides offsets under half a step, and both steps
        // must be non-zero.
        return {int(std::lround((InsetLeft(c) - startX) / stepX)), int(std::lround((InsetTop(c) - startY) / stepY))};
    }
};

TEST_F(GridTest, CountsFollowTheRuleAndTheAvailableWidth)
{
    struct Case
    {
        const char* name;
        int children;
        GridCountRule rule;
        int32_t fixed;
        float width;
        // The sizes are n cells plus n - 1 gaps: three columns give 3 * 100 + 2 * 10 = 320. With
        // no fixed count the minimum is one column, 100, even without children, while the
        // preferred width of zero columns is 0 - 10 = -10.
        float widthMin, widthPreferred, height;
    } cases[] = {
        // 3 columns fit in 330; preferred sqrt: 3 columns; 3 rows.
        {"none: 7 in 330", 7, GridCountRule::None, 2, 330, 100, 320, 320},
        {"columns 2: 3 rows", 5, GridCountRule::ColumnCount, 2, 500, 210, 210, 320},
        {"rows 2: 3 columns", 5, GridCountRule::RowCount, 2, 500, 320, 320, 210},
        {"none, no children: insets minus spacing", 0, GridCountRule::None, 2, 330, 100, -10, -10},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(world, "Grid", nullptr, Vector2{c.width, 600});
        GridLayoutGroup* g = Grid(rect, Vector2{100, 100}, Vector2{10, 10});
        g->set_countRule(c.rule);
        g->set_fixedCount(c.fixed);
        Children(rect, c.children);
        LayoutRebuildTask::RebuildNow(rect);
        EXPECT_FLOAT_EQ(g->get_widthMin(), c.widthMin) << c.name;
        EXPECT_FLOAT_EQ(g->get_widthPreferred(), c.widthPreferred) << c.name;
        EXPECT_EQ(g->get_widthFlexible(), -1.0f) << c.name;
        // Minimum and preferred height share one expected value, since the rows follow from the
        // column count already settled: 7 children in 3 columns need 3 rows, 320.
        EXPECT_FLOAT_EQ(g->get_heightMin(), c.height) << c.name;
        EXPECT_FLOAT_EQ(g->get_heightPreferred(), c.height) << c.name;
    }
}

TEST_F(GridTest, FillOrderFromEachCorner)
{
    using Cells = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        GridStartCorner corner;
        GridFillAxis fill;
        GridCountRule rule;
        // Expected (column, row) of each child in child order, counted from the top left whichever
        // corner the fill starts at. From the top right with three columns, child 0 is in column 2
        // and child 3 wraps to (2, 1).
        Cells cells;
    } cases[] = {
        {"rows from the top left",
         GridStartCorner::TopLeft,
         GridFillAxis::Horizontal,
         GridCountRule::ColumnCount,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
        {"rows from the top right",
         GridStartCorner::TopRight,
         GridFillAxis::Horizontal,
         GridCountRule::ColumnCount,
         {{2, 0}, {1, 0}, {0, 0}, {2, 1}}},
        {"rows from the bottom left",
         GridStartCorner::BottomLeft,
         GridFillAxis::Horizontal,
         GridCountRule::ColumnCount,
         {{0, 1}, {1, 1}, {2, 1}, {0, 0}}},
        {"columns of two rows",
         GridStartCorner::TopLeft,
         GridFillAxis::Vertical,
         GridCountRule::RowCount,
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"columns from the bottom right",
         GridStartCorner::BottomRight,
         GridFillAxis::Vertical,
         GridCountRule::RowCount,
         {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(world, "Grid", nullptr, Vector2{1000, 1000});
        GridLayoutGroup* g = Grid(rect, Vector2{50, 40}, Vector2{5, 4});
        g->set_originCorner(c.corner);
        g->set_fillAxis(c.fill);
        g->set_countRule(c.rule);
        // Four children in three columns leave the second row partly filled, while two rows give a
        // full 2 x 2 block.
        g->set_fixedCount(c.rule == GridCountRule::ColumnCount ? 3 : 2);
        std::vector<RectTransform*> children = Children(rect, 4);
        LayoutRebuildTask::RebuildNow(rect);
        for (size_t i = 0; i < children.size(); ++i)
        {
            // The steps are cell plus spacing, 50 + 5 and 40 + 4. The start stays 0, 0 for every
            // corner: the corner only orders cells inside the block, so the first child from the
            // bottom left has a top inset of 44, not one near the rect's bottom edge at 1000.
            EXPECT_EQ(Cell(children[i], 0, 0, 55, 44), c.cells[i]) << c.name << ", child " << i;
            EXPECT_EQ(Width(children[i]), 50.0f);
            EXPECT_EQ(Height(children[i]), 40.0f);
        }
    }
}

// Nine columns fit in the padded width of 980, but two children use only two. Centring all nine
// would start at 20; centring the used block starts at 20 + 385 = 405, with the second child at
// 515.
TEST_F(GridTest, APartlyFilledBlockIsAlignedNotSpread)
{
    RectTransform* rect = NewRect(world, "Grid", nullptr, Vector2{1000, 300});
    GridLayoutGroup* g = Grid(rect, Vector2{100, 100}, Vector2{10, 0});
    g->set_insets(LayoutInsets::New(20, 0, 5, 0));
    g->set_childAnchor(4); // middle centre
    std::vector<RectTransform*> children = Children(rect, 2);
    LayoutRebuildTask::RebuildNow(rect);
    // Two used columns: a block of 210 in the padded width, centred.
    const float startX = 20 + (1000 - 230) * 0.5f;
    // The 105 is the top inset of 5 plus one row of 100, so the row starts at 5 + 97.5 = 102.5.
    const float startY = 5 + (300 - 105) * 0.5f;
    EXPECT_FLOAT_EQ(InsetLeft(children[0]), startX);
    EXPECT_FLOAT_EQ(InsetLeft(children[1]), startX + 110);
    EXPECT_FLOAT_EQ(InsetTop(children[0]), startY);
    EXPECT_FLOAT_EQ(InsetTop(children[1]), startY);
}

TEST_F(GridTest, ZeroOrNegativeCellsAndCountsGiveAnEmptyFiniteLayout)
{
    // A zero cell beside a spacing of 10 still has a positive step of 10, yet the grid must come
    // out empty: the cell size itself decides, not only the step.
    struct Case
    {
        const char* name;
        Vector2 cell, spacing;
        GridCountRule rule;
        int32_t storedCount; // written as stored data, past the setter
    } cases[] = {
        {"zero cell width", {0, 100}, {10, 10}, GridCountRule::None, 2},
        {"zero cell height", {100, 0}, {10, 10}, GridCountRule::None, 2},
        {"negative cell", {-50, -50}, {10, 10}, GridCountRule::None, 2},
        {"zero cell and spacing", {0, 0}, {0, 0}, GridCountRule::None, 2},
        {"zero column count", {100, 100}, {10, 10}, GridCountRule::ColumnCount, 0},
        {"negative column count", {100, 100}, {10, 10}, GridCountRule::ColumnCount, -3},
        {"zero row count", {100, 100}, {10, 10}, GridCountRule::RowCount, 0},
        {"negative row count", {100, 100}, {10, 10}, GridCountRule::RowCount, -1},
        {"zero cell under a fixed count", {0, 0}, {10, 10}, GridCountRule::ColumnCount, 3},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(world, "Grid", nullptr, Vector2{400, 400});
        GridLayoutGroup* g = Grid(rect, c.cell, c.spacing);
        g->set_insets(LayoutInsets::New(3, 4, 5, 6));
        g->set_countRule(c.rule);
        // set_fixedCount raises such values to 1, so a zero or negative count reaches the layout
        // only through the field.
        g->m_FixedCount = c.storedCount;
        std::vector<RectTransform*> children = Children(rect, 5);
        // Taken before the rebuild, as the comparison below needs the position the child had on
        // creation.
        const Vector2 before = children[3]->get_anchoredPosition();
        LayoutRebuildTask::RebuildNow(rect);
        // Only the insets remain: 3 + 4 across and 5 + 6 down, with no spacing subtracted.
        EXPECT_EQ(g->get_widthMin(), 7.0f) << c.name;
        EXPECT_EQ(g->get_widthPreferred(), 7.0f) << c.name;
        EXPECT_EQ(g->get_heightMin(), 11.0f) << c.name;
        EXPECT_EQ(g->get_heightPreferred(), 11.0f) << c.name;
        for (RectTransform* child : children)
        {
            // This 7 is the width given by Children, not the inset sum above, which merely has the
            // same value.
            EXPECT_EQ(child->get_sizeDelta().x, 7.0f) << c.name << ": no cell is laid out";
            EXPECT_TRUE(std::isfinite(InsetLeft(child)) && std::isfinite(InsetTop(child))) << c.name;
        }
        EXPECT_EQ(children[3]->get_anchoredPosition(), before) << c.name;
    }
}

TEST_F(GridTest, NonPositiveStepPutsEveryChildInOneLineAndSettersClampTheCount)
{
    // Positive cells with a spacing that cancels them: one row of five.
    RectTransform* rect = NewRect(world, "Grid", nullptr, Vector2{100, 400});
    // The horizontal step is 20 - 20 = 0 although the cell is positive, so dividing the width by
    // it gives no usable column count. All five children must share one row instead.
    GridLayoutGroup* g = Grid(rect, Vector2{20, 20}, Vector2{-20, 0});
    std::vector<RectTransform*> children = Children(rect, 5);
    LayoutRebuildTask::RebuildNow(rect);
    for (RectTransform* child : children)
        EXPECT_FLOAT_EQ(InsetTop(child), InsetTop(children[0]));
    EXPECT_TRUE(std::isfinite(g->get_heightPreferred()));
    // INT32_MIN has no positive counterpart in 32 bits, so it covers the far end of the range that
    // the setter must raise to 1.
    for (int32_t value : {0, -5, INT32_MIN})
    {
        g->set_fixedCount(value);
        EXPECT_EQ(g->get_fixedCount(), 1) << value;
    }
    g->set_fixedCount(4);
    EXPECT_EQ(g->get_fixedCount(), 4);
}
} // namespace
