/*
 * Connects audio to the engine core. RegisterAudio is the entry point: it hands over the class
 * rows, the module row, the script filter hooks and two player loop callbacks, but the module
 * object is not built until the initialize callback runs. CreateAudioModule then publishes that
 * one object under three service interfaces, and DestroyAudioModule withdraws and frees it. The
 * loop callbacks test gModule, so it has to be set and cleared together with the services.
 */
#include "Runtime/Audio/Audio.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Mono/FeatureServices.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/loop/PlayerLoopOrder.h"

#include "Platform/fmod/FMOD.h"

namespace
{
// The engine core reaches audio only through this: each operation forwards
// to the audio manager, the sound manager or the script filters.
class AudioModule final : public IAudio, public IAudioFilters, public IAudioPlayerEvents
{
public:
    void SetPlayerPause(bool paused) override
    {
        // Without a manager the request is dropped; it is not stored for a manager that appears
        // later.
        if (AudioManager* manager = GetAudioManagerPointer())
            manager->SetPlayerPause(paused);
    }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
    }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        return new AudioCustomFilter(behaviour);
    }
    // Filters are made with plain new above, so they go back through plain delete, which accepts
    // null, and not through the labelled allocator that holds the module.
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override { delete filter; }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? filter->GetDSP() : nullptr;
    }
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override
    {
        if (dsp != nullptr)
            dsp->setBypass(bypass);
    }
};

// The loop's audio steps run only while the module is up, as they did when
// the loop reached them through it.
AudioModule* gModule = nullptr;

void CreateAudioModule()
{
    gModule = velto::NewWithLabel<AudioModule>(kMemLabelAudio);
    Service<IAudio>::Set(gModule);
    Service<IAudioFilters>::Set(gModule);
    Service<IAudioPlayerEvents>::Set(gModule);
}

void DestroyAudioModule()
{
    IAudio* module = Service<IAudio>::Get();
    // The services and gModule are emptied before the delete, so none of them can hand out the
    // module while it is being destroyed.
    Service<IAudio>::Set(nullptr);
    Service<IAudioFilters>::Set(nullptr);
    Service<IAudioPlayerEvents>::Set(nullptr);
    gModule = nullptr;
    // The service returns the IAudio base, and the cast leads back to the whole object. This
    // relies on the registered IAudio being the AudioModule made above.
    velto::DeleteWithLabel(static_cast<AudioModule*>(module), kMemLabelAudio);
}

void AudioFixedStep()
{
    // DestroyAudioModule does not take this callback out of the loop, so the test is needed on
    // each step.
    if (gModule == nullptr)
        return;
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->FixedUpdate();
}

// The sound manager comes second: a channel that waited for the manager's
// start plays in the same frame.
void AudioFrameUpdate()
{
    if (gModule == nullptr)
        return;
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->Update();
    // Looked up after the manager's Update, not before it, so the pointer reflects any change made
    // there; it is null when no sound system is running.
    if (SoundManager* sounds = GetSoundManager())
        sounds->Update();
}

void NoAudioModuleWork() {}

void RegisterAudioModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.initialize.Register(&CreateAudioModule);
    lists.registeredUnused.Register(&NoAudioModuleWork);
    lists.cleanup.Register(&DestroyAudioModule);
}

const ModuleRegistrationRow kAudioModuleRows[] = {
    {"Audio", &RegisterAudioModuleCallbacks},
};

const ClassRegistrationRow kAudioClassRows[] = {
    {kClassAudioManager, &AudioManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassSampleClip, &SampleClip::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAudioClip, &AudioClip::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAudioBehaviour, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAudioListener, &AudioListener::RegisterClass, &AudioListener::InitializeClass, nullptr, nullptr},
    {kClassAudioSource, &AudioSource::RegisterClass, &AudioSource::InitializeClass, nullptr, nullptr},
};
} // namespace

void RegisterAudio()
{
    AddClassRegistrationRows(kAudioClassRows);
    AddModuleRegistrationRows(kAudioModuleRows);
    audio::RegisterScriptFilterHooks();
    AddPlayerLoopCallback(kStageFixedUpdateEnd, kOrderAudio, &AudioFixedStep);
    AddPlayerLoopCallback(kStagePostLateUpdate, kOrderAudio, &AudioFrameUpdate);
}
