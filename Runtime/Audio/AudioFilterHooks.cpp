#include "Runtime/Audio/AudioFilterHooks.h"

namespace
{
const AudioFilterHooks kNoFilters;
const AudioFilterHooks* g_Hooks = &kNoFilters;
} // namespace

namespace audio
{
void SetAudioFilterHooks(const AudioFilterHooks* hooks)
{
    g_Hooks = hooks != nullptr ? hooks : &kNoFilters;
}

const AudioFilterHooks& GetAudioFilterHooks()
{
    return *g_Hooks;
}

bool GetFilterDSPs(Velto::GameObject* gameObject, dynamic_array<FMOD::DSP*>& out, bool create)
{
    if (gameObject == nullptr || g_Hooks->getFilterDSPs == nullptr)
        return false;
    g_Hooks->getFilterDSPs(*gameObject, out, create);
    return !out.empty();
}

AudioSourceLink* GetFilterSource(FMOD::DSP* dsp)
{
    return g_Hooks->getSource != nullptr ? g_Hooks->getSource(dsp) : nullptr;
}

void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source)
{
    if (g_Hooks->setSource != nullptr)
        g_Hooks->setSource(dsp, source);
}

AudioListenerLink* GetFilterListener(FMOD::DSP* dsp)
{
    return g_Hooks->getListener != nullptr ? g_Hooks->getListener(dsp) : nullptr;
}

void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener)
{
    if (g_Hooks->setListener != nullptr)
        g_Hooks->setListener(dsp, listener);
}
} // namespace audio
