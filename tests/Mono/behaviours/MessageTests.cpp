// Messages by name (SendMessage, BroadcastMessage) and delayed calls by name
// (Invoke, InvokeRepeating, CancelInvoke) at the script components.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <algorithm>

using namespace scripttest;

namespace
{
// Matches whole entries, so "R:Tick" does not count "static:StaticTick", and it covers everything
// journaled since the last clear. The tests use it after frames have run, where other entries may
// stand between the ones of interest.
size_t Count(const std::string& entry)
{
    return static_cast<size_t>(std::count(Journal().begin(), Journal().end(), entry));
}

// The type is given by name and the value by an untyped pointer, so the caller must pair them:
// "Int32" with an int32_t, "Single" with a float, "Double" with a double. Nothing here checks that
// they agree.
ScriptingObjectPtr Boxed(const char* type, const void* value)
{
    return reinterpret_cast<ScriptingObjectPtr>(
        ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", type), value));
}
} // namespace

// The return value tells whether some script has a method of that name. The probe has no entry in
// the expected journal, and the two receivers must appear in the order they were added.
TEST(SendMessage, ReachesEveryScriptOfTheObjectInComponentOrderDisabledOnesToo)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Target");
    world.AddScript(go, "Receiver", Plan{"A", {}});
    MonoBehaviour* b = world.AddScript(go, "DerivedReceiver", Plan{"B", {}});
    world.AddScript(go, "Probe", Plan{"P", {}});
    b->SetEnabled(false);
    // Drops whatever adding the scripts and disabling B may have journaled, so that the comparison
    // below sees the messages alone.
    Journal().clear();
    EXPECT_TRUE(SendMessageToScripts(go, "Ping", nullptr));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Ping", "B:Ping"})) << "inherited methods count";
    Journal().clear();
    EXPECT_FALSE(SendMessageToScripts(go, "StaticPing", nullptr)) << "static methods are never found";
    EXPECT_FALSE(SendMessageToScripts(go, "Nobody", nullptr));
    EXPECT_TRUE(Journal().empty());

    // Deactivating comes before the clear, so entries the scripts may write while being switched
    // off are not taken for a delivered message.
    go.SetActive(false);
    Journal().clear();
    EXPECT_FALSE(SendMessageToScripts(go, "Ping", nullptr));
    EXPECT_TRUE(Journal().empty()) << "an inactive object receives nothing";
}

TEST(SendMessage, BroadcastVisitsTheChildrenOfAnActiveParentOnly)
{
    ScriptWorld world;
    Velto::GameObject& parent = world.NewGameObject("Parent");
    Velto::GameObject& child = world.NewGameObject("Child");
    child.GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays);
    world.AddScript(parent, "Receiver", Plan{"Parent", {}});
    world.AddScript(child, "Receiver", Plan{"Child", {}});
    Journal().clear();
    EXPECT_TRUE(BroadcastMessageToScripts(parent, "Ping", nullptr));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Parent:Ping", "Child:Ping"}));
    // Only the parent is switched off. The child itself was never deactivated, yet the broadcast
    // that starts at the parent must not reach it either.
    parent.SetActive(false);
    Journal().clear();
    BroadcastMessageToScripts(parent, "Ping", nullptr);
    EXPECT_TRUE(Journal().empty());
}

// Each case sends one boxed value, string or null to a method of the receiver and compares what
// the method journaled, or the complaint logged in its place.
TEST(SendMessage, TheArgumentIsConvertedToTheParameter)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Target");
    world.AddScript(go, "Receiver", Plan{"R", {}});
    monotest::LogRecorder log;
    const int32_t five = 5;
    const float twoPointSeven = 2.7f;
    const double half = 0.5;
    struct ArgumentCase
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* received; // null: not called
        const char* logged;   // null: nothing
    };
    // The 2.7 sent to TakeInt arrives as 2, so the fraction is cut off and not rounded to 3. Ping
    // takes no parameter and still runs, with the argument dropped. The reverse is refused:
    // TakeFloat without an argument and TwoArgs with a single one are logged and not called.
    const ArgumentCase cases[] = {
        {"TakeFloat", Boxed("Int32", &five), "R:TakeFloat 5.000000", nullptr},
        {"TakeFloat", Boxed("Double", &half), "R:TakeFloat 0.500000", nullptr},
        {"TakeInt", Boxed("Single", &twoPointSeven), "R:TakeInt 2", nullptr},
        {"TakeInt", Boxed("Int32", &five), "R:TakeInt 5", nullptr},
        {"TakeString", NewScriptingString("hi"), "R:TakeString hi", nullptr},
        {"Ping", Boxed("Int32", &five), "R:Ping", nullptr},
        {"TakeFloat", nullptr, nullptr, "Calling function TakeFloat with no parameters but the function requires 1."},
        {"TwoArgs", Boxed("Int32", &five), nullptr,
         "Calling function TwoArgs with 1 parameter but the function requires 2."},
        // A string for an int goes through reflection, which refuses it.
        {"TakeInt", NewScriptingString("7"), nullptr, "cannot be converted"},
    };
    for (const ArgumentCase& c : cases)
    {
        Journal().clear();
        // The recorder keeps its lines over the whole loop, so a case is judged by the increase:
        // exactly one more match than before the send. Cases with a null text compare 0 with 0.
        const size_t before = c.logged ? log.Count(c.logged) : 0;
        // True also for the refused cases: the result says that a method of that name was found,
        // not that it ran.
        EXPECT_TRUE(SendMessageToScripts(go, c.method, c.argument)) << c.method << ": a receiver either way";
        // A null in the table becomes an empty list, which requires that the method left no entry
        // at all.
        const std::vector<std::string> expected =
            c.received ? std::vector<std::string>{c.received} : std::vector<std::string>{};
        EXPECT_EQ(Journal(), expected) << c.method;
        EXPECT_EQ(c.logged ? log.Count(c.logged) : 0, c.logged ? before + 1 : 0) << c.method;
    }
}

TEST(SendMessage, AnExceptionIsLoggedAndDeliveryGoesOnAndCoroutinesStart)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Target");
    world.AddScript(go, "Receiver", Plan{"A", {}});
    world.AddScript(go, "Receiver", Plan{"B", {}});
    monotest::LogRecorder log;
    Journal().clear();
    SendMessageToScripts(go, "Boom", nullptr);
    // B's entry shows that the exception thrown by A's method did not end the delivery.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Boom", "B:Boom"}));
    EXPECT_EQ(log.Count("boom"), 2u);

    Journal().clear();
    SendMessageToScripts(go, "Routine", nullptr);
    // The first stretch of each coroutine runs inside the send itself, so step 0 is journaled
    // before any frame has passed. Step 1 needs the frame below.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Routine 0", "B:Routine 0"}));
    world.Frame();
    EXPECT_EQ(Count("A:Routine 1"), 1u) << "an IEnumerator result runs as a coroutine of the receiver";
    EXPECT_EQ(Count("B:Routine 1"), 1u);
}

TEST(Invoke, RunsLaterRepeatsAndCancelsByName)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Invoker");
    MonoBehaviour* r = world.AddScript(go, "Receiver", Plan{"R", {}});
    Journal().clear();
    // A delay of 0 still goes through the queue: the call runs in the next frame, not here.
    r->InvokeDelayed("Tick", 0.0f, 0.0f);
    EXPECT_TRUE(Journal().empty()) << "never during the call";
    world.Frame(0.1);
    EXPECT_EQ(Count("R:Tick"), 1u);
    world.Frames(3, 0.1);
    EXPECT_EQ(Count("R:Tick"), 1u) << "rate 0 runs once";

    Journal().clear();
    // Three calls are queued for one frame: a static method, a name with no entry expected, and an
    // instance method queued after the script was disabled. The unknown name must not keep the
    // other two from running.
    r->InvokeDelayed("StaticTick", 0.0f, 0.0f);
    r->InvokeDelayed("Nothing", 0.0f, 0.0f);
    r->SetEnabled(false);
    r->InvokeDelayed("Tick", 0.0f, 0.0f);
    world.Frame(0.1);
    EXPECT_EQ(Count("static:StaticTick"), 1u) << "static parameterless methods are found";
    EXPECT_EQ(Count("R:Tick"), 1u) << "a disabled behaviour is still invoked";
    r->SetEnabled(true);

    Journal().clear();
    // First due after 0.1 s and then every 0.1 s, over five frames of 0.1 s. The check asks for at
    // least four calls, because the float times and the double frame steps need not meet exactly
    // at the last one.
    r->InvokeDelayed("Tick", 0.1f, 0.1f);
    world.Frames(5, 0.1);
    EXPECT_GE(Count("R:Tick"), 4u);
    r->InvokeDelayed("Tick", 5.0f, 0.0f);
    r->InvokeDelayed("Ping", 0.2f, 0.0f);
    // At this point the repeating Tick, a Tick due in 5 s and a Ping due in 0.2 s are pending. The
    // name alone selects what is removed.
    r->CancelInvoke("Tick");
    // Removes the Tick entries of the earlier frames, which would otherwise be counted against the
    // cancel.
    Journal().clear();
    world.Frames(5, 0.1);
    EXPECT_EQ(Count("R:Tick"), 0u) << "both the repeating and the one-shot call are gone";
    EXPECT_EQ(Count("R:Ping"), 1u) << "calls of other names stay";
}

// The limit itself is refused: 0.00001 raises, while 0.00002 at the end is accepted. A rate of 0
// is not in the list because it means a single call.
TEST(Invoke, UnsuitableRepeatRatesRaiseAndQueueNothing)
{
    ScriptWorld world;
    MonoBehaviour* r = world.AddScript(world.NewGameObject("Invoker"), "Receiver", Plan{"R", {}});
    // The manager is reached through a global accessor and may hold other calls, so the checks
    // compare with this starting count instead of with 0.
    const size_t queued = GetDelayedCallManager().GetQueuedCount();
    for (float rate : {-1.0f, 0.000001f, 0.00001f})
    {
        bool raised = false;
        try
        {
            r->InvokeDelayed("Tick", 0.0f, rate);
        }
        catch (const ambrel::ManagedException& e)
        {
            raised = true;
            // The native exception carries the managed one. Its message field is read directly,
            // and the text must match in full.
            ambrel::Exception* managed = reinterpret_cast<ambrel::Exception*>(e.GetObject());
            EXPECT_EQ(ambrel::StringToUTF8(managed->message), "Invoke repeat rate has to be larger than 0.00001F)");
        }
        EXPECT_TRUE(raised) << rate;
    }
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), queued);
    // Just above the limit. No frame runs before the check, so the new call must still be waiting
    // in the queue.
    r->InvokeDelayed("Tick", 0.0f, 0.00002f);
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), queued + 1);
}

// Engine messages carry a typed payload. An int, a string and a bool each reach a parameter of the
// same type, while a managed object of another class is refused.
TEST(EngineMessages, ArgumentsByParameterTypeMismatchesRefusedCoroutinesStarted)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Target");
    MonoBehaviour* r = world.AddScript(go, "Receiver", Plan{"R", {}});
    monotest::LogRecorder log;
    Journal().clear();
    MessageData level = MessageData::Int(3);
    SendMessageToComponent(r, kOnLevelWasLoaded, level);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:Level 3"}));

    Journal().clear();
    MessageData text = MessageData::Managed(NewScriptingString("wall"));
    SendMessageToComponent(r, kOnControllerColliderHit, text);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:Hit wall"}));

    Journal().clear();
    // The receiver's own instance serves as a managed object that is not a String. The method must
    // stay uncalled, and the log must name both the expected and the actual type.
    MessageData wrong = MessageData::Managed(r->GetInstance());
    SendMessageToComponent(r, kOnControllerColliderHit, wrong);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(log.Count("OnControllerColliderHit couldn't be called because the expected parameter String "
                                  "doesn't match Receiver."),
              1u);

    Journal().clear();
    MessageData pause = MessageData::Bool(true);
    SendMessageToComponent(r, kOnApplicationPause, pause);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:Pause true"}));
    // The entry "Pause true" came during the send. The rest of the coroutine needs a frame to
    // resume.
    world.Frame();
    EXPECT_EQ(Count("R:Pause resumed"), 1u) << "a message method may be a coroutine";
}
