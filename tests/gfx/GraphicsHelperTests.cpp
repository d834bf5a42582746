// Clearing the current target: through the device when the viewport covers
// it, by a quad otherwise.
#include "core/math/Rect.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GraphicsHelper.h"
#include "tests/gfx/GfxTestSupport.h"

using gfx_test::CurrentDeviceTest;

namespace
{
// The drawer's lambda has no captures, so it reports through these globals.
int gQuads = 0;
uint32_t gQuadFlags = 0;
} // namespace

TEST_F(CurrentDeviceTest, OnlyAViewportCoveringTheTargetClearsThroughTheDevice)
{
    // Static because the service is given its address, not a copy; the last line of the test
    // unregisters it.
    static const ClearQuadDrawer kCountingDrawer{[](uint32_t flags, const float*)
                                                 {
                                                     ++gQuads;
                                                     gQuadFlags = flags;
                                                 }};
    Service<const ClearQuadDrawer>::Set(&kCountingDrawer);
    device->SetTargetSize(800, 600);
    struct Case
    {
        RectInt viewport;
        bool honours;
        bool throughDevice;
    };
    // With scissored clears unavailable, one uncovered row (height 599) or column (x = 1) is
    // enough to need the quad, since a device clear would reach beyond the viewport. With them
    // available, even a small viewport clears through the device.
    const Case cases[] = {
        {{0, 0, 800, 600}, false, true},
        {{0, 0, 800, 599}, false, false},
        {{1, 0, 800, 600}, false, false},
        {{10, 10, 100, 100}, true, true},
    };
    const float color[4] = {1, 0, 0, 1};
    for (const Case& c : cases)
    {
        // Both counters restart for each row, so exactly one of the two paths must have run.
        gQuads = 0;
        device->ClearCalls();
        GetGfxCaps().hasScissoredClear = c.honours;
        device->SetViewport(c.viewport);
        GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        EXPECT_EQ(device->Count("Clear"), c.throughDevice ? 1u : 0u) << c.viewport.width << " " << c.viewport.x;
        EXPECT_EQ(gQuads, c.throughDevice ? 0 : 1);
    }
    // Still holds the flags of the third row, the last one drawn as a quad.
    EXPECT_EQ(gQuadFlags, kGfxClearColor | kGfxClearDepth);
    device->ClearCalls();
    device->SetViewport(RectInt(0, 0, 800, 600));
    GetGfxCaps().hasScissoredClear = false;
    GraphicsHelper::Clear(kGfxClearAll, color, 0.5f, 3);
    EXPECT_EQ(device->LastArgs("Clear"), "7, 1 0 0 1, 0.5, 3");
    Service<const ClearQuadDrawer>::Set(nullptr);
}
