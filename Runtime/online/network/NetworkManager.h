#pragma once
// The legacy multiplayer manager (global manager slot 13): owns one
// transport peer and runs the server or client side of a networked game over
// it. Each frame (NetworkUpdate) it dispatches every arriving packet by its
// message ID, keeps the player table, answers the connection handshake,
// relays through an optional proxy, and sends the state of its synchronised
// views at its send rate. Connections, players and master-server events
// reach scripts as engine messages sent to every active game object, and a
// native listener when one is set.
//
// Everything a peer sends is outside input: lengths, counts, view IDs and
// call names are checked before use; a malformed packet or an unknown call
// is dropped with one log line. A peer can make this one run nothing but
// the registered calls. Main thread only; the transport's thread and the
// ping thread touch only their own records.
#include "Platform/raknet/Plugins.h"
#include "Platform/raknet/RakPeerInterface.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/online/network/NetworkPing.h"
#include "Runtime/online/network/NetworkTypes.h"
#include "Runtime/online/network/ViewIDBatchAllocator.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ConnectionTester;
class MasterServerInterface;
class NetworkView;
struct EngineMessage;
namespace Velto
{
class GameObject;
}

// One stored (GUID, prefab) pair of the asset-to-prefab map.
struct NetworkPrefabEntry
{
    NetworkGUID first;
    PPtr<Velto::GameObject> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Log routes: (e) error always, (g) error unless the debug level is
// negative, (i) entry from level 1, (f) entry from level 2.
enum NetworkLogRoute
{
    kNetLogError,
    kNetLogErrorUnlessQuiet,
    kNetLogInfo,
    kNetLogFull,
};

class NetworkManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(NetworkManager, GlobalGameManager, kClassNetworkManager, "NetworkManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Reset() override;
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Engine messages of this manager also go to the listener (tests, tools).
    typedef void (*EventListener)(void* userData, const char* message, int value);
    void SetEventListener(EventListener listener, void* userData);
    // The realtime clock in seconds (default: monotonic since first use).
    typedef double (*RealtimeSource)();
    void SetRealtimeSource(RealtimeSource source) { m_Realtime = source; }
    // The master server this manager's peer talks to (default: slot 14).
    void SetMasterServerInterface(MasterServerInterface* master) { m_MasterServer = master; }
    MasterServerInterface* GetMasterServer() const;

    // Starting a server: peer up on the port, this peer is player 0.
    int InitializeServer(int connections, int port);
    void Disconnect(int timeoutMs, bool resetParameters);
    int ConnectToServer(const char* ip, int port, const char* password);
    void SetIncomingPassword(const std::string& password);
    bool IsPasswordProtected() const;

    bool IsServer() const { return m_PeerType == kNetPeerServer; }
    bool IsClient() const { return m_PeerType == kNetPeerClient; }
    int GetPeerType() const { return m_PeerType; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetPlayerIDForAddress(const raknet::SystemAddress& address) const;
    raknet::SystemAddress GetPlayerAddress(int32_t playerID) const;
    PlayerEntry* FindPlayer(const raknet::SystemAddress& address);
    bool PlayerSendsGroup(const raknet::SystemAddress& address, int group);
    int GetPlayerCount() const { return static_cast<int>(m_Players.size()); }
    std::vector<PlayerEntry> GetPlayers() const { return m_Players; }
    const std::vector<PlayerEntry>& PlayerEntries() const { return m_Players; }
    raknet::SystemAddress GetOwnAddress() const;
    int GetPort() const;
    int GetMaxConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool use) { m_UseNat = use; }
    int AllocatePlayerIndex();
    int GetPlayerIndexCount() const { return static_cast<int>(m_PlayerIndexes.size()); }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    double GetLastSendTime() const { return m_LastSendTime; }
    const raknet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    raknet::RakPeerInterface& GetPeer() { return *m_Peer; }
    raknet::BitStream& GetMessageStream() { return m_Message; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int n) { m_MinimumViewIDs = n; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    uint32_t GetSendGroups() const { return m_SendGroups; }
    void SetPlayerGroups(int32_t playerID, uint32_t receiveGroups, uint32_t sendGroups);

    // Addresses of the outside services and the proxy.
    void ChangeFacilitator(const raknet::SystemAddress& address);
    const raknet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const raknet::SystemAddress& address) { m_FacilitatorAddress = address; }
    void SetPreviousMasterAddress(const raknet::SystemAddress& address) { m_PreviousMasterAddress = address; }
    void SetConnectionTesterAddress(const raknet::SystemAddress& address) { m_TesterAddress = address; }
    const raknet::SystemAddress& GetConnectionTesterAddress() const { return m_TesterAddress; }
    void SetProxy(const raknet::SystemAddress& address, bool use, const std::string& password);
    // NAT: punch through to the target via the facilitator, or ping the
    // host's local addresses and connect to the first that answers.
    void ConnectThroughNat(const raknet::PeerGuid& target, const char* password);
    // A server keeps a connection to the facilitator so clients can be
    // introduced to it.
    bool RegisterWithFacilitator();
    void ConnectByLocalPing(const std::vector<std::string>& addresses, int port, const char* password);
    // Starts a connection test (mode 1: the NAT type; else the game port).
    void StartConnectionTest(int mode);
    int GetLastTestStatus() const { return m_LastTestStatus; }

    // Views, kept in the sending or the other list. A view joins or leaves
    // through these or NetworkView::SetManager.
    // The view joins or leaves this manager (NetworkView::SetManager).
    void AddView(NetworkView& view);
    void RemoveView(NetworkView& view);
    void UpdateViewList(NetworkView& view);
    NetworkView* FindView(const NetworkViewID& id);
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    bool IsMine(const NetworkViewID& id) const;
    void ReceiveState(const raknet::SystemAddress& sender);

    // Calls. A native procedure is registered by name; Call sends it with a
    // header (mode, group, view ID) that the receiver checks and the server
    // relays and buffers as the mode says.
    bool RegisterRPC(const char* name, NetworkRPCFunction function, void* userData);
    bool RPC(const char* name, const NetworkViewID& viewID, int group, int mode, const raknet::BitStream* parameters);
    bool RPCToPlayer(const char* name, const NetworkViewID& viewID, int group, int32_t playerID,
                     const raknet::BitStream* parameters);
    void RelayCall(const char* name, int mode, const NetworkViewID& viewID, int group, const uint64_t* timestamp,
                   const raknet::SystemAddress& sender, raknet::BitStream& stream);
    void SendToOthers(const char* name, raknet::BitStream& stream, raknet::PacketPriority priority,
                      const raknet::SystemAddress& sender, const uint64_t* timestamp, int group);
    void AddBufferedCall(const char* name, int32_t sender, const NetworkViewID& viewID, int group,
                         const raknet::BitStream& stream);
    void SendBufferedCalls(const PlayerEntry& entry);
    void RemoveBufferedCalls(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedCall>& GetBufferedCalls() const { return m_BufferedCalls; }
    // A client asks the server for one more view-ID batch.
    bool RequestViewIDBatch();
    // Destroys the view's game object here and on the others.
    bool NetworkDestroy(const NetworkViewID& id);

    // The prefabs a remote instantiation may name, by asset GUID.
    void AddNetworkPrefab(const NetworkGUID& guid, Velto::GameObject* prefab);
    const serialize_detail::StoredMap<NetworkPrefabEntry>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    bool FindPrefabAsset(InstanceID prefab, NetworkGUID& guid) const;
    // The live objects one client's instantiations may hold on the server
    // (default 256); a further one is refused whole (no clone, no relay).
    void SetInstantiateLimit(size_t limit) { m_InstantiateLimit = limit; }

    // Ping requests: measured one at a time on the ping thread.
    void QueuePing(PingTime* request);

    bool Logs(NetworkLogRoute route) const
    {
        return route == kNetLogError || (route == kNetLogErrorUnlessQuiet && m_DebugLevel >= 0) ||
               (route == kNetLogInfo && m_DebugLevel >= 1) || (route == kNetLogFull && m_DebugLevel >= 2);
    }
    void Log(NetworkLogRoute route, int instanceID, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void SendEvent(const EngineMessage& message, int value, bool hasValue = true);

    // Handles one packet of the peer (exposed for the packet-reader fuzzing).
    void HandleMessage(raknet::Packet* packet);

private:
    friend class MasterServerInterface;
    friend class NetworkView;
    void ListView(NetworkView& view);
    void UnlistView(NetworkView& view);
    // Clears the views' manager before this one goes.
    void DetachViews();
    void HandleConnectionAccepted(raknet::Packet* packet);
    void HandleDisconnection(raknet::Packet* packet, uint8_t id);
    void HandleNatMessage(raknet::Packet* packet, uint8_t id);
    void HandleNewClient(const raknet::SystemAddress& proxiedAddress);
    void HandleClientInitialisation();
    void HandleProxyRelay();
    void HandleProxyServerInit();
    void HandleRemoveBufferedCalls();
    void ClientDisconnected(const raknet::SystemAddress& address);
    void SendState();
    void RegisterBuiltinRPCs();
    bool SendCallTo(const PlayerEntry& entry, const char* name, const raknet::BitStream* stream,
                    raknet::PacketPriority priority, const uint64_t* timestamp);
    double Realtime() const;
    void ResetViewsOnDisconnect();
    void StopPingThread();

    static void RPCNetworkInstantiate(raknet::CallParameters* call);
    bool MayInstantiateFor(PlayerEntry& sender);
    // Clones the source, gives its views the IDs, awakes it and calls its
    // scripts' "OnNetworkInstantiate".
    Object* InstantiateWithViews(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                 const std::vector<NetworkViewID>& ids, const raknet::SystemAddress& sender,
                                 uint64_t timestampMS);
    static void RPCReceiveViewIDBatch(raknet::CallParameters* call);
    static void RPCRequestViewIDBatch(raknet::CallParameters* call);
    static void RPCNetworkDestroy(raknet::CallParameters* call);
    static void RPCNative(raknet::CallParameters* call);

    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = kNetPeerNone;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int m_MinimumViewIDs = 100;
    std::vector<int32_t> m_InitBatches; // reused per new client
    raknet::RakPeerInterface* m_Peer = nullptr;
    raknet::Packet* m_Packet = nullptr;
    raknet::BitStream m_Message;
    raknet::SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    raknet::PeerGuid m_NatTarget;
    std::vector<BufferedCall> m_BufferedCalls;
    std::vector<NetworkView*> m_SyncViews;
    std::vector<NetworkView*> m_OtherViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<PlayerEntry> m_Players;
    int m_DebugLevel = 0;
    ViewIDBatchAllocator m_ViewIDAllocator;
    uint32_t m_SendGroups = 0;
    bool m_UseNat = false;
    raknet::NatPunchthroughClient m_NatPunchthrough;
    raknet::SystemAddress m_FacilitatorAddress;
    bool m_PingingNat = false;
    time_t m_NatPingStart = 0;
    raknet::SystemAddress m_PreviousMasterAddress;
    raknet::SystemAddress m_PreviousFacilitatorAddress;
    std::vector<bool> m_PlayerIndexes;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_LastTestStatus = -1;
    raknet::SystemAddress m_TesterAddress;
    int m_MaxConnections = 0;
    std::thread m_PingThread;
    std::shared_ptr<PingThreadState> m_PingState;
    std::deque<PingTime*> m_PingQueue;
    raknet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    serialize_detail::StoredMap<NetworkPrefabEntry> m_AssetToPrefab;
    std::map<InstanceID, NetworkGUID> m_PrefabToAsset;
    size_t m_InstantiateLimit = 256;

    struct NativeRPC
    {
        NetworkRPCFunction function;
        void* userData;
    };
    std::map<std::string, NativeRPC> m_NativeRPCs;
    EventListener m_Listener = nullptr;
    void* m_ListenerData = nullptr;
    RealtimeSource m_Realtime = nullptr;
    MasterServerInterface* m_MasterServer = nullptr;
    raknet::BitStream m_CallParameters;
    // Where the last lookup found its view: states arrive in view order.
    size_t m_FindHint = 0;
    // The transport time stamped on this frame's state messages.
    uint64_t m_StateTimeMS = 0;
    // What the views' sends and receives build in passing, one set for all
    // of them: it stays in the cache from view to view.
    std::vector<uint8_t> m_StateScratch;
    raknet::BitStream m_StateMessage;
    raknet::BitStream m_StateRelay;
    std::vector<const PlayerEntry*> m_StateUpdates;
    std::vector<const PlayerEntry*> m_StateInitials;
};

NetworkManager* GetNetworkManager();

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}
