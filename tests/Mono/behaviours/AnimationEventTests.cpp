// Animation events delivered to the scripts of the animated game object: the
// argument each handler's one parameter asks for, refused signatures, several
// scripts, coroutines, handlers that destroy or throw, and events fired by a
// playing legacy Animation component.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/animation/AnimationEvents.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "managed/engine-api/AnimationEvents.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedServiceTable.h"

#include <string>

namespace scripttest
{
using VeltoEngine::MonoBehaviour;

// Text form of a reference for the journal: the instance ID in decimal, or "null", so an absent
// argument can be told from an object.
std::string Id(VeltoEngine::EngineObject* o)
{
    return o == nullptr ? "null" : std::to_string(o->m_InstanceID);
}

// One handler for each parameter kind, accepted or refused. Each notes its name and argument under
// its instance ID, and the journal shows that with the name from the script's Plan, as in
// "R:TakeInt 7". A handler that was not called leaves no entry.
struct EventReceiver : MonoBehaviour
{
    void NoArg() { Note(m_InstanceID, "NoArg"); }
    // std::to_string prints six decimals, so 2.5 appears as "2.500000" in the expected texts.
    void TakeFloat(float v) { Note(m_InstanceID, "TakeFloat " + std::to_string(v)); }
    void TakeInt(int32_t v) { Note(m_InstanceID, "TakeInt " + std::to_string(v)); }
    void TakeString(ambrel::String* v) { Note(m_InstanceID, "TakeString " + ambrel::StringToUTF8(v)); }
    // The enum is noted as a number, which shows that it was filled from the event's integer.
    void TakeEnum(VeltoEngine::HideFlags v) { Note(m_InstanceID, "TakeEnum " + std::to_string(int32_t(v))); }
    void TakeObject(VeltoEngine::EngineObject* o) { Note(m_InstanceID, "TakeObject " + Id(o)); }
    void TakeTransform(VeltoEngine::Transform* t)
    {
        Note(m_InstanceID, "TakeTransform " + Id(reinterpret_cast<VeltoEngine::EngineObject*>(t)));
    }
    // A bool parameter is refused by the dispatcher. The handler notes its call so that a wrong
    // delivery would be seen in the journal.
    void TakeBool(bool v) { Note(m_InstanceID, std::string("TakeBool ") + (v ? "true" : "false")); }
    void TwoArgs(int32_t, int32_t) { Note(m_InstanceID, "TwoArgs"); }
    void TakeEvent(VeltoEngine::AnimationEvent* e)
    {
        // Only a legacy event has a state; asking another one logs an error.
        VeltoEngine::AnimationState* state = e->get_isFiredByLegacy() ? e->get_animationState() : nullptr;
        // The parts are written in a fixed order: time, function, string, float, int, options,
        // object. " legacy" and " state" are added for an event from an Animation component, and
        // their absence in an expected text is checked as well.
        Note(m_InstanceID, "TakeEvent " + std::to_string(e->get_time()) + " " +
                               ambrel::StringToUTF8(e->get_functionName()) + " " +
                               ambrel::StringToUTF8(e->get_stringParameter()) + " " +
                               std::to_string(e->get_floatParameter()) + " " + std::to_string(e->get_intParameter()) +
                               " " + std::to_string(e->get_messageOptions()) + " " +
                               Id(e->get_objectReferenceParameter()) + (e->get_isFiredByLegacy() ? " legacy" : "") +
                               (state != nullptr ? " state" : ""));
        // Keeps the native pointer behind the managed state, for the test to compare with the
        // component's own state after the handler has returned.
        if (state != nullptr)
            gLastState = state->m_Ptr;
    }
    // The first part runs during the dispatch itself. The yield of null then holds the rest back
    // until the next frame.
    ambrel::Iterator Routine()
    {
        Note(m_InstanceID, "Routine 0");
        co_yield nullptr;
        Note(m_InstanceID, "Routine 1");
    }
    // What happens besides the note is set by the script's Plan: a script with an action for
    // "Vanish" carries it out, one with an empty plan only notes the call.
    void Vanish() { Perform(m_InstanceID, "Vanish"); }
    void Boom()
    {
        // Noted before the raise, so the journal proves the call even though the handler never
        // returns normally.
        Note(m_InstanceID, "Boom");
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "boom"));
    }

    // Static, because the test has no hold on the receiver's managed object. A test must reset it
    // first, or it may see an earlier pointer.
    static void* gLastState;
};
void* EventReceiver::gLastState = nullptr;

// Has only some of the handlers: the others are skipped for it.
struct OtherReceiver : MonoBehaviour
{
    void NoArg() { Note(m_InstanceID, "NoArg"); }
    // Unlike the handler of the same name above it does not throw, so its entry shows that the
    // dispatch went on past an exception.
    void Boom() { Note(m_InstanceID, "Boom"); }
};
} // namespace scripttest

AMBREL_MANAGED_NAME(scripttest::EventReceiver, "Tests", "EventReceiver")
AMBREL_MANAGED_NAME(scripttest::OtherReceiver, "Tests", "OtherReceiver")

AMBREL_REGISTER(AnimationEventTestClasses)
{
    using namespace ambrel;
    using scripttest::EventReceiver;
    // The method names registered below are what an event's function name is matched against, and
    // the class names are what AddScript is given. A renamed handler has to be changed in these
    // strings too.
    const char* dll = "Assembly - Tests.dll";
    DefineClass<EventReceiver>(dll, "Tests", "EventReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&EventReceiver::NoArg>("NoArg")
        .Method<&EventReceiver::TakeFloat>("TakeFloat")
        .Method<&EventReceiver::TakeInt>("TakeInt")
        .Method<&EventReceiver::TakeString>("TakeString")
        .Method<&EventReceiver::TakeEnum>("TakeEnum")
        .Method<&EventReceiver::TakeObject>("TakeObject")
        .Method<&EventReceiver::TakeTransform>("TakeTransform")
        .Method<&EventReceiver::TakeBool>("TakeBool")
        .Method<&EventReceiver::TwoArgs>("TwoArgs")
        .Method<&EventReceiver::TakeEvent>("TakeEvent")
        .Method<&EventReceiver::Routine>("Routine")
        .Method<&EventReceiver::Vanish>("Vanish")
        .Method<&EventReceiver::Boom>("Boom");
    DefineClass<scripttest::OtherReceiver>(dll, "Tests", "OtherReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&scripttest::OtherReceiver::NoArg>("NoArg")
        .Method<&scripttest::OtherReceiver::Boom>("Boom");
}

using namespace scripttest;
using velto::test::ScopedLogCapture;

namespace
{
// Holds two places to fill, the method first and the class second; SignatureError relies on that
// order.
const char* const kSignatureError = "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 "
                                    "or 1 parameters and the parameter can only be: string, float, int, enum, "
                                    "Object and AnimationEvent.";

std::string SignatureError(const char* method, const char* klass)
{
    std::string text = kSignatureError;
    // The first replacement removes the first "%s", so the same search then finds the second. For
    // "TwoArgs" and "EventReceiver" the text begins "Failed to call AnimationEvent TwoArgs of
    // class EventReceiver." A method name must not contain "%s" itself.
    text.replace(text.find("%s"), 2, method);
    text.replace(text.find("%s"), 2, klass);
    return text;
}

// An event with a different value in each part (time 0.5, float 2.5, int 7, options 1), so a
// handler that is given the wrong part shows it in the journal. Without an object the reference is
// null.
AnimationEvent Event(const char* function, Object* object = nullptr)
{
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = function;
    e.data = "hello";
    e.floatParameter = 2.5f;
    e.intParameter = 7;
    e.messageOptions = 1;
    e.objectReferenceParameter = PPtr<Object>(object);
    return e;
}

TEST(AnimationEventDispatch, EachParameterKindReceivesItsPartOfTheEvent)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    // The object parameter: a script elsewhere (its managed object is made with it).
    ::MonoBehaviour& prop = *world.AddScript(world.NewGameObject("Prop"), "OtherReceiver", Plan{"Prop", {}});
    ::MonoBehaviour* script = world.AddScript(go, "EventReceiver", Plan{"R", {}});
    ASSERT_NE(script, nullptr);
    // Taken as text once, since the expected entries name the object by its instance ID.
    const std::string propID = std::to_string(prop.GetInstanceID());
    struct Case
    {
        const char* function;
        bool withObject;
        std::string expected;
    };
    // The same payload goes to each handler; what varies is the function and whether an object is
    // set. TakeObject and TakeEnum appear with both, to show that the object changes the first and
    // leaves the second at 7.
    const Case cases[] = {
        {"NoArg", true, "R:NoArg"},
        {"TakeFloat", false, "R:TakeFloat 2.500000"},
        {"TakeInt", false, "R:TakeInt 7"},
        {"TakeString", false, "R:TakeString hello"},
        {"TakeEnum", false, "R:TakeEnum 7"},
        {"TakeEnum", true, "R:TakeEnum 7"}, // an enum never takes the object
        {"TakeObject", true, "R:TakeObject " + propID},
        {"TakeObject", false, "R:TakeObject null"},
        {"TakeTransform", false, "R:TakeTransform null"}, // no object: null fits any class
        {"TakeEvent", true, "R:TakeEvent 0.500000 TakeEvent hello 2.500000 7 1 " + propID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        // The journal is shared and also holds what the scripts noted earlier, so it is emptied
        // before each case.
        Journal().clear();
        AnimationEvent e = Event(c.function, c.withObject ? &prop : nullptr);
        ScopedLogCapture log;
        // The two null arguments are the animator's state and clip info. With neither given, and
        // no legacy state in the event, TakeEvent's entry ends without " legacy".
        EXPECT_TRUE(DispatchAnimationEventToScripts(e, script, nullptr, nullptr));
        EXPECT_EQ(Journal(), std::vector<std::string>{c.expected});
        // The streamed message is evaluated only when the check fails, that is when there is an
        // entry, so front() is never called on an empty list.
        EXPECT_TRUE(log.Entries().empty()) << log.Messages().front();
    }
}

TEST(AnimationEventDispatch, RefusedSignaturesAreReportedAndNotCalled)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    ::MonoBehaviour& prop = *world.AddScript(world.NewGameObject("Prop"), "OtherReceiver", Plan{"Prop", {}});
    ::MonoBehaviour* script = world.AddScript(go, "EventReceiver", Plan{"R", {}});
    struct Case
    {
        const char* function;
        bool withObject;
    };
    // A bool would be read from the null object reference; a transform
    // parameter does not take a script; two parameters never fit.
    const Case cases[] = {{"TwoArgs", false}, {"TakeTransform", true}, {"TakeBool", false}, {"TakeBool", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        Journal().clear();
        AnimationEvent e = Event(c.function, c.withObject ? &prop : nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        // The result is true although no handler ran: a refused signature is reported through the
        // log, not through the return value.
        EXPECT_TRUE(DispatchAnimationEventToScripts(e, script, nullptr, nullptr));
        EXPECT_TRUE(Journal().empty());
        // An assertion and not an expectation, because the next lines read entry 0.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, SignatureError(c.function, "EventReceiver"));
        // The error is tied to the script that has the method, not to the game object.
        EXPECT_EQ(log.Entries()[0].instanceID, script->GetInstanceID());
    }
}

TEST(AnimationEventDispatch, EveryScriptWithTheMethodIsCalledInComponentOrderEvenAfterAThrow)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    ::MonoBehaviour* first = world.AddScript(go, "EventReceiver", Plan{"A", {}});
    // Stands between the two receivers and has no "Boom". It must be passed over without an entry
    // and without ending the walk.
    world.AddScript(go, "Probe", Plan{"P", {}});
    world.AddScript(go, "OtherReceiver", Plan{"B", {}});
    Journal().clear();
    AnimationEvent e = Event("Boom");
    {
        // The block ends this capture before the next one in the test begins.
        ScopedLogCapture log;
        EXPECT_TRUE(DispatchAnimationEventToScripts(e, first, nullptr, nullptr));
        EXPECT_TRUE(log.Contains("boom")) << "the exception is logged";
    }
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Boom", "B:Boom"}));

    Journal().clear();
    AnimationEvent missing = Event("NobodyHasThis");
    ScopedLogCapture log;
    // True again: no script having the method still counts as a dispatch that took place. The
    // inactive object below is the case that returns false.
    EXPECT_TRUE(DispatchAnimationEventToScripts(missing, first, nullptr, nullptr));
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(log.Entries().empty()) << "a missing method is no error";

    go.SetActive(false);
    Journal().clear();
    AnimationEvent e2 = Event("NoArg");
    EXPECT_FALSE(DispatchAnimationEventToScripts(e2, first, nullptr, nullptr));
    EXPECT_TRUE(Journal().empty()) << "an inactive object receives nothing";
}

TEST(AnimationEventDispatch, AnIteratorHandlerRunsAsACoroutineOfItsScript)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    ::MonoBehaviour* script = world.AddScript(go, "EventReceiver", Plan{"R", {}});
    // Lets a frame pass before the event, so that what the new script does in its first frame is
    // over and the later frame shows the coroutine alone.
    world.Frame();
    Journal().clear();
    AnimationEvent e = Event("Routine");
    EXPECT_TRUE(DispatchAnimationEventToScripts(e, script, nullptr, nullptr));
    EXPECT_EQ(Journal(), std::vector<std::string>{"R:Routine 0"});
    // The handler returned an iterator, and the script keeps it as a running coroutine until its
    // next step.
    EXPECT_EQ(script->GetCoroutineCount(), 1u);
    world.Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:Routine 0", "R:Routine 1"}));
}

TEST(AnimationEventDispatch, AHandlerDestroyingItsObjectLeavesTheOtherScriptsCalledAndTheObjectWhole)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    ::MonoBehaviour* first = world.AddScript(go, "EventReceiver", Plan{"A", {{"Vanish", Action::DestroyGameObject}}});
    world.AddScript(go, "EventReceiver", Plan{"B", {}});
    // Taken before the dispatch, so that the check afterwards can look the object up instead of
    // trusting the reference to it.
    const InstanceID goID = go.GetInstanceID();
    Journal().clear();
    AnimationEvent e = Event("Vanish");
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    EXPECT_TRUE(DispatchAnimationEventToScripts(e, first, nullptr, nullptr));
    // B comes after the script that asked for the destruction, on the same object, and is still
    // called.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Vanish", "B:Vanish"}));
    EXPECT_NE(Object::IDToPointer(goID), nullptr) << "immediate destruction is refused inside the handler";
    // The ban on immediate destruction holds for the handler's time only; left on, it would affect
    // whatever runs next.
    EXPECT_EQ(IsImmediateDestroyForbidden(), 0) << "the setting is restored";
}

// The service table takes a plain function pointer, which cannot carry state, so the clock lives
// at namespace scope for TestClock to return.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

TEST(AnimationEventDispatch, APlayingLegacyStateHandsItselfToTheHandler)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Figure");
    AddComponent(go, kClassAnimation, nullptr, nullptr);
    Animation* animation = go.QueryComponent<Animation>();
    ASSERT_NE(animation, nullptr);
    world.AddScript(go, "EventReceiver", Plan{"R", {}});

    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName("wave");
    clip->SetLegacy(true);
    FloatCurve curve;
    curve.attribute = "m_IsActive";
    curve.classID = kClassGameObject;
    // Both keys have the value 1, so the object stays active throughout; the curve is there to
    // give the clip a length of one second.
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    curve.curve.Assign(keys, keys + 2);
    clip->GetFloatCurves().push_back(curve);
    AnimationEvent e = Event("TakeEvent");
    // Replaces the 0.5 set by Event(), so that the event falls inside the step from 0 to 0.5 and
    // not on its end.
    e.time = 0.25f;
    clip->GetEvents().push_back(e);
    // The range is cleared once the curve is in, so that it is taken from the keys. The name was
    // set earlier because SetClips makes the state that Play finds as "wave".
    clip->ClearRange();
    clip->PostLoad(0);
    animation->SetClips({clip});

    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    player.Override().getGameClock = &TestClock;
    EventReceiver::gLastState = nullptr;
    Journal().clear();
    // The clock goes back to its initial value before Play, so the state starts there. Moving it
    // to 0.5 and updating then carries playback across the event at 0.25.
    gClock = GameClock();
    animation->Play("wave", kPlayStopSameLayer);
    gClock.curTime = 0.5;
    animation->UpdateAnimation(0.5);
    // The real clock is put back before the checks, so a failure among them cannot leave the
    // test's clock in use.
    player.Restore();

    // The time is the event's own 0.25 and not the clock's 0.5, and both suffixes appear because a
    // legacy state fired it.
    EXPECT_EQ(Journal(), std::vector<std::string>{"R:TakeEvent 0.250000 TakeEvent hello 2.500000 7 1 null legacy state"});
    EXPECT_EQ(EventReceiver::gLastState, animation->GetState("wave"));
    DestroySingleObject(clip);
}
} // namespace
