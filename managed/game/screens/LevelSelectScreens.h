#pragma once
// The level selection of the menu scene: GroupSelectScreen shows the five
// groups with their stars and locks, LockedGroupPopup says how many stars a
// locked group is announced to need ((g - 1) x 45 in total), and
// LevelSelectScreen lists the 20 levels of the chosen group as LevelButtons.
// Both screens rebuild on every enable; the listeners they add replace the
// ones of the enable before, so clicks never pile up.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Sprites.h"

#include <cstdint>

namespace VeltoEngine::UI
{
struct Text;
struct ScrollRect;
struct UIEventData;
} // namespace VeltoEngine::UI

namespace Game
{
using ambrel::Ref;
struct GroupSelectScreen;

struct LockedGroupPopup : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> starsNeededText;
    ambrel::ArrayOf<VeltoEngine::Component*>* groupMarksA;
    ambrel::ArrayOf<VeltoEngine::Component*>* groupMarksB;
    int32_t shownGroup;
    VeltoEngine::GameObject* backTarget;

    void Ctor();
    void Show(int32_t group);
    void Close();
};

// The clicks of one group's entry: its trigger opens the group, its lock
// overlay shows the pop-up.
struct GroupChoice : ambrel::Object
{
    Ref<GroupSelectScreen> screen;
    int32_t group;

    void OnEntryClick(VeltoEngine::UI::UIEventData* data);
    void OnLockClick();
};

struct GroupSelectScreen : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kStarsPerGroup = 60;
    static constexpr const char* kNeededStarsLabel = "NeededStars";
    static constexpr const char* kGroupStarsLabel = "GroupStars";
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kGroupStarsSuffix = "/60";

    ambrel::List* groupButtons; // of GameObject, in group order
    Ref<VeltoEngine::UI::Text> totalStarsText;
    ambrel::ArrayOf<VeltoEngine::Sprite*>* groupSprites;
    VeltoEngine::GameObject* levelSelectScreen;
    Ref<LockedGroupPopup> lockedPopup;
    Ref<VeltoEngine::GameObject> settingsHolder;
    // One GroupChoice per group index, made on first use.
    ambrel::List* choices;

    void Start();
    void OnEnable() { Refresh(); }
    void Refresh();
    void OpenGroup(int32_t group);
    void ShowLocked(int32_t group);
    void OpenSettings();

    GroupChoice* ChoiceFor(int32_t index);
};

struct LevelButton : VeltoEngine::MonoBehaviour
{
    VeltoEngine::GameObject* lockedObject;
    VeltoEngine::GameObject* unlockedObject;
    ambrel::List* starObjects; // of GameObject, three
    // The locked picture covers the centre of the button's own sliced image
    // with opaque texels: while locked that centre is hidden and not drawn.
    bool lockedCoversCentre;
    // Likewise its four side slices (the same sprite over the same rect, whose
    // sides are opaque): while locked only the corners show through its rim.
    bool lockedCoversSides;

    void SetState(int32_t state);
};

// The click of one level button.
struct LevelChoice : ambrel::Object
{
    int32_t level;
    void OnClick();
};

struct LevelSelectScreen : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kLevelCount = 20;
    static constexpr const char* kRestoreScrollMethod = "RestoreScroll";
    static constexpr const char* kScrollKeyPrefix = "levelScroll";
    static constexpr const char* kTitleKeyPrefix = "Groups.Title";
    static constexpr const char* kFallbackTitleKey = "Groups.Title";
    static constexpr const char* kInvalidGroupText = "Level select: invalid group ";

    VeltoEngine::UI::Text* titleText;
    Ref<VeltoEngine::UI::Text> groupStarsText;
    VeltoEngine::UI::ScrollRect* scrollView;
    ambrel::ArrayOf<LevelButton*>* levelButtons;
    Ref<VeltoEngine::GameObject> settingsHolder;

    void OnEnable() { Refresh(); }
    void Refresh();
    void RestoreScroll();
    void SaveScroll();
    static void OpenLevel(int32_t level);
    void OpenSettings();

    static ambrel::String* ScrollKey(int32_t group);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LockedGroupPopup, "Game", "LockedGroupPopup")
AMBREL_MANAGED_NAME(Game::GroupChoice, "Game", "GroupChoice")
AMBREL_MANAGED_NAME(Game::GroupSelectScreen, "Game", "GroupSelectScreen")
AMBREL_MANAGED_NAME(Game::LevelButton, "Game", "LevelButton")
AMBREL_MANAGED_NAME(Game::LevelChoice, "Game", "LevelChoice")
AMBREL_MANAGED_NAME(Game::LevelSelectScreen, "Game", "LevelSelectScreen")
