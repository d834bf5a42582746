/*
 * Runs small network services, each answering messages on its own thread. Start opens a transport
 * peer and launches Run, which takes packets off the peer and hands them to the derived class's
 * Handle until Stop sets the quit flag and joins. Handlers switch on the packet's first byte, read
 * the rest as a bit stream and answer through the same peer. The host tables and the facilitator's
 * peer map sit behind a mutex because their counters are read from other threads, while the
 * tester's pending list stays on the service thread. The UDP echo follows the same start, poll and
 * join pattern on a plain socket.
 */
#include "tools/netservers/NetServices.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace raknet;

namespace netservers
{
namespace
{
// First byte of the answer to a row update; the row's id follows it.
constexpr uint8_t kIdIdentifier = 200;
constexpr uint8_t kIdTestRequest = 253;

// The order here is the order of the columns in a query's answer, and the type is the one a stored
// cell must have to be listed there.
const struct
{
    const char* name;
    CellType type;
} kRegistrationColumns[] = {
    {"NAT", kCellNumeric},
    {"Game name", kCellText},
    {"Connected players", kCellNumeric},
    {"Player limit", kCellNumeric},
    {"Password protected", kCellNumeric},
    {"IP address", kCellBinary},
    {"Port", kCellNumeric},
    {"Comment", kCellText},
};

// The match is exact, including case, so a name that differs in one letter counts as unknown and
// its cell is not stored.
bool IsRegistrationColumn(const std::string& name)
{
    for (const auto& c : kRegistrationColumns)
        if (name == c.name)
            return true;
    return false;
}
} // namespace

// A derived destructor has normally stopped the service by now; this second call then finds m_Peer
// null and returns at once.
Service::~Service()
{
    Stop();
}

// Returns false without touching a running service, and also when the peer cannot start. In the
// second case the peer is destroyed and m_Peer cleared again, so a later Start can try another
// port.
bool Service::Start(unsigned short port, unsigned short maxConnections)
{
    if (m_Peer != nullptr)
        return false;
    m_Peer = CreatePeer();
    if (!m_Peer->Startup(maxConnections, 2, port))
    {
        DestroyPeer(m_Peer);
        m_Peer = nullptr;
        return false;
    }
    // Read back from the peer, since port 0 asks for any free port and Port() must give the real
    // one.
    m_Port = m_Peer->GetInternalID().port;
    m_Quit = false;
    // The thread starts last because Run reads m_Peer and m_Quit from its first step.
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void Service::Stop()
{
    if (m_Peer == nullptr)
        return;
    // The thread must have ended before the peer is shut down and destroyed: Run and the handlers
    // use m_Peer without a lock.
    m_Quit = true;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Peer->Shutdown(100);
    DestroyPeer(m_Peer);
    m_Peer = nullptr;
}

// Empties the receive queue before it looks at m_Quit again, and sleeps a millisecond only when a
// pass found nothing, so a busy service does not wait between batches.
void Service::Run()
{
    while (!m_Quit)
    {
        bool any = false;
        while (Packet* p = m_Peer->Receive())
        {
            any = true;
            // Handlers read data[0] and compute length - 1 unchecked, so an empty packet must not
            // reach them.
            if (p->length > 0)
                Handle(*p);
            // The packet goes back to the peer right after Handle, so a handler must copy whatever
            // it wants to keep.
            m_Peer->DeallocatePacket(p);
        }
        m_Peer->FlushSends();
        if (!any)
            SleepMS(1);
    }
}

// Looks the table up with find, so asking about an unknown game type does not create a table for
// it.
size_t MasterServer::RowCount(const std::string& gameType) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tables.find(gameType);
    return it == m_Tables.end() ? 0 : it->second.size();
}

size_t MasterServer::CellCount(const std::string& gameType) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tables.find(gameType);
    size_t cells = 0;
    if (it != m_Tables.end())
        for (const Row& r : it->second)
            cells += r.cells.size();
    return cells;
}

void MasterServer::Reply(const BitStream& out, const SystemAddress& to)
{
    // Reliable and ordered on channel 0; the last argument is false because the answer goes to one
    // address and is not broadcast.
    m_Peer->Send(out, kHighPriority, kReliableOrdered, 0, to, false);
}

void MasterServer::Handle(Packet& packet)
{
    BitStream in(packet.data, packet.length);
    // Skips the message's first byte, which the switch reads directly, so the readers start at the
    // content.
    in.IgnoreBytes(1);
    switch (packet.data[0])
    {
        case kIdDatabaseUpdateRow:
            Update(packet, in);
            break;
        case kIdDatabaseQuery:
            Query(packet, in);
            break;
        case kIdDatabaseRemoveRow:
            Remove(packet, in);
            break;
        case kIdDisconnected:
        case kIdConnectionLost:
            // A host's rows last no longer than its connection, whether it says goodbye or just
            // vanishes.
            DropRowsOf(packet.systemAddress);
            break;
        default:
            break;
    }
}

// Refreshes a row or adds one, then tells the sender the row's id. A row is refreshed only when
// the message names an id that belongs to the sending address; an id held by another host, or one
// already removed, leads to a new row with a new id instead.
void MasterServer::Update(Packet& packet, BitStream& in)
{
    RowUpdate update;
    if (!ReadRowUpdate(in, update) || update.table.empty())
    {
        ++m_Refused;
        return;
    }
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Row>& rows = m_Tables[update.table];
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const Row& r)
                                { return update.hasRowId && r.id == update.rowId && r.owner == packet.systemAddress; });
        if (row == rows.end())
        {
            size_t total = 0, mine = 0;
            for (auto& t : m_Tables)
            {
                total += t.second.size();
                for (const Row& r : t.second)
                    mine += r.owner == packet.systemAddress;
            }
            // Both limits count rows over all tables: a host with three rows under one game type
            // and one under another has its four, and a fifth is refused. Refreshing an existing
            // row skips this check. A refused sender gets no answer.
            if (total >= kMaxRows || mine >= kMaxRowsPerHost)
            {
                ++m_Refused;
                return;
            }
            Row fresh;
            fresh.id = m_NextRowId++;
            fresh.owner = packet.systemAddress;
            fresh.ownerGuid = packet.guid.ToString();
            rows.push_back(fresh);
            // push_back may move the rows, so the iterator is taken again from the end.
            row = rows.end() - 1;
        }
        // Whole seconds: 12500 ms is stored as 12.
        row->lastUpdate = GetTimeMS() / 1000;
        // Only the registration's columns are listed: any other name would
        // grow the row with every update.
        for (const RowUpdateCell& c : update.cells)
            if (IsRegistrationColumn(c.columnName))
                row->cells[c.columnName] = c.value;
        // Copied out under the lock, as the iterator may be invalid once another thread or message
        // changes the rows.
        id = row->id;
    }
    BitStream out;
    out.WriteUInt8(kIdIdentifier);
    out.WriteUInt32(id);
    Reply(out, packet.systemAddress);
}

// Answers with the whole table of the named game type. The answer is built under the lock, so it
// shows one consistent state, and is sent after the lock is released.
void MasterServer::Query(Packet& packet, BitStream& in)
{
    TableQuery query;
    if (!ReadTableQuery(in, query))
    {
        ++m_Refused;
        return;
    }
    BitStream out;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Tables.find(query.table);
        if (it == m_Tables.end())
        {
            // An unknown table is answered by this single byte, with no table after it.
            out.WriteUInt8(kIdDatabaseUnknownTable);
        }
        else
        {
            Table table;
            table.columns = {{"Row ID", kCellNumeric},
                             {"Owner address", kCellText},
                             {"Owner port", kCellNumeric},
                             {"Last update", kCellNumeric}};
            for (const auto& c : kRegistrationColumns)
                table.columns.push_back({c.name, c.type});
            // That makes 13 columns: 0-3 the server's own, 4-11 the registration's, 12 the owner's
            // identifier. The cells below must be pushed in the same order, as they are matched to
            // columns by position.
            table.columns.push_back({"GUID", kCellText});
            for (const Row& r : it->second)
            {
                Table::Row row;
                row.rowId = r.id;
                auto cell = [](CellType type, double n, const std::string& s)
                {
                    Cell c;
                    c.isEmpty = false;
                    c.type = type;
                    c.number = n;
                    c.bytes = s;
                    return c;
                };
                row.cells.push_back(cell(kCellNumeric, r.id, ""));
                row.cells.push_back(cell(kCellText, 0, r.owner.ToString(false)));
                row.cells.push_back(cell(kCellNumeric, r.owner.port, ""));
                row.cells.push_back(cell(kCellNumeric, static_cast<double>(r.lastUpdate), ""));
                for (const auto& c : kRegistrationColumns)
                {
                    auto found = r.cells.find(c.name);
                    // A missing cell still takes its place as a default Cell, or the later ones
                    // would shift to the wrong column. Update stores values without checking their
                    // type, so a text sent as "Port" is dropped here.
                    row.cells.push_back(found != r.cells.end() && found->second.type == c.type ? found->second
                                                                                               : Cell());
                }
                row.cells.push_back(cell(kCellText, 0, r.ownerGuid));
                table.rows.push_back(row);
            }
            out.WriteUInt8(kIdDatabaseQueryReply);
            table.Serialize(out);
        }
    }
    Reply(out, packet.systemAddress);
}

// Removes the row only when both its id and the sender's address match; a request for another
// host's row, or for an unknown table, ends without an answer.
void MasterServer::Remove(Packet& packet, BitStream& in)
{
    RowRemoval removal;
    if (!ReadRowRemoval(in, removal))
    {
        ++m_Refused;
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tables.find(removal.table);
    if (it == m_Tables.end())
        return;
    auto& rows = it->second;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row& r) { return r.id == removal.rowId && r.owner == packet.systemAddress; }),
               rows.end());
}

// Goes through every table, since a host may have rows under several game types. Tables left empty
// stay in the map, so a later query gets a table without rows, not the unknown-table answer.
void MasterServer::DropRowsOf(const SystemAddress& owner)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& t : m_Tables)
    {
        auto& rows = t.second;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r.owner == owner; }),
                   rows.end());
    }
}

size_t Facilitator::PeerCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Peers.size();
}

void Facilitator::Handle(Packet& packet)
{
    // Held for the whole handler because PeerCount reads the map from other threads.
    std::lock_guard<std::mutex> lock(m_Mutex);
    switch (packet.data[0])
    {
        case kIdNewIncomingConnection:
        {
            // An identifier is a peer's own claim: one held by a live peer at
            // another address is not given to a second (which is sent away).
            auto [it, added] = m_Peers.try_emplace(packet.guid.g, packet.systemAddress);
            // A repeated notice from the address already stored passes here and keeps its entry;
            // only a different address is closed.
            if (!added && it->second != packet.systemAddress)
                m_Peer->CloseConnection(packet.systemAddress, true);
            break;
        }
        case kIdDisconnected:
        case kIdConnectionLost:
        {
            // Only the peer that holds the identifier gives it up.
            auto it = m_Peers.find(packet.guid.g);
            // A peer sent away above also reports its disconnection under the claimed identifier;
            // without the address check that would erase the real holder.
            if (it != m_Peers.end() && it->second == packet.systemAddress)
                m_Peers.erase(it);
            break;
        }
        case kIdNatRequest:
        {
            BitStream in(packet.data + 1, packet.length - 1);
            uint64_t target = 0;
            if (!in.ReadUInt64(target))
                return;
            auto it = m_Peers.find(target);
            BitStream out;
            if (it == m_Peers.end() || it->second == packet.systemAddress)
            {
                // Asking for oneself gets the same answer as asking for an absent peer. The target
                // is echoed so that the asker can tell which request failed.
                out.WriteUInt8(kIdNatTargetNotConnected);
                out.WriteUInt64(target);
                m_Peer->Send(out, kHighPriority, kReliableOrdered, 0, packet.systemAddress, false);
                return;
            }
            // 70: initiator byte, the other end's address and identifier.
            out.WriteUInt8(kIdNatIntroduction);
            // When A asks for B, B is sent 0 with A's address and identifier, then A is sent 1
            // with B's. Both get the address the facilitator sees, not one the peer claims.
            out.WriteUInt8(0);
            out.WriteAddress(packet.systemAddress.binaryAddress, packet.systemAddress.port);
            out.WriteUInt64(packet.guid.g);
            m_Peer->Send(out, kHighPriority, kReliableOrdered, 0, it->second, false);
            out.Reset();
            out.WriteUInt8(kIdNatIntroduction);
            out.WriteUInt8(1);
            out.WriteAddress(it->second.binaryAddress, it->second.port);
            out.WriteUInt64(target);
            m_Peer->Send(out, kHighPriority, kReliableOrdered, 0, packet.systemAddress, false);
            break;
        }
        default:
            break;
    }
}

void ConnectionTesterService::Handle(Packet& packet)
{
    BitStream in(packet.data + 1, packet.length - 1);
    switch (packet.data[0])
    {
        case kIdTestRequest:
        {
            // Connects back from the tester's own port to the game port.
            uint32_t port = 0;
            // Checked before the cast to 16 bits, which would turn 65536 into 0 and 70000 into
            // 4464.
            if (!in.ReadUInt32(port) || port == 0 || port > 65535)
                return;
            SystemAddress target = packet.systemAddress;
            target.port = static_cast<uint16_t>(port);
            // The target is remembered only when the attempt could begin; the accepted or failed
            // notice for that address later takes it off the list.
            if (m_Peer->Connect(target.ToString(false).c_str(), target.port, "", 0, 4, 250, 0))
                m_Testing.push_back(target);
            break;
        }
        case kIdNatTypeRequest:
        {
            // Code 0 (no NAT) when the port seen is the port the peer reports.
            uint16_t reported = 0;
            if (!in.ReadUInt16(reported))
                return;
            BitStream out;
            out.WriteUInt8(kIdNatTypeResult);
            // A peer that reports port 25000 but is seen on 61012 gets code 1.
            out.WriteUInt8(reported == packet.systemAddress.port ? 0 : 1);
            m_Peer->Send(out, kHighPriority, kReliableOrdered, 0, packet.systemAddress, false);
            break;
        }
        case kIdConnectionAccepted:
        {
            auto it = std::find(m_Testing.begin(), m_Testing.end(), packet.systemAddress);
            // Only connections this service opened itself are counted. Being reached is the whole
            // test, so the link is closed at once.
            if (it != m_Testing.end())
            {
                m_Testing.erase(it);
                ++m_ConnectBacks;
                m_Peer->CloseConnection(packet.systemAddress, true);
            }
            break;
        }
        case kIdConnectionAttemptFailed:
            m_Testing.erase(std::remove(m_Testing.begin(), m_Testing.end(), packet.systemAddress), m_Testing.end());
            break;
        default:
            break;
    }
}

UdpEcho::~UdpEcho()
{
    Stop();
}

// Binds to loopback only, unlike the services above. getsockname fills in the port the system
// picked when the caller passed 0.
bool UdpEcho::Start(unsigned short port)
{
    m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_Socket < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t length = sizeof(a);
    if (bind(m_Socket, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    {
        close(m_Socket);
        m_Socket = -1;
        return false;
    }
    m_Port = ntohs(a.sin_port);
    m_Quit = false;
    m_Thread = std::thread(
        [this]
        {
            uint8_t buffer[1500];
            pollfd fd{m_Socket, POLLIN, 0};
            while (!m_Quit)
            {
                // The 10 ms limit lets the loop notice m_Quit; a plain blocking recvfrom would
                // keep Stop waiting until a datagram came.
                if (poll(&fd, 1, 10) <= 0)
                    continue;
                sockaddr_in from{};
                socklen_t n = sizeof(from);
                ssize_t got = recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &n);
                // Counts only datagrams sent back in full; empty ones are neither echoed nor
                // counted.
                if (got > 0 &&
                    sendto(m_Socket, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), n) == got)
                    ++m_Echoed;
            }
        });
    return true;
}

// Joins before closing, so the thread never polls a closed descriptor. The -1 makes a second call,
// such as the destructor's, do nothing.
void UdpEcho::Stop()
{
    m_Quit = true;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Socket >= 0)
        close(m_Socket);
    m_Socket = -1;
}
} // namespace netservers
