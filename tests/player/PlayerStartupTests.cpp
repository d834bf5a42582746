// Engine start-up against Data folders (missing and damaged "mainData"),
// pause, focus and quit, the shutdown order, and the small player services.
#include "Runtime/camera/ScreenManager.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/Cursor.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/player/LoadingTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
// Returns an empty string when the folder can't be made, so a caller can tell that failure from a
// usable path.
std::string MakeDataFolder()
{
    // mkdtemp writes the chosen name over the six X's in place, so this has to be a writable
    // array. The pointer it returns is into that array, which is why the path is copied into a
    // string before the function returns.
    char pattern[] = "/tmp/velto-data-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? std::string(dir) : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode and an explicit length keep zero bytes inside the content. Opening for output
    // also empties a file that is already there.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the last value it was told and how often it was told. The count is what separates a pause
// call that was ignored from one that repeated the same value.
class FakeAudio : public IAudio
{
public:
    void SetPlayerPause(bool value) override
    {
        paused = value;
        ++calls;
    }
    bool paused = false;
    int calls = 0;
};

// Puts a manager straight into its global slot with no data file involved, so a test can choose
// exactly which managers exist.
template <class T> T* InstallManager(int slot)
{
    loading_test::EnsureObjectModel();
    T* manager = NewObject<T>();
    SetManagerSlot(slot, manager);
    return manager;
}
} // namespace

TEST(PlayerStartup, AMissingMainDataStopsBeforeAnyEngineObjectExists)
{
    // The folder exists but holds nothing, so the refusal comes from the absent file and not from
    // a bad path.
    const std::string data = MakeDataFolder();
    ASSERT_FALSE(data.empty());
    loading_test::ConsoleCapture console;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(data, "/app"));
    // Compares the whole console text: any additional message on this path fails the test as well.
    EXPECT_EQ(console.ConsoleText(), "No mainData file was found, quitting player!\n");
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

// Each damaged file in its own process: the engine stage runs once.
class DamagedMainData : public ::testing::TestWithParam<std::string>
{
};

// Unlike the missing file, a damaged one gets as far as reading the managers, and the error names
// the first of them, index 0.
TEST_P(DamagedMainData, IsReportedAsASettingsErrorWithoutACrash)
{
    const std::string data = MakeDataFolder();
    WriteFile(data + "/mainData", GetParam());
    loading_test::ConsoleCapture console;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(data, data));
    EXPECT_TRUE(console.ConsoleContains("PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   "
                                 "i=0\n"))
        << console.ConsoleText();
    ResetCurrentDirectory();
}

// The header case passes its length of 16 because the literal starts with a zero byte; without the
// length the string would end there and hold nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMainData,
    ::testing::Values(std::string(), std::string("not a serialized file at all"),
                      // A header that promises far more than the file holds.
                      std::string("\x00\x00\x10\x00\x7f\xff\xff\xff\x00\x00\x00\x0f\x00\x00\x00\x20", 16),
                      std::string(4096, '\xff')));

// With only an application path, the default resources map into its Data folder, while the extra
// resources map to a relative path.
TEST(PlayerStartup, BuiltinResourcePathsAreRemappedBelowTheApplication)
{
    InitPersistentManager();
    SetupBuiltinResourcePaths("/opt/game");
    PersistentManager& pm = GetPersistentManager();
    EXPECT_EQ(pm.RemapPath("library/velto default resources"), "/opt/game/Data/velto default resources");
    EXPECT_EQ(pm.RemapPath("resources/velto_builtin_extra"), "Resources/velto_builtin_extra");
    CleanupPersistentManager();
    // A data folder named on its own holds them, whatever it is called.
    InitPersistentManager();
    // This runs on a newly made manager, so the result can't come from the mappings set up in the
    // first half.
    SetupBuiltinResourcePaths("/opt/game", "/srv/content");
    EXPECT_EQ(GetPersistentManager().RemapPath("library/velto default resources"),
              "/srv/content/velto default resources");
    CleanupPersistentManager();
}

TEST(PlayerStartup, PauseFollowsItsRulesAndTellsTheAudio)
{
    // Lives on the stack while the service holds a plain pointer to it, so the service is cleared
    // before the test returns.
    FakeAudio audio;
    Service<IAudio>::Set(&audio);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning) << "nothing happens before the build settings are loaded";

    InstallManager<BuildSettings>(kBuildSettingsSlot);
    InitializeScreenManager();
    // Focus starts as true so that the later checks can tell a pause that releases it from one
    // that leaves it alone.
    GetScreenManager().SetFocusState(true);
    SetPlayerPause(kPlayerPaused);
    EXPECT_TRUE(GetScreenManager().GetFocusState()) << "an application pause keeps the cursor";
    SetPlayerPause(kPlayerRunning);
    // Goes through running first, so this is a change from running to the stronger pause and not
    // from one pause to another.
    SetPlayerPause(kPlayerPausedForQuit);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedForQuit);
    EXPECT_FALSE(GetScreenManager().GetFocusState());
    EXPECT_TRUE(audio.paused);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedForQuit) << "an application pause does not weaken a system pause";
    // The three calls are pause, resume and pause for quit. The request before the build settings
    // existed and the weaker pause just above never reached the audio.
    EXPECT_EQ(audio.calls, 3);
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_FALSE(audio.paused);
    SetPlayerPause(kPlayerRunning);
    // Only the first of the two resumes adds to the count, taking it from 3 to 4.
    EXPECT_EQ(audio.calls, 4) << "the same state changes nothing";
    DestroyScreenManager();
    Service<IAudio>::Set(nullptr);
}

TEST(PlayerStartup, QuitWithoutSettingsGoesAheadAndAQuitFlagIsKept)
{
    // Has to come before the managers are installed, as it covers the case where their slots are
    // still empty.
    EXPECT_TRUE(NotifyPlayerQuit(false)) << "no player settings loaded";
    InstallManager<PlayerSettings>(kPlayerSettingsSlot);
    InputManager* input = InstallManager<InputManager>(kInputManagerSlot);
    InitializeScreenManager();
    GetScreenManager().SetFocusState(true);
    EXPECT_TRUE(NotifyPlayerQuit(false));
    // The quit is also stored in the input manager, where it can be asked for after the
    // notification has returned.
    EXPECT_TRUE(input->ShouldQuit());
    EXPECT_FALSE(GetScreenManager().GetFocusState()) << "the quit releases the cursor";
    DestroyScreenManager();
}

TEST(PlayerStartup, ShutdownDestroysObjectsThenManagersThenTheRest)
{
    InstallManager<BuildSettings>(kBuildSettingsSlot);
    InstallManager<PlayerSettings>(kPlayerSettingsSlot);
    Velto::GameObject& go = CreateGameObjectWithHideFlags("Scene", true, 0, "Transform", nullptr);
    // Carries hide flag 4 and must still go: shutdown makes no exception for flagged objects.
    Velto::GameObject& kept = CreateGameObjectWithHideFlags("Kept", true, 4, "Transform", nullptr);
    Mesh* mesh = NewObject<Mesh>();
    // The IDs are taken beforehand because the references and the pointer are dead after the
    // shutdown; looking up an ID is still valid then.
    const InstanceID ids[] = {go.GetInstanceID(), kept.GetInstanceID(), mesh->GetInstanceID()};
    DestroyAllObjectsAtShutdown();
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetGlobalManagerPointer(kBuildSettingsSlot), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u) << "slot 0 goes with whatever is left";
}

TEST(PlayerStartup, TargetFrameRateAndLevelQueries)
{
    // Static so that the lambda below can write to it without a capture, which it needs to convert
    // to a plain function pointer.
    static int notified = 0;
    EXPECT_EQ(GetTargetFrameRate(), -1);
    static const TargetFrameRateListener kListener{[](int32_t rate) { notified = rate; }};
    // The service is shared by the whole process, so the earlier listener is remembered and put
    // back.
    const TargetFrameRateListener* saved = Service<const TargetFrameRateListener>::Get();
    Service<const TargetFrameRateListener>::Set(&kListener);
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(notified, 30);
    Service<const TargetFrameRateListener>::Set(saved);

    loading_test::EnsureObjectModel();
    LevelLoadingState& state = GetLevelLoadingState();
    state.loadedLevel = -1;
    state.loadedLevelNameSet = true;
    state.loadedLevelName = "BundleScene";
    EXPECT_EQ(GetLoadedLevelName(), "BundleScene");
    // The name itself stays in place, so the empty result shows that the flag decides and not the
    // text.
    state.loadedLevelNameSet = false;
    EXPECT_EQ(GetLoadedLevelName(), "");
    EXPECT_EQ(GetLevelCount(), 0);
    EXPECT_EQ(GetPluginCount(), 0);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, nullptr), 0);
    // Nothing to compare here: with no plugins, the event only has to return.
    InvokePluginRenderEvent(1);
}

// The classes' second callbacks run with the graphics, after the managers
// were read: the player settings' default cursor is applied then.
TEST(PlayerStartup, GraphicsStartAppliesTheDefaultCursorOfTheLoadedSettings)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    // Fills the slot by hand between the two start-up stages, at the point where reading the data
    // would have done it.
    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->Reset();
    settings->defaultCursor = PPtr<PlayerSettingsTexture2D>::FromInstanceID(4242);
    SetManagerSlot(kPlayerSettingsSlot, settings);
    // Makes sure the ID isn't already applied, or the check after the graphics start would prove
    // nothing.
    EXPECT_TRUE(Cursor::GetCursorState() == nullptr || Cursor::GetCursorState()->defaultTexture != 4242);
    loading_test::ConsoleCapture console;
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_NE(Cursor::GetCursorState(), nullptr);
    EXPECT_EQ(Cursor::GetCursorState()->defaultTexture, 4242);
    EXPECT_TRUE(InitializeEngineGraphics()) << "a second call does nothing more";
    // The text matches exactly one version line, although the graphics stage was called twice.
    EXPECT_EQ(console.ConsoleText(), "Initialize engine version: 5.2.3p1 (velto-linux)\n");
}
