/*
 * Runs the networking session of a game on top of one RakNet peer, either as a server that
 * registers players or as a client that joins one, directly or through a proxy. NetworkUpdate
 * drives it: it drains the peer's packets, passes each to the master server interface or to
 * HandleMessage, and then sends view state at the configured rate. A client calls ConnectToServer,
 * asks for initialisation once the connection is accepted, and counts as a client only after the
 * server's answer has given it a player ID and view-ID batches. Handlers share m_Packet and
 * m_Message, so a handler must read what it needs before it starts writing a reply. Disconnect
 * returns the session state to "no role", and InitializeServer refuses to run while the peer is
 * still active.
 */
#include "Runtime/online/network/NetworkManager.h"

#include "core/log/LogAssert.h"
#include "core/threads/TimeBase.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/online/network/ConnectionTester.h"
#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkPing.h"
#include "Runtime/online/network/NetworkView.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>

VELTO_IMPLEMENT_OBJECT_CLASS(NetworkManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager)

using namespace raknet;

namespace
{
constexpr uint16_t kDefaultFacilitatorPort = 50005;
constexpr uint16_t kDefaultTesterPort = 10737;
constexpr uint16_t kDefaultProxyPort = 10746;
// The default proxy host: none is configured, so nothing is looked up by
// name until a game names one (SetProxy, or a host here).
const char* const kDefaultProxyHost = "";
constexpr int32_t kProtocolVersion = 1;
constexpr int32_t kViewIDBatchSize = 50;
// More batches than this in one client initialisation are refused.
constexpr uint32_t kMaxInitialBatches = 4096;

// Seconds since the first call, not since system start. The subtraction is done on integer ticks
// before the conversion to double, so a large tick count costs no precision: 1,500,000,000 ns
// after the first call gives 1.5.
double MonotonicSeconds()
{
    static const uint64_t start = GetMonotonicTicks();
    return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
}

// An IP of 0 stands for "not resolved yet": the defaults carry just a port, and ConnectToServer
// looks for that 0 before it uses the proxy address.
SystemAddress AddressWithPort(uint32_t ip, uint16_t port)
{
    SystemAddress a;
    a.binaryAddress = ip;
    a.port = port;
    return a;
}
} // namespace

NetworkManager* GetNetworkManager()
{
    return dynamic_instanceid_cast<NetworkManager>(GetGlobalManagerPointer(kNetworkManagerSlot));
}

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The peer has to exist first, since the lines below and Disconnect call into it.
    m_Peer = CreatePeer();
    RegisterBuiltinRPCs();
    m_Peer->SetOccasionalPing(true);
    m_UseNat = false;
    m_MinimumViewIDs = 100;
    m_NatTarget.systemIndex = 0xFFFF;
    // Used here to put the session fields into their idle state, the same state a finished session
    // leaves behind.
    Disconnect(0, true);
    m_ServerAddress = kUnassignedSystemAddress;
    m_ConnectPassword.clear();
    m_FacilitatorAddress = AddressWithPort(0, kDefaultFacilitatorPort);
    m_TesterAddress = AddressWithPort(0, kDefaultTesterPort);
    m_LastTestStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = AddressWithPort(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
    // The last two arguments are the server's player ID and this peer's own ID. The -1 matches
    // m_PlayerID after Disconnect: no player yet. InitializeServer and HandleClientInitialisation
    // call this again once the ID is known.
    m_ViewIDAllocator.Initialise(kViewIDBatchSize, m_MinimumViewIDs, 0, -1);
}

NetworkManager::~NetworkManager()
{
    DetachViews();
    // A std::thread that is still joinable when it is destroyed ends the program, so the ping
    // worker is joined here even if OnBeforeDestroy has not run.
    StopPingThread();
    // OnBeforeDestroy sets the pointer to null after destroying the peer, so this test keeps the
    // peer from being destroyed twice.
    if (m_Peer != nullptr)
        DestroyPeer(m_Peer);
}

void NetworkManager::OnBeforeDestroy()
{
    m_ConnectionTester.reset();
    if (m_Peer != nullptr)
    {
        DestroyPeer(m_Peer);
        // Null is also the signal for NetworkUpdate: it tests m_Peer on entry and again after each
        // handled packet, and stops when the peer has gone.
        m_Peer = nullptr;
    }
    StopPingThread();
    // Each waiting request holds the reference taken in QueuePing. A request already handed to the
    // worker has left the queue and is not released here.
    for (PingTime* request : m_PingQueue)
        request->Release();
    m_PingQueue.clear();
    // Views outliving the manager must not keep pointing at it.
    DetachViews();
    Super::OnBeforeDestroy();
}

void NetworkManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The map from prefab to GUID is derived data, so it is rebuilt from the loaded list instead
    // of being trusted to match it.
    m_PrefabToAsset.clear();
    for (const NetworkPrefabEntry& e : m_AssetToPrefab)
        m_PrefabToAsset[e.second.GetInstanceID()] = e.first;
}

// Keeps m_AssetToPrefab sorted by GUID, which the binary search below depends on, and updates the
// reverse map used by FindPrefabAsset. Adding a GUID that is already there replaces its prefab, so
// the list holds no duplicates when filled through here.
void NetworkManager::AddNetworkPrefab(const NetworkGUID& guid, Velto::GameObject* prefab)
{
    auto it = std::lower_bound(m_AssetToPrefab.begin(), m_AssetToPrefab.end(), guid,
                               [](const NetworkPrefabEntry& e, const NetworkGUID& g) { return e.first < g; });
    PPtr<Velto::GameObject> ref(prefab);
    if (it != m_AssetToPrefab.end() && it->first == guid)
        it->second = ref;
    else
        m_AssetToPrefab.insert(it, NetworkPrefabEntry{guid, ref});
    m_PrefabToAsset[ref.GetInstanceID()] = guid;
}

// On failure the output GUID is left untouched, so the caller must test the result before using
// it.
bool NetworkManager::FindPrefabAsset(InstanceID prefab, NetworkGUID& guid) const
{
    auto it = m_PrefabToAsset.find(prefab);
    if (it == m_PrefabToAsset.end())
        return false;
    guid = it->second;
    return true;
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::SetEventListener(EventListener listener, void* userData)
{
    m_Listener = listener;
    m_ListenerData = userData;
}

MasterServerInterface* NetworkManager::GetMasterServer() const
{
    // An interface set on this object takes precedence over the global one. The result can still
    // be null, and callers here test for it.
    return m_MasterServer != nullptr ? m_MasterServer : GetMasterServerInterface();
}

double NetworkManager::Realtime() const
{
    // An injected clock replaces the monotonic one. Send times in NetworkUpdate are compared on
    // this clock, so it must not jump backwards, or state sending pauses until it catches up.
    return m_Realtime != nullptr ? m_Realtime() : MonotonicSeconds();
}

void NetworkManager::Log(NetworkLogRoute route, int instanceID, const char* format, ...)
{
    // The route is tested before formatting, so a suppressed line costs no string building. The
    // arguments themselves have already been evaluated by the caller.
    if (!Logs(route))
        return;
    LogMode mode = route == kNetLogInfo || route == kNetLogFull ? kLogModeMessage : kLogModeError;
    va_list args;
    va_start(args, format);
    EngineString text = VFormatString(format, args);
    va_end(args);
    WriteLogEntry(text.c_str(), 0, "", 0, mode, instanceID, 0, 0);
}

// Scripts are told first, then the native listener. Without hasValue the script message carries no
// argument, while the listener still receives the value, as with the 0 passed for
// kOnConnectedToServer. Handlers run inside this call and may change the session, so callers must
// not rely on iterators or entries held across it.
void NetworkManager::SendEvent(const EngineMessage& message, int value, bool hasValue)
{
    MessageData data = hasValue ? MessageData::Int(value) : MessageData();
    SendMessageToAllActiveGameObjects(message, data);
    if (m_Listener != nullptr)
        m_Listener(m_ListenerData, message.name, value);
}

// Returns 0 on success and -1 on refusal, without changing the session fields in the latter case.
// A peer that is already active, as client or server, must go through Disconnect first.
int NetworkManager::InitializeServer(int connections, int port)
{
    if (m_Peer->IsActive() || connections < 0 || port < 0 || port > 65535)
        return -1;
    // Two connections more than requested are opened on the peer, while m_MaxConnections keeps the
    // requested number: 8 players give 10 here.
    if (!m_Peer->Startup(static_cast<unsigned short>(connections + 2), 5, static_cast<unsigned short>(port)))
        return -1;
    m_PeerType = kNetPeerServer;
    // The server is player 0. HandleNewClient increments m_HighestPlayerID before using it, so the
    // first client becomes player 1.
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_MaxConnections = connections;
    m_SendGroups = ~0u;
    m_ViewIDAllocator.Initialise(kViewIDBatchSize, m_MinimumViewIDs, 0, 0);
    Log(kNetLogInfo, 0, "Running as server. Player ID is 0.");
    return 0;
}

// Ends the session in any role and is harmless to call when there is none. With resetParameters
// false, the peer's security setting and incoming password survive, so the next server start keeps
// them.
void NetworkManager::Disconnect(int timeoutMs, bool resetParameters)
{
    if (MasterServerInterface* master = GetMasterServer())
    {
        master->UnregisterHost();
        master->CloseConnection();
    }
    // A negative timeout is raised to 0, because the cast to unsigned would otherwise turn -1 into
    // a wait of billions of milliseconds.
    if (m_Peer != nullptr)
        m_Peer->Shutdown(static_cast<unsigned>(std::max(timeoutMs, 0)), 0, kLowPriority);
    // Sent before the fields below are cleared, so handlers still see the old role, player ID and
    // player list. An idle peer, as in the constructor, sends no event.
    if (m_PeerType == kNetPeerServer || m_PeerType == kNetPeerClient)
        SendEvent(kOnDisconnectedFromServer, kIdDisconnected);
    if (resetParameters && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kNetPeerNone;
    m_SendGroups = 0;
    m_BufferedCalls.clear();
    m_ServerAddress = kUnassignedSystemAddress;
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // The clock starts near 0, so -1 makes the first state update of the next session due at once
    // at ordinary rates: with 15 per second the test is t > -0.933.
    m_LastSendTime = -1.0;
    m_PingingNat = false;
    m_PlayerIndexes.clear();
    ResetViewsOnDisconnect();
}

void NetworkManager::NetworkShutdown()
{
    // The player loop calls this only once the application quits.
    Disconnect(100, true);
    m_MinimumViewIDs = 100;
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    m_FacilitatorAddress = AddressWithPort(0, kDefaultFacilitatorPort);
    m_TesterAddress = AddressWithPort(0, kDefaultTesterPort);
    m_ConnectionTester.reset();
    m_LastTestStatus = -1;
    m_MaxConnections = 0;
    StopPingThread();
    m_ProxyAddress = AddressWithPort(0, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::StopPingThread()
{
    // Blocks until the running ping has finished. Nothing here cancels it.
    if (m_PingThread.joinable())
        m_PingThread.join();
}

void NetworkManager::QueuePing(PingTime* request)
{
    // The queue keeps its own reference, so the caller may release its one while the request is
    // still waiting.
    request->Retain();
    m_PingQueue.push_back(request);
}

// One tick of networking, with the order: NAT timeout, connection test, next ping, incoming
// packets, outgoing state, flush. State sent in a tick therefore already reflects the packets
// received in it.
void NetworkManager::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    m_Packet = nullptr;
    Packet* packet = m_Peer->ReceiveIgnoreRPC();
    // Both times are in whole seconds and the test is strict, so a ping begun at second 100 times
    // out when the clock reads 106. A pong clears m_PingingNat in HandleMessage and so cancels
    // this.
    if (m_PingingNat && std::time(nullptr) - m_NatPingStart > 5)
    {
        m_PingingNat = false;
        Log(kNetLogErrorUnlessQuiet, 0, "Unable to connect internally to NAT target(s), no response.");
        SendEvent(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester != nullptr)
        m_LastTestStatus = m_ConnectionTester->Update();
    // Pings run one at a time. A new one starts only when the previous worker has cleared its
    // running flag, so the queue advances by at most one request per update.
    if (!m_PingQueue.empty() && !(m_PingState != nullptr && m_PingState->running))
    {
        // The old worker is finished but still joinable, and assigning over a joinable std::thread
        // ends the program. As its flag is already cleared, this join returns almost at once.
        StopPingThread();
        PingTime* request = m_PingQueue.front();
        m_PingQueue.pop_front();
        m_PingState = std::make_shared<PingThreadState>();
        m_PingState->running = true;
        // The worker holds its own share of the state, so clearing the flag at its end stays valid
        // even if m_PingState has been replaced or dropped. The flag is set before the thread
        // starts, or a quick worker could clear it first and leave it set for good.
        std::shared_ptr<PingThreadState> state = m_PingState;
        m_PingThread = std::thread(
            [request, state]
            {
                PingThreadMain(request);
                state->running = false;
            });
    }
    MasterServerInterface* master = GetMasterServer();
    while (packet != nullptr)
    {
        m_Packet = packet;
        // Packets from the master server go to its interface whatever their ID, so none of the
        // cases in HandleMessage see them.
        if (master != nullptr && packet->systemAddress == master->GetMasterAddress())
            master->HandleMessage(packet);
        else
            HandleMessage(packet);
        m_Packet = nullptr;
        // A handler can run script code that destroys this manager and its peer. The packet
        // belonged to that peer, so it can be neither returned nor followed by another.
        if (m_Peer == nullptr)
            return;
        m_Peer->DeallocatePacket(packet);
        packet = m_Peer->ReceiveIgnoreRPC();
    }
    if (m_Peer->IsActive())
    {
        double t = Realtime();
        // At 15 updates a second, state goes out when more than 1/15 s, about 67 ms, has passed.
        // The time of this send is stored, not the time it was due, so a slow frame is not
        // followed by a burst. A rate of 0 makes the interval infinite and stops state updates.
        if (t > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
        {
            SendState();
            m_LastSendTime = t;
        }
        // Done on every update with an active peer, not only when state was sent, so calls and
        // replies queued by the handlers do not wait for the next state interval.
        m_Peer->FlushSends();
    }
    SleepMS(0);
}

// A client sends only the views it owns, and sends them to m_ServerAddress, which is the proxy
// when one is used. A server goes through all synchronised views. Either way a view is skipped
// when its group's bit is off in m_SendGroups: group 3 needs bit value 8.
void NetworkManager::SendState()
{
    SystemAddress own = GetOwnAddress();
    // One timestamp is taken for the whole pass, so views sent together carry the same time. It is
    // put back to 0 afterwards, so it is nonzero only while a pass runs, apart from a clock
    // reading of 0.
    m_StateTimeMS = GetTimeMS();
    // By index, the size read anew: a script serializing a view may add or
    // destroy views.
    for (size_t i = 0; i < m_SyncViews.size(); ++i)
    {
        NetworkView* view = m_SyncViews[i];
        if (i + 2 < m_SyncViews.size())
            m_SyncViews[i + 2]->PrefetchFields();
        if (i + 1 < m_SyncViews.size())
            m_SyncViews[i + 1]->PrefetchState();
        if ((m_SendGroups & (1u << view->GetGroup())) == 0)
            continue;
        if (IsClient())
        {
            if (own == view->GetOwnerAddress())
                view->SendState(m_ServerAddress, false);
        }
        else if (IsServer())
        {
            view->SendState(view->GetOwnerAddress(), true);
        }
    }
    m_StateTimeMS = 0;
}

void NetworkManager::HandleMessage(Packet* packet)
{
    // Several handlers below take no packet argument and read m_Packet instead, so it must be set
    // before the switch.
    m_Packet = packet;
    uint8_t id = PacketMessageID(packet->data, packet->length);
    // Made only for a line that is logged: most packets log nothing.
    struct From
    {
        const SystemAddress& address;
        std::string text;
        // The pointer refers to the text member, so it is good until the next call or until this
        // object goes out of scope.
        const char* c_str()
        {
            text = address.ToString();
            return text.c_str();
        }
    } from{packet->systemAddress, {}};
    switch (id)
    {
        case kIdInternal:
            break;
        case kIdCall:
        {
            if (const char* error = m_Peer->ExecuteCallPacket(packet->data, packet->length, packet->systemAddress))
                Log(kNetLogErrorUnlessQuiet, 0, "%s", error);
            break;
        }
        case kIdConnectionAccepted:
            HandleConnectionAccepted(packet);
            break;
        case kIdConnectionAttemptFailed:
            Log(kNetLogError, 0, "The connection request to %s failed. Are you sure the server can be connected to?",
                from.c_str());
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdAlreadyConnected:
            Log(kNetLogErrorUnlessQuiet, 0,
                "Failed to connect to %s because this system is already connected. This can occur when the network "
                "connection is disconnected too quickly for the remote system to receive the disconnect "
                "notification, for example when using Network.Disconnect(0).",
                from.c_str());
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdNewIncomingConnection:
            // A connection from the tester's address is the tester probing this machine, not a
            // player. It is handled before the server check, so a peer that is not a server can be
            // tested too.
            if (packet->systemAddress == m_TesterAddress)
            {
                if (m_ConnectionTester != nullptr)
                {
                    m_LastTestStatus = 2;
                    m_ConnectionTester->ReportReachable();
                }
            }
            else if (!IsServer())
            {
                m_Peer->CloseConnection(packet->systemAddress, true, 0, kLowPriority);
                Log(kNetLogErrorUnlessQuiet, 0, "New incoming connection but not a server.");
            }
            else
                Log(kNetLogInfo, 0, "New connection established (%s)", from.c_str());
            // No player is registered at this point. That waits for the client's
            // kNetRequestClientInit message, so a connected system may be absent from m_Players
            // for a while.
            break;
        case kIdNoFreeIncomingConnections:
            Log(kNetLogError, 0, "The system we attempted to connect to is not accepting new connections.");
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdDisconnected:
        case kIdConnectionLost:
            HandleDisconnection(packet, id);
            break;
        case kIdKeyMismatch:
            Log(kNetLogError, 0,
                "We preset an RSA public key which does not match what the system we connected to is using.");
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdBanned:
            Log(kNetLogError, 0, "We are banned from the system we attempted to connect to.");
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdInvalidPassword:
            if (packet->systemAddress == m_ProxyAddress)
                Log(kNetLogError, 0,
                    "The proxy server is using a password and has refused our connection because we did not set it "
                    "correctly.");
            else
                Log(kNetLogError, 0,
                    "The remote system is using a password and has refused our connection because we did not set the "
                    "correct password.");
            SendEvent(kOnFailedToConnect, id);
            break;
        case kIdModifiedPacket:
            Log(kNetLogError, 0, "A packet has been tampered with in transit.");
            break;
        case kIdPong:
            LogString(FormatString("Received pong from %s", from.c_str()));
            if (m_PingingNat)
            {
                // Cleared before connecting, so that the timeout in NetworkUpdate does not report
                // a failure and a second pong does not start a second connection.
                m_PingingNat = false;
                // Copied because ConnectToServer may assign m_ConnectPassword, which must not be
                // the buffer it was given.
                std::string password = m_ConnectPassword;
                ConnectToServer(packet->systemAddress.ToString(false).c_str(), packet->systemAddress.port,
                                password.c_str());
            }
            break;
        case kIdNatTargetNotConnected:
        case kIdNatTargetLost:
        case kIdNatAttemptFailed:
        case kIdNatPunchthroughSucceeded:
            HandleNatMessage(packet, id);
            break;
        case kNetStateUpdate:
        case kNetInitialState:
            // ReceiveState is given only the sender's address and takes the content from
            // m_Message, so the load has to come first. The proxy path does the same with the
            // relayed part.
            m_Message.Load(packet->data, packet->length);
            ReceiveState(packet->systemAddress);
            break;
        case kNetClientInit:
            HandleClientInitialisation();
            break;
        case kNetRemoveBufferedCalls:
            HandleRemoveBufferedCalls();
            break;
        case kNetRequestClientInit:
            // The unassigned address means that the client is connected directly and the packet's
            // sender is the player.
            HandleNewClient(kUnassignedSystemAddress);
            break;
        case kNetRelayedFromProxy:
            HandleProxyRelay();
            break;
        case kNetProxyServerInit:
            HandleProxyServerInit();
            break;
        default:
            Log(kNetLogErrorUnlessQuiet, 0, "Unhandled message %d from %s", id, from.c_str());
            break;
    }
}

// An accepted connection can lead to the facilitator, the proxy or the game server, and the
// address decides which. The tests run in that order, and whatever passes them is treated as a
// client's way to its server, where the next step is to request initialisation.
void NetworkManager::HandleConnectionAccepted(Packet* packet)
{
    const SystemAddress& sender = packet->systemAddress;
    bool fromFacilitator = sender == m_FacilitatorAddress;
    bool fromProxy = sender == m_ProxyAddress;
    if (m_UseNat && fromFacilitator && !IsServer())
    {
        HandleNatMessage(packet, kIdConnectionAccepted);
        return;
    }
    if (fromFacilitator)
    {
        Log(kNetLogInfo, 0, "Connected to facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (fromProxy && IsServer())
    {
        if (!m_UseProxy)
        {
            Log(kNetLogError, 0, "Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_Message.Reset();
        // The proxy's answer arrives as kNetProxyServerInit and is handled in
        // HandleProxyServerInit, which raises the server-initialised event.
        m_Message.WriteUInt8(kNetProxyServerInit);
        m_Message.WriteInt32(kProtocolVersion);
        if (!m_Peer->Send(m_Message, kHighPriority, kReliableOrdered, 0, m_ProxyAddress, false))
            Log(kNetLogError, 0, "Failed to send server init to proxy server.");
        else
            Log(kNetLogInfo, 0, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        return;
    }
    m_Message.Reset();
    SystemAddress to = sender;
    if (m_UseProxy)
    {
        m_Message.WriteUInt8(kNetProxyClientInit);
        m_Message.WriteInt32(kProtocolVersion);
        // The message goes to the proxy, so it must name the real target. ConnectToServer stored
        // that target in m_ServerAddress before this point.
        m_Message.WriteAddress(m_ServerAddress.binaryAddress, m_ServerAddress.port);
        // One bit says whether a password follows. Only then are a 64-bit length and the bytes
        // written, so the reader must test the bit first.
        m_Message.WriteBit(!m_ConnectPassword.empty());
        if (!m_ConnectPassword.empty())
        {
            m_Message.WriteUInt64(m_ConnectPassword.size());
            m_Message.WriteBytes(m_ConnectPassword.data(), m_ConnectPassword.size());
        }
        m_Message.WriteBit(m_UseNat);
        m_Message.WriteInt32(kProtocolVersion);
        Log(kNetLogInfo, 0, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        m_Message.WriteUInt8(kNetRequestClientInit);
        m_Message.WriteInt32(kProtocolVersion);
        // Remembered because HandleClientInitialisation accepts an answer only from this address,
        // and SendState later sends to it.
        m_ServerAddress = sender;
    }
    if (!m_Peer->Send(m_Message, kHighPriority, kReliableOrdered, 0, to, false))
        Log(kNetLogError, 0, "Failed to send client init to server.");
    Log(kNetLogInfo, 0, "Connected to %s\n", sender.ToString().c_str());
}

// Registers a player and answers with its ID and its first view-ID batches. For a proxied client
// the player's address differs from the sender's: the player is listed under its own address, but
// the reply goes to the proxy, which is the system actually connected.
void NetworkManager::HandleNewClient(const SystemAddress& proxiedAddress)
{
    const SystemAddress& sender = m_Packet->systemAddress;
    SystemAddress playerAddress = proxiedAddress.IsAssigned() ? proxiedAddress : sender;
    // Safe form: only a server registers clients, and each address once.
    if (!IsServer() || FindPlayer(playerAddress) != nullptr)
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored a client initialisation request from %s",
            playerAddress.ToString().c_str());
        return;
    }
    int32_t version = 0;
    // For a proxied client HandleProxyRelay has already loaded the message and read past its
    // header, so reading simply continues. Loading again would start at the relay header and yield
    // a wrong version.
    if (!proxiedAddress.IsAssigned())
    {
        m_Message.Load(m_Packet->data, m_Packet->length);
        m_Message.IgnoreBytes(1);
    }
    if (!m_Message.ReadInt32(version))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Malformed client initialisation request from %s",
            playerAddress.ToString().c_str());
        return;
    }
    // Player IDs only count up during a session, so a late reference to a departed player cannot
    // hit a new one. Player indexes, by contrast, are reused.
    int32_t playerID = ++m_HighestPlayerID;
    Log(kNetLogFull, 0, "Network protocol version %d connected", version);
    // The same stream now becomes the reply. Everything needed from the request must have been
    // read by this line.
    m_Message.Reset();
    PlayerEntry entry;
    entry.playerID = playerID;
    entry.playerIndex = AllocatePlayerIndex();
    entry.guid = m_Packet->guid.ToString();
    entry.address = playerAddress;
    entry.proxied = proxiedAddress.IsAssigned();
    if (entry.proxied)
    {
        Log(kNetLogInfo, 0, "Registering new proxied client %s", proxiedAddress.ToString().c_str());
        // This prefix tells the proxy which client the rest is for. It must come before
        // kNetClientInit, so it is written ahead of the common part below.
        m_Message.WriteUInt8(kNetRelayHeader);
        m_Message.WriteAddress(proxiedAddress.binaryAddress, proxiedAddress.port);
    }
    m_Players.push_back(entry);
    int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to enough batches for the minimum: 100 IDs in batches of 50 give 99 / 50 + 1 = 2,
    // and 101 IDs give 3. The test for 0 avoids a division by zero.
    int32_t batches = batchSize == 0 ? 1 : (m_MinimumViewIDs - 1) / batchSize + 1;
    m_Message.WriteUInt8(kNetClientInit);
    m_Message.WriteInt32(kProtocolVersion);
    m_Message.WriteInt32(m_PlayerID);
    m_Message.WriteInt32(playerID);
    m_Message.WriteInt32(batchSize);
    // A full batch table gives the new player fewer batches (none at worst).
    m_InitBatches.clear();
    for (int32_t i = 0; i < batches; ++i)
    {
        int32_t batch = m_ViewIDAllocator.AllocateBatch(playerID);
        if (batch < 0)
            break;
        m_InitBatches.push_back(batch);
    }
    // The number written must be what was really allocated, since the client rejects a message
    // whose count promises more batches than it contains.
    batches = static_cast<int32_t>(m_InitBatches.size());
    m_Message.WriteInt32(batches);
    for (int32_t batch : m_InitBatches)
        m_Message.WriteInt32(batch);
    Log(kNetLogFull, 0, "Allocated %d batches of size %d for player %d", batches, batchSize, playerID);
    if (m_Peer->Send(m_Message, kHighPriority, kReliableOrdered, 0, sender, false))
        Log(kNetLogInfo, 0, "Sent initalization to player %d", playerID);
    else
        Log(kNetLogError, 0, "Failed to send initialization message to new client");
    // Buffered calls follow the initialisation message, so the client's ID and batches are sent
    // ahead of calls that may depend on them. This also has to precede the event, whose handlers
    // could change m_Players and with it what back() refers to.
    SendBufferedCalls(m_Players.back());
    SendEvent(kOnPlayerConnected, playerID);
}

// Returns the lowest free slot and appends one if all are taken: with slots used, free, used the
// result is 1. Slots are small numbers that views use for their per-player flags, so they are
// recycled to stay dense.
int NetworkManager::AllocatePlayerIndex()
{
    for (size_t i = 0; i < m_PlayerIndexes.size(); ++i)
    {
        if (!m_PlayerIndexes[i])
        {
            m_PlayerIndexes[i] = true;
            for (NetworkView* view : m_AllViews)
            {
                // The slot's last holder may have received the view's initial state. Clearing the
                // mark makes the view treat the new player as one that has not.
                view->SetInitialStateSent(static_cast<int>(i), false);
                view->SetScope(static_cast<int>(i), true);
            }
            return static_cast<int>(i);
        }
    }
    int index = static_cast<int>(m_PlayerIndexes.size());
    m_PlayerIndexes.push_back(true);
    for (NetworkView* view : m_AllViews)
        view->SetScope(index, true);
    return index;
}

void NetworkManager::HandleClientInitialisation()
{
    const SystemAddress& sender = m_Packet->systemAddress;
    // Safe form: only the server this peer connected to initialises it, once.
    SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (IsServer() || IsClient() || sender != expected)
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored a client initialisation from %s", sender.ToString().c_str());
        return;
    }
    m_Message.Load(m_Packet->data, m_Packet->length);
    m_Message.IgnoreBytes(1);
    int32_t version = 0, serverID = 0, ownID = 0, batchSize = 0, count = 0;
    // The fields must be read in the order HandleNewClient writes them. The chain stops at the
    // first failed read, and the values are checked only if all five succeeded.
    bool ok = m_Message.ReadInt32(version) && m_Message.ReadInt32(serverID) && m_Message.ReadInt32(ownID) &&
              m_Message.ReadInt32(batchSize) && m_Message.ReadInt32(count);
    // An own ID of 0 would be the server's. Each batch takes 32 bits, so a count of 2 needs at
    // least 64 bits left. The count is tested for being negative before the casts, which would
    // turn -1 into a huge number. This bound is also why the loop below can ignore the result of
    // its reads.
    ok = ok && batchSize > 0 && ownID > 0 && count >= 0 && static_cast<uint32_t>(count) <= kMaxInitialBatches &&
         static_cast<size_t>(count) * 32 <= m_Message.GetBitsLeft();
    if (!ok)
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Malformed client initialisation from %s", sender.ToString().c_str());
        return;
    }
    m_PlayerID = ownID;
    m_ViewIDAllocator.Initialise(batchSize, m_MinimumViewIDs, serverID, ownID);
    bool refused = false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t batch = 0;
        m_Message.ReadInt32(batch);
        // A batch the allocator turns down is skipped and the others are still used. The refusals
        // are collected to give one log line, not one per batch.
        refused |= !m_ViewIDAllocator.FeedAvailableBatch(batch);
    }
    if (refused)
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored view-ID batches out of range from %s", sender.ToString().c_str());
    // A client's player list holds just the server, entered under the address that packets arrive
    // from, which is the proxy's when one is used. Address lookups then give the server's ID.
    PlayerEntry server;
    server.playerID = serverID;
    server.playerIndex = 0;
    server.address = sender;
    m_Players.push_back(server);
    m_PeerType = kNetPeerClient;
    m_SendGroups = ~0u;
    // From here on, messages for the server have to go to the proxy. Until now the field held the
    // real server's address, which the proxy request needed.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Raised once ID, allocator, player list and role are all set, so a handler can use the
    // session immediately.
    SendEvent(kOnConnectedToServer, 0, false);
    Log(kNetLogInfo, 0, "Set player ID to %d\n", m_PlayerID);
}

void NetworkManager::HandleDisconnection(Packet* packet, uint8_t id)
{
    const SystemAddress& sender = packet->systemAddress;
    // Closing these service connections is not the loss of a player or of the game's server, so it
    // passes silently. The tests for special addresses must all come before the player handling at
    // the end.
    if ((IsServer() && (sender == m_PreviousMasterAddress || sender == m_PreviousFacilitatorAddress)) ||
        sender == m_TesterAddress)
        return;
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        if (m_Peer->Connect(sender.ToString(false).c_str(), sender.port, "", 0, 12, 500, 0))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            Log(kNetLogError, 0, "Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        Log(kNetLogFull, 0, "Lost connection to proxy server at %s", sender.ToString().c_str());
        if (IsClient())
            SendEvent(kOnDisconnectedFromServer, id);
        return;
    }
    if (!IsServer())
    {
        // Safe form: only the server's own connection ends the game here.
        if (IsClient() && sender != m_ServerAddress)
            return;
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        SendEvent(kOnDisconnectedFromServer, id);
        m_PeerType = kNetPeerNone;
        m_Players.clear();
        return;
    }
    Log(kNetLogInfo, 0, "A client has disconnected from this server. Player ID %d, IP %s",
        GetPlayerIDForAddress(sender), sender.ToString().c_str());
    ClientDisconnected(sender);
}

void NetworkManager::ClientDisconnected(const SystemAddress& address)
{
    auto it =
        std::find_if(m_Players.begin(), m_Players.end(), [&](const PlayerEntry& e) { return e.address == address; });
    if (it == m_Players.end())
    {
        Log(kNetLogError, 0, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The entry is marked and kept during the event, so handlers can still look up the leaving
    // player by ID or address.
    it->disconnected = true;
    // Copied out because the event can change the list and leave the iterator invalid.
    int32_t playerID = it->playerID;
    int32_t index = it->playerIndex;
    SendEvent(kOnPlayerDisconnected, playerID);
    // The slot is freed after the event, so no newcomer can take it while handlers still deal with
    // the old player. The bounds test matters because a handler that calls Disconnect empties this
    // array.
    if (index >= 0 && static_cast<size_t>(index) < m_PlayerIndexes.size())
        m_PlayerIndexes[index] = false;
    // The event may have changed the list.
    it = std::find_if(m_Players.begin(), m_Players.end(), [&](const PlayerEntry& e) { return e.playerID == playerID; });
    if (it != m_Players.end())
        m_Players.erase(it);
}

void NetworkManager::HandleProxyRelay()
{
    m_Message.Load(m_Packet->data, m_Packet->length);
    m_Message.IgnoreBytes(1);
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!IsServer() || !m_UseProxy || m_Packet->length < 8 || !m_Message.ReadAddress(ip, port))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored a relayed message from %s",
            m_Packet->systemAddress.ToString().c_str());
        return;
    }
    SystemAddress client = AddressWithPort(ip, port);
    m_ProxyAddress = m_Packet->systemAddress;
    // The relay header is one ID byte, four bytes of IP and two of port, so the client's own
    // message starts at byte 7. The length test above guarantees that this byte exists. If it is a
    // timestamp marker, the marker and eight bytes after it are skipped, and the real ID is at 7 +
    // 9 = 16.
    size_t offset = 7;
    if (m_Packet->data[7] == kIdTimestamp)
        offset = 16;
    if (offset >= m_Packet->length)
        return;
    uint8_t relayed = m_Packet->data[offset];
    switch (relayed)
    {
        case kNetStateUpdate:
        case kNetInitialState:
            Log(kNetLogFull, 0, "State update from client %s, through proxy", client.ToString().c_str());
            // The part after the header is loaded as if it had come directly from the client,
            // including any timestamp, while the address passed on is the client's, not the
            // proxy's.
            m_Message.Load(m_Packet->data + 7, m_Packet->length - 7);
            ReceiveState(client);
            break;
        case kNetRequestClientInit:
        {
            int32_t version = 0;
            m_Message.IgnoreBytes(1);
            // Two version numbers are read in a row: this one here, and the next by
            // HandleNewClient, which carries on from the same read position.
            if (!m_Message.ReadInt32(version))
                return;
            Log(kNetLogFull, 0, "Proxy version %d", version);
            HandleNewClient(client);
            break;
        }
        case kIdDisconnected:
            // Logged before ClientDisconnected, because the ID can no longer be looked up once the
            // entry has been erased.
            Log(kNetLogInfo, 0, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                GetPlayerIDForAddress(client), client.ToString().c_str());
            ClientDisconnected(client);
            break;
        case kIdCall:
            if (const char* error = m_Peer->ExecuteCallPacket(m_Packet->data + 7, m_Packet->length - 7, client))
                Log(kNetLogErrorUnlessQuiet, 0, "Error receiving proxy RPC: %s", error);
            break;
        default:
            Log(kNetLogErrorUnlessQuiet, 0, "Unhandled relayed message %d from %s", relayed,
                m_Packet->systemAddress.ToString().c_str());
            break;
    }
}

void NetworkManager::HandleProxyServerInit()
{
    m_Message.Load(m_Packet->data, m_Packet->length);
    m_Message.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!IsServer() || m_Packet->systemAddress != m_ProxyAddress || !m_Message.ReadInt32(version) ||
        !m_Message.ReadUInt16(port))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored a proxy answer from %s", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    Log(kNetLogFull, 0, "Proxy version %d", version);
    // Port 0 is the proxy's way of reporting that it could not open a relay. The same event is
    // raised in both cases, so listeners must look at its value: -2 with a relay port, -1 without.
    if (port != 0)
    {
        m_RelayPort = port;
        Log(kNetLogFull, 0, "Successfully initialized relay service from proxy server. Using port %u.", port);
        SendEvent(kOnServerInitialized, -2);
    }
    else
    {
        Log(kNetLogFull, 0, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendEvent(kOnServerInitialized, -1);
    }
}

// Returns 0 when the request has been sent, which does not mean connected: acceptance or failure
// arrives later as a message in NetworkUpdate, and the role stays unset until
// HandleClientInitialisation. With a proxy the peer connects to the proxy, and the given address
// is only stored for the request that follows. Returns -2 if the proxy cannot be reached and -3
// for other immediate failures.
int NetworkManager::ConnectToServer(const char* ip, int port, const char* password)
{
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    // A peer that is already running, for example after NAT pinging, is reused and not started
    // again.
    if (!m_Peer->IsActive() && !m_Peer->Startup(4, 5, 0))
    {
        Log(kNetLogError, 0,
            "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
            "connections.");
        return -3;
    }
    std::string pw = password != nullptr ? password : "";
    if (m_UseProxy)
    {
        // An unresolved proxy stays at IPv4 0, which the system would take
        // for this machine: nothing is sent there.
        bool resolved = m_ProxyAddress.binaryAddress != 0 ||
                        ResolveHostIPv4(kDefaultProxyHost, m_ProxyAddress.binaryAddress);
        if (!resolved)
            Log(kNetLogError, 0,
                "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a "
                "server.");
        // The order matters: an unresolved address must stop the expression before Connect is
        // tried.
        if (!resolved || !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size()), 12, 500, 0))
        {
            Log(kNetLogError, 0, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        Log(kNetLogInfo, 0, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // HandleConnectionAccepted passes this address on to the proxy. It is replaced by the
        // proxy's own address once the session is initialised.
        m_ServerAddress = SystemAddress::Make(ip, static_cast<uint16_t>(port));
        if (!pw.empty())
            m_ConnectPassword = pw;
    }
    else if (port < 0 || port > 65535 ||
             !m_Peer->Connect(ip, static_cast<unsigned short>(port), pw.c_str(), static_cast<int>(pw.size()), 12, 500,
                              0))
    {
        Log(kNetLogError, 0,
            "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
            "connections.");
        return -3;
    }
    Log(kNetLogInfo, 0, "Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // An empty password becomes null with length 0, the same call Disconnect uses to remove the
    // password.
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), static_cast<int>(password.size()));
}

bool NetworkManager::IsPasswordProtected() const
{
    // The peer is asked each time, so there is no separate flag that could disagree with it.
    return !m_Peer->GetIncomingPassword().empty();
}

// Returns -1 for an address that is not listed. A server does not list itself, so its own address
// gives -1 as well.
int32_t NetworkManager::GetPlayerIDForAddress(const SystemAddress& address) const
{
    for (const PlayerEntry& e : m_Players)
    {
        if (e.address == address)
            return e.playerID;
    }
    return -1;
}

SystemAddress NetworkManager::GetPlayerAddress(int32_t playerID) const
{
    for (const PlayerEntry& e : m_Players)
    {
        if (e.playerID == playerID)
            return e.address;
    }
    return kUnassignedSystemAddress;
}

// The result points into m_Players, so it must not be kept across anything that adds or removes
// players, including an event.
PlayerEntry* NetworkManager::FindPlayer(const SystemAddress& address)
{
    for (PlayerEntry& e : m_Players)
    {
        if (e.address == address)
            return &e;
    }
    return nullptr;
}

// Unknown senders count as not allowed, so the result is false for a system that has connected but
// not yet been registered.
bool NetworkManager::PlayerSendsGroup(const SystemAddress& address, int group)
{
    PlayerEntry* e = FindPlayer(address);
    if (e == nullptr)
    {
        Log(kNetLogInfo, 0, "NetworkPlayer instance not found for address %s, probably not connected",
            address.ToString().c_str());
        return false;
    }
    // The mask keeps the shift within 32 bits, since shifting further is undefined. Group 33
    // therefore shares bit 1 with group 1.
    return (e->sendGroups & (1u << (group & 31))) != 0;
}

// An ID that is not in the list changes nothing and reports nothing.
void NetworkManager::SetPlayerGroups(int32_t playerID, uint32_t receiveGroups, uint32_t sendGroups)
{
    for (PlayerEntry& e : m_Players)
    {
        if (e.playerID == playerID)
        {
            e.receiveGroups = receiveGroups;
            e.sendGroups = sendGroups;
        }
    }
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    SystemAddress own = m_Peer->GetInternalID();
    // The index is set to a fixed 0, so the result does not depend on the one the peer reports.
    // SendState compares this address with the owners of views.
    own.systemIndex = 0;
    return own;
}

int NetworkManager::GetPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

// Only stores the settings: a connection already open is not touched, and they take effect on the
// next connect. An address with IP 0 leaves the lookup of the proxy's host to ConnectToServer.
void NetworkManager::SetProxy(const SystemAddress& address, bool use, const std::string& password)
{
    m_ProxyAddress = address;
    m_UseProxy = use;
    m_ProxyPassword = password;
}
