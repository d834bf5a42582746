/*
 * Carries events from the recording thread to the job thread and gathers them in a group slot
 * until a limit, a flag or a state change closes it. QueueEvent counts and schedules an event,
 * AddEventJob puts it into the current slot, and CloseGroup saves the group, offers it to the
 * listener and frees the slot. The main thread's timer never closes a group itself: it reads a
 * token and a flag, marks the slot expired and schedules a job. Initialize must come before Start,
 * and events are accepted only while running or paused.
 */
#include "Runtime/online/cloud/CloudEventHandler.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/threads/TimeBase.h"
#include "core/utility/StringUtility.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"

namespace VeltoEngine::CloudWebService
{
namespace
{
double MonotonicSeconds()
{
    // The first call fixes the zero point, so times count from there; only differences between two
    // readings matter to the timer.
    static const uint64_t start = GetMonotonicTicks();
    return double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
}
std::atomic<double (*)()> gCloudClock{&MonotonicSeconds};
} // namespace

double CloudTimeSinceStartup()
{
    return gCloudClock.load()();
}

void SetCloudClockForTests(double (*clock)())
{
    // Null puts the monotonic clock back, so the pointer called by CloudTimeSinceStartup is never
    // null.
    gCloudClock.store(clock != nullptr ? clock : &MonotonicSeconds);
}

struct TimerClose
{
    CloudEventHandler* handler;
    int slot;
};

// Paused counts as active: events are still taken and closed groups still offered, but UpdateTimer
// stands still.
bool CloudEventHandler::IsActive() const
{
    const int32_t state = m_State.load();
    return state == kCloudStateRunning || state == kCloudStatePaused;
}

bool CloudEventHandler::Initialize(const EngineString& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kCloudStateShutdown)
        return false;
    m_Scheduler = scheduler;
    m_CurrentGroup.store(kGroupCount);
    m_ArchiveFolder = archiveFolder;
    for (int i = 0; i < kGroupCount; ++i)
        m_Groups[i].Initialize(archiveFolder, static_cast<uint16_t>(i), this);
    // Stored last, so a thread that sees the ready state finds the folder, scheduler and slots
    // already set.
    m_State.store(kCloudStateReady);
    return true;
}

bool CloudEventHandler::Start(const EngineString& sessionHeader, int32_t maxEvents, int32_t maxSeconds)
{
    const int32_t state = m_State.load();
    if (state == kCloudStateShutdown)
        return false;
    if (state == kCloudStateRunning)
        return true;
    m_MaxEvents.store(maxEvents);
    m_MaxSeconds.store(maxSeconds);
    {
        std::lock_guard<std::mutex> lock(m_HeaderMutex);
        m_SessionHeader = sessionHeader;
    }
    m_TimerFlag.store(0);
    m_CurrentGroupToken.store(0);
    m_TimerToken = 0;
    m_State.store(kCloudStateRunning);
    return true;
}

bool CloudEventHandler::Pause(bool flush)
{
    if (m_State.load() != kCloudStateRunning)
        return false;
    m_State.store(kCloudStatePaused);
    if (flush)
        m_Scheduler->ScheduleJob(&FlushJob, this);
    return true;
}

bool CloudEventHandler::Stop()
{
    if (!IsActive())
        return false;
    // The state changes before the pending count is read, so jobs that run from now on see an
    // inactive handler and apply the last-job rule in AddEvent.
    m_State.store(kCloudStateReady);
    m_TimerFlag.store(0);
    // Closed on the job thread, so it never overlaps a flush or timer close;
    // with event jobs still queued the last of them closes the group.
    if (m_PendingEventJobs.load() == 0 && m_CurrentGroup.load() != kGroupCount)
        m_Scheduler->ScheduleJob(&StopCloseJob, this);
    return true;
}

// Only flips the state. Jobs already queued still add their events, and the last of them closes
// and saves the group.
bool CloudEventHandler::Shutdown()
{
    if (m_State.load() == kCloudStateShutdown)
        return false;
    m_State.store(kCloudStateShutdown);
    return true;
}

bool CloudEventHandler::QueueEvent(CloudEvent* event)
{
    if (!IsActive())
        return false;
    // Counted before scheduling, because the job lowers the count when it ends and Stop must not
    // miss an event on its way.
    m_PendingEventJobs.fetch_add(1);
    // The event is the job's data (its owner the handler): scheduling an
    // event allocates nothing more.
    event->SetOwner(this);
    // The reference is taken before scheduling: the job may run, and release it, before
    // ScheduleJob returns.
    event->AddRef();
    m_Scheduler->ScheduleJob(&AddEventJob, event);
    return true;
}

void CloudEventHandler::AddEventJob(void* userData)
{
    CloudEvent* event = static_cast<CloudEvent*>(userData);
    // Read before the release below, which may free the event.
    CloudEventHandler* handler = event->GetOwner();
    handler->AddEvent(event);
    event->Release();
    handler->m_PendingEventJobs.fetch_sub(1);
}

CloudEventGroup* CloudEventHandler::CurrentGroup()
{
    const int32_t index = m_CurrentGroup.load();
    return index >= 0 && index < kGroupCount ? &m_Groups[index] : nullptr;
}

// Opens the first free slot when no group is current, adds the event, then decides whether to
// save, arm the timer or close. Runs as a job, so it never overlaps another add or close.
void CloudEventHandler::AddEvent(CloudEvent* event)
{
    CloudEventGroup* group = CurrentGroup();
    if (group == nullptr)
    {
        for (int i = 0; i < kGroupCount && group == nullptr; ++i)
        {
            if (m_Groups[i].inUse)
                continue;
            int32_t expected = kGroupCount;
            if (!m_CurrentGroup.compare_exchange_strong(expected, i))
                return;
            group = &m_Groups[i];
            group->inUse = true;
            std::lock_guard<std::mutex> lock(m_HeaderMutex);
            group->SetHeader(m_SessionHeader);
        }
        if (group == nullptr)
            return; // every slot is in use: the event is dropped
    }
    group->AddEvent(event);
    bool close = false;
    if (IsActive())
    {
        close = (event->GetFlags() & kCloudEventCloseGroup) != 0;
        if (!close && (event->GetFlags() & kCloudEventSaveGroup) != 0)
        {
            SaveGroup(*group);
            if (group->GetEventCount() == 1 && m_Listener != nullptr)
                m_Listener->OnGroupFileCreated(*group);
        }
        if (!close && !group->timerArmed.load())
        {
            // The token holds the creation time stamped by the first event, so it is read after
            // the add. The flag goes up last: once the main thread sees 1, the token is the new
            // one and the expired mark is already cleared.
            m_CurrentGroupToken.store(group->GetToken());
            group->timerArmed.store(true);
            group->timerExpired.store(false);
            m_TimerFlag.store(1);
        }
    }
    else
        close = m_PendingEventJobs.load() == 1;
    const int32_t maxEvents = m_MaxEvents.load();
    // A negative limit turns closing by count off; a limit of 0 or 1 closes the group after every
    // event.
    if (close || (maxEvents >= 0 && group->GetEventCount() >= size_t(maxEvents)))
    {
        m_TimerFlag.store(0);
        CloseGroup(*group);
    }
}

bool CloudEventHandler::SaveGroup(CloudEventGroup& group)
{
    const bool saved = group.Save();
    VELTO_FAIL_IF_MODE_V(!saved, FormatString("Could not save cloud events to '%s'", group.GetDirectoryPath().c_str()),
                         kLogModeWarning, 0, false);
    const uint64_t size = CloudGroupDirectorySize(group.GetDirectoryPath());
    // Below the cap the folder isn't listed. A group saved at 10 KB and again at 12 KB adds 22 KB
    // to the bound, which may thus run high but brings the next listing earlier, not later.
    if (m_ArchiveMeasured && m_ArchiveBytesBound + size <= m_ArchiveMaxBytes)
    {
        m_ArchiveBytesBound += size;
        return true;
    }
    // Over the cap, down to seven eighths of it: a steady stream of groups
    // lists the folder once per eighth of the cap, not at every save.
    const uint64_t trimTo = m_ArchiveMaxBytes - m_ArchiveMaxBytes / 8;
    if (const int dropped =
            TrimCloudArchive(m_ArchiveFolder, m_ArchiveMaxBytes, group.GetDirectoryName(), &m_ArchiveBytesBound, trimTo))
        WarningString(FormatString("Cloud event archive above its cap of %llu bytes: dropped %d oldest groups",
                                   static_cast<unsigned long long>(m_ArchiveMaxBytes), dropped));
    m_ArchiveMeasured = true;
    return true;
}

void CloudEventHandler::CloseGroup(CloudEventGroup& group)
{
    int32_t expected = group.GetSlotIndex();
    // Clears the current index only if it still names this group, so closing another slot leaves
    // the open group alone.
    m_CurrentGroup.compare_exchange_strong(expected, kGroupCount);
    group.timerArmed.store(false);
    group.timerExpired.store(false);
    if (group.dirty)
        SaveGroup(group);
    if (m_Listener != nullptr && IsActive())
        m_Listener->OnGroupReady(group);
    // A group the listener has taken keeps its events and its slot; resetting it here would empty
    // it under the dispatcher.
    if (group.heldByDispatcher)
        return;
    group.Reset();
}

void CloudEventHandler::FlushJob(void* userData)
{
    CloudEventHandler* handler = static_cast<CloudEventHandler*>(userData);
    if (CloudEventGroup* group = handler->CurrentGroup())
    {
        handler->m_TimerFlag.store(0);
        handler->CloseGroup(*group);
    }
}

void CloudEventHandler::StopCloseJob(void* userData)
{
    CloudEventHandler::FlushJob(userData);
}

void CloudEventHandler::TimerCloseJob(void* userData)
{
    TimerClose* job = static_cast<TimerClose*>(userData);
    CloudEventGroup& group = job->handler->m_Groups[job->slot];
    // The group may have closed since the job was scheduled. CloseGroup clears both marks, and a
    // new group in the slot is armed but not expired, so a late job does nothing.
    if (group.timerArmed.load() && group.timerExpired.load() && job->handler->IsActive())
        job->handler->CloseGroup(group);
    delete job;
}

void CloudEventHandler::UpdateTimer()
{
    if (m_State.load() != kCloudStateRunning || m_TimerFlag.load() != 1)
        return;
    const double now = CloudTimeSinceStartup();
    const uint64_t token = m_CurrentGroupToken.load();
    // A new token means a new group, and its age counts from the first frame that sees it.
    if (m_TimerToken != token)
    {
        m_TimerToken = token;
        m_TimerStart = now;
    }
    // The age is cut to whole seconds: with a limit of 30, 29.9 becomes 29 and waits, 30.0 closes.
    if (int64_t(now - m_TimerStart) < m_MaxSeconds.load())
        return;
    m_TimerFlag.store(0);
    // The low 16 bits are the slot: a token of (1000 << 32) | 2 gives slot 2.
    const int slot = int(m_TimerToken & 0xFFFF);
    if (slot < 0 || slot >= kGroupCount)
        return;
    m_Groups[slot].timerExpired.store(true);
    m_Scheduler->ScheduleJob(&TimerCloseJob, new TimerClose{this, slot});
}
} // namespace VeltoEngine::CloudWebService
