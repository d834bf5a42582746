#pragma once
// A playing world for the game's scripts: the engine API, the UI library, the
// game's assembly and the tests' own scripts as the scripting manager's
// images, the time, delayed-call and 2D physics managers, a manual clock and
// PlayerLoop frames. Game objects are made through the managed API, as the
// scripts see them.
#include "managed/engine-api/Physics2D.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tools/databuild/ControllerBuilders.h"

#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;

namespace leveltest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - GameTests.dll";

using gameworld::NameOf;
ambrel::String* Str(const char* text);

class LevelWorld : public gameworld::GameTestWorld
{
public:
    LevelWorld();
    ~LevelWorld();

    // Game objects with 2D physics parts at (x, y).
    VE::GameObject* NewBall(const char* name, float x, float y, float radius, bool trigger = false,
                            bool withBody = true);
    VE::GameObject* NewBox(const char* name, float x, float y, float width, float height, bool trigger = false);
    void SetTag(VE::GameObject* go, const char* tag);
    // A controller of one idle state with these parameters; it and its clip
    // go with the world, after the objects.
    AnimatorController* NewController(const std::vector<databuild::ParameterDescription>& parameters);
    // A game object with an animator playing that controller.
    VE::GameObject* NewAnimated(const char* name, AnimatorController* controller, VE::GameObject* parent = nullptr);
    // The launcher character: an animator whose controller has the level's
    // ready parameter (false at start).
    VE::GameObject* NewCharacter(const char* name, VE::GameObject* parent = nullptr);
    // A thrown body to instantiate: tagged as a player, with a rigid body, a
    // circle collider of that radius, ThrownBody and BodyLives, under an
    // inactive holder so that the original itself never plays.
    VE::GameObject* NewBodyPrefab(const char* name, float radius = 0.25f);

private:
    std::vector<AnimationClip*> m_Clips;
    std::vector<AnimatorController*> m_Controllers;
    AnimatorController* m_Character = nullptr;
};

using gameworld::LogRecorder;
} // namespace leveltest
