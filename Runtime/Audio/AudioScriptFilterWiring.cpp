// Sources and listeners reach the scripts' filter units through the filter
// hooks; these fill them from the script-filter code.
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"

#include <vector>

namespace
{
// Appends to `out` without clearing it. The `create` flag is passed on: AudioSource asks with true
// when it wants to play or attach filters and with false when it stops, so stopping does not ask
// for new units.
void ScriptFilterDSPs(Velto::GameObject& gameObject, dynamic_array<FMOD::DSP*>& out, bool create)
{
    std::vector<FMOD::DSP*> dsps;
    audio::GetScriptFilterDSPs(&gameObject, dsps, create);
    for (FMOD::DSP* dsp : dsps)
        out.push_back(dsp);
}

AudioSourceLink* FilterSource(FMOD::DSP* dsp)
{
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
    return filter != nullptr ? filter->GetPlayingSource() : nullptr;
}

void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source)
{
    // A null source passes through the cast as null, which is how AudioSource::Stop gives a filter
    // up.
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        filter->SetPlayingSource(dynamic_cast<AudioSource*>(source));
}

AudioListenerLink* FilterListener(FMOD::DSP* dsp)
{
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
    return filter != nullptr ? filter->GetListeningListener() : nullptr;
}

void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener)
{
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        filter->SetListeningListener(dynamic_cast<AudioListener*>(listener));
}

void CleanupScriptFilters(Velto::GameObject& gameObject)
{
    // Walks the components by index and skips those that are not scripts and scripts that have no
    // filter.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (auto* script = dynamic_instanceid_cast<MonoBehaviour>(&gameObject.GetComponentAtIndex(i)))
            if (AudioCustomFilter* filter = script->GetAudioCustomFilter())
                filter->Cleanup();
}

void StopFilterSource(AudioSource& source, FMOD::DSP* unit)
{
    // Stops the source only when the unit is the sound it plays. A unit that merely filters a clip
    // leaves the source running.
    if (source.GetPlayingDSP() == unit)
        source.Stop();
}

// Entries are matched to the members of AudioFilterHooks by position, so the order here must
// follow that struct.
const AudioFilterHooks kScriptFilterHooks = {&ScriptFilterDSPs, &FilterSource, &SetFilterSource,
                                             &FilterListener,   &SetFilterListener, &CleanupScriptFilters};
} // namespace

namespace audio
{
void RegisterScriptFilterHooks()
{
    // The services receive addresses, so both tables have static storage and stay valid after this
    // call returns.
    static const FilterSourceStop kStop{&StopFilterSource};
    Service<const AudioFilterHooks>::Set(&kScriptFilterHooks);
    Service<const FilterSourceStop>::Set(&kStop);
}
} // namespace audio
