#pragma once
// Collects a service's queued events into event groups (four slots), closes
// a group by count, age, flag, pause with flush or stop, saves what changed
// into the archive folder and offers closed groups to its listener (the
// dispatcher). Adding and closing run on the handler's job thread; the age
// timer runs on the main thread once per frame.
#include "Runtime/online/cloud/CloudEventGroup.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace VeltoEngine::CloudWebService
{
class ICloudJobScheduler;

enum CloudState : int32_t
{
    kCloudStateShutdown = 0,
    kCloudStateRunning = 1,
    kCloudStatePaused = 2,
    kCloudStateReady = 3,
};

class IDataProducerListener
{
public:
    // The group's directory was written for the first time while it is open.
    virtual void OnGroupFileCreated(CloudEventGroup& group) = 0;
    // The group was closed; the listener may take it (held by dispatcher).
    virtual void OnGroupReady(CloudEventGroup& group) = 0;
    virtual ~IDataProducerListener() = default;
};

// The archive's size cap: saving a group that takes the archive folder above
// it drops the oldest other groups.
constexpr uint64_t kCloudArchiveMaxBytes = 4ull << 20;

class CloudEventHandler
{
public:
    static constexpr int kGroupCount = 4;

    CloudEventHandler() = default;
    ~CloudEventHandler() = default;
    CloudEventHandler(const CloudEventHandler&) = delete;
    CloudEventHandler& operator=(const CloudEventHandler&) = delete;

    bool Initialize(const EngineString& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const EngineString& sessionHeader, int32_t maxEvents, int32_t maxSeconds);
    bool Pause(bool flush);
    bool Stop();
    bool Shutdown();
    // Adds a reference; the job that adds it releases it.
    bool QueueEvent(CloudEvent* event);
    // Main thread, once per frame.
    void UpdateTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(); }
    void SetState(int32_t state) { m_State.store(state); }
    CloudEventGroup& GetGroup(int index) { return m_Groups[index]; }
    int32_t GetCurrentGroupIndex() const { return m_CurrentGroup.load(); }
    int32_t GetPendingEventJobs() const { return m_PendingEventJobs.load(); }
    void SetArchiveMaxBytes(uint64_t bytes)
    {
        m_ArchiveMaxBytes = bytes;
        m_ArchiveMeasured = false;
    }
    const EngineString& GetArchiveFolder() const { return m_ArchiveFolder; }

private:
    static void AddEventJob(void* userData);
    static void FlushJob(void* userData);
    static void TimerCloseJob(void* userData);
    static void StopCloseJob(void* userData);

    void AddEvent(CloudEvent* event);
    CloudEventGroup* CurrentGroup();
    void CloseGroup(CloudEventGroup& group);
    bool SaveGroup(CloudEventGroup& group);
    bool IsActive() const;

    std::atomic<int32_t> m_State{kCloudStateShutdown};
    // Set on the main thread, read by the jobs.
    std::atomic<int32_t> m_MaxEvents{0};
    std::atomic<int32_t> m_MaxSeconds{0};
    std::mutex m_HeaderMutex;
    EngineString m_SessionHeader;
    EngineString m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    CloudEventGroup m_Groups[kGroupCount];
    std::atomic<int32_t> m_CurrentGroup{kGroupCount};
    std::atomic<int32_t> m_PendingEventJobs{0};
    std::atomic<int32_t> m_TimerFlag{0};
    std::atomic<uint64_t> m_CurrentGroupToken{0};
    uint64_t m_TimerToken = 0;
    double m_TimerStart = 0.0;
    uint64_t m_ArchiveMaxBytes = kCloudArchiveMaxBytes;
    // At least the archive's bytes: measured by the last trim, each save
    // adding its group's size since (the dispatcher only deletes and
    // shrinks). The folder is listed again only when this passes the cap.
    uint64_t m_ArchiveBytesBound = 0;
    bool m_ArchiveMeasured = false;
};

// Seconds since start-up for the cloud timers (monotonic); tests replace it.
double CloudTimeSinceStartup();
void SetCloudClockForTests(double (*clock)());
} // namespace VeltoEngine::CloudWebService
