#pragma once
// Posts a service's closed and archived event groups to the configured URL
// in blocks of JSON (with a "data_block_id" header), retries a failed block
// after the configured delays and deletes a group's archive directory once
// every event was accepted. Its steps run on the handler's job thread; the
// client is polled and the retries timed on the main thread.
#include "Runtime/online/cloud/CloudEventHandler.h"
#include "Runtime/online/cloud/RestClient.h"

#include <mutex>
#include <vector>

namespace VeltoEngine::CloudWebService
{
struct CloudDispatchConfig
{
    uint32_t maxEventsPerRequest = 1;
    EngineString headerKey = "header";
    EngineString eventsKey = "events";
    EngineString url;
    std::vector<int32_t> retryTimeouts;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    static constexpr int32_t kDefaultRetrySeconds = 60;

    explicit DataDispatcher(IRestClient* client);
    ~DataDispatcher() override = default;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    void OnGroupFileCreated(CloudEventGroup& group) override;
    void OnGroupReady(CloudEventGroup& group) override;
    void OnDownloadDone(RestDownloader& downloader) override;

    bool Initialize(const EngineString& archiveFolder, char* buffer, size_t length, ICloudJobScheduler* scheduler);
    // Refuses a configuration without an http or https URL.
    bool Start(const CloudDispatchConfig* configuration);
    bool Pause();
    bool Stop();
    bool Shutdown();
    void ResetNetworkRetryIndex();
    // Main thread, once per frame.
    void Update();

    // Held while the configuration is changed (main thread) or read.
    std::mutex& ConfigurationMutex() { return m_ConfigurationMutex; }
    int32_t GetState() const { return m_State.load(); }
    void SetState(int32_t state) { m_State.store(state); }
    bool IsIdle() const { return m_Idle.load(); }
    uint64_t GetRetryIndex() const { return m_RetryIndex; }
    int32_t GetRetryDelay() const { return m_RetryDelay; }
    double GetLastFailureTime() const { return m_LastFailureTime; }

private:
    static void PumpJob(void* self);
    static void AfterSendJob(void* self);
    static void RetryJob(void* self);

    void Pump();
    CloudEventGroup* LoadNextArchivedGroup();
    bool TakeGroup(CloudEventGroup& group);
    uint64_t SendBlock(CloudEventGroup& group);
    void FinishGroup(CloudEventGroup& group);
    void AfterSend();
    bool IsActive() const;

    std::atomic<int32_t> m_State{kCloudStateShutdown};
    const CloudDispatchConfig* m_Configuration = nullptr;
    std::mutex m_ConfigurationMutex;
    EngineString m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    EngineString m_NameBeingWritten;
    std::atomic<bool> m_Idle{true};
    char* m_ReadBuffer = nullptr;
    uint64_t m_ReadBufferLength = 0;
    uint64_t m_EventsInFlight = 0;
    // Main thread only.
    uint64_t m_RetryIndex = 0;
    double m_LastFailureTime = 0.0;
    int32_t m_RetryDelay = 0;
    IRestClient* m_Client;
    RestDownloader m_Downloader;
    EngineString m_RequestBody;
    CloudEventGroup* m_CurrentGroup = nullptr;
    CloudEventGroup m_ArchivedGroup;
};
} // namespace VeltoEngine::CloudWebService
