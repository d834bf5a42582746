#pragma once
// The solution hints: one recorded throw per level (the body's start
// position and its pull). PlayHint replays the hint of the last level
// played: a clone of the body is placed at the recorded position, its pull
// is drawn out from nothing to the recorded pull over replayTime seconds,
// and half a second later it is thrown. Without a hint for the level it
// logs an error naming group and level and clones nothing.
//
// The hints' file and their recording in the play scene are not part of
// this component yet: hintList holds what the scene or a caller put in.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Game
{
struct ThrownBody;

struct HintRecord : ambrel::Object
{
    int32_t group;
    int32_t level;
    VeltoEngine::Vector3 position;
    VeltoEngine::Vector3 pull;

    void Ctor() {}
};

struct HintRecorder : VeltoEngine::MonoBehaviour
{
    // Followed by the group and level.
    static constexpr const char* kNoHintText = "No hint recorded for group {0}, level {1}";
    static constexpr float kThrowDelay = 0.5f;

    ThrownBody* bodyPrefab;
    ambrel::List* hintList; // of HintRecord
    float replayTime;

    void Ctor();
    HintRecord* FindHint(int32_t group, int32_t level);
    void PlayHint();
    ambrel::Iterator ReplayHint(ThrownBody* body, HintRecord* record);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::HintRecord, "Game", "HintRecord")
AMBREL_MANAGED_NAME(Game::HintRecorder, "Game", "HintRecorder")
