// A script's engine messages register by its members alone: the player loop
// and the engine's message dispatch reach them without a registration line,
// an inherited one once, an explicit line beside them adds nothing, and the
// engine-API table of messages names exactly the engine's own.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/MessageHandler.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/MouseEvents.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <algorithm>
#include <set>
#include <string>

namespace messagetest
{
using scripttest::Note;
using VeltoEngine::MonoBehaviour;

struct Unlisted : MonoBehaviour
{
    void Update() { Note(m_InstanceID, "Update"); }
    void FixedUpdate() { Note(m_InstanceID, "FixedUpdate"); }
    ambrel::Iterator Start()
    {
        Note(m_InstanceID, "Start 0");
        co_yield nullptr;
        Note(m_InstanceID, "Start 1");
    }
    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision)
    {
        Note(m_InstanceID, collision != nullptr ? "Collision" : "Collision null");
    }
    // The parameterless form of a message with an argument.
    void OnTriggerEnter2D() { Note(m_InstanceID, "Trigger"); }
    // Not a message: stays unregistered.
    void Helper() { Note(m_InstanceID, "Helper"); }
};

// A managed base's message is registered by the base, once.
struct BaseMover : MonoBehaviour
{
    void LateUpdate() { Note(m_InstanceID, "LateUpdate"); }
};
struct DerivedMover : BaseMover
{
};

// A plain C++ base is no managed class: its message registers for the class
// that has it.
struct PlainBase : MonoBehaviour
{
    void Update() { Note(m_InstanceID, "Update"); }
};
struct FromPlainBase : PlainBase
{
};

struct Listed : MonoBehaviour
{
    void Update() { Note(m_InstanceID, "Update"); }
};

// Every message of the table, in a form the engine takes.
#define MESSAGETEST_PLAIN(Name)                                                                                        \
    void Name() {}
#define MESSAGETEST_ARG(Name, Arg) MESSAGETEST_PLAIN(Name)
#define MESSAGETEST_ANY(Name) MESSAGETEST_PLAIN(Name)
#define MESSAGETEST_FIXED(Name, text, ...)                                                                             \
    void Name(__VA_ARGS__) {}
struct EveryMessage : MonoBehaviour
{
    VELTO_SCRIPT_MESSAGES(MESSAGETEST_PLAIN, MESSAGETEST_PLAIN, MESSAGETEST_ARG, MESSAGETEST_ANY, MESSAGETEST_FIXED)
};
} // namespace messagetest

AMBREL_MANAGED_NAME(messagetest::Unlisted, "Tests", "Unlisted")
AMBREL_MANAGED_NAME(messagetest::BaseMover, "Tests", "BaseMover")
AMBREL_MANAGED_NAME(messagetest::DerivedMover, "Tests", "DerivedMover")
AMBREL_MANAGED_NAME(messagetest::FromPlainBase, "Tests", "FromPlainBase")
AMBREL_MANAGED_NAME(messagetest::Listed, "Tests", "Listed")
AMBREL_MANAGED_NAME(messagetest::EveryMessage, "Tests", "EveryMessage")

AMBREL_REGISTER(ScriptMessageRegistrationTestClasses)
{
    using namespace ambrel;
    using namespace messagetest;
    const char* dll = "Assembly - Tests.dll";
    DefineClass<Unlisted>(dll, "Tests", "Unlisted").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<BaseMover>(dll, "Tests", "BaseMover").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<DerivedMover>(dll, "Tests", "DerivedMover").Parent("Tests", "BaseMover");
    DefineClass<FromPlainBase>(dll, "Tests", "FromPlainBase").Parent("VeltoEngine", "MonoBehaviour");
    // The explicit line comes after the one the member made, and Virtual()
    // still marks it.
    DefineClass<Listed>(dll, "Tests", "Listed")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Listed::Update>("Update")
        .Virtual();
    DefineClass<EveryMessage>(dll, "Tests", "EveryMessage").Parent("VeltoEngine", "MonoBehaviour");
}

using namespace scripttest;

namespace
{
size_t Count(const std::string& entry)
{
    return static_cast<size_t>(std::count(Journal().begin(), Journal().end(), entry));
}

std::vector<const ambrel::Method*> DeclaredMethods(const char* className, const char* name)
{
    std::vector<const ambrel::Method*> found;
    ambrel::Class* klass = ambrel::FindClassInAnyImage("Tests", className);
    if (klass == nullptr)
        return found;
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            found.push_back(m);
    return found;
}
} // namespace

TEST(ScriptMessageRegistration, MessagesFoundByMembersAreCalledByThePlayerLoopAndTheDispatch)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Ball");
    MonoBehaviour* script = world.AddScript(go, "Unlisted", Plan{"U", {}});
    ASSERT_NE(script, nullptr);
    Journal().clear();
    world.Frames(2);
    EXPECT_EQ(Count("U:Update"), 2u);
    EXPECT_GE(Count("U:FixedUpdate"), 1u);
    EXPECT_EQ(Count("U:Start 0"), 1u);
    EXPECT_EQ(Count("U:Start 1"), 1u) << "Start returning an iterator runs as a coroutine";
    EXPECT_EQ(Count("U:Helper"), 0u);
    EXPECT_TRUE(DeclaredMethods("Unlisted", "Helper").empty()) << "only messages register by themselves";

    Journal().clear();
    ambrel::Object* collision = ambrel::NewObject(ambrel::FindClassInAnyImage("VeltoEngine", "Collision2D"));
    MessageData data = MessageData::Managed(reinterpret_cast<ScriptingObjectPtr>(collision));
    SendMessageToComponent(script, kOnCollisionEnter2D, data);
    MessageData none = MessageData::Pointer(nullptr, kOnTriggerEnter2D.parameterType);
    SendMessageToComponent(script, kOnTriggerEnter2D, none);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"U:Collision", "U:Trigger"}));
}

TEST(ScriptMessageRegistration, AnInheritedMessageRegistersOnceAndIsCalledOnce)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Movers");
    world.AddScript(go, "DerivedMover", Plan{"D", {}});
    world.AddScript(go, "FromPlainBase", Plan{"P", {}});
    Journal().clear();
    world.Frames(3);
    EXPECT_EQ(Count("D:LateUpdate"), 3u);
    EXPECT_EQ(Count("P:Update"), 3u);
    EXPECT_EQ(DeclaredMethods("BaseMover", "LateUpdate").size(), 1u);
    EXPECT_TRUE(DeclaredMethods("DerivedMover", "LateUpdate").empty()) << "the managed base declares it";
    EXPECT_EQ(DeclaredMethods("FromPlainBase", "Update").size(), 1u) << "a plain C++ base is no managed class";
}

TEST(ScriptMessageRegistration, AnExplicitLineBesideTheMemberIsOneMethodCalledOnce)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Listed");
    world.AddScript(go, "Listed", Plan{"L", {}});
    Journal().clear();
    world.Frames(2);
    EXPECT_EQ(Count("L:Update"), 2u);
    const std::vector<const ambrel::Method*> update = DeclaredMethods("Listed", "Update");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_NE(update[0]->flags & ambrel::kMethodVirtual, 0) << "Virtual() marks the method of the line";
}

// The engine's tables against the engine API's: every named slot a script
// component can have, every engine message sent to scripts and every pointer
// message is found on a class that defines the table's messages, and the
// table names no other.
TEST(ScriptMessageRegistration, TheTableNamesExactlyTheEnginesMessages)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Every");
    MonoBehaviour* script = world.AddScript(go, "EveryMessage", Plan{"E", {}});
    ASSERT_NE(script, nullptr);
    MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);

    // Slots whose messages have no managed parameter types yet, and the
    // state machine behaviour's, which no MonoBehaviour receives.
    const std::set<int> outside = {
        kSlotOnSerializeNetworkView, kSlotOnNetworkInstantiate, kSlotOnStateEnter, kSlotOnStateExit,
        kSlotOnStateUpdate,          kSlotOnStateMove,          kSlotOnStateIK,    kSlotOnStateMachineEnter,
        kSlotOnStateMachineExit};
    std::set<std::string> engine;
    for (int slot = 0; slot < kScriptMessageSlotCount; ++slot)
    {
        if (outside.count(slot) != 0)
            continue;
        ScriptingMethodPtr method = cache->GetMethod(slot);
        EXPECT_NE(method, nullptr) << "slot " << slot << " has no message in the table";
        if (method != nullptr)
            engine.insert(ScriptingMethodGetName(method));
    }
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (int i = 0; i < registry.GetMessageCount(); ++i)
    {
        const EngineMessage& message = registry.GetMessage(i);
        if ((message.options & kMessageSendToScripts) == 0 || message.name == nullptr)
            continue;
        engine.insert(message.name);
        EXPECT_NE(cache->GetMethod(kScriptMessageSlotCount + i), nullptr) << message.name << " is not in the table";
    }

    // The pointer's messages go by name, with no argument.
    using VeltoEngine::SendMouseEvents;
    for (const char* name : {SendMouseEvents::kMouseDown, SendMouseEvents::kMouseDrag, SendMouseEvents::kMouseUp,
                             SendMouseEvents::kMouseUpAsButton, SendMouseEvents::kMouseEnter,
                             SendMouseEvents::kMouseOver, SendMouseEvents::kMouseExit})
    {
        engine.insert(name);
        EXPECT_TRUE(SendMessageToScripts(go, name, nullptr)) << name << " is not in the table";
    }

#define MESSAGETEST_NAME(Name, ...) #Name,
    const std::set<std::string> table = {VELTO_SCRIPT_MESSAGES(MESSAGETEST_NAME, MESSAGETEST_NAME, MESSAGETEST_NAME,
                                                               MESSAGETEST_NAME, MESSAGETEST_NAME)};
#undef MESSAGETEST_NAME
    EXPECT_EQ(table, engine);
}
