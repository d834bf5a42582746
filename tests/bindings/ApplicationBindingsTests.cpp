// Application, Debug, Time, Random and PlayerPrefs through their managed
// classes: the constant answers, the log levels and log events, the frame
// clock, the generator's rules and the preference types.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/files/FileUtilities.h"
#include "core/log/CommandLine.h"
#include "core/math/Random.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/ApplicationState.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace apptest
{
// One call of a log handler, with its texts copied out of the managed strings, so a record stays
// readable whatever becomes of those strings.
struct Received
{
    std::string condition;
    std::string stackTrace;
    int type;
};
// Both lists live as long as the process, so a test has to clear them first. They have no lock: a
// test that logs from another thread must join it before reading them.
std::vector<Received> gMain;
std::vector<Received> gThreaded;

void OnMain(ambrel::String* condition, ambrel::String* stackTrace, VeltoEngine::LogType type)
{
    gMain.push_back({apitest::Text(condition), apitest::Text(stackTrace), static_cast<int>(type)});
}
void OnThreaded(ambrel::String* condition, ambrel::String* stackTrace, VeltoEngine::LogType type)
{
    gThreaded.push_back({apitest::Text(condition), apitest::Text(stackTrace), static_cast<int>(type)});
}
} // namespace apptest

// Makes the two handlers known as methods of a managed class, because a delegate needs a managed
// method to point at. Handler finds them by the names given here.
AMBREL_REGISTER(ApplicationBindingTestClasses)
{
    ambrel::DefineClass("BindingTests.dll", "BindingTests", "LogListener", sizeof(ambrel::Object))
        .Method<&apptest::OnMain>("OnMain")
        .Method<&apptest::OnThreaded>("OnThreaded");
}

namespace
{
namespace VE = VeltoEngine;
using apitest::Text;

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

using bindingtest::ExceptionMessage;

// Returns the manager already in the slot, or makes one, resets it and puts it there. The cast is
// unchecked, so T must be the type that belongs to the slot. The manager stays installed after the
// test, so later tests see the values left in it.
template <typename T> T* InstallManager(int slot)
{
    if (Object* existing = GetGlobalManagerPointer(slot))
        return static_cast<T*>(existing);
    T* manager = NewObject<T>();
    manager->Reset();
    SetManagerSlot(slot, manager);
    return manager;
}

class ApplicationBindings : public bindingtest::ScriptBindingTest
{
protected:
    // Makes a delegate with no target object for a LogListener method found by name. A name that
    // matches nothing leaves the method null, so it must be spelled as in the registration above.
    static VE::LogCallback* Handler(const char* method)
    {
        ambrel::Class* listener = ambrel::FindClassInAnyImage("BindingTests", "LogListener");
        const ambrel::Method* m = nullptr;
        for (const ambrel::Method* candidate : listener->methods)
            if (candidate->name == method)
                m = candidate;
        return static_cast<VE::LogCallback*>(ambrel::NewDelegate(VE::ManagedClassOf<VE::LogCallback>(), nullptr, m));
    }
};

TEST_F(ApplicationBindings, ConstantAnswersOfThisPlayer)
{
    EXPECT_FALSE(VE::Application::get_isEditor());
    EXPECT_FALSE(VE::Application::get_isWebPlayer());
    EXPECT_EQ(VE::Application::get_platform(), VE::RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(VE::Application::get_isMobilePlatform());
    EXPECT_EQ(Text(VE::Application::get_veltoVersion()), "5.2.3p1");
    EXPECT_EQ(VE::Application::get_installMode(), 0);
    EXPECT_NE(VE::Application::get_version(), nullptr);
    EXPECT_NE(VE::Application::get_bundleIdentifier(), nullptr);
    const int reachability = VE::Application::get_internetReachability();
    // Either of two answers passes; 1 would fail.
    EXPECT_TRUE(reachability == 0 || reachability == 2);
    EXPECT_TRUE(ambrel::IsSubclassOf(ambrel::FindClassInAnyImage("VeltoEngine", "VeltoException"),
                                     ambrel::FindClass(ambrel::GetCorlib(), "System", "SystemException")));
    // The loop runs past the accepted values on both sides, so the neighbours are checked too: 17
    // and 24 must be false while 18 and 23 are true.
    for (int platform = 0; platform < 40; ++platform)
    {
        const bool mobile = platform == 8 || platform == 11 || (platform >= 18 && platform <= 23);
        EXPECT_EQ(VE::Application::IsMobilePlatformValue(platform), mobile) << platform;
    }
}

TEST_F(ApplicationBindings, ScreenshotFactorIsClampedAndQuitIsRequested)
{
    struct Case
    {
        int factor;
        int stored;
    };
    for (const Case c : {Case{40, 16}, Case{-3, 0}, Case{4, 4}, Case{16, 16}})
    {
        // The factor is held to 0 to 16, so 40 is stored as 16 and -3 as 0, while 16 itself passes
        // unchanged. The cases share one request, and each call overwrites the last.
        VE::Application::CaptureScreenshot(Str("shot.png"), c.factor);
        const ScreenshotRequest& request = GetScreenshotRequest();
        EXPECT_TRUE(request.pending);
        EXPECT_EQ(request.sizeFactor, c.stored) << c.factor;
        // The stored path has a folder put before the name. Only its last nine characters, the
        // length of "/shot.png", are compared, so the test does not depend on that folder.
        EXPECT_EQ(request.path.substr(request.path.size() - 9), "/shot.png");
    }
    ClearScreenshotRequest();

    InputManager* input = InstallManager<InputManager>(kInputManagerSlot);
    // The manager may be shared with other tests. A flag left true would let the check below pass
    // without Quit doing anything.
    input->SetShouldQuit(false);
    VE::Application::Quit();
    EXPECT_TRUE(input->ShouldQuit());
    input->SetShouldQuit(false);
}

TEST_F(ApplicationBindings, LevelOutsideTheBuildListIsLoggedAndGivesNoOperation)
{
    BuildSettings* build = InstallManager<BuildSettings>(kBuildSettingsSlot);
    // With one scene in the list only index 0 is valid, so the 5 below is outside it.
    build->scenes = {"Assets/First.scene"};
    EXPECT_EQ(VE::Application::get_levelCount(), 1);
    bindingtest::LogRecorder log;
    // The null name shows up as the empty quotes in the message, followed by the index. The
    // recorder has to exist before this call to catch it.
    EXPECT_EQ(VE::Application::LoadLevelAsync(nullptr, 5, false, false), nullptr);
    EXPECT_EQ(log.CountExact("Scene '' (5) couldn't be loaded because it has not been added to the build settings or the "
                        "asset bundle has not been loaded.\nTo add a scene to the build settings use the menu "
                        "File->Build Settings..."),
              1u);
    // Loading by an unknown name also gives null. It comes after the count above, so a message of
    // its own cannot upset that count.
    EXPECT_EQ(VE::Application::LoadLevelAsync(Str("Nowhere")), nullptr);

    build->isDebugBuild = true;
    EXPECT_TRUE(VE::Debug::get_isDebugBuild());
    build->isDebugBuild = false;
    EXPECT_FALSE(VE::Debug::get_isDebugBuild());
}

TEST_F(ApplicationBindings, FactsComeFromTheEngineState)
{
    PlayerSettings* settings = InstallManager<PlayerSettings>(kPlayerSettingsSlot);
    settings->cloudProjectId = "cloud-1";
    EXPECT_EQ(Text(VE::Application::get_cloudProjectId()), "cloud-1");

    LevelLoadingState& state = GetLevelLoadingState();
    // The loading state belongs to the whole process, so the real level is put back before the
    // level name is compared.
    const int loaded = state.loadedLevel;
    state.loadedLevel = 3;
    EXPECT_EQ(VE::Application::get_loadedLevel(), 3);
    state.loadedLevel = loaded;
    EXPECT_EQ(Text(VE::Application::get_loadedLevelName()), std::string(GetLoadedLevelName()));

    // The rate is global as well and is restored through the native setter once the managed one
    // has been checked.
    const int32_t rate = GetTargetFrameRate();
    VE::Application::set_targetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    SetTargetFrameRate(rate);

    EXPECT_EQ(Text(VE::Application::get_persistentDataPath()), std::string(GetPersistentDataPath()));
    EXPECT_EQ(VE::Application::get_systemLanguage(), GetSystemLanguage());
    EXPECT_EQ(VE::Application::get_isPlaying(), IsWorldPlaying());
    EXPECT_EQ(VE::Application::get_isHumanControllingUs(), IsInteractiveSession());
    EXPECT_NE(VE::Application::get_dataPath(), nullptr);
}

TEST_F(ApplicationBindings, DebugLevelsMapToLogModes)
{
    struct Case
    {
        int level;
        LogMode mode;
    };
    // Levels 0, 1 and 2 have modes of their own. The levels tried outside them, 7 and -1, share
    // the assert mode instead of being refused.
    for (const Case c : {Case{0, 0x4400}, Case{1, 0x4200}, Case{2, 0x4100}, Case{7, 0x204000}, Case{-1, 0x204000}})
    {
        // A new recorder for each case makes the count of one entry apply to that level alone.
        bindingtest::LogRecorder log;
        VE::Debug::Internal_Log(c.level, Str("level text"), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << c.level;
        EXPECT_EQ(log.Entries()[0].mode, c.mode) << c.level;
        EXPECT_EQ(log.Entries()[0].message, "level text");
    }
    EXPECT_EQ(LogModeToLogType(0x204000), kLogTypeAssert);

    bindingtest::LogRecorder log;
    // A null message is handled in two ways: Log writes a fixed text in its place, while
    // LogWarning and LogError throw before anything is logged. Of the four calls here, only two
    // leave a line.
    VE::Debug::Log(nullptr);
    VE::Debug::LogError(Str("broken"));
    EXPECT_EQ(ExceptionMessage([] { VE::Debug::LogWarning(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([] { VE::Debug::LogError(nullptr, nullptr); }), "NullReferenceException: ");
    const std::vector<bindingtest::LogLine> lines = log.Entries();
    ASSERT_EQ(lines.size(), 2u) << "nothing is logged for a refused null message";
    EXPECT_EQ(lines[0].message, VE::Debug::kNullMessage);
    EXPECT_EQ(lines[1].message, "broken");
    // LogError takes the same mode as level 2 of Internal_Log.
    EXPECT_EQ(lines[1].mode, 0x4100);
    // This has no result to compare; the call only has to return. The lines were copied
    // beforehand, so nothing it does can change the checks above.
    VE::Debug::DrawRay(VE::Vector3{0, 0, 0}, VE::Vector3{1, 0, 0});
}

TEST_F(ApplicationBindings, LogEventsReachTheirHandlersThroughTheEngine)
{
    // Every count below builds on the ones before it, so both lists must start empty.
    apptest::gMain.clear();
    apptest::gThreaded.clear();
    VE::LogCallback* onMain = Handler("OnMain");
    VE::LogCallback* onThreaded = Handler("OnThreaded");

    // An add tells the engine; the engine's log then reaches the handler.
    VE::Application::add_logMessageReceived(onMain);
    VE::Debug::Log(Str("to scripts"));
    ASSERT_EQ(apptest::gMain.size(), 1u);
    EXPECT_EQ(apptest::gMain[0].condition, "to scripts");
    EXPECT_EQ(apptest::gMain[0].type, static_cast<int>(VE::LogType::Log));

    // A removal leaves the engine's hook in place; nothing is called.
    VE::Application::remove_logMessageReceived(onMain);
    VE::Debug::LogWarning(Str("unheard"));
    EXPECT_EQ(apptest::gMain.size(), 1u);

    // Off the main thread only the threaded handler runs.
    VE::Application::add_logMessageReceived(onMain);
    VE::Application::add_logMessageReceivedThreaded(onThreaded);
    // The last argument tells whether the call is on the main thread. With false only the threaded
    // handler runs; with true, as in the next call, both do. That takes the main list from 1 to 2
    // and the threaded list from 1 to 2.
    VE::Application::CallLogCallback(Str("worker"), Str(""), VE::LogType::Error, false);
    EXPECT_EQ(apptest::gMain.size(), 1u);
    ASSERT_EQ(apptest::gThreaded.size(), 1u);
    EXPECT_EQ(apptest::gThreaded[0].condition, "worker");
    EXPECT_EQ(apptest::gThreaded[0].type, static_cast<int>(VE::LogType::Error));
    VE::Application::CallLogCallback(Str("main"), Str("trace"), VE::LogType::Warning, true);
    EXPECT_EQ(apptest::gMain.size(), 2u);
    EXPECT_EQ(apptest::gMain[1].stackTrace, "trace");
    EXPECT_EQ(apptest::gThreaded.size(), 2u);

    // A message logged on another thread reaches only the threaded handler,
    // on that thread.
    std::thread worker([] { LogString("from a worker"); });
    // The join makes the worker's entry visible here before the lists are read. The threaded list
    // then holds three entries and the main list still two.
    worker.join();
    EXPECT_EQ(apptest::gMain.size(), 2u);
    ASSERT_EQ(apptest::gThreaded.size(), 3u);
    EXPECT_EQ(apptest::gThreaded[2].condition, "from a worker");
    VE::Application::remove_logMessageReceived(onMain);
    VE::Application::remove_logMessageReceivedThreaded(onThreaded);

    // The registered handler is replaced, and null only removes it.
    VE::Application::RegisterLogCallback(onMain);
    // The two Register calls share one registration: registering a threaded handler drops the main
    // one, and the other way round. To have both kinds at once, use the add methods as above.
    EXPECT_EQ(VE::Application::s_LogCallbackHandler, onMain);
    VE::Application::RegisterLogCallbackThreaded(onThreaded);
    EXPECT_EQ(VE::Application::s_LogCallbackHandler, nullptr);
    EXPECT_EQ(VE::Application::s_LogCallbackHandlerThreaded, onThreaded);
    // Null goes to the main-thread variant although the handler in place is the threaded one,
    // which shows that either variant removes whatever was registered.
    VE::Application::RegisterLogCallback(nullptr);
    EXPECT_EQ(VE::Application::s_LogCallbackHandlerThreaded, nullptr);
    EXPECT_EQ(VE::Application::s_RegisterLogCallbackDeprecated, nullptr);

    // Another delegate type is refused.
    auto* other = reinterpret_cast<VE::LogCallback*>(ambrel::NewDelegate(
        ambrel::FindClassInAnyImage("VeltoEngine", "ReapplyDrivenProperties"), nullptr, onMain->method));
    // The delegate wraps the same method as onMain, so only its class can cause the refusal. The
    // C++ cast merely gets it past the compiler. The 21 characters compared cover the class name
    // and its colon, leaving the rest of the message open.
    EXPECT_EQ(ExceptionMessage([&] { VE::Application::add_logMessageReceived(other); }).substr(0, 21),
              "InvalidCastException:");
    // Since removing handlers leaves the engine's hook in place, both flags are turned off here
    // for the tests that follow.
    VE::Application::SetLogCallbackDefined(false, false);
}

TEST_F(ApplicationBindings, TimeReadsTheFrameClock)
{
    TimeManager* time = InstallManager<TimeManager>(kTimeManagerSlot);
    time->SetTimes(12.5, 12.0);
    time->SetFrameCount(77);
    time->SetTimeScale(0.5f);
    time->SetFixedDeltaTime(0.02f);
    // The manager keeps its clock in a wider type than scripts get, so the expected value is
    // narrowed to float in the same way before comparing.
    EXPECT_FLOAT_EQ(VE::Time::get_time(), static_cast<float>(time->GetCurTime()));
    EXPECT_FLOAT_EQ(VE::Time::get_deltaTime(), time->GetDeltaTime());
    EXPECT_EQ(VE::Time::get_frameCount(), 77);
    EXPECT_FLOAT_EQ(VE::Time::get_timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(VE::Time::get_fixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(VE::Time::get_unscaledTime(), static_cast<float>(time->GetRealtime()));
    EXPECT_FLOAT_EQ(VE::Time::get_unscaledDeltaTime(), static_cast<float>(time->GetRealtimeDelta()));
    const float before = VE::Time::get_realtimeSinceStartup();
    // Two reads may fall on the same tick, so the later one need only not be smaller.
    EXPECT_GE(VE::Time::get_realtimeSinceStartup(), before);
}

// ---- Random ------------------------------------------------------------------
class RandomBindings : public ApplicationBindings
{
protected:
    // Scripts and engine draw from one global generator. Its whole state is saved and put back, so
    // the seeds and draws of these tests do not change the sequence elsewhere.
    void SetUp() override { saved = *GetGlobalRandom(); }
    void TearDown() override { *GetGlobalRandom() = saved; }
    // Sets the four state words directly, for tests that need a certain next draw. InitRandomState
    // builds a state from a single seed instead.
    static void Seed(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { *GetGlobalRandom() = RandomState{x, y, z, w}; }
    static bool SameState(const RandomState& a, const RandomState& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    RandomState saved{};
};

TEST_F(RandomBindings, IntegerRangeRules)
{
    InitRandomState(*GetGlobalRandom(), 1234u);
    const RandomState before = *GetGlobalRandom();
    EXPECT_EQ(VE::Random::Range(5, 5), 5);
    EXPECT_TRUE(SameState(before, *GetGlobalRandom())) << "equal bounds leave the generator alone";

    struct Case
    {
        int32_t min, max;
    };
    // The pairs cover both orders of the bounds, a span of one and the ends of the int range,
    // where signed arithmetic would overflow.
    for (const Case c :
         {Case{0, 1}, Case{10, 0}, Case{-3, 3}, Case{3, -3}, Case{INT_MIN, INT_MAX}, Case{INT_MAX, INT_MIN},
          Case{INT_MIN, 0}, Case{-1, INT_MAX}, Case{INT_MIN + 1, INT_MAX}, Case{0, INT_MIN}, Case{INT_MAX, -2}})
        for (int i = 0; i < 200; ++i)
        {
            // Stepping a copy of the state shows the raw draw that Range is about to use, without
            // disturbing the global generator.
            RandomState expected = *GetGlobalRandom();
            const uint32_t r = RandomNext(expected);
            const int32_t got = VE::Random::Range(c.min, c.max);
            // The first bound can be returned and the second cannot, whichever is larger.
            // Range(10, 0) therefore gives 1 to 10, and Range(-3, 3) gives -3 to 2.
            const int64_t lo = c.min < c.max ? c.min : static_cast<int64_t>(c.max) + 1;
            const int64_t hi = c.min < c.max ? static_cast<int64_t>(c.max) - 1 : c.min;
            ASSERT_GE(got, lo) << c.min << ".." << c.max;
            ASSERT_LE(got, hi) << c.min << ".." << c.max;
            // Unsigned subtraction keeps the widest span exact: INT_MIN to INT_MAX gives
            // 4294967295, which does not fit in an int32_t.
            const uint32_t span = c.min < c.max ? static_cast<uint32_t>(c.max) - static_cast<uint32_t>(c.min)
                                                : static_cast<uint32_t>(c.min) - static_cast<uint32_t>(c.max);
            // The remainder moves from min towards max. For Range(10, 0) a draw of 23 leaves 23 %
            // 10 = 3 and gives 7. The sum may wrap as unsigned, and the cast back to int32_t
            // brings it into range.
            const int32_t want = static_cast<int32_t>(c.min < c.max ? static_cast<uint32_t>(c.min) + r % span
                                                                    : static_cast<uint32_t>(c.min) - r % span);
            ASSERT_EQ(got, want);
        }
}

TEST_F(RandomBindings, FloatsReachBothBounds)
{
    // All words zero: the next draw is 0, so value 0 and Range gives max.
    Seed(0, 0, 0, 0);
    // The draw acts as the weight of min, so the direction is the reverse of what one might
    // expect: 0 gives max and 1 gives min.
    EXPECT_EQ(VE::Random::Range(2.0f, 7.0f), 7.0f);
    // A state whose next draw has all 23 low bits set gives exactly 1.
    uint32_t x = 1;
    // Only x varies and the search has no upper limit; it ends at the first x that fits.
    // RandomNext steps the probe, not x, so seeding with x afterwards repeats the draw that was
    // found.
    for (;; ++x)
    {
        RandomState probe{x, 0, 0, 0};
        if ((RandomNext(probe) & 0x7FFFFFu) == 0x7FFFFFu)
            break;
    }
    Seed(x, 0, 0, 0);
    EXPECT_EQ(VE::Random::get_value(), 1.0f);
    // get_value has used up the draw, so the state must be set again to get the same one for
    // Range.
    Seed(x, 0, 0, 0);
    EXPECT_EQ(VE::Random::Range(2.0f, 7.0f), 2.0f);

    // Equal float bounds still take one step.
    InitRandomState(*GetGlobalRandom(), 99u);
    RandomState stepped = *GetGlobalRandom();
    RandomNext(stepped);
    // This differs from the integer Range, which returns equal bounds without touching the
    // generator. A change to either rule would shift every later value of a seeded sequence.
    EXPECT_EQ(VE::Random::Range(3.0f, 3.0f), 3.0f);
    EXPECT_TRUE(SameState(stepped, *GetGlobalRandom()));
}

TEST_F(RandomBindings, SameSeedSameSequenceAndUnitRotations)
{
    // Reseeds and then collects six floats a round, 120 in all. The two runs are compared exactly,
    // with no tolerance, so the values and the order of draws must both repeat.
    auto run = []
    {
        InitRandomState(*GetGlobalRandom(), 1700000000u);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i)
        {
            out.push_back(VE::Random::get_value());
            out.push_back(VE::Random::Range(-5.0f, 5.0f));
            const VE::Quaternion q = VE::Random::get_rotation();
            out.insert(out.end(), {q.x, q.y, q.z, q.w});
            EXPECT_GE(q.w, 0.0f);
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        }
        return out;
    };
    EXPECT_EQ(run(), run());

    // A rotation takes exactly four steps, as x, y, z, w.
    InitRandomState(*GetGlobalRandom(), 5u);
    RandomState copy = *GetGlobalRandom();
    float c[4];
    // Maps a draw from 0 to 1 onto 1 down to -1: 0.25 becomes 0.5 and 1 becomes -1. The loop order
    // matters, since the first draw belongs to x and the last to w.
    for (float& v : c)
        v = 1.0f - 2.0f * RandomNextFloat(copy);
    const VE::Quaternion q = VE::Random::get_rotation();
    // Equal states here prove the count of steps; one draw more or fewer in get_rotation would
    // leave them different.
    EXPECT_TRUE(SameState(copy, *GetGlobalRandom()));
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    // A quaternion and its negative are the same rotation, and get_rotation returns the one whose
    // w is not negative. For (0.5, 0.5, 0.5, -0.5) the length is 1 and the sign -1, giving (-0.5,
    // -0.5, -0.5, 0.5).
    const float sign = c[3] < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, sign * c[0] / length, 1e-6f);
    EXPECT_NEAR(q.w, sign * c[3] / length, 1e-6f);
}

// ---- PlayerPrefs ---------------------------------------------------------------
class PlayerPrefsBindings : public ApplicationBindings
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time from sharing a file.
        path = testing::TempDir() + "prefs-bindings-" + std::to_string(::getpid()) + ".txt";
        PlayerPrefs::SetStorePath(path);
        // The path must be set first, so that the values cleared are those of the test's own
        // store.
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override
    {
        // The values are cleared while the store still points at the test's file, and the file is
        // removed only after the path has changed.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetStorePath(std::string());
        std::remove(path.c_str());
    }
    std::string path;
};

TEST_F(PlayerPrefsBindings, ValuesReadOnlyAsTheKindTheyWereStored)
{
    VE::PlayerPrefs::SetFloat(Str("f"), 2.5f);
    VE::PlayerPrefs::SetInt(Str("i"), 42);
    VE::PlayerPrefs::SetString(Str("s"), Str("text"));
    // A value is not converted between kinds: 2.5 stored as a float reads as the int default -1,
    // just as a missing key would.
    EXPECT_EQ(VE::PlayerPrefs::GetInt(Str("f"), -1), -1);
    EXPECT_EQ(VE::PlayerPrefs::GetFloat(Str("i"), -1.0f), -1.0f);
    EXPECT_EQ(Text(VE::PlayerPrefs::GetString(Str("i"), Str("none"))), "none");
    EXPECT_EQ(VE::PlayerPrefs::GetInt(Str("i")), 42);
    EXPECT_EQ(VE::PlayerPrefs::GetFloat(Str("f"), 0.0f), 2.5f);
    EXPECT_EQ(Text(VE::PlayerPrefs::GetString(Str("s"))), "text");
    // Without a default a missing key gives an empty string, never null, so scripts can use the
    // result directly.
    ambrel::String* missing = VE::PlayerPrefs::GetString(Str("missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Text(missing), "");
    EXPECT_EQ(Text(VE::PlayerPrefs::GetString(nullptr, nullptr)), "") << "null key and default read as empty";

    // "@" and "_" name the same preference.
    VE::PlayerPrefs::SetInt(Str("best@level"), 7);
    EXPECT_EQ(VE::PlayerPrefs::GetInt(Str("best@level")), 7);
    EXPECT_EQ(VE::PlayerPrefs::GetInt(Str("best_level")), 7);
    EXPECT_TRUE(VE::PlayerPrefs::HasKey(Str("best_level")));
    EXPECT_TRUE(VE::PlayerPrefs::TrySetInt(Str("x"), 1)) << "the store never refuses";

    VE::PlayerPrefs::Save();
    // Save has to come before the path is set again, because the read that follows expects 42 from
    // the file.
    PlayerPrefs::SetStorePath(path);
    EXPECT_EQ(VE::PlayerPrefs::GetInt(Str("i")), 42) << "saved values come back from the file";
    VE::PlayerPrefs::DeleteAll();
    EXPECT_FALSE(VE::PlayerPrefs::HasKey(Str("i")));
}
} // namespace
