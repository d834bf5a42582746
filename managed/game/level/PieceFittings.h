#pragma once
// The parts the level-authoring commands (PieceConverter) fit to spring and
// lip pieces: the spring's animated visual, the spring piece's behaviour and
// the lip. They hold what the commands give them and nothing more.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Materials.h"

namespace Game
{
using ambrel::Ref;

// On the child object that shows a spring piece.
struct SpringAnimator : VeltoEngine::MonoBehaviour
{
    bool flagA;
    bool flagC;
    float floatB;
    Ref<VeltoEngine::Material> materialA;
    Ref<VeltoEngine::Material> materialB;
    Ref<VeltoEngine::Material> materialC;
    float factor;
};

// Marks a piece as a spring once its visual is fitted.
struct SpringBehaviour : VeltoEngine::MonoBehaviour
{
};

struct Lip : VeltoEngine::MonoBehaviour
{
    float factor;
    Ref<VeltoEngine::EngineObject> shared;
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SpringAnimator, "Game", "SpringAnimator")
AMBREL_MANAGED_NAME(Game::SpringBehaviour, "Game", "SpringBehaviour")
AMBREL_MANAGED_NAME(Game::Lip, "Game", "Lip")
