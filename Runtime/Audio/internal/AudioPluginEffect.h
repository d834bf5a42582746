#pragma once
// The bridge from native audio effect definitions (the plain records a
// plugin supplies) to units of the sound system's DSP graph: each unit's
// callbacks call the definition's with a per-unit effect state. The host
// state the audio manager publishes gives every unit the DSP clock, the
// output rate, the block length and the running/paused flags; the mixer
// thread reads it while the main thread writes it, so its fields are atomic.
#include "Platform/fmod/FMOD.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct AudioPluginEffectState;

typedef int (*AudioPluginCallback)(AudioPluginEffectState* state);
typedef int (*AudioPluginProcessCallback)(AudioPluginEffectState* state, float* inbuffer, float* outbuffer,
                                          unsigned int length, int inchannels, int outchannels);
typedef int (*AudioPluginSetPositionCallback)(AudioPluginEffectState* state, unsigned int position);
typedef int (*AudioPluginSetFloatCallback)(AudioPluginEffectState* state, int index, float value);
typedef int (*AudioPluginGetFloatCallback)(AudioPluginEffectState* state, int index, float* value, char* valuestr);
typedef int (*AudioPluginGetFloatBufferCallback)(AudioPluginEffectState* state, const char* name, float* buffer,
                                                 int numsamples);

// One parameter as a plugin describes it; 64 bytes.
struct AudioPluginParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    float displayscale;    // not read
    float displayexponent; // not read
    int32_t reserved;      // not read
};
static_assert(sizeof(AudioPluginParameterDefinition) == 64);

enum AudioPluginEffectFlags : uint64_t
{
    kAudioPluginFlagSideChainTarget = 1,
    kAudioPluginFlagSpatializer = 2,
};

// An effect as a plugin supplies it; 136 bytes, offsets as the plugin ABI fixes them.
struct AudioPluginEffectDefinition
{
    uint32_t structsize;      // 136
    uint32_t paramstructsize; // 64
    uint32_t apiversion;      // not read
    uint32_t pluginversion;   // not read
    uint32_t channels;        // not read
    uint32_t numparameters;
    uint64_t flags;
    char name[32];
    AudioPluginCallback create;
    AudioPluginCallback release;
    AudioPluginCallback reset;
    AudioPluginProcessCallback process;
    AudioPluginSetPositionCallback setposition;
    AudioPluginParameterDefinition* paramdefs;
    AudioPluginSetFloatCallback setfloatparameter;
    AudioPluginGetFloatCallback getfloatparameter;
    AudioPluginGetFloatBufferCallback getfloatbuffer; // not used by the bridge
};
static_assert(sizeof(AudioPluginEffectDefinition) == 136);
static_assert(offsetof(AudioPluginEffectDefinition, numparameters) == 20);
static_assert(offsetof(AudioPluginEffectDefinition, name) == 32);
static_assert(offsetof(AudioPluginEffectDefinition, create) == 64);
static_assert(offsetof(AudioPluginEffectDefinition, paramdefs) == 104);

enum AudioPluginHostFlags : int32_t
{
    kAudioHostRunning = 1,
    kAudioHostPaused = 2,
    kAudioStateSideChainTarget = 8,
};

// The one process-wide record the audio manager writes and every unit reads,
// the DSP clock on the mixer thread among them.
struct AudioPluginHostState
{
    std::atomic<uint64_t> dspClock{0};
    std::atomic<int32_t> flags{0};
    std::atomic<int32_t> sampleRate{0};
    std::atomic<int32_t> dspBufferLength{0};
};
AudioPluginHostState& GetAudioPluginHostState();

// 152 bytes: what a spatializer reads of its source (filled by the source).
struct AudioPluginSpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    void* distanceattenuationcallback;
};
static_assert(sizeof(AudioPluginSpatializerData) == 152);

// What a plugin sees of one unit (the first 80 bytes).
struct AudioPluginEffectState
{
    uint32_t structsize; // 80
    uint32_t samplerate;
    uint64_t currdsptick;
    uint64_t prevdsptick;
    float* sidechainbuffer;
    void* effectdata;
    uint32_t flags;
    uint32_t padding;
    AudioPluginHostState* hostState;
    AudioPluginSpatializerData* spatializerdata;
    uint32_t dspbuffersize;
    uint32_t hostapiversion; // 0x10300
    uint64_t reserved;
};
static_assert(sizeof(AudioPluginEffectState) == 80);
static_assert(offsetof(AudioPluginEffectState, flags) == 40);
static_assert(offsetof(AudioPluginEffectState, dspbuffersize) == 64);

constexpr uint32_t kAudioPluginHostApiVersion = 0x10300;

struct AudioPluginDescription;
struct AudioPluginInstance;

// The link of an instance in its wrapper's list (circular; a lone instance links to itself).
struct AudioPluginInstanceLink
{
    AudioPluginInstanceLink* prev = this;
    AudioPluginInstanceLink* next = this;
};

// One effect definition known to the audio manager.
class AudioPluginEffect
{
public:
    // Copies the definition into a shared description record; with tracking
    // the wrapper keeps a list of its live units.
    AudioPluginEffect(const AudioPluginEffectDefinition& definition, bool trackInstances);
    // A wrapper of a built-in unit type (no definition).
    explicit AudioPluginEffect(FMOD_DSP_TYPE builtinType);
    // With tracking, releases every live unit; then drops the description.
    ~AudioPluginEffect();
    AudioPluginEffect(const AudioPluginEffect&) = delete;
    AudioPluginEffect& operator=(const AudioPluginEffect&) = delete;

    // A new unit, or null. spatializerDataOut (may be null) receives the
    // unit's spatializer data when the definition is a spatializer.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         AudioPluginSpatializerData** spatializerDataOut);

    const AudioPluginEffectDefinition* GetDefinition() const;
    const char* GetName() const;
    FMOD_DSP_TYPE GetBuiltinType() const { return m_BuiltinType; }
    int GetLiveInstanceCount() const;

    bool m_Alive = false; // refresh mark

private:
    AudioPluginDescription* m_Description = nullptr;
    FMOD_DSP_TYPE m_BuiltinType = FMOD_DSP_TYPE_UNKNOWN;
    bool m_TrackInstances = false;
    AudioPluginInstanceLink m_Instances;
};
