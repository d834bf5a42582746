#pragma once
// The game's one live settings and progress component: volumes, language,
// the stored extra throws, hints and coins, the rating prompt's state, the last
// level started and the progress through 5 groups of 20 levels. It wakes with
// the first scene, survives scene loads and reads everything from the
// preferences; scripts change its fields through Instance and call Save. The
// progress is stored as one JSON string.
//
// A stored progress text that does not read back is kept as it is: until a
// good load or an explicit change of the progress (SetGroupUnlocked,
// RaiseLevelState, a new groups list), Save writes every other value but
// leaves the stored progress text untouched. One that reads but is out of
// shape (numbers outside the table, levels missing, a group twice) is put
// into the table's shape on load, what is broken from the first-run progress,
// and its text is kept the same way. Dates are stored in the
// invariant form, so a change of the device's locale never breaks Load.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/kits/localization/LanguageManager.h"
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct LevelProgress : Object
{
    int32_t number; // 1..20 within its group
    // 1 locked, 2 open, 3..5 completed with 1..3 stars.
    int32_t state;

    static constexpr int32_t kLocked = 1;
    static constexpr int32_t kOpen = 2;
    int32_t Stars() const { return state > 2 ? state - 2 : 0; }
};

struct GroupProgress : Object
{
    int32_t number; // 1..5
    bool unlocked;
    ambrel::List* levels; // of LevelProgress, in order of number
};

struct GameSettings : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kGroupCount = 5;
    static constexpr int32_t kLevelsPerGroup = 20;
    // System-language values (Application.systemLanguage).
    static constexpr int32_t kLanguageEnglish = 10;
    static constexpr int32_t kLanguageRussian = 30;
    static constexpr int32_t kLanguageSpanish = 34;
    static constexpr int32_t kLanguageChineseSimplified = 40;
    static constexpr int32_t kLanguageChineseTraditional = 41;

    static GameSettings* Instance;
    // The languages taken over from the device as the default choice.
    static ambrel::ArrayOf<int32_t>* supportedLanguages;

    float musicVolume;
    float soundVolume;
    int32_t language;
    int32_t extraThrows;
    int32_t ratingPromptState;
    ambrel::DateTime ratingPromptDate;
    int32_t lastGroupNumber;
    int32_t lastLevelNumber;
    int32_t hints;
    int32_t coins;
    // The levels whose tutorial has been shown, by name, each followed by
    // a comma; a tutorial shows once per level ever.
    String* tutorialsSeen;
    // What the menu scene opens on its next start (0 the title, 1..3 one of
    // its prepared screens); set when a level is left, never saved.
    int32_t menuEntryMode;
    // The localization kit's language manager, set in the scene.
    Ref<SmartLocalization::LanguageManager> languageManager;
    ambrel::List* groups; // of GroupProgress
    GroupProgress* currentGroup;
    LevelProgress* currentLevel;
    GroupProgress* selectedGroup;
    LevelProgress* selectedLevel;
    // The stored progress text did not read back: Save keeps it until the
    // progress is loaded well or changed on purpose.
    bool m_KeepStoredProgress;

    void Ctor();
    void Awake();
    void Start();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    void Load();
    void Save();
    // Deletes every stored preference and puts the fields back to their
    // first-run values, so a later Save does not write the old ones back.
    void ClearAll();
    void SaveIfCurrent();
    void SaveOnPause(bool paused);
    void ApplyLanguage();

    int32_t GroupCount();
    // 1-based numbers; outside 1..count ArgumentOutOfRangeException.
    GroupProgress* GetGroup(int32_t group);
    LevelProgress* GetLevel(int32_t group, int32_t level);
    void SetGroupUnlocked(int32_t group, bool unlocked);
    // Only ever raises the state.
    void RaiseLevelState(int32_t group, int32_t level, int32_t state);
    bool TutorialSeen(String* levelName);
    // Records the level's tutorial as shown and saves.
    void MarkTutorialSeen(String* levelName);
    // Stars of group n, or of every unlocked group for 0.
    int32_t CountStars(int32_t group);
    // The one rule that opens a group: the stars of the open groups reach
    // its threshold, 45 a group after the first. The group select shows it,
    // the locked pop-up counts down to it, and only it opens a group.
    static constexpr int32_t kStarsPerThreshold = 45;
    static int32_t StarsToOpen(int32_t group) { return (group - 1) * kStarsPerThreshold; }
    // Opens, in order, every group whose threshold the stars reach (each one
    // opened adds nothing: it has no stars yet); true when one opened.
    bool OpenGroupsByStars();
    void CreateDefaultProgress();
    void FindCurrent();

    // One JSON object per group (a List of Dictionary).
    static ambrel::List* ProgressToJson(Ref<ambrel::List> groups);
    // An empty list for a value that is not a list; a malformed element
    // raises (missing member, failed conversion, not an object).
    static ambrel::List* ProgressFromJson(Object* json);

    // The language code the localization kit knows for a system-language
    // value; null for a value without one.
    static const char* LanguageCode(int32_t language);
    // The language of a first run: the system language when it is one of
    // supportedLanguages, else English.
    static int32_t DefaultLanguage(int32_t systemLanguage);
    // Asks languageManager to change to the code.
    void ChangeLanguage(String* code);

    static constexpr const char* kBadProgressText = "Stored progress could not be read; it is kept as it was. ";
    static constexpr const char* kRepairedProgressText =
        "Stored progress was out of shape; what is broken starts from the first-run progress, the rest is kept: ";

    // Preference keys.
    static constexpr const char* kProgressKey = "progress";
    static constexpr const char* kMusicVolumeKey = "musicVolume";
    static constexpr const char* kSoundVolumeKey = "soundVolume";
    static constexpr const char* kExtraThrowsKey = "extraThrows";
    static constexpr const char* kLastGroupKey = "lastGroup";
    static constexpr const char* kLastLevelKey = "lastLevel";
    static constexpr const char* kLanguageKey = "language";
    static constexpr const char* kRatingPromptStateKey = "ratingPromptState";
    static constexpr const char* kRatingPromptDateKey = "ratingPromptDate";
    static constexpr const char* kHintsKey = "hints";
    static constexpr const char* kCoinsKey = "coins";
    static constexpr const char* kTutorialsSeenKey = "tutorialsSeen";
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelProgress, "Game", "LevelProgress")
AMBREL_MANAGED_NAME(Game::GroupProgress, "Game", "GroupProgress")
AMBREL_MANAGED_NAME(Game::GameSettings, "Game", "GameSettings")
