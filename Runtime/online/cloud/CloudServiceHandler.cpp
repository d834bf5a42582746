/*
 * Runs one cloud service per handler and keeps the handlers in a global manager. A handler joins
 * an event handler, a dispatcher and a job scheduler around one archive folder, and also saves,
 * restores and downloads files in its service folder. Initialize builds these parts and enters the
 * handler in the manager's started list; from then on the manager's Update drives downloads, the
 * age timer and the dispatcher each frame. Shutdown undoes this in an order that lets queued jobs
 * finish first. Most calls return false while the handler isn't started.
 */
#include "Runtime/online/cloud/CloudServiceHandler.h"

#include "core/base/Service.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/online/WWW.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(CloudWebServicesManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(CloudWebServicesManager)

namespace VeltoEngine::CloudWebService
{
namespace
{
const char* const kServiceTypeNames[] = {"UnknownType", "Analytics", "EditorAnalytics"};
constexpr const char* kArchiveFolderName = "ArchivedEvents";
} // namespace

const char* CloudServiceTypeName(int32_t type)
{
    // Type 1 gives "Analytics"; a number outside the table gives an empty string instead of
    // reading past it.
    return type >= 0 && type < kCloudServiceTypeCount ? kServiceTypeNames[type] : "";
}

CloudServiceHandler::CloudServiceHandler() : m_Dispatcher(&m_RestClient)
{
    m_RestClient.SetResponseLimit(kMaxPostAnswerBytes, false);
}

CloudServiceHandler::~CloudServiceHandler()
{
    // The worker must be gone before the members its jobs use are destroyed. Afterwards the
    // manager drops its pointers to this handler.
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveHandler(this);
}

void CloudServiceHandler::SetServiceType(int32_t type)
{
    m_ServiceType = type;
    m_ServiceName = CloudServiceTypeName(type);
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    Shutdown();
    delete this;
}

// For type 1 the archive becomes "<persistent path>/Velto/<project id>/Analytics/ArchivedEvents".
// It needs the project id and the service name, so both must be set before Initialize.
void CloudServiceHandler::PrepareFolders()
{
    const EngineString persistent = GetPersistentDataPath();
    m_ServiceFolder = FormatString("%s%c%s%c%s%c%s", persistent.c_str(), '/', "Velto", '/', m_ProjectId.c_str(), '/',
                                   m_ServiceName.c_str());
    m_ArchiveFolder = JoinPath(m_ServiceFolder, kArchiveFolderName);
    if (DirectoryExists(m_ArchiveFolder))
        return;
    if (m_ServiceType == kCloudServiceAnalytics)
    {
        // Analytics data may lie one level deeper, under "Cloud". It is moved only while the new
        // archive folder doesn't exist, so existing archives aren't replaced.
        const EngineString legacy = FormatString("%s%c%s%c%s%c%s%c%s", persistent.c_str(), '/', "Velto", '/',
                                                 m_ProjectId.c_str(), '/', "Cloud", '/', m_ServiceName.c_str());
        if (DirectoryExists(legacy))
            MoveFileOrDirectory(legacy, m_ServiceFolder);
    }
    // Runs after a move too, as the moved folder need not hold an archive folder.
    MakeDirectoryTree(m_ArchiveFolder);
}

bool CloudServiceHandler::Initialize(const EngineString& projectId)
{
    if (m_Started)
        return false;
    m_ProjectId = projectId;
    PrepareFolders();
    // The folder, the worker and the read buffer come first, because the event handler and the
    // dispatcher are handed them below.
    m_Scheduler.Start();
    m_ReadBuffer = new char[kReadBufferSize];
    m_EventHandler.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    m_EventHandler.SetListener(&m_Dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->AddStarted(this);
    m_Started = true;
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!m_Started)
        return false;
    // Cleared first, so a second call, such as the destructor's after Release, returns at once,
    // and nothing new is queued while the worker drains.
    m_Started = false;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveStarted(this);
    // Set before the scheduler stops, so the remaining jobs see an inactive handler: their group
    // is saved but no longer offered to the dispatcher.
    m_EventHandler.SetState(kCloudStateShutdown);
    m_Dispatcher.SetState(kCloudStateShutdown);
    // Runs every queued job first: queued events are still added and a group
    // their last one closes is saved.
    m_Scheduler.Stop();
    // The dispatcher reads archives through this buffer, so it is freed only after the worker has
    // been joined.
    delete[] m_ReadBuffer;
    m_ReadBuffer = nullptr;
    for (WWWFileDownloader* download : m_PendingDownloads)
    {
        download->GetClient().Abort();
        // Each pinned callback object is unpinned once, here or at the end of DownloadStep; a
        // handle of 0 means nothing was pinned.
        if (const CloudManagedCallbacks* managed = Service<const CloudManagedCallbacks>::Get();
            managed != nullptr && download->callbackHandle != 0)
            managed->unpin(download->callbackHandle);
        delete download;
    }
    m_PendingDownloads.clear();
    return true;
}

bool CloudServiceHandler::StartEventHandler(const EngineString& sessionHeader, int32_t maxEvents, int32_t maxSeconds)
{
    return m_Started && m_EventHandler.Start(sessionHeader, maxEvents, maxSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush)
{
    return m_Started && m_EventHandler.Pause(flush);
}

bool CloudServiceHandler::StopEventHandler()
{
    return m_Started && m_EventHandler.Stop();
}

bool CloudServiceHandler::StartEventDispatcher(const CloudDispatchConfig& configuration,
                                               const WWWRestHeaderMap& headers)
{
    // A caller may pass back the stored configuration or headers to restart the dispatcher; the
    // address tests then skip copying an object onto itself. New values are kept even when the
    // handler isn't started and the call returns false.
    if (&configuration != &m_DispatchConfig)
    {
        std::lock_guard<std::mutex> lock(m_Dispatcher.ConfigurationMutex());
        m_DispatchConfig = configuration;
    }
    if (&headers != &m_RestClient.GetRequestHeaders())
        m_RestClient.SetRequestHeaders(headers);
    return m_Started && m_Dispatcher.Start(&m_DispatchConfig);
}

bool CloudServiceHandler::PauseEventDispatcher()
{
    return m_Started && m_Dispatcher.Pause();
}

bool CloudServiceHandler::StopEventDispatcher()
{
    return m_Started && m_Dispatcher.Stop();
}

void CloudServiceHandler::ResetNetworkRetryIndex()
{
    if (m_Started)
        m_Dispatcher.ResetNetworkRetryIndex();
}

bool CloudServiceHandler::QueueEvent(CloudEvent* event)
{
    return m_Started && m_EventHandler.QueueEvent(event);
}

bool CloudServiceHandler::SaveFileFromServer(const EngineString& fileName, const EngineString& url,
                                             const WWWRestHeaderMap& headers, void* callbackObject,
                                             const EngineString& callbackMethod)
{
    if (!m_Started)
        return false;
    VELTO_FAIL_IF_V(!IsCloudUrlAllowed(url), "Cloud download refused: the URL must be http or https", false);
    WWWFileDownloader* download = new WWWFileDownloader();
    download->GetClient().SetUrl(url);
    download->GetClient().SetResponseLimit(kMaxDownloadBytes, true);
    download->SetFileName(fileName);
    download->SetBaseFilePath(JoinPath(m_ServiceFolder, fileName));
    const CloudManagedCallbacks* managed = Service<const CloudManagedCallbacks>::Get();
    if (callbackObject != nullptr && managed != nullptr)
    {
        download->callbackObject = callbackObject;
        // The pin keeps the managed object in place until the download ends, which can be many
        // frames later.
        download->callbackHandle = managed->pin(callbackObject);
    }
    download->callbackMethod = callbackMethod;
    download->GetClient().SetRequestHeaders(headers);
    m_PendingDownloads.push_back(download);
    // Downloads run one at a time. A size of 1 means the queue was empty and this one starts now;
    // a later one waits until DownloadStep reaches it.
    if (m_PendingDownloads.size() == 1)
        StartDownload(*download);
    return true;
}

bool CloudServiceHandler::SaveFileFromServer(const EngineString& fileName, const EngineString& url,
                                             const WWWRestHeaderMap& headers)
{
    // Without a callback object only the listener hears of the result.
    return SaveFileFromServer(fileName, url, headers, nullptr, EngineString());
}

void CloudServiceHandler::StartDownload(WWWFileDownloader& download)
{
    WWWRestClient& client = download.GetClient();
    client.SetBody(nullptr, 0);
    client.Get();
}

// Advances the front download by one poll and, once it is done, reports it, removes it and starts
// the next. Runs on the thread that calls Update, and so do the callbacks.
void CloudServiceHandler::DownloadStep()
{
    if (m_PendingDownloads.empty())
        return;
    WWWFileDownloader* download = m_PendingDownloads.front();
    WWWRestClient& client = download->GetClient();
    client.Poll();
    // A request that could not be made (no transport) fails at once.
    if (!download->IsDone() && !client.HasRequest())
        download->OnFailure();
    if (!download->IsDone())
        return;
    // Counts as modified unless the request named a tag and the answer's tag equals it: sending
    // "abc" and getting "abc" gives false, getting "def" gives true.
    download->modified = true;
    if (const std::string* tag = client.GetResponseHeader("ETag"))
        download->entityTag = tag->c_str();
    if (const std::string* previous = client.GetRequestHeader("If-None-Match"))
        download->modified = *previous != download->entityTag.c_str();
    const int32_t code = client.GetResponseCode();
    const CloudManagedCallbacks* managed = Service<const CloudManagedCallbacks>::Get();
    if (managed != nullptr && download->callbackObject != nullptr && !download->callbackMethod.empty())
        managed->call(download->callbackObject, download->callbackMethod.c_str(), download->GetFileName(),
                      download->entityTag, download->modified, code);
    if (m_Listener != nullptr)
        m_Listener->OnFileDownloaded(download->GetFileName(), download->entityTag, download->modified, code);
    // The callbacks may have queued or shut down; find it again.
    auto it = std::find(m_PendingDownloads.begin(), m_PendingDownloads.end(), download);
    // A callback that shut the handler down has already unpinned and deleted the download, so the
    // pointer may only be compared, not followed.
    if (it == m_PendingDownloads.end())
        return;
    m_PendingDownloads.erase(it);
    if (managed != nullptr && download->callbackHandle != 0)
        managed->unpin(download->callbackHandle);
    delete download;
    // Also starts a download queued by the callbacks above: the finished one was still in the list
    // then, so the size was at least 2 and SaveFileFromServer left it waiting.
    if (!m_PendingDownloads.empty())
        StartDownload(*m_PendingDownloads.front());
}

bool CloudServiceHandler::SaveFile(const EngineString& fileName, const EngineString& text)
{
    return SaveFile(fileName, text.data(), text.size());
}

bool CloudServiceHandler::SaveFile(const EngineString& fileName, const void* bytes, uint64_t length)
{
    if (!m_Started)
        return false;
    RestFileDownloader file;
    if (!file.SetFilePath(JoinPath(m_ServiceFolder, fileName)))
        return false;
    // True only when every byte was taken; a short write counts as failure.
    return file.OnData(static_cast<const uint8_t*>(bytes), length) == length;
}

bool CloudServiceHandler::RestoreFile(const EngineString& fileName, EngineString& text)
{
    if (!m_Started)
        return false;
    const EngineString path = JoinPath(m_ServiceFolder, fileName);
    SimpleFile file;
    if (!file.Open(path, kFileOpenRead, 0))
        return false;
    const uint64_t size = GetFileLength(path);
    bool read = false;
    // An empty file gives false and leaves the text as it was. After a short read the text has
    // been resized, so callers should use it only on true.
    if (size > 0)
    {
        text.resize(size);
        read = file.Read(text.data(), size) == size;
    }
    file.Close();
    return read;
}

// Runs on the worker, so the listener is called there and not on the main thread. A job drained
// during Shutdown finds the handler no longer started and reports failure.
void CloudServiceHandler::RestoreJob(void* userData)
{
    CloudRestoreRequest* request = static_cast<CloudRestoreRequest*>(userData);
    EngineString text;
    const bool success = request->handler->RestoreFile(request->fileName, text);
    if (request->handler->m_Listener != nullptr)
        request->handler->m_Listener->OnFileRestored(*request, text, success);
    request->Release();
}

bool CloudServiceHandler::RestoreFileAsync(const EngineString& fileName)
{
    if (!m_Started)
        return false;
    CloudRestoreRequest* request = new CloudRestoreRequest();
    request->fileName = fileName;
    request->handler = this;
    // The job owns this reference and releases it when done, which may happen before ScheduleJob
    // returns; the creating reference is dropped below.
    request->AddRef();
    m_Scheduler.ScheduleJob(&RestoreJob, request);
    request->Release();
    return true;
}

void CloudServiceHandler::Update()
{
    DownloadStep();
    m_EventHandler.UpdateTimer();
    m_Dispatcher.Update();
}
} // namespace VeltoEngine::CloudWebService

// ---- the manager --------------------------------------------------------------------------------------
namespace
{
// Registered for two events; if both fire, the second finds the handlers stopped and does nothing.
void ShutdownOnExit()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->ShutdownHandlers();
}
} // namespace

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return dynamic_instanceid_cast<CloudWebServicesManager>(GetGlobalManagerPointer(kCloudWebServicesManagerSlot));
}

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    GetGlobalCallbacks().exitPlayMode.Register(&ShutdownOnExit);
    GetGlobalCallbacks().playerCleanup.Register(&ShutdownOnExit);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&ShutdownOnExit);
    GetGlobalCallbacks().playerCleanup.Unregister(&ShutdownOnExit);
    // Iterates over a copy: releasing the last reference runs the handler's destructor, which
    // calls RemoveHandler and erases from m_Handlers.
    const std::map<int32_t, Handler*> handlers = m_Handlers;
    for (const auto& [type, handler] : handlers)
    {
        handler->Shutdown();
        handler->Release();
    }
    m_Handlers.clear();
    m_Started.clear();
}

// Makes a handler on first use and returns the same one afterwards. The map keeps the creating
// reference until the manager is destroyed; unknown or too large types give null and add no entry.
CloudWebServicesManager::Handler* CloudWebServicesManager::GetOrCreateHandler(int32_t type)
{
    auto it = m_Handlers.find(type);
    if (it != m_Handlers.end())
        return it->second;
    if (type <= VeltoEngine::CloudWebService::kCloudServiceUnknown ||
        type >= VeltoEngine::CloudWebService::kCloudServiceTypeCount)
        return nullptr;
    Handler* handler = new Handler();
    m_Handlers[type] = handler;
    handler->SetServiceType(type);
    return handler;
}

// Only forgets the pointers and releases nothing, since it is called from the handler's own
// destructor.
void CloudWebServicesManager::RemoveHandler(Handler* handler)
{
    for (auto it = m_Handlers.begin(); it != m_Handlers.end();)
        it = it->second == handler ? m_Handlers.erase(it) : std::next(it);
    m_Started.remove(handler);
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_Started.begin(); it != m_Started.end();)
    {
        Handler* handler = *it;
        if (!handler->IsStarted())
        {
            it = m_Started.erase(it);
            continue;
        }
        // Advanced before the update, because a callback inside it may shut the handler down and
        // take its entry out of the list.
        ++it;
        handler->Update();
    }
}

// Stops the handlers but keeps them in the map, so they can be initialized again; the editor
// analytics handler keeps running.
void CloudWebServicesManager::ShutdownHandlers()
{
    const std::map<int32_t, Handler*> handlers = m_Handlers;
    for (const auto& [type, handler] : handlers)
        if (type != VeltoEngine::CloudWebService::kCloudServiceEditorAnalytics)
            handler->Shutdown();
}
