#pragma once
// Helpers of the cloud tests: a scheduler that runs jobs when the test says,
// a listener that records what the event handler offers, a scratch folder,
// a clock the test moves, and file helpers.
#include "Runtime/online/cloud/CloudEventHandler.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace cloudtest
{
class ManualScheduler : public VeltoEngine::CloudWebService::ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override
    {
        RunAll();
        return true;
    }
    bool ScheduleJob(VeltoEngine::CloudWebService::CloudJobFunction* function, void* userData) override
    {
        jobs.push_back({function, userData});
        return true;
    }
    // Runs jobs (also those they queue) until none is left.
    void RunAll()
    {
        while (!jobs.empty())
        {
            auto job = jobs.front();
            jobs.pop_front();
            job.first(job.second);
        }
    }
    std::deque<std::pair<VeltoEngine::CloudWebService::CloudJobFunction*, void*>> jobs;
};

struct GroupRecord
{
    std::string directory;
    std::vector<std::string> texts;
    uint64_t id;
};

class RecordingListener : public VeltoEngine::CloudWebService::IDataProducerListener
{
public:
    void OnGroupFileCreated(VeltoEngine::CloudWebService::CloudEventGroup& group) override
    {
        created.push_back(group.GetDirectoryName().c_str());
    }
    void OnGroupReady(VeltoEngine::CloudWebService::CloudEventGroup& group) override
    {
        GroupRecord record{group.GetDirectoryName().c_str(), {}, group.GetGroupId()};
        for (auto* event : group.GetEvents())
            record.texts.push_back(event->GetText().c_str());
        ready.push_back(record);
    }
    std::vector<std::string> created;
    std::vector<GroupRecord> ready;
};

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// A clock for the cloud timers that only moves when the test moves it.
struct ManualClock
{
    ManualClock();
    ~ManualClock();
    static double seconds;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The names of the folders directly in a folder.
std::vector<std::string> FolderNames(const std::string& path);
} // namespace cloudtest
