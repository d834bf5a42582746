// A Data folder built by the data builder with script components in its first
// scene: the player loads it, binds the scripts to their managed classes and
// runs their messages, coroutines, delayed calls and messages by name over
// frames of PlayerLoop.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace scenescripts
{
// Shared by every script instance, so each entry is a sum over all of them. Reading a missing key
// through operator[] creates it as 0, so the checks for calls that must not happen need no setup.
std::map<std::string, int> gCounts;

void Count(const char* what)
{
    ++gCounts[what];
}

// The scene holds two of these, so every expected count is twice what one instance produces.
struct SceneProbe : VeltoEngine::MonoBehaviour
{
    void Awake() { Count("Awake"); }
    void OnEnable() { Count("OnEnable"); }
    // Starts a coroutine, a delayed call and a message by name from one place, so each of the
    // three is expected exactly once per probe.
    void Start()
    {
        Count("Start");
        StartCoroutine_Auto(Steps().ToEnumerator());
        Invoke(ambrel::NewString("Later"), 0.0f);
        // Goes to the scripts on this probe's own game object. Hello is registered on the listener
        // too, but that sits on another object and must stay at 0.
        get_gameObject()->SendMessage(ambrel::NewString("Hello"));
    }
    void Update() { Count("Update"); }
    void LateUpdate() { Count("LateUpdate"); }
    void Later() { Count("Later"); }
    void Hello() { Count("Hello probe"); }
    // Ends after three steps, fewer than the five frames the test runs. Two probes give 2 * 3 = 6;
    // a coroutine that never finished would count more.
    ambrel::Iterator Steps()
    {
        for (int i = 0; i < 3; ++i)
        {
            Count("Step");
            co_yield nullptr;
        }
    }
};

// Shares the method name Hello with the probe, so a message sent too widely would show up in its
// own counter.
struct SceneListener : VeltoEngine::MonoBehaviour
{
    void Awake() { Count("Listener Awake"); }
    void Hello() { Count("Hello listener"); }
};
} // namespace scenescripts

AMBREL_MANAGED_NAME(scenescripts::SceneProbe, "Tests", "SceneProbe")
AMBREL_MANAGED_NAME(scenescripts::SceneListener, "Tests", "SceneListener")

AMBREL_REGISTER(PlayerSceneScripts)
{
    using namespace ambrel;
    using namespace scenescripts;
    // Invoke and SendMessage pass method names as strings, so "Later" and "Hello" here must match
    // the strings used in Start.
    DefineClass<SceneProbe>("Assembly - Tests.dll", "Tests", "SceneProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&SceneProbe::Awake>("Awake")
        .Method<&SceneProbe::OnEnable>("OnEnable")
        .Method<&SceneProbe::Start>("Start")
        .Method<&SceneProbe::Update>("Update")
        .Method<&SceneProbe::LateUpdate>("LateUpdate")
        .Method<&SceneProbe::Later>("Later")
        .Method<&SceneProbe::Hello>("Hello")
        .Method<&SceneProbe::Steps>("Steps");
    DefineClass<SceneListener>("Assembly - Tests.dll", "Tests", "SceneListener")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&SceneListener::Awake>("Awake")
        .Method<&SceneListener::Hello>("Hello");
}

TEST(PlayerScriptScene, ScriptComponentsOfABuiltSceneRunTheirMessagesOverFrames)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildOptions options;
    // Each entry names its own game object, so the two probes and the listener never share one.
    options.scripts = {{"Probe", "Assembly - Tests.dll", "Tests", "SceneProbe"},
                       {"Listener", "Assembly - Tests.dll", "Tests", "SceneListener"},
                       {"Second Probe", "Assembly - Tests.dll", "Tests", "SceneProbe"}};
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(options, &report);
    ASSERT_FALSE(data.empty());

    loading_test::ConsoleCapture console;
    // As the platform layer does: the runtime starts on "Managed" first.
    const std::string managed = data + "/Managed";
    const char* argv[] = {"velto"};
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv)) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data)))) << console.ConsoleText();
    ASSERT_TRUE(PlayerInitEngineGraphics()) << console.ConsoleText();
    // Cleared after start-up and just before the load, so that nothing counted while the data was
    // built or the engine started can enter the totals.
    scenescripts::gCounts.clear();
    PlayerLoadFirstScene();
    // Awake and OnEnable have already run when the load returns, while Update waits for the first
    // PlayerLoop.
    EXPECT_EQ(scenescripts::gCounts["Awake"], 2) << console.ConsoleText();
    EXPECT_EQ(scenescripts::gCounts["OnEnable"], 2);
    EXPECT_EQ(scenescripts::gCounts["Listener Awake"], 1);
    EXPECT_EQ(scenescripts::gCounts["Update"], 0) << "no frame yet";

    for (int i = 0; i < 5; ++i)
        PlayerLoop();
    EXPECT_EQ(scenescripts::gCounts["Start"], 2);
    // Five frames times two probes. Start stays at 2 because it runs once per instance, not once
    // per frame.
    EXPECT_EQ(scenescripts::gCounts["Update"], 10);
    EXPECT_EQ(scenescripts::gCounts["LateUpdate"], 10);
    EXPECT_EQ(scenescripts::gCounts["Step"], 6) << "each coroutine stepped three times";
    EXPECT_EQ(scenescripts::gCounts["Later"], 2) << "the invoked method ran";
    EXPECT_EQ(scenescripts::gCounts["Hello probe"], 2) << "SendMessage reached the probe on its own object";
    EXPECT_EQ(scenescripts::gCounts["Hello listener"], 0) << "and not the other objects";
    EXPECT_FALSE(console.ConsoleContains("The referenced script on this Behaviour is missing!")) << console.ConsoleText();

    EXPECT_TRUE(PlayerCleanup(true)) << console.ConsoleText();
    // Checked after cleanup: any object still alive here was left behind by the scene or the
    // managers.
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    // Comes before the removal because some platforms, Windows among them, refuse to delete a
    // directory that is a process's current one.
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
