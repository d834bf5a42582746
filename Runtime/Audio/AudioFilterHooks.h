#pragma once
// The script filters of a game object as sources and listeners see them. The
// script-filter code fills Service<const AudioFilterHooks>; without it a game
// object has no filters. A filter belongs to whichever of a source and a listener took it
// first: the other leaves it where it is.
#include "Platform/fmod/FMOD.h"
#include "core/base/Service.h"
#include "core/memory/dynamic_array.h"

class AudioSourceLink;
class AudioListenerLink;
namespace Velto
{
class GameObject;
}

struct AudioFilterHooks
{
    // Appends the filter DSPs of the game object's script components in
    // component order; create makes the missing ones.
    void (*getFilterDSPs)(Velto::GameObject& gameObject, dynamic_array<FMOD::DSP*>& out, bool create) = nullptr;
    // The source and the listener that hold a DSP's filter (null when none).
    AudioSourceLink* (*getSource)(FMOD::DSP* dsp) = nullptr;
    void (*setSource)(FMOD::DSP* dsp, AudioSourceLink* source) = nullptr;
    AudioListenerLink* (*getListener)(FMOD::DSP* dsp) = nullptr;
    void (*setListener)(FMOD::DSP* dsp, AudioListenerLink* listener) = nullptr;
    // Lets go of the filters of the game object's script components.
    void (*cleanup)(Velto::GameObject& gameObject) = nullptr;
};

namespace audio
{
// Fills the slot with the hooks of the scripts' filter units
// (OnAudioFilterRead), and the filters' source stop; the audio module's
// registration calls it.
void RegisterScriptFilterHooks();
// The game object's filter DSPs; answers whether there are any.
bool GetFilterDSPs(Velto::GameObject* gameObject, dynamic_array<FMOD::DSP*>& out, bool create);
AudioSourceLink* GetFilterSource(FMOD::DSP* dsp);
void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source);
AudioListenerLink* GetFilterListener(FMOD::DSP* dsp);
void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener);
// Lets go of the game object's script filters (nothing without the hooks).
void CleanupFilters(Velto::GameObject& gameObject);
} // namespace audio
