// Remote procedure calls of the network manager: the built-in procedures,
// native procedures registered by name, the server's relaying and buffering.
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkScripting.h"
#include "Runtime/online/network/NetworkView.h"

#include <algorithm>
#include <cstring>

using namespace raknet;

namespace
{
// These names travel with the calls, so both ends must use the same ones. They start with "__RPC",
// a prefix that RegisterRPC refuses, so a game cannot replace a built-in procedure.
const char* const kInstantiateRPC = "__RPCNetworkInstantiate";
const char* const kReceiveBatchRPC = "__RPCReceiveViewIDBatch";
const char* const kRequestBatchRPC = "__RPCRequestViewIDBatch";
const char* const kDestroyRPC = "__RPCNetworkDestroy";
// A view-ID count in one instantiation beyond this is refused.
constexpr uint32_t kMaxInstantiateViewIDs = 1024;
// The buffer holds calls that every later player receives: what clients add
// to it is bounded.
constexpr size_t kMaxBufferedCalls = 4096;
// The manager's own calls are exempt from this share and bound only by the total. Eight players at
// 512 calls each would fill the whole buffer of 4096.
constexpr size_t kMaxBufferedCallsPerPlayer = 512;

// The user data is the "this" pointer given at registration, which lets the static procedures
// reach their manager.
NetworkManager& ManagerOf(CallParameters* call)
{
    return *static_cast<NetworkManager*>(call->userData);
}

BitStream ParametersOf(CallParameters* call)
{
    // Rounds the bits up to whole bytes: 13 bits become 2 bytes. The stream may therefore end in
    // up to 7 bits that the sender did not write.
    BitStream stream(call->input, (call->numberOfBitsOfData + 7) / 8);
    return stream;
}
} // namespace

void NetworkManager::RegisterBuiltinRPCs()
{
    m_Peer->RegisterFunction(kInstantiateRPC, &RPCNetworkInstantiate, this);
    m_Peer->RegisterFunction(kReceiveBatchRPC, &RPCReceiveViewIDBatch, this);
    m_Peer->RegisterFunction(kRequestBatchRPC, &RPCRequestViewIDBatch, this);
    m_Peer->RegisterFunction(kDestroyRPC, &RPCNetworkDestroy, this);
}

// Refuses a null name or function, a name that is too long and the reserved prefix. Registering a
// name again replaces its function and user data.
bool NetworkManager::RegisterRPC(const char* name, NetworkRPCFunction function, void* userData)
{
    if (name == nullptr || function == nullptr || std::strlen(name) > kMaxFunctionName ||
        std::strncmp(name, "__RPC", 5) == 0)
        return false;
    m_NativeRPCs[name] = {function, userData};
    // All native names share one entry point, RPCNative, which finds the function by the call's
    // name.
    m_Peer->RegisterFunction(name, &RPCNative, this);
    return true;
}

// Reaches a proxied player through the proxy, with the player's address as the final target, and
// any other player directly. Both ways are reliable and ordered on channel 0, so calls to one
// player keep their order.
bool NetworkManager::SendCallTo(const PlayerEntry& entry, const char* name, const BitStream* stream,
                                PacketPriority priority, const uint64_t* timestamp)
{
    if (entry.proxied)
        return m_Peer->CallRelayed(name, stream, priority, kReliableOrdered, 0, m_ProxyAddress, entry.address,
                                   timestamp);
    return m_Peer->Call(name, stream, priority, kReliableOrdered, 0, entry.address, false, timestamp);
}

// A native call's parameters: 8-bit mode, 32-bit group, the view ID, then
// the caller's own bits.
bool NetworkManager::RPC(const char* name, const NetworkViewID& viewID, int group, int mode,
                         const BitStream* parameters)
{
    // The group must lie in 0 to 31, because it selects one bit of a 32-bit mask on the receiving
    // side.
    auto it = m_NativeRPCs.find(name != nullptr ? name : "");
    if (it == m_NativeRPCs.end() || group < 0 || group > 31 || m_PeerType == kNetPeerNone)
        return false;
    // The header order of mode, group and view ID must match what RPCNative reads.
    m_CallParameters.Reset();
    m_CallParameters.WriteUInt8(static_cast<uint8_t>(mode));
    m_CallParameters.WriteInt32(group);
    viewID.Write(m_CallParameters);
    if (parameters != nullptr)
        m_CallParameters.WriteStream(*parameters);
    uint64_t now = GetTimeMS();
    bool sent = true;
    // A client sends to the server alone, whatever the mode; the server relays and buffers the
    // call when it arrives. A server does both here itself.
    if (IsClient())
    {
        sent = m_Peer->Call(name, &m_CallParameters, kHighPriority, kReliableOrdered, 0, m_ServerAddress, false, &now);
    }
    else
    {
        // The low two bits of the mode choose the targets, and bit 4 asks for buffering on top of
        // that.
        if ((mode & 3) != kRPCServer)
            SendToOthers(name, m_CallParameters, kHighPriority, kUnassignedSystemAddress, &now, group);
        if (mode & 4)
            AddBufferedCall(name, m_PlayerID, viewID, group, m_CallParameters);
    }
    // The caller runs the function itself when the call is for all, or when it is for the server
    // and this is the server. That happens even if sending failed; the result reports only the
    // sending.
    if ((mode & 3) == kRPCAll || (IsServer() && (mode & 3) == kRPCServer))
    {
        // Holds the caller's parameters without the header, so the function starts reading at the
        // same place as on a remote machine.
        BitStream local(parameters != nullptr ? parameters->GetData() : nullptr,
                        parameters != nullptr ? parameters->GetNumberOfBytesUsed() : 0);
        NetworkMessageInfo info;
        // Milliseconds to seconds: 2500 becomes 2.5.
        info.timestamp = static_cast<double>(now) / 1000.0;
        info.sender = m_PlayerID;
        info.viewID = viewID;
        it->second.function(it->second.userData, local, info);
    }
    return sent;
}

// Sends to one player from the list and returns false if the ID is not in it. Neither runs the
// function locally nor buffers the call.
bool NetworkManager::RPCToPlayer(const char* name, const NetworkViewID& viewID, int group, int32_t playerID,
                                 const BitStream* parameters)
{
    if (m_NativeRPCs.find(name != nullptr ? name : "") == m_NativeRPCs.end() || group < 0 || group > 31)
        return false;
    for (const PlayerEntry& entry : m_Players)
    {
        if (entry.playerID != playerID)
            continue;
        m_CallParameters.Reset();
        // The header carries the mode that RPC itself never sends on to other players, as this
        // call is meant for one receiver.
        m_CallParameters.WriteUInt8(kRPCServer);
        m_CallParameters.WriteInt32(group);
        viewID.Write(m_CallParameters);
        if (parameters != nullptr)
            m_CallParameters.WriteStream(*parameters);
        uint64_t now = GetTimeMS();
        return SendCallTo(entry, name, &m_CallParameters, kHighPriority, &now);
    }
    return false;
}

// Receives every native call: it checks the header, runs the registered function and, on a server,
// passes the call on. A call refused on the way is neither run nor relayed, since RelayCall comes
// last.
void NetworkManager::RPCNative(CallParameters* call)
{
    NetworkManager& self = ManagerOf(call);
    auto it = self.m_NativeRPCs.find(call->functionName);
    if (it == self.m_NativeRPCs.end())
        return;
    BitStream stream = ParametersOf(call);
    uint8_t mode = 0;
    int32_t group = 0;
    NetworkViewID viewID;
    // The group is checked before it is used as a shift count below; shifting by 32 or more, or by
    // a negative number, would be undefined.
    if (!stream.ReadUInt8(mode) || !stream.ReadInt32(group) || group < 0 || group > 31 || !viewID.Read(stream))
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Malformed parameters of RPC '%s' from %s", call->functionName,
                 call->sender.ToString().c_str());
        return;
    }
    PlayerEntry* sender = self.FindPlayer(call->sender);
    // The sender must be in the player list and its group enabled. With receiveGroups at 5, groups
    // 0 and 2 are accepted and group 1 is ignored.
    if (sender == nullptr || (sender->receiveGroups & (1u << group)) == 0)
    {
        self.Log(kNetLogInfo, 0, "RPC '%s' was ignored since its group %d is disabled.", call->functionName, group);
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = static_cast<double>(call->remoteTimestamp) / 1000.0;
    info.sender = sender->playerID;
    info.viewID = viewID;
    // The stream now stands just behind the header, so the function reads only the caller's own
    // parameters.
    it->second.function(it->second.userData, stream, info);
    if (self.IsServer())
    {
        // The function has moved the read position. Rewinding makes the stream start at the header
        // again, which the next receivers need too.
        stream.ResetReadPointer();
        uint64_t timestamp = call->remoteTimestamp;
        self.RelayCall(call->functionName, mode, viewID, group, &timestamp, call->sender, stream);
    }
}

void NetworkManager::RelayCall(const char* name, int mode, const NetworkViewID& viewID, int group,
                               const uint64_t* timestamp, const SystemAddress& sender, BitStream& stream)
{
    Log(kNetLogFull, 0, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // Modes 1 and 2 go to the other players, as do 5 and 6, the same two with the buffering bit 4
    // added. The sender is left out because it has already dealt with its own call.
    if (mode == 1 || mode == 2 || mode == 5 || mode == 6)
        SendToOthers(name, stream, kHighPriority, sender, timestamp, group);
    // Tested apart from the relaying, so a mode can buffer without being relayed. The call is
    // stored under the sender's player ID, by which RemoveBufferedCalls finds it.
    if (mode & 4)
        AddBufferedCall(name, GetPlayerIDForAddress(sender), viewID, group, stream);
}

void NetworkManager::SendToOthers(const char* name, BitStream& stream, PacketPriority priority,
                                  const SystemAddress& sender, const uint64_t* timestamp, int group)
{
    for (const PlayerEntry& entry : m_Players)
    {
        // Leaves out the sender, players marked as disconnected and those for whom the group is
        // switched off. Calls that start here pass kUnassignedSystemAddress as the sender, so no
        // player is taken for it.
        if (entry.address == sender || entry.disconnected || !PlayerSendsGroup(entry.address, group))
            continue;
        // A failed send is logged and the loop goes on, so one player's failure does not keep the
        // call from the rest.
        if (!SendCallTo(entry, name, &stream, priority, timestamp))
        {
            if (entry.proxied)
                Log(kNetLogErrorUnlessQuiet, 0, "Couldn't send RPC function '%s' through proxy\n", name);
            else
                Log(kNetLogErrorUnlessQuiet, 0, "Couldn't send RPC function '%s'\n", name);
        }
    }
}

void NetworkManager::AddBufferedCall(const char* name, int32_t sender, const NetworkViewID& viewID, int group,
                                     const BitStream& stream)
{
    size_t ofSender = 0;
    for (const BufferedCall& c : m_BufferedCalls)
        ofSender += c.sender == sender;
    // The total limit holds for everyone, the share per player not for this manager's own calls. A
    // player with 512 stored calls has the next one dropped from the buffer, though in RelayCall
    // it has already gone to the current players.
    if (m_BufferedCalls.size() >= kMaxBufferedCalls || (sender != m_PlayerID && ofSender >= kMaxBufferedCallsPerPlayer))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "RPC '%s' of player %d was not buffered: the buffer is full.", name, sender);
        return;
    }
    BufferedCall call;
    call.name = name;
    call.viewID = viewID;
    call.sender = sender;
    call.group = group;
    // The data is copied because the stream is reused or gone by the time a later player joins.
    // The exact bit count is kept beside it, so that the replay does not send padding bits as
    // parameters.
    call.parameters.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    call.parameterBits = static_cast<uint32_t>(stream.GetNumberOfBitsUsed());
    m_BufferedCalls.push_back(std::move(call));
    Log(kNetLogInfo, 0, "Added RPC '%s' to buffer.", name);
}

// Replays the buffer to one player in the order in which the calls were added. All of them carry
// the present time, not the time of the original call.
void NetworkManager::SendBufferedCalls(const PlayerEntry& entry)
{
    uint64_t now = GetTimeMS();
    BitStream stream;
    for (const BufferedCall& call : m_BufferedCalls)
    {
        stream.Reset();
        stream.WriteStreamBits(call.parameters.data(), call.parameterBits);
        if (!SendCallTo(entry, call.name.c_str(), &stream, kHighPriority, &now))
        {
            if (entry.proxied)
                Log(kNetLogError, 0, "Couldn't send buffered RPCs to proxied client");
            else
                Log(kNetLogError, 0, "Couldn't send buffered RPCs to client");
        }
    }
}

void NetworkManager::RemoveBufferedCalls(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // The buffer is kept by the server, so a client only sends a request.
    // HandleRemoveBufferedCalls reads the fields in the order written here: player ID, view ID,
    // group mask.
    if (IsClient())
    {
        m_Message.Reset();
        m_Message.WriteUInt8(kNetRemoveBufferedCalls);
        m_Message.WriteInt32(playerID);
        viewID.Write(m_Message);
        m_Message.WriteUInt32(groupMask);
        if (m_Peer->Send(m_Message, kHighPriority, kReliableOrdered, 0, m_ServerAddress, false))
            Log(kNetLogInfo, 0, "Sent remove RPCs player command to server");
        else
            Log(kNetLogErrorUnlessQuiet, 0, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_BufferedCalls.begin(); it != m_BufferedCalls.end();)
    {
        // All three filters must match. A mask of 5 covers groups 0 and 2, a zero view ID stands
        // for any view and a player ID of -1 for any player.
        bool match = (groupMask & (1u << (it->group & 31))) != 0 && (viewID.IsZero() || viewID == it->viewID) &&
                     (playerID == -1 || playerID == it->sender);
        if (!match)
        {
            ++it;
            continue;
        }
        Log(kNetLogInfo, 0, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
            it->viewID.ToString().c_str(), it->sender, it->group);
        // Erasing gives the iterator to the next call, so the loop advances by itself only when it
        // keeps a call.
        it = m_BufferedCalls.erase(it);
        ++removed;
    }
    Log(kNetLogInfo, 0, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveBufferedCalls()
{
    int32_t senderID = GetPlayerIDForAddress(m_Packet->systemAddress);
    m_Message.Load(m_Packet->data, m_Packet->length);
    m_Message.IgnoreBytes(1);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    // A sender outside the player list must be refused, since -1 passed on to RemoveBufferedCalls
    // would match the calls of every player. The player ID in the message is read only to reach
    // the fields behind it.
    if (!IsServer() || senderID < 0 || !m_Message.ReadInt32(playerID) || !viewID.Read(m_Message) ||
        !m_Message.ReadUInt32(mask))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored a remove RPCs command from %s",
            m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // Safe form: a client removes only the calls it buffered itself.
    RemoveBufferedCalls(senderID, viewID, mask);
}

bool NetworkManager::RequestViewIDBatch()
{
    if (!IsClient())
        return false;
    if (!m_Peer->Call(kRequestBatchRPC, nullptr, kHighPriority, kReliableOrdered, 0, m_ServerAddress, false, nullptr))
        return false;
    // Counted only once the request has been sent; RPCReceiveViewIDBatch takes it off again when
    // the batch arrives.
    ++m_ViewIDAllocator.PendingBatchRequests();
    return true;
}

void NetworkManager::RPCRequestViewIDBatch(CallParameters* call)
{
    NetworkManager& self = ManagerOf(call);
    if (!self.IsServer())
        return;
    int32_t playerID = self.GetPlayerIDForAddress(call->sender);
    // Batches are allocated per player ID, and FindOwner later attributes view IDs by it, so an
    // unknown sender gets none.
    if (playerID == -1)
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    int32_t batch = self.m_ViewIDAllocator.AllocateBatch(playerID);
    if (batch < 0)
    {
        PlayerEntry* entry = self.FindPlayer(call->sender);
        // Logged once per player, so that repeated requests do not fill the log.
        if (entry != nullptr && !entry->batchRefusalLogged)
            self.Log(kNetLogErrorUnlessQuiet, 0,
                     "A view-ID batch for player %d was refused: it holds as many as allowed.", playerID);
        if (entry != nullptr)
            entry->batchRefusalLogged = true;
        return;
    }
    // The reply holds just the batch number and goes to the requester alone.
    BitStream out;
    out.WriteInt32(batch);
    if (self.m_Peer->Call(kReceiveBatchRPC, &out, kHighPriority, kReliableOrdered, 0, call->sender, false, nullptr))
        self.Log(kNetLogFull, 0, "Sent batch %d of size %d to %d\n", batch, self.m_ViewIDAllocator.GetBatchSize(),
                 playerID);
    else
        self.Log(kNetLogErrorUnlessQuiet, 0, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(CallParameters* call)
{
    NetworkManager& self = ManagerOf(call);
    BitStream stream = ParametersOf(call);
    int32_t batch = 0;
    // The conditions are tested in order, so a batch reaches the allocator only after it was read
    // completely and found to come from the server.
    if (!stream.ReadInt32(batch) || call->sender != self.m_ServerAddress ||
        !self.m_ViewIDAllocator.FeedAvailableBatch(batch))
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Failed receiving RPC batch index");
        return;
    }
    --self.m_ViewIDAllocator.PendingBatchRequests();
}

// Destroys the object here first and then tells the others: a server sends to the players itself,
// a client calls the server, whose RPCNetworkDestroy relays it. Fails if the view is unknown or no
// network is running.
bool NetworkManager::NetworkDestroy(const NetworkViewID& id)
{
    NetworkView* view = FindView(id);
    if (view == nullptr || m_PeerType == kNetPeerNone)
        return false;
    BitStream out;
    id.Write(out);
    // The ID and the group are taken before the game object is handed over for destruction,
    // because the view goes with it.
    int group = view->GetGroup();
    if (Object* go = view->GetGameObjectPtr())
        DestroyObjectDelayed(go, -1.0f);
    if (IsServer())
    {
        SendToOthers(kDestroyRPC, out, kHighPriority, kUnassignedSystemAddress, nullptr, group);
        return true;
    }
    return m_Peer->Call(kDestroyRPC, &out, kHighPriority, kReliableOrdered, 0, m_ServerAddress, false, nullptr);
}

void NetworkManager::RPCNetworkDestroy(CallParameters* call)
{
    NetworkManager& self = ManagerOf(call);
    BitStream stream = ParametersOf(call);
    NetworkViewID id;
    if (!id.Read(stream))
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Malformed Network.Destroy from %s", call->sender.ToString().c_str());
        return;
    }
    // Safe form: a client may destroy only the views it owns.
    if (self.IsServer() && self.m_ViewIDAllocator.FindOwner(id) != self.GetPlayerIDForAddress(call->sender))
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Ignored Network.Destroy of view '%s' from a player that does not own it",
                 id.ToString().c_str());
        return;
    }
    self.Log(kNetLogFull, 0, "Network destroying view ID '%s'", id.ToString().c_str());
    // Stays 0 when the view is not found here. The server still relays the call in that case, as a
    // call of group 0.
    int group = 0;
    if (NetworkView* view = self.FindView(id))
    {
        group = view->GetGroup();
        if (Object* go = view->GetGameObjectPtr())
            DestroyObjectDelayed(go, -1.0f);
    }
    else
        self.Log(kNetLogErrorUnlessQuiet, 0,
                 "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                 id.ToString().c_str());
    // Rewinds past the ID read above, so the relayed call carries the same parameters as the one
    // received.
    stream.ResetReadPointer();
    if (self.IsServer())
        self.SendToOthers(kDestroyRPC, stream, kHighPriority, call->sender, nullptr, group);
}

// Tells whether a player may have one more object instantiated here. It does not count the new
// object itself; RPCNetworkInstantiate adds it to the list once the clone exists.
bool NetworkManager::MayInstantiateFor(PlayerEntry& sender)
{
    // Destroyed clones no longer count.
    std::vector<InstanceID>& live = sender.instantiated;
    live.erase(
        std::remove_if(live.begin(), live.end(), [](InstanceID id) { return Object::IDToPointer(id) == nullptr; }),
        live.end());
    // With a limit of 100, a player holding 99 live objects may add one and a player holding 100
    // is refused.
    if (live.size() < m_InstantiateLimit)
        return true;
    if (!sender.instantiateRefusalLogged)
        Log(kNetLogErrorUnlessQuiet, 0,
            "Network.Instantiate from player %d was refused: it already holds %d instantiated objects here.",
            sender.playerID, static_cast<int>(live.size()));
    // Keeps the refusal from being logged again for this player at each further attempt.
    sender.instantiateRefusalLogged = true;
    return false;
}

namespace
{
// Depth first, each game object's components before its children: the views
// take the IDs in order. The IDs left over, or -1 when a view found none.
int AssignViewIDs(NetworkManager& manager, Velto::GameObject& go, const std::vector<NetworkViewID>& ids, size_t& next)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        NetworkView* view = dynamic_instanceid_cast<NetworkView>(&go.GetComponentAtIndex(i));
        if (view == nullptr)
            continue;
        // More views than IDs: the -1 is passed up through the recursion and ends the whole walk,
        // so the remaining views get no ID from this call.
        if (next == ids.size())
            return -1;
        view->SetManager(&manager);
        // The index is shared by reference across the recursion, so each ID is given out once.
        // Both ends must walk the same hierarchy for a view to get the same ID on each.
        view->SetViewID(ids[next++]);
    }
    Transform* transform = go.QueryComponent<Transform>();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
    {
        if (AssignViewIDs(manager, transform->GetChild(i).GetGameObject(), ids, next) < 0)
            return -1;
    }
    // With 3 IDs and 2 views the outermost call returns 1. Only 0 means that views and IDs match
    // exactly.
    return static_cast<int>(ids.size() - next);
}
} // namespace

Object* NetworkManager::InstantiateWithViews(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                             const std::vector<NetworkViewID>& ids, const SystemAddress& sender,
                                             uint64_t timestampMS)
{
    TempRemapTable table;
    // The clone is created without waking it, so its views already have their IDs when awake code
    // runs in AwakeClonedObjects.
    Object* clone = InstantiateObjectAtNoAwake(source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    Velto::GameObject* root = dynamic_instanceid_cast<Velto::GameObject>(clone);
    // The source can be a component, and then so is the clone. The views are searched from the
    // game object that holds it.
    if (root == nullptr)
        if (Velto::Component* component = dynamic_instanceid_cast<Velto::Component>(clone))
            root = component->GetGameObjectPtr();
    size_t next = 0;
    // A mismatch is only logged; the clone is kept and woken with the IDs that could be assigned.
    if (root != nullptr && AssignViewIDs(*this, *root, ids, next) != 0)
        Log(kNetLogErrorUnlessQuiet, 0,
            "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Instance IDs are noted before the awake, since a pointer could not be tested afterwards if
    // the object had been destroyed.
    InstanceID rootID = root != nullptr ? root->GetInstanceID() : 0;
    InstanceID cloneID = clone->GetInstanceID();
    AwakeClonedObjects(table);
    // An awake may have destroyed the clone.
    if (Velto::GameObject* awake = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(rootID)))
        CallOnNetworkInstantiate(*this, *awake, sender, timestampMS);
    // Looked up again by ID, so the caller gets null for a clone that did not survive its awake.
    return Object::IDToPointer(cloneID);
}

// Instantiation: 32-bit group, the GUID's four words, the component index
// (255: the game object), position, rotation, the view-ID count and the IDs.
void NetworkManager::RPCNetworkInstantiate(CallParameters* call)
{
    NetworkManager& self = ManagerOf(call);
    BitStream stream = ParametersOf(call);
    int32_t group = 0;
    PlayerEntry* sender = self.FindPlayer(call->sender);
    // The group is checked before it is used as a shift count, and the sender before its groups
    // are read. A refusal here also stops the relaying.
    if (!stream.ReadInt32(group) || group < 0 || group > 31 || sender == nullptr ||
        (sender->receiveGroups & (1u << group)) == 0)
    {
        self.Log(kNetLogInfo, 0, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    NetworkGUID guid;
    uint8_t index = 0;
    Vector3f position;
    Quaternionf rotation;
    uint32_t count = 0;
    // The reads follow the order in which the fields were written and stop at the first that
    // fails. The count is checked here, before the vector below is sized by it.
    bool ok = stream.ReadUInt32(guid.data[0]) && stream.ReadUInt32(guid.data[1]) && stream.ReadUInt32(guid.data[2]) &&
              stream.ReadUInt32(guid.data[3]) && stream.ReadUInt8(index) && stream.ReadFloat(position.x) &&
              stream.ReadFloat(position.y) && stream.ReadFloat(position.z) && stream.ReadFloat(rotation.x) &&
              stream.ReadFloat(rotation.y) && stream.ReadFloat(rotation.z) && stream.ReadFloat(rotation.w) &&
              stream.ReadUInt32(count) && count <= kMaxInstantiateViewIDs;
    std::vector<NetworkViewID> ids(ok ? count : 0);
    for (size_t i = 0; ok && i < ids.size(); ++i)
        ok = ids[i].Read(stream);
    if (!ok)
    {
        self.Log(kNetLogErrorUnlessQuiet, 0, "Malformed Network.Instantiate from %s", call->sender.ToString().c_str());
        return;
    }
    // The object limit and the ownership test apply on a server to calls of other players. On a
    // client both are skipped.
    bool limited = self.IsServer() && sender->playerID != self.m_PlayerID;
    // Returning here comes before the relay at the end, so a refused instantiation reaches no
    // other player and is not buffered.
    if (limited && !self.MayInstantiateFor(*sender))
        return;
    // Safe form: a client's instantiation names only view IDs of its own
    // batches, so it cannot take over or shadow another player's views.
    for (size_t i = 0; limited && i < ids.size(); ++i)
    {
        if (self.m_ViewIDAllocator.FindOwner(ids[i]) != sender->playerID)
        {
            self.Log(kNetLogErrorUnlessQuiet, 0,
                     "Network.Instantiate from player %d was refused: view ID '%s' is not one of its own.",
                     sender->playerID, ids[i].ToString().c_str());
            return;
        }
    }
    // Two live views of one ID would split the messages meant for one: an ID
    // in use, or named twice, refuses the call.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const NetworkViewID& id = ids[i];
        // Searches only the IDs in front of this one: for 7, 9, 7 the third finds the first and
        // the call is refused. Zero IDs are exempt and may be repeated.
        const bool namedBefore = std::find(ids.begin(), ids.begin() + i, id) != ids.begin() + i;
        if (!id.IsZero() && (namedBefore || self.FindView(id) != nullptr))
        {
            self.Log(kNetLogErrorUnlessQuiet, 0, "Network.Instantiate was refused: view ID '%s' is already in use.",
                     id.ToString().c_str());
            return;
        }
    }
    auto it = std::find_if(self.m_AssetToPrefab.begin(), self.m_AssetToPrefab.end(),
                           [&](const NetworkPrefabEntry& e) { return e.first == guid; });
    // An unknown asset is only logged. The call still goes on to the relay, so the other players
    // can instantiate it.
    if (it == self.m_AssetToPrefab.end())
        self.Log(kNetLogErrorUnlessQuiet, 0,
                 "Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                 "project");
    else if (Velto::GameObject* prefab = it->second)
    {
        Object* source = prefab;
        // 255 clones the whole game object; any other index must name one of the prefab's
        // components. With 3 components, 0 to 2 are valid and 3 gives no clone.
        if (index != 255)
        {
            if (index >= prefab->GetComponentCount())
            {
                self.Log(kNetLogErrorUnlessQuiet, 0, "Network.Instantiate component index is out of bounds.");
                source = nullptr;
            }
            else
                source = &prefab->GetComponentAtIndex(index);
        }
        Object* clone = source != nullptr ? self.InstantiateWithViews(*source, position, rotation, ids, call->sender,
                                                                      call->remoteTimestamp)
                                          : nullptr;
        // The clone's awake may have changed the player list: find the
        // sender again.
        PlayerEntry* owner = clone != nullptr && limited ? self.FindPlayer(call->sender) : nullptr;
        // Records the clone against the sender's limit. MayInstantiateFor drops it from the list
        // once the object no longer exists.
        if (owner != nullptr)
            owner->instantiated.push_back(clone->GetInstanceID());
    }
    else
        self.Log(kNetLogErrorUnlessQuiet, 0, "Network.Instantiate sent component but found asset is not a prefab.");
    // The whole call is passed on from its first field, with the original timestamp.
    stream.ResetReadPointer();
    uint64_t timestamp = call->remoteTimestamp;
    // Buffered, so that players who join later create the object too. It is stored under a default
    // view ID instead of the clone's, so removing buffered calls by one of the clone's view IDs
    // does not take it out.
    self.RelayCall(kInstantiateRPC, kRPCAllBuffered, NetworkViewID(), group, &timestamp, call->sender, stream);
}
