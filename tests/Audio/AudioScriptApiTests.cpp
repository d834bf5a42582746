// The managed audio API driven from managed code: a script plays a clip
// through its object's source, the managed members reach the native source
// and clip, PlayClipAtPoint makes and schedules its one-shot object, and the
// configuration event and the clip's sample callbacks reach their handlers.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Audio.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

namespace VE = VeltoEngine;

namespace audioapitest
{
// A script that plays its clip through the source on its game object.
struct Jukebox : VE::MonoBehaviour
{
    VE::AudioClip* clip;

    // Clip, volume and loop are set before Play, so the sound starts with them already in place.
    void PlayClip()
    {
        VE::AudioSource* source = GetComponent<VE::AudioSource>();
        source->set_clip(clip);
        source->set_volume(0.5f);
        source->set_loop(true);
        source->Play();
    }
    bool SourcePlays() { return GetComponent<VE::AudioSource>()->get_isPlaying(); }
    void StopClip() { GetComponent<VE::AudioSource>()->Stop(); }
};

// Handlers the delegates of the tests bind to.
struct Handlers : ambrel::Object
{
    // The results are static because the delegates bind to static methods with a null target.
    // SetUp resets the two counters but not s_LastDeviceWasChanged, so read that one only after a
    // handler has run.
    static int32_t s_Changes;
    static bool s_LastDeviceWasChanged;
    static int32_t s_LastPosition;
    static void OnChanged(bool deviceWasChanged)
    {
        ++s_Changes;
        s_LastDeviceWasChanged = deviceWasChanged;
    }
    // An array of four becomes 0, 0.25, 0.5, 0.75.
    static void Fill(ambrel::ArrayOf<float>* data)
    {
        for (uintptr_t i = 0; i < data->length; ++i)
            (*data)[i] = float(i) * 0.25f;
    }
    static void Seek(int32_t position) { s_LastPosition = position; }
};
int32_t Handlers::s_Changes = 0;
bool Handlers::s_LastDeviceWasChanged = false;
int32_t Handlers::s_LastPosition = 0;

float* gNativeSeen = nullptr;
// Records the address even when it is null, so a test can tell that a null array arrived as null.
// The 9 written to the first element shows whether native writes land in the managed array.
void NativeReader(float* data)
{
    gNativeSeen = data;
    if (data != nullptr)
        data[0] = 9.0f;
}
} // namespace audioapitest

// The managed namespace and class name given here must match those passed to DefineClass below,
// since the C++ namespace is spelled differently.
AMBREL_MANAGED_NAME(audioapitest::Jukebox, "AudioApiTests", "Jukebox")
AMBREL_MANAGED_NAME(audioapitest::Handlers, "AudioApiTests", "Handlers")

AMBREL_REGISTER(AudioScriptApiTestClasses)
{
    using namespace ambrel;
    using namespace audioapitest;
    // SetUp opens this assembly and the first test looks the script class up by exactly this name,
    // so the strings must change together.
    const char* dll = "Assembly - AudioTests.dll";
    // The names given as strings are what the tests call by, such as "PlayClip"; renaming the C++
    // method alone does not change them.
    DefineClass<Jukebox>(dll, "AudioApiTests", "Jukebox")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("clip", &Jukebox::clip)
        .Method<&Jukebox::PlayClip>("PlayClip")
        .Method<&Jukebox::SourcePlays>("SourcePlays")
        .Method<&Jukebox::StopClip>("StopClip");
    DefineClass<Handlers>(dll, "AudioApiTests", "Handlers")
        .Method<&Handlers::OnChanged>("OnChanged")
        .Method<&Handlers::Fill>("Fill")
        .Method<&Handlers::Seek>("Seek");
}

namespace
{
using namespace audio_test;
using audioapitest::Handlers;
using velto::test::ScopedLogCapture;

// Compared as a whole message with CountExact, so it must stay identical to the text the managed
// Play logs.
constexpr const char* kDeprecatedDelay =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";

// "Class: message" of the managed exception fn throws; empty when none.
std::string ManagedExceptionOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        // An exception without a message gives the class name and a bare ": ", which is why the
        // tests compare with "NullReferenceException: " including the trailing space.
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

// Returns the first method with that name, so overloads cannot be told apart, and null when there
// is none.
const ambrel::Method* HandlerMethod(const char* name)
{
    ambrel::Class* klass = ambrel::ClassOf<Handlers>();
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// Puts the managed side on top of the audio source fixture. The time and delayed call managers are
// made anew for each test, while the Mono manager stays in its slot and is shared by later tests.
class AudioScriptApiTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        monotest::StartBridgeForTests();
        // Only the first test finds the slot empty and builds the manager; TearDown leaves it in
        // place.
        if (GetMonoManagerPtr() == nullptr)
        {
            objects_test::LogCapture quiet; // the classes this program has no managed form of
            MonoManager* mono = NewObject<MonoManager>();
            mono->GetAssemblyNames() = {"VeltoEngine.dll"};
            mono->PostLoad(kPostLoadFromFile);
            SetManagerSlot(kMonoManagerSlot, mono);
        }
        images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - AudioTests.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
        // Hands out the addresses of two fixture members, so TearDown must take them back before
        // the fixture is destroyed.
        SetScriptingManagerTables(&images, &common);
        {
            objects_test::LogCapture quiet;
            FillCommonScriptingClasses(common);
        }
        time = NewObject<TimeManager>();
        time->ResetTime(true);
        calls = NewObject<DelayedCallManager>();
        SetManagerSlot(kTimeManagerSlot, time);
        SetManagerSlot(kDelayedCallManagerSlot, calls);
        // Four seconds of a constant 0.5, so a measured level is simply 0.5 times the volume, and
        // the first non-zero frame is the exact start.
        clip = LoadedClip("dc.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f));
        // The length that get_length returns and that PlayClipAtPoint's destruction delay is
        // worked out from.
        clip->m_Length = 4.0f;
        // The event is static and outlives a test, so a handler left by one would be called in the
        // next; it is cleared at both ends.
        VE::AudioSettings::OnAudioConfigurationChanged = nullptr;
        Handlers::s_Changes = 0;
        Handlers::s_LastPosition = 0;
    }
    void TearDown() override
    {
        VE::AudioSettings::OnAudioConfigurationChanged = nullptr;
        // Goes by instance ID and not by pointer, because tests may have destroyed their one-shots
        // already; those IDs, and repeated ones, find nothing and are skipped.
        for (InstanceID id : oneShots)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go, true);
        calls->ClearAll();
        DestroySingleObject(calls);
        DestroySingleObject(time);
        SetManagerSlot(kTimeManagerSlot, nullptr);
        SetManagerSlot(kDelayedCallManagerSlot, nullptr);
        AudioSourceTest::TearDown();
        // Comes last, so the tables are still set while the base TearDown removes the sources and
        // clips.
        SetScriptingManagerTables(nullptr, nullptr);
    }

    // The cast is unchecked: the caller must name the managed type that belongs to the native
    // object. Asking again for the same object gives the same wrapper.
    template <class Managed> static Managed* Wrap(Object* native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }
    VE::AudioSource* ManagedSource(const char* name)
    {
        return Wrap<VE::AudioSource>(&MakeSource(name, nullptr));
    }
    // Dereferences the wrapper's cached pointer, so it may be used only while the native source is
    // alive.
    static AudioSource& NativeOf(VE::AudioSource* source)
    {
        return *static_cast<AudioSource*>(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(source)));
    }
    // The one-shot game objects PlayClipAtPoint made.
    std::vector<Velto::GameObject*> OneShots()
    {
        // Searches all game objects by the one-shot name, so leftovers from an earlier step would
        // be found too. Tests that expect exactly one destroy theirs before the next call. Each
        // find is also noted for TearDown.
        std::vector<Velto::GameObject*> found;
        std::vector<Object*> all;
        FindAllObjectsDerivedFrom(kClassGameObject, all, false);
        for (Object* o : all)
            if (auto* go = static_cast<Velto::GameObject*>(o); std::string(go->GetName()) == VE::AudioSource::kOneShotName)
            {
                found.push_back(go);
                oneShots.push_back(go->GetInstanceID());
            }
        return found;
    }

    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    AudioClip* clip = nullptr;
    std::vector<InstanceID> oneShots;
};

TEST_F(AudioScriptApiTest, AScriptPlaysAndStopsAClipThroughItsSource)
{
    AudioSource& source = MakeSource("jukebox", nullptr);
    ScriptingClassPtr klass = FindScriptingClass("Assembly - AudioTests.dll", "AudioApiTests", "Jukebox");
    ASSERT_NE(klass, nullptr);
    MonoBehaviour* script = CastToMonoBehaviour(AddComponent(source.GetGameObject(), kClassMonoBehaviour, klass, nullptr));
    ASSERT_NE(script, nullptr);
    auto* jukebox = reinterpret_cast<audioapitest::Jukebox*>(script->GetInstance());
    // Writes the script's field directly; the source itself has no clip until PlayClip assigns
    // this one.
    jukebox->clip = Wrap<VE::AudioClip>(clip);

    auto call = [&](const char* method) {
        // Binds by method name on the script's instance and makes a new invocation for each call.
        ScriptingInvocation invocation = ScriptingInvocation::ConstructForObject(script->GetInstance(), method);
        return invocation;
    };
    ScopedLogCapture log;
    call("PlayClip").Invoke();
    EXPECT_EQ(source.GetClip(), clip);
    EXPECT_EQ(source.GetVolume(), 0.5f);
    EXPECT_TRUE(source.GetLoop());
    EXPECT_TRUE(call("SourcePlays").InvokeBool(nullptr)) << "playing from the request on";
    // The request reaches the mixer with the frame's update, so it must come before the capture.
    // The clip's 0.5 at volume 0.5 gives the 0.25 expected on both sides.
    Frame();
    const Levels heard = MeasureLevels(MixCapture(4));
    EXPECT_NEAR(heard.left, 0.25f, 0.01f) << "the clip at the script's volume";
    EXPECT_NEAR(heard.right, 0.25f, 0.01f);

    call("StopClip").Invoke();
    EXPECT_FALSE(call("SourcePlays").InvokeBool(nullptr));
    // The stop also needs a frame before mixing; -1 from FirstSoundingFrame means that both blocks
    // are silent.
    Frame();
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1);
    EXPECT_EQ(log.Count("Exception"), 0u);
    EXPECT_FALSE(log.Contains(kDeprecatedDelay));
}

TEST_F(AudioScriptApiTest, PlaysDelayIsInSamplesAt44100AndOnlyANonZeroDelayWarns)
{
    struct Case
    {
        const char* name;
        std::function<void(VE::AudioSource*)> play;
        double seconds;
        bool warns;
    };
    // The delay counts samples at 44100 per second, whatever the clip's own 48000: 11025 / 44100
    // is 0.25 seconds. An explicit 0 behaves like no argument and does not warn.
    const Case cases[] = {
        {"Play()", [](VE::AudioSource* s) { s->Play(); }, 0.0, false},
        {"Play(0)", [](VE::AudioSource* s) { s->Play(0); }, 0.0, false},
        {"Play(44100)", [](VE::AudioSource* s) { s->Play(44100); }, 1.0, true},
        {"Play(11025)", [](VE::AudioSource* s) { s->Play(11025); }, 0.25, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VE::AudioSource* source = ManagedSource(c.name);
        source->set_clip(Wrap<VE::AudioClip>(clip));
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        c.play(source);
        const std::vector<velto::test::LogEntry> entries = log.Entries();
        ASSERT_EQ(log.CountExact(kDeprecatedDelay), c.warns ? 1u : 0u);
        for (const velto::test::LogEntry& e : entries)
        {
            if (e.message == kDeprecatedDelay)
            {
                // The warning names the native source as its context object, so the log entry
                // carries that source's ID.
                EXPECT_EQ(e.instanceID, NativeOf(source).GetInstanceID());
            }
        }
        Frame();
        // Seconds become frames at the output rate: at a rate of 48000, 0.25 seconds is frame
        // 12000.
        const long expected = std::lround(c.seconds * rate);
        // The division rounds down, so one extra block reaches the one holding the start and the
        // second leaves room after it. With blocks of 1024, 12000 / 1024 is 11 and 13 blocks are
        // mixed.
        const std::vector<float> out = MixCapture(int(expected / block) + 2);
        EXPECT_EQ(FirstSoundingFrame(out), expected) << "counted from the clock of the update";
        // Stops and runs a frame so that this source is silent before the next case listens for
        // its first sample.
        source->Stop();
        Frame();
    }
}

TEST_F(AudioScriptApiTest, TheManagedMembersReachTheNativeSourceAndClip)
{
    VE::AudioSource* source = ManagedSource("settings");
    AudioSource& native = NativeOf(source);
    VE::AudioClip* managedClip = Wrap<VE::AudioClip>(clip);
    EXPECT_EQ(managedClip->get_length(), 4.0f);

    EXPECT_EQ(source->get_clip(), nullptr);
    source->set_clip(managedClip);
    EXPECT_EQ(native.GetClip(), clip);
    // Compares wrapper addresses: reading the clip back must not make a second managed object for
    // the same native clip.
    EXPECT_EQ(source->get_clip(), managedClip) << "the clip's one wrapper";
    source->set_clip(nullptr);
    EXPECT_EQ(native.GetClip(), nullptr) << "null clears the clip";

    source->set_volume(0.25f);
    EXPECT_EQ(native.GetVolume(), 0.25f);
    source->set_volume(3.0f);
    EXPECT_EQ(source->get_volume(), 1.0f) << "the native limits apply";
    source->set_loop(true);
    EXPECT_TRUE(native.GetLoop());
    source->set_loop(false);
    EXPECT_FALSE(native.GetLoop());
    source->set_priority(17);
    EXPECT_EQ(native.GetPriority(), 17);
    // The managed enum values arrive as the native numbers, 2 for Custom and 1 for Linear.
    source->set_rolloffMode(VE::AudioRolloffMode::Custom);
    EXPECT_EQ(native.GetRolloffMode(), 2);
    source->set_rolloffMode(VE::AudioRolloffMode::Linear);
    EXPECT_EQ(native.GetRolloffMode(), 1);
    source->set_spatialBlend(0.75f);
    // The blend has no plain native getter here; it is kept as a curve, and a single value reads
    // back from it at 0.
    EXPECT_EQ(native.GetCurveValue(AudioSource::kSpatialBlendCurve, 0.0f), 0.75f);

    // A wrapper whose clip is gone clears the clip too.
    source->set_clip(managedClip);
    AudioClip* doomed = MakeClip(WriteFile("doomed.wav", ConstantWav(4800)));
    VE::AudioClip* doomedWrapper = Wrap<VE::AudioClip>(doomed);
    // The fixture destroys what is in made, so the clip is taken off that list before the test
    // destroys it, or it would be destroyed twice.
    made.erase(std::find(made.begin(), made.end(), doomed));
    DestroySingleObject(doomed);
    // The source held a live clip until now, so the null read next shows that the dead wrapper
    // cleared it.
    source->set_clip(doomedWrapper);
    EXPECT_EQ(native.GetClip(), nullptr);
}

TEST_F(AudioScriptApiTest, EveryCallOnADestroyedSourceOrClipRaisesNullReference)
{
    VE::AudioSource* source = ManagedSource("doomed");
    AudioClip* doomedClip = MakeClip(WriteFile("doomed.wav", ConstantWav(4800)));
    VE::AudioClip* managedClip = Wrap<VE::AudioClip>(doomedClip);
    // Fetched through the wrapper while the source still exists; after the destruction below
    // NativeOf can no longer be used.
    Velto::GameObject* go = &NativeOf(source).GetGameObject();
    gameObjects.erase(std::find(gameObjects.begin(), gameObjects.end(), go));
    DestroyObjectImmediate(go, true);
    made.erase(std::find(made.begin(), made.end(), doomedClip));
    DestroySingleObject(doomedClip);

    // Both wrappers outlive their native objects here. Even set_clip(nullptr), whose argument is
    // valid, must throw because of the source it is called on.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"get_volume", [&] { source->get_volume(); }},
        {"set_volume", [&] { source->set_volume(1.0f); }},
        {"get_clip", [&] { source->get_clip(); }},
        {"set_clip", [&] { source->set_clip(nullptr); }},
        {"Play", [&] { source->Play(); }},
        {"Stop", [&] { source->Stop(); }},
        {"get_isPlaying", [&] { source->get_isPlaying(); }},
        {"set_loop", [&] { source->set_loop(true); }},
        {"set_spatialBlend", [&] { source->set_spatialBlend(1.0f); }},
        {"set_priority", [&] { source->set_priority(1); }},
        {"set_rolloffMode", [&] { source->set_rolloffMode(VE::AudioRolloffMode::Linear); }},
        {"get_length", [&] { managedClip->get_length(); }},
    };
    for (const auto& [name, fn] : calls)
    {
        EXPECT_EQ(ManagedExceptionOf(fn), "NullReferenceException: ") << name;
    }

    // The deprecation warning still names no object: the source is gone.
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    // The warning is logged before the native call throws, so one call gives both. With no native
    // object left, its instance ID is 0.
    EXPECT_EQ(ManagedExceptionOf([&] { source->Play(44100); }), "NullReferenceException: ");
    ASSERT_EQ(log.CountExact(kDeprecatedDelay), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(AudioScriptApiTest, PlayClipAtPointPlaysAtThePointAndIsDestroyedAfterTheScaledLength)
{
    struct Case
    {
        float timeScale;
        float expectedDelay;
    };
    // The delay is the 4 second length times the time scale, with the scale held at 0.01 or more:
    // 4 * 2 is 8, while 0 and 0.001 both give 4 * 0.01 = 0.04.
    const Case cases[] = {{1.0f, 4.0f}, {2.0f, 8.0f}, {0.0f, 0.04f}, {0.001f, 0.04f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        time->SetTimeScale(c.timeScale);
        // Drops the call left by the previous case, so the single pending call checked below
        // belongs to this one.
        calls->ClearAll();
        VE::AudioSource::PlayClipAtPoint(Wrap<VE::AudioClip>(clip), VE::Vector3{3.0f, -2.0f, 1.0f}, 0.5f);
        // This local hides the fixture's made list, which holds clips, for the rest of the loop
        // body.
        const std::vector<Velto::GameObject*> made = OneShots();
        ASSERT_EQ(made.size(), 1u);
        Velto::GameObject& go = *made[0];
        EXPECT_EQ(go.GetTransform().GetPosition(), Vector3f(3.0f, -2.0f, 1.0f));
        AudioSource* source = go.QueryComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetClip(), clip);
        EXPECT_EQ(source->GetVolume(), 0.5f);
        // A blend of 1 makes the sound fully 3D, without which the position would not matter.
        EXPECT_EQ(source->GetCurveValue(AudioSource::kSpatialBlendCurve, 0.0f), 1.0f);
        EXPECT_TRUE(source->IsPlaying());

        const std::vector<DelayedCall> pending = calls->GetCalls();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].object, go.GetInstanceID());
        // The pending call stores an absolute time, so the current time is subtracted to get the
        // delay.
        EXPECT_NEAR(pending[0].time - time->GetCurTime(), c.expectedDelay, 1e-5);
        // Destroyed by hand, as the delayed call is not run here and the next OneShots would
        // otherwise find two objects.
        DestroyObjectImmediate(&go, true);
    }

    // The default volume is full.
    VE::AudioSource::PlayClipAtPoint(Wrap<VE::AudioClip>(clip), VE::Vector3{0, 0, 0});
    const std::vector<Velto::GameObject*> defaulted = OneShots();
    ASSERT_EQ(defaulted.size(), 1u);
    EXPECT_EQ(defaulted[0]->QueryComponent<AudioSource>()->GetVolume(), 1.0f);
    DestroyObjectImmediate(defaulted[0], true);
}

TEST_F(AudioScriptApiTest, PlayClipAtPointWithoutAClipThrowsAndSchedulesNothing)
{
    calls->ClearAll();
    ScopedLogCapture log;
    EXPECT_EQ(ManagedExceptionOf([] { VE::AudioSource::PlayClipAtPoint(nullptr, VE::Vector3{1, 2, 3}); }),
              "NullReferenceException: ");
    // The throw comes after the object and its source are made, so they stay behind with no call
    // to destroy them. Finding them here also records the ID, and TearDown removes them.
    const std::vector<Velto::GameObject*> made = OneShots();
    ASSERT_EQ(made.size(), 1u) << "the object was made before the clip's length was read";
    AudioSource* source = made[0]->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip(), nullptr);
    EXPECT_TRUE(calls->GetCalls().empty()) << "no destruction is scheduled";
}

TEST_F(AudioScriptApiTest, TheConfigurationEventReachesItsHandlersFromTheAudioManager)
{
    // No handler: nothing happens, nothing is logged.
    {
        ScopedLogCapture log;
        // Passing true with no handler set must neither throw nor log.
        VE::AudioSettings::InvokeOnAudioConfigurationChanged(true);
        EXPECT_TRUE(log.Entries().empty());
    }
    ambrel::Class* handlerType = VE::ManagedClassOf<VE::AudioConfigurationChangeHandler>();
    // The target is null because OnChanged is static.
    VE::AudioSettings::OnAudioConfigurationChanged = static_cast<VE::AudioConfigurationChangeHandler*>(
        ambrel::NewDelegate(handlerType, nullptr, HandlerMethod("OnChanged")));
    VE::AudioSettings::InvokeOnAudioConfigurationChanged(false);
    EXPECT_EQ(Handlers::s_Changes, 1);
    EXPECT_FALSE(Handlers::s_LastDeviceWasChanged);

    // The audio manager calls the managed method by name when the device list changes.
    audio::SetConfigurationChangedHandlerForTests(nullptr);
    // The change is noticed during the next Frame. The count then goes from 1 to 2, so the manager
    // raised the event exactly once, and the flag flips from the false sent above to true.
    FMOD::testing::SimulateDeviceListChange(System(), 2);
    Frame();
    EXPECT_EQ(Handlers::s_Changes, 2);
    EXPECT_TRUE(Handlers::s_LastDeviceWasChanged);
}

TEST_F(AudioScriptApiTest, TheClipsSampleCallbacksRunOnlyWhenSetAndTheNativeFormGetsTheSamples)
{
    VE::AudioClip* managedClip = Wrap<VE::AudioClip>(clip);
    auto* data = static_cast<ambrel::ArrayOf<float>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), 4));
    // Fill writes no negative value, so any element still at -1 was left untouched.
    for (float& v : *data)
        v = -1.0f;
    managedClip->InvokePCMReaderCallback(data);
    managedClip->InvokePCMSetPositionCallback(77);
    for (float v : *data)
        EXPECT_EQ(v, -1.0f) << "no reader: the array stays as given";
    EXPECT_EQ(Handlers::s_LastPosition, 0);

    ambrel::Class* readerType = VE::ManagedClassOf<VE::PCMReaderCallback>();
    managedClip->m_PCMReaderCallback =
        static_cast<VE::PCMReaderCallback*>(ambrel::NewDelegate(readerType, nullptr, HandlerMethod("Fill")));
    // Reader and position callback are separate delegates, each with its own type; setting one
    // does not set the other.
    managedClip->m_PCMSetPositionCallback = static_cast<VE::PCMSetPositionCallback*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::PCMSetPositionCallback>(), nullptr, HandlerMethod("Seek")));
    managedClip->InvokePCMReaderCallback(data);
    managedClip->InvokePCMSetPositionCallback(77);
    EXPECT_EQ((*data)[0], 0.0f);
    EXPECT_EQ((*data)[3], 0.75f);
    EXPECT_EQ(Handlers::s_LastPosition, 77);

    // Over a native function the array arrives as the address of its first element.
    managedClip->m_PCMReaderCallback = static_cast<VE::PCMReaderCallback*>(
        ambrel::GetDelegateForFunctionPointer(reinterpret_cast<void*>(&audioapitest::NativeReader), readerType));
    managedClip->InvokePCMReaderCallback(data);
    // Equal addresses show that the native function works on the managed array itself and not on a
    // copy, so its 9 is visible right after the call.
    EXPECT_EQ(audioapitest::gNativeSeen, data->begin());
    EXPECT_EQ((*data)[0], 9.0f);
    // Set to a non-null address first, so the null found afterwards must have been stored by the
    // call.
    audioapitest::gNativeSeen = data->begin();
    managedClip->InvokePCMReaderCallback(nullptr);
    EXPECT_EQ(audioapitest::gNativeSeen, nullptr);
}
} // namespace
