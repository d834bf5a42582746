#pragma once
// Small components the game's scenes are put together with: a camera that
// follows the thrown body, the frame rate and sleep settings, a depth-texture
// switch, texture tiling by scale, an animation starter, a message relay and
// a tap logger, and the materials' warm-up draw.
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Meshes.h"
#include "managed/ui/EventData.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct ThrownBody;

// Moves the camera towards the thrown body in x and y (its own z stays):
// eased by `smoothing` while farther than kSnapDistance, then snapped.
struct CameraFollow : VeltoEngine::MonoBehaviour
{
    enum : int32_t
    {
        kUpdate = 0,
        kFixedUpdate = 1,
        kLateUpdate = 2,
    };
    static constexpr float kSnapDistance = 0.05f;

    Ref<ThrownBody> target;
    float smoothing;
    int32_t updateMode;

    void Ctor();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void Follow();
};

// 60 frames a second while the application runs, 1 while it is paused.
struct FrameRateLimiter : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kRunningFrameRate = 60;
    static constexpr int32_t kPausedFrameRate = 1;
    void Awake();
    void OnApplicationPause(bool paused);
};

// The screen never sleeps while the game runs.
struct KeepAwake : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kNeverSleep = -1;
    void Awake();
};

// The camera on the same object renders a depth texture unless it already
// renders one of its own choice.
struct DepthTextureEnabler : VeltoEngine::MonoBehaviour
{
    void Start();
};

// The main texture repeats `tilesPerUnit` times per world unit of the
// object's x scale.
struct TextureTiling : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Renderer> targetRenderer;
    float tilesPerUnit;

    void Ctor();
    void Awake();
    void Start();
};

struct AnimationStarter : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kStartText = "Animation starter: playing its clip";
    Ref<VeltoEngine::Animation> animationComponent;
    Ref<VeltoEngine::AnimationClip> clip;
    void Start();
};

// A message to send later, configured in the scene: a receiver missing by
// then is passed over, and so is a receiver without the method.
struct MessageRelay : Object
{
    Ref<VeltoEngine::GameObject> receiver;
    String* methodName;
    void Send(Object* argument);
};

// Logs where across its rectangle a tap landed (0 at the left edge, 1 at
// the right).
struct RectTapLogger : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::RectTransform> area;
    void HandlePointerClick(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
};

// Draws each of its materials' first pass once, at the end of its first
// frame, with one triangle of no area: no pixel changes, but the software
// rasterizer builds each program's code for the screen's state then, at
// start-up, instead of in the frame that first shows the material.
struct MaterialWarmup : VeltoEngine::MonoBehaviour
{
    ambrel::List* materials; // of Material

    void Start();
    ambrel::Iterator WarmRoutine();
    // The draws themselves, now; the number of materials drawn.
    int32_t DrawAll();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::CameraFollow, "Game", "CameraFollow")
AMBREL_MANAGED_NAME(Game::FrameRateLimiter, "Game", "FrameRateLimiter")
AMBREL_MANAGED_NAME(Game::KeepAwake, "Game", "KeepAwake")
AMBREL_MANAGED_NAME(Game::DepthTextureEnabler, "Game", "DepthTextureEnabler")
AMBREL_MANAGED_NAME(Game::TextureTiling, "Game", "TextureTiling")
AMBREL_MANAGED_NAME(Game::AnimationStarter, "Game", "AnimationStarter")
AMBREL_MANAGED_NAME(Game::MessageRelay, "Game", "MessageRelay")
AMBREL_MANAGED_NAME(Game::RectTapLogger, "Game", "RectTapLogger")
AMBREL_MANAGED_NAME(Game::MaterialWarmup, "Game", "MaterialWarmup")
