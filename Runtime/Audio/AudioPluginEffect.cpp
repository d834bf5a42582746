/*
 * Turns a plugin effect definition into FMOD DSP units. A wrapper copies the definition into a
 * reference-counted description whose FMOD half points at the DSP callbacks here, and CreateDSP
 * makes a unit from it together with a heap instance that travels as the unit's user data. Each
 * callback fetches that instance, brings the host values up to date where it needs them, and
 * forwards to the plugin's function if there is one. The instance belongs to the unit and is freed
 * in the release callback, or in CreateDSP when creation fails. A wrapper for a built-in FMOD type
 * skips all of this.
 */
#include "Runtime/Audio/internal/AudioPluginEffect.h"

#include "Runtime/Audio/internal/AudioCheck.h"
#include "core/memory/MemoryManager.h"

#include <cstring>
#include <vector>

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioPluginEffect";

// Appends the node at the tail of a circular list by inserting it before the head. The node must
// not be in a list already, and an empty list is a head that points at itself.
void Link(AudioPluginInstanceLink& node, AudioPluginInstanceLink& head)
{
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

// The node ends up pointing at itself, so unlinking it again changes nothing. Units of a wrapper
// that does not track instances rely on this, as they are unlinked without ever having been
// linked.
void Unlink(AudioPluginInstanceLink& node)
{
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = &node;
    node.next = &node;
}
} // namespace

// Shared by the wrapper that made it and every unit made from it: the unit
// keeps the FMOD description (and its parameter array) alive after the
// wrapper is gone.
struct AudioPluginDescription
{
    // Starts at 1 for the wrapper that made the description; each unit adds one more.
    std::atomic<int32_t> refCount{1};
    FMOD_DSP_DESCRIPTION fmod{};
    AudioPluginEffectDefinition definition{};
    std::vector<FMOD_DSP_PARAMETERDESC> fmodParameters;
    std::vector<AudioPluginParameterDefinition> parameters;
    // Owns the text that the FMOD parameter descriptions point into, so it must not be resized
    // once those pointers are taken.
    std::vector<std::string> descriptionTexts;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            velto::DeleteWithLabel(this, kMemLabelAudio);
    }
};

// The state a plugin sees, then the bridge's own fields.
struct AudioPluginInstance
{
    AudioPluginEffectState state{};
    AudioPluginInstanceLink link;
    AudioPluginDescription* description = nullptr;
    FMOD::DSP* dsp = nullptr;
};
static_assert(offsetof(AudioPluginInstance, state) == 0);

AudioPluginHostState& GetAudioPluginHostState()
{
    // Built on the first call and shared by all instances, which keep its address in hostState.
    static AudioPluginHostState state;
    return state;
}

namespace
{
void RefreshFromHost(AudioPluginEffectState& state)
{
    const AudioPluginHostState& host = *state.hostState;
    // Replaces just the running and paused bits. Other bits, such as the side-chain target bit set
    // in CreateDSP, must survive the refresh.
    state.flags = (state.flags & ~uint32_t(kAudioHostRunning | kAudioHostPaused)) |
                  (uint32_t(host.flags.load(std::memory_order_relaxed)) & uint32_t(kAudioHostRunning | kAudioHostPaused));
    state.currdsptick = host.dspClock.load(std::memory_order_relaxed);
    state.samplerate = uint32_t(host.sampleRate.load(std::memory_order_relaxed));
    state.dspbuffersize = uint32_t(host.dspBufferLength.load(std::memory_order_relaxed));
}

FMOD_RESULT InstanceOf(FMOD_DSP_STATE* dspState, AudioPluginInstance*& instance)
{
    void* userData = nullptr;
    const FMOD_RESULT result = dspState->instance->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    // The user data becomes null at the start of DSPRelease, so a callback arriving after that
    // gets an error instead of a dangling pointer.
    instance = static_cast<AudioPluginInstance*>(userData);
    return instance != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT PluginResult(int result)
{
    // Zero is the plugin's success value. Any other value becomes the same FMOD error, so the
    // plugin's own code is not passed on.
    return result == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

FMOD_RESULT DSPCreate(FMOD_DSP_STATE* dspState)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    RefreshFromHost(instance->state);
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    if (definition.flags & kAudioPluginFlagSpatializer)
    {
        AudioPluginSpatializerData* data = velto::NewWithLabel<AudioPluginSpatializerData>(kMemLabelAudio);
        std::memset(data, 0, sizeof(*data));
        for (int i = 0; i < 4; ++i)
        {
            // Index i * 5 hits 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so both matrices
            // start as identity. This happens before the plugin's create function, which can
            // already read them.
            data->listenermatrix[i * 5] = 1.0f;
            data->sourcematrix[i * 5] = 1.0f;
        }
        instance->state.spatializerdata = data;
    }
    FMOD_RESULT result = FMOD_OK;
    if (definition.create != nullptr)
        result = PluginResult(definition.create(&instance->state));
    dspState->plugindata = &instance->state;
    return result;
}

FMOD_RESULT DSPRelease(FMOD_DSP_STATE* dspState)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    dspState->instance->setUserData(nullptr);
    // This reference points into the description, so it must not be used after the description's
    // Release below, which may free it.
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    FMOD_RESULT result = FMOD_OK;
    if (definition.release != nullptr)
        result = PluginResult(definition.release(&instance->state));
    // Freed only after the plugin's release function has run, since that function still receives
    // the state with this pointer in it.
    if (instance->state.spatializerdata != nullptr)
        velto::DeleteWithLabel(instance->state.spatializerdata, kMemLabelAudio);
    Unlink(instance->link);
    instance->description->Release();
    velto::DeleteWithLabel(instance, kMemLabelAudio);
    return result;
}

FMOD_RESULT DSPReset(FMOD_DSP_STATE* dspState)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    return definition.reset != nullptr ? PluginResult(definition.reset(&instance->state)) : FMOD_OK;
}

FMOD_RESULT DSPRead(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inChannels,
                    int outChannels)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    AudioPluginEffectState& state = instance->state;
    RefreshFromHost(state);
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    // A side-chain target's buffer holds last block's input: kept across a
    // continuous block, cleared when the clock jumped.
    bool clearAfter = false;
    if (state.sidechainbuffer != nullptr && (state.flags & kAudioStateSideChainTarget))
    {
        // With a length of 1024 and a previous tick of 4096, a current tick of 5120 is continuous:
        // the plugin reads the buffer first and it is cleared afterwards. Any other tick clears it
        // before the plugin runs. Both clears cover length * inChannels floats, so the buffer
        // given to CreateDSP must hold at least that many.
        if (state.currdsptick == state.prevdsptick + length)
            clearAfter = true;
        else
            std::memset(state.sidechainbuffer, 0, sizeof(float) * length * size_t(inChannels));
    }
    FMOD_RESULT result = FMOD_OK;
    if (definition.process != nullptr)
        result = PluginResult(definition.process(&state, in, out, length, inChannels, outChannels));
    if (clearAfter)
        std::memset(state.sidechainbuffer, 0, sizeof(float) * length * size_t(inChannels));
    // Stored even when the plugin reports an error, so one failed block does not make the next one
    // look like a clock jump.
    state.prevdsptick = state.currdsptick;
    return result;
}

FMOD_RESULT DSPSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    // A plugin without this function counts as having succeeded, so a position change does not
    // fail on effects that ignore it.
    return definition.setposition != nullptr ? PluginResult(definition.setposition(&instance->state, position))
                                             : FMOD_OK;
}

FMOD_RESULT DSPSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    // The index matches the plugin's own parameter order, because MakeDescription fills the FMOD
    // array in that order. The value is passed on without clamping to min and max.
    return definition.setfloatparameter != nullptr
               ? PluginResult(definition.setfloatparameter(&instance->state, index, value))
               : FMOD_OK;
}

FMOD_RESULT DSPGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valuestr)
{
    AudioPluginInstance* instance = nullptr;
    if (FMOD_RESULT r = InstanceOf(dspState, instance); r != FMOD_OK)
        return r;
    const AudioPluginEffectDefinition& definition = instance->description->definition;
    return definition.getfloatparameter != nullptr
               ? PluginResult(definition.getfloatparameter(&instance->state, index, value, valuestr))
               : FMOD_OK;
}

AudioPluginDescription* MakeDescription(const AudioPluginEffectDefinition& definition)
{
    AudioPluginDescription* d = velto::NewWithLabel<AudioPluginDescription>(kMemLabelAudio);
    d->definition = definition;
    // A null parameter array counts as no parameters, whatever numparameters says.
    const uint32_t count = definition.paramdefs != nullptr ? definition.numparameters : 0;
    d->parameters.assign(definition.paramdefs, definition.paramdefs + count);
    d->fmodParameters.resize(count);
    d->descriptionTexts.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioPluginParameterDefinition& p = d->parameters[i];
        FMOD_DSP_PARAMETERDESC& f = d->fmodParameters[i];
        f.min = p.min;
        f.max = p.max;
        f.defaultval = p.defaultval;
        std::memcpy(f.name, p.name, sizeof(f.name));
        // The copy takes the field's full size, so a name that fills it would have no terminator;
        // its last character gives way to the zero.
        f.name[sizeof(f.name) - 1] = 0;
        std::memcpy(f.label, p.unit, sizeof(f.label));
        f.label[sizeof(f.label) - 1] = 0;
        d->descriptionTexts[i] = p.description != nullptr ? p.description : "";
        f.description = d->descriptionTexts[i].c_str();
    }
    // From here on the definition refers to the description's own array, so the caller's array may
    // go away. The copy is shallow: the description pointers inside it still lead to the plugin's
    // text, while FMOD uses the strings copied above.
    d->definition.paramdefs = count != 0 ? d->parameters.data() : nullptr;
    d->definition.numparameters = count;
    std::memcpy(d->fmod.name, definition.name, sizeof(d->fmod.name));
    d->fmod.name[sizeof(d->fmod.name) - 1] = 0;
    d->definition.name[sizeof(d->definition.name) - 1] = 0;
    d->fmod.version = 0;
    // Zero leaves the channel count open, which is why DSPRead works from the counts it receives
    // with each block.
    d->fmod.channels = 0;
    d->fmod.create = &DSPCreate;
    d->fmod.release = &DSPRelease;
    d->fmod.reset = &DSPReset;
    d->fmod.read = &DSPRead;
    d->fmod.setposition = &DSPSetPosition;
    d->fmod.numparameters = int(count);
    d->fmod.paramdesc = count != 0 ? d->fmodParameters.data() : nullptr;
    d->fmod.setparameter = &DSPSetParameter;
    d->fmod.getparameter = &DSPGetParameter;
    return d;
}
} // namespace

AudioPluginEffect::AudioPluginEffect(const AudioPluginEffectDefinition& definition, bool trackInstances)
    : m_Description(MakeDescription(definition)), m_TrackInstances(trackInstances)
{
}

// Such a wrapper makes no description, so GetDefinition returns null and GetName returns an empty
// string.
AudioPluginEffect::AudioPluginEffect(FMOD_DSP_TYPE builtinType) : m_BuiltinType(builtinType) {}

AudioPluginEffect::~AudioPluginEffect()
{
    // Tracked units are released together with the wrapper. Untracked ones live on, each holding
    // its own reference to the description.
    if (m_TrackInstances)
    {
        // Each release unlinks its instance (the release callback).
        while (m_Instances.next != &m_Instances)
        {
            // The list holds the address of the link member, so subtracting the member's offset
            // gives the instance around it.
            AudioPluginInstance* instance = reinterpret_cast<AudioPluginInstance*>(
                reinterpret_cast<char*>(m_Instances.next) - offsetof(AudioPluginInstance, link));
            FMOD::DSP* dsp = instance->dsp;
            if (!AUDIO_FMOD_CHECK(kSource, dsp->release()))
                Unlink(instance->link); // the unit stays; it no longer counts as ours
        }
    }
    if (m_Description != nullptr)
        m_Description->Release();
}

const AudioPluginEffectDefinition* AudioPluginEffect::GetDefinition() const
{
    return m_Description != nullptr ? &m_Description->definition : nullptr;
}

const char* AudioPluginEffect::GetName() const
{
    return m_Description != nullptr ? m_Description->definition.name : "";
}

int AudioPluginEffect::GetLiveInstanceCount() const
{
    // Stays 0 for a wrapper that does not track instances, because CreateDSP links nothing then.
    int count = 0;
    for (const AudioPluginInstanceLink* n = m_Instances.next; n != &m_Instances; n = n->next)
        ++count;
    return count;
}

// Returns null on failure. effectData and sideChainBuffer are kept as bare pointers and never
// freed here, so they must outlive the unit; a built-in type ignores them.
FMOD::DSP* AudioPluginEffect::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                        AudioPluginSpatializerData** spatializerDataOut)
{
    if (system == nullptr)
        return nullptr;
    if (m_BuiltinType != FMOD_DSP_TYPE_UNKNOWN)
    {
        FMOD::DSP* dsp = nullptr;
        return system->createDSPByType(m_BuiltinType, &dsp) == FMOD_OK ? dsp : nullptr;
    }
    AudioPluginInstance* instance = velto::NewWithLabel<AudioPluginInstance>(kMemLabelAudio);
    instance->state.structsize = sizeof(AudioPluginEffectState);
    instance->state.effectdata = effectData;
    instance->state.sidechainbuffer = sideChainBuffer;
    instance->state.hostState = &GetAudioPluginHostState();
    instance->state.hostapiversion = kAudioPluginHostApiVersion;
    if (m_Description->definition.flags & kAudioPluginFlagSideChainTarget)
        instance->state.flags |= kAudioStateSideChainTarget;
    // The reference and the description pointer must be in place before createDSP, because
    // DSPCreate runs inside that call and reads the definition through them.
    m_Description->AddRef();
    instance->description = m_Description;
    if (m_TrackInstances)
        Link(instance->link, m_Instances);

    // Creation runs on this thread: the description's user data is this
    // unit's only until createDSP has copied it.
    m_Description->fmod.userdata = instance;
    FMOD::DSP* dsp = nullptr;
    const FMOD_RESULT result = system->createDSP(&m_Description->fmod, &dsp);
    m_Description->fmod.userdata = nullptr;
    if (result == FMOD_OK && dsp != nullptr)
    {
        // Known only now, so it is still null while the plugin's create function runs. The
        // wrapper's destructor needs it to release tracked units.
        instance->dsp = dsp;
        // Only a definition with the spatializer flag gets this data, so otherwise the caller's
        // variable keeps its old value. The data still belongs to the instance and dies with the
        // unit.
        if (spatializerDataOut != nullptr && instance->state.spatializerdata != nullptr)
            *spatializerDataOut = instance->state.spatializerdata;
        return dsp;
    }
    Unlink(instance->link);
    instance->description->Release();
    // DSPCreate may have allocated this before the plugin's create function reported an error.
    if (instance->state.spatializerdata != nullptr)
        velto::DeleteWithLabel(instance->state.spatializerdata, kMemLabelAudio);
    velto::DeleteWithLabel(instance, kMemLabelAudio);
    return nullptr;
}
