// Content size fitter and aspect ratio fitter: sizes from the layout
// queries under the rect's anchors, wrapping a group, the five aspect modes,
// immediate updates from the setters and ratios that cannot size a rect.
#include "managed/ui/LayoutFitters.h"
#include "tests/managed/ui/LayoutTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace layouttest;
using VE::UI::AspectFitMode;
using VE::UI::AspectRatioFitter;
using VE::UI::CanvasRebuildRegistry;
using VE::UI::ContentSizeFitter;
using VE::UI::HorizontalLayoutGroup;
using VE::UI::LayoutElement;
using VE::UI::LayoutRebuildTask;
using VE::UI::SizeFitMode;

// Gives each test a world of its own and a short way to add a component to the object of a rect.
struct FitterTest : ::testing::Test
{
    uitest::UIWorld world;
    // The rebuild queue is shared between tests, so whatever is still waiting is run first.
    // Without this the exact comparison of queued roots could see leftovers.
    void SetUp() override { CanvasRebuildRegistry::RunRebuild(); }
    template <typename T> T* Add(RectTransform* r) { return world.Add<T>(r->get_gameObject()); }
};

TEST_F(FitterTest, ContentSizeFitterSetsTheQueriedSizeUnderTheCurrentAnchors)
{
    // The size delta is the wanted size minus what the anchors already span. Point anchors span
    // nothing, so 230 stays 230; stretched across a parent 200 wide it becomes 230 - 200 = 30.
    struct Case
    {
        const char* name;
        SizeFitMode mode;
        float anchorMaxX;
        float expectedDelta;
    } cases[] = {
        {"preferred, point anchors", SizeFitMode::Preferred, 0, 230},
        {"preferred, stretched in 200", SizeFitMode::Preferred, 1, 30},
        {"minimum, nothing set", SizeFitMode::Minimum, 0, 0},
        {"free: untouched", SizeFitMode::Free, 0, 17},
    };
    for (const Case& c : cases)
    {
        RectTransform* parent = NewRect(world, "Parent", nullptr, Vector2{200, 100});
        RectTransform* text = NewRect(world, "Text", parent, Vector2{17, 17});
        text->set_anchorMin(Vector2{0, 0});
        text->set_anchorMax(Vector2{c.anchorMaxX, 0});
        // Set again after the anchors, so each case starts from a delta of exactly 17 and the free
        // axis can be recognised as untouched.
        text->set_sizeDelta(Vector2{17, 17});
        // Here -1 marks a size that is not given. The minimum case shows that the fitter then uses
        // 0 and does not pass the -1 on.
        Add<FixedSizes>(text)->Set(-1, 230, -1);
        auto* fitter = Add<ContentSizeFitter>(text);
        fitter->set_widthFit(c.mode);
        // The text is queued in the free mode as well; the mode decides later, in the rebuild,
        // whether a size is written.
        EXPECT_EQ(QueuedRoots(), std::vector<std::string>{"Text"}) << c.name << ": queued by enabling";
        CanvasRebuildRegistry::RunRebuild();
        EXPECT_FLOAT_EQ(text->get_sizeDelta().x, c.expectedDelta) << c.name;
        EXPECT_FLOAT_EQ(text->get_sizeDelta().y, 17) << c.name << ": height is free";
    }
}

// The preferred width is 30 + 4 + 50 = 84 and the height is that of the tallest child, 50 / 2 =
// 25. The row starts at 10 by 10, so a group that ran before the fitter would place its children
// in far too little space.
TEST_F(FitterTest, FitterRunsBeforeTheGroupOnItsObjectAndWrapsTheChildren)
{
    RectTransform* rowRect = NewRect(world, "Row", nullptr, Vector2{10, 10});
    auto* row = Add<HorizontalLayoutGroup>(rowRect);
    row->set_itemSpacing(4);
    row->set_expandChildWidth(false);
    auto* fitter = Add<ContentSizeFitter>(rowRect);
    fitter->set_widthFit(SizeFitMode::Preferred);
    fitter->set_heightFit(SizeFitMode::Preferred);
    for (float w : {30.0f, 50.0f})
    {
        RectTransform* c = NewRect(world, "Item", rowRect);
        auto* e = Add<LayoutElement>(c);
        e->set_widthPreferred(w);
        e->set_heightPreferred(w / 2);
    }
    CanvasRebuildRegistry::RunRebuild();
    EXPECT_FLOAT_EQ(Width(rowRect), 84);
    EXPECT_FLOAT_EQ(Height(rowRect), 25);
    // The second child sits after the first at the final width: the group
    // laid out inside the fitted rect.
    EXPECT_FLOAT_EQ(InsetLeft(rowRect->GetChild(1)->GetComponent<RectTransform>()), 34);
}

TEST_F(FitterTest, AspectModesDeriveOneSideOrFitTheParent)
{
    // Height from width gives 400 / (4/3) = 300. In the parent of 400 by 100, a ratio of 2 fits
    // inside as 200 by 100 and covers as 400 by 200. A ratio of 8 is wider than the parent, so the
    // width limits it: 400 / 8 = 50.
    struct Case
    {
        const char* name;
        AspectFitMode mode;
        float aspect;
        float width, height;  // of the rect afterwards
        float deltaX, deltaY; // checked for the parent modes
        bool checkDelta;
    } cases[] = {
        {"height from width", AspectFitMode::HeightFromWidth, 4.0f / 3.0f, 400, 300, 0, 0, false},
        {"width from height", AspectFitMode::WidthFromHeight, 0.5f, 75, 150, 0, 0, false},
        {"fit inside a wide parent", AspectFitMode::FitInsideParent, 2, 200, 100, -200, 0, true},
        {"cover a wide parent", AspectFitMode::CoverParent, 2, 400, 200, 0, 100, true},
        {"fit inside a tall parent", AspectFitMode::FitInsideParent, 8, 400, 50, 0, -50, true},
        {"off", AspectFitMode::Off, 2, 400, 150, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        RectTransform* parent = NewRect(world, "Parent", nullptr, Vector2{400, 100});
        RectTransform* rect = NewRect(world, "Rect", parent, Vector2{400, 150});
        auto* fitter = Add<AspectRatioFitter>(rect);
        EXPECT_EQ(fitter->get_targetAspect(), 1.0f);
        fitter->set_targetAspect(c.aspect);
        fitter->set_aspectFitMode(c.mode); // applied in the call, not queued
        EXPECT_FLOAT_EQ(Width(rect), c.width) << c.name;
        EXPECT_FLOAT_EQ(Height(rect), c.height) << c.name;
        if (c.checkDelta)
        {
            EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, c.deltaX) << c.name;
            EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, c.deltaY) << c.name;
            // The parent modes stretch the anchors over the whole parent, so the delta is the
            // difference to the parent's size: 200 - 400 = -200 when fitting inside.
            EXPECT_EQ(rect->get_anchorMin(), (Vector2{0, 0})) << c.name;
            EXPECT_EQ(rect->get_anchorMax(), (Vector2{1, 1})) << c.name;
        }
    }
}

TEST_F(FitterTest, RatiosThatCannotSizeARectLeaveItAndInactiveFittersWait)
{
    // Dividing by zero or by NaN would put a size that is not finite into the rect, and a negative
    // ratio would give a negative side. In all four modes such a ratio leaves the rect alone.
    for (float aspect : {0.0f, -2.0f, std::nanf("")})
        for (AspectFitMode mode : {AspectFitMode::HeightFromWidth, AspectFitMode::WidthFromHeight,
                                   AspectFitMode::FitInsideParent, AspectFitMode::CoverParent})
        {
            RectTransform* parent = NewRect(world, "Parent", nullptr, Vector2{400, 100});
            RectTransform* rect = NewRect(world, "Rect", parent, Vector2{120, 80});
            auto* fitter = Add<AspectRatioFitter>(rect);
            fitter->set_targetAspect(aspect);
            fitter->set_aspectFitMode(mode);
            // The width of 121 differs from the initial 120, so this is a real change. It must
            // survive both the update it causes and the explicit call after it.
            rect->set_sizeDelta(Vector2{121, 80}); // a size change runs the fitter too
            fitter->UpdateRectangle();
            EXPECT_EQ(rect->get_sizeDelta(), (Vector2{121, 80})) << aspect << " mode " << int(mode);
            EXPECT_TRUE(std::isfinite(Width(rect)) && std::isfinite(Height(rect)));
        }

    RectTransform* rect = NewRect(world, "Idle", nullptr, Vector2{400, 100});
    auto* fitter = Add<AspectRatioFitter>(rect);
    // Disabled before the mode is set, because the setter would otherwise size the rect at once.
    fitter->set_enabled(false);
    fitter->set_aspectFitMode(AspectFitMode::HeightFromWidth);
    EXPECT_FLOAT_EQ(Height(rect), 100) << "not operational: nothing changes";
    fitter->set_enabled(true); // enabling applies it
    // The ratio is still the default of 1, so the height becomes equal to the width of 400.
    EXPECT_FLOAT_EQ(Height(rect), 400);
}
} // namespace
