/*
 * Turns a clip's stored settings into an open sound and hands out channels on it. GetOpenMode
 * works out the sound system flags, LoadAudioData uses them to get a handle from the sound
 * manager, and CreateChannel plays through that handle. A clip that is not preloaded needs
 * m_LoadRequested to load: on-demand loading sets it, unloading clears it, and LoadAudioData does
 * nothing without it. With audio disabled, the load, unload and channel calls return early.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioClip";

// A missing manager counts as disabled, so code past this check had an audio manager to ask.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPointer();
    return manager == nullptr || manager->IsAudioDisabled();
}

// setDelay takes the 64-bit DSP clock as two 32-bit halves: 0x0000000100000002 splits into high 1
// and low 2.
uint32_t Velto_HiWord(uint64_t value)
{
    return static_cast<uint32_t>(value >> 32);
}
uint32_t Velto_LoWord(uint64_t value)
{
    return static_cast<uint32_t>(value & 0xFFFFFFFFu);
}
} // namespace

// ---- SampleClip ----------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(SampleClip)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(SampleClip)

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ModifiedClipNode(this)
{
}

SampleClip::~SampleClip()
{
    m_Sound.Release();
}

void SampleClip::OnBeforeDestroy()
{
    // Leaves its list while the object is still whole; a node left linked would point at a
    // destroyed clip.
    m_ModifiedClipNode.Unlink();
    Super::OnBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (AudioDisabled())
        return SoundHandle::kLoadStateUnloaded;
    return m_Sound.GetLoadState();
}

bool UnloadAudioClipData(SampleClip& clip)
{
    // True says only that the clip was an AudioClip, not that data was freed: the result of
    // UnloadAudioData is dropped.
    AudioClip* audioClip = dynamic_instanceid_cast<AudioClip>(&clip);
    if (audioClip == nullptr)
        return false;
    audioClip->UnloadAudioData();
    return true;
}

// ---- AudioClip -----------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(AudioClip)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AudioClip)

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip() = default;

void AudioClip::OnBeforeDestroy()
{
    m_Sound.Release();
    Super::OnBeforeDestroy();
}

void AudioClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 0x20) == 0)
        ReloadSound();
}

bool AudioClip::GetOpenMode(FMOD_MODE& mode, uint32_t& options) const
{
    mode = FMOD_LOOP_NORMAL | FMOD_3D;
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    mode |= hardware ? FMOD_HARDWARE : FMOD_SOFTWARE;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        options = m_LoadType == kAudioClipCompressedInMemory ? uint32_t(kSoundHandleInstancePerChannel) : 0u;
    }
    else
    {
        options = 0;
        // Only clips outside the tracker format open without blocking, so their sound may still be
        // loading when LoadAudioData returns.
        if (m_LoadInBackground)
            mode |= FMOD_NONBLOCKING;
    }
    // The effective load type can differ from the stored one. A stereo clip of 0.3 s set to
    // streaming opens as compressed in memory, while one of exactly 0.5 s still streams. A
    // six-channel clip set to compressed in memory streams unless its compression format is 0.
    int loadType = m_LoadType;
    if (m_Channels <= 2)
    {
        if (loadType == kAudioClipStreaming && m_Length < 0.5f)
            loadType = kAudioClipCompressedInMemory;
    }
    else if (loadType == kAudioClipCompressedInMemory && m_CompressionFormat != 0)
        loadType = kAudioClipStreaming;
    switch (loadType)
    {
    case kAudioClipStreaming:
        mode |= FMOD_CREATESTREAM;
        // A stream has a single playing position, hence one instance for each channel.
        options = kSoundHandleInstancePerChannel;
        return true;
    case kAudioClipCompressedInMemory:
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
        return true;
    case kAudioClipDecompressOnLoad:
        mode |= FMOD_CREATESAMPLE;
        return true;
    default:
        return false;
    }
}

void AudioClip::LoadAudioData()
{
    // Preloaded clips pass here at once, others only after LoadAudioDataOnDemand has set
    // m_LoadRequested.
    if (AudioDisabled() || !(m_PreloadAudioData || m_LoadRequested) || m_Resource.m_Source.empty())
        return;
    FMOD_MODE mode = 0;
    uint32_t options = 0;
    const bool creates = GetOpenMode(mode, options);
    if (m_IsTrackerFormat && m_LoadInBackground)
        ErrorStringObject("At present background loading of tracked music files is not supported and will therefore "
                          "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                          "when the scene is initialized.",
                          GetInstanceID());
    SoundManager* manager = GetSoundManager();
    if (!creates || manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, options, PPtr<SampleClip>(this), false);
}

bool AudioClip::LoadAudioDataOnDemand()
{
    if (AudioDisabled())
        return true;
    if (m_LoadRequested || m_PreloadAudioData)
        return false;
    // Set before the call, because LoadAudioData returns early for a clip that is neither
    // preloaded nor requested.
    m_LoadRequested = true;
    LoadAudioData();
    if (SoundManager* manager = GetSoundManager())
        manager->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    VELTO_FAIL_IF_MODE_V(m_PreloadAudioData,
                         "Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().",
                         kLogModeError, GetInstanceID(), false);
    if (!m_LoadRequested)
        return false;
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    // Failed counts as finished, so only a valid handle still on its way draws the warning. The
    // unload goes ahead either way.
    if (m_Sound.IsValid() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                            "lot, some scripts may be doing too many dynamic load/unload operations which will "
                            "negatively affect performance.",
                            GetInstanceID());
    // From here CreateChannel cannot reopen the sound by itself; it takes another
    // LoadAudioDataOnDemand.
    m_LoadRequested = false;
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadDynamicClip(this);
    else
        m_ModifiedClipNode.Unlink();
    return true;
}

bool AudioClip::ReloadSound()
{
    if (AudioDisabled())
        return false;
    // The old handle goes first, so when LoadAudioData returns early the clip is left without a
    // sound instead of with an outdated one.
    m_Sound.Release();
    LoadAudioData();
    return m_Sound.IsValid();
}

SoundChannel AudioClip::CreateChannel(bool flag, uint64_t startClock)
{
    if (AudioDisabled())
        return SoundChannel();
    // Opens the sound late if it has none yet. A clip neither preloaded nor requested still has
    // none after this.
    if (!m_Sound.IsValid())
        LoadAudioData();
    SoundChannel channel = m_Sound.CreateChannel(flag);
    // Zero means no scheduled start. The delay is set on a live instance, so a channel without one
    // is returned as it is.
    if (startClock != 0)
    {
        if (SoundChannelInstance* instance = channel.GetInstance())
        {
            const uint64_t startTime = startClock;
            ::audio::CheckFMODResult(instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Velto_HiWord(startTime),
                                                        Velto_LoWord(startTime)),
                                     kSource, __LINE__,
                                     "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Velto_HiWord(startTime), "
                                     "Velto_LoWord(startTime))");
        }
    }
    return channel;
}
