/*
 * Sets up a small running game for a test and takes it down again. The constructor puts fresh
 * time, delayed-call and physics managers into the engine's global slots, gives the preferences a
 * file of their own and clears the statics of the game and the tweens; the destructor undoes this
 * once the test's objects are gone. In between, a test builds its scene with the makers below and
 * moves it on with Frame, which advances the clock and runs the player loop. Root objects are
 * remembered by instance id for the destructor. The slots and statics are shared by the whole
 * process, so one world must be gone before the next is built.
 */
#include "tests/managed/game/play/LevelTestWorld.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/ClearBodiesButton.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <cstdio>
#include <unistd.h>

namespace leveltest
{
namespace
{
// SetScriptingManagerTables is given the addresses of these two, so they live at file scope and
// not in the world.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

// Run at both ends of a world: these statics would otherwise carry pointers to one world's objects
// into the next.
void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::ClearBodiesButton::instance = nullptr;
    Game::EventTracker::trackers = nullptr;
    Game::LevelSpawner::currentLevelName = nullptr;
}

void ResetTweens()
{
    using Tween::TweenEngine;
    // Comes first because the running list is read below without a null check.
    TweenEngine::Cctor();
    // The driver may have been destroyed while the static still points at it, so it is tested for
    // being alive and not just for null.
    if (VE::EngineObject::op_Implicit(TweenEngine::driver))
        VE::EngineObject::DestroyImmediate(TweenEngine::driver->get_gameObject());
    TweenEngine::driver = nullptr;
    // Takes the first entry each time, since Remove shortens the list; counting an index upward
    // would skip every other tween.
    while (TweenEngine::runningTweens->size > 0)
        TweenEngine::Remove(static_cast<Tween::TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, 0)));
}

// The process id keeps test processes running side by side off each other's file. Within one
// process each call gives the same path, so the destructor removes the file the constructor chose.
std::string PrefsPath()
{
    return testing::TempDir() + "level-prefs-" + std::to_string(::getpid()) + ".txt";
}

// Neither cast is checked: the managed object must still have its native one, and Native must be
// that object's real type.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}
} // namespace

std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    // A destroyed object still has a non-null managed pointer, so it needs this second test before
    // its name is read.
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

LevelWorld::LevelWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        bindingtest::InstallMonoManager();
    }
    // The list outlives a world; without this, each new world would add the same images again.
    gImages.clear();
    // An assembly that can't be opened is left out, so a position in gImages need not match a
    // position in this list of names.
    for (const char* name : {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll", kTestAssembly})
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            gImages.push_back(image);
    SetScriptingManagerTables(&gImages, &gCommon);
    // The class table is filled once per process and reused, while the pointers to it are set anew
    // for each world, as the destructor clears them.
    static bool filled = false;
    if (!filled)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
        filled = true;
    }
    // Made only when missing. The destructor leaves it in its slot, so later worlds share it.
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    // Physics moves in steps of a sixtieth of a second whatever the length of a frame: frames of
    // 0.02 seconds run 1.2 steps on average, six in every five frames.
    m_Time->SetFixedDeltaTime(1.0f / 60.0f);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    m_Physics = NewObject<Physics2DSettings>();
    m_Physics->Reset();
    SetManagerSlot(kPhysics2DSettingsSlot, m_Physics);
    m_Physics->ApplyGravity();
    StartDirector();
    // The path is set before the clearing, so that DeleteAll empties the test's own file. The
    // destructor keeps the same rule by clearing before it changes the path back.
    PlayerPrefs::SetStorePath(PrefsPath());
    PlayerPrefs::DeleteAll();
    ResetGameStatics();
    ResetTweens();
    // A table without clips: sounds are looked up and not found.
    auto* table = VE::ScriptableObject::CreateInstance<Game::SoundTable>();
    table->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
    Game::SoundPlayer::soundTable = table;
}

LevelWorld::~LevelWorld()
{
    // Tweens stop first, while the objects they may be moving still exist.
    ResetTweens();
    // A root the test has already destroyed no longer resolves from its id and is skipped, as is
    // one that was recorded twice.
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    GetCameraManager().Clear();
    ambrel::CollectGarbage();
    // Finalizers run on their own time, so they are waited for here, while the managers still
    // exist.
    ambrel::WaitForPendingFinalizers();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetManagerSlot(kPhysics2DSettingsSlot, nullptr);
    DestroySingleObject(m_Physics);
    // The controller and its clip exist only if a character was made. The controller goes first,
    // as it was built from the clip.
    if (m_Controller != nullptr)
        DestroySingleObject(m_Controller);
    for (AnimationClip* clip : m_Clips)
        DestroySingleObject(clip);
    SetScriptingManagerTables(nullptr, nullptr);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetStorePath(std::string());
    std::remove(PrefsPath().c_str());
    ResetGameStatics();
    // The sound table is no scene object and isn't among the roots, so it needs its own destroy.
    if (Game::SoundPlayer::soundTable != nullptr)
        VE::EngineObject::DestroyImmediate(Game::SoundPlayer::soundTable);
    Game::SoundPlayer::soundTable = nullptr;
}

void LevelWorld::Frame(double dt)
{
    // The clock moves before the loop runs, so this frame already sees the new time.
    clock.Advance(dt);
    PlayerLoop();
}

void LevelWorld::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

VE::GameObject* LevelWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    // A child goes with its parent, so only roots are recorded. Passing false keeps the child's
    // local placement, so it starts at its parent's position.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

// For roots that NewGameObject didn't make, such as copies of a prefab; without it they would
// outlive the world.
void LevelWorld::Own(VE::GameObject* root)
{
    m_Roots.push_back(root->m_InstanceID);
}

void LevelWorld::SetPosition(VE::GameObject* go, float x, float y, float z)
{
    go->get_transform()->set_position(VE::Vector3{x, y, z});
}

void LevelWorld::SetTag(VE::GameObject* go, const char* tag)
{
    NativeOf<Velto::GameObject>(go).SetTag(uint16_t(GetTagManager().StringToTag(tag)));
}

VE::Camera* LevelWorld::NewCamera(VE::GameObject* go)
{
    auto* camera = Add<VE::Camera>(go);
    ::Camera& native = NativeOf<::Camera>(camera);
    native.SetOrthographic(true);
    // The size is half the view's height, so y runs from -5 to 5; on a 320 by 480 screen x runs
    // from -3.33 to 3.33. Tests place their objects by these numbers.
    native.SetOrthographicSize(5.0f);
    SetPosition(go, 0.0f, 0.0f, -10.0f);
    return camera;
}

VE::GameObject* LevelWorld::NewCharacter(const char* name, VE::GameObject* parent)
{
    // Built for the first character and shared by the later ones. It has a single idle state and
    // the bool kReadyParameter, starting at false, through which a level signals that the next
    // body may be spawned.
    if (m_Controller == nullptr)
    {
        databuild::ClipChannel channel;
        channel.kind = databuild::ClipChannel::kPosition;
        channel.components = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
        m_Clips = {databuild::BuildAnimationClip({channel}, 0, 1.0f)};
        databuild::StateDescription idle;
        idle.name = "Idle";
        idle.motions = {databuild::BlendTreeDescription::Leaf(0)};
        databuild::StateMachineDescription sm;
        sm.name = "Base";
        sm.states = {idle};
        databuild::ControllerDescription c;
        c.stateMachines = {sm};
        c.layers = {{"Base"}};
        c.parameters = {{Game::kReadyParameter, kinetra::kBoolType, 0.0f}};
        m_Controller = databuild::BuildAnimatorController(c, m_Clips);
        m_Controller->PostLoad(0);
    }
    VE::GameObject* go = NewGameObject(name, parent);
    Velto::GameObject& native = NativeOf<Velto::GameObject>(go);
    AddComponent(native, kClassAnimator, nullptr, nullptr);
    native.QueryComponent<Animator>()->SetController(m_Controller);
    return go;
}

VE::GameObject* LevelWorld::NewBodyPrefab(const char* name, float radius)
{
    VE::GameObject* holder = NewGameObject("Prefabs");
    // The holder is inactive, so the prefab takes no part in the physics while the copies thrown
    // from it do.
    holder->SetActive(false);
    VE::GameObject* go = NewGameObject(name, holder);
    SetTag(go, Game::playerTag);
    go->AddComponent<VE::Rigidbody2D>();
    go->AddComponent<VE::CircleCollider2D>()->set_radius(radius);
    go->AddComponent<Game::ThrownBody>();
    go->AddComponent<Game::BodyLives>();
    return go;
}

VE::GameObject* LevelWorld::NewBall(const char* name, float x, float y, float radius, bool trigger, bool withBody)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    // Without a body the circle is a fixed collider that nothing moves; with one it is simulated.
    if (withBody)
        go->AddComponent<VE::Rigidbody2D>();
    auto* circle = go->AddComponent<VE::CircleCollider2D>();
    circle->set_radius(radius);
    circle->set_isTrigger(trigger);
    return go;
}

// The position is the centre and the sizes are full ones: a box at (-0.2, 3) of 2.4 by 2 covers x
// from -1.4 to 1.0 and y from 2 to 4. It gets no body, so it stays put.
VE::GameObject* LevelWorld::NewBox(const char* name, float x, float y, float width, float height, bool trigger)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
    auto& box = *static_cast<BoxCollider2D*>(NativeOf<Velto::GameObject>(go).FindComponentDerivedFrom(kClassBoxCollider2D));
    box.SetSize(Vector2f(width, height));
    go->GetComponent<VE::Collider2D>()->set_isTrigger(trigger);
    return go;
}
} // namespace leveltest
