/*
 * Lets sources and listeners reach a game object's script filters without depending on the code
 * that makes them. Each call fetches the installed hook table, or a static empty one when the
 * service slot is vacant, then tests the function pointer it needs. A missing table and a partly
 * filled one therefore end alike: queries answer null or false, and changes do nothing.
 */
#include "Runtime/Audio/AudioFilterHooks.h"

namespace
{
// The filled hooks, or empty ones ("no filters").
const AudioFilterHooks& Hooks()
{
    static const AudioFilterHooks kNoFilters;
    const AudioFilterHooks* hooks = Service<const AudioFilterHooks>::Get();
    return hooks != nullptr ? *hooks : kNoFilters;
}
} // namespace

namespace audio
{

bool GetFilterDSPs(Velto::GameObject* gameObject, dynamic_array<FMOD::DSP*>& out, bool create)
{
    const AudioFilterHooks& hooks = Hooks();
    if (gameObject == nullptr || hooks.getFilterDSPs == nullptr)
        return false;
    hooks.getFilterDSPs(*gameObject, out, create);
    // Judges the whole array, so entries it held before the call also count.
    return !out.empty();
}

AudioSourceLink* GetFilterSource(FMOD::DSP* dsp)
{
    const AudioFilterHooks& hooks = Hooks();
    return hooks.getSource != nullptr ? hooks.getSource(dsp) : nullptr;
}

void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source)
{
    const AudioFilterHooks& hooks = Hooks();
    if (hooks.setSource != nullptr)
        hooks.setSource(dsp, source);
}

AudioListenerLink* GetFilterListener(FMOD::DSP* dsp)
{
    const AudioFilterHooks& hooks = Hooks();
    return hooks.getListener != nullptr ? hooks.getListener(dsp) : nullptr;
}

void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener)
{
    const AudioFilterHooks& hooks = Hooks();
    if (hooks.setListener != nullptr)
        hooks.setListener(dsp, listener);
}

void CleanupFilters(Velto::GameObject& gameObject)
{
    const AudioFilterHooks& hooks = Hooks();
    if (hooks.cleanup != nullptr)
        hooks.cleanup(gameObject);
}
} // namespace audio
