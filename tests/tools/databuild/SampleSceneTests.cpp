// The sample scene the player's Data folder holds, played in process over
// frames of the player loop: it waits until the touch, the launcher throws
// the ball, the ball hits the target and comes to rest in the valley.
#include "Platform/uikit/InputInjection.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/services/ShaderPropertyNames.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/game/SampleScripts.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/tools/databuild/SampleSceneStart.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
template <class T> T* ScriptOn(const char* path)
{
    Transform* t = FindGameObjectByPath(path);
    if (t == nullptr)
        return nullptr;
    auto* behaviour = static_cast<MonoBehaviour*>(t->GetGameObject().FindComponentDerivedFrom(kClassMonoBehaviour));
    return behaviour ? reinterpret_cast<T*>(behaviour->GetInstance()) : nullptr;
}
} // namespace

TEST(SampleScene, TheThrownBallHitsTheTargetAndComesToRestInTheValley)
{
    using L = databuild::SampleSceneLayout;
    std::string plain, data;
    ASSERT_TRUE(databuild_test::StartPlayerOnSampleData(plain, data));
    PlayerLoadFirstScene();

    Transform* ball = FindGameObjectByPath("Ball");
    ASSERT_NE(ball, nullptr);
    auto* body = static_cast<Rigidbody2D*>(ball->GetGameObject().FindComponentDerivedFrom(kClassRigidbody2D));
    auto* launcher = ScriptOn<sample::Launcher>("Ball");
    auto* target = ScriptOn<sample::Target>("Target");
    ASSERT_TRUE(body && launcher && target);
    EXPECT_EQ(launcher->throwVelocity.x, L::kThrowX) << "the field came with the scene";
    ASSERT_NE(target->material, nullptr) << "the material reference came with the scene";
    auto* targetRenderer = static_cast<Renderer*>(
        FindGameObjectByPath("Target/Face")->GetGameObject().FindComponentDerivedFrom(kClassRenderer));
    ASSERT_NE(targetRenderer, nullptr);
    Material* targetMaterial = targetRenderer->GetMaterial(0);
    ASSERT_NE(targetMaterial, nullptr);
    const int colorName = FastPropertyName::IndexForName("_Color");
    ASSERT_EQ(targetMaterial->GetSavedProperties().m_Colors.count(colorName), 1u);
    EXPECT_NEAR(targetMaterial->GetSavedProperties().m_Colors.at(colorName).b, 0.2f, 1e-3f) << "the target starts yellow";

    player_test::ManualClock clock;
    const bool trace = std::getenv("VELTO_SAMPLE_TRACE") != nullptr;
    auto frames = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(1.0 / 60.0);
            AdvanceTouches();
            PlayerLoop();
            if (trace)
                std::printf("%6.3f %6.3f  v %6.3f %6.3f  hits %d\n", ball->GetPosition().x, ball->GetPosition().y,
                            body->GetVelocity().x, body->GetVelocity().y, target->hits);
        }
    };
    frames(30);
    EXPECT_NEAR(ball->GetPosition().x, L::kBallX, 1e-4f) << "weightless until the touch";
    EXPECT_NEAR(ball->GetPosition().y, L::kBallY, 1e-4f);
    EXPECT_FALSE(launcher->thrown);

    ASSERT_TRUE(InjectTouch(1, 0, 187.0f, 333.0f, 0.5));
    frames(1);
    ASSERT_TRUE(InjectTouch(1, 3, 187.0f, 333.0f, 0.52));
    frames(299);
    EXPECT_TRUE(launcher->thrown);
    EXPECT_GE(target->hits, 1) << "the ball reached the target";
    EXPECT_NEAR(targetMaterial->GetSavedProperties().m_Colors.at(colorName).b, 0.95f, 1e-3f)
        << "the hit turned the target's material blue";
    const Vector3f rest = ball->GetPosition();
    EXPECT_LT(std::fabs(rest.x), L::kGroundHalfWidth) << "in the valley";
    EXPECT_NEAR(rest.y, databuild::SampleOutlineY(rest.x) + L::kBallRadius, 0.05f) << "on the ground";
    EXPECT_LT(std::hypot(body->GetVelocity().x, body->GetVelocity().y), 0.05f) << "at rest";

    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
    databuild::RemoveTemporaryDataFolder(plain);
}
