#pragma once
// The script filters of a game object as sources and listeners see them. The
// script-filter code fills the hooks; without them a game object has no
// filters. A filter belongs to whichever of a source and a listener took it
// first: the other leaves it where it is.
#include "Platform/fmod/FMOD.h"
#include "Runtime/core/memory/dynamic_array.h"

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
// Null restores "no filters".
void SetAudioFilterHooks(const AudioFilterHooks* hooks);
// The hooks of the scripts' filter units (OnAudioFilterRead); the audio
// module installs them.
void InstallScriptFilterHooks();
const AudioFilterHooks& GetAudioFilterHooks();
// The game object's filter DSPs; answers whether there are any.
bool GetFilterDSPs(Velto::GameObject* gameObject, dynamic_array<FMOD::DSP*>& out, bool create);
AudioSourceLink* GetFilterSource(FMOD::DSP* dsp);
void SetFilterSource(FMOD::DSP* dsp, AudioSourceLink* source);
AudioListenerLink* GetFilterListener(FMOD::DSP* dsp);
void SetFilterListener(FMOD::DSP* dsp, AudioListenerLink* listener);
} // namespace audio
