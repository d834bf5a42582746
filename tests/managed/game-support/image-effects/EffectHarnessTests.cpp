// The stage itself: the bare scene through a plain copy (the golden picture
// every effect starts from), and the frame checks catching an effect that
// keeps a temporary or allocates on the managed heap every frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/Graphics.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

namespace effecttest
{
namespace VE = VeltoEngine;

// OnRenderImage is one plain copy.
struct PassThroughEffect : VE::MonoBehaviour
{
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        VE::Graphics::Blit(source, destination);
    }
};

// Copies through a temporary it never gives back.
struct KeepsTemporaryEffect : VE::MonoBehaviour
{
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        VE::RenderTexture* kept = VE::RenderTexture::GetTemporary(32, 32);
        VE::Graphics::Blit(source, kept);
        VE::Graphics::Blit(source, destination);
    }
};

// Gives back the temporary of the frame before and keeps this frame's.
struct KeepsUntilNextFrameEffect : VE::MonoBehaviour
{
    VE::RenderTexture* kept;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        if (kept != nullptr)
            VE::RenderTexture::ReleaseTemporary(kept);
        kept = VE::RenderTexture::GetTemporary(32, 32);
        VE::Graphics::Blit(source, kept);
        VE::Graphics::Blit(source, destination);
    }
};

// Builds a string every frame.
struct AllocatesEffect : VE::MonoBehaviour
{
    ambrel::String* last;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        last = ambrel::Concat("frame of ", source->get_width());
        VE::Graphics::Blit(source, destination);
    }
};
} // namespace effecttest

AMBREL_MANAGED_NAME(effecttest::PassThroughEffect, "EffectTests", "PassThroughEffect")
AMBREL_MANAGED_NAME(effecttest::KeepsTemporaryEffect, "EffectTests", "KeepsTemporaryEffect")
AMBREL_MANAGED_NAME(effecttest::KeepsUntilNextFrameEffect, "EffectTests", "KeepsUntilNextFrameEffect")
AMBREL_MANAGED_NAME(effecttest::AllocatesEffect, "EffectTests", "AllocatesEffect")

AMBREL_REGISTER(EffectHarnessClasses)
{
    using namespace effecttest;
    ambrel::DefineClass<PassThroughEffect>(kTestAssembly, kTestNamespace, "PassThroughEffect")
        .Parent("VeltoEngine", "MonoBehaviour");
    ambrel::DefineClass<KeepsTemporaryEffect>(kTestAssembly, kTestNamespace, "KeepsTemporaryEffect")
        .Parent("VeltoEngine", "MonoBehaviour");
    ambrel::DefineClass<KeepsUntilNextFrameEffect>(kTestAssembly, kTestNamespace, "KeepsUntilNextFrameEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("kept", &KeepsUntilNextFrameEffect::kept, ambrel::kFieldNotSerialized);
    ambrel::DefineClass<AllocatesEffect>(kTestAssembly, kTestNamespace, "AllocatesEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("last", &AllocatesEffect::last);
}

namespace effecttest
{
namespace
{
class EffectHarness : public EffectTest
{
};

TEST_F(EffectHarness, TheBareSceneThroughAPlainCopyMatchesItsGoldenPicture)
{
    ASSERT_NE(AddEffect<PassThroughEffect>(), nullptr);
    ExpectMatchesGolden("effect_copy");
}

TEST_F(EffectHarness, APlainCopyLeavesNoTemporaryAndAllocatesNothingPerFrame)
{
    ASSERT_NE(AddEffect<PassThroughEffect>(), nullptr);
    const FrameCost cost = MeasureFrame();
    EXPECT_EQ(cost.temporariesKept, 0u);
    EXPECT_EQ(cost.temporariesLeft, 0);
    EXPECT_EQ(cost.managedBytes, 0);
}

TEST_F(EffectHarness, TheTemporaryCountsSeeATemporaryKeptPastTheCall)
{
    // Kept for good, every frame leaves one more behind; kept until the next
    // frame (the pool hands the same one out again), only the count of the
    // first call sees it.
    struct Case
    {
        const char* className;
        size_t kept;
        long left;
    };
    const Case cases[] = {{"KeepsTemporaryEffect", 3, 1}, {"KeepsUntilNextFrameEffect", 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* effect = AddEffect(kTestNamespace, c.className, {});
        ASSERT_NE(effect, nullptr);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesKept, c.kept);
        EXPECT_EQ(cost.temporariesLeft, c.left);
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(EffectHarness, TheAllocationCountSeesAStringBuiltEveryFrame)
{
    ASSERT_NE(AddEffect<AllocatesEffect>(), nullptr);
    EXPECT_GT(MeasureFrame().managedBytes, 0);
}
} // namespace
} // namespace effecttest
