#pragma once
// The comments of the level in play: LevelTable loads the comment file of the
// game's language into slots of 5 groups of 20 levels, loads it again when
// the language changes, and now and then spawns a CommentBubble at a random
// live target with a random line of the level played. A bubble shows its text
// in one of four holders (BubbleText) by where its target is in the playing
// area and goes after its lifetime, at a language change or with its target.
//
// The comment file (a text resource "<language name>-comments", lower case,
// e.g. "english-comments"), lines split at '\n':
//   "//..."   a comment line, skipped; empty or blank lines are skipped too;
//   "@1_3, 1_4"  a marker: the lines that follow (and those before the first
//             marker) are the block of levels 3 and 4 of group 1; a name that
//             is not two numbers joined by '_' (or names no slot of the
//             table) stores nothing and is logged;
//   any other line: one comment of the block. "\n" in a line is a line
//             break, '¶' shows as U+0085.
// A file of more blocks than the table has slots is cut after the last block
// it takes, with a logged warning.
#include "managed/kits/localization/LanguageManager.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Resources.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
struct CommentBubble;

struct LevelTable : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kMaxBlocks = 100;
    static constexpr const char* kCommentPrefix = "//";
    static constexpr const char* kMarkerPrefix = "@";
    static constexpr const char* kFileSuffix = "-comments";
    static constexpr const char* kFallbackLine = "...";
    static constexpr const char* kSpawnMethod = "SpawnComment";
    static constexpr const char* kRefreshMethod = "RefreshTargets";
    static constexpr float kRefreshDelay = 0.1f;
    static constexpr const char* kTooManyBlocksText = "The comment file has more blocks than the table takes; cut after block ";
    static constexpr const char* kBadSlotText = "A comment marker names no level slot: ";

    float spawnInterval;
    Ref<VeltoEngine::GameObject> bubblePrefab;
    ambrel::List* targets; // of Target
    Ref<VeltoEngine::TextAsset> textAsset;
    // The slots of group g, level l at (g - 1) * 20 + (l - 1): each a list of
    // lines; slots named on one marker share one list. Null before a load.
    ambrel::ArrayOf<ambrel::List*>* table;
    SmartLocalization::ChangeLanguageEventHandler* languageHandler;
    // The bubble shown last: the next replaces it, so that two never overlap.
    Ref<CommentBubble> shownBubble;

    void Ctor();
    void OnEnable();
    void OnDisable();
    void OnLanguageChanged(SmartLocalization::LanguageManager* manager);

    void Load();
    // Parses the text into the table (Load without the asset and the refresh).
    void Parse(ambrel::String* text);
    void ParseBlock(ambrel::String* marker, ambrel::List* block);
    void RefreshTargets();
    void SpawnComment();
    ambrel::String* PickLine();
    // The slot's lines, or null outside the table.
    ambrel::List* Slot(int32_t group, int32_t level);

    // "english-comments" for 10 and so on; an unnamed language by number.
    static ambrel::String* ResourcePathFor(int32_t language);
};

struct BubbleText : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> label;
    Ref<VeltoEngine::Camera> viewCamera;

    void ShowText(ambrel::String* text);
};

struct CommentBubble : VeltoEngine::MonoBehaviour
{
    float lifetime;
    // The playing area between the walls, round the world's origin (world
    // units; none when zero): a bubble stays inside it.
    float areaHalfWidth;
    float areaHalfHeight;
    Ref<BubbleText> holderRightLow;
    Ref<BubbleText> holderLeftLow;
    Ref<BubbleText> holderRightHigh;
    Ref<BubbleText> holderLeftHigh;
    Ref<VeltoEngine::GameObject> target;
    SmartLocalization::ChangeLanguageEventHandler* languageHandler;

    void Ctor();
    void Start();
    void Update();
    void OnDestroy();
    void OnLanguageChanged(SmartLocalization::LanguageManager* manager);

    // The world's margin a bubble keeps from the screen's edges and the walls.
    static constexpr float kScreenMargin = 0.25f;
    // The gap between a bubble and its target's disc.
    static constexpr float kTargetGap = 0.1f;
    // A target's disc without a circle of its own: half a unit at scale one.
    static constexpr float kTargetRadius = 0.5f;

    // Shows the text in the holder on the target's side facing the middle
    // of the playing area, above the target unless it only fits below, then
    // moves it inside the view and the playing area, clear of the target.
    void ShowText(ambrel::String* text);
    static CommentBubble* Spawn(VeltoEngine::GameObject* prefab, ambrel::String* text,
                                Ref<VeltoEngine::GameObject> target);

private:
    struct Box
    {
        float minX, minY, maxX, maxY;
    };
    // Where the bubble may go: the main camera's view and the playing area,
    // kScreenMargin inside their edges; false without a view.
    bool Room(Box& room) const;
    // The target's disc round the bubble's origin, as a half side.
    float TargetReach() const;
    // The shift that brings the holder clear of the target (above or below
    // it) and inside the room; false when it cannot be both.
    static bool Placement(BubbleText* holder, const Box& room, VeltoEngine::Vector3 at, float reach, bool above,
                          VeltoEngine::Vector3& shift);
};

// The text shown in a bubble: every "\n" escape is a line break, empty
// lines are dropped, the ends are trimmed.
ambrel::String* NormalizeCommentText(ambrel::String* text);
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelTable, "Game", "LevelTable")
AMBREL_MANAGED_NAME(Game::BubbleText, "Game", "BubbleText")
AMBREL_MANAGED_NAME(Game::CommentBubble, "Game", "CommentBubble")
