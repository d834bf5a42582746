#pragma once
// The component that plays an audio clip at its game object's position. It
// owns at most one channel, played into its dry group, which hangs below its
// wet group (its script filters) and that below an output group of the audio
// manager. Every setter stores its value and passes it to a live channel.
// Play creates the channel paused; the manager starts it at its next update.
// Main thread only.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "core/math/AnimationCurve.h"
#include "Runtime/objects/PPtr.h"

class AudioClip;
struct AudioPluginSpatializerData;

// The stored name of the mixer-group reference. This system has no mixer
// groups, so the reference is kept but never resolved.
struct AudioMixerGroupReference
{
    static const char* GetClassStringStatic() { return "AudioMixerGroup"; }
};

class AudioSource : public AudioBehaviour, public AudioSourceLink
{
    VELTO_OBJECT_CLASS(AudioSource, AudioBehaviour, kClassAudioSource, "AudioSource", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void InitializeClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    // Setters: store (clamped), then pass on to a live channel.
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetSpatialize(bool spatialize);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetSpatialBlend(float blend);
    void SetPan2D(float pan) { m_Pan2D = pan; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    void SetClip(AudioClip* clip);

    float GetVolume() const { return m_Volume; }
    float GetPitch() const { return m_Pitch; }
    bool GetLoop() const { return m_Loop; }
    bool GetMute() const { return m_Mute; }
    int GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int GetRolloffMode() const { return m_RolloffMode; }
    float GetPan2D() const { return m_Pan2D; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    AudioClip* GetClip() const;
    AnimationCurve& GetCustomCurve(int which) { return m_Curves[which]; }
    const AnimationCurve& GetCustomCurve(int which) const { return m_Curves[which]; }
    bool WasLoadedFromOlderVersion() const { return m_FromOlderVersion; }
    const SoundChannel& GetChannel() const { return m_Channel; }

    enum Curve
    {
        kRolloffCurve = 0,
        kSpatialBlendCurve = 1,
        kSpreadCurve = 2,
        kReverbZoneMixCurve = 3,
        kCurveCount = 4,
    };

    void ApplyParameters();

    // Playback and routing.
    void Play(double delay = 0.0);
    void Stop();
    bool IsPlaying() const;
    void SetupGroups();
    void AttachFilterDSPs();
    bool GetFilterDSPs(dynamic_array<FMOD::DSP*>& out, bool create) const;
    void ShiftScheduledDelays(uint64_t ticks);
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }

    // 3D update.
    void UpdateChannel3D(SoundChannelInstance& channel);
    void ApplySpatialSettings(SoundChannelInstance& channel, float distance);
    void ApplyReverbZoneMix(SoundChannelInstance& channel, float distance);
    // Hands both transforms to the spatializer plugin.
    void UpdateSpatializerMatrices();
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    // The script filter's unit this source plays as its sound (no clip), or null.
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    const AudioPluginSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    float GetCurveValue(int which, float distance) const;

    // AudioSourceLink.
    Behaviour& GetAudioBehaviour() override { return *this; }
    SoundChannelInstance* GetScheduledChannel() override { return m_Channel.GetInstance(); }
    void MarkScheduled() override { m_HasScheduledStart = true; }
    void UpdateChannels3D() override;
    void UpdatePauseState() override;
    void AssignGroupParents() override;
    void Cleanup() override;
    void RestartAfterReset() override { PostLoad(0); }
    float GetAttenuation() const override;
    void RemoveChannel(SoundChannelInstance* channel) override;

private:
    template <class TransferFunction> void TransferVersion1(TransferFunction& transfer);
    void ConvertVersion1Rolloff(float minVolume, float maxVolume, float rolloffFactor);
    void ConvertVersion2CurveTimes();
    float DistanceToListener() const;
    // Plays the first script filter as a sound of its own; false when it cannot.
    bool PlayFilterDSP();
    Vector3f GetWorldPosition() const;
    void ReleaseSpatializer();

    PPtr<AudioMixerGroupReference> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int32_t m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    mutable AnimationCurve m_Curves[kCurveCount];

    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    FMOD::DSP* m_PlayingDSP = nullptr;
    // The spatializer plugin's unit on the dry group and the record it reads
    // (owned by the unit: gone with it).
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioPluginSpatializerData* m_SpatializerData = nullptr;
    bool m_Paused = true;
    bool m_HasScheduledStart = false;
    uint64_t m_PauseStartClock = 0;
    Vector3f m_LastPosition;
    bool m_FromOlderVersion = false;
};

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
        m_FromOlderVersion = true;
    if (transfer.IsVersionOlderThan(2))
    {
        TransferVersion1(transfer);
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_Curves[kRolloffCurve], "rolloffCustomCurve");
    transfer.Transfer(m_Curves[kSpatialBlendCurve], "panLevelCustomCurve");
    transfer.Transfer(m_Curves[kSpreadCurve], "spreadCustomCurve");
    transfer.Transfer(m_Curves[kReverbZoneMixCurve], "reverbZoneMixCustomCurve");
    if (transfer.IsReading() && transfer.IsVersionOlderThan(3))
        ConvertVersion2CurveTimes();
}

template <class TransferFunction> void AudioSource::TransferVersion1(TransferFunction& transfer)
{
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Align();
    if (transfer.IsReading())
        ConvertVersion1Rolloff(minVolume, maxVolume, rolloffFactor);
}
