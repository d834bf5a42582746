#pragma once
// The master-server client (global manager slot 14): a server lists itself
// as a host of a game type (a row update of the master server's table of
// that type, sent over the network manager's own peer so that the master
// server sees the game's address), and clients ask for the hosts of a game
// type over a query peer of this manager's own. Outcomes reach scripts as
// "OnMasterServerEvent", "OnFailedToConnectToMasterServer" and
// "OnDisconnectedFromMasterServer". Main thread only.
#include "Platform/raknet/Plugins.h"
#include "Platform/raknet/RakPeerInterface.h"
#include "Runtime/objects/GameManager.h"

#include <ctime>
#include <string>
#include <vector>

class NetworkManager;

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, kClassMasterServerInterface, "MasterServerInterface",
                       false)
public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    void OnBeforeDestroy() override;
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    // The network manager whose peer registers (default: slot 13).
    void SetNetworkManager(NetworkManager* manager) { m_NetworkManager = manager; }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void CloseConnection();
    void HandleMessage(raknet::Packet* packet);
    bool BuildHostRow(const std::string& gameName, const std::string& comment);

    const raknet::SystemAddress& GetMasterAddress() const { return m_MasterAddress; }
    void SetMasterAddress(const raknet::SystemAddress& address) { m_MasterAddress = address; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int32_t GetIdentifier() const { return m_Identifier; }
    bool IsRegistered() const { return m_Registered; }
    time_t GetLastUpdateTime() const { return m_LastUpdateTime; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    raknet::RakPeerInterface& GetQueryPeer() { return *m_QueryPeer; }
    // The clock in whole seconds (default: time()).
    typedef time_t (*SecondsSource)();
    void SetSecondsSource(SecondsSource source) { m_Seconds = source; }
    // The addresses published in the row (default: GetLocalAddresses).
    typedef int (*AddressSource)(char slots[10][16]);
    void SetAddressSource(AddressSource source) { m_Addresses = source; }

private:
    NetworkManager* Manager() const;
    time_t Now() const;
    bool ResolveMasterAddress();
    bool ConnectRegistration(NetworkManager& manager);
    void SendRowUpdate(NetworkManager& manager, bool hasRowId);
    void ReadHostList(raknet::Packet* packet);
    void Redirect(raknet::Packet* packet);

    raknet::RakPeerInterface* m_QueryPeer = nullptr;
    raknet::LightweightDatabaseClient m_QueryClient;
    raknet::LightweightDatabaseClient m_RegistrationClient;
    bool m_PendingRegistration = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_Identifier = -1;
    bool m_Registered = false;
    time_t m_LastUpdateTime = 0;
    raknet::SystemAddress m_MasterAddress;
    uint8_t m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<raknet::RowUpdateCell> m_Cells;
    bool m_DedicatedServer = false;
    time_t m_LastQueryTime = 0;
    NetworkManager* m_NetworkManager = nullptr;
    SecondsSource m_Seconds = nullptr;
    AddressSource m_Addresses = nullptr;
};

MasterServerInterface* GetMasterServerInterface();
