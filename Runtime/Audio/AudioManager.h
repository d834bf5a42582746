#pragma once
// The project's audio manager (global manager slot 3): the audio settings,
// the sound system with its channel-group tree and master DSP, the sound
// manager, and the registries of sources, listeners and sources waiting for
// their start. Sources and listeners take part through AudioSourceLink and
// AudioListenerLink. Main thread only, except where a comment says otherwise.
#include "Platform/fmod/FMOD.h"
#include "Runtime/Audio/sound/AudioListNode.h"
#include "Runtime/Audio/sound/AudioSourceLink.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>

class AnimationCurve;
class AudioPluginEffect;
class AudioScriptBufferManager;
class Behaviour;
class SoundChannelInstance;
class SoundManager;
namespace Velto
{
class GameObject;
}

// What the manager asks of a listener.
class AudioListenerLink
{
public:
    AudioListenerLink() : m_ListenerNode(this) {}
    virtual ~AudioListenerLink() = default;
    virtual Behaviour& GetAudioBehaviour() = 0;
    // Puts its script filters into the sound system again after a reset.
    virtual void ReapplyFilters() = 0;

    AudioListNode<AudioListenerLink> m_ListenerNode;
};

// What the rolloff gain of a source depends on.
struct AudioRolloff
{
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    int mode = 0; // 0 logarithmic, 1 linear, 2 custom curve
    AnimationCurve* curve = nullptr; // evaluated at distance / maxDistance
};

class AudioManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(AudioManager, GlobalGameManager, kClassAudioManager, "AudioManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Start-up and reset of the sound system.
    bool InitFMOD();
    void CloseFMOD();
    void ReloadFMODSounds();
    void DispatchAudioConfigurationChanged();

    // Frame work (through the audio module).
    void Update();
    void FixedUpdate();
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);
    bool IsListenerPaused() const { return m_ListenerPause; }
    bool IsPlayerPaused() const { return m_PlayerPause; }
    // Bit 0 of sourceFlags: the source ignores the listener pause.
    bool IsPaused(uint32_t sourceFlags) const;
    uint64_t GetDSPClock() const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    void UpdatePauseState();

    // Registries.
    void SchedulePendingStart(AudioSourceLink& source, double delay);
    void RemoveFromPendingStarts(AudioSourceLink& source);
    void RemoveSource(AudioSourceLink& source);
    void AddListener(AudioListenerLink& listener);
    void RemoveListener(AudioListenerLink& listener);
    AudioListenerLink* GetActiveListener() const;
    bool IsSourceRegistered(const AudioSourceLink& source) const { return m_Sources.Contains(source.m_SourceNode); }
    bool IsStartPending(const AudioSourceLink& source) const { return m_PendingStarts.Contains(source.m_PendingNode); }
    void SetListener3DAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& up,
                                 const FMOD_VECTOR& forward);
    void ReassignSourceGroups();

    // Plugin effects: the wrappers of the registry's definitions (null and 0
    // when there are none or audio is disabled).
    AudioPluginEffect** RefreshPluginEffects(int& count);
    void GetSpatializerEffects(dynamic_array<AudioPluginEffect*>& out);
    AudioPluginEffect* FindSpatializerPlugin();
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // The script filters' sample arrays, created on first use (main thread).
    AudioScriptBufferManager* GetScriptBufferManager();
    const EngineString& GetLastError() const { return m_LastErrorString; }
    FMOD_RESULT GetLastErrorCode() const { return m_LastFMODErrorResult; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    float GetRolloffScale() const { return m_RolloffScale; }

    // Serialized settings.
    float m_Volume;
    float m_RolloffScale;   // "Rolloff Scale"
    float m_DopplerFactor;  // "Doppler Factor"
    int32_t m_SpeakerMode;  // "Default Speaker Mode"
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    EngineString m_SpatializerPlugin;
    bool m_DisableAudio;

private:
    bool InitFMODOutput();
    bool CheckFMODInitResult(FMOD_RESULT result, const char* message);
    void RouteSFXReverb();
    void ProcessPendingStarts();
    bool ActiveSettingsDiffer() const;
    static FMOD_RESULT FMODDeviceListChangedCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1,
                                                      void* data2);

    float m_AppliedVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_PlayerPause = false;
    AudioList<AudioSourceLink> m_Sources;
    AudioList<AudioListenerLink> m_Listeners;
    AudioList<AudioSourceLink> m_PendingStarts;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD_CAPS m_DriverCaps = 0;
    FMOD_SPEAKERMODE m_DriverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int32_t m_ActiveSpeakerMode = 2;
    int32_t m_ActiveSampleRate = 0;
    int32_t m_ActiveDSPBufferSize = 0;
    int32_t m_ActiveVirtualVoiceCount = 512;
    int32_t m_ActiveRealVoiceCount = 32;
    EngineString m_LastErrorString;
    FMOD_RESULT m_LastFMODErrorResult = FMOD_OK;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceChanged = false;
    bool m_ResetRequested = false;
    int m_NotificationDepth = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    dynamic_array<AudioPluginEffect*> m_PluginEffects;
    AudioScriptBufferManager* m_ScriptBuffers = nullptr;
};

// The manager in slot 3, or null.
AudioManager* GetAudioManagerPointer();
AudioManager& GetAudioManager();
// The sound manager of the running sound system, or null.
SoundManager* GetSoundManager();

// The sound system's 3D rolloff callback: the gain of the channel's source, 1 without one.
float FMODRolloffCallback(FMOD_CHANNEL* channel, float distance);
// The gain (0..1) of a source's rolloff at distance (the manager's rolloff scale applies).
float GetSourceRolloffGain(const AudioRolloff& rolloff, float distance);
// 1 (fixed steps) when the game object or an ancestor has a component of
// class 54, else 2 (every frame).
int GetListenerVelocityUpdateMode(Velto::GameObject& gameObject);

// The master DSP's process step (on the mixer thread): counts the block on
// the host DSP clock and passes the input through.
struct AudioPluginEffectState;
int MasterDSPProcess(AudioPluginEffectState* state, float* in, float* out, unsigned int length, int inChannels,
                     int outChannels);

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", 0x800);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}
