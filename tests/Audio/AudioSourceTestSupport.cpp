/*
 * Gives the audio source tests a running sound system whose output can be read back as samples,
 * and fake script filters whose holders can be checked. SetUp starts the manager, reads the mixing
 * format and installs a table of hooks; the hooks, AddFilter and the tests share one record,
 * reached through Filters(). Objects are built inactive, filled in and then activated, and are
 * listed so that TearDown can destroy them ahead of the filters. MixCapture returns interleaved
 * stereo, which the measuring functions reduce to single numbers.
 */
#include "tests/Audio/AudioSourceTestSupport.h"

#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

#include <cmath>
#include <cstring>

namespace audio_test
{
namespace
{
// Hands the filters over in the order they were added, whatever the last argument says. An object
// without filters adds nothing to the list.
void FilterDSPs(Velto::GameObject& gameObject, dynamic_array<FMOD::DSP*>& out, bool)
{
    for (FMOD::DSP* dsp : Filters().dsps[&gameObject])
        out.push_back(dsp);
}
AudioSourceLink* FilterSource(FMOD::DSP* dsp)
{
    return Filters().holders[dsp].source;
}
void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source)
{
    Filters().holders[dsp].source = source;
}
AudioListenerLink* FilterListener(FMOD::DSP* dsp)
{
    return Filters().holders[dsp].listener;
}
void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener)
{
    Filters().holders[dsp].listener = listener;
}

AudioFilterHooks MakeHooks()
{
    AudioFilterHooks hooks;
    hooks.getFilterDSPs = &FilterDSPs;
    hooks.getSource = &FilterSource;
    hooks.setSource = &SetFilterSource;
    hooks.getListener = &FilterListener;
    hooks.setListener = &SetFilterListener;
    return hooks;
}
// The service is given the address of this table, so it has to outlive each test.
const AudioFilterHooks kHooks = MakeHooks();

// Ignores its input and fills length * outChannels interleaved samples with a constant, so a test
// can recognise the filter by its level.
FMOD_RESULT Generate(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int outChannels)
{
    for (unsigned int i = 0; i < length * unsigned(outChannels); ++i)
        out[i] = 0.25f;
    return FMOD_OK;
}

} // namespace

FakeFilters& Filters()
{
    static FakeFilters filters;
    return filters;
}

// The amplitude must not exceed 1, or the 16-bit conversion overflows. At 1000 Hz and a rate of
// 48000, one wave takes 48 samples.
std::vector<uint8_t> SineWav(uint32_t frames, float frequency, int rate, float amplitude)
{
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
    std::vector<uint8_t> bytes;
    FMOD::files::WriteWav16(bytes, samples.data(), frames, 1, rate);
    return bytes;
}

// Mean absolute value of each side, so a constant signal measures as its own level. Nothing left
// after firstFrame returns the initial levels and avoids dividing by zero.
Levels MeasureLevels(const std::vector<float>& stereo, size_t firstFrame)
{
    Levels levels;
    const size_t frames = stereo.size() / 2;
    if (frames <= firstFrame)
        return levels;
    for (size_t i = firstFrame; i < frames; ++i)
    {
        levels.left += std::fabs(stereo[2 * i]);
        levels.right += std::fabs(stereo[2 * i + 1]);
    }
    levels.left /= float(frames - firstFrame);
    levels.right /= float(frames - firstFrame);
    return levels;
}

// Counts upward crossings on the left channel, one per wave. A sample of exactly 0 counts as
// positive, so it is not counted twice.
int ZeroCrossings(const std::vector<float>& stereo)
{
    int crossings = 0;
    for (size_t i = 2; i < stereo.size(); i += 2)
        if (stereo[i - 2] < 0.0f && stereo[i] >= 0.0f)
            ++crossings;
    return crossings;
}

// Looks at the left channel alone: a sound panned fully right gives -1, just as silence does.
long FirstSoundingFrame(const std::vector<float>& stereo)
{
    for (size_t i = 0; i < stereo.size(); i += 2)
        if (stereo[i] != 0.0f)
            return long(i / 2);
    return -1;
}

void AudioSourceTest::SetUp()
{
    AudioTest::SetUp();
    StartManager();
    System()->getDSPBufferSize(&block, nullptr);
    System()->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    // Drops records of an earlier test, whose addresses may be reused by new objects.
    Filters() = FakeFilters();
    Service<const AudioFilterHooks>::Set(&kHooks);
}

void AudioSourceTest::TearDown()
{
    // Destroyed in reverse order of creation, while the filters and fake hooks still exist, so
    // that sources and listeners can let go of them.
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    gameObjects.clear();
    for (FMOD::DSP* dsp : filterDSPs)
        dsp->release();
    filterDSPs.clear();
    // Back to the hooks the audio module registers, for the tests that follow.
    audio::RegisterScriptFilterHooks();
    Filters() = FakeFilters();
    AudioTest::TearDown();
}

AudioSource& AudioSourceTest::MakeSource(const char* name, AudioClip* clip, const Vector3f& position)
{
    Velto::GameObject& go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", "AudioSource", nullptr);
    gameObjects.push_back(&go);
    AudioSource& source = *go.QueryComponent<AudioSource>();
    // Activation would otherwise start the source before the test calls Play.
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
    go.GetTransform().SetPosition(position);
    go.Activate();
    return source;
}

AudioListener& AudioSourceTest::MakeListener(const char* name, const Vector3f& position)
{
    Velto::GameObject& go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", "AudioListener", nullptr);
    gameObjects.push_back(&go);
    go.GetTransform().SetPosition(position);
    go.Activate();
    return *go.QueryComponent<AudioListener>();
}

AudioClip* AudioSourceTest::LoadedClip(const char* file, const std::vector<uint8_t>& bytes)
{
    AudioClip* clip = MakeClip(WriteFile(file, bytes));
    // Loaded up front, so a later Play does not have to wait for the sound.
    clip->ReloadSound();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    return clip;
}

FMOD::DSP* AudioSourceTest::AddFilter(Velto::GameObject& gameObject, bool generate)
{
    FMOD_DSP_DESCRIPTION description{};
    std::strcpy(description.name, "TestFilter");
    // Without the callback the filter makes no sound of its own, which suits tests that only check
    // connections and holders.
    if (generate)
        description.read = &Generate;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_OK, System()->createDSP(&description, &dsp));
    filterDSPs.push_back(dsp);
    Filters().dsps[&gameObject].push_back(dsp);
    return dsp;
}

std::vector<float> AudioSourceTest::MixCapture(int blocks)
{
    std::vector<float> out(size_t(blocks) * block * size_t(outputChannels));
    EXPECT_EQ(FMOD_OK, FMOD::testing::MixBlocks(System(), blocks, out.data()));
    if (outputChannels == 2)
        return out;
    std::vector<float> stereo(size_t(blocks) * block * 2);
    for (size_t i = 0; i < size_t(blocks) * block; ++i)
    {
        // Keeps the first two channels of each frame. With six channels, frame 3 comes from
        // samples 18 and 19.
        stereo[2 * i] = out[i * size_t(outputChannels)];
        stereo[2 * i + 1] = out[i * size_t(outputChannels) + 1];
    }
    return stereo;
}
} // namespace audio_test
