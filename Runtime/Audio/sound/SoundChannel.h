#pragma once
// One playback of a sound. A SoundChannelInstance exists before the sound
// system has a channel for it: while the sound loads or the start waits,
// every setter keeps its value in the parameter buffer, applied in one fixed
// order when a channel is attached; once attached the setters pass through.
// The channel's END (its natural end, or stop) destroys the instance;
// owners hold it through SoundChannel, a weak handle that then reads empty.
// Main thread only.
#include "Platform/fmod/FMOD.h"
#include "Runtime/Audio/sound/AudioListNode.h"
#include "Runtime/Audio/sound/SoundHandle.h"

#include <cstdint>

class AudioSourceLink;

class SoundChannelInstance
{
public:
    // Values (zero at construction) and their flags.
    struct ParameterBuffer
    {
        enum Flags1 : uint16_t
        {
            kPosition = 1 << 0,
            kVelocity = 1 << 1,
            kDopplerLevel = 1 << 6,
            kMinDistance = 1 << 7,
            kMaxDistance = 1 << 8,
            kPanLevel = 1 << 9,
            kSpread = 1 << 10,
            kChannelGroup = 1 << 12,
        };
        enum Flags2 : uint16_t
        {
            kDelayHiFirst = 1 << 1, // types 1..3: bits 1..3
            kDelayLoFirst = 1 << 5, // types 1..3: bits 5..7
            kPan = 1 << 8,
            kPositionPCM = 1 << 9,
            kPriority = 1 << 11,
            kReverb = 1 << 12,
            kMute = 1 << 13,
            kLoop = 1 << 14,
            kSomethingBuffered = 1 << 15,
        };

        FMOD_VECTOR position{};
        FMOD_VECTOR velocity{};
        float dopplerLevel = 0.0f;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        FMOD::ChannelGroup* group = nullptr;
        uint32_t delayHi[4] = {};
        uint32_t delayLo[4] = {};
        float pan = 0.0f;
        uint32_t positionPCM = 0;
        int priority = 0;
        FMOD_REVERB_CHANNELPROPERTIES reverb{};
        bool mute = false;
        bool loop = false;
        uint16_t flags1 = 0;
        uint16_t flags2 = 0;

        // Sends every flagged value in the fixed order, clamped as the direct
        // setters clamp them, and clears the flags whatever the results.
        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetPositionPCM(unsigned int pcm);
    FMOD_RESULT SetLoop(bool loop);

    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const;
    FMOD_RESULT isPlaying(bool* playing) const;
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const;

    // The owner writes the field, then calls the matching update.
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();

    // With a channel its END destroys this instance before Stop returns.
    void Stop();
    // Once per frame: retries a position the sound system was not ready for.
    void Update();

    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                           void* data2);

    SoundHandle& GetSound() { return m_Sound; }
    AudioWeakData<SoundChannelInstance>* GetShared() const { return m_Shared; }
    bool IsPending() const { return m_PendingNode.IsLinked(); }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }

    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StoppedWhilePending = false;
    AudioSourceLink* m_Owner = nullptr;

    AudioListNode<SoundChannelInstance> m_SoundNode;   // the sound instance's channel list
    AudioListNode<SoundChannelInstance> m_PendingNode; // the sound instance's pending list
    AudioListNode<SoundChannelInstance> m_ManagerNode; // the sound manager's channel list

private:
    void DropFromOwner();

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    AudioWeakData<SoundChannelInstance>* m_Shared;
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(AudioWeakData<SoundChannelInstance>* data);
    SoundChannel(const SoundChannel& other);
    ~SoundChannel();
    SoundChannel& operator=(const SoundChannel& other);

    // A new instance for the sound, paused as given.
    static SoundChannel Create(const SoundHandle& sound, bool paused);

    // The instance, or null once it is gone (checks the thread).
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    void Release();

private:
    AudioWeakData<SoundChannelInstance>* m_Data = nullptr;
};
