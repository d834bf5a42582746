#pragma once
// The audio tests' fixture: the object model, an audio manager in its slot
// whose sound system mixes only on request (MixBlocks), sound files written
// to a scratch folder, clips over them, and a source and a listener that
// record what the manager asks of them.
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/SoundFiles.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/objects/Behaviour.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class TypeTreeIterator;

namespace audio_test
{
enum : ClassID
{
    kClassAudioTestBehaviour = 318,
};

// Counts the updates the manager sends.
class AudioTestBehaviour : public Behaviour
{
    VELTO_OBJECT_CLASS(AudioTestBehaviour, Behaviour, kClassAudioTestBehaviour, "AudioTestBehaviour", false)
public:
    AudioTestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
    int updates = 0;
    int fixedUpdates = 0;
};

// A source that plays one channel: paused until the manager's pause step
// says otherwise, as sources do.
class FakeSource : public AudioSourceLink
{
public:
    FakeSource();
    ~FakeSource() override;
    Behaviour& GetAudioBehaviour() override { return *behaviour; }
    SoundChannelInstance* GetScheduledChannel() override { return channel.GetInstance(); }
    void MarkScheduled() override { scheduled = true; }
    void UpdateChannels3D() override { ++updates3D; }
    void UpdatePauseState() override;
    void AssignGroupParents() override {}
    void Cleanup() override { channel.Release(); }
    void RestartAfterReset() override {}
    float GetAttenuation() const override { return attenuation; }
    void RemoveChannel(SoundChannelInstance*) override { ++removed; }

    AudioTestBehaviour* behaviour;
    SoundChannel channel;
    uint32_t flags = 0; // bit 0: ignores the listener pause
    bool scheduled = false;
    int updates3D = 0;
    int pauseUpdates = 0;
    int removed = 0;
    float attenuation = 1.0f;
};

class FakeListener : public AudioListenerLink
{
public:
    FakeListener();
    ~FakeListener() override;
    Behaviour& GetAudioBehaviour() override { return *behaviour; }
    void ReapplyFilters() override { ++reapplied; }
    AudioTestBehaviour* behaviour;
    int reapplied = 0;
};

// Interleaved 16-bit WAV bytes of a constant signal.
std::vector<uint8_t> ConstantWav(uint32_t frames, int channels = 1, int rate = 48000, float value = 0.5f);

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A manager in slot 3, configured, then post-loaded (starting the sound system).
    AudioManager& StartManager(const std::function<void(AudioManager&)>& configure = nullptr);
    void DestroyManager();
    FMOD::System* System() const { return manager->GetFMODSystem(); }
    SoundManager& Sounds() const { return *manager->GetSoundManager(); }
    // One manager update then the sound manager's (the audio module's order).
    void Frame();
    void Mix(int blocks);

    // A file in the scratch folder; returns its path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    StreamedResource Resource(const std::string& path) const;
    // A clip over a file of the scratch folder.
    AudioClip* MakeClip(const std::string& path, int loadType = kAudioClipDecompressOnLoad, float length = 1.0f,
                        int channels = 1);

    AudioManager* manager = nullptr;
    std::vector<Object*> made;
    std::string folder;
};

// "name type byteSize meta" of each child of a type-tree node, in order.
std::vector<std::string> ChildLayout(const TypeTreeIterator& parent);

// How often the configuration-changed notification reached scripts, with its argument.
std::vector<bool>& ConfigurationNotifications();
} // namespace audio_test
