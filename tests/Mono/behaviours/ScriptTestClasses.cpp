// The test scripts: each message notes itself in the journal and then does
// what the behaviour's plan says.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <string>

namespace scripttest
{
using VeltoEngine::MonoBehaviour;

// Only this script goes through Perform, so a Plan's hooks and actions take effect here. The other
// classes in this file call Note, where a plan supplies nothing but the label: Action::Throw for
// "Update" raises from Probe, while on FixedProbe the same plan just sets the journal prefix.
struct Probe : MonoBehaviour
{
    void Awake() { Perform(m_InstanceID, "Awake"); }
    void OnEnable() { Perform(m_InstanceID, "OnEnable"); }
    void Start() { Perform(m_InstanceID, "Start"); }
    void Update() { Perform(m_InstanceID, "Update"); }
    void LateUpdate() { Perform(m_InstanceID, "LateUpdate"); }
    void OnDisable() { Perform(m_InstanceID, "OnDisable"); }
    void OnDestroy() { Perform(m_InstanceID, "OnDestroy"); }
};

// Journals both loops without acting on them, so the order of the lines shows how fixed steps and
// frame updates interleave.
struct FixedProbe : MonoBehaviour
{
    void FixedUpdate() { Note(m_InstanceID, "FixedUpdate"); }
    void Update() { Note(m_InstanceID, "Update"); }
};

struct StartOnly : MonoBehaviour
{
    void Start() { Note(m_InstanceID, "Start"); }
};

// Update is registered like any other message but leaves no journal line, so the journal can't
// show whether it was called.
struct EmptyUpdate : MonoBehaviour
{
    void Update() {}
};

struct Receiver : MonoBehaviour
{
    void Ping() { Note(m_InstanceID, "Ping"); }
    // std::to_string writes a float with six decimals, so 1.5 is journaled as "TakeFloat
    // 1.500000".
    void TakeFloat(float value) { Note(m_InstanceID, "TakeFloat " + std::to_string(value)); }
    void TakeInt(int32_t value) { Note(m_InstanceID, "TakeInt " + std::to_string(value)); }
    void TakeString(ambrel::String* value) { Note(m_InstanceID, "TakeString " + ambrel::StringToUTF8(value)); }
    // The parameters are unnamed and not noted: a line here proves the call, not the values
    // passed.
    void TwoArgs(int32_t, int32_t) { Note(m_InstanceID, "TwoArgs"); }
    // There is no instance, so ID 0 is passed: Note labels it "static", and BindPending ignores
    // it, which leaves a waiting plan for the real script.
    static void StaticPing() { Note(0, "StaticPing"); }
    void Boom()
    {
        // Noted before raising, so the journal shows that the body ran even though the call ends
        // in an exception.
        Note(m_InstanceID, "Boom");
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "boom"));
    }
    ambrel::Iterator Routine()
    {
        Note(m_InstanceID, "Routine 0");
        // Splits the method in two: "Routine 1" appears only if something advances the iterator
        // again after this yield.
        co_yield nullptr;
        Note(m_InstanceID, "Routine 1");
    }
    void Tick() { Note(m_InstanceID, "Tick"); }
    void OnControllerColliderHit(ambrel::String* hit) { Note(m_InstanceID, "Hit " + ambrel::StringToUTF8(hit)); }
    void OnLevelWasLoaded(int32_t level) { Note(m_InstanceID, "Level " + std::to_string(level)); }
    // A message that is itself an iterator. Calling it is not enough to get "Pause resumed"; the
    // result has to be run as a coroutine and advanced past the yield.
    ambrel::Iterator OnApplicationPause(bool paused)
    {
        Note(m_InstanceID, paused ? "Pause true" : "Pause false");
        co_yield nullptr;
        Note(m_InstanceID, "Pause resumed");
    }
    static void StaticTick() { Note(0, "StaticTick"); }
};

// Adds nothing, here or in its registration, so a method found on this class must have come from a
// lookup that walks up to Receiver.
struct DerivedReceiver : Receiver
{
};

// A stored managed Coroutine outliving its coroutine (a C++ static is a root).
ManagedCoroutine* gKept = nullptr;
// Returns a reference so that ScriptWorld's destructor can clear the static as well as read it.
ManagedCoroutine*& KeptCoroutine()
{
    return gKept;
}
// The same object seen as the engine API's type. The casts here and in Keep convert nothing, so
// ManagedCoroutine must keep the memory layout of VeltoEngine::Coroutine.
VeltoEngine::Coroutine* Kept()
{
    return reinterpret_cast<VeltoEngine::Coroutine*>(gKept);
}
// One slot serves all routines: a second call replaces the coroutine stored by the first.
void Keep(VeltoEngine::Coroutine* c)
{
    gKept = reinterpret_cast<ManagedCoroutine*>(c);
}

struct Routines : MonoBehaviour
{
    // Looks the class up by name and only allocates the object. A wait that carries a duration
    // needs its Ctor called by the routine before it is yielded.
    ambrel::Object* NewYield(const char* name)
    {
        return ambrel::NewObject(ambrel::FindClassInAnyImage("VeltoEngine", name));
    }
    ambrel::Iterator YieldNull()
    {
        Note(m_InstanceID, "null 0");
        co_yield nullptr;
        Note(m_InstanceID, "null 1");
        co_yield nullptr;
        Note(m_InstanceID, "null 2");
    }
    ambrel::Iterator YieldSeconds()
    {
        Note(m_InstanceID, "seconds 0");
        auto* wait = static_cast<VeltoEngine::WaitForSeconds*>(NewYield("WaitForSeconds"));
        // The duration must be set before the yield hands the object over. With ScriptWorld's
        // default frame of 0.02, half a second is about 25 frames.
        wait->Ctor(0.5f);
        co_yield wait;
        Note(m_InstanceID, "seconds 1");
    }
    ambrel::Iterator YieldZeroSeconds()
    {
        Note(m_InstanceID, "zero 0");
        auto* wait = static_cast<VeltoEngine::WaitForSeconds*>(NewYield("WaitForSeconds"));
        wait->Ctor(0.0f);
        // Even a wait of zero suspends the iterator here, so "zero 1" can't be noted in the same
        // step as "zero 0".
        co_yield wait;
        Note(m_InstanceID, "zero 1");
    }
    ambrel::Iterator YieldFixed()
    {
        Note(m_InstanceID, "fixed 0");
        co_yield NewYield("WaitForFixedUpdate");
        Note(m_InstanceID, "fixed 1");
    }
    ambrel::Iterator YieldEndOfFrame()
    {
        Note(m_InstanceID, "end 0");
        co_yield NewYield("WaitForEndOfFrame");
        Note(m_InstanceID, "end 1");
    }
    ambrel::Iterator YieldInt()
    {
        Note(m_InstanceID, "int 0");
        int32_t value = 5;
        // A boxed 5 is an object but neither a wait instruction nor a coroutine, so it exercises
        // what the scheduler does with a value it has no rule for.
        co_yield ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
        Note(m_InstanceID, "int 1");
    }
    ambrel::Iterator Inner()
    {
        Note(m_InstanceID, "inner 0");
        co_yield nullptr;
        Note(m_InstanceID, "inner 1");
    }
    ambrel::Iterator YieldCoroutine()
    {
        Note(m_InstanceID, "outer 0");
        // Inner becomes a coroutine of its own and the outer one yields its handle, so "inner 0"
        // can't come before "outer 0".
        co_yield StartCoroutine_Auto(Inner().ToEnumerator());
        Note(m_InstanceID, "outer 1");
    }
    ambrel::Iterator EndsAtOnce()
    {
        Note(m_InstanceID, "ends");
        // Without a co_return or co_yield the body would be an ordinary function, not a coroutine;
        // this one finishes without ever yielding.
        co_return;
    }
    ambrel::Iterator Throws()
    {
        Note(m_InstanceID, "throws 0");
        co_yield nullptr;
        // Raised after the yield, so the exception leaves the step that resumes the iterator, with
        // "throws 0" already in the journal.
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "in step"));
    }
    // Keeps a coroutine that finishes after one frame.
    ambrel::Iterator KeepShort() { co_yield nullptr; }
    // KeepShort yields once, so it is still unfinished after its first step. It ends later while
    // gKept still points to its managed object, the state that YieldFinishedMany and WaitOnKept
    // need.
    void StartKept() { Keep(StartCoroutine_Auto(KeepShort().ToEnumerator())); }
    // Yields the finished kept coroutine again and again.
    ambrel::Iterator YieldFinishedMany()
    {
        // The yielded coroutine has already ended if StartKept ran and a frame passed. With 100000
        // rounds, a scheduler that resumed the iterator by a nested call each time could exhaust
        // the stack.
        for (int i = 0; i < 100000; ++i)
            co_yield Kept();
        Note(m_InstanceID, "many done");
    }
    ambrel::Iterator StopsItself()
    {
        Note(m_InstanceID, "stops 0");
        // Gives StartStopsItself time to store the handle. If the first step runs inside
        // StartCoroutine_Auto, Keep has not been called yet, and Kept() would still return the
        // earlier coroutine or null.
        co_yield nullptr;
        // Stopping does not unwind the running body: the step goes on to its next yield, so "stops
        // 1" is still noted, and "stops 2" would need another resume.
        StopCoroutine_Auto(Kept());
        Note(m_InstanceID, "stops 1");
        co_yield nullptr;
        Note(m_InstanceID, "stops 2");
    }
    ambrel::Iterator WaitOnKept()
    {
        Note(m_InstanceID, "wait 0");
        // Reads the slot when this step runs, so the coroutine to wait for must be kept
        // beforehand; with an empty slot this yields null.
        co_yield Kept();
        Note(m_InstanceID, "wait 1");
    }
    void StartStopsItself() { Keep(StartCoroutine_Auto(StopsItself().ToEnumerator())); }
};
} // namespace scripttest

namespace scripttest
{
// A data object: no game object, named by its own m_Name.
struct Settings : VeltoEngine::ScriptableObject
{
    // These use Note rather than Perform, so a data object can be labelled by a plan but never
    // acts on one.
    void Awake() { Note(m_InstanceID, "Awake"); }
    void OnEnable() { Note(m_InstanceID, "OnEnable"); }
    void OnDisable() { Note(m_InstanceID, "OnDisable"); }
    void OnDestroy() { Note(m_InstanceID, "OnDestroy"); }
};

// A constructor that sets one field and then throws.
struct Fragile : MonoBehaviour
{
    int32_t before;
    int32_t after;
    void Ctor()
    {
        // Set before the raise, while after is never written: a half-built object shows before ==
        // 1 and after as allocation left it.
        before = 1;
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "in ctor"));
    }
};
} // namespace scripttest

// Each pair of strings must equal the namespace and name given to DefineClass below for the same
// type.
AMBREL_MANAGED_NAME(scripttest::Settings, "Tests", "Settings")
AMBREL_MANAGED_NAME(scripttest::Fragile, "Tests", "Fragile")
AMBREL_MANAGED_NAME(scripttest::Probe, "Tests", "Probe")
AMBREL_MANAGED_NAME(scripttest::FixedProbe, "Tests", "FixedProbe")
AMBREL_MANAGED_NAME(scripttest::StartOnly, "Tests", "StartOnly")
AMBREL_MANAGED_NAME(scripttest::EmptyUpdate, "Tests", "EmptyUpdate")
AMBREL_MANAGED_NAME(scripttest::Receiver, "Tests", "Receiver")
AMBREL_MANAGED_NAME(scripttest::DerivedReceiver, "Tests", "DerivedReceiver")
AMBREL_MANAGED_NAME(scripttest::Routines, "Tests", "Routines")

AMBREL_REGISTER(ScriptBehaviourTestClasses)
{
    using namespace ambrel;
    using namespace scripttest;
    // Must be the same name that ScriptClass searches and ScriptWorld opens as an image; otherwise
    // none of these classes is found.
    const char* dll = "Assembly - Tests.dll";
    // Managed lookup sees only what is registered here. A message method added to a struct also
    // needs a Method line, under the exact name the engine looks for.
    DefineClass<Probe>(dll, "Tests", "Probe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Probe::Awake>("Awake")
        .Method<&Probe::OnEnable>("OnEnable")
        .Method<&Probe::Start>("Start")
        .Method<&Probe::Update>("Update")
        .Method<&Probe::LateUpdate>("LateUpdate")
        .Method<&Probe::OnDisable>("OnDisable")
        .Method<&Probe::OnDestroy>("OnDestroy");
    DefineClass<Settings>(dll, "Tests", "Settings")
        .Parent("VeltoEngine", "ScriptableObject")
        .Method<&Settings::Awake>("Awake")
        .Method<&Settings::OnEnable>("OnEnable")
        .Method<&Settings::OnDisable>("OnDisable")
        .Method<&Settings::OnDestroy>("OnDestroy");
    // The only script here with a registered constructor.
    DefineClass<Fragile>(dll, "Tests", "Fragile")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("before", &Fragile::before)
        .Field("after", &Fragile::after)
        .Method<&Fragile::Ctor>(".ctor");
    DefineClass<FixedProbe>(dll, "Tests", "FixedProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&FixedProbe::FixedUpdate>("FixedUpdate")
        .Method<&FixedProbe::Update>("Update");
    DefineClass<StartOnly>(dll, "Tests", "StartOnly")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&StartOnly::Start>("Start");
    DefineClass<EmptyUpdate>(dll, "Tests", "EmptyUpdate")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&EmptyUpdate::Update>("Update");
    DefineClass<Receiver>(dll, "Tests", "Receiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Receiver::Ping>("Ping")
        .Method<&Receiver::TakeFloat>("TakeFloat")
        .Method<&Receiver::TakeInt>("TakeInt")
        .Method<&Receiver::TakeString>("TakeString")
        .Method<&Receiver::TwoArgs>("TwoArgs")
        .Method<&Receiver::StaticPing>("StaticPing")
        .Method<&Receiver::Boom>("Boom")
        .Method<&Receiver::Routine>("Routine")
        .Method<&Receiver::Tick>("Tick")
        .Method<&Receiver::StaticTick>("StaticTick")
        .Method<&Receiver::OnControllerColliderHit>("OnControllerColliderHit")
        .Method<&Receiver::OnLevelWasLoaded>("OnLevelWasLoaded")
        .Method<&Receiver::OnApplicationPause>("OnApplicationPause");
    // The parent is named by strings, and Receiver lives in "Tests", not in the engine's
    // namespace.
    DefineClass<DerivedReceiver>(dll, "Tests", "DerivedReceiver").Parent("Tests", "Receiver");
    // Every iterator and starter method is listed because tests call them by name; NewYield is a
    // plain C++ helper and stays out.
    DefineClass<Routines>(dll, "Tests", "Routines")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Routines::YieldNull>("YieldNull")
        .Method<&Routines::YieldSeconds>("YieldSeconds")
        .Method<&Routines::YieldZeroSeconds>("YieldZeroSeconds")
        .Method<&Routines::YieldFixed>("YieldFixed")
        .Method<&Routines::YieldEndOfFrame>("YieldEndOfFrame")
        .Method<&Routines::YieldInt>("YieldInt")
        .Method<&Routines::Inner>("Inner")
        .Method<&Routines::YieldCoroutine>("YieldCoroutine")
        .Method<&Routines::EndsAtOnce>("EndsAtOnce")
        .Method<&Routines::Throws>("Throws")
        .Method<&Routines::KeepShort>("KeepShort")
        .Method<&Routines::StartKept>("StartKept")
        .Method<&Routines::YieldFinishedMany>("YieldFinishedMany")
        .Method<&Routines::StopsItself>("StopsItself")
        .Method<&Routines::StartStopsItself>("StartStopsItself")
        .Method<&Routines::WaitOnKept>("WaitOnKept");
}
