// An archived cloud event group made of any bytes (the first byte splits the
// rest into the events file and the header file), scanned and posted by the
// dispatcher: loading never fails loudly, every block is one JSON object
// with at most the lines present, a damaged group is removed, and after the
// posts succeed nothing is left. The same bytes also go through the REST
// client's response parsing as header and error texts.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"
#include "Runtime/online/cloud/DataDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace VeltoEngine::CloudWebService;

namespace
{
struct InlineJobs : ICloudJobScheduler
{
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(CloudJobFunction* function, void* userData) override
    {
        jobs.push_back({function, userData});
        return true;
    }
    void RunAll()
    {
        while (!jobs.empty())
        {
            auto job = jobs.front();
            jobs.pop_front();
            job.first(job.second);
        }
    }
    std::deque<std::pair<CloudJobFunction*, void*>> jobs;
};

struct AcceptingClient : RestClient<WWWRestHeaderMap>
{
    void Reset() override {}
    bool Get() override { return false; }
    bool Post() override
    {
        bodies.emplace_back(static_cast<const char*>(m_Body), m_BodyLength);
        return true;
    }
    bool IsDone() override { return true; }
    void Abort() override {}
    int32_t GetResponseCode() override { return 200; }
    WWWRestHeaderMap& GetRequestHeaders() override { return headers; }
    WWWRestHeaderMap& GetResponseHeaders() override { return headers; }
    void Accept() { m_Downloader->OnSuccess(); }
    std::vector<std::string> bodies;
    WWWRestHeaderMap headers;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    (void)memory;
    const char* archive = "mem:/fuzz/ArchivedEvents";
    DeleteIfExists(archive, true);
    const size_t split = size == 0 ? 0 : std::min<size_t>(data[0], size - 1);
    const uint8_t* rest = size == 0 ? data : data + 1;
    const size_t restSize = size == 0 ? 0 : size - 1;
    MakeDirectoryTree("mem:/fuzz/ArchivedEvents/1.00000000");
    WriteBytesToFile(rest, split, "mem:/fuzz/ArchivedEvents/1.00000000/e");
    if (restSize > split)
        WriteBytesToFile(rest + split, restSize - split, "mem:/fuzz/ArchivedEvents/1.00000000/s");

    InlineJobs jobs;
    AcceptingClient client;
    DataDispatcher dispatcher(&client);
    char buffer[64];
    CloudDispatchConfig config;
    config.url = "http://127.0.0.1/collect";
    config.maxEventsPerRequest = 3;
    dispatcher.Initialize(archive, buffer, sizeof(buffer), &jobs);
    dispatcher.Start(&config);
    jobs.RunAll();
    const size_t lines = static_cast<size_t>(std::count(rest, rest + split, '\n'));
    for (size_t posts = 0; !dispatcher.IsIdle(); ++posts)
    {
        if (posts > lines)
            std::abort(); // more blocks than events
        client.Accept();
        jobs.RunAll();
    }
    for (const std::string& body : client.bodies)
        if (body.empty() || body.front() != '{' || body.compare(body.size() - 2, 2, "]}") != 0)
            std::abort();
    std::set<EngineString> left;
    ListDirectory(archive, left);
    if (!left.empty())
        std::abort(); // sent or removed, never left behind
    dispatcher.Shutdown();

    const std::string text(reinterpret_cast<const char*>(data), size);
    WWWRestHeaderMap headers;
    WWWRestClient::ParseResponseText(text, nullptr, headers);
    for (const auto& [name, value] : headers)
        if (name.find('\n') != std::string::npos || value.find('\n') != std::string::npos)
            std::abort();
    WWWRestClient::ParseResponseText(text, text.c_str(), headers);
    return 0;
}
