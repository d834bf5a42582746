// The managed animation API against the native components: a legacy
// Animation played by name and enumerated state by state, a clip's length,
// the name hash and the records' name tests, the animation event's own
// members, and what an event handler finds in the event the engine made.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/AnimationEvents.h"
#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/AnimationEvents.h"
#include "managed/engine-api/Animations.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VE = VeltoEngine;

namespace animapitest
{
// Keeps the last event it was handed.
struct EventKeeper : VE::MonoBehaviour
{
    // The event object the engine made for the last call. It is static so that the test can read
    // it after the dispatch has returned, and it is reset to null before a dispatch to tell a
    // fresh event from an old one.
    static VE::AnimationEvent* s_Last;
    void Keep(VE::AnimationEvent* e) { s_Last = e; }
};
VE::AnimationEvent* EventKeeper::s_Last = nullptr;
} // namespace animapitest

// The managed name differs from the struct's: AddScript must be given "AnimationEventKeeper".
AMBREL_MANAGED_NAME(animapitest::EventKeeper, "Tests", "AnimationEventKeeper")

AMBREL_REGISTER(AnimationScriptApiTestClasses)
{
    ambrel::DefineClass<animapitest::EventKeeper>("Assembly - Tests.dll", "Tests", "AnimationEventKeeper")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&animapitest::EventKeeper::Keep>("Keep");
}

namespace
{
using animapitest::EventKeeper;
using scripttest::ScriptWorld;
using velto::test::ScopedLogCapture;

// "Class: message" of the managed exception fn throws; empty when none.
std::string ManagedExceptionOf(const std::function<void()>& fn)
{
    // Only managed exceptions are turned into text; anything else passes through to the test
    // runner. The class name comes without its namespace, and a missing message leaves the colon
    // and space, as in "NullReferenceException: ". An empty result can therefore only mean that
    // nothing was thrown.
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

// Makes a managed string from UTF-8 text. Tests that want a null string pass nullptr to the API
// directly and not through here.
ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

// Sets up what the managed API needs to reach native objects: the script bridge, a manager that
// knows the engine's managed classes, and a world for game objects. Tests build native components
// with the helpers, wrap them, and call the managed side.
class AnimationScriptApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartBridgeForTests();
        // The manager is made by the first test that finds none. TearDown does not remove it, so
        // the following tests use the same one.
        if (GetMonoManagerPtr() == nullptr)
        {
            objects_test::LogCapture quiet; // the classes this program has no managed form of
            MonoManager* mono = NewObject<MonoManager>();
            // PostLoad does the loading and has to find the names already set. The slot is filled
            // last, with a manager that has finished loading.
            mono->GetAssemblyNames() = {"VeltoEngine.dll"};
            mono->PostLoad(kPostLoadFromFile);
            SetManagerSlot(kMonoManagerSlot, mono);
        }
        // After the manager: loading it points the scripting tables at its
        // own assemblies, and the world points them at the test scripts too.
        world = std::make_unique<ScriptWorld>();
    }
    void TearDown() override
    {
        world.reset(); // its game objects first
        // The fixture destroys the clips still in its list. A test that destroys one itself must
        // take it out of the list, or it would be destroyed twice.
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }

    // The managed handle of a native object, made on first use and the same one afterwards, so
    // handles can be compared by pointer. The cast is unchecked: Managed has to be the class that
    // belongs to the object.
    template <class Managed> static Managed* Wrap(Object* native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }

    // A legacy clip that animates the game object's active flag for `length` seconds.
    AnimationClip* LegacyClip(const char* name, float length = 1.0f)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        FloatCurve curve;
        curve.attribute = "m_IsActive";
        curve.classID = kClassGameObject;
        // Two equal keys keep the object active the whole time; their distance is what gives the
        // clip its length.
        const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(length, 1.0f)};
        curve.curve.Assign(keys, keys + 2);
        clip->GetFloatCurves().push_back(curve);
        // Cleared after the curve was added, so that the range comes from the keys: a length of
        // 2.5 gives keys at 0 and 2.5.
        clip->ClearRange();
        clip->PostLoad(0);
        // Hands the clip over to TearDown, so callers need not destroy it.
        clips.push_back(clip);
        return clip;
    }

    // An Animation with one state per clip name, on a new game object.
    Animation& AnimationWith(const std::vector<const char*>& names)
    {
        Velto::GameObject& go = world->NewGameObject("Figure");
        AddComponent(go, kClassAnimation, nullptr, nullptr);
        Animation* animation = go.QueryComponent<Animation>();
        // States follow the order of the names, and so do the new entries of the fixture's list.
        // When this is a test's first use of clips, clips[0] belongs to the first name.
        std::vector<AnimationClip*> made;
        for (const char* name : names)
            made.push_back(LegacyClip(name));
        animation->SetClips(made);
        return *animation;
    }

    std::unique_ptr<ScriptWorld> world;
    std::vector<AnimationClip*> clips;
};

TEST_F(AnimationScriptApi, EnumeratingAnAnimationYieldsEachStateOnceAndResetStartsOver)
{
    Animation& native = AnimationWith({"a", "b", "c"});
    auto* animation = Wrap<VE::Animation>(&native);
    ASSERT_NE(animation, nullptr);
    auto* enumerator = static_cast<VE::AnimationEnumerator*>(animation->GetEnumerator());
    ASSERT_NE(enumerator, nullptr);
    // The enumerator starts in front of the first state, so MoveNext has to be called before
    // Current.
    EXPECT_EQ(enumerator->m_CurrentIndex, -1);

    // Native pointers are collected rather than handles, so that order and identity can be checked
    // against the component itself.
    std::vector<void*> seen;
    while (enumerator->MoveNext())
    {
        auto* state = static_cast<VE::AnimationState*>(enumerator->get_Current());
        ASSERT_NE(state, nullptr);
        seen.push_back(state->m_Ptr);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], native.GetStateAt(i)) << i;
    // Asking twice for one index must give the same managed object, or scripts comparing states by
    // reference would see two.
    EXPECT_EQ(static_cast<VE::AnimationState*>(animation->GetStateAtIndex(1)),
              static_cast<VE::AnimationState*>(animation->GetStateAtIndex(1)))
        << "one handle per state";
    // The MoveNext that returned false has left the index at the count, 3, which is no state, so
    // Current raises instead of repeating the last one.
    EXPECT_EQ(ManagedExceptionOf([&] { enumerator->get_Current(); }), "VeltoException: Animation State out of bounds!")
        << "Current after the last step";

    // Back to the place before the first state; the next step lands on index 0.
    enumerator->Reset();
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(static_cast<VE::AnimationState*>(enumerator->get_Current())->m_Ptr, native.GetStateAt(0));

    // The count is read at every step: a state added meanwhile is reached.
    native.SetClips({clips[0], clips[1], clips[2], LegacyClip("d")});
    // The braced list above is evaluated from left to right, so the three old clips are read
    // before LegacyClip adds the fourth to the same vector.
    enumerator->Reset();
    int steps = 0;
    while (enumerator->MoveNext())
        ++steps;
    EXPECT_EQ(steps, 4);
}

TEST_F(AnimationScriptApi, StatesOutsideTheListAndDestroyedComponentsRaise)
{
    Animation& native = AnimationWith({"a", "b"});
    auto* animation = Wrap<VE::Animation>(&native);
    EXPECT_EQ(animation->GetStateCount(), 2);
    // With two states the valid indices are 0 and 1, so both neighbours of that range are tried.
    // An empty text stands for a call that must not throw.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    } cases[] = {
        {"index -1", [&] { animation->GetStateAtIndex(-1); }, "VeltoException: Animation State out of bounds!"},
        {"index at the count", [&] { animation->GetStateAtIndex(2); },
         "VeltoException: Animation State out of bounds!"},
        {"the last index", [&] { animation->GetStateAtIndex(1); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManagedExceptionOf(c.call), c.exception) << c.what;

    // The handle is made while the clip still exists; the calls below need a managed object whose
    // native one has gone.
    VE::AnimationClip* clip = Wrap<VE::AnimationClip>(clips[0]);
    // The component goes first, since it still refers to the clip that is destroyed after it.
    DestroyObjectImmediate(&native, true);
    DestroySingleObject(clips[0]);
    // TearDown would otherwise destroy this clip a second time.
    clips.erase(clips.begin());
    // Each call starts from a handle that outlived its native object. It must raise the managed
    // null reference exception, here with an empty message, and not reach into freed memory.
    const std::pair<const char*, std::function<void()>> destroyed[] = {
        {"Play", [&] { animation->Play(Str("a")); }},
        {"GetStateCount", [&] { animation->GetStateCount(); }},
        {"GetStateAtIndex", [&] { animation->GetStateAtIndex(0); }},
        {"MoveNext", [&] { static_cast<VE::AnimationEnumerator*>(animation->GetEnumerator())->MoveNext(); }},
        {"get_length", [&] { clip->get_length(); }},
    };
    for (const auto& [name, fn] : destroyed)
        EXPECT_EQ(ManagedExceptionOf(fn), "NullReferenceException: ") << name;
}

TEST_F(AnimationScriptApi, PlayStartsTheNamedStateInItsModeAndAMissingNameFails)
{
    Animation& native = AnimationWith({"idle", "wave", "walk"});
    auto* animation = Wrap<VE::Animation>(&native);
    // References to the native states, so the checks see what the managed calls did to the
    // component. They hold because the clip list is not changed in this test.
    AnimationState& idle = *native.GetState("idle");
    AnimationState& wave = *native.GetState("wave");
    AnimationState& walk = *native.GetState("walk");
    // Moves "walk" off the layer that "idle" and "wave" share, which is what separates stopping
    // one layer from stopping them all.
    walk.SetLayer(1);

    // By name alone: only the state's own layer is stopped.
    EXPECT_TRUE(animation->Play(Str("walk")));
    EXPECT_TRUE(animation->Play(Str("idle")));
    EXPECT_TRUE(idle.IsEnabled());
    EXPECT_TRUE(walk.IsEnabled()) << "another layer plays on";
    EXPECT_TRUE(animation->Play(Str("wave"), VE::PlayMode::StopSameLayer));
    EXPECT_TRUE(wave.IsEnabled());
    // Stopped because it shares a layer with "wave", while "walk" on layer 1 plays on.
    EXPECT_FALSE(idle.IsEnabled());
    EXPECT_TRUE(walk.IsEnabled());
    // Mode 1 queues the state after the playing ones.
    EXPECT_TRUE(animation->Play(Str("idle"), static_cast<VE::PlayMode>(1)));
    // The call returned true though "idle" has not started: it waits in the queue and "wave" goes
    // on playing.
    EXPECT_EQ(native.GetQueue().size(), 1u);
    EXPECT_TRUE(wave.IsEnabled());
    EXPECT_TRUE(animation->Play(Str("idle"), VE::PlayMode::StopAll));
    EXPECT_TRUE(idle.IsEnabled());
    EXPECT_FALSE(wave.IsEnabled());
    EXPECT_FALSE(walk.IsEnabled()) << "every layer stops";

    // A name without a state plays nothing, says so and logs why.
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    // Failure is a return value plus one log entry tied to the component, not an exception.
    EXPECT_FALSE(animation->Play(Str("jump")));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "The animation state jump could not be played because it couldn't be found!\nPlease attach an "
              "animation clip with the name 'jump' or call this function only for existing animations.");
    EXPECT_EQ(log.Entries()[0].instanceID, native.GetInstanceID());
    EXPECT_TRUE(idle.IsEnabled()) << "what played goes on";
}

TEST_F(AnimationScriptApi, AClipsLengthIsItsCurveRange)
{
    // The keys lie at 0 and 2.5, and the length is read through the managed clip.
    VE::AnimationClip* clip = Wrap<VE::AnimationClip>(LegacyClip("long", 2.5f));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->get_length(), 2.5f);
}

TEST_F(AnimationScriptApi, StringToHashIsTheSignedCrc32OfTheUtf8Name)
{
    // The CRC is unsigned but the API returns a signed int, so a result with its top bit set comes
    // out negative: 0xCBF43926 is 3421780262, and less 4294967296 that is -873187034. Null and the
    // empty string both give 0.
    const struct
    {
        const char* name;
        int32_t hash;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"abc", 891568578},
        {"123456789", -873187034}, // 0xCBF43926
        {"Base Layer.Run", -827840423},
        {"\xC3\xA9", 235179326}, // U+00E9 as two UTF-8 bytes
    };
    // The null case is passed on as a null managed string, not as an empty one, because both have
    // to give 0.
    for (const auto& c : cases)
        EXPECT_EQ(VE::Animator::StringToHash(c.name ? Str(c.name) : nullptr), c.hash) << (c.name ? c.name : "null");
}

TEST_F(AnimationScriptApi, StateAndTransitionInfoMatchNamesByTheirHashes)
{
    const int32_t run = VE::Animator::StringToHash(Str("Run"));
    const int32_t fullRun = VE::Animator::StringToHash(Str("Base Layer.Run"));
    const int32_t tag = VE::Animator::StringToHash(Str("Moving"));
    // The zero in second place is the path hash. The last value is the loop flag as an integer; 7
    // shows that get_loop asks for nonzero and not for 1.
    VE::AnimatorStateInfo info{run, 0, fullRun, 0.5f, 2.0f, 1.0f, 1.0f, tag, 7};
    EXPECT_TRUE(info.MatchesName(Str("Run")));
    EXPECT_TRUE(info.MatchesName(Str("Base Layer.Run")));
    EXPECT_FALSE(info.MatchesName(Str("Walk")));
    EXPECT_TRUE(info.MatchesName(Str(""))) << "the path hash is 0";
    // A null name hashes to 0 as the empty one does, so it matches the same zero path hash.
    EXPECT_TRUE(info.MatchesName(nullptr));
    EXPECT_TRUE(info.MatchesTag(Str("Moving")));
    EXPECT_FALSE(info.MatchesTag(Str("Run")));
    EXPECT_TRUE(info.get_loop());
    EXPECT_EQ(info.get_shortNameHash(), run);
    EXPECT_EQ(info.get_fullPathHash(), fullRun);
    // Removes the only zero among the three hashes a name is compared with; the empty name then
    // has nothing left to match.
    info.m_Path = run;
    EXPECT_FALSE(info.MatchesName(Str(""))) << "no hash is 0";

    // The three hashes are the full path, the user name and the short name, in that order. The
    // last value holds the transition's kind: 2 makes get_entry true, and 4, set below, makes
    // get_exit true.
    VE::AnimatorTransitionInfo transition{fullRun, VE::Animator::StringToHash(Str("dash")), run, 0.25f, true, 2};
    EXPECT_TRUE(transition.MatchesName(Str("Run")));
    EXPECT_TRUE(transition.MatchesName(Str("Base Layer.Run")));
    // A user name is no name: "dash" is found by MatchesUserName alone.
    EXPECT_FALSE(transition.MatchesName(Str("dash")));
    EXPECT_TRUE(transition.MatchesUserName(Str("dash")));
    EXPECT_TRUE(transition.get_anyState());
    EXPECT_TRUE(transition.get_entry());
    EXPECT_FALSE(transition.get_exit());
    transition.m_TransitionType = 4;
    EXPECT_FALSE(transition.get_entry());
    EXPECT_TRUE(transition.get_exit());
}

TEST_F(AnimationScriptApi, AClipInfoGivesItsClipOrNull)
{
    AnimationClip* native = LegacyClip("wave");
    // ID 0 stands for no object and gives null without an error.
    VE::AnimatorClipInfo none{0, 0.0f};
    EXPECT_EQ(none.get_clip(), nullptr);
    VE::AnimatorClipInfo some{native->GetInstanceID(), 0.75f};
    // The record holds an ID and no pointer; the clip is looked up on each call and gives the same
    // handle as Wrap.
    EXPECT_EQ(some.get_clip(), Wrap<VE::AnimationClip>(native));
    EXPECT_EQ(some.get_weight(), 0.75f);
    // An ID of something else is no clip.
    Velto::GameObject& go = world->NewGameObject("not a clip");
    VE::AnimatorClipInfo other{go.GetInstanceID(), 1.0f};
    EXPECT_EQ(other.get_clip(), nullptr);
    // Made while the clip still exists, and asked only after it is destroyed, so the lookup has to
    // cope with an ID whose object is gone.
    VE::AnimatorClipInfo gone{native->GetInstanceID(), 1.0f};
    DestroySingleObject(native);
    // This clip was the only one in the list, so clearing it keeps TearDown from destroying it
    // again.
    clips.clear();
    EXPECT_EQ(gone.get_clip(), nullptr);
}

TEST_F(AnimationScriptApi, ANewAnimationEventHasEmptyTextsAndItsPropertiesReachItsFields)
{
    // Made as a script would with new. The texts must be empty strings and not null, so that a
    // script may read them without a check.
    auto* e = ambrel::New<VE::AnimationEvent>();
    ASSERT_NE(e->get_functionName(), nullptr);
    ASSERT_NE(e->get_stringParameter(), nullptr);
    EXPECT_EQ(ambrel::StringToUTF8(e->get_functionName()), "");
    EXPECT_EQ(ambrel::StringToUTF8(e->get_stringParameter()), "");
    EXPECT_EQ(e->get_time(), 0.0f);
    EXPECT_EQ(e->get_objectReferenceParameter(), nullptr);
    // 0 means that neither an Animation nor an Animator fired the event, so both tests for a
    // source are false.
    EXPECT_EQ(e->m_Source, 0);
    EXPECT_FALSE(e->get_isFiredByLegacy());
    EXPECT_FALSE(e->get_isFiredByAnimator());

    e->set_time(1.5f);
    e->set_functionName(Str("Step"));
    e->set_data(Str("left"));
    e->set_floatParameter(0.5f);
    e->set_intParameter(3);
    e->set_messageOptions(1);
    EXPECT_EQ(ambrel::StringToUTF8(e->get_stringParameter()), "left") << "data is the string parameter";
    EXPECT_EQ(e->get_floatParameter(), 0.5f);
    EXPECT_EQ(e->get_intParameter(), 3);
    EXPECT_EQ(e->get_messageOptions(), 1);

    // The function name's string hash times 33 plus the time's bits.
    int32_t timeBits = 0;
    const float time = 1.5f;
    // The bits of the float are copied, not its value converted: 1.5 counts as 0x3FC00000 and not
    // as 1.
    std::memcpy(&timeBits, &time, sizeof(timeBits));
    uint32_t nameHash = 0;
    // For "Step" the steps are 83, 2689, 83460 and 2587372. Unsigned arithmetic is used because
    // the product may wrap, which is undefined for signed integers.
    for (char c : std::string("Step"))
        nameHash = nameHash * 31u + static_cast<unsigned char>(c);
    EXPECT_EQ(e->GetHashCode(), static_cast<int32_t>(nameHash * 33u + static_cast<uint32_t>(timeBits)));
    // A null name has no hash, so GetHashCode raises where an empty name would still give a
    // number.
    e->set_functionName(nullptr);
    EXPECT_EQ(ManagedExceptionOf([&] { e->GetHashCode(); }), "NullReferenceException: ");
}

TEST_F(AnimationScriptApi, TheGuardedEventGettersLogOnlyForTheOtherSource)
{
    auto* e = ambrel::New<VE::AnimationEvent>();
    // Source 1 is a legacy event and 2 an animator's. Each getter logs when the source is not its
    // own, so 0 draws all three messages, 1 the two of the animator and 2 the one of the legacy
    // state.
    const struct
    {
        int32_t source;
        std::vector<std::string> logged;
    } cases[] = {
        {0,
         {VE::AnimationEvent::kNotFiredByLegacy, VE::AnimationEvent::kStateInfoNotFiredByAnimator,
          VE::AnimationEvent::kClipInfoNotFiredByAnimator}},
        {1, {VE::AnimationEvent::kStateInfoNotFiredByAnimator, VE::AnimationEvent::kClipInfoNotFiredByAnimator}},
        {2, {VE::AnimationEvent::kNotFiredByLegacy}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        e->m_Source = c.source;
        e->m_AnimatorClipInfo = VE::AnimatorClipInfo{5, 0.5f};
        ScopedLogCapture log;
        // Null for source 1 too, where nothing is logged: the event was made by hand and holds no
        // state.
        EXPECT_EQ(e->get_animationState(), nullptr);
        EXPECT_EQ(e->get_animatorStateInfo().m_Loop, 0);
        EXPECT_EQ(e->get_animatorClipInfo().m_ClipInstanceID, 5) << "the field in any case";
        std::vector<std::string> messages;
        for (const velto::test::LogEntry& entry : log.Entries())
        {
            EXPECT_EQ(entry.type, kLogTypeError);
            messages.push_back(entry.message);
        }
        // The messages are compared in order, which is the order in which the getters were called
        // above.
        EXPECT_EQ(messages, c.logged);
    }
}

TEST_F(AnimationScriptApi, AnAnimatorEventCarriesItsStateAndClipInfoAsTheScriptReadsThem)
{
    Velto::GameObject& go = world->NewGameObject("Figure");
    ::MonoBehaviour* script = world->AddScript(go, "AnimationEventKeeper");
    ASSERT_NE(script, nullptr);
    AnimationClip* clip = LegacyClip("wave");

    // The record as an animator fills it, its padding left dirty.
    AnimatorStateInfoRecord state;
    // Fills the gaps between the fields with nonzero bytes. Copying the record whole would carry
    // them into the managed struct, whose loop flag is read as an integer.
    std::memset(static_cast<void*>(&state), 0xA5, sizeof(state));
    state.m_NameHash = 11;
    state.m_PathHash = 22;
    state.m_FullPathHash = 33;
    state.m_NormalizedTime = 0.5f;
    state.m_Length = 2.0f;
    state.m_Speed = 1.0f;
    state.m_SpeedMultiplier = 1.5f;
    state.m_TagHash = 44;
    // Writes the flag alone and leaves the padding at 0xA5. The script must read exactly 1, so the
    // flag has to be converted on its way over.
    state.m_Loop = true;
    const AnimatorClipInfoRecord clipInfo{clip->GetInstanceID(), 0.25f};
    AnimationEvent event;
    event.functionName = "Keep";
    event.time = 0.75f;
    EventKeeper::s_Last = nullptr;
    // Passing a state and a clip info is what makes this an animator's event; the dispatches with
    // two null pointers leave them out.
    EXPECT_TRUE(DispatchAnimationEventToScripts(event, script, &state, &clipInfo));
    VE::AnimationEvent* received = EventKeeper::s_Last;
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(received->get_isFiredByAnimator());
    EXPECT_FALSE(received->get_isFiredByLegacy());
    // Begins after the dispatch, so that it covers the getters, which must not complain about an
    // event of their own source.
    ScopedLogCapture log;
    VE::AnimatorStateInfo info = received->get_animatorStateInfo();
    // The four hashes were given different numbers, so two fields swapped on the way to the
    // managed struct would be noticed.
    EXPECT_EQ(info.get_shortNameHash(), 11);
    EXPECT_EQ(info.get_pathHash(), 22);
    EXPECT_EQ(info.get_fullPathHash(), 33);
    EXPECT_EQ(info.get_normalizedTime(), 0.5f);
    EXPECT_EQ(info.get_length(), 2.0f);
    EXPECT_EQ(info.get_speedMultiplier(), 1.5f);
    EXPECT_EQ(info.get_tagHash(), 44);
    EXPECT_EQ(info.m_Loop, 1) << "the flag alone, not the record's padding";
    VE::AnimatorClipInfo clipSeen = received->get_animatorClipInfo();
    // The instance ID survived the trip, and looking it up gives the very handle that wrapping the
    // clip gives.
    EXPECT_EQ(clipSeen.get_clip(), Wrap<VE::AnimationClip>(clip));
    EXPECT_EQ(clipSeen.get_weight(), 0.25f);
    EXPECT_TRUE(log.Entries().empty());
}
} // namespace
