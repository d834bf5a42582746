// The scene utilities in a playing world: the camera that follows the thrown
// body by each update message, eased and then snapped, and that finds the
// body by its tag; the frame rate and sleep settings; the depth-texture
// switch; the main texture's tiling by the object's scale; the animation
// starter; the message relay; and the tap logger's position across its
// rectangle.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/AnimationState.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/common/SceneUtilities.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/ui/EventSystem.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace utiltest
{
namespace VE = VeltoEngine;

// The list is a function-local static, created on first use and shared by the whole program, so a
// test has to clear it before relying on its contents.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes each message it receives with its argument's text.
struct RelayReceiver : VE::MonoBehaviour
{
    // The argument is cast to a string without a check, so senders may pass only a string or null;
    // null is noted as "-".
    void Hello(ambrel::Object* argument)
    {
        Journal().push_back(std::string("hello ") +
                            (argument != nullptr ? ambrel::StringToUTF8(static_cast<ambrel::String*>(argument)) : "-"));
    }
};
} // namespace utiltest

// The namespace and class name here have to match those in the class definition below, as both
// describe the same managed type.
AMBREL_MANAGED_NAME(utiltest::RelayReceiver, "PlayTests", "RelayReceiver")

AMBREL_REGISTER(SceneUtilityTestClasses)
{
    // The method is registered under the text "Hello" because the relay finds its target by name.
    // A receiver method that isn't listed here could not be reached that way.
    ambrel::DefineClass<utiltest::RelayReceiver>("Assembly - PlayTests.dll", "PlayTests", "RelayReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&utiltest::RelayReceiver::Hello>("Hello");
}

namespace
{
using namespace bodytest;
using namespace utiltest;
using Game::CameraFollow;

VE::Vector3 PositionOf(VE::Component* c)
{
    return c->get_transform()->get_position();
}

// A thrown body that stays where it is put (no gravity).
Game::ThrownBody* NewPlayer(BodyWorld& world, float x, float y)
{
    VE::GameObject* go = world.NewGameObject("Player");
    // The follower searches by tag, so the body needs the player tag in its numeric form before
    // the search runs.
    NativeOf<Velto::GameObject>(go).SetTag(uint16_t(GetTagManager().StringToTag(Game::playerTag)));
    world.NewBall(go, x, y, 0.25f)->set_gravityScale(0.0f);
    return world.Add<Game::ThrownBody>(go);
}

// The object is inactive while the mode and smoothing are set, so no update message runs with the
// defaults. It starts at a depth of -10, away from the body's, so that a change of depth would
// show.
CameraFollow* NewFollower(BodyWorld& world, int32_t mode, float smoothing)
{
    VE::GameObject* go = world.NewGameObject("Follower");
    go->SetActive(false);
    auto* follow = world.Add<CameraFollow>(go);
    follow->updateMode = mode;
    follow->smoothing = smoothing;
    world.SetPosition(go, 0.0f, 0.0f, -10.0f);
    go->SetActive(true);
    return follow;
}

TEST(CameraFollow, EachModeEasesInItsOwnMessageThenSnapsKeepingItsDepth)
{
    struct Case
    {
        int32_t mode;
        // Mode 3 matches none of the three messages, so the camera has to stay where it is even
        // though it has a target.
        bool moves;
    } cases[] = {{CameraFollow::kUpdate, true},
                 {CameraFollow::kFixedUpdate, true},
                 {CameraFollow::kLateUpdate, true},
                 {3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        BodyWorld world;
        Game::ThrownBody* body = NewPlayer(world, 1.0f, 0.5f);
        CameraFollow* follow = NewFollower(world, c.mode, 0.5f);
        follow->target = body;
        // The frame delivers each of the three messages once, so a single easing step is expected
        // in every valid mode. Two steps would give 0.75 for x instead of 0.5.
        world.Frame(); // one update, one fixed step, one late update
        const VE::Vector3 first = PositionOf(follow);
        if (!c.moves)
        {
            EXPECT_EQ(first.x, 0.0f);
            EXPECT_EQ(first.y, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(first.x, 0.5f) << "half way: the smoothing of 0.5 once";
        EXPECT_FLOAT_EQ(first.y, 0.25f);
        EXPECT_EQ(first.z, -10.0f);
        int frames = 0;
        // Easing halves the distance each time and would approach 1 only slowly, so the exact
        // comparison relies on the snap. After the first frame x goes 0.75, 0.875, 0.9375, 0.96875
        // and then, with less than 0.05 left, 1: five frames, under the limit of 6. The cap of 20
        // ends the loop if the snap never comes.
        while (PositionOf(follow).x != 1.0f && frames < 20)
        {
            const VE::Vector3 before = PositionOf(follow);
            world.Frame();
            ++frames;
            const VE::Vector3 after = PositionOf(follow);
            // The snapping frame is left out here because it covers the whole remaining distance
            // and not half of it.
            if (after.x != 1.0f)
            {
                EXPECT_NEAR(after.x, before.x + (1.0f - before.x) * 0.5f, 1e-5f) << "eased while far";
            }
        }
        EXPECT_EQ(PositionOf(follow).x, 1.0f) << "snapped within 0.05";
        EXPECT_EQ(PositionOf(follow).y, 0.5f);
        EXPECT_EQ(PositionOf(follow).z, -10.0f);
        EXPECT_LT(frames, 6);
    }
}

TEST(CameraFollow, WithoutAPlayerItStaysAndTakesTheTaggedBodyOnceThereIsOne)
{
    BodyWorld world;
    // A smoothing of 1 covers the whole distance in one step, so the position can be compared
    // exactly once the body is found.
    CameraFollow* follow = NewFollower(world, CameraFollow::kUpdate, 1.0f);
    for (int i = 0; i < 3; ++i)
        world.Frame();
    EXPECT_EQ(follow->target, nullptr);
    EXPECT_EQ(PositionOf(follow).x, 0.0f);
    EXPECT_EQ(PositionOf(follow).y, 0.0f);

    Game::ThrownBody* body = NewPlayer(world, -2.0f, 3.0f);
    // Only the target is checked after this frame; the position is checked after the next one, so
    // the search may use up a frame without moving the camera.
    world.Frame(); // the search finds it
    EXPECT_EQ(follow->target, body);
    world.Frame();
    EXPECT_EQ(PositionOf(follow).x, -2.0f);
    EXPECT_EQ(PositionOf(follow).y, 3.0f);
    EXPECT_EQ(PositionOf(follow).z, -10.0f);
}

TEST(FrameAndSleepSettings, SixtyFramesWhileRunningOneWhilePausedAndNoSleep)
{
    BodyWorld world;
    InitializeScreenManager();
    // The sleep timeout and frame rate start from values other than the expected ones, so that a
    // component which does nothing can't pass.
    GetScreenManager().SetSleepTimeout(-2);
    SetTargetFrameRate(30);
    VE::GameObject* go = world.NewGameObject("Settings");
    auto* limiter = world.Add<Game::FrameRateLimiter>(go);
    // No frame has run yet, so the limiter must set the rate as soon as it is added to its active
    // object.
    EXPECT_EQ(GetTargetFrameRate(), 60);
    limiter->OnApplicationPause(true);
    EXPECT_EQ(GetTargetFrameRate(), 1);
    limiter->OnApplicationPause(false);
    EXPECT_EQ(GetTargetFrameRate(), 60);

    world.Add<Game::KeepAwake>(world.NewGameObject("Awake"));
    EXPECT_EQ(GetScreenManager().GetSleepTimeout(), -1);
    // The frame rate is a global setting that outlives this world, so it is changed back from 60
    // for the tests that follow.
    SetTargetFrameRate(-1);
}

// The DepthNormals case matters most: a mode that is already set must be kept, not replaced by
// plain Depth.
TEST(DepthTextureEnabler, SwitchesOnDepthOnlyWhenTheCameraHasNoMode)
{
    struct Case
    {
        VE::DepthTextureMode before, after;
    } cases[] = {{VE::DepthTextureMode::None, VE::DepthTextureMode::Depth},
                 {VE::DepthTextureMode::Depth, VE::DepthTextureMode::Depth},
                 {VE::DepthTextureMode::DepthNormals, VE::DepthTextureMode::DepthNormals}};
    for (const Case& c : cases)
    {
        BodyWorld world;
        VE::GameObject* go = world.NewGameObject("Eye");
        VE::Camera* camera = world.NewCamera(go);
        camera->set_depthTextureMode(c.before);
        world.Add<Game::DepthTextureEnabler>(go);
        world.Frame();
        EXPECT_EQ(camera->get_depthTextureMode(), c.after) << int(c.before);
    }
}

// The expected repeat is the width times the tiles per unit: 4 * 0.5 = 2 and 3 * 2 = 6.
TEST(TextureTiling, TheMainTextureRepeatsByTheObjectsWidthInWorldUnits)
{
    struct Case
    {
        float scaleX, tilesPerUnit, repeat;
    } cases[] = {{4.0f, 0.5f, 2.0f}, {3.0f, 2.0f, 6.0f}, {1.0f, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        BodyWorld world;
        VE::GameObject* parent = world.NewGameObject("Strip holder");
        // The scale sits on the parent and the strip's own scale is untouched, so reading only the
        // local scale would give a width of 1.
        parent->get_transform()->set_localScale(VE::Vector3{c.scaleX, 1.0f, 1.0f});
        VE::GameObject* go = world.NewGameObject("Strip", parent);
        go->SetActive(false);
        auto* renderer = world.Add<VE::MeshRenderer>(go);
        renderer->set_material(reinterpret_cast<VE::Material*>(GetOrCreateScriptingObject(NewObject<Material>())));
        auto* tiling = world.Add<Game::TextureTiling>(go);
        EXPECT_EQ(tiling->tilesPerUnit, 0.5f);
        tiling->tilesPerUnit = c.tilesPerUnit;
        // Activation comes after the tiling value is set. The renderer must be found during
        // activation itself, as the check below runs before any frame.
        go->SetActive(true);
        EXPECT_EQ(tiling->targetRenderer, renderer);
        world.Frame();
        Material& material = NativeOf<Material>(renderer->get_material());
        const ShaderPropertySheet::TextureEntry* entry = material.GetWritableProperties().FindTexture(
            VE::Shader::PropertyToID(ambrel::NewString(VE::Material::kMainTextureProperty)));
        // The entry is dereferenced next, so a missing one has to end the test here.
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->texEnv->scale[0], c.repeat) << c.scaleX << " x " << c.tilesPerUnit;
        // The vertical repeat equals the horizontal one although the height is 1 in every case, so
        // both follow the width.
        EXPECT_FLOAT_EQ(entry->texEnv->scale[1], c.repeat);
    }
}

TEST(AnimationStarter, LogsItsStartAndPlaysItsClipByName)
{
    BodyWorld world;
    LogRecorder log;
    AnimationClip* idle = NewObject<AnimationClip>();
    idle->SetName("Idle");
    idle->SetLegacy(true);
    AnimationClip* wave = NewObject<AnimationClip>();
    wave->SetName("Wave");
    wave->SetLegacy(true);
    VE::GameObject* go = world.NewGameObject("Figure");
    go->SetActive(false);
    auto* animation = world.Add<VE::Animation>(go);
    Animation& native = NativeOf<Animation>(animation);
    // Automatic play is off, so a running clip can only have been started by the starter. Wave is
    // second in the list, which rules out that the first clip was simply taken.
    native.SetPlayAutomatically(false);
    native.SetClips({idle, wave});
    auto* starter = world.Add<Game::AnimationStarter>(go);
    starter->animationComponent = animation;
    starter->clip = reinterpret_cast<VE::AnimationClip*>(GetOrCreateScriptingObject(wave));
    go->SetActive(true);
    world.Frame();
    EXPECT_EQ(log.CountExact(Game::AnimationStarter::kStartText), 1u);
    ASSERT_NE(native.GetState("Wave"), nullptr);
    EXPECT_TRUE(native.GetState("Wave")->IsEnabled());
    EXPECT_FALSE(native.GetState("Idle")->IsEnabled());
    // The figure goes first because its animation still refers to both clips; the test created the
    // clips and destroys them itself.
    VE::EngineObject::DestroyImmediate(go);
    DestroySingleObject(idle);
    DestroySingleObject(wave);
}

// Four sends cover a delivered message, an unknown method, a destroyed receiver and a null
// receiver. Only the first may reach the journal, and the others must pass without an error or a
// log line.
TEST(MessageRelay, SendsToALiveReceiverAndPassesOverAMissingOneOrMethod)
{
    BodyWorld world;
    LogRecorder log;
    Journal().clear();
    VE::GameObject* receiver = world.NewGameObject("Receiver");
    world.Add<RelayReceiver>(receiver);
    auto* relay = VE::New<Game::MessageRelay>();
    relay->receiver = receiver;
    relay->methodName = ambrel::NewString("Hello");
    relay->Send(ambrel::NewString("there"));
    relay->methodName = ambrel::NewString("NoSuchMethod");
    relay->Send(nullptr);
    // The relay keeps its reference to the destroyed receiver, which is a different case from the
    // null one set further down.
    VE::EngineObject::DestroyImmediate(receiver);
    relay->methodName = ambrel::NewString("Hello");
    relay->Send(ambrel::NewString("again"));
    relay->receiver = nullptr;
    relay->Send(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hello there"}));
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

// The logged number is the distance from the left edge divided by the width. With x from -100 to
// 100, a tap at 50 gives (50 + 100) / 200 = 0.75, and the left edge gives 0.
TEST(RectTapLogger, LogsWhereAcrossItsRectangleThePointerIs)
{
    BodyWorld world;
    VE::GameObject* go = world.NewGameObject("Area");
    auto* area = world.Add<VE::RectTransform>(go);
    area->set_sizeDelta(VE::Vector2{200.0f, 50.0f}); // x from -100 to 100 about the pivot
    auto* logger = world.Add<Game::RectTapLogger>(go);
    logger->area = area;
    auto* system = world.Add<VE::UI::EventSystem>(world.NewGameObject("Events"));
    auto* record = VE::New<VE::UI::PointerEventRecord>(system);
    // Recording starts after the setup, so the exact comparison of the whole log covers only what
    // the taps wrote.
    LogRecorder log;
    for (float x : {-100.0f, 0.0f, 50.0f})
    {
        record->set_pointerPosition(VE::Vector2{x, 10.0f});
        logger->HandlePointerClick(record);
    }
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"0", "0.5", "0.75"}));
}
} // namespace
