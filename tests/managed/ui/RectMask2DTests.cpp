// Rect clipping: the rectangle operations, nested masks clipping to their
// overlap, targets taking the current rectangle when added and losing it
// when removed, clip rects sent only on change while culling runs every
// pass, graphics moving to another mask when theirs is disabled, and a mask
// under no canvas.
#include "managed/ui/RectMask2D.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace cliptest
{
namespace VE = VeltoEngine;
using VE::UI::RectMask2D;

// Gives rectangles a text form so that expectations can be compared as whole journal lines. %g
// drops trailing zeros, so 20.0f prints as 20, but it keeps the sign of a negative zero. Four
// floats take at most 12 characters each, so 96 bytes hold the longest text.
std::string RectText(VE::Rect r, bool valid)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g %s", r.x, r.y, r.width, r.height, valid ? "valid" : "invalid");
    return text;
}

// A graphic that clips to the nearest active rect mask above it and notes
// what the mask hands it.
struct ClippedGraphic : VE::UI::Graphic
{
    // The mask this graphic last joined, or null. In this struct only FindClipper writes it, so a
    // test that calls RemoveTarget on the mask directly does not change it here.
    RectMask2D* m_Mask;

    void Ctor() { Graphic::Ctor(); }
    std::string Name() { return uitest::NameOf(this); }
    // Walks up from the parent, so a mask on the graphic's own object is not considered. If the
    // answer is unchanged nothing happens; otherwise the graphic leaves the old mask before it
    // joins the new one, which fixes the order of the journal lines: first the loss of the old
    // rectangle, then the new one.
    void FindClipper()
    {
        RectMask2D* nearest = nullptr;
        for (VE::Transform* t = get_transform()->get_parent(); t != nullptr && nearest == nullptr; t = t->get_parent())
        {
            auto* mask = t->GetComponent<RectMask2D>();
            // The conversion is false for a missing or destroyed mask, so the enabled check runs
            // only on a live one. A disabled mask is passed over and the walk goes on upwards.
            if (VE::EngineObject::op_Implicit(mask) && mask->get_isActiveAndEnabled())
                nearest = mask;
        }
        if (nearest == m_Mask)
            return;
        // The old mask may have been destroyed while this reference remained, and then there is
        // nothing to leave.
        if (VE::EngineObject::op_Implicit(m_Mask))
            m_Mask->RemoveTarget(this);
        // Stored before joining, because AddTarget can call straight back into ApplyClipRect and
        // CullToClip.
        m_Mask = nearest;
        if (nearest != nullptr)
            nearest->AddTarget(this);
    }
    // Only notes the call and culls nothing, so the journal shows exactly what the mask sent and
    // when.
    void CullToClip(VE::Rect clipRect, bool valid)
    {
        uitest::Journal().push_back(Name() + " cull " + RectText(clipRect, valid));
    }
    void ApplyClipRect(VE::Rect clipRect, bool valid)
    {
        uitest::Journal().push_back(Name() + " apply " + RectText(clipRect, valid));
    }
};
} // namespace cliptest

AMBREL_MANAGED_NAME(cliptest::ClippedGraphic, "Tests", "ClippedGraphic")

AMBREL_REGISTER(UIClipTestClasses)
{
    using namespace ambrel;
    using cliptest::ClippedGraphic;
    // The mask cannot know this test class, only the IRectClippable interface it implements, so
    // the methods it calls are registered as public and virtual.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<ClippedGraphic>(uitest::kTestAssembly, "Tests", "ClippedGraphic")
        .Parent("VeltoEngine.UI", "Graphic")
        .Implements("VeltoEngine.UI", "IRectClippable")
        .Field("m_Mask", &ClippedGraphic::m_Mask, kFieldPrivate | kFieldNotSerialized)
        .Method<&ClippedGraphic::Ctor>(".ctor")
        .Method<&ClippedGraphic::FindClipper>("FindClipper", kVirtual)
        .Method<&ClippedGraphic::CullToClip>("CullToClip", kVirtual)
        .Method<&ClippedGraphic::ApplyClipRect>("ApplyClipRect", kVirtual);
}

namespace
{
using namespace cliptest;
using graphictest::GraphicScene;
using graphictest::RebuildPass;
using uitest::Journal;
using Lines = std::vector<std::string>;

// The journal lines of one target that contain the word.
Lines LinesOf(const std::string& name, const char* word)
{
    Lines out;
    // Searching backwards from position 0 can match only at the start of a line. The spaces around
    // the word keep the name G from matching a longer name that begins with G.
    for (const std::string& line : Journal())
        if (line.rfind(name + " " + word + " ", 0) == 0)
            out.push_back(line);
    return out;
}

// The result runs from the larger of the two minimums to the smaller of the two maximums. For
// "overlap", x runs from 5 to min(10, 15) = 10 and y from 2 to min(10, 6) = 6, giving 5 by 4.
// Disjoint rectangles give all zeros rather than a negative size, while touching ones keep their
// position and the shared edge's length.
TEST(ClipRectsTest, IntersectionOfTwoRects)
{
    struct Case
    {
        const char* name;
        VE::Rect a, b, expected;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"negative origin", {-10, -10, 15, 15}, {0, 0, 10, 10}, {0, 0, 5, 5}},
        {"disjoint in x", {0, 0, 10, 10}, {20, 0, 5, 5}, {0, 0, 0, 0}},
        {"disjoint in y", {0, 0, 10, 10}, {0, -20, 5, 5}, {0, 0, 0, 0}},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},
    };
    for (const Case& c : cases)
    {
        // Swapping the arguments must not change the result.
        for (bool swapped : {false, true})
        {
            const VE::Rect r =
                swapped ? VE::UI::ClipRects::Intersect(c.b, c.a) : VE::UI::ClipRects::Intersect(c.a, c.b);
            EXPECT_EQ(RectText(r, true), RectText(c.expected, true)) << c.name << (swapped ? " (swapped)" : "");
        }
    }
}

// Each test builds its masks under one canvas and reads the shared journal. The pass and the
// clearing in SetUp leave no lines from the canvas's creation or from an earlier test.
class RectMaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        RebuildPass();
        Journal().clear();
    }
    // An object with a rect mask.
    VE::GameObject* Mask(const char* name, VE::GameObject* parent, VE::Vector2 size, VE::Vector2 position = {0, 0})
    {
        VE::GameObject* go = scene.NewUIObject(name, parent, size, position);
        world.Add<RectMask2D>(go);
        return go;
    }
    ClippedGraphic* Clipped(const char* name, VE::GameObject* parent)
    {
        auto* g = scene.NewGraphic<ClippedGraphic>(name, parent);
        // Joins the nearest mask straight away. That can already write journal lines, so tests
        // that want only the lines of a pass clear the journal after calling this.
        g->FindClipper();
        return g;
    }
    uitest::UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
};

// Rectangles are centred on their position. For "overlapping", the inner mask spans x from 20 to
// 60 and the outer one ends at 50, leaving 20 to 50, a width of 30. For "overhanging below", y
// from -50 to -10 is cut at -30. An overlap without area is reported as invalid with all zeros,
// even when the edges touch.
TEST_F(RectMaskTest, NestedMasksClipToTheOverlapOfTheirRects)
{
    // The outer mask covers (-50, -30)..(50, 30) of the canvas; the inner
    // one sits inside it, in its own space.
    struct Case
    {
        const char* name;
        VE::Vector2 innerSize, innerPosition;
        const char* clip;
    };
    const Case cases[] = {
        {"overlapping", {40, 20}, {40, 0}, "20 -10 30 20 valid"},
        {"contained", {20, 10}, {0, 0}, "-10 -5 20 10 valid"},
        {"overhanging below", {20, 40}, {0, -30}, "-10 -30 20 20 valid"},
        {"outside", {20, 20}, {100, 0}, "0 0 0 0 invalid"},
        {"touching the edge", {20, 20}, {60, 0}, "0 0 0 0 invalid"},
        {"zero width", {0, 20}, {0, 0}, "0 0 0 0 invalid"},
        {"zero height", {20, 0}, {0, 0}, "0 0 0 0 invalid"},
    };
    for (const Case& c : cases)
    {
        VE::GameObject* outer = Mask("Outer", canvas, {100, 60});
        VE::GameObject* inner = Mask("Inner", outer, c.innerSize, c.innerPosition);
        Clipped("G", inner);
        Journal().clear();
        RebuildPass();
        const Lines culls = LinesOf("G", "cull");
        ASSERT_EQ(culls.size(), 1u) << c.name;
        EXPECT_EQ(culls[0], std::string("G cull ") + c.clip) << c.name;
        const Lines applies = LinesOf("G", "apply");
        // A new target starts out with no valid rectangle, so an invalid result is no change and
        // is not sent. The cull line is expected in every case.
        const bool changed = std::string(c.clip) != "0 0 0 0 invalid";
        ASSERT_EQ(applies.size(), changed ? 1u : 0u) << c.name;
        if (changed)
        {
            EXPECT_EQ(applies[0], std::string("G apply ") + c.clip) << c.name;
        }
        // Takes the inner mask and the graphic with it. Otherwise this case's G would write into
        // the next case's journal under the same name.
        VE::EngineObject::DestroyImmediate(outer);
    }
}

TEST_F(RectMaskTest, ClipRectsReachTargetsOnChangeWhileCullingRunsEveryPass)
{
    VE::GameObject* outer = Mask("Outer", canvas, {100, 60});
    VE::GameObject* inner = Mask("Inner", outer, {40, 20}, {40, 0});
    Clipped("A", inner);
    Clipped("B", inner);
    Journal().clear();
    RebuildPass();
    // All targets get the new rectangle before any of them is culled, and within each step they
    // come in the order they were added.
    EXPECT_EQ(Journal(), (Lines{"A apply 20 -10 30 20 valid", "B apply 20 -10 30 20 valid", "A cull 20 -10 30 20 valid",
                                "B cull 20 -10 30 20 valid"}));

    Journal().clear();
    RebuildPass(); // nothing moved
    EXPECT_EQ(Journal(), (Lines{"A cull 20 -10 30 20 valid", "B cull 20 -10 30 20 valid"}));

    Journal().clear();
    // The inner mask now spans x from 180 to 220, entirely beyond the outer edge at 50.
    inner->GetComponent<VE::RectTransform>()->set_anchoredPosition(VE::Vector2{200, 0});
    RebuildPass(); // moved out of the outer mask: everything culls
    EXPECT_EQ(Journal(), (Lines{"A apply 0 0 0 0 invalid", "B apply 0 0 0 0 invalid", "A cull 0 0 0 0 invalid",
                                "B cull 0 0 0 0 invalid"}));
}

TEST_F(RectMaskTest, AddedTargetsTakeTheCurrentRectAtOnceAndRemovedOnesLoseIt)
{
    VE::GameObject* mask = Mask("Mask", canvas, {40, 20}, {10, 0});
    // Lets the mask work out its rectangle while it has no targets, so there is a current one to
    // hand over when the graphic joins.
    RebuildPass();
    Journal().clear();

    ClippedGraphic* g = Clipped("G", mask); // before any further pass
    EXPECT_EQ(Journal(), (Lines{"G apply -10 -10 40 20 valid", "G cull -10 -10 40 20 valid"}));

    Journal().clear();
    auto* rectMask = mask->GetComponent<RectMask2D>();
    rectMask->AddTarget(g); // already held: not twice
    // Whatever the repeated add wrote is dropped; the single cull line after the next pass is what
    // shows the target is held once.
    Journal().clear();
    RebuildPass();
    EXPECT_EQ(LinesOf("G", "cull"), (Lines{"G cull -10 -10 40 20 valid"}));

    Journal().clear();
    rectMask->RemoveTarget(g);
    RebuildPass();
    // Removal sends the invalid rectangle, and the pass that follows adds no cull line because the
    // mask no longer holds the graphic.
    EXPECT_EQ(Journal(), (Lines{"G apply 0 0 0 0 invalid"}));
}

TEST_F(RectMaskTest, DisablingAMaskMovesItsGraphicsToTheNextMaskAbove)
{
    VE::GameObject* outer = Mask("Outer", canvas, {100, 60});
    VE::GameObject* inner = Mask("Inner", outer, {20, 10});
    Clipped("G", inner);
    RebuildPass();
    Journal().clear();

    // No pass runs before the check: disabling the mask makes its graphics search again at once. G
    // leaves the inner mask, then joins the outer one and takes the rectangle that mask computed
    // in the earlier pass.
    inner->GetComponent<RectMask2D>()->set_enabled(false);
    EXPECT_EQ(Journal(),
              (Lines{"G apply 0 0 0 0 invalid", "G apply -50 -30 100 60 valid", "G cull -50 -30 100 60 valid"}));

    Journal().clear();
    outer->GetComponent<RectMask2D>()->set_enabled(false);
    RebuildPass(); // no mask left: no clipping at all
    EXPECT_EQ(Journal(), (Lines{"G apply 0 0 0 0 invalid"}));

    Journal().clear();
    // The graphic comes back from having no mask at all. The inner rectangle lies wholly inside
    // the outer one, so it reads the same although the outer mask is still disabled.
    inner->GetComponent<RectMask2D>()->set_enabled(true);
    EXPECT_EQ(Journal(), (Lines{"G apply -10 -5 20 10 valid", "G cull -10 -5 20 10 valid"}));
    Journal().clear();
    RebuildPass();
    // The rectangle was already handed over on joining, so the pass only culls.
    EXPECT_EQ(Journal(), (Lines{"G cull -10 -5 20 10 valid"}));
}

TEST_F(RectMaskTest, AMaskDestroyedAboveNoLongerClipsAndThePassGoesOn)
{
    VE::GameObject* outer = Mask("Outer", canvas, {100, 60});
    VE::GameObject* inner = Mask("Inner", outer, {40, 20}, {40, 0});
    Clipped("G", inner);
    ASSERT_NO_THROW(RebuildPass());
    EXPECT_EQ(LinesOf("G", "cull").back(), "G cull 20 -10 30 20 valid");

    // Only the component goes; the object and the inner mask below it stay. Without the cut at x =
    // 50, the inner rectangle is back to its full width of 40, and that change is sent once.
    VE::EngineObject::DestroyImmediate(outer->GetComponent<RectMask2D>());
    Journal().clear();
    ASSERT_NO_THROW(RebuildPass());
    EXPECT_EQ(Journal(), (Lines{"G apply 20 -10 40 20 valid", "G cull 20 -10 40 20 valid"}));
}

TEST_F(RectMaskTest, RaycastsPassAnEnabledMaskOnlyInsideItsRect)
{
    VE::GameObject* go = Mask("Mask", canvas, {40, 20}, {10, 0});
    auto* mask = go->GetComponent<RectMask2D>();
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
    mask->get_rectTransform()->GetWorldCorners(corners);
    // Corner 0 is the lower left and corner 2 the upper right, so u and v interpolate between
    // them: u = -0.5 lies half a width to the left, v = 1.5 half a height above.
    const VE::Vector3 lo = (*corners)[0], hi = (*corners)[2];
    struct Case
    {
        const char* name;
        float u, v; // across the mask's rect, 0..1 inside
        bool enabled, expected;
    };
    const Case cases[] = {
        {"centre", 0.5f, 0.5f, true, true},
        {"near a corner", 0.05f, 0.9f, true, true},
        {"left of it", -0.5f, 0.5f, true, false},
        {"above it", 0.5f, 1.5f, true, false},
        {"outside, mask disabled", -0.5f, 0.5f, false, true},
    };
    for (const Case& c : cases)
    {
        // Set in each case, so the order of cases does not matter. The last case shows that a
        // disabled mask lets even an outside point through.
        mask->set_enabled(c.enabled);
        const VE::Vector2 point{lo.x + (hi.x - lo.x) * c.u, lo.y + (hi.y - lo.y) * c.v};
        EXPECT_EQ(mask->IsRaycastLocationValid(point, nullptr), c.expected) << c.name;
    }
}

// A mask under no canvas has no canvas rect: its targets see an invalid
// rectangle, and the rest of the canvas update runs.
TEST_F(RectMaskTest, AMaskUnderNoCanvasClipsEverythingAwayAndThePassGoesOn)
{
    VE::GameObject* loose = Mask("Loose", nullptr, {40, 20});
    Clipped("Orphan", loose);
    VE::GameObject* mask = Mask("Mask", canvas, {40, 20});
    Clipped("G", mask);
    // This graphic is a witness: the pass after it is marked must empty its queue entry, which
    // shows that the loose mask did not stop the work that follows clipping.
    auto* dirty = scene.NewGraphic<graphictest::NotingGraphic>("Dirty", canvas);
    ASSERT_NO_THROW(RebuildPass());
    dirty->MarkVerticesDirty();
    ASSERT_TRUE(graphictest::QueuedForGraphic(dirty));
    Journal().clear();

    EXPECT_NO_THROW(RebuildPass());
    EXPECT_EQ(LinesOf("Orphan", "cull"), (Lines{"Orphan cull 0 0 0 0 invalid"}));
    // The orphan never had a valid rectangle, so there is no change to send, only culling.
    EXPECT_EQ(LinesOf("Orphan", "apply"), Lines{});
    EXPECT_EQ(LinesOf("G", "cull"), (Lines{"G cull -20 -10 40 20 valid"}));
    EXPECT_FALSE(graphictest::QueuedForGraphic(dirty)); // the graphic stages ran

    auto* looseMask = loose->GetComponent<RectMask2D>();
    // Filled with ones so that the zeros checked below can come only from the call. The word
    // "invalid" in that text is passed in by the test and says nothing about the mask.
    VE::Rect r{1, 1, 1, 1};
    EXPECT_NO_THROW(r = looseMask->get_canvasRect());
    EXPECT_EQ(RectText(r, false), "0 0 0 0 invalid");

    // Moved under the canvas, the mask clips again.
    Journal().clear();
    // Passing false keeps the local placement rather than the world one, so the mask lands centred
    // on the canvas and spans -20 to 20 by -10 to 10.
    loose->get_transform()->SetParent(canvas->get_transform(), false);
    RebuildPass();
    EXPECT_EQ(LinesOf("Orphan", "cull"), (Lines{"Orphan cull -20 -10 40 20 valid"}));
}
} // namespace
