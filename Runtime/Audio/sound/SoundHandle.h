#pragma once
// Opened sounds and the handles to them. A SoundHandle is a counted weak
// handle to one SoundHandle::Instance (one opened sound with its load
// state); it reads as empty once the instance is gone. The sound manager
// (SoundManager.h) owns the instances. Main thread only; the reference
// counts are atomic.
#include "Platform/fmod/FMOD.h"
#include "Runtime/Audio/sound/AudioListNode.h"
#include "core/files/FileUtilities.h"
#include "core/utility/WeakPtr.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>

class SampleClip;
class SoundChannel;
class SoundChannelInstance;

// The user data the audio code hands the sound system for sounds and
// channels: a tag (the CRC-32 of the type's tag text), the object, the text.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* tagText = nullptr;

    template <class T> static uint32_t TagOf();
    template <class T> static const char* TextOf();
    template <class T> void Set(T* target)
    {
        tag = TagOf<T>();
        object = target;
        tagText = TextOf<T>();
    }
    // The object when the tag is T's, else null.
    template <class T> static T* Get(const void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        if (record == nullptr || record->tag != TagOf<T>())
            return nullptr;
        return static_cast<T*>(record->object);
    }
};

enum SoundHandleOptions : uint32_t
{
    kSoundHandleShareable = 1,
    kSoundHandleInstancePerChannel = 2,
};

// The shared record behind the handles of one target; the target clears the
// pointer when it goes.
template <class T> class AudioWeakData : public WeakPtrSharedData
{
public:
    explicit AudioWeakData(T* target) : WeakPtrSharedData(kMemLabelAudio), m_Target(target) {}
    T* Get() const { return m_Target; }
    void Clear() { m_Target = nullptr; }

private:
    T* m_Target;
};

class SoundHandleAPI;

class SoundHandle
{
public:
    enum LoadState
    {
        kLoadStateUnloaded = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    ~SoundHandle();
    SoundHandle& operator=(const SoundHandle& other);

    // Makes the handle empty (the sound may then be disposed).
    void Release();
    // The instance, or null for an empty handle or a destroyed instance.
    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    LoadState GetLoadState() const;
    // A channel for the sound (paused as asked); empty for an empty handle or a failed sound.
    SoundChannel CreateChannel(bool paused);

private:
    AudioWeakData<Instance>* m_Data = nullptr;
};

class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const { return m_LoadState; }
    // 0 unless loaded.
    float GetLengthMS() const;
    FMOD::Sound* GetSound() const { return m_Sound; }
    FMOD_MODE GetMode() const { return m_Mode; }

protected:
    SoundHandle::LoadState m_LoadState = SoundHandle::kLoadStateLoadingContainer;
    FMOD::Sound* m_Sound = nullptr;
    FMOD_MODE m_Mode = 0;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance(const StreamedResource& resource, int subsound, FMOD_MODE mode, uint32_t options, PPtr<SampleClip> clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Dispose when only the instance's own reference is left and loading ended.
    void ReleaseIfNotReferenced();
    // Stops every channel, lets go of the handles' record and queues itself for disposal.
    void Dispose();
    // Moves the load state on (states 1 and 2 only).
    void UpdateLoadState();
    void ApplyClipLoopPoints(FMOD::Sound* sound);
    void LinkAfterInRing(Instance& other);
    void UnlinkFromRing();
    int GetClipInstanceID() const { return m_Clip.GetInstanceID(); }
    // Instances alive in the process (leak checks).
    static int GetLiveCount();

    AudioListNode<Instance> m_Node;
    SoundUserDataGeneric m_UserData;
    int m_SubsoundIndex;
    AudioList<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    PPtr<SampleClip> m_Clip;
    SampleClip* m_ClipPointer = nullptr;
    uint32_t m_Options;
    StreamedResource m_Resource;
    AudioList<SoundChannelInstance> m_PendingChannels;
    Instance* m_RingPrev = this;
    Instance* m_RingNext = this;
    bool m_Disposed = false;
    AudioWeakData<Instance>* m_Shared;

    friend class SoundManager;
    friend class SoundHandle;
};

// The two tagged types (their texts are in SoundHandle.cpp).
template <> uint32_t SoundUserDataGeneric::TagOf<SoundHandle::Instance>();
template <> const char* SoundUserDataGeneric::TextOf<SoundHandle::Instance>();
template <> uint32_t SoundUserDataGeneric::TagOf<SoundChannelInstance>();
template <> const char* SoundUserDataGeneric::TextOf<SoundChannelInstance>();
