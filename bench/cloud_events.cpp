// Recording one analytics event on the main thread (a level-won custom event
// of four parameters: checks, the record, its JSON text and the hand-over to
// the cloud service's job thread), against building and writing the same
// JSON with the JSON library directly. The cloud service posts to a slow
// loopback collector meanwhile: the longest single call shows that the main
// thread never waits for the network or the disk.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/Foundation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/base/Service.h"
#include "core/files/LocalFileSystem.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
const bool kCounting = (StartCounting(), true);
using namespace VeltoEngine::Analytics;

std::string gDocuments;
EngineString Documents()
{
    return gDocuments.c_str();
}

// A collector that takes 200 ms to answer each post.
struct SlowCollector
{
    int listener = -1;
    int port = 0;
    std::atomic<int> posts{0};
    void Start()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        listen(listener, 16);
        std::thread(
            [this]
            {
                for (;;)
                {
                    const int client = accept(listener, nullptr, nullptr);
                    if (client < 0)
                        return;
                    std::thread(
                        [this, client]
                        {
                            char buffer[65536];
                            std::string request;
                            while (request.find("\r\n\r\n") == std::string::npos)
                            {
                                const ssize_t n = read(client, buffer, sizeof(buffer));
                                if (n <= 0)
                                    break;
                                request.append(buffer, size_t(n));
                            }
                            std::this_thread::sleep_for(std::chrono::milliseconds(200));
                            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                            (void)!write(client, reply, sizeof(reply) - 1);
                            close(client);
                            ++posts;
                        })
                        .detach();
                }
            })
            .detach();
    }
};

SlowCollector gCollector;
CloudWebServicesManager* gManager = nullptr;
FileSystemRoots gRoots;

ambrel::Dictionary* LevelWonPayload()
{
    // The caller knows its classes; looked up once.
    static ambrel::Class* const single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    ambrel::Dictionary* payload = NewValueDictionary();
    float time = 4.5f;
    ambrel::DictionarySet(payload, ambrel::NewString("name"), ambrel::NewString("3-13"));
    ambrel::DictionarySet(payload, ambrel::NewString("throwsLeft"), BoxInt32(2));
    ambrel::DictionarySet(payload, ambrel::NewString("seconds"), ambrel::Box(single, &time));
    ambrel::DictionarySet(payload, ambrel::NewString("extra"), BoxInt32(3));
    return payload;
}

// The frame's own work meanwhile: the run loop and the services' step.
void Frame()
{
    uikit::RunLoop::Main().RunOnce(false);
    gManager->Update();
}

void BM_RecordCustomEvent(benchmark::State& state)
{
    ambrel::String* name = ambrel::NewString("LevelWonEvent");
    double longest = 0.0;
    const long before = g_Allocations.load();
    int64_t events = 0;
    for (auto _ : state)
    {
        ambrel::Dictionary* payload = LevelWonPayload();
        const auto start = std::chrono::steady_clock::now();
        const AnalyticsResult result = AnalyticsClient::CustomEvent(name, payload);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, seconds);
        benchmark::DoNotOptimize(result);
        if (++events % 64 == 0)
        {
            state.PauseTiming();
            Frame();
            state.ResumeTiming();
        }
    }
    state.counters["allocations_per_event"] =
        benchmark::Counter(double(g_Allocations.load() - before) / double(events ? events : 1));
    state.counters["longest_call_ms"] = benchmark::Counter(longest * 1000.0);
    state.counters["posts_answered"] = benchmark::Counter(gCollector.posts.load());
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_RecordCustomEvent)->MinTime(2.0);

// The calling thread's switches (given up, taken away) and page faults.
struct ThreadUsage
{
    long waits, preemptions, faults;
};
ThreadUsage CurrentThreadUsage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

// The same calls, each one watched: its wall time, its own CPU time and
// whether the thread gave up the processor inside it (a lock or a file: the
// call waited). A long wall time with short CPU and no wait is the machine
// running something else on the core, not the engine blocking; under load
// the wall figure of the row above holds both.
void BM_RecordCustomEventWatched(benchmark::State& state)
{
    ambrel::String* name = ambrel::NewString("LevelWonEvent");
    double longestWall = 0.0;
    double longestCpu = 0.0;
    int64_t waited = 0, preempted = 0, faulted = 0;
    long longestFaults = 0, longestPreemptions = 0;
    int64_t events = 0;
    for (auto _ : state)
    {
        ambrel::Dictionary* payload = LevelWonPayload();
        const ThreadUsage before = CurrentThreadUsage();
        const double cpu = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AnalyticsClient::CustomEvent(name, payload));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longestCpu = std::max(longestCpu, ThreadSeconds() - cpu);
        const ThreadUsage after = CurrentThreadUsage();
        waited += after.waits != before.waits ? 1 : 0;
        preempted += after.preemptions != before.preemptions ? 1 : 0;
        faulted += after.faults != before.faults ? 1 : 0;
        if (wall > longestWall)
        {
            longestWall = wall;
            longestFaults = after.faults - before.faults;
            longestPreemptions = after.preemptions - before.preemptions;
        }
        if (++events % 64 == 0)
            Frame();
    }
    state.counters["longest_call_ms"] = benchmark::Counter(longestWall * 1000.0);
    state.counters["longest_call_cpu_ms"] = benchmark::Counter(longestCpu * 1000.0);
    state.counters["calls_that_waited"] = benchmark::Counter(double(waited));
    // Taken off the processor by other work, and page faults: the calls
    // that had any, and the longest call's own.
    state.counters["calls_preempted"] = benchmark::Counter(double(preempted));
    state.counters["calls_that_faulted"] = benchmark::Counter(double(faulted));
    state.counters["longest_call_faults"] = benchmark::Counter(double(longestFaults));
    state.counters["longest_call_preemptions"] = benchmark::Counter(double(longestPreemptions));
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_RecordCustomEventWatched)->MinTime(2.0);

void BM_FormatJsonDirectly(benchmark::State& state)
{
    const long before = g_Allocations.load();
    int64_t events = 0;
    for (auto _ : state)
    {
        nlohmann::ordered_json record;
        record["type"] = "custom";
        record["t"] = int64_t(1700000000000);
        record["name"] = "LevelWonEvent";
        nlohmann::ordered_json& parameters = record["custom_params"];
        parameters["name"] = "3-13";
        parameters["throwsLeft"] = 2;
        parameters["seconds"] = 4.5;
        parameters["extra"] = 3;
        std::string text = record.dump();
        benchmark::DoNotOptimize(text);
        ++events;
    }
    state.counters["allocations_per_event"] =
        benchmark::Counter(double(g_Allocations.load() - before) / double(events ? events : 1));
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_FormatJsonDirectly)->MinTime(2.0);

bool SetUp()
{
    StartObjectModelClasses(nullptr);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-cloud-events";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
        return false;
    gDocuments = (data / "Documents").string();
    gRoots = CurrentFileSystemRoots();
    gRoots.documentsPath = &Documents;
    Service<const FileSystemRoots>::Set(&gRoots);
    static const WWWTransport kTransport{&CreateIPhoneWWW};
    Service<const WWWTransport>::Set(&kTransport);
    gCollector.Start();
    gManager = NewObject<CloudWebServicesManager>();
    SetManagerSlot(kCloudWebServicesManagerSlot, gManager);
    auto* settings = NewObject<::VeltoAnalyticsManager>();
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    settings->m_TestEventUrl = ("http://127.0.0.1:" + std::to_string(gCollector.port) + "/collect").c_str();
    SetManagerSlot(kVeltoAnalyticsManagerSlot, settings);
    if (AnalyticsClient::StartWithProjectId(ambrel::NewString("bench")) != AnalyticsResult::Ok)
        return false;
    // No hourly limit here: every call records. The archive may hold more
    // than the player's cap, so that it is not trimmed (and logged) every
    // few thousand events.
    AnalyticsClient::SupportedSession()->m_Config->m_MaxCustomEventsPerHour = 0x7FFFFFFF;
    gManager->GetOrCreateHandler(VeltoEngine::CloudWebService::kCloudServiceAnalytics)
        ->GetEventHandler()
        .SetArchiveMaxBytes(256ull << 20);
    return true;
}

// The benchmark queues events far faster than the job thread archives them,
// and the player's clean-up (ShutdownHandlers) would archive that backlog for
// minutes. The program ends here instead, before its static objects go:
// the web request lists among them are read by the dispatcher on the job
// thread, which is still running.
void TearDown()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

const BenchPair kPairs[] = {
    {"record a custom event vs format its JSON directly", "BM_RecordCustomEvent/min_time:2.000",
     "BM_FormatJsonDirectly/min_time:2.000", 1.5},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    program.pairs = kPairs;
    program.pairCount = sizeof(kPairs) / sizeof(kPairs[0]);
    return RunBenchmarkProgram(argc, argv, program);
}
