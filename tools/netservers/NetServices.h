#pragma once
// The outside services the legacy networking talks to, in small forms of
// ours: a master server (one table of hosts per game type), a NAT
// facilitator (introduces two of its peers to each other by identifier), a
// connection tester (NAT type, and whether a game port can be reached) and a
// UDP echo for the ping where ICMP sockets are not allowed. Each runs on a
// transport peer (or a socket) and a thread of its own from Start to Stop;
// the accessors are safe from any thread. Bound to every interface on the
// given port (0: any free one); tests reach them on loopback.
#include "Platform/raknet/Plugins.h"
#include "Platform/raknet/RakPeerInterface.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netservers
{
class Service
{
public:
    virtual ~Service();
    bool Start(unsigned short port, unsigned short maxConnections = 64);
    void Stop();
    unsigned short Port() const { return m_Port; }

protected:
    virtual void Handle(raknet::Packet& packet) = 0;
    raknet::RakPeerInterface* m_Peer = nullptr;

private:
    void Run();
    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    unsigned short m_Port = 0;
};

// A service's own class stops it in its destructor: its thread must not
// call Handle on a half-destroyed object.
class MasterServer : public Service
{
public:
    ~MasterServer() override { Stop(); }
    // Rows of one game type's table (0 when the table does not exist).
    size_t RowCount(const std::string& gameType) const;
    // Cells stored over the rows of one game type's table.
    size_t CellCount(const std::string& gameType) const;
    // Messages refused as malformed so far.
    int RefusedCount() const { return m_Refused; }

    // Columns 0-3 are the master server's own: row ID, owner address, owner
    // port, last update (seconds); then the registration's columns, then the
    // owner's identifier.
    static constexpr size_t kMaxRowsPerHost = 4;
    static constexpr size_t kMaxRows = 1024;

protected:
    void Handle(raknet::Packet& packet) override;

private:
    struct Row
    {
        uint32_t id = 0;
        raknet::SystemAddress owner;
        std::string ownerGuid;
        uint64_t lastUpdate = 0;
        std::map<std::string, raknet::Cell> cells;
    };
    void Update(raknet::Packet& packet, raknet::BitStream& in);
    void Query(raknet::Packet& packet, raknet::BitStream& in);
    void Remove(raknet::Packet& packet, raknet::BitStream& in);
    void DropRowsOf(const raknet::SystemAddress& owner);
    void Reply(const raknet::BitStream& out, const raknet::SystemAddress& to);

    mutable std::mutex m_Mutex;
    std::map<std::string, std::vector<Row>> m_Tables;
    uint32_t m_NextRowId = 1;
    std::atomic<int> m_Refused{0};
};

class Facilitator : public Service
{
public:
    ~Facilitator() override { Stop(); }
    size_t PeerCount() const;

protected:
    void Handle(raknet::Packet& packet) override;

private:
    mutable std::mutex m_Mutex;
    std::map<uint64_t, raknet::SystemAddress> m_Peers;
};

class ConnectionTesterService : public Service
{
public:
    ~ConnectionTesterService() override { Stop(); }
    int ConnectBacks() const { return m_ConnectBacks; }

protected:
    void Handle(raknet::Packet& packet) override;

private:
    std::atomic<int> m_ConnectBacks{0};
    std::vector<raknet::SystemAddress> m_Testing;
};

class UdpEcho
{
public:
    ~UdpEcho();
    bool Start(unsigned short port);
    void Stop();
    unsigned short Port() const { return m_Port; }
    int Echoed() const { return m_Echoed; }

private:
    int m_Socket = -1;
    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::atomic<int> m_Echoed{0};
    unsigned short m_Port = 0;
};
} // namespace netservers
