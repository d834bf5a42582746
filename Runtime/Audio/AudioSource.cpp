/*
 * Plays a clip, or a script filter's output when there is no clip, through one sound channel and
 * two channel groups. Play builds the groups, makes the channel, attaches the filters, pushes the
 * stored settings and hands the start to the audio manager. Setters such as SetVolume store the
 * value first and copy it to the channel if there is one, so values set while silent arrive
 * through ApplyParameters at the next Play. UpdateChannels3D refreshes position, blend, reverb and
 * volume from the listener's distance. Stop gives back the channel and the filters; Cleanup also
 * releases the groups and the spatializer unit.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>

namespace
{
const char kSourceFile[] = "Runtime/Audio/AudioSource";

// Not a number becomes the lower bound.
float Clamp(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Lets a script filter added to a playing source join its wet group at once. A source that has no
// groups yet ignores the message, and Play attaches the filter later.
void SourceDidAddComponent(Object* receiver, int, MessageData*)
{
    static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}

// What a spatializer plugin may put into its data to replace the rolloff gain.
typedef int (*DistanceAttenuationCallback)(AudioPluginEffectState* state, float* result, float distance, float gain);

FMOD_VECTOR ToFMOD(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(AudioSource)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AudioSource)

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Mute(false),
      m_Spatialize(false), m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f),
      m_Pan2D(0.0f), m_RolloffMode(0), m_BypassEffects(false), m_BypassListenerEffects(false),
      m_BypassReverbZones(false), m_LastPosition(0.0f, 0.0f, 0.0f)
{
    // A curve with a single key acts as a constant: GetCurveValue returns that key's value at
    // every distance. The rolloff curve gets no key here; CheckConsistency gives an empty curve
    // its default.
    m_Curves[kSpatialBlendCurve].AddKey(Keyframe(0.0f, 1.0f));
    m_Curves[kSpreadCurve].AddKey(Keyframe(0.0f, 0.0f));
    m_Curves[kReverbZoneMixCurve].AddKey(Keyframe(0.0f, 1.0f));
}

// The groups and the spatializer unit are given back in Cleanup, which UnregisterFromManagers
// runs, so what is left here is the channel reference.
AudioSource::~AudioSource()
{
    // Destructors may run on the batch-delete thread, which must not read
    // the manager slots the main thread is filling: the source left the
    // manager's lists on the main thread (Cleanup), and its nodes unlink
    // themselves.
    m_Channel.Release();
}

void AudioSource::InitializeClass()
{
    RegisterMessageHandler(kClassAudioSource, kOnDidAddComponent, &SourceDidAddComponent, kMessageParamNone);
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip;
}

void AudioSource::Reset()
{
    Super::Reset();
    // Emptying the curves is what makes CheckConsistency below fill in the defaults, since it
    // replaces only curves without keys.
    for (AnimationCurve& curve : m_Curves)
        curve.Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::min(std::max(m_Priority, 0), 256);
    m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    // The negated comparison also catches NaN, for which every ordered comparison is false. With a
    // minimum of 0 the maximum becomes at least 0.000001, so it can serve as a divisor.
    if (!(m_MinDistance >= 0.0f))
        m_MinDistance = 0.0f;
    if (!(m_MaxDistance >= m_MinDistance + 0.000001f))
        m_MaxDistance = m_MinDistance + 0.000001f;

    static const Keyframe kRolloffDefault[] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    static const Keyframe kZero[] = {Keyframe(0.0f, 0.0f)};
    static const Keyframe kOne[] = {Keyframe(0.0f, 1.0f)};
    // Each row holds the first key and the end of a default curve. Rows here and entries in
    // `upper` are indexed like m_Curves, so a new or moved curve index means changing both tables.
    const Keyframe* defaults[kCurveCount][2] = {{kRolloffDefault, kRolloffDefault + 2},
                                                {kZero, kZero + 1},
                                                {kZero, kZero + 1},
                                                {kOne, kOne + 1}};
    const float upper[kCurveCount] = {1.0f, 1.0f, 1.0f, 1.1f};
    for (int i = 0; i < kCurveCount; ++i)
    {
        AnimationCurve& curve = m_Curves[i];
        if (curve.GetKeyCount() == 0)
            curve.Assign(defaults[i][0], defaults[i][1]);
        else if (curve.GetKeyCount() == 1)
        {
            // Only constants are clamped here: 1.5 becomes 1, or 1.1 in the last slot. Curves with
            // more keys keep them, and the blend, spread and reverb results are clamped after
            // evaluation instead. The key was edited in place, so the curve's cache has to be
            // reset.
            curve.GetKey(0).value = Clamp(curve.GetKey(0).value, 0.0f, upper[i]);
            curve.ResetCache();
        }
    }
    // Old 2D clips stay 2D.
    AudioClip* clip = m_AudioClip;
    // Only a constant blend is rewritten; a curve with several keys stays as stored. The reverb
    // mix follows the blend to 0 under the same condition of being constant.
    if (m_FromOlderVersion && clip != nullptr && m_Curves[kSpatialBlendCurve].GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        m_Curves[kSpatialBlendCurve].GetKey(0).value = 0.0f;
        m_Curves[kSpatialBlendCurve].ResetCache();
        if (m_Curves[kReverbZoneMixCurve].GetKeyCount() == 1)
        {
            m_Curves[kReverbZoneMixCurve].GetKey(0).value = 0.0f;
            m_Curves[kReverbZoneMixCurve].ResetCache();
        }
    }
}

// Samples a gain formula into keys at 0, 0.1, 0.2, 0.4 and so on, doubling until the maximum
// distance. A maximum of 500 puts the last doubled key at 409.6 and gives 15 keys with both ends.
// Key times are plain distances here, the form that ConvertVersion2CurveTimes takes as its input.
void AudioSource::ConvertVersion1Rolloff(float minVolume, float maxVolume, float rolloffFactor)
{
    const float volume = m_Volume;
    auto gain = [&](float d) {
        // With a factor of 1, distance 4 gives a divisor of 4 and a quarter of the volume. Close
        // to the source the divisor can drop to zero or below, as with factor 2 at distance 0,
        // where it is -1; the plain volume is used then.
        const float divisor = (d - 1.0f) * rolloffFactor + 1.0f;
        float g = volume * (divisor > 0.0f ? 1.0f / divisor : 1.0f);
        // The lower limit is applied last, so it wins if the two limits cross.
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    AnimationCurve& curve = m_Curves[kRolloffCurve];
    dynamic_array<Keyframe> keys(kMemTempAlloc);
    keys.push_back(Keyframe(0.0f, gain(0.0f)));
    // Bounded: a corrupt maximum distance must not make the loop endless.
    for (float d = 0.1f; d < m_MaxDistance && keys.size() < 64; d *= 2.0f)
    {
        // The two slopes are taken separately, one from just below and one from just above the
        // key, over a tenth of its distance. A bend where a limit sets in is therefore not
        // averaged away.
        const float step = d / 10.0f;
        keys.push_back(Keyframe(d, gain(d), (gain(d) - gain(d - step)) / step, (gain(d + step) - gain(d)) / step));
    }
    keys.push_back(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
    curve.Assign(keys.begin(), keys.end());
    m_RolloffMode = 2;
}

void AudioSource::ConvertVersion2CurveTimes()
{
    // Zero, negative, NaN and infinite distances leave the curves as they are. An infinite one
    // would make the scale 0, collapse all key times and divide the slopes by zero.
    if (!(m_MaxDistance > 0.0f) || !std::isfinite(m_MaxDistance))
        return;
    // Turns key times from distances into fractions of the maximum, the form GetCurveValue
    // evaluates. Slopes change inversely so the shape is kept: with a maximum of 500, a key at 250
    // with slope -0.002 moves to 0.5 with slope -1.
    const float scale = 1.0f / m_MaxDistance;
    for (int which : {kRolloffCurve, kSpatialBlendCurve, kSpreadCurve})
    {
        AnimationCurve& curve = m_Curves[which];
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            Keyframe& key = curve.GetKey(i);
            key.time *= scale;
            key.inSlope /= scale;
            key.outSlope /= scale;
        }
        curve.ResetCache();
    }
}

void AudioSource::PostLoad(int mode)
{
    if (IsAddedToManagers())
        ApplyParameters();
    // Starts the velocity calculation from the current place. Otherwise the first update could
    // take the whole way from the old position as one frame's movement and produce a false Doppler
    // shift.
    if (mode & (1 | 4 | 8))
        m_LastPosition = GetWorldPosition();
    Super::PostLoad(mode);
}

void AudioSource::RegisterWithManagers()
{
    if (!m_PlayOnAwake || !IsWorldPlaying())
        return;
    // A source added without a clip (a one-shot gets its clip right after)
    // has nothing to play yet: only a script filter would sound.
    if (m_AudioClip.GetInstanceID() == 0)
    {
        const AudioManager* manager = GetAudioManagerPointer();
        dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
        // The manager is tested first because GetFilterDSPs is called with create set, which asks
        // for units to be made and needs a running sound system.
        if (manager == nullptr || manager->IsAudioDisabled() || !GetFilterDSPs(dsps, true))
            return;
    }
    Play(0.0);
}

void AudioSource::UnregisterFromManagers()
{
    Stop();
    Cleanup();
}

// ---- setters

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = Clamp(level, 0.0f, 5.0f);
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::min(std::max(priority, 0), 256);
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->setPriority(m_Priority);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance >= 0.0f ? distance : 0.0f;
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = distance >= m_MinDistance ? distance : m_MinDistance;
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = Clamp(volume, 0.0f, 1.0f);
    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        // The blend decides how much of the attenuation counts. With volume 0.8, attenuation 0.25
        // and blend 0.5, the result is 0.8 * (1 - 0.75 * 0.5) = 0.5. m_Volume keeps the
        // unattenuated value, so repeated calls do not compound.
        float applied = m_Volume;
        // The spatializer keeps the sound system's 3D level at 0, which drops
        // its rolloff too: the source applies the attenuation itself.
        if (m_SpatializerData != nullptr)
            applied *= 1.0f + (GetAttenuation() - 1.0f) * m_SpatializerData->spatialblend;
        channel->m_Volume = applied;
        channel->UpdateVolume();
    }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->SetLoop(loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->setMute(mute);
}

void AudioSource::SetSpatialize(bool spatialize)
{
    // Compared before the field is overwritten. ApplyParameters passes the field's own value,
    // which counts as unchanged, so a missing plugin does not log its warning again from there.
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    const bool hasDSP = m_SpatializerDSP != nullptr;
    // Without a plugin a spatializing source stays without a unit: ask again
    // only when the setting changes, not on every ApplyParameters.
    if (m_Channel.operator->() != nullptr && spatialize != hasDSP && (changed || hasDSP))
        SetupGroups();
}

void AudioSource::SetSpatialBlend(float blend)
{
    // Replaces the whole blend curve by one constant key, dropping any distance curve. The channel
    // is not touched here; the new blend reaches it at the next UpdateChannels3D.
    const Keyframe key(0.0f, Clamp(blend, 0.0f, 1.0f));
    m_Curves[kSpatialBlendCurve].Assign(&key, &key + 1);
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Null counts as id 0, so setting the current clip again, or null on a source without one,
    // does not interrupt playback. A real change stops first, because the channel was made from
    // the old clip.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop();
    m_AudioClip = clip;
}

void AudioSource::SetPitch(float pitch)
{
    // The checks come before the field is written, so a refused pitch leaves both m_Pitch and the
    // channel at the previous value.
    VELTO_FAIL_IF_MODE(std::isinf(pitch), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!",
                       kLogModeWarning, GetInstanceID());
    VELTO_FAIL_IF_MODE(std::isnan(pitch), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!",
                       kLogModeWarning, GetInstanceID());
    AudioClip* clip = m_AudioClip;
    // A negative pitch is refused only when both clip fields are nonzero. Either one being 0, or
    // having no clip at all, lets it through.
    VELTO_FAIL_IF_MODE(pitch < 0.0f && clip != nullptr && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0,
                       "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                       "supported for AudioClips which are stored in an uncompressed format or will be "
                       "decompressed at load time.",
                       kLogModeWarning, GetInstanceID());
    m_Pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

void AudioSource::ApplyParameters()
{
    AssignGroupParents();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // Minimum before maximum: SetMaxDistance raises the maximum to the minimum already stored.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    // Panning has no setter call in this list: it is clamped here and reaches the channel through
    // UpdateChannels3D. That update also refreshes the spatializer's blend, which SetVolume needs
    // afterwards.
    m_Pan2D = Clamp(m_Pan2D, -1.0f, 1.0f);
    UpdateChannels3D();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// ---- routing

void AudioSource::SetupGroups()
{
    AudioManager& manager = GetAudioManager();
    // The groups are created once and kept across Stop, so calling this on every Play only
    // rechecks the spatializer and the links between groups.
    if (m_dryGroup == nullptr)
        AUDIO_FMOD_CHECK(kSourceFile,
                         GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        AUDIO_FMOD_CHECK(kSourceFile,
                         GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr)
    {
        AudioPluginEffect* plugin = manager.FindSpatializerPlugin();
        if (plugin != nullptr)
        {
            // CreateDSP hands back the unit and, through the last argument, its data block. The
            // unit sits in the dry group, which normally feeds the wet group, so sound is
            // spatialized before it reaches the script filters.
            m_SpatializerDSP = plugin->CreateDSP(manager.GetFMODSystem(), nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr && m_dryGroup != nullptr)
                m_dryGroup->addDSP(m_SpatializerDSP);
        }
        else
            WarningStringObject("Failed to initialize spatializer. No plugin has been selected. Please check that "
                                "the project audio settings and the plugin importer settings have been set up "
                                "correctly.",
                                GetInstanceID());
    }
    AssignGroupParents();
    UpdateChannels3D();
}

void AudioSource::AssignGroupParents()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    AudioManager& manager = GetAudioManager();
    // The normal path runs from channel to dry group, wet group and then the manager's group.
    // m_BypassListenerEffects selects only the last stop.
    FMOD::ChannelGroup* newParentGroup = m_BypassListenerEffects ? manager.GetChannelGroup_NoFX_UseVolume()
                                                                 : manager.GetChannelGroup_FX_UseVolume();
    if (newParentGroup == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    // The script filters sit in the wet group, so linking the dry group straight to the manager's
    // group goes around them. Parents are compared first in both paths, so repeated calls do not
    // relink groups that are already in place.
    if (m_BypassEffects)
    {
        AUDIO_FMOD_CHECK(kSourceFile, m_dryGroup->getParentGroup(&parentGroup));
        if (parentGroup != newParentGroup)
            AUDIO_FMOD_CHECK(kSourceFile, newParentGroup->addGroup(m_dryGroup));
        return;
    }
    AUDIO_FMOD_CHECK(kSourceFile, m_dryGroup->getParentGroup(&parentGroup));
    if (parentGroup != m_wetGroup)
        AUDIO_FMOD_CHECK(kSourceFile, m_wetGroup->addGroup(m_dryGroup));
    parentGroup = nullptr;
    AUDIO_FMOD_CHECK(kSourceFile, m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        AUDIO_FMOD_CHECK(kSourceFile, newParentGroup->addGroup(m_wetGroup));
}

bool AudioSource::GetFilterDSPs(dynamic_array<FMOD::DSP*>& out, bool create) const
{
    return audio::GetFilterDSPs(GetGameObjectPtr(), out, create);
}

void AudioSource::AttachFilterDSPs()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    GetFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // A filter the listener took first stays in the listener's group.
        if (dsp == m_PlayingDSP || audio::GetFilterListener(dsp) != nullptr)
            continue;
        // The owner is set before the unit is linked; Stop later uses it to find the filters this
        // source has to give back. Removing the unit first moves it if it was already connected,
        // so a repeated call does not leave it in the chain twice.
        audio::SetFilterSource(dsp, this);
        AUDIO_FMOD_CHECK(kSourceFile, dsp->remove());
        AUDIO_FMOD_CHECK(kSourceFile, m_wetGroup->addDSP(dsp, 0));
    }
}

// ---- playback

void AudioSource::Play(double delay)
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    VELTO_FAIL_IF_MODE(!IsActive() || !GetEnabled(), "Can not play a disabled audio source", kLogModeWarning,
                       GetInstanceID());
    // Comes before any channel work, since the channel is put into m_dryGroup below.
    SetupGroups();
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kLoadStateUnloaded)
        clip->LoadAudioDataOnDemand();

    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        channel->setChannelGroup(m_dryGroup);
        // A paused channel resumes where it was, unless its start is still pending, in which case
        // it is stopped and started anew with the new delay. A channel that is not paused also
        // restarts.
        if (channel->m_Paused && !manager->IsStartPending(*this))
        {
            // Paused by the manager's pause: resume rather than restart.
            ApplyParameters();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        Stop();
    }
    if (m_Channel.operator->() == nullptr)
    {
        // Without a clip, the first script filter becomes the sound itself. A failure there ends
        // Play, and the reason has been logged.
        if (clip == nullptr)
        {
            if (!PlayFilterDSP())
                return;
        }
        else
        {
            m_Channel = clip->CreateChannel(true, 0);
            if (SoundChannelInstance* channel = m_Channel.operator->())
                channel->m_Owner = this;
        }
    }
    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        // Set again because the channel may have just been created. Filters and settings are in
        // place before the start is scheduled, so the first audible samples already carry them.
        channel->setChannelGroup(m_dryGroup);
        AttachFilterDSPs();
        ApplyParameters();
        m_Paused = false;
        channel->SetPositionPCM(0);
        // The manager makes the actual start. Until then IsPlaying reports true because the start
        // is pending.
        manager->SchedulePendingStart(*this, delay);
    }
}

bool AudioSource::PlayFilterDSP()
{
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    VELTO_FAIL_IF_MODE_V(!GetFilterDSPs(dsps, true),
                         FormatString("Only custom filters can be played. Please add a custom filter or an "
                                      "audioclip to the audiosource (%s).",
                                      GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : ""),
                         kLogModeWarning, GetInstanceID(), false);
    // Only the first filter is played as a sound. Play then calls AttachFilterDSPs, which skips
    // this unit and links the others behind it.
    FMOD::DSP* dsp = dsps[0];
    VELTO_FAIL_IF_MODE_V(
        audio::GetFilterListener(dsp) != nullptr,
        "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass "
        "are instantiated separately, the custom script DSP filter components may only be used by either the "
        "AudioSource or AudioListener at a time. In this case it was attached to the AudioListener first, so it "
        "remains connected to this.",
        kLogModeWarning, GetInstanceID(), false);
    audio::SetFilterSource(dsp, this);
    m_PlayingDSP = dsp;
    // The unit may still be linked in a group from earlier use and has to leave it before it plays
    // on a channel of its own.
    AUDIO_FMOD_CHECK(kSourceFile, m_PlayingDSP->remove());
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused, so nothing is heard before the groups, filters and parameters are set.
    const FMOD_RESULT result =
        GetAudioManager().GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    VELTO_FAIL_IF_MODE_V(result == FMOD_ERR_CHANNEL_ALLOC, "Ran out of virtual channels. Sound will not be played.",
                         kLogModeWarning, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(result != FMOD_OK || fmodChannel == nullptr,
                         FormatString("Sound could not be played. FMOD Error: %s", audio::FMODErrorText(result)),
                         kLogModeError, GetInstanceID(), false);
    const FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE;
    AUDIO_FMOD_CHECK(kSourceFile, fmodChannel->setMode (mode));
    int samplerate = 0;
    AUDIO_FMOD_CHECK(kSourceFile,
                     GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
    // The unit produces samples at the mixer's output rate, so the channel's base frequency must
    // equal that rate for pitch 1 to leave the sound unchanged.
    AUDIO_FMOD_CHECK(kSourceFile, fmodChannel->setFrequency(samplerate));
    // The channel wraps an empty sound handle, as no clip stands behind it, and receives the sound
    // system's channel directly.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        channel->SetFMODChannel(fmodChannel);
        channel->m_Owner = this;
    }
    return true;
}

void AudioSource::UpdatePauseState()
{
    AudioManager& manager = GetAudioManager();
    const bool paused = manager.IsPaused(0);
    // A clock value of 0 means that no manager pause is being timed. A scheduled start moves by
    // the length of the pause: paused at 48000 and resumed at 96000, a start set for 60000 becomes
    // 108000.
    if (paused && m_PauseStartClock == 0)
        m_PauseStartClock = manager.GetDSPClock();
    else if (!paused && m_PauseStartClock != 0)
    {
        if (m_HasScheduledStart)
            ShiftScheduledDelays(manager.GetDSPClock() - m_PauseStartClock);
        m_PauseStartClock = 0;
    }
    if (SoundChannelInstance* channel = m_Channel.operator->())
    {
        // Two pauses are combined: the manager's and the source's own. Ending one does not release
        // a channel that the other still holds.
        channel->m_Paused = paused || m_Paused;
        channel->UpdatePauseState();
    }
}

void AudioSource::ShiftScheduledDelays(uint64_t ticks)
{
    SoundChannelInstance* channel = m_Channel.operator->();
    if (channel == nullptr || !m_HasScheduledStart)
        return;
    unsigned int hi = 0, lo = 0;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The start clock travels as two 32-bit halves. They are joined before adding so that a carry
    // is kept: a low half of 0xffffffff plus 1 tick gives 0 and raises the high half by one.
    const uint64_t start = ((uint64_t(hi) << 32) | lo) + ticks;
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start & 0xffffffffu));
}

bool AudioSource::IsPlaying() const
{
    const AudioManager* manager = GetAudioManagerPointer();
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) != FMOD_OK)
        return false;
    if (channel->GetFMODChannel() == nullptr)
    {
        // No sound-system channel yet: playing only while it can still get
        // one, that is while its sound loads. A channel left waiting on a
        // sound that already loaded (or failed) never starts.
        const SoundHandle::LoadState state = channel->GetSound().GetLoadState();
        const bool loading =
            state == SoundHandle::kLoadStateLoadingContainer || state == SoundHandle::kLoadStateLoadingSubSound;
        return !m_Paused && channel->IsPending() && loading;
    }
    // Covers the time between Play and the manager's start, when the channel itself may not report
    // as playing yet.
    if (manager != nullptr && manager->IsStartPending(*this) && !m_Paused)
        return true;
    // Held by the manager's pause it still plays; held by its own flag it does not.
    return playing && (!m_Paused || !channel->m_Paused);
}

void AudioSource::Stop()
{
    // Ends the channel before the filters are taken out. This also runs when no channel exists, so
    // filters attached without one are still given up.
    m_HasScheduledStart = false;
    if (SoundChannelInstance* channel = m_Channel.operator->())
        channel->Stop();
    m_Channel.Release();
    if (m_PlayingDSP != nullptr)
    {
        AUDIO_FMOD_CHECK(kSourceFile, m_PlayingDSP->remove());
        // Clearing the owner here makes the loop below pass over this unit, as GetFilterSource no
        // longer returns this source.
        audio::SetFilterSource(m_PlayingDSP, nullptr);
        m_PlayingDSP = nullptr;
    }
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    // Asks without create: stopping must not build units only to remove them.
    GetFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
    {
        // Only the filters this source holds: the listener's stay where they are.
        if (audio::GetFilterSource(dsp) != this)
            continue;
        audio::SetFilterSource(dsp, nullptr);
        AUDIO_FMOD_CHECK(kSourceFile, dsp->remove());
    }
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveSource(*this);
}

void AudioSource::RemoveChannel(SoundChannelInstance* channel)
{
    // A channel this source has already replaced is ignored, so a late notice cannot drop the
    // current one. Unlike Stop, this leaves the filters linked and only cancels a pending start.
    if (channel == nullptr || m_Channel.GetInstance() != channel)
        return;
    m_Channel.Release();
    m_HasScheduledStart = false;
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveFromPendingStarts(*this);
}

void AudioSource::Cleanup()
{
    // Stop detaches the filters from the wet group, and the spatializer unit goes before the dry
    // group that holds it. The group pointers are cleared at the end, so a later Play creates new
    // groups.
    Stop();
    if (GetGameObjectPtr() != nullptr)
        audio::CleanupFilters(GetGameObject());
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        AUDIO_FMOD_CHECK(kSourceFile, m_dryGroup->release());
    if (m_wetGroup != nullptr)
        AUDIO_FMOD_CHECK(kSourceFile, m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

void AudioSource::ReleaseSpatializer()
{
    // The data came together with the unit, so both pointers are dropped together. SetVolume tests
    // only the data pointer and must not find it set after the unit is gone.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        AUDIO_FMOD_CHECK(kSourceFile, m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

// ---- 3D

Vector3f AudioSource::GetWorldPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float AudioSource::DistanceToListener() const
{
    const AudioManager* manager = GetAudioManagerPointer();
    AudioListenerLink* link = manager != nullptr ? manager->GetActiveListener() : nullptr;
    // Without a manager, a listener or its transform the distance is 0, so the curves and the
    // rolloff are evaluated as if the source were at the listener.
    if (link == nullptr)
        return 0.0f;
    Transform* listener = link->GetAudioBehaviour().GetTransformPtr();
    if (listener == nullptr)
        return 0.0f;
    return Magnitude(GetWorldPosition() - listener->GetPosition());
}

float AudioSource::GetCurveValue(int which, float distance) const
{
    AnimationCurve& curve = m_Curves[which];
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // Curve times are fractions of the maximum distance: 125 with a maximum of 500 evaluates at
    // 0.25. A constant curve, or a maximum of 0, returns the first key's value without dividing.
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

void AudioSource::Update()
{
    if (IsAddedToManagers())
        UpdateChannels3D();
}

void AudioSource::UpdateChannels3D()
{
    if (SoundChannelInstance* channel = m_Channel.operator->())
        UpdateChannel3D(*channel);
}

void AudioSource::UpdateChannel3D(SoundChannelInstance& channel)
{
    bool playing = false;
    // Only an invalid handle ends the update; a channel that is valid but not playing still gets
    // its settings.
    if (channel.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f position = GetWorldPosition();
    const GameClock clock = GetGameClock();
    // Velocity is the movement since the last update divided by the frame time: 0.5 units in 0.02
    // seconds gives 25 units per second. A frame time near zero uses a factor of 1, so the
    // division cannot blow up.
    const float inverseDelta = clock.deltaTime > 0.00001f ? 1.0f / clock.deltaTime : 1.0f;
    const FMOD_VECTOR fmodPosition = ToFMOD(position);
    const FMOD_VECTOR velocity = ToFMOD((position - m_LastPosition) * inverseDelta);
    channel.set3DAttributes(&fmodPosition, &velocity);
    const float distance = DistanceToListener();
    ApplySpatialSettings(channel, distance);
    ApplyReverbZoneMix(channel, distance);
    UpdateSpatializerMatrices();
    m_LastPosition = position;
    // Runs last because the attenuation depends on what was just refreshed: the distance, the
    // spatializer's blend, and the matrices its plugin may read. This is also how rolloff follows
    // a moving source.
    SetVolume(m_Volume);
}

void AudioSource::ApplySpatialSettings(SoundChannelInstance& instance, float distance)
{
    SoundChannelInstance* channel = &instance;
    // Clamped after evaluation, since a curve with several keys can swing past its key values.
    const float spatialBlendLevel = Clamp(GetCurveValue(kSpatialBlendCurve, distance), 0.0f, 1.0f);
    const float spread = Clamp(GetCurveValue(kSpreadCurve, distance), 0.0f, 1.0f);
    const float stereoPan = Clamp(m_Pan2D, -1.0f, 1.0f);
    if (m_SpatializerDSP != nullptr)
    {
        // The plugin pans: the sound system's own panning stays neutral.
        AUDIO_FMOD_CHECK(kSourceFile, channel->set3DPanLevel (0.0f));
        AUDIO_FMOD_CHECK(kSourceFile, channel->set3DSpread (180.0f));
        AUDIO_FMOD_CHECK(kSourceFile, channel->setPan (0.0f));
    }
    else
    {
        AUDIO_FMOD_CHECK(kSourceFile, channel->set3DPanLevel (spatialBlendLevel));
        // The curve's 0 to 1 range becomes degrees: 0.25 gives 90.
        AUDIO_FMOD_CHECK(kSourceFile, channel->set3DSpread (spread * 360.0f));
        AUDIO_FMOD_CHECK(kSourceFile, channel->setPan (stereoPan));
    }
    if (m_SpatializerData != nullptr)
    {
        // The values withheld from the sound system above go to the plugin instead. SetVolume
        // reads this blend back to weigh the attenuation.
        m_SpatializerData->spatialblend = spatialBlendLevel;
        m_SpatializerData->spread = spread * 360.0f;
        m_SpatializerData->stereopan = stereoPan;
    }
}

void AudioSource::ApplyReverbZoneMix(SoundChannelInstance& instance, float distance)
{
    SoundChannelInstance* channel = &instance;
    const float level =
        m_BypassReverbZones ? 0.0f : Clamp(GetCurveValue(kReverbZoneMixCurve, distance), 0.0f, 1.1f);
    FMOD_REVERB_CHANNELPROPERTIES props{};
    // The current properties are read first, so only Room changes and the other fields go back as
    // they were.
    AUDIO_FMOD_CHECK(kSourceFile, channel->getReverbProperties (&props));
    float room;
    // Converts the mix to hundredths of a decibel. A level of 0.1 gives -2000, 1 gives 0 and 1.1
    // gives about 1000. Above 1 the scale is linear, and 0 is handled apart because its logarithm
    // is not finite.
    if (level > 1.0f)
        room = (level - 1.0f) * 10000.0f;
    else if (level > 0.0f)
        room = 2000.0f * std::log10(level);
    else
        room = -10000.0f;
    props.Room = static_cast<int>(room);
    AUDIO_FMOD_CHECK(kSourceFile, channel->setReverbProperties(&props));
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbzonemix = level;
}

void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    Transform* transform = GetTransformPtr();
    const Matrix4x4f sourceMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    // The matrices are copied into the plugin's data as 16 floats each, so that the plugin holds
    // no pointer into the transform.
    std::copy(sourceMatrix.GetPtr(), sourceMatrix.GetPtr() + 16, m_SpatializerData->sourcematrix);
    const AudioManager* manager = GetAudioManagerPointer();
    const AudioListener* listener =
        manager != nullptr ? dynamic_cast<const AudioListener*>(manager->GetActiveListener()) : nullptr;
    const float* listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix().GetPtr() : sourceMatrix.GetPtr();
    std::copy(listenerMatrix, listenerMatrix + 16, m_SpatializerData->listenermatrix);
}

float AudioSource::GetAttenuation() const
{
    AudioRolloff rolloff;
    rolloff.minDistance = m_MinDistance;
    rolloff.maxDistance = m_MaxDistance;
    rolloff.mode = m_RolloffMode;
    rolloff.curve = &m_Curves[kRolloffCurve];
    const float distance = DistanceToListener();
    // The built-in rolloff is computed first in every case, because it is both the fallback and an
    // input to the plugin's callback.
    float gain = GetSourceRolloffGain(rolloff, distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceattenuationcallback != nullptr)
    {
        void* state = nullptr;
        if (m_SpatializerDSP->getUserData(&state) == FMOD_OK && state != nullptr)
        {
            const DistanceAttenuationCallback callback =
                reinterpret_cast<DistanceAttenuationCallback>(m_SpatializerData->distanceattenuationcallback);
            // Starts out as the built-in gain, so a callback that writes nothing changes nothing.
            // The result counts only when the callback returns 0; any other return keeps the
            // rolloff.
            float result = gain;
            if (callback(static_cast<AudioPluginEffectState*>(state), &result, distance, gain) == 0)
                gain = result;
        }
    }
    return gain;
}
