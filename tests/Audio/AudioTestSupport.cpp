/*
 * Provides what the audio tests run on: fake sources and listeners, sound files, clips, and a
 * manager whose frames and mixing the test drives by hand. SetUp installs the hooks first, because
 * StartManager's PostLoad creates the sound system that they act on. Frame runs main-thread work
 * and Mix advances the sample clock, so a test decides how the two interleave. Both need a started
 * manager. TearDown destroys the clips, then the manager, and only then removes the hooks.
 */
#include "tests/Audio/AudioTestSupport.h"

#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace audio_test
{
namespace
{
objects_test::TestClassRegistrar gBehaviourRegistrar(kClassAudioTestBehaviour, &AudioTestBehaviour::RegisterClass);

void ManualMixing(FMOD::System* system)
{
    FMOD::testing::SetManualMixing(system, true);
}

void RecordNotification(bool deviceWasChanged)
{
    ConfigurationNotifications().push_back(deviceWasChanged);
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(AudioTestBehaviour)

std::vector<bool>& ConfigurationNotifications()
{
    static std::vector<bool> notifications;
    return notifications;
}

FakeSource::FakeSource() : behaviour(NewObject<AudioTestBehaviour>()) {}

FakeSource::~FakeSource()
{
    // A test may destroy its manager before its sources, so a null manager is accepted here.
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveSource(*this);
    // The instance can outlive this handle, for instance while its sound is loading; its raw owner
    // pointer must not be left aimed at a destroyed source.
    if (SoundChannelInstance* instance = channel.GetInstance())
        instance->m_Owner = nullptr;
    channel.Release();
    DestroySingleObject(behaviour);
}

void FakeSource::UpdatePauseState()
{
    ++pauseUpdates;
    if (SoundChannelInstance* instance = channel.GetInstance())
    {
        // Stored first because the instance's own UpdatePauseState takes no argument and has just
        // the stored value to go by.
        instance->m_Paused = GetAudioManager().IsPaused(flags);
        instance->UpdatePauseState();
    }
}

FakeListener::FakeListener() : behaviour(NewObject<AudioTestBehaviour>()) {}

FakeListener::~FakeListener()
{
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveListener(*this);
    DestroySingleObject(behaviour);
}

std::vector<std::string> ChildLayout(const TypeTreeIterator& parent)
{
    std::vector<std::string> out;
    char meta[16];
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
    {
        // Sixteen bytes suffice: a 32-bit flag prints as at most "0x", eight digits and the
        // terminator, 11 in all.
        std::snprintf(meta, sizeof(meta), "0x%x", child->m_MetaFlag);
        out.push_back(std::string(child.Name()) + " " + child.Type() + " " + std::to_string(child->m_ByteSize) + " " +
                      meta);
    }
    return out;
}

std::vector<uint8_t> ConstantWav(uint32_t frames, int channels, int rate, float value)
{
    // The conversion truncates, so 0.5 gives 16383. Keep value within -1 to 1, since a larger
    // product does not fit 16 bits. The vector holds frames times channels samples, while the
    // writer is given frames.
    std::vector<int16_t> samples(size_t(frames) * size_t(channels), int16_t(value * 32767.0f));
    std::vector<uint8_t> bytes;
    FMOD::files::WriteWav16(bytes, samples.data(), frames, channels, rate);
    return bytes;
}

void AudioTest::SetUp()
{
    objects_test::EnsureObjectModel();
    FMOD::testing::ClearFaults();
    audio::SetSystemCreatedHookForTests(&ManualMixing);
    audio::SetConfigurationChangedHandlerForTests(&RecordNotification);
    ConfigurationNotifications().clear();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char path[] = "/tmp/velto-audio-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    folder = path;
}

void AudioTest::TearDown()
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    made.clear();
    DestroyManager();
    FMOD::testing::ClearFaults();
    audio::SetSystemCreatedHookForTests(nullptr);
    audio::SetConfigurationChangedHandlerForTests(nullptr);
    audio::SetLoopGuardClockForTests(nullptr);
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << folder;
}

AudioManager& AudioTest::StartManager(const std::function<void(AudioManager&)>& configure)
{
    DestroyManager();
    manager = NewObject<AudioManager>();
    manager->Reset();
    // Runs after Reset, which would overwrite its settings, and before PostLoad, which starts the
    // sound system with them.
    if (configure)
        configure(*manager);
    SetManagerSlot(kAudioManagerSlot, manager);
    manager->PostLoad(kPostLoadFromFile);
    return *manager;
}

void AudioTest::DestroyManager()
{
    // Makes repeated calls harmless: a test may already have destroyed the manager when TearDown
    // gets here.
    if (manager == nullptr)
        return;
    DestroySingleObject(manager);
    // Emptied after the destruction, so a slot lookup during shutdown can still find the manager.
    SetManagerSlot(kAudioManagerSlot, nullptr);
    manager = nullptr;
}

void AudioTest::Frame()
{
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioTest::Mix(int blocks)
{
    ASSERT_EQ(FMOD_OK, FMOD::testing::MixBlocks(System(), blocks));
}

std::string AudioTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion cannot be used in a function that returns a value, so a failed open is
    // recorded and the path is returned anyway.
    EXPECT_NE(f, nullptr);
    if (f != nullptr)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

StreamedResource AudioTest::Resource(const std::string& path) const
{
    StreamedResource resource;
    resource.m_Source = path.c_str();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr)
    {
        std::fseek(f, 0, SEEK_END);
        resource.m_Size = uint64_t(std::ftell(f));
        std::fclose(f);
    }
    return resource;
}

// Describes the file without loading it; callers follow with ReloadSound or LoadAudioData. Length
// and channels are taken on trust from the arguments, and the frequency is 48000 whatever rate the
// file has.
AudioClip* AudioTest::MakeClip(const std::string& path, int loadType, float length, int channels)
{
    AudioClip* clip = NewObject<AudioClip>();
    clip->m_Resource = Resource(path);
    clip->m_LoadType = loadType;
    clip->m_Length = length;
    clip->m_Channels = channels;
    clip->m_Frequency = 48000;
    made.push_back(clip);
    return clip;
}
} // namespace audio_test
