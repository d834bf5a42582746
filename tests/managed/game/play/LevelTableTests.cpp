// The per-level comments: the comment file's blocks, markers and comment
// lines in the table's slots, the file of the game's language, a file of
// more blocks than the table takes cut with a message, the bubbles spawned
// at the level's targets at one steady rate however often the table
// refreshes, and a bubble's end with its target or its lifetime.
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/player/ResourceManager.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/kits/localization/LanguageManager.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/level/LevelTable.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/services/GameSettings.h"
#include "tests/managed/game/play/BubbleBox.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using Game::LevelTable;
using leveltest::Str;

// A null string reads as "<null>", so a comparison with an unset string fails with a readable
// message instead of dereferencing null.
std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

// A null list and an empty one both come back as no lines. A check against Strings{} therefore
// can't tell a slot that was never filled from one holding an empty block; a test that needs a
// real list has to read its size directly.
std::vector<std::string> Lines(ambrel::List* list)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; list != nullptr && i < list->size; ++i)
        lines.push_back(Utf8(static_cast<ambrel::String*>(ambrel::ListGet(list, i))));
    return lines;
}

using Strings = std::vector<std::string>;

class LevelTableTest : public ::testing::Test
{
protected:
    // Group 1, level 3 is the level being played, so a test's comment file needs a "@1_3" block
    // for its lines to be picked. The resource manager is made only when the process has none yet,
    // and TearDown leaves it in place for the next test.
    void SetUp() override
    {
        languages = world.Add<SmartLocalization::LanguageManager>(world.NewGameObject("Languages"));
        settings = world.Add<Game::GameSettings>(world.NewGameObject("Settings"));
        settings->language = Game::GameSettings::kLanguageEnglish;
        settings->languageManager = languages;
        settings->selectedGroup = settings->GetGroup(1);
        settings->selectedLevel = settings->GetLevel(1, 3);
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
    }
    void TearDown() override
    {
        // Assets are looked up by instance id, so one that is already gone yields null and is
        // passed over.
        for (int32_t id : assets)
            if (::Object* asset = ::Object::IDToPointer(id))
                DestroySingleObject(asset);
        // This static outlives the test. Left set, it would still point at a manager that goes
        // away with this test's world.
        SmartLocalization::LanguageManager::s_Instance = nullptr;
    }
    // The path has to be the exact name the table asks for, and the resource has to be in place
    // before the table is woken, because waking is what loads it.
    void AddTextResource(const char* path, const std::string& text)
    {
        ::TextAsset* asset = NewObject<::TextAsset>();
        asset->SetScriptText(EngineString(text.c_str()));
        GetResourceManagerPtr()->AddResource(path, PPtr<::Object>(asset));
        assets.push_back(asset->GetInstanceID());
    }
    // A table on an inactive object (nothing loads until it is woken).
    LevelTable* NewTable()
    {
        VE::GameObject* go = world.NewGameObject("Comments");
        go->SetActive(false);
        return world.Add<LevelTable>(go);
    }
    VE::UI::Text* NewLabel(const char* name, VE::GameObject* parent)
    {
        VE::GameObject* go = world.NewGameObject(name, parent);
        return world.Add<VE::UI::Text>(go);
    }
    // A bubble prefab with its four holders, under an inactive holder.
    VE::GameObject* NewBubblePrefab(float lifetime)
    {
        VE::GameObject* holder = world.NewGameObject("Prefabs");
        // Only the parent is switched off. The prefab itself stays active, so its scripts rest
        // here while a copy made outside this parent can be active at once.
        holder->SetActive(false);
        VE::GameObject* go = world.NewGameObject("Bubble", holder);
        world.Add<VE::Canvas>(go);
        auto* bubble = world.Add<Game::CommentBubble>(go);
        bubble->lifetime = lifetime;
        // The two arrays run in parallel and must keep the same order: index 2 pairs the child
        // "RightHigh" with holderRightHigh. The names matter beyond this method, since
        // SizeHoldersAsTheGames finds the holders by them.
        ambrel::Ref<Game::BubbleText>* slots[] = {&bubble->holderRightLow, &bubble->holderLeftLow,
                                                  &bubble->holderRightHigh, &bubble->holderLeftHigh};
        const char* names[] = {"RightLow", "LeftLow", "RightHigh", "LeftHigh"};
        for (int i = 0; i < 4; ++i)
        {
            VE::GameObject* h = world.NewGameObject(names[i], go);
            auto* text = world.Add<Game::BubbleText>(h);
            text->label = NewLabel("Label", h);
            // The holders start hidden, so one that is showing after a spawn was switched on by
            // the bubble.
            h->SetActive(false);
            *slots[i] = text;
        }
        return go;
    }
    // Holders as the game's: 3.4 x 1.2 units beside and above or below the target.
    static void SizeHoldersAsTheGames(VE::GameObject* prefab)
    {
        for (const char* name : {"RightLow", "LeftLow", "RightHigh", "LeftHigh"})
        {
            VE::GameObject* h = prefab->get_transform()->Find(Str(name))->get_gameObject();
            auto* rect = h->AddComponent<VE::RectTransform>();
            rect->set_sizeDelta(VE::Vector2{3.4f, 1.2f});
            // The signs come from the holder's name. "RightLow" gives (1.9, 1.0): with a centred
            // pivot it spans 0.2 to 3.6 across and 0.4 to 1.6 up from the target. "Low" speaks of
            // the target, which is low enough to have its bubble above it; the "High" holders hang
            // below.
            const float x = name[0] == 'R' ? 1.9f : -1.9f;
            const float y = std::string(name).find("Low") != std::string::npos ? 1.0f : -1.0f;
            rect->set_localPosition(VE::Vector3{x, y, 0.0f});
        }
    }
    struct Box
    {
        float left, bottom, right, top;
    };
    // Also reports through `shown` how many holders are showing. The callers check that it is 1,
    // as the box describes a single bubble only then.
    static Box ShownBox(Game::CommentBubble* bubble, int& shown)
    {
        const bubbletest::Extent e = bubbletest::ShownBubbleBox(bubble, shown);
        return {e.left, e.bottom, e.right, e.top};
    }
    int32_t Bubbles()
    {
        ambrel::ArrayOf<Game::CommentBubble*>* found = VE::EngineObject::FindObjectsOfType<Game::CommentBubble>();
        return found != nullptr ? int32_t(found->length) : 0;
    }
    // Counts sixty frames to a second and rounds to the nearest: 0.2 seconds gives 12.5, cut to 12
    // frames. Without the half, a product a hair under 12 would be cut to 11.
    void Seconds(float seconds) { world.Frames(int(seconds * 60.0f + 0.5f)); }

    // Declared first, so it is built before the other members and destroyed after them: the log
    // recorder closes before the world is taken down.
    leveltest::LevelWorld world;
    // Labels without a font log at each canvas rebuild; the tests read the
    // entries they expect from here.
    leveltest::LogRecorder quiet;
    // Both belong to objects of the world, which destroys them; the fixture only keeps the
    // pointers.
    Game::GameSettings* settings = nullptr;
    SmartLocalization::LanguageManager* languages = nullptr;
    std::vector<int32_t> assets;
};

TEST_F(LevelTableTest, BlocksGoToTheSlotsTheirMarkersName)
{
    LevelTable* table = NewTable();
    leveltest::LogRecorder& log = quiet;
    // Three blocks are worth following. The line ahead of any marker joins the block of the first
    // marker, while the "//" line and the blank one are dropped. "@@2_5_1" still ends the block
    // before it, though its own line goes nowhere. The last marker has two names that fit no slot
    // and one that does, and its block has no closing newline.
    table->Parse(Str("before the first marker\n"
                     "@1_3, 1_4\n"
                     "first line\n"
                     "// a comment inside the block\n"
                     "   \n"
                     "second line\\nwith a break\r\n"
                     "@@2_5_1\n"
                     "not stored anywhere\n"
                     "@2_1\n"
                     "@2_2\n"
                     "of 2_2\n"
                     "@7_1, x_2, 3_3\n"
                     "of 3_3"));
    // Lines are split at the line feed alone, so the carriage return stays at the end of the last
    // one. The written backslash and n also stay as two characters here; they become a break only
    // when a bubble shows the line.
    EXPECT_EQ(Lines(table->Slot(1, 3)), (Strings{"before the first marker", "first line", "second line\\nwith a break\r"}));
    // Compares the list pointers, not their contents: two equal copies would fail.
    EXPECT_EQ(table->Slot(1, 3), table->Slot(1, 4)) << "one block, shared by the slots of its marker";
    EXPECT_EQ(Lines(table->Slot(2, 5)), Strings{}) << "2_5_1 names no slot";
    EXPECT_EQ(Lines(table->Slot(2, 1)), Strings{}) << "a marker right after another: an empty block";
    EXPECT_EQ(Lines(table->Slot(2, 2)), Strings{"of 2_2"});
    EXPECT_EQ(Lines(table->Slot(3, 3)), Strings{"of 3_3"}) << "bad names beside it are passed over";
    EXPECT_TRUE(log.Contains(std::string(LevelTable::kBadSlotText) + "7_1"));
    EXPECT_TRUE(log.Contains(std::string(LevelTable::kBadSlotText) + "x_2"));

    // The size is read straight from each of the 5 x 20 slots, so every slot must hold a list even
    // when nothing was stored. Lines would have let a null pass.
    LevelTable* unmarked = NewTable();
    unmarked->Parse(Str("a line\nanother\n"));
    for (int32_t g = 1; g <= 5; ++g)
        for (int32_t l = 1; l <= 20; ++l)
            ASSERT_EQ(unmarked->Slot(g, l)->size, 0) << "a file without markers fills no slot";
}

TEST_F(LevelTableTest, LoadsTheFileOfTheGamesLanguageAndPicksLinesOfTheLevelPlayed)
{
    EXPECT_EQ(Utf8(LevelTable::ResourcePathFor(10)), "english-comments");
    EXPECT_EQ(Utf8(LevelTable::ResourcePathFor(40)), "chinesesimplified-comments");
    // One line for the level makes the pick certain, however the table chooses among several.
    AddTextResource("english-comments", "@1_3\nHello there\n@1_4\nOther");
    LevelTable* table = NewTable();
    table->get_gameObject()->SetActive(true);
    ASSERT_NE(table->textAsset, nullptr);
    EXPECT_EQ(Utf8(table->PickLine()), "Hello there");
    // The table isn't loaded again after this change, so the next pick passes only if the level is
    // read from the settings at the time of the call.
    settings->selectedLevel = settings->GetLevel(1, 5);
    EXPECT_EQ(Utf8(table->PickLine()), LevelTable::kFallbackLine) << "a level without comments";
}

TEST_F(LevelTableTest, AFileOfMoreBlocksThanTheTableTakesIsCutWithAMessage)
{
    std::string text;
    // Writes one block for each of the 100 slots, group by group, which makes 5_20 the hundredth.
    for (int32_t g = 1; g <= 5; ++g)
        for (int32_t l = 1; l <= 20; ++l)
            text += "@" + std::to_string(g) + "_" + std::to_string(l) + "\nline " + std::to_string(g) + "_" +
                    std::to_string(l) + "\n";
    text += "@1_1\none block too many\n";
    LevelTable* table = NewTable();
    leveltest::LogRecorder& log = quiet;
    table->Parse(Str(text.c_str()));
    EXPECT_TRUE(log.Contains(LevelTable::kTooManyBlocksText));
    EXPECT_EQ(Lines(table->Slot(1, 1)), Strings{"line 1_1"}) << "the block beyond the table is not stored";
    EXPECT_EQ(Lines(table->Slot(5, 20)), Strings{"line 5_20"}) << "the hundredth block is kept";
}

TEST_F(LevelTableTest, BubblesComeAtOneRateHoweverOftenTheTableRefreshes)
{
    VE::Camera* camera = world.NewCamera(world.NewGameObject("Camera"));
    world.SetTag(camera->get_gameObject(), "MainCamera");
    AddTextResource("english-comments", "@1_3\nHello there");
    world.Add<Game::Target>(world.NewGameObject("Target"));
    LevelTable* table = NewTable();
    // A lifetime of 100 seconds is far longer than the test runs, so no bubble leaves because its
    // time is up.
    table->bubblePrefab = NewBubblePrefab(100.0f);
    table->get_gameObject()->SetActive(true); // loads and refreshes
    world.Frame();
    // Waking the table a second time is the point of the test: if each refresh left its own timer
    // running, the bubbles would come at twice the rate.
    table->get_gameObject()->SetActive(false);
    table->get_gameObject()->SetActive(true); // loads and refreshes again
    // Each new bubble replaces the one before: they are counted as they come.
    std::set<int32_t> seen;
    // The set keeps instance ids, so a bubble seen on many frames counts once and one that was
    // replaced still counts.
    for (int i = 0; i < 300; ++i)
    {
        world.Frame();
        if (auto* found = VE::EngineObject::FindObjectsOfType<Game::CommentBubble>())
            for (uintptr_t b = 0; b < found->length; ++b)
                seen.insert((*found)[b]->GetInstanceID());
    }
    // 300 frames at sixty a second are five seconds, hence about five bubbles at one a second; the
    // lower bound allows for a late first one. Two timers would give about ten.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_LE(seen.size(), 5u) << "one bubble a second, not one per refresh";
}

// Two bubbles never overlap (the table's next replaces the one shown), and
// none runs over the screen's edge, whichever side of it its target stands.
TEST_F(LevelTableTest, TheTableShowsOneBubbleAtATimeClearOfTheScreensEdges)
{
    InitializeScreenManager();
    SetRenderingSizeFromSurface(320, 480);
    VE::Camera* camera = world.NewCamera(world.NewGameObject("Camera"));
    world.SetTag(camera->get_gameObject(), "MainCamera");
    VE::GameObject* prefab = NewBubblePrefab(100.0f);
    SizeHoldersAsTheGames(prefab);
    // The view: 10 units high, 320 / 480 of that wide, round (0, 0).
    const float halfWidth = 5.0f * 320.0f / 480.0f, margin = Game::CommentBubble::kScreenMargin - 1e-3f;
    // The first four stand near an edge or a corner. The one in the middle is tight as well: at
    // its own offset a holder reaches from 0.2 to 3.6 to the side, past the view's edge at 3.33,
    // so choosing a side isn't enough and the bubble has to be moved inward.
    const struct
    {
        float x, y;
    } targets[] = {{3.0f, 0.0f}, {-3.2f, 4.6f}, {0.5f, -4.9f}, {-2.8f, -4.5f}, {0.0f, 0.0f}};
    for (const auto& t : targets)
    {
        SCOPED_TRACE(std::to_string(t.x) + ", " + std::to_string(t.y));
        VE::GameObject* target = world.NewGameObject("Target");
        world.SetPosition(target, t.x, t.y);
        Game::CommentBubble* bubble = Game::CommentBubble::Spawn(prefab, Str("Aim for me!"), target);
        ASSERT_NE(bubble, nullptr);
        // The bubble wasn't made by the world's NewGameObject, so it has to be handed over to be
        // destroyed with the rest.
        world.Own(bubble->get_gameObject());
        int shown = 0;
        const Box box = ShownBox(bubble, shown);
        EXPECT_EQ(shown, 1);
        EXPECT_GE(box.left, -halfWidth + margin);
        EXPECT_LE(box.right, halfWidth - margin);
        EXPECT_GE(box.bottom, -5.0f + margin);
        EXPECT_LE(box.top, 5.0f - margin);
    }

    AddTextResource("english-comments", "@1_3\nHello there");
    world.Add<Game::Target>(world.NewGameObject("Target"));
    LevelTable* table = NewTable();
    table->bubblePrefab = prefab;
    table->get_gameObject()->SetActive(true);
    Seconds(0.2f); // the targets are found after a moment
    // The loop's targets are plain objects without a Game::Target, so the table finds just the one
    // added above.
    ASSERT_EQ(table->targets->size, 1);
    // The loop's bubbles live for 100 seconds and may still be there, so the test compares with
    // this count rather than with a fixed number.
    const int32_t before = Bubbles();
    table->SpawnComment();
    table->SpawnComment();
    // A frame runs before the count so that a destroy left for the frame's end has taken effect.
    world.Frame();
    EXPECT_EQ(Bubbles(), before + 1) << "the second comment replaced the first";
}

// In the play scene the view takes in the walls and more: a bubble keeps
// inside the playing area between them, on its target's side facing the
// area's middle, and off its target's disc, wherever the target stands.
TEST_F(LevelTableTest, ABubbleStaysBetweenTheWallsOnTheTargetsInnerSideClearOfTheTarget)
{
    InitializeScreenManager();
    SetRenderingSizeFromSurface(640, 960);
    VE::Camera* camera = world.NewCamera(world.NewGameObject("Camera"));
    world.SetTag(camera->get_gameObject(), "MainCamera");
    camera->set_orthographicSize(11.5f); // 7.7 units either side of the middle
    VE::GameObject* prefab = NewBubblePrefab(100.0f);
    SizeHoldersAsTheGames(prefab);
    // The levels' playing area.
    constexpr float kHalfWidth = 5.6f, kHalfHeight = 9.95f;
    auto* prefabBubble = prefab->GetComponent<Game::CommentBubble>();
    // Set on the prefab so that each copy carries the area. It is smaller than the view both ways,
    // 5.6 against 7.67 and 9.95 against 11.5, so a bubble kept merely on the screen could still
    // lie over a wall.
    prefabBubble->areaHalfWidth = kHalfWidth;
    prefabBubble->areaHalfHeight = kHalfHeight;
    // A thousandth less than the margin the bubble keeps, so rounding can't fail a box lying
    // exactly on it.
    const float margin = Game::CommentBubble::kScreenMargin - 1e-3f;
    // The scale matters as much as the place. At 1.2 the target's disc reaches 0.6 up, but an
    // unmoved holder above it begins at 0.4, so the bubble has to move further off to clear the
    // target.
    const struct
    {
        const char* where;
        float x, y, scale;
    } targets[] = {
        {"by the left wall", -4.4f, 0.0f, 1.2f},     {"by the right wall", 4.4f, 2.0f, 1.2f},
        {"under the ceiling", 0.8f, 8.75f, 1.2f},    {"in the top left corner", -4.4f, 8.75f, 0.6f},
        {"in the top right corner", 4.4f, 8.75f, 1.0f}, {"low by the left wall", -4.6f, -7.0f, 0.8f},
        {"in the middle", 0.0f, 0.0f, 1.2f},         {"just left of the middle", -0.3f, 3.0f, 0.6f},
    };
    for (const auto& t : targets)
    {
        SCOPED_TRACE(t.where);
        VE::GameObject* target = world.NewGameObject("Target");
        world.SetPosition(target, t.x, t.y);
        target->get_transform()->set_localScale(VE::Vector3{t.scale, t.scale, t.scale});
        Game::CommentBubble* bubble = Game::CommentBubble::Spawn(prefab, Str("Aim for me!"), target);
        ASSERT_NE(bubble, nullptr);
        world.Own(bubble->get_gameObject());
        int shown = 0;
        const Box box = ShownBox(bubble, shown);
        ASSERT_EQ(shown, 1);
        EXPECT_GE(box.left, -kHalfWidth + margin) << "over the left wall";
        EXPECT_LE(box.right, kHalfWidth - margin) << "over the right wall";
        EXPECT_GE(box.bottom, -kHalfHeight + margin) << "over the floor";
        EXPECT_LE(box.top, kHalfHeight - margin) << "over the ceiling";
        // The target's disc: half a unit in radius at scale one.
        const float reach = 0.5f * t.scale;
        // Tests the box against the square around the disc, which is stricter than the disc
        // itself: a box that cuts only the square's corner counts as covering. Edges that just
        // touch do not.
        const bool covers = box.left < t.x + reach && t.x - reach < box.right && box.bottom < t.y + reach &&
                            t.y - reach < box.top;
        EXPECT_FALSE(covers) << "the bubble (" << box.left << ", " << box.bottom << ") - (" << box.right << ", "
                             << box.top << ") covers its target";
        const float middle = (box.left + box.right) / 2.0f;
        // A target at exactly x = 0 has no inner side, so neither branch checks it. The one at
        // -0.3 shows that the side follows the sign even close to the middle.
        if (t.x < 0.0f)
        {
            EXPECT_GT(middle, t.x) << "a target left of the middle has its bubble on its right";
        }
        else if (t.x > 0.0f)
        {
            EXPECT_LT(middle, t.x) << "a target right of the middle has its bubble on its left";
        }
    }
}

TEST_F(LevelTableTest, ABubbleShowsItsLineAndGoesWithItsTargetOrItsLifetime)
{
    InitializeScreenManager();
    SetRenderingSizeFromSurface(320, 480);
    VE::Camera* camera = world.NewCamera(world.NewGameObject("Camera"));
    world.SetTag(camera->get_gameObject(), "MainCamera");
    VE::GameObject* prefab = NewBubblePrefab(0.8f);
    SizeHoldersAsTheGames(prefab);
    VE::GameObject* left = world.NewGameObject("Left");
    // The depth of 3 is there for the later check that the bubble stands at z = 0 and doesn't take
    // over its target's depth.
    world.SetPosition(left, -2.0f, 0.0f, 3.0f);
    // The text holds two written breaks in a row, which must come out as a single newline, and the
    // character U+00B6, which must come out as U+0085.
    Game::CommentBubble* bubble = Game::CommentBubble::Spawn(prefab, Str("one\\n\\ntwo \xC2\xB6"), left);
    ASSERT_NE(bubble, nullptr);
    world.Own(bubble->get_gameObject());
    EXPECT_TRUE(bubble->holderRightLow->get_gameObject()->get_activeSelf()) << "low on the screen, toward the middle";
    EXPECT_FALSE(bubble->holderLeftLow->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(bubble->holderRightLow->label->get_text()), "one\ntwo \xC2\x85");
    world.Frame();
    EXPECT_FLOAT_EQ(bubble->get_transform()->get_position().z, 0.0f);

    VE::GameObject* high = world.NewGameObject("High");
    // Above this target a holder would reach 4 + 1.6 = 5.6, past the view's top at 5, so the
    // bubble belongs below it, and on the left because x is positive.
    world.SetPosition(high, 1.0f, 4.0f);
    Game::CommentBubble* other = Game::CommentBubble::Spawn(prefab, Str("hi"), high);
    world.Own(other->get_gameObject());
    EXPECT_TRUE(other->holderLeftHigh->get_gameObject()->get_activeSelf())
        << "right of the middle, too high on the screen for a bubble above";

    VE::EngineObject::Destroy(high);
    // Two frames leave room for two steps: the target goes, then the bubble that notices this goes
    // too.
    world.Frame();
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(other)) << "gone with its target";
    // Only three frames have run since the first bubble came, about 0.05 of its 0.8 seconds, and
    // its own target still stands. The second that follows takes it past its lifetime.
    EXPECT_TRUE(VE::EngineObject::op_Implicit(bubble));
    Seconds(1.0f);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(bubble)) << "gone after its lifetime";
}
} // namespace
