#pragma once
// The stored part of an audio clip: its fields and its sound handle, which
// the sound manager reads and links into its list of clips loaded on demand.
// AudioClip (Runtime/Audio/AudioClip.h) derives from it and defines it.
// Main thread only.
#include "Runtime/Audio/sound/AudioListNode.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "core/files/FileUtilities.h"
#include "Runtime/objects/NamedObject.h"

#include <cstdint>

enum AudioClipLoadType : int32_t
{
    kAudioClipDecompressOnLoad = 0,
    kAudioClipCompressedInMemory = 1,
    kAudioClipStreaming = 2,
};

class SampleClip : public NamedObject
{
    VELTO_OBJECT_CLASS(SampleClip, NamedObject, kClassSampleClip, "SampleClip", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;
    void OnBeforeDestroy() override;

    // kLoadStateUnloaded with audio disabled or without a sound.
    virtual SoundHandle::LoadState GetLoadState() const;
    int GetCompressionFormat() const { return m_CompressionFormat; }
    SoundHandle& GetSoundHandle() { return m_Sound; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kAudioClipDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0; // 4, 5 and 8 open in the hardware mode
    AudioListNode<SampleClip> m_ModifiedClipNode;
    bool m_LoadRequested = false;
};

// AudioClip::UnloadAudioData for a clip that is an AudioClip; false, doing
// nothing, for any other. Defined with AudioClip.
bool UnloadAudioClipData(SampleClip& clip);
