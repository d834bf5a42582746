// Graphic: dirty marks queue once and only on change, the pass builds the
// default quad into the renderer through the shared mesh (each renderer
// keeps its own geometry), geometry before material, modifiers and filters
// in component order, culled graphics keep their marks, the mesh limit
// leaves the old mesh, the raycast filter walk with canvas groups, canvas
// search and the graphic index, and colour fades on the renderer only.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/GraphicIndex.h"
#include "tests/managed/ui/GraphicTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace graphictest;
using VE::Vector2;
using Lines = std::vector<std::string>;

// The stored form of a canvas group, used to build a file that a native group is read from. The
// names and the order of the transfers have to match what the native group reads. The defaults
// describe a group that blocks raycasts and heeds its parents, so a test sets just the field it
// cares about.
struct GroupLayout
{
    float alpha = 1.0f;
    bool interactable = true, blocks = true, ignore = false;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(alpha, "m_Alpha");
        t.Transfer(interactable, "m_Interactable");
        t.Transfer(blocks, "m_BlocksRaycasts");
        t.Transfer(ignore, "m_IgnoreParentGroups");
        t.Align();
    }
};

// Reaches the native object behind a managed one. The casts are unchecked: `managed` must be
// non-null and still have its native object, and Native must be that object's real type, or the
// reference is invalid.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

class GraphicTest : public ::testing::Test
{
protected:
    // The journal is shared by all tests in the program, so it is cleared here as well as before
    // the step a test measures.
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        RebuildPass(); // leave both queues empty
        Journal().clear();
    }
    // Declared before the scene, which keeps a reference to it; members are built in this order
    // and destroyed in reverse.
    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
};

TEST_F(GraphicTest, ColourChangesMarkOnceAndOnlyWhenTheValueDiffers)
{
    auto* g = scene.NewGraphic<NotingGraphic>("G", canvas);
    ASSERT_TRUE(QueuedForGraphic(g)) << "enabling marks all";
    // The marks from enabling are used up first, or the checks below would see the graphic queued
    // for that reason.
    RebuildPass();
    ASSERT_FALSE(QueuedForGraphic(g));

    const VE::Color white{1, 1, 1, 1};
    g->set_color(white);
    EXPECT_FALSE(QueuedForGraphic(g)) << "the colour it already has";
    g->set_color(VE::Color{1, 0, 0, 1});
    // Red queues the graphic, and green finds it queued already. The single geometry line after
    // the pass shows that the two marks shared one build.
    g->set_color(VE::Color{0, 1, 0, 1});
    EXPECT_TRUE(QueuedForGraphic(g));
    Journal().clear();
    RebuildPass();
    EXPECT_EQ(Journal(), (Lines{"G:geometry"})) << "two changes, one rebuild";

    // Inactive: the value is stored, nothing is queued until enabled again.
    g->set_enabled(false);
    g->set_color(VE::Color{0, 0, 1, 1});
    EXPECT_FALSE(QueuedForGraphic(g));
    // The getter returns the new blue while the graphic is disabled: the value does not wait for a
    // rebuild.
    EXPECT_EQ(g->get_color().b, 1.0f);
    g->set_enabled(true);
    EXPECT_TRUE(QueuedForGraphic(g));
}

// Nothing is marked by hand here: the new size of the rect has to reach the graphic by itself. The
// material event stays silent, as a size change does not touch the material.
TEST_F(GraphicTest, ResizingMarksVerticesAndLayoutAndTellsTheListeners)
{
    auto* g = scene.NewGraphic<NotingGraphic>("G", canvas);
    RebuildPass();
    g->add_layoutDirty(DirtyListener::Action("Layout"));
    g->add_verticesDirty(DirtyListener::Action("Vertices"));
    g->add_materialDirty(DirtyListener::Action("Material"));
    Journal().clear();
    g->get_rectTransform()->set_sizeDelta(Vector2{33, 44});
    EXPECT_EQ(Journal(), (Lines{"vertices dirty", "layout dirty"}));
    EXPECT_TRUE(QueuedForGraphic(g));

    // A listener removed (twice: the second does nothing) is not told again.
    RebuildPass();
    // Action makes a new delegate per call, so this removes a listener through an equal delegate
    // and not the one that was added.
    g->remove_verticesDirty(DirtyListener::Action("Vertices"));
    g->remove_verticesDirty(DirtyListener::Action("Vertices"));
    Journal().clear();
    // All three kinds are marked, so the missing vertices line can come only from the removal
    // above.
    g->MarkAllDirty();
    EXPECT_EQ(Journal(), (Lines{"layout dirty", "material dirty"}));
}

TEST_F(GraphicTest, ThePassBuildsTheQuadAndEveryRendererKeepsItsOwnGeometry)
{
    auto* a = scene.NewGraphic<NotingGraphic>("A", canvas, Vector2{20, 10});
    auto* b = scene.NewGraphic<NotingGraphic>("B", canvas, Vector2{60, 40});
    RebuildPass();
    // Both were written through the one shared mesh; the first must not
    // show the second's corners.
    struct Case
    {
        // Half extents, as the rects are centred on their pivot: a 20 by 10 rect has corners at 10
        // and 5 either side of zero.
        Graphic* graphic;
        float halfW, halfH;
    } cases[] = {{a, 10, 5}, {b, 30, 20}};
    for (const Case& c : cases)
    {
        const std::vector<Vector3f> p = RendererPositions(c.graphic);
        ASSERT_EQ(p.size(), 4u) << NameOf(c.graphic);
        // The corner order is part of the check: bottom left, top left, top right, bottom right.
        // Index 2 is therefore the top right corner, which later checks use alone.
        const Vector3f expected[] = {
            {-c.halfW, -c.halfH, 0}, {-c.halfW, c.halfH, 0}, {c.halfW, c.halfH, 0}, {c.halfW, -c.halfH, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(p[i].x, expected[i].x) << NameOf(c.graphic) << " corner " << i;
            EXPECT_FLOAT_EQ(p[i].y, expected[i].y) << NameOf(c.graphic) << " corner " << i;
        }
    }
    auto& native = NativeOf<UI::CanvasRenderer>(a->get_canvasRenderer());
    ASSERT_EQ(native.GetMaterialCount(), 1);
    EXPECT_EQ(native.GetMaterialID(0), VE::Canvas::GetDefaultCanvasMaterial()->GetInstanceID());
    VE::Texture2D* white = VE::Texture2D::get_whiteTexture(); // none without built-in resources
    // The renderer holds an instance ID, with 0 standing for no texture, so the check holds with
    // or without a white texture.
    EXPECT_EQ(int32_t(native.GetTextureID()), white != nullptr ? white->GetInstanceID() : 0);

    // A later rebuild of B alone leaves A's geometry.
    b->set_color(VE::Color{0, 0, 0, 1});
    b->get_rectTransform()->set_sizeDelta(Vector2{100, 100});
    RebuildPass();
    EXPECT_FLOAT_EQ(RendererPositions(a)[2].x, 10.0f);
    // B is now 100 wide, so its right edge is at 50, while A still has the 10 from its 20 wide
    // rect.
    EXPECT_FLOAT_EQ(RendererPositions(b)[2].x, 50.0f);

    // A negative size gives an empty mesh, not an error.
    LogRecorder log;
    a->get_rectTransform()->set_sizeDelta(Vector2{-5, 10});
    RebuildPass();
    EXPECT_TRUE(RendererPositions(a).empty());
    EXPECT_TRUE(log.Entries().empty());
}

// The graphic sits between two modifiers, one added before it and one after. Both run after its
// geometry, so a modifier's place relative to the graphic does not matter. The filter comes last
// although it was added before the graphic.
TEST_F(GraphicTest, GeometryComesBeforeMaterialAndNeighboursRunInComponentOrder)
{
    VE::GameObject* go = scene.NewUIObject("G", canvas);
    auto* first = world.Add<NotingModifier>(go);
    auto* filter = world.Add<NotingMaterialFilter>(go);
    auto* g = world.Add<NotingGraphic>(go);
    world.Add<NotingModifier>(go);
    (void)first, (void)filter;
    Journal().clear();
    RebuildPass();
    // The engine-mesh path (the default) gives modifiers the mesh form.
    EXPECT_EQ(Journal(), (Lines{"G:geometry", "G:modify mesh", "G:modify mesh",
                                "G:material from " + NameOf(VE::Canvas::GetDefaultCanvasMaterial())}));

    g->m_UseLegacyMeshPath = false;
    // Only the vertices are marked, so the second journal has no material line. The modifiers now
    // note the vertex helper form.
    g->MarkVerticesDirty();
    Journal().clear();
    RebuildPass();
    EXPECT_EQ(Journal(), (Lines{"G:geometry", "G:modify", "G:modify"}));
}

TEST_F(GraphicTest, ACulledGraphicKeepsItsMarksUntilMarkedAgainUnculled)
{
    auto* g = scene.NewGraphic<NotingGraphic>("G", canvas);
    // Culled before the first pass, so the marks set by enabling are still unused when the pass
    // skips the graphic.
    g->get_canvasRenderer()->set_cull(true);
    RebuildPass();
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(g->m_VerticesDirty);
    EXPECT_TRUE(g->m_MaterialDirty);
    EXPECT_FALSE(QueuedForGraphic(g)) << "it left the queue with the pass";

    // Clearing the cull flag does not queue the graphic. It stays unbuilt until something marks
    // it.
    g->get_canvasRenderer()->set_cull(false);
    RebuildPass();
    EXPECT_TRUE(Journal().empty()) << "not queued, not rebuilt";
    // Only the material is marked, yet the journal shows a geometry build: the pass looks at the
    // graphic's own flags, and the vertex flag was still set from enabling.
    g->MarkMaterialDirty();
    RebuildPass();
    EXPECT_EQ(Journal(), (Lines{"G:geometry"})) << "the kept vertex mark is honoured";
    EXPECT_FALSE(g->m_VerticesDirty);
    EXPECT_FALSE(g->m_MaterialDirty);
}

TEST_F(GraphicTest, AMeshOverTheLimitKeepsTheOldMeshAndTheMarks)
{
    VE::GameObject* go = scene.NewUIObject("G", canvas);
    auto* g = world.Add<NotingGraphic>(go);
    // The modifier adds its extra vertices on the vertex helper path only; on the engine mesh path
    // the limit would not be reached.
    g->m_UseLegacyMeshPath = false;
    auto* modifier = world.Add<NotingModifier>(go);
    RebuildPass();
    ASSERT_EQ(RendererPositions(g).size(), 4u);

    // The quad brings 4 vertices of its own: 64995 + 4 = 64999 is accepted and 64996 + 4 = 65000
    // is refused. The order of the cases matters, since the refused one expects to find the 64999
    // vertices left by the one before it.
    struct Case
    {
        int32_t extra;
        bool refused;
    } cases[] = {{64999 - 4, false}, {65000 - 4, true}};
    for (const Case& c : cases)
    {
        modifier->extra = c.extra;
        g->MarkVerticesDirty();
        g->MarkMaterialDirty();
        // Set to zero so that the material step can be seen: the count is back at 1 if the step
        // ran and stays 0 if the refused geometry held it back.
        NativeOf<UI::CanvasRenderer>(g->get_canvasRenderer()).SetMaterialCount(0);
        // A new recorder per case, so the one message of the refused case is counted apart from
        // the accepted one.
        LogRecorder log;
        RebuildPass();
        const size_t count = RendererPositions(g).size();
        if (c.refused)
        {
            EXPECT_EQ(count, 64999u) << "the renderer keeps the mesh it had";
            EXPECT_TRUE(g->m_VerticesDirty);
            EXPECT_EQ(NativeOf<UI::CanvasRenderer>(g->get_canvasRenderer()).GetMaterialCount(), 0)
                << "the material waits";
            EXPECT_EQ(log.Entries().size(), 1u);
        }
        else
        {
            EXPECT_EQ(count, 64999u);
            EXPECT_FALSE(g->m_VerticesDirty);
            EXPECT_EQ(NativeOf<UI::CanvasRenderer>(g->get_canvasRenderer()).GetMaterialCount(), 1);
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

// The walk starts at the graphic's own object and goes up, which is why G is noted before Mid. A
// filter that refuses ends it, so in the second case Mid is not asked. In the third, Mid has
// answered before the walk reaches the group on Root. In the last two, the group on Mid makes
// Root's group not count, but Mid's own filter can still refuse.
TEST_F(GraphicTest, TheRaycastFilterWalkStopsAtARefusalAndSkipsGroupsAboveAnIgnoringOne)
{
    // Root (group, blocks?) > Mid (filter, group ignoring parents?) > G (filter)
    struct Case
    {
        const char* what;
        bool rootBlocks, midIgnores, midAccepts, leafAccepts;
        bool accepted;
        Lines filtersCalled;
    } cases[] = {
        {"all accept", true, false, true, true, true, {"G:filter", "Mid:filter"}},
        {"the leaf refuses", true, false, true, false, false, {"G:filter"}},
        {"a group not blocking refuses", false, false, true, true, false, {"G:filter", "Mid:filter"}},
        {"above an ignoring group, groups do not count", false, true, true, true, true, {"G:filter", "Mid:filter"}},
        {"but other filters still do", false, true, false, true, false, {"G:filter", "Mid:filter"}},
    };
    for (const Case& c : cases)
    {
        VE::GameObject* root = scene.NewUIObject("Root", canvas);
        auto* rootGroup = root->AddComponent<VE::CanvasGroup>();
        rootGroup->set_blocksRaycasts(c.rootBlocks);
        VE::GameObject* mid = scene.NewUIObject("Mid", root);
        world.Add<NotingRaycastFilter>(mid)->accept = c.midAccepts;
        // No run-time setter ignores the parents: a stored group does.
        UI::CanvasGroup* midGroup = NewObject<UI::CanvasGroup>();
        GroupLayout layout;
        // Only this flag varies. Mid's group keeps its default of blocking raycasts, so a refusal
        // never comes from that group itself.
        layout.ignore = c.midIgnores;
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvasGroup, layout), *midGroup));
        NativeOf<Velto::GameObject>(mid).AttachComponent(*midGroup);
        VE::GameObject* leaf = scene.NewUIObject("G", mid);
        world.Add<NotingRaycastFilter>(leaf)->accept = c.leafAccepts;
        auto* g = world.Add<NotingGraphic>(leaf);
        // Cleared after the objects are made, so the journal holds just what the walk calls.
        Journal().clear();
        EXPECT_EQ(g->AcceptsRaycast(Vector2{0, 0}, nullptr), c.accepted) << c.what;
        EXPECT_EQ(Journal(), c.filtersCalled) << c.what;
        // Destroying Root takes Mid and G with it, so the next case builds the same names afresh
        // under the shared canvas.
        VE::EngineObject::DestroyImmediate(root);
    }
}

// The index is keyed by canvas and has to follow the graphic by itself: the test reparents and
// disables it but never registers or unregisters it.
TEST_F(GraphicTest, GraphicsJoinTheIndexOfTheirCanvasAndFollowMoves)
{
    VE::GameObject* other = scene.NewCanvas("Other");
    auto* g = scene.NewGraphic<NotingGraphic>("G", canvas);
    auto* c1 = canvas->GetComponent<VE::Canvas>();
    auto* c2 = other->GetComponent<VE::Canvas>();
    auto graphicsOf = [](VE::Canvas* c) { return VE::UI::CanvasGraphicIndex::GetGraphics(c); };
    EXPECT_EQ(g->get_canvas(), c1);
    EXPECT_TRUE(graphicsOf(c1)->Contains(g));

    // One call must do three things: change the canvas the graphic reports, take it out of the old
    // set and put it in the new one.
    g->get_transform()->SetParent(other->get_transform(), false);
    EXPECT_EQ(g->get_canvas(), c2);
    EXPECT_FALSE(graphicsOf(c1)->Contains(g));
    EXPECT_TRUE(graphicsOf(c2)->Contains(g));

    g->set_enabled(false);
    EXPECT_FALSE(graphicsOf(c2)->Contains(g));
    EXPECT_EQ(graphicsOf(c2)->get_Count(), 0) << "the set stays, empty";

    // Under no canvas: a null canvas, and registering for it does nothing.
    auto* loose = scene.NewGraphic<NotingGraphic>("Loose", nullptr);
    EXPECT_EQ(loose->get_canvas(), nullptr);
    // Asking for a null canvas gives an empty collection and not null, so callers can read the
    // count without a check.
    EXPECT_EQ(graphicsOf(nullptr)->get_Count(), 0);
}

// A scene unloading may destroy a canvas before its graphics: they cannot
// unregister from a destroyed canvas, and its set must not hold them (nor
// the canvas) for the rest of the run.
TEST_F(GraphicTest, TheSetOfADestroyedCanvasGoesWhenAnotherCanvasJoinsTheIndex)
{
    auto* kept = scene.NewGraphic<NotingGraphic>("Kept", canvas);
    VE::GameObject* doomed = scene.NewCanvas("Doomed");
    auto* c1 = doomed->GetComponent<VE::Canvas>();
    auto* g = scene.NewGraphic<NotingGraphic>("G", doomed);
    ASSERT_TRUE(VE::UI::CanvasGraphicIndex::GetGraphics(c1)->Contains(g));
    // Destroys the canvas component alone. Its game object and the graphic live on, as when a
    // canvas goes first during an unload.
    VE::EngineObject::DestroyImmediate(c1);
    // The managed canvas still works as a key after its native object is gone, which lets the test
    // look the old set up.
    ASSERT_TRUE(VE::UI::CanvasGraphicIndex::GetGraphics(c1)->Contains(g)) << "the graphic could not leave";

    VE::GameObject* next = scene.NewCanvas("Next");
    // Adding a graphic under a canvas new to the index is what drops the set of the destroyed one.
    // Until then the set stays.
    auto* h = scene.NewGraphic<NotingGraphic>("H", next);
    EXPECT_EQ(VE::UI::CanvasGraphicIndex::GetGraphics(c1)->get_Count(), 0) << "the destroyed canvas's set went";
    EXPECT_TRUE(VE::UI::CanvasGraphicIndex::GetGraphics(next->GetComponent<VE::Canvas>())->Contains(h));
    EXPECT_TRUE(VE::UI::CanvasGraphicIndex::GetGraphics(canvas->GetComponent<VE::Canvas>())->Contains(kept))
        << "a live canvas keeps its set";
}

TEST_F(GraphicTest, FadesTweenTheRendererColourAndNeverTheGraphics)
{
    auto* g = scene.NewGraphic<NotingGraphic>("G", canvas);
    auto& native = NativeOf<UI::CanvasRenderer>(g->get_canvasRenderer());
    for (int i = 0; i < 3; ++i)
        world.Frame(0.05);

    // Each case starts from opaque white. A channel whose flag is off keeps its value whatever the
    // target says: with RGB only, the target alpha of 0 is ignored and alpha stays 1.
    struct Case
    {
        const char* what;
        VE::Color target;
        bool useAlpha, useRGB;
        ColorRGBA expected;
    } cases[] = {
        {"both flags false: nothing", {0, 0, 0, 0}, false, false, {1, 1, 1, 1}},
        {"the current colour: nothing", {1, 1, 1, 1}, true, true, {1, 1, 1, 1}},
        {"RGB only keeps alpha", {0, 0, 0, 0}, false, true, {0, 0, 0, 1}},
        {"alpha only keeps RGB", {0, 0, 0, 0.25f}, true, false, {1, 1, 1, 0.25f}},
        {"all channels", {0.5f, 0, 0, 0.5f}, true, true, {0.5f, 0, 0, 0.5f}},
    };
    for (const Case& c : cases)
    {
        // Reset straight on the native renderer, so the colour left by the previous case does not
        // become the start of this fade.
        native.SetColor(ColorRGBA(1, 1, 1, 1));
        g->FadeColorChannels(c.target, 0.1f, false, c.useAlpha, c.useRGB);
        // Four frames of 0.05 make 0.2 seconds, twice the fade's length of 0.1, so the end value
        // is compared and not a step on the way.
        for (int i = 0; i < 4; ++i)
            world.Frame(0.05);
        const ColorRGBA got = native.GetColor();
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.what;
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.what;
        EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.what;
        // The fade works on the renderer's colour; the graphic's own stays white, so fading causes
        // no change to the stored colour.
        EXPECT_EQ(g->get_color(), (VE::Color{1, 1, 1, 1})) << c.what;
    }
    native.SetColor(ColorRGBA(1, 1, 1, 1));
    g->FadeAlpha(0.0f, 0.1f, true);
    for (int i = 0; i < 4; ++i)
        world.Frame(0.05);
    EXPECT_FLOAT_EQ(native.GetColor().a, 0.0f);
    // Red still at 1 shows that the alpha fade left the other channels alone.
    EXPECT_FLOAT_EQ(native.GetColor().r, 1.0f);
}
} // namespace
