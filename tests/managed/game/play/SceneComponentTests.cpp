// The small scene components in a playing world: the counted objects and the
// shaded angle with its saved settings, the material fader's ramp and fade
// frame by frame, the random flasher that refills its faders, the pull
// animator driver through a throw, the reaction components with their
// sounds, the drop spawner's one object per rearm, and the behaviour
// switches.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/game/common/CurveAnimators.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/Json.h"
#include "managed/ui/EventSystem.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace leveltest;
using namespace Game;

// The managed object must be non-null and its cached pointer must lead to an object of the
// requested type, since neither is checked. The cast goes through ::Object first so that the step
// down to Native starts from the base type.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

// The result is reinterpreted without a check, so T has to be the managed class that matches the
// native object passed in.
template <typename T> T* Managed(::Object* native)
{
    return reinterpret_cast<T*>(GetOrCreateScriptingObject(native));
}

// A renderer whose own material records what the scripts set.
VE::Renderer* NewRenderer(LevelWorld& world, VE::GameObject* go)
{
    // Each renderer gets a fresh material of its own, so a value read back later can't have come
    // from a script that wrote to another renderer.
    auto* renderer = world.Add<VE::MeshRenderer>(go);
    renderer->set_material(Managed<VE::Material>(NewObject<Material>()));
    return renderer;
}

// Reads the value from the native material, not from a field of the script, so a test sees what
// actually reached the engine. The renderer must already have a material.
float FloatOf(VE::Renderer* renderer, const char* property)
{
    return NativeOf<Material>(renderer->get_material()).GetFloat(VE::Shader::PropertyToID(Str(property)));
}

// The editor selection is static and outlives a test, so it is cleared on both sides; otherwise a
// pointer to an object of one test's world could reach the next. The world itself is built anew
// for each test, because gtest creates a new fixture every time.
class SceneComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { EditorSelection::selected = nullptr; }
    void TearDown() override { EditorSelection::selected = nullptr; }
    LevelWorld world;
};

// Object i is expected to be active exactly when i < count - 1. A count of 3 shows A and B but not
// C; a count of 0 gives -1 and shows none, and a count of 5 asks for four objects where only three
// exist, so all three show and nothing past the list's end is touched.
TEST_F(SceneComponentTest, CountedObjectsShowOneFewerThanTheirCount)
{
    struct Case
    {
        int32_t count;
        std::vector<bool> active;
    } cases[] = {
        {0, {false, false, false}}, {1, {false, false, false}}, {3, {true, true, false}}, {5, {true, true, true}}};
    VE::GameObject* holder = world.NewGameObject("Counted");
    auto* counted = world.Add<CountedObjects>(holder);
    counted->objects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
    for (const char* name : {"A", "B", "C"})
        ambrel::ListAdd(counted->objects, world.NewGameObject(name, holder));
    EXPECT_EQ(counted->count, 1);
    for (const Case& c : cases)
    {
        // The count changes on a live component, so a frame has to pass before the objects reflect
        // it.
        counted->count = c.count;
        world.Frame();
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<VE::GameObject*>(ambrel::ListGet(counted->objects, i))->get_activeSelf(),
                      c.active[size_t(i)])
                << "count " << c.count << " object " << i;
    }
}

// The value is one minus the part of a turn left after whole turns are removed. 90 degrees gives 1
// - 90/360 = 0.75, and 450 gives the same because the full turn drops out; 360 leaves no remainder
// and gives 1. A negative remainder keeps its sign, so -90 gives 1 + 0.25 = 1.25 and does not wrap
// to 0.25.
TEST_F(SceneComponentTest, TheShadedAngleWritesTheRemainingTurnAndItsColour)
{
    struct Case
    {
        float degrees, value;
    } cases[] = {{90.0f, 0.75f}, {360.0f, 1.0f}, {450.0f, 0.75f}, {0.0f, 1.0f}, {-90.0f, 1.25f}};
    VE::GameObject* display = world.NewGameObject("Display");
    VE::Renderer* renderer = NewRenderer(world, display);
    VE::GameObject* go = world.NewGameObject("Shaded");
    auto* shaded = world.Add<ShadedAngle>(go);
    EXPECT_EQ(shaded->size, 10.0f);
    EXPECT_EQ(shaded->color.b, 1.0f);
    // The material written to belongs to the holder's object and not to the one carrying the
    // component, which has no renderer here.
    shaded->holder = display->get_transform();
    for (const Case& c : cases)
    {
        // The static conversion is checked by itself first, then the same number is expected in
        // the material after a frame, which separates an arithmetic error from one in the writing.
        EXPECT_FLOAT_EQ(ShadedAngle::AngleValue(c.degrees), c.value) << c.degrees;
        shaded->angle = c.degrees;
        shaded->color = VE::Color{0.5f, 0.25f, 0.0f, 1.0f};
        world.Frame();
        EXPECT_FLOAT_EQ(FloatOf(renderer, ShadedAngle::kAngleProperty), c.value) << c.degrees;
        const VE::Color written = renderer->get_material()->GetColor(Str(ShadedAngle::kColorProperty));
        EXPECT_EQ(written.r, 0.5f);
        EXPECT_EQ(written.g, 0.25f);
    }
}

TEST_F(SceneComponentTest, TheShadedAnglesSettingsReadBackAcceptIntegersAndNeedEveryKey)
{
    auto* shaded = world.Add<ShadedAngle>(world.NewGameObject("Shaded"));
    // The angle and size are exact in binary and are compared exactly after the round trip. The
    // colour parts, such as 0.1, are not, so they are compared with the small tolerance of
    // EXPECT_FLOAT_EQ.
    shaded->angle = 37.5f;
    shaded->size = 4.0f;
    shaded->color = VE::Color{0.1f, 0.2f, 0.3f, 0.4f};
    // Through the level file's JSON text and back, as the editor saves it.
    ambrel::Object* saved = Json::Deserialize(Json::Serialize(shaded->ToData()));
    auto* copy = world.Add<ShadedAngle>(world.NewGameObject("Copy"));
    copy->FromData(saved);
    EXPECT_EQ(copy->angle, 37.5f);
    EXPECT_EQ(copy->size, 4.0f);
    EXPECT_FLOAT_EQ(copy->color.r, 0.1f);
    EXPECT_FLOAT_EQ(copy->color.g, 0.2f);
    EXPECT_FLOAT_EQ(copy->color.b, 0.3f);
    EXPECT_FLOAT_EQ(copy->color.a, 0.4f);

    // These numbers have no decimal point, as in a level file with whole values, and must still
    // end up in the float fields.
    copy->FromData(Json::Deserialize(Str(R"({"angle": 90, "size": 2, "r": 1, "g": 0, "b": 0, "a": 1})")));
    EXPECT_EQ(copy->angle, 90.0f);
    EXPECT_EQ(copy->size, 2.0f);
    EXPECT_EQ(copy->color.r, 1.0f);

    // The map does hold an angle, 45, but none of the colour keys. That the angle is still 90
    // afterwards means a missing key must throw before the angle is stored, so a failed load can't
    // leave the component half changed.
    const std::string error =
        bindingtest::ExceptionMessage([&] { copy->FromData(Json::Deserialize(Str(R"({"angle": 45, "size": 3})"))); });
    EXPECT_NE(error.find("KeyNotFoundException"), std::string::npos) << error;
    EXPECT_EQ(copy->angle, 90.0f) << "a map without every key changes nothing";
}

// With 0.1 s for each phase and frames of 0.02 s, five frames ramp and about five more fade. Index
// i in the recorded lists therefore stands for an elapsed time of (i + 1) * 0.02 s.
TEST_F(SceneComponentTest, AFaderRampsThenFadesOutAndStopsAndAStartBeginsAgain)
{
    VE::GameObject* go = world.NewGameObject("Fader");
    auto* fader = world.Add<MaterialFader>(go);
    EXPECT_EQ(fader->rampTime, 5.0f);
    EXPECT_EQ(fader->fadeTime, 2.0f);
    fader->target = NewRenderer(world, go);
    fader->rampTime = 0.1f;
    fader->fadeTime = 0.1f;
    // A frame passes before the start to show that the fader does not begin by itself when its
    // object comes alive.
    world.Frame(0.02);
    EXPECT_EQ(FloatOf(fader->target, MaterialFader::kFadeProgressProperty), 0.0f) << "nothing until started";

    fader->StartFade();
    std::vector<float> progress, alpha;
    // The limit of 12 frames ends the loop even if the fader never stops; the check on playing
    // below then reports it.
    for (int i = 0; i < 12 && fader->playing; ++i)
    {
        world.Frame(0.02);
        progress.push_back(FloatOf(fader->target, MaterialFader::kFadeProgressProperty));
        alpha.push_back(fader->target->get_material()->get_color().a);
    }
    EXPECT_FALSE(fader->playing) << "ends after ramp and fade";
    // This is an ASSERT because the lines below index up to element 6, which would run past the
    // end of a shorter list.
    ASSERT_GE(progress.size(), 10u);
    // Progress has to rise on every recorded frame, the fading ones included, so it isn't held at
    // 1 once the ramp is over.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i], progress[i - 1]);
    // The second frame is at 0.04 s, and 0.04 / 0.1 = 0.4.
    EXPECT_NEAR(progress[1], 0.4f, 1e-3f) << "elapsed over the ramp time";
    EXPECT_EQ(alpha[2], 1.0f) << "opaque during the ramp";
    // The seventh frame is at 0.14 s, 0.04 s into the fade, so the alpha is 1 - 0.04 / 0.1 = 0.6.
    EXPECT_NEAR(alpha[6], 1.0f - (0.14f - 0.1f) / 0.1f, 1e-3f) << "fading after the ramp";
    EXPECT_LE(alpha.back(), 0.0f + 1e-3f);

    fader->StartFade();
    // A time in the middle of the ramp is set by hand, so the zero expected after the next call
    // can only come from that call.
    fader->elapsed = 0.05f;
    fader->StartFade(); // started again while playing: from the beginning
    EXPECT_EQ(fader->elapsed, 0.0f);
    EXPECT_TRUE(fader->playing);
    fader->StopFade();
    EXPECT_FALSE(fader->playing);
}

TEST_F(SceneComponentTest, TheFlasherRefillsAListWithADestroyedFaderAndFlashesOnSchedule)
{
    VE::GameObject* root = world.NewGameObject("Flasher");
    // The root stays inactive until the list and the delays are set, so the flasher's start code
    // sees the finished configuration and not the defaults.
    root->SetActive(false);
    auto* flasher = world.Add<RandomFlasher>(root);
    EXPECT_EQ(flasher->firstDelay, 2.0f);
    EXPECT_EQ(flasher->period, 5.0f);
    std::vector<MaterialFader*> children;
    for (const char* name : {"One", "Two"})
    {
        VE::GameObject* child = world.NewGameObject(name, root);
        auto* fader = world.Add<MaterialFader>(child);
        fader->target = NewRenderer(world, child);
        children.push_back(fader);
    }
    // One live fader outside the hierarchy and one destroyed fader fill the list. The single dead
    // entry has to cause a complete refill from the children, which also drops the live outsider.
    auto* elsewhere = world.Add<MaterialFader>(world.NewGameObject("Elsewhere"));
    auto* list = static_cast<ambrel::ArrayOf<MaterialFader*>*>(ambrel::NewArray(ambrel::ClassOf<MaterialFader>(), 2));
    (*list)[0] = elsewhere;
    (*list)[1] = world.Add<MaterialFader>(world.NewGameObject("Doomed"));
    // After this the array slot still holds a managed reference that isn't null although its
    // native object is gone, so a plain null test would not notice it.
    VE::EngineObject::DestroyImmediate((*list)[1]->get_gameObject());
    flasher->faders = list;
    flasher->firstDelay = 0.1f;
    flasher->period = 1.0f;
    root->SetActive(true);
    world.Frame(0.02);
    ASSERT_EQ(flasher->faders->length, 2u);
    EXPECT_EQ((*flasher->faders)[0], children[0]);
    EXPECT_EQ((*flasher->faders)[1], children[1]);

    // With the frame above this makes 0.08 s, still short of the 0.1 s delay. The four frames
    // after it bring the total to 0.16 s, past the delay but far from the period of 1 s.
    world.Frames(3, 0.02);
    EXPECT_FALSE(children[0]->playing || children[1]->playing) << "not before the first delay";
    world.Frames(4, 0.02);
    // Either child may be the one picked, so the check accepts both. The faders keep their default
    // times of 5 and 2 s, so a started one is still playing here.
    EXPECT_TRUE(children[0]->playing || children[1]->playing) << "one fader flashes after the first delay";
    EXPECT_FALSE(elsewhere->playing);
}

// An animator whose controller has the driver's pull float and launch bool.
class PullDriverTest : public SceneComponentTest
{
protected:
    // The parameters take their names from the driver's own constants, so the controller and the
    // driver can't drift apart if a name changes.
    VE::GameObject* NewPullCharacter()
    {
        return world.NewAnimated(
            "Launcher", world.NewController({{PullAnimatorDriver::kPullParameter, kinetra::kFloatType, 0.0f},
                                             {PullAnimatorDriver::kLaunchParameter, kinetra::kBoolType, 0.0f}}));
    }
    // The value starts at -1, which no expected pull equals, so a parameter that isn't found can't
    // pass for a pull of 0.
    float Pull(VE::GameObject* go)
    {
        float value = -1.0f;
        NativeOf<Velto::GameObject>(go).QueryComponent<Animator>()->GetFloatID(
            Animator::StringToHash(PullAnimatorDriver::kPullParameter), value);
        return value;
    }
    bool Launch(VE::GameObject* go)
    {
        bool value = false;
        NativeOf<Velto::GameObject>(go).QueryComponent<Animator>()->GetBoolID(
            Animator::StringToHash(PullAnimatorDriver::kLaunchParameter), value);
        return value;
    }
};

TEST_F(PullDriverTest, ThePullFollowsTheBodyAndTheLaunchIsTrueForOneFrame)
{
    VE::GameObject* prefab = world.NewBodyPrefab("Body");
    auto* level = world.Add<LevelController>(world.NewGameObject("Level"));
    // The level gets its prefab, character and throws before the first frame, so its start code
    // finds them in place.
    level->bodyPrefab = prefab->GetComponent<ThrownBody>();
    level->character = world.NewCharacter("Level character");
    level->throwsLeft = 3;
    VE::GameObject* launcher = NewPullCharacter();
    auto* driver = world.Add<PullAnimatorDriver>(launcher);
    // The first frame lets the driver find the level by itself; the test never assigns it.
    world.Frame();
    EXPECT_EQ(driver->level, level);
    EXPECT_EQ(driver->body, nullptr) << "no body in play";
    EXPECT_FALSE(driver->launchPulsed);

    VE::GameObject* bodyObject = level->Spawn(VE::Vector3{0.0f, 0.0f, 0.0f});
    world.Own(bodyObject);
    auto* body = bodyObject->GetComponent<ThrownBody>();
    // The vector (0.3, 0.4, 0) has a length of 0.5, so the animator should receive 0.5 divided by
    // the body's longest pull.
    body->pull = VE::Vector3{0.3f, 0.4f, 0.0f};
    world.Frame();
    EXPECT_EQ(driver->body, body);
    EXPECT_FLOAT_EQ(Pull(launcher), 0.5f / body->maxPull);
    EXPECT_FALSE(Launch(launcher));

    // Only the flag is set and the pull vector stays as it was. The pull of 0 below must therefore
    // follow from the throw, not from a shorter vector.
    body->thrown = true;
    world.Frame();
    EXPECT_TRUE(Launch(launcher)) << "the first frame after the launch";
    EXPECT_EQ(Pull(launcher), 0.0f);
    world.Frame();
    EXPECT_FALSE(Launch(launcher)) << "and not after";

    // The list is emptied by hand along with the destruction, so that the level has no body to
    // offer in the next frame.
    VE::EngineObject::DestroyImmediate(bodyObject);
    level->bodies->size = 0;
    world.Frame();
    EXPECT_FALSE(driver->launchPulsed) << "reset without a body";
}

TEST_F(SceneComponentTest, ABumpRunsTheFaceCurveAndASecondBumpRestartsIt)
{
    // No clips are set up for these sounds, so the player logs a missing clip with the sound's
    // name. Counting that line shows which sound was asked for, and that it was asked for once.
    LogRecorder log;
    VE::GameObject* root = world.NewGameObject("Bumper");
    VE::GameObject* faceObject = world.NewGameObject("Face", root);
    auto* face = world.Add<VE::SkinnedMeshRenderer>(faceObject);
    NativeOf<SkinnedMeshRenderer>(face).SetMesh(gameworld::NewTwoShapeMesh());
    auto* bump = world.Add<BumpFace>(root);
    // A straight curve from 0 to 1 makes the expected weight simple: 100 times the elapsed share
    // of 0.3 s. After 0.05 s that is about 16.7, and after 0.1 s about 33.3.
    bump->curve = VE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    auto weight = [&] { return NativeOf<SkinnedMeshRenderer>(face).GetBlendShapeWeight(1); };
    world.Frame(0.05);
    EXPECT_EQ(bump->face, face);
    EXPECT_FLOAT_EQ(faceObject->get_transform()->get_localPosition().z, 1.0f) << "moved forward on start";

    root->SendMessage(Str(kReactMessage));
    EXPECT_EQ(log.Count(std::string(SoundPlayer::kMissingClipText) + "BumpReaction"), 1u) << "sound 10";
    float elapsed = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        world.Frame(0.05);
        // The sum uses the delta time the engine reports, so the expected value follows the clock
        // the script reads.
        elapsed += VE::Time::get_deltaTime();
        EXPECT_NEAR(weight(), 100.0f * (elapsed / 0.3f), 1e-2f) << "the curve at the time since the bump";
    }
    EXPECT_GT(weight(), 0.0f);
    root->SendMessage(Str(kReactMessage)); // within 0.3 s: from the beginning again
    world.Frame(0.05);
    // One frame after the second bump the weight is back near 16.7. Had the first run gone on, it
    // would be near 50.
    EXPECT_NEAR(weight(), 100.0f * (VE::Time::get_deltaTime() / 0.3f), 1e-2f);
    // These frames carry the time well past 0.3 s, so this checks that the weight stays at 100 and
    // neither overshoots nor falls back.
    world.Frames(10, 0.05);
    EXPECT_NEAR(weight(), 100.0f, 1e-2f) << "the curve's end";
}

TEST_F(SceneComponentTest, AHitRestartsTheScaleAnimatorFromAUnitScaleWithItsSound)
{
    LogRecorder log;
    VE::GameObject* root = world.NewGameObject("Hit");
    VE::GameObject* child = world.NewGameObject("Scaled", root);
    auto* scale = world.Add<ScaleAnimator>(child);
    // The X and Y curves start at 2 so that the starting scale matters: built on a unit scale the
    // result begins at 2, while multiplied onto the old scale of 5 it would be 10. The bound below
    // 5 tells the two apart.
    scale->curveX = VE::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 3.0f);
    scale->curveY = VE::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 3.0f);
    scale->curveZ = VE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    scale->duration = 1.0f;
    auto* restart = world.Add<HitAnimatorRestart>(root);
    world.Frame();
    EXPECT_EQ(restart->animator, scale);
    child->get_transform()->set_localScale(VE::Vector3{5.0f, 5.0f, 5.0f});
    // No frame passes between the message and the checks, so the restart has to take effect within
    // the message itself.
    root->SendMessage(Str(kReactMessage));
    EXPECT_TRUE(scale->playing);
    EXPECT_EQ(scale->time, 0.0f);
    EXPECT_EQ(log.Count(std::string(SoundPlayer::kMissingClipText) + "HitReaction"), 1u) << "sound 9";
    EXPECT_LT(child->get_transform()->get_localScale().x, 5.0f) << "from the unit scale, not the old one";
}

TEST_F(SceneComponentTest, TheDropSpawnerPlacesOneObjectPerRearmUnderTheLevel)
{
    VE::GameObject* prefab = world.NewBall("Drop", 0.0f, 0.0f, 0.2f, false, false);
    // The prefab is switched off so that it serves only as a template and does not act as a ball
    // in the scene.
    prefab->SetActive(false);
    auto* level = world.Add<LevelController>(world.NewGameObject("Level"));
    level->character = world.NewCharacter("Character");
    VE::GameObject* spawnerObject = world.NewBox("Spawn area", 0.0f, 0.0f, 10.0f, 10.0f, true);
    auto* spawner = world.Add<DropSpawner>(spawnerObject);
    spawner->prefab = prefab;
    world.Frame();
    EXPECT_EQ(spawner->level, level);
    ASSERT_NE(spawner->catcher, nullptr);
    EXPECT_FALSE(spawner->catcher->get_enabled()) << "off until rearmed";

    auto* system = world.Add<VE::UI::EventSystem>(world.NewGameObject("Events"));
    auto* drop = VE::New<VE::UI::PointerEventRecord>(system);
    VE::UI::RaycastHitInfo hit{};
    hit.m_WorldPosition = VE::Vector3{2.0f, 1.0f, 0.0f};
    drop->set_pointerCurrentRaycast(hit);
    // The level may already have children, so the test compares against this count. It is also the
    // index of the next child added.
    const int32_t before = level->get_transform()->get_childCount();
    spawner->PlaceAt(drop);
    EXPECT_EQ(level->get_transform()->get_childCount(), before) << "not armed";

    spawner->Rearm();
    EXPECT_TRUE(spawner->catcher->get_enabled());
    // A plain event carries no pointer position. It has to be ignored without using up the arming,
    // since the pointer event after it must still place an object.
    spawner->PlaceAt(VE::New<VE::UI::UIEventData>(system)); // not a pointer event
    EXPECT_EQ(level->get_transform()->get_childCount(), before);
    // The first call places the object and disarms the spawner, so the second, with the same
    // event, must add nothing.
    spawner->PlaceAt(drop);
    spawner->PlaceAt(drop);
    ASSERT_EQ(level->get_transform()->get_childCount(), before + 1) << "one per rearm";
    VE::Transform* placed = level->get_transform()->GetChild(before);
    EXPECT_EQ(placed->get_position().x, 2.0f);
    EXPECT_EQ(placed->get_position().y, 1.0f);
    EXPECT_FALSE(spawner->catcher->get_enabled());
}

TEST_F(SceneComponentTest, BehaviourSwitchesFollowTheirCallsAndTheEditorSelection)
{
    VE::GameObject* go = world.NewGameObject("Switched");
    auto* target = world.Add<CountedObjects>(go);
    // The target stays a working component during the frames below, so it gets an empty list to go
    // through.
    target->objects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
    auto* toggler = world.Add<BehaviourToggler>(go);
    toggler->target = target;
    toggler->TurnOff();
    EXPECT_FALSE(target->get_enabled());
    toggler->TurnOn();
    EXPECT_TRUE(target->get_enabled());
    toggler->target = nullptr;
    toggler->TurnOff(); // nothing to switch

    auto* owner = world.Add<EditorObject>(world.NewGameObject("Owner"));
    auto* other = world.Add<EditorObject>(world.NewGameObject("Other"));
    auto* enabler = world.Add<SelectionEnabler>(go);
    enabler->owner = owner;
    enabler->behaviours = ambrel::NewList(VE::ManagedClassOf<VE::Behaviour>());
    ambrel::ListAdd(enabler->behaviours, target);
    // The owner appears twice so that the behaviour is switched on again after another object was
    // selected. Selecting nothing counts as not selecting the owner.
    struct Case
    {
        EditorObject* selected;
        bool enabled;
    } cases[] = {{nullptr, false}, {owner, true}, {other, false}, {owner, true}};
    for (const Case& c : cases)
    {
        EditorSelection::selected = c.selected;
        world.Frame();
        EXPECT_EQ(target->get_enabled(), c.enabled) << NameOf(c.selected);
    }
}
} // namespace
