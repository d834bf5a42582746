#pragma once
// The audio asset. SampleClip (sound/SampleClip.h) holds the stored fields
// and the clip's sound handle; AudioClip picks the sound system mode from
// the load type, channel count, length and compression format, loads and
// unloads the sound, and makes the channels sources play. Main thread only.
#include "Runtime/Audio/sound/SampleClip.h"
#include "Runtime/Audio/sound/SoundChannel.h"

#include <cstdint>

class AudioClip : public SampleClip
{
    VELTO_OBJECT_CLASS(AudioClip, SampleClip, kClassAudioClip, "AudioClip", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;
    void OnBeforeDestroy() override;
    // Makes the sound unless bit 0x20 of the mode is set.
    void PostLoad(int mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The sound system mode and handle options LoadAudioData opens the sound with
    // (false when the effective load type creates nothing).
    bool GetOpenMode(FMOD_MODE& mode, uint32_t& options) const;
    void LoadAudioData();
    // True when it loaded now (or audio is disabled).
    bool LoadAudioDataOnDemand();
    bool UnloadAudioData();
    bool ReloadSound();
    // A paused channel when flag is set; a non-zero startClock is the DSP clock it starts at.
    SoundChannel CreateChannel(bool flag, uint64_t startClock);
    float GetLength() const { return m_Length; }
};

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
