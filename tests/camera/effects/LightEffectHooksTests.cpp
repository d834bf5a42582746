// What a light reaches through the effects' hooks: its halo and flare
// records in the managers, and its command buffers' references.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/effects/Halos.h"
#include "core/base/Service.h"

#include <gtest/gtest.h>

namespace
{
const LightEffectsHooks& Hooks()
{
    const LightEffectsHooks* hooks = Service<const LightEffectsHooks>::Get();
    if (hooks == nullptr)
    {
        ADD_FAILURE() << "the effects install no light hooks";
        static const LightEffectsHooks kNone;
        return kNone;
    }
    return *hooks;
}

// The halo manager for the test (made when the engine has none yet).
struct ScopedHalos
{
    ScopedHalos() : made(GetHaloManager() == nullptr)
    {
        if (made)
            CreateHaloManager();
    }
    ~ScopedHalos()
    {
        if (made)
            DestroyHaloManager();
    }
    bool made;
};
} // namespace

TEST(LightEffectHooks, AHaloIsAddedKeptUpToDateAndDeletedInTheManager)
{
    const LightEffectsHooks& hooks = Hooks();
    ASSERT_NE(hooks.addHalo, nullptr);
    ScopedHalos scope;
    HaloManager& halos = *GetHaloManager();
    const size_t before = halos.GetHalos().size();
    const int handle = hooks.addHalo();
    EXPECT_NE(handle, 0);
    ASSERT_EQ(halos.GetHalos().size(), before + 1);
    hooks.updateHalo(handle, Color32(10, 20, 30, 40), 0x5u, nullptr, Vector3f(1, 2, 3), 4.5f);
    const HaloRecord& r = halos.GetHalos().back();
    EXPECT_EQ(r.handle, handle);
    EXPECT_EQ(r.color, Color32(10, 20, 30, 40));
    EXPECT_EQ(r.layers, 5);
    EXPECT_EQ(r.position, Vector3f(1, 2, 3));
    EXPECT_EQ(r.size, 4.5f);
    hooks.deleteHalo(handle);
    EXPECT_EQ(halos.GetHalos().size(), before);
}

TEST(LightEffectHooks, WithoutAHaloManagerAHaloGetsHandleZeroAndNothingBreaks)
{
    // The engine's manager (empty in these tests) is made anew afterwards.
    struct Restore
    {
        bool had = GetHaloManager() != nullptr;
        ~Restore()
        {
            if (had)
                CreateHaloManager();
        }
    } restore;
    DestroyHaloManager();
    const LightEffectsHooks& hooks = Hooks();
    ASSERT_NE(hooks.addHalo, nullptr);
    EXPECT_EQ(hooks.addHalo(), 0);
    hooks.updateHalo(1, Color32(1, 2, 3, 4), 1u, nullptr, Vector3f(0, 0, 0), 1.0f);
    hooks.deleteHalo(1);
    EXPECT_EQ(GetHaloManager(), nullptr);
}

TEST(LightEffectHooks, AFlareIsAddedKeptUpToDateAndDeletedInTheManager)
{
    const LightEffectsHooks& hooks = Hooks();
    ASSERT_NE(hooks.addFlare, nullptr);
    const int handle = hooks.addFlare();
    ASSERT_GE(handle, 0);
    const std::vector<FlareRecord>& flares = GetFlareManager().GetFlares();
    ASSERT_LT(size_t(handle), flares.size());
    hooks.updateFlare(handle, 77, Vector3f(1, 2, 3), true, ColorRGBA(0.5f, 0.25f, 1, 1), 0x6u, 0x2u, 0.75f, 2.5f);
    const FlareRecord& r = flares[size_t(handle)];
    EXPECT_TRUE(r.inUse);
    EXPECT_EQ(r.flare, 77);
    EXPECT_EQ(r.position, Vector3f(1, 2, 3));
    EXPECT_TRUE(r.directional);
    EXPECT_EQ(r.color, ColorRGBA(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(r.layerMask, 6);
    EXPECT_EQ(r.ignoreLayers, 2);
    EXPECT_EQ(r.brightness, 0.75f);
    EXPECT_EQ(r.fadeSpeed, 2.5f);
    hooks.deleteFlare(handle);
    EXPECT_FALSE(GetFlareManager().GetFlares()[size_t(handle)].inUse);
    DestroyFlareManager();
}

TEST(LightEffectHooks, ACommandBufferIsRetainedAndReleasedByOneReference)
{
    const LightEffectsHooks& hooks = Hooks();
    ASSERT_NE(hooks.retainCommandBuffer, nullptr);
    hooks.retainCommandBuffer(nullptr); // a light without a buffer
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer("light");
    hooks.retainCommandBuffer(buffer);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    hooks.releaseCommandBuffer(buffer);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_TRUE(RenderingCommandBuffer::Release(buffer));
}
