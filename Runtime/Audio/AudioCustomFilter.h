#pragma once
// The audio filter of a script component whose class has "OnAudioFilterRead":
// a sound-system unit whose read callback (on the mixer thread) hands each
// block to the script as a managed float array and copies the result back.
// Audio sources and listeners put these units into their filter chains; a
// source without a clip may play its filter alone. Created, used and
// destroyed on the main thread; only the read callback runs elsewhere.
#include "Platform/fmod/FMOD.h"
#include "core/base/Service.h"

#include <atomic>
#include <vector>

class AudioSource;
class AudioListener;
class MonoBehaviour;
namespace Velto
{
class GameObject;
}

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Creates the unit (bypassed until the script's enable state sets it);
    // nothing with audio disabled or when it exists.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops the source that plays the unit, then releases the unit.
    void Cleanup();

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }

    // The source that plays this unit as its sound (started without a clip).
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    // The listener whose filter chain holds the unit; a filter belongs to
    // whichever of source and listener took it first.
    AudioListener* GetListeningListener() const { return m_ListeningListener; }
    void SetListeningListener(AudioListener* listener) { m_ListeningListener = listener; }

    // The filter a unit made here belongs to (its user data), else null.
    static AudioCustomFilter* FromDSP(FMOD::DSP* dsp);

    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer, unsigned int length,
                                    int inChannels, int outChannels);

    // The unit's bypass, kept while the sound system restarts.
    bool m_SavedBypassState = false;

private:
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour;
    std::atomic<bool> m_InCallback{false};
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_ListeningListener = nullptr;
};

namespace audio
{
// The script-filter units of the game object's script components, in
// component order (created first when `create` is set: only scripts with
// "OnAudioFilterRead" on an active game object get one). False when none;
// false without a game object. What sources and listeners build their
// filter chains from.
bool GetScriptFilterDSPs(Velto::GameObject* gameObject, std::vector<FMOD::DSP*>& out, bool create);

// Stops a source whose sound is the filter's unit itself (the source's Stop
// with its one-shots), Service<const FilterSourceStop>, filled by the audio
// source's code; called before a filter lets go of its unit. A source that
// only carries the unit in its chain plays on.
struct FilterSourceStop
{
    void (*stop)(AudioSource& source, FMOD::DSP* unit);
};

// The save and restore steps of a sound-system reset for script filters
// (installed as the manager's ScriptFilterResetSteps by the audio module).
void SaveScriptFilterBypassStates();
void RestoreScriptFilters();
} // namespace audio
