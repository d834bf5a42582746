#pragma once
// The engine's cloud services: one CloudServiceHandler per service type owns
// the service's folder under the persistent data folder, its job thread,
// event handler, dispatcher and file downloads; CloudWebServicesManager
// (global manager slot 19) holds the handlers and drives the started ones
// once per frame.
#include "Runtime/objects/GameManager.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"
#include "Runtime/online/cloud/DataDispatcher.h"

#include <list>
#include <map>
#include <vector>

namespace VeltoEngine::CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditorAnalytics = 2,
    kCloudServiceTypeCount = 3,
};

class CloudServiceHandler;

struct CloudRestoreRequest
{
    EngineString fileName;
    CloudServiceHandler* handler = nullptr;
    std::atomic<int32_t> refCount{1};
    void AddRef() { refCount.fetch_add(1); }
    void Release()
    {
        if (refCount.fetch_sub(1) == 1)
            delete this;
    }
};

class CloudServiceHandlerListener
{
public:
    virtual void OnFileDownloaded(const EngineString& fileName, const EngineString& entityTag, bool modified,
                                  int32_t responseCode) = 0;
    virtual void OnFileRestored(CloudRestoreRequest& request, const EngineString& text, bool success) = 0;
    virtual ~CloudServiceHandlerListener() = default;
};

// The managed side of downloads: calls the named method of the callback
// object (file name, entity tag, modified, response code) and keeps the
// object alive meanwhile. Filled by the bindings.
struct CloudManagedCallbacks
{
    uint64_t (*pin)(void* object);
    void (*unpin)(uint64_t handle);
    void (*call)(void* object, const char* method, const EngineString& fileName, const EngineString& entityTag,
                 bool modified, int32_t responseCode);
};

class ICloudServiceHandler
{
public:
    virtual ~ICloudServiceHandler() = default;
};

class CloudServiceHandler : public ICloudServiceHandler
{
public:
    CloudServiceHandler();
    ~CloudServiceHandler() override;
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    static constexpr size_t kReadBufferSize = 2048;
    // The service's files from its server are configurations of kilobytes;
    // the answers to posted events are read for their status only, so their
    // bytes are not kept.
    static constexpr uint64_t kMaxDownloadBytes = uint64_t(256) << 10;
    static constexpr uint64_t kMaxPostAnswerBytes = uint64_t(64) << 10;

    virtual void SetServiceType(int32_t type);
    virtual void SetListener(CloudServiceHandlerListener* listener) { m_Listener = listener; }
    virtual bool Initialize(const EngineString& projectId);
    virtual bool Shutdown();
    virtual bool StartEventHandler(const EngineString& sessionHeader, int32_t maxEvents, int32_t maxSeconds);
    virtual bool PauseEventHandler(bool flush);
    virtual bool StopEventHandler();
    // Stores the configuration and the headers even when not started.
    virtual bool StartEventDispatcher(const CloudDispatchConfig& configuration, const WWWRestHeaderMap& headers);
    virtual bool PauseEventDispatcher();
    virtual bool StopEventDispatcher();
    virtual void ResetNetworkRetryIndex();
    virtual bool QueueEvent(CloudEvent* event);
    // With a managed callback object and method name (the object may be null).
    virtual bool SaveFileFromServer(const EngineString& fileName, const EngineString& url,
                                    const WWWRestHeaderMap& headers, void* callbackObject,
                                    const EngineString& callbackMethod);
    virtual bool SaveFileFromServer(const EngineString& fileName, const EngineString& url,
                                    const WWWRestHeaderMap& headers);
    virtual bool SaveFile(const EngineString& fileName, const EngineString& text);
    virtual bool SaveFile(const EngineString& fileName, const void* bytes, uint64_t length);
    virtual bool RestoreFile(const EngineString& fileName, EngineString& text);
    virtual bool RestoreFileAsync(const EngineString& fileName);

    void AddRef() { m_RefCount.fetch_add(1); }
    // The last release shuts the handler down and destroys it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    // Main thread, once per frame while started: downloads, timer, dispatch.
    void Update();

    bool IsStarted() const { return m_Started; }
    int32_t GetServiceType() const { return m_ServiceType; }
    const EngineString& GetServiceName() const { return m_ServiceName; }
    const EngineString& GetServiceFolder() const { return m_ServiceFolder; }
    const EngineString& GetArchiveFolder() const { return m_ArchiveFolder; }
    CloudEventHandler& GetEventHandler() { return m_EventHandler; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    WWWRestClient& GetRestClient() { return m_RestClient; }
    size_t GetPendingDownloadCount() const { return m_PendingDownloads.size(); }

private:
    void PrepareFolders();
    void StartDownload(WWWFileDownloader& download);
    void DownloadStep();
    static void RestoreJob(void* request);

    int32_t m_ServiceType = kCloudServiceUnknown;
    EngineString m_ProjectId;
    EngineString m_ServiceName;
    EngineString m_ServiceFolder;
    EngineString m_ArchiveFolder;
    CloudDispatchConfig m_DispatchConfig;
    CloudJobScheduler m_Scheduler;
    CloudEventHandler m_EventHandler;
    DataDispatcher m_Dispatcher;
    WWWRestClient m_RestClient;
    char* m_ReadBuffer = nullptr;
    bool m_Started = false;
    std::atomic<int32_t> m_RefCount{1};
    std::vector<WWWFileDownloader*> m_PendingDownloads;
    CloudServiceHandlerListener* m_Listener = nullptr;
};

const char* CloudServiceTypeName(int32_t type);
} // namespace VeltoEngine::CloudWebService

class CloudWebServicesManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager, kClassCloudWebServicesManager,
                       "CloudWebServicesManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef VeltoEngine::CloudWebService::CloudServiceHandler Handler;

    CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Null for the unknown type and the count and beyond.
    Handler* GetOrCreateHandler(int32_t type);
    // Hook 34, once per frame.
    void Update();
    // The exit notifications: every handler but the editor's shuts down.
    void ShutdownHandlers();

    void AddStarted(Handler* handler) { m_Started.push_back(handler); }
    void RemoveStarted(Handler* handler) { m_Started.remove(handler); }
    void RemoveHandler(Handler* handler);
    size_t GetHandlerCount() const { return m_Handlers.size(); }
    size_t GetStartedCount() const { return m_Started.size(); }

private:
    std::map<int32_t, Handler*> m_Handlers;
    std::list<Handler*> m_Started;
};

CloudWebServicesManager* GetCloudWebServicesManagerPtr();
