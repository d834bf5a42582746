#pragma once
// The sound system stand-in: a software mixer with the calls the audio code
// makes of its sound library. Sounds (PCM WAV, Ogg Vorbis, and the sound-bank
// container of docs/sound-bank.md) play on channels; channels mix in fixed
// float blocks into channel groups, whose DSP graph ends in one output (no
// sound, a WAV file, an SDL2 device, or blocks mixed on request in tests).
// A 64-bit DSP clock counts the output samples mixed; scheduled starts, stops
// and pauses land on exact samples of it.
//
// Threads: every call is made from the main thread except where said. The
// mixer runs on a thread of its own (or inside the caller of
// FMOD::testing::MixBlocks) and calls DSP read callbacks there; a stream
// thread fills streams and a loader thread opens FMOD_NONBLOCKING sounds, and
// both call the file hooks. Channel END callbacks, the rolloff callback and
// the system callback run on the thread that calls System::update (END also
// inside Channel::stop).
//
// Memory: everything the library allocates itself goes through the hooks of
// Memory_Initialize (the Ogg Vorbis and SDL libraries keep their own small
// allocations). Files are read through System::setFileSystem's hooks, or the
// C library when none are set.
//
// Coordinates are left-handed: with up (0, 1, 0) and forward (0, 0, 1) the
// listener's right is +x. Priorities run from 0 (most important) to 256.
#include <cstddef>
#include <cstdint>

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection; // never created: connection arguments come back null
} // namespace FMOD

typedef FMOD::System FMOD_SYSTEM;
typedef FMOD::Sound FMOD_SOUND;
typedef FMOD::Channel FMOD_CHANNEL;
typedef FMOD::ChannelGroup FMOD_CHANNELGROUP;
typedef FMOD::DSP FMOD_DSP;

// Result codes. The library's text for each is FMOD_ErrorString.
enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_ALREADY_INITIALIZED = 1,
    FMOD_ERR_BAD_COMMAND = 2,
    FMOD_ERR_BAD_HEADER = 3,
    FMOD_ERR_BUFFER_SIZE = 4,
    FMOD_ERR_CALLBACK_CONTEXT = 5,
    FMOD_ERR_CHANNEL_BUSY = 6,
    FMOD_ERR_CHANNEL_COUNT = 7,
    FMOD_ERR_CHANNEL_FORMAT = 8,
    FMOD_ERR_CHANNEL_GROUP = 9,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_CHANNEL_STOLEN = 11,
    FMOD_ERR_CODEC_INIT = 12,
    FMOD_ERR_CODEC_READ = 13,
    FMOD_ERR_CODEC_SEEK = 14,
    FMOD_ERR_CONTAINER_ENTRY = 15,
    FMOD_ERR_CONTAINER_RANGE = 16,
    FMOD_ERR_DEVICE_LOST = 17,
    FMOD_ERR_DRIVER_INDEX = 18,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_CLOSE = 20,
    FMOD_ERR_FILE_DISK_EJECTED = 21,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FILE_SEEK = 24,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_FORMAT_BITS = 26,
    FMOD_ERR_FORMAT_CHANNELS = 27,
    FMOD_ERR_FORMAT_RATE = 28,
    FMOD_ERR_FORMAT_TRUNCATED = 29,
    FMOD_ERR_GROUP_CYCLE = 30,
    FMOD_ERR_GROUP_MASTER = 31,
    FMOD_ERR_HOOKS_ACTIVE = 32,
    FMOD_ERR_INVALID_FILE_HANDLE = 33,
    FMOD_ERR_INVALID_FLOAT = 34,
    FMOD_ERR_INVALID_FREQUENCY = 35,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_INVALID_POSITION = 38,
    FMOD_ERR_INVALID_SPEAKER_MODE = 39,
    FMOD_ERR_INVALID_SUBSOUND = 40,
    FMOD_ERR_INVALID_THREAD = 41,
    FMOD_ERR_LOOP_POINTS = 42,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_MEMORY_HOOKS = 44,
    FMOD_ERR_MIXER_STOPPED = 45,
    FMOD_ERR_MODE = 46,
    FMOD_ERR_NEEDS_3D = 47,
    FMOD_ERR_NEEDS_SOFTWARE = 48,
    FMOD_ERR_NO_DRIVER = 49,
    FMOD_ERR_NO_OUTPUT_FILE = 50,
    FMOD_ERR_NOT_A_CONTAINER = 51,
    FMOD_ERR_NOT_A_STREAM = 52,
    FMOD_ERR_NOT_PLAYABLE = 53,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OPEN_CANCELLED = 55,
    FMOD_ERR_OUTPUT_ALLOCATED = 56,
    FMOD_ERR_OUTPUT_CREATEBUFFER = 57,
    FMOD_ERR_OUTPUT_DEVICE = 58,
    FMOD_ERR_OUTPUT_FORMAT = 59,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_OUTPUT_WRITE = 61,
    FMOD_ERR_PAN_RANGE = 62,
    FMOD_ERR_PARAMETER_INDEX = 63,
    FMOD_ERR_PLUGIN_CALLBACK = 64,
    FMOD_ERR_PLUGIN_MISSING = 65,
    FMOD_ERR_PRIORITY_RANGE = 66,
    FMOD_ERR_READ_ONLY = 67,
    FMOD_ERR_RESAMPLER = 68,
    FMOD_ERR_REVERB_INSTANCE = 69,
    FMOD_ERR_SOUND_IN_USE = 70,
    FMOD_ERR_SOUND_LOADING = 71,
    FMOD_ERR_SOUND_RELEASED = 72,
    FMOD_ERR_SPEAKER_COUNT = 73,
    FMOD_ERR_STREAM_BUFFER = 74,
    FMOD_ERR_STREAM_STARVING = 75,
    FMOD_ERR_SUBSOUND_ALLOCATED = 76,
    FMOD_ERR_SUBSOUND_PARENT = 77,
    FMOD_ERR_TAG_NOTFOUND = 78,
    FMOD_ERR_THREAD_START = 79,
    FMOD_ERR_UNSUPPORTED = 80,
    FMOD_ERR_UNINITIALIZED = 81,
    FMOD_ERR_UNIT_CONNECTED = 82,
    FMOD_ERR_UNIT_CYCLE = 83,
    FMOD_ERR_UNIT_INPUT = 84,
    FMOD_ERR_UNIT_OUTPUT = 85,
    FMOD_ERR_UNIT_RELEASED = 86,
    FMOD_ERR_UNIT_TYPE = 87,
    FMOD_ERR_USERDATA = 88,
    FMOD_ERR_VERSION = 89,
    FMOD_ERR_VIRTUAL_VOICE = 90,
    FMOD_ERR_VOLUME_RANGE = 91,
    FMOD_ERR_WAV_CHUNK = 92,
    FMOD_ERR_WAV_DATA = 93,
    FMOD_ERR_WRITE_FAILED = 94,
    FMOD_ERR_INTERNAL = 95,
};
constexpr int FMOD_RESULT_COUNT = 96;

// The library's text for a result; codes outside the table read "Unknown error.".
const char* FMOD_ErrorString(FMOD_RESULT result);

// How a sound is opened and how its channels play. A sound's loop and 2D/3D
// bits are its channels' defaults (Channel::setMode changes one channel).
typedef unsigned int FMOD_MODE;
constexpr FMOD_MODE FMOD_DEFAULT = 0x0;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
constexpr FMOD_MODE FMOD_2D = 0x8;
constexpr FMOD_MODE FMOD_3D = 0x10;
constexpr FMOD_MODE FMOD_HARDWARE = 0x20; // accepted; every channel is mixed in software
constexpr FMOD_MODE FMOD_SOFTWARE = 0x40;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;           // decoded from the file while it plays
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x100;          // decoded into memory at open (the default)
constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x200; // kept encoded in memory, decoded per channel
constexpr FMOD_MODE FMOD_ACCURATETIME = 0x4000;         // accepted; lengths are always exact
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x10000;         // opened on the loader thread

typedef unsigned int FMOD_TIMEUNIT;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 0x1;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 0x2;      // sample frames
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCMBYTES = 0x4; // frames x channels x bytes of the source format
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_RAWBYTES = 0x8; // bytes of the encoded data (stream buffer sizes)

typedef unsigned int FMOD_MEMORY_TYPE;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_NORMAL = 0x0;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_FILE = 0x1;   // stream file buffers
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_DECODE = 0x2; // stream decode buffers
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_SAMPLEDATA = 0x4;    // decoded and compressed sample data
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_DSP_BUFFER = 0x8;    // mix and DSP unit buffers
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_ALL = 0xFFFFFFFF;

typedef unsigned int FMOD_INITFLAGS;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0x0;

typedef unsigned int FMOD_CAPS;
constexpr FMOD_CAPS FMOD_CAPS_NONE = 0x0;

typedef unsigned int FMOD_DEBUGLEVEL;

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1, // any free channel
};

enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0, // no sound on this platform unless a device is chosen
    FMOD_OUTPUTTYPE_WAVWRITER = 1,  // a WAV file (System::setOutputFile), in real time
    FMOD_OUTPUTTYPE_NOSOUND = 2,    // mixed in real time, heard by nobody
    FMOD_OUTPUTTYPE_SDL = 3,        // an SDL2 audio device (the drivers are its devices)
    FMOD_OUTPUTTYPE_WAVWRITER_NRT = 4, // a WAV file, not in real time: each System::update mixes one block
                                       // on the calling thread; no mixer or stream thread runs
};

enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0, // the software format's channel count, no panning beyond pairs
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4, // 5 channels
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_STEREO_MATRIX = 7, // 2 channels carrying a matrixed surround mix
    FMOD_SPEAKERMODE_COUNT = 8,
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
    FMOD_SOUND_FORMAT_VORBIS = 6, // compressed data (a sound's source format)
};

enum FMOD_DSP_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0, // nearest frame
    FMOD_DSP_RESAMPLER_LINEAR = 1,
    FMOD_DSP_RESAMPLER_CUBIC = 2,  // accepted; mixed as linear
    FMOD_DSP_RESAMPLER_SPLINE = 3, // accepted; mixed as linear
};

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_WAV = 1,
    FMOD_SOUND_TYPE_OGGVORBIS = 2,
    FMOD_SOUND_TYPE_FSB = 8, // the sound-bank container (docs/sound-bank.md)
};

enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2, // getOpenState still returns FMOD_OK; the error is the open's result
};

enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_DSPCLOCK_START = 1, // the channel's first sample plays at this DSP clock
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,   // the channel ends (END callback) at this clock
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3, // the channel pauses at this clock
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1, // passes its input through
};

struct FMOD_VECTOR
{
    float x, y, z;
};

// A channel's send to the reverb: kept and reported back (the mixer has no
// reverb unit). Room is the level in millibels.
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    unsigned int Reserved;
    FMOD_DSP* ConnectionPoint;
};
static_assert(sizeof(FMOD_REVERB_CHANNELPROPERTIES) == 24);

// Options of createSound; cbsize must be sizeof this record (216). A zero
// field means "not given".
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;     // bytes of the file from fileoffset on (0: to the end)
    unsigned int fileoffset; // where the data starts inside the file
    int numchannels;         // reserved
    int defaultfrequency;    // overrides the file's rate when not 0
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize; // frames a stream decodes at a time (0: one mix block)
    int initialsubsound;           // reserved
    int numsubsounds;              // reserved
    FMOD_SOUND_TYPE suggestedsoundtype; // a type given here must match the data, else FMOD_ERR_FORMAT
    void* userdata;                      // the sound's (and its sub-sounds') first user data
    unsigned char reserved[164];
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216);

struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;
    void* plugindata; // the unit's own, for its callbacks
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// On the mixer thread. inbuffer holds length x inchannels samples (read-only
// to the unit), outbuffer takes length x outchannels; both interleaved.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer,
                                             unsigned int length, int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);

struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the mix's channel count
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read; // none: the input passes through
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* userdata; // the unit's first user data (DSP::getUserData)
};

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type);

// File hooks; called on the main, stream and loader threads. A read may
// return FMOD_ERR_FILE_EOF with fewer bytes than asked.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, unsigned int* filesize, void** handle,
                                              void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                              unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
// Asynchronous reads are not offered: setFileSystem takes these as null only.
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(void* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1,
                                            void* commanddata2);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type,
                                             void* commanddata1, void* commanddata2);
// The gain (0..1) of a 3D channel at this distance from the listener.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

namespace FMOD
{
// While no system exists (FMOD_ERR_ALREADY_INITIALIZED otherwise). The
// memory types in memtypeflags go to the hooks, the others to the C
// library; all blocks are 16-byte aligned by the hooks' contract. A null
// pool with length 0 is the only pool accepted.
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                              FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                              FMOD_MEMORY_TYPE memtypeflags = FMOD_MEMORY_ALL);
FMOD_RESULT System_Create(System** system);
// Kept; the stand-in writes no debug output.
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level);

class System
{
public:
    FMOD_RESULT release();

    // Set-up, before init (FMOD_ERR_ALREADY_INITIALIZED after, but setDriver).
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    // Where FMOD_OUTPUTTYPE_WAVWRITER writes (written with the C library).
    FMOD_RESULT setOutputFile(const char* path);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate,
                              FMOD_SPEAKERMODE* controlpanelspeakermode);
    // After init it reopens the output on that driver.
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    // The mix block (frames, 16..16384) and how many blocks the output queues (2..16).
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    // rate 8000..192000; numoutputchannels 0 follows the speaker mode.
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                  int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod);
    // Any pointer may be null. Safe from any thread.
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                  int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    // Channels actually mixed per block (the others are virtual: they keep
    // their place in time but are not heard).
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                              FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                              FMOD_FILE_ASYNCREADCALLBACK userasyncread, FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel,
                              int blockalign);
    // Bytes (FMOD_TIMEUNIT_RAWBYTES or PCMBYTES) or frames (PCM, MS) each stream buffers.
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);

    // maxchannels (1..4095) is the number of channels that can exist at once.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    // Stops every channel (END callbacks), the threads and the output. Sounds,
    // groups and units stay; init may follow with new settings.
    FMOD_RESULT close();
    // Delivers END callbacks of channels that ended, updates 3D (calling the
    // rolloff callback) and raises the device-list callback.
    FMOD_RESULT update();

    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    // Listener 0 only. Null vectors are left as they were.
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    // Output samples mixed since init. Safe from any thread.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    // channelid must be FMOD_CHANNEL_FREE. FMOD_ERR_CHANNEL_ALLOC when every
    // channel is in use; FMOD_ERR_NOTREADY for a stream that cannot start yet.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    // The unit (taken out of any chain first) becomes the channel's sound:
    // its read runs once per block on silence.
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    // A new group under the master group.
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);

private:
    System() = default;
    ~System() = default;
    friend struct SystemImpl;
};

class Sound
{
public:
    // Stops its channels (END callbacks) and waits for a load in progress.
    FMOD_RESULT release();
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered = nullptr,
                             bool* starving = nullptr);
    // 0 for a plain sound, the entry count for a sound bank.
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    // Owned by the bank; FMOD_ERR_NOTREADY while the bank is loading.
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    // Inclusive frame range; FMOD_TIMEUNIT_PCM or MS.
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                              FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                              FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, int* priority);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

private:
    Sound() = default;
    ~Sound() = default;
    friend struct SoundImpl;
};

// A handle: once its channel has ended (after the END callback) every call
// returns FMOD_ERR_INVALID_HANDLE.
class Channel
{
public:
    // Raises the END callback before it returns.
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    // Hz; negative plays an in-memory sample backwards.
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    // -1 left .. 1 right; at 0 both sides play at full level.
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    // FMOD_ERR_NOTREADY while a stream's previous seek is still pending.
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    // FMOD_LOOP_OFF / FMOD_LOOP_NORMAL and FMOD_2D / FMOD_3D.
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    // True from play to its end, paused, waiting for its start or virtual.
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    // A DSP clock value as two words; 0, 0 clears it.
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);          // 0..5
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT set3DPanLevel(float level);              // 0 plays as 2D, 1 fully positioned
    FMOD_RESULT set3DSpread(float angle);                // 0..360 degrees
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);

private:
    Channel() = default;
    ~Channel() = default;
    friend struct ChannelTable;
};

// A group sums its channels and sub-groups, runs its units (addDSP), and
// scales the result by its volume before it reaches its parent.
class ChannelGroup
{
public:
    // Its channels and sub-groups move to the master group; its units stay
    // alive, out of the graph.
    FMOD_RESULT release();
    // Moves group (with everything under it) below this one.
    FMOD_RESULT addGroup(ChannelGroup* group);
    // The unit goes at the top of the group's chain, just below its head.
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection = nullptr);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT getName(char* name, int namelen);

private:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
    friend struct GroupImpl;
};

// A unit of the DSP graph. Each unit sums its inputs; a unit with a read
// callback (and not bypassed) replaces that sum with what the callback writes.
class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection = nullptr);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection = nullptr);
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInfo(char* name, unsigned int* version = nullptr, int* channels = nullptr);
    // This unit takes target as one more input.
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection = nullptr);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain: its inputs go to its outputs.
    FMOD_RESULT remove();
    // Safe from any thread (a read callback finds its owner with it).
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT reset();

private:
    DSP() = default;
    ~DSP() = default;
    friend struct DSPImpl;
};
} // namespace FMOD
