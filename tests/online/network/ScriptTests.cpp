// Scripts on the network: an instantiated hierarchy's views take the sent
// IDs and its scripts hear "OnNetworkInstantiate"; a script observed by a
// view serializes its own state through the managed bit stream; call
// parameters of managed types reach a script method.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkScripting.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Networking.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nettest
{
// One list shared by all script methods here. It outlives each test, so SetUp clears it, and tests
// that loop over cases clear it again per case.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

std::string Text(const VeltoEngine::NetworkViewID& id)
{
    return std::to_string(id.a) + "/" + std::to_string(id.b) + "/" + std::to_string(id.c);
}

struct Spawned : VeltoEngine::MonoBehaviour
{
    // Leaves one line per call, such as "spawned 12 from 1 view 0/0/0 stamped". The instance ID in
    // it tells the clone's script from the prefab's.
    void OnNetworkInstantiate(VeltoEngine::NetworkMessageInfo info)
    {
        Heard().push_back("spawned " + std::to_string(m_InstanceID) + " from " + std::to_string(info.m_Sender.index) +
                          " view " + Text(info.m_ViewID) + (info.m_TimeStamp > 0.0 ? " stamped" : " unstamped"));
    }
};

// Its state: a counter, a speed (to 0.01) and a place.
struct Mover : VeltoEngine::MonoBehaviour
{
    int32_t count;
    float speed;
    VeltoEngine::Vector3 where;
    // One method serves both directions: the Serialize calls take the fields by reference, so the
    // sender's values are read and the receiver's are overwritten. Both sides run the calls in the
    // same order, which is what keeps the values matched to their fields.
    void OnSerializeNetworkView(VeltoEngine::BitStream* stream, VeltoEngine::NetworkMessageInfo)
    {
        stream->SerializeInt(count);
        stream->SerializeFloatTolerance(speed, 0.01f);
        stream->SerializeVector3(where);
        // The pointer is kept past the call so that a test can look at the stream object once the
        // engine is done with it. Whichever Mover serialized last, sender or receiver, is the one
        // that set it.
        s_Kept = stream;
    }
    static VeltoEngine::BitStream* s_Kept;
};
VeltoEngine::BitStream* Mover::s_Kept = nullptr;

// Takes the stream alone.
struct Counter : VeltoEngine::MonoBehaviour
{
    int32_t count;
    void OnSerializeNetworkView(VeltoEngine::BitStream* stream) { stream->SerializeInt(count); }
};

struct Receiver : VeltoEngine::MonoBehaviour
{
    // The parameter order is the order in which the caller must write the values into the stream.
    // The message info comes last and is not written by the caller: the invoking side fills it in.
    void Take(int32_t n, float f, ambrel::String* s, bool b, VeltoEngine::Vector3 v, VeltoEngine::Quaternion q,
              VeltoEngine::NetworkViewID id, VeltoEngine::NetworkPlayer p, VeltoEngine::NetworkMessageInfo info)
    {
        Heard().push_back(std::to_string(n) + " " + std::to_string(f) + " " + ambrel::StringToUTF8(s) + " " +
                          (b ? "yes" : "no") + " " + std::to_string(v.z) + " " + std::to_string(q.w) + " " + Text(id) +
                          " " + std::to_string(p.index) + " from " + std::to_string(info.m_Sender.index));
    }
    // Ends each int with a comma and each point's y with a semicolon, so the text shows both the
    // lengths and where one array stops: {5, -6, 7} and one point with y 9.5 give
    // "5,-6,7,9.500000;".
    void TakeArrays(ambrel::ArrayOf<int32_t>* values, ambrel::ArrayOf<VeltoEngine::Vector3>* points)
    {
        std::string text;
        for (int32_t v : *values)
            text += std::to_string(v) + ",";
        for (const VeltoEngine::Vector3& p : *points)
            text += std::to_string(p.y) + ";";
        Heard().push_back(text);
    }
    void TakeInfo(VeltoEngine::NetworkMessageInfo info)
    {
        Heard().push_back("info " + Text(info.m_ViewID) + " " + std::to_string(info.m_Sender.index));
    }
    void TakeInt(int32_t n) { Heard().push_back("int " + std::to_string(n)); }
    // This method and TakeObject have parameter types the stream invocation refuses, so their
    // words must never show up in Heard.
    void TakeTexts(ambrel::ArrayOf<ambrel::String*>*) { Heard().push_back("texts"); }
    void TakeObject(ambrel::Object*) { Heard().push_back("object"); }
};
} // namespace nettest

// Namespace and class name here are the same strings that DefineClass registers below and that the
// fixture looks up; a rename has to change all of them together.
AMBREL_MANAGED_NAME(nettest::Spawned, "NetTests", "Spawned")
AMBREL_MANAGED_NAME(nettest::Mover, "NetTests", "Mover")
AMBREL_MANAGED_NAME(nettest::Counter, "NetTests", "Counter")
AMBREL_MANAGED_NAME(nettest::Receiver, "NetTests", "Receiver")

AMBREL_REGISTER(NetworkScriptTestClasses)
{
    using namespace ambrel;
    using namespace nettest;
    // SetUp opens the assembly under this name and AddScript and Method search in it, so the three
    // spellings must agree.
    const char* dll = "Assembly - NetTests.dll";
    DefineClass<Spawned>(dll, "NetTests", "Spawned")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Spawned::OnNetworkInstantiate>("OnNetworkInstantiate");
    DefineClass<Mover>(dll, "NetTests", "Mover")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("count", &Mover::count)
        .Field("speed", &Mover::speed)
        .Field("where", &Mover::where)
        .Method<&Mover::OnSerializeNetworkView>("OnSerializeNetworkView");
    DefineClass<Counter>(dll, "NetTests", "Counter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("count", &Counter::count)
        .Method<&Counter::OnSerializeNetworkView>("OnSerializeNetworkView");
    DefineClass<Receiver>(dll, "NetTests", "Receiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Receiver::Take>("Take")
        .Method<&Receiver::TakeArrays>("TakeArrays")
        .Method<&Receiver::TakeInfo>("TakeInfo")
        .Method<&Receiver::TakeInt>("TakeInt")
        .Method<&Receiver::TakeTexts>("TakeTexts")
        .Method<&Receiver::TakeObject>("TakeObject");
}

using namespace network_test;
using nettest::Heard;
using velto::test::ScopedLogCapture;

namespace
{
// Sets up the scripting side for each test and remembers the game objects made, by instance ID, so
// that TearDown can destroy what is left.
class NetworkScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        monotest::StartBridgeForTests();
        images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - NetTests.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
        // Passes the addresses of two fixture members, which is why TearDown sets both tables back
        // to null before the fixture goes away.
        SetScriptingManagerTables(&images, &common);
        {
            // The capture's scope covers only the filling of the table, so it has ended before a
            // test starts a capture of its own.
            objects_test::LogCapture quiet;
            FillCommonScriptingClasses(common);
        }
        ASSERT_NE(common.bitStream, nullptr);
        ASSERT_NE(common.networkMessageInfo, nullptr);
        Heard().clear();
        nettest::Mover::s_Kept = nullptr;
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because an object may be gone already, such as a clone
        // the test destroyed itself. Its ID then looks up as null and is skipped.
        for (InstanceID id : objects)
            if (Object* go = Object::IDToPointer(id))
                objects_test::DestroyNow(go);
        SetScriptingManagerTables(nullptr, nullptr);
    }
    Velto::GameObject& NewObject(const char* name, bool active = true)
    {
        Velto::GameObject& go = objects_test::NewGameObject(name, active);
        objects.push_back(go.GetInstanceID());
        return go;
    }
    // The class is checked with EXPECT since a function that returns a reference cannot use
    // ASSERT. className must be one of the classes registered above.
    MonoBehaviour& AddScript(Velto::GameObject& go, const char* className)
    {
        ScriptingClassPtr klass = FindScriptingClass("Assembly - NetTests.dll", "NetTests", className);
        EXPECT_NE(klass, nullptr) << className;
        MonoBehaviour* script = CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
        EXPECT_NE(script, nullptr) << className;
        return *script;
    }
    ScriptingMethodPtr Method(const char* name)
    {
        // The -1 leaves the parameter count open: the same lookup finds Take with nine parameters
        // and TakeInt with one. Receiver has no overloads, so the name alone decides.
        return FindScriptingMethod(FindScriptingClass("Assembly - NetTests.dll", "NetTests", "Receiver"), name, -1);
    }

    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    std::vector<InstanceID> objects;
};

// The script's managed object.
template <class T> T& Managed(MonoBehaviour& behaviour)
{
    // The cast is unchecked: T must be the class the script was added with. The reference goes
    // straight to the managed object's fields, so a test can set state on one peer and watch it on
    // the other without any accessor.
    return *reinterpret_cast<T*>(GetOrCreateScriptingObject(&behaviour));
}

// Writes the parameters of "__RPCNetworkInstantiate" by hand, so a test can send ID lists that do
// not fit the prefab or do not belong to the sender. The order of the writes is the format the
// server reads; a value moved or left out shifts everything after it.
raknet::BitStream InstantiateCall(const NetworkGUID& guid, const std::vector<NetworkViewID>& ids)
{
    raknet::BitStream s;
    s.WriteInt32(0); // group
    for (uint32_t w : guid.data)
        s.WriteUInt32(w);
    s.WriteUInt8(255);
    // Three floats for a place, then four for a rotation with w last, here the identity.
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        s.WriteFloat(v);
    // The count goes first so the reader knows how many IDs follow. An empty list writes 0 and
    // nothing more.
    s.WriteUInt32(static_cast<uint32_t>(ids.size()));
    for (const NetworkViewID& id : ids)
        id.Write(s);
    return s;
}

// The clones of a prefab: the other game objects whose name starts with the
// prefab's.
std::vector<Velto::GameObject*> Clones(const Velto::GameObject& prefab)
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassGameObject, all, false);
    std::vector<Velto::GameObject*> found;
    for (Object* o : all)
    {
        auto* go = static_cast<Velto::GameObject*>(o);
        // rfind with position 0 is a prefix test. The parent check keeps children out: "networked
        // child" also starts with "networked", but it hangs below a root and must not count as a
        // clone.
        if (go != &prefab && std::string(go->GetName()).rfind(prefab.GetName(), 0) == 0 &&
            go->GetTransform().GetParent() == nullptr)
            found.push_back(go);
    }
    return found;
}

NetworkView& ViewOf(Velto::GameObject& go)
{
    // The object must have a view, since the result is dereferenced without a check.
    return *go.QueryComponent<NetworkView>();
}

Velto::GameObject& ChildOf(Velto::GameObject& go)
{
    // Takes the first child only and needs one to exist.
    return go.GetTransform().GetChild(0).GetGameObject();
}
} // namespace

// A prefab with a view on its root (with a script) and one on its child:
// the clone's views take the sent IDs depth first, join the manager as the
// sender's views with their stored fields cloned, and the script hears the instantiation from the sender.
// Too many or too few IDs log the mismatch; a view left without one keeps
// the zero ID.
TEST_F(NetworkScripts, AnInstantiatedHierarchysViewsTakeTheSentIDsAndItsScriptsHearIt)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    Velto::GameObject& prefab = NewObject("networked", false);
    Velto::GameObject& child = NewObject("networked child", false);
    // With the child attached, depth first order is root, then child, so the first sent ID belongs
    // to the root's view and the second to the child's.
    objects_test::TransformOf(child).SetParent(&objects_test::TransformOf(prefab), kLocalPositionStays);
    // Added without AddView, so the test gives the prefab's view no manager. The manager expected
    // on the clone is therefore not a copy of one set here.
    NetworkView& stored = objects_test::AddTestComponent<NetworkView>(prefab);
    // The two stored fields are cloned differently: the mode is copied as it is, while the
    // observed transform must become the clone's own instead of pointing back at the prefab.
    stored.SetStateSynchronization(2);
    stored.SetObserved(&objects_test::TransformOf(prefab));
    AddScript(prefab, "Spawned");
    objects_test::AddTestComponent<NetworkView>(child);
    NetworkGUID guid;
    // The value has no meaning of its own; the GUID only has to be the same in AddNetworkPrefab
    // and in the call.
    guid.data[3] = 9;
    server.manager->AddNetworkPrefab(guid, &prefab);
    ViewIDBatchAllocator& ids = client.manager->GetViewIDAllocator();
    // The IDs come from the client's allocator because the client sends the call, and the server
    // refuses IDs that belong to another player.
    const std::vector<NetworkViewID> two = {ids.AllocateViewID(), ids.AllocateViewID()};
    const NetworkViewID third = ids.AllocateViewID();
    // For the two views: an exact fit, one ID too many, and one too few, where the child's view
    // goes without. The first two cases use the same IDs, which works because each round destroys
    // its clone.
    const struct
    {
        std::vector<NetworkViewID> ids;
        bool mismatch;
    } cases[] = {{two, false}, {{two[0], two[1], third}, true}, {{third}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ids.size());
        Heard().clear();
        ScopedLogCapture capture;
        // Taken before the call, since calls buffered in earlier rounds may still be in the list.
        // Waiting for a non-empty list would then end at once in the second round.
        size_t buffered = server.manager->GetBufferedCalls().size();
        raknet::BitStream call = InstantiateCall(guid, c.ids);
        // Sending a time is what makes the script hear "stamped"; the other tests that send this
        // call pass null.
        uint64_t now = raknet::GetTimeMS();
        ASSERT_TRUE(client.manager->GetPeer().Call("__RPCNetworkInstantiate", &call, raknet::kHighPriority,
                                                   raknet::kReliableOrdered, 0, client.manager->GetServerAddress(),
                                                   false, &now));
        // Only the server is pumped below, so the client's queued call has to be pushed out here.
        client.manager->GetPeer().FlushSends();
        ASSERT_TRUE(Pump({server.manager}, [&] { return server.manager->GetBufferedCalls().size() > buffered; }));
        std::vector<Velto::GameObject*> clones = Clones(prefab);
        // Exactly one clone per round, as the previous round's was destroyed at its end.
        ASSERT_EQ(clones.size(), 1u);
        Velto::GameObject& clone = *clones[0];
        // Registered before the checks below, so an ASSERT that leaves the test early still has
        // the clone destroyed in TearDown.
        objects.push_back(clone.GetInstanceID());
        NetworkView& root = ViewOf(clone);
        NetworkView& below = ViewOf(ChildOf(clone));
        EXPECT_EQ(root.GetViewID(), c.ids[0]);
        // In the third case only the root gets an ID, so the child's view is compared with a
        // default one.
        EXPECT_EQ(below.GetViewID(), c.ids.size() > 1 ? c.ids[1] : NetworkViewID());
        EXPECT_EQ(root.GetManager(), server.manager);
        EXPECT_EQ(root.GetStateSynchronization(), 2) << "stored fields are cloned";
        EXPECT_EQ(root.GetObservedInstanceID(), clone.GetTransform().GetInstanceID()) << "remapped to the clone";
        EXPECT_EQ(server.manager->FindView(c.ids[0]), &root);
        // Player 1 is the client, the only player connected to this server.
        EXPECT_EQ(root.GetOwnerAddress(), server.manager->GetPlayerAddress(1)) << "the sender owns its views";
        MonoBehaviour* script = clone.QueryComponent<MonoBehaviour>();
        ASSERT_NE(script, nullptr);
        // The ID must be that of the clone's script. The message info holds the zero view ID
        // although the root view has one by now, and comparing the whole list also shows the
        // script was called just once.
        EXPECT_EQ(Heard(), std::vector<std::string>{"spawned " + std::to_string(script->GetInstanceID()) +
                                                    " from 1 view 0/0/0 stamped"});
        bool logged = false;
        for (const auto& e : capture.Entries())
            logged |= e.message.find("non-matching number of view id's") != std::string::npos;
        EXPECT_EQ(logged, c.mismatch);
        // Gives the view ID back before the next round sends it again; the check after it makes
        // sure the manager no longer finds the view.
        objects_test::DestroyNow(&clone);
        EXPECT_EQ(server.manager->FindView(c.ids[0]), nullptr) << "a destroyed view leaves the manager";
    }
}

// A client's instantiation that names a view ID of another player's (here
// the server's) is refused whole: no clone, nothing buffered, one line.
TEST_F(NetworkScripts, AnInstantiationWithAnotherPlayersViewIDIsRefused)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    Velto::GameObject& prefab = NewObject("taken", false);
    objects_test::AddTestComponent<NetworkView>(prefab);
    NetworkGUID guid;
    guid.data[2] = 3;
    server.manager->AddNetworkPrefab(guid, &prefab);
    // An ID from the server's own allocator, so it is not the client's to use.
    const NetworkViewID theirs = server.manager->GetViewIDAllocator().AllocateServerViewID();
    const NetworkViewID own = client.manager->GetViewIDAllocator().AllocateViewID();
    ScopedLogCapture capture;
    // The refused ID goes first and a valid one second. The second call both marks the end of the
    // wait and shows that a refusal does not stop later calls from the same player.
    for (const NetworkViewID& id : {theirs, own})
    {
        raknet::BitStream call = InstantiateCall(guid, {id});
        ASSERT_TRUE(client.manager->GetPeer().Call("__RPCNetworkInstantiate", &call, raknet::kHighPriority,
                                                   raknet::kReliableOrdered, 0, client.manager->GetServerAddress(),
                                                   false, nullptr));
    }
    client.manager->GetPeer().FlushSends();
    // The calls arrive in order: once the second is buffered, the first was handled.
    ASSERT_TRUE(Pump({server.manager}, [&] { return !server.manager->GetBufferedCalls().empty(); }));
    std::vector<Velto::GameObject*> clones = Clones(prefab);
    // All clones found are registered before the count is asserted, so an unexpected extra one is
    // destroyed too.
    for (Velto::GameObject* clone : clones)
        objects.push_back(clone->GetInstanceID());
    ASSERT_EQ(clones.size(), 1u);
    EXPECT_EQ(ViewOf(*clones[0]).GetViewID(), own);
    EXPECT_EQ(server.manager->GetBufferedCalls().size(), 1u);
    // Counts the lines instead of only looking for one, so a refusal logged twice, or one for the
    // valid ID, fails as well.
    int refused = 0;
    for (const auto& e : capture.Entries())
        refused += e.message.find("Network.Instantiate from player 1 was refused: view ID") != std::string::npos;
    EXPECT_EQ(refused, 1);
}

// A script component whose script is gone is named in the log; the others
// still hear the instantiation.
TEST_F(NetworkScripts, AMissingScriptOnAnInstantiatedObjectIsLogged)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    Velto::GameObject& prefab = NewObject("scripted", false);
    // A MonoBehaviour added without a script class is the component whose script is missing;
    // AddScript passes the class for the working one.
    objects_test::AddTestComponent<MonoBehaviour>(prefab);
    AddScript(prefab, "Spawned");
    NetworkGUID guid;
    guid.data[0] = 4;
    server.manager->AddNetworkPrefab(guid, &prefab);
    ScopedLogCapture capture;
    // The prefab has no views, so an empty ID list is the matching one.
    raknet::BitStream call = InstantiateCall(guid, {});
    ASSERT_TRUE(client.manager->GetPeer().Call("__RPCNetworkInstantiate", &call, raknet::kHighPriority,
                                               raknet::kReliableOrdered, 0, client.manager->GetServerAddress(), false,
                                               nullptr));
    client.manager->GetPeer().FlushSends();
    // Waits for the script itself, since hearing the instantiation is what this test is about.
    ASSERT_TRUE(Pump({server.manager}, [&] { return !Heard().empty(); }));
    for (Velto::GameObject* clone : Clones(prefab))
        objects.push_back(clone->GetInstanceID());
    int named = 0;
    // The message begins with the object's name, but a clone's name may go on after "scripted", so
    // the start and the rest are matched separately.
    for (const auto& e : capture.Entries())
        named += e.message.rfind("Network instantiated object, scripted", 0) == 0 &&
                 e.message.find(", has a missing script component attached") != std::string::npos;
    EXPECT_EQ(named, 1);
    EXPECT_EQ(Heard().size(), 1u);
}

// A script observed by a view packs its counter, speed and place (another
// takes the stream alone); the other peer's script takes them, in both modes. The bit stream the script kept is
// unbound once the call is over.
TEST_F(NetworkScripts, AScriptsStateFollowsOnTheOtherPeer)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Peer server, client;
        // Each step below has only Pump's two seconds to arrive, so both peers send at a high
        // rate.
        server.manager->SetSendRate(1000);
        client.manager->SetSendRate(1000);
        ASSERT_TRUE(ConnectPair(server, client));
        Velto::GameObject& here = NewObject("mover here");
        Velto::GameObject& there = NewObject("mover there");
        // References into the scripts' managed objects: the test writes to the "here" side and
        // only reads the "there" side.
        auto& sent = Managed<nettest::Mover>(AddScript(here, "Mover"));
        auto& shown = Managed<nettest::Mover>(AddScript(there, "Mover"));
        Velto::GameObject& countedHere = NewObject("counter here");
        Velto::GameObject& countedThere = NewObject("counter there");
        auto& counted = Managed<nettest::Counter>(AddScript(countedHere, "Counter"));
        auto& counter = Managed<nettest::Counter>(AddScript(countedThere, "Counter"));
        // Each pair gets one view ID, set on the server's object and on the client's. That shared
        // ID is what links the two views, and as it comes from the server's allocator, the state
        // flows from server to client.
        for (auto [from, to] : {std::pair{&here, &there}, std::pair{&countedHere, &countedThere}})
        {
            NetworkViewID id = server.manager->GetViewIDAllocator().AllocateServerViewID();
            for (auto [go, manager] : {std::pair{from, server.manager}, std::pair{to, client.manager}})
            {
                NetworkView& view = AddView(*go, *manager);
                view.SetStateSynchronization(mode);
                view.SetObserved(go->QueryComponent<MonoBehaviour>());
                view.SetViewID(id);
            }
        }
        // The steps change different parts of the state. From the first to the second the speed
        // stays 1.5, and from the second to the third z stays 8, so values that did not change
        // must survive next to ones that did. The counters go through 30, 40 and -70.
        const struct
        {
            int32_t count;
            float speed;
            float z;
        } steps[] = {{3, 1.5f, -2.0f}, {4, 1.5f, 8.0f}, {-7, 0.25f, 8.0f}};
        for (const auto& s : steps)
        {
            sent.count = s.count;
            sent.speed = s.speed;
            sent.where = {0.0f, 1.0f, s.z};
            counted.count = s.count * 10;
            // EXPECT lets the later steps run after a failure, and the values printed show how far
            // the state got.
            EXPECT_TRUE(Pump({server.manager, client.manager},
                             [&] {
                                 // The speed is compared exactly although it is serialized with a
                                 // tolerance of 0.01. Its one change between steps, from 1.5 to
                                 // 0.25, is far larger than that, and the new value must arrive
                                 // unrounded.
                                 return shown.count == s.count && shown.speed == s.speed && shown.where.z == s.z &&
                                        counter.count == s.count * 10;
                             }))
                << shown.count << " " << shown.speed << " " << shown.where.z;
            EXPECT_EQ(shown.where.y, 1.0f);
        }
        ASSERT_NE(nettest::Mover::s_Kept, nullptr);
        EXPECT_EQ(nettest::Mover::s_Kept->m_Ptr, nullptr) << "unbound after the call";
        // A script that still calls an unbound stream must get its value back unchanged, and the
        // stream must not claim to be reading.
        int32_t untouched = 5;
        nettest::Mover::s_Kept->SerializeInt(untouched);
        EXPECT_EQ(untouched, 5);
        EXPECT_FALSE(nettest::Mover::s_Kept->get_isReading());
    }
}

namespace
{
// Passed as the user pointer of an RPC. It names the script method to call and takes the outcome:
// result is that of the last call, and calls is what the test waits on.
struct Delivery
{
    NetworkManager* manager;
    MonoBehaviour* receiver;
    ScriptingMethodPtr method;
    bool result = false;
    int calls = 0;
};

// Stands between the RPC and the script: the handler gets the raw stream, and
// InvokeMethodFromStream unpacks it by the method's parameter types. The sender arrives as a
// player index and is turned back into an address for the call.
void Deliver(void* user, raknet::BitStream& stream, const NetworkMessageInfo& info)
{
    auto& d = *static_cast<Delivery*>(user);
    d.result = InvokeMethodFromStream(*d.manager, *d.receiver, d.method, stream,
                                      d.manager->GetPlayerAddress(info.sender), info.viewID, 1000, d.receiver);
    ++d.calls;
}
} // namespace

// A call's parameters of the managed types, written by the other peer,
// reach the script method as values.
TEST_F(NetworkScripts, CallParametersOfManagedTypesReachTheScript)
{
    Peer server, client;
    Velto::GameObject& go = NewObject("receiver");
    MonoBehaviour& receiver = AddScript(go, "Receiver");
    Delivery take{server.manager, &receiver, Method("Take")};
    Delivery arrays{server.manager, &receiver, Method("TakeArrays")};
    // Both peers are given the same Delivery objects, so a run on either side would raise the same
    // counter.
    server.manager->RegisterRPC("Take", &Deliver, &take);
    server.manager->RegisterRPC("TakeArrays", &Deliver, &arrays);
    client.manager->RegisterRPC("Take", &Deliver, &take);
    client.manager->RegisterRPC("TakeArrays", &Deliver, &arrays);
    ASSERT_TRUE(ConnectPair(server, client));

    // Written in the order of Take's parameters: int, float, string, bool, vector, quaternion,
    // view ID and player. Of the seven floats, the third is the z and the last the w in the
    // expected text.
    raknet::BitStream p;
    p.WriteInt32(42);
    p.WriteFloat(2.5f);
    p.WriteText("hello", 4096);
    p.WriteBit(true);
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        p.WriteFloat(v);
    NetworkViewID::Allocated(120).Write(p);
    p.WriteInt32(7);
    // The default view ID means the call is not addressed to any view.
    ASSERT_TRUE(client.manager->RPC("Take", NetworkViewID(), 0, kRPCServer, &p));
    raknet::BitStream a;
    // An array is its element count followed by the elements' raw bytes: 3 and twelve bytes for
    // the ints, then 1 and twelve bytes for the single vector, whose y is 9.5.
    a.WriteInt32(3);
    for (int32_t v : {5, -6, 7})
        a.WriteBytes(&v, 4);
    a.WriteInt32(1);
    for (float v : {0.0f, 9.5f, 0.0f})
        a.WriteBytes(&v, 4);
    ASSERT_TRUE(client.manager->RPC("TakeArrays", NetworkViewID(), 0, kRPCServer, &a));
    // Asks for exactly one run of each; a method that had run twice by then would keep this from
    // holding.
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return take.calls == 1 && arrays.calls == 1; }));
    EXPECT_TRUE(take.result);
    EXPECT_TRUE(arrays.result);
    // Take was sent first and must be heard first. The trailing "from 1" comes from the message
    // info, which the client never wrote.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"42 2.500000 hello yes 3.000000 1.000000 0/120/0 7 from 1",
                                                 "5,-6,7,9.500000;"}));
}

// Parameters that do not fit the stream or are not supported are a mismatch,
// logged and not called; a message info alone needs no bits.
TEST_F(NetworkScripts, InvokingFromAStreamRefusesWhatDoesNotFit)
{
    // One manager without a connection is enough here, as the method is invoked directly and
    // nothing is sent.
    Peer server;
    Velto::GameObject& go = NewObject("receiver");
    MonoBehaviour& receiver = AddScript(go, "Receiver");
    raknet::BitStream countPastEnd;
    // Claims a million ints, four million bytes, while only four bytes follow. The count has to be
    // checked against what is left in the stream.
    countPastEnd.WriteInt32(1000000);
    countPastEnd.WriteInt32(0);
    // A null stream stands for an empty one. TakeInt then lacks its 32 bits, and TakeTexts and
    // TakeObject have parameter types that are not supported.
    const struct
    {
        const char* method;
        raknet::BitStream* stream;
        bool called;
    } cases[] = {
        {"TakeInfo", nullptr, true},    {"TakeInt", nullptr, false},          {"TakeTexts", nullptr, false},
        {"TakeObject", nullptr, false}, {"TakeArrays", &countPastEnd, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        Heard().clear();
        raknet::BitStream empty;
        ScopedLogCapture capture;
        bool called =
            InvokeMethodFromStream(*server.manager, receiver, Method(c.method), c.stream != nullptr ? *c.stream : empty,
                                   raknet::SystemAddress(), NetworkViewID::Allocated(3), 0, &receiver);
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(Heard().size(), c.called ? 1u : 0u);
        if (c.called)
        {
            // The default address belongs to no player, so the sender's index is -1; the view ID
            // is the one passed in.
            EXPECT_EQ(Heard()[0], "info 0/3/0 -1");
        }
        // Compares the whole message, with method and class name, and expects it exactly when the
        // call was refused: a call that went through must not log it.
        bool mismatch = false;
        for (const auto& e : capture.Entries())
            mismatch |= e.message == std::string("Failed to invoke arriving RPC method because the parameters didn't "
                                                 "match the function declaration. '") +
                                         c.method + "' of 'Receiver'.";
        EXPECT_EQ(mismatch, !c.called);
    }
}
