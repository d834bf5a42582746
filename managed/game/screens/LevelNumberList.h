#pragma once
// The level-authoring scene's chooser: one numbered button per level that
// carries the number into the game scene. LevelChoiceCarrier survives the
// scene load; its Index is the chosen number until the next carrier wakes
// (-1: none chosen).
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;

struct LevelChoiceCarrier : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kNoChoice = -1;
    static int32_t Index;
    void Awake();
};

struct LevelNumberList : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kSystemSleepSetting = -2;
    static LevelNumberList* Instance;

    Ref<LevelChoiceCarrier> carrier;
    int32_t count;
    VeltoEngine::GameObject* buttonPrefab;

    void Awake();
    void Start();
    // Stores the number and loads the game scene.
    void Choose(int32_t number);
};

// The click of one numbered button.
struct LevelNumberChoice : Object
{
    Ref<LevelNumberList> list;
    int32_t number;
    void Invoke();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelChoiceCarrier, "Game", "LevelChoiceCarrier")
AMBREL_MANAGED_NAME(Game::LevelNumberList, "Game", "LevelNumberList")
AMBREL_MANAGED_NAME(Game::LevelNumberChoice, "Game", "LevelNumberChoice")
