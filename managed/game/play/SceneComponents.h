#pragma once
// Small components that level and menu scenes combine: a music change on
// start, random material flashes, an animator driven by the body's pull,
// reactions with a blend shape or a scale animator and a sound, a drop
// spawner for the editor, a behaviour switch, the editor's
// enable-while-selected switch, and two level objects whose settings the
// level editor edits and saves (a shaded angle, a counted set of objects).
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/ui/EventData.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct ThrownBody;
struct LevelController;
struct ScaleAnimator;
struct EditorObject;

// The message the reaction components answer (sent without an argument).
constexpr const char* kReactMessage = "React";

struct MusicChanger : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::AudioClip> music;
    void Start();
};

struct MaterialFader : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kFadeProgressProperty = "_FadeProgress";

    Ref<VeltoEngine::Renderer> target;
    float rampTime;
    float fadeTime;
    bool playing;
    float elapsed;

    void Ctor();
    void StartFade();
    void StopFade();
    void Update();
};

struct RandomFlasher : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kFlashMethod = "FlashRandom";

    ambrel::ArrayOf<MaterialFader*>* faders;
    float firstDelay;
    float period;

    void Ctor();
    void Start();
    void FlashRandom();
};

struct PullAnimatorDriver : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kPullParameter = "Pull";
    static constexpr const char* kLaunchParameter = "Launch";

    Ref<ThrownBody> body;
    Ref<VeltoEngine::Animator> animator;
    Ref<LevelController> level;
    bool launchPulsed;

    void Start();
    void Update();
};

struct BumpFace : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kBlendShape = 1;

    Ref<VeltoEngine::SkinnedMeshRenderer> face;
    float duration;
    Ref<VeltoEngine::AnimationCurve> curve;
    float timeLeft;

    void Ctor();
    void Start();
    void React();
    void Update();
};

struct HitAnimatorRestart : VeltoEngine::MonoBehaviour
{
    Ref<ScaleAnimator> animator;
    void Start();
    void React();
};

struct DropSpawner : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> prefab;
    Ref<LevelController> level;
    Ref<VeltoEngine::Collider2D> catcher;

    void Start();
    void Rearm();
    void PlaceAt(VeltoEngine::UI::UIEventData* eventData);
};

struct BehaviourToggler : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Behaviour> target;
    void TurnOff();
    void TurnOn();
};

struct SelectionEnabler : VeltoEngine::MonoBehaviour
{
    Ref<EditorObject> owner;
    ambrel::List* behaviours; // of Behaviour
    void Update();
};

// A shaded sector on the holder's display renderer.
struct ShadedAngle : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kAngleProperty = "_Angle";
    static constexpr const char* kColorProperty = "_Color";
    // Settings keys, shared with the level files.
    static constexpr const char* kAngleKey = "angle";
    static constexpr const char* kSizeKey = "size";
    static constexpr const char* kRedKey = "r";
    static constexpr const char* kGreenKey = "g";
    static constexpr const char* kBlueKey = "b";
    static constexpr const char* kAlphaKey = "a";

    Ref<VeltoEngine::Component> holder; // its game object carries the renderer
    VeltoEngine::Color color;
    float angle; // degrees
    float size;

    void Ctor();
    void Update();
    void Apply();
    // The value written to the angle property.
    static float AngleValue(float degrees);
    // A string-keyed map of boxed floats; FromData raises KeyNotFoundException
    // for a missing key and changes nothing then.
    Object* ToData();
    void FromData(Object* data);
};

// Shows the first count - 1 of its objects and hides the rest.
struct CountedObjects : VeltoEngine::MonoBehaviour
{
    ambrel::List* objects; // of GameObject
    int32_t count;

    void Ctor();
    void Update();
    void Apply();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::MusicChanger, "Game", "MusicChanger")
AMBREL_MANAGED_NAME(Game::MaterialFader, "Game", "MaterialFader")
AMBREL_MANAGED_NAME(Game::RandomFlasher, "Game", "RandomFlasher")
AMBREL_MANAGED_NAME(Game::PullAnimatorDriver, "Game", "PullAnimatorDriver")
AMBREL_MANAGED_NAME(Game::BumpFace, "Game", "BumpFace")
AMBREL_MANAGED_NAME(Game::HitAnimatorRestart, "Game", "HitAnimatorRestart")
AMBREL_MANAGED_NAME(Game::DropSpawner, "Game", "DropSpawner")
AMBREL_MANAGED_NAME(Game::BehaviourToggler, "Game", "BehaviourToggler")
AMBREL_MANAGED_NAME(Game::SelectionEnabler, "Game", "SelectionEnabler")
AMBREL_MANAGED_NAME(Game::ShadedAngle, "Game", "ShadedAngle")
AMBREL_MANAGED_NAME(Game::CountedObjects, "Game", "CountedObjects")
