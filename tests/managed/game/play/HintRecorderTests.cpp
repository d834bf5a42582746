// Solution hints: the hint file's lines read back as the records they were
// written from, a damaged line stops the reading there, the file is written
// only after something was recorded, recording replaces a level's hint, the
// keys work in development builds only, and a replayed hint wins a level.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{
namespace VE = VeltoEngine;
namespace fs = std::filesystem;
using Game::HintRecord;
using Game::HintRecorder;
using leveltest::Str;

// Reads in binary and through the stream buffer, so line ends come back as they are on disk and a
// comparison with the expected text is exact. A file that cannot be opened gives an empty string,
// not a failure.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own directory, a fresh world and fresh input and build settings. The hint
// path is static and outlives the world, so it has to be set up and cleared here rather than on a
// recorder.
class HintRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps two test runs on one machine from writing the same
        // hints.txt.
        dir = fs::temp_directory_path() / ("velto_hints_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Must be set before a recorder is made: the recorder has read its list by the time
        // NewRecorder returns, without a frame in between.
        HintRecorder::hintFilePath = ambrel::NewString((dir / "hints.txt").string().c_str());
        input = gameworld::ResetInputManager();
        build = gameworld::ResetBuildSettings();
        w = std::make_unique<leveltest::LevelWorld>();
        settings = w->Add<Game::GameSettings>(w->NewGameObject("Settings"));
        settings->language = 42;
        // Group 2, level 7 is the level that RecordHint files a hint under and PlayHint looks up.
        // The tests count on these numbers when they build or find records.
        settings->lastGroupNumber = 2;
        settings->lastLevelNumber = 7;
    }
    void TearDown() override
    {
        // The world goes first, because a recorder that ends after recording something writes its
        // file, and needs the path and the directory still there.
        w.reset();
        build->isDebugBuild = false;
        input->ResetInput();
        HintRecorder::hintFilePath = nullptr;
        fs::remove_all(dir);
    }
    HintRecorder* NewRecorder()
    {
        auto* recorder = w->Add<HintRecorder>(w->NewGameObject("Hints"));
        recorder->bodyPrefab = w->NewBodyPrefab("Body")->GetComponent<Game::ThrownBody>();
        return recorder;
    }
    // One frame with the key down and one with it up, so that a second press of the same key is a
    // new press and not a key still held.
    void PressKey(int code)
    {
        input->SetKeyState(code, true);
        w->Frame();
        input->SetKeyState(code, false);
        w->Frame();
    }
    // A body in the scene, aiming (or not) with this pull.
    Game::ThrownBody* AimingBody(float x, float y, bool aiming)
    {
        VE::GameObject* go = w->NewBall("Aimed", x, y, 0.25f);
        auto* body = w->Add<Game::ThrownBody>(go);
        body->aiming = aiming;
        body->pull = VE::Vector3{0.5f, -1.25f, 0.0f};
        return body;
    }

    fs::path dir;
    InputManager* input = nullptr;
    BuildSettings* build = nullptr;
    std::unique_ptr<leveltest::LevelWorld> w;
    Game::GameSettings* settings = nullptr;
};

TEST_F(HintRecorderTest, LinesReadBackAsTheirRecordsAndADamagedLineStopsTheReading)
{
    // Nearly every field has its own value, so two fields swapped in writing or reading would
    // show. The fractions are exact in binary, which keeps the text short.
    auto* record = VE::New<HintRecord>();
    record->group = 3;
    record->level = 12;
    record->position = VE::Vector3{-2.5f, 0.125f, 0.0f};
    record->pull = VE::Vector3{1.5f, -0.75f, 2.0f};
    const std::string line = ambrel::StringToUTF8(record->ToLine());
    // The order is group, level, position x, y, z and pull x, y, z. Whole numbers are written
    // without a decimal point.
    EXPECT_EQ(line, "hint:3:12:-2.5:0.125:0:1.5:-0.75:2");
    HintRecord* back = HintRecord::FromLine(Str(line.c_str()));
    EXPECT_EQ(back->group, 3);
    EXPECT_EQ(back->level, 12);
    EXPECT_FLOAT_EQ(back->position.x, -2.5f);
    EXPECT_FLOAT_EQ(back->pull.y, -0.75f);
    EXPECT_FLOAT_EQ(back->pull.z, 2.0f);

    {
        std::ofstream out(dir / "hints.txt", std::ios::binary);
        // Both line ends are covered, \r\n after the first record and \n after the second. The
        // third line stops after two position numbers. The fourth is whole, yet must not be read,
        // since reading ends at the damaged one.
        out << "hint:1:1:0:0:0:0:1:0\r\nhint:1:2:0:0:0:0:2:0\nhint:1:3:0:0\nhint:1:4:0:0:0:0:4:0\n";
    }
    // Made before the recorder, because the exception is logged while the recorder loads its file.
    leveltest::LogRecorder log;
    HintRecorder* recorder = NewRecorder();
    ASSERT_EQ(recorder->hintList->size, 2) << "the records before the short line stay";
    // In each whole line the pull's y equals the level number, so this value proves that the right
    // record was found.
    EXPECT_EQ(recorder->FindHint(1, 2)->pull.y, 2.0f);
    EXPECT_EQ(recorder->FindHint(1, 4), nullptr);
    EXPECT_TRUE(log.Contains("IndexOutOfRangeException"));
}

TEST_F(HintRecorderTest, RecordingReplacesTheLevelsHintAndOnlyARecordingRewritesTheFile)
{
    const std::string shipped = "hint:9:9:1:1:0:0:1:0\n";
    {
        std::ofstream out(dir / "hints.txt", std::ios::binary);
        out << shipped;
    }
    HintRecorder* recorder = NewRecorder();
    ASSERT_EQ(recorder->hintList->size, 1);
    // The text on disk would look the same if it were rewritten from equal records only as long as
    // the format round-trips, so the check is on the exact bytes.
    recorder->SaveHints();
    EXPECT_EQ(ReadFile(dir / "hints.txt"), shipped) << "nothing recorded: the file stays as it is";

    Game::ThrownBody* body = AimingBody(1.0f, -2.0f, false);
    {
        leveltest::LogRecorder log;
        recorder->RecordHint();
        EXPECT_TRUE(log.Contains(HintRecorder::kNotAimingText));
        EXPECT_EQ(recorder->hintList->size, 1) << "nothing recorded while not aiming";
    }
    body->aiming = true;
    // Two recordings for the same level with different pulls, first (0.5, -1.25) and then (-1,
    // -1). With the shipped record the list ends at two entries, not three.
    recorder->RecordHint();
    body->pull = VE::Vector3{-1.0f, -1.0f, 0.0f};
    recorder->RecordHint();
    ASSERT_EQ(recorder->hintList->size, 2) << "one record per level";
    HintRecord* hint = recorder->FindHint(2, 7);
    ASSERT_NE(hint, nullptr);
    EXPECT_FLOAT_EQ(hint->pull.x, -1.0f) << "the second recording replaced the first";
    EXPECT_FLOAT_EQ(hint->position.x, 1.0f);

    // Destroyed at once, not at a frame's end, so the file can be read on the next line. The
    // shipped record keeps its place and the new one follows: group 2, level 7, position (1, -2,
    // 0), pull (-1, -1, 0).
    VE::EngineObject::DestroyImmediate(recorder->get_gameObject());
    EXPECT_EQ(ReadFile(dir / "hints.txt"), shipped + "hint:2:7:1:-2:0:-1:-1:0\n") << "written when it ends";
    // No partly written file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(dir / "hints.txt.part"));

    fs::remove(dir / "hints.txt");
    HintRecorder* empty = NewRecorder();
    EXPECT_EQ(empty->hintList->size, 0) << "a missing file: no hints";
}

TEST_F(HintRecorderTest, TheRecordAndReplayKeysWorkInDevelopmentBuildsOnly)
{
    // The loading state is global and outlives the test's world, so the old value is kept and put
    // back at the end.
    const int loadedLevel = GetLevelLoadingState().loadedLevel;
    GetLevelLoadingState().loadedLevel = -1; // a scene by name
    GetLevelLoadingState().loadedLevelName = Game::SceneNames::kGame;
    GetLevelLoadingState().loadedLevelNameSet = true;
    HintRecorder* recorder = NewRecorder();
    // There has to be an aiming body, or the empty list below would prove nothing about the build
    // check.
    AimingBody(0.0f, 0.0f, true);
    leveltest::LogRecorder log;
    PressKey(HintRecorder::kRecordKey);
    PressKey(HintRecorder::kReplayKey);
    EXPECT_EQ(recorder->hintList->size, 0) << "a shipped build records nothing";
    EXPECT_FALSE(log.Contains("No hint recorded")) << "nor replays";

    build->isDebugBuild = true;
    PressKey(HintRecorder::kRecordKey);
    EXPECT_EQ(recorder->hintList->size, 1);
    GetLevelLoadingState().loadedLevelName = Game::SceneNames::kMenu;
    // Moving to level 8 makes a wrong recording visible: it would add a second record, where level
    // 7 would only have its record replaced. It also gives the replay key a level without a hint.
    settings->lastLevelNumber = 8;
    PressKey(HintRecorder::kRecordKey);
    EXPECT_EQ(recorder->hintList->size, 1) << "outside the play scene F2 does nothing";
    // The replay key is answered here although the loaded scene is the menu; only recording is
    // tied to the play scene.
    PressKey(HintRecorder::kReplayKey);
    EXPECT_TRUE(log.Contains("No hint recorded for group 2, level 8"));
    // This test uses EXPECT throughout, since a failed ASSERT would return before these lines and
    // leave the changed state to later tests.
    GetLevelLoadingState().loadedLevelName = "";
    GetLevelLoadingState().loadedLevelNameSet = false;
    GetLevelLoadingState().loadedLevel = loadedLevel;
}

TEST_F(HintRecorderTest, AReplayedHintWinsTheLevel)
{
    leveltest::LogRecorder quiet; // sounds without clips
    // A target straight above the hint's start; no pull down.
    VE::GameObject* targetObject = w->NewBox("Target", -1.0f, 2.0f, 1.0f, 1.0f, true);
    auto* target = w->Add<Game::Target>(targetObject);
    target->breakEffect = w->Add<Game::TargetBreak>(targetObject);
    auto* endScreen = w->Add<Game::LevelEndScreen>(w->NewGameObject("EndScreen"));
    VE::GameObject* character = w->NewCharacter("Launcher");
    auto* level = w->Add<Game::TargetLevelController>(w->NewGameObject("Level"));
    level->bodyPrefab = w->NewBodyPrefab("Body")->GetComponent<Game::ThrownBody>();
    level->character = character;
    level->throwsLeft = 2;
    // Makes the level hand its own gravity scale and throw force to the bodies. All fields are set
    // before the first frame, which starts the level.
    level->applySettings = true;
    level->gravityScale = 0.0f;
    level->throwForce = 5.0f;
    w->Frame();
    ASSERT_TRUE(level->playing);

    HintRecorder* recorder = NewRecorder();
    // The replayed body is a clone of the recorder's prefab: no pull down either.
    recorder->bodyPrefab->GetComponent<VE::Rigidbody2D>()->set_gravityScale(0.0f);
    auto* hint = VE::New<HintRecord>();
    hint->group = 2;
    hint->level = 7;
    // Same x as the target and five units below it, so without gravity a straight throw upwards
    // must hit.
    hint->position = VE::Vector3{-1.0f, -3.0f, 0.0f};
    hint->pull = VE::Vector3{0.0f, 1.5f, 0.0f}; // pulled down from the body: thrown up
    ambrel::ListAdd(recorder->hintList, hint);
    recorder->PlayHint();
    // The limit only ends a run in which the body misses; the check on playing then fails instead
    // of the test hanging.
    for (int i = 0; i < 400 && level->playing; ++i)
        w->Frame();
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(endScreen->shownResult, 1) << "won";
    EXPECT_LT(target->hitsLeft, 1);
    // The replay cloned its body itself, so the world's helpers did not create it. It is handed
    // over here; the search may return null when there is none.
    if (auto* bodies = VE::EngineObject::FindObjectsOfType<Game::ThrownBody>())
        for (uint32_t i = 0; i < bodies->length; ++i)
            w->Own((*bodies)[i]->get_gameObject());
}

// The player's throw comes from the level's body prefab with the level's
// gravity and force; the hint's must too, or it flies another path. It also
// waits for a body still in play, as the launcher does.
TEST_F(HintRecorderTest, AHintInALevelThrowsTheLaunchersBodyWithTheLevelsGravityAndForce)
{
    leveltest::LogRecorder quiet; // sounds without clips
    VE::GameObject* character = w->NewCharacter("Launcher");
    auto* level = w->Add<Game::TargetLevelController>(w->NewGameObject("Level"));
    // Named differently from the recorder's prefab, "Body", so the clone's name tells which of the
    // two was thrown.
    level->bodyPrefab = w->NewBodyPrefab("Level body")->GetComponent<Game::ThrownBody>();
    level->character = character;
    level->throwsLeft = 3;
    level->applySettings = true;
    level->gravityScale = 0.25f;
    level->throwForce = 6.0f;
    w->Frame();
    ASSERT_TRUE(level->playing);
    HintRecorder* recorder = NewRecorder();
    // A tenth of a second is about six frames, which keeps the waits below short.
    recorder->replayTime = 0.1f;
    auto* hint = VE::New<HintRecord>();
    hint->group = 2;
    hint->level = 7;
    const VE::Vector3 launcher = character->get_transform()->get_position();
    hint->position = launcher + VE::Vector3{0.0f, Game::kBodyAboveLauncher, 0.0f};
    hint->pull = VE::Vector3{0.5f, 1.0f, 0.0f};
    ambrel::ListAdd(recorder->hintList, hint);

    // A thrown body still in play: the hint waits for it.
    VE::GameObject* first = level->LauncherBody()->get_gameObject();
    // Thrown directly with a small pull, without aiming first, so that it counts as a body in
    // play.
    first->GetComponent<Game::ThrownBody>()->Throw(VE::Vector3{0.0f, 0.1f, 0.0f});
    w->Frame();
    recorder->PlayHint();
    // Ten frames are longer than the replay time, so a hint that did not wait would have its body
    // in the level by now.
    for (int i = 0; i < 10; ++i)
        w->Frame();
    EXPECT_EQ(level->currentBody, first) << "no second body while one is in play";
    level->ClearBodies();

    VE::GameObject* go = nullptr;
    // Reads the current body before each frame and stops at the first value that is not the old
    // body. Null stops it too, and the next check reports that.
    for (int i = 0; i < 30 && (go = level->currentBody) == first; ++i)
        w->Frame();
    ASSERT_NE(go, nullptr);
    ASSERT_NE(go, first);
    EXPECT_EQ(ambrel::StringToUTF8(go->get_name()), "Level body(Clone)") << "the level's body, not the recorder's";
    EXPECT_FLOAT_EQ(go->GetComponent<VE::Rigidbody2D>()->get_gravityScale(), 0.25f);
    auto* body = go->GetComponent<Game::ThrownBody>();
    EXPECT_FLOAT_EQ(body->throwForce, 6.0f);
    EXPECT_FLOAT_EQ(go->get_transform()->get_position().y, hint->position.y);
    // Drawing the pull takes 0.1 s and the pause before the throw half a second, about 36 frames
    // together, so 60 leave some room.
    for (int i = 0; i < 60 && !body->thrown; ++i)
        w->Frame();
    EXPECT_TRUE(body->thrown);
    EXPECT_FLOAT_EQ(body->pull.x, hint->pull.x);
    // The launcher must not have added a body of its own while the hint's was in play.
    EXPECT_EQ(level->bodies->size, 1) << "one body: the hint's";
    if (auto* bodies = VE::EngineObject::FindObjectsOfType<Game::ThrownBody>())
        for (uint32_t i = 0; i < bodies->length; ++i)
            w->Own((*bodies)[i]->get_gameObject());
}
} // namespace
