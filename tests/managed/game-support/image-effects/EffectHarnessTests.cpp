// The stage itself: the bare scene through a plain copy (the golden picture
// every effect starts from), and the frame checks catching an effect that
// keeps a temporary or allocates on the managed heap every frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

namespace effecttest
{
namespace VE = VeltoEngine;

// OnRenderImage is one plain copy; it notes the source's format.
struct PassThroughEffect : VE::MonoBehaviour
{
    // Overwritten on each call, so after a render it tells the format of the latest frame's
    // source.
    VE::RenderTextureFormat sourceFormat;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        sourceFormat = source->get_format();
        VE::Graphics::Blit(source, destination);
    }
};

// Copies through a temporary it never gives back.
struct KeepsTemporaryEffect : VE::MonoBehaviour
{
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // The pointer is a local, so once the call returns nothing here could release the texture.
        VE::RenderTexture* kept = VE::RenderTexture::GetTemporary(32, 32);
        VE::Graphics::Blit(source, kept);
        VE::Graphics::Blit(source, destination);
    }
};

// Gives back the temporary of the frame before and keeps this frame's.
struct KeepsUntilNextFrameEffect : VE::MonoBehaviour
{
    // Carries the texture from one call to the next; nothing releases the last one when the effect
    // goes away.
    VE::RenderTexture* kept;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // Null on the first frame, when there is nothing to give back. Releasing before the next
        // GetTemporary lets the pool reuse the same texture, so the total does not grow.
        if (kept != nullptr)
            VE::RenderTexture::ReleaseTemporary(kept);
        kept = VE::RenderTexture::GetTemporary(32, 32);
        VE::Graphics::Blit(source, kept);
        VE::Graphics::Blit(source, destination);
    }
};

// Shows the camera's depth texture, which it asks for.
struct DepthViewEffect : ImageEffects::CameraImageEffect
{
    VE::Ref<VE::Shader> shader;
    VE::Ref<VE::Material> material;
    // Passes true to the support check to ask for depth, then builds the material from the shader,
    // handing in the present material as well. The shader must therefore be assigned before the
    // first render, as the tests do right after adding the effect.
    bool PrepareResources()
    {
        CheckDeviceSupport(true);
        material = MaterialForShader(shader.Get(), material.Get());
        return supported;
    }
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // The material is used only when preparation succeeded; on false this method draws nothing
        // more itself.
        if (PrepareOrCopy(source, destination))
            VE::Graphics::Blit(source, destination, material.Get());
    }
};

// Builds a string every frame.
struct AllocatesEffect : VE::MonoBehaviour
{
    // Holds the latest string; the one from the frame before is dropped when it is replaced.
    ambrel::String* last;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        // The width does not change between frames, yet each call still builds a new string, which
        // is the allocation the test wants to see.
        last = ambrel::Concat("frame of ", source->get_width());
        VE::Graphics::Blit(source, destination);
    }
};
} // namespace effecttest

// These stand at file scope, outside the effecttest namespace, and therefore name the types in
// full. The class names repeat those given to DefineClass below.
AMBREL_MANAGED_NAME(effecttest::PassThroughEffect, "EffectTests", "PassThroughEffect")
AMBREL_MANAGED_NAME(effecttest::KeepsTemporaryEffect, "EffectTests", "KeepsTemporaryEffect")
AMBREL_MANAGED_NAME(effecttest::KeepsUntilNextFrameEffect, "EffectTests", "KeepsUntilNextFrameEffect")
AMBREL_MANAGED_NAME(effecttest::AllocatesEffect, "EffectTests", "AllocatesEffect")
AMBREL_MANAGED_NAME(effecttest::DepthViewEffect, "EffectTests", "DepthViewEffect")

AMBREL_REGISTER(EffectHarnessClasses)
{
    using namespace effecttest;
    // The noted format is runtime state only, so it is kept out of serialization.
    ambrel::DefineClass<PassThroughEffect>(kTestAssembly, kTestNamespace, "PassThroughEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("sourceFormat", &PassThroughEffect::sourceFormat, ambrel::kFieldNotSerialized);
    ambrel::DefineClass<KeepsTemporaryEffect>(kTestAssembly, kTestNamespace, "KeepsTemporaryEffect")
        .Parent("VeltoEngine", "MonoBehaviour");
    // The kept texture belongs to the running effect, hence not serialized.
    ambrel::DefineClass<KeepsUntilNextFrameEffect>(kTestAssembly, kTestNamespace, "KeepsUntilNextFrameEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("kept", &KeepsUntilNextFrameEffect::kept, ambrel::kFieldNotSerialized);
    // Derives from the image effect base rather than MonoBehaviour, and registers PrepareResources
    // as a virtual method. The shader is serialized, whereas the material is derived from it at
    // run time and is not.
    ambrel::DefineClass<DepthViewEffect>(kTestAssembly, kTestNamespace, "DepthViewEffect")
        .Parent("ImageEffects", "CameraImageEffect")
        .Field("shader", &DepthViewEffect::shader)
        .Field("material", &DepthViewEffect::material, ambrel::kFieldNotSerialized)
        .Method<&DepthViewEffect::PrepareResources>("PrepareResources", ambrel::kMethodPublic | ambrel::kMethodVirtual);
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
    // The assertion matters because a scene without the effect could look the same as one passed
    // through a plain copy.
    ASSERT_NE(AddEffect<PassThroughEffect>(), nullptr);
    ExpectMatchesGolden("effect_copy");
}

TEST_F(EffectHarness, AnHDRCameraHandsItsEffectAHalfFloatImageOfTheSameScene)
{
    auto* effect = AddEffect<PassThroughEffect>();
    ASSERT_NE(effect, nullptr);
    // The same component renders both pictures, so the camera's HDR switch is the only difference
    // between them.
    const std::vector<uint8_t> ldr = Render(1);
    EXPECT_EQ(effect->sourceFormat, VE::RenderTextureFormat::ARGB32);
    GetCamera().SetHDR(true);
    const std::vector<uint8_t> hdr = Render(1);
    EXPECT_EQ(effect->sourceFormat, VE::RenderTextureFormat::ARGBHalf);
    // A few points stand for the scene: a sprite, the spot, a cube and the empty background.
    const int probes[][2] = {{SceneLayout::kRedX, SceneLayout::kRedY},
                             {SceneLayout::kSpotX, SceneLayout::kSpotY},
                             {SceneLayout::kNearCubeX, SceneLayout::kNearCubeY},
                             {SceneLayout::kBackgroundX, SceneLayout::kBackgroundY}};
    for (const auto& p : probes)
    {
        const Color32 a = At(ldr, p[0], p[1]), b = At(hdr, p[0], p[1]);
        // Allows 2 steps out of 255, since the half-float route may round differently. Alpha is
        // not compared.
        EXPECT_NEAR(a.r, b.r, 2) << p[0] << "," << p[1];
        EXPECT_NEAR(a.g, b.g, 2) << p[0] << "," << p[1];
        EXPECT_NEAR(a.b, b.b, 2) << p[0] << "," << p[1];
    }
}

TEST_F(EffectHarness, APlainCopyLeavesNoTemporaryAndAllocatesNothingPerFrame)
{
    ASSERT_NE(AddEffect<PassThroughEffect>(), nullptr);
    // The zeros expected here mean something only because the two counting tests below show the
    // same measurement reporting non-zero for effects that keep or allocate.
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
    // One call takes a single temporary, so a count of 3 covers several frames' worth. The second
    // effect takes one and returns one per frame: 1 is still held when the call ends, but the net
    // change is 0.
    const Case cases[] = {{"KeepsTemporaryEffect", 3, 1}, {"KeepsUntilNextFrameEffect", 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        // Added by name because the type varies by row, so the strings in the table must match the
        // registered class names.
        MonoBehaviour* effect = AddEffect(kTestNamespace, c.className, {});
        ASSERT_NE(effect, nullptr);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesKept, c.kept);
        EXPECT_EQ(cost.temporariesLeft, c.left);
        // Removes the effect so that the next row is measured without it.
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(EffectHarness, TheDepthTextureHoldsTheCubesNearerThanTheBackgroundAndNoSprite)
{
    auto* effect = AddEffect<DepthViewEffect>({});
    ASSERT_NE(effect, nullptr);
    // The single depth value is spread over all four channels, so reading red below is enough.
    effect->shader = ShaderFromText(ImageShaderText({{"out_Color = vec4(texture(_CameraDepthTexture, v_TexCoord).r);"}},
                                                    "", {"_CameraDepthTexture"}));
    const std::vector<uint8_t> picture = Render(2);
    // The test never sets the mode itself, so the bit has to come from the effect.
    EXPECT_EQ(GetCamera().GetDepthTextureMode() & 1, 1);
    const int nearCube = At(picture, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY).r;
    const int farCube = At(picture, SceneLayout::kFarCubeX, SceneLayout::kFarCubeY).r;
    const int background = At(picture, SceneLayout::kBackgroundX, SceneLayout::kBackgroundY).r;
    // Smaller means nearer. Both comparisons are strict, so a cube missing from the depth texture
    // would equal the background and fail.
    EXPECT_LT(nearCube, farCube);
    EXPECT_LT(farCube, background);
    EXPECT_EQ(At(picture, SceneLayout::kRedX, SceneLayout::kRedY).r, background) << "sprites write no depth";
}

TEST_F(EffectHarness, TheDepthNormalsTextureHoldsTheCubesAndNoSprite)
{
    auto* effect = AddEffect<DepthViewEffect>({});
    ASSERT_NE(effect, nullptr);
    effect->shader = ShaderFromText(ImageShaderText({{"out_Color = texture(_CameraDepthNormalsTexture, v_TexCoord);"}},
                                                    "", {"_CameraDepthNormalsTexture"}));
    // The effect's own check passes only the plain depth flag, so the test requests the
    // depth-normals texture, mode 2, itself.
    GetCamera().SetDepthTextureMode(2);
    const std::vector<uint8_t> picture = Render(2);
    const Color32 background = At(picture, SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
    const Color32 red = At(picture, SceneLayout::kRedX, SceneLayout::kRedY);
    const Color32 cube = At(picture, SceneLayout::kNearCubeX, SceneLayout::kNearCubeY);
    // The texture packs normal and depth into colour channels, so whole colours are compared for
    // equality and no near-to-far order is expected.
    EXPECT_TRUE(red == background) << "sprites write no depth";
    EXPECT_FALSE(cube == background) << "the cube's normal and depth";
}

TEST_F(EffectHarness, TheAllocationCountSeesAStringBuiltEveryFrame)
{
    ASSERT_NE(AddEffect<AllocatesEffect>(), nullptr);
    // Only growth is required, not a byte count, so the test does not depend on the string's size
    // in memory.
    EXPECT_GT(MeasureFrame().managedBytes, 0);
}
} // namespace
} // namespace effecttest
