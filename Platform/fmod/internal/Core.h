#pragma once
// The objects behind the public handles and the mixer's state.
//
// Locks: `stateLock` (recursive) guards every object's settings and the
// graph; `mixLock` is held by whoever mixes a block. The mixer takes
// mixLock, then stateLock for the short prepare and publish steps of a block;
// in between it mixes with stateLock free, so the main thread's calls never
// wait for a whole block. A call that frees what the mixer may be reading
// (a sound's data, a unit, a channel's decoder) detaches it under stateLock
// and then waits on mixLock once, so the block in progress ends first. No
// callback of the engine runs with either lock held by the library.
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/internal/Faults.h"
#include "Platform/fmod/internal/Files.h"
#include "Platform/fmod/internal/Memory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace FMOD
{
struct SystemImpl;
struct SoundImpl;
struct GroupImpl;
struct DSPImpl;
class Output;

constexpr int kMaxOutputChannels = 8;
constexpr int kHandleGenerations = 256;

enum class UnitKind : uint8_t
{
    kOutput,    // the root: what it sums goes to the output
    kGroupHead, // top of a group's chain: applies the group's volume
    kGroupMix,  // bottom of a group's chain: sums the group's channels and sub-groups
    kUser,      // createDSP
    kMixer,     // createDSPByType(FMOD_DSP_TYPE_MIXER)
};

struct DSPImpl : DSP
{
    SystemImpl* system = nullptr;
    UnitKind kind = UnitKind::kUser;
    GroupImpl* group = nullptr; // head and mix units
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    std::atomic<void*> userData{nullptr};
    bool bypass = false;
    detail::Vector<DSPImpl*> inputs;
    detail::Vector<DSPImpl*> outputs;
    int sourceSlot = -1; // the channel playing it (playDSP), or -1

    // Mixer-owned: buffers of one block, the place in the plan.
    float* buffer = nullptr;
    float* sum = nullptr;
    size_t bufferFloats = 0;
    uint64_t planStamp = 0;
    int planIndex = -1;

    static DSPImpl* From(DSP* d) { return static_cast<DSPImpl*>(d); }
};

struct GroupImpl : ChannelGroup
{
    SystemImpl* system = nullptr;
    char name[64] = {};
    float volume = 1.0f;
    GroupImpl* parent = nullptr;
    detail::Vector<GroupImpl*> children;
    DSPImpl* head = nullptr;
    DSPImpl* mix = nullptr;

    static GroupImpl* From(ChannelGroup* g) { return static_cast<GroupImpl*>(g); }
};

// A stream's ring of decoded frames: the stream thread (or MixBlocks in
// manual mode) fills it, the channel playing the stream drains it.
struct StreamState
{
    std::mutex lock;
    detail::Decoder* decoder = nullptr; // used by the filler only
    float* ring = nullptr;
    float* scratch = nullptr;
    uint32_t capacity = 0; // frames
    uint32_t chunk = 0;    // frames decoded at a time
    int channels = 0;
    // Guarded by lock:
    uint32_t readIndex = 0;
    uint32_t count = 0;
    bool eof = false;
    bool loop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // inclusive
    uint64_t decodeFrame = 0;
    bool seekPending = false;
    uint64_t seekFrame = 0;
    uint32_t serial = 0;       // +1 each time a seek lands (the ring then starts at serialFrame)
    uint64_t serialFrame = 0;
    bool consumed = false;     // frames were taken since the last seek landed
    FMOD_RESULT error = FMOD_OK;
};

enum class SoundKind : uint8_t
{
    kBank,       // sub-sounds only
    kSample,     // float frames in memory
    kCompressed, // encoded bytes in memory, a decoder per channel
    kStream,
};

struct SoundImpl : Sound
{
    SystemImpl* system = nullptr;
    SoundImpl* parent = nullptr; // the bank of a sub-sound
    FMOD_MODE mode = 0;
    SoundKind kind = SoundKind::kSample;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int bits = 0;
    float frequency = 0;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // inclusive
    std::atomic<void*> userData{nullptr};

    // Open state: the loader writes everything above before it publishes READY.
    std::atomic<int> openState{FMOD_OPENSTATE_LOADING};
    FMOD_RESULT openResult = FMOD_OK;
    int polls = 0;
    int pollsNeeded = 0;
    bool released = false;

    // Where the data comes from (for the loader, streams and sub-sounds).
    char* path = nullptr;
    uint32_t fileOffset = 0;
    uint32_t fileLength = 0;
    FMOD_SOUND_TYPE hint = FMOD_SOUND_TYPE_UNKNOWN;
    int defaultFrequency = 0;
    uint32_t decodeBufferSize = 0;

    float* pcm = nullptr;        // kSample: frames x channels
    uint8_t* encoded = nullptr;  // kCompressed
    uint32_t encodedSize = 0;
    FMOD_SOUND_TYPE codec = FMOD_SOUND_TYPE_UNKNOWN; // of encoded or stream data
    StreamState* stream = nullptr;
    int streamSlot = -1; // the channel playing the stream
    SoundImpl** subsounds = nullptr;
    int numSubsounds = 0;

    static SoundImpl* From(Sound* s) { return static_cast<SoundImpl*>(s); }
};

// What the mixer keeps of one channel between blocks.
struct Voice
{
    int64_t position = 0; // source frame
    uint32_t fraction = 0;
    uint32_t seekSerial = 0;
    uint32_t streamSerial = 0;
    detail::Decoder* decoder = nullptr; // kCompressed
    float* queue = nullptr;             // pulled frames (decoders and streams)
    uint32_t queueCapacity = 0;
    uint32_t queueCount = 0;
    int64_t queueBase = 0; // source frame of queue[0]
    uint64_t decodeFrame = 0; // next frame the voice's decoder gives
    bool sourceDone = false;
    bool finished = false;
    bool endHit = false;   // the end delay falls in this block
    bool pauseHit = false; // the pause delay falls in this block (before any end)
    bool processed = false;
    bool real = false;
    // Of this block, from the prepare step (the mix reads no slot field).
    SoundImpl* sound = nullptr;
    DSPImpl* source = nullptr;
    bool loop = false;
    bool sourceBypass = false;
    uint32_t loopStart = 0, loopEnd = 0;
    uint32_t begin = 0, end = 0; // output frames it plays
    int64_t step = 0;            // 32.32 source frames per output frame
    float gainLeft = 0, gainRight = 0, gainOther = 0;
    float audibility = 0;
    int unit = -1; // plan index of its group's mix unit
};

struct ChannelSlot
{
    enum State : uint8_t
    {
        kFree,
        kActive,
        kEnded, // ended in the mixer; END waits for update
        kDead,  // END delivered; the mixer frees what it holds
    };
    State state = kFree;
    uint8_t generation = 0;
    bool ending = false; // its END callback is running
    int activeIndex = -1;

    SoundImpl* sound = nullptr;
    DSPImpl* dspSource = nullptr;
    GroupImpl* group = nullptr;
    float volume = 1.0f;
    float frequency = 0;
    float pan = 0;
    bool paused = false;
    bool mute = false;
    int priority = 128;
    FMOD_MODE mode = 0;
    uint64_t delay[4] = {}; // by FMOD_DELAYTYPE
    FMOD_VECTOR position{}, velocity{};
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0;
    FMOD_VECTOR coneOrientation{0, 0, 1};
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    float gain3D = 1.0f, pan3D = 0, doppler = 1.0f;
    bool computed3D = false;
    uint32_t seekSerial = 0;
    uint32_t publishedSeekSerial = 0;
    uint64_t seekFrame = 0;
    // Published by the mixer after each block.
    uint64_t publishedPosition = 0;
    bool publishedReal = false;
    // The mixer's note of where its group leads: valid while the group, the
    // plan and every group volume stay as they were.
    GroupImpl* routeGroup = nullptr;
    uint64_t routeStamp = 0;
    uint64_t routeVolumes = 0;
    int routeUnit = -1;
    float routeGain = 0;
    // The step last worked out, and what it was worked out from.
    bool stepKnown = false;
    bool stepFromUnit = false;
    float stepFrequency = 0, stepLevel = 0, stepDoppler = 0;
    int stepRate = 0;
    int64_t step = 0;

    Voice voice;
};

// A fault point's result, or FMOD_OK.
inline FMOD_RESULT Fault(testing::FaultPoint point)
{
    FMOD_RESULT r;
    return detail::TakeFault(point, r) ? r : FMOD_OK;
}

struct SystemImpl : System
{
    SystemImpl();
    ~SystemImpl();
    static SystemImpl* From(System* s) { return static_cast<SystemImpl*>(s); }

    // Settings.
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    char outputPath[1024] = {};
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    std::atomic<uint32_t> blockLength{1024};
    std::atomic<int> numBuffers{4};
    std::atomic<int> sampleRate{48000};
    std::atomic<int> format{FMOD_SOUND_FORMAT_PCM16};
    std::atomic<int> outputChannelsSetting{0};
    std::atomic<int> maxInputChannels{6};
    std::atomic<int> resampler{FMOD_DSP_RESAMPLER_LINEAR};
    std::atomic<int> outputChannels{2}; // in force since init
    int softwareChannels = 64;
    detail::FileHooks hooks;
    uint32_t streamBufferFrames = 16384;
    bool manual = false;
    int openPolls = 1;
    // No thread mixes: the blocks come from MixBlocks or, for the non-real-time
    // WAV writer, from System::update.
    bool MixesOnCaller() const { return manual || outputType == FMOD_OUTPUTTYPE_WAVWRITER_NRT; }

    // Since init.
    bool initialized = false;
    int maxChannels = 0;
    std::atomic<uint64_t> dspClock{0};
    std::atomic<uint64_t> blocksMixed{0};

    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPosition{}, listenerVelocity{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    std::atomic<int> deviceChange{-1}; // a simulated driver count waiting for update
    int driverCountOverride = -1;

    GroupImpl* master = nullptr;
    DSPImpl* outputUnit = nullptr;
    detail::Vector<SoundImpl*> sounds;
    detail::Vector<GroupImpl*> groups;
    detail::Vector<DSPImpl*> units;

    ChannelSlot* slots = nullptr;
    Channel* handles = nullptr; // kHandleGenerations x maxChannels one-byte objects
    // The handles' address range, readable without the lock (0, 0 when closed);
    // a channel call finds its system by it, then checks the handle under the lock.
    std::atomic<uintptr_t> handleBegin{0}, handleEnd{0};
    void PublishHandles(); // stateLock held
    detail::Vector<int> freeSlots;
    detail::Vector<int> activeSlots;
    uint8_t generationSeed = 0;

    std::recursive_mutex stateLock;
    std::mutex mixLock;
    bool graphDirty = true;
    uint64_t volumeSerial = 0; // +1 on every group volume change
    struct Mixer* mixer = nullptr;
    Output* output = nullptr;
    std::atomic<std::thread::id> mixingThread{};

    // Streams.
    std::mutex streamLock; // guards streamList and the filler's wake-up
    std::condition_variable streamWake;
    detail::Vector<SoundImpl*> streamList;
    std::thread streamThread;
    bool streamRun = false;

    // Loader.
    std::mutex loadLock;
    std::condition_variable loadWake;
    std::condition_variable loadIdle;
    detail::Vector<SoundImpl*> loadQueue;
    SoundImpl* loading = nullptr;
    bool loadRun = false;
    bool loadHeld = false;
    std::thread loadThread;

    // Channel handles.
    Channel* HandleOf(int slot) const;
    int SlotOf(const Channel* channel) const; // -1 for a dead handle
    FMOD_RESULT Lookup(const Channel* channel, ChannelSlot*& slot, int& index);

    // Lifetime helpers (stateLock held unless said).
    void MarkGraphDirty() { graphDirty = true; }
    void WaitForMixer(); // no lock held
    bool OnMixingThread() const { return mixingThread.load() == std::this_thread::get_id(); }
    // Stops a channel: END callback (no lock held on entry), then the slot dies.
    void StopSlot(int index);
    // Frees dead slots (mixLock held, stateLock held).
    void CleanDeadSlots();
    void TryCleanDeadSlots();
    // Waits for the block being mixed, then frees dead slots (no lock held).
    // Does nothing on the mixing thread, which cannot wait for itself.
    void CleanDeadSlotsAfterMix();
    // The mixer's block; mixLock must be free. out gets the final mix when given.
    void MixBlock(float* out);
    // The stream filler's round over every stream.
    void ServiceStreams();
    int DriverCount();
    FMOD_RESULT OpenOutput();
    void CloseOutput();
    // A channel's placement: read under stateLock, evaluated with no lock
    // (the rolloff callback runs there), written under stateLock.
    struct Spatial
    {
        int index = -1;
        uint8_t generation = 0;
        Channel* handle = nullptr;
        FMOD_VECTOR position{}, velocity{}, coneOrientation{};
        float minDistance = 0, maxDistance = 0;
        float coneInside = 0, coneOutside = 0, coneOutsideVolume = 0;
        float spread = 0, dopplerLevel = 0;
        float gain = 1.0f, pan = 0, doppler = 1.0f; // the result
    };
    struct Listener3D
    {
        FMOD_3D_ROLLOFFCALLBACK rolloff;
        FMOD_VECTOR position, velocity, forward, up;
        float dopplerScale, distanceFactor, rolloffScale;
    };
    bool Read3D(int index, Spatial& s) const;
    Listener3D ReadListener() const;
    static void Evaluate3D(Spatial& s, const Listener3D& l);
    void Write3D(const Spatial& s);
    void Compute3D(int index); // stateLock free; may call the rolloff callback
    void Compute3D(const detail::Vector<int>& indices);
    void ReleaseUnitNow(DSPImpl* unit);
};

SystemImpl* FindSystemOfChannel(const Channel* channel);

// The output the blocks go to. A timed output runs the mixer thread; the SDL
// device's callback mixes on SDL's audio thread.
class Output
{
public:
    virtual ~Output() = default;
    virtual FMOD_RESULT Open(SystemImpl* system) = 0;
    // Starts the thread that mixes (not in manual mode).
    virtual FMOD_RESULT Start() = 0;
    virtual void Stop() = 0;
    // A mixed block, interleaved float (in manual mode too).
    virtual void Consume(const float* block, uint32_t frames, int channels) = 0;
};

Output* CreateTimedOutput(FMOD_OUTPUTTYPE type);
Output* CreateSDLOutput();
void DestroyOutput(Output* output);
int SDLDriverCount();
FMOD_RESULT SDLDriverSpeakerMode(int driver, FMOD_SPEAKERMODE* mode);

// Sound internals used by the channel and mixer code.
FMOD_RESULT OpenSoundNow(SoundImpl* sound);
void FreeSoundData(SoundImpl* sound);
uint32_t FillStream(SoundImpl* sound); // frames added
void RequestStreamSeek(SoundImpl* sound, uint64_t frame);
bool StreamSeekPending(SoundImpl* sound);
void SetStreamLoop(SoundImpl* sound, bool loop);
void StartStreamThread(SystemImpl* system);
void StopStreamThread(SystemImpl* system);
void StartLoaderThread(SystemImpl* system);
void StopLoaderThread(SystemImpl* system);

// Mixer internals.
struct Mixer* CreateMixer();
void DestroyMixer(struct Mixer* mixer);
void ReleaseVoice(Voice& voice);
FMOD_RESULT PrepareVoice(SystemImpl* system, ChannelSlot& slot);
// Graph internals (stateLock held).
void Connect(DSPImpl* output, DSPImpl* input);
void Disconnect(DSPImpl* output, DSPImpl* input);
bool DependsOn(DSPImpl* unit, DSPImpl* other);
DSPImpl* CreateUnit(SystemImpl* system, UnitKind kind, const char* name);
GroupImpl* CreateGroup(SystemImpl* system, const char* name, GroupImpl* parent);
void DestroyGroup(GroupImpl* group);
void DestroyUnit(DSPImpl* unit);
} // namespace FMOD
