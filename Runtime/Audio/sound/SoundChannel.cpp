/*
 * Carries one playback from the settings made before it has a library channel to its deletion when
 * that channel ends. Setters store their value in m_Buffer with or without a channel; without one
 * they also flag it, and SetFMODChannel later hooks up the callback and sends what is flagged.
 * Volume, pitch and pause bypass the buffer as plain fields, pushed by their own update methods
 * and again on attach. At END the library calls FMODChannelCallback, which deletes the instance;
 * the destructor then tells the owner, leaves the lists and clears the weak data. SoundChannel
 * handles count references on that weak data, not on the instance, so they never keep a playback
 * alive.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/sound/AudioSourceLink.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>

namespace
{
constexpr const char* kSource = "Runtime/Audio/sound/SoundChannel";

// The ranges the sound system accepts; buffered values are kept as given
// and sent through the same clamps when they are applied.
float ClampPanLevel(float level)
{
    return std::clamp(level, 0.0f, 1.0f);
}
float ClampSpread(float angle)
{
    return std::clamp(angle, 0.0f, 360.0f);
}
// Raises the minimum to zero first and then the maximum to that minimum, so the pair comes out
// ordered: (5, 2) becomes (5, 5) and (-1, -3) becomes (0, 0). Swapping the two steps could leave
// the maximum below the raised minimum.
void ClampDistances(float& minDistance, float& maxDistance)
{
    minDistance = std::max(minDistance, 0.0f);
    maxDistance = std::max(minDistance, maxDistance);
}

constexpr const char* kDelayStartText = "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, "
                                        "delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])";
constexpr const char* kDelayEndText = "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, "
                                      "delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])";
constexpr const char* kDelayPauseText = "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, "
                                        "delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])";
} // namespace

// A macro rather than a function, so that __LINE__ is the line of the failing call.
#define CHANNEL_CHECK(call, text) ::audio::CheckFMODResult((call), kSource, __LINE__, text)

// The group bit kSomethingBuffered in flags2 covers both flag words, so a setter that flags a
// value in flags1 must set it as well, or the value is not sent here.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!(flags2 & kSomethingBuffered))
        return;
    flags2 &= ~kSomethingBuffered;
    if (flags2 & kMute)
    {
        CHANNEL_CHECK(channel->setMute(mute), "channel->setMute(mute)");
        flags2 &= ~kMute;
    }
    if (flags2 & kLoop)
    {
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
        flags2 &= ~kLoop;
    }
    if (flags2 & kPositionPCM)
    {
        CHANNEL_CHECK(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM),
                      "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
        flags2 &= ~kPositionPCM;
    }
    if (flags1 & kChannelGroup)
    {
        CHANNEL_CHECK(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
        flags1 &= ~kChannelGroup;
    }
    if (flags2 & kPriority)
    {
        CHANNEL_CHECK(channel->setPriority(priority), "channel->setPriority(priority)");
        flags2 &= ~kPriority;
    }
    if (flags2 & kReverb)
    {
        CHANNEL_CHECK(channel->setReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
        flags2 &= ~kReverb;
    }
    // Indexed by delay type; entry 0 is null because the loop starts at type 1.
    const char* delayTexts[4] = {nullptr, kDelayStartText, kDelayEndText, kDelayPauseText};
    for (int type = 1; type <= 3; ++type)
    {
        // Type 1 has the first bit of each run and the others follow: type 2 gives 1 << 2 for the
        // high word and 1 << 6 for the low word.
        const uint16_t hiFlag = uint16_t(kDelayHiFirst << (type - 1));
        const uint16_t loFlag = uint16_t(kDelayLoFirst << (type - 1));
        // The high flag alone decides, since setDelay flags both words of a type together; one
        // library call sends the pair.
        if (flags2 & hiFlag)
        {
            CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE(type), delayHi[type], delayLo[type]), delayTexts[type]);
            flags2 &= ~(hiFlag | loFlag);
        }
    }
    if (flags2 & kPan)
    {
        CHANNEL_CHECK(channel->setPan(pan), "channel->setPan(pan)");
        flags2 &= ~kPan;
    }
    if (flags1 & kPosition)
    {
        CHANNEL_CHECK(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
        flags1 &= ~(kPosition | kVelocity);
    }
    if (flags1 & kDopplerLevel)
    {
        CHANNEL_CHECK(channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
        flags1 &= ~kDopplerLevel;
    }
    // The library takes both distances in one call, so either flag sends both. The clamp works on
    // copies, which leaves the buffered values as they were given.
    if (flags1 & (kMinDistance | kMaxDistance))
    {
        float minDist = minDistance;
        float maxDist = maxDistance;
        ClampDistances(minDist, maxDist);
        CHANNEL_CHECK(channel->set3DMinMaxDistance(minDist, maxDist), "channel->set3DMinMaxDistance(minDist, maxDist)");
        flags1 &= ~(kMinDistance | kMaxDistance);
    }
    if (flags1 & kPanLevel)
    {
        CHANNEL_CHECK(channel->set3DPanLevel(ClampPanLevel(panLevel)), "channel->set3DPanLevel(panlevel)");
        flags1 &= ~kPanLevel;
    }
    if (flags1 & kSpread)
    {
        CHANNEL_CHECK(channel->set3DSpread(ClampSpread(spread)), "channel->set3DSpread(spread)");
        flags1 &= ~kSpread;
    }
}

// The instance registers itself with the manager if there is one; without a manager the node stays
// unlinked. The weak data made here is what SoundChannel handles share, and the instance holds its
// own reference to it until the destructor.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused), m_SoundNode(this), m_PendingNode(this), m_ManagerNode(this), m_Sound(sound)
{
    m_UserData.Set(this);
    m_Shared = velto::NewWithLabel<AudioWeakData<SoundChannelInstance>>(kMemLabelAudio, this);
    if (SoundManager* manager = GetSoundManager())
        manager->m_Channels.push_back(m_ManagerNode);
}

// Runs from the END callback for a playing channel. The owner is told first, while the members are
// still intact.
SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_ASSERT_MAIN_THREAD();
    DropFromOwner();
    // The nodes would unlink themselves as members, but only after this body has run. Doing it
    // here takes the instance out of the sound's lists before m_Sound lets go of the sound.
    m_SoundNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    // Cleared before the reference is dropped: handles may keep the weak data alive after this,
    // and they must read null instead of a deleted instance.
    m_Shared->Clear();
    m_Shared->Release(m_Shared->GetMemoryLabel());
    m_Shared = nullptr;
    m_Sound.Release();
}

// The field is emptied before the call, so a nested call finds no owner and RemoveChannel is not
// called twice for the same one. After a stop while pending, the destructor therefore has nobody
// left to tell.
void SoundChannelInstance::DropFromOwner()
{
    if (AudioSourceLink* owner = m_Owner)
    {
        m_Owner = nullptr;
        owner->RemoveChannel(this);
    }
}

// Null only detaches and leaves the buffer as it is. For a real channel the order matters: user
// data and callback first, then the base frequency, which UpdatePitch multiplies when the buffered
// values are applied.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    FMOD::Channel* fmodchannel = channel;
    // The channel gets the address of the member m_UserData, not of the instance, because the
    // callback resolves it through SoundUserDataGeneric. The pointer is good only as long as the
    // instance lives.
    AUDIO_FMOD_CHECK(kSource, fmodchannel->setUserData(&m_UserData));
    AUDIO_FMOD_CHECK(kSource, fmodchannel->setCallback(FMODChannelCallback));
    AUDIO_FMOD_CHECK(kSource, fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    // Last, so that a channel handed over paused is not heard before its position, group, volume
    // and pitch are set.
    UpdatePauseState();
}

// Buffer the value; without a channel flag it, with one send it.
#define BUFFERED_SETTER(flagsField, flag, store, call, text)                                                           \
    AUDIO_ASSERT_MAIN_THREAD();                                                                                        \
    store;                                                                                                             \
    if (m_FMODChannel == nullptr)                                                                                      \
    {                                                                                                                  \
        m_Buffer.flagsField |= (flag);                                                                                 \
        m_Buffer.flags2 |= ParameterBuffer::kSomethingBuffered;                                                        \
        return FMOD_OK;                                                                                                \
    }                                                                                                                  \
    m_Buffer.flagsField &= ~(flag);                                                                                    \
    FMOD::Channel* channel = m_FMODChannel;                                                                            \
    const FMOD_RESULT result = (call);                                                                                 \
    ::audio::CheckFMODResult(result, kSource, __LINE__, text);                                                         \
    return result;

// Either pointer may be null, which leaves the stored vector alone. Written out instead of using
// BUFFERED_SETTER because the two flags depend on which pointers were given.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    AUDIO_ASSERT_MAIN_THREAD();
    if (pos != nullptr)
        m_Buffer.position = *pos;
    if (vel != nullptr)
        m_Buffer.velocity = *vel;
    if (m_FMODChannel == nullptr)
    {
        if (pos != nullptr)
            m_Buffer.flags1 |= ParameterBuffer::kPosition;
        if (vel != nullptr)
            m_Buffer.flags1 |= ParameterBuffer::kVelocity;
        if (pos != nullptr || vel != nullptr)
            m_Buffer.flags2 |= ParameterBuffer::kSomethingBuffered;
        return FMOD_OK;
    }
    // The new values go straight to the channel, so older buffered ones must not be sent over them
    // later.
    m_Buffer.flags1 &= ~(ParameterBuffer::kPosition | ParameterBuffer::kVelocity);
    FMOD::Channel* channel = m_FMODChannel;
    const FMOD_RESULT result = channel->set3DAttributes(pos, vel);
    ::audio::CheckFMODResult(result, kSource, __LINE__, "channel->set3DAttributes(pos, vel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    // The macro returns on both paths and so forms the whole body. Its store step runs with a
    // channel too, so the buffer holds the last value given and only the flags tell what is still
    // to be sent.
    BUFFERED_SETTER(flags1, ParameterBuffer::kDopplerLevel, m_Buffer.dopplerLevel = level,
                    channel->set3DDopplerLevel(level), "channel->set3DDopplerLevel(level)")
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    float minDist = minDistance;
    float maxDist = maxDistance;
    ClampDistances(minDist, maxDist);
    // The buffer keeps the raw distances while the direct call gets the clamped copies; Apply
    // clamps the raw ones in the same way.
    BUFFERED_SETTER(flags1, ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance,
                    (m_Buffer.minDistance = minDistance, m_Buffer.maxDistance = maxDistance),
                    channel->set3DMinMaxDistance(minDist, maxDist), "channel->set3DMinMaxDistance(minDist, maxDist)")
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    BUFFERED_SETTER(flags1, ParameterBuffer::kPanLevel, m_Buffer.panLevel = level,
                    channel->set3DPanLevel(ClampPanLevel(level)), "channel->set3DPanLevel(level)")
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float angle)
{
    BUFFERED_SETTER(flags1, ParameterBuffer::kSpread, m_Buffer.spread = angle, channel->set3DSpread(ClampSpread(angle)),
                    "channel->set3DSpread(angle)")
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    // Only the pointer is buffered, so the group must still exist when a channel is attached.
    BUFFERED_SETTER(flags1, ParameterBuffer::kChannelGroup, m_Buffer.group = group, channel->setChannelGroup(group),
                    "channel->setChannelGroup(group)")
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    // Must come before the shifts and array accesses below: type 0 would shift by -1, and types
    // above 3 would index past the four entries.
    if (type < FMOD_DELAYTYPE_DSPCLOCK_START || type > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    const uint16_t flags =
        uint16_t((ParameterBuffer::kDelayHiFirst << (type - 1)) | (ParameterBuffer::kDelayLoFirst << (type - 1)));
    BUFFERED_SETTER(flags2, flags, (m_Buffer.delayHi[type] = hi, m_Buffer.delayLo[type] = lo),
                    channel->setDelay(type, hi, lo), "channel->setDelay(delaytype, delayhi, delaylo)")
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    BUFFERED_SETTER(flags2, ParameterBuffer::kMute, m_Buffer.mute = mute, channel->setMute(mute),
                    "channel->setMute(mute)")
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    BUFFERED_SETTER(flags2, ParameterBuffer::kPan, m_Buffer.pan = pan, channel->setPan(pan), "channel->setPan(pan)")
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    BUFFERED_SETTER(flags2, ParameterBuffer::kPriority, m_Buffer.priority = priority, channel->setPriority(priority),
                    "channel->setPriority(priority)")
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    // Null has no value to copy into the buffer. It is passed on to an attached channel; without
    // one the call succeeds and changes nothing, so properties buffered earlier stay flagged.
    if (properties == nullptr)
    {
        AUDIO_ASSERT_MAIN_THREAD();
        return m_FMODChannel != nullptr ? m_FMODChannel->setReverbProperties(nullptr) : FMOD_OK;
    }
    BUFFERED_SETTER(flags2, ParameterBuffer::kReverb, m_Buffer.reverb = *properties,
                    channel->setReverbProperties(properties), "channel->setReverbProperties(prop)")
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    BUFFERED_SETTER(flags2, ParameterBuffer::kLoop, m_Buffer.loop = loop,
                    channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF),
                    "channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)")
}

// Returns FMOD_OK whatever the library answers. A channel that is not ready keeps the position
// flagged and Update sends it again, so the caller need not retry; other errors are only passed to
// the check.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int pcm)
{
    AUDIO_ASSERT_MAIN_THREAD();
    m_Buffer.positionPCM = pcm;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.flags2 |= ParameterBuffer::kPositionPCM | ParameterBuffer::kSomethingBuffered;
        return FMOD_OK;
    }
    m_Buffer.flags2 &= ~ParameterBuffer::kPositionPCM;
    const FMOD_RESULT result = m_FMODChannel->setPosition(pcm, FMOD_TIMEUNIT_PCM);
    if (result == FMOD_ERR_NOTREADY)
        m_Buffer.flags2 |= ParameterBuffer::kPositionPCM | ParameterBuffer::kSomethingBuffered;
    else
        ::audio::CheckFMODResult(result, kSource, __LINE__, "result");
    return FMOD_OK;
}

#undef BUFFERED_SETTER

// Answers from the buffer even when a channel is attached, which works because setDelay stores its
// values on both paths. Reads zero for a type that was never set; either output pointer may be
// null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const
{
    if (type < FMOD_DELAYTYPE_DSPCLOCK_START || type > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_Buffer.delayHi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delayLo[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    AUDIO_ASSERT_MAIN_THREAD();
    // A playback that is still loading or waiting has no channel and so reports false; IsPending
    // tells that case apart.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD_OK;
    }
    return m_FMODChannel->isPlaying(playing);
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Buffer.reverb;
    // Without a channel the buffered copy is the answer; with one the library fills the same
    // struct.
    return m_FMODChannel != nullptr ? m_FMODChannel->getReverbProperties(properties) : FMOD_OK;
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    const float mixVolume = m_Volume;
    AUDIO_FMOD_CHECK(kSource, m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    // m_Pitch is a factor on the sound's own rate: 0.5 on a base of 44100 Hz sets 22050 Hz.
    AUDIO_FMOD_CHECK(kSource, m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    AUDIO_FMOD_CHECK(kSource, m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    AUDIO_ASSERT_MAIN_THREAD();
    // A pending instance has no END to come that would tell the owner, so the owner is told here.
    // The instance is not deleted and stays in its pending list, marked as stopped.
    if (m_PendingNode.IsLinked())
    {
        DropFromOwner();
        m_StoppedWhilePending = true;
    }
    // Has to stay the last step: the callback deletes this object inside the call, so no member
    // may be touched afterwards.
    if (m_FMODChannel != nullptr)
        AUDIO_FMOD_CHECK(kSource, m_FMODChannel->stop()); // END destroys this instance
}

void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr || !(m_Buffer.flags2 & ParameterBuffer::kPositionPCM))
        return;
    // Only FMOD_OK clears the flag; after any other result the same position is tried again on the
    // next call.
    if (m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.flags2 &= ~ParameterBuffer::kPositionPCM;
}

// Called by the library for each channel event, of which only END matters here. A channel whose
// user data yields no instance is ignored.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* fmodchannel, FMOD_CHANNEL_CALLBACKTYPE type,
                                                      void*, void*)
{
    AUDIO_ASSERT_MAIN_THREAD();
    void* userData = nullptr;
    AUDIO_FMOD_CHECK(kSource, fmodchannel->getUserData ((void**)&userData));
    SoundChannelInstance* instance = SoundUserDataGeneric::Get<SoundChannelInstance>(userData);
    if (instance == nullptr || type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // The user data points into the instance, so it is taken off the channel before the delete;
    // otherwise the channel would keep a pointer into freed memory.
    AUDIO_FMOD_CHECK(kSource, fmodchannel->setUserData(NULL));
    // Uses the label that SoundChannel::Create allocated with; the two must match.
    velto::DeleteWithLabel(instance, kMemLabelAudio);
    return FMOD_OK;
}

// ---- SoundChannel --------------------------------------------------------------------------------

SoundChannel::SoundChannel(AudioWeakData<SoundChannelInstance>* data) : m_Data(data)
{
    // The reference is on the shared weak data, so a handle may outlive its playback and still be
    // asked for the instance. A null pointer makes an empty handle.
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundChannel::SoundChannel(const SoundChannel& other) : SoundChannel(other.m_Data) {}

SoundChannel::~SoundChannel()
{
    Release();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Also catches self-assignment, where Release would empty the very handle being copied from
    // and leave the result null.
    if (other.m_Data == m_Data)
        return *this;
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

// Lets go of the handle only; the playback goes on. The member is emptied first, so a second call,
// such as the destructor's after an explicit Release, does nothing.
void SoundChannel::Release()
{
    if (m_Data == nullptr)
        return;
    AudioWeakData<SoundChannelInstance>* data = m_Data;
    m_Data = nullptr;
    data->Release(data->GetMemoryLabel());
}

// Dropping the returned handle does not end or free the instance, which is deleted through its
// channel's END or by whoever else destroys it.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    SoundChannelInstance* instance = velto::NewWithLabel<SoundChannelInstance>(kMemLabelAudio, sound, paused);
    return SoundChannel(instance->GetShared());
}

// Gives null for an empty handle or an ended playback, so test IsValid before using the arrow, and
// again after a Stop made through the handle.
SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_ASSERT_MAIN_THREAD();
    return GetInstance();
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    return m_Data != nullptr ? m_Data->Get() : nullptr;
}
