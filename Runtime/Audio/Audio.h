#pragma once
// The audio subsystem: the audio manager with the source and listener links
// (AudioManager.h), the audio clip (AudioClip.h), and the sound manager with
// its sound handles and channels (sound/SoundManager.h, sound/SoundHandle.h,
// sound/SoundChannel.h). internal/ (the checks, the sound system's hooks and
// the plugin-effect bridge) is this folder's and its tests' only.
#include "core/base/Service.h"

#include <cstdint>

// Called once by the engine's module registration: adds the rows of the
// audio manager and the clip classes, and the audio module's row, whose
// initialisation stores the IAudio module object and whose clean-up frees it.
void RegisterAudio();

// Where the mixed sound goes when the sound system next starts: a WAV file
// written through the sound system's WAV writer output (an empty path, the
// default, leaves the output to the device, and headless to no sound). With
// framesPerSecond 0 the file is written in real time; otherwise not in real
// time: each audio update mixes one block of sample rate / framesPerSecond
// samples, so a run on a fixed frame rate leaves its frames' sound, block by
// frame, however fast the frames go. The player sets it from its command
// line before the engine starts.
void SetAudioOutputFile(const char* path, int framesPerSecond);
// Whether the sound plays through the system's audio device (the windowed
// player) when no file is set. Without a device the run plays into no sound,
// with one warning.
void SetAudioOutputToDevice(bool toDevice);

// What the player tells the audio module of its own life, beside IAudio
// (Runtime/objects/FeatureServices.h): stored with
// Service<IAudioPlayerEvents>::Set while the module exists. Main thread.
class IAudioPlayerEvents
{
public:
    virtual ~IAudioPlayerEvents() = default;
    virtual void OnPlayerCleanup() {}
    // A single scene load is about to destroy the previous scene.
    virtual void BeforeLevelUnload() {}
};

// What the audio module asks of the player, which stores its table with
// Service<const AudioPlayerQueries>::Set when it registers. Unset (or a null
// entry), audio reads a running player, default settings and no plugins.
struct AudioEffectDefinition;
struct PlayerAudioSettings
{
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
};
struct AudioPlayerQueries
{
    // The player pause state (0 running, 1 or 2 paused).
    int32_t (*getPlayerPause)() = nullptr;
    PlayerAudioSettings (*getAudioSettings)() = nullptr;
    // The native-plugin registry: its entry count, and the audio effect
    // definitions of entry index (their count; 0 when it has none).
    int (*getNativePluginCount)() = nullptr;
    int (*getNativeAudioEffectDefinitions)(int index, AudioEffectDefinition*** definitions) = nullptr;
};
