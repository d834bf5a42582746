// A Data folder built by the data builder with the 2D physics sample scene:
// the player loads it and, over frames of PlayerLoop, the bodies fall, collide
// and push through the area effector, and the scripts on them receive enter,
// stay and exit through the managed API.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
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

// The first Collision2D each receiver got from each other body, as the
// script reads it.
struct Touch
{
    VeltoEngine::Vector2 normal, relativeVelocity;
    std::string rigidbody, contactCollider, ownCollider;
};
std::map<std::string, Touch> gTouches;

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
        const std::string key = Me() + "<-" + NameOf(collision->get_gameObject());
        gOthers.push_back(key);
        if (collision->get_contacts() == nullptr || collision->get_contacts()->length == 0)
        {
            ++gCounts["no contacts"];
            return;
        }
        VeltoEngine::ContactPoint2D contact = (*collision->get_contacts())[0];
        VeltoEngine::Rigidbody2D* rigidbody = collision->get_rigidbody();
        gTouches.emplace(key, Touch{contact.get_normal(), collision->get_relativeVelocity(),
                                    rigidbody ? NameOf(rigidbody->get_gameObject()) : "null",
                                    NameOf(contact.get_collider()->get_gameObject()),
                                    NameOf(contact.get_otherCollider()->get_gameObject())});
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
                       {"Rock", "Assembly - Tests.dll", "Tests", "BounceProbe"},
                       {"Floor", "Assembly - Tests.dll", "Tests", "BounceProbe"}};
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
    physicsscene::gTouches.clear();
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

    // Each side of one contact sees the other: the other's collider and
    // rigidbody, the normal and the relative velocity turned around.
    const auto atBall = physicsscene::gTouches.find("Ball<-Floor");
    const auto atFloor = physicsscene::gTouches.find("Floor<-Ball");
    ASSERT_NE(atBall, physicsscene::gTouches.end());
    ASSERT_NE(atFloor, physicsscene::gTouches.end());
    const physicsscene::Touch& b = atBall->second;
    const physicsscene::Touch& f = atFloor->second;
    EXPECT_EQ(b.rigidbody, "null") << "the floor has no rigidbody";
    EXPECT_EQ(f.rigidbody, "Ball");
    EXPECT_EQ(b.contactCollider, "Floor");
    EXPECT_EQ(b.ownCollider, "Ball");
    EXPECT_EQ(f.contactCollider, "Ball");
    EXPECT_EQ(f.ownCollider, "Floor");
    EXPECT_NE(b.normal.y, 0.0f);
    EXPECT_FLOAT_EQ(b.normal.x, -f.normal.x);
    EXPECT_FLOAT_EQ(b.normal.y, -f.normal.y);
    EXPECT_NE(b.relativeVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(b.relativeVelocity.x, -f.relativeVelocity.x);
    EXPECT_FLOAT_EQ(b.relativeVelocity.y, -f.relativeVelocity.y);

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
