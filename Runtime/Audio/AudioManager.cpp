/*
 * Owns the sound system: opens it from the serialized settings, builds the channel groups that
 * sounds play into, and each frame starts pending sources, updates listeners and sources, then
 * updates the system itself. PostLoad opens the system or, when settings changed, reloads it; a
 * reload closes it, opens it again and lets clips, sources and listeners rebuild in that order.
 * Sources and listeners hang in the manager's lists by nodes of their own. Rate, clock and pause
 * flags go to plugin units through an atomic host state, whose clock the master unit's process
 * callback advances.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/Audio.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "Runtime/Audio/internal/FMODHooks.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "core/log/CallbackArray.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/math/AnimationCurve.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kSource = "Runtime/Audio/AudioManager";

audio::ConfigurationChangedHandler gConfigurationHandler = nullptr;
audio::SystemCreatedHook gSystemCreatedHook = nullptr;

// Both bounds are inclusive: with 0 and 1, a volume of 1.7 becomes 1 and -3 becomes 0.
template <class T> T ClampSetting(T value, T low, T high)
{
    if (!(value >= low)) // a NaN takes the lower bound
        return low;
    return value > high ? high : value;
}

// The player's table, or one of null entries without a player.
const AudioPlayerQueries& PlayerQueries()
{
    static const AudioPlayerQueries kNone;
    const AudioPlayerQueries* queries = Service<const AudioPlayerQueries>::Get();
    return queries != nullptr ? *queries : kNone;
}

uint64_t ToClock(unsigned int hi, unsigned int lo)
{
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. For hi =
    // 1 and lo = 5 the result is 4294967301.
    return (uint64_t(hi) << 32) | lo;
}

template <class T> void ForEachObject(ClassID classID, void (*step)(T&))
{
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(classID, objects, false);
    for (Object* object : objects)
        if (T* typed = dynamic_instanceid_cast<T>(object))
            step(*typed);
}

void ForEachSource(void (*step)(AudioSourceLink&))
{
    // Searches the objects by class rather than walking m_Sources, so a reset also reaches sources
    // that are not in the playing list.
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassAudioSource, objects, false);
    for (Object* object : objects)
        if (AudioSourceLink* source = AudioSourceLink::FromObject(object))
            step(*source);
}
} // namespace

namespace audio
{
ScriptFilterResetSteps& GetScriptFilterResetSteps()
{
    static ScriptFilterResetSteps steps{&SaveScriptFilterBypassStates, &RestoreScriptFilters};
    return steps;
}

void SetConfigurationChangedHandlerForTests(ConfigurationChangedHandler handler)
{
    gConfigurationHandler = handler;
}

void SetSystemCreatedHookForTests(SystemCreatedHook hook)
{
    gSystemCreatedHook = hook;
}
} // namespace audio

// Returns null for a null object and for one outside the audio source class. The dynamic_cast
// finds the link part at run time, as its address can differ from the object's own.
AudioSourceLink* AudioSourceLink::FromObject(Object* object)
{
    if (object == nullptr || !IsDerivedFrom(object->GetClassID(), kClassAudioSource))
        return nullptr;
    return dynamic_cast<AudioSourceLink*>(object);
}

// Passes the mix on and uses the call to count time: each block adds its length in frames, so
// three blocks of 1024 move the host clock by 3072.
int MasterDSPProcess(AudioPluginEffectState* state, float* in, float* out, unsigned int length, int inChannels,
                     int outChannels)
{
    state->hostState->dspClock.fetch_add(length, std::memory_order_relaxed);
    if (inChannels == outChannels)
        std::memcpy(out, in, sizeof(float) * length * size_t(outChannels));
    else
    {
        // With unequal channel counts, surplus inputs are dropped and surplus outputs get silence.
        // For mono into stereo, frame 3 writes in[3] to out[6] and 0 to out[7].
        for (unsigned int frame = 0; frame < length; ++frame)
            for (int c = 0; c < outChannels; ++c)
                out[frame * outChannels + c] = c < inChannels ? in[frame * inChannels + c] : 0.0f;
    }
    return 0;
}

VELTO_IMPLEMENT_OBJECT_CLASS(AudioManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AudioManager)

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SpatializerPlugin(), m_PluginEffects(kMemLabelDynamicArray)
{
    Reset();
    GetGlobalCallbacks().reallocateScriptBuffers.Register(&ReallocateAudioScriptBuffers);
}

AudioManager::~AudioManager()
{
    GetGlobalCallbacks().reallocateScriptBuffers.Unregister(&ReallocateAudioScriptBuffers);
}

AudioScriptBufferManager* AudioManager::GetScriptBufferManager()
{
    // Made on first request and announced as the running manager at once; OnBeforeDestroy
    // withdraws it before deleting it.
    if (m_ScriptBuffers == nullptr)
    {
        m_ScriptBuffers = velto::NewWithLabel<AudioScriptBufferManager>(kMemLabelAudio);
        SetRunningAudioScriptBufferManager(m_ScriptBuffers);
    }
    return m_ScriptBuffers;
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = FMOD_SPEAKERMODE_STEREO;
    // Zero for the rate and the block length means no preference: InitFMODOutput then keeps what
    // the sound system reports.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampSetting(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = ClampSetting(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = ClampSetting(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = ClampSetting(m_SpeakerMode, 1, 7);
    m_SampleRate = ClampSetting(m_SampleRate, 0, 96000);
    m_DSPBufferSize = ClampSetting(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampSetting(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = ClampSetting(m_RealVoiceCount, 1, 255);
}

// Compares the settings with those recorded at the last opening. Volume, rolloff scale and Doppler
// factor are left out because PostLoad applies them to a running system without a reload.
bool AudioManager::ActiveSettingsDiffer() const
{
    return m_ActiveSampleRate != m_SampleRate || m_ActiveDSPBufferSize != m_DSPBufferSize ||
           m_ActiveSpeakerMode != m_SpeakerMode || m_ActiveVirtualVoiceCount != m_VirtualVoiceCount ||
           m_ActiveRealVoiceCount != m_RealVoiceCount;
}

// Brings the sound system in line with freshly loaded settings. A successful InitFMOD records the
// active settings, so after a first opening the comparison finds nothing to reload.
void AudioManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    if (ActiveSettingsDiffer())
    {
        ReloadFMODSounds();
        if (m_FMODSystem == nullptr)
            return;
    }
    m_AppliedVolume = m_Volume;
    // Only the two UseVol groups get the volume; sounds placed directly in the IgnoreVol groups
    // keep their level.
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIO_FMOD_CHECK(kSource, m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIO_FMOD_CHECK(kSource, m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
}

// On failure the error text and code are stored and logged. A later success leaves them in place,
// so they describe the latest failure and not the current state.
bool AudioManager::CheckFMODInitResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    const char* text = audio::FMODErrorText(result);
    m_LastErrorString = text;
    m_LastFMODErrorResult = result;
    ErrorString(FormatString("%s%s", message, text));
    return false;
}

// The steps build on each other: InitFMODOutput has to initialize the system before the groups,
// the master unit and the reverb routing can be set up. A failure seen by CheckFMODInitResult ends
// the opening with false.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    FMOD::Debug_SetLevel(FMOD_DEBUGLEVEL(std::atol(GetCommandLineValue("fmoddebuglevel").c_str())));
    // CloseFMOD closes the system but keeps the object, so a reload skips this block and opens the
    // same one again.
    if (m_FMODSystem == nullptr)
    {
        // The allocator functions have to be in place before the system is created, because FMOD
        // allocates from then on.
        FMOD::Memory_Initialize(nullptr, 0, &audio::FMODMemoryAlloc, &audio::FMODMemoryRealloc,
                                &audio::FMODMemoryFree, FMOD_MEMORY_ALL);
        FMOD::System* system = nullptr;
        if (!CheckFMODInitResult(FMOD::System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem = system;
        if (gSystemCreatedHook != nullptr)
            gSystemCreatedHook(system);
        m_FMODSystem->setFileSystem(&audio::FMODFileOpen, &audio::FMODFileClose, &audio::FMODFileRead,
                                    &audio::FMODFileSeek, nullptr, nullptr, -1);
    }
    if (!InitFMODOutput())
        return false;
    if (!CheckFMODInitResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES),
                             "FMOD failed to initialize ... "))
        return false;
    if (!CheckFMODInitResult(m_FMODSystem->setCallback(&FMODDeviceListChangedCallback),
                             "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckFMODInitResult(m_FMODSystem->set3DRolloffCallback(&FMODRolloffCallback),
                             "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!CheckFMODInitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                             "FMOD failed to setup channel groups ... "))
        return false;

    // The host state: the rate and block length units are told, and the
    // clock the master DSP counts on. A serialized block length of 0 keeps
    // the sound system's, so units are told that one.
    AudioPluginHostState& host = GetAudioPluginHostState();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(rate, std::memory_order_relaxed);
    unsigned int blockLength = unsigned(m_DSPBufferSize);
    if (blockLength == 0)
        m_FMODSystem->getDSPBufferSize(&blockLength, nullptr);
    host.dspBufferLength.store(int32_t(blockLength), std::memory_order_relaxed);
    // Seeds the clock with the system's own position; from here MasterDSPProcess advances it block
    // by block.
    host.dspClock.store(GetDSPClock(), std::memory_order_relaxed);

    AudioPluginEffectDefinition master{};
    master.structsize = sizeof(AudioPluginEffectDefinition);
    master.paramstructsize = sizeof(AudioPluginParameterDefinition);
    std::strncpy(master.name, "MasterDSP", sizeof(master.name) - 1);
    master.process = &MasterDSPProcess;
    {
        // The wrapper serves only to create the unit and is deleted right away; the unit lives on
        // in m_MasterDSP until CloseFMOD releases it.
        AudioPluginEffect* wrapper = velto::NewWithLabel<AudioPluginEffect>(kMemLabelAudio, master, false);
        m_MasterDSP = wrapper->CreateDSP(m_FMODSystem, &host, nullptr, nullptr);
        velto::DeleteWithLabel(wrapper, kMemLabelAudio);
    }
    ::audio::CheckFMODResult(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr), kSource, __LINE__,
                             "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    const char* groupMessage = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master: FX_IgnoreVol holding FX_UseVol, and NoFX_IgnoreVol
    // holding NoFX_UseVol. Through this nesting a listener's filters on FX_IgnoreVol process both
    // effect groups, while the volume set on a UseVol group leaves its parent alone.
    if (!CheckFMODInitResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume),
                             groupMessage) ||
        !CheckFMODInitResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume),
                             groupMessage) ||
        !CheckFMODInitResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                             groupMessage) ||
        !CheckFMODInitResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume),
                             groupMessage) ||
        !CheckFMODInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupMessage) ||
        !CheckFMODInitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupMessage) ||
        !CheckFMODInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupMessage) ||
        !CheckFMODInitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupMessage))
        return false;

    RouteSFXReverb();

    // Records the requested values, overwriting a speaker mode that InitFMODOutput lowered to the
    // driver's. Otherwise a project asking for more speakers than the driver has would look
    // changed to ActiveSettingsDiffer and reload at each PostLoad.
    m_ActiveSpeakerMode = m_SpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;

    m_SoundManager = velto::NewWithLabel<SoundManager>(kMemLabelAudio, m_FMODSystem);
    return true;
}

namespace
{
std::string& AudioOutputFile()
{
    static std::string s_Path;
    return s_Path;
}
int gAudioOutputFramesPerSecond = 0;
bool gAudioOutputToDevice = false;
} // namespace

void SetAudioOutputToDevice(bool toDevice)
{
    gAudioOutputToDevice = toDevice;
}

void SetAudioOutputFile(const char* path, int framesPerSecond)
{
    // A null path counts as empty, which turns file output off. A frame rate of zero or less is
    // stored as 0 and selects the real-time writer instead of the one that advances with each
    // update.
    AudioOutputFile() = path != nullptr ? path : "";
    gAudioOutputFramesPerSecond = framesPerSecond > 0 ? framesPerSecond : 0;
}

// Chooses the output, sets the options and then initializes the system. The order matters: FMOD
// takes the output type, speaker mode, block size, software format and software channel count
// before init.
bool AudioManager::InitFMODOutput()
{
    const bool toDevice = gAudioOutputToDevice && AudioOutputFile().empty() && !m_DisableAudio;
    // The device's drivers are the ones counted.
    if (toDevice && !CheckFMODInitResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_SDL),
                                         "FMOD failed to initialize the audio device output ... "))
        return false;
    int drivers = 0;
    if (!CheckFMODInitResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    if (toDevice && drivers == 0)
        WarningString("No audio device: the run plays without sound.");
    if (!AudioOutputFile().empty() && !m_DisableAudio)
    {
        // A file needs no device: it is written whatever the drivers.
        const FMOD_OUTPUTTYPE type =
            gAudioOutputFramesPerSecond > 0 ? FMOD_OUTPUTTYPE_WAVWRITER_NRT : FMOD_OUTPUTTYPE_WAVWRITER;
        if (!CheckFMODInitResult(m_FMODSystem->setOutput(type),
                                 "FMOD failed to initialize the WAV file output ... ") ||
            !CheckFMODInitResult(m_FMODSystem->setOutputFile(AudioOutputFile().c_str()),
                                 "FMOD failed to initialize the WAV file output ... "))
            return false;
    }
    else if (drivers == 0 || m_DisableAudio)
    {
        // With no driver to play on, the no-sound output still lets the system initialize and run.
        if (!CheckFMODInitResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND),
                                 "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    if (!CheckFMODInitResult(m_FMODSystem->getDriver(&driver), "FMOD failed to get driver capabilities ... ") ||
        !CheckFMODInitResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                             "FMOD failed to get driver capabilities ... "))
        return false;

    m_ActiveSpeakerMode = m_SpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
    // The mode is lowered to the driver's by enum order: a quad project on a stereo driver runs in
    // stereo. The matrix mode is exempt from the comparison.
    if (m_DriverSpeakerMode < m_ActiveSpeakerMode && m_ActiveSpeakerMode != FMOD_SPEAKERMODE_STEREO_MATRIX)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;

    (void)HasCommandLineArgument("fmodprofiler");
    // The audio-session choice of the player settings; the sound system here
    // takes no driver data, so it only documents what would be asked.
    PlayerAudioSettings settings;
    if (PlayerQueries().getAudioSettings != nullptr)
        settings = PlayerQueries().getAudioSettings();
    const int sessionCategory = settings.prepareIOSForRecording ? 4 : settings.overrideIPodMusic ? 2 : 1;
    (void)sessionCategory;

    FMOD_RESULT result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE(m_ActiveSpeakerMode));
    if (result != FMOD_OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                      "stereo.");
        result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    }
    if (!CheckFMODInitResult(result, "FMOD failed to set speaker mode ... "))
        return false;

    // Zero keeps the system's block length. The buffer count is read first so that only the length
    // changes.
    if (m_DSPBufferSize != 0)
    {
        int bufferCount = 0;
        if (!CheckFMODInitResult(m_FMODSystem->getDSPBufferSize(nullptr, &bufferCount),
                                 "FMOD failed to get DSP Buffer size ... ") ||
            !CheckFMODInitResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), bufferCount),
                                 "FMOD failed to set DSP Buffer size ... "))
            return false;
    }

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!CheckFMODInitResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                             "FMOD failed to get driver capabilities ... "))
        return false;
    // A rate of 0 takes the one the system reports. If FMOD rejects the parameters, the second try
    // uses the reported rate, so an unsuitable setting loses only the chosen rate and not the
    // whole opening.
    result = m_FMODSystem->setSoftwareFormat(m_ActiveSampleRate != 0 ? m_ActiveSampleRate : rate, format, 0, 8,
                                             resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckFMODInitResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    if (!AudioOutputFile().empty() && gAudioOutputFramesPerSecond > 0)
    {
        // One update, one frame's sound.
        int outputRate = 0, bufferCount = 0;
        m_FMODSystem->getSoftwareFormat(&outputRate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_FMODSystem->getDSPBufferSize(nullptr, &bufferCount);
        // One video frame's share of samples becomes the mix block, replacing any length set
        // above: 48000 Hz at 30 frames per second gives 1600. The clamp bounds extremes: at 1
        // frame per second, 48000 is cut to 16384.
        const unsigned int frameLength = unsigned(std::clamp(outputRate / gAudioOutputFramesPerSecond, 16, 16384));
        if (!CheckFMODInitResult(m_FMODSystem->setDSPBufferSize(frameLength, bufferCount),
                                 "FMOD failed to set DSP Buffer size ... "))
            return false;
    }
    if (!CheckFMODInitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount),
                             "FMOD failed to set software channel count ... "))
        return false;

    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    if (result != FMOD_OK)
    {
        // A device that fails to open does not end the opening: init runs again on the no-sound
        // output, and that result decides the return value.
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    }
    return CheckFMODInitResult(result, "FMOD failed to initialize ... ");
}

// Moves FMOD's reverb unit below the head of the master group, so that its sound passes through
// the group's chain. The unit is searched by name among the inputs of the head's parent and
// becomes an input of the unit two steps below the head. A link missing on the way ends the search
// and leaves the graph as it is at that point.
void AudioManager::RouteSFXReverb()
{
    if (m_FMODSystem == nullptr)
        return;
    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* parent = nullptr;
    FMOD::DSP* target = nullptr;
    if (!AUDIO_FMOD_CHECK(kSource, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)) || dspMaster == nullptr)
        return;
    if (!AUDIO_FMOD_CHECK(kSource, dspMaster->getOutput(0, &parent)) || parent == nullptr)
        return;
    if (!AUDIO_FMOD_CHECK(kSource, dspMaster->getInput(0, &target)) || target == nullptr)
        return;
    if (!AUDIO_FMOD_CHECK(kSource, target->getInput(0, &target)) || target == nullptr)
        return;
    int inputs = 0;
    if (!AUDIO_FMOD_CHECK(kSource, parent->getNumInputs(&inputs)))
        return;
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* unit = nullptr;
        if (!AUDIO_FMOD_CHECK(kSource, parent->getInput(n, &unit)) || unit == nullptr)
            return;
        char name[32] = {};
        if (!AUDIO_FMOD_CHECK(kSource, unit->getInfo(name)))
            return;
        // The compared length includes the terminator, so a longer name with the same start does
        // not match.
        if (std::memcmp(name, "SFX Reverb", sizeof("SFX Reverb")) == 0)
        {
            // Only the outputs are cut: whatever feeds the reverb keeps feeding it in its new
            // place.
            AUDIO_FMOD_CHECK(kSource, unit->disconnectAll(false, true));
            AUDIO_FMOD_CHECK(kSource, target->addInput(unit));
        }
    }
}

// Shuts the system down but keeps m_FMODSystem for InitFMOD to open again; OnBeforeDestroy is what
// releases it. Users go before what they use: filter states are saved first, sources clean up
// before their groups are released, and clip sounds are released before the sound manager is
// deleted.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    if (audio::GetScriptFilterResetSteps().save != nullptr)
        audio::GetScriptFilterResetSteps().save();
    ForEachSource([](AudioSourceLink& source) { source.Cleanup(); });

    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                     &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            AUDIO_FMOD_CHECK(kSource, (*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        AUDIO_FMOD_CHECK(kSource, m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group belongs to the system, so it is only forgotten here, not released.
    m_ChannelGroup_FMODMaster = nullptr;

    ForEachObject<SampleClip>(kClassAudioClip, [](SampleClip& clip) { clip.GetSoundHandle().Release(); });

    velto::DeleteWithLabel(m_SoundManager, kMemLabelAudio);
    m_SoundManager = nullptr;
    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->close());
}

// Rebuilds all sound after changed settings or a failed device switch. Clips come first because
// restarting sources need their sounds. Sources come before listeners, since a filter stays with
// whichever takes it first. The script filters' restore step runs last, once sources and listeners
// have had their turn.
void AudioManager::ReloadFMODSounds()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    ForEachObject<AudioClip>(kClassAudioClip, [](AudioClip& clip) {
        clip.m_ModifiedClipNode.Unlink();
        // A clip made by code has no file to read again: it opens its sound anew.
        PersistentManager* persistent = GetPersistentManagerPtr();
        // ReloadSound serves three cases: a clip that is not persistent, no persistent manager,
        // and a failed read from disk. The chain stops at the first that holds, so a null manager
        // is not dereferenced.
        if (!clip.IsPersistent() || persistent == nullptr || !persistent->ReloadFromDisk(&clip))
            clip.ReloadSound();
    });
    ForEachSource([](AudioSourceLink& source) { source.RestartAfterReset(); });
    m_Listeners.ForEach([](AudioListenerLink& listener) { listener.ReapplyFilters(); });
    if (audio::GetScriptFilterResetSteps().restore != nullptr)
        audio::GetScriptFilterResetSteps().restore();
    // Raised here so that a reload without a device change is announced too; m_DeviceChanged tells
    // the handler which it was.
    m_ConfigurationChanged = true;
    DispatchAudioConfigurationChanged();
}

// Answers a change in the device list by switching to driver 0. With no drivers left it reports
// success and raises no flag, so no notification follows.
FMOD_RESULT AudioManager::FMODDeviceListChangedCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*,
                                                         void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int drivers = 0;
    if (const FMOD_RESULT result = system->getNumDrivers(&drivers); result != FMOD_OK)
        return result;
    if (drivers == 0)
        return FMOD_OK;
    const FMOD_RESULT result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr)
        return result;
    manager->m_ConfigurationChanged = true;
    manager->m_DeviceChanged = true;
    if (result != FMOD_OK)
    {
        WarningString(FormatString("Default audio device was changed, but the audio system failed to initialize it "
                                   "(%s). Attempting to reset sound system.",
                                   audio::FMODErrorText(result)));
        // Only a request: reloading here would close the system from inside its own callback.
        // Update carries it out after the sound system's update has returned.
        manager->m_ResetRequested = true;
    }
    return result;
}

// Both flags are cleared before the handler runs, so a handler that changes the configuration
// raises them anew and causes a nested notification of its own.
void AudioManager::DispatchAudioConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceChanged;
    m_DeviceChanged = false;
    // The outer call has depth 0 and a call made from within its handler depth 1; both notify. The
    // next nested one has depth 2 and logs the error, which ends a handler's endless
    // reconfiguring.
    const int depth = m_NotificationDepth++;
    if (depth < 2)
    {
        if (gConfigurationHandler != nullptr)
            gConfigurationHandler(deviceWasChanged);
        else
        {
            ScriptingInvocation invocation = ScriptingInvocation::ConstructByName(
                "VeltoEngine.dll", "VeltoEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
            if (invocation.method != nullptr)
            {
                invocation.arguments.AddBool(deviceWasChanged);
                invocation.Invoke();
            }
        }
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    --m_NotificationDepth;
}

// CloseFMOD finds the sources through the object search, so emptying the lists first does not hide
// them from its cleanup. Plugin effects and script buffers are deleted after the system's release,
// because running units could still use them before it.
void AudioManager::OnBeforeDestroy()
{
    m_Sources.Clear();
    m_Listeners.Clear();
    m_PendingStarts.Clear();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        AUDIO_FMOD_CHECK(kSource, m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    for (AudioPluginEffect* effect : m_PluginEffects)
        velto::DeleteWithLabel(effect, kMemLabelAudio);
    m_PluginEffects.clear();
    // No mixer runs any more.
    if (m_ScriptBuffers != nullptr)
    {
        if (GetRunningAudioScriptBufferManager() == m_ScriptBuffers)
            SetRunningAudioScriptBufferManager(nullptr);
        velto::DeleteWithLabel(m_ScriptBuffers, kMemLabelAudio);
        m_ScriptBuffers = nullptr;
    }
    Super::OnBeforeDestroy();
}

// ---- Frame work ----------------------------------------------------------------------------------

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->getDSPClock(&hi, &lo));
    return ToClock(hi, lo);
}

// Moves the queued sources into the playing list. The clock is read once for the whole pass, so
// sources queued with the same relative delay get the same start tick.
void AudioManager::ProcessPendingStarts()
{
    const uint64_t now = GetDSPClock();
    m_PendingStarts.ForEach([&](AudioSourceLink& source) {
        // The sign of the delay selects its meaning: positive is a time in seconds on a clock that
        // stands still during pauses, negative a wait from now, zero no scheduling. At 48000 Hz
        // with 4800 paused ticks, 2.0 gives tick 100800; with now = 100000, -0.5 gives 124000.
        const double delay = source.m_PendingDelay;
        if (delay != 0.0)
        {
            int rate = 0;
            m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            const uint64_t start = delay > 0.0 ? m_PausedDSPTicks + uint64_t(delay * double(rate))
                                               : now + uint64_t(-delay * double(rate));
            // FMOD takes the 64-bit tick as two 32-bit halves, the reverse of ToClock.
            if (SoundChannelInstance* channel = source.GetScheduledChannel())
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu));
            source.MarkScheduled();
        }
        // The source changes lists here, before Update walks m_Sources, so it gets its first
        // update in the same frame.
        source.m_PendingNode.Unlink();
        m_Sources.push_back(source.m_SourceNode);
        source.UpdateChannels3D();
        source.UpdatePauseState();
    });
    m_PendingStarts.Clear();
}

// Listeners and sources hand in their changes before the system's update, which then works with
// this frame's values. A requested reset waits until that update is over. The last dispatch serves
// device changes that needed no reset; after a reload it finds the flag already cleared.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    ProcessPendingStarts();
    m_Listeners.ForEach([](AudioListenerLink& listener) { listener.GetAudioBehaviour().Update(); });
    m_Sources.ForEach([](AudioSourceLink& source) { source.GetAudioBehaviour().Update(); });

    AudioPluginHostState& host = GetAudioPluginHostState();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(rate, std::memory_order_relaxed);
    const int32_t pause = PlayerQueries().getPlayerPause != nullptr ? PlayerQueries().getPlayerPause() : 0;
    // Replaces only the running and paused bits and keeps the other flags. During a player pause
    // both bits are set.
    const int32_t flags = (host.flags.load(std::memory_order_relaxed) & ~(kAudioHostRunning | kAudioHostPaused)) |
                          kAudioHostRunning | (pause != 0 ? kAudioHostPaused : 0);
    host.flags.store(flags, std::memory_order_relaxed);

    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->update());
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ReloadFMODSounds();
    }
    DispatchAudioConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    m_Listeners.ForEach([](AudioListenerLink& listener) { listener.GetAudioBehaviour().FixedUpdate(); });
    m_Sources.ForEach([](AudioSourceLink& source) { source.GetAudioBehaviour().FixedUpdate(); });
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseState();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    UpdatePauseState();
}

// A player pause halts every source. A listener pause spares those whose lowest flag bit is set:
// with only the listener paused, flags 1 play on and flags 0 stop.
bool AudioManager::IsPaused(uint32_t sourceFlags) const
{
    return m_PlayerPause || (m_ListenerPause && (sourceFlags & 1u) == 0);
}

// Keeps the total of paused ticks that ProcessPendingStarts adds to absolute start times. An
// m_PauseStartTicks of 0 means no pause is being timed, so a second kind of pause on top of the
// first does not restart the measurement. Paused at 48000 and resumed at 96000, the total grows by
// 48000.
void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t clock = GetDSPClock();
    if (m_ListenerPause || m_PlayerPause)
    {
        if (m_PauseStartTicks == 0)
            m_PauseStartTicks = clock;
    }
    else if (m_PauseStartTicks != 0)
    {
        m_PausedDSPTicks += clock - m_PauseStartTicks;
        m_PauseStartTicks = 0;
    }
    m_Sources.ForEach([](AudioSourceLink& source) { source.UpdatePauseState(); });
}

// Unlinking first keeps a source from waiting twice: one already queued moves to the end with its
// new delay.
void AudioManager::SchedulePendingStart(AudioSourceLink& source, double delay)
{
    source.m_PendingNode.Unlink();
    source.m_PendingDelay = delay;
    m_PendingStarts.push_back(source.m_PendingNode);
}

void AudioManager::RemoveFromPendingStarts(AudioSourceLink& source)
{
    source.m_PendingNode.Unlink();
}

// Unlinks both nodes, since a source can leave while it still waits to start.
void AudioManager::RemoveSource(AudioSourceLink& source)
{
    source.m_PendingNode.Unlink();
    source.m_SourceNode.Unlink();
}

// Adding a listener again moves it to the back, and GetActiveListener takes the back one, so the
// latest added wins.
void AudioManager::AddListener(AudioListenerLink& listener)
{
    listener.m_ListenerNode.Unlink();
    m_Listeners.push_back(listener.m_ListenerNode);
}

void AudioManager::RemoveListener(AudioListenerLink& listener)
{
    listener.m_ListenerNode.Unlink();
}

AudioListenerLink* AudioManager::GetActiveListener() const
{
    return m_Listeners.back();
}

void AudioManager::SetListener3DAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity,
                                           const FMOD_VECTOR& up, const FMOD_VECTOR& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    // FMOD wants forward before up, the reverse of this method's parameters; passing them straight
    // through would twist the listener's orientation.
    AUDIO_FMOD_CHECK(kSource, m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up));
}

void AudioManager::ReassignSourceGroups()
{
    m_Sources.ForEach([](AudioSourceLink& source) { source.AssignGroupParents(); });
}

// ---- Plugin effects ------------------------------------------------------------------------------

AudioPluginEffect** AudioManager::RefreshPluginEffects(int& count)
{
    // Updates the effect list by mark and sweep: built-in effects start alive and native ones
    // dead, each definition the plugins report revives its effect or adds a new one, and what
    // stays dead is deleted. The result points into the member's own storage, so the next refresh
    // can invalidate it.
    count = 0;
    if (m_DisableAudio)
        return nullptr;
    if (m_PluginEffects.capacity() == 0)
        m_PluginEffects.reserve(1024);
    for (AudioPluginEffect* effect : m_PluginEffects)
        effect->m_Alive = effect->GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN;
    const AudioPlayerQueries& services = PlayerQueries();
    const int plugins = services.getNativePluginCount != nullptr ? services.getNativePluginCount() : 0;
    for (int i = 0; i < plugins && services.getNativeAudioEffectDefinitions != nullptr; ++i)
    {
        AudioEffectDefinition** raw = nullptr;
        const int definitions = services.getNativeAudioEffectDefinitions(i, &raw);
        AudioPluginEffectDefinition** list = reinterpret_cast<AudioPluginEffectDefinition**>(raw);
        for (int d = 0; d < definitions && list != nullptr; ++d)
        {
            const AudioPluginEffectDefinition* definition = list[d];
            if (definition == nullptr)
                continue;
            AudioPluginEffect* found = nullptr;
            // Only native effects are matched, so a plugin effect that shares a built-in's name
            // gets an entry of its own.
            for (AudioPluginEffect* effect : m_PluginEffects)
                if (std::strncmp(effect->GetName(), definition->name, sizeof(definition->name)) == 0 &&
                    effect->GetBuiltinType() == FMOD_DSP_TYPE_UNKNOWN)
                    found = effect;
            if (found != nullptr)
                found->m_Alive = true;
            else
            {
                AudioPluginEffect* effect = velto::NewWithLabel<AudioPluginEffect>(kMemLabelAudio, *definition, true);
                effect->m_Alive = true;
                m_PluginEffects.push_back(effect);
            }
        }
    }
    // The last entry fills the gap of a deleted one, so i stays put to examine it next. From A, B,
    // C with A dead the list becomes C, B: the order is not stable.
    for (size_t i = 0; i < m_PluginEffects.size();)
    {
        if (m_PluginEffects[i]->m_Alive)
        {
            ++i;
            continue;
        }
        velto::DeleteWithLabel(m_PluginEffects[i], kMemLabelAudio);
        m_PluginEffects[i] = m_PluginEffects.back();
        m_PluginEffects.pop_back();
    }
    count = int(m_PluginEffects.size());
    return count != 0 ? m_PluginEffects.data() : nullptr;
}

void AudioManager::GetSpatializerEffects(dynamic_array<AudioPluginEffect*>& out)
{
    int count = 0;
    AudioPluginEffect** effects = RefreshPluginEffects(count);
    for (int i = 0; i < count; ++i)
    {
        const AudioPluginEffectDefinition* definition = effects[i]->GetDefinition();
        if (definition != nullptr && (definition->flags & kAudioPluginFlagSpatializer))
            out.push_back(effects[i]);
    }
}

AudioPluginEffect* AudioManager::FindSpatializerPlugin()
{
    // An empty setting means no spatializer and also skips the refresh, which could create and
    // delete effects.
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<AudioPluginEffect*> spatializers(kMemLabelTempAlloc);
    GetSpatializerEffects(spatializers);
    for (AudioPluginEffect* effect : spatializers)
        if (m_SpatializerPlugin == effect->GetName())
            return effect;
    return nullptr;
}

// ---- Free functions ------------------------------------------------------------------------------

AudioManager* GetAudioManagerPointer()
{
    return dynamic_instanceid_cast<AudioManager>(GetGlobalManagerPointer(kAudioManagerSlot));
}

AudioManager& GetAudioManager()
{
    // Requires an existing manager; code that can run without one uses GetAudioManagerPointer and
    // tests for null.
    return *GetAudioManagerPointer();
}

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPointer();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// Replaces FMOD's own rolloff: the distance passed in is ignored and the gain comes from the owner
// of the channel's instance. A channel without readable user data or an owner gets 1, which is no
// attenuation.
float FMODRolloffCallback(FMOD_CHANNEL* channel, float)
{
    void* userData = nullptr;
    if (channel->getUserData(&userData) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Get<SoundChannelInstance>(userData);
    if (instance == nullptr || instance->m_Owner == nullptr)
        return 1.0f;
    return instance->m_Owner->GetAttenuation();
}

float GetSourceRolloffGain(const AudioRolloff& rolloff, float distance)
{
    const AudioManager* manager = GetAudioManagerPointer();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    const float m = rolloff.minDistance;
    const float M = rolloff.maxDistance;
    float gain = 1.0f;
    switch (rolloff.mode)
    {
    case 0:
    {
        // The scale stretches only the distance beyond the minimum. With minimum 1, scale 2 and
        // distance 3, d = 1 + 2 * 2 = 5 and the gain is 0.2. Inside the minimum the quotient
        // exceeds 1 and the final clamp brings it back.
        float d = distance;
        if (scale != 1.0f && m < d)
            d = m + scale * (d - m);
        gain = m / std::max(d, 1e-6f);
        break;
    }
    case 1:
        // Falls in a straight line from 1 at the minimum to 0 at the maximum: between 1 and 11,
        // distance 6 gives 5 / 10 = 0.5. An empty or reversed range gives 1.
        gain = M - m <= 0.0f ? 1.0f : (M - distance) / (M - m);
        break;
    case 2:
        // The curve is read at the distance as a share of the maximum, so 5 of 20 evaluates it at
        // 0.25.
        gain = (M <= 0.0f || rolloff.curve == nullptr) ? 1.0f : rolloff.curve->Evaluate(distance / M);
        break;
    default:
        gain = 1.0f;
        break;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

// Answers 1 when the object or one of its parents carries the fixed-step component, else 2. A
// listener then sends its attributes from FixedUpdate or from Update, so its velocity is measured
// in the step that moves it. The walk runs from the object's own transform up to the root.
int GetListenerVelocityUpdateMode(Velto::GameObject& gameObject)
{
    constexpr ClassID kClassFixedStepBody = 54;
    if (gameObject.FindComponentExact(kClassFixedStepBody) != nullptr)
        return 1;
    for (Transform* t = gameObject.GetTransformPtr(); t != nullptr; t = t->GetParent())
    {
        if (t->GetGameObjectPtr() != nullptr && t->GetGameObjectPtr()->FindComponentExact(kClassFixedStepBody) != nullptr)
            return 1;
    }
    return 2;
}
