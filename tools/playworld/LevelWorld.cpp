/*
 * Sets up a play world for the game's levels and offers builders for the objects in them: animated
 * characters, body prefabs, balls and boxes. The constructor hands PlayWorld its settings and the
 * function that clears the game's statics, then installs an empty sound table. Builders make
 * managed objects and reach through NativeOf where they need the engine's side. Controllers and
 * clips made here are recorded in member lists, and the destructor frees them after the scene's
 * objects.
 */
#include "tools/playworld/LevelWorld.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/physics/Collider2D.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

namespace playworld
{
namespace
{
// The caller's assemblies go after the three the game itself uses.
std::vector<const char*> Assemblies(const std::vector<const char*>& more)
{
    std::vector<const char*> names = {"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll"};
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// These statics outlive a world; left as they were, the next world in the process would see
// objects and a level name from the last one.
void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::ClearBodiesButton::instance = nullptr;
    Game::LevelController::awake = nullptr;
    Game::EventTracker::trackers = nullptr;
    Game::LevelSpawner::currentLevelName = nullptr;
}
} // namespace

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

// Frame and physics step are both 1/60 s, so game time and physics advance at the same rate.
LevelWorld::LevelWorld(const std::vector<const char*>& moreAssemblies)
    : PlayWorld({.assemblies = Assemblies(moreAssemblies),
                 .frameTime = 1.0 / 60.0,
                 .fixedDeltaTime = 1.0f / 60.0f,
                 .physics2D = true,
                 .director = true,
                 .prefsName = "level",
                 .resetTweens = true,
                 .clearCameras = true,
                 .collectAtEnd = true,
                 .resetStatics = ResetGameStatics})
{
    // A table without clips: sounds are looked up and not found.
    auto* table = VE::ScriptableObject::CreateInstance<Game::SoundTable>();
    // The list must exist even though it is empty, so that a lookup has something to walk through.
    table->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
    Game::SoundPlayer::soundTable = table;
}

// Runs before PlayWorld's own destructor, so the scene must be emptied here, while the controllers
// and clips its animators use still exist. Tweens are reset first, before the objects they may be
// moving are gone.
LevelWorld::~LevelWorld()
{
    // The characters' animators go before their controller and clips.
    ResetTweens();
    DestroyRoots();
    for (AnimatorController* controller : m_Controllers)
        DestroySingleObject(controller);
    for (AnimationClip* clip : m_Clips)
        DestroySingleObject(clip);
    if (Game::SoundPlayer::soundTable != nullptr)
        VE::EngineObject::DestroyImmediate(Game::SoundPlayer::soundTable);
    // Cleared as well as destroyed, since the static would otherwise keep a destroyed table for
    // the next world.
    Game::SoundPlayer::soundTable = nullptr;
}

void LevelWorld::SetTag(VE::GameObject* go, const char* tag)
{
    // The tag is stored on the native object as a number that the tag manager gives for the name.
    NativeOf<Velto::GameObject>(go).SetTag(uint16_t(GetTagManager().StringToTag(tag)));
}

// Builds the smallest controller a character needs: one layer on the machine "Base", whose single
// state "Idle" plays one clip. The caller's parameters are added so that game code can set them,
// though no transition here reads them.
AnimatorController* LevelWorld::NewController(const std::vector<databuild::ParameterDescription>& parameters)
{
    databuild::ClipChannel channel;
    channel.kind = databuild::ClipChannel::kPosition;
    channel.components = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    std::vector<AnimationClip*> clips = {databuild::BuildAnimationClip({channel}, 0, 1.0f)};
    databuild::StateDescription idle;
    idle.name = "Idle";
    // Leaf 0 is an index into clips, which has just one entry.
    idle.motions = {databuild::BlendTreeDescription::Leaf(0)};
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.states = {idle};
    databuild::ControllerDescription c;
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    c.parameters = parameters;
    AnimatorController* controller = databuild::BuildAnimatorController(c, clips);
    controller->PostLoad(0);
    // The world takes over the clips and the controller; callers must not destroy them, as the
    // destructor does.
    m_Clips.insert(m_Clips.end(), clips.begin(), clips.end());
    m_Controllers.push_back(controller);
    return controller;
}

VE::GameObject* LevelWorld::NewAnimated(const char* name, AnimatorController* controller, VE::GameObject* parent)
{
    VE::GameObject* go = NewGameObject(name, parent);
    Velto::GameObject& native = NativeOf<Velto::GameObject>(go);
    AddComponent(native, kClassAnimator, nullptr, nullptr);
    // The Animator was added the line before, so the query is expected to find it and its result
    // is used unchecked.
    native.QueryComponent<Animator>()->SetController(controller);
    return go;
}

VE::GameObject* LevelWorld::NewCharacter(const char* name, VE::GameObject* parent)
{
    // Made at the first character and shared by later ones, so a world without characters builds
    // none. The ready parameter is a bool that starts at 0, meaning false.
    if (m_Character == nullptr)
        m_Character = NewController({{Game::kReadyParameter, kinetra::kBoolType, 0.0f}});
    return NewAnimated(name, m_Character, parent);
}

VE::GameObject* LevelWorld::NewBodyPrefab(const char* name, float radius)
{
    VE::GameObject* holder = NewGameObject("Prefabs");
    // With the holder switched off first, the prefab is inactive in the hierarchy while its
    // components are added and does not take part in the scene itself. Each call makes a holder of
    // its own.
    holder->SetActive(false);
    VE::GameObject* go = NewGameObject(name, holder);
    SetTag(go, Game::playerTag);
    go->AddComponent<VE::Rigidbody2D>();
    go->AddComponent<VE::CircleCollider2D>()->set_radius(radius);
    go->AddComponent<Game::ThrownBody>();
    go->AddComponent<Game::BodyLives>();
    return go;
}

// Without a Rigidbody2D the circle is a fixed collider that physics does not move; with one it can
// fall and be pushed. A trigger reports overlaps and does not block.
VE::GameObject* LevelWorld::NewBall(const char* name, float x, float y, float radius, bool trigger, bool withBody)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    if (withBody)
        go->AddComponent<VE::Rigidbody2D>();
    auto* circle = go->AddComponent<VE::CircleCollider2D>();
    circle->set_radius(radius);
    circle->set_isTrigger(trigger);
    return go;
}

VE::GameObject* LevelWorld::NewBox(const char* name, float x, float y, float width, float height, bool trigger)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
    // The box is added and sized on the native object, and the cast is valid because the class
    // asked for is the one just added.
    auto& box =
        *static_cast<BoxCollider2D*>(NativeOf<Velto::GameObject>(go).FindComponentDerivedFrom(kClassBoxCollider2D));
    box.SetSize(Vector2f(width, height));
    // The trigger flag goes through the managed base class Collider2D, which finds the same box.
    go->GetComponent<VE::Collider2D>()->set_isTrigger(trigger);
    return go;
}
} // namespace playworld
