#include "Runtime/Audio/AudioFilterHooks.h"

namespace
{
const AudioFilterHooks kNoFilters;
} // namespace

namespace audio
{
const AudioFilterHooks& GetAudioFilterHooks()
{
    const AudioFilterHooks* hooks = Service<const AudioFilterHooks>::Get();
    return hooks != nullptr ? *hooks : kNoFilters;
}

bool GetFilterDSPs(Velto::GameObject* gameObject, dynamic_array<FMOD::DSP*>& out, bool create)
{
    const AudioFilterHooks& hooks = GetAudioFilterHooks();
    if (gameObject == nullptr || hooks.getFilterDSPs == nullptr)
        return false;
    hooks.getFilterDSPs(*gameObject, out, create);
    return !out.empty();
}

AudioSourceLink* GetFilterSource(FMOD::DSP* dsp)
{
    const AudioFilterHooks& hooks = GetAudioFilterHooks();
    return hooks.getSource != nullptr ? hooks.getSource(dsp) : nullptr;
}

void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source)
{
    const AudioFilterHooks& hooks = GetAudioFilterHooks();
    if (hooks.setSource != nullptr)
        hooks.setSource(dsp, source);
}

AudioListenerLink* GetFilterListener(FMOD::DSP* dsp)
{
    const AudioFilterHooks& hooks = GetAudioFilterHooks();
    return hooks.getListener != nullptr ? hooks.getListener(dsp) : nullptr;
}

void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener)
{
    const AudioFilterHooks& hooks = GetAudioFilterHooks();
    if (hooks.setListener != nullptr)
        hooks.setListener(dsp, listener);
}
} // namespace audio
