// The stored forms of the audio manager and the audio clip (with its
// streamed resource) read from arbitrary bytes (seeded by the writer with
// both byte orders, with and without type trees, and a clip stored without
// its resource size): reading must fail cleanly or give an object whose
// repairs leave every setting in range and whose sound mode can be chosen.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>

namespace
{
using transfer_read::Require;

void CheckRepaired(Object& object)
{
    object.CheckConsistency();
    if (AudioManager* m = dynamic_instanceid_cast<AudioManager>(&object))
    {
        Require(m->m_Volume >= 0.0f && m->m_Volume <= 1.0f);
        Require(m->m_RolloffScale >= 0.0f && m->m_RolloffScale <= 10.0f);
        Require(m->m_DopplerFactor >= 0.0f && m->m_DopplerFactor <= 10.0f);
        Require(m->m_SpeakerMode >= 1 && m->m_SpeakerMode <= 7);
        Require(m->m_SampleRate >= 0 && m->m_SampleRate <= 96000);
        Require(m->m_DSPBufferSize >= 0 && m->m_DSPBufferSize <= 8192);
        Require(m->m_VirtualVoiceCount >= 1 && m->m_VirtualVoiceCount <= 4095);
        Require(m->m_RealVoiceCount >= 1 && m->m_RealVoiceCount <= 255);
    }
    else if (AudioClip* clip = dynamic_instanceid_cast<AudioClip>(&object))
    {
        FMOD_MODE mode = 0;
        uint32_t options = 0;
        if (clip->GetOpenMode(mode, options))
            Require((mode & (FMOD_CREATESAMPLE | FMOD_CREATECOMPRESSEDSAMPLE | FMOD_CREATESTREAM)) != 0);
        // No audio manager: nothing is opened, whatever the resource says.
        Require(!clip->ReloadSound());
        Require(clip->GetLoadState() == SoundHandle::kLoadStateUnloaded);
        Require(clip->m_Resource.m_Source.size() <= 1u << 30);
    }
}

bool IsAudioClass(ClassID id)
{
    return id == kClassAudioManager || id == kClassAudioClip || id == kClassSampleClip;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsAudioClass, &CheckRepaired);
    return 0;
}
