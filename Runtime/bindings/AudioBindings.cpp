// VeltoEngine.AudioClip and VeltoEngine.AudioSource: the native side of their
// internal calls. Each converts its receiver and forwards to one operation.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/LogAssert.h"

namespace
{
// The clock of the delay argument of Play, whatever the output's rate.
constexpr double kPlayDelaySampleRate = 44100.0;

// ---- VeltoEngine.AudioClip ----
float AudioClip_Get_Custom_PropLength(ScriptingObjectPtr self)
{
    return ResolveSelf<AudioClip>(self)->GetLength();
}

// ---- VeltoEngine.AudioSource ----
float AudioSource_Get_Custom_PropVolume(ScriptingObjectPtr self)
{
    // The volume is read from the native source at the time of the call; no copy is kept on this
    // side.
    return ResolveSelf<AudioSource>(self)->GetVolume();
}

void AudioSource_Set_Custom_PropVolume(ScriptingObjectPtr self, float value)
{
    // The float goes on as the script gave it, with no clamping in this layer.
    ResolveSelf<AudioSource>(self)->SetVolume(value);
}

ScriptingObjectPtr AudioSource_Get_Custom_PropClip(ScriptingObjectPtr self)
{
    // Hands scripts the managed wrapper of the native clip, not the native pointer.
    return GetOrCreateScriptingObject(ResolveSelf<AudioSource>(self)->GetClip());
}

void AudioSource_Set_Custom_PropClip(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // The receiver is resolved before the argument is looked at, so a bad receiver fails with the
    // clip unchanged.
    AudioSource* source = ResolveSelf<AudioSource>(self);
    // A wrapper whose clip is gone clears the clip like null does.
    Object* native = value != nullptr ? GetCachedPtrOfScriptingObject(value) : nullptr;
    // Assigning and clearing take the same path: SetClip also runs when native is null.
    source->SetClip(dynamic_instanceid_cast<AudioClip>(native));
}

// The delay counts samples at 44100 per second and reaches the source as negative seconds: 22050
// becomes -0.5 and 88200 becomes -2.0. Zero is passed as a plain 0.0, which keeps the undelayed
// case apart from the negative, delayed one.
void AudioSource_CUSTOM_Play(ScriptingObjectPtr self, uint64_t delay)
{
    if (delay != 0)
    {
        // The receiver is looked up by hand because ResolveSelf runs only after the warning. A
        // null receiver, or one with no native object, logs with ID 0, so the warning still
        // appears before the call fails.
        Object* native = self != nullptr ? GetCachedPtrOfScriptingObject(self) : nullptr;
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            native != nullptr ? native->GetInstanceID() : 0);
    }
    AudioSource* source = ResolveSelf<AudioSource>(self);
    // Negative: that long after the clock of the manager's next update.
    source->Play(delay != 0 ? -(double(delay) / kPlayDelaySampleRate) : 0.0);
}

void AudioSource_CUSTOM_Stop(ScriptingObjectPtr self)
{
    ResolveSelf<AudioSource>(self)->Stop();
}

ScriptingBool AudioSource_Get_Custom_PropIsPlaying(ScriptingObjectPtr self)
{
    // The native bool is turned into an explicit 1 or 0 for the managed side.
    return ResolveSelf<AudioSource>(self)->IsPlaying() ? 1 : 0;
}

void AudioSource_Set_Custom_PropLoop(ScriptingObjectPtr self, ScriptingBool value)
{
    // Any nonzero value counts as true, not just 1.
    ResolveSelf<AudioSource>(self)->SetLoop(value != 0);
}

void AudioSource_Set_Custom_PropSpatialBlend(ScriptingObjectPtr self, float value)
{
    ResolveSelf<AudioSource>(self)->SetSpatialBlend(value);
}

void AudioSource_Set_Custom_PropPlayOnAwake(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<AudioSource>(self)->SetPlayOnAwake(value != 0);
}

void AudioSource_Set_Custom_PropPriority(ScriptingObjectPtr self, int32_t value)
{
    // No range check is made here; SetPriority receives the full int.
    ResolveSelf<AudioSource>(self)->SetPriority(value);
}

void AudioSource_Set_Custom_PropRolloffMode(ScriptingObjectPtr self, int32_t value)
{
    // The mode travels as a plain int, so the managed enum and the native source must agree on its
    // numbers.
    ResolveSelf<AudioSource>(self)->SetRolloffMode(value);
}
} // namespace

void RegisterAudioBindings()
{
    // The runtime finds each call by its text, namespace and class included, so a name must match
    // the managed declaration exactly. The compiler cannot compare a function's parameters with
    // that declaration either; change both sides together.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.AudioClip::get_length", &AudioClip_Get_Custom_PropLength},
        {"VeltoEngine.AudioSource::get_volume", &AudioSource_Get_Custom_PropVolume},
        {"VeltoEngine.AudioSource::set_volume", &AudioSource_Set_Custom_PropVolume},
        {"VeltoEngine.AudioSource::get_clip", &AudioSource_Get_Custom_PropClip},
        {"VeltoEngine.AudioSource::set_clip", &AudioSource_Set_Custom_PropClip},
        {"VeltoEngine.AudioSource::Play", &AudioSource_CUSTOM_Play},
        {"VeltoEngine.AudioSource::Stop", &AudioSource_CUSTOM_Stop},
        {"VeltoEngine.AudioSource::get_isPlaying", &AudioSource_Get_Custom_PropIsPlaying},
        {"VeltoEngine.AudioSource::set_loop", &AudioSource_Set_Custom_PropLoop},
        {"VeltoEngine.AudioSource::set_spatialBlend", &AudioSource_Set_Custom_PropSpatialBlend},
        {"VeltoEngine.AudioSource::set_playOnAwake", &AudioSource_Set_Custom_PropPlayOnAwake},
        {"VeltoEngine.AudioSource::set_priority", &AudioSource_Set_Custom_PropPriority},
        {"VeltoEngine.AudioSource::set_rolloffMode", &AudioSource_Set_Custom_PropRolloffMode},
    };
    // The count comes from the array itself, so a new row needs no other edit.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
