// The canvas module: the frame steps and callbacks it adds, the depth
// test mode each hook sets, the registry's dirty sets and the release of
// every canvas's batches.
#include "Runtime/camera/StandaloneRenderCanvases.h"
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/shaders/PropertySheet.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/ui/UITestSupport.h"


using namespace ui_test;
using UI::Canvas;

namespace
{
class CanvasModuleTest : public UITest
{
protected:
    // Reads the value the last hook left in the shared pass properties, or -1 when the property is
    // not there.
    static float GUIZTestMode()
    {
        FastPropertyName name("velto_GUIZTestMode");
        const float* value = GetSharedPassContext().properties.FindFloat(name.index);
        return value != nullptr ? *value : -1.0f;
    }
};

// Compares addresses, so it finds the function itself and not another with the same effect.
bool ListHas(const CameraCallbackArray& list, void (*fn)(Camera&))
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.Get(i) == fn)
            return true;
    return false;
}
} // namespace

TEST_F(CanvasModuleTest, RegistrationAddsTheFrameStepsAndBothCallbacks)
{
    EXPECT_EQ(FindPlayerLoopCallback(kStagePreRender, kOrderCanvas), &UI::QueueWorldCanvases);
    EXPECT_EQ(FindPlayerLoopCallback(kStageRenderQueue, kOrderCanvas), &UI::QueueCameraCanvases);
    EXPECT_EQ(FindPlayerLoopCallback(kStageRenderOverlay, kOrderCanvas), &UI::RenderOverlayCanvases);
    EXPECT_EQ(FindPlayerLoopCallback(kStageEarlyUpdate, kOrderCanvas), &UI::UpdateCanvasRects);
    // The rect update is registered in two stages, early and late, and each needs its own lookup.
    EXPECT_EQ(FindPlayerLoopCallback(kStageLateUpdate, kOrderCanvas), &UI::UpdateCanvasRects);
    // Late update holds three canvas steps under different order keys; a shared key could not tell
    // them apart in this lookup.
    EXPECT_EQ(FindPlayerLoopCallback(kStageLateUpdate, kOrderCanvasPlacement), &UI::UpdateCameraCanvasPlacement);
    EXPECT_EQ(FindPlayerLoopCallback(kStageLateUpdate, kOrderCanvasWillRender), &UI::PrepareCanvasesForRendering);
    const StandaloneRenderCanvases* standalone = Service<const StandaloneRenderCanvases>::Get();
    // Stops the test here if the service is missing, as the next lines read through the pointer.
    ASSERT_NE(standalone, nullptr);
    EXPECT_EQ(standalone->placeCameraCanvases, &UI::UpdateCameraCanvasPlacement);
    EXPECT_EQ(standalone->prepareForRendering, &UI::PrepareCanvasesForRendering);
    EXPECT_TRUE(ListHas(GetGlobalCallbacks().beforeStandaloneRender, &UI::QueueCanvasesForCamera));
    const CallbackArray& device = GetGfxDeviceModuleCallbacks().canvas;
    bool found = false;
    for (uint32_t i = 0; i < device.GetCount(); ++i)
        found = found || device.Get(i) == &UI::ReleaseAllCanvasBatches;
    EXPECT_TRUE(found);
    ASSERT_NE(UI::GetCanvasRegistryPtr(), nullptr);
}

TEST_F(CanvasModuleTest, QueuingHooksTestDepthAndTheOverlayHookDrawsAlways)
{
    MakeCanvas("Canvas");
    UI::QueueWorldCanvases();
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestLessEqual);
    // The overlay hook changes the mode between the queuing hooks. Without it, the next check for
    // less-or-equal would pass on the value left by the hook before.
    UI::RenderOverlayCanvases();
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestAlways);
    UI::QueueCameraCanvases();
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestLessEqual);
    UI::RenderOverlayCanvases();
    Camera& camera = MakeCamera();
    UI::QueueCanvasesForCamera(camera);
    EXPECT_EQ(GUIZTestMode(), UI::kGUIZTestLessEqual);
}

TEST_F(CanvasModuleTest, ReleaseAllCanvasBatchesResortsAndRebatchesEveryCanvas)
{
    Canvas& running = MakeCanvas("Running");
    Canvas& stopped = MakeCanvas("Stopped");
    Canvas& nested = MakeCanvas("Nested", &running.GetGameObject());
    // Switched off before the settling, so the release below has to reach a canvas that is not
    // running.
    stopped.SetEnabled(false);
    SettleCanvases();
    ASSERT_EQ(ListFlags(running), 0);
    ASSERT_EQ(ListFlags(nested), 0);
    UI::ReleaseAllCanvasBatches();
    // Both bits are masked and compared together, so one alone fails and other flags do not
    // matter.
    const uint16_t both = UI::kInstructionListResort | UI::kInstructionListRebatch;
    EXPECT_EQ(ListFlags(running) & both, both);
    EXPECT_EQ(ListFlags(nested) & both, both);
    EXPECT_EQ(ListFlags(stopped) & both, both) << "every live canvas, running or not";
}

TEST_F(CanvasModuleTest, SyncEmptiesTheCanvasDirtySetAndRemovalForgetsIt)
{
    Canvas& canvas = MakeCanvas("Canvas");
    UI::CanvasRenderer& a = MakeRenderer("A", canvas.GetGameObject());
    UI::CanvasRenderer& b = MakeRenderer("B", canvas.GetGameObject());
    SettleCanvases();
    // A colour change and a cull change each enter their renderer in the canvas's set, which gives
    // the count of 2.
    a.SetColor(ColorRGBA(1, 0, 0, 1));
    b.SetCull(true);
    EXPECT_EQ(Registry().GetDirtyRendererCount(&canvas), 2u);
    Registry().SyncDirtyRenderers(canvas);
    EXPECT_EQ(Registry().GetDirtyRendererCount(&canvas), 0u);
    EXPECT_EQ(a.GetDirtyFlags(), 0);
    EXPECT_EQ(b.GetDirtyFlags(), 0);

    Registry().AddDirtyRenderer(nullptr, &a); // a null canvas does nothing
    Registry().RemoveDirtyRenderer(nullptr, &a);
    // Puts an entry back in the set, so that the zero after disabling shows that the set was
    // dropped and not that it was empty already.
    a.SetColor(ColorRGBA(0, 1, 0, 1));
    canvas.SetEnabled(false);
    EXPECT_EQ(Registry().GetDirtyRendererCount(&canvas), 0u) << "leaving the root list drops the set";
}

TEST_F(CanvasModuleTest, OverlaySortIsStableWithMixedModes)
{
    // The comparator calls different modes equivalent; the sort must keep
    // every entry and order the overlays among themselves.
    std::vector<Canvas*> made;
    for (int i = 0; i < 12; ++i)
    {
        Canvas& c = MakeCanvas("Mixed");
        // Every third canvas (0, 3, 6, 9) keeps its first mode; the other eight become overlays
        // with orders 9, 8, 6, 5, 3, 2, 0, -1. They start out descending, so the sort has real
        // work to do.
        if (i % 3 != 0)
        {
            c.SetRenderMode(UI::kRenderOverlay);
            c.SetSortingOrder(10 - i);
        }
        made.push_back(&c);
    }
    Registry().SortOverlayCanvases();
    const dynamic_array<Canvas*>& roots = Registry().GetRootCanvases();
    // Counts the made canvases still in the root list, which catches an entry lost or overwritten
    // by the sort.
    size_t seen = 0;
    for (Canvas* c : made)
        seen += Registry().IsInRootList(*c) ? 1 : 0;
    EXPECT_EQ(seen, made.size());
    // Lies below the lowest order used, -1, so the first overlay passes when it stands at index 0,
    // where lastIndex + 1 is also 0.
    int lastOrder = -1000;
    int lastIndex = -1;
    for (size_t i = 0; i < roots.size(); ++i)
    {
        if (roots[i]->GetRenderMode() != UI::kRenderOverlay)
            continue;
        // Only overlays standing next to each other are compared. A canvas of another mode is
        // equivalent to both its neighbours, so the comparator promises nothing about overlays on
        // either side of it.
        if (lastIndex == static_cast<int>(i) - 1)
        {
            EXPECT_LE(lastOrder, roots[i]->GetSortingOrder());
        }
        lastOrder = roots[i]->GetSortingOrder();
        lastIndex = static_cast<int>(i);
    }
}

TEST_F(CanvasModuleTest, ADeviceGivingBackItsResourcesReleasesEveryCanvasBatch)
{
    // The test brings its own device, and a current one would change the conditions it relies on.
    if (PeekGfxDevice() != nullptr)
        GTEST_SKIP() << "needs no current device";
    Canvas& canvas = MakeCanvas("Canvas");
    SettleCanvases();
    ASSERT_EQ(ListFlags(canvas), 0);
    {
        // The device lives only in this block, so the flags are read after it is gone.
        velto::test::RecordingGfxDevice dying;
        ReleaseGfxResourcesOfDevice(dying);
        ReloadReleasedGfxResources();
    }
    const uint16_t both = UI::kInstructionListResort | UI::kInstructionListRebatch;
    EXPECT_EQ(ListFlags(canvas) & both, both);
}

// A UI frame where a colour changes marks and syncs renderers: once the sets
// have grown, that costs no allocation.
TEST_F(CanvasModuleTest, MarkingAndSyncingAllocateNothingOnceWarm)
{
    Canvas& canvas = MakeCanvas("Canvas");
    UI::CanvasRenderer& a = MakeRenderer("A", canvas.GetGameObject());
    UI::CanvasRenderer& b = MakeRenderer("B", canvas.GetGameObject());
    SettleCanvases();
    // One frame's worth of changes. The colour and the cull state depend on whether i is odd or
    // even, so successive frames really differ.
    auto frame = [&](int i)
    {
        a.SetColor(ColorRGBA(float(i % 2), 1, 1, 1));
        b.SetCull(i % 2 == 0);
        a.SetColor(ColorRGBA(1, 1, 1, 1)); // marked twice, listed once
        Registry().SyncDirtyRenderers(canvas);
    };
    // Two warm-up frames cover both the even and the odd case, so the sets have reached their size
    // before counting starts.
    frame(0);
    frame(1);
    velto::test::AllocationCount count;
    for (int i = 0; i < 8; ++i)
        frame(i);
    // Counting ends before the expectations, whose own allocations must not be included.
    count.Stop();
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(Registry().GetDirtyRendererCount(&canvas), 0u);
}

TEST_F(CanvasModuleTest, ARendererIsInOneDirtySetAtATime)
{
    Canvas& first = MakeCanvas("First");
    Canvas& second = MakeCanvas("Second");
    UI::CanvasRenderer& a = MakeRenderer("A", first.GetGameObject());
    UI::CanvasRenderer& b = MakeRenderer("B", first.GetGameObject());
    UI::CanvasRenderer& c = MakeRenderer("C", first.GetGameObject());
    SettleCanvases();
    // Enters all three renderers by hand, without a setter, so the sets hold exactly what the test
    // put there.
    for (UI::CanvasRenderer* r : {&a, &b, &c})
        Registry().AddDirtyRenderer(&first, r);
    // Adding a to the second set must also take it out of the first, which goes from 3 entries to
    // 2.
    Registry().AddDirtyRenderer(&second, &a);
    EXPECT_FALSE(Registry().IsDirty(&first, &a));
    EXPECT_TRUE(Registry().IsDirty(&second, &a));
    EXPECT_EQ(Registry().GetDirtyRendererCount(&first), 2u);
    Registry().RemoveDirtyRenderer(&first, &b);
    Registry().RemoveDirtyRenderer(&second, &c); // not there: nothing
    EXPECT_EQ(Registry().GetDirtyRendererCount(&first), 1u);
    // Taking out a and b must not disturb c, nor may the failed removal from the other canvas's
    // set.
    EXPECT_TRUE(Registry().IsDirty(&first, &c));
    EXPECT_EQ(Registry().GetDirtyRendererCount(&second), 1u);
    // Empties both sets, so no entry made by hand is left when the test ends.
    Registry().SyncDirtyRenderers(first);
    Registry().SyncDirtyRenderers(second);
}

TEST_F(CanvasModuleTest, TheUIModuleRowIsTheCanvasModules)
{
    // Static, so the row's function can count without a capture; a lambda with a capture would not
    // convert to a plain function pointer.
    static int standInCalls = 0;
    static const ModuleRegistrationRow kStandIn[] = {
        {"UI", [](ModuleCallbackLists&) { ++standInCalls; }},
    };
    AddPlaceholderModuleRows(kStandIn);
    ModuleCallbackLists lists;
    RegisterModules(lists);
    EXPECT_EQ(standInCalls, 0) << "a placeholder named UI gives way to the canvas module's row";
}
