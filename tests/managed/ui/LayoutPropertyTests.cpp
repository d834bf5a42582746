// Layout groups under random inputs: horizontal, vertical and grid groups,
// some nested, some wrapped by a content size fitter, with random child
// sizes, paddings, spacing, alignment and expand flags, over seeded rounds.
// Every rect stays finite; where a group has room its children lie inside
// its padded rect, end to end with the spacing between them; children that
// are excluded or inactive keep their rects; a second pass moves nothing.
// "Wild" rounds add negative paddings, spacings, rect sizes and cells, and
// check only what holds whatever the input. And the one-walk size query the
// groups use gives what the three single queries give.
#include "managed/ui/GridLayoutGroup.h"
#include "managed/ui/LayoutFitters.h"
#include "tests/managed/ui/LayoutTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace
{
using namespace layouttest;
using VE::UI::CanvasRebuildRegistry;
using VE::UI::ContentSizeFitter;
using VE::UI::GridCountRule;
using VE::UI::GridFillAxis;
using VE::UI::GridLayoutGroup;
using VE::UI::GridStartCorner;
using VE::UI::HorizontalLayoutGroup;
using VE::UI::LayoutElement;
using VE::UI::LayoutGroupBase;
using VE::UI::LayoutInsets;
using VE::UI::LayoutQuery;
using VE::UI::LayoutRebuildTask;
using VE::UI::LinearLayoutGroup;
using VE::UI::SizeFitMode;
using VE::UI::VerticalLayoutGroup;

// Random integers from 0 to 2 are cast to this type, so the values must stay contiguous from 0,
// and the ranges drawn in BuildGroup and Build must grow with it.
enum class Kind
{
    Horizontal,
    Vertical,
    Grid
};

const char* KindName(Kind k)
{
    return k == Kind::Horizontal ? "horizontal" : k == Kind::Vertical ? "vertical" : "grid";
}

// What a rect transform holds, to tell whether a pass touched it.
struct Snapshot
{
    // The pivot is left out, so a pass that changed only the pivot would not be noticed by the
    // comparison.
    Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
    static Snapshot Of(RectTransform* r)
    {
        return {r->get_anchorMin(), r->get_anchorMax(), r->get_anchoredPosition(), r->get_sizeDelta()};
    }
    // Compares exactly, without a tolerance: an untouched rect must keep its very bits of value,
    // and a repeated pass must compute the same floats. A NaN is unequal to itself, so it also
    // counts as a difference.
    bool operator==(const Snapshot& o) const
    {
        auto same = [](Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; };
        return same(anchorMin, o.anchorMin) && same(anchorMax, o.anchorMax) &&
               same(anchoredPosition, o.anchoredPosition) && same(sizeDelta, o.sizeDelta);
    }
};

// One direct child of a group, with its state from before the first pass. The flag covers the
// child's own state only; whether the group itself is active is checked separately in Check.
struct Child
{
    RectTransform* rect;
    bool laidOut; // active and not excluded
    Snapshot before;
};

// What the generator built, kept so that Check can work out the expected layout without walking
// the hierarchy again.
struct Group
{
    Kind kind;
    RectTransform* rect;
    LayoutGroupBase* group;
    std::vector<Child> children;
};

// State of one seeded scene. The generator functions draw from the one rng, so adding, removing or
// reordering a draw changes what all later draws in that round produce. The test fills it as an
// aggregate, which makes the order of the members matter.
struct Round
{
    std::mt19937 rng;
    bool wild;
    std::vector<Group> groups; // the root group first
    // Holds the root and each generated child, laid out or not, so finiteness and the second pass
    // are checked on skipped rects too.
    std::vector<RectTransform*> rects;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // A LayoutElement value: often unset (-1) or 0, otherwise a size; wild
    // rounds reach far and below zero (which also means unset).
    float SizeValue(float hi)
    {
        // Out of ten values two are unset, one is 0 and seven are sizes. In wild rounds one of
        // those seven comes from the range -100000 to 100000 instead.
        const int kind = Int(0, 9);
        if (kind < 2)
            return -1.0f;
        if (kind == 2)
            return 0.0f;
        // Ordinary sizes are whole numbers, which floats add without rounding error at this scale.
        return wild && kind == 9 ? Uniform(-1e5f, 1e5f) : std::round(Uniform(0.0f, hi));
    }
    float FlexibleValue()
    {
        const int kind = Int(0, 5);
        // Weights are multiples of a quarter from 0 to 3, which binary floats hold exactly. Values
        // below 1 matter because expansion lifts them to 1, while larger ones stay.
        return kind < 2 ? -1.0f : kind == 2 ? 0.0f : std::round(Uniform(0.0f, 3.0f) * 4.0f) / 4.0f;
    }
    int32_t Inset() { return wild ? Int(-30, 30) : Int(0, 20); }
};

bool Finite(Vector2 v)
{
    // Rejects NaN as well as both infinities, which plain range comparisons could let through.
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(VE::Rect r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Lets the checks be written once and run for both axes: 0 is horizontal, 1 is vertical.
float Size(RectTransform* r, int axis)
{
    return axis == 0 ? Width(r) : Height(r);
}

// Inset of a placed child from its parent's left (axis 0) or top edge.
float Inset(RectTransform* r, int axis)
{
    return axis == 0 ? InsetLeft(r) : InsetTop(r);
}

// Build makes a random tree, and Check compares the laid-out rects with rules worked out here from
// the children's size queries, rather than with stored results.
struct LayoutPropertyTest : ::testing::Test
{
    uitest::UIWorld world;
    void SetUp() override { CanvasRebuildRegistry::RunRebuild(); }
    template <typename T> T* Add(RectTransform* r) { return world.Add<T>(r->get_gameObject()); }

    RectTransform* NewChildRect(Round& round, const std::string& name, RectTransform* parent)
    {
        // A negative size is possible only in wild rounds.
        const float lo = round.wild ? -50.0f : 0.0f;
        RectTransform* r =
            NewRect(world, name.c_str(), parent, Vector2{round.Uniform(lo, 80.0f), round.Uniform(lo, 80.0f)});
        // The pivot and position are random because a laid-out child must land in the right place
        // whatever they were, and a skipped child must still have its position afterwards.
        r->set_pivot(Vector2{round.Uniform(0.0f, 1.0f), round.Uniform(0.0f, 1.0f)});
        r->set_anchoredPosition(Vector2{round.Uniform(-40.0f, 40.0f), round.Uniform(-40.0f, 40.0f)});
        round.rects.push_back(r);
        return r;
    }

    LayoutGroupBase* AddGroup(Round& round, Kind kind, RectTransform* rect)
    {
        LayoutGroupBase* g = nullptr;
        if (kind == Kind::Grid)
        {
            auto* grid = Add<GridLayoutGroup>(rect);
            // Half of the wild grids may get zero or negative cells. The rest keep cells of at
            // least 1, so wild spacing and insets are also exercised with usable cells.
            const bool degenerate = round.wild && round.Chance(0.5);
            const float lo = degenerate ? -40.0f : 1.0f;
            grid->set_cellExtent(Vector2{std::round(round.Uniform(lo, 60.0f)), std::round(round.Uniform(lo, 60.0f))});
            const float spacingLo = round.wild ? -30.0f : 0.0f;
            grid->set_cellSpacing(
                Vector2{std::round(round.Uniform(spacingLo, 12.0f)), std::round(round.Uniform(spacingLo, 12.0f))});
            // The casts rely on each drawn range matching its enum: four corners, two fill axes
            // and three count rules.
            grid->set_originCorner(GridStartCorner(round.Int(0, 3)));
            grid->set_fillAxis(GridFillAxis(round.Int(0, 1)));
            grid->set_countRule(GridCountRule(round.Int(0, 2)));
            grid->set_fixedCount(round.Int(1, 5));
            if (round.wild && round.Chance(0.2))
                grid->m_FixedCount = round.Int(-3, 0); // as stored data, past the setter
            g = grid;
        }
        else
        {
            // One branch is cast to the base class because the conditional operator needs a common
            // type; the other pointer then converts by itself.
            LinearLayoutGroup* linear = kind == Kind::Horizontal ? static_cast<LinearLayoutGroup*>(
                                                                       Add<HorizontalLayoutGroup>(rect))
                                                                 : Add<VerticalLayoutGroup>(rect);
            // Tame spacing is a whole number of at least 0. Wild spacing may be negative and
            // fractional, so children can overlap.
            linear->set_itemSpacing(round.wild ? round.Uniform(-20.0f, 20.0f) : std::round(round.Uniform(0.0f, 12.0f)));
            linear->set_expandChildWidth(round.Chance(0.5));
            linear->set_expandChildHeight(round.Chance(0.5));
            g = linear;
        }
        g->set_insets(LayoutInsets::New(round.Inset(), round.Inset(), round.Inset(), round.Inset()));
        // The nine anchors run row by row: the remainder by 3 gives the column and the quotient
        // the row, as the checks below read them.
        g->set_childAnchor(round.Int(0, 8));
        return g;
    }

    // A group of random children; depth 0 may nest one more level.
    void BuildGroup(Round& round, Kind kind, RectTransform* rect, int depth)
    {
        // The group is recorded before its children are built, which keeps the root at the front
        // of the list, where Check and the test look for it.
        round.groups.push_back({kind, rect, AddGroup(round, kind, rect), {}});
        // An index is kept instead of a reference, because building a nested group appends to the
        // same vector and may move its elements.
        const size_t index = round.groups.size() - 1;
        const int n = round.Int(0, depth == 0 ? 8 : 4);
        for (int i = 0; i < n; ++i)
        {
            const std::string name = uitest::NameOf(rect) + "." + std::to_string(i);
            RectTransform* c = NewChildRect(round, name, rect);
            bool laidOut = true;
            // Only children of the root can become groups, so the tree is at most two groups deep.
            if (depth == 0 && round.Chance(0.2))
                BuildGroup(round, Kind(round.Int(0, 2)), c, depth + 1);
            // A quarter of the children get no element at all, and a nested group may get one on
            // top of its own computed sizes.
            if (round.Chance(0.75))
            {
                auto* e = Add<LayoutElement>(c);
                // Min and preferred are drawn independently, so a min larger than the preferred
                // size does occur and the layout has to cope with it.
                e->set_widthMin(round.SizeValue(60));
                e->set_heightMin(round.SizeValue(60));
                e->set_widthPreferred(round.SizeValue(140));
                e->set_heightPreferred(round.SizeValue(140));
                e->set_widthFlexible(round.FlexibleValue());
                e->set_heightFlexible(round.FlexibleValue());
                if (round.Chance(0.1))
                {
                    e->set_excludeFromLayout(true);
                    laidOut = false;
                }
            }
            if (round.Chance(0.08))
            {
                c->get_gameObject()->SetActive(false);
                laidOut = false;
            }
            // The snapshot comes last, after the nested group and the flags are in place and
            // before any pass has run, so it is the state a skipped child must still have at the
            // end.
            round.groups[index].children.push_back({c, laidOut, Snapshot::Of(c)});
        }
    }

    void Build(Round& round, int seed)
    {
        // Wild roots can start with a negative width or height, down to -100.
        const float lo = round.wild ? -100.0f : 0.0f;
        RectTransform* root = NewRect(world, ("Root" + std::to_string(seed)).c_str(), nullptr,
                                      Vector2{round.Uniform(lo, 500.0f), round.Uniform(lo, 500.0f)});
        round.rects.push_back(root);
        BuildGroup(round, Kind(round.Int(0, 2)), root, 0);
        // Added after the group, on the same rect, so about a third of the roots size themselves
        // from their own content, while their children are placed inside the resulting size.
        if (round.Chance(0.3))
        {
            auto* fitter = Add<ContentSizeFitter>(root);
            fitter->set_widthFit(SizeFitMode(round.Int(0, 2)));
            fitter->set_heightFit(SizeFitMode(round.Int(0, 2)));
        }
    }

    // ---- invariants ------------------------------------------------------------------------------------

    static void CheckLinear(const Round& round, const Group& g, int axis)
    {
        // The cast relies on Check sending only horizontal and vertical groups here.
        auto* linear = static_cast<LinearLayoutGroup*>(g.group);
        const bool vertical = g.kind == Kind::Vertical;
        // True for axis 1 of a vertical group and axis 0 of a horizontal one, the direction in
        // which children follow each other.
        const bool main = (axis == 1) == vertical;
        LayoutInsets* insets = g.group->get_insets();
        const float start = float(axis == 0 ? insets->m_Left : insets->m_Top);
        const float endInset = float(axis == 0 ? insets->m_Right : insets->m_Bottom);
        const float pad = start + endInset;
        const float spacing = linear->get_itemSpacing();
        const bool expand = axis == 0 ? linear->get_expandChildWidth() : linear->get_expandChildHeight();
        // Turns the anchor into the share of spare space placed before the children. Anchor 5
        // gives 5 % 3 = 2, so 1.0 (right), on the horizontal axis and 5 / 3 = 1, so 0.5 (middle),
        // on the vertical one.
        const float fraction = axis == 0 ? float(g.group->get_childAnchor() % 3) * 0.5f
                                         : float(g.group->get_childAnchor() / 3) * 0.5f;
        const float size = Size(g.rect, axis);
        // Staying inside the padded rect can be expected only without negative spacing or insets;
        // a negative inset, for one, moves the padded edge outside the rect.
        const bool tame = spacing >= 0.0f && insets->m_Left >= 0 && insets->m_Right >= 0 && insets->m_Top >= 0 &&
                          insets->m_Bottom >= 0;

        struct Placed
        {
            float min, preferred, flexible, position, size;
        };
        std::vector<Placed> placed;
        // The magnitude adds up the sizes that enter the arithmetic, so that the tolerance can
        // grow with them.
        float sumMin = 0, sumPreferred = 0, flexibleTotal = 0, magnitude = std::fabs(size) + pad;
        for (const Child& c : g.children)
        {
            // Skipped children must not add a size or a gap to the expected totals.
            if (!c.laidOut)
                continue;
            Placed p;
            // Asked after the pass, so that a nested group reports the totals just computed for
            // it.
            p.min = LayoutQuery::GetAxisMin(c.rect, axis);
            p.preferred = LayoutQuery::GetAxisPreferred(c.rect, axis);
            p.flexible = LayoutQuery::GetAxisFlexible(c.rect, axis);
            // Mirrors the expand flag: a weight of 0.25 or an unset one counts as 1, and 2.5 stays
            // 2.5.
            if (expand)
                p.flexible = std::max(p.flexible, 1.0f);
            // Placed from the parent's left or top edge: both anchors there.
            const float edge = axis == 0 ? 0.0f : 1.0f;
            // The vertical anchor is 1 for the top because y grows upwards in rect space.
            EXPECT_EQ(axis == 0 ? c.rect->get_anchorMin().x : c.rect->get_anchorMin().y, edge) << uitest::NameOf(c.rect);
            EXPECT_EQ(axis == 0 ? c.rect->get_anchorMax().x : c.rect->get_anchorMax().y, edge) << uitest::NameOf(c.rect);
            p.position = Inset(c.rect, axis);
            p.size = Size(c.rect, axis);
            sumMin += p.min;
            sumPreferred += p.preferred;
            flexibleTotal += p.flexible;
            magnitude += std::fabs(p.preferred) + std::fabs(spacing);
            placed.push_back(p);
        }
        // For a size of 400, insets of 20 and two children of preferred size 100 with spacing 5,
        // the magnitude is 420 + 210 = 630 and the tolerance about 0.063.
        const float eps = 1e-4f * (1.0f + magnitude);
        const int n = int(placed.size());
        const std::string where = std::string(KindName(g.kind)) + " group " + uitest::NameOf(g.rect) + ", axis " +
                                  std::to_string(axis) + (main ? " (main)" : " (cross)");
        // This holds whatever the available space: a group that is too small lets its children
        // overflow rather than shrink below their min.
        for (int i = 0; i < n; ++i)
            EXPECT_GE(placed[i].size, placed[i].min - eps) << where << ": child " << i << " below its min";
        // Leaves before the formulas with n - 1 gaps and the calls to front() and back(), which
        // need at least one child.
        if (n == 0)
            return;

        if (!main)
        {
            // Across the group each child is placed by itself, against the padded size, with no
            // regard to its siblings.
            const float inner = size - pad;
            for (int i = 0; i < n; ++i)
            {
                const Placed& p = placed[i];
                // A child whose min exceeds the padded size keeps that min, so neither containment
                // nor alignment can be expected of it.
                if (inner < p.min)
                    continue; // may overflow
                EXPECT_GE(p.position, start - eps) << where << ": child " << i;
                EXPECT_LE(p.position + p.size, size - endInset + eps) << where << ": child " << i;
                // With size 100, insets 10 and 20 and a centred child of 30, the inner size is 70
                // and the child starts at 10 + (70 - 30) x 0.5 = 30.
                EXPECT_NEAR(p.position, start + (inner - p.size) * fraction, eps) << where << ": child " << i;
                if (tame)
                {
                    // Flexible children fill the padded size, others take their
                    // preferred size when it fits.
                    const float expected = p.flexible > 0.0f ? inner : std::min(inner, p.preferred);
                    EXPECT_NEAR(p.size, expected, eps) << where << ": child " << i;
                }
            }
            return;
        }

        // Insets 10 + 10, spacing 5, mins 20 and 30 and preferred sizes 40 and 60 give a min total
        // of 75 and a preferred total of 125. The examples below use these numbers.
        const float minTotal = pad + sumMin + float(n - 1) * spacing;
        const float preferredTotal = std::max(minTotal, pad + sumPreferred + float(n - 1) * spacing);
        for (int i = 0; i < n; ++i)
        {
            const Placed& p = placed[i];
            // This test and the next both apply when the size equals the preferred total, and
            // together they pin each child to its preferred size. A fitted root can land exactly
            // there.
            if (size <= preferredTotal)
            {
                EXPECT_LE(p.size, p.preferred + eps) << where << ": child " << i << " above its preferred";
            }
            if (size >= preferredTotal)
            {
                EXPECT_GE(p.size, p.preferred - eps) << where << ": child " << i << " below its preferred";
            }
            // Holds at each size, including when the children overflow, because the offset
            // advances by the child's actual size plus one spacing.
            if (i + 1 < n)
            {
                EXPECT_NEAR(placed[i + 1].position, p.position + p.size + spacing, eps)
                    << where << ": child " << i + 1 << " does not follow child " << i;
            }
            // Below the min total the children keep their mins and run past the end inset, so
            // containment is expected only from there on.
            if (tame && size >= minTotal)
            {
                EXPECT_GE(p.position, start - eps) << where << ": child " << i;
                EXPECT_LE(p.position + p.size, size - endInset + eps) << where << ": child " << i;
            }
        }
        // Between the totals the blend uses up the space: at size 100 it is halfway, the children
        // get 30 and 45, and 10 + 30 + 5 + 45 ends at 90, the end inset. Above the preferred total
        // this takes some flexible weight to absorb the surplus.
        if (size >= minTotal && (flexibleTotal > 0.0f || size <= preferredTotal))
        {
            // The children fill the padded size exactly.
            EXPECT_NEAR(placed.front().position, start, eps) << where;
            EXPECT_NEAR(placed.back().position + placed.back().size, size - endInset, eps) << where;
        }
        if (flexibleTotal == 0.0f && size > preferredTotal)
        {
            // With no weight the surplus goes before or after the block. At size 165, aligned to
            // the end, it starts at 10 + 40 = 50 and ends at 50 + 105 = 155.
            EXPECT_NEAR(placed.front().position, start + (size - preferredTotal) * fraction, eps)
                << where << ": the block is aligned";
        }
        (void)round;
    }

    // The most cells of that size that fit along an inner size.
    static int Fitting(float inner, float cell, float spacing)
    {
        // Less than one cell gives 0 here, without relying on the division below for a negative
        // inner size.
        if (inner < cell)
            return 0;
        // k cells need k - 1 gaps, so one spacing is added before dividing by the step. Inner 100,
        // cell 30 and spacing 5 give 105 / 35 = 3. The small extra term keeps a rounding error
        // from turning such an exact fit into 2. Callers must pass a positive cell and a spacing
        // of at least 0, which keeps the divisor positive.
        return int(std::floor((inner + spacing + 1e-4f * (1.0f + std::fabs(inner))) / (cell + spacing)));
    }

    static void CheckGrid(const Round& round, const Group& g)
    {
        auto* grid = static_cast<GridLayoutGroup*>(g.group);
        const Vector2 cell = grid->get_cellExtent(), spacing = grid->get_cellSpacing();
        LayoutInsets* insets = g.group->get_insets();
        const std::string where = std::string("grid group ") + uitest::NameOf(g.rect);
        // Written as a negated comparison so that a NaN cell leaves here too.
        if (!(cell.x > 0.0f && cell.y > 0.0f) || grid->get_fixedCount() < 1)
            return; // finiteness only
        std::vector<const Child*> placed;
        // The pointers refer into the group's own child list, which does not change during the
        // check.
        for (const Child& c : g.children)
            if (c.laidOut)
                placed.push_back(&c);
        const int n = int(placed.size());
        for (int i = 0; i < n; ++i)
        {
            RectTransform* r = placed[i]->rect;
            // Compared exactly: a grid gives each child the cell size, ignoring the child's own
            // min and preferred sizes.
            EXPECT_EQ(Width(r), cell.x) << where << ": child " << i;
            EXPECT_EQ(Height(r), cell.y) << where << ": child " << i;
            // Grid children are anchored to the top-left corner whichever corner the cells start
            // from, so the insets can be read the same way for each start corner.
            EXPECT_EQ(r->get_anchorMin(), (Vector2{0, 1})) << where << ": child " << i;
            EXPECT_EQ(r->get_anchorMax(), (Vector2{0, 1})) << where << ": child " << i;
        }
        // Cells are distinct only when the step, cell plus spacing, is positive on both axes. With
        // spacing equal to -cell, all columns or rows would coincide.
        if (spacing.x > -cell.x && spacing.y > -cell.y)
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                {
                    // Cells and spacings are whole numbers, so two different cells lie at least 1
                    // apart on some axis, far above this tolerance.
                    const bool sameCell = std::fabs(InsetLeft(placed[i]->rect) - InsetLeft(placed[j]->rect)) < 1e-3f &&
                                          std::fabs(InsetTop(placed[i]->rect) - InsetTop(placed[j]->rect)) < 1e-3f;
                    EXPECT_FALSE(sameCell) << where << ": children " << i << " and " << j << " share a cell";
                }
        // From here on the checks are about staying inside and aligning, which negative spacing or
        // insets would void. An empty grid has no block to measure.
        if (spacing.x < 0 || spacing.y < 0 || insets->m_Left < 0 || insets->m_Right < 0 || insets->m_Top < 0 ||
            insets->m_Bottom < 0 || n == 0)
            return;
        const float width = Width(g.rect), height = Height(g.rect);
        const float innerW = width - float(insets->get_horizontal());
        const float innerH = height - float(insets->get_vertical());
        const int columns = Fitting(innerW, cell.x, spacing.x), rows = Fitting(innerH, cell.y, spacing.y);
        const int fixed = grid->get_fixedCount();
        // Rounds up: 7 children in 3 fixed columns need (7 + 2) / 3 = 3 rows.
        const int perFixed = (n + fixed - 1) / fixed;
        bool room = false;
        switch (grid->get_countRule())
        {
            case GridCountRule::None:
                // With no fixed count the grid may use whatever columns and rows fit, so their
                // product decides. It is formed in 64 bits because small cells in a large rect
                // give large counts.
                room = int64_t(columns) * rows >= n;
                break;
            case GridCountRule::ColumnCount:
                // The fixed number of columns must fit across, and the rows that follow from it
                // must fit down; the row rule is the same with the axes swapped.
                room = fixed <= columns && perFixed <= rows;
                break;
            case GridCountRule::RowCount:
                room = fixed <= rows && perFixed <= columns;
                break;
        }
        // Without room the grid may overflow its padded rect, so nothing more can be expected.
        if (!room)
            return;
        const float eps = 1e-3f * (1.0f + width + height);
        for (int i = 0; i < n; ++i)
        {
            RectTransform* r = placed[i]->rect;
            EXPECT_GE(InsetLeft(r), float(insets->m_Left) - eps) << where << ": child " << i;
            EXPECT_LE(InsetLeft(r) + cell.x, width - float(insets->m_Right) + eps) << where << ": child " << i;
            EXPECT_GE(InsetTop(r), float(insets->m_Top) - eps) << where << ": child " << i;
            EXPECT_LE(InsetTop(r) + cell.y, height - float(insets->m_Bottom) + eps) << where << ": child " << i;
        }
        // The occupied block, not the whole padded rect, is aligned by the anchor.
        float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
        for (const Child* c : placed)
        {
            // Builds the bounding box of the placed cells from infinite start values; at least one
            // child is present at this point, so the result is finite.
            left = std::min(left, InsetLeft(c->rect));
            right = std::max(right, InsetLeft(c->rect) + cell.x);
            top = std::min(top, InsetTop(c->rect));
            bottom = std::max(bottom, InsetTop(c->rect) + cell.y);
        }
        const int32_t anchor = g.group->get_childAnchor();
        // Two columns of 40 with spacing 10 occupy 90. In an inner width of 200, centred, the
        // block starts at the left inset plus (200 - 90) x 0.5 = 55.
        EXPECT_NEAR(left, float(insets->m_Left) + (innerW - (right - left)) * float(anchor % 3) * 0.5f, eps) << where;
        EXPECT_NEAR(top, float(insets->m_Top) + (innerH - (bottom - top)) * float(anchor / 3) * 0.5f, eps) << where;
        (void)round;
    }

    static void Check(const Round& round)
    {
        // Finiteness is required of each rect in wild rounds too, before any rule that assumes
        // sensible input is tried.
        for (RectTransform* r : round.rects)
        {
            EXPECT_TRUE(Finite(r->get_rect())) << uitest::NameOf(r);
            EXPECT_TRUE(Finite(r->get_anchoredPosition())) << uitest::NameOf(r);
            EXPECT_TRUE(Finite(r->get_sizeDelta())) << uitest::NameOf(r);
        }
        for (const Group& g : round.groups)
        {
            for (const Child& c : g.children)
            {
                // Also applies in wild rounds, since skipping a child does not depend on the
                // numbers around it.
                if (!c.laidOut)
                {
                    EXPECT_TRUE(Snapshot::Of(c.rect) == c.before) << uitest::NameOf(c.rect) << " was moved";
                }
            }
            const LayoutGroupBase* b = g.group;
            // The totals are read straight from the group's fields, so a NaN there is found even
            // if it did not reach a rect.
            EXPECT_TRUE(Finite(b->m_TotalMin) && Finite(b->m_TotalPreferred) && Finite(b->m_TotalFlexible))
                << uitest::NameOf(g.rect);
            // An inactive nested group lays out nothing.
            if (round.wild || !g.rect->get_gameObject()->get_activeInHierarchy())
                continue;
            // The kind recorded at build time selects the check, and each check casts the group
            // accordingly.
            if (g.kind == Kind::Grid)
                CheckGrid(round, g);
            else
                for (int axis = 0; axis < 2; ++axis)
                    CheckLinear(round, g, axis);
        }
        // A fitter on the root sizes it to what the queries report.
        RectTransform* root = round.groups.front().rect;
        // Runs in wild rounds as well, because the fitter copies the queried size whatever the
        // input was.
        if (auto* fitter = root->GetComponent<ContentSizeFitter>())
            for (int axis = 0; axis < 2; ++axis)
            {
                const SizeFitMode mode = axis == 0 ? fitter->get_widthFit() : fitter->get_heightFit();
                // A free axis keeps the random size from Build, so there is nothing to compare it
                // with.
                if (mode == SizeFitMode::Free)
                    continue;
                const float expected = mode == SizeFitMode::Minimum ? LayoutQuery::GetAxisMin(root, axis)
                                                                    : LayoutQuery::GetAxisPreferred(root, axis);
                EXPECT_FLOAT_EQ(Size(root, axis), expected) << "fitted root, axis " << axis;
            }
    }
};

TEST_F(LayoutPropertyTest, RandomGroupsStayFiniteAndKeepTheirChildrenInside)
{
    constexpr int kRounds = 400;
    for (int seed = 1; seed <= kRounds; ++seed)
    {
        // Every third seed is wild, 133 of the 400. The generator is seeded with the number
        // itself, so a reported seed rebuilds the same scene on its own.
        Round round{std::mt19937(uint32_t(seed)), seed % 3 == 0, {}, {}};
        std::ostringstream trace;
        trace << "seed " << seed << (round.wild ? " (wild)" : "");
        SCOPED_TRACE(trace.str());
        Build(round, seed);
        RectTransform* root = round.groups.front().rect;
        // The frame's pass, as marked by the components' enables.
        CanvasRebuildRegistry::RunRebuild();
        // Must run before the second pass, so that a wrong first layout is reported as such and
        // not only as movement.
        Check(round);

        std::vector<Snapshot> first;
        for (RectTransform* r : round.rects)
            first.push_back(Snapshot::Of(r));
        // Runs on the root directly, without anything having been marked. The sizes a pass reads
        // must not depend on the sizes it writes, or rects would drift from pass to pass.
        LayoutRebuildTask::RebuildNow(root);
        for (size_t i = 0; i < round.rects.size(); ++i)
            EXPECT_TRUE(Snapshot::Of(round.rects[i]) == first[i])
                << uitest::NameOf(round.rects[i]) << " moved in a second pass";
        // Removes the whole tree, children included, so the next round starts without it.
        VE::EngineObject::DestroyImmediate(root->get_gameObject(), false);
        if (HasFailure())
            break; // the first failing seed is the one to read
    }
}
TEST_F(LayoutPropertyTest, OneWalkGivesWhatTheThreeQueriesGive)
{
    // Size sources of mixed priorities, some disabled, some values unset.
    std::mt19937 rng(7);
    // One value in six is unset and one in six is 0; the rest are whole sizes from 1 to 200. Unset
    // and 0 must be told apart, because an unset value leaves the choice to another source while 0
    // is a real answer.
    auto value = [&]
    {
        const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
        return kind == 0 ? -1.0f : kind == 1 ? 0.0f : float(std::uniform_int_distribution<int>(1, 200)(rng));
    };
    for (int round = 0; round < 200; ++round)
    {
        RectTransform* rect = NewRect(world, "Sized", nullptr);
        // May be 0, which covers a rect without any size source.
        const int sources = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int s = 0; s < sources; ++s)
        {
            VE::UI::UIComponentBase* added;
            if (std::bernoulli_distribution(0.5)(rng))
            {
                auto* e = Add<LayoutElement>(rect);
                e->set_widthMin(value());
                e->set_widthPreferred(value());
                e->set_widthFlexible(value());
                e->set_heightMin(value());
                e->set_heightPreferred(value());
                e->set_heightFlexible(value());
                added = e;
            }
            else
            {
                auto* f = world.Add<FixedSizes>(rect->get_gameObject());
                // Priorities come from only five values, so with up to four sources both ties and
                // clear winners occur.
                f->Set(value(), value(), value(), std::uniform_int_distribution<int>(-2, 2)(rng));
                f->hMin = value(), f->hPreferred = value(), f->hFlexible = value();
                // This kind of source is switched off here and the loop goes on, so the code below
                // the branches sees only layout elements and a pointer that has been set.
                if (std::bernoulli_distribution(0.2)(rng))
                    f->set_enabled(false);
                continue;
            }
            if (std::bernoulli_distribution(0.2)(rng))
                added->set_enabled(false);
        }
        for (int axis = 0; axis < 2; ++axis)
        {
            // The generator cannot produce -7, so an output that the combined query failed to
            // write would differ from the single query's answer.
            float min = -7, preferred = -7, flexible = -7;
            LayoutQuery::GetAxisSizes(rect, axis, min, preferred, flexible);
            // Exact equality is intended: both ways must choose the same source, not merely come
            // close.
            EXPECT_EQ(min, LayoutQuery::GetAxisMin(rect, axis)) << "round " << round << ", axis " << axis;
            EXPECT_EQ(preferred, LayoutQuery::GetAxisPreferred(rect, axis)) << "round " << round << ", axis " << axis;
            EXPECT_EQ(flexible, LayoutQuery::GetAxisFlexible(rect, axis)) << "round " << round << ", axis " << axis;
        }
        VE::EngineObject::DestroyImmediate(rect->get_gameObject(), false);
    }
    // Reset to the marker values, so outputs left untouched for a null rect would sum to -21
    // instead of 0.
    float min = -7, preferred = -7, flexible = -7;
    LayoutQuery::GetAxisSizes(nullptr, 0, min, preferred, flexible);
    EXPECT_EQ(min + preferred + flexible, 0.0f) << "a null rect: zeros";
}
} // namespace
