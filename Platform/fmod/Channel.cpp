// Channel calls: each finds its slot from the handle under the state lock
// and writes what the mixer reads at the start of its next block.
#include "Platform/fmod/internal/Core.h"

#include <cmath>

namespace FMOD
{
namespace
{
// Turns an opaque channel handle into a slot, then checks arguments and reads or changes that
// slot's fields. Each method starts by building a Locked, which finds the owning system, takes its
// state lock and looks the slot up; result has to be tested before slot or system is used. The
// lock lasts as long as the Locked object, so a setter's checks and writes form one step. Where
// work must go on without that lock, as in stop, setPaused and setPosition for a unit, the method
// copies what it needs out of an inner block and calls after the block ends.
struct Locked
{
    SystemImpl* system = nullptr;
    ChannelSlot* slot = nullptr;
    int index = -1;
    FMOD_RESULT result = FMOD_ERR_INVALID_HANDLE;
    // Owns nothing until the constructor assigns it, so a handle without a system is destroyed
    // without an unlock.
    std::unique_lock<std::recursive_mutex> lock;

    explicit Locked(const Channel* channel)
    {
        system = FindSystemOfChannel(channel);
        // The early return leaves result at its initial FMOD_ERR_INVALID_HANDLE and slot null.
        if (system == nullptr)
            return;
        // The mutex is recursive, so a thread that already holds this system's lock can make
        // another channel call without deadlocking itself.
        lock = std::unique_lock<std::recursive_mutex>(system->stateLock);
        result = system->Lookup(channel, slot, index);
    }
};

bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const FMOD_VECTOR* v)
{
    // Null passes because set3DAttributes treats its vectors as optional. A caller that needs a
    // vector must test for null itself, as set3DConeOrientation does.
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

// Converts a position to sample frames, rounding down. ok turns false for a unit that is not
// handled or cannot be applied to this channel, and the returned 0 then means nothing.
uint32_t ToFrames(const ChannelSlot& slot, unsigned int value, FMOD_TIMEUNIT unit, bool& ok)
{
    ok = true;
    const SoundImpl* sound = slot.sound;
    // The sound's own rate is used, not the channel's current frequency, so a pitch change by
    // setFrequency does not move where a given millisecond lies in the sound. getPosition picks
    // its rate the same way, and the two must stay in step.
    const double rate = sound != nullptr ? sound->frequency : slot.frequency;
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM:
            return value;
        case FMOD_TIMEUNIT_MS:
            // The product is formed in double, so large values do not wrap at 32 bits. 500 ms at
            // 44100 Hz gives 22050 frames; 1 ms gives 44.1, cut to 44.
            return static_cast<uint32_t>(value * rate / 1000.0);
        case FMOD_TIMEUNIT_PCMBYTES:
            // Bytes have a meaning only with a source format, so a channel playing a unit falls
            // through to the failure below. For 16-bit stereo a frame is 2 * 16 / 8 = 4 bytes, and
            // 4002 bytes give frame 1000.
            if (sound != nullptr && sound->channels > 0 && sound->bits > 0)
                return value / static_cast<uint32_t>(sound->channels * sound->bits / 8);
            ok = false;
            return 0;
        default:
            ok = false;
            return 0;
    }
}
} // namespace

FMOD_RESULT Channel::stop()
{
    int index;
    SystemImpl* system;
    {
        Locked l(this);
        if (l.result != FMOD_OK)
            return l.result;
        index = l.index;
        system = l.system;
    }
    // l is gone here, so this method holds no lock of its own while the slot is stopped.
    system->StopSlot(index);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    int index;
    SystemImpl* system;
    bool compute;
    {
        Locked l(this);
        if (l.result != FMOD_OK)
            return l.result;
        l.slot->paused = paused;
        index = l.index;
        system = l.system;
        // A 3D channel's first block should already be placed.
        compute = !paused && (l.slot->mode & FMOD_3D) != 0 && !l.slot->computed3D;
    }
    // Runs after the lock taken above is released, and only when a 3D channel without a computed
    // placement is being unpaused. Pausing or a 2D channel skips it.
    if (compute)
        system->Compute3D(index);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *paused = l.slot->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    // Negative values become silence instead of an error; there is no upper limit, so 2.0 is kept
    // as it is.
    l.slot->volume = volume < 0 ? 0 : volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = l.slot->volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    // The limit applies to the magnitude, so -44100 is accepted for backward play, as are 0 and
    // exactly 1.0e6.
    if (std::fabs(frequency) > 1.0e6f)
        return FMOD_ERR_INVALID_FREQUENCY;
    l.slot->frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *frequency = l.slot->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    // Out-of-range values are clamped, not refused: 1.5 is stored as 1.
    l.slot->pan = pan < -1 ? -1 : (pan > 1 ? 1 : pan);
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    l.slot->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mute = l.slot->mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (priority < 0 || priority > 256)
        return FMOD_ERR_PRIORITY_RANGE;
    l.slot->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (priority == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *priority = l.slot->priority;
    return FMOD_OK;
}

// Takes one of three routes: a stream gets a seek request, an in-memory sound gets a new frame and
// serial in its slot, and a unit has its own callback called once the lock is released.
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    DSPImpl* source = nullptr;
    uint32_t frame;
    {
        Locked l(this);
        if (l.result != FMOD_OK)
            return l.result;
        // A nonzero result ends the call before anything has changed.
        if (const FMOD_RESULT f = Fault(testing::kFaultSetPosition))
            return f;
        bool ok;
        frame = ToFrames(*l.slot, position, postype, ok);
        if (!ok)
            return FMOD_ERR_INVALID_PARAM;
        SoundImpl* sound = l.slot->sound;
        if (sound != nullptr)
        {
            // The end itself is a valid target: a sound of 1000 frames accepts 1000 and refuses
            // 1001.
            if (frame > sound->frames)
                return FMOD_ERR_INVALID_POSITION;
            if (sound->kind == SoundKind::kStream)
            {
                // A stream seeks on its filler; one seek at a time.
                if (StreamSeekPending(sound))
                    return FMOD_ERR_NOTREADY;
                // The pending test above and this request happen under one hold of the state lock,
                // so two setPosition calls cannot both pass the test.
                RequestStreamSeek(sound, frame);
                l.slot->seekFrame = frame;
                return FMOD_OK;
            }
            l.slot->seekFrame = frame;
            // The new serial differs from publishedSeekSerial until the seek has been published,
            // which is how getPosition knows that publishedPosition is out of date.
            ++l.slot->seekSerial;
            return FMOD_OK;
        }
        source = l.slot->dspSource;
    }
    // A unit without a setposition callback ignores the seek, and the call still succeeds.
    if (source != nullptr && source->description.setposition != nullptr)
        return source->description.setposition(&source->state, frame);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // While a seek is outstanding the target is reported, not the old place: after a seek from
    // 9000 to 500 the caller reads 500 at once.
    const uint64_t frames =
        l.slot->seekSerial != l.slot->publishedSeekSerial ? l.slot->seekFrame : l.slot->publishedPosition;
    const SoundImpl* sound = l.slot->sound;
    switch (postype)
    {
        case FMOD_TIMEUNIT_PCM:
            *position = static_cast<unsigned int>(frames);
            return FMOD_OK;
        case FMOD_TIMEUNIT_MS:
        {
            // The inverse of the conversion in ToFrames: 22050 frames at 44100 Hz read back as 500
            // ms. A rate of zero or below reports 0, which also avoids dividing by zero.
            const double rate = sound != nullptr ? sound->frequency : l.slot->frequency;
            *position = rate > 0 ? static_cast<unsigned int>(frames * 1000.0 / rate) : 0;
            return FMOD_OK;
        }
        case FMOD_TIMEUNIT_PCMBYTES:
            if (sound == nullptr)
                return FMOD_ERR_INVALID_PARAM;
            *position = static_cast<unsigned int>(frames * sound->channels * sound->bits / 8);
            return FMOD_OK;
        default:
            return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // Both bits of a pair together contradict each other, so the call is refused before the slot
    // changes.
    if (((mode & FMOD_LOOP_OFF) && (mode & FMOD_LOOP_NORMAL)) || ((mode & FMOD_2D) && (mode & FMOD_3D)))
        return FMOD_ERR_MODE;
    FMOD_MODE m = l.slot->mode;
    // A pair is replaced only if the caller names one of its bits; other bits in mode are ignored.
    // A slot at 0x11 (loop off, 3D) given FMOD_LOOP_NORMAL becomes 0x12 and stays 3D.
    if (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL))
        m = (m & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));
    if (mode & (FMOD_2D | FMOD_3D))
        m = (m & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
    l.slot->mode = m;
    // The loop flag comes from the merged m, not from mode, so a call that changes only 2D or 3D
    // passes on the loop setting already in force.
    if (l.slot->sound != nullptr && l.slot->sound->kind == SoundKind::kStream)
        SetStreamLoop(l.slot->sound, (m & FMOD_LOOP_NORMAL) != 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = l.slot->mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // Null sends the channel back to the system's master group.
    GroupImpl* group = channelgroup != nullptr ? GroupImpl::From(channelgroup) : l.system->master;
    if (group->system != l.system)
        return FMOD_ERR_INVALID_HANDLE;
    l.slot->group = group;
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = l.slot->group;
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    l.slot->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    l.slot->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    Locked l(this);
    // Cleared before the handle is judged, so a caller with a dead handle gets null, not whatever
    // the variable held.
    if (userdata != nullptr)
        *userdata = nullptr;
    if (l.result != FMOD_OK)
        return l.result;
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = l.slot->userData;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    Locked l(this);
    // A caller that ignores the result still reads false for a handle that is no longer valid.
    if (isplaying != nullptr)
        *isplaying = false;
    if (l.result != FMOD_OK)
        return l.result;
    if (isplaying == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isplaying = l.slot->state == ChannelSlot::kActive;
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (isvirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isvirtual = !l.slot->publishedReal;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // The type is used directly as an index into delay, so this test must come first. A new delay
    // type needs the bound widened here and in getDelay.
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Words 1 and 2 give 4294967298.
    l.slot->delay[delaytype] = (uint64_t(delayhi) << 32) | delaylo;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t clock = l.slot->delay[delaytype];
    // Either half may be left out by passing null.
    if (delayhi != nullptr)
        *delayhi = static_cast<unsigned int>(clock >> 32);
    if (delaylo != nullptr)
        *delaylo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // Both vectors are checked before either is stored, so a bad velocity cannot leave a new
    // position behind.
    if (!Finite(pos) || !Finite(vel))
        return FMOD_ERR_INVALID_FLOAT;
    if (pos != nullptr)
        l.slot->position = *pos;
    if (vel != nullptr)
        l.slot->velocity = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (pos != nullptr)
        *pos = l.slot->position;
    if (vel != nullptr)
        *vel = l.slot->velocity;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // Unlike setVolume, a non-finite value is reported here as a bad parameter, not as
    // FMOD_ERR_INVALID_FLOAT.
    if (!Finite(level) || level < 0 || level > 5)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->dopplerLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(mindistance) || !Finite(maxdistance))
        return FMOD_ERR_INVALID_FLOAT;
    // Equal distances are accepted, 0 and 0 included, so code that divides by their difference
    // must allow for zero.
    if (mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->minDistance = mindistance;
    l.slot->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(level) || level < 0 || level > 1)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->panLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (!Finite(angle) || angle < 0 || angle > 360)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->spread = angle;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // Has to precede the Finite test, which lets null through to the dereference below. The vector
    // is stored as given, without being normalised.
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!Finite(orientation))
        return FMOD_ERR_INVALID_FLOAT;
    l.slot->coneOrientation = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    // The angles must satisfy 0 <= inside <= outside <= 360: 90 with 45 is refused, 360 with 360
    // is accepted. The three values are checked together so that a refused call leaves the old
    // cone whole.
    if (!Finite(insideconeangle) || !Finite(outsideconeangle) || !Finite(outsidevolume) || insideconeangle < 0 ||
        outsideconeangle < insideconeangle || outsideconeangle > 360 || outsidevolume < 0 || outsidevolume > 1)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->coneInside = insideconeangle;
    l.slot->coneOutside = outsideconeangle;
    l.slot->coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Only the two levels are checked, with both bounds included; the remaining fields are stored
    // as they come. ConnectionPoint is copied as a pointer, without touching the unit it names.
    if (prop->Room < -10000 || prop->Room > 1000 || prop->Direct < -10000 || prop->Direct > 1000)
        return FMOD_ERR_INVALID_PARAM;
    l.slot->reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    Locked l(this);
    if (l.result != FMOD_OK)
        return l.result;
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *prop = l.slot->reverb;
    return FMOD_OK;
}
} // namespace FMOD
