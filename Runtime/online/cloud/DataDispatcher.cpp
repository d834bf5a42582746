#include "Runtime/online/cloud/DataDispatcher.h"

#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"

namespace VeltoEngine::CloudWebService
{
DataDispatcher::DataDispatcher(IRestClient* client) : m_Client(client), m_Downloader(this) {}

bool DataDispatcher::IsActive() const
{
    const int32_t state = m_State.load();
    return state == kCloudStateRunning || state == kCloudStatePaused;
}

bool DataDispatcher::Initialize(const EngineString& archiveFolder, char* buffer, size_t length,
                                ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kCloudStateShutdown)
        return false;
    m_ReadBuffer = buffer;
    m_ReadBufferLength = length;
    m_Scheduler = scheduler;
    m_CurrentGroup = nullptr;
    m_Idle.store(true);
    m_ArchivedGroup.Initialize(archiveFolder, CloudEventHandler::kGroupCount, nullptr);
    m_NameBeingWritten.clear();
    m_ArchiveFolder = archiveFolder;
    m_Client->SetDownloader(&m_Downloader);
    m_State.store(kCloudStateReady);
    return true;
}

bool DataDispatcher::Start(const CloudDispatchConfig* configuration)
{
    const int32_t state = m_State.load();
    if (state == kCloudStateShutdown)
        return false;
    if (state == kCloudStateRunning)
        return true;
    // Without an endpoint the events stay archived and nothing is sent.
    if (configuration == nullptr || configuration->url.empty())
        return false;
    VELTO_FAIL_IF_V(!IsCloudUrlAllowed(configuration->url),
                    "Cloud event dispatcher refused: the URL must be http or https", false);
    {
        std::lock_guard<std::mutex> lock(m_ConfigurationMutex);
        m_Configuration = configuration;
    }
    m_Client->SetUrl(configuration->url);
    m_Client->SetRequestHeader("Accept", "*/*");
    m_Client->SetRequestHeader("Content-Type", "application/json");
    m_State.store(kCloudStateRunning);
    if (m_Idle.load())
        m_Scheduler->ScheduleJob(&PumpJob, this);
    return true;
}

bool DataDispatcher::Pause()
{
    int32_t expected = kCloudStateRunning;
    return m_State.compare_exchange_strong(expected, kCloudStatePaused);
}

bool DataDispatcher::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kCloudStateReady);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (m_State.load() == kCloudStateShutdown)
        return false;
    m_State.store(kCloudStateShutdown);
    return true;
}

void DataDispatcher::ResetNetworkRetryIndex()
{
    m_RetryIndex = 0;
    std::lock_guard<std::mutex> lock(m_ConfigurationMutex);
    if (m_RetryDelay != 0)
        m_RetryDelay = m_Configuration != nullptr && !m_Configuration->retryTimeouts.empty()
                           ? m_Configuration->retryTimeouts[0]
                           : kDefaultRetrySeconds;
}

void DataDispatcher::OnGroupFileCreated(CloudEventGroup& group)
{
    m_NameBeingWritten = group.GetDirectoryName();
}

void DataDispatcher::OnGroupReady(CloudEventGroup& group)
{
    m_NameBeingWritten.clear();
    if (m_Idle.load())
        TakeGroup(group);
}

void DataDispatcher::PumpJob(void* self)
{
    static_cast<DataDispatcher*>(self)->Pump();
}

void DataDispatcher::Pump()
{
    while (m_CurrentGroup == nullptr && IsActive())
    {
        CloudEventGroup* group = LoadNextArchivedGroup();
        if (group == nullptr)
            break;
        TakeGroup(*group);
    }
    if (m_CurrentGroup == nullptr)
        m_Idle.store(true);
}

CloudEventGroup* DataDispatcher::LoadNextArchivedGroup()
{
    while (IsActive())
    {
        dynamic_array<FileEntryInfo> records;
        GetFileSystem().Enumerate(m_ArchiveFolder.c_str(), records, false,
                                  kEnumerateDropVisibleFiles | kEnumerateDropHiddenFiles | kEnumerateDropDotNames);
        if (records.empty())
            return nullptr;
        const EngineString name = GetFileNameFromPath(records[0].path);
        if (name == m_NameBeingWritten)
            return nullptr;
        m_ArchivedGroup.Reset();
        // A directory larger than the archive's cap was not written by us.
        const bool fits = CloudGroupDirectorySize(JoinPath(m_ArchiveFolder, name)) <= kCloudArchiveMaxBytes;
        if (fits && m_ArchivedGroup.Load(name, m_ReadBuffer, m_ReadBufferLength))
            return &m_ArchivedGroup;
        WarningString(FormatString("Removing unreadable archived cloud events '%s'", name.c_str()));
        m_ArchivedGroup.Reset();
        DeleteIfExists(JoinPath(m_ArchiveFolder, name), true);
    }
    return nullptr;
}

bool DataDispatcher::TakeGroup(CloudEventGroup& group)
{
    if (!IsActive())
        return false;
    m_Idle.store(false);
    group.inUse = true;
    group.heldByDispatcher = true;
    m_CurrentGroup = &group;
    if (SendBlock(group) != 0)
        return true;
    FinishGroup(group);
    return false;
}

uint64_t DataDispatcher::SendBlock(CloudEventGroup& group)
{
    std::unique_lock<std::mutex> lock(m_ConfigurationMutex);
    const uint64_t n = std::min<uint64_t>(m_Configuration->maxEventsPerRequest, group.GetEventCount());
    m_EventsInFlight = n;
    if (n == 0)
        return 0;
    m_RequestBody = group.BuildBlockBody(n, m_Configuration->headerKey, m_Configuration->eventsKey);
    lock.unlock();
    m_Client->SetBody(m_RequestBody.data(), m_RequestBody.size());
    m_Client->SetRequestHeader("data_block_id", MakeCloudBlockIdentifier(m_RequestBody).c_str());
    m_Client->Post();
    return n;
}

void DataDispatcher::FinishGroup(CloudEventGroup& group)
{
    if (!group.GetDirectoryName().empty())
        DeleteIfExists(JoinPath(m_ArchiveFolder, group.GetDirectoryName()), true);
    group.Reset();
    m_CurrentGroup = nullptr;
    m_Idle.store(true);
}

void DataDispatcher::OnDownloadDone(RestDownloader& downloader)
{
    if (!IsActive())
        return;
    if (!downloader.HasFailed())
    {
        m_RetryDelay = 0;
        m_RetryIndex = 0;
        m_Scheduler->ScheduleJob(&AfterSendJob, this);
        return;
    }
    std::lock_guard<std::mutex> lock(m_ConfigurationMutex);
    if (m_Configuration == nullptr)
        return;
    const std::vector<int32_t>& timeouts = m_Configuration->retryTimeouts;
    if (m_RetryIndex + 1 < timeouts.size())
        ++m_RetryIndex;
    m_LastFailureTime = CloudTimeSinceStartup();
    m_RetryDelay = timeouts.empty() ? kDefaultRetrySeconds : timeouts[m_RetryIndex];
}

void DataDispatcher::Update()
{
    if (m_State.load() != kCloudStateRunning)
        return;
    if (m_Client->CanPoll())
        m_Client->Poll();
    if (m_RetryDelay != 0 && int64_t(CloudTimeSinceStartup() - m_LastFailureTime) >= m_RetryDelay)
    {
        m_RetryDelay = 0;
        m_Scheduler->ScheduleJob(&RetryJob, this);
    }
}

void DataDispatcher::RetryJob(void* self)
{
    static_cast<DataDispatcher*>(self)->m_Client->Post();
}

void DataDispatcher::AfterSendJob(void* self)
{
    static_cast<DataDispatcher*>(self)->AfterSend();
}

void DataDispatcher::AfterSend()
{
    CloudEventGroup* group = m_CurrentGroup;
    if (group != nullptr)
        group->RemoveFront(m_EventsInFlight);
    if (!IsActive())
    {
        if (group != nullptr && group->dirty)
        {
            if (group->GetEventCount() == 0)
                FinishGroup(*group);
            else
            {
                group->Save();
                group->Reset();
                m_CurrentGroup = nullptr;
                m_Idle.store(true);
            }
        }
        return;
    }
    if (group != nullptr && SendBlock(*group) == 0)
        FinishGroup(*group);
    Pump();
}
} // namespace VeltoEngine::CloudWebService
