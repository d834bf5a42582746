#pragma once
// The play scene's level: LevelSpawner instantiates the prefab of the chosen
// level (by group and number, from five lists of prefab names) and hands its
// controller to the scene; TintColor gives one colour to sprites and
// materials; AspectSwitch hides its object on tall screens.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Sprites.h"

namespace Game
{
using ambrel::Ref;

struct LevelSpawner : VeltoEngine::MonoBehaviour
{
    // Receives the level's controller in its field of this name.
    static constexpr const char* kLevelControllerField = "level";

    Ref<VeltoEngine::MonoBehaviour> levelUser;
    ambrel::List* group1; // of String, prefab names in level order
    ambrel::List* group2;
    ambrel::List* group3;
    ambrel::List* group4;
    ambrel::List* group5;
    ambrel::List* groups; // of List<String>

    // The name of the level instance started last.
    static ambrel::String* currentLevelName;

    void Ctor();
    void Start();
};

struct TintColor : VeltoEngine::MonoBehaviour
{
    // The keys of the tint map of the level file.
    static constexpr const char* kRedKey = "r";
    static constexpr const char* kGreenKey = "g";
    static constexpr const char* kBlueKey = "b";
    static constexpr const char* kAlphaKey = "a";

    VeltoEngine::Color color;
    ambrel::List* spriteRenderers; // of SpriteRenderer
    ambrel::List* renderers;       // of Renderer

    void Ctor();
    void Start() { Apply(); }
    void Apply();
    ambrel::Dictionary* ToData();
    void FromData(ambrel::Dictionary* data);
};

struct AspectSwitch : VeltoEngine::MonoBehaviour
{
    // Width over height at or below which the object hides (9 : 16).
    static constexpr float kTallAspect = 0.5625f;
    void Start();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelSpawner, "Game", "LevelSpawner")
AMBREL_MANAGED_NAME(Game::TintColor, "Game", "TintColor")
AMBREL_MANAGED_NAME(Game::AspectSwitch, "Game", "AspectSwitch")
