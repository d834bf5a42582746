#pragma once
// A playing world for the game's level scripts: the engine API, the UI
// library, the splines' and the game's assemblies (and those the caller
// adds) as the scripting manager's images, the time, delayed-call and 2D
// physics managers, the director, a manual clock and PlayerLoop frames at
// 60 a second. Game objects are made through the managed API, as the
// scripts see them: physics shapes, animated characters and thrown bodies.
#include "managed/engine-api/Physics2D.h"
#include "tools/databuild/ControllerBuilders.h"
#include "tools/playworld/PlayWorld.h"

#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;

namespace playworld
{
ambrel::String* Str(const char* text);

class LevelWorld : public PlayWorld
{
public:
    // Assemblies opened after the game's (one the build lacks is passed over).
    explicit LevelWorld(const std::vector<const char*>& moreAssemblies = {});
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
} // namespace playworld
