// A Data folder built by the data builder with the 2D physics sample scene:
// the player loads it and, over frames of PlayerLoop, the bodies fall, collide
// and push through the area effector, and the scripts on them receive enter,
// stay and exit through the managed API.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/Physics2DScene.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace physicsscene
{
std::map<std::string, int> gCounts;
std::vector<std::string> gOthers;

std::string NameOf(VeltoEngine::GameObject* go)
{
    if (go == nullptr)
        return "null";
    ambrel::String* name = go->get_name();
    return name ? ambrel::StringToUTF8(name) : std::string();
}

// Counts the messages of its body; once it has rested on the floor for a
// few steps it throws itself up with an impulse, so that the touch ends.
struct BounceProbe : VeltoEngine::MonoBehaviour
{
    int32_t stays;

    std::string Me() { return NameOf(get_gameObject()); }
    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision)
    {
        ++gCounts[Me() + " enter"];
        gOthers.push_back(Me() + "<-" + NameOf(collision->get_gameObject()));
        if (collision->get_contacts() == nullptr || collision->get_contacts()->length == 0)
            ++gCounts["no contacts"];
    }
    void OnCollisionStay2D(VeltoEngine::Collision2D* collision)
    {
        ++gCounts[Me() + " stay"];
        if (NameOf(collision->get_gameObject()) == "Floor" && ++stays == 10)
        {
            auto* body = VeltoEngine::CastTo<VeltoEngine::Rigidbody2D>(
                get_gameObject()->GetComponent(VeltoEngine::TypeOf<VeltoEngine::Rigidbody2D>()));
            body->AddForce(VeltoEngine::Vector2{0.0f, 6.0f}, VeltoEngine::ForceMode2D::Impulse);
        }
    }
    void OnCollisionExit2D(VeltoEngine::Collision2D*) { ++gCounts[Me() + " exit"]; }
    void OnTriggerEnter2D(VeltoEngine::Collider2D*) { ++gCounts[Me() + " trigger enter"]; }
    void OnTriggerExit2D(VeltoEngine::Collider2D*) { ++gCounts[Me() + " trigger exit"]; }
};
} // namespace physicsscene

AMBREL_MANAGED_NAME(physicsscene::BounceProbe, "Tests", "BounceProbe")

AMBREL_REGISTER(Physics2DSceneScripts)
{
    using namespace ambrel;
    using physicsscene::BounceProbe;
    DefineClass<BounceProbe>("Assembly - Tests.dll", "Tests", "BounceProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("stays", &BounceProbe::stays, kFieldPrivate)
        .Method<&BounceProbe::OnCollisionEnter2D>("OnCollisionEnter2D")
        .Method<&BounceProbe::OnCollisionStay2D>("OnCollisionStay2D")
        .Method<&BounceProbe::OnCollisionExit2D>("OnCollisionExit2D")
        .Method<&BounceProbe::OnTriggerEnter2D>("OnTriggerEnter2D")
        .Method<&BounceProbe::OnTriggerExit2D>("OnTriggerExit2D");
}

TEST(Physics2DScene, BuiltSceneFallsCollidesAndReportsToScriptsOverFrames)
{
    using L = databuild::Physics2DSceneLayout;
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildOptions options;
    options.physics2DScene = true;
    options.scripts = {{"Ball", "Assembly - Tests.dll", "Tests", "BounceProbe"},
                       {"Crate", "Assembly - Tests.dll", "Tests", "BounceProbe"},
                       {"Rock", "Assembly - Tests.dll", "Tests", "BounceProbe"}};
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(options, &report);
    ASSERT_FALSE(data.empty());

    const std::string managed = data + "/Managed";
    const char* argv[] = {"velto"};
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv));
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    physicsscene::gCounts.clear();
    physicsscene::gOthers.clear();
    PlayerLoadFirstScene();

    Transform* ball = FindGameObjectByPath("Ball");
    Transform* crate = FindGameObjectByPath("Crate");
    Transform* rock = FindGameObjectByPath("Rock");
    ASSERT_TRUE(ball && crate && rock);

    // Three seconds of frames at 60 per second: each frame runs its fixed steps.
    player_test::ManualClock clock;
    for (int frame = 0; frame < 180; ++frame)
    {
        clock.Advance(1.0 / 60.0);
        PlayerLoop();
    }

    auto& counts = physicsscene::gCounts;
    EXPECT_GE(counts["Ball enter"], 2) << "landed, thrown up, landed again";
    EXPECT_GE(counts["Ball stay"], 10);
    EXPECT_GE(counts["Ball exit"], 1) << "the throw ended the touch";
    EXPECT_GE(counts["Crate enter"], 1);
    EXPECT_GE(counts["Rock trigger enter"], 1) << "fell through the wind";
    EXPECT_EQ(counts["no contacts"], 0);
    bool ballSawFloor = false;
    for (const std::string& line : physicsscene::gOthers)
        ballSawFloor |= line == "Ball<-Floor";
    EXPECT_TRUE(ballSawFloor);

    // Poses: resting on the floor (z untouched), the rock pushed along +x.
    EXPECT_NEAR(crate->GetPosition().y, 0.5f * L::kCrateSize, 0.05f);
    // The rolling bodies may shove it, never past the wall.
    EXPECT_GE(crate->GetPosition().x, L::kCrateX - 0.05f);
    EXPECT_LE(crate->GetPosition().x, L::kWallX - 0.5f - 0.5f * L::kCrateSize + 0.05f);
    EXPECT_EQ(crate->GetPosition().z, 0.0f);
    EXPECT_LT(rock->GetPosition().y, 1.0f);
    EXPECT_GT(rock->GetPosition().x, L::kRockX + 0.2f) << "the area effector pushed the rock";
    EXPECT_LT(ball->GetPosition().y, L::kBallY);

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
