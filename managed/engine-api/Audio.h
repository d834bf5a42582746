#pragma once
// The managed audio API: AudioSettings with its configuration-changed event,
// AudioClip with its length and the two sample callbacks the sound system
// calls, AudioListener, and AudioSource with the playback controls and PlayClipAtPoint.
// Everything but the callbacks' invokers goes through internal calls.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
enum class AudioRolloffMode : int32_t
{
    Logarithmic = 0,
    Linear = 1,
    Custom = 2,
};

// The delegate types: (bool deviceWasChanged), (float[] data), (int position).
struct AudioConfigurationChangeHandler : ambrel::Delegate
{
};
struct PCMReaderCallback : ambrel::Delegate
{
};
struct PCMSetPositionCallback : ambrel::Delegate
{
};

struct AudioSettings
{
    static AudioConfigurationChangeHandler* OnAudioConfigurationChanged;
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

struct AudioClip : EngineObject
{
    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    float get_length();
    void InvokePCMReaderCallback(ambrel::ArrayOf<float>* data);
    void InvokePCMSetPositionCallback(int32_t position);
};

// The scene's listener; scripts only look it up.
struct AudioListener : Behaviour
{
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    // delay: samples at 44100 per second.
    void Play(uint64_t delay);
    void Play() { Play(0); }
    void Stop();
    bool get_isPlaying();
    void set_loop(bool value);
    void set_spatialBlend(float value);
    void set_playOnAwake(bool value);
    void set_priority(int32_t value);
    void set_rolloffMode(AudioRolloffMode value);

    static void PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume);
    static void PlayClipAtPoint(AudioClip* clip, Vector3 position) { PlayClipAtPoint(clip, position, 1.0f); }

    // The name of the game objects PlayClipAtPoint makes.
    static constexpr const char* kOneShotName = "One shot audio";
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::AudioRolloffMode, "VeltoEngine", "AudioRolloffMode")
AMBREL_MANAGED_NAME(VeltoEngine::AudioConfigurationChangeHandler, "VeltoEngine", "AudioConfigurationChangeHandler")
AMBREL_MANAGED_NAME(VeltoEngine::PCMReaderCallback, "VeltoEngine", "PCMReaderCallback")
AMBREL_MANAGED_NAME(VeltoEngine::PCMSetPositionCallback, "VeltoEngine", "PCMSetPositionCallback")
AMBREL_MANAGED_NAME(VeltoEngine::AudioClip, "VeltoEngine", "AudioClip")
AMBREL_MANAGED_NAME(VeltoEngine::AudioListener, "VeltoEngine", "AudioListener")
AMBREL_MANAGED_NAME(VeltoEngine::AudioSource, "VeltoEngine", "AudioSource")
