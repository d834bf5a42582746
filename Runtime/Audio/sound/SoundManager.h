#pragma once
// The sound manager: opens the sounds of audio clips (blocking or not),
// polls non-blocking loads once a frame, starts the channels that were asked
// for while their sound loaded, and destroys a sound only when nothing
// refers to it and it has finished opening. It keeps every channel instance
// and updates them each frame. The audio manager makes the one instance with
// the sound system. Main thread only.
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class SampleClip;

class SoundManager
{
public:
    explicit SoundManager(FMOD::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A shareable loaded instance of the same resource, subsound and mode
    // (unless forceNew), else a newly opened one; empty on failure.
    SoundHandle GetHandle(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t options,
                          PPtr<SampleClip> clip, bool forceNew);
    // Polls twice at most; a sound still loading counts as success.
    bool AwaitLoading(SoundHandle::Instance* instance);

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();

    void RegisterModifiedClip(SampleClip* clip);
    void UnloadDynamicClip(SampleClip* clip);
    void DynamicUnload(SoundHandle::Instance* instance);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    FMOD::System* GetSystem() const { return m_System; }
    size_t GetPollingCount() const { return m_Polling.size(); }
    size_t GetLoadedCount() const { return m_Loaded.size(); }
    size_t GetDisposalCount() const { return m_Disposal.size(); }
    size_t GetChannelCount() const { return m_Channels.size(); }
    bool IsModifiedClip(SampleClip* clip) const;

    AudioList<SoundChannelInstance> m_Channels;

private:
    friend class SoundHandle;
    // Starts the channels waiting for the sound; disposeWhenAllStopped gives
    // the sound up when every one of them had been stopped.
    void StartPendingChannels(SoundHandle::Instance& instance, bool disposeWhenAllStopped);
    void LogPlayFailure(FMOD_RESULT result, int clipInstanceID);

    FMOD::System* m_System;
    AudioList<SoundHandle::Instance> m_Polling;
    AudioList<SoundHandle::Instance> m_Loaded;
    AudioList<SoundHandle::Instance> m_Disposal;
    AudioList<SampleClip> m_ModifiedClips;
};

// The running sound manager, or null (Runtime/Audio/AudioManager.h has it too).
SoundManager* GetSoundManager();
