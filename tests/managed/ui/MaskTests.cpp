// Stencil masks and maskable graphics: the stencil state of masks, their pop
// materials and the graphics below them at depths 0 and 1, as the canvas
// renderers hold them after a rebuild; an override-sorting canvas restarting
// the count; switching masking off; disabling a mask or its graphic; a mask
// added before its graphic; nesting beyond eight; culling only after the renderer moved and never without a
// rect mask; the rect-mask walks stopping at a canvas; the mask's raycast
// filter; and the destruction routines.
#include "Platform/ambrel/ClassLibrary.h"
#include "core/math/Rect.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/DestroyRoutines.h"
#include "managed/ui/Image.h"
#include "managed/ui/Mask.h"
#include "managed/ui/MaskHierarchy.h"
#include "managed/ui/RawImage.h"
#include "managed/ui/RectMask2D.h"
#include "managed/ui/StencilMaterial.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace masktest
{
// Notes every cull change it hears of.
struct CullListener : ambrel::Object
{
    // Static, so the test can register it as a listener without a target object.
    static void Changed(bool culled) { uitest::Journal().push_back(culled ? "culled" : "not culled"); }
};
} // namespace masktest

AMBREL_MANAGED_NAME(masktest::CullListener, "Tests", "CullListener")

AMBREL_REGISTER(UIMaskTestClasses)
{
    // The registration is what lets the cull test look the method up by its name and its one
    // parameter.
    ambrel::DefineClass<masktest::CullListener>(uitest::kTestAssembly, "Tests", "CullListener")
        .Method<&masktest::CullListener::Changed>("Changed");
}

namespace
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;
using graphictest::GraphicScene;
using graphictest::QueuedForGraphic;
using graphictest::RebuildPass;
using graphictest::UpdateCanvases;
using uitest::Journal;
using Lines = std::vector<std::string>;
using VE::Vector2;

// The text the nesting test counts in the captured log.
constexpr const char* kNestedTooDeeply = "Stencil masks are nested too deeply";

// Makes the material all masked graphics here start from. Its shader declares each stencil
// property that Describe reads back, with defaults, because a variant can only show a value for a
// property the shader has. The programs are mere stubs: the tests look at material state and not
// at pixels.
VE::Material* NewStencilMaterial()
{
    // NewObject only allocates; the constructor taking the shader text is called as a separate
    // step.
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(ambrel::NewString(
        "Shader \"Tests/Masked\" {\nProperties { "
        "_Stencil (\"s\", Float) = 0 _StencilOp (\"o\", Float) = 0 _StencilComp (\"c\", Float) = 8 "
        "_StencilReadMask (\"r\", Float) = 255 _StencilWriteMask (\"w\", Float) = 255 _ColorMask (\"m\", Float) = 15 "
        "_UseAlphaClip (\"a\", Float) = 0 }\nSubShader {\nPass {\n"
        "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    m->set_name(ambrel::NewString("Base"));
    return m;
}

UI::CanvasRenderer* NativeRenderer(Graphic* g)
{
    // The casts are unchecked, so the graphic needs a live canvas renderer when this is called.
    return static_cast<UI::CanvasRenderer*>(static_cast<::Object*>(g->get_canvasRenderer()->m_CachedPtr));
}

// Every test gets one canvas of 400 by 200 and the base material. What a graphic draws with is
// read from its native renderer, so the checks cover the whole way from the mask components to the
// state handed over for drawing.
class MaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variant cache is static and outlives a test. It is emptied here and again in
        // TearDown, as the tests compare exact entry counts.
        StencilMaterialCache::ClearAll();
        canvas = scene.NewCanvas("Canvas", Vector2{400, 200});
        base = NewStencilMaterial();
        // Works off what making the canvas has queued, so the journal and the queues start empty.
        RebuildPass();
        Journal().clear();
    }
    void TearDown() override { StencilMaterialCache::ClearAll(); }

    Image* NewImage(const char* name, VE::GameObject* parent, Vector2 size = {100, 60}, Vector2 position = {0, 0})
    {
        auto* image = scene.NewGraphic<Image>(name, parent, size, position);
        // All images share the one base material, so differing materials after a rebuild come from
        // masking alone.
        image->set_material(base);
        return image;
    }
    // An image with a stencil mask on its object.
    Image* NewMask(const char* name, VE::GameObject* parent, Vector2 size = {100, 60})
    {
        Image* image = NewImage(name, parent, size);
        world.Add<Mask>(image->get_gameObject());
        return image;
    }
    VE::GameObject* NewCanvasBelow(const char* name, VE::GameObject* parent, bool overrideSorting)
    {
        VE::GameObject* go = world.NewGameObject(name);
        go->AddComponent<VE::RectTransform>()->SetParent(parent->get_transform(), false);
        auto* nested = go->AddComponent<VE::Canvas>();
        EXPECT_NE(nested, nullptr);
        // The flag is set once the canvas sits below its parent, so that it is applied to a nested
        // canvas.
        nested->set_overrideSorting(overrideSorting);
        return go;
    }
    static Mask* MaskOf(Graphic* g) { return g->GetComponent<Mask>(); }

    // What a material instance ID draws with: "base", or its stencil state
    // read back from the material's properties.
    std::string Describe(InstanceID id)
    {
        // Checked first, because the base material has the stencil properties too and would
        // otherwise be described by its defaults.
        if (id == base->GetInstanceID())
            return "base";
        // An ID without a live object gives a null pointer, and an object of another type fails
        // the cast; both read as "none".
        auto* m = dynamic_cast<::Material*>(::Object::IDToPointer(id));
        if (m == nullptr)
            return "none";
        auto value = [m](const char* name) { return int(m->GetFloat(FastPropertyName::IndexForName(name))); };
        // The longest line the tests expect, with three-digit ref, read and write values, is about
        // 50 characters.
        char text[128];
        std::snprintf(text, sizeof text, "ref %d op %d comp %d colour %d read %d write %d",
                      value(StencilMaterialCache::kStencilId), value(StencilMaterialCache::kStencilOp),
                      value(StencilMaterialCache::kStencilComp), value(StencilMaterialCache::kColorMask),
                      value(StencilMaterialCache::kReadMask), value(StencilMaterialCache::kWriteMask));
        return text;
    }
    std::string Drawn(Graphic* g)
    {
        UI::CanvasRenderer* r = NativeRenderer(g);
        // Looks at the first material only. A renderer that was given none reads as "nothing",
        // which differs from drawing with the base material.
        return r->GetMaterialCount() == 0 ? "nothing" : Describe(r->GetMaterialID(0));
    }
    std::string Pop(Graphic* g)
    {
        UI::CanvasRenderer* r = NativeRenderer(g);
        // Goes by the number of pop materials and not by the pop flag of the renderer, which is
        // why some tests check GetHasPopInstruction as well.
        if (r->GetPopMaterialCount() == 0)
            return "no pop";
        return Describe(r->GetPopMaterials()[0]);
    }
    // Counts distinct variants and not their users: two graphics with equal stencil state add one
    // entry.
    int32_t CacheEntries() { return StencilMaterialCache::Entries()->size; }

    // Declared before the scene, whose initialiser takes it; members are destroyed in reverse
    // order, so the world also outlives the scene.
    uitest::UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
    VE::Material* base = nullptr;
};

// A mask at depth n owns bit n. A graphic below n masks has ref and read mask 2^n - 1, so it is
// drawn only where the bits of all enclosing masks are set, and its write mask of 0 leaves the
// stencil alone. Deep lies below two masks and therefore gets ref 3 and read 3.
TEST_F(MaskTest, MasksWriteTheirBitAndTheGraphicsBelowTestTheBitsAbove)
{
    Image* outer = NewMask("Outer", canvas, {200, 100});
    Image* inside = NewImage("Inside", outer->get_gameObject());
    auto* raw = scene.NewGraphic<RawImage>("Raw", outer->get_gameObject());
    raw->set_material(base);
    Image* inner = NewMask("Inner", outer->get_gameObject());
    Image* deep = NewImage("Deep", inner->get_gameObject());
    Image* outside = NewImage("Outside", canvas);
    RebuildPass();

    struct Case
    {
        Graphic* graphic;
        const char* drawn;
        const char* pop;
    } cases[] = {
        // Depth 0: set bit 0 everywhere the shape is drawn; the pop zeroes it.
        {outer, "ref 1 op 2 comp 8 colour 15 read 255 write 255", "ref 1 op 1 comp 8 colour 0 read 255 write 255"},
        {inside, "ref 1 op 0 comp 3 colour 15 read 1 write 0", "no pop"},
        {raw, "ref 1 op 0 comp 3 colour 15 read 1 write 0", "no pop"},
        // Depth 1: set bit 1 where bit 0 is set; the pop writes bit 0 alone back.
        {inner, "ref 3 op 2 comp 3 colour 15 read 1 write 3", "ref 1 op 2 comp 3 colour 0 read 1 write 3"},
        {deep, "ref 3 op 0 comp 3 colour 15 read 3 write 0", "no pop"},
        {outside, "base", "no pop"},
    };
    // Inner shows how one ref serves both test and write. Its ref 3 is compared through read mask
    // 1, so only bit 0 is tested, while write mask 3 lets both bits be stored. The pop stores ref
    // 1 through the same write mask, which clears bit 1 and keeps bit 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(uitest::NameOf(c.graphic));
        EXPECT_EQ(Drawn(c.graphic), c.drawn);
        EXPECT_EQ(Pop(c.graphic), c.pop);
    }
    EXPECT_TRUE(NativeRenderer(outer)->GetHasPopInstruction());
    EXPECT_TRUE(NativeRenderer(inner)->GetHasPopInstruction());
    // The two graphics at depth 1 share one counted variant.
    EXPECT_EQ(NativeRenderer(inside)->GetMaterialID(0), NativeRenderer(raw)->GetMaterialID(0));
    // Two for Outer and two for Inner, each a drawing and a pop variant, one shared by Inside and
    // Raw, and one for Deep.
    EXPECT_EQ(CacheEntries(), 6);

    // A mask that hides its graphic draws the shape into the stencil only.
    MaskOf(outer)->set_showGraphic(false);
    RebuildPass();
    // Only the colour mask drops to 0. The bit is still written, so Inside goes on passing its
    // test with unchanged state.
    EXPECT_EQ(Drawn(outer), "ref 1 op 2 comp 8 colour 0 read 255 write 255");
    EXPECT_EQ(Drawn(inside), "ref 1 op 0 comp 3 colour 15 read 1 write 0");
}

// Below an override-sorting canvas the mask outside does not count: G is unmasked and Mask is at
// depth 0 again. Below a plain nested canvas Outer counts as before, which puts Mask at depth 1
// and Below under two bits.
TEST_F(MaskTest, AnOverrideSortingCanvasStartsTheCountAfresh)
{
    struct Case
    {
        bool overrideSorting;
        const char* graphic;
        const char* mask;
        const char* below;
    } cases[] = {
        {true, "base", "ref 1 op 2 comp 8 colour 15 read 255 write 255", "ref 1 op 0 comp 3 colour 15 read 1 write 0"},
        {false, "ref 1 op 0 comp 3 colour 15 read 1 write 0", "ref 3 op 2 comp 3 colour 15 read 1 write 3",
         "ref 3 op 0 comp 3 colour 15 read 3 write 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.overrideSorting ? "override sorting" : "nested canvas");
        Image* outer = NewMask("Outer", canvas);
        VE::GameObject* nested = NewCanvasBelow("Nested", outer->get_gameObject(), c.overrideSorting);
        Image* g = NewImage("G", nested);
        Image* mask = NewMask("Mask", nested);
        Image* below = NewImage("Below", mask->get_gameObject());
        RebuildPass();
        EXPECT_EQ(Drawn(g), c.graphic);
        EXPECT_EQ(Drawn(mask), c.mask);
        EXPECT_EQ(Drawn(below), c.below);
        // The sort root is where the count of masks stops: the nested canvas if it overrides
        // sorting, otherwise the canvas at the top.
        EXPECT_EQ(MaskHierarchy::FindSortRoot(below->get_transform()),
                  c.overrideSorting ? nested->get_transform() : canvas->get_transform());
        // Takes the whole branch away at once, so the next row builds under an empty canvas.
        VE::EngineObject::DestroyImmediate(outer->get_gameObject());
    }
}

// The graphic sits below both kinds of mask, so one switch has to release a stencil variant and a
// clip rect. The two go at different times: the clip at once, the stencil material with the next
// rebuild.
TEST_F(MaskTest, WithoutMaskingAGraphicTakesNoStencilMaterialAndNoClip)
{
    Image* mask = NewMask("Mask", canvas, {200, 100});
    VE::GameObject* clip = scene.NewUIObject("Clip", mask->get_gameObject(), {80, 40});
    world.Add<RectMask2D>(clip);
    Image* g = NewImage("G", clip, {20, 10});
    RebuildPass();
    // Both kinds of masking must be in force first, or the checks after the switch would prove
    // nothing.
    ASSERT_EQ(Drawn(g), "ref 1 op 0 comp 3 colour 15 read 1 write 0");
    ASSERT_TRUE(NativeRenderer(g)->IsClipping());

    g->set_usesMasking(false);
    EXPECT_FALSE(NativeRenderer(g)->IsClipping()) << "left the rect mask at once";
    RebuildPass();
    EXPECT_EQ(Drawn(g), "base");
    EXPECT_FALSE(NativeRenderer(g)->IsClipping());
    EXPECT_EQ(CacheEntries(), 2) << "the graphic gave its variant back; the mask's two remain";
    // The search goes by hierarchy alone and pays no heed to the graphic's own setting; leaving
    // the mask is decided elsewhere.
    EXPECT_EQ(MaskHierarchy::FindRectMaskFor(g), clip->GetComponent<RectMask2D>()) << "it is still below the mask";

    g->set_usesMasking(true);
    EXPECT_TRUE(NativeRenderer(g)->IsClipping());
    RebuildPass();
    EXPECT_EQ(Drawn(g), "ref 1 op 0 comp 3 colour 15 read 1 write 0");
}

TEST_F(MaskTest, DisablingAMaskTurnsItsPopOffAndTheGraphicsBelowRecompute)
{
    Image* outer = NewMask("Outer", canvas, {200, 100});
    Image* inside = NewImage("Inside", outer->get_gameObject());
    Image* inner = NewMask("Inner", outer->get_gameObject());
    Image* deep = NewImage("Deep", inner->get_gameObject());
    RebuildPass();
    ASSERT_EQ(Drawn(deep), "ref 3 op 0 comp 3 colour 15 read 3 write 0");

    MaskOf(inner)->set_enabled(false);
    // The pop has to go without waiting for a rebuild, or it would keep touching the stencil for a
    // mask that no longer writes its bit.
    EXPECT_FALSE(NativeRenderer(inner)->GetHasPopInstruction());
    EXPECT_EQ(Pop(inner), "no pop");
    EXPECT_TRUE(QueuedForGraphic(deep));
    EXPECT_FALSE(QueuedForGraphic(inside)) << "only the graphics below the mask";
    RebuildPass();
    // The disabled mask's own graphic stays inside the outer mask; it writes
    // no bit and gets no pop back.
    EXPECT_EQ(Drawn(inner), "ref 1 op 0 comp 3 colour 15 read 1 write 0");
    EXPECT_EQ(Pop(inner), "no pop");
    // With Inner off, Deep has one enclosing mask left, so its ref and read mask fall from 3 to 1.
    EXPECT_EQ(Drawn(deep), "ref 1 op 0 comp 3 colour 15 read 1 write 0");

    // Inner is still off, so no mask is left and all four graphics must return to the base
    // material.
    MaskOf(outer)->set_enabled(false);
    RebuildPass();
    for (Graphic* g : {static_cast<Graphic*>(outer), static_cast<Graphic*>(inside), static_cast<Graphic*>(inner),
                       static_cast<Graphic*>(deep)})
    {
        EXPECT_EQ(Drawn(g), "base") << uitest::NameOf(g);
        EXPECT_EQ(Pop(g), "no pop") << uitest::NameOf(g);
    }
    EXPECT_EQ(CacheEntries(), 0) << "every variant was given back";

    // Enabled again from the inside out, the reverse of how they are nested, and the state has to
    // come out the same as before.
    MaskOf(inner)->set_enabled(true);
    MaskOf(outer)->set_enabled(true);
    RebuildPass();
    EXPECT_EQ(Drawn(deep), "ref 3 op 0 comp 3 colour 15 read 3 write 0");
    EXPECT_EQ(Pop(inner), "ref 1 op 2 comp 3 colour 0 read 1 write 3");
    EXPECT_TRUE(NativeRenderer(inner)->GetHasPopInstruction());
}

TEST_F(MaskTest, AMaskAddedBeforeItsGraphicStillPopsItsBit)
{
    VE::GameObject* go = scene.NewUIObject("Mask", canvas, {100, 60});
    // The object has no graphic yet when the mask is enabled, so there is nothing to hand a pop
    // to. The image added next has to pick it up.
    world.Add<Mask>(go);
    auto* image = world.Add<Image>(go);
    image->set_material(base);
    RebuildPass();
    EXPECT_EQ(Drawn(image), "ref 1 op 2 comp 8 colour 15 read 255 write 255");
    EXPECT_EQ(Pop(image), "ref 1 op 1 comp 8 colour 0 read 255 write 255");
    EXPECT_TRUE(NativeRenderer(image)->GetHasPopInstruction());
}

// A mask whose graphic is off draws no shape: the graphics below no longer
// count it, or they would test a bit nobody writes.
TEST_F(MaskTest, DisablingTheMasksGraphicUnmasksTheGraphicsBelow)
{
    Image* outer = NewMask("Outer", canvas, {200, 100});
    Image* inside = NewImage("Inside", outer->get_gameObject());
    RebuildPass();
    ASSERT_EQ(Drawn(inside), "ref 1 op 0 comp 3 colour 15 read 1 write 0");

    // Turns off the image and not the Mask component, which stays enabled throughout this test.
    outer->set_enabled(false);
    EXPECT_TRUE(QueuedForGraphic(inside));
    RebuildPass();
    EXPECT_EQ(Drawn(inside), "base");

    outer->set_enabled(true);
    RebuildPass();
    EXPECT_EQ(Drawn(inside), "ref 1 op 0 comp 3 colour 15 read 1 write 0");
    EXPECT_EQ(Drawn(outer), "ref 1 op 2 comp 8 colour 15 read 255 write 255");
}

// Eight masks in a chain use up the eight stencil bits. A ninth would need a ref of 511, which
// does not fit in the 0 to 255 of a stencil value, so it is logged and left without effect.
TEST_F(MaskTest, NestingBeyondEightIsLoggedAndTheDeepMaskMasksNothing)
{
    VE::GameObject* parent = canvas;
    Image* masks[8];
    for (int i = 0; i < 8; ++i)
    {
        masks[i] = NewMask(("M" + std::to_string(i)).c_str(), parent, {200, 100});
        // Each mask becomes the parent of the next, so masks[i] lies at depth i.
        parent = masks[i]->get_gameObject();
    }
    // Moved below the eighth, a mask made at depth 1 is one too many.
    Image* moved = NewMask("Moved", masks[0]->get_gameObject());
    RebuildPass();
    // Moved must hold a real pop before the move, so that the later "no pop" shows it was taken
    // away.
    ASSERT_EQ(Pop(moved), "ref 1 op 2 comp 3 colour 0 read 1 write 3");
    // Depth 7: the seven masks above give read mask 127, and the mask's own bit of 128 makes ref
    // and write mask 255. The pop puts 127 back.
    EXPECT_EQ(Drawn(masks[7]), "ref 255 op 2 comp 3 colour 15 read 127 write 255");
    EXPECT_EQ(Pop(masks[7]), "ref 127 op 2 comp 3 colour 0 read 127 write 255");

    // Opened only after the legal nesting has been rebuilt, so the count covers the move alone.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    moved->get_transform()->SetParent(masks[7]->get_transform(), false);
    RebuildPass();
    ASSERT_EQ(log.Count(kNestedTooDeeply), 1u);
    // The entry names the object of the mask that is one too many, not the top of the chain.
    EXPECT_EQ(log.Entries()[0].instanceID, moved->get_gameObject()->GetInstanceID());
    EXPECT_EQ(Drawn(moved), "base");
    // Its pop from depth 1 would clear an enclosing mask's bit.
    EXPECT_EQ(Pop(moved), "no pop");

    moved->MarkMaterialDirty();
    RebuildPass();
    EXPECT_EQ(log.Count(kNestedTooDeeply), 2u) << "logged at every rebuild of its material";
}

TEST_F(MaskTest, TheCullStateChangesOnlyAfterTheRendererMoved)
{
    VE::GameObject* clip = scene.NewUIObject("Clip", canvas, {80, 40});
    auto* rectMask = world.Add<RectMask2D>(clip);
    Image* g = NewImage("G", clip, {20, 10});
    // The target is null because the listener method is static; the 1 is its parameter count.
    g->get_cullChanged()->AddListener(
        VE::Events::NewEventAction(VE::Events::EventActionClass({ambrel::ClassOf<bool>()}), nullptr,
                                   DeclaredMethod(VE::ManagedClassOf<masktest::CullListener>(), "Changed", 1)));
    RebuildPass();
    // The rebuild alone leaves the renderer marked as moved; updating the canvases clears that
    // mark, which the next steps rely on.
    UpdateCanvases();
    ASSERT_FALSE(NativeRenderer(g)->GetCull());
    Journal().clear();

    // Not moved: a clip rect that misses it changes nothing.
    ASSERT_FALSE(NativeRenderer(g)->HasMoved());
    // One rect far away from the graphic and one passed as not valid. Either would call for
    // culling if the moved check did not come first.
    g->CullToClip(VE::Rect{1000, 1000, 10, 10}, true);
    g->CullToClip(VE::Rect{0, 0, 0, 0}, false);
    EXPECT_FALSE(NativeRenderer(g)->GetCull());
    EXPECT_EQ(Journal(), Lines{});

    // Moved out of the rect mask: culled, and queued to rebuild once shown.
    g->get_rectTransform()->set_anchoredPosition(Vector2{300, 0});
    // The clip is 80 wide and the image 20, so a shift of 300 takes the image wholly out of it.
    RebuildPass();
    EXPECT_TRUE(NativeRenderer(g)->GetCull());
    EXPECT_EQ(Journal(), Lines{"culled"});
    EXPECT_TRUE(g->m_VerticesDirty) << "rebuilt once shown again";

    // Clears the moved mark again, so that the change below comes from the second move and not
    // from the first.
    UpdateCanvases();
    Journal().clear();
    // A shift of 10 keeps the 20 wide image inside the 80 wide clip.
    g->get_rectTransform()->set_anchoredPosition(Vector2{10, 0});
    RebuildPass();
    EXPECT_FALSE(NativeRenderer(g)->GetCull());
    EXPECT_EQ(Journal(), Lines{"not culled"});
    EXPECT_TRUE(NativeRenderer(g)->IsClipping());
    const Rectf& r = NativeRenderer(g)->GetClipRect();
    const VE::Rect expected = rectMask->get_canvasRect();
    // Compared as vectors, so a mismatch prints all four values of both rects.
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}),
              (std::vector<float>{expected.x, expected.y, expected.width, expected.height}));
}

// Only a rect mask culls: a graphic culled outside one is shown again once
// nothing clips it.
TEST_F(MaskTest, AGraphicNoRectMaskClipsIsNotCulled)
{
    // Two ways out of the clip, one through the mask and one through the graphic. Each has to undo
    // the cull as well as the clip.
    const char* ways[] = {"mask disabled", "masking off"};
    for (const char* way : ways)
    {
        SCOPED_TRACE(way);
        VE::GameObject* clip = scene.NewUIObject("Clip", canvas, {80, 40});
        auto* rectMask = world.Add<RectMask2D>(clip);
        // Made outside the clip from the start: at 300 it misses a clip that is 80 wide.
        Image* g = NewImage("G", clip, {20, 10}, {300, 0});
        RebuildPass(); // the mesh arrives after the clip stage: the next one culls
        RebuildPass();
        ASSERT_TRUE(NativeRenderer(g)->GetCull());
        ASSERT_TRUE(NativeRenderer(g)->IsClipping());

        if (std::string(way) == "mask disabled")
            rectMask->set_enabled(false);
        else
            g->set_usesMasking(false);
        // Checked before any rebuild. No later clip stage would visit a graphic that has left its
        // rect mask, so the cull has to be lifted right here.
        EXPECT_FALSE(NativeRenderer(g)->GetCull());
        EXPECT_FALSE(NativeRenderer(g)->IsClipping());
        // The graphic is shown again and needs the rebuild it may have missed while culled.
        EXPECT_TRUE(QueuedForGraphic(g));
        RebuildPass();
        EXPECT_FALSE(NativeRenderer(g)->GetCull());
        VE::EngineObject::DestroyImmediate(clip);
    }
}

TEST_F(MaskTest, RectMaskWalksStopAtTheNearestCanvas)
{
    // Canvas > A (rect mask) > B (two rect masks, the first off) > C > D (a
    // rect mask on the graphic's own object) > G.
    VE::GameObject* a = scene.NewUIObject("A", canvas, {100, 60});
    auto* maskA = world.Add<RectMask2D>(a);
    VE::GameObject* b = scene.NewUIObject("B", a, {100, 60});
    auto* maskB1 = world.Add<RectMask2D>(b);
    auto* maskB2 = world.Add<RectMask2D>(b);
    // With the first of B's two masks off, the walks must look past it at the second one and not
    // give up on the object.
    maskB1->set_enabled(false);
    VE::GameObject* c = scene.NewUIObject("C", b, {100, 60});
    Image* d = NewImage("D", c);
    auto* maskD = world.Add<RectMask2D>(d->get_gameObject());
    Image* g = NewImage("G", d->get_gameObject());
    ambrel::List* found = ambrel::NewList(VE::ManagedClassOf<RectMask2D>());
    // Joins the objects' names in list order, with a space between them; it reads the list anew at
    // each call.
    auto names = [&]
    {
        std::string out;
        for (int32_t i = 0; i < found->size; ++i)
            out += (i ? " " : "") + uitest::NameOf(static_cast<RectMask2D*>(ambrel::ListGet(found, i)));
        return out;
    };

    // For G the mask on its parent D is the nearest. D itself skips the mask on its own object, as
    // the next check shows.
    EXPECT_EQ(MaskHierarchy::FindRectMaskFor(g), maskD);
    EXPECT_EQ(MaskHierarchy::FindRectMaskFor(d), maskB2) << "not its own; the enabled one of B";
    // The list starts with the given mask and goes outwards. B appears once, for its enabled mask.
    MaskHierarchy::CollectRectMasks(maskD, found);
    EXPECT_EQ(names(), "D B A");

    // A canvas on C ends both walks there.
    ASSERT_NE(c->AddComponent<VE::Canvas>(), nullptr);
    EXPECT_EQ(MaskHierarchy::FindRectMaskFor(d), nullptr);
    // The same list is passed in again and ends up with D alone, so the call replaces the old
    // contents instead of adding to them.
    MaskHierarchy::CollectRectMasks(maskD, found);
    EXPECT_EQ(names(), "D");
    maskB2->set_enabled(false);
    MaskHierarchy::CollectRectMasks(maskB2, found);
    EXPECT_EQ(names(), "A") << "inactive masks are left out, the mask itself included";
    (void)maskA;
}

TEST_F(MaskTest, RaycastsPassAnEnabledMaskOnlyInsideItsRectAndTheOldQueryIsRefused)
{
    Image* image = NewMask("Mask", canvas, {40, 20});
    Mask* mask = MaskOf(image);
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
    mask->get_rectTransform()->GetWorldCorners(corners);
    // Corners 0 and 2 lie opposite each other, at the bottom left and the top right, and so span
    // the rect.
    const VE::Vector3 lo = (*corners)[0], hi = (*corners)[2];
    struct Case
    {
        const char* name;
        // The point as a fraction of the rect: 0 to 1 lies inside, and 1.5 is half a width past
        // the right edge.
        float u, v;
        bool enabled, expected;
    } cases[] = {
        {"centre", 0.5f, 0.5f, true, true},
        {"right of it", 1.5f, 0.5f, true, false},
        {"below it", 0.5f, -0.5f, true, false},
        {"outside, mask disabled", 1.5f, 0.5f, false, true},
    };
    for (const Case& c : cases)
    {
        // Set for every row, as the last one turns the mask off. A disabled mask filters nothing,
        // so the same point that failed before now passes.
        mask->set_enabled(c.enabled);
        const Vector2 point{lo.x + (hi.x - lo.x) * c.u, lo.y + (hi.y - lo.y) * c.v};
        // A true answer lets the raycast through to the graphics; the mask never looks at the
        // graphic's pixels here.
        EXPECT_EQ(mask->IsRaycastLocationValid(point, nullptr), c.expected) << c.name;
    }
    EXPECT_EQ(mask->get_graphic(), image);

    ambrel::Object* thrown = nullptr;
    // The exception object is carried out of the handler, so a call that does not throw leaves
    // null and fails the assertion below.
    try
    {
        mask->MaskEnabled();
    }
    catch (const ambrel::ManagedException& e)
    {
        thrown = e.GetObject();
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->klass->name, "NotSupportedException");
}

TEST_F(MaskTest, DestructionWaitsForTheEndOfTheFrameAndIgnoresMissingObjects)
{
    // Both routines are expected to wait for the end of the frame here, which holds only while the
    // application is playing.
    ASSERT_TRUE(VE::Application::get_isPlaying());
    VE::GameObject* parent = world.NewGameObject("Parent");
    VE::GameObject* child = world.NewGameObject("Child", parent);
    VE::Material* material = NewStencilMaterial();

    DestroyRoutines::Destroy(child);
    DestroyRoutines::DestroyImmediateInEditor(material);
    // Only the link to the parent goes at once; the object itself lives on until the frame ends.
    EXPECT_EQ(child->get_transform()->get_parent(), nullptr) << "detached at once";
    EXPECT_TRUE(VE::EngineObject::op_Implicit(child));
    EXPECT_TRUE(VE::EngineObject::op_Implicit(material)) << "not in the editor";
    // Runs the frame to its end, where the pending destructions are carried out.
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(child));
    EXPECT_FALSE(VE::EngineObject::op_Implicit(material));

    EXPECT_NO_THROW(DestroyRoutines::Destroy(nullptr));
    // The pointer is still non-null and refers to a destroyed object, so this is another case than
    // the null passed above.
    EXPECT_NO_THROW(DestroyRoutines::Destroy(child)) << "already destroyed";
    EXPECT_NO_THROW(DestroyRoutines::DestroyImmediateInEditor(nullptr));
}
} // namespace
