// The system object: settings, start and stop of the mixer and its threads,
// the channel table and its handles, update, and the calls of FMODTesting.h.
#include "Platform/fmod/internal/Core.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
namespace
{
// Live systems, for finding the owner of a channel handle.
constexpr int kMaxSystems = 16;
// Entries are atomic because FindSystemOfChannel scans them without a lock while systems may be
// created or released on other threads. A null entry is empty.
std::atomic<SystemImpl*> g_Systems[kMaxSystems];
// Starting generation for the next system's channel slots. System_Create adds 37 each time and the
// byte wraps, so the first system gets 0, the second 37 and the eighth 259 - 256 = 3. Handles of
// different systems thus tend to start at different generations.
std::atomic<uint8_t> g_GenerationSeed{0};

// Claims the first empty entry by compare-exchange, so two systems created at the same moment
// cannot land in the same one.
void Register(SystemImpl* system)
{
    for (auto& s : g_Systems)
    {
        // Set again on each pass, because a failed exchange overwrites expected with the value it
        // found.
        SystemImpl* expected = nullptr;
        if (s.compare_exchange_strong(expected, system))
            return;
    }
}

// Clears the entry holding this system. For other entries the exchange fails and leaves them as
// they are. It must run before the system is deleted, or a channel lookup could read freed memory.
void Unregister(SystemImpl* system)
{
    for (auto& s : g_Systems)
    {
        SystemImpl* expected = system;
        s.compare_exchange_strong(expected, nullptr);
    }
}

// Output channel count for a speaker mode, by table index: mode 1 gives 1, mode 6 gives 8. A value
// outside the enum falls back to 2. init uses it when setSoftwareFormat left the output channel
// count at 0.
int SpeakerChannels(FMOD_SPEAKERMODE mode)
{
    static const int kChannels[FMOD_SPEAKERMODE_COUNT] = {2, 1, 2, 4, 5, 6, 8, 2};
    return mode >= 0 && mode < FMOD_SPEAKERMODE_COUNT ? kChannels[mode] : 2;
}

float Length(const FMOD_VECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

// Finds the owner by comparing the handle's address with each system's published range. The handle
// is never dereferenced, so a stale one still finds its system, and it is left to SlotOf to reject
// it. Null is returned when no range holds the address.
SystemImpl* FindSystemOfChannel(const Channel* channel)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(channel);
    for (auto& s : g_Systems)
    {
        SystemImpl* system = s.load(std::memory_order_acquire);
        if (system == nullptr)
            continue;
        if (p >= system->handleBegin.load(std::memory_order_acquire) &&
            p < system->handleEnd.load(std::memory_order_acquire))
            return system;
    }
    return nullptr;
}

// Publishes the address range of the handle table for FindSystemOfChannel, as begin up to but not
// including end. The table has one byte for each pair of slot and generation. With handles null
// both ends become 0, a range that holds nothing, so teardown clears handles and calls this before
// the memory is released. maxChannels must be set beforehand.
void SystemImpl::PublishHandles()
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(handles);
    handleBegin.store(0, std::memory_order_release);
    handleEnd.store(begin == 0 ? 0 : begin + size_t(maxChannels) * kHandleGenerations, std::memory_order_release);
    handleBegin.store(begin, std::memory_order_release);
}

SystemImpl::SystemImpl() = default;
SystemImpl::~SystemImpl() = default;

// A handle is an address inside the handle table, made from generation and slot. With 64 channels,
// slot 5 at generation 3 gives offset 3 * 64 + 5 = 197. SlotOf takes the address apart in bytes,
// so the two agree only while a Channel object is one byte in size.
Channel* SystemImpl::HandleOf(int slot) const
{
    VELTO_ASSERT(slot >= 0 && slot < maxChannels);
    return handles + size_t(slots[slot].generation) * maxChannels + slot;
}

// Reverses HandleOf and returns -1 for a handle that no longer names a live channel. With 64
// channels, offset 197 gives slot 197 % 64 = 5 and generation 197 / 64 = 3. It takes no lock
// itself, although it reads slot state that other threads change under stateLock.
int SystemImpl::SlotOf(const Channel* channel) const
{
    if (handles == nullptr || channel == nullptr)
        return -1;
    const uintptr_t base = reinterpret_cast<uintptr_t>(handles);
    const uintptr_t p = reinterpret_cast<uintptr_t>(channel);
    // The range test comes before the slot is indexed, so a pointer from elsewhere never reaches
    // the slots array.
    if (p < base || p >= base + size_t(maxChannels) * kHandleGenerations)
        return -1;
    const size_t offset = p - base;
    const int slot = static_cast<int>(offset % maxChannels);
    const size_t generation = offset / maxChannels;
    const ChannelSlot& s = slots[slot];
    // StopSlot moves the generation on, so an old handle fails here even after its slot plays
    // something new. A kEnded slot still counts as valid until it has been stopped, which lets its
    // END callback use the handle.
    if (s.generation != generation || s.state == ChannelSlot::kFree || s.state == ChannelSlot::kDead)
        return -1;
    return slot;
}

// Turns a handle into its slot for the channel calls. On failure index is -1 and slot is left
// untouched. The pointer is good only while the caller keeps the slot from being stopped and
// reused.
FMOD_RESULT SystemImpl::Lookup(const Channel* channel, ChannelSlot*& slot, int& index)
{
    index = SlotOf(channel);
    if (index < 0)
        return FMOD_ERR_INVALID_HANDLE;
    slot = &slots[index];
    return FMOD_OK;
}

// Returns once a block being mixed at the time of the call has finished, by taking the mixer's
// lock and dropping it again. The mixing thread itself returns at once, since the mutex is not
// recursive and it would wait for itself.
void SystemImpl::WaitForMixer()
{
    if (OnMixingThread())
        return;
    std::lock_guard<std::mutex> wait(mixLock);
}

// Ends a channel in three steps: mark it as ending under the lock, run the END callback after
// letting that lock go, then retire the slot under the lock. The callback may call back into the
// library, which is why the slot is read afresh afterwards. A slot that is free, dead or already
// ending is left alone.
void SystemImpl::StopSlot(int index)
{
    VELTO_ASSERT(index >= 0 && index < maxChannels);
    FMOD_CHANNEL_CALLBACK callback;
    Channel* handle;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        ChannelSlot& s = slots[index];
        if ((s.state != ChannelSlot::kActive && s.state != ChannelSlot::kEnded) || s.ending)
            return;
        // Makes the callback run once: a stop from inside it, or from another thread meanwhile,
        // sees the flag and returns.
        s.ending = true;
        callback = s.callback;
        handle = HandleOf(index);
    }
    // The handle stays valid inside the callback (it may read its user data).
    if (callback != nullptr)
        callback(handle, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        ChannelSlot& s = slots[index];
        s.ending = false;
        // Dead, not free, because the mixer may still be using the voice. CleanDeadSlots releases
        // the voice and frees the slot once it holds the mixer's lock.
        s.state = ChannelSlot::kDead;
        // From here on handles to the finished channel fail in SlotOf. The modulo keeps the
        // generation inside the handle table.
        s.generation = static_cast<uint8_t>((s.generation + 1) % kHandleGenerations);
        // Cleared only if it still names this slot: a play started during the callback may have
        // put the sound on another one, and that link must survive.
        if (s.sound != nullptr && s.sound->streamSlot == index)
            s.sound->streamSlot = -1;
        if (s.dspSource != nullptr && s.dspSource->sourceSlot == index)
            s.dspSource->sourceSlot = -1;
        s.sound = nullptr;
        s.dspSource = nullptr;
        s.callback = nullptr;
        s.userData = nullptr;
    }
    // Frees the slot right away if no block is being mixed. Otherwise it stays dead until a later
    // cleanup.
    TryCleanDeadSlots();
}

// Frees all dead slots and their voices. The caller must hold mixLock, so that no block is using a
// voice, and stateLock, which covers the two lists.
void SystemImpl::CleanDeadSlots()
{
    for (size_t i = 0; i < activeSlots.size();)
    {
        const int index = activeSlots[i];
        ChannelSlot& s = slots[index];
        if (s.state != ChannelSlot::kDead)
        {
            // The index moves on only past a slot that is kept. After a removal the last entry has
            // moved to position i and has to be looked at too.
            ++i;
            continue;
        }
        ReleaseVoice(s.voice);
        s.state = ChannelSlot::kFree;
        s.activeIndex = -1;
        // Removal swaps in the last entry rather than shifting the rest, so the order of
        // activeSlots is not kept. With {4, 7, 9} and slot 4 dead, the list becomes {9, 7}, and
        // slot 9's activeIndex becomes 0.
        activeSlots[i] = activeSlots.back();
        slots[activeSlots[i]].activeIndex = static_cast<int>(i);
        activeSlots.pop_back();
        freeSlots.push_back(index);
    }
}

// Cleans up only if the mixer's lock is free at this moment and never waits for it. This is what
// allows TakeSlot to call it while holding stateLock, against the usual order of mixLock first.
// The mixing thread is turned away before try_lock, which must not be called on a mutex the thread
// already owns.
void SystemImpl::TryCleanDeadSlots()
{
    if (OnMixingThread() || !mixLock.try_lock())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        // There is no slot table before init or after close.
        if (slots != nullptr)
            CleanDeadSlots();
    }
    mixLock.unlock();
}

// As TryCleanDeadSlots, but waits for the current block to end. The caller must not hold
// stateLock: the mixer takes mixLock and then stateLock, so waiting here with stateLock held could
// deadlock.
void SystemImpl::CleanDeadSlotsAfterMix()
{
    if (OnMixingThread())
        return;
    std::lock_guard<std::mutex> mixing(mixLock);
    std::lock_guard<std::recursive_mutex> lock(stateLock);
    if (slots != nullptr)
        CleanDeadSlots();
}

// Number of output devices. A count delivered through a device list change takes precedence until
// close sets the override back to -1. Callers in this file hold stateLock, which guards the
// override.
int SystemImpl::DriverCount()
{
    if (driverCountOverride >= 0)
        return driverCountOverride;
    if (outputType == FMOD_OUTPUTTYPE_SDL)
        return SDLDriverCount();
    return detail::SimulatedDriverCount();
}

// Creates and opens the output but does not start it. init and setDriver call Start themselves,
// and only when mixing is not left to the caller. If opening fails, output is null again.
FMOD_RESULT SystemImpl::OpenOutput()
{
    // Resolved in a local variable, so getOutput goes on reporting the type that was set,
    // AUTODETECT included.
    FMOD_OUTPUTTYPE type = outputType == FMOD_OUTPUTTYPE_AUTODETECT ? FMOD_OUTPUTTYPE_NOSOUND : outputType;
    // Tests that mix by hand never open a device.
    if (type == FMOD_OUTPUTTYPE_SDL && manual)
        type = FMOD_OUTPUTTYPE_NOSOUND;
    output = type == FMOD_OUTPUTTYPE_SDL ? CreateSDLOutput() : CreateTimedOutput(type);
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    const FMOD_RESULT r = output->Open(this);
    if (r != FMOD_OK)
    {
        DestroyOutput(output);
        output = nullptr;
    }
    return r;
}

// Stops the output before destroying it. With no output open it does nothing, so it may be called
// after a failed OpenOutput.
void SystemImpl::CloseOutput()
{
    if (output == nullptr)
        return;
    output->Stop();
    DestroyOutput(output);
    output = nullptr;
}

// Copies what the 3D calculation needs out of a slot, so that Evaluate3D can run without the lock.
// The caller holds stateLock. False means the channel is not active or not 3D, and s is then left
// unfilled.
bool SystemImpl::Read3D(int index, Spatial& s) const
{
    VELTO_ASSERT(index >= 0 && index < maxChannels);
    const ChannelSlot& live = slots[index];
    if (live.state != ChannelSlot::kActive || (live.mode & FMOD_3D) == 0)
        return false;
    s.index = index;
    // Kept so that Write3D can tell whether the slot has changed hands in the meantime.
    s.generation = live.generation;
    s.handle = HandleOf(index);
    s.position = live.position;
    s.velocity = live.velocity;
    s.coneOrientation = live.coneOrientation;
    s.minDistance = live.minDistance;
    s.maxDistance = live.maxDistance;
    s.coneInside = live.coneInside;
    s.coneOutside = live.coneOutside;
    s.coneOutsideVolume = live.coneOutsideVolume;
    s.spread = live.spread;
    s.dopplerLevel = live.dopplerLevel;
    return true;
}

// Snapshot of the listener and the 3D settings, taken under the caller's stateLock. The values are
// matched by position, so their order must follow the members of Listener3D.
SystemImpl::Listener3D SystemImpl::ReadListener() const
{
    return {rolloffCallback, listenerPosition, listenerVelocity, listenerForward, listenerUp,
            dopplerScale,    distanceFactor,   rolloffScale};
}

// Works out gain, pan and Doppler factor from the two snapshots and stores them in s. It touches
// no shared state and must be called without stateLock held, because the rolloff callback may be
// user code that calls back into the library.
void SystemImpl::Evaluate3D(Spatial& s, const Listener3D& l)
{
    // Points from the listener to the source. The cone and Doppler steps below need the opposite
    // direction and negate it.
    const FMOD_VECTOR rel{s.position.x - l.position.x, s.position.y - l.position.y, s.position.z - l.position.z};
    const float distance = Length(rel);

    float gain;
    // A rolloff callback replaces the whole built-in curve and gets the true distance, not one
    // clamped to the minimum and maximum.
    if (l.rolloff != nullptr)
        gain = l.rolloff(s.handle, distance);
    else
    {
        // The distance is held between minimum and maximum, and a maximum below the minimum counts
        // as equal to it. With minimum 1, maximum 100 and rolloff scale 1, distance 5 gives 1 / (1
        // + 4) = 0.2, and anything from 100 outwards stays at 0.01.
        const float d = std::min(std::max(distance, s.minDistance), std::max(s.maxDistance, s.minDistance));
        gain = d <= s.minDistance || s.minDistance <= 0
                   ? 1.0f
                   : s.minDistance / (s.minDistance + l.rolloffScale * (d - s.minDistance));
    }
    // A callback may return NaN or infinity. Either becomes silence, since clamp would let a NaN
    // through to the mixer.
    if (!std::isfinite(gain))
        gain = 0;
    gain = std::clamp(gain, 0.0f, 1.0f);

    // Cone: full inside half the inner angle, the outside volume beyond half the outer one.
    if (s.coneInside < 360.0f || s.coneOutside < 360.0f)
    {
        const float olen = Length(s.coneOrientation);
        // Without an orientation, or with the source exactly at the listener, there is no angle to
        // measure. The cone is then skipped, which also avoids a division by zero.
        if (olen > 0 && distance > 0)
        {
            // Cosine of the angle between the cone's axis and the direction from source to
            // listener. Dividing by both lengths means the orientation need not be a unit vector.
            const float c = -Dot(rel, s.coneOrientation) / (olen * distance);
            // Doubled because the cone settings are full widths: a listener 45 degrees off the
            // axis is compared as 90. With inside 60, outside 120 and outside volume 0.5, that
            // gives 1 - 0.5 * 30 / 60 = 0.75. The clamp keeps rounding from pushing the cosine
            // outside the range acos accepts.
            const float angle = std::acos(std::clamp(c, -1.0f, 1.0f)) * 2.0f * 57.29578f;
            float cone = 1.0f;
            if (angle >= s.coneOutside)
                cone = s.coneOutsideVolume;
            else if (angle > s.coneInside && s.coneOutside > s.coneInside)
                cone = 1.0f + (s.coneOutsideVolume - 1.0f) * (angle - s.coneInside) / (s.coneOutside - s.coneInside);
            gain *= cone;
        }
    }

    // Pan: the direction's share along the listener's right, narrowed by the spread.
    float pan = 0;
    // The operand order sets which side is right: up (0, 1, 0) and forward (0, 0, 1) give (1, 0,
    // 0). Swapping them would mirror the stereo image.
    FMOD_VECTOR right = Cross(l.up, l.forward);
    const float rlen = Length(right);
    // If up and forward are parallel, or the source sits on the listener, there is no side to pan
    // to and the sound stays in the centre.
    if (distance > 0 && rlen > 0)
        pan = std::clamp(Dot(rel, right) / (distance * rlen), -1.0f, 1.0f);
    // A spread of 0 keeps the full pan, 90 leaves three quarters of it, and 360 puts the sound in
    // the centre.
    pan *= 1.0f - std::clamp(s.spread, 0.0f, 360.0f) / 360.0f;

    // Doppler: relative speeds along the line between source and listener.
    float doppler = 1.0f;
    // Speed of sound in game units per second: 340 metres per second times the units in a metre.
    const float c = 340.0f * l.distanceFactor;
    if (distance > 0 && c > 0 && l.dopplerScale > 0 && s.dopplerLevel > 0)
    {
        const float k = l.dopplerScale * s.dopplerLevel;
        const FMOD_VECTOR toListener{-rel.x / distance, -rel.y / distance, -rel.z / distance};
        // Both speeds are measured along the line from source to listener, so a positive vs is a
        // source coming closer and a positive vl a listener moving away. With c = 340, a source
        // approaching at 34 gives 340 / 306 = 1.11, and a listener leaving at 34 gives 306 / 340 =
        // 0.9.
        const float vs = Dot(s.velocity, toListener) * k;
        const float vl = Dot(l.velocity, toListener) * k;
        // Keeps the divisor at a tenth of the speed of sound or more. A source moving at or above
        // that speed would otherwise divide by zero or turn the factor negative.
        const float denom = std::max(c - vs, c * 0.1f);
        doppler = std::clamp((c - vl) / denom, 0.1f, 10.0f);
    }

    s.gain = gain;
    s.pan = pan;
    s.doppler = doppler;
}

// Stores the results in the slot, with stateLock held by the caller. If the channel was stopped
// while they were being worked out, even if its slot is playing something else by now, they are
// dropped.
void SystemImpl::Write3D(const Spatial& s)
{
    ChannelSlot& live = slots[s.index];
    if (live.state != ChannelSlot::kActive || live.generation != s.generation)
        return;
    live.gain3D = s.gain;
    live.pan3D = s.pan;
    live.doppler = s.doppler;
    live.computed3D = true;
}

// One channel's 3D values, brought up to date at once. playSound uses it so that an unpaused 3D
// sound need not wait for the next update. A channel that is not 3D is left as it is.
void SystemImpl::Compute3D(int index)
{
    Spatial s;
    Listener3D l;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        if (!Read3D(index, s))
            return;
        l = ReadListener();
    }
    Evaluate3D(s, l);
    std::lock_guard<std::recursive_mutex> lock(stateLock);
    Write3D(s);
}

void SystemImpl::Compute3D(const detail::Vector<int>& indices)
{
    // Read all under one lock, evaluate with none (the rolloff callback may
    // call back into the library), write all under one lock.
    detail::Vector<Spatial> spatial;
    spatial.reserve(indices.size());
    Listener3D l;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        for (int index : indices)
        {
            spatial.emplace_back();
            // Read3D fills the new element in place. It is taken off again if the channel has
            // stopped since its index was collected.
            if (!Read3D(index, spatial.back()))
                spatial.pop_back();
        }
        l = ReadListener();
    }
    for (Spatial& s : spatial)
        Evaluate3D(s, l);
    std::lock_guard<std::recursive_mutex> lock(stateLock);
    for (const Spatial& s : spatial)
        Write3D(s);
}

// Creates a system that holds settings but cannot play until init. The result pointer is cleared
// first, so it is null after any failure.
FMOD_RESULT System_Create(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    if (const FMOD_RESULT f = Fault(testing::kFaultSystemCreate))
        return f;
    // Counted before the allocation and taken back if that fails, so the two notes stay in
    // balance.
    detail::NoteSystemCreated();
    SystemImpl* s = detail::New<SystemImpl>(FMOD_MEMORY_NORMAL);
    if (s == nullptr)
    {
        detail::NoteSystemReleased();
        return FMOD_ERR_MEMORY;
    }
    s->generationSeed = g_GenerationSeed.fetch_add(37);
    Register(s);
    *system = s;
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL)
{
    return FMOD_OK;
}

// Tears down everything and deletes the object, so the pointer must not be used afterwards. close
// comes first, since it ends the channels and stops the mixer that use the sounds and units. It
// does not stop the loader thread, which is therefore stopped here before the sounds go.
FMOD_RESULT System::release()
{
    SystemImpl* s = SystemImpl::From(this);
    close();
    StopLoaderThread(s);
    // Sounds first (they may hold streams), then groups, then the units left.
    while (true)
    {
        SoundImpl* sound;
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            if (s->sounds.empty())
                break;
            // The last sound is picked under the lock but released without it. The loop ends only
            // because releasing a sound takes it out of this list.
            sound = s->sounds.back();
        }
        sound->release();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        while (!s->groups.empty())
            DestroyGroup(s->groups.back());
        s->master = nullptr;
        while (!s->units.empty())
            s->ReleaseUnitNow(s->units.back());
        s->outputUnit = nullptr;
    }
    // Must come before the delete, so that later handle lookups no longer find this system.
    Unregister(s);
    detail::Delete(s, FMOD_MEMORY_NORMAL);
    detail::NoteSystemReleased();
    return FMOD_OK;
}

// Returns from the calling function when the system is running, so it fits only in functions
// returning FMOD_RESULT. close clears the flag, and the settings guarded here can then be changed
// before the next init. The do-while makes it a single statement, also after an unbraced if.
#define VELTO_FMOD_BEFORE_INIT(s)                                                                                   \
    do                                                                                                              \
    {                                                                                                               \
        if ((s)->initialized)                                                                                       \
            return FMOD_ERR_ALREADY_INITIALIZED;                                                                    \
    } while (0)

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    SystemImpl* s = SystemImpl::From(this);
    if (const FMOD_RESULT f = Fault(testing::kFaultSetOutput))
        return f;
    VELTO_FMOD_BEFORE_INIT(s);
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_WAVWRITER_NRT)
        return FMOD_ERR_INVALID_PARAM;
    s->outputType = output;
    // A driver index belongs to the device list of one output type, so a new type starts again at
    // driver 0.
    s->driver = 0;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = SystemImpl::From(this)->outputType;
    return FMOD_OK;
}

FMOD_RESULT System::setOutputFile(const char* path)
{
    SystemImpl* s = SystemImpl::From(this);
    VELTO_FMOD_BEFORE_INIT(s);
    // The length must be below the buffer's size, which leaves room for the terminator that strcpy
    // writes.
    if (path == nullptr || std::strlen(path) >= sizeof(s->outputPath))
        return FMOD_ERR_INVALID_PARAM;
    std::strcpy(s->outputPath, path);
    return FMOD_OK;
}

// The count is set to 0 before anything can fail, so a caller that ignores the error sees no
// drivers.
FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = 0;
    if (const FMOD_RESULT f = Fault(testing::kFaultGetNumDrivers))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    *numdrivers = s->DriverCount();
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (const FMOD_RESULT f = Fault(testing::kFaultGetDriver))
        return f;
    *driver = SystemImpl::From(this)->driver;
    return FMOD_OK;
}

// Each result pointer may be null. The rate reported is 48000 whatever the device. An SDL output
// with at least one device is asked for its speaker mode, and other cases report the simulated
// one.
FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate,
                                  FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultGetDriverCaps))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    const int count = s->DriverCount();
    // No driver at all: the no-sound output answers for driver 0.
    if (id < 0 || (id >= count && !(count == 0 && id == 0)))
        return FMOD_ERR_DRIVER_INDEX;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO;
    if (s->outputType == FMOD_OUTPUTTYPE_SDL && count > 0)
    {
        if (const FMOD_RESULT r = SDLDriverSpeakerMode(id, &mode))
            return r;
    }
    else
        mode = detail::SimulatedSpeakerMode();
    if (caps != nullptr)
        *caps = FMOD_CAPS_NONE;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = mode;
    return FMOD_OK;
}

// Before init this just records the choice. On a running system the output is closed and opened
// again while slots, handles and voices stay in place. Driver 0 is accepted even when there are no
// devices, as in getDriverCaps.
FMOD_RESULT System::setDriver(int driver)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetDriver))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    int count;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        count = s->DriverCount();
    }
    if (driver < 0 || (driver >= count && !(count == 0 && driver == 0)))
        return FMOD_ERR_DRIVER_INDEX;
    if (!s->initialized)
    {
        s->driver = driver;
        return FMOD_OK;
    }
    // Reopen the output on the new driver; the DSP clock and channels go on.
    s->CloseOutput();
    // Changed between close and open, so the old output never runs with the new index and the new
    // one is opened with it already set.
    s->driver = driver;
    FMOD_RESULT r = s->OpenOutput();
    // When the caller does the mixing, the output has no thread of its own to start.
    if (r == FMOD_OK && !s->MixesOnCaller())
        r = s->output->Start();
    return r;
}

// The mode decides the number of output channels in init, unless setSoftwareFormat asked for a
// specific number.
FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetSpeakerMode))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    VELTO_FMOD_BEFORE_INIT(s);
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode >= FMOD_SPEAKERMODE_COUNT)
        return FMOD_ERR_INVALID_SPEAKER_MODE;
    s->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = SystemImpl::From(this)->speakerMode;
    return FMOD_OK;
}

// Takes 16 to 16384 frames a block and 2 to 16 blocks. It is refused while running because the
// units' buffers are sized by the block length; close drops them so that a new length can take
// effect.
FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetDSPBufferSize))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    VELTO_FMOD_BEFORE_INIT(s);
    if (bufferlength < 16 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->blockLength.store(bufferlength);
    s->numBuffers.store(numbuffers);
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultGetDSPBufferSize))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    if (bufferlength != nullptr)
        *bufferlength = s->blockLength.load();
    if (numbuffers != nullptr)
        *numbuffers = s->numBuffers.load();
    return FMOD_OK;
}

// All values are checked before any is stored, so a refused call changes nothing. An output
// channel count of 0 is allowed and lets init derive the count from the speaker mode.
FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                      int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetSoftwareFormat))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    VELTO_FMOD_BEFORE_INIT(s);
    if (samplerate < 8000 || samplerate > 192000 || format < FMOD_SOUND_FORMAT_PCM8 ||
        format > FMOD_SOUND_FORMAT_PCMFLOAT || numoutputchannels < 0 || numoutputchannels > kMaxOutputChannels ||
        maxinputchannels < 1 || maxinputchannels > 16 || resamplemethod < FMOD_DSP_RESAMPLER_NOINTERP ||
        resamplemethod > FMOD_DSP_RESAMPLER_SPLINE)
        return FMOD_ERR_INVALID_PARAM;
    s->sampleRate.store(samplerate);
    s->format.store(format);
    s->outputChannelsSetting.store(numoutputchannels);
    s->maxInputChannels.store(maxinputchannels);
    s->resampler.store(resamplemethod);
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultGetSoftwareFormat))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    const FMOD_SOUND_FORMAT fmt = static_cast<FMOD_SOUND_FORMAT>(s->format.load());
    if (samplerate != nullptr)
        *samplerate = s->sampleRate.load();
    if (format != nullptr)
        *format = fmt;
    // This is the count init settled on, not the setting, so a setting of 0 reads back as the real
    // number of channels after init.
    if (numoutputchannels != nullptr)
        *numoutputchannels = s->outputChannels.load();
    if (maxinputchannels != nullptr)
        *maxinputchannels = s->maxInputChannels.load();
    if (resamplemethod != nullptr)
        *resamplemethod = static_cast<FMOD_DSP_RESAMPLER>(s->resampler.load());
    if (bits != nullptr)
    {
        // Indexed by the sample format: none, 8, 16, 24 and 32-bit integer, then float, which also
        // takes 32 bits.
        static const int kBits[] = {0, 8, 16, 24, 32, 32};
        *bits = kBits[fmt];
    }
    return FMOD_OK;
}

// Stored for getSoftwareChannels. The size of the channel table comes from init's maxchannels
// instead.
FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetSoftwareChannels))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    VELTO_FMOD_BEFORE_INIT(s);
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    if (numsoftwarechannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = SystemImpl::From(this)->softwareChannels;
    return FMOD_OK;
}

// Takes either all four blocking file hooks or none; passing none removes those set earlier. A
// partial set is refused, and so are asynchronous hooks. The block alignment argument is ignored.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                                  FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int)
{
    SystemImpl* s = SystemImpl::From(this);
    if (userasyncread != nullptr || userasynccancel != nullptr)
        return FMOD_ERR_UNSUPPORTED;
    const bool any = useropen != nullptr || userclose != nullptr || userread != nullptr || userseek != nullptr;
    const bool all = useropen != nullptr && userclose != nullptr && userread != nullptr && userseek != nullptr;
    if (any && !all)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->hooks = detail::FileHooks{useropen, userclose, userread, userseek};
    return FMOD_OK;
}

// Converts the size to frames and stores that. Unlike the format settings it may be called while
// the system runs. 16384 bytes become 4096 frames, and 400 ms at 48000 Hz become 19200.
FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetStreamBufferSize))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    uint32_t frames;
    switch (filebuffersizetype)
    {
        case FMOD_TIMEUNIT_RAWBYTES:
        case FMOD_TIMEUNIT_PCMBYTES:
            frames = filebuffersize / 4; // as stereo 16-bit
            break;
        case FMOD_TIMEUNIT_PCM:
            frames = filebuffersize;
            break;
        case FMOD_TIMEUNIT_MS:
            // The product is taken in 64 bits, since 100000 ms at 48000 Hz already exceeds 32. The
            // sample rate is the one set at this moment, so changing it later does not rescale the
            // stored size.
            frames = static_cast<uint32_t>(uint64_t(filebuffersize) * s->sampleRate.load() / 1000);
            break;
        default:
            return FMOD_ERR_INVALID_PARAM;
    }
    // Accepts 256 to 4194304 frames.
    if (frames < 256 || frames > (1u << 22))
        return FMOD_ERR_STREAM_BUFFER;
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->streamBufferFrames = frames;
    return FMOD_OK;
}

// Builds the channel table and mixer, opens the output, then starts the threads. Flags and driver
// data are ignored. A failure to open or start the output undoes the channel table and mixer, so
// init can be tried again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    SystemImpl* s = SystemImpl::From(this);
    if (const FMOD_RESULT f = Fault(testing::kFaultInit))
        return f;
    VELTO_FMOD_BEFORE_INIT(s);
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    const int setting = s->outputChannelsSetting.load();
    s->outputChannels.store(setting != 0 ? setting : SpeakerChannels(s->speakerMode));
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        // The output unit and master group are made by the first init and survive close, so a
        // later init finds them in place. Only release destroys them.
        if (s->outputUnit == nullptr)
        {
            s->outputUnit = CreateUnit(s, UnitKind::kOutput, "Output");
            s->master = CreateGroup(s, "master", nullptr);
            if (s->outputUnit == nullptr || s->master == nullptr)
                return FMOD_ERR_MEMORY;
            Connect(s->outputUnit, s->master->head);
        }
        // Set before PublishHandles and HandleOf are used, as both compute addresses with it.
        s->maxChannels = maxchannels;
        void* slotMemory = detail::Allocate(sizeof(ChannelSlot) * maxchannels, FMOD_MEMORY_NORMAL);
        // The table reserves addresses: each byte stands for one slot at one generation, and
        // handles point into it. Its contents are not read here.
        void* handleMemory = detail::Allocate(size_t(maxchannels) * kHandleGenerations, FMOD_MEMORY_NORMAL);
        s->mixer = CreateMixer();
        if (slotMemory == nullptr || handleMemory == nullptr || s->mixer == nullptr)
        {
            detail::Release(slotMemory, FMOD_MEMORY_NORMAL);
            detail::Release(handleMemory, FMOD_MEMORY_NORMAL);
            DestroyMixer(s->mixer);
            s->mixer = nullptr;
            return FMOD_ERR_MEMORY;
        }
        s->slots = static_cast<ChannelSlot*>(slotMemory);
        for (int i = 0; i < maxchannels; ++i)
        {
            // The memory is raw, so the slots are constructed in place, and close has to call
            // their destructors by hand.
            new (&s->slots[i]) ChannelSlot();
            // Neighbouring slots start one generation apart, and the cast wraps: seed 250 and slot
            // 10 give 260 - 256 = 4.
            s->slots[i].generation = static_cast<uint8_t>(s->generationSeed + i);
        }
        s->handles = static_cast<Channel*>(handleMemory);
        s->PublishHandles();
        s->freeSlots.clear();
        s->activeSlots.clear();
        // A slot sits in at most one of the two lists, so with this capacity neither has to grow
        // while sounds are played and stopped.
        s->freeSlots.reserve(maxchannels);
        s->activeSlots.reserve(maxchannels);
        // Filled from the highest index down because TakeSlot takes from the back, so slot 0 is
        // handed out first.
        for (int i = maxchannels - 1; i >= 0; --i)
            s->freeSlots.push_back(i);
        s->dspClock.store(0);
        s->blocksMixed.store(0);
        s->MarkGraphDirty();
    }
    if (const FMOD_RESULT r = s->OpenOutput())
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        Channel* handles = s->handles;
        // The handle range is withdrawn before the memory goes, so a lookup no longer matches
        // addresses that are about to be released.
        s->handles = nullptr;
        s->PublishHandles();
        detail::Release(s->slots, FMOD_MEMORY_NORMAL);
        detail::Release(handles, FMOD_MEMORY_NORMAL);
        s->slots = nullptr;
        DestroyMixer(s->mixer);
        s->mixer = nullptr;
        return r;
    }
    // Set before the output starts, because close returns at once while it is false and would then
    // undo nothing if Start fails.
    s->initialized = true;
    StartLoaderThread(s);
    // Without a mixing thread there is no stream thread either: update or MixBlocks then services
    // the streams right before each block.
    if (!s->MixesOnCaller())
    {
        StartStreamThread(s);
        if (const FMOD_RESULT r = s->output->Start())
        {
            close();
            return r;
        }
    }
    return FMOD_OK;
}

// Ends all channels, stops the output and its threads, and frees the channel table and mixer.
// Settings, sounds, groups and units remain, so init can follow again. On a system that is not
// running it does nothing, which lets release call it in any case.
FMOD_RESULT System::close()
{
    SystemImpl* s = SystemImpl::From(this);
    if (!s->initialized)
        return FMOD_OK;
    // Every channel ends, with its END callback, while the mixer still runs.
    while (true)
    {
        // The list is searched from the start after each stop, since StopSlot reorders it and the
        // END callback may start or stop other channels. Slots already ending belong to another
        // call and are skipped.
        int index = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            for (int a : s->activeSlots)
            {
                const ChannelSlot& slot = s->slots[a];
                if ((slot.state == ChannelSlot::kActive || slot.state == ChannelSlot::kEnded) && !slot.ending)
                {
                    index = a;
                    break;
                }
            }
        }
        if (index < 0)
            break;
        s->StopSlot(index);
    }
    // The output and the stream thread are stopped before the two locks are taken, and the voices
    // are freed only after that, when neither uses them any more.
    s->CloseOutput();
    StopStreamThread(s);
    std::lock_guard<std::mutex> mixing(s->mixLock);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    // Goes over the whole table, not just activeSlots, so that each constructed slot is destroyed
    // and dead slots not yet cleaned up give back their voices.
    for (int i = 0; i < s->maxChannels; ++i)
    {
        ReleaseVoice(s->slots[i].voice);
        s->slots[i].~ChannelSlot();
    }
    Channel* handles = s->handles;
    s->handles = nullptr;
    s->PublishHandles();
    detail::Release(s->slots, FMOD_MEMORY_NORMAL);
    detail::Release(handles, FMOD_MEMORY_NORMAL);
    s->slots = nullptr;
    s->freeSlots.clear();
    s->activeSlots.clear();
    DestroyMixer(s->mixer);
    s->mixer = nullptr;
    // Unit buffers follow the block size of the next init.
    for (DSPImpl* unit : s->units)
    {
        detail::Release(unit->buffer, FMOD_MEMORY_DSP_BUFFER);
        detail::Release(unit->sum, FMOD_MEMORY_DSP_BUFFER);
        unit->buffer = unit->sum = nullptr;
        // Reset along with the pointers, so that no unit claims a size for a buffer it no longer
        // has.
        unit->bufferFloats = 0;
        unit->sourceSlot = -1;
    }
    for (SoundImpl* sound : s->sounds)
        sound->streamSlot = -1;
    // Moves the starting generations for the next init. With seed 0, slot 0 starts at 101 next
    // time, so a handle kept from before is unlikely to match even if the new table lands at the
    // same address.
    s->generationSeed = static_cast<uint8_t>(s->generationSeed + 101);
    // Makes DriverCount ask the output again rather than use a count reported during this run.
    s->driverCountOverride = -1;
    s->MarkGraphDirty();
    s->initialized = false;
    return FMOD_OK;
}

// The regular call from the game's loop. It stops channels that have ended, which runs their END
// callbacks on this thread, recomputes the 3D channels, reports device changes and frees dead
// slots.
FMOD_RESULT System::update()
{
    SystemImpl* s = SystemImpl::From(this);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Indices are collected under the lock and handled after it is let go, because StopSlot
    // changes activeSlots and both steps can call user code. A channel stopped in between is
    // caught by the state checks in StopSlot and Read3D.
    detail::Vector<int> ended;
    detail::Vector<int> positioned;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        for (int a : s->activeSlots)
        {
            const ChannelSlot& slot = s->slots[a];
            if (slot.state == ChannelSlot::kEnded && !slot.ending)
                ended.push_back(a);
            else if (slot.state == ChannelSlot::kActive && (slot.mode & FMOD_3D) != 0)
                positioned.push_back(a);
        }
    }
    for (int index : ended)
        s->StopSlot(index);
    s->Compute3D(positioned);
    // The non-realtime writer has no thread: each update mixes one block, so output time advances
    // by the block length per call, however long the call took. Under manual mixing MixBlocks does
    // this instead.
    if (s->outputType == FMOD_OUTPUTTYPE_WAVWRITER_NRT && !s->manual)
    {
        s->ServiceStreams();
        s->MixBlock(nullptr);
    }

    // Fetches the pending count and resets it to -1 in one step, so a change is reported once.
    // Several changes between two updates merge into the latest.
    const int change = s->deviceChange.exchange(-1);
    if (change >= 0)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            // Stored before the callback runs, so a callback that calls getNumDrivers gets the new
            // count. The lock is released by then.
            s->driverCountOverride = change;
        }
        if (s->systemCallback != nullptr)
            s->systemCallback(this, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    }
    s->TryCleanDeadSlots();
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSetCallback))
        return f;
    SystemImpl::From(this)->systemCallback = callback;
    return FMOD_OK;
}

// Set under the same lock ReadListener copies it with. Passing null restores the built-in distance
// curve.
FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    if (const FMOD_RESULT f = Fault(testing::kFaultSet3DRolloffCallback))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->rolloffCallback = callback;
    return FMOD_OK;
}

// The distance factor must be above 0, as it scales the speed of sound. The other two may be 0: a
// Doppler scale of 0 switches the effect off, and a rolloff scale of 0 removes the fall-off with
// distance. Channels already playing follow at their next 3D calculation.
FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    if (!std::isfinite(dopplerscale) || !std::isfinite(distancefactor) || !std::isfinite(rolloffscale) ||
        dopplerscale < 0 || distancefactor <= 0 || rolloffscale < 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (dopplerscale != nullptr)
        *dopplerscale = s->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = s->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

// There is a single listener, number 0. A null pointer keeps the earlier value of that vector.
// Forward and up need not have unit length, because the pan calculation divides by the length of
// their cross product.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    if (pos != nullptr)
        s->listenerPosition = *pos;
    if (vel != nullptr)
        s->listenerVelocity = *vel;
    if (forward != nullptr)
        s->listenerForward = *forward;
    if (up != nullptr)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    if (const FMOD_RESULT f = Fault(testing::kFaultGetMasterChannelGroup))
        return f;
    SystemImpl* s = SystemImpl::From(this);
    // The master group exists from the first init until release, so it can still be fetched after
    // close.
    if (s->master == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = s->master;
    return FMOD_OK;
}

// Splits the 64-bit clock into halves taken from a single load, so they belong together:
// 4294967301 gives hi 1 and lo 5. init starts the clock at 0 again.
FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    const uint64_t clock = SystemImpl::From(this)->dspClock.load(std::memory_order_acquire);
    if (hi != nullptr)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo != nullptr)
        *lo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = SystemImpl::From(this);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    // Counts active slots only, paused ones included. Ended and dead slots may still be listed in
    // activeSlots but do not count.
    int n = 0;
    for (int a : s->activeSlots)
        n += s->slots[a].state == ChannelSlot::kActive ? 1 : 0;
    *channels = n;
    return FMOD_OK;
}

namespace
{
// A free slot set up to play; -1 when every channel is in use.
int TakeSlot(SystemImpl* s, std::unique_lock<std::recursive_mutex>& lock)
{
    // The caller holds stateLock exactly once through lock. It is recursive, so a second hold
    // would survive the unlock below and block the mixer. First comes a cleanup that does not
    // wait.
    if (s->freeSlots.empty())
        s->TryCleanDeadSlots();
    const auto dead = [s](int index) { return s->slots[index].state == ChannelSlot::kDead; };
    if (s->freeSlots.empty() && std::any_of(s->activeSlots.begin(), s->activeSlots.end(), dead))
    {
        // Stopped channels wait for the block being mixed to end before
        // they are free again (the mixer frees them itself as its next
        // block starts): a play waits for it too rather than fail while
        // channels are stopped. The mixer takes its lock before the state
        // lock, so this one is let go meanwhile.
        lock.unlock();
        s->CleanDeadSlotsAfterMix();
        lock.lock();
    }
    // Tested again because other threads could take the freed slots while the lock was released.
    if (s->freeSlots.empty())
        return -1;
    const int index = s->freeSlots.back();
    s->freeSlots.pop_back();
    ChannelSlot& slot = s->slots[index];
    // The generation outlives the reset. Returning it to its default could make a handle of an
    // earlier channel valid again.
    const uint8_t generation = slot.generation;
    slot = ChannelSlot();
    slot.generation = generation;
    slot.state = ChannelSlot::kActive;
    slot.group = s->master;
    // The position the slot gets from the push on the next line. CleanDeadSlots keeps it current
    // when entries move.
    slot.activeIndex = static_cast<int>(s->activeSlots.size());
    s->activeSlots.push_back(index);
    return index;
}
} // namespace

// Checks that the sound belongs to this system and is ready, takes a slot and prepares its voice.
// The handle is set to null at the start and filled in only on success.
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* s = SystemImpl::From(this);
    if (channel != nullptr)
        *channel = nullptr;
    if (sound == nullptr || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (const FMOD_RESULT f = Fault(testing::kFaultPlaySound))
        return f;
    SoundImpl* snd = SoundImpl::From(sound);
    if (snd->system != s || snd->released)
        return FMOD_ERR_INVALID_HANDLE;
    const int state = snd->openState.load(std::memory_order_acquire);
    if (state == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (state == FMOD_OPENSTATE_ERROR)
        return snd->openResult;
    // A bank with sub-sounds is just a container; its sub-sounds are what can be played.
    if (snd->kind == SoundKind::kBank && snd->numSubsounds > 0)
        return FMOD_ERR_NOT_PLAYABLE;
    // A stream plays on one channel at a time: a new play ends the old one.
    if (snd->kind == SoundKind::kStream)
    {
        int old;
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            // Read under the lock, but stopped after it is released, because StopSlot runs the
            // user's END callback.
            old = snd->streamSlot;
        }
        if (old >= 0)
            s->StopSlot(old);
    }
    int index;
    {
        std::unique_lock<std::recursive_mutex> lock(s->stateLock);
        index = TakeSlot(s, lock);
        if (index < 0)
            return FMOD_ERR_CHANNEL_ALLOC;
        ChannelSlot& slot = s->slots[index];
        slot.sound = snd;
        slot.frequency = snd->frequency;
        slot.paused = paused;
        // Only looping and 3D are carried over from the sound's mode, each reduced to one of two
        // flags.
        slot.mode = ((snd->mode & FMOD_LOOP_NORMAL) != 0 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) |
                    ((snd->mode & FMOD_3D) != 0 ? FMOD_3D : FMOD_2D);
        if (const FMOD_RESULT r = PrepareVoice(s, slot))
        {
            // The slot is already in activeSlots, so it is marked dead for the usual cleanup to
            // return it to the free list. No handle has been given out and no END callback runs.
            slot.state = ChannelSlot::kDead;
            slot.sound = nullptr;
            return r;
        }
        if (snd->kind == SoundKind::kStream)
        {
            snd->streamSlot = index;
            SetStreamLoop(snd, (slot.mode & FMOD_LOOP_NORMAL) != 0);
        }
        if (channel != nullptr)
            *channel = s->HandleOf(index);
    }
    // A paused channel is left for a later 3D calculation, which gives the caller time to set its
    // position first.
    if (!paused)
        s->Compute3D(index);
    return FMOD_OK;
}

// Plays a user-created unit as the source of a channel. Like a stream, a unit feeds one channel at
// a time, so a new play ends the old one first, without the lock held.
FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* s = SystemImpl::From(this);
    if (channel != nullptr)
        *channel = nullptr;
    if (dsp == nullptr || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (const FMOD_RESULT f = Fault(testing::kFaultPlayDSP))
        return f;
    DSPImpl* unit = DSPImpl::From(dsp);
    if (unit->system != s || unit->kind != UnitKind::kUser)
        return FMOD_ERR_UNIT_TYPE;
    int old;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        old = unit->sourceSlot;
    }
    if (old >= 0)
        s->StopSlot(old);
    // The unit is taken out of any chain it is part of before it becomes a channel's source.
    dsp->remove();
    int index;
    {
        std::unique_lock<std::recursive_mutex> lock(s->stateLock);
        index = TakeSlot(s, lock);
        if (index < 0)
            return FMOD_ERR_CHANNEL_ALLOC;
        ChannelSlot& slot = s->slots[index];
        slot.dspSource = unit;
        // The unit runs at the mixer's own rate, so at this frequency its output needs no
        // resampling.
        slot.frequency = static_cast<float>(s->sampleRate.load());
        slot.paused = paused;
        slot.mode = FMOD_LOOP_OFF | FMOD_2D;
        unit->sourceSlot = index;
        if (channel != nullptr)
            *channel = s->HandleOf(index);
    }
    return FMOD_OK;
}

namespace testing
{
// Must be chosen before init, which decides by it whether to open a device and start threads.
FMOD_RESULT SetManualMixing(System* system, bool manual)
{
    SystemImpl* s = SystemImpl::From(system);
    VELTO_FMOD_BEFORE_INIT(s);
    s->manual = manual;
    return FMOD_OK;
}

// Mixes blocks one after another on the calling thread. It is refused when an output thread does
// the mixing. out may be null to discard the result; otherwise it must hold blocks * block length
// * output channels floats.
FMOD_RESULT MixBlocks(System* system, int blocks, float* out)
{
    SystemImpl* s = SystemImpl::From(system);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!s->MixesOnCaller())
        return FMOD_ERR_BAD_COMMAND;
    // Floats in one block. With 1024 frames and 2 channels this is 2048, so the third block is
    // written from float 4096 on.
    const size_t block = size_t(s->blockLength.load()) * s->outputChannels.load();
    for (int i = 0; i < blocks; ++i)
    {
        s->ServiceStreams();
        s->MixBlock(out != nullptr ? out + block * i : nullptr);
    }
    return FMOD_OK;
}

void SimulateDeviceListChange(System* system, int count)
{
    // Only stored here; the next update applies it and calls the system callback. Negative counts
    // become 0, because -1 means that no change is pending.
    SystemImpl::From(system)->deviceChange.store(count < 0 ? 0 : count);
}

void SetOpenPolls(System* system, int polls)
{
    SystemImpl* s = SystemImpl::From(system);
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    s->openPolls = polls < 1 ? 1 : polls;
}

// Holds back queued loads or lets them go on. The flag changes under loadLock, so a waiting thread
// cannot miss it. Both conditions are signalled, since a held queue also counts as idle for
// WaitForAsyncLoads.
void HoldAsyncLoads(System* system, bool hold)
{
    SystemImpl* s = SystemImpl::From(system);
    {
        std::lock_guard<std::mutex> lock(s->loadLock);
        s->loadHeld = hold;
    }
    s->loadWake.notify_all();
    s->loadIdle.notify_all();
}

// Returns when no load is in progress and none will start by itself: the queue is empty, held, or
// without a running loader. Loads still queued under a hold are therefore not waited for.
void WaitForAsyncLoads(System* system)
{
    SystemImpl* s = SystemImpl::From(system);
    std::unique_lock<std::mutex> lock(s->loadLock);
    s->loadIdle.wait(lock, [s] { return s->loading == nullptr && (s->loadQueue.empty() || s->loadHeld || !s->loadRun); });
}

bool OnMixerThread(System* system)
{
    return SystemImpl::From(system)->OnMixingThread();
}

unsigned long long BlocksMixed(System* system)
{
    return SystemImpl::From(system)->blocksMixed.load();
}
} // namespace testing
} // namespace FMOD
