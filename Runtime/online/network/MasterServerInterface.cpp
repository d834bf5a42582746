/*
 * Lists a running game with a master server and fetches the hosts of a game type, over two
 * separate peers. Registration travels on the network manager's own peer, queries on a private
 * peer that is started on demand and shut down when idle. Connecting is asynchronous: RegisterHost
 * and QueryHostList store their arguments, start the connection, set a pending flag and return,
 * and HandleMessage calls them again once the connection is accepted. Both paths share the master
 * address and m_GameType. NetworkUpdate must run regularly, since it resends a changed row and
 * drains the query peer's packets.
 */
#include "Runtime/online/network/MasterServerInterface.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkPing.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(MasterServerInterface)

using namespace raknet;

namespace
{
constexpr uint16_t kDefaultMasterPort = 23466;
// The default master-server host: none is configured, so nothing is looked
// up by name until a game names one (SetMasterAddress, or a host here).
const char* const kDefaultMasterHost = "";
// The order is shared with kColumnTypes and with the cell array in BuildHostRow, and RegisterHost
// logs cells 2 to 4 by index. Moving a column means changing all of them, and the indices in
// ReadHostList too.
const char* const kColumns[8] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const CellType kColumnTypes[8] = {kCellNumeric, kCellText,   kCellNumeric, kCellNumeric,
                                  kCellNumeric, kCellBinary, kCellNumeric, kCellText};
// Cells of a host-list row: 0-3 the master server's own, then the eight
// registration columns, then the host's identifier.
constexpr size_t kFirstHostCell = 4;
// 4 cells of the master server, 8 columns and 1 identifier. Column i arrives as cell 4 + i, so
// "Port", column 6, is read from cell 10, and the identifier is cell 12.
constexpr size_t kHostCells = 13;

// Fills both the number and the bytes whatever the type; callers pass 0 or "" for the half that
// the type does not use.
Cell MakeCell(CellType type, double number, const std::string& bytes)
{
    Cell c;
    c.isEmpty = false;
    c.type = type;
    c.number = number;
    c.bytes = bytes;
    return c;
}

// A cell's number as a 32-bit integer (fractions cut off); false when no
// such integer holds it (a master server's table may carry any double).
bool ReadWhole(const Cell& cell, int32_t& out)
{
    // The cast drops the fraction, so the limits lie one beyond the integer range and are
    // exclusive: 2147483647.5 passes and becomes 2147483647. A NaN fails both comparisons and is
    // refused. Casting a value outside the range would be undefined.
    if (!(cell.number > -2147483649.0 && cell.number < 2147483648.0))
        return false;
    out = static_cast<int32_t>(cell.number);
    return true;
}
} // namespace

MasterServerInterface* GetMasterServerInterface()
{
    return dynamic_instanceid_cast<MasterServerInterface>(GetGlobalManagerPointer(kMasterServerInterfaceSlot));
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(CreatePeer())
{
    // Zero stands for "not resolved yet"; ResolveMasterAddress looks the host up only while it is
    // zero.
    m_MasterAddress.binaryAddress = 0;
    m_MasterAddress.port = kDefaultMasterPort;
    // Starts the idle period that NetworkUpdate measures, so a fresh object does not appear to
    // have been idle since time zero.
    m_LastQueryTime = std::time(nullptr);
    m_Cells.resize(8);
    for (int i = 0; i < 8; ++i)
    {
        // Names are set once here. BuildHostRow later replaces only the values, so the column
        // names stay valid for every row update.
        m_Cells[i].columnName = kColumns[i];
        m_Cells[i].value.type = kColumnTypes[i];
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // Covers an object whose OnBeforeDestroy did not run. When it did, the pointer is already null
    // and the peer is not destroyed twice.
    if (m_QueryPeer != nullptr)
        DestroyPeer(m_QueryPeer);
}

void MasterServerInterface::OnBeforeDestroy()
{
    if (m_QueryPeer != nullptr)
    {
        // The plugin is a member of this object, so it is detached while the peer still exists.
        // The pointer is nulled afterwards because NetworkUpdate, CloseConnection and the
        // destructor test it.
        m_QueryPeer->DetachPlugin(&m_QueryClient);
        DestroyPeer(m_QueryPeer);
        m_QueryPeer = nullptr;
    }
    // The registration plugin hangs on a peer that belongs to the network manager and can outlive
    // this object. Left attached, that peer would keep a pointer to a destroyed member.
    if (NetworkManager* manager = Manager())
        manager->GetPeer().DetachPlugin(&m_RegistrationClient);
    Super::OnBeforeDestroy();
}

NetworkManager* MasterServerInterface::Manager() const
{
    // The manager set by SetNetworkManager wins over the global one. The lookup is repeated at
    // each call and may give null, which callers have to check.
    return m_NetworkManager != nullptr ? m_NetworkManager : GetNetworkManager();
}

time_t MasterServerInterface::Now() const
{
    return m_Seconds != nullptr ? m_Seconds() : std::time(nullptr);
}

bool MasterServerInterface::ResolveMasterAddress()
{
    // An address set by SetMasterAddress, received in a redirection or resolved earlier is kept.
    // The name lookup happens again only after NetworkShutdown has zeroed the address.
    if (m_MasterAddress.binaryAddress != 0)
        return true;
    VELTO_FAIL_IF_V(!ResolveHostIPv4(kDefaultMasterHost, m_MasterAddress.binaryAddress),
                    "Cannot resolve master server address, you must be connected to the internet before using it or "
                    "set the address to something accessible to you.",
                    false);
    return true;
}

// Returns true only when the row can be sent right now. Otherwise it begins connecting, marks the
// registration as pending and returns false; the caller must stop there, because HandleMessage
// resumes the registration when the connection is accepted.
bool MasterServerInterface::ConnectRegistration(NetworkManager& manager)
{
    RakPeerInterface& peer = manager.GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterAddress))
        return true;
    if (!peer.Connect(m_MasterAddress.ToString(false).c_str(), m_MasterAddress.port, "", 0, 12, 500, 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        manager.SendEvent(kOnFailedToConnectToMasterServer, -5);
    }
    manager.Log(kNetLogInfo, 0, "Attempting to connect to master server at %s:%d",
                m_MasterAddress.ToString(false).c_str(), m_MasterAddress.port);
    m_PendingRegistration = true;
    return false;
}

void MasterServerInterface::SendRowUpdate(NetworkManager& manager, bool hasRowId)
{
    // Without a row ID the update passes 0 in its place, as m_Identifier may still be -1, which
    // would turn into 4294967295 as an unsigned value.
    m_RegistrationClient.UpdateRow(m_Version, m_GameType, nullptr, 1, hasRowId,
                                   hasRowId ? static_cast<uint32_t>(m_Identifier) : 0, m_Cells, m_MasterAddress);
    (void)manager;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    NetworkManager* manager = Manager();
    // Calls are ignored while a connection attempt is pending and for two seconds after the last
    // send. With a last update at 100, calls at 100 and 101 are dropped and one at 102 goes
    // through.
    if (manager == nullptr || m_PendingRegistration || Now() - 2 < m_LastUpdateTime)
        return;
    // Each refused argument raises kOnMasterServerEvent with its own code: 0 for the game type, 1
    // for the game name, 2 for a host that is not running. Nothing is stored before these checks
    // pass, so an earlier registration's names survive a bad call.
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        manager->SendEvent(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        manager->SendEvent(kOnMasterServerEvent, 1);
        return;
    }
    // A port of zero is taken to mean that the network manager is not running yet.
    if (manager->GetPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        manager->SendEvent(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before connecting, because the call may end below and HandleMessage then repeats it
    // from these three members.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    // SendHostUpdate does not attach the plugin itself, so its row updates depend on this having
    // been done.
    manager->GetPeer().AttachPlugin(&m_RegistrationClient);
    if (!ResolveMasterAddress() || !ConnectRegistration(*manager))
        return;
    // The result is ignored on purpose of an explicit registration: the row is sent even if
    // nothing in it changed, unlike in SendHostUpdate.
    BuildHostRow(m_GameName, m_Comment);
    m_LastUpdateTime = Now();
    SendRowUpdate(*manager, false);
    manager->Log(kNetLogInfo, 0,
                 "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
                 "\"%s\"",
                 manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_Cells[2].value.number),
                 static_cast<int>(m_Cells[3].value.number),
                 m_Cells[4].value.number != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    // Turns on the periodic updates in NetworkUpdate and keeps the idle query peer from being shut
    // down.
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr || !ResolveMasterAddress() || !ConnectRegistration(*manager))
        return;
    // An unchanged row is not sent and does not refresh m_LastUpdateTime. Once the update interval
    // has passed, NetworkUpdate therefore compares again at each call, and the first change goes
    // out at once instead of waiting for another interval.
    if (!BuildHostRow(m_GameName, m_Comment))
        return;
    m_LastUpdateTime = Now();
    // -1 means that no identifier has arrived from the master server. The row is then sent without
    // one; with an identifier, the existing row is addressed by it.
    if (m_Identifier == -1)
    {
        SendRowUpdate(*manager, false);
        manager->Log(kNetLogInfo, 0, "Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(*manager, true);
        manager->Log(kNetLogInfo, 0, "Sent host update to master server with identifier %d", m_Identifier);
    }
    m_Registered = true;
}

// Builds the row from the network manager's current state and compares it with the one in m_Cells.
// Returns true and stores the new row only if something differs; false means no change or no
// network manager.
bool MasterServerInterface::BuildHostRow(const std::string& gameName, const std::string& comment)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return false;
    char slots[10][16];
    int count = m_Addresses != nullptr ? m_Addresses(slots) : GetLocalAddresses(slots);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // Each address takes a fixed slot of 16 bytes and the slots are sent as one block, so two
    // addresses give 32 bytes. ReadHostList splits the block by the same size.
    std::string addresses(reinterpret_cast<const char*>(slots), static_cast<size_t>(count) * 16);
    // A host that is not dedicated counts as a player itself, in both the count and the limit: 3
    // players of 8 connections are published as 4 of 9.
    int extra = m_DedicatedServer ? 0 : 1;
    Cell cells[8] = {
        MakeCell(kCellNumeric, manager->GetUseNat() ? 1 : 0, ""),
        MakeCell(kCellText, 0, gameName),
        MakeCell(kCellNumeric, manager->GetPlayerCount() + extra, ""),
        MakeCell(kCellNumeric, manager->GetMaxConnections() + extra, ""),
        MakeCell(kCellNumeric, manager->IsPasswordProtected() ? 1 : 0, ""),
        MakeCell(kCellBinary, 0, addresses),
        MakeCell(kCellNumeric, manager->GetPort(), ""),
        MakeCell(kCellText, 0, comment),
    };
    // Stops at the first difference. Numbers are compared as whole numbers, the other cells byte
    // by byte; a cell never filled counts as changed, and so does an empty address list.
    bool same = true;
    for (int i = 0; i < 8 && same; ++i)
    {
        const Cell& old = m_Cells[i].value;
        if (old.isEmpty)
            same = false;
        else if (cells[i].type == kCellNumeric)
            same = static_cast<int64_t>(old.number) == static_cast<int64_t>(cells[i].number);
        else if (cells[i].type == kCellBinary)
            same = !cells[i].bytes.empty() && old.bytes == cells[i].bytes;
        else
            same = old.bytes == cells[i].bytes;
    }
    if (same)
        return false;
    for (int i = 0; i < 8; ++i)
        m_Cells[i].value = cells[i];
    return true;
}

// Tells the master server only if it is connected, but clears the local registration in either
// case. RemoveRow needs the game type and the identifier, so it comes before they are reset.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = Manager();
    if (manager != nullptr && manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterAddress))
    {
        if (m_Identifier != -1)
            m_RegistrationClient.RemoveRow(m_GameType, nullptr, static_cast<uint32_t>(m_Identifier), m_MasterAddress);
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(&m_RegistrationClient);
    }
    m_Identifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Noted even when the call returns early just below, so that a caller who keeps asking also
    // keeps the query peer from being closed as idle.
    m_LastQueryTime = Now();
    if (m_PendingQuery)
        return;
    NetworkManager* manager = Manager();
    VELTO_FAIL_IF(gameType.empty(), "Empty game type given in QueryHostList(), aborting query.");
    // Kept for two later uses: HandleMessage repeats the query with it after connecting, and
    // ReadHostList writes it into each host, as it takes no game type from the rows.
    m_GameType = gameType;
    if (!ResolveMasterAddress())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterAddress))
    {
        m_QueryClient.QueryTable(m_Version, m_GameType, nullptr, {}, {}, m_MasterAddress);
        return;
    }
    // The peer is inactive at first and again after an idle shutdown, so it is started here when
    // needed, for a single connection.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30, 0))
    {
        if (manager != nullptr)
            manager->SendEvent(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!m_QueryPeer->Connect(m_MasterAddress.ToString(false).c_str(), m_MasterAddress.port, "", 0, 12, 500, 0))
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            if (manager != nullptr)
                manager->SendEvent(kOnFailedToConnectToMasterServer, -3);
        }
    }
    // While this is set, further calls only refresh the query time. HandleMessage clears it and
    // asks again when the connection is accepted.
    m_PendingQuery = true;
}

// Ends only the query side. A registration runs over the other peer and is untouched, and the host
// list already received stays readable.
void MasterServerInterface::CloseConnection()
{
    if (m_QueryPeer == nullptr)
        return;
    m_QueryPeer->Shutdown(200, 0, kLowPriority);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

// Returns the settings to their defaults, including a master address, update rate or dedicated
// flag set by the game, which must be set again afterwards. The query peer is shut down but not
// destroyed, so QueryHostList can start it again.
void MasterServerInterface::NetworkShutdown()
{
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(100, 0, kLowPriority);
    m_HostList.clear();
    m_MasterAddress.binaryAddress = 0;
    m_MasterAddress.port = kDefaultMasterPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegistration = m_PendingQuery = false;
    m_Identifier = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    // An update rate of zero or less turns the periodic updates off. The comparison is strict:
    // with a rate of 10 and a last update at 100, the next is due at 111. This runs before the
    // test of the query peer, since registering does not need that peer to be active.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegistration)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // Without a registration, the query peer is closed more than 20 seconds after the last query:
    // a query at 100 lets it run until 121.
    if (!m_Registered && !m_PendingRegistration && Now() - m_LastQueryTime > 20)
    {
        m_QueryPeer->Shutdown(50, 0, kLowPriority);
        return;
    }
    while (Packet* p = m_QueryPeer->Receive())
    {
        HandleMessage(p);
        // Handling a message can shut the peer down, as a redirection does, or leave the pointer
        // null, so both are tested before the peer is used again. An inactive peer still gets its
        // packet back.
        if (m_QueryPeer == nullptr || !m_QueryPeer->IsActive())
        {
            if (m_QueryPeer != nullptr)
                m_QueryPeer->DeallocatePacket(p);
            return;
        }
        m_QueryPeer->DeallocatePacket(p);
    }
    m_QueryPeer->FlushSends();
}

void MasterServerInterface::HandleMessage(Packet* packet)
{
    // ReadHostList and Redirect use the manager without a test of their own and rely on this one.
    // An empty packet has no message ID to switch on.
    NetworkManager* manager = Manager();
    if (manager == nullptr || packet->length == 0)
        return;
    std::string from = packet->systemAddress.ToString();
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    switch (packet->data[0])
    {
        case kIdConnectionAccepted:
            manager->Log(kNetLogInfo, 0, "Connected to master server at %s", from.c_str());
            if (m_PendingRegistration)
            {
                // Cleared first, since RegisterHost returns at once while a registration is
                // pending.
                m_PendingRegistration = false;
                // Copies, because RegisterHost takes references and assigns to these very members.
                std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                // Opens the two-second gate in RegisterHost, which could otherwise swallow the
                // resumed call.
                m_LastUpdateTime = 0;
                RegisterHost(type, name, comment);
            }
            if (m_PendingQuery)
            {
                m_PendingQuery = false;
                std::string type = m_GameType;
                QueryHostList(type);
            }
            break;
        case kIdConnectionAttemptFailed:
            ErrorString(FormatString("Failed to connect to master server at %s", from.c_str()));
            manager->SendEvent(kOnFailedToConnectToMasterServer, kIdConnectionAttemptFailed);
            m_PendingRegistration = m_Registered = false;
            break;
        case kIdAlreadyConnected:
            manager->Log(kNetLogErrorUnlessQuiet, 0,
                         "Already connected to the master server, the server probably hasn't cleaned up because of an "
                         "abrupt disconnection.");
            manager->SendEvent(kOnFailedToConnectToMasterServer, kIdAlreadyConnected);
            m_PendingQuery = false;
            break;
        case kIdDisconnected:
            manager->Log(kNetLogInfo, 0, "Disconnected from master server");
            manager->SendEvent(kOnDisconnectedFromMasterServer, kIdDisconnected);
            m_PendingQuery = false;
            break;
        case kIdConnectionLost:
            if (manager->IsServer())
            {
                manager->Log(kNetLogInfo, 0, "Lost connection to master server, reconnecting and resending host info");
                // With the pending flag cleared, SendHostUpdate can begin a new connection. Once
                // that is accepted, the host is registered again through RegisterHost, which sends
                // the row even if it is unchanged.
                m_PendingRegistration = m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                manager->SendEvent(kOnDisconnectedFromMasterServer, kIdConnectionLost);
                m_PendingQuery = false;
            }
            break;
        case kIdBanned:
            ErrorString("Temporarily banned from the master server");
            manager->SendEvent(kOnFailedToConnectToMasterServer, kIdBanned);
            break;
        case kIdDatabaseQueryReply:
            // The list is replaced before the event is raised, so a handler of event 4 finds the
            // new hosts.
            ReadHostList(packet);
            manager->SendEvent(kOnMasterServerEvent, 4);
            break;
        case kIdDatabaseUnknownTable:
            ErrorString("Unkown game type");
            break;
        case kIdDatabaseIncorrectPassword:
            ErrorString("Incorrect master server password");
            break;
        case 200:
        {
            uint32_t id = 0;
            // The identifier is kept as a signed number in which -1 means none. 0xFFFFFFFF would
            // become just that, so values beyond 0x7FFFFFFF are refused.
            if (!in.ReadUInt32(id) || id > 0x7FFFFFFF)
            {
                manager->Log(kNetLogErrorUnlessQuiet, 0, "Malformed identifier from master server %s", from.c_str());
                break;
            }
            manager->Log(kNetLogInfo, 0, "Received identifier %u from master server", id);
            manager->SendEvent(kOnMasterServerEvent, 3);
            m_Identifier = static_cast<int32_t>(id);
            break;
        }
        case 201:
            Redirect(packet);
            break;
        case 202:
        {
            uint32_t n = 0;
            std::string text;
            // The length is checked against the data left before the text is resized: 10
            // characters need 80 bits. A false length thus neither reserves memory nor leaves text
            // that was not received.
            if (in.ReadUInt32(n) && n >= 1 && n <= 4096 && static_cast<size_t>(n) * 8 <= in.GetBitsLeft())
            {
                text.resize(n);
                in.ReadBytes(text.data(), n);
                LogString(FormatString("Message from master server: %s", text.c_str()));
            }
            break;
        }
        default:
            manager->Log(kNetLogErrorUnlessQuiet, 0, "Unknown message from master server (%s) %d", from.c_str(),
                         packet->data[0]);
            break;
    }
}

void MasterServerInterface::ReadHostList(Packet* packet)
{
    NetworkManager* manager = Manager();
    // Emptied before parsing, so a malformed reply leaves no hosts rather than those of an earlier
    // query.
    m_HostList.clear();
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    Table table;
    VELTO_FAIL_IF(!table.Deserialize(in), "Received malformed data in the host list from the master server\n");
    manager->Log(kNetLogInfo, 0, "Incoming host list query response from master server.");
    for (const Table::Row& row : table.rows)
    {
        const std::vector<Cell>& c = row.cells;
        HostData host;
        // The size test comes first and protects the indexing after it. A host needs a name, an
        // address block, a port other than zero and an identifier.
        bool taken = c.size() >= kHostCells && c[5].type == kCellText && !c[5].isEmpty && !c[5].bytes.empty() &&
                     c[9].type == kCellBinary && !c[9].bytes.empty() && c[10].type == kCellNumeric &&
                     c[10].number != 0 && c[12].type == kCellText && !c[12].bytes.empty();
        taken = taken && ReadWhole(c[kFirstHostCell], host.useNat) && ReadWhole(c[6], host.connectedPlayers) &&
                ReadWhole(c[7], host.playerLimit) && ReadWhole(c[10], host.port);
        if (!taken)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            // Only the bad row is dropped; the rows after it are still read.
            continue;
        }
        host.gameType = m_GameType;
        host.gameName = c[5].bytes;
        host.passwordProtected = c[8].number != 0;
        const std::string& ip = c[9].bytes;
        // A block that is not made of whole slots leaves the host in the list without addresses.
        if (ip.size() % 16 != 0)
            ErrorString(FormatString("Malformed data inside IP information packet. Size was %f",
                                     static_cast<double>(ip.size())));
        else
        {
            for (size_t slot = 0; slot < ip.size() / 16; ++slot)
            {
                // An address may fill all 16 bytes with no terminating zero, so the length is
                // bounded by the slot. The first empty slot ends the list.
                std::string text(ip.data() + slot * 16, strnlen(ip.data() + slot * 16, 16));
                if (text.empty())
                    break;
                host.ip.push_back(text);
            }
        }
        host.comment = c[11].type == kCellText ? c[11].bytes : std::string();
        host.guid = c[12].bytes;
        m_HostList.push_back(host);
    }
}

void MasterServerInterface::Redirect(Packet* packet)
{
    NetworkManager* manager = Manager();
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    uint32_t masterIP = 0, facilitatorIP = 0;
    uint16_t masterPort = 0, facilitatorPort = 0;
    // Both addresses are read before anything is changed, so a truncated message leaves the
    // current master server and facilitator in place.
    if (!in.ReadAddress(masterIP, masterPort) || !in.ReadAddress(facilitatorIP, facilitatorPort))
    {
        manager->Log(kNetLogErrorUnlessQuiet, 0, "Malformed redirection from master server %s",
                     packet->systemAddress.ToString().c_str());
        return;
    }
    SystemAddress master, facilitator;
    master.binaryAddress = masterIP;
    master.port = masterPort;
    facilitator.binaryAddress = facilitatorIP;
    facilitator.port = facilitatorPort;
    manager->ChangeFacilitator(facilitator);
    // The old address is still needed after the switch, to close the connection that goes with it.
    SystemAddress old = m_MasterAddress;
    manager->SetPreviousMasterAddress(old);
    m_MasterAddress = master;
    m_PendingRegistration = m_Registered = false;
    if (manager->IsServer())
    {
        // Closes just the connection to the old master server. The peer itself has to stay up
        // because it also carries the game's players.
        manager->GetPeer().CloseConnection(old, true, 0, kLowPriority);
        manager->Log(kNetLogInfo, 0, "Redirecting master server host updates to %s", master.ToString().c_str());
        manager->Log(kNetLogInfo, 0, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        manager->Log(kNetLogInfo, 0, "Redirecting master server host list queries to %s", master.ToString().c_str());
        manager->Log(kNetLogInfo, 0, "Changing facilitator location to %s", facilitator.ToString().c_str());
        // The query peer serves only the master server and can be shut down whole. QueryHostList
        // then starts it again, attaches the plugin and connects to the new address.
        m_QueryPeer->Shutdown(200, 0, kLowPriority);
        m_QueryPeer->DetachPlugin(&m_QueryClient);
        // A copy, as QueryHostList assigns its reference parameter to m_GameType.
        std::string type = m_GameType;
        QueryHostList(type);
    }
}
