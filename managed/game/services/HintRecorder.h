#pragma once
// The solution hints: one recorded throw per level (the body's start
// position and its pull). PlayHint replays the hint of the last level
// played: in a level the launcher's body (as the player gets it, with the
// level's gravity and throw force; outside one a clone of bodyPrefab) is
// placed at the recorded position, its pull
// is drawn out from nothing to the recorded pull over replayTime seconds,
// and half a second later it is thrown. Without a hint for the level it
// logs an error naming group and level and clones nothing.
//
// The hints live in a text file below the data folder, one line per level
// ("hint:group:level:px:py:pz:ux:uy:uz"), read when the recorder wakes.
// Recording (F2 while aiming in the play scene) and replaying with F1 are
// tools of development builds only; the file is rewritten when the recorder
// ends, and only when something was recorded, so a shipped game never
// touches it.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
struct ThrownBody;
struct LevelController;

struct HintRecord : ambrel::Object
{
    int32_t group;
    int32_t level;
    VeltoEngine::Vector3 position;
    VeltoEngine::Vector3 pull;

    void Ctor() {}
    ambrel::String* ToLine();
    // A line with fewer than nine fields raises IndexOutOfRangeException.
    static HintRecord* FromLine(ambrel::String* line);
};

struct HintRecorder : VeltoEngine::MonoBehaviour
{
    // Followed by the group and level.
    static constexpr const char* kNoHintText = "No hint recorded for group {0}, level {1}";
    static constexpr float kThrowDelay = 0.5f;
    static constexpr const char* kNotAimingText = "Cannot record a hint: the body is not aiming";
    // The leading tag, then group, level, position x y z and pull x y z.
    static constexpr const char* kLineTag = "hint";
    static constexpr const char* kFileName = "hints.txt";
    static constexpr int32_t kRecordKey = 283; // F2
    static constexpr int32_t kReplayKey = 282; // F1

    // The hint file; null until first asked for: then the data folder's kFileName.
    static ambrel::String* hintFilePath;

    Ref<ThrownBody> bodyPrefab;
    ambrel::List* hintList; // of HintRecord
    float replayTime;
    bool recorded; // a hint was recorded since the file was read

    void Ctor();
    void Awake();
    void Update();
    void OnDestroy() { SaveHints(); }

    static ambrel::String* HintFilePath();
    void LoadHints();
    void SaveHints();
    void RecordHint();
    HintRecord* FindHint(int32_t group, int32_t level);
    void PlayHint();
    // Draws the pull and throws body; given a level, the body is the one
    // its launcher brings, once the launcher is free.
    ambrel::Iterator ReplayHint(ThrownBody* body, HintRecord* record, LevelController* level);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::HintRecord, "Game", "HintRecord")
AMBREL_MANAGED_NAME(Game::HintRecorder, "Game", "HintRecorder")
