// The managed analytics client: the JSON of its records and session header,
// the value store and the remote configuration, the custom-event checks, and
// a session whose events reach the loopback collector as batches.
#include "Platform/ambrel/New.h"
#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/base/Service.h"
#include "core/files/LocalFileSystem.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameAssembly.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/online/TestHttpServer.h"
#include "tests/support/ScopedLogCapture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
using namespace VeltoEngine::Analytics;
using VeltoEngine::Analytics::AnalyticsResult;

// Milliseconds: tests add 3600000 to pass an hour and 90000 to pass ninety seconds. Time stands
// still otherwise, which lets the expected records spell out their time member exactly.
int64_t gNow = 1700000000000;
int64_t FixedNow()
{
    return gNow;
}

// The folder of the running test. Documents hands out this string's characters, so it has to be a
// variable that outlives the calls made through the file system roots.
std::string gDocuments;
EngineString Documents()
{
    return gDocuments.c_str();
}

String* Str(const char* text)
{
    return ambrel::NewString(text);
}

// WriteJson answers null for a value it has no form for. Mapping that to a marker that is no JSON
// text lets a test compare success and refusal in the same way.
std::string Json(ambrel::Object* value)
{
    String* text = WriteJson(value);
    return text != nullptr ? ambrel::StringToUTF8(text) : "<unwritable>";
}

// Box reads the value through its address as the class it is given, so the class must match the
// C++ type: System.Single for a four-byte float.
ambrel::Object* Float(float value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &value);
}

// The facts of a sandboxed store build on a named device, given to the
// session in place of the engine's.
struct FixedFacts : ambrel::Object
{
    String* GetAppVersion() { return Str("2.1"); }
    String* GetBundleIdentifier() { return Str("com.example.game"); }
    String* GetInstallMode() { return Str("store"); }
    // True here, because the device record carries the sandbox member only when the fact is true.
    bool IsSandboxed() { return true; }
    bool IsWebPlayer() { return false; }
    bool IsEditor() { return false; }
    // This count, the loaded level 2 and its name Intro come back in the levelLoaded event as
    // level_count, level_index and level_name.
    int32_t GetLevelCount() { return 7; }
    int32_t GetLoadedLevel() { return 2; }
    String* GetLoadedLevelName() { return Str("Intro"); }
    String* GetPlatformName() { return Str("TestPlatform"); }
    String* GetEngineVersion() { return Str("9.9"); }
    String* GetDeviceModel() { return Str("Tablet 4"); }
    String* GetDeviceUniqueIdentifier() { return Str("device-1"); }
    String* GetOperatingSystem() { return Str("TestOS 3"); }
    String* GetProcessorType() { return Str("TestCPU"); }
    // A number here, but the device record writes it as the text \"2048\".
    int32_t GetSystemMemorySize() { return 2048; }
    // A constant in place of a random number, so that the header, the state file and the handler's
    // start can be compared with 4242.
    int64_t NextSessionId() { return 4242; }
};

// A session of the tests: notes each operation with its arguments and
// answers with a result of its own.
std::vector<std::string> gSessionCalls;
// Stands in for the real session behind the static client. It has no pause, quit or level-loaded
// method, which is what shows that those messages are not forwarded to a session lacking them.
struct NotingSession : ambrel::Object
{
    // The result is the number of calls noted so far plus 10, so the first call after the list is
    // cleared answers 11 and the second 12. Each operation thereby gets a result of its own, and a
    // caller that returned a result not from this session would be noticed.
    AnalyticsResult Note(std::string call)
    {
        gSessionCalls.push_back(std::move(call));
        return AnalyticsResult(int32_t(gSessionCalls.size()) + 10);
    }
    // Not noted, so asking for the folder name does not shift the numbers that Note hands out.
    String* GetServiceFolderName() { return Str("NotingFolder"); }
    // Only the project identifier is noted; the client and the two other texts are accepted and
    // ignored.
    AnalyticsResult Start(String* id, ICloudServiceClient*, String*, String*)
    {
        return Note("Start " + ambrel::StringToUTF8(id));
    }
    AnalyticsResult SetUserId(String* id) { return Note("SetUserId " + ambrel::StringToUTF8(id)); }
    AnalyticsResult SetUserGender(int32_t code) { return Note("SetUserGender " + std::to_string(code)); }
    AnalyticsResult SetUserBirthYear(int32_t year) { return Note("SetUserBirthYear " + std::to_string(year)); }
    // The amount is cut to a whole number to keep the noted text short, so 3.0 is noted as 3. The
    // fourth argument is left unnamed and does not appear in the note.
    AnalyticsResult Transaction(String* product, double amount, String* currency, String*, String* signature)
    {
        return Note("Transaction " + ambrel::StringToUTF8(product) + " " + std::to_string(int(amount)) + " " +
                    ambrel::StringToUTF8(currency) + " " + ambrel::StringToUTF8(signature));
    }
    AnalyticsResult CustomEvent(String* name, Dictionary*) { return Note("CustomEvent " + ambrel::StringToUTF8(name)); }
};

// A cloud client of the tests: keeps the files in memory and notes the
// events queued and the handler's start.
struct MemoryClient : ambrel::Object
{
    using CloudServiceConfig = VeltoEngine::Cloud::Service::CloudServiceConfig;
    using CloudEventFlags = VeltoEngine::Cloud::Service::CloudEventFlags;
    // These are static, so they are shared by each instance and outlive a test. A test using the
    // client clears files and queued before its session starts, or it would read the state of an
    // earlier one.
    static inline std::map<std::string, std::string> files;
    static inline std::vector<std::string> queued;
    static inline std::string handlerStart;

    bool Initialize(String*) { return true; }
    // Joins the header and the two limits with spaces, so one comparison covers the three
    // arguments.
    bool StartEventHandler(String* header, int32_t events, int32_t seconds)
    {
        handlerStart = ambrel::StringToUTF8(header) + " " + std::to_string(events) + " " + std::to_string(seconds);
        return true;
    }
    bool PauseEventHandler(bool) { return true; }
    bool StopEventHandler() { return true; }
    bool StartEventDispatcher(CloudServiceConfig*, Dictionary*) { return true; }
    bool PauseEventDispatcher() { return true; }
    bool StopEventDispatcher() { return true; }
    void ResetNetworkRetryIndex() {}
    // The flags are written as a number directly in front of the text: an event queued with flags
    // 1 is noted as 1{...}.
    bool QueueEvent(String* text, CloudEventFlags flags)
    {
        queued.push_back(std::to_string(int(flags)) + ambrel::StringToUTF8(text));
        return true;
    }
    // The text comes with its length, so the copy is made by length and does not look for an
    // ending zero. It lands in the same list as QueueEvent's texts, so a test need not know which
    // of the two the session called.
    bool QueueEventText(const char* text, int32_t length, CloudEventFlags flags)
    {
        queued.push_back(std::to_string(int(flags)) + std::string(text, size_t(length)));
        return true;
    }
    bool SaveFileFromServer(String*, String*, Dictionary*, ambrel::Object*) { return true; }
    // A second save under the same name replaces the first, which is how a test sees a cached file
    // being emptied.
    bool SaveFile(String* name, String* text)
    {
        files[ambrel::StringToUTF8(name)] = ambrel::StringToUTF8(text);
        return true;
    }
    // A name never saved gives null, while a file saved with no text gives an empty string; the
    // two stay distinguishable to the session.
    String* RestoreFile(String* name)
    {
        const auto it = files.find(ambrel::StringToUTF8(name));
        return it == files.end() ? nullptr : Str(it->second.c_str());
    }
    String* GetServiceFolderName() { return Str("memory"); }
};
} // namespace

// These names must agree with the ones passed to DefineClass below, since both describe the same
// managed class.
AMBREL_MANAGED_NAME(MemoryClient, "Tests", "MemoryCloudClient")
AMBREL_MANAGED_NAME(FixedFacts, "Tests", "FixedAnalyticsFacts")
AMBREL_MANAGED_NAME(NotingSession, "Tests", "NotingAnalyticsSession")

AMBREL_REGISTER(AnalyticsTestFacts)
{
    using namespace ambrel;
    // Methods that fill the slots of a managed interface are virtual, so each one below is
    // registered as public and virtual.
    constexpr uint16_t kImplements = kMethodPublic | kMethodVirtual;
    DefineClass<FixedFacts>("AnalyticsTests.dll", "Tests", "FixedAnalyticsFacts")
        .Implements("VeltoEngine.Analytics", "IPlatformFacts")
        .Method<&FixedFacts::GetAppVersion>("GetAppVersion", kImplements)
        .Method<&FixedFacts::GetBundleIdentifier>("GetBundleIdentifier", kImplements)
        .Method<&FixedFacts::GetInstallMode>("GetInstallMode", kImplements)
        .Method<&FixedFacts::IsSandboxed>("IsSandboxed", kImplements)
        .Method<&FixedFacts::IsWebPlayer>("IsWebPlayer", kImplements)
        .Method<&FixedFacts::IsEditor>("IsEditor", kImplements)
        .Method<&FixedFacts::GetLevelCount>("GetLevelCount", kImplements)
        .Method<&FixedFacts::GetLoadedLevel>("GetLoadedLevel", kImplements)
        .Method<&FixedFacts::GetLoadedLevelName>("GetLoadedLevelName", kImplements)
        .Method<&FixedFacts::GetPlatformName>("GetPlatformName", kImplements)
        .Method<&FixedFacts::GetEngineVersion>("GetEngineVersion", kImplements)
        .Method<&FixedFacts::GetDeviceModel>("GetDeviceModel", kImplements)
        .Method<&FixedFacts::GetDeviceUniqueIdentifier>("GetDeviceUniqueIdentifier", kImplements)
        .Method<&FixedFacts::GetOperatingSystem>("GetOperatingSystem", kImplements)
        .Method<&FixedFacts::GetProcessorType>("GetProcessorType", kImplements)
        .Method<&FixedFacts::GetSystemMemorySize>("GetSystemMemorySize", kImplements)
        .Method<&FixedFacts::NextSessionId>("NextSessionId", kImplements);
    // The session reaches its client through ICloudServiceClient, so this class registers its
    // methods under the interface's names. A method added to the interface needs an entry here as
    // well as a body in MemoryClient.
    DefineClass<MemoryClient>("AnalyticsTests.dll", "Tests", "MemoryCloudClient")
        .Implements("VeltoEngine.Analytics", "ICloudServiceClient")
        .Method<&MemoryClient::Initialize>("Initialize", kImplements)
        .Method<&MemoryClient::StartEventHandler>("StartEventHandler", kImplements)
        .Method<&MemoryClient::PauseEventHandler>("PauseEventHandler", kImplements)
        .Method<&MemoryClient::StopEventHandler>("StopEventHandler", kImplements)
        .Method<&MemoryClient::StartEventDispatcher>("StartEventDispatcher", kImplements)
        .Method<&MemoryClient::PauseEventDispatcher>("PauseEventDispatcher", kImplements)
        .Method<&MemoryClient::StopEventDispatcher>("StopEventDispatcher", kImplements)
        .Method<&MemoryClient::ResetNetworkRetryIndex>("ResetNetworkRetryIndex", kImplements)
        .Method<&MemoryClient::QueueEvent>("QueueEvent", kImplements)
        .Method<&MemoryClient::QueueEventText>("QueueEventText", kImplements)
        .Method<&MemoryClient::SaveFileFromServer>("SaveFileFromServer", kImplements)
        .Method<&MemoryClient::SaveFile>("SaveFile", kImplements)
        .Method<&MemoryClient::RestoreFile>("RestoreFile", kImplements)
        .Method<&MemoryClient::GetServiceFolderName>("GetServiceFolderName", kImplements);
    // The lifecycle messages have no entry because IAnalyticsSession is implemented here without
    // them; the forwarding test relies on that.
    DefineClass<NotingSession>("AnalyticsTests.dll", "Tests", "NotingAnalyticsSession")
        .Implements("VeltoEngine.Analytics", "IAnalyticsSession")
        .Method<&NotingSession::GetServiceFolderName>("GetServiceFolderName", kImplements)
        .Method<&NotingSession::Start>("Start", kImplements)
        .Method<&NotingSession::SetUserId>("SetUserId", kImplements)
        .Method<&NotingSession::SetUserGender>("SetUserGender", kImplements)
        .Method<&NotingSession::SetUserBirthYear>("SetUserBirthYear", kImplements)
        .Method<&NotingSession::Transaction>("Transaction", kImplements)
        .Method<&NotingSession::CustomEvent>("CustomEvent", kImplements);
}

namespace
{
// The engine's client the session holds; null for a client of the tests.
CloudServiceClient* EngineClient(AnalyticsSession* session)
{
    // The class is compared exactly before the cast. A MemoryClient held by the session therefore
    // gives null instead of being read with the engine client's layout, and a session without a
    // client gives null too.
    ambrel::Object* client = session->m_Client;
    return client != nullptr && client->klass == ambrel::ClassOf<CloudServiceClient>()
               ? reinterpret_cast<CloudServiceClient*>(client)
               : nullptr;
}

// Gives each test its own documents folder, a clock that stands still, fresh managers and no
// session. The services and slots it replaces are process-wide, so TearDown has to undo what SetUp
// did, in an order where the network work ends before its transport goes.
class AnalyticsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
        SetAnalyticsClockForTests(&FixedNow);
        // Tests move the clock forward, so it goes back to its start before each one.
        gNow = 1700000000000;
        char pattern[] = "/tmp/velto-analytics-XXXXXX";
        gDocuments = mkdtemp(pattern);
        // The current pointer is kept so that TearDown can put it back.
        savedRoots = Service<const FileSystemRoots>::Get();
        // A copy of the roots in force with only the documents path changed; the other paths go on
        // working as before.
        roots = CurrentFileSystemRoots();
        roots.documentsPath = &Documents;
        Service<const FileSystemRoots>::Set(&roots);
        // The service keeps a pointer to this, so it is static and does not end with SetUp.
        static const WWWTransport kTransport{&CreateIPhoneWWW};
        savedTransport = Service<const WWWTransport>::Get();
        Service<const WWWTransport>::Set(&kTransport);
        manager = NewObject<CloudWebServicesManager>();
        SetManagerSlot(kCloudWebServicesManagerSlot, manager);
        settings = NewObject<::VeltoAnalyticsManager>();
        SetManagerSlot(kVeltoAnalyticsManagerSlot, settings);
        // Without a session in place, the next GetSession or start makes a new one, which then
        // sees this test's settings and folder.
        AnalyticsClient::s_Session = nullptr;
    }
    // The session's service is disposed first, while the session can still be reached through the
    // static client. Then the statics are cleared, the managers destroyed and the remaining
    // connections run out. The transport and the file system roots go back last.
    void TearDown() override
    {
        // The session's service lets go of its handler now: no finalizer runs
        // before the process ends.
        if (AnalyticsSession* session = AnalyticsClient::SupportedSession())
            if (CloudServiceClient* client = EngineClient(session); client != nullptr && client->m_Service != nullptr)
                client->m_Service->Dispose();
        AnalyticsClient::s_Session = nullptr;
        // The session hooked itself into this callback and into the sender below. Left in place,
        // they would carry the next test's events to a session that has ended.
        VeltoEngine::Application::s_ApplicationCallback = nullptr;
        VeltoEngine::Analytics::Analytics::s_Sender = nullptr;
        Game::EventTracker::trackers = nullptr;
        SetManagerSlot(kCloudWebServicesManagerSlot, nullptr);
        DestroySingleObject(manager);
        manager = nullptr; // the pump below must not step the destroyed manager
        SetManagerSlot(kVeltoAnalyticsManagerSlot, nullptr);
        DestroySingleObject(settings);
        settings = nullptr;
        // A connection still running could call back into what is about to be replaced, so the run
        // loop turns until the count is zero. The wait gives up after the default 20 seconds.
        PumpUntil([] { return curlnet::GetRunningConnectionCount() == 0; });
        Service<const WWWTransport>::Set(savedTransport);
        Service<const FileSystemRoots>::Set(savedRoots);
        SetAnalyticsClockForTests(nullptr);
        // Taking an error code keeps remove_all from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(gDocuments, ignored);
    }
    // Runs the main run loop and the cloud manager's update by hand, as no player loop is running
    // here. The condition is checked before the first step, so one already met returns at once.
    // The limit is measured on the real steady clock, because gNow does not move by itself. False
    // means the time ran out.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 20.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            uikit::RunLoop::Main().RunOnce(false);
            // The manager is null while TearDown waits for the connections; then only the run loop
            // turns.
            if (manager != nullptr)
                manager->Update();
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A started session: test mode with the given event endpoint.
    AnalyticsSession* StartSession(const std::string& eventUrl = std::string())
    {
        // Test mode alone would get past the Disabled refusal; the start needs at least one of
        // these two for that.
        settings->m_Enabled = true;
        settings->m_TestMode = true;
        // With the default empty address there is no collector, and the tests read the events from
        // the archive on disk.
        settings->m_TestEventUrl = eventUrl.c_str();
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(AnalyticsClient::StartWithProjectId(Str("proj")), AnalyticsResult::Ok);
        return AnalyticsClient::SupportedSession();
    }

    // Every event line archived so far (the flags in front as stored).
    std::string ArchivedLines()
    {
        // Joins the file e of each group folder. The directory is walked in no promised order, so
        // callers search the result for whole lines and do not rely on where a group stands. If
        // the archive folder does not exist, the error code turns the walk into an empty one and
        // the result is an empty text.
        std::string lines;
        // The folder proj is the project identifier StartSession passes; a session started under
        // another one would not be found here.
        const std::filesystem::path archive = gDocuments + "/Velto/proj/Analytics/ArchivedEvents";
        std::error_code ignored;
        for (const auto& group : std::filesystem::directory_iterator(archive, ignored))
        {
            std::ifstream in(group.path() / "e", std::ios::binary);
            lines += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return lines;
    }
    // Events reach the disk while the run loop turns, so the archive is read again after each
    // step, for up to five seconds. Wait for the event queued last before looking at the others.
    bool Archived(const std::string& text)
    {
        return PumpUntil([&] { return ArchivedLines().find(text) != std::string::npos; }, 5.0);
    }

    const FileSystemRoots* savedRoots = nullptr;
    const WWWTransport* savedTransport = nullptr;
    // The service holds a pointer to this copy, so it is a member and lives until TearDown has put
    // the saved roots back.
    FileSystemRoots roots;
    CloudWebServicesManager* manager = nullptr;
    ::VeltoAnalyticsManager* settings = nullptr;
};
} // namespace

TEST_F(AnalyticsClientTest, ValuesAreWrittenAsTheirJsonForms)
{
    // One dictionary with a value of each kind. The members come out in the order they were added,
    // not sorted: the inner object keeps z before a.
    Dictionary* values = NewValueDictionary();
    ambrel::DictionarySet(values, Str("s"), Str("a\"b"));
    ambrel::DictionarySet(values, Str("i"), BoxInt32(-3));
    ambrel::DictionarySet(values, Str("l"), BoxInt64(1700000000000));
    // Written as 0.1. Widened to a double first, the same float would come out as
    // 0.10000000149011612, so this checks that a single is written with its own precision.
    ambrel::DictionarySet(values, Str("f"), Float(0.1f));
    ambrel::DictionarySet(values, Str("d"), BoxDouble(4.5));
    ambrel::DictionarySet(values, Str("b"), BoxBool(false));
    ambrel::DictionarySet(values, Str("n"), nullptr);
    Dictionary* inner = NewValueDictionary();
    ambrel::DictionarySet(inner, Str("z"), BoxInt32(1));
    ambrel::DictionarySet(inner, Str("a"), BoxInt32(2));
    ambrel::DictionarySet(values, Str("o"), inner);
    EXPECT_EQ(Json(values), "{\"s\":\"a\\\"b\",\"i\":-3,\"l\":1700000000000,\"f\":0.1,\"d\":4.5,\"b\":false,\"n\":null,"
                            "\"o\":{\"z\":1,\"a\":2}}");
    EXPECT_EQ(Json(ambrel::New<JsonValueStore>()), "<unwritable>") << "a class of no JSON form";
}

TEST(AnalyticsPlatforms, TheClientLeavesOutItsPlatforms)
{
    // Of the 32 numbers tried, eight are left out. Both ends of the range 24 to 27 matter: 23 and
    // 28 have to be supported.
    for (int32_t platform = 0; platform < 32; ++platform)
    {
        const bool leftOut =
            platform == 3 || platform == 5 || platform == 9 || platform == 10 || (platform >= 24 && platform <= 27);
        EXPECT_EQ(AnalyticsClient::IsPlatformSupported(platform), !leftOut) << platform;
    }
}

// On a platform left out every operation is refused as not supported (not
// as "not started"), the folder name is the fixed one and no session or
// cloud service is made.
TEST_F(AnalyticsClientTest, TheUnsupportedSessionRefusesEveryOperation)
{
    // The session is put in place by hand, since the platform running the tests is a supported one
    // and would get the real session.
    AnalyticsClient::s_Session =
        static_cast<IAnalyticsSession*>(ambrel::NewObject(ambrel::ClassOf<UnsupportedAnalyticsSession>()));
    EXPECT_EQ(AnalyticsClient::StartWithProjectId(Str("proj")), AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(AnalyticsClient::CustomEvent(Str("LevelWon"), nullptr), AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(AnalyticsClient::SetUserId(Str("u")), AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(AnalyticsClient::SetUserGender(0), AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(AnalyticsClient::SetUserBirthYear(1990), AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(AnalyticsClient::Transaction(Str("p"), 1.0, Str("EUR"), nullptr, nullptr),
              AnalyticsResult::PlatformNotSupported);
    EXPECT_EQ(ambrel::StringToUTF8(AnalyticsClient::GetServiceFolderName()), "Unavailable");
    // The start must not have replaced the refusing session with a real one.
    EXPECT_EQ(AnalyticsClient::s_Session->klass, ambrel::ClassOf<UnsupportedAnalyticsSession>());
    EXPECT_EQ(AnalyticsClient::SupportedSession(), nullptr);
    EXPECT_EQ(VeltoEngine::Analytics::Analytics::s_Sender, nullptr) << "custom events of the engine API stay off";
}

// Session numbers use all 63 bits and are never negative; the platform's
// facts reach the header and the device record through the facts object.
// The static entry forwards each operation to the session it holds, whatever
// its class, and answers with the session's result; the lifecycle messages
// reach only a session that has one.
TEST_F(AnalyticsClientTest, TheClientForwardsEachOperationToTheSessionItHolds)
{
    // The list is static and the expected results count from its length, so a leftover entry would
    // shift each of them.
    gSessionCalls.clear();
    AnalyticsClient::s_Session = static_cast<IAnalyticsSession*>(ambrel::NewObject(ambrel::ClassOf<NotingSession>()));
    // A start with both settings off is refused as Disabled and would never reach the session.
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    // Results run from 11 to 16 in call order, matching the six notes expected below.
    EXPECT_EQ(int32_t(AnalyticsClient::StartWithProjectId(Str("proj"))), 11);
    EXPECT_EQ(int32_t(AnalyticsClient::SetUserId(Str("u-1"))), 12);
    EXPECT_EQ(int32_t(AnalyticsClient::SetUserGender(1)), 13);
    EXPECT_EQ(int32_t(AnalyticsClient::SetUserBirthYear(1990)), 14);
    EXPECT_EQ(int32_t(AnalyticsClient::Transaction(Str("gem"), 3.0, Str("EUR"), nullptr, Str("sig"))), 15);
    EXPECT_EQ(int32_t(AnalyticsClient::CustomEvent(Str("LevelWon"), nullptr)), 16);
    EXPECT_EQ(ambrel::StringToUTF8(AnalyticsClient::GetServiceFolderName()), "NotingFolder");
    // The session held has no methods for these three messages. They must neither fail nor add to
    // the noted calls.
    AnalyticsClient::OnApplicationPause(true);
    AnalyticsClient::OnLevelWasLoaded(1);
    AnalyticsClient::OnApplicationQuit();
    EXPECT_EQ(gSessionCalls,
              (std::vector<std::string>{"Start proj", "SetUserId u-1", "SetUserGender 1", "SetUserBirthYear 1990",
                                        "Transaction gem 3 EUR sig", "CustomEvent LevelWon"}));
    // A session of another class is in use, so asking for the real one gives null even though a
    // session is held.
    EXPECT_EQ(AnalyticsClient::SupportedSession(), nullptr);
}

TEST_F(AnalyticsClientTest, SessionNumbersFillSixtyThreeBits)
{
    // The real facts object is used here, not the fixed one, because its number generator is what
    // is tested.
    PlatformFacts* facts = ambrel::New<PlatformFacts>();
    std::set<int64_t> seen;
    bool high = false;
    for (int i = 0; i < 64; ++i)
    {
        const int64_t id = facts->NextSessionId();
        EXPECT_GE(id, 0);
        // 2^62 is the highest bit a non-negative 64-bit number can have. It is set in half of
        // evenly drawn numbers, so 64 draws without it would have a chance of one in 2^64. A
        // generator filling only the low bytes fails here.
        high = high || id >= (int64_t(1) << 62);
        seen.insert(id);
    }
    EXPECT_TRUE(high) << "the top bytes come from the generator too";
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(ambrel::StringToUTF8(facts->GetPlatformName()), "IPhonePlayer");
    EXPECT_NE(StartSession()->m_Facts, nullptr) << "the session holds its facts";
}

// The writer's own forms (plain texts, whole numbers, containers) against the
// library's forms for what it hands to the library (escapes, replacement of
// what is not UTF-8, floating point).
TEST_F(AnalyticsClientTest, TextsAndNumbersHaveTheLibrarysForms)
{
    // The middle unit is half of a surrogate pair without its partner, so it has no valid UTF-8
    // form.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b'};
    const char16_t tab[] = {u'x', u'\t', char16_t(1), u'\n'};
    // Each value stands next to its exact JSON text. The slash stays as it is while the backslash
    // is doubled, and valid UTF-8 passes through unescaped. A whole double keeps its decimal, 3.0,
    // which tells it from an integer. In the surrogate's expected text the literal is split before
    // the b, because b is a hex digit and would be read as part of the escape in front of it.
    const struct
    {
        ambrel::Object* value;
        const char* expected;
    } cases[] = {
        {Str(""), "\"\""},
        {Str("plain 3-13 ~"), "\"plain 3-13 ~\""},
        {Str("a/b"), "\"a/b\""},
        {Str("back\\slash"), "\"back\\\\slash\""},
        {ambrel::NewStringUTF16(tab, 4), "\"x\\t\\u0001\\n\""},
        {Str("caf\xC3\xA9 \xF0\x9F\x8E\xAF"), "\"caf\xC3\xA9 \xF0\x9F\x8E\xAF\""},
        // Each byte of the surrogate's three is replaced.
        {ambrel::NewStringUTF16(lone, 3), "\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b\""},
        {BoxInt64(INT64_MIN), "-9223372036854775808"},
        {BoxDouble(3.0), "3.0"},
        {BoxDouble(1e300), "1e+300"},
        {BoxDouble(-0.25), "-0.25"},
        {Float(4.5f), "4.5"},
        {BoxBool(true), "true"},
        {NewValueDictionary(), "{}"},
        {ambrel::NewList(ambrel::FindClass(ambrel::GetCorlib(), "System", "Object")), "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json(c.value), c.expected);
}

TEST_F(AnalyticsClientTest, RecordsAndTheSessionHeaderHaveTheirMembersInOrder)
{
    // The time member is the test clock's 1700000000000. It follows the type, and added members
    // come after both.
    AnalyticsEvent* event = ambrel::New<AnalyticsEvent>(Str(AnalyticsTexts::kCustomEvent), 0);
    event->Add(AnalyticsTexts::kCustomNameKey, Str("LevelWon"));
    EXPECT_EQ(ambrel::StringToUTF8(event->ToJson()), "{\"type\":\"custom\",\"t\":1700000000000,\"name\":\"LevelWon\"}");
    EXPECT_EQ(ambrel::StringToUTF8(ambrel::New<AnalyticsEvent>(Str("appStart"), 0)->ToJson()),
              "{\"type\":\"appStart\",\"t\":1700000000000}")
        << "a record of no other member";
    SessionInfo* info = ambrel::New<SessionInfo>(Str("proj"), Str("user"), Str("IPhonePlayer"));
    // Set by hand so that the header's number is known; in a started session it comes from the
    // facts object.
    info->m_SessionId = 42;
    EXPECT_EQ(ambrel::StringToUTF8(info->ToJson()),
              "{\"appid\":\"proj\",\"userid\":\"user\",\"sessionid\":42,\"platform\":\"IPhonePlayer\","
              "\"sdk_ver\":\"velto:5.2.3p1\"}");
}

TEST_F(AnalyticsClientTest, TheValueStoreTypesItsValuesAndComparesTextForms)
{
    // Whole numbers read from text are kept as 64-bit values, and the checks below follow from
    // that: a typed getter answers its default when the stored type is another one.
    JsonValueStore* store = ambrel::New<JsonValueStore, &JsonValueStore::CtorFromText>(
        Str("{\"n\":5,\"big\":4294967296,\"t\":\"x\",\"list\":[1,2],\"texts\":[\"a\",1],\"sec\":{\"k\":true}}"));
    EXPECT_EQ(store->GetLong(Str("n"), -1), 5);
    EXPECT_EQ(store->GetInt(Str("n"), -1), 5) << "a stored whole number is 64-bit, narrowed";
    // 4294967296 is 2^32, and cutting it to 32 bits would silently give 0. The getter has to raise
    // the overflow error instead; rfind at position 0 tests that the message starts with its name.
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { store->GetInt(Str("big"), 0); }).rfind("OverflowException", 0), 0u);
    EXPECT_EQ(store->GetString(Str("n"), nullptr), nullptr) << "no conversion between types";
    // One element that is no text spoils the whole list; the getter does not return the part that
    // fits.
    EXPECT_EQ(store->GetStringList(Str("texts"), nullptr), nullptr);
    ambrel::ArrayOf<int32_t>* list = store->GetIntArray(Str("list"), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->length, 2u);
    JsonValueStore* section = store->GetSection(Str("sec"));
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->GetBool(Str("k"), false));
    // Boxed as 32-bit and kept as it is, so the 64-bit getter finds another type and gives its
    // default of -1.
    store->Set(Str("m"), BoxInt32(7), false);
    EXPECT_EQ(store->GetLong(Str("m"), -1), -1) << "a 32-bit value set in this run is no 64-bit one";
    JsonValueStore* array = ambrel::New<JsonValueStore>();
    // A store is made of named members, so a top-level array is refused just like broken text.
    EXPECT_FALSE(array->Parse(Str("[1,2]")));
    EXPECT_FALSE(array->Parse(Str("{broken")));
}

TEST_F(AnalyticsClientTest, TheRemoteConfigurationAppliesItsSections)
{
    // Each case needs a configuration of its own, since Parse changes the object and keeps values
    // that the text does not mention.
    auto config = [] { return ambrel::New<AnalyticsConfig>(Str("IPhonePlayer"), nullptr, nullptr); };
    AnalyticsConfig* a = config();
    EXPECT_TRUE(a->Parse(Str("{\"analytics\":{\"enabled\":true,\"platforms\":[\"Other\"]}}")));
    // The text says enabled, but its platform list names only Other while the configuration was
    // made for IPhonePlayer; the list wins.
    EXPECT_FALSE(a->m_Enabled) << "a whitelist without the device's platform";
    AnalyticsConfig* b = config();
    // An empty list restricts nothing, unlike a list that names other platforms.
    EXPECT_TRUE(b->Parse(Str("{\"analytics\":{\"enabled\":true,\"platforms\":[]}}")));
    EXPECT_TRUE(b->m_Enabled);
    AnalyticsConfig* c = config();
    EXPECT_TRUE(c->Parse(Str("{\"analytics\":{\"connect\":{\"session_timeout\":0}}}")));
    // A timeout of 0 does not mean that sessions end at once: the value stays at its 1800000
    // milliseconds, half an hour.
    EXPECT_EQ(c->m_SessionTimeoutMs, 1800000);
    EXPECT_TRUE(c->Parse(Str("{\"analytics\":{\"connect\":{\"session_timeout\":60,\"network_timeouts\":[1,2],"
                             "\"event_handler\":{\"max_events_per_request\":4}},"
                             "\"events\":{\"custom_event\":{\"param_count\":2}}}}")));
    // The text gives seconds and the field holds milliseconds, so 60 becomes 60000.
    EXPECT_EQ(c->m_SessionTimeoutMs, 60000);
    EXPECT_EQ(c->m_RetryTimeouts->length, 2u);
    EXPECT_EQ(c->m_MaxEventsPerRequest, 4);
    EXPECT_EQ(c->m_MaxParameterCount, 2);
    AnalyticsConfig* d = config();
    EXPECT_TRUE(d->Parse(Str("[1,2,3]"))) << "an array applies nothing and counts as applied";
    EXPECT_TRUE(d->m_Enabled);
    // An empty text is no JSON at all and is refused, in contrast to the array above, which can be
    // read but has no sections to apply.
    EXPECT_FALSE(d->Parse(Str("")));
    EXPECT_TRUE(std::string(ambrel::StringToUTF8(d->m_EventUrl)).empty()) << "no endpoint is built in";
}

// The reader builds values recursively: arrays and objects nested deeper
// than the writer's limit are refused before anything is built, counted
// outside strings.
TEST_F(AnalyticsClientTest, TheReaderRefusesNestingDeeperThanTheWritersLimit)
{
    // Repeats the opening depth times, puts the inner text and closes as often: a depth of 2 with
    // brackets around 1 gives [[1]].
    auto nested = [](int depth, const char* open, const char* inner, const char* close)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Pairs a text at the limit with one a level deeper, for arrays and for objects. The object
    // cases are wrapped in one more object, so their inner depth is one less than the total. The
    // case of 100000 levels would need that many nested calls if it were built before it was
    // counted. The last two hold brackets inside a string, which do not count, and an escaped
    // quote, which must not be taken for the string's end.
    const struct
    {
        std::string text;
        bool readable;
    } cases[] = {
        {nested(kMaxJsonDepth, "[", "1", "]"), true},
        {nested(kMaxJsonDepth + 1, "[", "1", "]"), false},
        {"{\"k\":" + nested(kMaxJsonDepth - 1, "{\"a\":", "2", "}") + "}", true},
        {"{\"k\":" + nested(kMaxJsonDepth, "{\"a\":", "2", "}") + "}", false},
        {nested(100000, "[", "", "]"), false},
        {"[\"" + std::string(1000, '[') + "\"]", true},
        {"[\"\\\"" + std::string(1000, '{') + "\"]", true},
    };
    for (const auto& c : cases)
    {
        ambrel::Object* value = nullptr;
        EXPECT_EQ(TryReadJson(Str(c.text.c_str()), &value), c.readable) << c.text.substr(0, 80);
        // A refused text must leave the result null, so that a caller never sees a partly built
        // value.
        EXPECT_EQ(value != nullptr, c.readable) << c.text.substr(0, 80);
    }
}

// A configuration answer too deep to read is cached before it is read: at
// the next start it is refused with a warning and discarded, together with
// its tag (else the server would answer "not modified" for ever); a state
// file too deep to read gives a fresh state.
TEST_F(AnalyticsClientTest, ACachedConfigurationTooDeepToReadIsDiscardedWithItsTag)
{
    MemoryClient::files.clear();
    MemoryClient::queued.clear();
    // The brackets are balanced, so the text is well formed and only its depth can be the reason
    // for the refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    MemoryClient::files[AnalyticsTexts::kConfigFile] = "{\"analytics\":" + deep + "}";
    // The old user identifier stands before the deep part. It must not survive, as a state that
    // cannot be read is dropped whole.
    MemoryClient::files[AnalyticsTexts::kStateFile] = "{\"userid\":\"old\",\"x\":" + deep + "}";
    settings->m_Enabled = true;
    // Makes the session without starting it, which leaves room to exchange its facts before the
    // start reads them.
    AnalyticsClient::GetSession();
    AnalyticsSession* session = AnalyticsClient::SupportedSession();
    ASSERT_NE(session, nullptr);
    session->m_Facts = static_cast<IPlatformFacts*>(ambrel::NewObject(ambrel::ClassOf<FixedFacts>()));
    auto* client = static_cast<ICloudServiceClient*>(ambrel::NewObject(ambrel::ClassOf<MemoryClient>()));
    // Made after the set-up so that it holds only what the start logs.
    velto::test::ScopedLogCapture capture;
    ASSERT_EQ(session->Start(Str("proj"), client, nullptr, nullptr), AnalyticsResult::Ok);
    // The file is overwritten with an empty text, as the client interface has no call to delete
    // one.
    EXPECT_EQ(MemoryClient::files[AnalyticsTexts::kConfigFile], "");
    const std::string state = MemoryClient::files[AnalyticsTexts::kStateFile];
    EXPECT_EQ(state.find("\"old\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"config_etag\":\"\""), std::string::npos) << state;
    int warnings = 0;
    // Each entry adds 1 if it has either message and 0 otherwise, so the sum of 2 stands for the
    // configuration's warning and the state's.
    for (const velto::test::LogEntry& e : capture.Entries())
        warnings += e.message.find("Analytics: the cached configuration could not be read") != std::string::npos ||
                    e.message.find("Analytics: the stored state could not be read") != std::string::npos;
    EXPECT_EQ(warnings, 2);
    ASSERT_FALSE(MemoryClient::queued.empty()) << "the session started";
}

// The retry list's values are 32-bit: a number written with decimals
// converts to the nearest integer (halves to even), one outside the range
// raises the overflow error as a single value does; another type keeps the
// list in place.
TEST_F(AnalyticsClientTest, TheRetryListConvertsEachNumberToA32BitInteger)
{
    // Applies one retry list and answers with the resulting numbers joined by commas, with the
    // word overflow, or with the text of another error. ExceptionMessage gives an empty text when
    // nothing was thrown, and the list is read back in that case.
    auto apply = [](const char* list)
    {
        AnalyticsConfig* config = ambrel::New<AnalyticsConfig>(Str("IPhonePlayer"), nullptr, nullptr);
        const std::string text = std::string("{\"analytics\":{\"connect\":{\"network_timeouts\":") + list + "}}}";
        std::string error = bindingtest::ExceptionMessage([&] { config->Parse(Str(text.c_str())); });
        std::string values;
        for (uintptr_t i = 0; i < config->m_RetryTimeouts->length; ++i)
            values += (i > 0 ? "," : "") + std::to_string((*config->m_RetryTimeouts)[i]);
        if (error.empty())
            return values;
        return error.rfind("OverflowException", 0) == 0 ? std::string("overflow") : error;
    };
    // Rounding comes before the range check: 2147483647.4 rounds down to the largest 32-bit number
    // and is accepted, while 2147483647.5 would become 2147483648 and overflows. Halves go to the
    // even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. In the last case the second
    // element is a text, so the list the configuration was made with stays, and not even the
    // leading 1 is taken.
    const struct
    {
        const char* list;
        const char* result;
    } cases[] = {
        {"[7.0,30.0]", "7,30"},
        {"[2.5,3.5,-2.5,7.2,7.8]", "2,4,-2,7,8"},
        {"[2147483647,-2147483648]", "2147483647,-2147483648"},
        {"[2147483647.4]", "2147483647"},
        {"[5000000000]", "overflow"},
        {"[2147483648]", "overflow"},
        {"[1,-2147483649]", "overflow"},
        {"[1e300]", "overflow"},
        {"[2147483647.5]", "overflow"},
        {"[1,\"x\"]", "5,30,60,300,900,3600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apply(c.list), c.result) << c.list;
}

TEST_F(AnalyticsClientTest, CustomEventsAreCheckedInOrder)
{
    // No session has been started yet, and this answer comes before any check of the event itself.
    EXPECT_EQ(AnalyticsClient::CustomEvent(Str("e"), nullptr), AnalyticsResult::NotStarted);
    AnalyticsSession* session = StartSession();
    ASSERT_NE(session, nullptr);
    // Makes count parameters named k0, k1 and so on, each with a text of textLength characters.
    // Keys are two characters long up to k9, which the size sums below depend on.
    auto params = [](int count, int textLength)
    {
        Dictionary* d = NewValueDictionary();
        for (int i = 0; i < count; ++i)
            ambrel::DictionarySet(d, Str(("k" + std::to_string(i)).c_str()),
                                  Str(std::string(size_t(textLength), 'v').c_str()));
        return d;
    };
    EXPECT_EQ(session->CustomEvent(Str(""), nullptr), AnalyticsResult::InvalidArgument);
    // The longest name accepted is below 101 characters, and a longer one is refused rather than
    // cut.
    EXPECT_EQ(session->CustomEvent(Str(std::string(101, 'n').c_str()), nullptr), AnalyticsResult::LimitExceeded);
    // Eleven short parameters come to 34 characters, far below the size limit, so it must be their
    // number that is refused.
    EXPECT_EQ(session->CustomEvent(Str("e"), params(11, 1)), AnalyticsResult::TooManyParameters);
    // Ten keys of 2 characters and texts of 48: 500; one more character: 501.
    EXPECT_EQ(session->CustomEvent(Str("e"), params(10, 48)), AnalyticsResult::Ok);
    Dictionary* over = params(10, 48);
    // Setting k0 again replaces its text and does not add a parameter: 20 for the keys, nine texts
    // of 48 and one of 49 make 501.
    ambrel::DictionarySet(over, Str("k0"), Str(std::string(49, 'v').c_str()));
    EXPECT_EQ(session->CustomEvent(Str("e"), over), AnalyticsResult::LimitExceeded);
    Dictionary* wrong = NewValueDictionary();
    // A dictionary is no value a parameter may have, although the JSON writer could write it.
    ambrel::DictionarySet(wrong, Str("k"), NewValueDictionary());
    EXPECT_EQ(session->CustomEvent(Str("e"), wrong), AnalyticsResult::InvalidArgument);
    // 98 more fill the hour's 100 (the level-loaded event of the start is not counted).
    for (int i = 0; i < 98; ++i)
        ASSERT_EQ(session->CustomEvent(Str("e"), nullptr), AnalyticsResult::Ok) << i;
    // The hundredth accepted event: one from the size check, 98 from the loop and this one. The
    // refused events before it took nothing from the hour's count, or the limit would have been
    // reached earlier.
    EXPECT_EQ(session->CustomEvent(Str("e"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(session->CustomEvent(Str("e"), nullptr), AnalyticsResult::RateLimited);
    // Exactly one hour after the window opened is enough for a new one; no extra millisecond is
    // needed.
    gNow += 3600000;
    EXPECT_EQ(session->CustomEvent(Str("e"), nullptr), AnalyticsResult::Ok) << "a new window";
}

// An allocation inside the call may start a collection there, which stops the
// caller's frame for the whole marking.
TEST_F(AnalyticsClientTest, RecordingACustomEventAsksNothingOfTheManagedHeap)
{
    AnalyticsSession* session = StartSession();
    ASSERT_NE(session, nullptr);
    // The name, the keys and the values are made before measuring, because making them allocates
    // on the managed heap.
    String* name = Str("LevelWon");
    Dictionary* parameters = NewValueDictionary();
    ambrel::DictionarySet(parameters, Str("name"), Str("3-13"));
    ambrel::DictionarySet(parameters, Str("throwsLeft"), BoxInt32(2));
    ambrel::DictionarySet(parameters, Str("seconds"), Float(4.5f));
    ambrel::DictionarySet(parameters, Str("perfect"), BoxBool(true));
    // The first opens the hour's window.
    ASSERT_EQ(session->CustomEvent(name, parameters), AnalyticsResult::Ok);
    // The difference is taken over twenty calls with a text, an integer, a float and a truth
    // value, so none of these may be boxed or turned into a managed string on the way to the
    // client.
    const int64_t before = ambrel::GetTotalAllocatedBytes();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(session->CustomEvent(name, parameters), AnalyticsResult::Ok) << i;
    EXPECT_EQ(ambrel::GetTotalAllocatedBytes() - before, 0);
    // The window's count still limits the hour: 79 more fill its 100.
    for (int i = 0; i < 79; ++i)
        ASSERT_EQ(session->CustomEvent(name, nullptr), AnalyticsResult::Ok) << i;
    EXPECT_EQ(session->CustomEvent(name, nullptr), AnalyticsResult::RateLimited);
}

TEST_F(AnalyticsClientTest, TheParameterSizeCountsEachValuesTextForm)
{
    AnalyticsSession* session = StartSession();
    ASSERT_NE(session, nullptr);
    // The C++ type of the value has to match the named system class, so the cases below cast each
    // number explicitly.
    auto box = [](const char* name, const auto& value)
    { return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", name), &value); };
    // A value and the length of its text form: the key "k" and a filler
    // text under "f" make 500 with it (accepted), 501 with one more.
    const struct
    {
        const char* label;
        ambrel::Object* value;
        int length;
    } cases[] = {
        {"int32", BoxInt32(-12), 3},
        {"int64", BoxInt64(1700000000000), 13},
        {"uint64", box("UInt64", uint64_t(18446744073709551615ull)), 20},
        {"byte", box("Byte", uint8_t(255)), 3},
        {"sbyte", box("SByte", int8_t(-128)), 4},
        {"int16", box("Int16", int16_t(-32768)), 6},
        {"true", BoxBool(true), 4},
        {"false", BoxBool(false), 5},
        {"char", box("Char", char16_t(u'x')), 1},
        {"single", Float(4.5f), 3},
        {"double", BoxDouble(0.1), 3},
        {"text", Str("abc"), 3},
    };
    for (const auto& c : cases)
    {
        // Each value is tried twice, exactly at the limit and one character over it, so a length
        // counted wrongly by one in either direction fails.
        for (const int extra : {0, 1})
        {
            Dictionary* parameters = NewValueDictionary();
            ambrel::DictionarySet(parameters, Str("k"), c.value);
            // The two keys take 2 characters, which leaves 498. For -12, of length 3, the filler
            // is 495 long and the sum 2 + 3 + 495 = 500; with extra at 1 it is 501.
            ambrel::DictionarySet(parameters, Str("f"), Str(std::string(size_t(498 - c.length + extra), 'v').c_str()));
            EXPECT_EQ(session->CustomEvent(Str("e"), parameters),
                      extra == 0 ? AnalyticsResult::Ok : AnalyticsResult::LimitExceeded)
                << c.label << (extra == 0 ? " at the limit" : " one over");
        }
    }
}

TEST_F(AnalyticsClientTest, CustomEventsOfAnyTextAreArchivedAsTheirRecordsUTF8)
{
    AnalyticsSession* session = StartSession();
    ASSERT_NE(session, nullptr);
    Dictionary* parameters = NewValueDictionary();
    // The text has both a character of two UTF-8 bytes, which is written as it is, and a newline,
    // which has to be escaped: a raw one would split the record, since each archived record ends
    // with a line end.
    ambrel::DictionarySet(parameters, Str("ville"), Str("Z\xC3\xBCrich\n"));
    ambrel::DictionarySet(parameters, Str("tab"), Str("a\tb"));
    ASSERT_EQ(session->CustomEvent(Str("Niv \"\xC3\xA9\""), parameters), AnalyticsResult::Ok);
    ASSERT_EQ(session->CustomEvent(Str("plain"), nullptr), AnalyticsResult::Ok);
    // The pause closes the open group. Without it the events would stay in memory and the wait
    // below would run out.
    AnalyticsClient::OnApplicationPause(true);
    // This event was queued last, so once it is on disk the one before it can be looked for too.
    ASSERT_TRUE(Archived("plain"));
    const std::string lines = ArchivedLines();
    const std::string t = "\"t\":1700000000000";
    // The search starts at the opening brace, so flags stored in front of a record do not matter,
    // and it ends with the line end, so nothing may follow the last member.
    EXPECT_NE(lines.find("{\"type\":\"custom\"," + t +
                         ",\"name\":\"Niv \\\"\xC3\xA9\\\"\",\"custom_params\":{\"ville\":\"Z\xC3\xBCrich\\n\","
                         "\"tab\":\"a\\tb\"}}\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("{\"type\":\"custom\"," + t + ",\"name\":\"plain\"}\n"), std::string::npos) << lines;
}

TEST_F(AnalyticsClientTest, WithoutTestModeOrAHumanTheClientIsDisabled)
{
    // With both settings off the start is refused, and the refusal leaves no started session
    // behind: the next event is answered with NotStarted.
    settings->m_Enabled = false;
    settings->m_TestMode = false;
    EXPECT_EQ(AnalyticsClient::StartWithProjectId(Str("proj")), AnalyticsResult::Disabled);
    EXPECT_EQ(AnalyticsClient::CustomEvent(Str("e"), nullptr), AnalyticsResult::NotStarted);
    // Test mode is enough to get past the first refusal while m_Enabled stays off. What fails then
    // is the empty project identifier.
    settings->m_TestMode = true;
    EXPECT_EQ(AnalyticsClient::StartWithProjectId(Str("")), AnalyticsResult::InvalidArgument);
}

TEST_F(AnalyticsClientTest, TheGamesLevelEventsArriveAtTheCollectorAsBatches)
{
    webtest::TestHttpServer server;
    // The default response accepts the posts; without an answer for this path the batches would
    // not count as delivered.
    server.Set("/collect", webtest::HttpResponse());
    AnalyticsSession* session = StartSession(server.Url("/collect"));
    ASSERT_NE(session, nullptr);
    // Taken from the running session, because its user and session identifiers are random. It is
    // the common part expected in both posts.
    const std::string header = ambrel::StringToUTF8(session->m_SessionInfo->ToJson());
    Game::EventTracker::RegisterAnalyticsTracker();
    Game::EventTracker::LevelStarted(Str("1-1"));
    // The third argument, 2, has no member in the expected event: 1 arrives as throwsLeft, 3 as
    // extra and 4.5 as seconds.
    Game::EventTracker::LevelWon(Str("1-1"), 1, 2, 3, 4.5f);
    Game::EventTracker::LevelLost(Str("1-2"), 2, 0.25f);
    AnalyticsClient::OnApplicationPause(true); // the group closes; the dispatcher posts it
    // Copies the request bodies in the order of arrival. It is called again on each step of the
    // wait, as the server's list grows meanwhile.
    auto posts = [&]
    {
        std::vector<std::string> bodies;
        for (const auto& request : server.Requests())
            bodies.emplace_back(request.body.begin(), request.body.end());
        return bodies;
    };
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            const auto bodies = posts();
            // The level's name as a value: the session's random user id may
            // hold the characters 1-2 too.
            return !bodies.empty() && bodies.back().find("\"name\":\"1-2\"") != std::string::npos;
        }))
        << ::testing::PrintToString(posts());
    // The session start closes its own group; the pause flushes the rest.
    // The device facts (of this machine) go first in the second group and
    // are checked by the device-information test.
    std::vector<std::string> bodies = posts();
    // An ASSERT, because the code below reads bodies[1].
    ASSERT_EQ(bodies.size(), 2u) << ::testing::PrintToString(bodies);
    // The shortest match from the device record's start to the end of its changed list. It takes
    // in the comma that follows, so cutting it out leaves a well-formed event list.
    const std::regex device("\\{\"type\":\"deviceInfo\".*?\"changed\":\\[[^\\]]*\\]\\},");
    EXPECT_TRUE(std::regex_search(bodies[1], device)) << bodies[1];
    bodies[1] = std::regex_replace(bodies[1], device, "", std::regex_constants::format_first_only);
    const std::string t = "\"t\":1700000000000";
    const std::string prefix = "{\"common\":" + header + ",\"events\":[";
    // The values 4.5 and 0.25 are exact in binary, so their texts do not depend on rounding. The
    // level facts are zero and empty because no level is loaded in the test program.
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          prefix + "{\"type\":\"appStart\"," + t + "}]}",
                          prefix + "{\"type\":\"custom\"," + t +
                              ",\"name\":\"levelLoaded\",\"custom_params\":{\"level_index\":0,\"level_count\":0,"
                              "\"level_name\":\"\"}},"
                              "{\"type\":\"custom\"," +
                              t +
                              ",\"name\":\"LevelStarted\",\"custom_params\":{\"name\":\"1-1\"}},"
                              "{\"type\":\"custom\"," +
                              t +
                              ",\"name\":\"LevelWonEvent\",\"custom_params\":{\"name\":\"1-1\",\"throwsLeft\":1,"
                              "\"seconds\":4.5,\"extra\":3}},"
                              "{\"type\":\"custom\"," +
                              t + ",\"name\":\"LevelLost\",\"custom_params\":{\"name\":\"1-2\",\"seconds\":0.25}}]}"}));
}

TEST_F(AnalyticsClientTest, UserFactsAreSentOnceEachAndTransactionsCarryTheirReceipt)
{
    EXPECT_EQ(AnalyticsClient::SetUserId(Str("u1")), AnalyticsResult::NotStarted);
    StartSession();
    const std::string t = "\"t\":1700000000000";
    EXPECT_EQ(AnalyticsClient::SetUserId(Str("u1")), AnalyticsResult::Ok);
    // Accepted again, though nothing new is sent; the result alone does not show the difference,
    // so the archive is searched below.
    EXPECT_EQ(AnalyticsClient::SetUserId(Str("u1")), AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsClient::SetUserId(Str(std::string(101, 'u').c_str())), AnalyticsResult::LimitExceeded);
    // 5 is accepted and not refused; the record below carries it as U.
    EXPECT_EQ(AnalyticsClient::SetUserGender(5), AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsClient::SetUserBirthYear(1990), AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsClient::SetUserBirthYear(1990), AnalyticsResult::Ok);
    // No pause is needed here: these records are stored with the flags (2) and reach the disk by
    // themselves. The birth year was set last, so the others are there as well.
    ASSERT_TRUE(Archived("birth_year"));
    const std::string lines = ArchivedLines();
    const std::string user = "(2){\"type\":\"userInfo\"," + t + ",\"custom_userid\":\"u1\"}\n";
    EXPECT_NE(lines.find(user), std::string::npos) << lines;
    // The first and the last place found are the same exactly when the line occurs once.
    EXPECT_EQ(lines.find(user), lines.rfind(user)) << "the same id is sent once";
    EXPECT_NE(lines.find("(2){\"type\":\"userInfo\"," + t + ",\"sex\":\"U\"}\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("\"birth_year\":1990"), lines.rfind("\"birth_year\":1990"))
        << "a year set in this run is not sent again";

    // This transaction and the next are refused and use up no number: the first accepted one below
    // has transactionid 1.
    EXPECT_EQ(AnalyticsClient::Transaction(Str(std::string(101, 'p').c_str()), 1.0, Str("EUR"), nullptr, nullptr),
              AnalyticsResult::LimitExceeded);
    EXPECT_EQ(AnalyticsClient::Transaction(Str("p"), 1.0, Str(""), nullptr, nullptr), AnalyticsResult::InvalidArgument);
    EXPECT_EQ(AnalyticsClient::Transaction(Str("p1"), 0.99, Str("EUR"), nullptr, nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(AnalyticsClient::Transaction(Str("p2"), 2.5, Str("EUR"), nullptr, Str("sig")), AnalyticsResult::Ok);
    ASSERT_TRUE(Archived("p2"));
    const std::string all = ArchivedLines();
    // Neither a receipt nor a signature was given, so the record has no receipt member at all, not
    // an empty one.
    EXPECT_NE(all.find("(1){\"type\":\"transaction\"," + t +
                       ",\"productid\":\"p1\",\"amount\":0.99,\"currency\":\"EUR\",\"transactionid\":1}\n"),
              std::string::npos)
        << all;
    // A signature alone is enough for the receipt object. It holds only what was given and stands
    // before the product.
    EXPECT_NE(all.find("(1){\"type\":\"transaction\"," + t +
                       ",\"receipt\":{\"signature\":\"sig\"},\"productid\":\"p2\",\"amount\":2.5,"
                       "\"currency\":\"EUR\",\"transactionid\":2}\n"),
              std::string::npos)
        << all;
}

// The identifier arrives through the engine's application callback; a new
// one is stored and sent with only its key as changed, the same one is not.
TEST_F(AnalyticsClientTest, ANewAdvertisingIdentifierIsStoredAndSentOnce)
{
    AnalyticsSession* session = StartSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(VeltoEngine::Application::s_ApplicationCallback, nullptr) << "the session handles the callback";
    // Calls the delegate as the runtime does: an object argument is passed as its own pointer, a
    // value type by its address. An exception thrown by the handler comes back through the last
    // argument and would otherwise go unnoticed.
    auto deliver = [](const char* identifier, bool tracking)
    {
        void* args[] = {Str(identifier), &tracking};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(VeltoEngine::Application::s_ApplicationCallback, args, &exception);
        EXPECT_EQ(exception, nullptr);
    };
    deliver("ad-1", false);
    deliver("ad-1", false);
    EXPECT_EQ(session->OnAdvertisingIdentifier(Str(""), true), AnalyticsResult::InvalidArgument);
    // The same identifier with another tracking flag is accepted, but it is not news: nothing is
    // sent, and the stored flag stays false as checked below.
    EXPECT_EQ(session->OnAdvertisingIdentifier(Str("ad-1"), true), AnalyticsResult::Ok);
    ASSERT_TRUE(Archived("ad-1"));
    const std::string lines = ArchivedLines();
    const std::string sent =
        "(2){\"type\":\"deviceInfo\",\"t\":1700000000000,\"adsid\":\"ad-1\",\"ads_tracking\":false,\"changed\":[\"adsid\"]}\n";
    EXPECT_NE(lines.find(sent), std::string::npos) << lines;
    EXPECT_EQ(lines.find("\"adsid\":\"ad-1\""), lines.rfind("\"adsid\":\"ad-1\"")) << "the same identifier is sent once";
    EXPECT_EQ(ambrel::StringToUTF8(session->m_Values->GetString(Str("adsid"), Str(""))), "ad-1");
    // The default is true, the opposite of what was delivered, so false can only come from the
    // store. The empty default above does the same for the identifier.
    EXPECT_FALSE(session->m_Values->GetBool(Str("ads_tracking"), true));
    // State 0 is that of a session that has quit; even a new identifier is then refused.
    session->m_State = 0;
    EXPECT_EQ(session->OnAdvertisingIdentifier(Str("ad-2"), true), AnalyticsResult::NotStarted);
}

TEST_F(AnalyticsClientTest, TheFirstStartSendsTheDeviceFactsWithEveryTrackedFactAsChanged)
{
    StartSession();
    ASSERT_TRUE(Archived("deviceInfo"));
    const std::string lines = ArchivedLines();
    const size_t at = lines.find("(2){\"type\":\"deviceInfo\",\"t\":1700000000000,\"platform\":\"IPhonePlayer\",");
    ASSERT_NE(at, std::string::npos) << lines;
    // Cuts out the one record up to its line end, so that a member of another event cannot satisfy
    // or upset the checks below.
    const std::string event = lines.substr(at, lines.find('\n', at) - at);
    // Texts with a value and flags that are true: here the processor and the
    // client version (no application version, not sandboxed, no debug build).
    EXPECT_NE(event.find("\"changed\":[\"cpu\",\"sdk_ver\"]}"), std::string::npos) << event;
    // The memory size is looked for with the quote that opens its value, since it is written as a
    // text and not as a number.
    for (const char* key : {"\"deviceid\":", "\"system_memory_size\":\"", "\"engine_ver\":\"5.2.3p1\"",
                            "\"debug_device\":false", "\"cpu\":", "\"os_ver\":"})
        EXPECT_NE(event.find(key), std::string::npos) << key << " in " << event;
    EXPECT_EQ(event.find("\"sandbox\""), std::string::npos) << "added only when true";
    EXPECT_EQ(event.find("\"adsid\""), std::string::npos) << "no advertising identifier on this player";
    // Nothing changed on the next start: no second device event.
    AnalyticsClient::SupportedSession()->Stop();
    // The old service has to let go before a second session opens the same folder. The documents
    // folder stays, so the new session finds the facts stored by the first.
    EngineClient(AnalyticsClient::SupportedSession())->m_Service->Dispose();
    AnalyticsClient::s_Session = nullptr;
    StartSession();
    // The condition is never met, so this just runs the loop for 0.2 seconds. There is no event to
    // wait for when the point is that none comes.
    PumpUntil([] { return false; }, 0.2);
    const std::string again = ArchivedLines();
    EXPECT_EQ(again.find("deviceInfo"), again.rfind("deviceInfo"));
}

TEST_F(AnalyticsClientTest, TheSessionReportsTheFactsItIsGiven)
{
    AnalyticsClient::GetSession();
    AnalyticsSession* session = AnalyticsClient::SupportedSession();
    ASSERT_NE(session, nullptr);
    // The facts are exchanged between making and starting the session, as the start reads them for
    // the header and the device record.
    session->m_Facts = static_cast<IPlatformFacts*>(ambrel::NewObject(ambrel::ClassOf<FixedFacts>()));
    // The start has to use the session already there; a new one would come with the engine's
    // facts.
    ASSERT_EQ(StartSession(), session);
    EXPECT_EQ(session->m_SessionInfo->m_SessionId, 4242);
    EXPECT_EQ(ambrel::StringToUTF8(session->m_SessionInfo->m_Platform), "TestPlatform");
    AnalyticsClient::OnApplicationPause(true); // the open group is saved
    ASSERT_TRUE(Archived("levelLoaded"));
    const std::string lines = ArchivedLines();
    // Every tracked fact changed on the first start, in the session's order.
    const std::string client = ambrel::StringToUTF8(session->m_SessionInfo->m_ClientVersion);
    // Four facts count as changed: the three texts and the sandbox flag, which is true. The debug
    // flag is false and so not listed, although its member is written.
    EXPECT_NE(lines.find("(2){\"type\":\"deviceInfo\",\"t\":1700000000000,\"platform\":\"TestPlatform\","
                         "\"deviceid\":\"device-1\",\"system_memory_size\":\"2048\",\"engine_ver\":\"9.9\","
                         "\"app_name\":\"com.example.game\",\"app_install_mode\":\"store\",\"sandbox\":true,"
                         "\"debug_device\":false,\"model\":\"Tablet 4\",\"cpu\":\"TestCPU\",\"os_ver\":\"TestOS 3\","
                         "\"app_ver\":\"2.1\",\"changed\":[\"app_ver\",\"cpu\",\"sdk_ver\",\"sandbox\"]}\n"),
              std::string::npos)
        << lines;
    // The level facts come through the same facts object, and the loaded level is reported
    // although no level message was sent.
    EXPECT_NE(lines.find("{\"type\":\"custom\",\"t\":1700000000000,\"name\":\"levelLoaded\",\"custom_params\":{"
                         "\"level_index\":2,\"level_count\":7,\"level_name\":\"Intro\"}}"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(client.empty());
}

// The session reaches the cloud only through the client it is given: its
// state file, the handler's start and the events all go to this one.
TEST_F(AnalyticsClientTest, TheSessionUsesTheCloudClientItIsGiven)
{
    // The static file map may still hold the state of an earlier test, which this session would
    // take over.
    MemoryClient::files.clear();
    MemoryClient::queued.clear();
    settings->m_Enabled = true;
    AnalyticsClient::GetSession();
    AnalyticsSession* session = AnalyticsClient::SupportedSession();
    ASSERT_NE(session, nullptr);
    session->m_Facts = static_cast<IPlatformFacts*>(ambrel::NewObject(ambrel::ClassOf<FixedFacts>()));
    auto* client = static_cast<ICloudServiceClient*>(ambrel::NewObject(ambrel::ClassOf<MemoryClient>()));
    // Started directly and not through the static client, because only this call lets the test
    // hand over a cloud client.
    ASSERT_EQ(session->Start(Str("proj"), client, nullptr, nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(session->CustomEvent(Str("LevelWon"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(ambrel::StringToUTF8(session->GetServiceFolderName()), "memory");
    // The two numbers are the limits passed at the start: 300 events and 300 seconds.
    EXPECT_EQ(MemoryClient::handlerStart, ambrel::StringToUTF8(session->m_SessionInfo->ToJson()) + " 300 300");
    // An ASSERT, as the list must not be empty for the two checks below. They look only at the
    // first event, queued with flags 1, and the last, queued with flags 0.
    ASSERT_GE(MemoryClient::queued.size(), 4u);
    EXPECT_EQ(MemoryClient::queued[0], "1{\"type\":\"appStart\",\"t\":1700000000000}");
    EXPECT_EQ(MemoryClient::queued.back(), "0{\"type\":\"custom\",\"t\":1700000000000,\"name\":\"LevelWon\"}");
    const std::string state = MemoryClient::files[AnalyticsTexts::kStateFile];
    EXPECT_NE(state.find("\"sessionid\":4242"), std::string::npos) << state;
    // The archive folder was never made, which ArchivedLines gives as an empty text.
    EXPECT_EQ(ArchivedLines(), "") << "nothing reached the engine's cloud service";
}

TEST_F(AnalyticsClientTest, TheRunOnLoadMethodsOfThePlayerAreFoundByName)
{
    // The look-ups below search the assemblies named here, so each assembly in the table has to be
    // listed.
    bindingtest::UseScriptAssemblies({"VeltoEngine.dll", "VeltoEngine.Analytics.dll", Game::kGameAssembly});
    // The data build's start-up list names these: the client's start, then
    // the game's tracker registration.
    const struct
    {
        const char* assembly;
        const char* nameSpace;
        const char* className;
        const char* method;
    } methods[] = {
        {"VeltoEngine.Analytics.dll", "VeltoEngine.Analytics", "AnalyticsClient", "StartOnLoad"},
        {Game::kGameAssembly, "Game", "EventTracker", "RegisterAnalyticsTracker"},
    };
    for (const auto& m : methods)
    {
        ScriptingClassPtr klass = FindScriptingClass(m.assembly, m.nameSpace, m.className);
        // An ASSERT, because the method look-up that follows needs the class.
        ASSERT_NE(klass, nullptr) << m.className;
        EXPECT_NE(FindScriptingMethod(klass, m.method, -1), nullptr) << m.method;
    }
    Game::EventTracker::RegisterAnalyticsTracker();
    // The order counts too: the analytics tracker has to be the second, which the next check reads
    // by its index.
    ASSERT_EQ(Game::EventTracker::trackers->length, 2u) << "the log tracker, then the analytics tracker";
    EXPECT_EQ((*Game::EventTracker::trackers)[1]->klass->name, "AnalyticsTracker");
}

TEST_F(AnalyticsClientTest, TheHiddenComponentHandsTheApplicationMessagesToTheSession)
{
    bindingtest::UseScriptAssemblies({"VeltoEngine.dll", "VeltoEngine.Analytics.dll"});
    AnalyticsSession* session = StartSession();
    // The session made one when it was made; this one is made the same way.
    AnalyticsActivityComponent* component = AnalyticsActivityComponent::Create(session);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(VeltoEngine::GameObject::Find(Str(AnalyticsActivityComponent::kObjectName)), nullptr);
    // Both sides are cast to the common base, because the component holds its session by another
    // type than the pointer here.
    EXPECT_EQ(static_cast<ambrel::Object*>(component->m_Session), static_cast<ambrel::Object*>(session));
    // Sent as the engine sends its messages: by name, to the component.
    auto send = [&](const char* message, std::initializer_list<bool> argument)
    {
        // Finds the method by its name on the component's own class. If it is missing, the ASSERT
        // leaves only this helper, and the checks after the call fail in turn.
        ScriptingInvocation call =
            ScriptingInvocation::ConstructForObject(reinterpret_cast<ScriptingObjectPtr>(component), message);
        ASSERT_NE(call.method, nullptr) << message;
        for (bool value : argument)
            call.arguments.AddBool(value);
        call.Invoke();
    };
    // 90000 milliseconds pass between the start and the pause, which the session adds up as 90
    // seconds.
    gNow += 90000;
    send("OnApplicationPause", {true});
    // The state goes from 1, running, to 2 on a pause, back to 1 on resuming and to 0 on quitting.
    EXPECT_EQ(session->m_State, 2);
    EXPECT_EQ(session->m_TotalPlaySeconds, 90) << "the pause counts the play time since the last activity";
    send("OnApplicationPause", {false});
    EXPECT_EQ(session->m_State, 1);
    send("OnApplicationQuit", {});
    EXPECT_EQ(session->m_State, 0);
}
