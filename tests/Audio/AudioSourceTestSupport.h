#pragma once
// The source tests' fixture: game objects with a transform and an audio
// source or listener (not playing on awake), sine and constant clips, mixes
// captured as interleaved stereo, and script filters made of plain DSPs
// handed to sources and listeners through the filter hooks.
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "tests/Audio/AudioTestSupport.h"

#include <map>
#include <vector>

namespace audio_test
{
// Interleaved 16-bit WAV bytes of a sine.
std::vector<uint8_t> SineWav(uint32_t frames, float frequency, int rate = 48000, float amplitude = 0.5f);

struct Levels
{
    float left = 0.0f, right = 0.0f; // mean absolute sample per channel
};
Levels MeasureLevels(const std::vector<float>& stereo, size_t firstFrame = 0);
// Upward zero crossings of the left channel.
int ZeroCrossings(const std::vector<float>& stereo);
// The first frame whose left sample is not zero, or -1.
long FirstSoundingFrame(const std::vector<float>& stereo);

// The script filters of the test: DSPs per game object, each with its holders.
struct FakeFilters
{
    struct Holders
    {
        AudioSourceLink* source = nullptr;
        AudioListenerLink* listener = nullptr;
    };
    std::map<Velto::GameObject*, std::vector<FMOD::DSP*>> dsps;
    std::map<FMOD::DSP*, Holders> holders;
};
FakeFilters& Filters();

class AudioSourceTest : public AudioTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Active and enabled at the position; the clip set, play-on-awake off.
    AudioSource& MakeSource(const char* name, AudioClip* clip, const Vector3f& position = Vector3f(0, 0, 0));
    AudioListener& MakeListener(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    // A loaded clip over a new file.
    AudioClip* LoadedClip(const char* file, const std::vector<uint8_t>& bytes);
    // A DSP that passes its input through, given to the game object as a script filter.
    // With generate set it writes a constant 0.25 whatever its input.
    FMOD::DSP* AddFilter(Velto::GameObject& gameObject, bool generate = false);
    // Mixes blocks and returns them as interleaved stereo.
    std::vector<float> MixCapture(int blocks);

    std::vector<Velto::GameObject*> gameObjects;
    std::vector<FMOD::DSP*> filterDSPs;
    unsigned int block = 0;
    int rate = 0;
    int outputChannels = 0;
};
} // namespace audio_test
