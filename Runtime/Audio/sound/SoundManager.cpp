/*
 * Opens FMOD sounds, shares them through counted handles, starts channels on them and destroys
 * them once they are unused. Each SoundHandle::Instance carries one list node, and the list it
 * sits on is its stage: m_Polling while a non-blocking open runs, m_Loaded after that, m_Disposal
 * once it is given up. GetHandle creates instances, and Update, called every frame, drives load
 * states, waiting channels and deletion. Handles and the instance share an AudioWeakData record,
 * so dropping the last handle can queue the instance, while destroying the instance empties the
 * handles that remain. Disposal is therefore a request, and the delete itself comes in a later
 * pass of Update.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/sound/SampleClip.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/utility/CRC32.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/PersistentManager.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kSource = "Runtime/Audio/sound/SoundManager";

// The hash covers the characters without the terminating null.
uint32_t TagOfText(const char* text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

// The tag is the hash of these exact characters, so the two texts must stay different:
// SoundUserDataGeneric::Get casts its void pointer on the strength of the tag alone.
constexpr const char* kInstanceTagText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
constexpr const char* kChannelTagText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

// Raised in the Instance constructor and lowered in its destructor. Relaxed order is enough
// because no other data is published through the count.
std::atomic<int> gLiveInstances{0};

// True for success and failure alike. Disposal waits for this, so an instance is not deleted by
// Update while FMOD is still opening its sound.
bool LoadEnded(const SoundHandleAPI& instance)
{
    return instance.GetLoadState() == SoundHandle::kLoadStateLoaded ||
           instance.GetLoadState() == SoundHandle::kLoadStateFailed;
}
} // namespace

template <> uint32_t SoundUserDataGeneric::TagOf<SoundHandle::Instance>()
{
    // Hashed once, on the first call; later calls return the stored value.
    static const uint32_t tag = TagOfText(kInstanceTagText);
    return tag;
}
template <> const char* SoundUserDataGeneric::TextOf<SoundHandle::Instance>()
{
    return kInstanceTagText;
}
template <> uint32_t SoundUserDataGeneric::TagOf<SoundChannelInstance>()
{
    static const uint32_t tag = TagOfText(kChannelTagText);
    return tag;
}
template <> const char* SoundUserDataGeneric::TextOf<SoundChannelInstance>()
{
    return kChannelTagText;
}

// ---- SoundHandle ---------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr)
    {
        // The handle refers to the shared record and not to the instance, which is what lets it
        // outlive the instance and then read as empty.
        m_Data = instance->m_Shared;
        m_Data->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle::~SoundHandle()
{
    Release();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment and two handles of the same sound: the count would end where it
    // began, and two empty handles need nothing.
    if (other.m_Data == m_Data)
        return *this;
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    // The new record is referenced and stored before the old one is let go, because releasing the
    // old one can queue its instance for disposal and this handle must no longer point there.
    AudioWeakData<Instance>* old = m_Data;
    m_Data = other.m_Data;
    if (old != nullptr)
    {
        // Read before the release, which may drop the last reference to the record. A non-null
        // instance still holds a reference of its own, so the pointer stays usable afterwards.
        Instance* left = old->Get();
        old->Release(old->GetMemoryLabel());
        if (left != nullptr)
            left->ReleaseIfNotReferenced();
    }
    return *this;
}

void SoundHandle::Release()
{
    AudioWeakData<Instance>* data = m_Data;
    if (data == nullptr)
        return;
    // Emptied first, so a second Release, such as the one from the destructor, finds nothing to do
    // and the count drops once per handle.
    m_Data = nullptr;
    Instance* instance = data->Get();
    data->Release(data->GetMemoryLabel());
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandleAPI* SoundHandle::operator->() const
{
    return GetInstance();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Data != nullptr ? m_Data->Get() : nullptr;
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLoadState() : kLoadStateUnloaded;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AUDIO_ASSERT_MAIN_THREAD();
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    // The handle itself is passed by reference because an instance-per-channel sound may rebind it
    // to a freshly opened copy.
    return instance->CreateChannel(*this, paused);
}

float SoundHandleAPI::GetLengthMS() const
{
    if (m_LoadState != SoundHandle::kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    unsigned int length = 0;
    FMOD::Sound* sound = m_Sound;
    AUDIO_FMOD_CHECK(kSource, sound->getLength(&length, FMOD_TIMEUNIT_MS));
    return static_cast<float>(length);
}

// ---- SoundHandle::Instance -----------------------------------------------------------------------

SoundHandle::Instance::Instance(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t options,
                                PPtr<SampleClip> clip)
    : m_Node(this), m_SubsoundIndex(subsound), m_Clip(clip), m_Options(options), m_Resource(resource)
{
    // Mode and load state belong to the SoundHandleAPI base, so they are assigned here and cannot
    // stand in the initializer list.
    m_Mode = mode;
    m_LoadState = kLoadStateLoadingContainer;
    m_UserData.Set(this);
    // Looked up once, at creation. If the id does not resolve to a SampleClip the pointer is null
    // and ApplyClipLoopPoints does nothing.
    m_ClipPointer = dynamic_instanceid_cast<SampleClip>(Object::IDToPointer(clip.GetInstanceID()));
    // The instance keeps one reference to the record for itself, so a count of 1 means that no
    // handle is left. ReleaseIfNotReferenced relies on this.
    m_Shared = velto::NewWithLabel<AudioWeakData<Instance>>(kMemLabelAudio, this);
    gLiveInstances.fetch_add(1, std::memory_order_relaxed);
}

int SoundHandle::Instance::GetLiveCount()
{
    return gLiveInstances.load(std::memory_order_relaxed);
}

SoundHandle::Instance::~Instance()
{
    AUDIO_ASSERT_MAIN_THREAD();
    // A stopped channel's END destroys it and takes it off the list; a
    // pending one is flagged by Stop and destroyed on the next round.
    const double start = audio::LoopGuardClock();
    while (!m_Channels.empty())
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        SoundChannelInstance* channel = m_Channels.front();
        if (channel->m_StoppedWhilePending)
            velto::DeleteWithLabel(channel, kMemLabelAudio);
        else
        {
            channel->Stop();
            // A channel whose END did not come (the sound system refused the
            // stop, or it had no channel and waited for none) must not keep
            // the loop going.
            if (m_Channels.front() == channel && !channel->m_StoppedWhilePending)
                velto::DeleteWithLabel(channel, kMemLabelAudio);
        }
    }
    // Already null when Dispose ran earlier. Handles that outlive the instance keep the record
    // alive and read null from it after Clear.
    if (m_Shared != nullptr)
    {
        m_Shared->Clear();
        m_Shared->Release(m_Shared->GetMemoryLabel());
        m_Shared = nullptr;
    }
    UnlinkFromRing();
    // Releasing the container also frees its subsounds, so m_Sound is released by itself only when
    // it is the root sound, in which case UpdateLoadState has set m_FSB to null. Releasing both
    // would free the subsound twice.
    if (m_FSB != nullptr)
    {
        FMOD::Sound* fsb = m_FSB;
        AUDIO_FMOD_CHECK(kSource, fsb->release());
    }
    else if (m_Sound != nullptr)
    {
        FMOD::Sound* sound = m_Sound;
        AUDIO_FMOD_CHECK(kSource, sound->release());
    }
    m_Node.Unlink();
    m_Channels.Clear();
    m_PendingChannels.Clear();
    gLiveInstances.fetch_sub(1, std::memory_order_relaxed);
}

// Inserts other directly behind this one, taking it out of its former ring first. With a ring A,
// B, the call A.LinkAfterInRing(C) gives A, C, B and back to A. The ring joins the copies opened
// for one instance-per-channel sound, so DynamicUnload can reach all of them from one member.
void SoundHandle::Instance::LinkAfterInRing(Instance& other)
{
    other.UnlinkFromRing();
    other.m_RingPrev = this;
    other.m_RingNext = m_RingNext;
    m_RingNext->m_RingPrev = &other;
    m_RingNext = &other;
}

// An instance on its own points at itself in both directions, so unlinking it again changes
// nothing and no null checks are needed.
void SoundHandle::Instance::UnlinkFromRing()
{
    m_RingPrev->m_RingNext = m_RingNext;
    m_RingNext->m_RingPrev = m_RingPrev;
    m_RingPrev = this;
    m_RingNext = this;
}

void SoundHandle::Instance::ApplyClipLoopPoints(FMOD::Sound* sound)
{
    SampleClip* clip = m_ClipPointer;
    if (sound == nullptr || clip == nullptr || clip->GetCompressionFormat() != 7)
        return;
    // Stored lengths and rates come from data: out-of-range products stop at the ends.
    const double frames = double(clip->m_Length) * double(clip->m_Frequency) + 2112.0;
    // A length of 2 at a frequency of 44100 gives 88200 + 2112 = 90312. The negated comparison
    // also sends NaN to 0, and the upper bound is tested before the cast because converting a
    // double beyond the unsigned range is undefined.
    const unsigned int end = !(frames > 0.0) ? 0u : frames >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(frames);
    AUDIO_FMOD_CHECK(kSource, sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
}

void SoundHandle::Instance::UpdateLoadState()
{
    // The two steps are separate ifs and not an else chain: when the container is ready, the same
    // call goes on to the subsound, so one poll can take a sound from state 1 to state 3.
    if (m_LoadState == kLoadStateLoadingContainer)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        if (m_FSB == nullptr || m_FSB->getOpenState(&state) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_ERROR)
        {
            m_LoadState = kLoadStateFailed;
            return;
        }
        if (state != FMOD_OPENSTATE_READY)
            return;
        m_FSB->setUserData(&m_UserData);
        int subsounds = 0;
        m_FSB->getNumSubSounds(&subsounds);
        // Without subsounds the opened sound is itself the playable one. Ownership moves from
        // m_FSB to m_Sound, which keeps the destructor to a single release.
        if (subsounds < 1)
        {
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = kLoadStateLoaded;
            return;
        }
        FMOD::Sound* sub = nullptr;
        if (m_FSB->getSubSound(m_SubsoundIndex, &sub) != FMOD_OK || sub == nullptr)
            return; // retried on the next poll
        m_Sound = sub;
        m_LoadState = kLoadStateLoadingSubSound;
    }
    if (m_LoadState == kLoadStateLoadingSubSound)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        if (m_Sound->getOpenState(&state) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
        else if (state == FMOD_OPENSTATE_READY)
        {
            // The subsound is an FMOD object separate from the container, so it gets the tagged
            // record too.
            m_Sound->setUserData(&m_UserData);
            m_LoadState = kLoadStateLoaded;
        }
    }
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // Does nothing while a handle remains, while the sound is still opening, or after Dispose has
    // given up the record.
    if (m_Shared == nullptr || m_Shared->GetRefCount() != 1 || !LoadEnded(*this))
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    // This handle holds the count above 1 while channels stop, so handles dropped on the way
    // cannot trigger ReleaseIfNotReferenced halfway through. It also keeps the record alive until
    // the function ends; by then the record is cleared, so its own release does not reach the
    // instance.
    SoundHandle self(this);
    const double start = audio::LoopGuardClock();
    for (AudioListNode<SoundChannelInstance>* n = m_Channels.Begin(); n != m_Channels.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        // Taken before Stop, which may destroy the channel and its node with it.
        AudioListNode<SoundChannelInstance>* next = n->next;
        SoundChannelInstance* channel = n->owner;
        if (!channel->m_StoppedWhilePending)
            channel->Stop();
        n = next;
    }
    // From here on every handle reads as empty, although the instance itself lives until Update
    // deletes it.
    if (m_Shared != nullptr)
    {
        m_Shared->Clear();
        m_Shared->Release(m_Shared->GetMemoryLabel());
        m_Shared = nullptr;
    }
    UnlinkFromRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // A sound queued by DisposeSound alone keeps its record until it is deleted, so a handle can
    // still reach it in between.
    VELTO_FAIL_IF_V(m_Disposed, "Error: Trying to play disposed sound!\n", SoundChannel());
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();

    if ((m_Options & kSoundHandleInstancePerChannel) && !m_Channels.empty())
    {
        // The first channel uses this instance and each further one gets its own. The lookup is
        // skipped with forceNew because it could return this same instance.
        SoundHandle copy = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Options, m_Clip, true);
        Instance* other = copy.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        LinkAfterInRing(*other);
        if (other->GetLoadState() == kLoadStateFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        // This can drop the last outside reference to the current instance. Disposal merely queues
        // it, so this stays valid for the rest of the call.
        handle = copy;
        // The copy has no channels yet, so this nested call takes the ordinary path below and does
        // not open another copy.
        if (other->GetLoadState() == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* instance = channel.GetInstance();
        other->m_PendingChannels.push_back(instance->m_PendingNode);
        other->m_Channels.push_back(instance->m_SoundNode);
        return channel;
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    // Still loading: the channel goes on both lists. m_PendingChannels makes StartPendingChannels
    // start it later, and m_Channels lets Dispose and the destructor find it meanwhile.
    if (m_LoadState != kLoadStateLoaded)
    {
        m_PendingChannels.push_back(instance->m_PendingNode);
        m_Channels.push_back(instance->m_SoundNode);
        return channel;
    }

    FMOD::Channel* fmodChannel = nullptr;
    // FMOD starts the channel paused whatever the caller asked; the requested state went to
    // SoundChannel::Create.
    const FMOD_RESULT result = manager->GetSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel);
    if (result == FMOD_OK && fmodChannel != nullptr)
    {
        instance->SetFMODChannel(fmodChannel);
        m_Channels.push_back(instance->m_SoundNode);
        return channel;
    }
    manager->LogPlayFailure(result, GetClipInstanceID());
    if (result == FMOD_ERR_NOTREADY)
    {
        // Retried by the sound manager's next update.
        m_PendingChannels.push_back(instance->m_PendingNode);
        m_Channels.push_back(instance->m_SoundNode);
        return channel;
    }
    // Other failures are final for this request. The channel was not added to the lists of this
    // sound, so it is deleted here and the caller gets an empty one.
    velto::DeleteWithLabel(instance, kMemLabelAudio);
    return SoundChannel();
}

// ---- SoundManager --------------------------------------------------------------------------------

SoundManager::SoundManager(FMOD::System* system) : m_System(system)
{
    // Must be paired with the Unregister in the destructor, using the same function.
    GetGlobalCallbacks().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    const double start = audio::LoopGuardClock();
    // Sounds still opening are driven to an end first. Those that load move to m_Loaded, so the
    // disposal that follows covers them too; the system update and the short sleep give FMOD room
    // to progress.
    while (!m_Polling.empty())
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        Update();
        AUDIO_FMOD_CHECK(kSource, m_System->update());
        if (!m_Polling.empty())
            ThreadSleep(0.001);
    }
    m_Loaded.ForEach([this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    FlushDisposedSounds();
    m_Channels.Clear();
    m_ModifiedClips.Clear();
}

void SoundManager::LogPlayFailure(FMOD_RESULT result, int clipInstanceID)
{
    // The first two cases are warnings: running out of channels is a matter of load, and a sound
    // that is not ready is tried again.
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clipInstanceID);
    else if (result == FMOD_ERR_NOTREADY)
        WarningStringObject(FormatString("Streaming system overload -- deferring playback. FMOD Error: %s",
                                         audio::FMODErrorText(result)),
                            clipInstanceID);
    else
        ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", audio::FMODErrorText(result)),
                          clipInstanceID);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t options,
                                    PPtr<SampleClip> clip, bool forceNew)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (!forceNew)
    {
        // Searches m_Loaded alone, so a sound still in m_Polling is not matched and a second
        // request opens it again. The clip is not compared: the instance returned may have been
        // opened for another clip with the same resource, subsound and mode.
        for (AudioListNode<SoundHandle::Instance>* n = m_Loaded.Begin(); n != m_Loaded.End(); n = n->next)
        {
            SoundHandle::Instance& instance = *n->owner;
            if (instance.m_Resource == resource && instance.m_SubsoundIndex == subsound && instance.m_Mode == mode &&
                (instance.m_Options & kSoundHandleShareable))
                return SoundHandle(&instance);
        }
    }
    SoundHandle::Instance* instance =
        velto::NewWithLabel<SoundHandle::Instance>(kMemLabelAudio, resource, subsound, mode, options, clip);
    // Listed before the open, so the failure paths below can simply delete the instance: its
    // destructor takes the node off the list.
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    (nonBlocking ? m_Polling : m_Loaded).push_back(instance->m_Node);

    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(resource.m_Size);
    info.fileoffset = static_cast<unsigned int>(resource.m_Offset);
    info.userdata = &instance->m_UserData;
    if (!nonBlocking)
        info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD_RESULT result = m_System->createSound(resource.m_Source.c_str(), mode, &info, &instance->m_FSB);
    // The blocking path first names FSB as the expected type. On a format error the open is
    // repeated with the type unknown, which lets FMOD detect it.
    if (result == FMOD_ERR_FORMAT)
    {
        info.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = m_System->createSound(resource.m_Source.c_str(), mode, &info, &instance->m_FSB);
    }
    if (result != FMOD_OK)
    {
        ErrorString(FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                                 resource.m_Source.c_str(), audio::FMODErrorText(result)));
        // Leaves the destructor no sound to release after a failed open.
        instance->m_FSB = nullptr;
        velto::DeleteWithLabel(instance, kMemLabelAudio);
        return SoundHandle();
    }
    if (!nonBlocking && !AwaitLoading(instance))
    {
        velto::DeleteWithLabel(instance, kMemLabelAudio);
        return SoundHandle();
    }
    instance->ApplyClipLoopPoints(instance->m_FSB);
    return SoundHandle(instance);
}

bool SoundManager::AwaitLoading(SoundHandle::Instance* instance)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (!LoadEnded(*instance))
    {
        // One call can pass through both loading states. The second covers a step that was not
        // ready the first time, such as a subsound that could not be fetched yet.
        instance->UpdateLoadState();
        if (!LoadEnded(*instance))
            instance->UpdateLoadState();
    }
    return instance->GetLoadState() != SoundHandle::kLoadStateFailed;
}

void SoundManager::UpdateChannels()
{
    const double start = audio::LoopGuardClock();
    for (AudioListNode<SoundChannelInstance>* n = m_Channels.Begin(); n != m_Channels.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        // Saved first, since updating a channel may end it and remove its node.
        AudioListNode<SoundChannelInstance>* next = n->next;
        n->owner->Update();
        n = next;
    }
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance, bool disposeWhenAllStopped)
{
    bool allStopped = true;
    const double start = audio::LoopGuardClock();
    for (AudioListNode<SoundChannelInstance>* n = instance.m_PendingChannels.Begin();
         n != instance.m_PendingChannels.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        AudioListNode<SoundChannelInstance>* next = n->next;
        SoundChannelInstance* channel = n->owner;
        if (channel->m_StoppedWhilePending)
        {
            // Leaves the pending list only. The stopped channel stays on the sound's m_Channels,
            // and the instance destructor deletes it from there.
            n->Unlink();
            n = next;
            continue;
        }
        allStopped = false;
        FMOD::Channel* fmodChannel = nullptr;
        // Started paused so that the parameters set while waiting, the volume and the pause state
        // are applied before anything is heard. On failure the node stays on the list for the next
        // attempt.
        const FMOD_RESULT result = m_System->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &fmodChannel);
        if (result == FMOD_OK && fmodChannel != nullptr)
        {
            n->Unlink();
            channel->SetFMODChannel(fmodChannel);
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
        }
        else
            LogPlayFailure(result, instance.GetClipInstanceID());
        n = next;
    }
    // Only a sound that has just loaded is given up with its waiting
    // channels; a loaded one may have others playing and handles held.
    if (allStopped && disposeWhenAllStopped)
        DisposeSound(&instance);
}

void SoundManager::Update()
{
    AUDIO_ASSERT_MAIN_THREAD();
    UpdateChannels();

    double start = audio::LoopGuardClock();
    for (AudioListNode<SoundHandle::Instance>* n = m_Polling.Begin(); n != m_Polling.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        AudioListNode<SoundHandle::Instance>* next = n->next;
        SoundHandle::Instance& instance = *n->owner;
        instance.UpdateLoadState();
        if (instance.GetLoadState() == SoundHandle::kLoadStateLoaded)
        {
            if (!instance.m_PendingChannels.empty())
                StartPendingChannels(instance, true);
            // StartPendingChannels may just have queued the sound for disposal; moving it to
            // m_Loaded then would take it out of the disposal queue. A sound that does move is
            // visited again by the loop below, so a channel refused a moment ago gets a second try
            // in this same Update.
            if (!instance.m_Disposed)
                m_Loaded.push_back(instance.m_Node);
        }
        else if (instance.GetLoadState() == SoundHandle::kLoadStateFailed)
            DisposeSound(&instance);
        n = next;
    }

    // Channels of loaded sounds that could not start yet (deferred by the
    // sound system) are tried again every frame until they start or stop.
    start = audio::LoopGuardClock();
    for (AudioListNode<SoundHandle::Instance>* n = m_Loaded.Begin(); n != m_Loaded.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        AudioListNode<SoundHandle::Instance>* next = n->next;
        if (!n->owner->m_PendingChannels.empty())
            StartPendingChannels(*n->owner, false);
        n = next;
    }

    // A sound queued while it was still loading stays queued, and polled,
    // until its load ends: then it is destroyed like the others.
    start = audio::LoopGuardClock();
    for (AudioListNode<SoundHandle::Instance>* n = m_Disposal.Begin(); n != m_Disposal.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        AudioListNode<SoundHandle::Instance>* next = n->next;
        SoundHandle::Instance* instance = n->owner;
        if (!LoadEnded(*instance))
            instance->UpdateLoadState();
        // Sounds queued by the loops above are already on this list, so one whose load failed in
        // this Update is also destroyed in it.
        if (LoadEnded(*instance))
            velto::DeleteWithLabel(instance, kMemLabelAudio);
        n = next;
    }
}

// Moves the instance to the disposal queue and marks it; the flag makes repeated calls harmless.
// Handles and channels are left as they are, and it is Instance::Dispose that stops and clears
// them before calling here.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_Disposal.push_back(instance->m_Node);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    AUDIO_ASSERT_MAIN_THREAD();
    const double start = audio::LoopGuardClock();
    // Runs whole Update rounds, so channels and other sounds advance as well. It returns only when
    // the queue is empty, which includes waiting for queued sounds that are still opening.
    while (!m_Disposal.empty())
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        Update();
        AUDIO_FMOD_CHECK(kSource, m_System->update());
        if (!m_Disposal.empty())
            ThreadSleep(0.01);
    }
}

bool SoundManager::IsModifiedClip(SampleClip* clip) const
{
    return clip != nullptr && m_ModifiedClips.Contains(clip->m_ModifiedClipNode);
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (clip == nullptr || m_ModifiedClips.Contains(clip->m_ModifiedClipNode))
        return;
    m_ModifiedClips.push_back(clip->m_ModifiedClipNode);
}

void SoundManager::UnloadDynamicClip(SampleClip* clip)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (clip == nullptr)
        return;
    if (SoundHandle::Instance* instance = clip->GetSoundHandle().GetInstance())
        DynamicUnload(instance);
    clip->m_ModifiedClipNode.Unlink();
}

void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    AUDIO_ASSERT_MAIN_THREAD();
    // Dispose takes each one out of the ring: collect the ring first.
    std::vector<SoundHandle::Instance*> ring;
    const double start = audio::LoopGuardClock();
    SoundHandle::Instance* at = instance;
    // The body runs before the test because a lone instance is its own neighbour: the ring then
    // yields exactly that one entry.
    do
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        ring.push_back(at);
        at = at->m_RingNext;
    } while (at != instance);
    for (SoundHandle::Instance* each : ring)
        each->Dispose();
}

void SoundManager::OnExitPlayMode()
{
    AUDIO_ASSERT_MAIN_THREAD();
    const double start = audio::LoopGuardClock();
    for (AudioListNode<SampleClip>* n = m_ModifiedClips.Begin(); n != m_ModifiedClips.End();)
    {
        audio::CheckStuckInLoop(start, kSource, __LINE__);
        // Both branches can take the clip off the list, so the next node is read first.
        AudioListNode<SampleClip>* next = n->next;
        SampleClip* clip = n->owner;
        // Clips that preload, or whose data is not loaded now, leave the list and are read back
        // from disk if persistent. A loaded clip without preload has its data unloaded instead,
        // and leaves the list here when that is refused.
        if (clip->m_PreloadAudioData || clip->GetLoadState() != SoundHandle::kLoadStateLoaded)
        {
            n->Unlink();
            PersistentManager* persistent = GetPersistentManagerPtr();
            if (clip->IsPersistent() && persistent != nullptr)
                persistent->ReloadFromDisk(clip);
        }
        else if (!UnloadAudioClipData(*clip))
            n->Unlink();
        n = next;
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    // The callback carries no object, so the running manager is looked up, and without one the
    // event is ignored.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
