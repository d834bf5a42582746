/*
 * Runs a script's audio filter method as a DSP unit of the sound system. Init creates the unit
 * with the filter as its user data; ReadCallback uses that to get from the unit back to the filter
 * and its behaviour, then passes the block through the script in a managed array guarded by the
 * filter lock. When a sound system closes, SaveScriptFilterBypassStates records the bypass states
 * and frees the units, and RestoreScriptFilters later makes new ones and applies those states.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObject.h"

#include <cstring>

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioCustomFilter";

// The length counts frames, not samples: 1024 frames of 2 channels clear 2048 floats.
void WriteSilence(float* out, unsigned int length, int channels)
{
    if (out != nullptr && channels > 0)
        std::memset(out, 0, sizeof(float) * length * size_t(channels));
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPointer();
    // A unit that exists is kept. Without a sound system m_DSP stays null, so GetOrCreateDSP tries
    // again on its next call.
    if (manager == nullptr || manager->IsAudioDisabled() || m_DSP != nullptr || manager->GetFMODSystem() == nullptr)
        return;
    // The arrays exist before the first callback can want them.
    GetAudioScriptBufferManager();
    FMOD_DSP_DESCRIPTION dspdesc;
    std::memset(&dspdesc, 0, sizeof(dspdesc));
    dspdesc.read = &AudioCustomFilter::ReadCallback;
    // The unit keeps this raw pointer, so the filter must stay at its address until Cleanup has
    // released the unit; the destructor runs Cleanup for that reason.
    dspdesc.userdata = this;
    if (!AUDIO_FMOD_CHECK(kSource, GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)))
    {
        m_DSP = nullptr;
        return;
    }
    // Bypassed until the script's enable state sets it.
    m_DSP->setBypass(true);
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // The source is stopped while m_DSP is still a live unit; after the release it would be handed
    // a dead one.
    const audio::FilterSourceStop* stop = Service<const audio::FilterSourceStop>::Get();
    if (m_PlayingSource != nullptr && stop != nullptr)
        stop->stop(*m_PlayingSource, m_DSP);
    m_PlayingSource = nullptr;
    // The release waits for the block in progress: no callback of this unit
    // runs once it returns.
    AUDIO_FMOD_CHECK(kSource, m_DSP->release());
    // Null makes a second Cleanup do nothing and lets Init create a new unit later.
    m_DSP = nullptr;
}

AudioCustomFilter* AudioCustomFilter::FromDSP(FMOD::DSP* dsp)
{
    if (dsp == nullptr)
        return nullptr;
    void* userData = nullptr;
    if (dsp->getUserData(&userData) != FMOD_OK)
        return nullptr;
    // The cast is unchecked, so pass only units made by Init, whose user data is the filter.
    return static_cast<AudioCustomFilter*>(userData);
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer,
                                            unsigned int length, int inChannels, int outChannels)
{
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    void* userData = nullptr;
    dsp->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    // Whatever does not run the script gives silence: the output buffer holds
    // nothing of this block until it is written.
    MonoBehaviour* behaviour = filter != nullptr ? filter->m_Behaviour : nullptr;
    if (behaviour == nullptr || !behaviour->GetEnabled())
    {
        WriteSilence(outBuffer, length, outChannels);
        return FMOD_OK;
    }
    AudioScriptBufferManager* buffers = GetRunningAudioScriptBufferManager();
    if (buffers == nullptr)
    {
        WriteSilence(outBuffer, length, outChannels);
        return FMOD_OK;
    }
    filter->m_InCallback.store(true, std::memory_order_relaxed);
    // Held until the function returns, so the array keeps this block's samples from the copy in to
    // the copy out.
    MutexAutoLock lock(buffers->GetFilterLock());
    // The mixer's thread must be attached before it touches managed objects. From here on there is
    // no early return, so the matching DetachThread is reached.
    buffers->AttachThread();

    bool written = false;
    const int n = int(length) * inChannels;
    // Each step needs the one before it: a null array or instance leaves the method null too, and
    // the block ends as silence.
    ScriptingArrayPtr array = buffers->GetFilterArray(n);
    ScriptingObjectPtr instance = array != nullptr ? GetOrCreateScriptingObject(behaviour) : nullptr;
    ScriptingMethodPtr method = instance != nullptr ? behaviour->GetMethod(kSlotOnAudioFilterRead) : nullptr;
    if (method != nullptr)
    {
        float* data = static_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float)));
        // The script changes the samples in place, so its result is read back from this same
        // memory after the call.
        std::memcpy(data, inBuffer, sizeof(float) * size_t(n));
        ScriptingInvocation invocation(method);
        invocation.target = instance;
        invocation.contextInstanceID = behaviour->GetInstanceID();
        // The exception is logged below with the behaviour's ID instead. A script that throws
        // leaves written false, and its half-changed samples are not played.
        invocation.logException = false;
        invocation.arguments.AddArray(array);
        invocation.arguments.AddInt(inChannels);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            LogScriptingException(exception, behaviour->GetInstanceID(), "");
        else if (inChannels == outChannels)
        {
            std::memcpy(outBuffer, data, sizeof(float) * size_t(n));
            written = true;
        }
        else
        {
            // Surplus output channels get zero and surplus input channels are dropped. With 2 in
            // and 6 out, channels 0 and 1 are copied and 2 to 5 cleared; frame 3, channel 1 goes
            // from index 3 * 2 + 1 = 7 to 3 * 6 + 1 = 19.
            for (unsigned int frame = 0; frame < length; ++frame)
                for (int c = 0; c < outChannels; ++c)
                    outBuffer[frame * outChannels + c] = c < inChannels ? data[frame * inChannels + c] : 0.0f;
            written = true;
        }
    }
    if (!written)
        WriteSilence(outBuffer, length, outChannels);
    buffers->DetachThread();
    filter->m_InCallback.store(false, std::memory_order_relaxed);
    return FMOD_OK;
}

namespace audio
{
bool GetScriptFilterDSPs(Velto::GameObject* gameObject, std::vector<FMOD::DSP*>& out, bool create)
{
    if (gameObject == nullptr)
        return false;
    // The units are appended and earlier entries stay, so the result compares sizes: a vector that
    // arrives with 2 entries gives true only if it leaves with at least 3.
    const size_t before = out.size();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = CastToMonoBehaviour(&gameObject->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        FMOD::DSP* dsp = create ? behaviour->GetOrCreateAudioFilterDSP() : behaviour->GetAudioFilterDSP();
        if (dsp != nullptr)
            out.push_back(dsp);
    }
    return out.size() > before;
}

void SaveScriptFilterBypassStates()
{
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassMonoBehaviour, objects, false);
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = CastToMonoBehaviour(object);
        FMOD::DSP* dsp = behaviour != nullptr ? behaviour->GetAudioFilterDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        FMOD_RESULT result;
        if (!AUDIO_FMOD_CHECK("Runtime/Audio/AudioManager", result = dsp->getUserData((void**)&customFilter)) ||
            customFilter == nullptr)
            continue;
        // Read before Cleanup, since the bypass state lives in the unit and is lost with its
        // release.
        AUDIO_FMOD_CHECK("Runtime/Audio/AudioManager", result = dsp->getBypass(&customFilter->m_SavedBypassState));
        // The unit belongs to the system that closes now.
        customFilter->Cleanup();
    }
}

void RestoreScriptFilters()
{
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassMonoBehaviour, objects, false);
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = CastToMonoBehaviour(object);
        // The saving pass left its filters without a unit, so this call has Init create one on the
        // current sound system.
        FMOD::DSP* dsp = behaviour != nullptr ? behaviour->GetOrCreateAudioFilterDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        // The saved state replaces the bypass that Init sets on a new unit. If the filter cannot
        // be read from the unit, the behaviour decides: enabled means not bypassed.
        AudioCustomFilter* customFilter = nullptr;
        if (AUDIO_FMOD_CHECK("Runtime/Audio/AudioManager", dsp->getUserData((void**)&customFilter)) &&
            customFilter != nullptr)
            dsp->setBypass(customFilter->m_SavedBypassState);
        else
            dsp->setBypass(!behaviour->GetEnabled());
    }
}
} // namespace audio
