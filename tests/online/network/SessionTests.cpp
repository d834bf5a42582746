/*
 * Connects NetworkManagers to each other over loopback in one process and checks joining, remote
 * calls, buffered calls, state synchronization and instantiation. Both sides share one set of
 * objects, so a test keeps a separate object per side or recognizes clones by their position.
 * Managers work only while they are pumped, so a test acts on one side, pumps until the effect
 * shows on the other, and then checks the details. Objects made for a test are destroyed by hand
 * before its peers go out of scope.
 */
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace network_test;

namespace
{
// What OnScore has decoded so far. The three vectors grow together, so one index describes one
// call.
struct Received
{
    std::vector<int32_t> scores;
    std::vector<std::string> names;
    std::vector<int32_t> senders;
};

// The user pointer is the one given to RegisterRPC, which lets one handler serve both peers with
// separate records. A call that cannot be read in full records nothing, so a wait on the number of
// scores would not be met.
void OnScore(void* user, raknet::BitStream& in, const NetworkMessageInfo& info)
{
    auto* r = static_cast<Received*>(user);
    int32_t score = 0;
    std::string name;
    // Same order and same text limit as in ScoreParameters; the two must be changed together.
    if (in.ReadInt32(score) && in.ReadText(name, 64))
    {
        r->scores.push_back(score);
        r->names.push_back(name);
        r->senders.push_back(info.sender);
    }
}

raknet::BitStream ScoreParameters(int32_t score, const char* name)
{
    raknet::BitStream s;
    s.WriteInt32(score);
    s.WriteText(name, 64);
    return s;
}
} // namespace

TEST(NetworkSession, ConnectsAndExchangesPlayers)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    EXPECT_TRUE(server.manager->IsServer());
    EXPECT_EQ(client.manager->GetPlayerID(), 1);
    EXPECT_TRUE(server.events.Has("OnPlayerConnected", 1));
    EXPECT_TRUE(client.events.Has("OnConnectedToServer", 0));
    ASSERT_EQ(client.manager->GetPlayerCount(), 1);
    // The server is player 0, which is also the sender ID a client sees on calls from the server.
    EXPECT_EQ(client.manager->GetPlayers()[0].playerID, 0) << "the client's one entry is the server";
    const std::vector<PlayerEntry> serverPlayers = server.manager->GetPlayers(); // a copy
    const PlayerEntry& joined = serverPlayers[0];
    EXPECT_EQ(joined.playerID, 1);
    // ID and index are different numbers: the first client has ID 1 but takes index 0.
    EXPECT_EQ(joined.playerIndex, 0);
    EXPECT_EQ(joined.guid, client.manager->GetPeer().GetGuid().ToString());
    // Minimum 100 view IDs in batches of 50: two batches, owned by player 1.
    ViewIDBatchAllocator& ids = client.manager->GetViewIDAllocator();
    ASSERT_EQ(ids.GetReceivedBatches().size(), 2u);
    // Two batches of 50 cover the IDs 0 to 99. So 99 is the last one owned by player 1, and 100
    // belongs to nobody, which gives -1.
    EXPECT_EQ(server.manager->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(99)), 1);
    EXPECT_EQ(server.manager->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(100)), -1);
}

// A client leaves: the server tells its scripts and frees the player index,
// which the next client gets with a new player ID.
TEST(NetworkSession, ReusesTheIndexOfAPlayerWhoLeft)
{
    Peer server, first;
    ASSERT_TRUE(ConnectPair(server, first));
    first.manager->Disconnect(100, true);
    // The leaving side gets its event from Disconnect itself, with no pumping in between.
    EXPECT_TRUE(first.events.Has("OnDisconnectedFromServer", 19));
    // Only the server is pumped, as the first client has already closed its side. The second
    // client may connect only after this, or the index would still be taken.
    ASSERT_TRUE(Pump({server.manager}, [&] { return server.manager->GetPlayerCount() == 0; }));
    EXPECT_TRUE(server.events.Has("OnPlayerDisconnected", 1));
    Peer second;
    ASSERT_EQ(second.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), ""), 0);
    ASSERT_TRUE(Pump({server.manager, second.manager}, [&] { return server.manager->GetPlayerCount() == 1; }));
    // Player IDs are not handed out again: the second client gets 2 although player 1 has left,
    // while index 0 is reused.
    EXPECT_EQ(server.manager->GetPlayers()[0].playerID, 2);
    EXPECT_EQ(server.manager->GetPlayers()[0].playerIndex, 0);
}

TEST(NetworkSession, RefusesAWrongPassword)
{
    Peer server, client;
    // Set before InitializeServer, so that the password already holds for the first connection.
    server.manager->SetIncomingPassword("open sesame");
    ASSERT_EQ(server.manager->InitializeServer(4, 0), 0);
    EXPECT_TRUE(server.manager->IsPasswordProtected());
    // The password differs only in the case of its last letter, so a comparison that ignores case
    // or stops early would let it in. The call still returns 0, because it just starts the
    // attempt; the refusal comes later as event 23.
    ASSERT_EQ(client.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), "open sesamE"), 0);
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return client.events.Has("OnFailedToConnect", 23); }));
    EXPECT_EQ(server.manager->GetPlayerCount(), 0);
    EXPECT_FALSE(client.manager->IsClient());
    // A new peer with the right password shows that the refusal has not stopped the server from
    // accepting others.
    Peer right;
    ASSERT_EQ(right.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), "open sesame"), 0);
    EXPECT_TRUE(Pump({server.manager, right.manager}, [&] { return right.manager->IsClient(); }));
}

// A call each way with arguments, each receiver told who sent it.
TEST(NetworkSession, CallsARemoteProcedureEachWay)
{
    Peer server, client;
    Received atServer, atClient;
    ASSERT_TRUE(server.manager->RegisterRPC("Score", &OnScore, &atServer));
    ASSERT_TRUE(client.manager->RegisterRPC("Score", &OnScore, &atClient));
    // The handler is valid and the name is not yet taken by the test, so the name alone causes the
    // refusal.
    EXPECT_FALSE(client.manager->RegisterRPC("__RPCNetworkDestroy", &OnScore, &atClient)) << "built-in names";
    ASSERT_TRUE(ConnectPair(server, client));
    raknet::BitStream up = ScoreParameters(42, "client");
    ASSERT_TRUE(client.manager->RPC("Score", NetworkViewID(), 0, kRPCServer, &up));
    raknet::BitStream down = ScoreParameters(7, "server");
    // Sent to the others, so the server must not run its own handler. A second score on the server
    // would keep the wait below from being met, as it asks for exactly one on each side.
    ASSERT_TRUE(server.manager->RPC("Score", NetworkViewID(), 0, kRPCOthers, &down));
    ASSERT_TRUE(Pump({server.manager, client.manager},
                     [&] { return atServer.scores.size() == 1 && atClient.scores.size() == 1; }));
    EXPECT_EQ(atServer.scores[0], 42);
    EXPECT_EQ(atServer.names[0], "client");
    EXPECT_EQ(atServer.senders[0], 1);
    EXPECT_EQ(atClient.scores[0], 7);
    EXPECT_EQ(atClient.names[0], "server");
    EXPECT_EQ(atClient.senders[0], 0);
}

// A buffered call reaches a player who joins later; removing by player -1,
// any view and all groups empties the buffer, group mask 0 removes nothing.
TEST(NetworkSession, BufferedCallsReachLateJoinersUntilRemoved)
{
    Peer server, client;
    Received atClient;
    client.manager->RegisterRPC("Score", &OnScore, &atClient);
    // Null user data is enough because the server only sends here. OnScore would dereference it,
    // but a call to the others does not run on the caller.
    server.manager->RegisterRPC("Score", &OnScore, nullptr);
    ASSERT_EQ(server.manager->InitializeServer(4, 0), 0);
    raknet::BitStream p = ScoreParameters(5, "early");
    server.manager->RPC("Score", NetworkViewID(), 0, kRPCOthersBuffered, &p);
    // The call is stored as soon as it is made, though no player is connected yet.
    ASSERT_EQ(server.manager->GetBufferedCalls().size(), 1u);
    ASSERT_EQ(client.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), ""), 0);
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return atClient.scores.size() == 1; }));
    EXPECT_EQ(atClient.names[0], "early");
    // The last argument is a mask with one bit per group. With 0 no group matches and the call
    // stays; ~0u sets all bits and so includes group 0, in which the call was made.
    server.manager->RemoveBufferedCalls(-1, NetworkViewID(), 0);
    EXPECT_EQ(server.manager->GetBufferedCalls().size(), 1u);
    server.manager->RemoveBufferedCalls(-1, NetworkViewID(), ~0u);
    EXPECT_TRUE(server.manager->GetBufferedCalls().empty());
}

// The owner's transform follows on the other peer, both ways, through the
// delta-compressed and the unreliable modes.
TEST(NetworkSession, AViewsTransformFollowsOnTheOtherPeer)
{
    for (int mode : {1, 2})
    {
        // New peers for each mode, so that no state known from the first pass can help the second.
        Peer server, client;
        // A high rate, so that an update is not held back for long between pumped frames.
        server.manager->SetSendRate(1000);
        client.manager->SetSendRate(1000);
        ASSERT_TRUE(ConnectPair(server, client));
        Velto::GameObject& serverObject = objects_test::NewGameObject("server side");
        Velto::GameObject& clientObject = objects_test::NewGameObject("client side");
        // The same ID is given to a view on each side; it is what ties the two views together
        // across the connection.
        NetworkViewID serverOwned = server.manager->GetViewIDAllocator().AllocateServerViewID();
        NetworkView* sides[2] = {&AddView(serverObject, *server.manager), &AddView(clientObject, *client.manager)};
        Velto::GameObject* objects[2] = {&serverObject, &clientObject};
        for (int i = 0; i < 2; ++i)
        {
            sides[i]->SetStateSynchronization(mode);
            sides[i]->SetObserved(&objects_test::TransformOf(*objects[i]));
            sides[i]->SetViewID(serverOwned);
        }
        objects_test::TransformOf(serverObject).SetLocalPosition(Vector3f(1, 2, 3));
        Transform& follower = objects_test::TransformOf(clientObject);
        // Exact comparison works because the coordinates are small values that a float holds
        // exactly. This wait looks at y and z, and the next one at x, so all three axes are
        // covered.
        EXPECT_TRUE(Pump({server.manager, client.manager}, [&]
                         { return follower.GetLocalPosition().y == 2.0f && follower.GetLocalPosition().z == 3.0f; }))
            << "mode " << mode;
        // A second move checks an update sent when the other side already holds an earlier state,
        // not just the first one.
        objects_test::TransformOf(serverObject).SetLocalPosition(Vector3f(-4, 0, 0.5f));
        EXPECT_TRUE(Pump({server.manager, client.manager}, [&] { return follower.GetLocalPosition().x == -4.0f; }))
            << "mode " << mode;

        // A view owned by the client (an ID of its batches) goes the other way,
        // on objects of its own.
        Velto::GameObject& ownObject = objects_test::NewGameObject("client's own");
        Velto::GameObject& copyObject = objects_test::NewGameObject("copy on the server");
        // Taken from the batches the server granted to this client, which is why both sides can
        // tell that the client owns the view.
        NetworkViewID clientOwned = client.manager->GetViewIDAllocator().AllocateViewID();
        NetworkView& mine = AddView(ownObject, *client.manager);
        NetworkView& theirs = AddView(copyObject, *server.manager);
        mine.SetStateSynchronization(mode);
        theirs.SetStateSynchronization(mode);
        mine.SetObserved(&objects_test::TransformOf(ownObject));
        theirs.SetObserved(&objects_test::TransformOf(copyObject));
        mine.SetViewID(clientOwned);
        theirs.SetViewID(clientOwned);
        // Done after SetViewID, so the ID is already in place when the managers get the views. The
        // owner is then checked at once, without pumping.
        client.manager->AddView(mine);
        server.manager->AddView(theirs);
        EXPECT_EQ(mine.GetOwnerAddress(), client.manager->GetOwnAddress());
        // The scale is changed this time, so that this pass covers a part of the transform the
        // position checks above do not.
        objects_test::TransformOf(ownObject).SetLocalScale(Vector3f(2, 2, 2));
        EXPECT_TRUE(Pump({server.manager, client.manager},
                         [&] { return objects_test::TransformOf(copyObject).GetLocalScale().x == 2.0f; }))
            << "mode " << mode;
        // Destroyed while both managers still exist, and before the next mode makes its own
        // objects.
        for (Velto::GameObject* go : {&serverObject, &clientObject, &ownObject, &copyObject})
            objects_test::DestroyNow(go);
    }
}

// The view observes another object's transform: switched to a third one,
// the view sends that one's state; with its observed object destroyed, it
// sends nothing, even when a new transform takes the old one's memory.
TEST(NetworkSession, AViewFollowsItsObservedObjectAsItChangesAndIsDestroyed)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Peer server, client;
        server.manager->SetSendRate(1000);
        client.manager->SetSendRate(1000);
        ASSERT_TRUE(ConnectPair(server, client));
        Velto::GameObject& holder = objects_test::NewGameObject("view holder");
        Velto::GameObject& clientObject = objects_test::NewGameObject("client side");
        // A pointer, unlike the others, because this object is destroyed in the middle of the
        // test.
        Velto::GameObject* first = &objects_test::NewGameObject("first observed");
        Velto::GameObject& second = objects_test::NewGameObject("second observed");
        NetworkViewID id = server.manager->GetViewIDAllocator().AllocateServerViewID();
        NetworkView& sender = AddView(holder, *server.manager);
        NetworkView& receiver = AddView(clientObject, *client.manager);
        for (NetworkView* v : {&sender, &receiver})
            v->SetStateSynchronization(mode);
        // The view sits on the holder but observes another object, so what arrives must come from
        // the observed transform and not from the view's own object.
        sender.SetObserved(&objects_test::TransformOf(*first));
        receiver.SetObserved(&objects_test::TransformOf(clientObject));
        sender.SetViewID(id);
        receiver.SetViewID(id);
        Transform& follower = objects_test::TransformOf(clientObject);
        objects_test::TransformOf(*first).SetLocalPosition(Vector3f(1, 0, 0));
        ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return follower.GetLocalPosition().x == 1.0f; }));

        sender.SetObserved(&objects_test::TransformOf(second));
        objects_test::TransformOf(second).SetLocalPosition(Vector3f(2, 0, 0));
        ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return follower.GetLocalPosition().x == 2.0f; }));

        // The first object has not moved since it was last observed. Its old x of 1 must still
        // reach the follower, which holds 2 by now, so changing the observed object alone has to
        // cause an update.
        sender.SetObserved(&objects_test::TransformOf(*first));
        ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return follower.GetLocalPosition().x == 1.0f; }));
        objects_test::DestroyNow(first);
        // The new objects may be given the memory just freed. They all stand at (7, 7, 7), so a
        // view that still followed the old address would move the follower to x = 7.
        std::vector<Velto::GameObject*> after;
        for (int i = 0; i < 4; ++i)
        {
            after.push_back(&objects_test::NewGameObject("made after"));
            objects_test::TransformOf(*after.back()).SetLocalPosition(Vector3f(7, 7, 7));
        }
        // That nothing is sent cannot be waited for as a condition, so a fixed number of frames is
        // run instead: 20 with pauses of 5 ms, about 100 ms in all.
        for (int frame = 0; frame < 20; ++frame)
        {
            server.manager->NetworkUpdate();
            client.manager->NetworkUpdate();
            raknet::SleepMS(5);
        }
        EXPECT_EQ(follower.GetLocalPosition().x, 1.0f) << "the destroyed object's place was sent";
        for (Velto::GameObject* go : after)
            objects_test::DestroyNow(go);
        for (Velto::GameObject* go : {&holder, &clientObject, &second})
            objects_test::DestroyNow(go);
    }
}

namespace
{
// Writes the parameters of an instantiation by hand, so that a test can send identifiers and
// indices of its choice. The order is group, asset identifier, component index, position, rotation
// and number of view IDs, and it must match what the receiving handler reads.
raknet::BitStream InstantiateCall(const NetworkGUID& guid, uint8_t index, const Vector3f& at)
{
    raknet::BitStream s;
    s.WriteInt32(0); // group
    for (uint32_t w : guid.data)
        s.WriteUInt32(w);
    s.WriteUInt8(index);
    // Three floats of position, then the rotation as a quaternion; 0, 0, 0, 1 is no rotation.
    for (float v : {at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, 1.0f})
        s.WriteFloat(v);
    s.WriteUInt32(0); // view IDs
    return s;
}

// Searches all transforms, whichever test or side made them, so the position serves as the mark of
// a clone. A test must use a place where nothing else stands, such as (5, 6, 7) or (9, 8, 7).
std::vector<Transform*> TransformListAt(const Vector3f& at)
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassTransform, all, false);
    std::vector<Transform*> found;
    for (Object* o : all)
    {
        if (static_cast<Transform*>(o)->GetLocalPosition() == at)
            found.push_back(static_cast<Transform*>(o));
    }
    return found;
}

int TransformsAt(const Vector3f& at)
{
    return static_cast<int>(TransformListAt(at).size());
}
} // namespace

// A client's instantiation of a known prefab clones it on the server at the
// given place and is buffered for later players; an unknown asset or a
// component index past the prefab's components clones nothing.
TEST(NetworkSession, InstantiatesAKnownPrefabAndBuffersTheCall)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    Velto::GameObject& prefab = objects_test::NewGameObject("network prefab", false);
    NetworkGUID guid;
    guid.data[1] = 77;
    // Only the server needs the prefab: the client sends its call straight through its transport
    // peer and makes no clone of its own.
    server.manager->AddNetworkPrefab(guid, &prefab);
    const Vector3f at(5, 6, 7);
    NetworkGUID unknown;
    unknown.data[0] = 1;
    // The index 255 clones the prefab although it lies beyond its components, so it does not count
    // as a component index. The third case uses the component count itself, the first index past
    // the end: with one component, index 0 would be the last valid one and 1 is refused.
    struct Case
    {
        NetworkGUID guid;
        uint8_t index;
        int clones;
        const char* logged;
    } cases[] = {
        {guid, 255, 1, nullptr},
        {unknown, 255, 0, "the asset couldn't be found"},
        {guid, static_cast<uint8_t>(prefab.GetComponentCount()), 0, "component index is out of bounds"},
    };
    // The buffer grows in all three cases, also where nothing is cloned, so its size tells when
    // the server has handled a call.
    size_t buffered = 0;
    for (const Case& c : cases)
    {
        // A new capture for each case, so that a message logged by an earlier one cannot satisfy a
        // later check.
        velto::test::ScopedLogCapture capture;
        raknet::BitStream call = InstantiateCall(c.guid, c.index, at);
        // The first case's clone is still there in the later cases, so the difference is checked
        // and not the total: 1 before and 1 after means 0 clones.
        int before = TransformsAt(at);
        ASSERT_TRUE(client.manager->GetPeer().Call("__RPCNetworkInstantiate", &call, raknet::kHighPriority,
                                                   raknet::kReliableOrdered, 0, client.manager->GetServerAddress(),
                                                   false, nullptr));
        // The client's manager is not pumped in this loop, so the call has to be pushed out by
        // hand.
        client.manager->GetPeer().FlushSends();
        ASSERT_TRUE(Pump({server.manager}, [&] { return server.manager->GetBufferedCalls().size() > buffered; }));
        buffered = server.manager->GetBufferedCalls().size();
        EXPECT_EQ(TransformsAt(at) - before, c.clones);
        // Starts as true when no message is expected, and the loop then leaves it alone.
        bool logged = c.logged == nullptr;
        for (const auto& e : capture.Entries())
            logged |= c.logged != nullptr && e.message.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
    }
    objects_test::DestroyNow(&prefab);
}

// A client holds at most the limit of instantiated objects on the server:
// one more is refused whole (no clone, not buffered for others) with one
// log line however often it is asked; a destroyed clone frees its place.
TEST(NetworkSession, RefusesInstantiationsPastAClientsLimitUntilOneIsDestroyed)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    Velto::GameObject& prefab = objects_test::NewGameObject("limited prefab", false);
    NetworkGUID guid;
    guid.data[2] = 5;
    server.manager->AddNetworkPrefab(guid, &prefab);
    server.manager->SetInstantiateLimit(2);
    const Vector3f at(9, 8, 7);
    velto::test::ScopedLogCapture capture;
    // Returns whether the call was taken for sending. The comma expression drops the result of
    // FlushSends and yields true, so flushing happens only after a successful call and does not
    // alter the answer.
    auto send = [&]
    {
        raknet::BitStream call = InstantiateCall(guid, 255, at);
        return client.manager->GetPeer().Call("__RPCNetworkInstantiate", &call, raknet::kHighPriority,
                                              raknet::kReliableOrdered, 0, client.manager->GetServerAddress(), false,
                                              nullptr) &&
               (client.manager->GetPeer().FlushSends(), true);
    };
    // Counts log lines, not refused calls: the test sends two calls past the limit and expects one
    // line. The client is the first to join, hence player 1.
    auto refusals = [&]
    {
        int n = 0;
        for (const auto& e : capture.Entries())
            n += e.message.find("Network.Instantiate from player 1 was refused") != std::string::npos;
        return n;
    };
    // Fills the limit of 2 one call at a time, waiting until each is buffered before the next is
    // sent.
    for (int i = 0; i < 2; ++i)
    {
        size_t buffered = server.manager->GetBufferedCalls().size();
        ASSERT_TRUE(send());
        ASSERT_TRUE(Pump({server.manager}, [&] { return server.manager->GetBufferedCalls().size() > buffered; }));
    }
    ASSERT_EQ(TransformsAt(at), 2);
    // The size with both accepted calls in it; the refused ones must not add to it.
    size_t buffered = server.manager->GetBufferedCalls().size();
    ASSERT_TRUE(send() && send());
    // This shows that the first refusal was logged, but not yet that the second call has been
    // handled.
    ASSERT_TRUE(Pump({server.manager}, [&] { return refusals() > 0; }));
    // The calls go in order on one channel: once the next accepted call is
    // buffered, the second refused one has been handled too.
    objects_test::DestroyNow(&TransformListAt(at)[0]->GetGameObject());
    // Takes the place freed by the destroyed clone, so it must be accepted even though two calls
    // were refused just before.
    ASSERT_TRUE(send());
    ASSERT_TRUE(Pump({server.manager}, [&] { return server.manager->GetBufferedCalls().size() > buffered; }));
    EXPECT_EQ(server.manager->GetBufferedCalls().size(), buffered + 1) << "refused calls are not buffered";
    // One clone left from the first two, plus the one just accepted.
    EXPECT_EQ(TransformsAt(at), 2);
    EXPECT_EQ(refusals(), 1);
    // The list is built once, before the loop begins, so destroying objects inside it does not
    // disturb the iteration.
    for (Transform* t : TransformListAt(at))
        objects_test::DestroyNow(&t->GetGameObject());
    objects_test::DestroyNow(&prefab);
}

namespace
{
// Owns one game object with an Animation for the length of a scope. The clips are borrowed: they
// are shared by the sending and the showing figure and must outlive both.
struct AnimatedFigure
{
    Velto::GameObject* root = nullptr;
    Animation* animation = nullptr;
    explicit AnimatedFigure(const std::vector<AnimationClip*>& clips)
    {
        // The component names are a variable argument list, and the null pointer marks its end.
        root = &CreateGameObject("figure", "Transform", "Animation", nullptr);
        animation = root->QueryComponent<Animation>();
        animation->SetClips(clips);
    }
    ~AnimatedFigure() { objects_test::DestroyNow(root); }
};
} // namespace

// An observed Animation sends each state's enabled flag, weight and time;
// the other peer's states take them, in list order.
TEST(NetworkSession, AnAnimationsStatesFollowOnTheOtherPeer)
{
    // Made once for both modes and destroyed after the loop, when the figures using them are gone.
    std::vector<AnimationClip*> clips;
    for (const char* name : {"walk", "run"})
    {
        clips.push_back(NewObject<AnimationClip>());
        clips.back()->SetName(name);
        clips.back()->SetLegacy(true);
    }
    for (int mode : {1, 2})
    {
        Peer server, client;
        server.manager->SetSendRate(1000);
        client.manager->SetSendRate(1000);
        ASSERT_TRUE(ConnectPair(server, client));
        // Both figures get the same clips in the same order. That matters because the states are
        // matched by their place in the list, not by name.
        AnimatedFigure sent(clips), shown(clips);
        NetworkView& onServer = AddView(*sent.root, *server.manager);
        NetworkView& onClient = AddView(*shown.root, *client.manager);
        NetworkViewID id = server.manager->GetViewIDAllocator().AllocateServerViewID();
        for (auto [view, figure] : {std::pair{&onServer, &sent}, std::pair{&onClient, &shown}})
        {
            view->SetStateSynchronization(mode);
            view->SetObserved(figure->animation);
            view->SetViewID(id);
        }
        server.manager->AddView(onServer);
        client.manager->AddView(onClient);
        // Checked first because the steps below dereference both states without another test.
        ASSERT_NE(sent.animation->GetState("run"), nullptr);
        ASSERT_NE(shown.animation->GetState("run"), nullptr);
        // The second step changes all three values, so the state left by the first cannot pass for
        // it. The numbers are exact in binary, which allows the comparison of weights with ==.
        struct Step
        {
            bool enabled;
            float weight, time;
        } steps[] = {{true, 0.75f, 1.25f}, {false, 0.25f, 0.5f}};
        for (const Step& s : steps)
        {
            AnimationState& run = *sent.animation->GetState("run");
            run.SetEnabled(s.enabled);
            run.SetWeight(s.weight);
            run.SetTime(s.time);
            // Fetched again each time: a state list may be rebuilt.
            auto follower = [&] { return shown.animation->GetState("run"); };
            // Waits for weight and enabled flag together; the time is checked afterwards, so a
            // wrong time shows up as its own failure.
            EXPECT_TRUE(Pump({server.manager, client.manager}, [&]
                             { return follower()->GetWeight() == s.weight && follower()->IsEnabled() == s.enabled; }))
                << "mode " << mode << ", weight " << s.weight;
            // No animation update runs in this test, so the time should stay as it was set and a
            // tiny tolerance is enough.
            EXPECT_NEAR(follower()->GetTime(), s.time, 1e-6) << "mode " << mode;
            // The sender never enables "walk", the first state in the list. Finding it enabled
            // here would mean that the values of "run" had landed in the wrong state.
            EXPECT_FALSE(shown.animation->GetState("walk")->IsEnabled());
        }
    }
    for (AnimationClip* c : clips)
        DestroySingleObject(c);
}
