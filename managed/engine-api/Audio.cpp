// The managed audio API: the internal-call wrappers, the event and callback
// invokers, PlayClipAtPoint and the registration.
#include "managed/engine-api/Audio.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"

namespace VeltoEngine
{
namespace
{
// The Boolean setters' internal calls take an int32_t, so true goes out as 1 and false as 0. In
// the other direction get_isPlaying compares the integer it receives with 0.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

// A handler's or callback's exception leaves the invoker to its native caller.
void InvokeOrRaise(ambrel::Delegate* d, void** args)
{
    // InvokeDelegate hands a managed exception back through this pointer. Without the test after
    // the call, an error in a handler would vanish and the caller would carry on as if it had
    // succeeded.
    Object* exception = nullptr;
    ambrel::InvokeDelegate(d, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}
} // namespace

// ---- AudioSettings -------------------------------------------------------------------------------
AudioConfigurationChangeHandler* AudioSettings::OnAudioConfigurationChanged = nullptr;

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // A null field means that no handler is subscribed, and the event is dropped quietly.
    if (OnAudioConfigurationChanged == nullptr)
        return;
    // A value-type argument travels as a pointer to its storage, hence the address of the
    // parameter. It stays valid because the handler has finished before this method returns.
    void* args[] = {&deviceWasChanged};
    InvokeOrRaise(OnAudioConfigurationChanged, args);
}

// ---- AudioClip -----------------------------------------------------------------------------------
float AudioClip::get_length()
{
    return AMBREL_ICALL("VeltoEngine.AudioClip::get_length()", float (*)(AudioClip*))(this);
}

void AudioClip::InvokePCMReaderCallback(ambrel::ArrayOf<float>* data)
{
    if (m_PCMReaderCallback == nullptr)
        return;
    // An array is a reference, so the pointer itself is the argument and no address is taken,
    // unlike for the bool above and the int below. The callback works on the caller's own array,
    // so the samples it writes are there for the caller afterwards.
    void* args[] = {data};
    InvokeOrRaise(m_PCMReaderCallback, args);
}

void AudioClip::InvokePCMSetPositionCallback(int32_t position)
{
    if (m_PCMSetPositionCallback == nullptr)
        return;
    // A value type again, so its address is passed.
    void* args[] = {&position};
    InvokeOrRaise(m_PCMSetPositionCallback, args);
}

// ---- AudioSource ---------------------------------------------------------------------------------
float AudioSource::get_volume()
{
    return AMBREL_ICALL("VeltoEngine.AudioSource::get_volume()", float (*)(AudioSource*))(this);
}

void AudioSource::set_volume(float value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_volume(System.Single)", void (*)(AudioSource*, float))(this, value);
}

AudioClip* AudioSource::get_clip()
{
    return AMBREL_ICALL("VeltoEngine.AudioSource::get_clip()", AudioClip * (*)(AudioSource*))(this);
}

void AudioSource::set_clip(AudioClip* value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_clip(VeltoEngine.AudioClip)", void (*)(AudioSource*, AudioClip*))
    (this, value);
}

// The header's Play() comes here with a delay of 0. As the delay counts samples at 44100 per
// second, 22050 means half a second.
void AudioSource::Play(uint64_t delay)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::Play(System.UInt64)", void (*)(AudioSource*, uint64_t))(this, delay);
}

void AudioSource::Stop()
{
    AMBREL_ICALL("VeltoEngine.AudioSource::Stop()", void (*)(AudioSource*))(this);
}

// The engine answers with an integer, and any non-zero value counts as playing.
bool AudioSource::get_isPlaying()
{
    return AMBREL_ICALL("VeltoEngine.AudioSource::get_isPlaying()", int32_t(*)(AudioSource*))(this) != 0;
}

void AudioSource::set_loop(bool value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_loop(System.Boolean)", void (*)(AudioSource*, int32_t))
    (this, ToICallBool(value));
}

void AudioSource::set_spatialBlend(float value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_spatialBlend(System.Single)", void (*)(AudioSource*, float))
    (this, value);
}

void AudioSource::set_playOnAwake(bool value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_playOnAwake(System.Boolean)", void (*)(AudioSource*, int32_t))
    (this, ToICallBool(value));
}

void AudioSource::set_priority(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_priority(System.Int32)", void (*)(AudioSource*, int32_t))(this, value);
}

// The enum is passed without conversion or range check; its int32_t base fixes the size that the
// engine receives.
void AudioSource::set_rolloffMode(AudioRolloffMode value)
{
    AMBREL_ICALL("VeltoEngine.AudioSource::set_rolloffMode(VeltoEngine.AudioRolloffMode)",
                 void (*)(AudioSource*, AudioRolloffMode))
    (this, value);
}

// Builds a temporary game object at the position, plays the clip on it and schedules the object's
// destruction. Nothing is returned, so the caller gets no handle for stopping or changing the
// sound.
void AudioSource::PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume)
{
    auto* go = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kOneShotName));
    // The object is placed before the source is added and started, so playback begins at the right
    // position.
    go->get_transform()->set_position(position);
    // The exact class: a component of any other class is refused.
    Ref<Component> added = go->AddComponent(TypeOf<AudioSource>());
    // The static_cast below checks nothing at run time, so this exact comparison has to stay in
    // front of it.
    if (added->klass != ManagedClassOf<AudioSource>())
        RaiseInvalidCast(added->klass, ManagedClassOf<AudioSource>());
    auto* source = static_cast<AudioSource*>(added.Get());
    // Clip, blend and volume are set before Play, so the sound starts with them in place.
    source->set_clip(clip);
    source->set_spatialBlend(1.0f);
    source->set_volume(volume);
    source->Play(0);
    // A null clip throws here, before anything is scheduled.
    const float length = Ref<AudioClip>(clip)->get_length();
    // The delay is the clip length times the time scale, with the scale held at 0.01 or more. A
    // clip of 2 seconds gets 2.0 at scale 1 and 1.0 at scale 0.5. At scale 0 it gets 0.02, where
    // the plain product would be a delay of 0.
    const float timeScale = Time::get_timeScale();
    Destroy(go, length * (timeScale < 0.01f ? 0.01f : timeScale));
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAudio)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // Registers one delegate class with a virtual Invoke that returns void. The plain Delegate
    // layout serves for all three, because their C++ structs add no members of their own.
    auto delegateType = [](const char* name, std::initializer_list<TypeRef> params) {
        DefineClass<ambrel::Delegate>(kEngineAssembly, "VeltoEngine", name)
            .Parent("System", "MulticastDelegate")
            .Flags(kTypePublic | kTypeSealed)
            .RawMethod("Invoke", TypeRefOf<void>(), params, &ambrel::InvokeDelegateInvoker,
                       kMethodPublic | kMethodVirtual);
    };
    // These parameter lists must agree with what the invokers above put into args: a Boolean, a
    // float array and an Int32. The args array holds untyped pointers, so the C++ compiler cannot
    // notice a mismatch.
    delegateType("AudioConfigurationChangeHandler", {TypeRef{"System", "Boolean"}});
    delegateType("PCMReaderCallback", {TypeRef{"System", "Single", 1}});
    delegateType("PCMSetPositionCallback", {TypeRef{"System", "Int32"}});

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "AudioRolloffMode");

    // Sealed together with abstract is how a C# static class appears in metadata. AudioSettings
    // has no instance data, so the size of a bare Object is enough.
    DefineClass(kEngineAssembly, "VeltoEngine", "AudioSettings", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged,
                     kFieldPublic | kFieldStatic)
        .Method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged",
                                                                    kMethodPrivate | kMethodStatic);

    // The two Invoke methods are private because the sound system calls them, not scripts.
    DefineClass<AudioClip>(kEngineAssembly, "VeltoEngine", "AudioClip")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, kFieldPrivate)
        .Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, kFieldPrivate)
        .Method<&AudioClip::get_length>("get_length")
        .Method<&AudioClip::InvokePCMReaderCallback>("InvokePCMReaderCallback", kMethodPrivate)
        .Method<&AudioClip::InvokePCMSetPositionCallback>("InvokePCMSetPositionCallback", kMethodPrivate);

    using PlayWithDelay = void (AudioSource::*)(uint64_t);
    using PlayNow = void (AudioSource::*)();
    using PlayAtPointWithVolume = void (*)(AudioClip*, Vector3, float);
    using PlayAtPoint = void (*)(AudioClip*, Vector3);
    DefineClass<AudioListener>(kEngineAssembly, "VeltoEngine", "AudioListener")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed);
    // Play and PlayClipAtPoint are overloaded, so each registration casts to an exact pointer
    // type; without the cast the compiler could not choose one. Both versions keep the same
    // managed name and differ in their parameters.
    DefineClass<AudioSource>(kEngineAssembly, "VeltoEngine", "AudioSource")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&AudioSource::get_volume>("get_volume")
        .Method<&AudioSource::set_volume>("set_volume")
        .Method<&AudioSource::get_clip>("get_clip")
        .Method<&AudioSource::set_clip>("set_clip")
        .Method<static_cast<PlayWithDelay>(&AudioSource::Play)>("Play")
        .Method<static_cast<PlayNow>(&AudioSource::Play)>("Play")
        .Method<&AudioSource::Stop>("Stop")
        .Method<&AudioSource::get_isPlaying>("get_isPlaying")
        .Method<&AudioSource::set_loop>("set_loop")
        .Method<&AudioSource::set_spatialBlend>("set_spatialBlend")
        .Method<&AudioSource::set_playOnAwake>("set_playOnAwake")
        .Method<&AudioSource::set_priority>("set_priority")
        .Method<&AudioSource::set_rolloffMode>("set_rolloffMode")
        .Method<static_cast<PlayAtPointWithVolume>(&AudioSource::PlayClipAtPoint)>("PlayClipAtPoint")
        .Method<static_cast<PlayAtPoint>(&AudioSource::PlayClipAtPoint)>("PlayClipAtPoint");
}
