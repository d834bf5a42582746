// The sample scene the player's Data folder holds, played in process over
// frames of the player loop: it waits until the touch, the launcher throws
// the ball with a sound, the ball hits the target, which sounds, and comes to
// rest in the valley.
#include "Platform/uikit/InputInjection.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ios/TouchInput.h"
#include "core/files/FileUtilities.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ShaderPropertyNames.h"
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
// Gives the managed instance of the script on the object at the path, or null if the object or the
// script component is missing. The cast to T is unchecked, so the caller must name the class that
// object really carries; an object with several scripts would yield just one of them.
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
    // The script sits on "Target" while the renderer sits on its child "Face", hence the longer
    // path.
    auto* targetRenderer = static_cast<Renderer*>(
        FindGameObjectByPath("Target/Face")->GetGameObject().FindComponentDerivedFrom(kClassRenderer));
    ASSERT_NE(targetRenderer, nullptr);
    Material* targetMaterial = targetRenderer->GetMaterial(0);
    ASSERT_NE(targetMaterial, nullptr);
    const int colorName = FastPropertyName::IndexForName("_Color");
    // Must stop the test when the colour is missing, because at() below throws for an absent key.
    ASSERT_EQ(targetMaterial->GetSavedProperties().m_Colors.count(colorName), 1u);
    // The blue channel alone tells the two states apart: 0.2 before the hit and 0.95 after it.
    EXPECT_NEAR(targetMaterial->GetSavedProperties().m_Colors.at(colorName).b, 0.2f, 1e-3f) << "the target starts yellow";

    // The sounds came with the scene and opened from the folder's files.
    auto* throwSound = static_cast<AudioSource*>(ball->GetGameObject().FindComponentDerivedFrom(kClassAudioSource));
    Transform* targetObject = FindGameObjectByPath("Target");
    auto* hitSound = static_cast<AudioSource*>(targetObject->GetGameObject().FindComponentDerivedFrom(kClassAudioSource));
    ASSERT_TRUE(throwSound && hitSound);
    ASSERT_NE(throwSound->GetClip(), nullptr);
    ASSERT_NE(hitSound->GetClip(), nullptr);
    EXPECT_EQ(throwSound->GetClip()->GetLoadState(), SoundHandle::kLoadStateLoaded) << "the WAV tone";
    EXPECT_EQ(hitSound->GetClip()->GetLoadState(), SoundHandle::kLoadStateLoaded) << "the Ogg Vorbis burst";
    ASSERT_NE(launcher->launchChirp, nullptr);
    // The script's field holds a managed object, and GetCachedPtr() leads from it to the native
    // clip, whose load state can be checked and which is compared with the playing source's clip
    // later.
    auto* chirp = static_cast<AudioClip*>(launcher->launchChirp->GetCachedPtr());
    ASSERT_NE(chirp, nullptr);
    EXPECT_EQ(chirp->m_SubsoundIndex, 0);
    EXPECT_EQ(chirp->GetLoadState(), SoundHandle::kLoadStateLoaded) << "the bank's first sub-sound";
    ASSERT_NE(target->thud, nullptr);
    auto* thud = static_cast<AudioClip*>(target->thud->GetCachedPtr());
    ASSERT_NE(thud, nullptr);
    EXPECT_EQ(thud->m_SubsoundIndex, 1);
    EXPECT_EQ(thud->GetLoadState(), SoundHandle::kLoadStateLoaded) << "the bank's second sub-sound, Ogg Vorbis";
    // Remembers whether the hit sound played in any frame, since it may well have ended by the
    // time the ball is at rest.
    bool hitSounded = false;

    player_test::ManualClock clock;
    const bool trace = std::getenv("VELTO_SAMPLE_TRACE") != nullptr;
    // Runs the given number of frames at a fixed step of 1/60 s. The clock moves first, then
    // touches advance, then the loop runs, so an injected touch is taken up before the scripts of
    // that frame.
    auto frames = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(1.0 / 60.0);
            AdvanceTouches();
            PlayerLoop();
            hitSounded = hitSounded || hitSound->IsPlaying();
            if (trace)
                std::printf("%6.3f %6.3f  v %6.3f %6.3f  hits %d\n", ball->GetPosition().x, ball->GetPosition().y,
                            body->GetVelocity().x, body->GetVelocity().y, target->hits);
        }
    };
    // Half a second of play, 30 frames of 1/60 s, in which nothing may move or sound.
    frames(30);
    EXPECT_NEAR(ball->GetPosition().x, L::kBallX, 1e-4f) << "weightless until the touch";
    EXPECT_NEAR(ball->GetPosition().y, L::kBallY, 1e-4f);
    EXPECT_FALSE(launcher->thrown);
    EXPECT_FALSE(throwSound->IsPlaying());
    EXPECT_FALSE(hitSounded);

    ASSERT_TRUE(InjectTouch(1, 0, 187.0f, 333.0f, 0.5));
    // A single frame, so the throw and the chirp are checked as they start. The chirp's object is
    // temporary and is expected to be gone by the end.
    frames(1);
    EXPECT_TRUE(throwSound->IsPlaying()) << "the throw sounds";
    Transform* oneShot = FindGameObjectByPath("One shot audio");
    ASSERT_NE(oneShot, nullptr) << "the chirp plays at the ball";
    auto* chirpSource = static_cast<AudioSource*>(oneShot->GetGameObject().FindComponentDerivedFrom(kClassAudioSource));
    ASSERT_NE(chirpSource, nullptr);
    EXPECT_EQ(chirpSource->GetClip(), chirp);
    EXPECT_TRUE(chirpSource->IsPlaying());
    ASSERT_TRUE(InjectTouch(1, 3, 187.0f, 333.0f, 0.52));
    // With the frame above this makes 300 frames, or 5 seconds, for the flight, the hit and the
    // settling.
    frames(299);
    EXPECT_TRUE(launcher->thrown);
    // At least one and not exactly one, as the ball may bounce and touch the target again.
    EXPECT_GE(target->hits, 1) << "the ball reached the target";
    EXPECT_TRUE(hitSounded) << "the hit played the target's source";
    EXPECT_EQ(FindGameObjectByPath("One shot audio"), nullptr) << "the chirp's object went after its clip's length";
    EXPECT_NEAR(targetMaterial->GetSavedProperties().m_Colors.at(colorName).b, 0.95f, 1e-3f)
        << "the hit turned the target's material blue";
    const Vector3f rest = ball->GetPosition();
    EXPECT_LT(std::fabs(rest.x), L::kGroundHalfWidth) << "in the valley";
    // The ball's centre lies one radius above the outline: at a ground height of 1 and a radius of
    // 0.5 it would be 1.5. On a slope the vertical distance is slightly larger, which the
    // tolerance has to take in.
    EXPECT_NEAR(rest.y, databuild::SampleOutlineY(rest.x) + L::kBallRadius, 0.05f) << "on the ground";
    // The length of the velocity vector, so movement in either direction counts.
    EXPECT_LT(std::hypot(body->GetVelocity().x, body->GetVelocity().y), 0.05f) << "at rest";

    // The player ends first and the working directory is reset next, so the folders are deleted
    // when nothing should be running from them.
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
    databuild::RemoveTemporaryDataFolder(plain);
}
