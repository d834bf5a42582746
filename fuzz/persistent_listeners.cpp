// Builds the stored listeners of an event from arbitrary bytes, as damaged
// scene data delivers them (unknown method names, modes out of range, argument
// kinds that fit no method, missing or destroyed targets, odd type names), and
// invokes the event: every listener resolves or is skipped, a failure leaves
// as a managed exception, nothing crashes.
#include "Platform/ambrel/ClassLibrary.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/engine-api/Events.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzevents
{
using VeltoEngine::EngineObject;

// Turns the input into up to 32 stored listeners on one event, with or without a float argument,
// and then invokes it. A small managed class supplies the methods to be called, one for each kind
// of argument, one with a return value and one that throws. A byte reader that yields zeros past
// the end feeds every choice, so a short input still completes its last listener. The runtime must
// be started before any managed object is made, and the listeners must be in the list before the
// event's own deserialisation step runs.
int gCalls = 0;

struct Target : EngineObject
{
    void NoArgs() { ++gCalls; }
    void TakesInt(int32_t) { ++gCalls; }
    void TakesFloat(float) { ++gCalls; }
    void TakesString(ambrel::String*) { ++gCalls; }
    void TakesBool(bool) { ++gCalls; }
    void TakesObject(EngineObject*) { ++gCalls; }
    void TakesTarget(Target*) { ++gCalls; }
    int32_t Returns() { return ++gCalls; }
    void Throws() { VeltoEngine::RaiseArgument("thrown by a listener"); }
};
} // namespace fuzzevents

AMBREL_MANAGED_NAME(fuzzevents::Target, "Fuzz", "Target")

AMBREL_REGISTER(FuzzPersistentListenerClasses)
{
    using fuzzevents::Target;
    // The names given here have to agree with the type name table below, where "Fuzz.Target,
    // FuzzEvents" is the entry that spells out both class and assembly.
    ambrel::DefineClass<Target>("FuzzEvents.dll", "Fuzz", "Target")
        .Parent("VeltoEngine", "Object")
        .Method<&Target::NoArgs>("NoArgs")
        .Method<&Target::TakesInt>("TakesInt")
        .Method<&Target::TakesFloat>("TakesFloat", ambrel::kMethodPrivate)
        .Method<&Target::TakesString>("TakesString")
        .Method<&Target::TakesBool>("TakesBool")
        .Method<&Target::TakesObject>("TakesObject")
        .Method<&Target::TakesTarget>("TakesTarget")
        .Method<&Target::Returns>("Returns")
        .Method<&Target::Throws>("Throws");
}

namespace
{
using namespace VeltoEngine::Events;
using fuzzevents::Target;

// Only its address matters: it serves as the non-null native pointer of a live target.
int gNative = 0;
const char* const kNames[] = {"NoArgs",      "TakesInt",    "TakesFloat", "TakesString", "TakesBool",
                              "TakesObject", "TakesTarget", "Returns",    "Throws",      "Missing"};
const char* const kTypeNames[] = {
    "", "Fuzz.Target, FuzzEvents", "VeltoEngine.Object", "Fuzz.Target", "System.Int32", "No.Such, Thing"};

bool Start()
{
    return managedfuzz::StartManagedRuntime("velto-fuzz-listeners");
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Puts the first byte highest, so 00 00 01 02 gives 258. The shifting is done unsigned, so a
    // large first byte cannot overflow a signed value.
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
    std::string Text()
    {
        // Lengths run from 0 to 23, and the characters may be any bytes, zero included.
        const size_t length = Byte() % 24;
        std::string s;
        for (size_t i = 0; i < length; ++i)
            s.push_back(static_cast<char>(Byte()));
        return s;
    }
};

Target* NewTarget(bool live)
{
    auto* t = static_cast<Target*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<Target>()));
    t->m_InstanceID = 7;
    // A target without a native pointer plays the destroyed object: the managed part exists while
    // the native part is gone.
    t->m_CachedPtr = live ? &gNative : nullptr;
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Start())
        __builtin_trap();
    Reader in{data, size};
    // Shared by all listeners of this input: a live target, a destroyed one and none.
    VeltoEngine::EngineObject* targets[] = {NewTarget(true), NewTarget(false), nullptr};
    ambrel::Class* single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    PersistentEventBase* event =
        (in.Byte() & 1) ? static_cast<PersistentEventBase*>(NewPersistentEvent()) : NewPersistentEvent({single});
    // The end of the input is tested only between listeners. One that starts on the last byte gets
    // zeros for the rest, which means mode 0 and null for neither string.
    for (int n = 0; in.More() && n < 32; ++n)
    {
        auto* p =
            static_cast<PersistentListener*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<PersistentListener>()));
        p->Ctor();
        const uint8_t pick = in.Byte();
        // The signed remainder gives -8 to 8, so negative modes occur too: byte 0xFF becomes -1
        // and 0x80 becomes -2.
        p->m_Mode = static_cast<ListenerMode>(static_cast<int8_t>(in.Byte()) % 9);
        p->m_Target = targets[pick % 3];
        p->m_CallState = in.Byte() % 3;
        // One byte chooses both target and name. For 0x25 (37), 37 % 3 is 1, the destroyed target,
        // and 37 >> 2 is 9, "Missing". With the top bit set the name comes from the input instead.
        const std::string name = (pick & 0x80) ? in.Text() : kNames[(pick >> 2) % 10];
        p->m_MethodName = ambrel::NewString(name.c_str(), name.size());
        ListenerArguments* a = p->m_Arguments;
        a->m_IntArgument = in.Int();
        // Copying the bits lets any float pattern through, NaN and infinities included.
        const int32_t bits = in.Int();
        std::memcpy(&a->m_FloatArgument, &bits, sizeof bits);
        a->m_BoolArgument = in.Byte() & 1;
        // Bit 0x80 takes the type name from the input, 0x40 makes it null and 0x20 makes the
        // string argument null. The same byte also picks the table entry and the object: 9 gives
        // "Fuzz.Target" and the destroyed target.
        const uint8_t kind = in.Byte();
        const std::string typeName = (kind & 0x80) ? in.Text() : kTypeNames[kind % 6];
        a->m_ObjectArgumentAssemblyTypeName = (kind & 0x40) ? nullptr : ambrel::NewString(typeName.c_str());
        a->m_ObjectArgument = targets[(kind >> 3) % 3];
        a->m_StringArgument = (kind & 0x20) ? nullptr : ambrel::NewString(name.c_str());
        a->OnAfterDeserialize();
        ambrel::ListAdd(event->m_PersistentListenerGroup->m_ListenerList, p);
    }
    event->OnAfterDeserialize();
    // The second round invokes an event that has already been invoked once. The try block is
    // inside the loop, so an exception in the first round does not prevent the second.
    for (int round = 0; round < 2; ++round)
        try
        {
            // The class tells which kind was made above, as the cast must match it; the other kind
            // was built for one Single and gets one float.
            if (event->klass == VeltoEngine::ManagedClassOf<PersistentEvent>())
                static_cast<PersistentEvent*>(event)->Invoke();
            else
                Invoke(static_cast<PersistentEventN*>(event), 1.5f);
        }
        catch (const ambrel::ManagedException&)
        {
        }
    return 0;
}
