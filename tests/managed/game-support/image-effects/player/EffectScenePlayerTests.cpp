// An image effect written into the first scene by the data builder, its
// shader field pointing at a shader written beside it, on its camera; the
// player's loop sends it OnRenderImage where the device renders into textures.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/PlayerLoop.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/ImageEffectContent.h"

#include <gtest/gtest.h>

namespace effectscene
{
namespace VE = VeltoEngine;
constexpr const char* kAssembly = "Assembly - Tests.dll";

// The counters live in the managed instance, so the test can read them through GetInstance() while
// the loop runs. Each call adds one to frames, and a call that draws nothing through the material
// also adds one to passedThrough.
struct SceneProbeEffect : ImageEffects::SingleShaderImageEffect
{
    int32_t frames;
    int32_t passedThrough;
    int32_t withDestination;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        ++frames;
        // A null destination stands for the camera's final target, so this counts only the frames
        // drawn into an intermediate texture.
        withDestination += destination != nullptr ? 1 : 0;
        if (PrepareOrCopy(source, destination))
            VE::Graphics::Blit(source, destination, get_material());
        else
            ++passedThrough;
    }
};
} // namespace effectscene

// This class name has to agree with the DefineClass call, the script entry and the shader row in
// the test, which all refer to the class by text.
AMBREL_MANAGED_NAME(effectscene::SceneProbeEffect, "Tests", "SceneProbeEffect")

AMBREL_REGISTER(EffectSceneClasses)
{
    using effectscene::SceneProbeEffect;
    ambrel::DefineClass<SceneProbeEffect>(effectscene::kAssembly, "Tests", "SceneProbeEffect")
        .Parent("ImageEffects", "SingleShaderImageEffect")
        .Field("frames", &SceneProbeEffect::frames, ambrel::kFieldNotSerialized)
        .Field("passedThrough", &SceneProbeEffect::passedThrough, ambrel::kFieldNotSerialized)
        .Field("withDestination", &SceneProbeEffect::withDestination, ambrel::kFieldNotSerialized);
}

namespace
{
using effectscene::SceneProbeEffect;

// Returns the first behaviour found on an object of that name, or null when there is none;
// behaviours without a game object are skipped.
MonoBehaviour* FindLoadedComponent(const char* gameObject)
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassMonoBehaviour, found, true);
    for (Object* o : found)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(o);
        if (behaviour->GetGameObjectPtr() && std::string(behaviour->GetGameObjectPtr()->GetName()) == gameObject)
            return behaviour;
    }
    return nullptr;
}

class EffectScenePlayer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime()); }
    void TearDown() override { m_Player.Stop(true); }

    // Declared before the player, which is constructed with a reference to it: members are
    // destroyed in reverse order, so the console outlives the player.
    loading_test::ConsoleCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
};

TEST_F(EffectScenePlayer, TheWrittenEffectFindsItsShaderOnItsCameraAndRunsEachFrame)
{
    // The row ties the effect's shader field to a shader file and has to be in place before
    // StartPlayer, which builds the data from the options.
    const databuild::ScopedImageEffectShaderRows rows({{"SceneProbeEffect", "shader", "Internal-BlitCopy.shader"}});
    databuild::DataBuildOptions options;
    options.scripts = {{"Effect Camera", effectscene::kAssembly, "Tests", "SceneProbeEffect", nullptr, {"Camera"}}};
    ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options));

    MonoBehaviour* effect = FindLoadedComponent("Effect Camera");
    ASSERT_NE(effect, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(effect->GetInstance(), nullptr) << m_Console.ConsoleText();
    const auto* probe = reinterpret_cast<SceneProbeEffect*>(effect->GetInstance());
    ASSERT_TRUE(probe->shader) << "the field names the shader written beside the effect";
    EXPECT_TRUE(probe->shader->get_isSupported());

    EXPECT_NE(effect->GetGameObject().FindComponentExact(kClassCamera), nullptr);

    // The loop's cameras hand it their image where the device renders into
    // textures (the player's test device may not).
    if (!VeltoEngine::SystemInfo::get_supportsImageEffects())
    {
        // One turn of the loop is enough for Start to run and disable the effect, so OnRenderImage
        // is never reached and frames stays 0.
        PlayerLoop();
        EXPECT_FALSE(effect->GetEnabled()) << "without render textures the effect switches itself off at Start";
        EXPECT_EQ(probe->frames, 0);
        return;
    }
    // Exactly three frames after three turns also shows that starting the player sent the effect
    // no image of its own.
    for (int i = 0; i < 3; ++i)
        PlayerLoop();
    EXPECT_EQ(probe->frames, 3) << m_Console.ConsoleText();
    EXPECT_EQ(probe->passedThrough, 0);
    EXPECT_EQ(probe->withDestination, 0) << "the only effect writes the camera's final target";
}
} // namespace
